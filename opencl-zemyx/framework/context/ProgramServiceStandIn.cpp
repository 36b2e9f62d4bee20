/*
 * Answers each build request on the calling thread with a fixed error code. The notify callbacks
 * are never called, and the compile, link and build requests read none of their arguments, so the
 * caller's program references stay as they were.
 */
#include "ProgramServiceStandIn.h"

#include "ProgramWithIL.h"

namespace Zemyx::OpenCL::Framework
{

cl_int ProgramServiceStandIn::CompileProgram(const SharedPtr<Program>&, cl_uint,
                                             const cl_device_id*, cl_uint, SharedPtr<Program>*,
                                             const char**, const char*, ProgramNotifyFn, void*)
{
    return CL_COMPILER_NOT_AVAILABLE;
}

cl_int ProgramServiceStandIn::LinkProgram(const SharedPtr<Program>&, cl_uint, const cl_device_id*,
                                          cl_uint, SharedPtr<Program>*, const char*,
                                          ProgramNotifyFn, void*)
{
    return CL_LINKER_NOT_AVAILABLE;
}

cl_int ProgramServiceStandIn::BuildProgram(SharedPtr<Program>&, cl_uint, const cl_device_id*,
                                           const char*, ProgramNotifyFn, void*)
{
    return CL_COMPILER_NOT_AVAILABLE;
}

cl_int ProgramServiceStandIn::SetSpecializationConstant(const SharedPtr<Program>& program, cl_uint,
                                                        size_t, const void*)
{
    // A null pointer also casts to null, so it takes this branch. The constant's id, size and
    // value are not looked at.
    if (!dynamic_cast<ProgramWithIL*>(program.GetPtr()))
        return CL_INVALID_PROGRAM;
    return CL_COMPILER_NOT_AVAILABLE;
}

} // namespace Zemyx::OpenCL::Framework
