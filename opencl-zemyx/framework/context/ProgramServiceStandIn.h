#pragma once

#include "IProgramService.h"

namespace Zemyx::OpenCL::Framework
{

/// Stand-in for the framework build service until it exists: every context
/// gets one. It starts no work and refuses every request with the code of a
/// platform without a compiler (CL_COMPILER_NOT_AVAILABLE, for a link
/// CL_LINKER_NOT_AVAILABLE), after the one answer it can give without a
/// front end: a specialization constant for a program not made from IL is
/// CL_INVALID_PROGRAM.
class ProgramServiceStandIn final : public IProgramService
{
public:
    cl_int CompileProgram(const SharedPtr<Program>& program, cl_uint numDevices,
                          const cl_device_id* deviceList, cl_uint numInputHeaders,
                          SharedPtr<Program>* headers, const char** headerIncludeNames,
                          const char* options, ProgramNotifyFn notify, void* userData) override;
    cl_int LinkProgram(const SharedPtr<Program>& program, cl_uint numDevices,
                       const cl_device_id* deviceList, cl_uint numInputPrograms,
                       SharedPtr<Program>* inputs, const char* options, ProgramNotifyFn notify,
                       void* userData) override;
    cl_int BuildProgram(SharedPtr<Program>& program, cl_uint numDevices,
                        const cl_device_id* deviceList, const char* options, ProgramNotifyFn notify,
                        void* userData) override;
    cl_int SetSpecializationConstant(const SharedPtr<Program>& program, cl_uint specId,
                                     size_t specSize, const void* specValue) override;
};

} // namespace Zemyx::OpenCL::Framework
