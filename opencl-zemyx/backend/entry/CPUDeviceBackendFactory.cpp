/*
 * Creates the CPU versions of the back end's program objects with plain new and keeps no record of
 * them, so each belongs to its caller. The single factory instance exists between Init and
 * Terminate, which take no lock themselves; the entry points call them under theirs.
 */
#include "entry/CPUDeviceBackendFactory.h"

#include "kernel/CPUJITContainer.h"
#include "kernel/Kernel.h"
#include "kernel/KernelJITProperties.h"
#include "kernel/KernelProperties.h"
#include "program/CPUProgram.h"

namespace Zemyx::OpenCL::DeviceBackend {

CPUDeviceBackendFactory* CPUDeviceBackendFactory::s_pInstance = nullptr;

// A repeated call keeps the existing instance.
void CPUDeviceBackendFactory::Init() {
  if (!s_pInstance)
    s_pInstance = new CPUDeviceBackendFactory();
}

void CPUDeviceBackendFactory::Terminate() {
  // The heap blocks belong to Kernel, not to the factory, so deleting the instance alone would
  // leave them allocated.
  Kernel::ReleaseHeapBlocks();
  delete s_pInstance;
  s_pInstance = nullptr;
}

CPUDeviceBackendFactory* CPUDeviceBackendFactory::GetInstance() { return s_pInstance; }

Program* CPUDeviceBackendFactory::CreateProgram() { return new CPUProgram(); }

Kernel* CPUDeviceBackendFactory::CreateKernel() { return new CPUKernel(); }

Kernel* CPUDeviceBackendFactory::CreateKernel(
    const std::string& name, const llvm::SmallVector<llvm::KernelArgument, 8>& args,
    KernelProperties* props) {
  return new CPUKernel(name, args, props);
}

KernelProperties* CPUDeviceBackendFactory::CreateKernelProperties() {
  return new KernelProperties();
}

KernelJITProperties* CPUDeviceBackendFactory::CreateKernelJITProperties() {
  return new KernelJITProperties();
}

} // namespace Zemyx::OpenCL::DeviceBackend
