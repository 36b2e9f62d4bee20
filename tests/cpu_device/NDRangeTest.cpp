#include "CommandTestSupport.h"
#include "CountdownAllocation.h"
#include "KernelDouble.h"
#include "NDRange.h"
#include "ThreadUtils.h"

#include <oneapi/tbb/task.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::CPUDevice;
using namespace CPUDeviceTests;

namespace
{

using Statuses = std::vector<cl_uint>;

class NDRangeTest : public CommandTest
{
protected:
    void TearDown() override
    {
        unsetenv("SYCL_CPU_SCHEDULE");
        CommandTest::TearDown();
    }
};

struct Shape
{
    cl_uint dims;
    std::vector<size_t> global;
    std::vector<size_t> local;
    size_t groups;
};

TEST_F(NDRangeTest, EveryGroupRunsOnceForEverySchedulerAndShape)
{
    // Local size 4; the last group of each dimension is partial.
    const std::vector<Shape> shapes = {
        {1, {27}, {4}, 7},
        {2, {27, 18}, {4, 4}, 7 * 5},
        {3, {27, 18, 9}, {4, 4, 4}, 7 * 5 * 3},
    };
    for (const char* schedule : {"dynamic", "static", "affinity"})
        for (const Shape& shape : shapes)
            for (cl_dev_cmd_type type : {CL_DEV_CMD_EXEC_KERNEL, CL_DEV_CMD_EXEC_TASK})
            {
                SCOPED_TRACE(std::string(schedule) + " dims " + std::to_string(shape.dims) + " type " +
                             std::to_string(type));
                setenv("SYCL_CPU_SCHEDULE", schedule, 1);
                m_callbacks.Clear();
                KernelDouble kernel;
                kernel.TrackGroups(shape.groups);
                LaunchDouble launch(kernel, shape.dims, shape.global, shape.local);
                launch.desc.type = type;
                Run(&launch.desc);
                for (size_t g = 0; g < shape.groups; ++g)
                    ASSERT_EQ(kernel.groups[g].load(), 1) << "group " << g;
                EXPECT_EQ(kernel.runs.load(), static_cast<int>(shape.groups));
                EXPECT_EQ(kernel.prepareCalls.load(), 1);
                EXPECT_GE(kernel.threadStates.load(), 1);
                EXPECT_EQ(kernel.threadStates.load(), kernel.threadRestores.load());
                EXPECT_EQ(kernel.groupsOffTheirChunksStack.load(), 0);
                EXPECT_EQ(StatusesOf(&launch), (Statuses{1, 0}));
                EXPECT_EQ(FinalErrorOf(&launch), 0);
                EXPECT_EQ(launch.desc.id >> 63, 0u);
                for (const StatusReport& report : ReportsOf(&launch))
                    EXPECT_EQ(report.id, 77u);
            }
}

TEST_F(NDRangeTest, UniformRecordAndIterationSpace)
{
    KernelDouble kernel;
    // Two dimensions, no local size: the runner picks 4, so 3 × 2 groups.
    kernel.TrackGroups(6);
    LaunchDouble launch(kernel, 2, {10, 7});
    launch.params.glb_wrk_offs[0] = 5;
    launch.params.glb_wrk_offs[1] = 6;
    std::set<std::vector<size_t>> seen;
    std::mutex lock;
    kernel.hook = [&](const void*, const size_t* id, void*) {
        std::lock_guard<std::mutex> guard(lock);
        seen.insert({id[0], id[1], id[2]});
        return CL_DEV_SUCCESS;
    };
    cl_dev_cmd_list list = MakeList();
    const unsigned workers = m_device->clDevGetCommandListPtr(list)->GetDeviceConcurency();
    ASSERT_EQ(m_device->clDevCommandListExecute(list, std::vector<cl_dev_cmd_desc*>{&launch.desc}.data(), 1),
              CL_DEV_SUCCESS);
    auto* task = static_cast<TaskExecutor::ITaskBase*>(launch.desc.device_agent_data);
    IDeviceCommandManager* manager = dynamic_cast<IDeviceCommandManager*>(task);
    ASSERT_NE(manager, nullptr);
    m_device->clDevFlushCommandList(list);
    m_device->clDevCommandListWaitCompletion(list, nullptr);

    const UniformKernelArgs& u = *kernel.Uniform(launch.args.get());
    EXPECT_EQ(u.WorkDim, 2u);
    EXPECT_EQ(u.GlobalOffset_[0], 5u);
    EXPECT_EQ(u.GlobalOffset_[1], 6u);
    EXPECT_EQ(u.GlobalOffset_[2], 0u);
    EXPECT_EQ(u.GlobalSize_[0], 10u);
    EXPECT_EQ(u.GlobalSize_[1], 7u);
    EXPECT_EQ(u.GlobalSize_[2], 1u);
    EXPECT_EQ(u.LocalSize_[0][0], 0u) << "none was given";
    EXPECT_EQ(u.LocalSize_[0][2], 1u);
    EXPECT_EQ(u.LocalSize_[1][2], 1u);
    EXPECT_EQ(u.RuntimeInterface, static_cast<void*>(manager));
    EXPECT_EQ(u.DeviceConcurrency, workers);
    const std::set<std::vector<size_t>> expected = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0},
                                                    {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
    EXPECT_EQ(seen, expected);
    m_device->clDevReleaseCommand(&launch.desc);
}

TEST_F(NDRangeTest, ZeroGlobalSizeRunsNothing)
{
    KernelDouble kernel;
    LaunchDouble launch(kernel, 2, {8, 0}, {4, 4});
    // Whatever the record holds, no group runs.
    kernel.Uniform(launch.args.get())->InternalNumGroups_[0] = 5;
    kernel.Uniform(launch.args.get())->InternalNumGroups_[1] = 5;
    Run(&launch.desc);
    EXPECT_EQ(kernel.prepareCalls.load(), 0);
    EXPECT_EQ(kernel.runs.load(), 0);
    EXPECT_EQ(StatusesOf(&launch), (Statuses{1, 0}));
    EXPECT_EQ(FinalErrorOf(&launch), 0);
}

TEST_F(NDRangeTest, FailedGroupFailsTheLaunch)
{
    KernelDouble kernel;
    kernel.hook = [](const void*, const size_t* id, void*) {
        return id[0] == 3 ? CL_DEV_ERROR_FAIL : CL_DEV_SUCCESS;
    };
    LaunchDouble launch(kernel, 1, {32}, {4});
    Run(&launch.desc);
    EXPECT_EQ(StatusesOf(&launch), (Statuses{1, 0}));
    EXPECT_EQ(FinalErrorOf(&launch), CL_DEV_ERROR_FAIL);

    // A clean launch after it still reports success.
    KernelDouble clean;
    LaunchDouble second(clean, 1, {32}, {4});
    Run(&second.desc);
    EXPECT_EQ(FinalErrorOf(&second), 0);
}

TEST_F(NDRangeTest, AFailedGroupEndsItsChunk)
{
    // Serialized: the launch's groups are one chunk on one thread. The
    // groups after a failed one in it do not run.
    KernelDouble kernel;
    kernel.properties.serialize = true;
    kernel.TrackGroups(8);
    kernel.hook = [](const void*, const size_t* id, void*) {
        return id[0] == 3 ? CL_DEV_ERROR_FAIL : CL_DEV_SUCCESS;
    };
    LaunchDouble launch(kernel, 1, {32}, {4});
    Run(&launch.desc);
    EXPECT_EQ(FinalErrorOf(&launch), CL_DEV_ERROR_FAIL);
    EXPECT_EQ(kernel.runs.load(), 4);
    for (size_t g = 0; g < 8; ++g)
        EXPECT_EQ(kernel.groups[g].load(), g <= 3 ? 1 : 0) << "group " << g;
}

TEST_F(NDRangeTest, LaunchesNestedOnOneThreadEachPutBackTheStateTheyFound)
{
    // A group of each launch runs the next launch on an in-place list, so
    // that 40 launches nest on the calling thread (more than the records a
    // thread keeps in place). Each group must run with its own kernel's
    // state, find it again once the launch inside it ended, and the thread
    // end with the state it had before the first.
    constexpr size_t depth = 40;
    std::vector<std::unique_ptr<KernelDouble>> kernels;
    std::vector<std::unique_ptr<LaunchDouble>> launches;
    std::vector<cl_dev_cmd_list> lists;
    for (size_t d = 0; d < depth; ++d)
    {
        kernels.push_back(std::make_unique<KernelDouble>());
        launches.push_back(std::make_unique<LaunchDouble>(*kernels.back(), 1, std::vector<size_t>{4},
                                                          std::vector<size_t>{4}));
        lists.push_back(MakeList(CL_DEV_LIST_IN_PLACE));
    }
    std::atomic<int> wrongState{0}, wrongAfterNested{0}, ran{0};
    for (size_t d = 0; d < depth; ++d)
        kernels[d]->hook = [&, d](const void*, const size_t*, void*) {
            ran.fetch_add(1);
            wrongState += t_doubleThreadState != kernels[d]->StateToken();
            if (d + 1 < depth)
            {
                Run(lists[d + 1], {&launches[d + 1]->desc});
                wrongAfterNested += t_doubleThreadState != kernels[d]->StateToken();
            }
            return CL_DEV_SUCCESS;
        };
    const uint32_t before = t_doubleThreadState;
    Run(lists[0], {&launches[0]->desc});
    EXPECT_EQ(ran.load(), int(depth));
    EXPECT_EQ(wrongState.load(), 0);
    EXPECT_EQ(wrongAfterNested.load(), 0) << "a launch inside a group left its state behind";
    EXPECT_EQ(t_doubleThreadState, before) << "the outermost launch's state outlived it";
    for (const auto& launch : launches)
        EXPECT_EQ(FinalErrorOf(launch.get()), 0);
}

/// A chain of launches on in-place lists, each run inside the group of the
/// one before, made ahead so that running a link allocates only what a
/// launch's run does; the allocations of each link's run are kept.
class InPlaceChain
{
public:
    template <class MakeList> InPlaceChain(size_t length, MakeList makeList) : m_costs(length, 0)
    {
        for (size_t d = 0; d < length; ++d)
        {
            m_kernels.push_back(std::make_unique<KernelDouble>());
            m_launches.push_back(std::make_unique<LaunchDouble>(*m_kernels.back(), 1, std::vector<size_t>{1},
                                                                std::vector<size_t>{1}));
            m_lists.push_back(makeList());
        }
    }
    /// Runs the chain on the calling thread through `run`.
    template <class RunList> void Run(RunList run)
    {
        for (size_t d = 0; d + 1 < m_kernels.size(); ++d)
            m_kernels[d]->hook = [this, d, run](const void*, const size_t*, void*) {
                RunLink(d + 1, run);
                return CL_DEV_SUCCESS;
            };
        RunLink(0, run);
    }
    /// The links from `from` on whose own run (without the links inside it)
    /// allocated more than the second link's did.
    size_t CostlierLinksFrom(size_t from) const
    {
        std::vector<uint64_t> own(m_costs);
        for (size_t d = 0; d + 1 < own.size(); ++d)
            own[d] -= m_costs[d + 1];
        size_t costlier = 0;
        for (size_t d = from; d < own.size(); ++d)
            costlier += own[d] > own[1];
        return costlier;
    }
    int Runs() const
    {
        int runs = 0;
        for (const auto& kernel : m_kernels)
            runs += kernel->runs.load();
        return runs;
    }

private:
    template <class RunList> void RunLink(size_t d, RunList& run)
    {
        const uint64_t before = ZemyxTest::ThreadAllocationCount();
        run(m_lists[d], &m_launches[d]->desc);
        m_costs[d] = ZemyxTest::ThreadAllocationCount() - before;
    }
    std::vector<std::unique_ptr<KernelDouble>> m_kernels;
    std::vector<std::unique_ptr<LaunchDouble>> m_launches;
    std::vector<cl_dev_cmd_list> m_lists;
    std::vector<uint64_t> m_costs;
};

TEST_F(NDRangeTest, NestedChunksTakeNoRecordOfTheHeap)
{
    // The deep links of a chain 40 deep on one thread cost what the shallow
    // ones do: no chunk's record comes from the heap, however deep it runs.
    // A first chain sets up what the thread keeps for runs that deep. The
    // links from the 34th on are judged: one shallower link pays a cost of
    // the in-place path of its own.
    auto run = [&](cl_dev_cmd_list list, cl_dev_cmd_desc* desc) { Run(list, {desc}); };
    InPlaceChain first(40, [&] { return MakeList(CL_DEV_LIST_IN_PLACE); });
    first.Run(run);
    InPlaceChain chain(40, [&] { return MakeList(CL_DEV_LIST_IN_PLACE); });
    chain.Run(run);
    EXPECT_EQ(chain.Runs(), 40);
    EXPECT_EQ(chain.CostlierLinksFrom(33), 0u);
}

TEST_F(NDRangeTest, AChunkEndsOnAnotherThreadAfterTheOneItBeganOnExited)
{
    // A group waiting at a device-wide barrier may be suspended and go on on
    // another thread, with every chunk on its stack; the thread a chunk began
    // on may be gone by the time the chunk ends. Here a chunk of the running
    // launch attaches on a thread that then exits (and a new thread takes its
    // place), and ends on the thread running a group: it must put back the
    // state its first thread had, kept with the chunk itself.
    KernelDouble kernel;
    LaunchDouble launch(kernel, 1, {1}, {1});
    constexpr uint32_t firstThreadState = 0x5eed;
    std::atomic<int> wrong{-1};
    kernel.hook = [&](const void*, const size_t*, void*) {
        auto* taskSet = dynamic_cast<TaskExecutor::ITaskSet*>(
            static_cast<TaskExecutor::ITaskBase*>(launch.desc.device_agent_data));
        if (!taskSet)
            return CL_DEV_ERROR_FAIL;
        const size_t first[3] = {0, 0, 0}, end[3] = {1, 1, 1};
        // The chunk's storage, as the frame running it would hold it.
        TaskExecutor::ChunkStorage storage;
        void* context = nullptr;
        std::thread([&] {
            t_doubleThreadState = firstThreadState;
            context = taskSet->AttachToThread(nullptr, 1, first, end, storage);
        }).join();
        std::thread([] {}).join();
        if (!context)
            return CL_DEV_ERROR_FAIL;
        const uint32_t mine = t_doubleThreadState;
        taskSet->DetachFromThread(context);
        wrong = t_doubleThreadState != firstThreadState;
        t_doubleThreadState = mine;
        return CL_DEV_SUCCESS;
    };
    Run(&launch.desc);
    EXPECT_EQ(FinalErrorOf(&launch), 0);
    EXPECT_EQ(wrong.load(), 0) << "the chunk's end read a record its first thread no longer has";
}

// A task that waits at a barrier is suspended, and its thread goes on with
// other tasks on a stack the scheduler switched to. A launch run there hands
// each group the record its chunk prepared, which names that stack.
TEST_F(NDRangeTest, GroupsOnAStackTheSchedulerSwitchedToRunWithTheirChunksStack)
{
    KernelDouble kernel;
    LaunchDouble launch(kernel, 1, {8}, {1});
    std::atomic<int> onTheThreadsOwnStack{0};
    kernel.hook = [&](const void*, const size_t*, void*) {
        onTheThreadsOwnStack += clMyStackBounds().Holds(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
        return CL_DEV_SUCCESS;
    };
    cl_dev_cmd_list inPlace = MakeList(CL_DEV_LIST_IN_PLACE);
    bool resumed = false;
    tbb::task_arena arena(1);
    arena.execute([&] {
        tbb::task_group group;
        group.run([&] {
            tbb::task::suspend_point waiting{};
            group.run([&] {
                Run(inPlace, {&launch.desc});
                tbb::task::resume(waiting);
            });
            tbb::task::suspend([&](tbb::task::suspend_point point) { waiting = point; });
            resumed = true;
        });
        group.wait();
    });
    ASSERT_TRUE(resumed);
    EXPECT_EQ(kernel.runs.load(), 8);
    EXPECT_EQ(onTheThreadsOwnStack.load(), 0) << "the launch did not run on the scheduler's own stack";
    EXPECT_EQ(kernel.groupsOffTheirChunksStack.load(), 0);
    EXPECT_EQ(FinalErrorOf(&launch), 0);
}

TEST_F(NDRangeTest, ArgumentsBecomeDataAndImagePointers)
{
    FakeMemObject& bufferStore = Store(CL_MEM_OBJECT_BUFFER, 1, 256);
    const size_t bufferDims[1] = {256};
    IOCLDevMemoryObject* buffer = MakeObject(bufferStore, 1, bufferDims);
    FakeMemObject& imageStore = Store(CL_MEM_OBJECT_IMAGE2D, 4, 8, 8);
    const size_t imageDims[2] = {8, 8};
    const cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
    IOCLDevMemoryObject* image = MakeObject(imageStore, 2, imageDims, &format);
    _cl_mem_obj_descriptor* imageDescriptor = nullptr;
    image->clDevMemObjGetDescriptor(CL_DEVICE_TYPE_CPU, 0, &imageDescriptor);
    ASSERT_NE(imageDescriptor->imageAuxData, nullptr);

    KernelDouble kernel;
    kernel.arguments = {{0, 8, 0, true}, {0, 4, 8, false}, {0, 8, 16, true}, {0, 8, 24, true}};
    kernel.memoryObjectIndexes = {0, 2, 3};
    LaunchDouble launch(kernel, 1, {4}, {4});
    char* args = launch.args.get();
    std::memcpy(args + 0, &buffer, sizeof(buffer));
    const uint32_t scalar = 0xABCD;
    std::memcpy(args + 8, &scalar, sizeof(scalar));
    std::memcpy(args + 16, &image, sizeof(image));
    Run(&launch.desc);

    void* pointers[3];
    std::memcpy(&pointers[0], args + 0, 8);
    std::memcpy(&pointers[1], args + 16, 8);
    std::memcpy(&pointers[2], args + 24, 8);
    EXPECT_EQ(pointers[0], bufferStore.GetRawData());
    EXPECT_EQ(pointers[1], imageDescriptor->imageAuxData);
    EXPECT_EQ(pointers[2], nullptr);
    uint32_t scalarAfter = 0;
    std::memcpy(&scalarAfter, args + 8, 4);
    EXPECT_EQ(scalarAfter, scalar);
    EXPECT_EQ(FinalErrorOf(&launch), 0);
}

TEST_F(NDRangeTest, SerializedKernelKeepsRowsOnOneThread)
{
    KernelDouble kernel;
    kernel.properties.serialize = true;
    kernel.TrackGroups(16 * 4);
    LaunchDouble launch(kernel, 2, {64, 16}, {4, 4});
    Run(&launch.desc);
    ASSERT_EQ(kernel.runs.load(), 64);
    for (size_t row = 0; row < 4; ++row)
        for (size_t x = 1; x < 16; ++x)
            EXPECT_EQ(kernel.threads[row * 16 + x], kernel.threads[row * 16]) << "row " << row;
}

TEST_F(NDRangeTest, CancelledListReportsCancelForEveryCommand)
{
    KernelDouble kernel;
    LaunchDouble launch(kernel, 1, {64}, {4});
    static std::atomic<int> nativeCalls{0};
    nativeCalls = 0;
    cl_dev_cmd_param_native native{};
    native.func_ptr = [](void*) { nativeCalls.fetch_add(1); };
    cl_dev_cmd_desc nativeDesc{};
    nativeDesc.type = CL_DEV_CMD_EXEC_NATIVE;
    nativeDesc.data = &native;
    nativeDesc.params = &native;
    cl_dev_cmd_list list = MakeList();
    std::vector<cl_dev_cmd_desc*> cmds = {&launch.desc, &nativeDesc};
    ASSERT_EQ(m_device->clDevCommandListExecute(list, cmds.data(), 2), CL_DEV_SUCCESS);
    m_device->clDevCommandListCancel(list);
    m_device->clDevFlushCommandList(list);
    m_device->clDevCommandListWaitCompletion(list, nullptr);
    for (cl_dev_cmd_desc* cmd : cmds)
        m_device->clDevReleaseCommand(cmd);
    EXPECT_EQ(kernel.runs.load(), 0);
    EXPECT_EQ(nativeCalls.load(), 0);
    for (const void* data : {static_cast<const void*>(&launch), static_cast<const void*>(&native)})
    {
        EXPECT_EQ(StatusesOf(data), (Statuses{0}));
        EXPECT_EQ(FinalErrorOf(data), CL_DEV_COMMAND_CANCELLED);
    }
}

} // namespace
