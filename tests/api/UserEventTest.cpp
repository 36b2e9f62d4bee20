// User events and event callbacks through the entry points, over kernels of
// programs built on the back-end double: long chains gated by a user event
// that another thread sets, failures running down a chain, and callbacks
// registered from many threads at once.

#include "KernelRunSupport.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace EntryPointTests
{
namespace
{

/// "step(global int* cell, int n)": one group; when cell[0] is n it becomes
/// n + 1, otherwise cell[1] counts a launch that ran out of its turn.
BackendDouble::ScriptedKernel StepScript()
{
    BackendDouble::ScriptedKernel kernel = Double::ScriptKernel(
        "step", Double::Layout({{llvm::KARG_GLOBAL_PTR, 8}, {llvm::KARG_INT, 4}}));
    kernel.explicitArgSize = kExplicitBytes;
    kernel.onRunGroup = [](const void* arguments, const size_t*) {
        int* cell = nullptr;
        int n = 0;
        std::memcpy(&cell, arguments, sizeof(cell));
        std::memcpy(&n, static_cast<const char*>(arguments) + 8, sizeof(n));
        if (cell[0] == n)
            cell[0] = n + 1;
        else
            ++cell[1];
    };
    return kernel;
}

cl_int StatusOf(cl_event event)
{
    cl_int status = 1;
    EXPECT_EQ(CL_SUCCESS, clGetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS,
                                         sizeof(status), &status, nullptr));
    return status;
}

class UserEventTest : public KernelRunFixture
{
protected:
    void SetUp() override
    {
        KernelRunFixture::SetUp();
        if (HasFatalFailure())
            return;
        const cl_queue_properties outOfOrder[] = {CL_QUEUE_PROPERTIES,
                                                  CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE, 0};
        cl_int error = CL_INVALID_VALUE;
        other = clCreateCommandQueueWithProperties(context, device, outOfOrder, &error);
        ASSERT_EQ(CL_SUCCESS, error);
    }
    void TearDown() override
    {
        if (other != nullptr)
        {
            EXPECT_EQ(CL_SUCCESS, clFinish(other));
            EXPECT_EQ(CL_SUCCESS, clReleaseCommandQueue(other));
        }
        KernelRunFixture::TearDown();
    }

    cl_event NewUserEvent()
    {
        cl_int error = CL_INVALID_VALUE;
        cl_event event = clCreateUserEvent(context, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        return event;
    }

    /// `length` step launches, alternately on the in-order and the
    /// out-of-order queue, each waiting for the one before; the first waits
    /// for `gate`. A marker on each queue closes the chain. The events of
    /// every command, the markers last.
    std::vector<cl_event> StepChain(cl_kernel kernel, cl_mem cell, cl_event gate, int length)
    {
        std::vector<cl_event> events;
        EXPECT_EQ(CL_SUCCESS, clSetKernelArg(kernel, 0, sizeof(cl_mem), &cell));
        cl_event previous = gate;
        for (int n = 0; n < length; ++n)
        {
            EXPECT_EQ(CL_SUCCESS, clSetKernelArg(kernel, 1, sizeof(int), &n));
            cl_event made = nullptr;
            EXPECT_EQ(CL_SUCCESS,
                      clEnqueueTask(n % 2 == 0 ? queue : other, kernel, 1, &previous, &made));
            events.push_back(made);
            previous = made;
        }
        for (cl_command_queue target : {queue, other})
        {
            cl_event marker = nullptr;
            EXPECT_EQ(CL_SUCCESS, clEnqueueMarkerWithWaitList(target, 1, &previous, &marker));
            events.push_back(marker);
        }
        return events;
    }

    cl_command_queue other = nullptr;
};

// Nothing of a chain of ten thousand commands runs before the user event is
// set, whatever the queues are asked to do meanwhile; set from another
// thread, the chain runs whole and in order.
TEST_F(UserEventTest, AChainWaitsForItsUserEventSetFromAnotherThread)
{
    constexpr int kLength = 10000;
    cl_kernel kernel = NewKernel(StepScript());
    ASSERT_NE(nullptr, kernel);
    int zeros[2] = {0, 0};
    cl_mem cell = NewBuffer(sizeof(zeros), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, zeros);
    cl_event gate = NewUserEvent();
    ASSERT_NE(nullptr, gate);
    EXPECT_EQ(CL_SUBMITTED, StatusOf(gate));
    const std::vector<cl_event> events = StepChain(kernel, cell, gate, kLength);
    ASSERT_EQ(static_cast<size_t>(kLength + 2), events.size());
    EXPECT_EQ(CL_SUCCESS, clFlush(queue));
    EXPECT_EQ(CL_SUCCESS, clFlush(other));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (cl_event event : {events.front(), events.back()})
        EXPECT_GT(StatusOf(event), CL_RUNNING);

    std::thread setter([gate] { EXPECT_EQ(CL_SUCCESS, clSetUserEventStatus(gate, CL_COMPLETE)); });
    EXPECT_EQ(CL_SUCCESS, clWaitForEvents(2, &events[kLength]));
    setter.join();
    int cellAfter[2] = {-1, -1};
    EXPECT_EQ(CL_SUCCESS, clEnqueueReadBuffer(queue, cell, CL_TRUE, 0, sizeof(cellAfter),
                                              cellAfter, 0, nullptr, nullptr));
    EXPECT_EQ(kLength, cellAfter[0]);
    EXPECT_EQ(0, cellAfter[1]) << "launches ran out of their turn";
    for (cl_event event : events)
    {
        EXPECT_EQ(CL_COMPLETE, StatusOf(event));
        EXPECT_EQ(CL_SUCCESS, clReleaseEvent(event));
    }
    EXPECT_EQ(CL_COMPLETE, StatusOf(gate));
    EXPECT_EQ(CL_SUCCESS, clReleaseEvent(gate));
    EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(cell));
}

// A negative status fails every command of a chain of ten thousand: none
// runs, each event ends negative, a wait on the last answers CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST,
// and the queues go on with later work.
TEST_F(UserEventTest, ANegativeStatusFailsTheWholeChain)
{
    constexpr int kLength = 10000;
    cl_kernel kernel = NewKernel(StepScript());
    ASSERT_NE(nullptr, kernel);
    int zeros[2] = {0, 0};
    cl_mem cell = NewBuffer(sizeof(zeros), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, zeros);
    cl_event gate = NewUserEvent();
    const std::vector<cl_event> events = StepChain(kernel, cell, gate, kLength);
    std::thread setter([gate] { EXPECT_EQ(CL_SUCCESS, clSetUserEventStatus(gate, -5)); });
    setter.join();
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, clWaitForEvents(1, &events.back()));
    EXPECT_EQ(CL_SUCCESS, clFinish(queue));
    EXPECT_EQ(CL_SUCCESS, clFinish(other));
    EXPECT_EQ(-5, StatusOf(gate));
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_LT(StatusOf(events[i]), 0) << "command " << i;
        EXPECT_EQ(CL_SUCCESS, clReleaseEvent(events[i]));
    }
    // Later work runs: the step with n = 0 finds the cell untouched.
    const int n = 0;
    ASSERT_EQ(CL_SUCCESS, clSetKernelArg(kernel, 1, sizeof(int), &n));
    ASSERT_EQ(CL_SUCCESS, clEnqueueTask(queue, kernel, 0, nullptr, nullptr));
    int cellAfter[2] = {-1, -1};
    EXPECT_EQ(CL_SUCCESS, clEnqueueReadBuffer(queue, cell, CL_TRUE, 0, sizeof(cellAfter),
                                              cellAfter, 0, nullptr, nullptr));
    EXPECT_EQ(1, cellAfter[0]);
    EXPECT_EQ(0, cellAfter[1]);
    EXPECT_EQ(CL_SUCCESS, clReleaseEvent(gate));
    EXPECT_EQ(CL_SUCCESS, clReleaseMemObject(cell));
}

TEST_F(UserEventTest, RefusedCallsChangeNothing)
{
    cl_event gate = NewUserEvent();
    ASSERT_NE(nullptr, gate);
    auto never = [](cl_event, cl_int, void* calls) { ++*static_cast<int*>(calls); };
    int calls = 0;
    EXPECT_EQ(CL_INVALID_VALUE, clSetUserEventStatus(gate, 1));
    EXPECT_EQ(CL_INVALID_VALUE, clSetUserEventStatus(gate, CL_SUBMITTED));
    EXPECT_EQ(CL_INVALID_VALUE, clSetEventCallback(gate, CL_COMPLETE, nullptr, &calls));
    for (cl_int type : {3, -1, 0x7fffffff})
        EXPECT_EQ(CL_INVALID_VALUE, clSetEventCallback(gate, type, never, &calls)) << type;
    EXPECT_EQ(CL_SUBMITTED, StatusOf(gate));
    EXPECT_EQ(CL_SUCCESS, clSetUserEventStatus(gate, CL_COMPLETE));
    EXPECT_EQ(CL_INVALID_OPERATION, clSetUserEventStatus(gate, CL_COMPLETE));
    EXPECT_EQ(CL_INVALID_OPERATION, clSetUserEventStatus(gate, -5));
    EXPECT_EQ(CL_COMPLETE, StatusOf(gate));
    EXPECT_EQ(0, calls);

    // A command's event is no user event.
    cl_event marker = nullptr;
    ASSERT_EQ(CL_SUCCESS, clEnqueueMarkerWithWaitList(queue, 0, nullptr, &marker));
    EXPECT_EQ(CL_INVALID_EVENT, clSetUserEventStatus(marker, CL_COMPLETE));
    EXPECT_EQ(CL_SUCCESS, clWaitForEvents(1, &marker));
    EXPECT_EQ(CL_SUCCESS, clReleaseEvent(marker));
    EXPECT_EQ(CL_INVALID_EVENT, clSetUserEventStatus(nullptr, CL_COMPLETE));
    EXPECT_EQ(CL_INVALID_EVENT, clSetEventCallback(nullptr, CL_COMPLETE, never, &calls));

    cl_int error = CL_SUCCESS;
    EXPECT_EQ(nullptr, clCreateUserEvent(nullptr, &error));
    EXPECT_EQ(CL_INVALID_CONTEXT, error);
    error = CL_SUCCESS;
    EXPECT_EQ(nullptr, clCreateUserEvent(reinterpret_cast<cl_context>(gate), &error));
    EXPECT_EQ(CL_INVALID_CONTEXT, error);
    EXPECT_EQ(CL_SUCCESS, clReleaseEvent(gate));
}

/// What the callbacks of one event saw: per requested status the calls and
/// the status each call received.
struct CallbackRecord
{
    std::array<std::atomic<int>, 3> calls{};
    std::array<std::atomic<cl_int>, 3> received{};
};

struct CallbackSlot
{
    CallbackRecord* record;
    int type;
};

void CL_CALLBACK Record(cl_event, cl_int status, void* data)
{
    auto* slot = static_cast<CallbackSlot*>(data);
    slot->record->received[slot->type].store(status);
    slot->record->calls[slot->type].fetch_add(1);
}

// Eight threads at once: each gates a kernel and a marker with its own user
// event, registers every callback kind on the kernel's event, sets its event
// (complete or failed, by turns) and registers once more on the finished
// event; meanwhile every thread also registers on one shared user event that
// the main thread sets halfway. Each callback runs exactly once with its
// status (a failed command's completion and running callbacks hear the
// failure), and one registered on a finished event has run when the call
// returns.
TEST_F(UserEventTest, CallbacksRegisteredFromManyThreadsRunOnceEach)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    auto groupsRun = std::make_shared<std::atomic<int>>(0);
    BackendDouble::ScriptedKernel script = KernelScript("k");
    script.onRunGroup = [groupsRun](const void*, const size_t*) { groupsRun->fetch_add(1); };
    cl_kernel kernel = NewKernel(std::move(script));
    ASSERT_NE(nullptr, kernel);
    cl_event shared = NewUserEvent();
    ASSERT_NE(nullptr, shared);
    constexpr cl_int kTypes[3] = {CL_COMPLETE, CL_RUNNING, CL_SUBMITTED};

    std::vector<CallbackRecord> sharedRecords(kThreads * kRounds);
    std::vector<CallbackSlot> sharedSlots(kThreads * kRounds);
    std::atomic<int> started{0};
    std::atomic<int> completedRuns{0};
    std::atomic<int> failures{0};
    auto worker = [&](int t) {
        cl_command_queue target = t % 2 == 0 ? queue : other;
        started.fetch_add(1);
        for (int round = 0; round < kRounds; ++round)
        {
            const int index = t * kRounds + round;
            sharedSlots[index] = {&sharedRecords[index], 0};
            if (clSetEventCallback(shared, CL_COMPLETE, Record, &sharedSlots[index]) != CL_SUCCESS)
                failures.fetch_add(1);

            CallbackRecord record;
            CallbackSlot slots[3] = {{&record, 0}, {&record, 1}, {&record, 2}};
            cl_int error = CL_INVALID_VALUE;
            cl_event gate = clCreateUserEvent(context, &error);
            cl_event launched = nullptr;
            cl_event marker = nullptr;
            if (error != CL_SUCCESS ||
                clEnqueueTask(target, kernel, 1, &gate, &launched) != CL_SUCCESS ||
                clEnqueueMarkerWithWaitList(target, 1, &launched, &marker) != CL_SUCCESS)
            {
                failures.fetch_add(1);
                return;
            }
            for (int type = 0; type < 3; ++type)
                if (clSetEventCallback(launched, kTypes[type], Record, &slots[type]) != CL_SUCCESS)
                    failures.fetch_add(1);
            const bool fail = round % 2 == 1;
            if (clSetUserEventStatus(gate, fail ? -5 : CL_COMPLETE) != CL_SUCCESS)
                failures.fetch_add(1);
            const cl_int waited = clWaitForEvents(1, &marker);
            if (waited != (fail ? CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST : CL_SUCCESS))
                failures.fetch_add(1);
            if (!fail)
                completedRuns.fetch_add(1);
            // The kernel's event is finished: a callback now runs before the
            // call returns, with the final status.
            CallbackRecord late;
            CallbackSlot lateSlot{&late, 0};
            if (clSetEventCallback(launched, CL_COMPLETE, Record, &lateSlot) != CL_SUCCESS ||
                late.calls[0].load() != 1)
                failures.fetch_add(1);
            const cl_int final = StatusOf(launched);
            if (late.received[0].load() != final || (fail ? final >= 0 : final != CL_COMPLETE))
                failures.fetch_add(1);
            // A callback may still be on its way on a worker when the waiter
            // wakes; give it up to ten seconds on a loaded machine.
            for (int spin = 0; spin < 100000; ++spin)
            {
                if (record.calls[0].load() + record.calls[1].load() + record.calls[2].load() == 3)
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            // A failed command reports the failure to its completion and
            // running callbacks; a submission callback hears either.
            for (int type = 0; type < 3; ++type)
            {
                const cl_int received = record.received[type].load();
                const bool expected =
                    fail ? received == final || (kTypes[type] == CL_SUBMITTED &&
                                                 received == CL_SUBMITTED)
                         : received == kTypes[type];
                if (record.calls[type].load() != 1 || !expected)
                    failures.fetch_add(1);
            }
            for (cl_event event : {gate, launched, marker})
                if (clReleaseEvent(event) != CL_SUCCESS)
                    failures.fetch_add(1);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(worker, t);
    while (started.load() < kThreads)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(CL_SUCCESS, clSetUserEventStatus(shared, CL_COMPLETE));
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(CL_SUCCESS, clFinish(queue));
    EXPECT_EQ(CL_SUCCESS, clFinish(other));
    // A task is one group; the failed rounds ran nothing.
    EXPECT_EQ(completedRuns.load(), groupsRun->load());
    for (size_t i = 0; i < sharedRecords.size(); ++i)
    {
        EXPECT_EQ(1, sharedRecords[i].calls[0].load()) << "registration " << i;
        EXPECT_EQ(CL_COMPLETE, sharedRecords[i].received[0].load()) << "registration " << i;
    }
    EXPECT_EQ(CL_SUCCESS, clReleaseEvent(shared));
}

// A callback may release its own event and enqueue work on the queue whose
// command made the event; nothing deadlocks and the marker it enqueued runs.
TEST_F(UserEventTest, ACallbackReleasesItsEventAndEnqueuesAMarker)
{
    struct Reentry
    {
        cl_command_queue queue;
        std::atomic<cl_event> marker{nullptr};
        std::atomic<cl_int> releaseResult{1};
        std::atomic<cl_int> enqueueResult{1};
    } reentry{other};
    cl_event gate = NewUserEvent();
    cl_event launched = nullptr;
    cl_kernel kernel = NewKernel(KernelScript("k"));
    ASSERT_NE(nullptr, kernel);
    ASSERT_EQ(CL_SUCCESS, clEnqueueTask(other, kernel, 1, &gate, &launched));
    ASSERT_EQ(CL_SUCCESS, clSetEventCallback(
                              launched, CL_COMPLETE,
                              [](cl_event event, cl_int, void* data) {
                                  auto* self = static_cast<Reentry*>(data);
                                  self->releaseResult = clReleaseEvent(event);
                                  cl_event marker = nullptr;
                                  self->enqueueResult = clEnqueueMarkerWithWaitList(
                                      self->queue, 0, nullptr, &marker);
                                  self->marker = marker;
                              },
                              &reentry));
    ASSERT_EQ(CL_SUCCESS, clSetUserEventStatus(gate, CL_COMPLETE));
    ASSERT_EQ(CL_SUCCESS, clFinish(other));
    for (int spin = 0; spin < 50000 && reentry.marker.load() == nullptr; ++spin)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    EXPECT_EQ(CL_SUCCESS, reentry.releaseResult.load());
    EXPECT_EQ(CL_SUCCESS, reentry.enqueueResult.load());
    cl_event marker = reentry.marker.load();
    ASSERT_NE(nullptr, marker);
    EXPECT_EQ(CL_SUCCESS, clWaitForEvents(1, &marker));
    EXPECT_EQ(CL_SUCCESS, clReleaseEvent(marker));
    EXPECT_EQ(CL_SUCCESS, clReleaseEvent(gate));
}

// Eight threads at once, each gating kernels by user events of its own on
// both queues: the completion callback of every kernel's event releases that
// event and enqueues a marker on the other queue, while the threads keep
// setting gates and enqueuing. Every callback runs once, every release and
// enqueue from a callback succeeds, and every marker completes.
TEST_F(UserEventTest, CallbacksOnManyThreadsReleaseTheirEventsAndEnqueue)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    cl_kernel kernel = NewKernel(KernelScript("k"));
    ASSERT_NE(nullptr, kernel);
    struct Reentry
    {
        cl_command_queue queue = nullptr;
        std::atomic<int> calls{0};
        std::atomic<cl_int> releaseResult{1};
        std::atomic<cl_int> enqueueResult{1};
        std::atomic<cl_event> marker{nullptr};
    };
    std::vector<Reentry> reentries(kThreads * kRounds);
    std::atomic<int> failures{0};
    auto worker = [&](int t) {
        for (int round = 0; round < kRounds; ++round)
        {
            Reentry& reentry = reentries[t * kRounds + round];
            const bool first = (t + round) % 2 == 0;
            reentry.queue = first ? other : queue;
            cl_int error = CL_INVALID_VALUE;
            cl_event gate = clCreateUserEvent(context, &error);
            cl_event launched = nullptr;
            if (error != CL_SUCCESS ||
                clEnqueueTask(first ? queue : other, kernel, 1, &gate, &launched) != CL_SUCCESS ||
                clSetEventCallback(
                    launched, CL_COMPLETE,
                    [](cl_event event, cl_int, void* data) {
                        auto* self = static_cast<Reentry*>(data);
                        self->calls.fetch_add(1);
                        self->releaseResult = clReleaseEvent(event);
                        cl_event marker = nullptr;
                        self->enqueueResult =
                            clEnqueueMarkerWithWaitList(self->queue, 0, nullptr, &marker);
                        self->marker = marker;
                    },
                    &reentry) != CL_SUCCESS ||
                clSetUserEventStatus(gate, CL_COMPLETE) != CL_SUCCESS ||
                clReleaseEvent(gate) != CL_SUCCESS)
                failures.fetch_add(1);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(worker, t);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(CL_SUCCESS, clFinish(queue));
    EXPECT_EQ(CL_SUCCESS, clFinish(other));
    for (size_t i = 0; i < reentries.size(); ++i)
    {
        Reentry& reentry = reentries[i];
        // The callback may still be on its way after the finish; up to ten
        // seconds on a loaded machine.
        for (int spin = 0; spin < 50000 && reentry.marker.load() == nullptr; ++spin)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_EQ(1, reentry.calls.load()) << "round " << i;
        EXPECT_EQ(CL_SUCCESS, reentry.releaseResult.load()) << "round " << i;
        EXPECT_EQ(CL_SUCCESS, reentry.enqueueResult.load()) << "round " << i;
        cl_event marker = reentry.marker.load();
        ASSERT_NE(nullptr, marker) << "round " << i;
        EXPECT_EQ(CL_SUCCESS, clWaitForEvents(1, &marker));
        EXPECT_EQ(CL_SUCCESS, clReleaseEvent(marker));
    }
}

} // namespace
} // namespace EntryPointTests
