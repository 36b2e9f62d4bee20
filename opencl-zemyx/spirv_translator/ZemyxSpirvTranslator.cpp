// Built against LLVM 15 and the SPIR-V translator only; never against the
// LLVM 22 headers of the rest of the library.
#include "ZemyxSpirvTranslator.h"
#include "SpirvReaderLegalizer.h"

#include <LLVMSPIRVLib.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/ErrorHandling.h>
#include <llvm/Support/raw_ostream.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// Where an LLVM fatal error inside a translation returns to. The handler
/// is LLVM 15's own, which nothing else in the process uses.
thread_local std::jmp_buf* tRecoveryPoint = nullptr;
thread_local char tFatalMessage[512];

void OnFatalError(void*, const char* reason, bool)
{
  if (!tRecoveryPoint)
    std::abort();
  std::snprintf(tFatalMessage, sizeof(tFatalMessage), "%s", reason ? reason : "LLVM fatal error");
  std::longjmp(*tRecoveryPoint, 1);
}

void InstallFatalErrorHandler()
{
  static std::once_flag once;
  std::call_once(once, [] { llvm::install_fatal_error_handler(OnFatalError, nullptr); });
}

char* CopyText(const std::string& text)
{
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy)
    std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

/// A read-only stream over caller memory, no copy. After a struct type or a
/// composite constant the reader looks at the next instruction for a
/// continuation and seeks back, so the buffer answers positions and seeks
/// inside its bytes.
struct MemoryStreamBuffer : std::streambuf {
  MemoryStreamBuffer(const void* data, size_t size)
  {
    char* begin = const_cast<char*>(static_cast<const char*>(data));
    setg(begin, begin, begin + size);
  }

protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override
  {
    if (!(which & std::ios_base::in))
      return pos_type(off_type(-1));
    const off_type size = egptr() - eback();
    off_type base = direction == std::ios_base::beg ? 0 : direction == std::ios_base::cur ? gptr() - eback() : size;
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > size - base))
      return pos_type(off_type(-1));
    setg(eback(), eback() + base + offset, egptr());
    return pos_type(base + offset);
  }

  pos_type seekpos(pos_type position, std::ios_base::openmode which) override
  {
    return seekoff(off_type(position), std::ios_base::beg, which);
  }
};

int Translate(const ZemyxSpirvTranslateRequest* request, char** bitcode, size_t* bitcodeSize, std::string& error)
{
  SPIRV::TranslatorOpts options(static_cast<SPIRV::VersionNumber>(request->maxVersion));
  if (request->enableAllExtensions)
    options.enableAllExtensions();
  for (size_t i = 0; i < request->specConstCount; ++i)
    options.setSpecConst(request->specConstIds[i], request->specConstValues[i]);
  auto builtinForm = static_cast<SPIRV::BIsRepresentation>(request->builtinForm);

  const void* spirv = request->spirv;
  size_t spirvSize = request->spirvSize;
  std::vector<uint32_t> legalized;
  if (spirvSize % sizeof(uint32_t) == 0) {
    // The scan reads words in place; only a module at an odd address is
    // copied first.
    const size_t count = spirvSize / sizeof(uint32_t);
    std::vector<uint32_t> aligned;
    const uint32_t* words = static_cast<const uint32_t*>(spirv);
    if (reinterpret_cast<uintptr_t>(spirv) % alignof(uint32_t) != 0) {
      aligned.resize(count);
      std::memcpy(aligned.data(), spirv, spirvSize);
      words = aligned.data();
    }
    // The reader has no OpenCL 1.2 form of the device-side enqueue
    // instructions (it stops the process); those modules read as OpenCL 2.0,
    // whose built-in calls the library defines for every version.
    if (builtinForm == SPIRV::BIsRepresentation::OpenCL12 &&
        Zemyx::OpenCL::SpirvTranslator::UsesDeviceEnqueue(words, count))
      builtinForm = SPIRV::BIsRepresentation::OpenCL20;
    if (Zemyx::OpenCL::SpirvTranslator::LegalizeForReader(words, count, legalized)) {
      spirv = legalized.data();
      spirvSize = legalized.size() * sizeof(uint32_t);
    }
  }
  options.setDesiredBIsRepresentation(builtinForm);
  MemoryStreamBuffer streamBuffer(spirv, spirvSize);
  std::istream input(&streamBuffer);
  llvm::LLVMContext context;
  // The reader's lowering of pipe and reservation instructions to OpenCL
  // calls asks pointers for their element types; with LLVM 15's default of
  // opaque pointers it aborts the process. Typed pointers read back as
  // LLVM 22's opaque ones all the same.
  context.setOpaquePointers(false);
  llvm::Module* raw = nullptr;
  bool translated = llvm::readSpirv(context, options, input, raw, error);
  std::unique_ptr<llvm::Module> module(raw);
  if (!translated || !module) {
    if (error.empty())
      error = "SPIR-V translation failed";
    return 1;
  }
  std::string bytes;
  llvm::raw_string_ostream stream(bytes);
  llvm::WriteBitcodeToFile(*module, stream);
  stream.flush();
  *bitcode = static_cast<char*>(std::malloc(bytes.size() ? bytes.size() : 1));
  if (!*bitcode) {
    error = "out of memory";
    return 1;
  }
  std::memcpy(*bitcode, bytes.data(), bytes.size());
  *bitcodeSize = bytes.size();
  return 0;
}

} // namespace

extern "C" int zemyx_spirv_translate(const ZemyxSpirvTranslateRequest* request, char** bitcode,
                                     size_t* bitcodeSize, char** error)
{
  *bitcode = nullptr;
  *bitcodeSize = 0;
  *error = nullptr;
  if (!request || (!request->spirv && request->spirvSize) ||
      (request->specConstCount && (!request->specConstIds || !request->specConstValues))) {
    *error = CopyText("invalid translation request");
    return 1;
  }
  InstallFatalErrorHandler();
  std::string message;
  int code = 1;
  std::jmp_buf recoveryPoint;
  std::jmp_buf* previous = tRecoveryPoint;
  // Objects on this frame's path are abandoned by a fatal error: they leak,
  // the process goes on.
  if (setjmp(recoveryPoint) == 0) {
    tRecoveryPoint = &recoveryPoint;
    try {
      code = Translate(request, bitcode, bitcodeSize, message);
    } catch (const std::exception& exception) {
      message = exception.what();
      code = 1;
    } catch (...) {
      message = "SPIR-V translation failed";
      code = 1;
    }
  } else {
    message = tFatalMessage;
    code = 1;
  }
  tRecoveryPoint = previous;
  if (!message.empty())
    *error = CopyText(message);
  return code;
}

extern "C" int zemyx_spirv_spec_const_info(const void* spirv, size_t spirvSize, uint32_t** pairs, size_t* count,
                                           char** error)
{
  *pairs = nullptr;
  *count = 0;
  *error = nullptr;
  if (!spirv && spirvSize) {
    *error = CopyText("invalid module");
    return 1;
  }
  InstallFatalErrorHandler();
  std::jmp_buf recoveryPoint;
  std::jmp_buf* previous = tRecoveryPoint;
  int code = 1;
  if (setjmp(recoveryPoint) == 0) {
    tRecoveryPoint = &recoveryPoint;
    try {
      MemoryStreamBuffer streamBuffer(spirv, spirvSize);
      std::istream input(&streamBuffer);
      std::vector<llvm::SpecConstInfoTy> info;
      if (llvm::getSpecConstInfo(input, info)) {
        *pairs = static_cast<uint32_t*>(std::malloc(2 * sizeof(uint32_t) * (info.size() ? info.size() : 1)));
        if (*pairs) {
          for (size_t i = 0; i < info.size(); ++i) {
            (*pairs)[2 * i] = info[i].first;
            (*pairs)[2 * i + 1] = info[i].second;
          }
          *count = info.size();
          code = 0;
        } else {
          *error = CopyText("out of memory");
        }
      } else {
        *error = CopyText("cannot read the specialization constants of the SPIR-V module");
      }
    } catch (...) {
      *error = CopyText("cannot read the specialization constants of the SPIR-V module");
    }
  } else {
    *error = CopyText(tFatalMessage);
  }
  tRecoveryPoint = previous;
  return code;
}

extern "C" void zemyx_spirv_free(void* buffer) { std::free(buffer); }
