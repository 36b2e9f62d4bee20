#pragma once

#include "Program.h"

namespace Zemyx::OpenCL::Framework
{

/// The new program of clLinkProgram: one device program per given device,
/// in state 0 until the link moves them.
class ProgramForLink : public Program
{
public:
    ProgramForLink(const SharedPtr<Context>& context, cl_uint count,
                   const SharedPtr<FissionableDevice>* devices, cl_int* errcode);

    const char* GetTypeName() const override { return "ProgramForLink"; }
};

} // namespace Zemyx::OpenCL::Framework
