/*
 * Declares a task list without a queue: work is done during Enqueue, so flushing, cancelling and
 * waiting have nothing left to act on. The answers are fixed to match, with a concurrency of one
 * and the master thread counted as joined. The list's only state is the task group and the flag it
 * was built with.
 */
#pragma once

#include "ITaskExecutor.h"

namespace Zemyx::OpenCL::CPUDevice
{

/// A list whose tasks run at once, on the thread that enqueues them.
class InPlaceTaskList : public TaskExecutor::ITaskList
{
public:
    InPlaceTaskList(const Utils::SharedPtr<TaskExecutor::IThreadLibTaskGroup>& taskGroup,
                    bool executeInPlace);

    const char* GetTypeName() const override { return "InPlaceTaskList"; }

    bool Enqueue(const Utils::SharedPtr<TaskExecutor::ITaskBase>& pTask) override;
    void Cancel() override {}
    bool Flush() override { return true; }
    void Spawn(const Utils::SharedPtr<TaskExecutor::ITaskBase>&,
               TaskExecutor::IThreadLibTaskGroup&) override
    {
    }
    bool DoesSupportDeviceSideCommandEnqueue() const override { return false; }
    TaskExecutor::WaitResult
    WaitForCompletion(const Utils::SharedPtr<TaskExecutor::ITaskBase>&) override
    {
        // With in-place execution, Enqueue returns after the task has finished, so this answers at
        // once and ignores its argument.
        return TaskExecutor::TE_WAIT_COMPLETED;
    }
    bool IsMasterJoined() const override { return true; }
    bool CanMasterJoin() const override { return true; }
    void DisableMasterJoin() override {}
    bool IsProfilingEnabled() const override { return false; }
    unsigned int GetDeviceConcurency() const override { return 1; }
    Utils::SharedPtr<TaskExecutor::ITEDevice> GetDevice() override { return nullptr; }
    Utils::SharedPtr<TaskExecutor::ITEDevice> GetDevice() const override { return nullptr; }
    // Hands back the group given to the constructor; the list itself puts no work into it.
    Utils::SharedPtr<TaskExecutor::IThreadLibTaskGroup> GetNDRangeChildrenTaskGroup() override
    {
        return m_taskGroup;
    }

    virtual void Retain() {}
    virtual void Release() {}
    virtual void Launch() {}
    /// Runs the task on the calling thread; a task set runs as one worker.
    virtual void ExecuteInPlace(const Utils::SharedPtr<TaskExecutor::ITaskBase>& pTask);

private:
    Utils::SharedPtr<TaskExecutor::IThreadLibTaskGroup> m_taskGroup;
    // Tested at every Enqueue: a task runs only while this is true.
    bool m_bExecuteInPlace;
};

} // namespace Zemyx::OpenCL::CPUDevice
