#pragma once

#include "Program.h"

#include <string>

namespace Zemyx::OpenCL::Framework
{

/// clCreateProgramWithBuiltInKernels: one device program per given device,
/// over the record the device makes of the named built-in kernels, usable at
/// once (DEVICE_PROGRAM_BUILTIN_KERNELS).
class ProgramWithBuiltInKernels : public Program
{
public:
    /// `names` is the ";"-separated list the application gave. `errcode`
    /// receives 0; CL_INVALID_VALUE for no devices or when the first device
    /// does not know a name; CL_OUT_OF_RESOURCES when a later one does not.
    ProgramWithBuiltInKernels(const SharedPtr<Context>& context, cl_uint count,
                              const SharedPtr<FissionableDevice>* devices, const char* names,
                              cl_int* errcode);

    const char* GetTypeName() const override { return "ProgramWithBuiltInKernels"; }
    const std::string& GetKernelNames() const { return m_kernelNames; }

private:
    std::string m_kernelNames;
};

} // namespace Zemyx::OpenCL::Framework
