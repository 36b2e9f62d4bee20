#pragma once

// What every task and task-set double of the tests and benchmarks answers
// alike: no sync point, not completed, nothing on cancel or release, no child
// task group; a task that succeeds; a task set over a one-dimensional index
// space of work-groups whose iterations succeed and do nothing, with no
// preferred shape. A double overrides what it observes or varies.

#include "ITaskExecutor.h"

#include <cstddef>

namespace TaskExecutorDoubles
{

template <class Interface> class TaskDoubleOf : public Interface
{
public:
    int GetPriority() const override { return 2; }
    bool CompleteAndCheckSyncPoint() override { return false; }
    bool SetAsSyncPoint() override { return false; }
    bool IsCompleted() const override { return false; }
    void Cancel() override {}
    long Release() override { return 0; }
    Zemyx::OpenCL::TaskExecutor::IThreadLibTaskGroup* GetNDRangeChildrenTaskGroup() override
    {
        return nullptr;
    }
};

class TaskDouble : public TaskDoubleOf<Zemyx::OpenCL::TaskExecutor::ITask>
{
public:
    const char* GetTypeName() const override { return "TaskDouble"; }
    bool Execute() override { return true; }
};

class TaskSetDouble : public TaskDoubleOf<Zemyx::OpenCL::TaskExecutor::ITaskSet>
{
public:
    explicit TaskSetDouble(size_t groups = 1) : m_groups(groups) {}

    const char* GetTypeName() const override { return "TaskSetDouble"; }
    int Init(size_t region[], unsigned int& dims, size_t) override
    {
        region[0] = m_groups;
        region[1] = region[2] = 1;
        dims = 1;
        return 0;
    }
    void* AttachToThread(void* context, size_t, const size_t*, const size_t*,
                         Zemyx::OpenCL::TaskExecutor::ChunkStorage&) override
    {
        return context;
    }
    void DetachFromThread(void*) override {}
    bool ExecuteIteration(size_t, size_t, size_t, void*) override { return true; }
    bool Finish(Zemyx::OpenCL::TaskExecutor::FINISH_REASON) override { return true; }
    int OptimizeBy() const override { return 0; }
    size_t PreferredSequentialItemsPerThread() const override { return 1; }
    bool PreferNumaNodes() const override { return false; }

protected:
    size_t m_groups;
};

} // namespace TaskExecutorDoubles
