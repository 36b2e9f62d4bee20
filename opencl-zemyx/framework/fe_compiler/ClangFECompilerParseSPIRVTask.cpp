/*
 * Takes a SPIR-V module to bitcode through a chain of checks, each relying on the one before.
 * readSPIRVHeader collects version, capabilities, memory model and source language into members
 * and stops early; isSPIRVSupported holds these against the device; checkSPIRVBody then walks the
 * whole instruction stream. Only after that does the translator see the module, in host byte
 * order, and its output is verified in a child process before it is parsed here. The scans read
 * through Word(), which undoes a swapped byte order but checks no bounds, so each loop has to do
 * that itself.
 */
#include "ClangFECompilerParseSPIRVTask.h"

#include "ClangFECompilerMaterializeSPIRVTask.h"
#include "DTransMetadataNames.h"
#include "ForeignBitcodeGate.h"
#include "Krestfe.h"
#include "OCLFEBinaryResult.h"
#include "SPIRVTranslatorLibrary.h"

#include <llvm/ADT/StringExtras.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/Error.h>
#include <llvm/Support/raw_ostream.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Zemyx::OpenCL::ClangFE {

namespace {

constexpr uint32_t kMagic = 0x07230203;
constexpr uint32_t kSwappedMagic = 0x03022307;
// Encoded as 0x00MMmm00, major before minor, so this is 1.6.
constexpr uint32_t kMaxSupportedVersion = 0x00010600;
// The translator reads SPIR-V up to 1.4; newer modules pass the header
// check and fail in translation.
constexpr uint32_t kTranslatorMaxVersion = 0x00010400;
constexpr size_t kHeaderWords = 5;

enum : uint32_t {
  OpSource = 3,
  OpName = 5,
  OpMemberName = 6,
  OpMemoryModel = 14,
  OpEntryPoint = 15,
  OpCapability = 17,
  OpTypeInt = 21,
  OpTypeVector = 23,
  OpFunction = 54,
  OpFunctionEnd = 56,
  OpDecorate = 71,
  OpMemberDecorate = 72,
  OpLabel = 248,
};

constexpr uint32_t kExecutionModelKernel = 6;
/// Above it no id fits the SPIR-V tools' universal limits.
constexpr uint32_t kMaxIdBound = 0x400000;

enum : uint32_t {
  CapabilityVectorAnyINTEL = 5619,
  CapabilityArbitraryPrecisionIntegersINTEL = 5844,
  CapabilityFloat16 = 9,
  CapabilityFloat64 = 10,
  CapabilityImageBasic = 13,
  CapabilityImageReadWrite = 14,
  CapabilitySampled1D = 43,
  CapabilitySampledBuffer = 46,
};

// Capabilities accepted whatever the device. Those that depend on device support have their own
// cases in isSPIRVSupported and so are missing here.
constexpr uint32_t kAlwaysSupported[] = {
    4,    5,    6,    7,    8,    11,   12,   17,   18,   19,   20,   22,   38,   39,   58,   60,
    61,   62,   63,   64,   65,   66,   67,   4473, 5568, 5569, 5570, 5603, 5604, 5606, 5612, 5613,
    5616, 5619, 5629, 5817, 5837, 5844, 5886, 5910, 5939, 6017, 6018, 6019, 6022, 6025, 6033, 6034,
    6084, 6089, 6094, 6112, 6114, 6115, 6118, 6146, 6169, 6187, 6400, 6411, 6425, 6427, 6435, 6436,
    6437, 6441};

constexpr int kInvalidProgram = -44;
constexpr int kInvalidCompilerOptions = -66;
constexpr int kInvalidValue = -30;

// Uses memcpy because the container comes as raw bytes that may not be aligned for uint32_t. The
// caller must make sure that word `index` lies inside the data.
uint32_t LoadWord(const void* data, size_t index)
{
  uint32_t word;
  std::memcpy(&word, static_cast<const char*>(data) + index * sizeof(uint32_t), sizeof(word));
  return word;
}

/// The module in host byte order: the bytes themselves, or a swapped copy
/// in `storage` when the magic number reads swapped and the size is whole
/// words.
const void* NativeOrderModule(const void* data, uint64_t size, std::vector<uint32_t>& storage)
{
  // The result points either into `data` or into `storage`, so both have to outlive its use.
  if (!data || size < 4 || size % 4 != 0 || LoadWord(data, 0) != kSwappedMagic)
    return data;
  storage.resize(size / 4);
  for (size_t i = 0; i < storage.size(); ++i)
    storage[i] = __builtin_bswap32(LoadWord(data, i));
  return storage.data();
}

/// A name as a log may show it: other bytes than printable ones escaped,
/// and cut after 64 of them.
std::string EscapedName(const std::string& name)
{
  // An escaped byte takes up to three characters, a backslash and two hex digits, so the text
  // stays within 64 * 3 + 3 = 195 characters.
  std::string text;
  llvm::raw_string_ostream stream(text);
  llvm::printEscapedString(llvm::StringRef(name).take_front(64), stream);
  if (name.size() > 64)
    stream << "...";
  return text;
}

} // namespace

ClangFECompilerParseSPIRVTask::ClangFECompilerParseSPIRVTask(FECompilerAPI::FESPIRVProgramDescriptor* request,
                                                             const FECompilerAPI::CLANG_DEV_INFO& deviceInfo,
                                                             const Utils::IsolationLimits& limits,
                                                             const SPIRVTranslatorLibrary& translator)
    : m_request(request), m_deviceInfo(deviceInfo), m_limits(limits), m_translator(translator)
{
  // An empty or tiny container counts as native order, which keeps the constructor from reading
  // past its end; readSPIRVHeader refuses it later.
  m_isNativeByteOrder = !(request->container && request->containerSize >= 4 &&
                          LoadWord(request->container, 0) == kSwappedMagic);
}

bool ClangFECompilerParseSPIRVTask::isSPIRV(const void* data, size_t size)
{
  if (!data || size < 4)
    return false;
  uint32_t magic = LoadWord(data, 0);
  return magic == kMagic || magic == kSwappedMagic;
}

uint32_t ClangFECompilerParseSPIRVTask::Word(size_t index) const
{
  uint32_t word = LoadWord(m_request->container, index);
  return m_isNativeByteOrder ? word : __builtin_bswap32(word);
}

// Walks the instructions from word 5 until the first source, name, decoration or function. The
// SPIR-V layout puts capabilities and the memory model before those, so both have been read by
// then. Capabilities are appended to a member, so a second call would add them again.
bool ClangFECompilerParseSPIRVTask::readSPIRVHeader(std::string& error)
{
  const uint64_t size = m_request->container ? m_request->containerSize : 0;
  if (size == 0) {
    error = "SPIR-V module is empty";
    return false;
  }
  // At least 6 words, 24 bytes: the header and one word of instructions.
  if (size < (kHeaderWords + 1) * sizeof(uint32_t)) {
    error = "SPIR-V module has no instructions";
    return false;
  }
  uint32_t magic = LoadWord(m_request->container, 0);
  if (magic != kMagic && magic != kSwappedMagic) {
    char text[16];
    std::snprintf(text, sizeof(text), "%x", magic);
    error = std::string("Invalid magic number: ") + text;
    return false;
  }
  if (size % sizeof(uint32_t) != 0) {
    error = "SPIR-V module size (" + std::to_string(size) + " bytes) is not a whole number of words";
    return false;
  }
  m_spirvVersion = Word(1);

  const size_t words = size / sizeof(uint32_t);
  size_t index = kHeaderWords;
  while (index < words) {
    const uint32_t first = Word(index);
    // The low half holds the opcode and the high half the length in words, so 0x00020011 is an
    // OpCapability (17) of 2 words.
    const uint32_t opcode = first & 0xffff;
    const size_t count = first >> 16;
    // A count of 0 would keep the loop at this word forever.
    if (count == 0) {
      error = "Instruction at word " + std::to_string(index) + " has a word count of 0";
      return false;
    }
    if (count > words - index) {
      error = "Instruction at word " + std::to_string(index) + " runs past the end of the module";
      return false;
    }
    // Operands are counted from the instruction word, which is number 0, so operand 1 needs a
    // count of at least 2.
    auto operand = [&](size_t n, const char* name, uint32_t& value) {
      if (n >= count) {
        error = std::string(name) + " at word " + std::to_string(index) + " has no operand " + std::to_string(n);
        return false;
      }
      value = Word(index + n);
      return true;
    };
    uint32_t value = 0;
    switch (opcode) {
    case OpCapability:
      if (!operand(1, "OpCapability", value))
        return false;
      m_capabilities.push_back(value);
      break;
    case OpMemoryModel:
      if (!operand(2, "OpMemoryModel", value))
        return false;
      m_memoryModel = value;
      break;
    case OpSource:
      if (!operand(1, "OpSource", value))
        return false;
      m_sourceLanguage = value;
      return true;
    case OpName:
    case OpMemberName:
    case OpFunction:
    case OpDecorate:
    case OpMemberDecorate:
      return true;
    default:
      break;
    }
    index += count;
  }
  return true;
}

bool ClangFECompilerParseSPIRVTask::isSPIRVSupported(std::string& error) const
{
  // The log shows the raw encoded numbers: version 1.7 reads as 67328 and the limit 1.6 as 67072.
  if (m_spirvVersion > kMaxSupportedVersion) {
    error = "Version required by the module (" + std::to_string(m_spirvVersion) +
            ") is higher than supported version (" + std::to_string(kMaxSupportedVersion) + ")";
    return false;
  }
  for (uint32_t capability : m_capabilities) {
    switch (capability) {
    case CapabilityFloat16:
      if (!m_deviceInfo.halfSupport) {
        error = "SPIRV module requires fp16 data type, but device doesn't support it";
        return false;
      }
      continue;
    case CapabilityFloat64:
      if (!m_deviceInfo.doubleSupport) {
        error = "SPIRV module requires fp64 data type, but device doesn't support it";
        return false;
      }
      continue;
    case CapabilityImageBasic:
    case CapabilityImageReadWrite:
    case CapabilitySampled1D:
    case CapabilitySampledBuffer:
      if (!m_deviceInfo.imageSupport) {
        error = "SPIRV module requires image capabilities, but device doesn't support it";
        return false;
      }
      continue;
    default:
      if (std::find(std::begin(kAlwaysSupported), std::end(kAlwaysSupported), capability) ==
          std::end(kAlwaysSupported)) {
        error = "SPIRV module requires unsupported capability " + std::to_string(capability);
        return false;
      }
    }
  }
  if (m_memoryModel != 2) {
    error = "Memory model declared in SPIRV module is not OpenCL(the only supported memory model)";
    return false;
  }
  return true;
}

// Scans the stream once and remembers two things for the end: the kernels that entry points name
// and the functions that have a body. It reads the header words without a size check and tests
// types against the collected capabilities, so readSPIRVHeader must have succeeded first.
bool ClangFECompilerParseSPIRVTask::checkSPIRVBody(std::string& error) const
{
  auto has = [this](uint32_t capability) {
    return std::find(m_capabilities.begin(), m_capabilities.end(), capability) != m_capabilities.end();
  };
  const bool anyWidth = has(CapabilityArbitraryPrecisionIntegersINTEL);
  const bool anyLength = has(CapabilityVectorAnyINTEL);
  const uint32_t bound = Word(3);
  if (bound == 0 || bound > kMaxIdBound) {
    error = "The id bound of the module (" + std::to_string(bound) + ") is not in 1.." + std::to_string(kMaxIdBound);
    return false;
  }

  struct EntryPoint {
    uint32_t function;
    std::string name;
  };
  std::vector<EntryPoint> kernels;
  // Ids of functions with at least one label, which is what tells a definition from a declaration.
  std::vector<uint32_t> defined;
  uint32_t openFunction = 0;
  bool inFunction = false;
  const size_t words = m_request->containerSize / sizeof(uint32_t);
  for (size_t index = kHeaderWords; index < words;) {
    const uint32_t first = Word(index);
    const uint32_t opcode = first & 0xffff;
    const size_t count = first >> 16;
    // readSPIRVHeader stops at the first name or function: the rest of the
    // stream is checked here.
    if (count == 0 || count > words - index) {
      error = "Instruction at word " + std::to_string(index) + " is cut off or has a word count of 0";
      return false;
    }
    auto at = [&](const char* what) { return std::string(what) + " at word " + std::to_string(index); };
    // A missing operand reads as 0, which the checks below refuse as a width or component count
    // when the matching capability is absent.
    auto operand = [&](size_t n) { return n < count ? Word(index + n) : 0u; };
    // Valid ids run from 1 to bound - 1: with a bound of 10, id 9 passes while 0 and 10 are
    // refused.
    auto idInBound = [&](size_t n) {
      if (n >= count) {
        error = at("An instruction") + " has no operand " + std::to_string(n);
        return false;
      }
      if (Word(index + n) == 0 || Word(index + n) >= bound) {
        error = at("An id") + " (" + std::to_string(Word(index + n)) + ") lies outside the bound " +
                std::to_string(bound);
        return false;
      }
      return true;
    };
    switch (opcode) {
    case OpEntryPoint: {
      if (!idInBound(2))
        return false;
      // The name is a literal string from word 3, ended by a zero byte.
      std::string name;
      bool ended = false;
      for (size_t n = 3; n < count && !ended; ++n) {
        const uint32_t word = Word(index + n);
        for (int byte = 0; byte < 4; ++byte) {
          // The string is packed with its first character in the low byte, so 0x00636261 gives
          // "abc" and its end.
          const char c = static_cast<char>((word >> (8 * byte)) & 0xff);
          if (c == '\0') {
            ended = true;
            break;
          }
          name += c;
        }
      }
      if (!ended) {
        error = at("OpEntryPoint") + " has a name without its end";
        return false;
      }
      // Entry points of other execution models are held to the id and string rules above, then
      // dropped.
      if (operand(1) != kExecutionModelKernel)
        break;
      // LLVM takes a symbol name starting with byte 1 to be used as it is,
      // without that byte: no symbol would carry the kernel's name.
      if (name.empty() || name[0] == '\x01') {
        error = at("OpEntryPoint") + " names its kernel \"" + EscapedName(name) + "\", which is no symbol name";
        return false;
      }
      for (const EntryPoint& kernel : kernels)
        if (kernel.name == name) {
          error = at("OpEntryPoint") + " names a second kernel \"" + EscapedName(name) + "\"";
          return false;
        }
      // The function itself comes later in the stream, so whether it has a body is settled after
      // the loop.
      kernels.push_back({operand(2), std::move(name)});
      break;
    }
    case OpTypeInt:
      if (!idInBound(1))
        return false;
      if (!anyWidth && operand(2) != 8 && operand(2) != 16 && operand(2) != 32 && operand(2) != 64) {
        error = at("OpTypeInt") + " declares a " + std::to_string(operand(2)) +
                "-bit integer, which needs the ArbitraryPrecisionIntegersINTEL capability";
        return false;
      }
      break;
    case OpTypeVector:
      if (!idInBound(1))
        return false;
      if (!anyLength && operand(3) != 2 && operand(3) != 3 && operand(3) != 4 && operand(3) != 8 &&
          operand(3) != 16) {
        error = at("OpTypeVector") + " declares a vector of " + std::to_string(operand(3)) +
                " components, which needs the VectorAnyINTEL capability";
        return false;
      }
      break;
    case OpFunction:
      if (!idInBound(2))
        return false;
      if (inFunction) {
        error = at("OpFunction") + " begins a function inside function " + std::to_string(openFunction);
        return false;
      }
      inFunction = true;
      openFunction = operand(2);
      break;
    case OpLabel:
      if (!idInBound(1))
        return false;
      if (!inFunction) {
        error = at("OpLabel") + " lies outside any function";
        return false;
      }
      // A function has one label per block. They come one after another, so comparing with the
      // last entry is enough to record the function once.
      if (defined.empty() || defined.back() != openFunction)
        defined.push_back(openFunction);
      break;
    case OpFunctionEnd:
      if (!inFunction) {
        error = at("OpFunctionEnd") + " ends no function";
        return false;
      }
      inFunction = false;
      break;
    default:
      break;
    }
    index += count;
  }
  if (inFunction) {
    error = "The module ends inside function " + std::to_string(openFunction);
    return false;
  }
  // Refuses kernels whose function is missing or only declared, that is, has no label between
  // OpFunction and OpFunctionEnd.
  for (const EntryPoint& kernel : kernels)
    if (std::find(defined.begin(), defined.end(), kernel.function) == defined.end()) {
      error = "Kernel \"" + EscapedName(kernel.name) + "\" has no function body";
      return false;
    }
  return true;
}

// The source language is asked first and so wins over the options. readSPIRVHeader fills
// m_sourceLanguage and has to run before this. Null options count as empty, and the search finds
// the option anywhere in the string.
int ClangFECompilerParseSPIRVTask::builtinForm() const
{
  if (m_sourceLanguage == 4)
    return 2;
  std::string_view options = m_request->options ? m_request->options : "";
  if (options.find("-cl-std=CL2.0") != std::string_view::npos ||
      options.find("-cl-std=CL3.0") != std::string_view::npos)
    return 1;
  return 0;
}

int ClangFECompilerParseSPIRVTask::ParseSPIRV(IOCLFEBinaryResult** out)
{
  auto* result = new OCLFEBinaryResult();
  int code = 0;
  // Captures by reference, so it returns the `code` set just before the call. It also settles
  // ownership: the caller gets the result, failure or not, or it is released when there is no
  // `out`.
  auto deliver = [&]() {
    if (out)
      *out = result;
    else
      result->Release();
    return code;
  };

  const char* options = m_request->options ? m_request->options : "";
  // Sized to the whole option string plus its zero byte, so a rejected option taken from it fits.
  std::string rejected(std::strlen(options) + 1, '\0');
  if (!Krestfe::CheckCompileOptions(options, rejected.data(), rejected.size())) {
    result->errorLog = "Unrecognized build options: " + std::string(rejected.c_str()) + "\n";
    code = kInvalidCompilerOptions;
    return deliver();
  }

  std::string error;
  // The order matters: the second check needs the members that the first fills, and the third
  // reads words that only the first has shown to exist. The `||` stops at the first failure, whose
  // text is then in `error`.
  if (!readSPIRVHeader(error) || !isSPIRVSupported(error) || !checkSPIRVBody(error)) {
    if (out)
      result->errorLog = "Unsupported SPIR-V module\n" + error + "\n";
    code = kInvalidProgram;
    return deliver();
  }

  // A count of 0 needs no arrays; with a higher count the loop below reads from both pointers.
  if (m_request->specConstCount && (!m_request->specConstIds || !m_request->specConstValues)) {
    result->errorLog = "Specialization constants given without ids or values\n";
    code = kInvalidValue;
    return deliver();
  }

  SPIRVTranslatorLibrary::TranslateOptions translateOptions;
  translateOptions.maxVersion = kTranslatorMaxVersion;
  translateOptions.builtinForm = builtinForm();
  for (uint64_t i = 0; i < m_request->specConstCount; ++i) {
    translateOptions.specConstIds.push_back(m_request->specConstIds[i]);
    translateOptions.specConstValues.push_back(m_request->specConstValues[i]);
  }
  // The translator reads host byte order only.
  std::vector<uint32_t> swapped;
  // `swapped` owns the copy that `native` may point to, so it must live until Translate returns.
  // In host order it stays empty.
  const void* native = NativeOrderModule(m_request->container, m_request->containerSize, swapped);
  std::string bitcode;
  // The translator writes what it read: a function without its terminator
  // comes out as a module that no pass may see. It is verified in the
  // translator's child, before this process parses it.
  bool translated = m_translator.Translate(
      native, m_request->containerSize, translateOptions, bitcode, error, m_limits,
      [](std::string& translatedBitcode, std::string& failure) {
        // Its capabilities decide its types, which the scan checked.
        if (ParseAndVerifyBitcode(translatedBitcode, /*openCLTypes=*/false, failure))
          return true;
        failure = "the module translated from SPIR-V was refused: " + failure;
        return false;
      });
  result->irType = 3;
  if (!translated) {
    result->errorLog = error;
    if (!error.empty() && error.back() != '\n')
      result->errorLog += '\n';
    code = kInvalidProgram;
    return deliver();
  }

  llvm::LLVMContext context;
  auto parsed = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, ""), context);
  if (!parsed) {
    result->errorLog = llvm::toString(parsed.takeError());
    code = kInvalidProgram;
    return deliver();
  }
  // Released because MaterializeSPIRV takes a reference to a raw pointer; `owned` takes the module
  // back right after and, being declared after the context, frees it first.
  llvm::Module* module = parsed->release();
  llvm::dtransOP::stripDTransTypeMetadata(*module);
  ClangFECompilerMaterializeSPIRVTask(translateOptions.builtinForm).MaterializeSPIRV(module);
  std::unique_ptr<llvm::Module> owned(module);
  llvm::raw_svector_ostream stream(result->irBytes);
  llvm::WriteBitcodeToFile(*owned, stream);
  result->irName = owned->getModuleIdentifier();
  // Text the translator left in `error` despite success still reaches the caller as the log.
  result->errorLog = error;
  return deliver();
}

// Needs no ParseSPIRV call before it, as it uses only the request, the translator and the limits.
// When the translator fails, the list stays empty and its error text is dropped; the caller gets
// an object in both cases.
OCLFESpecConstInfo* ClangFECompilerParseSPIRVTask::getSpecConstInfo()
{
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::string error;
  auto* info = new OCLFESpecConstInfoImpl();
  std::vector<uint32_t> swapped;
  const void* module = NativeOrderModule(m_request->container, m_request->containerSize, swapped);
  if (m_translator.GetSpecConstInfo(module, m_request->containerSize, pairs, error, m_limits))
    for (auto [id, size] : pairs)
      info->entries.push_back({id, size, std::string()});
  return info;
}

} // namespace Zemyx::OpenCL::ClangFE
