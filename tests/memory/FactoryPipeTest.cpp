/*
 * Checks how the memory object factory picks a creator and how a Pipe lays out, validates and
 * reports its storage. Creators are registered under a key of device type, object type and two
 * numbers, and a later lookup runs the matching one and hands back its object. The pipe tests then
 * go through Pipe::Initialize and inspect the header that precedes the packets, the error for
 * sizes that do not fit, and the info queries. The factory is one shared instance, so
 * registrations made here outlast the test that made them.
 */
#include "TestSupport.h"

#include "ClErrorCodes.h"
#include "MemoryObjectFactory.h"
#include "pipe.h"

#include <cstddef>
#include <cstring>

using namespace MemoryTests;

namespace
{

// Matches the signature the factory registers. The object is built but not initialized, which is
// enough to ask for its type.
SharedPtr<MemoryObject> CreateGeneric(SharedPtr<Context> context, cl_mem_object_type type)
{
    return SharedPtr<MemoryObject>(new GenericMemObject(context, type));
}
SharedPtr<MemoryObject> CreatePipe(SharedPtr<Context> context, cl_mem_object_type type)
{
    return SharedPtr<MemoryObject>(new Pipe(context, type));
}
// Stands for a creator that could not build its object; the empty pointer is what the factory has
// to turn into an error.
SharedPtr<MemoryObject> CreateNothing(SharedPtr<Context>, cl_mem_object_type)
{
    return SharedPtr<MemoryObject>();
}

// The test framework builds a new fixture for each test, so heap usage read from this context
// starts fresh.
class FactoryPipeTest : public ::testing::Test
{
protected:
    TestContext cpu{{OpenCpuDevice()}};
};

} // namespace

TEST_F(FactoryPipeTest, LookupFallsBackToTheAllDevicesEntry)
{
    MemoryObjectFactory* factory = MemoryObjectFactory::GetInstance();
    EXPECT_EQ(factory, MemoryObjectFactory::GetInstance());
    // Same key as the next registration. The lookup further down gets a GenericMemObject, so the
    // later registration replaces this one.
    factory->RegisterMemoryObjectCreator(0xFFFFFFFF, 0, CL_MEM_OBJECT_IMAGE2D, 0, CreateNothing);
    factory->RegisterMemoryObjectCreator(0xFFFFFFFF, 0, CL_MEM_OBJECT_IMAGE2D, 0, CreateGeneric);
    factory->RegisterMemoryObjectCreator(0xFFFFFFFF, 0, CL_MEM_OBJECT_IMAGE2D, 1, CreateGeneric);
    factory->RegisterMemoryObjectCreator(0xFFFFFFFF, 0, CL_MEM_OBJECT_PIPE, 0, CreatePipe);
    factory->RegisterMemoryObjectCreator(0xFFFFFFFF, 0, CL_MEM_OBJECT_IMAGE3D, 0, CreateNothing);

    SharedPtr<MemoryObject> object;
    // This test registers nothing for the CPU type itself, so the request is served by the entry
    // under 0xFFFFFFFF.
    EXPECT_EQ(CL_SUCCESS, factory->CreateMemoryObject(CL_DEVICE_TYPE_CPU, CL_MEM_OBJECT_IMAGE2D,
                                                      0, cpu.context, &object, 0));
    ASSERT_TRUE(object);
    EXPECT_STREQ("GenericMemObject", object->GetTypeName());
    EXPECT_EQ(cl_mem_object_type(CL_MEM_OBJECT_IMAGE2D), object->GetType());

    SharedPtr<MemoryObject> untouched;
    // No entry has 2 as its last number, and the fallback on the device type does not loosen the
    // rest of the key.
    EXPECT_EQ(CL_ERR_FAILURE, factory->CreateMemoryObject(CL_DEVICE_TYPE_CPU,
                                                          CL_MEM_OBJECT_IMAGE2D, 0, cpu.context,
                                                          &untouched, 2));
    // The 1 was registered in the fourth place of the key. Passing it here as the third argument
    // finds nothing, so the two numbers are not interchangeable.
    EXPECT_EQ(CL_ERR_FAILURE, factory->CreateMemoryObject(CL_DEVICE_TYPE_CPU,
                                                          CL_MEM_OBJECT_IMAGE2D, 1, cpu.context,
                                                          &untouched, 0));
    // A creator is found but returns nothing, which is reported differently from having no creator
    // at all.
    EXPECT_EQ(CL_OUT_OF_HOST_MEMORY,
              factory->CreateMemoryObject(CL_DEVICE_TYPE_CPU, CL_MEM_OBJECT_IMAGE3D, 0,
                                          cpu.context, &untouched, 0));
    EXPECT_FALSE(untouched);

    SharedPtr<MemoryObject> pipe;
    // CL_DEVICE_TYPE_ALL is 0xFFFFFFFF, so this matches the registered key directly.
    EXPECT_EQ(CL_SUCCESS, factory->CreateMemoryObject(CL_DEVICE_TYPE_ALL, CL_MEM_OBJECT_PIPE, 0,
                                                      cpu.context, &pipe, 0));
    EXPECT_STREQ("Pipe", pipe->GetTypeName());
}

TEST_F(FactoryPipeTest, PipeHeaderAndSize)
{
    SharedPtr<Pipe> pipe(new Pipe(cpu.context, CL_MEM_OBJECT_PIPE));
    ASSERT_EQ(CL_SUCCESS, pipe->Initialize(0, 16, 10, nullptr));
    // 16 * 10 = 160 bytes of packets behind a 128-byte header.
    EXPECT_EQ(288u, pipe->GetSize());
    const auto* header = static_cast<const unsigned char*>(pipe->GetBackingStoreData(nullptr));
    uint32_t words[2] = {};
    std::memcpy(words, header, sizeof(words));
    // The first word is the capacity plus one, here 10 + 1.
    EXPECT_EQ(11u, words[0]);
    // For the kernel-side functions, on the readers' line and again on the
    // writers': the packet size, the period of the positions (the largest
    // multiple of twice the capacity below 2^40) and the address of the slot
    // words (one zeroed word per packet); the capacity once more for the
    // writers; both positions 0, no slot known ready.
    zemyx_pipe_header fields = {};
    std::memcpy(&fields, header, sizeof(fields));
    EXPECT_EQ(16u, fields.packet_size);
    EXPECT_EQ(16u, fields.write_packet_size);
    EXPECT_EQ(10u, fields.write_capacity);
    constexpr uint64_t positions = (uint64_t(1) << 40) - 1;
    // Twice the capacity is 20, and 2^40 - 1 leaves a remainder of 15, so the period is
    // 1099511627760.
    EXPECT_EQ(positions - positions % 20, fields.period);
    EXPECT_EQ(fields.period, fields.write_period);
    ASSERT_NE(0u, fields.slots);
    EXPECT_EQ(fields.slots, fields.write_slots);
    // The header stores the address as an integer, so it is turned back into a pointer to read the
    // ten words.
    const auto* slots = reinterpret_cast<const uint64_t*>(fields.slots);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(0u, slots[i]) << i;
    EXPECT_EQ(0u, fields.read_position);
    EXPECT_EQ(0u, fields.write_position);
    EXPECT_EQ(0u, fields.read_ready);
    EXPECT_EQ(0u, fields.write_ready);
    for (uint32_t word : fields.reserved0)
        EXPECT_EQ(0u, word);
    for (uint32_t word : fields.reserved1)
        EXPECT_EQ(0u, word);
}

TEST_F(FactoryPipeTest, PipeOverHostMemoryUsesIt)
{
    // Room for eight packets of 4 bytes and the header, filled with 0xFF so that bytes the pipe
    // writes stand out from those it leaves alone.
    std::vector<unsigned char> host(4 * 8 + Pipe::kHeaderSize, 0xFF);
    SharedPtr<Pipe> pipe(new Pipe(cpu.context, CL_MEM_OBJECT_PIPE));
    ASSERT_EQ(CL_SUCCESS, pipe->Initialize(CL_MEM_READ_WRITE, 4, 8, host.data()));
    // The caller passed only CL_MEM_READ_WRITE; the pipe adds this flag itself because it was
    // given host memory.
    EXPECT_TRUE(pipe->GetFlags() & CL_MEM_USE_HOST_PTR);
    // Low byte of the first word, 8 + 1. The packet size follows at byte 4.
    EXPECT_EQ(9u, host[0]);
    EXPECT_EQ(4u, host[4]);
    EXPECT_EQ(0u, host[8]);
    EXPECT_EQ(0u, host[127]);
    // The header ends at byte 127. The packet area behind it is not cleared.
    EXPECT_EQ(0xFFu, host[128]);
}

TEST_F(FactoryPipeTest, ConflictingPipeFlagsAreRefusedBeforeAllocating)
{
    for (cl_mem_flags flags : {cl_mem_flags(CL_MEM_WRITE_ONLY | CL_MEM_HOST_WRITE_ONLY),
                               cl_mem_flags(CL_MEM_READ_ONLY | CL_MEM_HOST_READ_ONLY)})
    {
        SharedPtr<Pipe> pipe(new Pipe(cpu.context, CL_MEM_OBJECT_PIPE));
        EXPECT_EQ(CL_INVALID_VALUE, pipe->Initialize(flags, 16, 10, nullptr));
        // Read while the pipe still exists, so zero means nothing was allocated, not that it was
        // freed again.
        EXPECT_EQ(0u, Zemyx::OpenCL::Utils::clHeapGetAllocatedSize(cpu.context->GetMemoryHeap()));
    }
}

TEST_F(FactoryPipeTest, HugePipeGetsItsFullSizeOrAnError)
{
    SharedPtr<FakeDevice> fake(new FakeDevice);
    // The limit is exactly 4 GiB. The true product, 4295032832, exceeds it, while the wrapped
    // 65536 would pass.
    fake->agent.maxAllocSize = size_t(1) << 32;
    TestContext context({fake});
    SharedPtr<Pipe> pipe(new Pipe(context.context, CL_MEM_OBJECT_PIPE));
    // 65536 × 65537 bytes is above 4 GiB; a 32-bit product would wrap to 65536.
    EXPECT_EQ(CL_INVALID_BUFFER_SIZE, pipe->Initialize(0, 65536, 65537, nullptr));

    TestContext limited({OpenCpuDevice()}, size_t(1) << 20);
    SharedPtr<Pipe> limitedPipe(new Pipe(limited.context, CL_MEM_OBJECT_PIPE));
    const cl_int result = limitedPipe->Initialize(0, 65536, 65537, nullptr);
    // A real device with a 1 MiB heap: which error comes first depends on the maximum allocation
    // that device reports, so both are accepted.
    EXPECT_TRUE(result == CL_OUT_OF_HOST_MEMORY || result == CL_INVALID_BUFFER_SIZE) << result;
}

TEST_F(FactoryPipeTest, CapacityTheHeaderWordCannotHoldIsRefused)
{
    // One-byte packets, 2^32 - 1 of them: a 4 GiB pipe whose header word,
    // the capacity plus one, would wrap to 0.
    SharedPtr<FakeDevice> fake(new FakeDevice);
    // 8 GiB leaves room for the packets, so the refusal can only come from the capacity and not
    // from the size limit.
    fake->agent.maxAllocSize = size_t(1) << 33;
    TestContext context({fake});
    SharedPtr<Pipe> pipe(new Pipe(context.context, CL_MEM_OBJECT_PIPE));
    EXPECT_EQ(CL_INVALID_PIPE_SIZE, pipe->Initialize(0, 1, 0xFFFFFFFFu, nullptr));
    EXPECT_EQ(0u, Zemyx::OpenCL::Utils::clHeapGetAllocatedSize(context.context->GetMemoryHeap()));
}

TEST_F(FactoryPipeTest, PipeInfoTable)
{
    SharedPtr<Pipe> pipe(new Pipe(cpu.context, CL_MEM_OBJECT_PIPE));
    ASSERT_EQ(CL_SUCCESS, pipe->Initialize(0, 16, 10, nullptr));
    cl_uint value = 0;
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, pipe->GetPipeInfo(CL_PIPE_PACKET_SIZE, sizeof(value), &value, &size));
    EXPECT_EQ(16u, value);
    EXPECT_EQ(4u, size);
    EXPECT_EQ(CL_SUCCESS, pipe->GetPipeInfo(CL_PIPE_MAX_PACKETS, sizeof(value), &value, &size));
    EXPECT_EQ(10u, value);
    uint16_t shortValue = 0;
    // A two-byte buffer cannot hold the four-byte answer, so the query is refused rather than cut
    // short.
    EXPECT_EQ(CL_INVALID_VALUE, pipe->GetPipeInfo(CL_PIPE_PACKET_SIZE, 2, &shortValue, nullptr));
    EXPECT_EQ(CL_SUCCESS, pipe->GetPipeInfo(CL_PIPE_PROPERTIES, sizeof(value), &value, &size));
    // A pipe has no properties to list: the query succeeds and reports zero bytes.
    EXPECT_EQ(0u, size);
    EXPECT_EQ(CL_INVALID_VALUE, pipe->GetPipeInfo(0x1234, sizeof(value), &value, &size));
    size_t imageValue = 0;
    // A pipe is a memory object but not an image, so even a valid image query is refused.
    EXPECT_EQ(CL_INVALID_MEM_OBJECT,
              pipe->GetImageInfo(CL_IMAGE_WIDTH, sizeof(imageValue), &imageValue, nullptr));
}
