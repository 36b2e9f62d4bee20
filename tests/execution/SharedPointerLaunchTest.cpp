// Launches with raw pointers as kernel arguments and in the execution
// information, over kernels of the back-end double: what the groups receive,
// the launch checks of the pointer families, and the waits of a blocking free.

#include "LaunchTestSupport.h"

#include "SharedBuffer.h"
#include "command_buffer.h"

#include <CL/cl_ext_zemyx.h>

#include <future>
#include <thread>

namespace ExecutionTests
{
namespace
{

// Adds pointer memory to a launch fixture: Svm and Usm allocate and remember blocks, SetSvm,
// SetUsm and ExecInfo hand them to a kernel, Launch queues it, and TearDown frees whatever is
// still listed. Base decides how commands execute, so the same helpers serve the plain and the
// holding fixture. Base members are reached through this-> because the base class depends on the
// template parameter.
template <class Base> class PointerLaunchOf : public LaunchFixtureOf<Base>
{
protected:
    // Runs in a fixed order: the queues finish first, since neither free used here is the blocking
    // one and a kernel may still be using the memory; then the blocks go, and the base fixture
    // comes last because the frees still need its context.
    void TearDown() override
    {
        this->module->FinishAllActiveQueues();
        for (void* pointer : svm)
            this->contextModule->SVMFree(Context(), pointer);
        for (void* pointer : usm)
            this->contextModule->USMFree(Context(), pointer);
        LaunchFixtureOf<Base>::TearDown();
    }
    cl_context Context() { return this->context->GetHandle(); }
    // Allocates room for count ints with no flags and the default alignment. The start of the
    // allocation is what gets remembered, so a test may go on with an offset pointer and TearDown
    // still frees the right address. The result is not checked here.
    int* Svm(size_t count)
    {
        void* pointer = this->contextModule->SVMAlloc(Context(), 0, count * sizeof(int), 0);
        svm.push_back(pointer);
        return static_cast<int*>(pointer);
    }
    // Picks the allocation call by type; a type other than host or device ends up as shared
    // memory. No error code is asked for, so a refusal would show only as a null pointer.
    int* Usm(cl_unified_shared_memory_type_zemyx type, size_t count)
    {
        void* pointer = nullptr;
        const size_t bytes = count * sizeof(int);
        if (type == CL_MEM_TYPE_HOST_ZEMYX)
            pointer = this->contextModule->USMHostAlloc(Context(), nullptr, bytes, 0, nullptr);
        else if (type == CL_MEM_TYPE_DEVICE_ZEMYX)
            pointer = this->contextModule->USMDeviceAlloc(Context(), this->deviceHandle, nullptr,
                                                          bytes, 0, nullptr);
        else
            pointer = this->contextModule->USMSharedAlloc(Context(), this->deviceHandle, nullptr,
                                                          bytes, 0, nullptr);
        // A test that frees such a block itself must take it off this list, or TearDown would free
        // the same address a second time.
        usm.push_back(pointer);
        return static_cast<int*>(pointer);
    }
    // Sets the argument through the SVM entry point. Tests also pass it malloc memory and, in one
    // case, a USM pointer, so the pointer need not come from Svm.
    cl_int SetSvm(const SharedPtr<Kernel>& kernel, cl_uint index, const void* pointer)
    {
        return this->contextModule->SetKernelArgSVMPointer(kernel->GetHandle(), index, pointer);
    }
    // The USM counterpart of SetSvm. It is also given an SVM pointer in one case, so the setter
    // used and the kind of memory are independent.
    cl_int SetUsm(const SharedPtr<Kernel>& kernel, cl_uint index, const void* pointer)
    {
        return this->contextModule->SetKernelArgUSMPointer(kernel->GetHandle(), index, pointer);
    }
    // Hands back the status unchanged. What is set stays on the kernel for its later launches, so
    // a test that sets several values builds up state.
    cl_int ExecInfo(const SharedPtr<Kernel>& kernel, cl_kernel_exec_info name, size_t size,
                    const void* value)
    {
        return this->contextModule->SetKernelExecInfo(kernel->GetHandle(), name, size, value);
    }
    /// The vector-add kernel set to c = a + b over n ints: a and c SVM
    /// pointers, b a USM one; null (with a test failure) when refused.
    SharedPtr<Kernel> VectorAddOver(const int* a, const int* b, int* c, int n)
    {
        SharedPtr<Kernel> kernel = this->NewKernel(VectorAddArguments(), {}, VectorAdd);
        // The setters run left to right and stop at the first refusal, so a kernel that comes back
        // from here has all four arguments set.
        if (!kernel || SetSvm(kernel, 0, a) != CL_SUCCESS || SetUsm(kernel, 1, b) != CL_SUCCESS ||
            SetSvm(kernel, 2, c) != CL_SUCCESS || this->SetInt(kernel, 3, n) != CL_SUCCESS)
        {
            ADD_FAILURE() << "the vector-add kernel over pointers";
            return SharedPtr<Kernel>();
        }
        return kernel;
    }
    // Queues a one-dimensional launch without offset or wait list and returns its status without
    // waiting. A null local leaves the group size to the runtime. When event is given, the caller
    // owns the event and has to release it.
    cl_int Launch(const SharedPtr<Kernel>& kernel, size_t global, const size_t* local = nullptr,
                  cl_event* event = nullptr)
    {
        const size_t sizes[1] = {global};
        return this->module->EnqueueNDRangeKernel(this->queue, kernel->GetHandle(), 1, nullptr,
                                                  sizes, local, 0, nullptr, event, nullptr);
    }

    // Starts of the blocks that TearDown frees with SVMFree; the USM blocks need their own list
    // because they go through a different call.
    std::vector<void*> svm;
    std::vector<void*> usm;
};

using PointerLaunchTest = PointerLaunchOf<TransferFixture>;
using HeldPointerLaunchTest = PointerLaunchOf<HoldingTransferFixture>;

TEST_F(PointerLaunchTest, VectorAddOverEveryKindOfPointer)
{
    constexpr int kCount = 1000;
    // The 64 extra ints make up for the offset below: 64 * 4 = 256 bytes are skipped and kCount
    // ints still remain behind a.
    int* svmBlock = Svm(kCount + 64);
    int* host = Usm(CL_MEM_TYPE_HOST_ZEMYX, kCount);
    int* device = Usm(CL_MEM_TYPE_DEVICE_ZEMYX, kCount);
    int* shared = Usm(CL_MEM_TYPE_SHARED_ZEMYX, kCount);
    std::vector<int> system(kCount);
    // An SVM pointer 256 bytes into its allocation.
    int* a = svmBlock + 64;
    for (int i = 0; i < kCount; ++i)
    {
        // The host fills the device allocation directly as well, so this test relies on device USM
        // being readable and writable by the host here. The shared block and the vector get their
        // values from the kernel runs below.
        a[i] = i;
        host[i] = 2 * i;
        device[i] = 3 * i + 1;
    }
    SharedPtr<Kernel> kernel = NewKernel(VectorAddArguments(), {}, VectorAdd);
    ASSERT_TRUE(kernel);
    ASSERT_EQ(CL_SUCCESS, SetInt(kernel, 3, kCount));
    // a and b are the kernel's inputs and c its output; aSvm and cSvm choose the setter, while b
    // goes through the USM setter each time. left and right are the same inputs typed as ints, for
    // working out the sums.
    struct Case
    {
        const char* name;
        const void* a;
        bool aSvm;
        const void* b;
        void* c;
        bool cSvm;
        const int* left;
        const int* right;
    } cases[] = {
        {"SVM + device USM into shared USM", a, true, device, shared, false, a, device},
        {"host USM + shared USM into malloc memory", host, false, shared, system.data(), true,
         host, shared},
        {"malloc memory + SVM into device USM", system.data(), true, a, device, false,
         system.data(), a},
    };
    // The cases form a chain and depend on their order, each reading what the one before wrote.
    // For i = 10 the first stores 10 + 31 = 41 in shared, the second 20 + 41 = 61 in system, and
    // the third 61 + 10 = 71 in device.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Worked out inside the loop, not in the table, because the second and third case take an
        // input that an earlier launch has just produced.
        std::vector<int> expected(kCount);
        for (int i = 0; i < kCount; ++i)
            expected[i] = c.left[i] + c.right[i];
        ASSERT_EQ(CL_SUCCESS, c.aSvm ? SetSvm(kernel, 0, c.a) : SetUsm(kernel, 0, c.a));
        ASSERT_EQ(CL_SUCCESS, SetUsm(kernel, 1, c.b));
        ASSERT_EQ(CL_SUCCESS, c.cSvm ? SetSvm(kernel, 2, c.c) : SetUsm(kernel, 2, c.c));
        cl_event launched = nullptr;
        ASSERT_EQ(CL_SUCCESS, Launch(kernel, kCount, nullptr, &launched));
        // The launch only queues the kernel, so the output may be compared only after its event
        // has completed.
        EXPECT_TRUE(WaitAndRelease(launched));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), static_cast<int*>(c.c)));
    }
}

// A recorded launch's copy has no room of its own for the pointer views: it
// builds them apart, replay after replay, from the arguments as recorded.
TEST_F(PointerLaunchTest, ReplaysOfARecordedKernelOverPointersAddTheRecordedBlocks)
{
    constexpr int kCount = 300;
    // The kernel gets a pointer 8 ints, or 32 bytes, into the allocation, so a replay has to keep
    // the offset and not fall back to the start of the block.
    int* a = Svm(kCount + 8) + 8;
    int* b = Usm(CL_MEM_TYPE_SHARED_ZEMYX, kCount);
    int* c = Svm(kCount);
    int* elsewhere = Svm(kCount);
    SharedPtr<Kernel> kernel = VectorAddOver(a, b, c, kCount);
    ASSERT_TRUE(kernel);
    // Starts as something other than CL_SUCCESS, which is 0, so a call that never wrote the code
    // would fail the check.
    cl_int error = 1;
    cl_command_buffer_khr recorded = module->CreateCommandBufferKHR(1, &queue, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    const size_t global[1] = {kCount};
    // The argument values are taken at this point: the change of argument 2 further down must not
    // reach the recorded command.
    ASSERT_EQ(CL_SUCCESS, module->CommandNDRangeKernelKHR(recorded, nullptr, nullptr,
                                                          kernel->GetHandle(), 1, nullptr, global,
                                                          nullptr, 0, nullptr, nullptr, nullptr));
    // A command buffer has to be finalized before it can be enqueued, and takes no more commands
    // afterwards.
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(recorded));
    // Set after recording: the replays still write c.
    ASSERT_EQ(CL_SUCCESS, SetSvm(kernel, 2, elsewhere));
    // The pointers are fixed by the recording but the data behind them is read at each replay. For
    // item 5 the sum is 0 + 1005 in round 0 and 10 + 1005 = 1015 in round 2, so a replay working
    // on old contents would show.
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < kCount; ++i)
        {
            a[i] = i * round;
            b[i] = 1000 + i;
            // No sum can be negative, as b starts at 1000, so a -1 left in c means that the replay
            // did not write the item.
            c[i] = -1;
            elsewhere[i] = -1;
        }
        cl_event replayed = nullptr;
        ASSERT_EQ(CL_SUCCESS,
                  module->EnqueueCommandBufferKHR(0, nullptr, recorded, 0, nullptr, &replayed));
        // The next round rewrites the inputs from the host and enqueues the same buffer again. It
        // was created without the simultaneous-use flag, so the earlier replay must be over by
        // then.
        ASSERT_TRUE(WaitAndRelease(replayed));
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(i * round + 1000 + i, c[i]) << "round " << round << ", item " << i;
        // Still -1 only if the replay ignored the pointer set after recording.
        EXPECT_EQ(-1, elsewhere[0]);
    }
    EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(recorded));
}

// Looks at one pointer argument from two sides: while the command is held, the slot contains a
// memory object describing the address; once the kernel runs, its function sees the plain address.
// The second half repeats the launch with a null pointer.
TEST_F(HeldPointerLaunchTest, TheGroupsGetTheDataAtThePointer)
{
    int* block = Svm(256);
    // Atomic because the kernel function stores into it while running as a queued command, apart
    // from the test's own code.
    std::atomic<const int*> seen{nullptr};
    SharedPtr<Kernel> kernel = NewKernel(Double::Layout({{llvm::KARG_GLOBAL_PTR, 8}}), {},
                                         [&](const void* arguments, const size_t*) {
                                             seen = SlotOf<const int*>(arguments, 0);
                                         });
    ASSERT_TRUE(kernel);
    ASSERT_EQ(CL_SUCCESS, SetSvm(kernel, 0, block + 64));
    ASSERT_EQ(CL_SUCCESS, Launch(kernel, 1));
    // Until the agent holds the command there are no parameters to look at, so this wait must come
    // before Held().front().
    ASSERT_TRUE(Agent().WaitForHeld(1));
    const auto* params =
        static_cast<const cl_dev_cmd_param_kernel*>(Agent().Held().front()->params);
    // At this stage the slot does not contain the raw pointer but a device memory object standing
    // for it; the groups get the address taken from that object.
    auto* view = SlotOf<IOCLDevMemoryObject*>(params->arg_values, 0);
    ASSERT_NE(nullptr, view);
    _cl_mem_obj_descriptor* descriptor = nullptr;
    // The descriptor has to show a one-dimensional buffer whose data begins at block + 64, the
    // pointer that was set, and not at the start of the allocation.
    ASSERT_EQ(CL_DEV_SUCCESS, view->clDevMemObjGetDescriptor(0, 0, &descriptor));
    EXPECT_EQ(1u, descriptor->dim_count);
    EXPECT_EQ(static_cast<void*>(block + 64), descriptor->pData);
    EXPECT_EQ(cl_mem_object_type(CL_MEM_OBJECT_BUFFER), descriptor->memObjType);
    // The view serves only to describe the memory to the kernel; asking it for a mapped region has
    // to fail.
    EXPECT_NE(CL_DEV_SUCCESS, view->clDevMemObjCreateMappedRegion(nullptr));
    // Holding is switched off before the release so that later commands pass straight through.
    // Otherwise the second launch would be held and the Finish after it would not return.
    Agent().holding = false;
    Agent().Release();
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(block + 64, seen.load());

    // A null pointer reaches the kernel as null.
    ASSERT_EQ(CL_SUCCESS, SetSvm(kernel, 0, nullptr));
    // Puts in a value that is not null, so that the null expected below can only come from the
    // second run.
    seen = block;
    ASSERT_EQ(CL_SUCCESS, Launch(kernel, 1));
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(nullptr, seen.load());
}

// Holds a kernel back so that its memory is certainly in use, then frees that memory. The blocking
// free has to wait whether the kernel knows the allocation from an argument or from its execution
// information; the plain free has to return at once.
TEST_F(HeldPointerLaunchTest, BlockingFreeWaitsForAQueuedKernelAndAPlainFreeDoesNot)
{
    std::atomic<int> runs{0};
    SharedPtr<Kernel> kernel = NewKernel(Double::Layout({{llvm::KARG_GLOBAL_PTR, 8}}), {},
                                         [&](const void* arguments, const size_t*) {
                                             // Writes through the pointer, so a free that gave the
                                             // memory back too early would have the kernel writing
                                             // into released memory.
                                             SlotOf<int*>(arguments, 0)[0] = 77;
                                             ++runs;
                                         });
    ASSERT_TRUE(kernel);
    // The plain argument comes first because execution information stays on the kernel: in the
    // other order the first round's list would still be there in the second.
    for (bool asExecInfo : {false, true})
    {
        SCOPED_TRACE(asExecInfo ? "execution information" : "argument");
        Agent().holding = true;
        int* allocation = Usm(CL_MEM_TYPE_SHARED_ZEMYX, 16);
        // This test frees the block itself, so the list is emptied to keep TearDown from freeing
        // the address again.
        usm.clear();
        // The kernel writes through its argument; the exec-info case lists the
        // allocation and passes its pointer as system memory would be.
        if (asExecInfo)
        {
            const cl_uint on = 1;
            const void* list[1] = {allocation};
            // Listing a shared allocation is not enough for a launch; the indirect-access flag of
            // the same type must be on as well.
            ASSERT_EQ(CL_SUCCESS, ExecInfo(kernel, CL_KERNEL_EXEC_INFO_INDIRECT_SHARED_ACCESS_ZEMYX,
                                           sizeof(on), &on));
            ASSERT_EQ(CL_SUCCESS,
                      ExecInfo(kernel, CL_KERNEL_EXEC_INFO_USM_PTRS_ZEMYX, sizeof(list), list));
            ASSERT_EQ(CL_SUCCESS, SetSvm(kernel, 0, allocation));
        }
        else
        {
            // The argument points 4 ints, or 16 bytes, into the block while the free names its
            // start, so the free has to recognize a use through an inner pointer.
            ASSERT_EQ(CL_SUCCESS, SetUsm(kernel, 0, allocation + 4));
        }
        ASSERT_EQ(CL_SUCCESS, Launch(kernel, 1));
        ASSERT_TRUE(Agent().WaitForHeld(1));
        // Runs on another thread because it has to block, and the release that lets it continue
        // comes from this one.
        auto blockingFree = std::async(std::launch::async, [&] {
            return contextModule->USMBlockingFree(Context(), allocation);
        });
        // A timeout is the wanted result: after 100 ms the free must still be waiting for the held
        // kernel.
        EXPECT_EQ(std::future_status::timeout,
                  blockingFree.wait_for(std::chrono::milliseconds(100)));
        Agent().holding = false;
        Agent().Release();
        // May be asked only after the release; with the kernel still held, get would wait forever.
        EXPECT_EQ(CL_SUCCESS, blockingFree.get());
        ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
        if (asExecInfo)
        {
            const void* none[1] = {nullptr};
            // Drop the list: a system pointer is allowed with shared-system
            // access and names nothing.
            ASSERT_EQ(CL_SUCCESS,
                      ExecInfo(kernel, CL_KERNEL_EXEC_INFO_USM_PTRS_ZEMYX, sizeof(none), none));
        }
    }

    // A plain free returns at once; the held kernel still writes into valid
    // memory, which the argument keeps.
    Agent().holding = true;
    int* allocation = Usm(CL_MEM_TYPE_DEVICE_ZEMYX, 16);
    usm.clear();
    ASSERT_EQ(CL_SUCCESS, SetUsm(kernel, 0, allocation));
    // A reference of the test's own, fetched by address while the allocation still exists, so that
    // the kernel's write can be read after the free.
    SharedPtr<USMBuffer> kept = context->GetUSMBufferContainingAddr(allocation);
    ASSERT_EQ(CL_SUCCESS, Launch(kernel, 1));
    ASSERT_TRUE(Agent().WaitForHeld(1));
    // Called on the thread that later does the release, so if this free waited for the kernel the
    // test would hang here.
    EXPECT_EQ(CL_SUCCESS, contextModule->USMFree(Context(), allocation));
    Agent().holding = false;
    Agent().Release();
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(77, static_cast<int*>(kept->GetAddress())[0]);
    // One run for each of the two blocking frees and one for the plain free.
    EXPECT_EQ(3, runs.load());
}

// One kernel goes through a series of launches in which each step changes a single setting.
// Settings pile up on the kernel, so later steps build on earlier ones and cannot be reordered
// freely.
TEST_F(HeldPointerLaunchTest, LaunchChecksOfThePointerFamilies)
{
    // Only the status of the launches matters here, so the commands are let through instead of
    // waiting for a release.
    Agent().holding = false;
    SharedPtr<Kernel> kernel = NewKernel(Double::Layout({{llvm::KARG_GLOBAL_PTR, 8}}));
    ASSERT_TRUE(kernel);
    int system[4] = {};
    ASSERT_EQ(CL_SUCCESS, SetSvm(kernel, 0, system));
    const cl_uint on = 1;
    const cl_uint off = 0;

    // The fine-grain system flag on a device without fine-grain system SVM.
    holdingDevice->svmCapabilities = CL_DEVICE_SVM_COARSE_GRAIN_BUFFER | CL_DEVICE_SVM_FINE_GRAIN_BUFFER;
    ASSERT_EQ(CL_SUCCESS,
              ExecInfo(kernel, CL_KERNEL_EXEC_INFO_SVM_FINE_GRAIN_SYSTEM, sizeof(on), &on));
    // The flag itself can be set; the refusal comes at launch, where it meets the device's
    // capabilities. With the flag off again the same system pointer launches.
    EXPECT_EQ(CL_INVALID_OPERATION, Launch(kernel, 4));
    ASSERT_EQ(CL_SUCCESS,
              ExecInfo(kernel, CL_KERNEL_EXEC_INFO_SVM_FINE_GRAIN_SYSTEM, sizeof(off), &off));
    EXPECT_EQ(CL_SUCCESS, Launch(kernel, 4));

    // A listed USM allocation needs the indirect flag of its type.
    int* host = Usm(CL_MEM_TYPE_HOST_ZEMYX, 4);
    const void* list[1] = {host};
    ASSERT_EQ(CL_SUCCESS, ExecInfo(kernel, CL_KERNEL_EXEC_INFO_USM_PTRS_ZEMYX, sizeof(list), list));
    // Three launches with the same list: without a flag it is refused, the device flag does not
    // help a host allocation, and only the host flag lets it pass.
    EXPECT_EQ(CL_INVALID_OPERATION, Launch(kernel, 4));
    ASSERT_EQ(CL_SUCCESS,
              ExecInfo(kernel, CL_KERNEL_EXEC_INFO_INDIRECT_DEVICE_ACCESS_ZEMYX, sizeof(on), &on));
    EXPECT_EQ(CL_INVALID_OPERATION, Launch(kernel, 4));
    ASSERT_EQ(CL_SUCCESS,
              ExecInfo(kernel, CL_KERNEL_EXEC_INFO_INDIRECT_HOST_ACCESS_ZEMYX, sizeof(on), &on));
    EXPECT_EQ(CL_SUCCESS, Launch(kernel, 4));
    // ... and the device's capability for it.
    holdingDevice->usmCapabilities[CL_DEVICE_HOST_MEM_CAPABILITIES_ZEMYX] = 0;
    EXPECT_EQ(CL_INVALID_OPERATION, Launch(kernel, 4));
    // Removing the entry ends the override of the capability. The list and the host flag are still
    // set, so the successful concurrent launch at the end depends on this line.
    holdingDevice->usmCapabilities.erase(CL_DEVICE_HOST_MEM_CAPABILITIES_ZEMYX);

    // A concurrent dispatch runs whole groups, at most as many as fit at once.
    const cl_uint concurrent = CL_KERNEL_EXEC_INFO_DISPATCH_TYPE_CONCURRENT_ZEMYX;
    ASSERT_EQ(CL_SUCCESS, ExecInfo(kernel, CL_KERNEL_EXEC_INFO_DISPATCH_TYPE_ZEMYX,
                                   sizeof(concurrent), &concurrent));
    const size_t local4[1] = {4};
    const size_t local3[1] = {3};
    // 16 items in groups of 3 leave one over (5 * 3 + 1). The launch after it gives no local size
    // at all, which a concurrent dispatch refuses with the same code.
    EXPECT_EQ(CL_INVALID_WORK_GROUP_SIZE, Launch(kernel, 16, local3));
    EXPECT_EQ(CL_INVALID_WORK_GROUP_SIZE, Launch(kernel, 16));
    // 33 groups of 4 are one too many and the 32 on the next line are accepted, which puts the
    // limit on this device at exactly 32 groups.
    EXPECT_EQ(CL_INVALID_VALUE, Launch(kernel, 4 * 33, local4));
    EXPECT_EQ(CL_SUCCESS, Launch(kernel, 4 * 32, local4));
    // The kernel's argument is an array on this function's stack, so the accepted launches must
    // finish before it goes out of scope.
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
}

// Application threads, each with a queue and a kernel of its own on the CPU
// device's workers, allocate SVM and USM memory round after round, fill it,
// run c = a + b over the pointers, copy the result out and free everything
// in one of four ways: at once while the commands are queued (twice: the
// second free is refused), blocking (the free returns only after the kernel
// completed), a blocking and a plain free of one allocation racing each
// other (one succeeds, the other is refused), or through an enqueued SVM
// free. Meanwhile every thread asks about and frees addresses near the top
// of the address space, which name nothing.
TEST_F(PointerLaunchTest, ThreadsRunKernelsOverMemoryTheyAllocateAndFreeEveryWay)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    const cl_context handle = Context();
    std::vector<SharedPtr<Kernel>> kernels;
    std::vector<cl_command_queue> queues;
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread sets arguments and launches round after round, so it needs its own kernel;
        // on a shared one another thread could change an argument between the setting and the
        // launch.
        kernels.push_back(NewKernel(VectorAddArguments(), {}, VectorAdd));
        ASSERT_TRUE(kernels.back());
        // Odd threads get an out-of-order queue of their own, while threads 0, 2, 4 and 6 share
        // the fixture's queue.
        queues.push_back(t % 2 ? NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE) : queue);
    }
    std::atomic<int> failures{0};
    // Counts and reports without leaving the thread, so the rest of the round, with its frees and
    // event releases, still takes place.
    auto fail = [&failures](int t, int round, const char* what)
    {
        ++failures;
        ADD_FAILURE() << "thread " << t << ", round " << round << ": " << what;
    };
    RunOnThreads(
        kThreads,
        [&](int t)
        {
            const SharedPtr<Kernel>& kernel = kernels[t];
            const cl_command_queue q = queues[t];
            std::vector<int> system;
            for (int round = 0; round < kRounds; ++round)
            {
                // Sizes run from 256 to 384 ints in steps of 32 and differ between threads and
                // rounds. Thread 3 in round 4 gets 7 % 5 = 2, so 256 + 64 = 320.
                const int n = 256 + 32 * ((t + round) % 5);
                const size_t bytes = n * sizeof(int);
                auto* a = static_cast<int*>(this->contextModule->SVMAlloc(
                    handle, round % 2 ? CL_MEM_SVM_FINE_GRAIN_BUFFER : 0, bytes, 0));
                cl_int error = 1;
                void* b = nullptr;
                // The kind of b changes with thread and round together, so neighbouring threads
                // use different kinds of memory in the same round.
                switch ((t + round) % 3)
                {
                case 0:
                    b = this->contextModule->USMHostAlloc(handle, nullptr, bytes, 0, &error);
                    break;
                case 1:
                    b = this->contextModule->USMDeviceAlloc(handle, this->deviceHandle, nullptr,
                                                            bytes, 0, &error);
                    break;
                default:
                    b = this->contextModule->USMSharedAlloc(handle, nullptr, nullptr, bytes, 0,
                                                            &error);
                    break;
                }
                // Resizing may move the vector's memory. That is possible here because the
                // blocking copy at the end of the previous round waited for the kernel that wrote
                // to it.
                system.assign(n, -1);
                const int place = round % 3;
                // The result goes in turn to malloc memory, shared USM and SVM. Only the last two
                // have to be freed at the end of the round.
                void* c = place == 0   ? static_cast<void*>(system.data())
                          : place == 1 ? this->contextModule->USMSharedAlloc(
                                             handle, nullptr, nullptr, bytes, 0, &error)
                                       : this->contextModule->SVMAlloc(handle, 0, bytes, 0);
                if (!a || !b || !c)
                {
                    fail(t, round, "an allocation failed");
                    return;
                }
                // The sum tells thread and round apart: thread 2 in round 7 expects 3 + 700 = 703.
                // Data from another thread or an earlier round would therefore give a wrong sum.
                const int left = t + 1;
                const int right = 100 * round;
                cl_event filled[2] = {};
                cl_event ran = nullptr;
                if (this->module->EnqueueSVMMemFill(q, a, &left, sizeof(left), bytes, 0, nullptr,
                                                    &filled[0], nullptr) != CL_SUCCESS ||
                    this->module->EnqueueUSMMemFill(q, b, &right, sizeof(right), bytes, 0, nullptr,
                                                    &filled[1], nullptr) != CL_SUCCESS)
                    fail(t, round, "a fill was refused");
                const size_t global[1] = {size_t(n)};
                // The launch names both fills in its wait list, since on an out-of-order queue
                // nothing else would keep the kernel from running before its inputs are filled.
                if (SetSvm(kernel, 0, a) != CL_SUCCESS || SetUsm(kernel, 1, b) != CL_SUCCESS ||
                    (place == 1 ? SetUsm(kernel, 2, c) : SetSvm(kernel, 2, c)) != CL_SUCCESS ||
                    this->SetInt(kernel, 3, n) != CL_SUCCESS ||
                    this->module->EnqueueNDRangeKernel(q, kernel->GetHandle(), 1, nullptr, global,
                                                       nullptr, 2, filled, &ran,
                                                       nullptr) != CL_SUCCESS)
                    fail(t, round, "the launch was refused");
                cl_event svmFreed = nullptr;
                // Chooses how the inputs are freed. The cycle of four meets the cycle of three for
                // the output, so every pairing of the two comes up within 12 rounds.
                switch (round % 4)
                {
                case 0:
                    // Freed while the commands are queued; the arguments and the
                    // commands keep the memory.
                    this->contextModule->SVMFree(handle, a);
                    // The calls are evaluated in this order: the first has to succeed, and after
                    // it both the plain and the blocking free have to find nothing at that
                    // address.
                    if (this->contextModule->USMFree(handle, b) != CL_SUCCESS ||
                        this->contextModule->USMFree(handle, b) != CL_INVALID_VALUE ||
                        this->contextModule->USMBlockingFree(handle, b) != CL_INVALID_VALUE)
                        fail(t, round, "a free, or the refusal of a second one");
                    break;
                case 1:
                {
                    if (this->contextModule->USMBlockingFree(handle, b) != CL_SUCCESS)
                        fail(t, round, "the blocking free");
                    // Starts as 1, which is not CL_COMPLETE, so the check also fails if the query
                    // does not write a status.
                    cl_int status = 1;
                    this->module->GetEventInfo(ran, CL_EVENT_COMMAND_EXECUTION_STATUS,
                                               sizeof(status), &status, nullptr);
                    if (status != CL_COMPLETE)
                        fail(t, round, "a blocking free returned before the kernel completed");
                    this->contextModule->SVMFree(handle, a);
                    break;
                }
                case 2:
                {
                    // The test's own reference keeps the memory, so no other
                    // thread's allocation can take the address meanwhile.
                    SharedPtr<USMBuffer> kept = this->context->GetUSMBufferContainingAddr(b);
                    // Neither CL_SUCCESS nor CL_INVALID_VALUE, so the check below notices if the
                    // thread did not store a result.
                    cl_int blocking = 1;
                    std::thread other(
                        [&] { blocking = this->contextModule->USMBlockingFree(handle, b); });
                    const cl_int plain = this->contextModule->USMFree(handle, b);
                    // The result of the other thread is a plain int, and only the join makes it
                    // correct to read.
                    other.join();
                    // The first comparison is true when both frees succeed or both fail, and
                    // either is an error: exactly one must succeed, and the other must be refused
                    // with CL_INVALID_VALUE.
                    if ((plain == CL_SUCCESS) == (blocking == CL_SUCCESS) ||
                        (plain != CL_SUCCESS && plain != CL_INVALID_VALUE) ||
                        (blocking != CL_SUCCESS && blocking != CL_INVALID_VALUE))
                        fail(t, round, "a racing blocking and plain free did not free once");
                    this->contextModule->SVMFree(handle, a);
                    break;
                }
                default:
                {
                    void* list[1] = {a};
                    // The free waits for the kernel's event, because on an out-of-order queue it
                    // could otherwise overtake the kernel that reads a.
                    if (this->module->EnqueueSVMFree(q, 1, list, nullptr, nullptr, 1, &ran,
                                                     &svmFreed, nullptr) != CL_SUCCESS ||
                        this->contextModule->USMFree(handle, b) != CL_SUCCESS)
                        fail(t, round, "the enqueued or the plain free");
                    break;
                }
                }
                std::vector<int> result(n, -2);
                // Blocking and waiting for the kernel, so from here on the kernel has finished
                // with c and the host may read result. Anything the copy leaves out stays at -2,
                // which no sum can be.
                if (this->module->EnqueueSVMMemcpy(q, CL_TRUE, result.data(), c, bytes, 1, &ran,
                                                   nullptr, nullptr) != CL_SUCCESS)
                    fail(t, round, "the copy back");
                for (int i = 0; i < n; ++i)
                    if (result[i] != left + right)
                    {
                        fail(t, round, "a wrong sum");
                        break;
                    }
                // Set only in the round that enqueues its SVM free; the wait shows that the queued
                // free really completed.
                if (svmFreed != nullptr && !WaitAndRelease(svmFreed))
                    fail(t, round, "the enqueued SVM free");
                if (place == 1 && this->contextModule->USMBlockingFree(handle, c) != CL_SUCCESS)
                    fail(t, round, "the blocking free of the result");
                if (place == 2)
                    this->contextModule->SVMFree(handle, c);
                // Released last, because the enqueued free and the copy back still used the
                // kernel's event in their wait lists.
                for (cl_event event : {filled[0], filled[1], ran})
                    if (event != nullptr)
                        this->module->ReleaseEvent(event);

                // Addresses near the top name no allocation.
                void* top = reinterpret_cast<void*>(UINTPTR_MAX - round);
                cl_uint type = 0;
                this->contextModule->GetMemAllocInfoZEMYX(handle, top, CL_MEM_ALLOC_TYPE_ZEMYX,
                                                          sizeof(type), &type, nullptr);
                // Returns no status, so there is nothing to compare; the call just has to leave
                // things alone. In round 0 the address is the very last one, where adding even a
                // small size would wrap to zero.
                this->contextModule->SVMFree(handle, top);
                if (type != CL_MEM_TYPE_UNKNOWN_ZEMYX ||
                    this->contextModule->USMFree(handle, top) != CL_INVALID_VALUE ||
                    this->contextModule->USMBlockingFree(handle, top) != CL_INVALID_VALUE)
                    fail(t, round, "an address near the top was taken for an allocation");
            }
        });
    EXPECT_EQ(0, failures.load());
    // The shared queue appears several times in the list, and finishing an already idle queue is
    // harmless.
    for (cl_command_queue q : queues)
        EXPECT_EQ(CL_SUCCESS, module->Finish(q));
    // The context must know no address any more, even though the kernels still exist with their
    // last pointers set. The blocks were not allocated through Svm or Usm, so TearDown would not
    // make up for a missed free.
    EXPECT_TRUE(context->GetSVMAddresses().empty());
    EXPECT_TRUE(context->GetUSMAddresses().empty());
}

// Eight threads replay one buffer of pointer commands (an SVM fill, a kernel
// over SVM and USM pointers, a barrier, an SVM copy) on one in-order queue
// while the application releases it: a replay is accepted until the handle
// goes, refused with CL_INVALID_COMMAND_BUFFER_KHR after, and every accepted
// replay runs right; the buffer, with the kernel's copy, goes after the last
// of them.
TEST_F(PointerLaunchTest, ThreadsReplayABufferOfPointerCommandsWhileItIsReleased)
{
    constexpr int kCount = 512;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 60;
    int* a = Svm(kCount);
    int* b = Usm(CL_MEM_TYPE_SHARED_ZEMYX, kCount);
    int* c = Svm(kCount);
    int* d = Svm(kCount);
    // The recorded commands only read b, so it is filled once here, while a, c and d are rewritten
    // by each replay with the same values.
    for (int i = 0; i < kCount; ++i)
        b[i] = 3 * i;
    SharedPtr<Kernel> kernel = VectorAddOver(a, b, c, kCount);
    ASSERT_TRUE(kernel);
    // Without this flag a replay could not be enqueued while an earlier one is still pending,
    // which is exactly what the threads do. The zero ends the property list.
    const cl_command_buffer_properties_khr simultaneous[] = {
        CL_COMMAND_BUFFER_FLAGS_KHR, CL_COMMAND_BUFFER_SIMULTANEOUS_USE_KHR, 0};
    cl_int error = 1;
    cl_command_buffer_khr recorded =
        module->CreateCommandBufferKHR(1, &queue, simultaneous, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    const int seven = 7;
    const size_t global[1] = {kCount};
    // No sync points are recorded between the commands: the order fill, kernel, copy comes from
    // the queue being in order.
    ASSERT_EQ(CL_SUCCESS,
              module->CommandSVMMemFillKHR(recorded, nullptr, nullptr, a, &seven, sizeof(seven),
                                           sizeof(int) * kCount, 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->CommandNDRangeKernelKHR(recorded, nullptr, nullptr,
                                                          kernel->GetHandle(), 1, nullptr, global,
                                                          nullptr, 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->CommandBarrierWithWaitListKHR(recorded, nullptr, nullptr, 0,
                                                                nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS,
              module->CommandSVMMemcpyKHR(recorded, nullptr, nullptr, d, c, sizeof(int) * kCount, 0,
                                          nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(recorded));
    // The application lets its kernel go: the recorded copy serves.
    ReleaseKernel(kernel);
    // ReleaseKernel gives up the handle and this drops the test's own reference, so the replays
    // depend on what the buffer holds.
    kernel.Reset();

    std::atomic<int> accepted{0};
    std::atomic<int> threadsDone{0};
    // The two flags enclose the release call. A refusal is right only once releasing is set, an
    // acceptance is wrong once released was seen, and in between either answer is allowed.
    std::atomic<bool> releasing{false};
    std::atomic<bool> released{false};
    std::atomic<int> unexpected{0};
    std::vector<std::vector<cl_event>> replays(kThreads);
    std::thread releaser(
        [&]
        {
            // Lets 8 * 60 / 3 = 160 replays through before releasing, so that the release lands
            // among running replays. The second condition ends the loop when all threads have
            // stopped before that number is reached.
            while (accepted.load() < kThreads * kPerThread / 3 && threadsDone.load() < kThreads)
                std::this_thread::yield();
            releasing = true;
            if (module->ReleaseCommandBufferKHR(recorded) != CL_SUCCESS)
                ++unexpected;
            released = true;
        });
    RunOnThreads(kThreads,
                 [&](int t)
                 {
                     for (int i = 0; i < kPerThread; ++i)
                     {
                         // Read before the enqueue on purpose. Read afterwards, it could be true
                         // for a replay that was accepted just before the release, and a correct
                         // result would count as an error.
                         const bool after = released.load();
                         cl_event replay = nullptr;
                         const cl_int result = module->EnqueueCommandBufferKHR(0, nullptr, recorded,
                                                                               0, nullptr, &replay);
                         if (result == CL_SUCCESS)
                         {
                             // Each thread adds only to its own list, so no lock is needed; the
                             // events are waited for after the threads are done.
                             replays[t].push_back(replay);
                             ++accepted;
                         }
                         else if (result != CL_INVALID_COMMAND_BUFFER_KHR || !releasing.load())
                             ++unexpected;
                         // Accepted only while the handle lived.
                         if (after && result == CL_SUCCESS)
                             ++unexpected;
                         // Once refused, the buffer stays refused, so more attempts would tell
                         // nothing new. The thread still counts itself as done below, which the
                         // releaser may be waiting for.
                         if (result != CL_SUCCESS)
                             break;
                     }
                     ++threadsDone;
                 });
    // Joined before the checks, so that the release has taken place and its own error, if there
    // was one, is already counted.
    releaser.join();
    EXPECT_EQ(0, unexpected.load());
    EXPECT_EQ(nullptr, module->getCommandBuffer(recorded).GetPtr());
    // Covers the replays that were still pending when the handle went: each accepted one has to
    // complete successfully.
    for (std::vector<cl_event>& list : replays)
        for (cl_event replay : list)
            EXPECT_TRUE(WaitAndRelease(replay));
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    // Every replay leaves 7 + 3 * i in d, 37 for item 10 for instance, so the result does not
    // depend on how many were accepted.
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(7 + 3 * i, d[i]) << i;
}

// Reads and writes of a built program's global variables: the checks in their
// order, the host access each variable allows, and the bytes that arrive.
TEST_F(PointerLaunchTest, GlobalVariableCopiesCheckTheirArgumentsAndMoveTheBytes)
{
    alignas(8) static unsigned char storage[4][8];
    // The array is static and keeps its bytes if the test runs again in the same process; the
    // comparison at the end expects zeros where nothing was written.
    std::memset(storage, 0, sizeof(storage));
    BackendDouble::ScriptedProgram script;
    script.kernels.push_back(Double::ScriptKernel("k", {}));
    // The position in this array doubles as the host access value: 0 allows nothing, 1 reading, 2
    // writing and 3 both.
    const char* names[4] = {"none", "read", "write", "both"};
    for (cl_uint access = 0; access < 4; ++access)
        script.globals.push_back(
            cl_prog_gv{names[access], "", access, 0, sizeof(storage[access]), storage[access]});
    SharedPtr<Program> program = Double::BuiltSourceProgram(context, std::move(script));
    ASSERT_TRUE(program);
    // Makes the handle known to the context module, which the enqueue calls need in order to find
    // the program; it is taken out again at the end.
    ASSERT_NE(nullptr, contextModule->GetProgramsMap().AddObject(program));
    const cl_program handle = program->GetHandle();
    // This and the queue below point at ordinary bytes that were never registered as objects, so
    // the calls must reject them by lookup.
    const cl_program unknown = reinterpret_cast<cl_program>(&storage);
    const cl_command_queue badQueue = reinterpret_cast<cl_command_queue>(&storage);
    // Only 4 bytes are left from here to the end of the address space, so a range of 8 would run
    // past it.
    auto* top = reinterpret_cast<unsigned char*>(UINTPTR_MAX - 3);
    unsigned char host[16] = {};
    cl_event stray = reinterpret_cast<cl_event>(host);
    // The first two cases carry two errors, a bad queue and a null pointer, and the expected code
    // shows that the pointer is checked first. In the range cases, 4 + 5 = 9 exceeds the 8 bytes,
    // 2 + SIZE_MAX wraps to 1 and would pass a check of the plain sum, and size 0 at offset 8 is
    // allowed.
    struct Case
    {
        const char* what;
        bool read;
        cl_command_queue queue;
        cl_program program;
        const char* name;
        size_t size;
        size_t offset;
        unsigned char* ptr;
        cl_uint events;
        cl_int expected;
    } cases[] = {
        {"null name before the queue", true, badQueue, handle, nullptr, 4, 0, host, 0,
         CL_INVALID_VALUE},
        {"null host pointer", false, badQueue, handle, "both", 4, 0, nullptr, 0, CL_INVALID_VALUE},
        {"not a queue", true, badQueue, handle, "both", 4, 0, host, 0, CL_INVALID_COMMAND_QUEUE},
        {"a stray event", true, queue, handle, "both", 4, 0, host, 1, CL_INVALID_EVENT_WAIT_LIST},
        {"not a program", true, queue, unknown, "both", 4, 0, host, 0, CL_INVALID_PROGRAM},
        {"no such variable", true, queue, handle, "other", 4, 0, host, 0, CL_INVALID_ARG_VALUE},
        {"read of no access", true, queue, handle, "none", 4, 0, host, 0, CL_INVALID_OPERATION},
        {"write of no access", false, queue, handle, "none", 4, 0, host, 0, CL_INVALID_OPERATION},
        {"read of write only", true, queue, handle, "write", 4, 0, host, 0, CL_INVALID_OPERATION},
        {"write of read only", false, queue, handle, "read", 4, 0, host, 0, CL_INVALID_OPERATION},
        {"read of read only", true, queue, handle, "read", 4, 0, host, 0, CL_SUCCESS},
        {"write of write only", false, queue, handle, "write", 4, 4, host, 0, CL_SUCCESS},
        {"offset 4 + 5", true, queue, handle, "both", 5, 4, host, 0, CL_INVALID_VALUE},
        {"an offset that wraps the sum", false, queue, handle, "both", 2, SIZE_MAX, host, 0,
         CL_INVALID_VALUE},
        {"size 0 at the end", true, queue, handle, "both", 0, 8, host, 0, CL_SUCCESS},
        {"a host range past the top", true, queue, handle, "both", 8, 0, top, 0, CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Reset for each case, because a refused call must leave it null.
        cl_event event = nullptr;
        const cl_event* list = c.events != 0 ? &stray : nullptr;
        const cl_int result =
            c.read ? module->EnqueueReadGlobalVariable(c.queue, c.program, c.name, true, c.size,
                                                       c.offset, c.ptr, c.events, list, &event,
                                                       nullptr)
                   : module->EnqueueWriteGlobalVariable(c.queue, c.program, c.name, true, c.size,
                                                        c.offset, c.ptr, c.events, list, &event,
                                                        nullptr);
        EXPECT_EQ(c.expected, result);
        if (c.expected == CL_SUCCESS)
        {
            // The event has to carry the command type of its direction, which separates a read
            // from a write even though both may succeed.
            EXPECT_EQ(cl_command_type(c.read ? CL_COMMAND_READ_GLOBAL_VARIABLE_ZEMYX
                                             : CL_COMMAND_WRITE_GLOBAL_VARIABLE_ZEMYX),
                      CommandType(event));
            EXPECT_TRUE(WaitAndRelease(event));
        }
        else
            EXPECT_EQ(nullptr, event);
    }

    // The bytes: a write at offset 4, read back whole.
    const unsigned char word[4] = {1, 2, 3, 4};
    // Not blocking, so word has to stay unchanged until the write has run; the blocking read that
    // follows on the same in-order queue sees to that.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueWriteGlobalVariable(queue, handle, "both", false, 4, 4,
                                                             word, 0, nullptr, nullptr, nullptr));
    // Filled with nines, so a byte that the read fails to deliver differs from the expected one.
    unsigned char back[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ASSERT_EQ(CL_SUCCESS, module->EnqueueReadGlobalVariable(queue, handle, "both", true, 8, 0, back,
                                                            0, nullptr, nullptr, nullptr));
    // The first half is still zero because no accepted case above wrote to this variable: the one
    // successful write in the table went to the write-only one.
    const unsigned char expected[8] = {0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(0, std::memcmp(expected, back, 8));
    // Undoes the AddObject above, so that the map no longer holds the program when the fixture is
    // torn down.
    contextModule->GetProgramsMap().RemoveObject(reinterpret_cast<const _cl_program_int*>(handle));
}

} // namespace
} // namespace ExecutionTests
