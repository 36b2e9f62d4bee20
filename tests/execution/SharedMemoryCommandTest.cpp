// SVM and USM commands through the execution module on the CPU device: which
// command a pointer pair becomes, the bytes that arrive, the argument checks
// and their order, and the waits of a blocking USM free.

#include "TransferTestSupport.h"

#include "SharedBuffer.h"
#include "command_buffer.h"

#include <CL/cl_ext_zemyx.h>

#include <functional>
#include <future>
#include <limits>

namespace ExecutionTests
{
namespace
{

// Added to an address, this wraps round to one byte below it, so an end computed without an
// overflow check would look harmless.
constexpr size_t kMax = std::numeric_limits<size_t>::max();
// An address that belongs to no queue. In the tables it also proves the order of the checks: a row
// that uses it and expects another error shows that the other check comes before the one of the
// queue.
const cl_command_queue kBadQueue = reinterpret_cast<cl_command_queue>(uintptr_t(0x1000));

// Svm and Usm note each allocation so that TearDown can free it. A test that frees such memory
// itself has to clear the matching list, or TearDown would free the same pointers again.
class SharedMemoryCommands : public TransferFixture
{
protected:
    // The queues are drained first, because commands may still be using the memory. The base class
    // comes last, since the frees need the context and its module.
    void TearDown() override
    {
        module->FinishAllActiveQueues();
        for (void* pointer : svm)
            contextModule->SVMFree(context->GetHandle(), pointer);
        for (void* pointer : usm)
            contextModule->USMFree(context->GetHandle(), pointer);
        TransferFixture::TearDown();
    }
    // The closing 0 of the allocation call asks for the default alignment. With flags left at 0
    // the memory is coarse-grained.
    unsigned char* Svm(size_t size, cl_svm_mem_flags flags = 0)
    {
        auto* pointer =
            static_cast<unsigned char*>(contextModule->SVMAlloc(context->GetHandle(), flags, size, 0));
        EXPECT_NE(nullptr, pointer);
        svm.push_back(pointer);
        return pointer;
    }
    // Any type that is neither host nor device gives a shared allocation. Host allocations are not
    // tied to a device, so that call takes no device handle.
    unsigned char* Usm(cl_unified_shared_memory_type_zemyx type, size_t size)
    {
        cl_int error = 1;
        void* pointer = nullptr;
        if (type == CL_MEM_TYPE_HOST_ZEMYX)
            pointer = contextModule->USMHostAlloc(context->GetHandle(), nullptr, size, 0, &error);
        else if (type == CL_MEM_TYPE_DEVICE_ZEMYX)
            pointer = contextModule->USMDeviceAlloc(context->GetHandle(), deviceHandle, nullptr,
                                                    size, 0, &error);
        else
            pointer = contextModule->USMSharedAlloc(context->GetHandle(), deviceHandle, nullptr,
                                                    size, 0, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        usm.push_back(pointer);
        return static_cast<unsigned char*>(pointer);
    }
    // Byte i is (7 * i + seed) mod 256, so seed 1 gives 1, 8, 15 and so on. As 7 is odd, a value
    // returns only after 256 bytes, and a copy that is off by a few bytes does not compare equal.
    static void Pattern(unsigned char* data, size_t size, unsigned seed)
    {
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<unsigned char>(i * 7 + seed);
    }

    std::vector<void*> svm;
    std::vector<void*> usm;
};

// Runs the same helpers on a device whose agent can hold commands back, so that a test can act
// while a command is known to be unfinished.
class HoldingSharedMemoryCommands : public SharedMemoryCommands
{
protected:
    void SetUp() override
    {
        // Has to be set before the base SetUp, which prepares the fixture's device.
        useHoldingDevice = true;
        SharedMemoryCommands::SetUp();
    }
    // Usable only after SetUp, when the holding device exists.
    HoldingAgent& Agent() { return holdingDevice->agent; }
};

// Four pointer pairs on two queues, blocking and not, give sixteen copies. The offsets within the
// buffers are mostly uneven, so the copy cannot count on aligned addresses.
TEST_F(SharedMemoryCommands, SvmCopiesMoveTheBytesWhereverThePointersLie)
{
    unsigned char* a = Svm(4096);
    unsigned char* b = Svm(4096);
    std::vector<unsigned char> hostA(4096);
    std::vector<unsigned char> hostB(4096);
    struct Case
    {
        const char* name;
        unsigned char* dst;
        const unsigned char* src;
    } cases[] = {
        {"allocation to allocation", b + 100, a + 7},
        {"allocation to system", hostA.data() + 3, a + 1000},
        {"system to allocation", a + 2000, hostB.data() + 5},
        {"system to system", hostA.data() + 1000, hostB.data()},
    };
    cl_command_queue outOfOrder = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    unsigned seed = 1;
    for (cl_command_queue q : {queue, outOfOrder})
        for (cl_bool blocking : {CL_TRUE, CL_FALSE})
            for (const Case& c : cases)
            {
                SCOPED_TRACE(testing::Message() << c.name << " blocking " << blocking);
                const size_t size = 1500;
                // Each copy gets a new seed. The same destinations are written again in later
                // rounds, and bytes left by an earlier one would otherwise pass for a fresh
                // result.
                Pattern(const_cast<unsigned char*>(c.src), size, ++seed);
                std::vector<unsigned char> expected(c.src, c.src + size);
                cl_event event = nullptr;
                ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMMemcpy(q, blocking, c.dst, c.src, size, 0,
                                                               nullptr, &event, nullptr));
                // The application sees the same command type for all four pairs, also where both
                // pointers are system memory.
                EXPECT_EQ(cl_command_type(CL_COMMAND_SVM_MEMCPY), CommandType(event));
                // The comparison below needs this wait: a non-blocking copy may not have written
                // anything yet.
                EXPECT_TRUE(WaitAndRelease(event));
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), c.dst));
            }
}

// Null pointers are judged first, then the queue, then the overlap of the ranges, then the bounds
// of the allocations.
TEST_F(SharedMemoryCommands, SvmCopyChecksComeInTheirOrder)
{
    unsigned char* a = Svm(256);
    unsigned char* b = Svm(256);
    unsigned char host[512] = {};
    // The overlap row copies 11 bytes from offset 0 to offset 10: [0, 11) and [10, 21) share byte
    // 10, while 10 bytes would only touch. The rows past an end start at offset 1 with 256 bytes
    // and stop at 257 in an allocation of 256; the host array has 512 bytes and is not at fault.
    // With size 0 a pointer just past the end is still accepted.
    struct Case
    {
        const char* name;
        cl_command_queue queue;
        void* dst;
        const void* src;
        size_t size;
        cl_int expected;
    } cases[] = {
        {"null dst before the queue", kBadQueue, nullptr, a, 1, CL_INVALID_VALUE},
        {"null src", queue, b, nullptr, 1, CL_INVALID_VALUE},
        {"bad queue", kBadQueue, b, a, 1, CL_INVALID_COMMAND_QUEUE},
        {"dst equals src", queue, a, a, 1, CL_MEM_COPY_OVERLAP},
        {"ranges overlap", queue, a + 10, a, 11, CL_MEM_COPY_OVERLAP},
        {"one byte past the source's end", queue, host, a + 1, 256, CL_INVALID_VALUE},
        {"one byte past the destination's end", queue, b + 1, host, 256, CL_INVALID_VALUE},
        // Ranges this long always meet: the overlap test answers first.
        {"a size that wraps", queue, b, host, kMax, CL_MEM_COPY_OVERLAP},
        {"the whole allocation", queue, b, a, 256, CL_SUCCESS},
        {"size 0", queue, b, a, 0, CL_SUCCESS},
        {"size 0 at the end", queue, b + 256, a + 256, 0, CL_SUCCESS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cl_event event = nullptr;
        EXPECT_EQ(c.expected, module->EnqueueSVMMemcpy(c.queue, CL_FALSE, c.dst, c.src, c.size, 0,
                                                       nullptr, &event, nullptr));
        // An accepted copy hands out an event even when its size is 0. A refused one must leave
        // the variable null, or a caller might wait for or release something that never was an
        // event.
        if (c.expected == CL_SUCCESS)
            EXPECT_TRUE(WaitAndRelease(event));
        else
            EXPECT_EQ(nullptr, event);
    }
    // An address that is no event. The list itself is well formed, with one entry and a count of
    // 1, so the entry is what gets refused.
    cl_event stray = reinterpret_cast<cl_event>(host);
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST,
              module->EnqueueSVMMemcpy(queue, CL_FALSE, b, a, 4, 1, &stray, nullptr, nullptr));
}

TEST_F(SharedMemoryCommands, AnotherContextsAllocationIsSystemMemory)
{
    cl_int outcome = CL_SUCCESS;
    SharedPtr<FissionableDevice> device = OpenCpuDevice();
    SharedPtr<Context> other(new Context(nullptr, 1, &device, nullptr, nullptr, &outcome, nullptr,
                                         nullptr, *contextModule));
    ASSERT_EQ(CL_SUCCESS, outcome);
    // Allocated on the context object directly, since this second context is not entered in the
    // module's map.
    auto* foreign = static_cast<unsigned char*>(other->SVMAlloc(0, 64, 0));
    ASSERT_NE(nullptr, foreign);
    unsigned char* mine = Svm(64);
    Pattern(foreign, 64, 3);
    // A range past the foreign allocation's end is not checked against it.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMMemcpy(queue, CL_TRUE, mine, foreign, 64, 0, nullptr,
                                                   nullptr, nullptr));
    EXPECT_EQ(0, std::memcmp(mine, foreign, 64));
    // Given back to the context that made it. The list that TearDown works through belongs to the
    // fixture's own context.
    other->SVMFree(foreign);
}

TEST_F(SharedMemoryCommands, SvmFillChecksThePatternAndFills)
{
    unsigned char* a = Svm(1024);
    alignas(128) unsigned char pattern[256];
    Pattern(pattern, sizeof(pattern), 9);
    // Most rows break one rule only. Size 63 is a multiple of 3 and 512 a multiple of 256, so
    // there the pattern size itself is refused: it must be a power of two of at most 128. A
    // pattern size of 2^32 + 4 would look like a valid 4 if it were cut to 32 bits. The row past
    // the end reaches 1020 + 8 = 1028 in an allocation of 1024 bytes.
    struct Case
    {
        const char* name;
        cl_command_queue queue;
        void* ptr;
        size_t patternSize;
        size_t size;
        cl_int expected;
    } cases[] = {
        {"bad queue", kBadQueue, a, 4, 64, CL_INVALID_COMMAND_QUEUE},
        {"null pointer", queue, nullptr, 4, 64, CL_INVALID_VALUE},
        {"pattern size 0", queue, a, 0, 64, CL_INVALID_VALUE},
        {"pattern size 3", queue, a, 3, 63, CL_INVALID_VALUE},
        {"pattern size 256", queue, a, 256, 512, CL_INVALID_VALUE},
        {"pattern size 2^32 + 4", queue, a, (size_t(1) << 32) + 4, 64, CL_INVALID_VALUE},
        {"misaligned pointer", queue, a + 2, 4, 64, CL_INVALID_VALUE},
        {"size not a multiple", queue, a, 4, 66, CL_INVALID_VALUE},
        {"past the end", queue, a + 1020, 4, 8, CL_INVALID_VALUE},
        {"pattern size 128", queue, a + 128, 128, 512, CL_SUCCESS},
        {"size 0", queue, a, 4, 0, CL_SUCCESS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        cl_event event = nullptr;
        EXPECT_EQ(c.expected, module->EnqueueSVMMemFill(c.queue, c.ptr, pattern, c.patternSize,
                                                        c.size, 0, nullptr, &event, nullptr));
        if (c.expected == CL_SUCCESS)
        {
            EXPECT_EQ(cl_command_type(CL_COMMAND_SVM_MEMFILL), CommandType(event));
            EXPECT_TRUE(WaitAndRelease(event));
        }
    }
    // The accepted row with a 128-byte pattern wrote 512 bytes from offset 128, which is the
    // pattern four times over. The row of size 0 after it must not have changed anything.
    for (size_t i = 0; i < 512; ++i)
        ASSERT_EQ(pattern[i % 128], a[128 + i]) << i;

    // System memory is filled by the host.
    std::vector<unsigned char> host(40, 0xEE);
    const uint16_t word = 0xA1B2;
    cl_event event = nullptr;
    // Eighteen two-byte words cover the bytes 2 to 37. The bytes 1 and 38 beside them keep 0xEE
    // and show that the fill stayed within its range.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMMemFill(queue, host.data() + 2, &word, 2, 36, 0,
                                                    nullptr, &event, nullptr));
    EXPECT_EQ(cl_command_type(CL_COMMAND_SVM_MEMFILL), CommandType(event));
    EXPECT_TRUE(WaitAndRelease(event));
    EXPECT_EQ(0xEE, host[1]);
    EXPECT_EQ(0xEE, host[38]);
    for (size_t i = 2; i < 38; i += 2)
    {
        uint16_t got = 0;
        // Copied out, because reading the bytes through a uint16_t pointer would break the
        // aliasing rules.
        std::memcpy(&got, &host[i], 2);
        ASSERT_EQ(word, got);
    }
}

// System memory is the application's to keep valid, but a range that runs
// past the top of the address space is no memory at all: the host copy or
// fill of such a range would write through the wrapped end.
TEST_F(SharedMemoryCommands, SystemRangesThatWrapPastTheTopOfTheAddressSpaceAreRefused)
{
    unsigned char host[64] = {};
    alignas(16) unsigned char pattern[16] = {};
    // Starts the last 16 bytes of the address space, so a range of 32 bytes runs 16 bytes over the
    // top. The address is a multiple of 16, which keeps the alignment rule for the 16-byte pattern
    // from being the one that refuses.
    auto* top = reinterpret_cast<unsigned char*>(UINTPTR_MAX - 15);
    cl_int error = 1;
    cl_command_buffer_khr recording = module->CreateCommandBufferKHR(1, &queue, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // The function wrapper lets enqueued and recorded calls share one loop. The recorded ones
    // ignore the event argument, since recording gives out sync points and not events.
    struct Case
    {
        const char* what;
        std::function<cl_int(cl_event*)> call;
    } cases[] = {
        {"SVM copy into the top",
         [&](cl_event* e) {
             return module->EnqueueSVMMemcpy(queue, CL_FALSE, top, host, 32, 0, nullptr, e,
                                             nullptr);
         }},
        {"SVM copy out of the top",
         [&](cl_event* e) {
             return module->EnqueueSVMMemcpy(queue, CL_TRUE, host, top, 32, 0, nullptr, e, nullptr);
         }},
        {"SVM fill",
         [&](cl_event* e) {
             return module->EnqueueSVMMemFill(queue, top, pattern, 16, 32, 0, nullptr, e, nullptr);
         }},
        {"USM copy",
         [&](cl_event* e) {
             return module->EnqueueUSMMemcpy(queue, CL_FALSE, top, host, 32, 0, nullptr, e,
                                             nullptr);
         }},
        {"USM memset", [&](cl_event* e)
         { return module->EnqueueUSMMemset(queue, top, 1, 32, 0, nullptr, e, nullptr); }},
        {"USM fill",
         [&](cl_event* e) {
             return module->EnqueueUSMMemFill(queue, top, pattern, 16, 32, 0, nullptr, e, nullptr);
         }},
        {"recorded SVM copy",
         [&](cl_event*)
         {
             return module->CommandSVMMemcpyKHR(recording, nullptr, nullptr, host, top, 32, 0,
                                                nullptr, nullptr, nullptr);
         }},
        {"recorded SVM fill",
         [&](cl_event*)
         {
             return module->CommandSVMMemFillKHR(recording, nullptr, nullptr, top, pattern, 16, 32,
                                                 0, nullptr, nullptr, nullptr);
         }},
    };
    for (const Case& c : cases)
    {
        cl_event event = nullptr;
        EXPECT_EQ(CL_INVALID_VALUE, c.call(&event)) << c.what;
        EXPECT_EQ(nullptr, event) << c.what;
    }
    // Nothing was recorded: the buffer replays as an empty one.
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(recording));
    cl_event replay = nullptr;
    // No queues are named, so the replay runs on the queue that the buffer was created with.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(0, nullptr, recording, 0, nullptr, &replay));
    EXPECT_TRUE(WaitAndRelease(replay));
    // Two of the refused calls, one enqueued and one recorded, had this array as their
    // destination.
    EXPECT_EQ(std::vector<unsigned char>(64, 0), std::vector<unsigned char>(host, host + 64));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(recording));
}

TEST_F(SharedMemoryCommands, SvmMapAndUnmap)
{
    unsigned char* a = Svm(256);
    unsigned char host[16] = {};
    cl_event event = nullptr;
    // Size 0 is an error for a map, whereas SVM copies and fills accept it.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueSVMMap(queue, CL_TRUE, CL_MAP_WRITE, a, 0, 0,
                                                      nullptr, nullptr, nullptr));
    // Offset 1 plus 256 bytes ends one byte past the allocation.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueSVMMap(queue, CL_TRUE, CL_MAP_WRITE, a + 1, 256, 0,
                                                      nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->EnqueueSVMMap(kBadQueue, CL_TRUE, CL_MAP_WRITE, a,
                                                              16, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE,
              module->EnqueueSVMUnmap(queue, nullptr, 0, nullptr, nullptr, nullptr));

    // Maps the bytes 16 to 79, so the byte 20 written below lies inside the mapped region.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMMap(queue, CL_TRUE, CL_MAP_WRITE, a + 16, 64, 0,
                                                nullptr, &event, nullptr));
    EXPECT_EQ(cl_command_type(CL_COMMAND_SVM_MAP), CommandType(event));
    EXPECT_TRUE(WaitAndRelease(event));
    // For a coarse-grained allocation the host may write only between the completed map and the
    // unmap, so the event is waited for first.
    a[20] = 42;
    // An unmap names only the start of the mapped region; its size is not passed again.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMUnmap(queue, a + 16, 0, nullptr, &event, nullptr));
    EXPECT_EQ(cl_command_type(CL_COMMAND_SVM_UNMAP), CommandType(event));
    EXPECT_TRUE(WaitAndRelease(event));
    EXPECT_EQ(42, a[20]);

    // System memory: commands without work.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMMap(queue, CL_FALSE, CL_MAP_READ, host, 16, 0,
                                                nullptr, &event, nullptr));
    EXPECT_EQ(cl_command_type(CL_COMMAND_SVM_MAP), CommandType(event));
    EXPECT_TRUE(WaitAndRelease(event));
    ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMUnmap(queue, host, 0, nullptr, &event, nullptr));
    EXPECT_EQ(cl_command_type(CL_COMMAND_SVM_UNMAP), CommandType(event));
    EXPECT_TRUE(WaitAndRelease(event));
}

// Holds the arguments of the latest callback, while calls counts all of them. The mutex is there
// because the callback may run on a thread of the runtime. The test reads the fields after it has
// waited for the event of the command.
struct FreeRecord
{
    std::mutex mutex;
    cl_command_queue queue = nullptr;
    std::vector<void*> pointers;
    void* userData = nullptr;
    int calls = 0;
};

void CL_CALLBACK RecordFree(cl_command_queue queue, cl_uint count, void** pointers, void* data)
{
    auto* record = static_cast<FreeRecord*>(data);
    std::lock_guard<std::mutex> lock(record->mutex);
    record->queue = queue;
    // Copies the entries, because the array belongs to the caller of the callback and need not
    // outlive the call. A count of 0 leaves the vector empty.
    record->pointers.assign(pointers, pointers + count);
    record->userData = data;
    ++record->calls;
}

TEST_F(SharedMemoryCommands, SvmFreeCallsBackWithItsOwnListOrFrees)
{
    unsigned char* a = Svm(64);
    unsigned char* b = Svm(64);
    FreeRecord record;
    void* list[2] = {a, b};
    cl_event event = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMFree(queue, 2, list, RecordFree, &record, 0, nullptr,
                                                 &event, nullptr));
    // The application may reuse its array at once.
    list[0] = list[1] = nullptr;
    EXPECT_EQ(cl_command_type(CL_COMMAND_SVM_FREE), CommandType(event));
    EXPECT_TRUE(WaitAndRelease(event));
    EXPECT_EQ(1, record.calls);
    EXPECT_EQ(queue, record.queue);
    // The two addresses arrive although the application's array was cleared right after the
    // enqueue, so the command must have kept a list of its own.
    EXPECT_EQ((std::vector<void*>{a, b}), record.pointers);
    // The callback frees nothing.
    EXPECT_TRUE(context->IsSVMPointer(a));

    // With a callback, a count of 0 and a null list are accepted, and the callback still runs,
    // with an empty list.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMFree(queue, 0, nullptr, RecordFree, &record, 0,
                                                 nullptr, &event, nullptr));
    EXPECT_TRUE(WaitAndRelease(event));
    EXPECT_EQ(2, record.calls);
    EXPECT_TRUE(record.pointers.empty());

    // One null entry makes the whole request fail. The valid entry before it must not be freed,
    // which is checked further down.
    void* withNull[2] = {a, nullptr};
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueSVMFree(queue, 2, withNull, nullptr, nullptr, 0,
                                                       nullptr, nullptr, nullptr));
    // A count of 1 without a list contradicts itself, unlike the pair of 0 and null accepted
    // above.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueSVMFree(queue, 1, nullptr, nullptr, nullptr, 0,
                                                       nullptr, nullptr, nullptr));
    // The list holds null entries by now, yet the answer concerns the queue: the queue is checked
    // before the entries are.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->EnqueueSVMFree(kBadQueue, 1, list, nullptr,
                                                               nullptr, 0, nullptr, nullptr,
                                                               nullptr));
    // None of the refused calls freed anything, although one of them named this allocation.
    EXPECT_TRUE(context->IsSVMPointer(a));

    // Without a callback the starts are freed, anything else is ignored.
    void* frees[3] = {a + 1, a, b};
    ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMFree(queue, 3, frees, nullptr, nullptr, 0, nullptr,
                                                 &event, nullptr));
    EXPECT_TRUE(WaitAndRelease(event));
    EXPECT_FALSE(context->IsSVMPointer(a));
    EXPECT_FALSE(context->IsSVMPointer(b));
    // Both allocations are gone, so TearDown must not free them again.
    svm.clear();
}

TEST_F(SharedMemoryCommands, SvmMigrationChecksRangesAndCompletes)
{
    unsigned char* a = Svm(256);
    unsigned char host[8] = {};
    // Pointers into the middle of an allocation are allowed. From offset 100 of 256 there are 156
    // bytes left, so 156 fits and 157 is one too many; from offset 255 exactly one byte is left.
    const void* interior[2] = {a + 100, a + 255};
    const size_t fits[2] = {156, 1};
    const size_t tooLong[2] = {157, 1};
    const void* system[1] = {host};
    cl_event stray = reinterpret_cast<cl_event>(host);
    // The wait list's shape is judged before anything else.
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST, module->EnqueueSVMMigrateMem(
                                              kBadQueue, 0, nullptr, nullptr, 0, 0, &stray,
                                              nullptr, nullptr));
    // A count of 0 is refused before the queue is looked at, as the bad queue goes unmentioned.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueSVMMigrateMem(kBadQueue, 0, interior, nullptr, 0,
                                                             0, nullptr, nullptr, nullptr));
    // The arguments are in order this time, so the bad queue is what gets answered.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->EnqueueSVMMigrateMem(
                                            kBadQueue, 2, interior, nullptr, 0, 0, nullptr,
                                            nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueSVMMigrateMem(queue, 2, interior, tooLong, 0, 0,
                                                             nullptr, nullptr, nullptr));
    // System memory cannot be migrated, while SVM copies, fills and maps accept it.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueSVMMigrateMem(queue, 1, system, nullptr, 0, 0,
                                                             nullptr, nullptr, nullptr));
    // Runs once without sizes, where OpenCL migrates the whole allocation behind each pointer, and
    // once with sizes that reach exactly to the end.
    for (const size_t* sizes : {static_cast<const size_t*>(nullptr), fits})
    {
        cl_event event = nullptr;
        ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMMigrateMem(queue, 2, interior, sizes,
                                                           CL_MIGRATE_MEM_OBJECT_HOST, 0, nullptr,
                                                           &event, nullptr));
        EXPECT_EQ(cl_command_type(CL_COMMAND_SVM_MIGRATE_MEM), CommandType(event));
        EXPECT_TRUE(WaitAndRelease(event));
    }
}

TEST_F(SharedMemoryCommands, MemoryObjectMigrationChecksItsObjects)
{
    cl_mem buffer = NewBuffer(64);
    cl_int outcome = CL_SUCCESS;
    SharedPtr<FissionableDevice> device = OpenCpuDevice();
    SharedPtr<Context> other(new Context(nullptr, 1, &device, nullptr, nullptr, &outcome, nullptr,
                                         nullptr, *contextModule));
    // The buffer below is created through the module by the context's handle, so the context has
    // to be in the map first.
    ASSERT_EQ(CL_SUCCESS, contextModule->GetContextsMap().AddObject(other, true));
    cl_int error = 1;
    cl_mem foreign = contextModule->CreateBuffer(other->GetHandle(), 0, 64, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    const cl_mem unknown = reinterpret_cast<cl_mem>(uintptr_t(0x2000));
    // The first entry is valid, so an implementation that looked only at the start of the list
    // would accept it. The second is a real buffer of another context, which is why the error
    // names the context and not the memory object.
    const cl_mem mixed[2] = {buffer, foreign};
    EXPECT_EQ(CL_INVALID_CONTEXT, module->EnqueueMigrateMemObjects(queue, 2, mixed, 0, 0, nullptr,
                                                                   nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, module->EnqueueMigrateMemObjects(queue, 1, &unknown, 0, 0,
                                                                      nullptr, nullptr, nullptr));
    cl_event event = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueMigrateMemObjects(queue, 1, &buffer,
                                                           CL_MIGRATE_MEM_OBJECT_HOST, 0, nullptr,
                                                           &event, nullptr));
    EXPECT_EQ(cl_command_type(CL_COMMAND_MIGRATE_MEM_OBJECTS), CommandType(event));
    EXPECT_TRUE(WaitAndRelease(event));
    // The buffer is released while its context is still registered.
    contextModule->ReleaseMemObject(foreign);
    contextModule->GetContextsMap().RemoveObject(
        reinterpret_cast<const _cl_context_int*>(other->GetHandle()));
}

// Sends one pattern through each kind of memory in turn and compares only the end of the chain,
// then fills each kind that the host can inspect here.
TEST_F(SharedMemoryCommands, UsmCopiesAndFillsReportTheirTypes)
{
    unsigned char* host = Usm(CL_MEM_TYPE_HOST_ZEMYX, 1024);
    unsigned char* dev = Usm(CL_MEM_TYPE_DEVICE_ZEMYX, 1024);
    unsigned char* shared = Usm(CL_MEM_TYPE_SHARED_ZEMYX, 1024);
    std::vector<unsigned char> system(1024);
    std::vector<unsigned char> back(1024);
    Pattern(host, 1000, 5);
    std::vector<unsigned char> expected(host, host + 1000);
    // host → device → shared → system → system: every pairing of kinds.
    unsigned char* chain[] = {host, dev + 1, shared + 2, system.data() + 3, back.data() + 4};
    // Four copies link the five places. Each place starts one byte further in than the last, from
    // 0 to 4, so source and destination never share an alignment.
    for (size_t i = 0; i + 1 < std::size(chain); ++i)
    {
        SCOPED_TRACE(i);
        cl_event event = nullptr;
        // The copies 0 and 2 block, 1 and 3 do not. All are waited for below, because each copy
        // reads what the one before wrote.
        ASSERT_EQ(CL_SUCCESS, module->EnqueueUSMMemcpy(queue, i % 2 == 0, chain[i + 1], chain[i],
                                                       1000, 0, nullptr, &event, nullptr));
        EXPECT_EQ(cl_command_type(CL_COMMAND_MEMCPY_ZEMYX), CommandType(event));
        EXPECT_TRUE(WaitAndRelease(event));
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), back.data() + 4));

    cl_event event = nullptr;
    // The low byte of the value.
    ASSERT_EQ(CL_SUCCESS,
              module->EnqueueUSMMemset(queue, dev + 10, 0x1FF, 100, 0, nullptr, &event, nullptr));
    EXPECT_EQ(cl_command_type(CL_COMMAND_MEMFILL_ZEMYX), CommandType(event));
    EXPECT_TRUE(WaitAndRelease(event));
    // The value 0x1FF is cut to its low byte 0xFF. The 100 bytes run from offset 10 to 109.
    EXPECT_EQ(0xFF, dev[10]);
    EXPECT_EQ(0xFF, dev[109]);
    // This byte still comes from the copy into dev + 1. It is byte 109 of the pattern, (109 * 7 +
    // 5) mod 256 = 0, and so differs from the fill value.
    EXPECT_NE(0xFF, dev[110]);
    ASSERT_EQ(CL_SUCCESS, module->EnqueueUSMMemset(queue, system.data(), 0x42, 8, 0, nullptr,
                                                   &event, nullptr));
    EXPECT_EQ(cl_command_type(CL_COMMAND_MEMFILL_ZEMYX), CommandType(event));
    EXPECT_TRUE(WaitAndRelease(event));
    EXPECT_EQ(0x42, system[7]);

    const uint32_t word = 0x01020304;
    // Writes four words into the bytes 4 to 19. The last of them starts at 16, which is the one
    // read back below.
    ASSERT_EQ(CL_SUCCESS, module->EnqueueUSMMemFill(queue, shared + 4, &word, 4, 16, 0, nullptr,
                                                    &event, nullptr));
    EXPECT_EQ(cl_command_type(CL_COMMAND_MEMFILL_ZEMYX), CommandType(event));
    EXPECT_TRUE(WaitAndRelease(event));
    uint32_t got = 0;
    std::memcpy(&got, shared + 16, 4);
    EXPECT_EQ(word, got);
}

// USM calls order their checks differently from the SVM ones, and differently among themselves, so
// each group below pins down its own order.
TEST_F(SharedMemoryCommands, UsmChecksComeInTheirOrder)
{
    unsigned char* shared = Usm(CL_MEM_TYPE_SHARED_ZEMYX, 256);
    unsigned char* host = Usm(CL_MEM_TYPE_HOST_ZEMYX, 256);
    unsigned char* dev = Usm(CL_MEM_TYPE_DEVICE_ZEMYX, 256);
    unsigned char system[64] = {};
    alignas(16) unsigned char pattern[16] = {};
    cl_event stray = reinterpret_cast<cl_event>(system);

    // Copies: the queue first, then null pointers are -38.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->EnqueueUSMMemcpy(kBadQueue, CL_FALSE, shared,
                                                                 nullptr, 4, 0, nullptr, nullptr,
                                                                 nullptr));
    // An SVM copy answers a null pointer with CL_INVALID_VALUE, and does so before it looks at the
    // queue. Here the code is another one and the queue comes first.
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, module->EnqueueUSMMemcpy(queue, CL_FALSE, shared, nullptr, 4,
                                                              0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_MEM_COPY_OVERLAP, module->EnqueueUSMMemcpy(queue, CL_FALSE, shared, shared, 1, 0,
                                                            nullptr, nullptr, nullptr));
    // The source range ends at 257 in an allocation of 256 bytes. The copy has to be refused
    // before a byte moves, as the destination array holds only 64.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueUSMMemcpy(queue, CL_FALSE, system, shared + 1, 256,
                                                         0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST, module->EnqueueUSMMemcpy(queue, CL_FALSE, system,
                                                                   shared, 4, 1, &stray, nullptr,
                                                                   nullptr));

    // Fills: the pattern rules before the queue.
    struct FillCase
    {
        const char* name;
        cl_command_queue queue;
        void* dst;
        size_t patternSize;
        size_t size;
        cl_int expected;
    } fills[] = {
        {"pattern size 0", kBadQueue, shared, 0, 16, CL_INVALID_VALUE},
        {"16 with size 24", kBadQueue, shared, 16, 24, CL_INVALID_VALUE},
        {"misaligned", kBadQueue, shared + 1, 2, 16, CL_INVALID_VALUE},
        {"pattern size 256", kBadQueue, shared, 256, 256, CL_INVALID_VALUE},
        {"size 0 needs no queue", kBadQueue, shared, 4, 0, CL_SUCCESS},
        {"bad queue", kBadQueue, shared, 4, 16, CL_INVALID_COMMAND_QUEUE},
        {"past the end", queue, shared + 128, 4, 132, CL_INVALID_VALUE},
    };
    // The rows with the bad queue show that the pattern, size and alignment rules are judged
    // first, and that a fill of 0 bytes succeeds without the queue being looked up. An SVM fill
    // reports the bad queue instead. In the row past the end, 128 + 132 = 260 exceeds 256, and 132
    // is a multiple of 4 so that only the range is at fault.
    for (const FillCase& c : fills)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, module->EnqueueUSMMemFill(c.queue, c.dst, pattern, c.patternSize,
                                                        c.size, 0, nullptr, nullptr, nullptr));
    }
    // A memset follows the same order: the null destination is reported although the queue is bad
    // too.
    EXPECT_EQ(CL_INVALID_VALUE,
              module->EnqueueUSMMemset(kBadQueue, nullptr, 0, 4, 0, nullptr, nullptr, nullptr));
    // Nothing to fill and no event asked for: the call succeeds even though the queue does not
    // exist.
    EXPECT_EQ(CL_SUCCESS,
              module->EnqueueUSMMemset(kBadQueue, shared, 0, 0, 0, nullptr, nullptr, nullptr));
    // A fill of nothing that asks for an event gets a completed one.
    cl_event event = nullptr;
    ASSERT_EQ(CL_SUCCESS,
              module->EnqueueUSMMemset(queue, shared, 0, 0, 0, nullptr, &event, nullptr));
    EXPECT_EQ(cl_command_type(CL_COMMAND_MEMFILL_ZEMYX), CommandType(event));
    EXPECT_TRUE(WaitAndRelease(event));

    // Migration: only shared allocations, flags 1 to 3.
    struct MigrateCase
    {
        const char* name;
        const void* ptr;
        size_t size;
        cl_mem_migration_flags flags;
        cl_int expected;
    } migrations[] = {
        {"flags 0", shared, 16, 0, CL_INVALID_VALUE},
        {"flags 4", shared, 16, 4, CL_INVALID_VALUE},
        {"size 0", shared, 0, 1, CL_INVALID_VALUE},
        {"host allocation", host, 16, 1, CL_INVALID_VALUE},
        {"device allocation", dev, 16, 1, CL_INVALID_VALUE},
        {"system memory", system, 16, 1, CL_INVALID_VALUE},
        {"past the end", shared + 200, 57, 1, CL_INVALID_VALUE},
        {"shared", shared + 8, 16, 1, CL_SUCCESS},
        {"shared again", shared, 256, 3, CL_SUCCESS},
    };
    // The flags 1 and 3 are accepted, while 0 and 4 are not. The row past the end starts at 200
    // and takes 57 bytes, which stops at 257. Host and device allocations are refused just as
    // system memory is.
    for (const MigrateCase& c : migrations)
    {
        SCOPED_TRACE(c.name);
        // Reset for each row; the wait of an earlier row has already released the event that this
        // variable named.
        event = nullptr;
        EXPECT_EQ(c.expected, module->EnqueueUSMMigrateMem(queue, c.ptr, c.size, c.flags, 0,
                                                           nullptr, &event, nullptr));
        if (c.expected == CL_SUCCESS)
        {
            EXPECT_EQ(cl_command_type(CL_COMMAND_MIGRATEMEM_ZEMYX), CommandType(event));
            EXPECT_TRUE(WaitAndRelease(event));
        }
    }
    // After both migrations the allocation still reports itself as shared: a migration does not
    // change its kind.
    EXPECT_EQ(cl_uint(CL_MEM_TYPE_SHARED_ZEMYX),
              [&] {
                  cl_uint type = 0;
                  contextModule->GetMemAllocInfoZEMYX(context->GetHandle(), shared,
                                                      CL_MEM_ALLOC_TYPE_ZEMYX, sizeof(type),
                                                      &type, nullptr);
                  return type;
              }());

    // Advice: 0 is refused only after the queue, access and wait-list checks.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE, module->EnqueueUSMMemAdvise(kBadQueue, shared, 16, 0, 0,
                                                                    nullptr, nullptr, nullptr));
    // The advice is 0 here as well, but the bad wait list is reported first.
    EXPECT_EQ(CL_INVALID_EVENT_WAIT_LIST, module->EnqueueUSMMemAdvise(queue, shared, 16, 0, 1,
                                                                      &stray, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueUSMMemAdvise(queue, shared, 16, 0, 0, nullptr,
                                                            nullptr, nullptr));
    // The advice is not 0, so this refusal comes from the pointer being system memory.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueUSMMemAdvise(queue, system, 16, 1, 0, nullptr,
                                                            nullptr, nullptr));
    // Advice is accepted for all three kinds of allocation, whereas a migration takes shared ones
    // only.
    for (unsigned char* target : {shared, host, dev})
    {
        ASSERT_EQ(CL_SUCCESS, module->EnqueueUSMMemAdvise(queue, target, 16, 7, 0, nullptr,
                                                          &event, nullptr));
        EXPECT_EQ(cl_command_type(CL_COMMAND_MEMADVISE_ZEMYX), CommandType(event));
        EXPECT_TRUE(WaitAndRelease(event));
    }
}

/// The application's reference count of an event; a command that a blocking
/// free waits for holds one reference of it while it is registered.
cl_uint ReferenceCount(ExecutionModule& module, cl_event event)
{
    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, module.GetEventInfo(event, CL_EVENT_REFERENCE_COUNT, sizeof(count),
                                              &count, nullptr));
    return count;
}

// Passed as user data to an event callback, which stores the count it sees at that moment. The
// initial -1 shows that the callback has not run. The count is atomic because the callback may
// come on another thread than the one that reads it.
struct ReferencesAtCompletion
{
    ExecutionModule* module;
    std::atomic<long> count{-1};

    // Static, because the callback interface takes a plain function. The object arrives through
    // the user data pointer, so it must live until the callback has run.
    static void CL_CALLBACK Record(cl_event event, cl_int, void* self)
    {
        auto* record = static_cast<ReferencesAtCompletion*>(self);
        record->count = static_cast<long>(ReferenceCount(*record->module, event));
    }
};

TEST_F(HoldingSharedMemoryCommands, BlockingFreeWaitsForTheCommandsUsingTheAllocation)
{
    unsigned char* dev = Usm(CL_MEM_TYPE_DEVICE_ZEMYX, 4096);
    // The test frees this allocation itself, so TearDown must not find it in the list.
    usm.clear();
    const cl_context handle = context->GetHandle();
    // A fill at an offset inside the allocation, held on the device.
    cl_event event = nullptr;
    ASSERT_EQ(CL_SUCCESS,
              module->EnqueueUSMMemset(queue, dev + 100, 0x5A, 64, 0, nullptr, &event, nullptr));
    // The free below has to start while the fill is known to be unfinished, otherwise it would
    // have nothing to wait for.
    ASSERT_TRUE(Agent().WaitForHeld(1));
    // The application's reference and the free-wait registration's.
    EXPECT_EQ(2u, ReferenceCount(*module, event));

    auto blockingFree =
        std::async(std::launch::async, [&] { return contextModule->USMBlockingFree(handle, dev); });
    // The free must still be waiting after 100 ms. The fill started at offset 100, so the command
    // has to be found through the allocation that it touches and not by an equal pointer.
    EXPECT_EQ(std::future_status::timeout, blockingFree.wait_for(std::chrono::milliseconds(100)));
    // While the free waits, the allocation is still known to the context.
    EXPECT_TRUE(context->GetUSMBufferContainingAddr(dev));

    // Cleared before the release, so that work which arrives afterwards is not held again.
    Agent().holding = false;
    Agent().Release();
    EXPECT_EQ(CL_SUCCESS, blockingFree.get());
    // The free may return while the command is still being wound up. Only after Finish is the
    // count certain to be without the registration's reference.
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    EXPECT_EQ(1u, ReferenceCount(*module, event));
    EXPECT_TRUE(WaitAndRelease(event));
    EXPECT_FALSE(context->GetUSMBufferContainingAddr(dev));
}

// A command lets blocking frees of its memory go only once it is complete: a
// free that found it unregistered would return while it still runs. When its
// completion is announced it is still waited for.
TEST_F(HoldingSharedMemoryCommands, ACommandIsWaitedForUntilItIsComplete)
{
    unsigned char* dev = Usm(CL_MEM_TYPE_DEVICE_ZEMYX, 256);
    cl_event event = nullptr;
    ASSERT_EQ(CL_SUCCESS,
              module->EnqueueUSMMemset(queue, dev + 8, 1, 64, 0, nullptr, &event, nullptr));
    ASSERT_TRUE(Agent().WaitForHeld(1));
    ReferencesAtCompletion atCompletion{module.get()};
    // Registered while the command is held, so it cannot have completed before the callback is in
    // place.
    ASSERT_EQ(CL_SUCCESS, module->SetEventCallback(event, CL_COMPLETE,
                                                   &ReferencesAtCompletion::Record, &atCompletion));
    Agent().holding = false;
    Agent().Release();
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    // At its completion the command was still registered; afterwards the
    // registration's reference is gone.
    EXPECT_EQ(2, atCompletion.count.load());
    EXPECT_EQ(1u, ReferenceCount(*module, event));
    EXPECT_TRUE(WaitAndRelease(event));
}

TEST_F(HoldingSharedMemoryCommands, FreesWhileACommandUsesTheMemoryKeepItValid)
{
    unsigned char* a = Svm(4096);
    unsigned char* b = Svm(4096);
    unsigned char* u = Usm(CL_MEM_TYPE_SHARED_ZEMYX, 4096);
    unsigned char* v = Usm(CL_MEM_TYPE_DEVICE_ZEMYX, 4096);
    // The test frees all four allocations itself, so both lists are emptied for TearDown.
    svm.clear();
    usm.clear();
    Pattern(a, 4096, 11);
    Pattern(u, 4096, 12);
    // The expected bytes are copied out now, because the sources are freed before the copies run.
    std::vector<unsigned char> expectedSvm(a, a + 4096);
    std::vector<unsigned char> expectedUsm(u, u + 4096);
    // The test's own references, to look at the results after the frees.
    SharedPtr<SVMBuffer> target = context->GetSVMBufferContainingAddr(b);
    SharedPtr<USMBuffer> usmTarget = context->GetUSMBufferContainingAddr(v);
    cl_event copies[2] = {};
    ASSERT_EQ(CL_SUCCESS, module->EnqueueSVMMemcpy(queue, CL_FALSE, b, a, 4096, 0, nullptr,
                                                   &copies[0], nullptr));
    ASSERT_EQ(CL_SUCCESS, module->EnqueueUSMMemcpy(queue, CL_FALSE, v, u, 4096, 0, nullptr,
                                                   &copies[1], nullptr));
    // Both copies must have reached the device before the frees, or the test would not cover
    // memory that is in use.
    ASSERT_TRUE(Agent().WaitForHeld(2));
    // The application frees everything while the copies wait on the device.
    contextModule->SVMFree(context->GetHandle(), a);
    contextModule->SVMFree(context->GetHandle(), b);
    EXPECT_EQ(CL_SUCCESS, contextModule->USMFree(context->GetHandle(), u));
    EXPECT_EQ(CL_SUCCESS, contextModule->USMFree(context->GetHandle(), v));
    // The context no longer knows the address, even though the waiting copy still reads from it.
    EXPECT_FALSE(context->IsSVMPointer(a));
    Agent().holding = false;
    Agent().Release();
    EXPECT_TRUE(WaitAndRelease(copies[0]));
    EXPECT_TRUE(WaitAndRelease(copies[1]));
    // The test kept references to the two destinations only. That the right bytes arrive shows
    // that the commands themselves kept the freed sources alive.
    EXPECT_EQ(0, std::memcmp(expectedSvm.data(), target->GetAddress(), 4096));
    EXPECT_EQ(0, std::memcmp(expectedUsm.data(), usmTarget->GetAddress(), 4096));
}

TEST_F(HoldingSharedMemoryCommands, DevicesWithoutSharedAccessAreRefused)
{
    // This test needs no held commands; they run through as they are enqueued.
    Agent().holding = false;
    // Changed after the fixture has built its context and queue, so the test relies on the
    // capabilities being looked up when a command is enqueued.
    holdingDevice->usmCapabilities[CL_DEVICE_SHARED_SYSTEM_MEM_CAPABILITIES_ZEMYX] = 0;
    holdingDevice->usmCapabilities[CL_DEVICE_CROSS_DEVICE_SHARED_MEM_CAPABILITIES_ZEMYX] = 0;
    unsigned char system[64] = {};
    unsigned char other[64] = {};
    // System memory needs shared-system access, except between two system
    // pointers, which the host copies.
    EXPECT_EQ(CL_INVALID_VALUE,
              module->EnqueueUSMMemset(queue, system, 1, 64, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE,
              module->EnqueueUSMMigrateMem(queue, system, 64, 1, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_SUCCESS, module->EnqueueUSMMemcpy(queue, CL_TRUE, other, system, 64, 0, nullptr,
                                                   nullptr, nullptr));
    // An allocation tied to another device needs cross-device access.
    unsigned char* shared = Usm(CL_MEM_TYPE_SHARED_ZEMYX, 64);
    // Accepted without cross-device access, because the allocation was made for the queue's own
    // device.
    EXPECT_EQ(CL_SUCCESS,
              module->EnqueueUSMMemset(queue, shared, 2, 64, 0, nullptr, nullptr, nullptr));
    // Any address other than the real device handle will do, as it only has to look like another
    // device.
    context->GetUSMBufferContainingAddr(shared)->SetDevice(reinterpret_cast<cl_device_id>(other));
    EXPECT_EQ(CL_INVALID_VALUE,
              module->EnqueueUSMMemset(queue, shared, 3, 64, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueUSMMemcpy(queue, CL_TRUE, other, shared, 64, 0,
                                                         nullptr, nullptr, nullptr));
    // The accepted fill was not waited for. It has to be through before the allocation is freed.
    EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
}

// Eight threads share two queues and one context for 40 rounds each, so allocation, lookup,
// enqueue and free all overlap.
TEST_F(SharedMemoryCommands, ManyThreadsCopyFillAndFreeAtOnce)
{
    cl_command_queue outOfOrder = NewQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE);
    std::atomic<int> failures{0};
    const cl_context handle = context->GetHandle();
    RunOnThreads(8, [&](int id) {
        cl_command_queue q = id % 2 ? queue : outOfOrder;
        for (int round = 0; round < 40; ++round)
        {
            // Sizes run from 256 to 704 bytes in steps of 64, and threads next to each other use
            // different ones in the same round.
            const size_t size = 256 + 64 * ((id + round) % 8);
            // Allocated directly and not through Usm and Svm, whose vectors are not locked and
            // must not be changed from several threads.
            auto* u = static_cast<unsigned char*>(
                contextModule->USMSharedAlloc(handle, nullptr, nullptr, size, 0, nullptr));
            auto* s = static_cast<unsigned char*>(contextModule->SVMAlloc(handle, 0, size, 0));
            std::vector<unsigned char> back(size);
            if (!u || !s)
            {
                ++failures;
                continue;
            }
            // Thread 3 writes 53 in round 5, while thread 4 writes 69. Memory mixed up between
            // threads in the same round therefore shows in the comparison.
            const unsigned char value = static_cast<unsigned char>(id * 16 + round);
            // The out-of-order queue may run them in any order: each waits.
            cl_event filled = nullptr;
            // A result other than 0 is an error. If the fill fails, the copy that would wait for
            // its event is not tried, and the round counts one failure here.
            if (module->EnqueueUSMMemset(q, u, value, size, 0, nullptr, &filled, nullptr) ||
                module->EnqueueSVMMemcpy(q, CL_FALSE, s, u, size, 1, &filled, nullptr, nullptr))
                ++failures;
            module->ReleaseEvent(filled);
            // The read-back below has no wait list, so on the out-of-order queue it could overtake
            // the copy that fills its source.
            module->Finish(q);
            if (module->EnqueueUSMMemcpy(q, CL_TRUE, back.data(), s, size, 0, nullptr, nullptr,
                                         nullptr) != CL_SUCCESS)
                ++failures;
            for (unsigned char byte : back)
                if (byte != value)
                {
                    ++failures;
                    break;
                }
            // Both commands that use this memory are done: the first was covered by Finish, and
            // the second was blocking.
            contextModule->SVMFree(handle, s);
            if (contextModule->USMBlockingFree(handle, u) != CL_SUCCESS)
                ++failures;
        }
    });
    EXPECT_EQ(0, failures.load());
    // Any address left here would mean that a free missed its allocation while the other threads
    // were changing the same records.
    EXPECT_TRUE(context->GetSVMAddresses().empty());
    EXPECT_TRUE(context->GetUSMAddresses().empty());
}


// Recorded SVM copies and fills take the command their enqueue twins take,
// by where the pointers lie, and replay with the memory as it is then: the
// sources are read at each replay, the fill pattern is the one recorded.
TEST_F(SharedMemoryCommands, RecordedSvmCopiesAndFillsReplayWhereverThePointersLie)
{
    constexpr size_t kSize = 1024;
    // Room for four blocks of 1 KiB, so that the regions of the recorded commands stay apart and
    // have untouched bytes beside them.
    unsigned char* a = Svm(4 * kSize);
    unsigned char* b = Svm(4 * kSize);
    for (cl_command_queue_properties bits :
         {cl_command_queue_properties(0),
          cl_command_queue_properties(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE)})
    {
        SCOPED_TRACE(testing::Message() << "queue bits " << bits);
        cl_command_queue on = NewQueue(bits);
        std::vector<unsigned char> hostA(4 * kSize);
        std::vector<unsigned char> hostB(4 * kSize);
        cl_int error = 1;
        cl_command_buffer_khr buffer = module->CreateCommandBufferKHR(1, &on, nullptr, &error);
        ASSERT_EQ(CL_SUCCESS, error);
        cl_uint pattern = 0x11223344u;
        const unsigned char byte = 0x5A;
        // Three sync points link the first four commands: the fill, the copy into b, the copy to
        // the host and the copy within host memory. Each reads what the one before wrote, and an
        // out-of-order queue would not keep that order by itself.
        cl_sync_point_khr filled = 0;
        cl_sync_point_khr moved = 0;
        cl_sync_point_khr read = 0;
        // a[0, 1K) = pattern; b[512, 1.5K) = a[0, 1K); hostA[8, ..) = b[512, ..);
        // hostA[2K, ..) = hostA[8, ..); a[2K, 3K) = hostB[0, 1K);
        // hostB[2K, 2K + 256) = byte. Sync points order them on either queue.
        ASSERT_EQ(CL_SUCCESS, module->CommandSVMMemFillKHR(buffer, nullptr, nullptr, a, &pattern,
                                                           sizeof(pattern), kSize, 0, nullptr,
                                                           &filled, nullptr));
        ASSERT_EQ(CL_SUCCESS, module->CommandSVMMemcpyKHR(buffer, nullptr, nullptr, b + 512, a,
                                                          kSize, 1, &filled, &moved, nullptr));
        ASSERT_EQ(CL_SUCCESS,
                  module->CommandSVMMemcpyKHR(buffer, nullptr, nullptr, hostA.data() + 8, b + 512,
                                              kSize, 1, &moved, &read, nullptr));
        ASSERT_EQ(CL_SUCCESS, module->CommandSVMMemcpyKHR(
                                  buffer, nullptr, nullptr, hostA.data() + 2 * kSize,
                                  hostA.data() + 8, kSize, 1, &read, nullptr, nullptr));
        // This copy and the fill after it need no sync point. They touch a from 2K on, the first
        // 1K of hostB and hostB from 2K on, none of which the chain above uses, and they do not
        // overlap each other.
        ASSERT_EQ(CL_SUCCESS, module->CommandSVMMemcpyKHR(buffer, nullptr, nullptr,
                                                          a + 2 * kSize, hostB.data(), kSize, 0,
                                                          nullptr, nullptr, nullptr));
        ASSERT_EQ(CL_SUCCESS, module->CommandSVMMemFillKHR(buffer, nullptr, nullptr,
                                                           hostB.data() + 2 * kSize, &byte, 1,
                                                           256, 0, nullptr, nullptr, nullptr));
        ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
        // Changed after recording: the replays fill with the recorded value.
        pattern = 0;
        std::vector<unsigned char> expectedFill(kSize);
        // Shifts of 0, 8, 16 and 24 give 0x44, 0x33, 0x22 and 0x11, which is how a little-endian
        // host stores the pattern in memory.
        for (size_t i = 0; i < kSize; ++i)
            expectedFill[i] = static_cast<unsigned char>(0x11223344u >> (8 * (i % 4)));
        // The destinations are cleared before each replay, and hostB gets a new pattern in its
        // first 1K. A replay that did nothing, or that copied bytes kept from the recording, would
        // not match.
        for (unsigned round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(testing::Message() << "round " << round);
            std::fill(a, a + 4 * kSize, 0);
            std::fill(b, b + 4 * kSize, 0);
            std::fill(hostA.begin(), hostA.end(), 0);
            Pattern(hostB.data(), kSize, round);
            cl_event event = nullptr;
            ASSERT_EQ(CL_SUCCESS,
                      module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr, &event));
            ASSERT_TRUE(WaitAndRelease(event));
            EXPECT_TRUE(std::equal(expectedFill.begin(), expectedFill.end(), a));
            EXPECT_TRUE(std::equal(expectedFill.begin(), expectedFill.end(), b + 512));
            // The byte just before the copied region, which the replay must leave at 0.
            EXPECT_EQ(0, b[511]);
            EXPECT_TRUE(std::equal(expectedFill.begin(), expectedFill.end(), hostA.data() + 8));
            EXPECT_TRUE(
                std::equal(expectedFill.begin(), expectedFill.end(), hostA.data() + 2 * kSize));
            EXPECT_TRUE(std::equal(hostB.begin(), hostB.begin() + kSize, a + 2 * kSize));
            EXPECT_EQ(std::vector<unsigned char>(256, byte),
                      std::vector<unsigned char>(hostB.begin() + 2 * kSize,
                                                 hostB.begin() + 2 * kSize + 256));
            // The first byte after the 256 filled ones.
            EXPECT_EQ(0, hostB[2 * kSize + 256]);
        }
        EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(buffer));
        EXPECT_EQ(CL_SUCCESS, module->Finish(on));
    }
}

TEST_F(SharedMemoryCommands, RecordedSvmCopiesAndFillsCheckAsTheirEnqueuesDo)
{
    unsigned char* a = Svm(1024);
    unsigned char host[512] = {};
    alignas(128) unsigned char pattern[256] = {};
    // Three different values for the target, the system memory and the pattern, so that a byte in
    // the wrong place shows up in the comparisons at the end.
    std::fill(a, a + 1024, 0x11);
    std::fill(host, host + 512, 0x22);
    std::fill(pattern, pattern + 256, 0x33);
    cl_int error = 1;
    cl_command_buffer_khr buffer = module->CreateCommandBufferKHR(1, &queue, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // Both helpers record without a wait list and answer just the error code, so a row in the
    // table varies only the arguments in question.
    auto copy = [&](void* dst, const void* src, size_t size) {
        return module->CommandSVMMemcpyKHR(buffer, nullptr, nullptr, dst, src, size, 0, nullptr,
                                           nullptr, nullptr);
    };
    auto fill = [&](void* ptr, size_t patternSize, size_t size) {
        return module->CommandSVMMemFillKHR(buffer, nullptr, nullptr, ptr, pattern, patternSize,
                                            size, 0, nullptr, nullptr, nullptr);
    };
    cl_mutable_command_khr mutableCommand = nullptr;
    const cl_sync_point_khr neverGiven = 0x80000000u | 12345u;
    // The two rows with a queue given break another rule too, a null destination and a pattern
    // size of 3, and the queue is still reported first. The copy past the allocation ends at 1000
    // + 25 = 1025 of 1024 bytes, the fill at 1020 + 8 = 1028. The size near SIZE_MAX also leaves
    // the allocation, but the overlap test answers before the bounds are checked, as it does for
    // the enqueued copy.
    struct Case
    {
        const char* what;
        std::function<cl_int()> call;
        cl_int expected;
    } cases[] = {
        {"not a command buffer", [&] {
             return module->CommandSVMMemcpyKHR(reinterpret_cast<cl_command_buffer_khr>(host),
                                                nullptr, nullptr, a, host, 4, 0, nullptr, nullptr,
                                                nullptr);
         }, CL_INVALID_COMMAND_BUFFER_KHR},
        {"copy with a queue given", [&] {
             return module->CommandSVMMemcpyKHR(buffer, queue, nullptr, nullptr, host, 4, 0,
                                                nullptr, nullptr, nullptr);
         }, CL_INVALID_COMMAND_QUEUE},
        {"fill with a queue given", [&] {
             return module->CommandSVMMemFillKHR(buffer, queue, nullptr, a, pattern, 3, 4, 0,
                                                 nullptr, nullptr, nullptr);
         }, CL_INVALID_COMMAND_QUEUE},
        {"mutable handle asked for", [&] {
             return module->CommandSVMMemcpyKHR(buffer, nullptr, nullptr, a, host, 4, 0, nullptr,
                                                nullptr, &mutableCommand);
         }, CL_INVALID_VALUE},
        {"null destination", [&] { return copy(nullptr, host, 4); }, CL_INVALID_VALUE},
        {"null source", [&] { return copy(a, nullptr, 4); }, CL_INVALID_VALUE},
        {"one byte onto itself", [&] { return copy(a, a, 1); }, CL_MEM_COPY_OVERLAP},
        {"overlapping system memory", [&] { return copy(host + 1, host, 8); },
         CL_MEM_COPY_OVERLAP},
        {"one byte past the allocation", [&] { return copy(host, a + 1000, 25); },
         CL_INVALID_VALUE},
        {"size near SIZE_MAX", [&] { return copy(a + 512, host, ~size_t(0) - 8); },
         CL_MEM_COPY_OVERLAP},
        {"sync point never handed out", [&] {
             return module->CommandSVMMemcpyKHR(buffer, nullptr, nullptr, a, host, 4, 1,
                                                &neverGiven, nullptr, nullptr);
         }, CL_INVALID_SYNC_POINT_WAIT_LIST_KHR},
        {"fill of null", [&] { return fill(nullptr, 4, 64); }, CL_INVALID_VALUE},
        {"null pattern", [&] {
             return module->CommandSVMMemFillKHR(buffer, nullptr, nullptr, a, nullptr, 4, 64, 0,
                                                 nullptr, nullptr, nullptr);
         }, CL_INVALID_VALUE},
        {"pattern size 0", [&] { return fill(a, 0, 64); }, CL_INVALID_VALUE},
        {"pattern size 3", [&] { return fill(a, 3, 63); }, CL_INVALID_VALUE},
        {"pattern size 256", [&] { return fill(a, 256, 512); }, CL_INVALID_VALUE},
        {"pattern size 2^32 + 4", [&] { return fill(a, (size_t(1) << 32) + 4, 64); },
         CL_INVALID_VALUE},
        {"size not a multiple", [&] { return fill(a, 4, 66); }, CL_INVALID_VALUE},
        {"misaligned pointer", [&] { return fill(a + 2, 4, 64); }, CL_INVALID_VALUE},
        {"fill past the allocation", [&] { return fill(a + 1020, 4, 8); }, CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.call()) << c.what;
    // Size 0 and the largest pattern are recorded.
    EXPECT_EQ(CL_SUCCESS, copy(a, host, 0));
    // The only recorded command that changes memory; the copy before it and the fill after it have
    // size 0.
    EXPECT_EQ(CL_SUCCESS, fill(a + 128, 128, 512));
    EXPECT_EQ(CL_SUCCESS, fill(host, 4, 0));
    ASSERT_EQ(CL_SUCCESS, module->FinalizeCommandBufferKHR(buffer));
    // These arguments are valid, so the refusal comes from the buffer: once finalised, it takes no
    // further commands.
    EXPECT_EQ(CL_INVALID_OPERATION, copy(a, host, 4));
    EXPECT_EQ(CL_INVALID_OPERATION, fill(a, 4, 4));

    // The replay writes what the three recorded commands write and nothing
    // else: a refused recording would have run with them.
    cl_event event = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueCommandBufferKHR(0, nullptr, buffer, 0, nullptr, &event));
    ASSERT_TRUE(WaitAndRelease(event));
    std::vector<unsigned char> expected(1024, 0x11);
    // The recorded fill covers 512 bytes from offset 128, so it ends at 640. Everything else must
    // still be 0x11. A refused copy that had been recorded after all would leave 0x22 at the start
    // of the allocation, and a refused fill 0x33.
    std::fill(expected.begin() + 128, expected.begin() + 640, 0x33);
    EXPECT_EQ(expected, std::vector<unsigned char>(a, a + 1024));
    EXPECT_EQ(std::vector<unsigned char>(512, 0x22), std::vector<unsigned char>(host, host + 512));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandBufferKHR(buffer));
}


} // namespace
} // namespace ExecutionTests
