/*
 * Drives the __ocl20_* entry points against hand-written fakes and checks what they hand on and
 * what they return. An entry point receives an invoke address, FakeMapper turns it into the
 * fixture's FakeKernel, and FakeCommandManager records the arguments it gets and answers with a
 * fixed code. The tests then compare that record with the fixture's own values, so a swapped,
 * dropped or wrongly converted argument shows up. Queues, events and invoke addresses are mostly
 * made-up numbers which the fakes compare or store but do not dereference. Failure is covered
 * twice: an unknown block makes the mapper throw, and the last test passes null for the mapper,
 * the manager or both.
 */
#include "RuntimeBuiltins.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace
{

/// Answers the two queries the adapters make; nothing else is asked.
class FakeProperties : public ICLDevBackendKernelProporties
{
public:
    // Keeps both arguments so that a test can check what the size query passed in. The answer,
    // 256, differs from the device limit of 16384, so a query that returned the limit itself would
    // be noticed.
    size_t GetMaxWorkGroupSize(size_t maxSize, size_t privateBudget) const override
    {
        m_maxSize = maxSize;
        m_privateBudget = privateBudget;
        return 256;
    }
    /// A device limit other than the default, so that the query must ask the
    /// kernel's device rather than assume one.
    size_t GetDeviceMaxWGSize() const override { return 16384; }
    // The answer expected from the preferred-multiple query; it differs from 256 so that the two
    // queries cannot be confused.
    unsigned int GetKernelPackCount() const override { return 16; }

    // The overrides from here to Deserialize give fixed neutral answers, and no expectation below
    // depends on them.
    const size_t* GetRequiredWorkGroupSize() const override { return nullptr; }
    size_t GetBarrierBufferSize() const override { return 0; }
    size_t GetPrivateMemorySize() const override { return 0; }
    size_t GetMaxSubGroupSize() const override { return 0; }
    size_t GetNumberOfSubGroups(size_t, const size_t*) const override { return 0; }
    size_t GetMaxNumSubGroups(size_t) const override { return 0; }
    void GetLocalSizeForSubGroupCount(size_t, size_t, size_t, size_t*, size_t) const override {}
    size_t GetRequiredNumSubGroups() const override { return 0; }
    size_t GetImplicitLocalMemoryBufferSize() const override { return 0; }
    size_t GetKernelExecutionLength() const override { return 0; }
    const char* GetKernelAttributes() const override { return ""; }
    bool HasPrintOperation() const override { return false; }
    bool HasNoBarrierPath() const override { return false; }
    bool HasMatrixCall() const override { return false; }
    bool HasDebugInfo() const override { return false; }
    bool HasKernelCallOperation() const override { return false; }
    unsigned int GetMinGroupSizeFactorial() const override { return 1; }
    bool IsBlock() const override { return true; }
    bool IsTask() const override { return false; }
    bool CanUseGlobalWorkOffset() const override { return true; }
    bool NeedSerializeWGs() const override { return false; }
    bool IsNonUniformWGSizeSupported() const override { return true; }
    size_t GetRequiredSubGroupSize() const override { return 0; }
    bool HasRootGroupBarrier() const override { return false; }
    void Print() const override {}
    size_t GetMaxPrivateMemorySize() const override { return 0; }
    bool HasGlobalSyncOperation() const override { return false; }
    void Serialize(IOutputStream&, SerializationStatus*) const override {}
    void Deserialize(IInputStream&, SerializationStatus*) override {}

    // Mutable because the const size query writes them. They start at zero, so finding 16384 here
    // also proves that the query was made.
    mutable size_t m_maxSize = 0;
    mutable size_t m_privateBudget = 0;
};

// Holds its properties by value and hands out their address, so the pointer stays good for as long
// as the kernel object lives.
class FakeKernel : public ICLDevBackendKernel_
{
public:
    const ICLDevBackendKernelProporties* GetKernelProporties() const override
    {
        return &m_properties;
    }

    unsigned long long GetKernelID() const override { return 1; }
    const char* GetKernelName() const override { return "block"; }
    int GetKernelParamsCount() const override { return 0; }
    const llvm::KernelArgument* GetKernelParams() const override { return nullptr; }
    const cl_kernel_argument_info* GetKernelArgInfo() const override { return nullptr; }
    int GetLineNumber(void*) const override { return 0; }
    size_t GetExplicitArgumentBufferSize() const override { return 0; }
    size_t GetArgumentBufferRequiredAlignment() const override { return 64; }
    unsigned int GetMemoryObjectArgumentCount() const override { return 0; }
    const unsigned int* GetMemoryObjectArgumentIndexes() const override { return nullptr; }
    const ICLDevBackendKernelRunner* GetKernelRunner() const override { return nullptr; }
    void SetKernelArgInfo(std::vector<cl_kernel_argument_info>) override {}
    const void* CreateEntryPointHandle(const void* entry) const override { return entry; }
    const void* ResolveEntryPointHandle(const void* handle) const override { return handle; }

    FakeProperties m_properties;
};

/// Knows one block; any other key fails the way the back end's mapper does.
class FakeMapper : public CPUBlockToKernelMapper
{
public:
    // Looks the key up by its address alone and does not read through it, which is why an invented
    // address such as 0x1000 can serve as a block.
    const ICLDevBackendKernel_* Map(const void* key) const override
    {
        auto it = m_kernels.find(key);
        // The entry points have to catch this exception: the unknown-block test expects an error
        // code or 0 from them, and an escaping exception would fail it.
        if (it == m_kernels.end())
            throw std::runtime_error(
                "CPUBlockToKernelMapper not found key in map. Key must be in map");
        return it->second;
    }
    // Does not own the kernels; whoever fills the map must keep them alive.
    std::map<const void*, const ICLDevBackendKernel_*> m_kernels;
};

// One recorded enqueue. EnqueueKernel fills it by position, so the order of the fields must stay
// in step with the braced list there. The defaults of -1 and 99 are values no case expects, so a
// record that was not filled in cannot pass as a correct one.
struct EnqueueCall
{
    void* queue = nullptr;
    int flags = -1;
    unsigned numEvents = 99;
    void* const* waitList = nullptr;
    void** retEvent = nullptr;
    const ICLDevBackendKernel_* kernel = nullptr;
    const void* literal = nullptr;
    size_t literalSize = 0;
    const size_t* localSizes = nullptr;
    size_t numLocalSizes = 99;
    const _ndrange_t* ndrange = nullptr;
    const void* handle = nullptr;
    // Stays 0 until an enqueue arrives, which lets the failure tests prove that the manager was
    // not reached.
    int calls = 0;
};

// Stands in for the device's command manager. The integer results differ between the enqueue,
// marker, retain, release and status calls (17, 21, 31, 32, 33), so an entry point that forwards
// to the wrong method returns the wrong number.
class FakeCommandManager : public IDeviceCommandManager
{
public:
    int EnqueueKernel(void* queue, int flags, cl_uint numEvents, void* const* waitList,
                      void** retEvent, const ICLDevBackendKernel_* kernel, const void* blockLiteral,
                      size_t blockLiteralSize, const size_t* localSizes, size_t numLocalSizes,
                      const _ndrange_t* ndrange, const void* runtimeHandle) override
    {
        // The braced list is evaluated before the assignment, so the last element reads the old
        // count: after a reset, 0 becomes 1, and a second enqueue without a reset would give 2.
        m_enqueue = {queue,   flags,         numEvents,          waitList,   retEvent,
                     kernel,  blockLiteral,  blockLiteralSize,   localSizes, numLocalSizes,
                     ndrange, runtimeHandle, m_enqueue.calls + 1};
        return 17;
    }
    int EnqueueMarker(void* queue, cl_uint numEvents, void* const* waitList,
                      void** retEvent) override
    {
        m_last = "marker";
        m_queue = queue;
        m_numEvents = numEvents;
        m_waitList = waitList;
        m_retEvent = retEvent;
        return 21;
    }
    int RetainEvent(void* event) override { return record("retain", event, 31); }
    int ReleaseEvent(void* event) override { return record("release", event, 32); }
    // record hands back the 1 it is given, so the event is reported valid; the call still leaves
    // its trace.
    bool IsValidEvent(void* event) override { return record("valid", event, 1) == 1; }
    // Writes through errcode without a null check, so the caller must supply a place for the code
    // even though __ocl20_create_user_event has no such parameter.
    void* CreateUserEvent(int* errcode) override
    {
        m_last = "create";
        *errcode = -5;
        // The address of a member serves as a unique non-null event that the test can recognise.
        return &m_userEvent;
    }
    int SetEventStatus(void* event, int status) override
    {
        m_status = status;
        return record("status", event, 33);
    }
    int WaitForEvents(cl_uint, void* const*) override
    {
        m_last = "wait";
        return 0;
    }
    // Notes the name and the destination pointer but writes nothing to the destination.
    void CaptureEventProfilingInfo(void* event, clk_profiling_info name,
                                   volatile void* value) override
    {
        record("profiling", event, 0);
        m_profilingName = name;
        m_profilingValue = value;
    }
    void* GetDefaultQueueForDevice() override { return &m_defaultQueue; }
    void* GetTaskSeqQueueForDevice() override { return nullptr; }

    // Shared tail of the event operations: stores which one ran and on which event, then returns
    // the result chosen by the caller. Each call overwrites the previous trace, so a test must
    // check it before the next operation.
    int record(const char* what, void* event, int result)
    {
        m_last = what;
        m_event = event;
        return result;
    }

    EnqueueCall m_enqueue;
    std::string m_last;
    void* m_queue = nullptr;
    unsigned m_numEvents = 0;
    void* const* m_waitList = nullptr;
    void** m_retEvent = nullptr;
    void* m_event = nullptr;
    int m_status = 0;
    clk_profiling_info m_profilingName = 0;
    volatile void* m_profilingValue = nullptr;
    int m_defaultQueue = 0;
    int m_userEvent = 0;
};

// GoogleTest builds a new fixture object for each test, so records and counters start fresh. The
// mapper points into m_kernel, which lives in the same object and therefore as long as the mapper
// does.
class EnqueueAdapters : public ::testing::Test
{
protected:
    // Registers m_invoke only; m_unknownInvoke is left out so that looking it up throws.
    void SetUp() override { m_mapper.m_kernels[m_invoke] = &m_kernel; }

    FakeKernel m_kernel;
    FakeMapper m_mapper;
    FakeCommandManager m_manager;
    const void* m_invoke = reinterpret_cast<const void*>(0x1000);
    const void* m_unknownInvoke = reinterpret_cast<const void*>(0x2000);
    int32_t m_literal[4] = {-16, 0, 0, 0}; // the size field is read sign-extended
    _ndrange_t m_ndrange = {};
    void* m_queue = reinterpret_cast<void*>(0x3000);
    // Two different values, matching the event count of 2 that the tests pass.
    void* m_events[2] = {reinterpret_cast<void*>(0x4000), reinterpret_cast<void*>(0x4001)};
    void* m_returned = nullptr;
    size_t m_localSizes[2] = {64, 128};
    int m_handle = 0;
};

// Runs the four enqueue forms through one set of checks. Each table entry wraps a call, and its
// two flags say which optional argument groups that form has.
TEST_F(EnqueueAdapters, EnqueueFormsPassArgumentsInOrder)
{
    struct Case
    {
        const char* name;
        std::function<int()> call;
        // True when the form takes a wait list and a place for the returned event.
        bool events;
        // True when the form takes a count and an array of local memory sizes.
        bool localMemory;
    };
    // The lambdas capture by reference, which is fine because they run within this test, while the
    // fixture is alive.
    const Case cases[] = {
        {"basic",
         [&]
         {
             return __ocl20_enqueue_kernel_basic(m_queue, 1, &m_ndrange, m_invoke, m_literal,
                                                 &m_manager, &m_mapper, &m_handle);
         },
         false, false},
        {"localmem",
         [&]
         {
             return __ocl20_enqueue_kernel_localmem(m_queue, 1, &m_ndrange, m_invoke, m_literal, 2,
                                                    m_localSizes, &m_manager, &m_mapper, &m_handle);
         },
         false, true},
        {"events",
         [&]
         {
             return __ocl20_enqueue_kernel_events(m_queue, 1, &m_ndrange, 2, m_events, &m_returned,
                                                  m_invoke, m_literal, &m_manager, &m_mapper,
                                                  &m_handle);
         },
         true, false},
        {"events_localmem",
         [&]
         {
             return __ocl20_enqueue_kernel_events_localmem(
                 m_queue, 1, &m_ndrange, 2, m_events, &m_returned, m_invoke, m_literal, 2,
                 m_localSizes, &m_manager, &m_mapper, &m_handle);
         },
         true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the previous case's record; otherwise its values could satisfy the checks, and
        // the call count would go on to 2.
        m_manager.m_enqueue = {};
        // The manager's result has to come back unchanged.
        EXPECT_EQ(c.call(), 17);
        const EnqueueCall& got = m_manager.m_enqueue;
        EXPECT_EQ(got.calls, 1);
        EXPECT_EQ(got.queue, m_queue);
        EXPECT_EQ(got.flags, 1);
        // Forms without events must pass an explicit 0 and null pointers; a count left at the
        // record's default would be 99.
        EXPECT_EQ(got.numEvents, c.events ? 2u : 0u);
        EXPECT_EQ(got.waitList, c.events ? m_events : nullptr);
        EXPECT_EQ(got.retEvent, c.events ? &m_returned : nullptr);
        EXPECT_EQ(got.kernel, &m_kernel);
        EXPECT_EQ(got.literal, m_literal);
        // The first literal field is the 32-bit value -16. Sign-extended to a 64-bit size_t it is
        // 0xFFFFFFFFFFFFFFF0; zero-extension would give 0x00000000FFFFFFF0 and fail here.
        EXPECT_EQ(got.literalSize, size_t(-16));
        // The same array pointer is expected, not a copy of the sizes.
        EXPECT_EQ(got.localSizes, c.localMemory ? m_localSizes : nullptr);
        EXPECT_EQ(got.numLocalSizes, c.localMemory ? 2u : 0u);
        EXPECT_EQ(got.ndrange, &m_ndrange);
        EXPECT_EQ(got.handle, &m_handle);
    }
}

TEST_F(EnqueueAdapters, LocalSizeCountIsWidened)
{
    // The count exceeds the two-element array on purpose. The fake manager stores the pointer and
    // the count without walking the array.
    __ocl20_enqueue_kernel_localmem(m_queue, 0, &m_ndrange, m_invoke, m_literal, 0xFFFFFFFFu,
                                    m_localSizes, &m_manager, &m_mapper, &m_handle);
    // The count is unsigned, so it must be zero-extended: 4294967295 stays 4294967295, whereas
    // sign-extension to 64 bits would give 18446744073709551615.
    EXPECT_EQ(m_manager.m_enqueue.numLocalSizes, size_t(0xFFFFFFFFu));
}

// Covers the shortest and the longest enqueue form and both size queries, all with a key that
// makes the mapper throw.
TEST_F(EnqueueAdapters, UnknownBlockFailsWithoutThrowing)
{
    EXPECT_EQ(__ocl20_enqueue_kernel_basic(m_queue, 0, &m_ndrange, m_unknownInvoke, m_literal,
                                           &m_manager, &m_mapper, &m_handle),
              -101);
    EXPECT_EQ(__ocl20_enqueue_kernel_events_localmem(
                  m_queue, 0, &m_ndrange, 2, m_events, &m_returned, m_unknownInvoke, m_literal, 2,
                  m_localSizes, &m_manager, &m_mapper, &m_handle),
              -101);
    // The lookup has to fail before anything reaches the manager.
    EXPECT_EQ(m_manager.m_enqueue.calls, 0);
    // The size queries have no error code to return, so failure shows as a size of 0.
    EXPECT_EQ(__ocl20_get_kernel_wg_size(m_unknownInvoke, m_literal, &m_manager, &m_mapper), 0u);
    EXPECT_EQ(__ocl20_get_kernel_preferred_wg_size_multiple(m_unknownInvoke, m_literal, &m_manager,
                                                            &m_mapper),
              0u);
}

TEST_F(EnqueueAdapters, SizeQueriesUseTheBlocksKernelProperties)
{
    EXPECT_EQ(__ocl20_get_kernel_wg_size(m_invoke, m_literal, &m_manager, &m_mapper), 256u);
    // Read after the query, since the fake stores its arguments during the call. The first
    // argument must be the limit reported by the kernel's own properties.
    EXPECT_EQ(m_kernel.m_properties.m_maxSize, 16384u);
    EXPECT_EQ(m_kernel.m_properties.m_privateBudget, 7602176u);
    EXPECT_EQ(
        __ocl20_get_kernel_preferred_wg_size_multiple(m_invoke, m_literal, &m_manager, &m_mapper),
        16u);
}

// Each check on the manager's fields follows the call it belongs to, because the next operation
// overwrites them.
TEST_F(EnqueueAdapters, MarkerAndEventOperationsForward)
{
    EXPECT_EQ(__ocl20_get_default_queue(&m_manager), &m_manager.m_defaultQueue);

    EXPECT_EQ(__ocl20_enqueue_marker(m_queue, 2, m_events, &m_returned, &m_manager), 21);
    EXPECT_EQ(m_manager.m_queue, m_queue);
    EXPECT_EQ(m_manager.m_numEvents, 2u);
    EXPECT_EQ(m_manager.m_waitList, m_events);
    EXPECT_EQ(m_manager.m_retEvent, &m_returned);

    void* event = m_events[0];
    EXPECT_EQ(__ocl20_retain_event(event, &m_manager), 31);
    EXPECT_EQ(m_manager.m_last, "retain");
    EXPECT_EQ(__ocl20_release_event(event, &m_manager), 32);
    EXPECT_EQ(m_manager.m_last, "release");
    EXPECT_TRUE(__ocl20_is_valid_event(event, &m_manager));
    // Checks the event left by the validity query, the latest call to have recorded one.
    EXPECT_EQ(m_manager.m_event, event);
    // A negative status must arrive unchanged, so -3 is used rather than a plain completion value.
    EXPECT_EQ(__ocl20_set_user_event_status(event, -3, &m_manager), 33);
    EXPECT_EQ(m_manager.m_status, -3);
    // The fake also reports an error code of -5 here, yet the event pointer it returns is still
    // expected to come through.
    EXPECT_EQ(__ocl20_create_user_event(&m_manager), &m_manager.m_userEvent);

    // Left uninitialised because only its address is compared.
    uint64_t times[2];
    __ocl20_capture_event_profiling_info(event, 1, times, &m_manager);
    EXPECT_EQ(m_manager.m_last, "profiling");
    EXPECT_EQ(m_manager.m_profilingName, 1u);
    EXPECT_EQ(m_manager.m_profilingValue, times);
}

} // namespace

// Until a kernel runner provides them, the mapper and the command manager may
// be missing: every device-side enqueue and event operation then fails the
// way the OpenCL C program expects, and nothing is dereferenced.
TEST_F(EnqueueAdapters, MissingMapperOrManagerFailsSafely)
{
    // A manager without a mapper: the block cannot be resolved.
    EXPECT_EQ(__ocl20_enqueue_kernel_basic(m_queue, 0, &m_ndrange, m_invoke, m_literal,
                                           &m_manager, nullptr, nullptr),
              -101);
    // A mapper without a manager: the block is known, but there is nothing to enqueue on.
    EXPECT_EQ(__ocl20_enqueue_kernel_basic(m_queue, 0, &m_ndrange, m_invoke, m_literal, nullptr,
                                           &m_mapper, nullptr),
              -101);
    EXPECT_EQ(__ocl20_enqueue_kernel_events_localmem(m_queue, 0, &m_ndrange, 2, m_events,
                                                     &m_returned, m_invoke, m_literal, 2,
                                                     m_localSizes, nullptr, nullptr, nullptr),
              -101);
    // The first call above did pass a manager, so this shows that a missing mapper stops the
    // enqueue before the manager is used.
    EXPECT_EQ(m_manager.m_enqueue.calls, 0);
    EXPECT_EQ(__ocl20_get_kernel_wg_size(m_invoke, m_literal, &m_manager, nullptr), 0u);
    EXPECT_EQ(__ocl20_get_kernel_preferred_wg_size_multiple(m_invoke, m_literal, nullptr, nullptr),
              0u);

    // A real object gives a non-null event address, so the failures below come from the missing
    // manager alone.
    int event = 0;
    EXPECT_EQ(__ocl20_get_default_queue(nullptr), nullptr);
    // The marker fails with the same code as the kernel enqueues, while retain, release and
    // set-status below use -58.
    EXPECT_EQ(__ocl20_enqueue_marker(m_queue, 0, nullptr, nullptr, nullptr), -101);
    EXPECT_EQ(__ocl20_retain_event(&event, nullptr), -58);
    EXPECT_EQ(__ocl20_release_event(&event, nullptr), -58);
    EXPECT_FALSE(__ocl20_is_valid_event(&event, nullptr));
    EXPECT_EQ(__ocl20_create_user_event(nullptr), nullptr);
    EXPECT_EQ(__ocl20_set_user_event_status(&event, 0, nullptr), -58);
    // A marker value: finding 7 afterwards shows that nothing was written to the destination.
    uint64_t value = 7;
    __ocl20_capture_event_profiling_info(&event, 1, &value, nullptr);
    EXPECT_EQ(value, 7u);
}
