#pragma once

#include "kernel_abi/KernelArgument.h"

#include <llvm/ADT/SmallVector.h>

#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

class Program;
class Kernel;
class KernelProperties;
class KernelJITProperties;
class IKernelJITContainer;

/// Creates the back end's program-model objects; the caller owns each.
class IAbstractBackendFactory {
public:
  virtual Program* CreateProgram() = 0;
  virtual Kernel* CreateKernel() = 0;
  /// Takes ownership of `props`.
  virtual Kernel* CreateKernel(const std::string& name,
                               const llvm::SmallVector<llvm::KernelArgument, 8>& args,
                               KernelProperties* props) = 0;
  virtual KernelProperties* CreateKernelProperties() = 0;
  virtual KernelJITProperties* CreateKernelJITProperties() = 0;
  virtual ~IAbstractBackendFactory() = default;
};

} // namespace Zemyx::OpenCL::DeviceBackend
