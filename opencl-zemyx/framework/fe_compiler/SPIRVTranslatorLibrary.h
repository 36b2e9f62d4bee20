#pragma once

#include "IsolatedProcess.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Zemyx::OpenCL::ClangFE {

/// The SPIR-V translator library ("libzemyx_spirv_translator.so", built
/// against LLVM 15), opened once with dlopen(RTLD_NOW | RTLD_LOCAL) on first
/// use from the directory of this library. When it cannot be opened every
/// request fails with the loader's text; the process goes on.
class SPIRVTranslatorLibrary {
public:
  static constexpr const char* kFileName = "libzemyx_spirv_translator.so";

  struct TranslateOptions {
    uint32_t maxVersion = 0x00010400;
    bool enableAllExtensions = true;
    std::vector<uint32_t> specConstIds;
    std::vector<uint64_t> specConstValues;
    /// 0 OpenCL 1.2 forms, 1 OpenCL 2.0 forms, 2 SPIR-V-friendly forms.
    int builtinForm = 0;
  };

  /// The process-wide instance, opened on the first call from the folder
  /// of the code that links this class (the platform library's, or a test
  /// executable's).
  static SPIRVTranslatorLibrary& Get();

  /// Reworks a translated module in the child, before the bitcode reaches
  /// the caller's process: true with the new `bitcode`, false with `error`.
  using FinishStep = std::function<bool(std::string& bitcode, std::string& error)>;
  /// Translates to bitcode: true with `bitcode`, false with `error`.
  /// `error` may also hold the translator's warnings on success. The
  /// translator, and `finish` when given, run in a child process bounded by
  /// `limits`.
  bool Translate(const void* spirv, size_t size, const TranslateOptions& options, std::string& bitcode,
                 std::string& error, const Utils::IsolationLimits& limits = {},
                 const FinishStep& finish = {}) const;

  /// (id, size in bytes) of every specialization constant, read in a child
  /// process bounded by `limits`.
  bool GetSpecConstInfo(const void* spirv, size_t size, std::vector<std::pair<uint32_t, uint32_t>>& info,
                        std::string& error, const Utils::IsolationLimits& limits = {}) const;

  bool IsLoaded() const { return m_handle != nullptr; }

  explicit SPIRVTranslatorLibrary(const std::string& path);
  ~SPIRVTranslatorLibrary();
  SPIRVTranslatorLibrary(const SPIRVTranslatorLibrary&) = delete;
  SPIRVTranslatorLibrary& operator=(const SPIRVTranslatorLibrary&) = delete;

private:
  void* m_handle = nullptr;
  void* m_translate = nullptr;
  void* m_specConstInfo = nullptr;
  void* m_free = nullptr;
  std::string m_loadError;
};

} // namespace Zemyx::OpenCL::ClangFE
