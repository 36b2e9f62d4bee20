/*
 * Drives an in-order queue over a fake device agent and checks when commands leave the queue, in
 * what order, and how failures reach events and the context. Device commands sent by the queue
 * wait in the agent until a test takes them with TakePending and finishes them through
 * CompleteOnThread, so the test picks the moment, the order and the result. User events serve as
 * gates that hold commands back. Scripted results make a command's own execution answer something
 * other than a normal send. Commands must be enqueued before their gate is set, or there is no
 * waiting left to observe.
 */
#include "ExecutionTestSupport.h"

#include "FrameworkUserLogger.h"

namespace ExecutionTests
{
namespace
{

class InOrderQueueTest : public ExecutionFixture
{
protected:
    void SetUp() override
    {
        ExecutionFixture::SetUp();
        queue = CreateQueue();
        ASSERT_NE(nullptr, queue);
    }

    /// Enqueues a device command; its event is returned when asked for.
    TestDeviceCommand* EnqueueDevice(cl_uint count = 0, const cl_event* list = nullptr,
                                     cl_event* event = nullptr)
    {
        TestDeviceCommand* command = NewDeviceCommand(queue);
        // A non-fatal check, since the fatal ones return without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, count, list, event, nullptr));
        return command;
    }

    cl_command_queue queue = nullptr;
};

// Records where and with what status an event callback ran. The object must stay alive until the
// callback has been called.
struct CompletionThread
{
    std::atomic<bool> called{false};
    std::thread::id thread;
    cl_int status = 99;

    // Static because the API takes a plain function pointer; the object comes back through the
    // user data argument.
    static void CL_CALLBACK Record(cl_event, cl_int status, void* self)
    {
        auto* record = static_cast<CompletionThread*>(self);
        record->thread = std::this_thread::get_id();
        record->status = status;
        // Set last: a reader that sees true in this atomic also sees the thread and status stored
        // before it, which are plain fields.
        record->called = true;
    }
};

TEST_F(InOrderQueueTest, ReadyCommandsGoOutInOnePassAndTheMarkerWaitsForBoth)
{
    cl_event user = NewUserEvent();
    cl_event a = nullptr;
    cl_event b = nullptr;
    cl_event m = nullptr;
    // A is held by the user event while B has no wait list, so only the order of the queue can
    // keep B back.
    EnqueueDevice(1, &user, &a);
    EnqueueDevice(0, nullptr, &b);
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMarker(queue, &m, nullptr));
    CompletionThread markerDone;
    ASSERT_EQ(CL_SUCCESS, module->SetEventCallback(m, CL_COMPLETE, &CompletionThread::Record,
                                                   &markerDone));
    // B is ready but stays behind A.
    EXPECT_EQ(0u, device->agent.PendingCount());

    // Taken as a baseline because the enqueues above may already have flushed the agent.
    const int flushesBefore = device->agent.flushes.load();
    // Setting the status drains the queue before the call returns, so the sent commands can be
    // taken at once without waiting.
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_COMPLETE));
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(1, device->agent.flushes.load() - flushesBefore);
    EXPECT_EQ(CL_SUBMITTED, ExecutionStatus(m));

    // B finishes first, against the order of sending. The marker must still wait, because A is
    // outstanding.
    FakeAgent::CompleteOnThread({sent[1]});
    EXPECT_EQ(CL_COMPLETE, ExecutionStatus(b));
    EXPECT_NE(CL_COMPLETE, ExecutionStatus(m));
    std::thread::id last = FakeAgent::CompleteOnThread({sent[0]});
    EXPECT_EQ(CL_COMPLETE, ExecutionStatus(a));
    ASSERT_TRUE(markerDone.called.load());
    EXPECT_EQ(CL_COMPLETE, markerDone.status);
    // The marker's callback ran on the thread that completed A: the last completion finishes the
    // marker itself, with no hand-over to another thread.
    EXPECT_EQ(last, markerDone.thread);
    for (cl_event event : {user, a, b, m})
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

TEST_F(InOrderQueueTest, NothingToDoOnTheDeviceBecomesAMarkerBehindTheRunningCommand)
{
    cl_event first = nullptr;
    cl_event second = nullptr;
    EnqueueDevice(0, nullptr, &first);
    TestDeviceCommand* read = NewDeviceCommand(queue);
    // The command's first execution answers that it has no device work, which turns it into a
    // marker in its place in the queue.
    read->scriptedResults = {CL_COMMAND_BECOMES_MARKER};
    ASSERT_EQ(CL_SUCCESS, read->EnqueueSelf(CL_FALSE, 0, nullptr, &second, nullptr));

    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    ASSERT_EQ(1u, sent.size());
    // The converted command counts as submitted but cannot complete yet, since the command ahead
    // of it is still on the device.
    EXPECT_EQ(CL_SUBMITTED, ExecutionStatus(second));
    cl_command_type type = 0;
    EXPECT_EQ(CL_SUCCESS, module->GetEventInfo(second, CL_EVENT_COMMAND_TYPE, sizeof(type), &type,
                                               nullptr));
    EXPECT_EQ(CL_COMMAND_MARKER, type);

    FakeAgent::CompleteOnThread(sent);
    EXPECT_EQ(CL_COMPLETE, ExecutionStatus(second));
    // Turning into a marker must not execute the command a second time.
    EXPECT_EQ(1, read->executeCount.load());
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(first));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(second));
}

TEST_F(InOrderQueueTest, NotReadyStaysAtTheFrontAndIsRetried)
{
    cl_event gate = NewUserEvent();
    cl_event event = nullptr;
    TestDeviceCommand* command = NewDeviceCommand(queue);
    command->scriptedResults = {CL_COMMAND_NOT_READY};
    // The gate is not in the wait list, whose count is 0. The command therefore reaches the front
    // and executes once, and only then does this dependency hold it.
    command->dependencyWith8 = module->GetEventsManager()->GetEvent(gate);
    ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 0, nullptr, &event, nullptr));
    cl_event behind = nullptr;
    EnqueueDevice(0, nullptr, &behind);

    EXPECT_EQ(1, command->executeCount.load());
    EXPECT_EQ(0u, device->agent.PendingCount());
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(gate, CL_COMPLETE));
    // Opening the gate retries the command within the same call. The single scripted answer is
    // used up, so the second execution goes to the device.
    EXPECT_EQ(2, command->executeCount.load());
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    ASSERT_EQ(2u, sent.size());
    // The retried command kept its place ahead of the one enqueued after it.
    EXPECT_EQ(command->GetDeviceCommandDescriptor(), sent[0]);
    FakeAgent::CompleteOnThread(sent);
    for (cl_event e : {gate, event, behind})
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(e));
}

TEST_F(InOrderQueueTest, NotReadyCommandWhoseDependencyFailsFreesNoExtraSlot)
{
    // The command went to the device once, gave its slot back with "not
    // ready", then failed through the dependency it waited for: its
    // completion has no slot left to give back.
    cl_event gate = NewUserEvent();
    cl_event failed = nullptr;
    TestDeviceCommand* command = NewDeviceCommand(queue);
    command->scriptedResults = {CL_COMMAND_NOT_READY};
    command->dependencyWith8 = module->GetEventsManager()->GetEvent(gate);
    ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 0, nullptr, &failed, nullptr));
    // The gate fails with -5, but the command that depended on it ends with the wait-list error,
    // not with the gate's own code.
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(gate, -5));
    EXPECT_TRUE(CompletedWith(failed, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));

    cl_event behind = nullptr;
    cl_event marker = nullptr;
    EnqueueDevice(0, nullptr, &behind);
    // Counting slots shows what is at stake: one taken, one given back makes 0, and a second
    // return would make -1. The next device command would bring that to 0, and this marker would
    // complete too early.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMarker(queue, &marker, nullptr));
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    ASSERT_EQ(1u, sent.size());
    // The marker stays behind the device command still executing.
    EXPECT_NE(CL_COMPLETE, ExecutionStatus(marker));
    FakeAgent::CompleteOnThread(sent);
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(CL_COMPLETE, ExecutionStatus(marker));
    for (cl_event e : {gate, failed, behind, marker})
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(e));
}

/// A runtime command that, while the queue drains it, opens the gate of the
/// device command behind it: that command's drain request comes during the
/// drain.
class GateOpeningCommand : public RuntimeCommand
{
public:
    GateOpeningCommand(ExecutionModule& module, cl_event gate, FakeAgent& agent)
        : RuntimeCommand(false), m_module(module), m_gate(gate), m_agent(agent)
    {
    }
    cl_int Execute() override
    {
        // Runs inside the queue's drain, on the same thread, so the drain request it causes is
        // nested in the one already running.
        opened = m_module.SetUserEventStatus(m_gate, CL_COMPLETE);
        // Sampled before the base class completes this command, while it still blocks everything
        // behind it.
        sentBeforeItCompleted = m_agent.PendingCount();
        return RuntimeCommand::Execute();
    }
    cl_int opened = 99;
    size_t sentBeforeItCompleted = 99;

private:
    // The module and the agent are held by reference and the gate is a borrowed handle; the test
    // owns them and releases the gate after the command has run.
    ExecutionModule& m_module;
    cl_event m_gate;
    FakeAgent& m_agent;
};

TEST_F(InOrderQueueTest, DrainRequestDuringADrainReturnsAtOnceAndTheRunningDrainSendsItsCommand)
{
    cl_event start = NewUserEvent();
    cl_event gate = NewUserEvent();
    auto* opener = new GateOpeningCommand(*module, gate, device->agent);
    opener->AttachToCommandQueue(module->GetHostCommandQueue(queue));
    cl_event opened = nullptr;
    // The start event keeps the opener in the queue until the command behind it has been enqueued.
    ASSERT_EQ(CL_SUCCESS, HostQueue(queue)->EnqueueRuntimeCommandWaitEvents(
                              IOclCommandQueueBase::RCT_MARKER, opener, 1, &start, &opened,
                              nullptr));
    cl_event behind = nullptr;
    // Only the opener sets this gate, so the command cannot become ready before the drain has
    // started.
    EnqueueDevice(1, &gate, &behind);
    EXPECT_EQ(0u, device->agent.PendingCount());

    // This one call runs the whole chain: the opener executes, opens the gate, completes, and the
    // command behind it is sent, all before the status call returns.
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(start, CL_COMPLETE));
    EXPECT_EQ(CL_COMPLETE, ExecutionStatus(opened));
    EXPECT_EQ(CL_SUCCESS, opener->opened);
    // The request of the command behind did not drain while the opener ran
    // (it is still the queue's front), yet the drain that ran the opener sent
    // it: no request is lost.
    EXPECT_EQ(0u, opener->sentBeforeItCompleted);
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    ASSERT_EQ(1u, sent.size());
    FakeAgent::CompleteOnThread(sent);
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(CL_COMPLETE, ExecutionStatus(behind));
    for (cl_event e : {start, gate, opened, behind})
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(e));
}

TEST_F(InOrderQueueTest, CancelAllCancelsReadyRuntimeCommandsButSendsDeviceCommands)
{
    cl_event gate = NewUserEvent();
    cl_event device1 = nullptr;
    cl_event marker = nullptr;
    EnqueueDevice(1, &gate, &device1);
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMarker(queue, &marker, nullptr));
    ASSERT_EQ(CL_SUCCESS, HostQueue(queue)->CancelAll());
    // The cancel is also passed on to the agent, once.
    EXPECT_EQ(1, device->agent.cancels.load());
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(gate, CL_COMPLETE));
    ASSERT_EQ(CL_SUCCESS, module->Flush(queue));
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    // The device command still goes out after the cancel, once its gate opens, and the device
    // gives its result.
    ASSERT_EQ(1u, sent.size());
    FakeAgent::CompleteOnThread(sent, CL_DEVICE_NOT_AVAILABLE);
    EXPECT_TRUE(CompletedWith(marker, CL_DEVICE_NOT_AVAILABLE));
    for (cl_event e : {gate, device1, marker})
        EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(e));
}

TEST_F(InOrderQueueTest, RefusedExecutionIsReportedToTheContextAndCompletesTheCommand)
{
    device->agent.refuseExecute = true;
    cl_event event = nullptr;
    // The helper expects the enqueue itself to succeed. On this queue a refusal is reported
    // through the context's notification and the event, not by the return value.
    TestDeviceCommand* command = EnqueueDevice(0, nullptr, &event);
    (void)command;
    ASSERT_EQ(1u, notifications.texts.size());
    char expected[512];
    std::snprintf(expected, sizeof(expected),
                  "A command failed with return value: -5, the cl_event value associated with "
                  "the command is in the private_info parameter, and its value is: 0x%lx. for "
                  "more information use logging.",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(event)));
    EXPECT_EQ(expected, notifications.texts[0]);
    EXPECT_EQ(static_cast<const void*>(event), notifications.privateInfos[0]);
    EXPECT_EQ(24u, notifications.sizes[0]);
    EXPECT_TRUE(CompletedWith(event, CL_OUT_OF_RESOURCES));
    // The queue is not stuck behind the failed command.
    device->agent.refuseExecute = false;
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

TEST_F(InOrderQueueTest, FailureWithoutAnApplicationEventReportsANullHandle)
{
    device->agent.refuseExecute = true;
    EnqueueDevice();
    ASSERT_EQ(1u, notifications.texts.size());
    // The text after the number pins the whole value: a handle such as 0x01 would not match.
    EXPECT_NE(std::string::npos, notifications.texts[0].find("its value is: 0x0. for more"));
    EXPECT_EQ(nullptr, notifications.privateInfos[0]);
    EXPECT_EQ(0u, notifications.sizes[0]);
}

TEST_F(InOrderQueueTest, FailureBeforeTheDeviceCompletesTheCommandAndFinishReturns)
{
    cl_event event = nullptr;
    TestDeviceCommand* command = NewDeviceCommand(queue);
    command->scriptedResults = {CL_MEM_OBJECT_ALLOCATION_FAILURE};
    // The enqueue succeeds even though execution fails at once; the error is left to the event.
    ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 0, nullptr, &event, nullptr));
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_TRUE(CompletedWith(event, CL_MEM_OBJECT_ALLOCATION_FAILURE));
    // The application sees the error as the execution status.
    EXPECT_EQ(CL_MEM_OBJECT_ALLOCATION_FAILURE, ExecutionStatus(event));
    // The failure came from the command's own execution, so the agent was never asked to execute
    // anything.
    EXPECT_EQ(0, device->agent.executeCalls.load());
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
}

} // namespace
} // namespace ExecutionTests
