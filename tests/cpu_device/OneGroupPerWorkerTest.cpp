/*
 * Plays the worker by hand to check which work-group of a launch a worker runs. The fixture
 * creates an NDRange task and initialises it, then sets the executor's position, attaches a chunk
 * of one group, executes it and detaches. The kernel hook stores the group id in m_lastGroup, so a
 * test can compare the group handed over with the one that ran. The last test leaves those steps
 * to an in-place list.
 */
#include "InPlaceTaskList.h"
#include "KernelDouble.h"
#include "NDRange.h"
#include "SubdeviceDesc.h"
#include "TaskDispatcher.h"
#include "TestDoubles.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::CPUDevice;
using namespace Zemyx::OpenCL::TaskExecutor;
using namespace CPUDeviceTests;
using Utils::SharedPtr;

namespace
{



/// A list of a four-unit device that runs nothing itself.
class FourUnitList : public ITaskList
{
public:
    const char* GetTypeName() const override { return "FourUnitList"; }
    bool Enqueue(const SharedPtr<ITaskBase>&) override { return true; }
    void Cancel() override {}
    bool Flush() override { return true; }
    void Spawn(const SharedPtr<ITaskBase>&, IThreadLibTaskGroup&) override {}
    bool DoesSupportDeviceSideCommandEnqueue() const override { return false; }
    WaitResult WaitForCompletion(const SharedPtr<ITaskBase>&) override { return TE_WAIT_COMPLETED; }
    bool IsMasterJoined() const override { return false; }
    bool CanMasterJoin() const override { return false; }
    void DisableMasterJoin() override {}
    bool IsProfilingEnabled() const override { return false; }
    // Four here, in uiNumComputeUnits and in the count passed to Init: the tests need the three to
    // agree, so that 16 items in groups of 4 make one group per unit.
    unsigned int GetDeviceConcurency() const override { return 4; }
    SharedPtr<ITEDevice> GetDevice() override { return nullptr; }
    SharedPtr<ITEDevice> GetDevice() const override { return nullptr; }
    SharedPtr<IThreadLibTaskGroup> GetNDRangeChildrenTaskGroup() override { return nullptr; }
};

class OneGroupPerWorker : public ::testing::Test
{
protected:
    /// Runs one group at `position`, handed `x`, as a chunk of its own with
    /// the executor as the thread value; answers the group that ran.
    size_t RunAt(ITaskSet& task, unsigned int position, size_t x)
    {
        // Set before the attach, because the executor is handed over there as the thread value and
        // its position decides which group is the worker's own.
        callbacks.executor.position = position;
        // If the hook never runs, -1 survives and the cast below turns it into the largest size_t,
        // which matches no expected group.
        m_lastGroup = -1;
        const size_t first[3] = {x, 0, 0};
        // The end is exclusive: x = 3 gives 3 to 4 in the first dimension and 0 to 1 in the
        // others, one group in all.
        const size_t end[3] = {x + 1, 1, 1};
        ChunkStorage storage;
        void* chunk = task.AttachToThread(&callbacks.executor, 1, first, end, storage);
        EXPECT_TRUE(task.ExecuteIteration(x, 0, 0, chunk));
        task.DetachFromThread(chunk);
        return static_cast<size_t>(m_lastGroup);
    }
    void SetUp() override
    {
        kernel.hook = [this](const void*, const size_t* id, void*) {
            m_lastGroup = static_cast<int>(id[0]);
            return CL_DEV_SUCCESS;
        };
        subdevice.uiNumComputeUnits = 4;
        subdevice.bNamed = 1;
    }
    // Fits launches of exactly four groups, as the region check shows: 16 / 4 = 4. A launch of
    // another size has to create and initialise its task itself.
    SharedPtr<ITaskBase> Launch(LaunchDouble& launch)
    {
        SharedPtr<ITaskBase> task;
        EXPECT_EQ(NDRange::Create(&dispatcher, &launch.desc, task, list), CL_DEV_SUCCESS);
        size_t region[3];
        unsigned int dims = 0;
        EXPECT_EQ(static_cast<ITaskSet*>(task.GetPtr())->Init(region, dims, 4), 0);
        EXPECT_EQ(region[0], 4u);
        return task;
    }

    ScriptedCallbacks callbacks;
    // Takes the address of callbacks, which therefore has to be declared before it and is
    // destroyed after it.
    TaskDispatcher dispatcher{0, &callbacks, nullptr, nullptr, nullptr, nullptr, nullptr};
    SharedPtr<ITaskList> list{new FourUnitList};
    SubdeviceDesc subdevice;
    KernelDouble kernel;
    int m_lastGroup = -1;
};

TEST_F(OneGroupPerWorker, PositionsRunTheirOwnGroupOnANamedSubDevice)
{
    callbacks.executor.userData = &subdevice;
    LaunchDouble launch(kernel, 1, {16}, {4});
    SharedPtr<ITaskBase> task = Launch(launch);
    auto& taskSet = *static_cast<ITaskSet*>(task.GetPtr());
    // The group handed over is the next position's, never the worker's own: position 2 is handed 3
    // and position 3 is handed 0. Running the handed group would fail in each round.
    for (unsigned int position : {2u, 0u, 3u, 1u})
        EXPECT_EQ(RunAt(taskSet, position, (position + 1) % 4), position);
    taskSet.Finish(FINISH_COMPLETED);

    // A worker whose own group is taken gets the lowest free one.
    LaunchDouble second(kernel, 1, {16}, {4});
    SharedPtr<ITaskBase> secondTask = Launch(second);
    auto& secondSet = *static_cast<ITaskSet*>(secondTask.GetPtr());
    // Position 1 takes group 1, then finds it taken and gets 0, then 2 as the lowest one left.
    // Group 3 is still free when position 3 asks for it.
    EXPECT_EQ(RunAt(secondSet, 1, 3), 1u);
    EXPECT_EQ(RunAt(secondSet, 1, 3), 0u);
    EXPECT_EQ(RunAt(secondSet, 1, 3), 2u);
    EXPECT_EQ(RunAt(secondSet, 3, 0), 3u);
    secondSet.Finish(FINISH_COMPLETED);
}

TEST_F(OneGroupPerWorker, OffUnlessNamedAndOneGroupPerUnit)
{
    struct Case
    {
        bool named;
        size_t global;
    };
    // Each case breaks one condition: the first has four groups but no name, the second is named
    // but has 20 / 4 = 5 groups for four units.
    for (const Case& c : {Case{false, 16}, Case{true, 20}})
    {
        subdevice.bNamed = c.named;
        callbacks.executor.userData = &subdevice;
        LaunchDouble launch(kernel, 1, {c.global}, {4});
        SharedPtr<ITaskBase> task;
        ASSERT_EQ(NDRange::Create(&dispatcher, &launch.desc, task, list), CL_DEV_SUCCESS);
        auto& taskSet = *static_cast<ITaskSet*>(task.GetPtr());
        size_t region[3];
        unsigned int dims = 0;
        taskSet.Init(region, dims, 4);
        EXPECT_EQ(RunAt(taskSet, 0, 3), 3u) << "the handed group runs";
        taskSet.Finish(FINISH_COMPLETED);
    }
}

// An in-place list runs a launch as one worker of concurrency 1: on a named
// sub-device a launch of one group takes the one-group-per-worker path, with
// the list's thread value in hand.
TEST_F(OneGroupPerWorker, AnInPlaceListRunsItsOneGroup)
{
    callbacks.executor.userData = &subdevice;
    // A launch of 4 / 4 = 1 group has no group 5, so this worker has to end up with group 0.
    callbacks.executor.position = 5;
    SharedPtr<ITaskList> inPlace(new InPlaceTaskList(nullptr, true));
    LaunchDouble launch(kernel, 1, {4}, {4});
    SharedPtr<ITaskBase> task;
    ASSERT_EQ(NDRange::Create(&dispatcher, &launch.desc, task, inPlace), CL_DEV_SUCCESS);
    m_lastGroup = -1;
    // The results are read straight after this call with no wait between, so the list has to run
    // the task before Enqueue returns.
    EXPECT_TRUE(inPlace->Enqueue(task));
    EXPECT_EQ(m_lastGroup, 0);
    EXPECT_TRUE(task->IsCompleted());
}

} // namespace
