#pragma once

#include "SharedPtr.h"

#include <CL/cl.h>

#include <functional>
#include <memory>

namespace Zemyx::OpenCL::Framework
{

using Utils::SharedPtr;

class Context;
class Program;

/// The notification of clCompileProgram, clLinkProgram and clBuildProgram.
using ProgramNotifyFn = void(CL_CALLBACK*)(cl_program program, void* userData);

/// The build requests a context hands to its build service once it has found
/// every program of the request in its own program map. The service checks
/// everything that needs program state (kernels, device programs, options)
/// and runs the compile, link and device-build work.
///
/// Header and input arrays hold one program per handle, in the application's
/// order, and belong to the caller: they live for the call only, and a
/// service that keeps programs past the call takes its own references.
/// Options, names, device lists, callback and user data are the
/// application's, passed unchanged.
class IProgramService
{
public:
    virtual ~IProgramService() = default;

    /// clCompileProgram. `headers` and `headerIncludeNames` are null when
    /// `numInputHeaders` is 0.
    virtual cl_int CompileProgram(const SharedPtr<Program>& program, cl_uint numDevices,
                                  const cl_device_id* deviceList, cl_uint numInputHeaders,
                                  SharedPtr<Program>* headers, const char** headerIncludeNames,
                                  const char* options, ProgramNotifyFn notify, void* userData) = 0;
    /// clLinkProgram into `program`, the fresh program made for the link.
    virtual cl_int LinkProgram(const SharedPtr<Program>& program, cl_uint numDevices,
                               const cl_device_id* deviceList, cl_uint numInputPrograms,
                               SharedPtr<Program>* inputs, const char* options,
                               ProgramNotifyFn notify, void* userData) = 0;
    /// clBuildProgram.
    virtual cl_int BuildProgram(SharedPtr<Program>& program, cl_uint numDevices,
                                const cl_device_id* deviceList, const char* options,
                                ProgramNotifyFn notify, void* userData) = 0;
    /// clSetProgramSpecializationConstant.
    virtual cl_int SetSpecializationConstant(const SharedPtr<Program>& program, cl_uint specId,
                                             size_t specSize, const void* specValue) = 0;
};

/// Makes the build service of a new context, bound to that context (which is
/// still being constructed: the service may keep the reference, nothing
/// more).
using ProgramServiceFactory = std::function<std::unique_ptr<IProgramService>(Context&)>;

} // namespace Zemyx::OpenCL::Framework
