/*
 * Runs a task to its end inside Enqueue, on the calling thread. Enqueue hands a non-null task to
 * ExecuteInPlace when in-place execution is on. A plain task is executed and released; a task set
 * goes through Init, AttachToThread, its iterations, DetachFromThread, Finish and Release.
 */
#include "InPlaceTaskList.h"

namespace Zemyx::OpenCL::CPUDevice
{

using namespace TaskExecutor;

InPlaceTaskList::InPlaceTaskList(const Utils::SharedPtr<IThreadLibTaskGroup>& taskGroup,
                                 bool executeInPlace)
    : m_taskGroup(taskGroup), m_bExecuteInPlace(executeInPlace)
{
}

bool InPlaceTaskList::Enqueue(const Utils::SharedPtr<ITaskBase>& pTask)
{
    if (m_bExecuteInPlace && pTask)
        ExecuteInPlace(pTask);
    return true;
}

void InPlaceTaskList::ExecuteInPlace(const Utils::SharedPtr<ITaskBase>& pTask)
{
    if (!pTask->IsTaskSet())
    {
        static_cast<ITask*>(pTask.GetPtr())->Execute();
        pTask->Release();
        return;
    }
    auto* taskSet = static_cast<ITaskSet*>(pTask.GetPtr());
    // Dimensions that Init leaves alone stay 1, so the product and the loops below still hold: {4,
    // 2, 1} gives 8 iterations, x fastest.
    size_t dims[3] = {1, 1, 1};
    unsigned int dimCount = 1;
    if (taskSet->Init(dims, dimCount, 1) != 0)
    {
        taskSet->Finish(FINISH_INIT_FAILED);
        taskSet->Release();
        return;
    }
    const size_t first[3] = {0, 0, 0};
    // The thread value every worker of the device gets: the executor.
    ChunkStorage storage;
    void* threadValue =
        taskSet->AttachToThread(GetTaskExecutor(), dims[0] * dims[1] * dims[2], first, dims, storage);
    // Nothing was attached, so this path skips DetachFromThread but still finishes and releases
    // the set.
    if (!threadValue)
    {
        taskSet->Finish(FINISH_INIT_FAILED);
        taskSet->Release();
        return;
    }
    for (size_t z = 0; z < dims[2]; ++z)
        for (size_t y = 0; y < dims[1]; ++y)
            for (size_t x = 0; x < dims[0]; ++x)
                taskSet->ExecuteIteration(x, y, z, threadValue);
    taskSet->DetachFromThread(threadValue);
    taskSet->Finish(FINISH_COMPLETED);
    taskSet->Release();
}

} // namespace Zemyx::OpenCL::CPUDevice
