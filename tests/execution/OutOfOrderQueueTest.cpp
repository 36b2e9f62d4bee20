// The out-of-order queue: order only from wait lists, markers and barriers;
// each device command sent as soon as it is ready.

#include "ExecutionTestSupport.h"
#include "TransferTestSupport.h"
#include "out_of_order_command_queue.h"

#include <chrono>

namespace ExecutionTests
{
namespace
{

// The helpers enqueue one command each and return its event, which the test has to release. A
// command from Kernel stays with the fake agent until the test completes it, while markers and
// barriers do not show up among the agent's pending commands.
class OutOfOrderQueueTest : public ExecutionFixture
{
protected:
    void SetUp() override
    {
        ExecutionFixture::SetUp();
        queue = CreateQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
        ASSERT_NE(nullptr, queue);
    }

    // The helpers use EXPECT because a fatal assertion returns without a value and can't be used
    // in a function that returns one. With the default arguments a kernel has no wait list, and
    // only an earlier barrier can hold it back.
    cl_event Kernel(cl_uint count = 0, const cl_event* list = nullptr)
    {
        cl_event event = nullptr;
        EXPECT_EQ(CL_SUCCESS, NewDeviceCommand(queue)->EnqueueSelf(CL_FALSE, count, list, &event,
                                                                   nullptr));
        return event;
    }
    cl_event Marker(cl_uint count = 0, const cl_event* list = nullptr)
    {
        cl_event event = nullptr;
        EXPECT_EQ(CL_SUCCESS, module->EnqueueMarkerWithWaitList(queue, count, list, &event,
                                                                 nullptr));
        return event;
    }
    // Without a list a barrier waits for everything before it; with one, only for the listed
    // events. In both forms it holds back what is enqueued later.
    cl_event Barrier(cl_uint count = 0, const cl_event* list = nullptr)
    {
        cl_event event = nullptr;
        EXPECT_EQ(CL_SUCCESS, module->EnqueueBarrierWithWaitList(queue, count, list, &event,
                                                                  nullptr));
        return event;
    }
    // CL_COMPLETE is 0 and errors are negative, so a failed command counts as complete here. Tests
    // that care about the outcome use CompletedWith.
    bool Complete(cl_event event) { return ExecutionStatus(event) <= CL_COMPLETE; }
    void Release(std::initializer_list<cl_event> events)
    {
        for (cl_event event : events)
            EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(event));
    }

    // The fixture's own reference; a test that gives it up early has to allow for the handle being
    // unknown from then on.
    cl_command_queue queue = nullptr;
};

TEST_F(OutOfOrderQueueTest, IsTheOutOfOrderKindOnAnOutOfOrderDeviceList)
{
    EXPECT_TRUE(module->GetCommandQueue(queue).DynamicCast<OutOfOrderCommandQueue>());
    EXPECT_EQ(CL_DEV_LIST_OUT_OF_ORDER, device->agent.lastListProps.load());
}

TEST_F(OutOfOrderQueueTest, ListLessCommandsAreAllSentBeforeAnyCompletesEachWithAFlush)
{
    // Only the difference is compared, so flushes made before this point do not matter.
    const int flushes = device->agent.flushes.load();
    // A braced list is evaluated from left to right, so the kernels are enqueued in index order
    // and sent[i] belongs to kernels[i].
    cl_event kernels[3] = {Kernel(), Kernel(), Kernel()};
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(flushes + 3, device->agent.flushes.load());
    // Completion in any order.
    FakeAgent::Complete(sent[2]);
    EXPECT_TRUE(CompletedWith(kernels[2], CL_SUCCESS));
    // The last kernel has completed while the first is still with the device, which an in-order
    // queue would not allow.
    EXPECT_FALSE(Complete(kernels[0]));
    FakeAgent::Complete(sent[0]);
    FakeAgent::Complete(sent[1]);
    for (cl_event kernel : kernels)
        EXPECT_TRUE(CompletedWith(kernel, CL_SUCCESS));
    Release({kernels[0], kernels[1], kernels[2]});
}

TEST_F(OutOfOrderQueueTest, ABarrierRunsAfterWhatCameBeforeAndHoldsBackWhatFollows)
{
    cl_event a = Kernel();
    cl_event b = Barrier();
    cl_event c = Kernel();
    // Only the first kernel may be here: the barrier waits for it, and the second kernel waits for
    // the barrier.
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    ASSERT_EQ(1u, sent.size()) << "C went to the device before the barrier ran";
    EXPECT_FALSE(Complete(b));
    FakeAgent::Complete(sent[0]);
    EXPECT_TRUE(CompletedWith(a, CL_SUCCESS));
    EXPECT_TRUE(CompletedWith(b, CL_SUCCESS));
    // Completing the first kernel let the barrier run, and that in turn sent the second kernel
    // without another call on the queue.
    sent = device->agent.TakePending();
    ASSERT_EQ(1u, sent.size());
    EXPECT_FALSE(Complete(c));
    FakeAgent::Complete(sent[0]);
    EXPECT_TRUE(CompletedWith(c, CL_SUCCESS));
    Release({a, b, c});
}

TEST_F(OutOfOrderQueueTest, MarkersWaitForEverythingBeforeThemOrOnlyForTheirList)
{
    cl_event first = Kernel();
    cl_event second = Kernel();
    cl_event all = Marker();
    // The list names one event, so this marker does not wait for the first kernel although that
    // was enqueued earlier.
    cl_event onlySecond = Marker(1, &second);
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    ASSERT_EQ(2u, sent.size());
    // The second kernel completes first, which tells the two markers apart: one is done now, the
    // other still waits for the first kernel.
    FakeAgent::Complete(sent[1]);
    EXPECT_TRUE(CompletedWith(onlySecond, CL_SUCCESS));
    EXPECT_FALSE(Complete(all));
    FakeAgent::Complete(sent[0]);
    EXPECT_TRUE(CompletedWith(all, CL_SUCCESS));
    // A Finish after them returns at once.
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    Release({first, second, all, onlySecond});
}

TEST_F(OutOfOrderQueueTest, ABarrierOnAFailedEventFailsItselfAndEveryLaterCommand)
{
    cl_event user = NewUserEvent();
    cl_event barrier = Barrier(1, &user);
    cl_event later = Kernel();
    // This marker has a list of its own, so it fails through the failed kernel it names. The
    // marker without a list further down succeeds in the same queue.
    cl_event laterMarker = Marker(1, &later);
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_OUT_OF_RESOURCES));
    // None of them ran: each tells of a failed wait list.
    EXPECT_TRUE(CompletedWith(barrier, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
    EXPECT_TRUE(CompletedWith(later, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
    EXPECT_TRUE(CompletedWith(laterMarker, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
    // Enqueued after the barrier has already failed, and it fails too: the failure applies to
    // later commands as well as to those that were waiting at the time.
    cl_event after = Kernel();
    EXPECT_TRUE(CompletedWith(after, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
    // The failed kernels did not reach the device at all.
    EXPECT_EQ(0, device->agent.executeCalls.load());
    // A failed command does not hold back a Finish, nor fail the points that
    // wait for everything.
    cl_event all = Marker();
    EXPECT_TRUE(CompletedWith(all, CL_SUCCESS));
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    Release({user, barrier, later, laterMarker, after, all});
    // The failed barrier fails what follows it for as long as the queue can
    // take commands, and not longer: the queue goes with its last release.
    const int listsReleased = device->agent.releasedLists.load();
    // The test held the only reference and nothing is left running, so the queue and its device
    // list go within this call.
    ASSERT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(queue));
    // The handle is no longer valid, so the member must not keep it.
    queue = nullptr;
    EXPECT_EQ(listsReleased + 1, device->agent.releasedLists.load())
        << "the queue outlived its last release";
}

TEST_F(OutOfOrderQueueTest, AFailedKernelDoesNotLetAFinishReturnEarly)
{
    cl_event failing = Kernel();
    cl_event running = Kernel();
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    ASSERT_EQ(2u, sent.size());
    // The first kernel ends with an error while the second is still with the device.
    FakeAgent::Complete(sent[0], CL_OUT_OF_RESOURCES);
    // Enqueued after the failure, this marker must count the failed kernel as finished and still
    // wait for the one that runs.
    cl_event all = Marker();
    EXPECT_FALSE(Complete(all)) << "the marker completed while a kernel runs";
    FakeAgent::Complete(sent[1]);
    // The kernel's error does not spread to a marker without a list, which reports success once
    // everything before it has ended.
    EXPECT_TRUE(CompletedWith(all, CL_SUCCESS));
    EXPECT_TRUE(CompletedWith(failing, CL_OUT_OF_RESOURCES));
    Release({failing, running, all});
}

TEST_F(OutOfOrderQueueTest, ACommandTheDeviceRefusesCompletesWithItsError)
{
    device->agent.refuseExecute = true;
    cl_event refused = Kernel();
    // The enqueue itself succeeded, as Kernel checks, so the refusal is reported through the event
    // and not through the return value.
    EXPECT_TRUE(CompletedWith(refused, CL_OUT_OF_RESOURCES));
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    // The recorded texts are read under their mutex because notifications may arrive on another
    // thread.
    std::lock_guard<std::mutex> lock(notifications.mutex);
    EXPECT_EQ(1u, notifications.texts.size());
    module->ReleaseEvent(refused);
}

TEST_F(OutOfOrderQueueTest, AReleasedQueueLivesUntilItsLastCommandCompletes)
{
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i)
    {
        TestDeviceCommand* command = NewDeviceCommand(queue);
        command->doneCounter = &done;
        ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 0, nullptr, nullptr, nullptr));
    }
    // The barrier splits the work into two rounds: three commands can go to the device now, and
    // the last only after those three have completed.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueBarrierWithWaitList(queue, 0, nullptr, nullptr, nullptr));
    TestDeviceCommand* last = NewDeviceCommand(queue);
    last->doneCounter = &done;
    ASSERT_EQ(CL_SUCCESS, last->EnqueueSelf(CL_FALSE, 0, nullptr, nullptr, nullptr));
    // Taken just before the release, so that the later checks count only this queue's device list.
    const int listsReleased = device->agent.releasedLists.load();
    ASSERT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(queue));
    // The handle becomes unknown at once, while the queue's device list stays in use until its
    // commands are done.
    EXPECT_FALSE(module->GetCommandQueue(queue));
    EXPECT_EQ(listsReleased, device->agent.releasedLists.load());
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    ASSERT_EQ(3u, sent.size());
    FakeAgent::CompleteOnThread(sent);
    // The last command reaches the device although the application has already released the queue,
    // so the queue must still be able to send.
    sent = device->agent.TakePending();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(listsReleased, device->agent.releasedLists.load());
    FakeAgent::CompleteOnThread(sent);
    EXPECT_EQ(4, done.load());
    // No call on the queue came in between, so the completion of the last command is what let the
    // device list go.
    EXPECT_EQ(listsReleased + 1, device->agent.releasedLists.load());
}

// Lives on the test's stack and is passed to the callback by address, so it has to outlive the
// completion of the event it is registered on.
struct ReleaseFromCallback
{
    ExecutionModule* module;
    cl_command_queue queue;
    // The start value 1 is no OpenCL result, so a callback that did not run can't pass for a
    // success.
    std::atomic<cl_int> result{1};
};

// Runs during the completion of an event, so the release happens while the queue is still handling
// that completion.
void CL_CALLBACK ReleaseQueueCallback(cl_event, cl_int, void* data)
{
    auto* state = static_cast<ReleaseFromCallback*>(data);
    state->result = state->module->ReleaseCommandQueue(state->queue);
}

TEST_F(OutOfOrderQueueTest, ACallbackMayReleaseTheQueue)
{
    // A queue's last release lets its last marker go outside the queue map's
    // lock: a completion callback that releases its own queue, or another
    // one, neither deadlocks nor loses the release.
    cl_command_queue other = CreateQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    cl_event kernel = Kernel();
    // The marker waits for the kernel, so completing that one device command sets off both
    // callbacks.
    cl_event marker = Marker();
    // The kernel's callback releases the queue that the kernel itself runs on, and the marker's
    // callback releases the other one.
    ReleaseFromCallback fromKernel{module.get(), queue};
    ReleaseFromCallback fromMarker{module.get(), other};
    ASSERT_EQ(CL_SUCCESS,
              module->SetEventCallback(kernel, CL_COMPLETE, ReleaseQueueCallback, &fromKernel));
    ASSERT_EQ(CL_SUCCESS,
              module->SetEventCallback(marker, CL_COMPLETE, ReleaseQueueCallback, &fromMarker));
    std::vector<cl_dev_cmd_desc*> sent = device->agent.TakePending();
    // The marker is handled by the queue itself, so the kernel is the only command to complete.
    ASSERT_EQ(1u, sent.size());
    FakeAgent::CompleteOnThread(sent);
    EXPECT_EQ(CL_SUCCESS, fromKernel.result.load());
    EXPECT_EQ(CL_SUCCESS, fromMarker.result.load());
    EXPECT_FALSE(module->GetCommandQueue(queue));
    EXPECT_FALSE(module->GetCommandQueue(other));
    Release({kernel, marker});
}

TEST_F(OutOfOrderQueueTest, AMarkerCompletesOnlyAfterEveryCommandEnqueuedBeforeIt)
{
    // Four threads enqueue commands, markers and barriers without wait lists
    // while a device thread completes commands: when a marker completes,
    // every command whose enqueue had returned before the marker's began has
    // completed (run under ThreadSanitizer).
    DeviceThread deviceThread(device->agent);
    std::atomic<int> enqueued{0};
    std::atomic<int> done{0};
    std::atomic<int> violations{0};
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1000;
    RunOnThreads(kThreads, [&](int id) {
        for (int i = 0; i < kPerThread; ++i)
        {
            // Adding the thread number shifts the pattern, so the threads do not all place their
            // markers at the same step. Of its 1000 steps each thread makes 125 markers, 125
            // barriers and 750 device commands.
            switch ((i + id) % 8)
            {
            case 3: {
                // Read before the marker is enqueued. A later reading could include commands that
                // came in after the marker, for which it does not have to wait.
                const int before = enqueued.load();
                cl_event marker = nullptr;
                if (module->EnqueueMarkerWithWaitList(queue, 0, nullptr, &marker, nullptr) !=
                    CL_SUCCESS)
                {
                    ++violations;
                    break;
                }
                module->WaitForEvents(1, &marker);
                // More commands than that may have completed, since other threads keep adding
                // some; only a smaller number breaks the rule.
                if (done.load() < before)
                    ++violations;
                module->ReleaseEvent(marker);
                break;
            }
            case 6:
                if (module->EnqueueBarrierWithWaitList(queue, 0, nullptr, nullptr, nullptr) !=
                    CL_SUCCESS)
                    ++violations;
                break;
            default: {
                TestDeviceCommand* command = NewDeviceCommand(queue);
                command->doneCounter = &done;
                if (Command::EnqueueOrDestroy(command, CL_FALSE, 0, nullptr, nullptr, nullptr) !=
                    CL_SUCCESS)
                    ++violations;
                // Counted only after the enqueue has returned, so a marker thread that sees this
                // number can rely on those commands being ahead of its marker.
                ++enqueued;
                break;
            }
            }
        }
    });
    // Commands may still be running when the threads end, and the two counters can only be
    // compared once they are done.
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(0, violations.load());
    EXPECT_EQ(enqueued.load(), done.load());
}

// ---- on the CPU device -------------------------------------------------

struct Rendezvous
{
    // One flag for each kernel: 0 before it starts, 1 once it runs, 2 when it has seen the other.
    std::atomic<int> flags[2];
};

struct RendezvousArgs
{
    // The argument block is copied at enqueue, so the shared state is passed by pointer; both
    // copies must lead to the same flags.
    Rendezvous* shared;
    int self;
};

void CL_CALLBACK WaitForTheOther(void* block)
{
    auto* args = static_cast<RendezvousArgs*>(block);
    // The kernel announces itself before it starts to look. Were it the other way round, both
    // could wait for each other until the deadline.
    args->shared->flags[args->self].store(1);
    // The limit turns kernels that run one after the other into a failed check instead of a test
    // that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (args->shared->flags[1 - args->self].load() == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // The loop may have ended by the deadline, so the flag is read again. Any value but 0 counts,
    // because the other kernel may already have moved on from 1 to 2.
    if (args->shared->flags[1 - args->self].load() != 0)
        args->shared->flags[args->self].store(2);
}

TEST_F(TransferFixture, OutOfOrderNativeKernelsRunSideBySide)
{
    // Each kernel waits for the other to start: only an out-of-order queue
    // whose device list runs them at once lets both see the other.
    cl_command_queue outOfOrder = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    Rendezvous shared{};
    cl_event events[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        // The block may go out of scope after each round, because the enqueue copies it.
        RendezvousArgs args{&shared, i};
        ASSERT_EQ(CL_SUCCESS, module->EnqueueNativeKernel(outOfOrder, WaitForTheOther, &args,
                                                          sizeof(args), 0, nullptr, nullptr, 0,
                                                          nullptr, &events[i], nullptr));
    }
    ASSERT_EQ(CL_SUCCESS, module->WaitForEvents(2, events));
    // Both flags must be 2. If the kernels ran in turn, the first would give up at its deadline
    // and stay at 1.
    EXPECT_EQ(2, shared.flags[0].load());
    EXPECT_EQ(2, shared.flags[1].load());
    for (cl_event event : events)
        module->ReleaseEvent(event);
}

/// What a chained native kernel does: counts itself and copies a word on.
struct ChainStep
{
    // The pointers lead into the test's vectors, which must not be resized or destroyed while the
    // chain runs.
    std::atomic<int>* counter;
    const uint64_t* from;
    uint64_t* to;
};

void CL_CALLBACK CopyAndCount(void* block)
{
    auto* step = static_cast<ChainStep*>(block);
    *step->to = *step->from;
    // Raised after the copy, once for each native kernel in the chain.
    step->counter->fetch_add(1);
}

TEST_F(TransferFixture, LongChainsRunToTheirEndAfterTheirQueueIsReleased)
{
    // Four threads each hold the out-of-order queue and enqueue a chain of
    // 10 000 commands, each listing the one before: native kernels on the
    // device's workers and host copies, each passing a word on to the next,
    // USM fills of system memory, markers and now and then a barrier. Two
    // chains start behind a user event. Every thread lets the queue go when
    // its chain is in, so the last release comes while the commands run.
    // Every chain runs to its end in order (a copy run early passes a 0 on),
    // and the queue goes after its last command (ASan checks the order).
    constexpr int kThreads = 4;
    constexpr int kLinks = 10000;
    cl_command_queue chained = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    cl_int error = 1;
    // Holds back the chains of threads 0 and 2, so that part of the work is certain to be pending
    // when the last reference goes.
    cl_event gate = module->CreateUserEvent(context->GetHandle(), &error);
    ASSERT_EQ(CL_SUCCESS, error);
    std::atomic<int> counters[kThreads] = {};
    // Each chain has one word more than it has links, for the starting value in word 0. The
    // vectors get their full size here, so pointers to their elements stay valid.
    std::vector<std::vector<uint64_t>> words(kThreads, std::vector<uint64_t>(kLinks + 1, 0));
    std::vector<cl_event> last(kThreads, nullptr);
    std::atomic<int> failures{0};
    // One reference is taken for each thread before the test drops its own, so the queue can't go
    // before the last thread has released it.
    for (int t = 0; t < kThreads; ++t)
        ASSERT_EQ(CL_SUCCESS, module->RetainCommandQueue(chained));
    ASSERT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(chained));
    RunOnThreads(
        kThreads,
        [&](int t)
        {
            std::vector<uint64_t>& chain = words[t];
            chain[0] = 1;
            // Index of the last word that a link has written. Markers and barriers write none, so
            // the link after them must not take its source from i.
            size_t written = 0;
            cl_event previous = nullptr;
            if (t % 2 == 0)
            {
                // The extra reference lets the loop release its previous event in the same way for
                // the gate and for ordinary links.
                module->RetainEvent(gate);
                previous = gate;
            }
            for (int i = 0; i < kLinks; ++i)
            {
                // Only the first link of an odd thread has nothing to wait for; it must pass a
                // null list along with the count 0.
                const cl_uint listed = previous != nullptr ? 1 : 0;
                cl_event* list = listed != 0 ? &previous : nullptr;
                uint64_t* to = &chain[i + 1];
                const uint64_t* from = &chain[written];
                cl_event link = nullptr;
                cl_int result = CL_SUCCESS;
                // Links 0 and 1 copy word 0 to word 1 and word 1 to word 2, link 2 writes nothing,
                // and link 3 fills word 4. Link 4 then copies word 4 to word 5, and so on.
                switch (i % 4)
                {
                case 0:
                {
                    ChainStep step{&counters[t], from, to};
                    result =
                        module->EnqueueNativeKernel(chained, CopyAndCount, &step, sizeof(step), 0,
                                                    nullptr, nullptr, listed, list, &link, nullptr);
                    written = i + 1;
                    break;
                }
                case 1:
                    result = module->EnqueueSVMMemcpy(chained, CL_FALSE, to, from, sizeof(uint64_t),
                                                      listed, list, &link, nullptr);
                    written = i + 1;
                    break;
                case 2:
                    // Picks links 2, 42, 82 and so on, which makes 250 barriers among the 2500
                    // links of this kind. The barriers also hold back the other chains, as all of
                    // them share the queue.
                    result = i % 40 == 2 ? module->EnqueueBarrierWithWaitList(chained, listed, list,
                                                                              &link, nullptr)
                                         : module->EnqueueMarkerWithWaitList(chained, listed, list,
                                                                             &link, nullptr);
                    break;
                default:
                    // The fill sets the lowest byte of a zeroed word to 1, which makes the whole
                    // word 1 on a little-endian machine. A copy that ran before the fill would
                    // read 0.
                    result =
                        module->EnqueueUSMMemset(chained, to, 1, 1, listed, list, &link, nullptr);
                    written = i + 1;
                    break;
                }
                if (result != CL_SUCCESS)
                    ++failures;
                // The event is released as soon as the next link lists it, so that link has to
                // keep what it waits for alive itself.
                if (previous != nullptr)
                    module->ReleaseEvent(previous);
                previous = link;
            }
            last[t] = previous;
            if (module->ReleaseCommandQueue(chained) != CL_SUCCESS)
                ++failures;
        });
    EXPECT_EQ(0, failures.load());
    // The gate is still closed here, so the handle is gone although two chains have not yet
    // started.
    EXPECT_FALSE(module->GetCommandQueue(chained));
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(gate, CL_COMPLETE));
    for (int t = 0; t < kThreads; ++t)
    {
        SCOPED_TRACE(t);
        // Each link lists the one before it, so waiting for the last one covers the whole chain.
        ASSERT_TRUE(WaitAndRelease(last[t]));
        // Every fourth link is a native kernel, so each chain counts 2500 of them.
        EXPECT_EQ(kLinks / 4, counters[t].load());
        // Words 3, 7, 11 and so on belong to markers and barriers and keep their 0; every other
        // word must hold the 1 that was passed on or filled in.
        for (int i = 0; i < kLinks; ++i)
            ASSERT_EQ(i % 4 == 2 ? 0u : 1u, words[t][i + 1]) << "word " << i + 1;
    }
    module->ReleaseEvent(gate);
}

} // namespace
} // namespace ExecutionTests
