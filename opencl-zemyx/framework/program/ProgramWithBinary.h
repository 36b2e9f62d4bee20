#pragma once

#include "Program.h"

namespace Zemyx::OpenCL::Framework
{

/// clCreateProgramWithBinary: one device program per given device, holding
/// that device's binary; IR binaries start in DEVICE_PROGRAM_LOADED_IR,
/// executables in DEVICE_PROGRAM_LINKED.
class ProgramWithBinary : public Program
{
public:
    /// `status` (may be null) receives one result per device up to the first
    /// refused binary; `errcode` receives 0, CL_INVALID_BINARY or
    /// CL_OUT_OF_HOST_MEMORY.
    ProgramWithBinary(const SharedPtr<Context>& context, cl_uint count,
                      const SharedPtr<FissionableDevice>* devices, const size_t* lengths,
                      const unsigned char** binaries, cl_int* status, cl_int* errcode);

    const char* GetTypeName() const override { return "ProgramWithBinary"; }
};

} // namespace Zemyx::OpenCL::Framework
