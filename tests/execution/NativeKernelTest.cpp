// Native kernels: the application's function runs on the device with the
// memory objects of its argument block replaced by their data.

#include "TransferTestSupport.h"

namespace ExecutionTests
{
namespace
{

/// The argument block of DoubleInts: a buffer, then the element count.
struct DoubleArgs
{
    // Holds the buffer's handle when the block is enqueued and the address of its data when the
    // function runs.
    cl_mem buffer;
    size_t count;
};

void CL_CALLBACK DoubleInts(void* block)
{
    auto* args = static_cast<DoubleArgs*>(block);
    int* data = nullptr;
    // The slot is declared as a handle but holds a data pointer by now, so its bytes are copied
    // into a pointer of the right type.
    std::memcpy(&data, &args->buffer, sizeof(data));
    for (size_t i = 0; i < args->count; ++i)
        data[i] *= 2;
}

// Atomic because the calls may come from device threads while the test thread reads the count.
std::atomic<int> s_calls{0};
void CL_CALLBACK CountCall(void*) { ++s_calls; }

TEST_F(HoldingTransferFixture, ANativeKernelDoublesABufferThroughItsPatchedPointer)
{
    constexpr size_t kCount = 1000;
    cl_mem buffer = NewBuffer(kCount * sizeof(int));
    SharedPtr<MemoryObject> object = Object(buffer);
    // The test fills and later reads the buffer's backing store directly, so the result is checked
    // without a read or map command.
    auto* ints = static_cast<int*>(object->GetBackingStoreData(nullptr));
    for (size_t i = 0; i < kCount; ++i)
        ints[i] = static_cast<int>(i);

    DoubleArgs args{buffer, kCount};
    // The location is an address in the caller's block, while the function gets a copy of it. The
    // patch therefore has to land at the same offset in the copy, here 0.
    const void* locations[] = {&args.buffer};
    cl_event event = nullptr;
    ASSERT_EQ(CL_SUCCESS, module->EnqueueNativeKernel(queue, DoubleInts, &args, sizeof(args), 1,
                                                      &buffer, locations, 0, nullptr, &event,
                                                      nullptr));
    // The block is the application's again as soon as the call returns.
    std::memset(&args, 0xFF, sizeof(args));
    // The command is still held after the caller's block was overwritten, so the function can only
    // succeed by working on the copy.
    ASSERT_TRUE(Agent().WaitForHeld(1));
    EXPECT_EQ(1, Agent().TypeCount(CL_DEV_CMD_EXEC_NATIVE));
    Agent().holding = false;
    Agent().Release();
    EXPECT_EQ(CL_COMMAND_NATIVE_KERNEL, CommandType(event));
    // The wait must come before the elements are read; afterwards element 999, for example, holds
    // 1998.
    EXPECT_TRUE(WaitAndRelease(event));
    for (size_t i = 0; i < kCount; ++i)
        ASSERT_EQ(static_cast<int>(2 * i), ints[i]) << "element " << i;
}

TEST_F(TransferFixture, NativeKernelArgumentsAreChecked)
{
    cl_mem buffer = NewBuffer(64);
    // The block sits inside a larger array so that a location before it is
    // still an address of the test.
    DoubleArgs blocks[3] = {};
    DoubleArgs& args = blocks[1];
    args = DoubleArgs{buffer, 0};
    char bytes[16] = {};
    const void* inside[] = {&args.buffer};
    // With 8-byte pointers the block is 16 bytes long. A slot at offset 9 would end at 17, one
    // byte past the block.
    const void* straddling[] = {reinterpret_cast<char*>(&args) + sizeof(args) - 7};
    const void* before[] = {reinterpret_cast<char*>(&args) - 8};
    // Offset 8 is the last one that fits, as 8 + 8 is exactly 16. The patch replaces the count in
    // the copy, which CountCall does not read.
    const void* lastSlot[] = {reinterpret_cast<char*>(&args) + sizeof(args) - 8};
    cl_mem unknown = reinterpret_cast<cl_mem>(bytes);
    cl_command_queue badQueue = reinterpret_cast<cl_command_queue>(bytes);
    struct Case
    {
        const char* name;
        void(CL_CALLBACK* function)(void*);
        void* block;
        size_t size;
        cl_uint count;
        const cl_mem* objects;
        const void** locations;
        cl_int expected;
    } cases[] = {
        {"no function", nullptr, &args, sizeof(args), 1, &buffer, inside, CL_INVALID_VALUE},
        {"block size 0", CountCall, &args, 0, 0, nullptr, nullptr, CL_INVALID_VALUE},
        {"objects without locations", CountCall, &args, sizeof(args), 1, &buffer, nullptr,
         CL_INVALID_VALUE},
        {"locations without objects", CountCall, &args, sizeof(args), 1, nullptr, inside,
         CL_INVALID_VALUE},
        {"lists without a count", CountCall, &args, sizeof(args), 0, &buffer, inside,
         CL_INVALID_VALUE},
        {"no block but one object", CountCall, nullptr, 0, 1, &buffer, inside, CL_INVALID_VALUE},
        {"no block but a size", CountCall, nullptr, 16, 0, nullptr, nullptr, CL_INVALID_VALUE},
        {"an unknown object", CountCall, &args, sizeof(args), 1, &unknown, inside,
         CL_INVALID_MEM_OBJECT},
        {"a location reaching past the block", CountCall, &args, sizeof(args), 1, &buffer,
         straddling, CL_INVALID_VALUE},
        {"a location before the block", CountCall, &args, sizeof(args), 1, &buffer, before,
         CL_INVALID_VALUE},
        {"a block smaller than a pointer", CountCall, bytes, 4, 1, &buffer, inside,
         CL_INVALID_VALUE},
        {"the block's last slot", CountCall, &args, sizeof(args), 1, &buffer, lastSlot,
         CL_SUCCESS},
        {"no block at all", CountCall, nullptr, 0, 0, nullptr, nullptr, CL_SUCCESS},
    };
    // The counter is shared by the whole program, so it is reset before the cases are enqueued.
    s_calls = 0;
    int succeeded = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected,
                  module->EnqueueNativeKernel(queue, c.function, c.block, c.size, c.count,
                                              c.objects, c.locations, 0, nullptr, nullptr,
                                              nullptr));
        // The comparison adds 1 for each case that expects success, which gives 2 for this table.
        succeeded += c.expected == CL_SUCCESS;
    }
    // The arguments are checked before the queue.
    EXPECT_EQ(CL_INVALID_VALUE, module->EnqueueNativeKernel(badQueue, CountCall, nullptr, 16, 0,
                                                            nullptr, nullptr, 0, nullptr,
                                                            nullptr, nullptr));
    // A null block with size 0 and no objects is valid, so only the queue is left to refuse.
    EXPECT_EQ(CL_INVALID_COMMAND_QUEUE,
              module->EnqueueNativeKernel(badQueue, CountCall, nullptr, 0, 0, nullptr, nullptr, 0,
                                          nullptr, nullptr, nullptr));
    // A successful enqueue does not mean that the function has run, so the count is compared only
    // after Finish.
    ASSERT_EQ(CL_SUCCESS, module->Finish(queue));
    // An equal count shows that the accepted calls ran once each and that no refused call reached
    // the function.
    EXPECT_EQ(succeeded, s_calls.load());
}

} // namespace
} // namespace ExecutionTests
