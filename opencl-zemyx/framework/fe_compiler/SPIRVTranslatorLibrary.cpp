/*
 * Loads the SPIR-V translator at run time and runs its entry points in forked children, so that a
 * crash on a malformed module stays out of the calling process. Both requests first check the
 * library handle, then pass RunIsolated a lambda that calls the translator, writes the result to
 * the answer file and frees the translator's buffers. The parent sees only what went through that
 * file: the output text, the message and a code, where 0 means success.
 */
#include "SPIRVTranslatorLibrary.h"

#include "SystemInfo.h"
#include "ZemyxSpirvTranslator.h"

#include <dlfcn.h>
#include <limits.h>

#include <algorithm>
#include <cstring>

namespace Zemyx::OpenCL::ClangFE {

namespace {

// Finds the folder by the address of this function, hence of the binary it is linked into. Get
// appends the file name without a separator, so the returned text has to end in one.
std::string LibraryDirectory()
{
  char buffer[PATH_MAX] = {};
  Utils::GetModuleDirectoryImp(reinterpret_cast<const void*>(&LibraryDirectory), buffer, sizeof(buffer));
  return buffer;
}

constexpr const char* kComponent = "the SPIR-V translator";

} // namespace

SPIRVTranslatorLibrary& SPIRVTranslatorLibrary::Get()
{
  // Never destroyed: a request may still run on another thread at exit.
  static SPIRVTranslatorLibrary* instance = new SPIRVTranslatorLibrary(LibraryDirectory() + kFileName);
  return *instance;
}

SPIRVTranslatorLibrary::SPIRVTranslatorLibrary(const std::string& path)
{
  m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    const char* reason = dlerror();
    m_loadError = reason ? reason : "cannot open " + path;
    return;
  }
  m_translate = dlsym(m_handle, "zemyx_spirv_translate");
  m_specConstInfo = dlsym(m_handle, "zemyx_spirv_spec_const_info");
  m_free = dlsym(m_handle, "zemyx_spirv_free");
  // A library that lacks one entry point counts as not loaded. A non-null m_handle therefore
  // implies three usable pointers, and it is the only thing the requests test.
  if (!m_translate || !m_specConstInfo || !m_free) {
    m_loadError = path + " lacks the translator's entry points";
    dlclose(m_handle);
    m_handle = nullptr;
  }
}

SPIRVTranslatorLibrary::~SPIRVTranslatorLibrary()
{
  if (m_handle)
    dlclose(m_handle);
}

bool SPIRVTranslatorLibrary::Translate(const void* spirv, size_t size, const TranslateOptions& options,
                                       std::string& bitcode, std::string& error,
                                       const Utils::IsolationLimits& limits, const FinishStep& finish) const
{
  bitcode.clear();
  if (!m_handle) {
    error = m_loadError;
    return false;
  }
  ZemyxSpirvTranslateRequest request{};
  request.spirv = spirv;
  request.spirvSize = size;
  request.maxVersion = options.maxVersion;
  request.enableAllExtensions = options.enableAllExtensions ? 1 : 0;
  // Ids and values pair up by index, and the shorter list decides: 3 ids with 2 values give 2
  // pairs, and the third id is ignored.
  request.specConstCount = std::min(options.specConstIds.size(), options.specConstValues.size());
  request.specConstIds = options.specConstIds.data();
  request.specConstValues = options.specConstValues.data();
  request.builtinForm = options.builtinForm;

  auto translate = reinterpret_cast<ZemyxSpirvTranslateFn>(m_translate);
  auto release = reinterpret_cast<ZemyxSpirvFreeFn>(m_free);
  // The lambda runs in the forked child on its copy of the request, so the pointers in it stay
  // valid there without being serialised. Assignments made inside never reach the parent's
  // variables.
  return Utils::RunIsolated(
      limits, kComponent,
      [&](const Utils::MemoryFile& answer) {
        char* output = nullptr;
        size_t outputSize = 0;
        char* message = nullptr;
        int code = translate(&request, &output, &outputSize, &message);
        // A failed translation skips `finish` and is answered with output size 0, so the parent
        // gets the code and message but no bitcode.
        if (code != 0 || !finish) {
          bool written = Utils::WriteIsolatedAnswer(answer, static_cast<uint32_t>(code), output,
                                                    code == 0 ? outputSize : 0, message);
          release(output);
          release(message);
          return written;
        }
        // Both texts are copied before the translator's buffers are released, because `finish`
        // changes the bitcode in place and the warnings are written after it.
        std::string translated(output, outputSize);
        std::string warnings = message ? message : "";
        release(output);
        release(message);
        std::string failure;
        // Code 1 makes Translate return false with `failure` as its error; the translator's
        // warnings are dropped in that case.
        if (!finish(translated, failure))
          return Utils::WriteIsolatedAnswer(answer, 1, nullptr, 0, failure.c_str());
        return Utils::WriteIsolatedAnswer(answer, 0, translated.data(), translated.size(), warnings.c_str());
      },
      bitcode, error);
}

bool SPIRVTranslatorLibrary::GetSpecConstInfo(const void* spirv, size_t size,
                                              std::vector<std::pair<uint32_t, uint32_t>>& info,
                                              std::string& error, const Utils::IsolationLimits& limits) const
{
  if (!m_handle) {
    error = m_loadError;
    return false;
  }
  auto specConstInfo = reinterpret_cast<ZemyxSpirvSpecConstInfoFn>(m_specConstInfo);
  auto release = reinterpret_cast<ZemyxSpirvFreeFn>(m_free);
  std::string packed;
  bool listed = Utils::RunIsolated(
      limits, kComponent,
      [&](const Utils::MemoryFile& answer) {
        uint32_t* pairs = nullptr;
        size_t count = 0;
        char* message = nullptr;
        int code = specConstInfo(spirv, size, &pairs, &count, &message);
        // The pairs travel as raw id and size words, 8 bytes per constant: 3 constants make 24
        // bytes.
        bool written = Utils::WriteIsolatedAnswer(answer, static_cast<uint32_t>(code), reinterpret_cast<const char*>(pairs),
                                   code == 0 ? 2 * sizeof(uint32_t) * count : 0, message);
        release(pairs);
        release(message);
        return written;
      },
      packed, error);
  if (!listed)
    return false;
  // Reads 24 bytes at offsets 0, 8 and 16. The words are copied out because string data need not
  // be aligned for uint32_t, and they are appended to `info`, which is not cleared first.
  for (size_t offset = 0; offset + 2 * sizeof(uint32_t) <= packed.size(); offset += 2 * sizeof(uint32_t)) {
    uint32_t pair[2];
    std::memcpy(pair, packed.data() + offset, sizeof(pair));
    info.emplace_back(pair[0], pair[1]);
  }
  return true;
}

} // namespace Zemyx::OpenCL::ClangFE
