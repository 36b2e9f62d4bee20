#include "ExecutionTestSupport.h"
#include "InFlightCount.h"

#include <condition_variable>
#include <functional>
#include <thread>
#include <vector>

namespace ExecutionTests
{
namespace
{

class CommandTest : public ExecutionFixture
{
protected:
    void SetUp() override
    {
        ExecutionFixture::SetUp();
        queue = CreateQueue(CL_QUEUE_PROFILING_ENABLE);
        ASSERT_NE(nullptr, queue);
    }
    cl_command_queue queue = nullptr;
};

TEST_F(CommandTest, DescriptorCarriesTypeIdOwnerBlockAndProfiling)
{
    cl_event event = nullptr;
    TestDeviceCommand* command = NewDeviceCommand(queue);
    ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 0, nullptr, &event, nullptr));
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    ASSERT_EQ(1u, sent.size());
    const cl_dev_cmd_desc& desc = *sent[0];
    EXPECT_EQ(command->GetDeviceCommandDescriptor(), &desc);
    EXPECT_EQ(CL_DEV_CMD_READ, desc.type);
    EXPECT_EQ(static_cast<cl_dev_cmd_id>(command->GetEventPtr()->GetId()), desc.id);
    EXPECT_EQ(static_cast<ICommandStatusTarget*>(command), desc.data);
    EXPECT_NE(nullptr, desc.params);
    EXPECT_EQ(32u, desc.param_size);
    EXPECT_TRUE(desc.profiling);
    EXPECT_EQ(nullptr, desc.device_agent_data);
    FakeAgent::CompleteOnThread(sent);
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

TEST_F(CommandTest, NeverSentDescriptorIsStillReleasedWithTheDevice)
{
    const int before = device->agent.releasedCommands.load();
    Command::Destroy(NewDeviceCommand(queue));
    EXPECT_EQ(before + 1, device->agent.releasedCommands.load());
}

TEST_F(CommandTest, StatusThreeChangesNothingAndCompletionRunsOnce)
{
    std::atomic<int> done{0};
    cl_event event = nullptr;
    TestDeviceCommand* command = NewDeviceCommand(queue);
    command->doneCounter = &done;
    ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 0, nullptr, &event, nullptr));
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    ASSERT_EQ(1u, sent.size());
    auto* target = static_cast<ICommandStatusTarget*>(sent[0]->data);
    SharedPtr<OclEvent> held = module->GetEventsManager()->GetEvent(event);
    const OclEventState before = held->GetEventState();
    target->NotifyCmdStatusChanged(3, 0, 5);
    EXPECT_EQ(before, held->GetEventState());

    target->NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, -5, 10);
    // A second completion (a failed dependency racing the device, or the
    // queue completing a command the device also reports) is ignored.
    target->NotifyCmdStatusChanged(CL_DEV_CMD_COMPLETE, 0, 20);
    EXPECT_EQ(1, done.load());
    EXPECT_EQ(-5, held->GetReturnCode());
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

/// A buffer whose locks answer scripted results.
class LockDouble : public GenericMemObject
{
public:
    LockDouble(const SharedPtr<Context>& context, cl_int result, SharedPtr<OclEvent> event = nullptr)
        : GenericMemObject(context, CL_MEM_OBJECT_BUFFER), m_result(result), m_event(event)
    {
    }
    cl_int LockOnDevice(SharedPtr<FissionableDevice>, MemObjUsage usage, MemObjUsage* granted,
                        SharedPtr<OclEvent>& event) override
    {
        ++locks;
        *granted = usage;
        event = m_event;
        return m_result;
    }
    cl_int UnLockOnDevice(SharedPtr<FissionableDevice>, MemObjUsage) override
    {
        ++unlocks;
        return CL_SUCCESS;
    }
    int locks = 0;
    int unlocks = 0;

private:
    cl_int m_result;
    SharedPtr<OclEvent> m_event;
};

TEST_F(CommandTest, AcquireMemoryObjectsCombinesLockResults)
{
    struct Case
    {
        std::vector<cl_int> results;
        cl_int expected;
    } cases[] = {
        {{0, 0}, 0},
        {{8, 0}, 8},
        {{8, -5, 8}, -5},
        {{0, -5, -30}, -5},
    };
    for (const Case& c : cases)
    {
        TestDeviceCommand* command = NewDeviceCommand(queue);
        std::vector<SharedPtr<LockDouble>> objects;
        for (cl_int result : c.results)
        {
            objects.emplace_back(new LockDouble(context, result));
            Command::AddToMemoryObjectArgList(command->m_MemOclObjects, objects.back().GetPtr(),
                                              MemoryObject::MEMOBJ_READ_WRITE);
        }
        EXPECT_EQ(c.expected, command->AcquireMemoryObjects(command->m_MemOclObjects));
        for (const auto& object : objects)
            EXPECT_EQ(1, object->locks);
        // Acquired once per execution: a second call locks nothing.
        EXPECT_EQ(CL_SUCCESS, command->AcquireMemoryObjects(command->m_MemOclObjects));
        for (const auto& object : objects)
            EXPECT_EQ(1, object->locks);
        command->RelinquishMemoryObjects(command->m_MemOclObjects);
        command->RelinquishMemoryObjects(command->m_MemOclObjects);
        for (const auto& object : objects)
            EXPECT_EQ(1, object->unlocks);
        Command::Destroy(command);
    }
}

TEST_F(CommandTest, LockWithAnEventMakesTheCommandWaitForIt)
{
    cl_event gate = NewUserEvent();
    SharedPtr<OclEvent> gateEvent = module->GetEventsManager()->GetEvent(gate);
    TestDeviceCommand* command = NewDeviceCommand(queue);
    SharedPtr<LockDouble> object(new LockDouble(context, CL_SUCCESS, gateEvent));
    Command::AddToMemoryObjectArgList(command->m_MemOclObjects, object.GetPtr(),
                                      MemoryObject::MEMOBJ_READ_ONLY);
    Command::AddToMemoryObjectArgList(command->m_MemOclObjects, nullptr,
                                      MemoryObject::MEMOBJ_READ_ONLY);
    EXPECT_EQ(CL_COMMAND_NOT_READY, command->AcquireMemoryObjects(command->m_MemOclObjects));
    EXPECT_EQ(EVT_WAITING, command->GetEventPtr()->GetEventState());
    IOCLDevMemoryObject* descriptor = nullptr;
    EXPECT_EQ(CL_SUCCESS, command->GetMemObjectDescriptor(nullptr, &descriptor));
    EXPECT_EQ(nullptr, descriptor);
    command->RelinquishMemoryObjects(command->m_MemOclObjects);
    Command::Destroy(command);
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(gate));
}

/// A command with host work before and after it.
class HostWorkCommand : public TestDeviceCommand
{
public:
    cl_int prefixResult = CL_SUCCESS;
    cl_int postfixResult = CL_SUCCESS;
    std::atomic<int> prefixRuns{0};
    std::atomic<int> postfixRuns{0};
    cl_int PrefixExecute() override
    {
        ++prefixRuns;
        return prefixResult;
    }
    cl_int PostfixExecute() override
    {
        ++postfixRuns;
        return postfixResult;
    }
};

class RuntimeCommandTest : public CommandTest
{
protected:
    /// Enqueues a prefix or postfix of a fresh related command; waits for it.
    cl_int RunHostWork(PrePostFixRuntimeCommand::Mode mode, cl_int hostResult,
                       HostWorkCommand** relatedOut = nullptr)
    {
        auto* related = new HostWorkCommand();
        related->AttachToCommandQueue(module->GetHostCommandQueue(queue));
        related->SetCommandType(CL_COMMAND_MAP_BUFFER);
        related->prefixResult = hostResult;
        related->postfixResult = hostResult;
        auto* fix = new PrePostFixRuntimeCommand(related, mode);
        fix->AttachToCommandQueue(module->GetHostCommandQueue(queue));
        EXPECT_EQ(CL_SUCCESS, fix->Init());
        cl_event event = nullptr;
        // The blocking call answers the command's failure; the queue keeps the
        // command all the same.
        const cl_int answered =
            Command::EnqueueOrDestroy(fix, CL_TRUE, 0, nullptr, &event, nullptr);
        SharedPtr<OclEvent> object = module->GetEventsManager()->GetEvent(event);
        EXPECT_TRUE(object->IsComplete());
        cl_int code = object->GetReturnCode();
        EXPECT_EQ(code, answered);
        if (relatedOut != nullptr)
            *relatedOut = related;
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
        // The related command is handed to the queue too, so that its event,
        // which the prefix or postfix shares, owns it.
        EXPECT_EQ(CL_SUCCESS, related->EnqueueSelf(CL_FALSE, 0, nullptr, nullptr, nullptr));
        FakeAgent::CompleteOnThread(device->agent.TakePending());
        return code;
    }
};

TEST_F(RuntimeCommandTest, PrefixRunsOnAFrameworkWorkerAndCompletesWithItsResult)
{
    EXPECT_EQ(CL_SUCCESS, RunHostWork(PrePostFixRuntimeCommand::PREFIX_MODE, CL_SUCCESS));
    EXPECT_EQ(CL_MAP_FAILURE, RunHostWork(PrePostFixRuntimeCommand::POSTFIX_MODE, CL_MAP_FAILURE));
}

TEST_F(RuntimeCommandTest, RefusedTaskListCompletesWithOutOfResources)
{
    auto saved = PrePostFixRuntimeCommand::s_submitTask;
    PrePostFixRuntimeCommand::s_submitTask = [](const SharedPtr<TaskExecutor::ITaskBase>&) {
        return false;
    };
    EXPECT_EQ(CL_OUT_OF_RESOURCES, RunHostWork(PrePostFixRuntimeCommand::PREFIX_MODE, 0));
    PrePostFixRuntimeCommand::s_submitTask = saved;
}

TEST_F(RuntimeCommandTest, CancelledTaskCompletesWithDeviceNotAvailable)
{
    auto saved = PrePostFixRuntimeCommand::s_submitTask;
    PrePostFixRuntimeCommand::s_submitTask = [](const SharedPtr<TaskExecutor::ITaskBase>& task) {
        task->Cancel();
        return true;
    };
    EXPECT_EQ(CL_DEVICE_NOT_AVAILABLE, RunHostWork(PrePostFixRuntimeCommand::POSTFIX_MODE, 0));
    PrePostFixRuntimeCommand::s_submitTask = saved;
}

TEST_F(RuntimeCommandTest, PostfixReportsItsRelatedTypeAndItsOwnName)
{
    auto* related = new HostWorkCommand();
    related->AttachToCommandQueue(module->GetHostCommandQueue(queue));
    related->SetCommandType(CL_COMMAND_MAP_BUFFER);
    {
        PrePostFixRuntimeCommand postfix(related, PrePostFixRuntimeCommand::POSTFIX_MODE);
        PrePostFixRuntimeCommand prefix(related, PrePostFixRuntimeCommand::PREFIX_MODE);
        EXPECT_EQ(CL_COMMAND_MAP_BUFFER, postfix.GetCommandType());
        EXPECT_STREQ("PostFixRuntimeCommand", postfix.GetCommandName());
        EXPECT_STREQ("PreFixRuntimeCommand", prefix.GetCommandName());
        EXPECT_EQ(0, postfix.GetExecutionType());
    }
    Command::Destroy(related);
}

TEST_F(RuntimeCommandTest, PostfixThatCouldNotBeEnqueuedFailsItsEventAfterTheMap)
{
    cl_event mapEvent = nullptr;
    auto* map = new HostWorkCommand();
    map->AttachToCommandQueue(module->GetHostCommandQueue(queue));
    map->SetCommandType(CL_COMMAND_MAP_BUFFER);
    ASSERT_EQ(CL_SUCCESS, map->EnqueueSelf(CL_FALSE, 0, nullptr, &mapEvent, nullptr));

    auto* postfix = new PrePostFixRuntimeCommand(map, PrePostFixRuntimeCommand::POSTFIX_MODE);
    postfix->AttachToCommandQueue(module->GetHostCommandQueue(queue));
    ASSERT_EQ(CL_SUCCESS, postfix->Init());
    cl_event postfixEvent = nullptr;
    ASSERT_EQ(CL_SUCCESS, postfix->ErrorEnqueue(&mapEvent, &postfixEvent, CL_OUT_OF_HOST_MEMORY));
    ASSERT_NE(nullptr, postfixEvent);
    SharedPtr<OclEvent> failing = module->GetEventsManager()->GetEvent(postfixEvent);
    EXPECT_FALSE(failing->IsComplete());

    FakeAgent::CompleteOnThread(device->agent.TakePending());
    EXPECT_TRUE(CompletedWith(mapEvent, CL_SUCCESS));
    EXPECT_TRUE(CompletedWith(postfixEvent, CL_OUT_OF_HOST_MEMORY));
    cl_command_type type = 0;
    EXPECT_EQ(CL_SUCCESS, module->GetEventInfo(postfixEvent, CL_EVENT_COMMAND_TYPE, sizeof(type),
                                               &type, nullptr));
    EXPECT_EQ(CL_COMMAND_MAP_BUFFER, type);
    failing.Reset();
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(postfixEvent));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(mapEvent));
}

TEST_F(CommandTest, CloneSharesTheEventUntilAttachedAndLeavesItToItsSource)
{
    auto* barrier = new BarrierCommand(false);
    barrier->AttachToCommandQueue(module->GetHostCommandQueue(queue));
    Command* copy = barrier->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(CL_COMMAND_BARRIER, copy->GetCommandType());
    EXPECT_EQ(barrier->GetEventPtr(), copy->GetEventPtr());
    Command::Destroy(copy);
    EXPECT_EQ(static_cast<IEventCommand*>(barrier), barrier->GetEventPtr()->GetCommand());

    cl_event event = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->GetHostCommandQueue(queue)->EnqueueRuntimeCommandWaitEvents(
                              IOclCommandQueueBase::RCT_BARRIER, barrier, 0, nullptr, &event,
                              nullptr));
    EXPECT_TRUE(CompletedWith(event, CL_SUCCESS));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

} // namespace
} // namespace ExecutionTests

// The count of commands in flight, which the library's teardown waits on.
namespace
{
using Zemyx::OpenCL::Framework::InFlightCount;

/// The slot counter of the count under test. Each thread learns which
/// counter its adds go to; every load (the waiter's alone) calls the test's
/// hook first.
struct SteppedCounter
{
    explicit SteppedCounter(uint64_t value) : value(value) {}
    void fetch_add(uint64_t n)
    {
        t_last = this;
        value.fetch_add(n);
    }
    uint64_t load() const
    {
        if (onLoad)
            (*onLoad)(this);
        return value.load();
    }
    std::atomic<uint64_t> value;
    static inline thread_local const SteppedCounter* t_last = nullptr;
    static inline std::function<void(const SteppedCounter*)>* onLoad = nullptr;
};

/// A thread that runs what it is given, in order.
class Runner
{
public:
    Runner() : m_thread([this] { Loop(); }) {}
    ~Runner()
    {
        Post([this] { m_stop = true; });
        m_thread.join();
    }
    /// Runs `work` on this thread; returns once it ran.
    void Run(std::function<void()> work)
    {
        std::atomic<bool> done{false};
        Post([&] {
            work();
            done = true;
        });
        while (!done)
            std::this_thread::yield();
    }
    /// Hands `work` to this thread and returns at once.
    void Post(std::function<void()> work)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_work.push_back(std::move(work));
        m_changed.notify_one();
    }

private:
    void Loop()
    {
        while (!m_stop)
        {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return !m_work.empty(); });
                work = std::move(m_work.front());
                m_work.erase(m_work.begin());
            }
            work();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::function<void()>> m_work;
    bool m_stop = false;
    std::thread m_thread;
};
} // namespace

// The waiter reads the slots one after another, so one reading's sum can be
// one short: a unit taken on a slot already read and given back on a slot
// read later (an application thread submits, a worker completes) cancels a
// unit still in flight. Threads X, T and G count on slots of their own, T's
// read before G's; X holds a unit throughout. As the waiter's first reading
// comes to G's slot, T takes a unit and G gives it back. The waiter must
// still wait for X.
TEST(InFlightCount, AUnitMovingBetweenSlotsDuringAReadingHidesNoOther)
{
    InFlightCount<SteppedCounter> count;
    Runner x, t, g;
    // Each thread counts once to learn its slot's counters (a unit taken
    // and given back).
    const SteppedCounter* taken[2] = {nullptr, nullptr};
    const SteppedCounter* given[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i)
        (i == 0 ? t : g).Run([&] {
            count.Add();
            taken[i] = SteppedCounter::t_last;
            count.Remove();
            given[i] = SteppedCounter::t_last;
        });
    ASSERT_NE(taken[0], taken[1]) << "T and G share a slot";
    // The slots are read in the order of their addresses.
    const int first = taken[0] < taken[1] ? 0 : 1;
    Runner* taker = first == 0 ? &t : &g;
    Runner* giver = first == 0 ? &g : &t;
    const SteppedCounter* giverGiven = given[1 - first];
    x.Run([&] { count.Add(); });

    std::atomic<bool> moved{false};
    std::atomic<int> loads{0};
    std::function<void(const SteppedCounter*)> hook = [&](const SteppedCounter* counter) {
        loads.fetch_add(1);
        if (counter != giverGiven || moved.exchange(true))
            return;
        taker->Run([&] { count.Add(); });
        // The giver then waits for the waiter's mutex to notify it; its
        // unit is back before that.
        const uint64_t before = giverGiven->value.load();
        giver->Post([&] { count.Remove(); });
        while (giverGiven->value.load() == before)
            std::this_thread::yield();
    };
    SteppedCounter::onLoad = &hook;
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        count.WaitUntilAtMost(0, std::chrono::seconds(60));
        returned = true;
    });
    // A waiter that is not misled reads twice more, finds a unit in flight
    // and sleeps; one misled returns at once.
    const int kLoadsPerReading = 2 * 64;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!returned && loads.load() < 3 * kLoadsPerReading && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(moved.load()) << "the case was not reached";
    EXPECT_FALSE(returned.load()) << "the waiter took a reading one short for the count while X's unit was in flight";
    x.Run([&] { count.Remove(); });
    waiter.join();
    SteppedCounter::onLoad = nullptr;
    EXPECT_TRUE(returned.load());
}
