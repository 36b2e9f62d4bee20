// Launches and transfers under load on the CPU device's workers: threads
// feeding several queues, long event chains across queues, and objects the
// application lets go of while their launch is still pending.

#include "LaunchTestSupport.h"

namespace ExecutionTests
{
namespace
{

/// ++(*p) for the int the only argument points to: one work-item.
void Increment(const void* arguments, const size_t*) { ++*SlotOf<int*>(arguments, 0); }

// Each thread owns a kernel and three buffers, while all six share three queues. Commands on
// different queues have no order of their own, so the events passed between the calls are what
// makes a round's sum come out right.
TEST_F(LaunchTest, ThreadsLaunchingAndTransferringIntoSeveralQueuesSeeTheirOwnResults)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 25;
    constexpr int kCount = 1000;
    const std::array<cl_command_queue, 3> queues = {queue, NewQueue(0), NewQueue(0)};
    ASSERT_TRUE(queues[1] != nullptr && queues[2] != nullptr);
    struct Slot
    {
        // One kernel per thread, because argument values live in the kernel object. They are bound
        // once, before the threads start, and stay the same in every round.
        SharedPtr<Kernel> kernel;
        cl_mem a, b, c;
    };
    std::vector<Slot> slots;
    for (int id = 0; id < kThreads; ++id)
    {
        Slot slot{NewKernel(VectorAddArguments(), {}, VectorAdd), NewBuffer(kCount * 4),
                  NewBuffer(kCount * 4), NewBuffer(kCount * 4)};
        ASSERT_TRUE(slot.kernel);
        ASSERT_EQ(CL_SUCCESS, SetBuffer(slot.kernel, 0, slot.a));
        ASSERT_EQ(CL_SUCCESS, SetBuffer(slot.kernel, 1, slot.b));
        ASSERT_EQ(CL_SUCCESS, SetBuffer(slot.kernel, 2, slot.c));
        ASSERT_EQ(CL_SUCCESS, SetInt(slot.kernel, 3, kCount));
        slots.push_back(slot);
    }

    std::atomic<int> failures{0};
    auto worker = [&](int id) {
        const Slot& slot = slots[id];
        std::vector<int> left(kCount), right(kCount), sum(kCount);
        // Neither size divides 1000. With 64, the last group begins at 15 * 64 = 960 and
        // VectorAdd's bound on n stops it at 1000; with 7, it begins at 994. The null entry leaves
        // the group size to the runtime.
        const size_t local64[1] = {64};
        const size_t local7[1] = {7};
        const size_t* locals[] = {nullptr, local64, local7};
        const size_t global[1] = {kCount};
        for (int round = 0; round < kRounds; ++round)
        {
            for (int i = 0; i < kCount; ++i)
            {
                // The expected sum is id * 100000 + round * 999 + 8 * i. For a given i it differs
                // between any two rounds or threads, so stale or foreign data shows up. It is
                // never negative either, so the -1 filled in below cannot pass for a result.
                left[i] = id * 100000 + round * 1000 + i;
                right[i] = 7 * i - round;
            }
            std::fill(sum.begin(), sum.end(), -1);
            cl_event written[2] = {nullptr, nullptr};
            cl_event launched = nullptr;
            // The two writes and the launch go to three different queues: thread 1 writes on
            // queues 1 and 2 and launches on queue 0. The launch waits for both writes and the
            // read for the launch. As the read blocks, left and right are not refilled while a
            // write still needs them.
            if (module->EnqueueWriteBuffer(queues[id % 3], slot.a, CL_FALSE, 0, kCount * 4,
                                           left.data(), 0, nullptr, &written[0],
                                           nullptr) != CL_SUCCESS ||
                module->EnqueueWriteBuffer(queues[(id + 1) % 3], slot.b, CL_FALSE, 0,
                                           kCount * 4, right.data(), 0, nullptr, &written[1],
                                           nullptr) != CL_SUCCESS ||
                module->EnqueueNDRangeKernel(queues[(id + 2) % 3], Handle(slot.kernel), 1,
                                             nullptr, global, locals[round % 3], 2, written,
                                             &launched, nullptr) != CL_SUCCESS ||
                module->EnqueueReadBuffer(queues[(id + round) % 3], slot.c, CL_TRUE, 0,
                                          kCount * 4, sum.data(), 1, &launched, nullptr,
                                          nullptr) != CL_SUCCESS)
                ++failures;
            // An event stays null when its call failed or was skipped by the short circuit.
            for (cl_event event : {written[0], written[1], launched})
                if (event != nullptr)
                    module->ReleaseEvent(event);
            for (int i = 0; i < kCount; ++i)
                if (sum[i] != left[i] + right[i])
                {
                    ++failures;
                    break;
                }
        }
    };
    RunOnThreads(kThreads, worker);
    for (cl_command_queue each : queues)
        EXPECT_EQ(CL_SUCCESS, module->Finish(each));
    EXPECT_EQ(0, failures.load());
}

/// Chains of commands that each wait for the one before, rotating over
/// three queues and hanging off a user event.
class EventChainTest : public LaunchTest
{
protected:
    void SetUp() override
    {
        // The base comes first: it provides the queue and context used below.
        LaunchTest::SetUp();
        queues = {queue, NewQueue(0), NewQueue(0)};
        counter = NewBuffer(sizeof(int));
        scratch = NewBuffer(sizeof(int));
        // Each bump has its own kernel with its buffer already bound, so no argument has to change
        // while a long chain is pending.
        bumpCounter = NewKernel(Double::Layout({{llvm::KARG_GLOBAL_PTR, 8}}), {}, Increment);
        bumpScratch = NewKernel(Double::Layout({{llvm::KARG_GLOBAL_PTR, 8}}), {}, Increment);
        ASSERT_TRUE(bumpCounter && bumpScratch);
        ASSERT_EQ(CL_SUCCESS, SetBuffer(bumpCounter, 0, counter));
        ASSERT_EQ(CL_SUCCESS, SetBuffer(bumpScratch, 0, scratch));
        Fill(counter, [](size_t) { return 0; });
        Fill(scratch, [](size_t) { return 0; });
    }

    // The read goes to only one of the three queues and waits for no event, so callers must first
    // wait for the chain to end.
    int CounterValue()
    {
        int value = -1;
        EXPECT_EQ(CL_SUCCESS, module->EnqueueReadBuffer(queue, counter, CL_TRUE, 0, sizeof(int),
                                                        &value, 0, nullptr, nullptr, nullptr));
        return value;
    }

    /// Enqueues `cycles` × {bump the counter, copy it to the scratch int,
    /// bump that, copy it back}, each step waiting for the last and the first
    /// for a new user event `gate`; every step in order adds 2 per cycle.
    /// Returns the last step's event.
    cl_event EnqueueGatedChain(int cycles)
    {
        cl_int error = 1;
        gate = module->CreateUserEvent(context->GetHandle(), &error);
        EXPECT_EQ(CL_SUCCESS, error);
        cl_event previous = gate;
        // The loop releases previous after every step, and the first previous is the gate. This
        // extra reference leaves the caller one with which to set the gate's status and release
        // it.
        module->RetainEvent(previous);
        for (int step = 0; step < 4 * cycles; ++step)
        {
            // Neighbouring steps land on different queues, so only the event orders them. As 3 and
            // 4 share no factor, each kind of step meets each queue within 12 steps.
            cl_command_queue target = queues[step % 3];
            cl_event next = nullptr;
            cl_int result = CL_SUCCESS;
            // From zero, one cycle makes counter 1, scratch 1, scratch 2, counter 2. A bump that
            // ran before the copy ahead of it would be overwritten, and the total would fall
            // short.
            switch (step % 4)
            {
            case 0:
                result = module->EnqueueTask(target, Handle(bumpCounter), 1, &previous, &next,
                                             nullptr);
                break;
            case 1:
                result = module->EnqueueCopyBuffer(target, counter, scratch, 0, 0, sizeof(int), 1,
                                                   &previous, &next, nullptr);
                break;
            case 2:
                result = module->EnqueueTask(target, Handle(bumpScratch), 1, &previous, &next,
                                             nullptr);
                break;
            default:
                result = module->EnqueueCopyBuffer(target, scratch, counter, 0, 0, sizeof(int), 1,
                                                   &previous, &next, nullptr);
                break;
            }
            // The pending command keeps what it needs of its wait list, so the application holds
            // just the newest event of the chain.
            module->ReleaseEvent(previous);
            EXPECT_EQ(CL_SUCCESS, result) << "step " << step;
            if (result != CL_SUCCESS)
                return nullptr;
            previous = next;
        }
        return previous;
    }

    // Positive values mean queued, submitted or running, CL_COMPLETE is 0, and a negative value is
    // the error the command ended with.
    cl_int Status(cl_event event)
    {
        cl_int status = 1;
        module->GetEventInfo(event, CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof(status), &status,
                             nullptr);
        return status;
    }

    std::array<cl_command_queue, 3> queues{};
    // Set by EnqueueGatedChain; the test must give it a final status, or the chain never ends, and
    // then release it.
    cl_event gate = nullptr;
    cl_mem counter = nullptr;
    cl_mem scratch = nullptr;
    SharedPtr<Kernel> bumpCounter;
    SharedPtr<Kernel> bumpScratch;
};

TEST_F(EventChainTest, ALongChainAcrossQueuesRunsEveryStepInOrderOnceItsHeadCompletes)
{
    // 750 cycles make 3000 dependent commands and a final count of 1500.
    constexpr int kCycles = 750;
    cl_event last = EnqueueGatedChain(kCycles);
    ASSERT_NE(nullptr, last);
    // Nothing may start before the head.
    EXPECT_GT(Status(last), CL_COMPLETE);
    // CounterValue would not do here: its blocking read would queue behind steps that still wait
    // for the gate.
    EXPECT_EQ(0, Contents(counter)[0]);
    // The head completes on another thread.
    std::thread opener(
        [&] { EXPECT_EQ(CL_SUCCESS, module->SetUserEventStatus(gate, CL_COMPLETE)); });
    EXPECT_EQ(CL_SUCCESS, module->WaitForEvents(1, &last));
    // The thread uses the gate, so it must be done before the gate is released.
    opener.join();
    EXPECT_EQ(CL_COMPLETE, Status(last));
    module->ReleaseEvent(last);
    module->ReleaseEvent(gate);
    EXPECT_EQ(2 * kCycles, CounterValue());
}

TEST_F(EventChainTest, AFailedHeadFailsEveryStepOfALongChainAndRunsNone)
{
    constexpr int kCycles = 750;
    cl_event last = EnqueueGatedChain(kCycles);
    ASSERT_NE(nullptr, last);
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(gate, -1));
    EXPECT_EQ(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST, module->WaitForEvents(1, &last));
    EXPECT_LT(Status(last), 0);
    module->ReleaseEvent(last);
    module->ReleaseEvent(gate);
    // A failed chain must not leave a queue stuck. Once all three have finished, no late step can
    // still change the counter read below.
    for (cl_command_queue each : queues)
        EXPECT_EQ(CL_SUCCESS, module->Finish(each));
    EXPECT_EQ(0, CounterValue());
}

TEST_F(HeldLaunchTest, AKernelAndABufferReleasedWhileTheirLaunchIsPendingLiveUntilItRuns)
{
    // Atomic because the kernel body may run on a device thread while the test reads it here.
    std::atomic<int> seen{0};
    cl_mem buffer = NewBuffer(sizeof(int));
    // Fill works byte by byte: 42, 0, 0, 0 is the int 42 in little-endian order.
    Fill(buffer, [](size_t i) { return i == 0 ? 42 : 0; });
    SharedPtr<Kernel> kernel =
        NewKernel(Double::Layout({{llvm::KARG_GLOBAL_PTR, 8}}), {},
                  [&](const void* arguments, const size_t*) {
                      int* value = SlotOf<int*>(arguments, 0);
                      seen = *value;
                      *value = 7;
                  });
    ASSERT_TRUE(kernel);
    ASSERT_EQ(CL_SUCCESS, SetBuffer(kernel, 0, buffer));
    cl_event launched = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueTask(queue, Handle(kernel), 0, nullptr, &launched,
                                              nullptr));
    // Makes sure the launch has reached the device and is held there, so that the releases below
    // fall between enqueue and run.
    ASSERT_TRUE(Agent().WaitForHeld(1));
    // The application lets go of both before the device has started.
    buffers.erase(std::find(buffers.begin(), buffers.end(), buffer));
    ASSERT_EQ(CL_SUCCESS, contextModule->ReleaseMemObject(buffer));
    ReleaseKernel(kernel);
    // The local pointer would otherwise keep the kernel alive by itself, and the test would prove
    // nothing about the launch.
    kernel.Reset();
    Agent().holding = false;
    Agent().Release();
    EXPECT_TRUE(WaitAndRelease(launched));
    // The kernel found the buffer's original contents. The 7 it stores is not read back, since the
    // buffer's handle has been released.
    EXPECT_EQ(42, seen.load());
}

} // namespace
} // namespace ExecutionTests
