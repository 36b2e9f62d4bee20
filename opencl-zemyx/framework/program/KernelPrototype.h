#pragma once

#include "kernel_abi/KernelArgument.h"

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

/// The layout of a kernel's argument buffer: the explicit arguments followed
/// by the uniform work-info record the device fills in at launch.
struct SKernelArgumentBuffer
{
    size_t size = 0;
    size_t alignment = 0;
    /// Subtracted from the size when device kernels are compared; 0 here.
    size_t reserved = 0;
};
static_assert(sizeof(SKernelArgumentBuffer) == 3 * sizeof(size_t),
              "the device answers the record as three size_t");

/// What a device reports about one compiled kernel, and what the kernel
/// object keeps of it.
struct SKernelPrototype
{
    std::string name;
    SKernelArgumentBuffer argumentBuffer;
    std::vector<llvm::KernelArgument> arguments;
    /// Indices of the arguments the device treats as memory objects, in the
    /// device's order.
    std::vector<unsigned> memoryObjectArgumentIndices;
    std::string attributes;
};

/// The reflection record of one kernel argument (clGetKernelArgInfo). Owns
/// its texts; a missing name or type name is "".
struct SKernelArgumentInfo
{
    std::string name;
    std::string typeName;
    cl_kernel_arg_address_qualifier addressQualifier = CL_KERNEL_ARG_ADDRESS_PRIVATE;
    cl_kernel_arg_access_qualifier accessQualifier = CL_KERNEL_ARG_ACCESS_NONE;
    cl_kernel_arg_type_qualifier typeQualifier = 0;
    /// 0 or 1.
    uint32_t hostAccessible = 0;
    /// 0 when the argument declares no limit.
    uint32_t localMemSize = 0;
};

} // namespace Zemyx::OpenCL::Framework
