/*
 * Runs commands and task sets through the dispatcher and checks status reports, task state, thread
 * entries and pinning. Test factories put a ReportingCommand behind fill-buffer descriptors; it
 * reports start and end through the dispatcher, and the tests read the reports from FakeCallbacks.
 * A descriptor's device_agent_data holds a reference to its task, which the test must give up when
 * it is done. Work on ordinary lists runs on workers or on a thread that waits for the list, so
 * tests that have no list to wait on need a worker and poll.
 */
#include "InPlaceTaskList.h"
#include "TaskDispatcher.h"
#include "TaskDoubles.h"
#include "TestDoubles.h"

#include "CPUDevice.h"
#include "SystemInfo.h"
#include "ThreadUtils.h"

#include <oneapi/tbb/global_control.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::CPUDevice;
using namespace Zemyx::OpenCL::TaskExecutor;
using namespace CPUDeviceTests;
using Utils::SharedPtr;

namespace
{

/// Records which threads asked to be pinned.
class RecordingObserver : public IAffinityChangeObserver
{
public:
    // Threads may enter at the same time, so the set and the count change under one lock.
    void NotifyAffinity(int threadId, uint32_t, bool, bool) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        threads.insert(threadId);
        ++calls;
    }
    bool IsPinMasterAllowed() const override { return false; }
    std::set<int> Threads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return threads;
    }

    std::set<int> threads;
    int calls = 0;

private:
    std::mutex m_mutex;
};

/// A command that reports completion when it runs.
class ReportingCommand : public TaskExecutorDoubles::TaskDouble
{
public:
    // Both pointers are borrowed: the dispatcher and the descriptor must outlive the command,
    // which reports through them when it runs or is cancelled.
    ReportingCommand(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd) : m_dispatcher(dispatcher), m_cmd(cmd) {}
    const char* GetTypeName() const override { return "ReportingCommand"; }
    bool IsCompleted() const override { return m_done.load(); }
    void Cancel() override { m_dispatcher->NotifyCommandStatusChange(m_cmd, 0, CL_DEV_COMMAND_CANCELLED); }
    bool Execute() override
    {
        m_dispatcher->NotifyCommandStatusChange(m_cmd, 1, 0);
        m_dispatcher->NotifyCommandStatusChange(m_cmd, 0, 0);
        // Done only after the last report: a test that waits for this may
        // destroy the dispatcher and its callbacks at once.
        m_done = true;
        return true;
    }

private:
    TaskDispatcher* m_dispatcher;
    cl_dev_cmd_desc* m_cmd;
    std::atomic<bool> m_done{false};
};

cl_dev_err_code ReportingFactory(TaskDispatcher* dispatcher, cl_dev_cmd_desc* cmd, SharedPtr<ITaskBase>& task,
                                 const SharedPtr<ITaskList>&)
{
    task = new ReportingCommand(dispatcher, cmd);
    return CL_DEV_SUCCESS;
}

// Returns an error and leaves task empty. The completion report then carries CL_DEV_ERROR_FAIL,
// not the out-of-memory code returned here, as FailingFactoryReportsInListOrder expects.
cl_dev_err_code FailingFactory(TaskDispatcher*, cl_dev_cmd_desc*, SharedPtr<ITaskBase>&,
                               const SharedPtr<ITaskList>&)
{
    return CL_DEV_OUT_OF_MEMORY;
}

/// The device's factories with fill-buffer commands reporting and fill-image
/// commands failing.
TaskDispatcher::CommandFactories ReportingFactories()
{
    TaskDispatcher::CommandFactories factories = TaskDispatcher::DeviceCommandFactories();
    factories[CL_DEV_CMD_FILL_BUFFER] = &ReportingFactory;
    factories[CL_DEV_CMD_FILL_IMAGE] = &FailingFactory;
    return factories;
}

// Gives up the reference that the descriptor holds and, if that brings the count to zero, also
// runs Cleanup. Clearing the field makes a second call do nothing, as does a descriptor that never
// got a task.
void DropTask(cl_dev_cmd_desc& cmd)
{
    if (auto* task = static_cast<ITaskBase*>(cmd.device_agent_data))
        if (task->DecRefCnt() == 0)
            task->Cleanup(false);
    cmd.device_agent_data = nullptr;
}

/// Records every thread that enters the dispatcher's devices.
class ObservedDispatcher : public TaskDispatcher
{
public:
    using TaskDispatcher::TaskDispatcher;
    ~ObservedDispatcher() override
    {
        // Callbacks must not reach this part of the object once it goes.
        if (GetRootDevice())
            GetRootDevice()->SetObserver(nullptr);
        // Stopping waits for callbacks in flight inside TBB, where the sanitizer
        // cannot see it; the callbacks' lock shows the ordering.
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    // The id is stored before the base class does its own entry work, so a thread that has
    // finished entering is already on record.
    void* OnThreadEntry(bool firstTime) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entered.insert(clMyThreadId());
        return TaskDispatcher::OnThreadEntry(firstTime);
    }
    // No member of this class changes here; the lock orders the exit against the destructor's last
    // step, which takes the same lock.
    void OnThreadExit(void* value) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        TaskDispatcher::OnThreadExit(value);
    }
    std::set<int> Entered()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entered;
    }

private:
    std::mutex m_mutex;
    std::set<int> m_entered;
};

// Gives each test a started dispatcher with the test factories. The dispatcher gets raw pointers
// to the callbacks, log and observer, so these members are declared before it and outlive it.
class DispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dispatcher = std::make_unique<ObservedDispatcher>(0, &m_callbacks, nullptr, nullptr, &m_log, nullptr,
                                                            &m_observer, ReportingFactories());
        const uint64_t start = Utils::HostTime();
        ASSERT_EQ(m_dispatcher->init(), CL_DEV_SUCCESS);
        m_initNanos = Utils::HostTime() - start;
    }
    void TearDown() override
    {
        // Destroying the dispatcher first lets it release its log clients; the two counts must
        // agree only after that.
        m_dispatcher.reset();
        EXPECT_EQ(m_log.released.size(), m_log.created.size());
    }

    FakeCallbacks m_callbacks;
    FakeLog m_log;
    RecordingObserver m_observer;
    std::unique_ptr<ObservedDispatcher> m_dispatcher;
    uint64_t m_initNanos = 0;
};

TEST_F(DispatcherTest, InitReturnsAfterEveryWorkerEntered)
{
    const std::set<int> entered = m_dispatcher->Entered();
    const unsigned workers = m_dispatcher->GetNumThreads();
    ASSERT_GE(workers, 1u);
    // Every slot of the pool, the joining application thread included, was
    // taken by a thread that entered before init returned, unless the pinning
    // barrier gave up (after 8 ms per thread, which a busy machine may take to
    // bring the workers): only an init that returned sooner proves it.
    if (m_initNanos < uint64_t(workers) * 8000000u)
    {
        // With 4 workers the limit is 32,000,000 ns, or 32 ms. It is computed in 64 bits because a
        // 32-bit product would wrap from 537 workers on.
        EXPECT_GE(entered.size(), workers);
    }
    // Masters are never pinned while the master flag is clear.
    EXPECT_EQ(m_observer.Threads().count(clMyThreadId()), 0u);
    EXPECT_EQ(m_log.created, std::vector<std::string>{"CPU Device: TaskDispatcher"});
}

// Two of the four commands get no task: one has a failing factory, and type 42 is expected to fail
// the same way. Their completions must still arrive between those of the commands around them, in
// the order of the array.
TEST_F(DispatcherTest, FailingFactoryReportsInListOrder)
{
    cl_dev_cmd_desc first{}, failing{}, outside{}, last{};
    first.type = CL_DEV_CMD_FILL_BUFFER;
    first.id = 1;
    failing.type = CL_DEV_CMD_FILL_IMAGE;
    failing.id = 2;
    failing.profiling = true;
    outside.type = static_cast<cl_dev_cmd_type>(42);
    outside.id = 3;
    last.type = CL_DEV_CMD_FILL_BUFFER;
    last.id = 4;
    last.profiling = true;
    cl_dev_cmd_desc* cmds[] = {&first, &failing, &outside, &last};

    SharedPtr<ITaskList> list;
    ASSERT_EQ(m_dispatcher->createCommandList(0, nullptr, &list), CL_DEV_SUCCESS);
    const uint64_t before = Utils::HostTime();
    ASSERT_EQ(m_dispatcher->commandListExecute(list, cmds, 4), CL_DEV_SUCCESS);
    EXPECT_NE(first.device_agent_data, nullptr);
    EXPECT_EQ(failing.device_agent_data, nullptr);
    EXPECT_EQ(outside.device_agent_data, nullptr);
    list->Flush();
    list->WaitForCompletion(nullptr);
    const uint64_t after = Utils::HostTime();

    std::vector<StatusReport> completions;
    for (const StatusReport& report : m_callbacks.Reports())
        if (report.status == 0)
            completions.push_back(report);
    ASSERT_EQ(completions.size(), 4u);
    const cl_int errors[4] = {0, CL_DEV_ERROR_FAIL, CL_DEV_ERROR_FAIL, 0};
    for (size_t i = 0; i < 4; ++i)
    {
        // Ids run from 1 to 4 in list order, so index 2 must hold id 3, the command with type 42.
        EXPECT_EQ(completions[i].id, i + 1);
        EXPECT_EQ(completions[i].error, errors[i]) << i;
    }
    // Without profiling the report carries time 0. With profiling even a command that never got a
    // task is given a host time, here between before and after.
    EXPECT_EQ(completions[0].time, 0u);
    EXPECT_GE(completions[1].time, before);
    EXPECT_LE(completions[1].time, after);
    EXPECT_GE(completions[3].time, before);
    DropTask(first);
    DropTask(last);
}

// With an empty list pointer the dispatcher runs the command on a list of its own, which the test
// never sees. It therefore cannot flush or wait, and polls the task instead.
TEST_F(DispatcherTest, ExecuteWithoutAListUsesAFreshOne)
{
    cl_dev_cmd_desc cmd{};
    cmd.type = CL_DEV_CMD_FILL_BUFFER;
    cl_dev_cmd_desc* cmds[] = {&cmd};
    if (!ExecutorHasWorkers())
        GTEST_SKIP() << "needs a worker to run the fresh list, which nobody waits for";
    ASSERT_EQ(m_dispatcher->commandListExecute(SharedPtr<ITaskList>(), cmds, 1), CL_DEV_SUCCESS);
    // The descriptor's reference keeps the task valid after it has run, so this raw pointer can be
    // polled until DropTask.
    auto* task = static_cast<ITaskBase*>(cmd.device_agent_data);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(WaitFor([&] { return task->IsCompleted(); }));
    DropTask(cmd);
}

// The framework replaces the default list while kernels ask for it: every
// answer is a list that stays alive for its asker.
TEST_F(DispatcherTest, DefaultListIsReplacedWhileReadersUseIt)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop.load())
            {
                SharedPtr<ITaskList> list = m_dispatcher->GetDefaultQueue();
                if (list)
                {
                    EXPECT_GE(list->GetDeviceConcurency(), 1u);
                }
            }
        });
    for (int round = 0; round < 200; ++round)
    {
        SharedPtr<ITaskList> list;
        // Both ways of installing a default take turns: odd rounds let createCommandList do it
        // through the flag, even rounds make a plain list and set it by hand. The 200 rounds give
        // 100 of each.
        const cl_dev_cmd_list_props props = round % 2 ? CL_DEV_LIST_DEFAULT_QUEUE : cl_dev_cmd_list_props(0);
        ASSERT_EQ(m_dispatcher->createCommandList(props, nullptr, &list), CL_DEV_SUCCESS);
        if (round % 2 == 0)
            m_dispatcher->SetDefaultCommandList(list);
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(m_dispatcher->SetDefaultCommandList(SharedPtr<ITaskList>()), CL_DEV_SUCCESS);
    EXPECT_FALSE(m_dispatcher->GetDefaultQueue());
}

// When both flags are given, in-place wins: the new list is returned but not installed, and the
// earlier default stays.
TEST_F(DispatcherTest, InPlaceListKeepsTheDefault)
{
    SharedPtr<ITaskList> defaultList;
    ASSERT_EQ(m_dispatcher->createCommandList(CL_DEV_LIST_DEFAULT_QUEUE, nullptr, &defaultList), CL_DEV_SUCCESS);
    EXPECT_EQ(m_dispatcher->GetDefaultQueue().GetPtr(), defaultList.GetPtr());
    SharedPtr<ITaskList> inPlace;
    ASSERT_EQ(m_dispatcher->createCommandList(CL_DEV_LIST_IN_PLACE | CL_DEV_LIST_DEFAULT_QUEUE, nullptr, &inPlace),
              CL_DEV_SUCCESS);
    EXPECT_STREQ(inPlace->GetTypeName(), "InPlaceTaskList");
    EXPECT_EQ(m_dispatcher->GetDefaultQueue().GetPtr(), defaultList.GetPtr());

    // Tasks run on the enqueuing thread at once.
    cl_dev_cmd_desc cmd{};
    cmd.type = CL_DEV_CMD_FILL_BUFFER;
    cl_dev_cmd_desc* cmds[] = {&cmd};
    ASSERT_EQ(m_dispatcher->commandListExecute(inPlace, cmds, 1), CL_DEV_SUCCESS);
    EXPECT_TRUE(static_cast<ITaskBase*>(cmd.device_agent_data)->IsCompleted());
    DropTask(cmd);
    EXPECT_EQ(m_dispatcher->SetDefaultCommandList(SharedPtr<ITaskList>()), CL_DEV_SUCCESS);
}

/// A task set that can refuse to start.
class CountingTaskSet : public TaskExecutorDoubles::TaskSetDouble
{
public:
    explicit CountingTaskSet(int initResult) : m_initResult(initResult) {}
    const char* GetTypeName() const override { return "CountingTaskSet"; }
    bool IsCompleted() const override { return true; }
    // Counts calls and frees nothing, so the counters stay readable after the list has released
    // the set.
    long Release() override { return ++releases; }
    // Describes a grid of 3 by 2, which makes 6 iterations. The region is filled in even for a
    // refusal, so zero iterations then shows that the list obeyed the result and did not just find
    // an empty range.
    int Init(size_t region[], unsigned int& dims, size_t) override
    {
        region[0] = 3;
        region[1] = 2;
        dims = 2;
        return m_initResult;
    }
    bool ExecuteIteration(size_t, size_t, size_t, void*) override
    {
        ++iterations;
        return true;
    }
    bool Finish(FINISH_REASON reason) override
    {
        finishes.push_back(reason);
        return true;
    }

    int iterations = 0;
    long releases = 0;
    std::vector<FINISH_REASON> finishes;

private:
    int m_initResult;
};

TEST(InPlaceTaskList, RunsTaskSetsOnTheCallingThread)
{
    InPlaceTaskList list(SharedPtr<IThreadLibTaskGroup>(), true);
    SharedPtr<CountingTaskSet> ok(new CountingTaskSet(0));
    list.Enqueue(ok);
    EXPECT_EQ(ok->iterations, 6);
    EXPECT_EQ(ok->finishes, std::vector<FINISH_REASON>{FINISH_COMPLETED});
    EXPECT_EQ(ok->releases, 1);

    // The result -1 makes Init refuse. Finish and Release are still due once each, so that a
    // refused set learns its end and is let go.
    SharedPtr<CountingTaskSet> refusing(new CountingTaskSet(-1));
    list.Enqueue(refusing);
    EXPECT_EQ(refusing->iterations, 0);
    EXPECT_EQ(refusing->finishes, std::vector<FINISH_REASON>{FINISH_INIT_FAILED});
    EXPECT_EQ(refusing->releases, 1);
    EXPECT_EQ(list.WaitForCompletion(nullptr), TE_WAIT_COMPLETED);
    EXPECT_EQ(list.GetDeviceConcurency(), 1u);
    EXPECT_FALSE(list.DoesSupportDeviceSideCommandEnqueue());
}

TEST(Scheduling, PreferredSchedulingFromTheEnvironment)
{
    // A null string stands for an unset variable. The results are 0 for dynamic, 1 for affinity
    // and 2 for static; unset or invalid values give 0. SYCL_CPU_SCHEDULE wins when both are set,
    // so affinity with the alias static gives 1. Case matters: Static is rejected with a warning.
    struct Case
    {
        const char* sycl;
        const char* alias;
        int expected;
        bool warns;
    } cases[] = {
        {nullptr, nullptr, 0, false}, {"static", nullptr, 2, false}, {"dynamic", nullptr, 0, false},
        {"affinity", "static", 1, false}, {nullptr, "static", 2, false}, {"Static", nullptr, 0, true},
        {"guided", nullptr, 0, true},
    };
    for (const Case& c : cases)
    {
        // Each case sets or removes both variables, so nothing carries over from the case before.
        c.sycl ? setenv("SYCL_CPU_SCHEDULE", c.sycl, 1) : unsetenv("SYCL_CPU_SCHEDULE");
        c.alias ? setenv("MORVA_CPU_SCHEDULE", c.alias, 1) : unsetenv("MORVA_CPU_SCHEDULE");
        testing::internal::CaptureStderr();
        EXPECT_EQ(TaskDispatcher::getPreferredScheduling(), c.expected) << (c.sycl ? c.sycl : "-");
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.warns ? "SYCL CPU RT Warning: SYCL_CPU_SCHEDULE: Value is invalid; ignored. "
                                 "Valid values are dynamic, affinity and static.\n"
                               : "")
            << (c.sycl ? c.sycl : "-");
    }
    // Later tests in this process may create dispatchers too and must not see a value left from
    // here.
    unsetenv("SYCL_CPU_SCHEDULE");
    unsetenv("MORVA_CPU_SCHEDULE");
}

TEST(DispatcherStartUp, ComesUpWithTheSchedulerCappedAtOneThread)
{
    // The cap holds as long as this object lives, so it is made before the dispatcher. With one
    // thread allowed, init cannot count on a worker to enter and has to return all the same.
    tbb::global_control cap(tbb::global_control::max_allowed_parallelism, 1);
    FakeCallbacks callbacks;
    RecordingObserver observer;
    TaskDispatcher dispatcher(0, &callbacks, nullptr, nullptr, nullptr, nullptr, &observer,
                              ReportingFactories());
    ASSERT_EQ(dispatcher.init(), CL_DEV_SUCCESS);
    SharedPtr<ITaskList> list;
    ASSERT_EQ(dispatcher.createCommandList(0, nullptr, &list), CL_DEV_SUCCESS);
    cl_dev_cmd_desc cmd{};
    cmd.type = CL_DEV_CMD_FILL_BUFFER;
    cl_dev_cmd_desc* cmds[] = {&cmd};
    ASSERT_EQ(dispatcher.commandListExecute(list, cmds, 1), CL_DEV_SUCCESS);
    list->Flush();
    list->WaitForCompletion(nullptr);
    EXPECT_TRUE(static_cast<ITaskBase*>(cmd.device_agent_data)->IsCompleted());
    DropTask(cmd);
}

// A null list sends the command to the device's default list. The test has no handle to flush or
// wait on, so both commands must be flushed by the device and finished by workers; the second call
// has to work after the first has already used the list.
TEST(DeviceDispatch, DefaultListIsMadeOnceAndFlushed)
{
    if (!ExecutorHasWorkers())
        GTEST_SKIP() << "needs a worker to run the default list, which nobody waits for";
    ResetBackendDouble();
    FakeCallbacks callbacks;
    IOCLDeviceAgent* device = nullptr;
    ASSERT_EQ(clDevCreateDeviceInstance(0, &callbacks, nullptr, &device), CL_DEV_SUCCESS);
    cl_dev_cmd_param_native params{};
    // A lambda without captures converts to a plain function pointer. Both commands share this
    // struct, so it has to live until they are done.
    params.func_ptr = [](void*) {};
    cl_dev_cmd_desc a{}, b{};
    a.type = b.type = CL_DEV_CMD_EXEC_NATIVE;
    a.params = b.params = &params;
    cl_dev_cmd_desc* first[] = {&a};
    cl_dev_cmd_desc* second[] = {&b};
    ASSERT_EQ(device->clDevCommandListExecute(nullptr, first, 1), CL_DEV_SUCCESS);
    ASSERT_EQ(device->clDevCommandListExecute(nullptr, second, 1), CL_DEV_SUCCESS);
    WaitFor([&] {
        return static_cast<ITaskBase*>(b.device_agent_data)->IsCompleted() &&
               static_cast<ITaskBase*>(a.device_agent_data)->IsCompleted();
    });
    EXPECT_TRUE(static_cast<ITaskBase*>(a.device_agent_data)->IsCompleted());
    EXPECT_TRUE(static_cast<ITaskBase*>(b.device_agent_data)->IsCompleted());
    EXPECT_EQ(device->clDevReleaseCommand(&a), CL_DEV_SUCCESS);
    EXPECT_EQ(device->clDevReleaseCommand(&b), CL_DEV_SUCCESS);
    EXPECT_EQ(a.device_agent_data, nullptr);
    device->clDevCloseDevice();
}

} // namespace

namespace
{

/// Records, for every group, the running thread's position and affinity.
class AffinityProbe : public TaskExecutorDoubles::TaskSetDouble
{
public:
    struct Sample
    {
        int thread;
        unsigned position;
        bool master;
        cpu_set_t mask;
    };
    AffinityProbe(ITaskExecutor* executor, size_t groups)
        : TaskSetDouble(groups), m_executor(executor)
    {
    }
    const char* GetTypeName() const override { return "AffinityProbe"; }
    bool IsCompleted() const override { return true; }
    bool ExecuteIteration(size_t, size_t, size_t, void*) override
    {
        Sample sample{clMyThreadId(), m_executor->GetPosition(0), m_executor->IsMaster(), {}};
        CPU_ZERO(&sample.mask);
        // A pid of 0 means the calling thread, so the mask is that of the thread running this
        // group.
        sched_getaffinity(0, sizeof(sample.mask), &sample.mask);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            samples.push_back(sample);
        }
        return true;
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return samples.size();
    }

    // Workers append under the lock; the test reads the vector directly once all 64 groups are in
    // and the list has been waited for.
    std::vector<Sample> samples;

private:
    ITaskExecutor* m_executor;
    std::mutex m_mutex;
};

/// Needs a process whose executor threads are new: its own ctest entry.
TEST(PinningVariant, WorkersRunOnTheProcessorOfTheirPosition)
{
    if (!std::getenv("ZEMYX_TEST_FRESH_PROCESS"))
        GTEST_SKIP() << "runs in its own process";
    if (!ExecutorHasWorkers())
        GTEST_SKIP() << "needs workers to pin";
    ResetBackendDouble();
    FakeCallbacks callbacks;
    IOCLDeviceAgent* device = nullptr;
    ASSERT_EQ(clDevCreateDeviceInstance(0, &callbacks, nullptr, &device), CL_DEV_SUCCESS);
    const cl_uint* map = nullptr;
    size_t units = 0;
    device->clDevGetComputeUnitMap(&map, &units);
    auto* cpu = static_cast<Zemyx::OpenCL::CPUDevice::CPUDevice*>(device);
    TaskDispatcher* dispatcher = cpu->GetTaskDispatcher();
    const cl_uint master = cpu->GetMasterCpuId();

    SharedPtr<AffinityProbe> probe(new AffinityProbe(dispatcher->GetTaskExecutor(), 64));
    SharedPtr<ITaskList> list;
    ASSERT_EQ(dispatcher->createCommandList(0, nullptr, &list), CL_DEV_SUCCESS);
    list->Enqueue(probe);
    list->Flush();
    // Leave the work to the workers: a waiting application thread would join
    // the list and might run every group itself.
    EXPECT_TRUE(WaitFor([&] { return probe->Count() == 64; }));
    list->WaitForCompletion(nullptr);

    int checked = 0, workerSamples = 0;
    for (const AffinityProbe::Sample& sample : probe->samples)
    {
        // Samples from masters are left out, and so are positions past the end of the map, which
        // have no processor to compare with and would index out of range.
        if (sample.master || sample.position >= units)
            continue;
        ++workerSamples;
        if (map[sample.position] == master)
            continue;
        // At position 3 with map[3] equal to 5, for example, the mask must hold processor 5 and no
        // other.
        EXPECT_EQ(CPU_COUNT(&sample.mask), 1) << "position " << sample.position;
        EXPECT_TRUE(CPU_ISSET(map[sample.position], &sample.mask)) << "position " << sample.position;
        EXPECT_EQ(cpu->GetComputeUnitOfThread(sample.thread), static_cast<int>(sample.position));
        ++checked;
    }
    // Only samples from a worker whose unit is the master's processor go
    // unchecked.
    if (checked == 0)
    {
        // With no sample checked, the loop above has proved nothing. That is accepted only if each
        // worker sample came from the unit on the master's processor.
        for (const AffinityProbe::Sample& sample : probe->samples)
        {
            if (!sample.master && sample.position < units)
            {
                EXPECT_EQ(map[sample.position], master);
            }
        }
    }
    // Without this, a run in which no worker took a group would pass with nothing examined.
    EXPECT_GT(workerSamples, 0);
    // The list was made by the device's dispatcher, so this reference goes before the device is
    // closed.
    list.Reset();
    device->clDevCloseDevice();
}

} // namespace
