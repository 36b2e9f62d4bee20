#pragma once

#include "DispatcherCommand.h"

#include <cstdlib>
#include <memory>

namespace Zemyx::OpenCL::CPUDevice
{

/// A device command that runs once on one thread: reports running, does its
/// work and reports complete.
template <class Derived>
class MemoryCommand : public CommandBaseClass<TaskExecutor::ITask>
{
public:
    using CommandBaseClass<TaskExecutor::ITask>::CommandBaseClass;

    static cl_dev_err_code Create(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd,
                                  Utils::SharedPtr<TaskExecutor::ITaskBase>& task,
                                  const Utils::SharedPtr<TaskExecutor::ITaskList>&)
    {
        auto* command = new (std::nothrow) Derived(dispatcher, cmd);
        if (!command)
            return CL_DEV_OUT_OF_MEMORY;
        if (!command->Prepare())
        {
            delete command;
            return CL_DEV_OUT_OF_MEMORY;
        }
        task = static_cast<TaskExecutor::ITaskBase*>(command);
        return CL_DEV_SUCCESS;
    }
    const char* GetTypeName() const override { return "ITask"; }
    /// Work the factory does; false fails the command.
    bool Prepare() { return true; }

protected:
    void Report(cl_uint status, cl_int error = CL_DEV_SUCCESS) { NotifyCommandStatusChanged(m_pCmd, status, error); }
};

/// Types 1 and 2: region copy between host memory and a memory object.
class ReadWriteMemObject : public MemoryCommand<ReadWriteMemObject>
{
public:
    using MemoryCommand::MemoryCommand;
    bool Execute() override;
};

/// Type 3: region copy between two memory objects.
class CopyMemObject : public MemoryCommand<CopyMemObject>
{
public:
    using MemoryCommand::MemoryCommand;
    bool Execute() override;
};

/// Types 9 and 10: pattern fill, in place.
class FillMemObject : public MemoryCommand<FillMemObject>
{
public:
    using MemoryCommand::MemoryCommand;
    bool Execute() override;
};

/// Types 15 and 16: one memory copy.
class ReadWriteGlobal : public MemoryCommand<ReadWriteGlobal>
{
public:
    using MemoryCommand::MemoryCommand;
    bool Execute() override;
};

/// Type 8: a host function over a private copy of its argument block, in
/// which memory objects become their data pointers.
class NativeFunction : public MemoryCommand<NativeFunction>
{
public:
    using MemoryCommand::MemoryCommand;
    bool Prepare();
    bool Execute() override;

private:
    std::unique_ptr<char[]> m_args;
};

/// Commands without work on this device: running, then complete.
class NoWorkCommand : public MemoryCommand<NoWorkCommand>
{
public:
    using MemoryCommand::MemoryCommand;
    bool Execute() override
    {
        Report(CL_DEV_CMD_RUNNING);
        if (m_pCmd->type == CL_DEV_CMD_MAP)
        {
            BeginProfilerTask(ProfilerHandle(&ocl_prof_data::pMapHandle));
            EndProfilerTask();
        }
        Report(CL_DEV_CMD_COMPLETE);
        return true;
    }
};
using MapMemObject = NoWorkCommand;
using UnmapMemObject = NoWorkCommand;
using MigrateMemObject = NoWorkCommand;
using MigrateUSMMemObject = NoWorkCommand;
using AdviseUSMMemObject = NoWorkCommand;

} // namespace Zemyx::OpenCL::CPUDevice
