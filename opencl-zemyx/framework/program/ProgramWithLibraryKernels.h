#pragma once

#include "Program.h"

#include <string>

namespace Zemyx::OpenCL::Framework
{

/// A context's library kernels: one device program per given device, over
/// the device's library-kernel record (DEVICE_PROGRAM_LIBRARY_KERNELS).
class ProgramWithLibraryKernels : public Program
{
public:
    /// `names` receives the last device's kernel names joined by ";".
    /// `errcode` receives 0; CL_INVALID_VALUE for no devices or when the
    /// first device refuses; CL_OUT_OF_RESOURCES when a later one does.
    ProgramWithLibraryKernels(const SharedPtr<Context>& context, cl_uint count,
                              const SharedPtr<FissionableDevice>* devices, std::string* names,
                              cl_int* errcode);

    const char* GetTypeName() const override { return "ProgramWithLibraryKernels"; }
};

} // namespace Zemyx::OpenCL::Framework
