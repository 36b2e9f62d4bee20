#pragma once

#include "BuildTask.h"
#include "IProgramService.h"

#include <functional>

namespace Zemyx::OpenCL::Framework
{

class Context;
class DeviceProgram;

/// The build service of one context: turns compile, link and build requests
/// into chains of build tasks per device program (compile, link, device
/// build) and one post-build task, runs them inside the call and reports
/// whether every device program ended where the request wanted it.
///
/// A device program is changed only by the request that acquired it; a
/// request that finds one held by another request fails at once with
/// CL_INVALID_OPERATION. A link also holds its inputs' device programs while
/// it reads them. Every acquisition is given back before the call returns.
class ProgramService final : public IProgramService
{
public:
    /// The front end that compiles for a device program.
    using FrontEndProvider =
        std::function<ConstSharedPtr<FrontEndCompiler>(const DeviceProgram& deviceProgram)>;

    /// `launcher` runs tasks (the framework's immediate list by default);
    /// `frontEnds` finds a device program's front end (its root device's by
    /// default).
    explicit ProgramService(Context& context, BuildTaskLauncher launcher = LaunchOnImmediateList,
                            FrontEndProvider frontEnds = {});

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

    /// The default front-end provider: the device's root device's front end.
    static ConstSharedPtr<FrontEndCompiler> DeviceFrontEnd(const DeviceProgram& deviceProgram);

private:
    Context& m_context;
    BuildTaskLauncher m_launcher;
    FrontEndProvider m_frontEnds;
};

} // namespace Zemyx::OpenCL::Framework
