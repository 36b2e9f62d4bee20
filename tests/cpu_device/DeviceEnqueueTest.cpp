#include "CommandTestSupport.h"
#include "DeviceCommands.h"
#include "KernelDouble.h"

#include "ThreadUtils.h"

#include <oneapi/tbb/task.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

using namespace Zemyx::OpenCL;
using namespace CPUDeviceTests;

namespace
{

using Statuses = std::vector<cl_uint>;

IDeviceCommandManager* ManagerOf(const void* args, const KernelDouble& kernel)
{
    return static_cast<IDeviceCommandManager*>(kernel.Uniform(const_cast<void*>(args))->RuntimeInterface);
}

thread_local bool t_insideEnqueue = false;

class DeviceEnqueueTest : public CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        // The device's default queue: out of order, profiled.
        m_deviceQueue = MakeList(CL_DEV_LIST_OUT_OF_ORDER | CL_DEV_LIST_PROFILING | CL_DEV_LIST_DEFAULT_QUEUE);
        m_hostList = MakeList();
        m_workers = m_device->clDevGetCommandListPtr(m_hostList)->GetDeviceConcurency();
        m_child.hook = [this](const void*, const size_t*, void*) {
            if (t_insideEnqueue)
                m_childRanInline = true;
            m_childRuns.fetch_add(1);
            return CL_DEV_SUCCESS;
        };
        m_range.workDimension = 1;
        m_range.globalWorkSize[0] = 4;
        m_range.localWorkSize[0] = 4;
    }

    /// Enqueues the child kernel from a running group.
    int Enqueue(IDeviceCommandManager* manager, int flags, void* handle, cl_uint count = 0, void* const* events = nullptr,
                void** retEvent = nullptr)
    {
        t_insideEnqueue = true;
        const int result = manager->EnqueueKernel(manager->GetDefaultQueueForDevice(), flags, count, events, retEvent,
                                                  &m_child, m_literal, sizeof(m_literal), nullptr, 0, &m_range, handle);
        t_insideEnqueue = false;
        return result;
    }

    /// Runs the parent launch on the host list; keeps the descriptor's task
    /// until `release`.
    void RunParent(LaunchDouble& launch, bool release = true)
    {
        std::vector<cl_dev_cmd_desc*> cmds = {&launch.desc};
        ASSERT_EQ(m_device->clDevCommandListExecute(m_hostList, cmds.data(), 1), CL_DEV_SUCCESS);
        m_device->clDevFlushCommandList(m_hostList);
        m_device->clDevCommandListWaitCompletion(m_hostList, nullptr);
        if (release)
            m_device->clDevReleaseCommand(&launch.desc);
    }

    cl_dev_cmd_list m_deviceQueue = nullptr;
    cl_dev_cmd_list m_hostList = nullptr;
    unsigned m_workers = 1;
    KernelDouble m_child;
    std::atomic<int> m_childRuns{0};
    std::atomic<bool> m_childRanInline{false};
    unsigned char m_literal[24] = {24, 0, 0, 0, 7, 7, 7, 7};
    _ndrange_t m_range{};
};

TEST_F(DeviceEnqueueTest, NoWaitChildrenStartTogetherOnceTheirGroupEnds)
{
    // One child, a few, and more than one executor task takes (the launch
    // has one group, so its batch is split over several tasks).
    for (int children : {1, 3, 40})
    {
        SCOPED_TRACE(children);
        m_callbacks.Clear();
        m_childRuns = 0;
        std::atomic<bool> groupReturned{false};
        std::atomic<int> startedEarly{0};
        std::atomic<int> pendingAfterEnqueue{0};
        m_child.hook = [&](const void*, const size_t*, void*) {
            if (t_insideEnqueue)
                m_childRanInline = true;
            if (!groupReturned.load())
                startedEarly.fetch_add(1);
            m_childRuns.fetch_add(1);
            return CL_DEV_SUCCESS;
        };
        KernelDouble parent;
        parent.hook = [&](const void* args, const size_t*, void* handle) {
            IDeviceCommandManager* manager = ManagerOf(args, parent);
            for (int i = 0; i < children; ++i)
            {
                void* child = nullptr;
                EXPECT_EQ(Enqueue(manager, 0, handle, 0, nullptr, i % 2 ? &child : nullptr), 0);
                // Nothing left to wait for, although it starts only when the
                // group ends.
                if (child)
                {
                    pendingAfterEnqueue.fetch_add(
                        int(DeviceCommands::DeviceCommand::FromHandle(child)->GetDependencyCount()));
                    manager->ReleaseEvent(child);
                }
            }
            // Give a child started before the group ends time to show.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            groupReturned = true;
            return CL_DEV_SUCCESS;
        };
        LaunchDouble launch(parent, 1, {4}, {4});
        RunParent(launch);
        EXPECT_EQ(m_childRuns.load(), children);
        EXPECT_EQ(startedEarly.load(), 0);
        EXPECT_EQ(pendingAfterEnqueue.load(), 0);
        EXPECT_FALSE(m_childRanInline.load());
        EXPECT_EQ(StatusesOf(&launch), (Statuses{1, 0}));
        EXPECT_EQ(FinalErrorOf(&launch), 0);
    }
}

TEST_F(DeviceEnqueueTest, ChildOfALaunchFillingTheWorkersHasItsGroupsSizedToRunInTurn)
{
    // A child without a local size, of a parent with a group for every
    // worker, runs its groups one after another on one thread: the launch
    // asks the runner for sizes made for that (the double's: the whole range
    // as one group; which ranges the back end's runner makes one group is
    // the work description's own test). A given local size, or a parent
    // that leaves workers idle, keeps the usual sizes (the double's: at
    // most 4).
    struct Case
    {
        const char* what;
        cl_uint dims;
        size_t global[2];
        size_t local;
        bool parentFills;
        bool inTurn;
    };
    const Case cases[] = {
        {"1-D", 1, {64, 1}, 0, true, true},
        {"2-D", 2, {16, 3}, 0, true, true},
        {"local size given", 1, {64, 1}, 8, true, false},
        {"parent leaves workers idle", 1, {64, 1}, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.parentFills && m_workers < 2)
            continue;
        m_callbacks.Clear();
        KernelDouble child;
        std::atomic<int> groups{0}, items{0};
        child.hook = [&](const void* args, const size_t*, void*) {
            const UniformKernelArgs* uniform = child.Uniform(const_cast<void*>(args));
            size_t groupItems = 1;
            for (cl_uint d = 0; d < c.dims; ++d)
                groupItems *= uniform->InternalLocalSize_[0][d];
            groups.fetch_add(1);
            items.fetch_add(int(groupItems));
            return CL_DEV_SUCCESS;
        };
        _ndrange_t range{};
        range.workDimension = c.dims;
        for (cl_uint d = 0; d < c.dims; ++d)
        {
            range.globalWorkSize[d] = c.global[d];
            range.localWorkSize[d] = c.local ? (d == 0 ? c.local : 1) : 0;
        }
        std::atomic<int> enqueued{0};
        KernelDouble parent;
        parent.hook = [&](const void* args, const size_t* groupId, void* handle) {
            if (groupId[0] != 0)
                return CL_DEV_SUCCESS;
            IDeviceCommandManager* manager = ManagerOf(args, parent);
            if (manager->EnqueueKernel(manager->GetDefaultQueueForDevice(), 0, 0, nullptr, nullptr, &child, m_literal,
                                       sizeof(m_literal), nullptr, 0, &range, handle) == 0)
                enqueued.fetch_add(1);
            return CL_DEV_SUCCESS;
        };
        const size_t parentGroups = c.parentFills ? m_workers : 1;
        LaunchDouble launch(parent, 1, {4 * parentGroups}, {4});
        RunParent(launch);
        ASSERT_EQ(enqueued.load(), 1);
        const size_t total = c.global[0] * (c.dims > 1 ? c.global[1] : 1);
        EXPECT_EQ(size_t(items.load()), total);
        EXPECT_EQ(child.inTurnCalls.load(), c.inTurn ? 1 : 0);
        EXPECT_EQ(child.prepareCalls.load(), 1);
        if (c.inTurn)
            EXPECT_EQ(groups.load(), 1);
        else
            EXPECT_GT(groups.load(), 1);
        EXPECT_EQ(FinalErrorOf(&launch), 0);
    }
}

TEST_F(DeviceEnqueueTest, ChildrenOfOneKernelAndSizesBehindEachOtherRunOnTheirLeadsSetUp)
{
    // The children a group enqueues: runs of one kernel over one range, then
    // another range, another kernel, the first again, and a local size. In
    // an executor task, a child behind one of the same kernel and sizes runs
    // on that one's set-up: each must still see its own literal, its own
    // sizes and its own command manager (a follower enqueues a grandchild
    // through it), a failing follower must fail the launch while the rest
    // run, and the thread state is prepared once per run of followers.
    struct ChildPlan
    {
        int kernel;
        size_t global;
        size_t local;
        bool fails;
        bool enqueuesGrandchild;
    };
    const char* option = std::getenv("CL_CONFIG_CPU_CHILDREN_SHARE_SETUP");
    const bool shareSetUp = !option || std::strcmp(option, "0") != 0;
    std::vector<ChildPlan> plans;
    for (int i = 0; i < 6; ++i)
        plans.push_back({0, 16, 0, i == 3, i == 4});
    for (int i = 0; i < 3; ++i)
        plans.push_back({0, 32, 0, false, false});
    for (int i = 0; i < 3; ++i)
        plans.push_back({1, 16, 0, false, i == 1});
    for (int i = 0; i < 3; ++i)
        plans.push_back({0, 16, 0, false, false});
    for (int i = 0; i < 3; ++i)
        plans.push_back({0, 16, 8, false, false});
    const int children = int(plans.size());

    KernelDouble kernels[2];
    struct Seen
    {
        std::atomic<int> groups{0};
        std::atomic<size_t> items{0};
        std::atomic<size_t> global{0};
        std::atomic<IDeviceCommandManager*> manager{nullptr};
        std::atomic<int> managers{0};
    };
    std::vector<Seen> seen(plans.size());
    std::atomic<int> grandchildren{0}, wrongKernel{0};
    KernelDouble grandchild;
    grandchild.hook = [&](const void*, const size_t*, void*) {
        grandchildren.fetch_add(1);
        return CL_DEV_SUCCESS;
    };
    for (int k = 0; k < 2; ++k)
        kernels[k].hook = [&, k](const void* args, const size_t*, void* handle) {
            int id = -1;
            std::memcpy(&id, static_cast<const char*>(args) + 4, sizeof(id));
            if (id < 0 || id >= children)
                return CL_DEV_ERROR_FAIL;
            const ChildPlan& plan = plans[size_t(id)];
            if (plan.kernel != k)
                wrongKernel.fetch_add(1);
            Seen& mine = seen[size_t(id)];
            const UniformKernelArgs* uniform = kernels[k].Uniform(const_cast<void*>(args));
            mine.global = uniform->GlobalSize_[0];
            mine.items.fetch_add(uniform->InternalLocalSize_[0][0]);
            IDeviceCommandManager* manager = ManagerOf(args, kernels[k]);
            IDeviceCommandManager* expected = nullptr;
            if (!mine.manager.compare_exchange_strong(expected, manager) && expected != manager)
                mine.managers.fetch_add(1);
            if (plan.enqueuesGrandchild && mine.groups.fetch_add(1) == 0)
            {
                _ndrange_t one{};
                one.workDimension = 1;
                one.globalWorkSize[0] = 1;
                EXPECT_EQ(manager->EnqueueKernel(manager->GetDefaultQueueForDevice(), 0, 0, nullptr, nullptr,
                                                 &grandchild, m_literal, sizeof(m_literal), nullptr, 0, &one, handle),
                          0);
            }
            else if (!plan.enqueuesGrandchild)
                mine.groups.fetch_add(1);
            return plan.fails ? CL_DEV_ERROR_FAIL : CL_DEV_SUCCESS;
        };
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t* groupId, void* handle) {
        if (groupId[0] != 0)
            return CL_DEV_SUCCESS;
        IDeviceCommandManager* manager = ManagerOf(args, parent);
        for (int i = 0; i < children; ++i)
        {
            const ChildPlan& plan = plans[size_t(i)];
            unsigned char literal[24] = {24};
            std::memcpy(literal + 4, &i, sizeof(i));
            _ndrange_t range{};
            range.workDimension = 1;
            range.globalWorkSize[0] = plan.global;
            range.localWorkSize[0] = plan.local;
            EXPECT_EQ(manager->EnqueueKernel(manager->GetDefaultQueueForDevice(), 0, 0, nullptr, nullptr,
                                             &kernels[plan.kernel], literal, sizeof(literal), nullptr, 0, &range,
                                             handle),
                      0);
        }
        return CL_DEV_SUCCESS;
    };
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        m_callbacks.Clear();
        for (Seen& one : seen)
        {
            one.groups = 0;
            one.items = 0;
            one.global = 0;
            one.manager = nullptr;
            one.managers = 0;
        }
        grandchildren = 0;
        for (KernelDouble& kernel : kernels)
            kernel.threadStates = kernel.threadRestores = kernel.prepareCalls = 0;
        // A group for every worker: the children run their groups on one
        // thread, a batch of up to 16 to an executor task.
        LaunchDouble launch(parent, 1, {4 * m_workers}, {4});
        RunParent(launch);
        for (int i = 0; i < children; ++i)
        {
            SCOPED_TRACE(i);
            const ChildPlan& plan = plans[size_t(i)];
            EXPECT_EQ(seen[size_t(i)].global.load(), plan.global);
            EXPECT_EQ(seen[size_t(i)].items.load(), plan.global) << "every item ran once";
            EXPECT_EQ(seen[size_t(i)].managers.load(), 0) << "one command manager per child";
        }
        std::set<IDeviceCommandManager*> managers;
        for (const Seen& one : seen)
            managers.insert(one.manager.load());
        EXPECT_EQ(managers.size(), plans.size()) << "each child has a manager of its own";
        EXPECT_EQ(wrongKernel.load(), 0);
        EXPECT_EQ(grandchildren.load(), 2);
        EXPECT_EQ(FinalErrorOf(&launch), CL_DEV_ERROR_FAIL) << "the failing follower reaches the launch";
        // A follower waits for its grandchild in Finish, which may run it (or
        // a parent chunk not yet begun) on the same thread meanwhile: the
        // thread state the followers set up must still go with them, or a
        // later round's parent finds it with no launch running there.
        EXPECT_EQ(parent.preparedOverAnotherState.load(), 0);
        for (KernelDouble& kernel : kernels)
        {
            EXPECT_EQ(kernel.threadStates.load(), kernel.threadRestores.load());
            EXPECT_EQ(kernel.groupsOffTheirChunksStack.load(), 0) << "a follower's group ran without the run's record";
            // Once for a lead, once more for its followers.
            EXPECT_LE(kernel.threadStates.load(), 2 * kernel.prepareCalls.load());
        }
        // Kernel 0 has 15 children in runs of 6, 3, 3 and 3 with the same
        // sizes (a run may be split between two tasks): fewer set-ups than
        // children, unless CL_CONFIG_CPU_CHILDREN_SHARE_SETUP=0 (a variant
        // entry) sets each up alone.
        if (shareSetUp)
            EXPECT_LT(kernels[0].prepareCalls.load(), 15);
        else
            EXPECT_EQ(kernels[0].prepareCalls.load(), 15);
    }
}

TEST_F(DeviceEnqueueTest, NoWaitChildrenOfALaunchFillingTheWorkersRunWhereTheirGroupRanAsItEnds)
{
    // Two groups for every worker, each enqueuing more children than one
    // executor task takes. By default each child runs on the thread of its
    // group, once the group returned, with the child's thread state set up
    // over the launch's and the launch's back for its next group: a launch
    // never finds another's state on a thread where it starts a chunk. With
    // CL_CONFIG_CPU_CHILDREN_RUN_WHERE_MADE=0 (a variant entry) the children
    // run as tasks, with the same results.
    const char* option = std::getenv("CL_CONFIG_CPU_CHILDREN_RUN_WHERE_MADE");
    const bool whereMade = !option || std::strcmp(option, "0") != 0;
    constexpr int kChildren = 40;
    const size_t groups = 2 * m_workers;
    std::vector<std::atomic<bool>> ended(groups);
    std::vector<std::thread::id> groupThread(groups);
    std::atomic<int> beforeTheirGroupEnded{0}, elsewhere{0}, wrongState{0}, ran{0};
    m_child.hook = [&](const void* args, const size_t*, void*) {
        size_t group = 0;
        std::memcpy(&group, static_cast<const char*>(args) + 8, sizeof(group));
        if (!ended[group].load())
            beforeTheirGroupEnded.fetch_add(1);
        if (std::this_thread::get_id() != groupThread[group])
            elsewhere.fetch_add(1);
        if (t_doubleThreadState != m_child.StateToken())
            wrongState.fetch_add(1);
        ran.fetch_add(1);
        return CL_DEV_SUCCESS;
    };
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t* groupId, void* handle) {
        const size_t group = groupId[0];
        groupThread[group] = std::this_thread::get_id();
        if (t_doubleThreadState != parent.StateToken())
            wrongState.fetch_add(1);
        IDeviceCommandManager* manager = ManagerOf(args, parent);
        unsigned char literal[24] = {24};
        std::memcpy(literal + 8, &group, sizeof(group));
        for (int i = 0; i < kChildren; ++i)
            EXPECT_EQ(manager->EnqueueKernel(manager->GetDefaultQueueForDevice(), 0, 0, nullptr, nullptr, &m_child,
                                             literal, sizeof(literal), nullptr, 0, &m_range, handle),
                      0);
        ended[group] = true;
        return CL_DEV_SUCCESS;
    };
    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE(round);
        m_callbacks.Clear();
        for (std::atomic<bool>& one : ended)
            one = false;
        ran = 0;
        LaunchDouble launch(parent, 1, {4 * groups}, {4});
        RunParent(launch);
        EXPECT_EQ(ran.load(), kChildren * int(groups));
        EXPECT_EQ(FinalErrorOf(&launch), 0);
    }
    EXPECT_EQ(beforeTheirGroupEnded.load(), 0);
    EXPECT_EQ(wrongState.load(), 0);
    EXPECT_EQ(parent.preparedOverAnotherState.load(), 0) << "a launch's thread state outlived it";
    EXPECT_EQ(parent.threadStates.load(), parent.threadRestores.load());
    EXPECT_EQ(m_child.threadStates.load(), m_child.threadRestores.load());
    if (whereMade)
    {
        EXPECT_EQ(elsewhere.load(), 0);
    }
}

TEST_F(DeviceEnqueueTest, TheChildrenOfAChunksGroupRunBeforeTheChunksNextGroup)
{
    // A serialized launch runs its groups as one chunk on one thread; the
    // batch of each group runs as the group ends, before the next group of
    // the chunk, not once the chunk is over. With the children run as tasks
    // (a variant entry) only their number is checked.
    const char* option = std::getenv("CL_CONFIG_CPU_CHILDREN_RUN_WHERE_MADE");
    const bool whereMade = !option || std::strcmp(option, "0") != 0;
    const size_t groups = 2 * m_workers;
    std::mutex lock;
    std::vector<long> order;
    m_child.hook = [&](const void* args, const size_t*, void*) {
        size_t group = 0;
        std::memcpy(&group, static_cast<const char*>(args) + 8, sizeof(group));
        std::lock_guard<std::mutex> guard(lock);
        order.push_back(-1 - long(group));
        return CL_DEV_SUCCESS;
    };
    KernelDouble parent;
    parent.properties.serialize = true;
    parent.hook = [&](const void* args, const size_t* groupId, void* handle) {
        const size_t group = groupId[0];
        {
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(long(group));
        }
        IDeviceCommandManager* manager = ManagerOf(args, parent);
        unsigned char literal[24] = {24};
        std::memcpy(literal + 8, &group, sizeof(group));
        EXPECT_EQ(manager->EnqueueKernel(manager->GetDefaultQueueForDevice(), 0, 0, nullptr, nullptr, &m_child,
                                         literal, sizeof(literal), nullptr, 0, &m_range, handle),
                  0);
        return CL_DEV_SUCCESS;
    };
    LaunchDouble launch(parent, 1, {4 * groups}, {4});
    RunParent(launch);
    EXPECT_EQ(FinalErrorOf(&launch), 0);
    ASSERT_EQ(order.size(), 2 * groups);
    if (whereMade)
    {
        std::vector<long> expected;
        for (size_t g = 0; g < groups; ++g)
        {
            expected.push_back(long(g));
            expected.push_back(-1 - long(g));
        }
        EXPECT_EQ(order, expected) << "a group's children ran after a later group of its chunk";
    }
}

TEST_F(DeviceEnqueueTest, LikeChildrenOfALaunchFillingTheWorkersFoldYetEachRunsOnceAsItself)
{
    // Each group of a launch with a group for every worker enqueues, on an
    // unprofiled queue: runs of like children (more than one command takes),
    // children with another range, another kernel, other local memory
    // sizes, a returned event or a literal of 200 bytes; one child fails and
    // one enqueues a grandchild that waits for it. Like children fold into
    // the one before them (they share its command manager); every child
    // must still run once with its own literal and sizes, the failure reach
    // the launch, the grandchild run before the launch completes. With
    // CL_CONFIG_CPU_CHILDREN_SHARE_SETUP=0 (a variant entry) nothing folds.
    const char* option = std::getenv("CL_CONFIG_CPU_CHILDREN_SHARE_SETUP");
    const bool mayFold = !option || std::strcmp(option, "0") != 0;
    cl_dev_cmd_list queueList = MakeList(CL_DEV_LIST_OUT_OF_ORDER);
    void* queue = m_device->clDevGetCommandListPtr(queueList);
    struct Plan
    {
        int kernel;
        size_t global;
        size_t localMemory;
        size_t literalSize;
        bool event;
        bool fails;
        bool enqueuesGrandchild;
    };
    std::vector<Plan> plans;
    for (int i = 0; i < 40; ++i)
        plans.push_back({0, 4, 0, 24, false, i == 21, i == 30});
    plans.push_back({0, 8, 0, 24, false, false, false});
    for (int i = 0; i < 3; ++i)
        plans.push_back({1, 4, 0, 24, false, false, false});
    for (size_t bytes : {16, 16, 32, 32})
        plans.push_back({0, 4, bytes, 24, false, false, false});
    for (int i = 0; i < 3; ++i)
        plans.push_back({0, 4, 0, 24, i == 1, false, false});
    for (int i = 0; i < 10; ++i)
        plans.push_back({0, 4, 0, 200, false, false, false});
    const size_t perGroup = plans.size();
    const size_t groups = m_workers;
    std::vector<std::atomic<int>> runs(perGroup * groups);
    std::vector<std::atomic<IDeviceCommandManager*>> managers(perGroup * groups);
    std::atomic<int> wrong{0}, grandchildren{0};
    KernelDouble kernels[2] = {KernelDouble(256), KernelDouble(256)};
    KernelDouble grandchild;
    grandchild.hook = [&](const void*, const size_t*, void*) {
        grandchildren.fetch_add(1);
        return CL_DEV_SUCCESS;
    };
    for (int k = 0; k < 2; ++k)
        kernels[k].hook = [&, k](const void* args, const size_t*, void* handle) {
            uint32_t id = 0;
            std::memcpy(&id, static_cast<const char*>(args) + 4, sizeof(id));
            if (id >= runs.size())
                return CL_DEV_ERROR_FAIL;
            const Plan& plan = plans[id % perGroup];
            const auto* bytes = static_cast<const unsigned char*>(args);
            size_t localMemory = 0;
            if (plan.localMemory)
                std::memcpy(&localMemory, bytes + ((plan.literalSize + 7) & ~size_t(7)), sizeof(localMemory));
            const UniformKernelArgs* uniform = kernels[k].Uniform(const_cast<void*>(args));
            if (plan.kernel != k || uniform->GlobalSize_[0] != plan.global || localMemory != plan.localMemory ||
                bytes[plan.literalSize - 1] != static_cast<unsigned char>(id))
                wrong.fetch_add(1);
            runs[id].fetch_add(1);
            IDeviceCommandManager* manager = ManagerOf(args, kernels[k]);
            managers[id] = manager;
            if (plan.enqueuesGrandchild)
            {
                _ndrange_t one{};
                one.workDimension = 1;
                one.globalWorkSize[0] = 1;
                if (manager->EnqueueKernel(queue, 1, 0, nullptr, nullptr, &grandchild, m_literal, sizeof(m_literal),
                                           nullptr, 0, &one, handle) != 0)
                    wrong.fetch_add(1);
            }
            return plan.fails ? CL_DEV_ERROR_FAIL : CL_DEV_SUCCESS;
        };
    std::atomic<int> refused{0};
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t* groupId, void* handle) {
        IDeviceCommandManager* manager = ManagerOf(args, parent);
        for (size_t i = 0; i < perGroup; ++i)
        {
            const Plan& plan = plans[i];
            const uint32_t id = uint32_t(groupId[0] * perGroup + i);
            unsigned char literal[200] = {};
            literal[0] = static_cast<unsigned char>(plan.literalSize);
            std::memcpy(literal + 4, &id, sizeof(id));
            literal[plan.literalSize - 1] = static_cast<unsigned char>(id);
            _ndrange_t range{};
            range.workDimension = 1;
            range.globalWorkSize[0] = plan.global;
            range.localWorkSize[0] = plan.global;
            void* event = nullptr;
            if (manager->EnqueueKernel(queue, 0, 0, nullptr, plan.event ? &event : nullptr, &kernels[plan.kernel],
                                       literal, plan.literalSize, plan.localMemory ? &plan.localMemory : nullptr,
                                       plan.localMemory ? 1 : 0, &range, handle) != 0)
                refused.fetch_add(1);
            if (event)
                manager->ReleaseEvent(event);
        }
        return CL_DEV_SUCCESS;
    };
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        m_callbacks.Clear();
        for (std::atomic<int>& one : runs)
            one = 0;
        grandchildren = 0;
        LaunchDouble launch(parent, 1, {4 * groups}, {4});
        RunParent(launch);
        EXPECT_EQ(refused.load(), 0);
        int lost = 0, repeated = 0;
        for (std::atomic<int>& one : runs)
        {
            lost += one.load() == 0;
            repeated += one.load() > 1;
        }
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(repeated, 0);
        EXPECT_EQ(wrong.load(), 0) << "a child ran with another's literal, sizes or kernel";
        EXPECT_EQ(grandchildren.load(), int(groups));
        EXPECT_EQ(FinalErrorOf(&launch), CL_DEV_ERROR_FAIL) << "the failing child reaches the launch";
        for (const KernelDouble& kernel : kernels)
            EXPECT_EQ(kernel.groupsOffTheirChunksStack.load(), 0) << "a folded child's group ran without its record";
        // Nothing folds into the child with an event: the one behind it may
        // wait for that event.
        EXPECT_NE(managers[perGroup - 12].load(), managers[perGroup - 11].load());
        std::set<IDeviceCommandManager*> distinct;
        for (size_t i = 0; i < 40; ++i)
            distinct.insert(managers[i].load());
        if (mayFold)
            EXPECT_LE(distinct.size(), 3u) << "40 like children in commands of 16";
        else
            EXPECT_EQ(distinct.size(), 40u);
    }
}

TEST_F(DeviceEnqueueTest, AFailureAmongFoldedChildrenStaysWithTheOneWhoseChildFailed)
{
    // One group of a launch with a group for every worker enqueues three
    // like children, which fold into one command: the lead, then two folded
    // ones. By case, the lead or the first folded one enqueues a child that
    // fails; the last one waits until that failure landed, then enqueues a
    // child that waits for its kernel. The failure is its maker's alone: the
    // waiting child runs once, after the last one's group, and its event
    // completes without error; the launch still fails. With
    // CL_CONFIG_CPU_CHILDREN_SHARE_SETUP=0 (a variant entry) nothing folds
    // and the same holds.
    if (m_workers < 2)
        GTEST_SKIP() << "one worker: the failing child runs only once the launch waits for it";
    const char* option = std::getenv("CL_CONFIG_CPU_CHILDREN_SHARE_SETUP");
    const bool mayFold = !option || std::strcmp(option, "0") != 0;
    cl_dev_cmd_list queueList = MakeList(CL_DEV_LIST_OUT_OF_ORDER);
    void* queue = m_device->clDevGetCommandListPtr(queueList);
    _ndrange_t one{};
    one.workDimension = 1;
    one.globalWorkSize[0] = 1;
    KernelDouble failing;
    failing.hook = [](const void*, const size_t*, void*) { return CL_DEV_ERROR_FAIL; };
    std::atomic<bool> lastEnded{false};
    std::atomic<int> waitingRuns{0}, waitingRanEarly{0};
    KernelDouble waiting;
    waiting.hook = [&](const void*, const size_t*, void*) {
        waitingRuns.fetch_add(1);
        if (!lastEnded.load())
            waitingRanEarly.fetch_add(1);
        return CL_DEV_SUCCESS;
    };
    for (uint32_t failingMaker : {0u, 1u})
    {
        SCOPED_TRACE(failingMaker);
        m_callbacks.Clear();
        lastEnded = false;
        waitingRuns = waitingRanEarly = 0;
        std::atomic<void*> failedEvent{nullptr}, waitingEvent{nullptr};
        std::atomic<IDeviceCommandManager*> managers[3] = {nullptr, nullptr, nullptr};
        KernelDouble like;
        like.hook = [&](const void* args, const size_t*, void* handle) {
            uint32_t id = 0;
            std::memcpy(&id, static_cast<const char*>(args) + 4, sizeof(id));
            if (id > 2)
                return CL_DEV_ERROR_FAIL;
            IDeviceCommandManager* manager = ManagerOf(args, like);
            managers[id] = manager;
            void* event = nullptr;
            if (id == failingMaker)
            {
                EXPECT_EQ(manager->EnqueueKernel(queue, 0, 0, nullptr, &event, &failing, m_literal, sizeof(m_literal),
                                                 nullptr, 0, &one, handle),
                          0);
                failedEvent = event;
            }
            if (id == 2)
            {
                const auto* failed = DeviceCommands::DeviceCommand::FromHandle(failedEvent.load());
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (failed && !failed->IsCommandCompleted() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
                // Past its completion: its failure reaches its parent next.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                EXPECT_EQ(manager->EnqueueKernel(queue, 1, 0, nullptr, &event, &waiting, m_literal, sizeof(m_literal),
                                                 nullptr, 0, &one, handle),
                          0);
                waitingEvent = event;
                lastEnded = true;
            }
            return CL_DEV_SUCCESS;
        };
        KernelDouble parent;
        parent.hook = [&](const void* args, const size_t* groupId, void* handle) {
            if (groupId[0] != 0)
                return CL_DEV_SUCCESS;
            IDeviceCommandManager* manager = ManagerOf(args, parent);
            for (uint32_t id = 0; id < 3; ++id)
            {
                unsigned char literal[sizeof(m_literal)] = {};
                std::memcpy(literal + 4, &id, sizeof(id));
                EXPECT_EQ(manager->EnqueueKernel(queue, 0, 0, nullptr, nullptr, &like, literal, sizeof(literal), nullptr,
                                                 0, &m_range, handle),
                          0);
            }
            return CL_DEV_SUCCESS;
        };
        LaunchDouble launch(parent, 1, {4 * m_workers}, {4});
        RunParent(launch);
        EXPECT_EQ(FinalErrorOf(&launch), CL_DEV_ERROR_FAIL) << "the failing child reaches the launch";
        EXPECT_EQ(waitingRuns.load(), 1) << "the last one's child took the failure of another's";
        EXPECT_EQ(waitingRanEarly.load(), 0);
        if (mayFold)
        {
            EXPECT_TRUE(managers[0].load() == managers[1].load() && managers[1].load() == managers[2].load())
                << "the three did not fold into one command";
        }
        ASSERT_NE(failedEvent.load(), nullptr);
        ASSERT_NE(waitingEvent.load(), nullptr);
        const auto* failed = DeviceCommands::DeviceCommand::FromHandle(failedEvent.load());
        const auto* waited = DeviceCommands::DeviceCommand::FromHandle(waitingEvent.load());
        EXPECT_TRUE(failed->IsCommandCompleted());
        EXPECT_LT(failed->GetError(), 0);
        EXPECT_TRUE(waited->IsCommandCompleted());
        EXPECT_EQ(waited->GetError(), 0);
        for (void* event : {failedEvent.load(), waitingEvent.load()})
        {
            DeviceCommands::DeviceCommand* command = DeviceCommands::DeviceCommand::FromHandle(event);
            if (command->DecRefCnt() == 0)
                command->Cleanup(false);
        }
    }
}

TEST_F(DeviceEnqueueTest, FoldedChildrenTakeAndGiveBackAQueuePlaceEach)
{
    // One group enqueues 20 like children on a queue of 8 places, another
    // group as many on a canceled queue of 8 places (a group's batch is of
    // one queue): 8 are taken on each, the rest refused as the queue is
    // full, none of the canceled ones runs, and every place is free again
    // once the launch ended, round after round.
    constexpr int kDeviceQueueFull = -161;
    cl_dev_cmd_list small = MakeList(CL_DEV_LIST_OUT_OF_ORDER | (1u << CL_DEV_LIST_QUEUE_SIZE_SHIFT));
    cl_dev_cmd_list canceled = MakeList(CL_DEV_LIST_OUT_OF_ORDER | (1u << CL_DEV_LIST_QUEUE_SIZE_SHIFT));
    ASSERT_EQ(m_device->clDevCommandListCancel(canceled), CL_DEV_SUCCESS);
    void* queues[2] = {m_device->clDevGetCommandListPtr(small), m_device->clDevGetCommandListPtr(canceled)};
    std::atomic<int> taken[2] = {0, 0}, full[2] = {0, 0}, other{0};
    std::atomic<int> ran{0};
    m_child.hook = [&](const void*, const size_t*, void*) {
        ran.fetch_add(1);
        return CL_DEV_SUCCESS;
    };
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t* groupId, void* handle) {
        if (groupId[0] > 1)
            return CL_DEV_SUCCESS;
        IDeviceCommandManager* manager = ManagerOf(args, parent);
        const size_t q = groupId[0];
        for (int i = 0; i < 20; ++i)
        {
            const int result = manager->EnqueueKernel(queues[q], 0, 0, nullptr, nullptr, &m_child, m_literal,
                                                      sizeof(m_literal), nullptr, 0, &m_range, handle);
            (result == 0 ? taken[q] : result == kDeviceQueueFull ? full[q] : other).fetch_add(1);
        }
        return CL_DEV_SUCCESS;
    };
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        m_callbacks.Clear();
        for (int q = 0; q < 2; ++q)
            taken[q] = full[q] = 0;
        ran = 0;
        LaunchDouble launch(parent, 1, {4 * std::max(2u, m_workers)}, {4});
        RunParent(launch);
        for (int q = 0; q < 2; ++q)
        {
            SCOPED_TRACE(q);
            EXPECT_EQ(taken[q].load(), 8);
            EXPECT_EQ(full[q].load(), 12);
        }
        EXPECT_EQ(other.load(), 0);
        EXPECT_EQ(ran.load(), 8);
    }
}

TEST_F(DeviceEnqueueTest, NoWaitChildrenOfALoneGroupSpreadOverTheWorkers)
{
    // A lone group leaves the workers idle: its batch is split over several
    // executor tasks, which other workers take. Each child waits until
    // children run on as many threads as it wants, so the case ends only when
    // other threads took some; once one gave up, the others do not wait.
    if (m_workers < 2)
        GTEST_SKIP() << "one worker";
    const size_t wanted = std::min<size_t>(m_workers, 3);
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> satisfied{0};
    std::atomic<bool> gaveUp{false};
    m_child.hook = [&](const void*, const size_t*, void*) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        {
            std::lock_guard<std::mutex> guard(lock);
            threads.insert(std::this_thread::get_id());
        }
        for (;;)
        {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (threads.size() >= wanted)
                {
                    satisfied.fetch_add(1);
                    break;
                }
            }
            if (gaveUp.load() || std::chrono::steady_clock::now() > deadline)
            {
                gaveUp = true;
                break;
            }
            std::this_thread::yield();
        }
        m_childRuns.fetch_add(1);
        return CL_DEV_SUCCESS;
    };
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t*, void* handle) {
        IDeviceCommandManager* manager = ManagerOf(args, parent);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(Enqueue(manager, 0, handle), 0);
        return CL_DEV_SUCCESS;
    };
    LaunchDouble launch(parent, 1, {4}, {4});
    RunParent(launch);
    EXPECT_EQ(m_childRuns.load(), 40);
    EXPECT_EQ(satisfied.load(), 40) << threads.size() << " threads ran the children";
    EXPECT_EQ(FinalErrorOf(&launch), 0);
}

TEST_F(DeviceEnqueueTest, ChildrenOfManyGroupsRunOnceAfterTheirEventsNestedOrCanceled)
{
    // Groups on every worker at once. Each group enqueues children that wait
    // for nothing (a batch), a follower of every other one that waits for
    // its event, a child that enqueues grandchildren from its own groups, and
    // a child on a canceled queue. Every child must run exactly once, a
    // follower only after the child it waits for ended, and no canceled one.
    cl_dev_cmd_list canceled = MakeList(CL_DEV_LIST_OUT_OF_ORDER);
    void* canceledQueue = m_device->clDevGetCommandListPtr(canceled);
    ASSERT_EQ(m_device->clDevCommandListCancel(canceled), CL_DEV_SUCCESS);

    enum Role : uint32_t
    {
        PLAIN,
        FOLLOWER,
        NESTING,
        GRANDCHILD,
        ON_CANCELED
    };
    struct Literal
    {
        uint32_t id;
        uint32_t role;
        uint32_t waitsFor;
        uint32_t unused;
    };
    constexpr uint32_t perGroup = 8; // 4 plain, 2 followers, 1 nesting, 1 canceled
    constexpr uint32_t grandchildren = 3;
    const uint32_t groups = 8 * std::max(m_workers, 1u);
    // Ids: the groups' children first, then the grandchildren.
    const uint32_t children = groups * perGroup;
    std::vector<std::atomic<int>> runs(children + groups * grandchildren);
    std::vector<std::atomic<bool>> ended(children);
    std::atomic<int> earlyFollowers{0}, enqueueFailures{0};

    KernelDouble child(sizeof(Literal));
    child.hook = [&](const void* args, const size_t* id, void* handle) {
        Literal literal;
        std::memcpy(&literal, args, sizeof(literal));
        // Each child has one group of 4 items: its group 0 runs it.
        if (id[0] != 0)
            return CL_DEV_SUCCESS;
        runs[literal.id].fetch_add(1);
        if (literal.role == FOLLOWER && !ended[literal.waitsFor].load())
            earlyFollowers.fetch_add(1);
        if (literal.role == NESTING)
        {
            IDeviceCommandManager* manager = ManagerOf(args, child);
            for (uint32_t g = 0; g < grandchildren; ++g)
            {
                const Literal grand{children + literal.id / perGroup * grandchildren + g, GRANDCHILD, 0, 0};
                if (manager->EnqueueKernel(manager->GetDefaultQueueForDevice(), 0, 0, nullptr, nullptr, &child,
                                           &grand, sizeof(grand), nullptr, 0, &m_range, handle) != 0)
                    enqueueFailures.fetch_add(1);
            }
        }
        if (literal.id < children)
            ended[literal.id].store(true);
        return CL_DEV_SUCCESS;
    };
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t* groupId, void* handle) {
        IDeviceCommandManager* manager = ManagerOf(args, parent);
        void* queue = manager->GetDefaultQueueForDevice();
        const uint32_t first = uint32_t(groupId[0]) * perGroup;
        auto enqueue = [&](const Literal& literal, void* on, cl_uint count, void* const* events, void** event) {
            if (manager->EnqueueKernel(on, 0, count, events, event, &child, &literal, sizeof(literal), nullptr, 0,
                                       &m_range, handle) != 0)
                enqueueFailures.fetch_add(1);
        };
        void* events[2] = {nullptr, nullptr};
        for (uint32_t i = 0; i < 4; ++i)
            enqueue(Literal{first + i, PLAIN, 0, 0}, queue, 0, nullptr, i % 2 ? &events[i / 2] : nullptr);
        for (uint32_t i = 0; i < 2; ++i)
        {
            enqueue(Literal{first + 4 + i, FOLLOWER, first + 2 * i + 1, 0}, queue, 1, &events[i], nullptr);
            manager->ReleaseEvent(events[i]);
        }
        enqueue(Literal{first + 6, NESTING, 0, 0}, queue, 0, nullptr, nullptr);
        enqueue(Literal{first + 7, ON_CANCELED, 0, 0}, canceledQueue, 0, nullptr, nullptr);
        return CL_DEV_SUCCESS;
    };
    LaunchDouble launch(parent, 1, {4 * size_t(groups)}, {4});
    RunParent(launch);
    EXPECT_EQ(enqueueFailures.load(), 0);
    EXPECT_EQ(earlyFollowers.load(), 0);
    int lost = 0, repeated = 0, canceledRan = 0;
    for (uint32_t id = 0; id < runs.size(); ++id)
    {
        const int count = runs[id].load();
        if (id < children && id % perGroup == 7)
            canceledRan += count;
        else if (count == 0)
            ++lost;
        else if (count > 1)
            ++repeated;
    }
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(repeated, 0);
    EXPECT_EQ(canceledRan, 0);
    EXPECT_EQ(FinalErrorOf(&launch), CL_DEV_COMMAND_CANCELLED);
}

TEST_F(DeviceEnqueueTest, NoWaitChildrenOfOneGroupOnTwoQueuesEachRunOnTheirOwn)
{
    // The second queue is canceled: its children complete unrun, with the
    // cancellation as their error, and the others run; whichever comes first
    // in the group. A group for every worker: the workers are busy, so the
    // children of a group would share tasks.
    cl_dev_cmd_list other = MakeList(CL_DEV_LIST_OUT_OF_ORDER);
    void* otherQueue = m_device->clDevGetCommandListPtr(other);
    ASSERT_EQ(m_device->clDevCommandListCancel(other), CL_DEV_SUCCESS);
    for (bool otherFirst : {false, true})
    {
        SCOPED_TRACE(otherFirst);
        m_childRuns = 0;
        KernelDouble parent;
        parent.hook = [&](const void* args, const size_t*, void* handle) {
            IDeviceCommandManager* manager = ManagerOf(args, parent);
            for (int i = 0; i < 6; ++i)
            {
                const bool onOther = (i % 2 == 0) == otherFirst;
                EXPECT_EQ(manager->EnqueueKernel(onOther ? otherQueue : manager->GetDefaultQueueForDevice(), 0, 0,
                                                 nullptr, nullptr, &m_child, m_literal, sizeof(m_literal), nullptr,
                                                 0, &m_range, handle),
                          0);
            }
            return CL_DEV_SUCCESS;
        };
        LaunchDouble launch(parent, 1, {4 * size_t(m_workers)}, {4});
        RunParent(launch);
        EXPECT_EQ(m_childRuns.load(), 3 * int(m_workers));
        EXPECT_EQ(FinalErrorOf(&launch), CL_DEV_COMMAND_CANCELLED);
    }
}

TEST_F(DeviceEnqueueTest, WorkGroupChildStartsAfterItsGroupAndKernelChildAfterAllGroups)
{
    for (int flags : {2, 1})
    {
        SCOPED_TRACE(flags);
        m_callbacks.Clear();
        m_childRuns = 0;
        KernelDouble parent;
        std::atomic<int> groupsReturned{0};
        std::atomic<bool> enqueuerReturned{false};
        std::atomic<int> returnedWhenChildRan{-1};
        std::atomic<bool> enqueuerReturnedWhenChildRan{false};
        m_child.hook = [&](const void*, const size_t*, void*) {
            returnedWhenChildRan = groupsReturned.load();
            enqueuerReturnedWhenChildRan = enqueuerReturned.load();
            m_childRuns.fetch_add(1);
            return CL_DEV_SUCCESS;
        };
        parent.hook = [&](const void* args, const size_t* id, void* handle) {
            if (id[0] == 0)
            {
                EXPECT_EQ(Enqueue(ManagerOf(args, parent), flags, handle), 0);
                // Give a wrongly started child time to show.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                EXPECT_EQ(m_childRuns.load(), 0);
                enqueuerReturned = true;
            }
            groupsReturned.fetch_add(1);
            return CL_DEV_SUCCESS;
        };
        // The "returned" flags are set just before RunGroup returns; the child
        // starts only after the record is handed over, which follows.
        LaunchDouble launch(parent, 1, {32}, {4});
        RunParent(launch);
        EXPECT_EQ(m_childRuns.load(), 1);
        EXPECT_TRUE(enqueuerReturnedWhenChildRan.load());
        if (flags == 1)
        {
            EXPECT_EQ(returnedWhenChildRan.load(), 8);
            EXPECT_EQ(StatusesOf(&launch), (Statuses{1, 4, 0}));
        }
        else
            EXPECT_EQ(StatusesOf(&launch), (Statuses{1, 0}));
        EXPECT_EQ(FinalErrorOf(&launch), 0);
    }
}

TEST_F(DeviceEnqueueTest, ParentCompletesOnlyAfterItsChildren)
{
    std::atomic<int> childrenDone{0};
    std::atomic<int> doneAtCompletion{-1};
    m_child.hook = [&](const void*, const size_t*, void*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        childrenDone.fetch_add(1);
        return CL_DEV_SUCCESS;
    };
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t* id, void* handle) {
        EXPECT_EQ(Enqueue(ManagerOf(args, parent), static_cast<int>(id[0] % 3), handle), 0);
        return CL_DEV_SUCCESS;
    };
    LaunchDouble launch(parent, 1, {24}, {4});
    m_callbacks.onReport = [&](const StatusReport& report) {
        if (report.data == &launch && report.status == 0)
            doneAtCompletion = childrenDone.load();
    };
    RunParent(launch);
    m_callbacks.onReport = nullptr;
    EXPECT_EQ(doneAtCompletion.load(), 6);
    EXPECT_EQ(StatusesOf(&launch), (Statuses{1, 4, 0}));
}

TEST_F(DeviceEnqueueTest, WaitsOnlyForIncompleteEvents)
{
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t*, void* handle) {
        IDeviceCommandManager* manager = ManagerOf(args, parent);
        int error = 1;
        void* events[3] = {manager->CreateUserEvent(&error), manager->CreateUserEvent(nullptr),
                           manager->CreateUserEvent(nullptr)};
        EXPECT_EQ(error, 0);
        EXPECT_EQ(manager->SetEventStatus(events[1], 0), 0);
        EXPECT_EQ(Enqueue(manager, 0, handle, 3, events), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(m_childRuns.load(), 0);
        EXPECT_EQ(manager->SetEventStatus(events[0], 0), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(m_childRuns.load(), 0) << "one event still open";
        EXPECT_EQ(manager->SetEventStatus(events[2], 0), 0);
        for (void* event : events)
            EXPECT_EQ(manager->ReleaseEvent(event), 0);
        return CL_DEV_SUCCESS;
    };
    LaunchDouble launch(parent, 1, {4}, {4});
    RunParent(launch);
    EXPECT_EQ(m_childRuns.load(), 1);
    EXPECT_EQ(FinalErrorOf(&launch), 0);
}

TEST_F(DeviceEnqueueTest, EventCompletingDuringRegistrationStartsTheChildOnce)
{
    constexpr int rounds = 200;
    // Shared with the partner task only through atomics: the thread sanitizer
    // does not see the hand-over inside TBB's task group.
    std::atomic<IDeviceCommandManager*> sharedManager{nullptr};
    std::atomic<void*> sharedEvent{nullptr};
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    // The parent's group waits for the partner inside the thread library,
    // which may run the children there, inside the parent's chunk: the
    // parent's thread must end with the state it had before the launch.
    std::atomic<uint32_t*> parentThreadState{nullptr};
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t*, void* handle) {
        IDeviceCommandManager* manager = ManagerOf(args, parent);
        sharedManager.store(manager);
        parentThreadState = &t_doubleThreadState;
        for (int i = 0; i < rounds; ++i)
        {
            void* event = manager->CreateUserEvent(nullptr);
            sharedEvent.store(event);
            go.store(false);
            done.store(false);
            // The partner runs in the device's arena, where kernels complete
            // events; with a second worker it races the registration.
            tbb::task_group partner;
            partner.run([&] {
                while (!go.load())
                    std::this_thread::yield();
                sharedManager.load()->SetEventStatus(sharedEvent.load(), 0);
                done.store(true, std::memory_order_release);
            });
            go.store(true);
            EXPECT_EQ(Enqueue(manager, 0, handle, 1, &event), 0);
            partner.wait();
            while (!done.load(std::memory_order_acquire))
                std::this_thread::yield();
            manager->ReleaseEvent(event);
        }
        return CL_DEV_SUCCESS;
    };
    LaunchDouble launch(parent, 1, {4}, {4});
    RunParent(launch);
    EXPECT_EQ(m_childRuns.load(), rounds);
    EXPECT_EQ(FinalErrorOf(&launch), 0);
    ASSERT_NE(parentThreadState.load(), nullptr);
    EXPECT_EQ(*parentThreadState.load(), 0u) << "a launch's thread state outlived it";
}

TEST_F(DeviceEnqueueTest, UserEventStatus)
{
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t*, void* handle) {
        IDeviceCommandManager* manager = ManagerOf(args, parent);
        void* event = manager->CreateUserEvent(nullptr);
        void* marker = nullptr;
        EXPECT_EQ(manager->EnqueueMarker(manager->GetDefaultQueueForDevice(), 1, &event, &marker), 0);
        EXPECT_EQ(manager->SetEventStatus(event, 1), -30);
        EXPECT_EQ(manager->SetEventStatus(marker, 0), -58) << "not a user event";
        EXPECT_EQ(Enqueue(manager, 0, handle, 1, &event), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(m_childRuns.load(), 0) << "status 1 changed nothing";
        EXPECT_EQ(manager->SetEventStatus(event, -5), 0);
        // The marker waited for the failed event: complete, unrun.
        EXPECT_EQ(manager->WaitForEvents(1, &marker), 0);
        EXPECT_EQ(manager->ReleaseEvent(marker), 0);
        EXPECT_EQ(manager->ReleaseEvent(event), 0);
        return CL_DEV_SUCCESS;
    };
    LaunchDouble launch(parent, 1, {4}, {4});
    RunParent(launch);
    EXPECT_EQ(m_childRuns.load(), 0) << "waiters of a failed event never run";
    EXPECT_EQ(FinalErrorOf(&launch), CL_DEV_ERROR_FAIL) << "the failed child fails its parent";
}

TEST_F(DeviceEnqueueTest, AlreadyFailedEventFailsTheNewCommandAtOnce)
{
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t*, void* handle) {
        IDeviceCommandManager* manager = ManagerOf(args, parent);
        void* event = manager->CreateUserEvent(nullptr);
        manager->SetEventStatus(event, -1);
        void* child = nullptr;
        EXPECT_EQ(Enqueue(manager, 1, handle, 1, &event, &child), 0);
        // Complete already, although it also waits for the whole kernel.
        EXPECT_EQ(manager->WaitForEvents(1, &child), 0);
        manager->ReleaseEvent(child);
        manager->ReleaseEvent(event);
        return CL_DEV_SUCCESS;
    };
    LaunchDouble launch(parent, 1, {4}, {4});
    RunParent(launch);
    EXPECT_EQ(m_childRuns.load(), 0);
    EXPECT_EQ(FinalErrorOf(&launch), CL_DEV_ERROR_FAIL);
}

TEST_F(DeviceEnqueueTest, ProfilingInfoAtOnceOrAtCompletion)
{
    KernelDouble parent;
    volatile uint64_t early[2] = {0, 0};
    void* child = nullptr;
    std::atomic<bool> childMayEnd{false};
    m_child.hook = [&](const void*, const size_t*, void*) {
        WaitFor([&] { return childMayEnd.load(); });
        m_childRuns.fetch_add(1);
        return CL_DEV_SUCCESS;
    };
    parent.hook = [&](const void* args, const size_t*, void* handle) {
        IDeviceCommandManager* manager = ManagerOf(args, parent);
        EXPECT_EQ(Enqueue(manager, 1, handle, 0, nullptr, &child), 0);
        manager->CaptureEventProfilingInfo(child, 1, early);
        EXPECT_EQ(early[0], 0u);
        EXPECT_EQ(early[1], 0u);
        childMayEnd = true;
        return CL_DEV_SUCCESS;
    };
    LaunchDouble launch(parent, 1, {4}, {4});
    RunParent(launch, /*release*/ false);
    ASSERT_EQ(m_childRuns.load(), 1);
    EXPECT_GT(early[0], 0u);
    EXPECT_GE(early[1], early[0]);
    // Completed: both values at once.
    IDeviceCommandManager* manager = ManagerOf(launch.args.get(), parent);
    uint64_t late[2] = {0, 0};
    manager->CaptureEventProfilingInfo(child, 1, late);
    EXPECT_EQ(late[0], early[0]);
    EXPECT_EQ(late[1], early[1]);
    uint64_t ignored[2] = {0, 0};
    manager->CaptureEventProfilingInfo(child, 2, ignored);
    EXPECT_EQ(ignored[0], 0u);
    EXPECT_EQ(manager->ReleaseEvent(child), 0);
    m_device->clDevReleaseCommand(&launch.desc);
}

TEST_F(DeviceEnqueueTest, FailingGroupFailsItsChildrenAndTheLaunch)
{
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t* id, void* handle) {
        EXPECT_EQ(Enqueue(ManagerOf(args, parent), 2, handle), 0);
        return id[0] == 1 ? CL_DEV_ERROR_FAIL : CL_DEV_SUCCESS;
    };
    LaunchDouble launch(parent, 1, {8}, {4});
    RunParent(launch);
    EXPECT_EQ(FinalErrorOf(&launch), CL_DEV_ERROR_FAIL);
    EXPECT_LE(m_childRuns.load(), 1) << "the failed group's child never runs";
}

TEST_F(DeviceEnqueueTest, FailingGroupStillStartsTheChildrenThatWaitForNothing)
{
    KernelDouble parent;
    parent.hook = [&](const void* args, const size_t* id, void* handle) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Enqueue(ManagerOf(args, parent), 0, handle), 0);
        return id[0] == 1 ? CL_DEV_ERROR_FAIL : CL_DEV_SUCCESS;
    };
    LaunchDouble launch(parent, 1, {8}, {4});
    RunParent(launch);
    EXPECT_EQ(m_childRuns.load(), 6) << "accepted children that wait for nothing run whatever the group did after";
    EXPECT_EQ(FinalErrorOf(&launch), CL_DEV_ERROR_FAIL);
}

TEST_F(DeviceEnqueueTest, ChildArgumentBlocksHoldTheLiteralAtTheKernelsAlignment)
{
    // Blocks behind the command (alignments the allocation serves, small and
    // large) and blocks allocated apart (larger alignments); then a sweep of
    // sizes, small and large in turn, across the storage size a freed child
    // leaves for the next one. Each child writes its whole explicit area:
    // under AddressSanitizer a child given storage too small shows.
    struct Case
    {
        size_t alignment;
        size_t explicitSize;
    };
    std::vector<Case> cases = {Case{8, 24}, Case{8, 64}, Case{16, 64}, Case{8, 1312}, Case{32, 64}, Case{64, 1312}};
    for (size_t size = 24; size <= 1312; size += 40)
    {
        cases.push_back(Case{size % 80 ? 8u : 16u, size});
        cases.push_back(Case{8, 1336 - size});
    }
    for (const Case c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.alignment << " " << c.explicitSize);
        KernelDouble child(c.explicitSize);
        child.alignment = c.alignment;
        std::atomic<int> runs{0}, misplaced{0};
        child.hook = [&](const void* args, const size_t*, void*) {
            if (reinterpret_cast<uintptr_t>(args) % c.alignment != 0 ||
                std::memcmp(args, m_literal, sizeof(m_literal)) != 0)
                misplaced.fetch_add(1);
            std::memset(static_cast<char*>(const_cast<void*>(args)) + sizeof(m_literal), 0xAB,
                        c.explicitSize - sizeof(m_literal));
            runs.fetch_add(1);
            return CL_DEV_SUCCESS;
        };
        KernelDouble parent;
        parent.hook = [&](const void* args, const size_t*, void* handle) {
            IDeviceCommandManager* manager = ManagerOf(args, parent);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(manager->EnqueueKernel(manager->GetDefaultQueueForDevice(), i % 2, 0, nullptr, nullptr,
                                                 &child, m_literal, sizeof(m_literal), nullptr, 0, &m_range, handle),
                          0);
            return CL_DEV_SUCCESS;
        };
        LaunchDouble launch(parent, 1, {4}, {4});
        RunParent(launch);
        EXPECT_EQ(runs.load(), 4);
        EXPECT_EQ(misplaced.load(), 0);
        EXPECT_EQ(FinalErrorOf(&launch), 0);
    }
}

TEST_F(DeviceEnqueueTest, BadInput)
{
    KernelDouble parent;
    LaunchDouble launch(parent, 1, {4}, {4});
    RunParent(launch, /*release*/ false);
    IDeviceCommandManager* manager = ManagerOf(launch.args.get(), parent);
    void* queue = manager->GetDefaultQueueForDevice();
    ASSERT_NE(queue, nullptr);
    cl_dev_cmd_list inPlace = MakeList(CL_DEV_LIST_IN_PLACE);
    void* inPlaceQueue = m_device->clDevGetCommandListPtr(inPlace);
    int error = 0;
    void* userEvent = manager->CreateUserEvent(&error);
    void* events[1] = {userEvent};
    KernelDouble strict;
    strict.properties.nonUniform = false;
    _ndrange_t uneven = m_range;
    uneven.globalWorkSize[0] = 10;
    _ndrange_t noDims = m_range;
    noDims.workDimension = 0;
    unsigned char literal[16] = {};
    struct Case
    {
        const char* what;
        void* queue;
        int flags;
        cl_uint count;
        void* const* events;
        const KernelDouble* kernel;
        size_t literalSize;
        const _ndrange_t* range;
        int expected;
    };
    const std::vector<Case> cases = {
        {"null kernel", queue, 0, 0, nullptr, nullptr, 16, &m_range, -48},
        {"null queue", nullptr, 0, 0, nullptr, &m_child, 16, &m_range, -101},
        {"events with count 0", queue, 0, 0, events, &m_child, 16, &m_range, -101},
        {"count without events", queue, 0, 1, nullptr, &m_child, 16, &m_range, -101},
        {"flags 3", queue, 3, 0, nullptr, &m_child, 16, &m_range, -101},
        {"in-place queue", inPlaceQueue, 0, 0, nullptr, &m_child, 16, &m_range, -59},
        {"uneven groups", queue, 0, 0, nullptr, &strict, 16, &uneven, -101},
        {"no dimensions", queue, 0, 0, nullptr, &m_child, 16, &noDims, -101},
        {"huge literal size", queue, 0, 0, nullptr, &m_child, size_t(0xFFFFFFF0u), &m_range, -101},
        {"literal beyond the arguments", queue, 0, 0, nullptr, &m_child, 65, &m_range, -101},
        {"literal wrapping", queue, 0, 0, nullptr, &m_child, ~size_t(0) - 3, &m_range, -101},
        {"work-group child without a record", queue, 2, 0, nullptr, &m_child, 16, &m_range, -101},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager->EnqueueKernel(c.queue, c.flags, c.count, c.events, nullptr, c.kernel, literal,
                                         c.literalSize, nullptr, 0, c.range, nullptr),
                  c.expected)
            << c.what;
    EXPECT_EQ(m_childRuns.load(), 0);

    // An argument block that cannot be allocated: -5, and no event made;
    // also where the block's size with its alignment reaches the largest size.
    for (unsigned shift : {62u, 63u})
    {
        KernelDouble unallocatable;
        unallocatable.alignment = size_t(1) << shift;
        void* noEvent = nullptr;
        EXPECT_EQ(manager->EnqueueKernel(queue, 0, 0, nullptr, &noEvent, &unallocatable, literal, 16, nullptr, 0,
                                         &m_range, nullptr),
                  -5)
            << shift;
        EXPECT_EQ(noEvent, nullptr);
    }

    EXPECT_EQ(manager->EnqueueMarker(nullptr, 1, events, nullptr), -101);
    EXPECT_EQ(manager->EnqueueMarker(queue, 1, nullptr, nullptr), -101);
    EXPECT_EQ(manager->EnqueueMarker(queue, 0, events, nullptr), -101);
    EXPECT_EQ(manager->EnqueueMarker(inPlaceQueue, 1, events, nullptr), -59);
    EXPECT_EQ(manager->RetainEvent(nullptr), -58);
    EXPECT_EQ(manager->ReleaseEvent(nullptr), -58);
    EXPECT_EQ(manager->WaitForEvents(0, events), -30);
    EXPECT_EQ(manager->WaitForEvents(1, nullptr), -30);

    int local = 0;
    EXPECT_FALSE(manager->IsValidEvent(nullptr));
    EXPECT_FALSE(manager->IsValidEvent(&local));
    EXPECT_TRUE(manager->IsValidEvent(userEvent));
    EXPECT_EQ(manager->RetainEvent(userEvent), 0);
    EXPECT_EQ(manager->ReleaseEvent(userEvent), 0);
    EXPECT_TRUE(manager->IsValidEvent(userEvent));
    EXPECT_EQ(manager->ReleaseEvent(userEvent), 0);
    EXPECT_FALSE(manager->IsValidEvent(userEvent)) << "released";
    EXPECT_EQ(manager->SetEventStatus(userEvent, 0), -58);
    m_device->clDevReleaseCommand(&launch.desc);
}

} // namespace

namespace
{
// A stack the thread library does not know, as the task scheduler makes for a
// worker whose task waits: its own mapping between two guard pages.
struct ForeignStack
{
    static constexpr size_t SIZE = size_t(1) << 20;
    char* mapping = nullptr;
    uintptr_t low = 0;
    uintptr_t high = 0;
    ForeignStack()
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* at = mmap(nullptr, SIZE + 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            return;
        mapping = static_cast<char*>(at);
        mprotect(mapping, page, PROT_NONE);
        mprotect(mapping + page + SIZE, page, PROT_NONE);
        low = reinterpret_cast<uintptr_t>(mapping) + page;
        high = low + SIZE;
    }
    ~ForeignStack()
    {
        if (mapping)
            munmap(mapping, SIZE + 2 * static_cast<size_t>(sysconf(_SC_PAGESIZE)));
    }
};

struct ChainOnForeignStack
{
    uintptr_t low = 0;
    uintptr_t refusedAt = 0;
    bool reachedTheBound = false;
    ThreadStackBounds seen;
};
ChainOnForeignStack* g_chain = nullptr;
ucontext_t g_returnContext;

// One link of a chain: a frame of some KiB, then the check, then the next.
[[gnu::noinline]] void ChainLink(unsigned depth)
{
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // The test's own bound: well before the guard page.
    if (here - g_chain->low < (size_t(64) << 10))
    {
        g_chain->reachedTheBound = true;
        return;
    }
    if (!DeviceCommands::StackHasRoomForAChild())
    {
        g_chain->refusedAt = here;
        return;
    }
    ChainLink(depth + 1);
    frame[1] = frame[0];
}

void RunChain()
{
    g_chain->seen = clStackBoundsAt(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    ChainLink(0);
}
} // namespace

// A chain of children run where their parents wait, on a stack the scheduler
// switched to: the check judges that stack and refuses the link that would
// leave less than its reserve, before the stack's end.
TEST(DeviceEnqueueStack, AChainOnAStackTheThreadLibraryDoesNotKnowIsRefusedBeforeItsEnd)
{
    ForeignStack stack;
    ASSERT_NE(stack.mapping, nullptr);
    ChainOnForeignStack chain;
    chain.low = stack.low;
    g_chain = &chain;
    ucontext_t context;
    ASSERT_EQ(getcontext(&context), 0);
    context.uc_stack.ss_sp = reinterpret_cast<void*>(stack.low);
    context.uc_stack.ss_size = ForeignStack::SIZE;
    context.uc_link = &g_returnContext;
    makecontext(&context, &RunChain, 0);
    ASSERT_EQ(swapcontext(&g_returnContext, &context), 0);
    g_chain = nullptr;

    EXPECT_EQ(chain.seen.low, stack.low) << "the guard page below is a mapping of its own";
    EXPECT_EQ(chain.seen.high, stack.high);
    EXPECT_FALSE(chain.reachedTheBound) << "every link was let through";
    ASSERT_NE(chain.refusedAt, 0u);
    const size_t reserve = size_t(256) << 10;
    // The link's frame lies a check's frame above where the check judged.
    EXPECT_LT(chain.refusedAt - stack.low, reserve + (size_t(4) << 10));
    EXPECT_GT(chain.refusedAt - stack.low, reserve - (size_t(8) << 10)) << "refused at the first link past it";

    // On the thread's own stack the thread's bounds answer; nowhere mapped,
    // nothing is judged.
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    EXPECT_EQ(clStackBoundsAt(here).low, clMyStackBounds().low);
    EXPECT_TRUE(DeviceCommands::StackHasRoomForAChild());
    const uintptr_t guard = stack.low - 1;
    EXPECT_EQ(clStackBoundsAt(guard).low, 0u) << "an unwritable mapping holds no stack";
    EXPECT_EQ(clMappingAt(stack.low + 100).low, stack.low);
    EXPECT_EQ(clStackBoundsAt(16).low, 0u);

    // The kernel's answer and the mappings file agree, here and at the edges.
    static int writableGlobal = 0;
    const int heapValue = 0;
    const uintptr_t addresses[] = {stack.low,
                                   stack.low + 100,
                                   stack.high - 1,
                                   stack.high,
                                   guard,
                                   16,
                                   here,
                                   reinterpret_cast<uintptr_t>(&writableGlobal),
                                   reinterpret_cast<uintptr_t>(&heapValue),
                                   reinterpret_cast<uintptr_t>(&ChainLink),
                                   ~uintptr_t(0) - 4096};
    for (const uintptr_t address : addresses)
    {
        const ThreadStackBounds asked = clMappingAt(address);
        const ThreadStackBounds read = clMappingFromFile(address);
        EXPECT_EQ(asked.low, read.low) << std::hex << address;
        EXPECT_EQ(asked.high, read.high) << std::hex << address;
    }
    EXPECT_EQ(clMappingFromFile(stack.low + 100).low, stack.low);

    // A stack whose mapping goes on above it (no guard page there: merged with
    // a writable mapping above) is still judged by a thread stack's reserve:
    // the first links are let through.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t merged = size_t(256) << 20;
    char* big = static_cast<char*>(
        mmap(nullptr, merged + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    ASSERT_NE(big, MAP_FAILED);
    ASSERT_EQ(mprotect(big, page, PROT_NONE), 0);
    ChainOnForeignStack onMerged;
    onMerged.low = reinterpret_cast<uintptr_t>(big) + page;
    g_chain = &onMerged;
    ucontext_t mergedContext;
    ASSERT_EQ(getcontext(&mergedContext), 0);
    mergedContext.uc_stack.ss_sp = big + page;
    mergedContext.uc_stack.ss_size = size_t(2) << 20;
    mergedContext.uc_link = &g_returnContext;
    makecontext(&mergedContext, &RunChain, 0);
    ASSERT_EQ(swapcontext(&g_returnContext, &mergedContext), 0);
    g_chain = nullptr;
    munmap(big, merged + page);
    EXPECT_GE(onMerged.seen.high - onMerged.seen.low, merged);
    EXPECT_FALSE(onMerged.reachedTheBound);
    ASSERT_NE(onMerged.refusedAt, 0u);
    EXPECT_LT(onMerged.refusedAt - onMerged.low, size_t(1) << 20) << "refused by a thread stack's reserve";
    EXPECT_EQ(clMappingFromFile(reinterpret_cast<uintptr_t>(&ChainLink)).low, 0u) << "code is not writable";
    EXPECT_NE(clMappingFromFile(reinterpret_cast<uintptr_t>(&writableGlobal)).low, 0u);
}

// A task that waits at a barrier is suspended and its thread goes on with
// other tasks on a stack the scheduler switched to: a chain those tasks run
// is judged on that stack, and refused before its end.
TEST(DeviceEnqueueStack, AChainRunAfterATaskWasSuspendedIsJudgedOnTheStackTheThreadWentOnOn)
{
    ChainOnForeignStack chain;
    bool onItsOwnStack = true;
    bool resumed = false;
    tbb::task_arena arena(1);
    arena.execute([&] {
        tbb::task_group group;
        group.run([&] {
            tbb::task::suspend_point waiting{};
            group.run([&] {
                const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
                onItsOwnStack = clMyStackBounds().Holds(here);
                const ThreadStackBounds stack = clStackBoundsAt(here);
                chain.low = stack.low;
                if (stack.Holds(here))
                {
                    g_chain = &chain;
                    ChainLink(0);
                    g_chain = nullptr;
                }
                tbb::task::resume(waiting);
            });
            tbb::task::suspend([&](tbb::task::suspend_point point) { waiting = point; });
            resumed = true;
        });
        group.wait();
    });
    ASSERT_TRUE(resumed);
    ASSERT_FALSE(onItsOwnStack) << "the task did not run on the scheduler's own stack";
    ASSERT_NE(chain.low, 0u) << "no mapping holds that stack";
    EXPECT_FALSE(chain.reachedTheBound) << "every link was let through";
    EXPECT_NE(chain.refusedAt, 0u);
}
