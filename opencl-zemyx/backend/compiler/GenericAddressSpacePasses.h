#pragma once

#include <llvm/IR/PassManager.h>

namespace Zemyx::OpenCL::DeviceBackend {

/// The clean-up of OpenCL 2.0's generic address space that both kernel
/// pipelines run on a module needing OpenCL 2.0 (above O0): address spaces
/// are inferred for generic (4) pointers, then the CFG, SROA, CSE, mem2reg
/// and instcombine passes tidy what the inference exposed.
void addGenericAddressSpacePasses(llvm::FunctionPassManager& FPM);

} // namespace Zemyx::OpenCL::DeviceBackend
