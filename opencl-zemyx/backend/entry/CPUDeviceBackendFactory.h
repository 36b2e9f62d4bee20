#pragma once

#include "entry/IAbstractBackendFactory.h"

namespace Zemyx::OpenCL::DeviceBackend {

/// The factory of CPU programs, kernels, properties and JIT containers. A
/// process-wide object between Init and Terminate.
class CPUDeviceBackendFactory : public IAbstractBackendFactory {
public:
  static void Init();
  /// Frees the kernel runner's per-thread heap blocks and the factory; no
  /// kernel may run any more.
  static void Terminate();
  /// Null before Init and after Terminate.
  static CPUDeviceBackendFactory* GetInstance();

  Program* CreateProgram() override;
  Kernel* CreateKernel() override;
  Kernel* CreateKernel(const std::string& name,
                       const llvm::SmallVector<llvm::KernelArgument, 8>& args,
                       KernelProperties* props) override;
  KernelProperties* CreateKernelProperties() override;
  KernelJITProperties* CreateKernelJITProperties() override;

private:
  static CPUDeviceBackendFactory* s_pInstance;
};

} // namespace Zemyx::OpenCL::DeviceBackend
