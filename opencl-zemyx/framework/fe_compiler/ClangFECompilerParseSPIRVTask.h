#pragma once

#include "FECompilerAPI.h"
#include "IsolatedProcess.h"
#include "SPIRVTranslatorLibrary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::ClangFE {

/// Checks a SPIR-V module's header against the device and translates it to
/// a bitcode compiled object with the specialization values applied.
class ClangFECompilerParseSPIRVTask {
public:
  /// Translates through `translator`, the process-wide library by default.
  ClangFECompilerParseSPIRVTask(FECompilerAPI::FESPIRVProgramDescriptor* request,
                                const FECompilerAPI::CLANG_DEV_INFO& deviceInfo,
                                const Utils::IsolationLimits& limits = {},
                                const SPIRVTranslatorLibrary& translator = SPIRVTranslatorLibrary::Get());

  /// At least 4 bytes whose first word is the SPIR-V magic number in either
  /// byte order.
  static bool isSPIRV(const void* data, size_t size);

  /// Reads version, capabilities, memory model and source language. Never
  /// reads outside the module: a malformed instruction stream fails with a
  /// message naming the word.
  bool readSPIRVHeader(std::string& error);
  bool isSPIRVSupported(std::string& error) const;
  /// Walks every instruction of a module whose header was read: what the
  /// SPIR-V rules for OpenCL do not allow is refused before the translator
  /// sees it. The id bound lies in (0, 0x400000] (the SPIR-V tools' limit)
  /// above every result id; integer widths are 8, 16, 32 or 64 bits and
  /// vectors have 2, 3, 4, 8 or 16 components unless a capability allows
  /// others; functions open and close in turn; every kernel entry point has
  /// a name that is a symbol name, of its own, and a function with a body.
  bool checkSPIRVBody(std::string& error) const;

  /// 0, -44 (CL_INVALID_PROGRAM) or -66 (CL_INVALID_COMPILER_OPTIONS).
  int ParseSPIRV(IOCLFEBinaryResult** out);

  /// Owned by the caller; null when the translator cannot list them.
  OCLFESpecConstInfo* getSpecConstInfo();

  const std::vector<uint32_t>& capabilities() const { return m_capabilities; }

  /// The translator's form of built-in calls for this module and options.
  int builtinForm() const;

private:
  uint32_t Word(size_t index) const;

  FECompilerAPI::FESPIRVProgramDescriptor* m_request;
  const FECompilerAPI::CLANG_DEV_INFO& m_deviceInfo;
  Utils::IsolationLimits m_limits;
  const SPIRVTranslatorLibrary& m_translator;
  bool m_isNativeByteOrder = true;
  uint32_t m_sourceLanguage = 0;
  uint32_t m_spirvVersion = 0;
  std::vector<uint32_t> m_capabilities;
  uint32_t m_memoryModel = 0x7fffffff;
};

} // namespace Zemyx::OpenCL::ClangFE
