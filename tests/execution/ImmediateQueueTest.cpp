// The immediate queue: every command runs on the enqueuing thread and is
// complete when the call returns.

#include "ApiLogger.h"
#include "TransferTestSupport.h"
#include "immediate_command_queue.h"

#include <chrono>
#include <cstring>

namespace ExecutionTests
{
namespace
{

// The shift is done in the 64-bit property type. With a plain int, 1 << 31 would be negative, and
// widening it would set bits 32 to 63 as well.
constexpr cl_command_queue_properties kImmediate = cl_command_queue_properties(1) << 31;

class ImmediateQueueTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        // No out-of-order flag is passed, so this queue runs in order. The test that counts
        // overlaps relies on that.
        immediate = NewQueue(kImmediate | CL_QUEUE_PROFILING_ENABLE);
        ASSERT_NE(nullptr, immediate);
    }

    /// Complete, successfully or not, right now.
    ::testing::AssertionResult CompleteNow(cl_event event, cl_int code = CL_SUCCESS)
    {
        // The start value 1 equals CL_RUNNING, so a query that writes nothing cannot pass for
        // success. CL_COMPLETE and CL_SUCCESS are both 0, which lets one comparison serve finished
        // and failed commands.
        cl_int status = 1;
        // The status is read once, with no wait before it, so a command still on its way shows up
        // as a failure here.
        module->GetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status,
                             nullptr);
        // The reference is dropped before the comparison, so both outcomes release it. Callers
        // must not touch the event afterwards; the tests reuse the same variable for the next
        // command.
        module->ReleaseEvent(event);
        if (status != code)
            return ::testing::AssertionFailure() << "execution status " << status;
        return ::testing::AssertionSuccess();
    }

    cl_command_queue immediate = nullptr;
};

// Counters shared by the test and every callback that gets a pointer to them. The object has to
// outlive the commands that use it.
struct NativeState
{
    std::atomic<int> calls{0};
    // How many callbacks are inside the function at this moment.
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    // Not atomic: it is set before any thread starts, and the callbacks only read it.
    int sleepMicroseconds = 0;
};

void CL_CALLBACK CountAndCheckAlone(void* block)
{
    // The block holds a pointer to the state, not the state itself, hence the double indirection.
    // A copied block still leads to the same counters.
    NativeState* state = *static_cast<NativeState**>(block);
    // fetch_add gives the value from before the addition. The first callback in sees 0; a second
    // one arriving before the first has left sees 1 and counts an overlap.
    if (state->running.fetch_add(1) != 0)
        ++state->overlaps;
    // The pause keeps the callback inside longer, so that commands wrongly run side by side are
    // likely to meet.
    if (state->sleepMicroseconds != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(state->sleepMicroseconds));
    ++state->calls;
    state->running.fetch_sub(1);
}

cl_int NativeKernel(ExecutionModule& module, cl_command_queue queue, NativeState* state,
                    cl_uint numEvents = 0, const cl_event* waitList = nullptr,
                    cl_event* event = nullptr)
{
    // The block is the parameter's own address with the size of a pointer. clEnqueueNativeKernel
    // copies the block, so the parameter may go away when this helper returns. No memory objects
    // are listed.
    return module.EnqueueNativeKernel(queue, CountAndCheckAlone, &state, sizeof(state), 0, nullptr,
                                      nullptr, numEvents, waitList, event, nullptr);
}

TEST_F(ImmediateQueueTest, IsTheImmediateKindOnAnInPlaceList)
{
    EXPECT_TRUE(module->GetCommandQueue(immediate).DynamicCast<ImmediateCommandQueue>());
    EXPECT_EQ(CL_SUCCESS, module->Flush(immediate));
}

TEST_F(ImmediateQueueTest, EveryEnqueueReturnsWithItsCommandComplete)
{
    constexpr size_t kSize = 4096;
    cl_mem source = NewBuffer(kSize);
    cl_mem target = NewBuffer(kSize);
    std::vector<unsigned char> host(kSize);
    // The value wraps at 256: index 37 gives 259, stored as 3. As 7 is odd, all 256 byte values
    // occur before the pattern repeats.
    for (size_t i = 0; i < kSize; ++i)
        host[i] = static_cast<unsigned char>(i * 7);

    cl_event event = nullptr;
    // The write is non-blocking by its flag, so only the kind of queue can explain a complete
    // event on return.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteBuffer(immediate, source, CL_FALSE, 0, kSize,
                                                     host.data(), 0, nullptr, &event, nullptr));
    EXPECT_TRUE(CompleteNow(event)) << "write";
    EXPECT_EQ(host, Contents(source));

    const unsigned int pattern = 0xA5A5A5A5u;
    // Only the first 2048 bytes are filled. The four pattern bytes are equal, so the last filled
    // byte, index 2047, is 0xA5 whatever the byte order.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueFillBuffer(immediate, target, &pattern, sizeof(pattern),
                                                    0, kSize / 2, 0, nullptr, &event, nullptr));
    EXPECT_TRUE(CompleteNow(event)) << "fill";
    EXPECT_EQ(0xA5, Contents(target)[kSize / 2 - 1]);

    // The first half of the source lands in the second half of the target, so byte 2048 of the
    // target must equal byte 0 of the host data and the filled half stays as it was.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCopyBuffer(immediate, source, target, 0, kSize / 2,
                                                    kSize / 2, 0, nullptr, &event, nullptr));
    EXPECT_TRUE(CompleteNow(event)) << "copy";
    EXPECT_EQ(host[0], Contents(target)[kSize / 2]);

    NativeState state;
    ASSERT_EQ(CL_SUCCESS, NativeKernel(*module, immediate, &state, 0, nullptr, &event));
    EXPECT_TRUE(CompleteNow(event)) << "kernel";
    EXPECT_EQ(1, state.calls.load());

    cl_int error = 1;
    void* mapped = module->EnqueueMapBuffer(immediate, target, CL_FALSE, CL_MAP_READ, 0, kSize, 0,
                                            nullptr, &event, &error, nullptr);
    ASSERT_EQ(CL_SUCCESS, error);
    ASSERT_NE(nullptr, mapped);
    EXPECT_TRUE(CompleteNow(event)) << "map";
    // The mapped second half is compared with the first 2048 host bytes, which is what the copy
    // above put there.
    EXPECT_EQ(0, std::memcmp(static_cast<unsigned char*>(mapped) + kSize / 2, host.data(),
                             kSize / 2));
    ASSERT_EQ(CL_SUCCESS, module->EnqueueUnmapMemObject(immediate, target, mapped, 0, nullptr,
                                                        &event, nullptr));
    EXPECT_TRUE(CompleteNow(event)) << "unmap";

    std::vector<unsigned char> copied(kSize);
    // Both ends are ordinary vector memory, not SVM allocations.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMMemcpy(immediate, CL_FALSE, copied.data(), host.data(),
                                                   kSize, 0, nullptr, &event, nullptr));
    EXPECT_TRUE(CompleteNow(event)) << "SVM host copy";
    EXPECT_EQ(host, copied);
}

TEST_F(ImmediateQueueTest, AnUnsetUserEventHoldsTheCallerUntilAnotherThreadSetsIt)
{
    cl_int error = 1;
    cl_event user = module->CreateUserEvent(context->GetHandle(), &error);
    ASSERT_EQ(CL_SUCCESS, error);
    NativeState state;
    std::atomic<bool> returned{false};
    std::atomic<cl_int> result{1};
    // The enqueue needs a thread of its own: it blocks inside the call, and this thread has to
    // stay free to set the event that lets it go.
    std::thread caller([&] {
        result = NativeKernel(*module, immediate, &state, 1, &user);
        returned = true;
    });
    // The pause gives the caller time to enter the call. If the thread starts late, the two checks
    // below still hold, so a slow machine cannot make a correct queue fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(0, state.calls.load());
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_COMPLETE));
    caller.join();
    EXPECT_EQ(CL_SUCCESS, result.load());
    EXPECT_EQ(1, state.calls.load());
    module->ReleaseEvent(user);
}

TEST_F(ImmediateQueueTest, AFailedListedEventRunsNothing)
{
    cl_int error = 1;
    cl_event user = module->CreateUserEvent(context->GetHandle(), &error);
    // A negative status marks the user event as failed, not merely finished.
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_OUT_OF_RESOURCES));
    NativeState state;
    cl_event event = nullptr;
    // The error comes back from the call itself and no event is handed out, so there is nothing to
    // release for this command.
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST,
              NativeKernel(*module, immediate, &state, 1, &user, &event));
    EXPECT_EQ(nullptr, event);
    EXPECT_EQ(0, state.calls.load());
    // A bad list is refused before anything waits.
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST, NativeKernel(*module, immediate, &state, 1, nullptr));
    // The address of a local variable stands for a handle that was never registered as an event.
    cl_event unknown = reinterpret_cast<cl_event>(&state);
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST, NativeKernel(*module, immediate, &state, 1, &unknown));
    EXPECT_EQ(0, state.calls.load());

    // A marker or barrier with that list runs on the caller's thread, answers
    // 0, and its event tells of the failed list.
    cl_event marker = nullptr;
    EXPECT_EQ(CL_SUCCESS, module->EnqueueMarkerWithWaitList(immediate, 1, &user, &marker, nullptr));
    EXPECT_TRUE(CompleteNow(marker, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
    cl_event barrier = nullptr;
    EXPECT_EQ(CL_SUCCESS,
              module->EnqueueBarrierWithWaitList(immediate, 1, &user, &barrier, nullptr));
    EXPECT_TRUE(CompleteNow(barrier, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
    module->ReleaseEvent(user);
}

TEST_F(ImmediateQueueTest, AMarkerOnAnUnsetEventWaitsOnTheCallersThread)
{
    cl_int error = 1;
    cl_event user = module->CreateUserEvent(context->GetHandle(), &error);
    std::atomic<bool> returned{false};
    cl_event marker = nullptr;
    std::thread caller([&] {
        EXPECT_EQ(CL_SUCCESS,
                  module->EnqueueMarkerWithWaitList(immediate, 1, &user, &marker, nullptr));
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned.load());
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_COMPLETE));
    // The marker handle is written on the other thread, so it may be read only after the join.
    caller.join();
    EXPECT_TRUE(CompleteNow(marker));
    module->ReleaseEvent(user);
}

TEST_F(ImmediateQueueTest, WithoutAnEventOutNothingIsRegistered)
{
    NativeState state;
    Zemyx::OpenCL::Utils::ApiLogger logger("clEnqueueNativeKernel");
    // Preset to -1, so that the 0 expected below shows the id was set during the call.
    logger.SetCommandId(-1);
    // Read just before the enqueue. If the call registered an event, the next id would have moved
    // on.
    const uint64_t nextEventId = OCLObjectsMap<_cl_event_int, _cl_context_int>::PeekNextId();
    // The block is built by hand because the NativeKernel helper has no way to pass a logger.
    NativeState* argument = &state;
    ASSERT_EQ(CL_SUCCESS,
              module->EnqueueNativeKernel(immediate, CountAndCheckAlone, &argument,
                                          sizeof(argument), 0, nullptr, nullptr, 0, nullptr,
                                          nullptr, &logger));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // template list.
    EXPECT_EQ(nextEventId, (OCLObjectsMap<_cl_event_int, _cl_context_int>::PeekNextId()));
    EXPECT_EQ(0, logger.GetCommandId());
    EXPECT_EQ(1, state.calls.load());
}

TEST_F(ImmediateQueueTest, AnInOrderQueueRunsTwoThreadsCommandsOneAtATime)
{
    NativeState state;
    // With 100 commands of at least 200 microseconds each, the two threads have many chances to
    // collide.
    state.sleepMicroseconds = 200;
    constexpr int kPerThread = 50;
    RunOnThreads(2, [&](int) {
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(CL_SUCCESS, NativeKernel(*module, immediate, &state));
    });
    EXPECT_EQ(2 * kPerThread, state.calls.load());
    EXPECT_EQ(0, state.overlaps.load());
}

TEST_F(ImmediateQueueTest, AnOutOfOrderQueueRunsCommandsSideBySideAndFinishes)
{
    cl_command_queue outOfOrder = NewQueue(kImmediate | CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    NativeState state;
    RunOnThreads(4, [&](int) {
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(CL_SUCCESS, NativeKernel(*module, outOfOrder, &state));
    });
    // Four threads with 25 commands each make 100. Overlaps are not checked: this queue may run
    // commands together but need not.
    EXPECT_EQ(100, state.calls.load());
    EXPECT_EQ(CL_SUCCESS, module->Finish(outOfOrder));
}

// Uses the fixture whose device has a scriptable agent, so a test can refuse a command or decide
// when it completes.
class ImmediateFakeAgentTest : public ExecutionFixture
{
};

TEST_F(ImmediateFakeAgentTest, ACommandTheDeviceRefusesFailsTheCallAndCompletesWithTheError)
{
    cl_command_queue queue = CreateQueue(kImmediate);
    ASSERT_NE(nullptr, queue);
    device->agent.refuseExecute = true;
    std::atomic<int> done{0};
    TestDeviceCommand* command = NewDeviceCommand(queue);
    command->doneCounter = &done;
    cl_event event = nullptr;
    // Unlike a failed wait list, a refusal by the device still hands out an event, and call and
    // event carry the same error.
    EXPECT_EQ(CL_OUT_OF_RESOURCES,
              Command::EnqueueOrDestroy(command, CL_FALSE, 0, nullptr, &event, nullptr));
    ASSERT_NE(nullptr, event);
    EXPECT_TRUE(CompletedWith(event, CL_OUT_OF_RESOURCES));
    // The completion must run exactly once, although the failure is reported both by the call and
    // through the event.
    EXPECT_EQ(1, done.load());
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    module->ReleaseEvent(event);
}

TEST_F(ImmediateFakeAgentTest, ADeviceCommandReturnsOnlyOnceTheDeviceCompletedIt)
{
    cl_command_queue queue = CreateQueue(kImmediate);
    // The enqueuing thread is blocked until its command is done, and nothing else in this test
    // completes commands, so this helper has to exist before the first enqueue.
    DeviceThread deviceThread(device->agent);
    for (int i = 0; i < 20; ++i)
    {
        // The counter lives for one pass only. That works because the command has finished with it
        // by the time the enqueue returns, which is the very thing being checked.
        std::atomic<int> done{0};
        TestDeviceCommand* command = NewDeviceCommand(queue);
        command->doneCounter = &done;
        ASSERT_EQ(CL_SUCCESS,
                  Command::EnqueueOrDestroy(command, CL_FALSE, 0, nullptr, nullptr, nullptr));
        EXPECT_EQ(1, done.load());
    }
}

} // namespace
} // namespace ExecutionTests
