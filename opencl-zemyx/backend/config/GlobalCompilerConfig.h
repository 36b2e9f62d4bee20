#pragma once

#include "config/ICompilerConfig.h"

namespace Zemyx::OpenCL::DeviceBackend {

class ICLDevBackendOptions;

/// The LLVM command-line settings of one back-end start: environment keys
/// first (LoadConfig), then the device's options (ApplyRuntimeOptions).
class GlobalCompilerConfig : public IGlobalCompilerConfig {
public:
  bool EnableTiming() const override { return m_enableTiming; }
  std::string InfoOutputFile() const override { return m_infoOutputFile; }
  bool DisableStackDump() const override { return m_disableStackDump; }
  const llvm::SmallVector<std::string, 32>& LLVMOptions() const override { return m_LLVMOptions; }

  void LoadConfig();
  /// Does nothing for a null options object.
  void ApplyRuntimeOptions(const ICLDevBackendOptions* options);

private:
  bool m_enableTiming = false;
  bool m_disableStackDump = true;
  std::string m_infoOutputFile;
  llvm::SmallVector<std::string, 32> m_LLVMOptions;
};

} // namespace Zemyx::OpenCL::DeviceBackend
