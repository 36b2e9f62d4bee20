#pragma once

#include "CPUDetect.h"

#include <cstddef>
#include <memory>

namespace llvm {
class Function;
}

namespace Zemyx::OpenCL::DeviceBackend {

class CompilerBuildOptions;
class KernelProperties;

/// The properties of kernel `function` from its user and back-end metadata
/// (and its vector variant's), the build options, the processor the code was
/// built for and the device's largest work-group at build time. Also composes
/// the kernel's attribute text. Metadata of an unexpected form reads as
/// absent.
std::unique_ptr<KernelProperties>
CreateKernelPropertiesFromMetadata(llvm::Function* function, const CompilerBuildOptions& options,
                                   const Utils::CPUId& cpuId, size_t deviceMaxWGSize);

} // namespace Zemyx::OpenCL::DeviceBackend
