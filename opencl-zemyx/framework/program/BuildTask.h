#pragma once

// The steps of a compile, link or build request: one task per step of one
// device program, chained by event dependencies, and one post-build task that
// waits for every chain. Each task is an event (so tasks depend on tasks) and
// a task of the framework's immediate list (so launching one runs it on the
// launching thread before the launch returns).

#include "DeviceProgram.h"
#include "FrontEndCompiler.h"
#include "IProgramService.h"
#include "ITaskExecutor.h"
#include "Program.h"
#include "SharedPtr.h"
#include "ocl_event.h"

#include <CL/cl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

using Utils::ConstSharedPtr;

/// Hands a task to the list that runs it; false when the task could not be
/// launched (it has not run then).
using BuildTaskLauncher = bool (*)(const SharedPtr<TaskExecutor::ITaskBase>& task);

/// Runs the task on the framework's immediate list: false when the framework
/// has none.
bool LaunchOnImmediateList(const SharedPtr<TaskExecutor::ITaskBase>& task);

/// The event side of a build task: it answers no query, completes with the
/// code its task sets, and starts waiting (state 1) with a placeholder code.
class BuildEvent : public OclEvent
{
public:
    explicit BuildEvent(const SharedPtr<Context>& context);

    /// Stores the code and completes the event; a second completion changes
    /// nothing.
    void SetComplete(cl_int code);
    /// CL_INVALID_VALUE for every query.
    cl_int GetInfo(cl_int name, size_t valueSize, void* value,
                   size_t* valueSizeRet) const override;

protected:
    /// Runs once, for the completion that claimed the code, before the event
    /// is seen complete.
    virtual void OnCompleting() {}

    /// The code before completion.
    static constexpr cl_int kNotComplete = 0xDEAD;
};

/// What the request behind a post-build task asked for.
enum class BuildRequestKind
{
    Compile,
    Link,
    Build,
};

/// A step of a request: it holds the request's program and, for front-end
/// steps, the device's front end until it completes.
class BuildTask : public BuildEvent, public TaskExecutor::ITask
{
public:
    BuildTask(const SharedPtr<Context>& context, const SharedPtr<Program>& program,
              const ConstSharedPtr<FrontEndCompiler>& frontEnd, BuildTaskLauncher launcher);

    const char* GetTypeName() const override { return "BuildTask"; }

    /// Hands the task to its launcher, which runs it before returning. A task
    /// that cannot be launched completes with CL_OUT_OF_RESOURCES, so that
    /// what depends on it completes too, and false is returned.
    bool Launch();

    /// Runs the task once its last dependency completed.
    void DoneWithDependencies(const SharedPtr<OclEvent>& lastEvent) override;
    /// A dependency that failed (was cancelled or could not run) completes
    /// this task with its code; the task never runs.
    cl_int ObservedEventStateChanged(const SharedPtr<OclEvent>& event, cl_int status) override;

    /// The event API cannot release a task: 0, nothing changes.
    long Release() override { return 0; }

    // The task side.
    int GetPriority() const override { return 2; }
    bool CompleteAndCheckSyncPoint() override { return false; }
    bool SetAsSyncPoint() override { return false; }
    bool IsCompleted() const override { return true; }
    TaskExecutor::IThreadLibTaskGroup* GetNDRangeChildrenTaskGroup() override { return nullptr; }

protected:
    ~BuildTask() override = default;
    /// Drops the program and front-end references: only the completion that
    /// wins does, so a late second completion (a failed dependency, a
    /// cancel) never takes them from a task that is still running.
    void OnCompleting() override;

    SharedPtr<Program> m_pProgram;
    ConstSharedPtr<FrontEndCompiler> m_pFrontEnd;

private:
    BuildTaskLauncher m_launcher;
};

/// Front-end compile of one device program into a compiled-object container.
class CompileTask final : public BuildTask
{
public:
    /// `headerSources` and `headerNames` are the request's, alive until the
    /// request returns.
    CompileTask(const SharedPtr<Context>& context, const SharedPtr<Program>& program,
                const ConstSharedPtr<FrontEndCompiler>& frontEnd, DeviceProgram* deviceProgram,
                cl_uint headerCount, const char** headerSources, const char** headerNames,
                const char* options, BuildTaskLauncher launcher);

    const char* GetTypeName() const override { return "CompileTask"; }
    bool Execute() override;
    void Cancel() override { SetComplete(CL_DEVICE_NOT_AVAILABLE); }

    /// Serializes front-end compiles, SPIR-V parses and SPIR
    /// materializations of the whole process.
    static std::mutex m_compileMtx;

private:
    DeviceProgram* m_pDeviceProgram;
    cl_uint m_headerCount;
    const char** m_headerSources;
    const char** m_headerNames;
    std::string m_options;
};

/// Front-end link of one device program: its own compiled binary (the link
/// step of a build) or the request's input programs.
class LinkTask final : public BuildTask
{
public:
    /// `inputs` is the request's array, alive until the request returns.
    LinkTask(const SharedPtr<Context>& context, const SharedPtr<Program>& program,
             const ConstSharedPtr<FrontEndCompiler>& frontEnd, DeviceProgram* deviceProgram,
             const SharedPtr<Program>* inputs, cl_uint inputCount, const char* options,
             BuildTaskLauncher launcher);

    const char* GetTypeName() const override { return "LinkTask"; }
    bool Execute() override;
    void Cancel() override { SetComplete(CL_DEVICE_NOT_AVAILABLE); }

    /// Serializes front-end links of the whole process.
    static std::mutex m_linkMtx;

private:
    DeviceProgram* m_pDeviceProgram;
    const SharedPtr<Program>* m_inputs;
    cl_uint m_inputCount;
    std::string m_options;
};

/// The device agent's program made and built from an executable container.
class DeviceBuildTask final : public BuildTask
{
public:
    DeviceBuildTask(const SharedPtr<Context>& context, const SharedPtr<Program>& program,
                    DeviceProgram* deviceProgram, const char* options,
                    BuildTaskLauncher launcher);

    const char* GetTypeName() const override { return "DeviceBuildTask"; }
    bool Execute() override;
    void Cancel() override { SetComplete(CL_DEVICE_NOT_AVAILABLE); }

    /// Serializes device program creation and build of the whole process.
    static std::mutex m_deviceBuildMtx;

private:
    DeviceProgram* m_pDeviceProgram;
    std::string m_options;
};

/// Settles every device program of the request, gives back what the request
/// acquired, and calls the application's callback. Completes with 0 when
/// every device program ended in a state the request accepts, else -11.
class PostBuildTask final : public BuildTask
{
public:
    /// Takes its own references to the header and input programs (dropped
    /// when it runs). `acquired` lists every device program the request
    /// holds, each released once.
    PostBuildTask(const SharedPtr<Context>& context, const SharedPtr<Program>& program,
                  BuildRequestKind kind, std::vector<DeviceProgram*> devicePrograms,
                  std::vector<DeviceProgram*> acquired, cl_uint headerCount,
                  const SharedPtr<Program>* headers, cl_uint inputCount,
                  const SharedPtr<Program>* inputs, ProgramNotifyFn callback, void* userData,
                  BuildTaskLauncher launcher);

    const char* GetTypeName() const override { return "PostBuildTask"; }
    bool Execute() override;
    void Cancel() override { SetComplete(CL_BUILD_PROGRAM_FAILURE); }

    /// Whether Execute ran.
    bool HasRun() const { return m_ran.load(); }
    /// For a request whose post-build task will never run (a chain could not
    /// be launched or was cancelled): device programs left in a step's
    /// running state get that step's failed state, what the request acquired
    /// is given back and the program references are dropped. No callback.
    void Abandon();

private:
    void ReleaseHeld();

    BuildRequestKind m_kind;
    std::vector<DeviceProgram*> m_devicePrograms;
    std::vector<DeviceProgram*> m_acquired;
    std::vector<SharedPtr<Program>> m_headers;
    std::vector<SharedPtr<Program>> m_inputs;
    ProgramNotifyFn m_callback;
    void* m_userData;
    std::atomic<bool> m_ran{false};
    std::atomic<bool> m_released{false};
};

} // namespace Zemyx::OpenCL::Framework
