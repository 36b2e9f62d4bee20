// Pipes made and described through the context module.

#include "ContextTestSupport.h"

#include "pipe.h"
#include "kernel_abi/pipe_header.h"

#include <cstring>
#include <limits>
#include <vector>

using namespace ContextTests;

namespace
{

// Gives each test its own context. Pipes noted in m_pipes are released in TearDown(), which runs
// before the fixture's members are destroyed, so the context is still there at that point.
class PipeThroughContextTest : public ::testing::Test
{
protected:
    /// A pipe of the fixture's context, or null with the code in `error`.
    cl_mem Create(cl_mem_flags flags, cl_uint packetSize, cl_uint maxPackets, cl_int* error,
                  const cl_pipe_properties* properties = nullptr)
    {
        *error = 12345;
        // The error was preset to a value no test expects, so a creation that forgets to write its
        // code is noticed.
        cl_mem pipe = Module().CreatePipe(context.handle, flags, packetSize, maxPackets,
                                          properties, nullptr, nullptr, error);
        if (pipe != nullptr)
            m_pipes.push_back(pipe);
        return pipe;
    }
    void TearDown() override
    {
        for (cl_mem pipe : m_pipes)
            EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(pipe));
    }

    ScopedContext context;
    std::vector<cl_mem> m_pipes;
};

TEST_F(PipeThroughContextTest, FlagsPropertiesAndSizes)
{
    cl_uint limit = 0;
    ASSERT_EQ(CL_SUCCESS, CpuRootDevice()->GetInfo(CL_DEVICE_PIPE_MAX_PACKET_SIZE, sizeof(limit),
                                                   &limit, nullptr));
    // The rows with packet sizes 1024 and 1025 sit on either side of this limit, so the test stops
    // here if the device reports another one.
    ASSERT_EQ(1024u, limit);
    // Even a list holding nothing but its terminator is refused; the rows that succeed pass a null
    // list.
    const cl_pipe_properties empty[] = {0};
    const cl_pipe_properties unknown[] = {0x1234, 1, 0};
    // One row per creation, with `name` shown on failure. The last row multiplies 1024 by 2^22,
    // which is 2^32 bytes: in 32-bit arithmetic that is 0, yet the pipe has to be accepted.
    struct Case
    {
        const char* name;
        cl_mem_flags flags;
        cl_uint packetSize;
        cl_uint maxPackets;
        const cl_pipe_properties* properties;
        cl_int expected;
    } cases[] = {
        {"no flags", 0, 4, 16, nullptr, CL_SUCCESS},
        // Kernels both read and write a pipe: read-write is the only access.
        {"read only", CL_MEM_READ_ONLY, 4, 16, nullptr, CL_INVALID_VALUE},
        {"write only", CL_MEM_WRITE_ONLY, 4, 16, nullptr, CL_INVALID_VALUE},
        {"read-write", CL_MEM_READ_WRITE, 4, 16, nullptr, CL_SUCCESS},
        {"no host access", CL_MEM_HOST_NO_ACCESS, 4, 16, nullptr, CL_SUCCESS},
        {"read-write, no host access", CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS, 4, 16, nullptr,
         CL_SUCCESS},
        {"host read only", CL_MEM_HOST_READ_ONLY, 4, 16, nullptr, CL_INVALID_VALUE},
        {"host write only", CL_MEM_HOST_WRITE_ONLY, 4, 16, nullptr, CL_INVALID_VALUE},
        {"copy host pointer", CL_MEM_COPY_HOST_PTR, 4, 16, nullptr, CL_INVALID_VALUE},
        {"use host pointer", CL_MEM_USE_HOST_PTR, 4, 16, nullptr, CL_INVALID_VALUE},
        {"allocate host pointer", CL_MEM_ALLOC_HOST_PTR, 4, 16, nullptr, CL_INVALID_VALUE},
        {"read only and write only", CL_MEM_READ_ONLY | CL_MEM_WRITE_ONLY, 4, 16, nullptr,
         CL_INVALID_VALUE},
        {"read only and read-write", CL_MEM_READ_ONLY | CL_MEM_READ_WRITE, 4, 16, nullptr,
         CL_INVALID_VALUE},
        {"bit 0x40", 0x40, 4, 16, nullptr, CL_INVALID_VALUE},
        {"bit 0x400", 0x400, 4, 16, nullptr, CL_INVALID_VALUE},
        {"empty property list", 0, 4, 16, empty, CL_INVALID_VALUE},
        {"a property", 0, 4, 16, unknown, CL_INVALID_VALUE},
        {"packet 0", 0, 0, 16, nullptr, CL_INVALID_PIPE_SIZE},
        {"no packets", 0, 4, 0, nullptr, CL_INVALID_PIPE_SIZE},
        {"packet at the limit", 0, 1024, 4, nullptr, CL_SUCCESS},
        {"packet above the limit", 0, 1025, 4, nullptr, CL_INVALID_PIPE_SIZE},
        // 1 KiB × 2^32 − 2 packets: 4 TiB, computed without wrapping.
        {"above the maximum allocation", 0, 1024, std::numeric_limits<cl_uint>::max() - 1, nullptr,
         CL_MEM_OBJECT_ALLOCATION_FAILURE},
        {"packet size times count wraps 32 bits", 0, 1024, 1u << 22, nullptr, CL_SUCCESS},
    };
    for (const Case& c : cases)
    {
        cl_int error = 0;
        cl_mem pipe = Create(c.flags, c.packetSize, c.maxPackets, &error, c.properties);
        EXPECT_EQ(c.expected, error) << c.name;
        // The handle and the code must agree: a refusal gives null, a success gives a pipe.
        // Accepted pipes stay alive until TearDown().
        EXPECT_EQ(c.expected == CL_SUCCESS, pipe != nullptr) << c.name;
    }
    cl_int error = CL_SUCCESS;
    // Goes to the module directly because Create() passes the fixture's context.
    EXPECT_EQ(nullptr, Module().CreatePipe(nullptr, 0, 4, 16, nullptr, nullptr, nullptr, &error));
    EXPECT_EQ(CL_INVALID_CONTEXT, error);
}

TEST_F(PipeThroughContextTest, SizeHeaderAndInfo)
{
    cl_int error = 0;
    cl_mem pipe = Create(0, 4, 16, &error);
    ASSERT_NE(nullptr, pipe);
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, Module().GetMemObjectInfo(pipe, CL_MEM_SIZE, sizeof(size), &size, nullptr));
    // 192 is 128 + 16 × 4: the packets start at byte 128, and sixteen of 4 bytes take 64 more.
    EXPECT_EQ(192u, size);
    cl_mem_object_type type = 0;
    EXPECT_EQ(CL_SUCCESS, Module().GetMemObjectInfo(pipe, CL_MEM_TYPE, sizeof(type), &type, nullptr));
    EXPECT_EQ(static_cast<cl_mem_object_type>(CL_MEM_OBJECT_PIPE), type);
    SharedPtr<MemoryObject> object = Module().GetMemoryObject(pipe);
    zemyx_pipe_header header;
    // The header sits at the start of the backing store and is copied out, while `object` keeps
    // the memory object alive.
    std::memcpy(&header, object->GetBackingStoreData(nullptr), sizeof(header));
    // `end` is one more than the 16 packets asked for. Both positions start at 0, which is the
    // state of a pipe nothing was written to.
    EXPECT_EQ(17u, header.end);
    EXPECT_EQ(4u, header.packet_size);
    EXPECT_EQ(0u, header.write_position);
    EXPECT_EQ(0u, header.read_position);

    cl_uint value = 0;
    size_t answered = 0;
    EXPECT_EQ(CL_SUCCESS, Module().GetPipeInfo(pipe, CL_PIPE_PACKET_SIZE, sizeof(value), &value,
                                               &answered));
    EXPECT_EQ(4u, value);
    // This 4 is the size of the cl_uint answer; the 4 above is the packet size.
    EXPECT_EQ(4u, answered);
    EXPECT_EQ(CL_SUCCESS, Module().GetPipeInfo(pipe, CL_PIPE_MAX_PACKETS, sizeof(value), &value,
                                               nullptr));
    EXPECT_EQ(16u, value);
    // Preset to a nonzero value, so the 0 below shows that the query wrote it. A pipe made without
    // properties has an answer of zero bytes.
    answered = 99;
    EXPECT_EQ(CL_SUCCESS, Module().GetPipeInfo(pipe, CL_PIPE_PROPERTIES, 0, nullptr, &answered));
    EXPECT_EQ(0u, answered);
    // Two bytes cannot hold the 4-byte answer, so the query is refused rather than cut short.
    EXPECT_EQ(CL_INVALID_VALUE, Module().GetPipeInfo(pipe, CL_PIPE_PACKET_SIZE, 2, &value, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, Module().GetPipeInfo(pipe, 0x1123, sizeof(value), &value, nullptr));
    // A buffer is a valid memory object but not a pipe, and the error names the object instead of
    // the query.
    ScopedBuffer buffer(context.handle, 64, CL_MEM_READ_WRITE);
    EXPECT_EQ(CL_INVALID_MEM_OBJECT,
              Module().GetPipeInfo(buffer.handle, CL_PIPE_PACKET_SIZE, sizeof(value), &value,
                                   nullptr));
}

// The vendor form: a size query, then the pipe in the caller's storage of
// exactly that size; another size or storage without a size is refused.
TEST_F(PipeThroughContextTest, PipeInTheCallersStorage)
{
    size_t size = 0;
    cl_int error = 12345;
    // With a size pointer and no storage the call only answers the size. The null result is then
    // not a failure, so the code has to be checked.
    EXPECT_EQ(nullptr, Module().CreatePipe(context.handle, 0, 4, 16, nullptr, nullptr, &size,
                                           &error));
    EXPECT_EQ(CL_SUCCESS, error);
    ASSERT_EQ(192u, size);
    // Static because the pipe is released in TearDown(), after this function has returned; a plain
    // local array would be gone by then. The extra 64 bytes lie past the pipe and reveal an
    // overrun.
    alignas(128) static unsigned char storage[192 + 64];
    // The fill pattern makes writes by the module visible in the checks below.
    std::memset(storage, 0xEE, sizeof(storage));
    // One byte less than the size the query answered.
    size_t wrong = 191;
    EXPECT_EQ(nullptr, Module().CreatePipe(context.handle, 0, 4, 16, nullptr, storage, &wrong,
                                           &error));
    EXPECT_EQ(CL_OUT_OF_RESOURCES, error);
    EXPECT_EQ(nullptr, Module().CreatePipe(context.handle, 0, 4, 16, nullptr, storage, nullptr,
                                           &error));
    EXPECT_EQ(CL_INVALID_VALUE, error);
    EXPECT_EQ(0xEE, storage[0]) << "a refused creation wrote the storage";

    cl_mem pipe = Module().CreatePipe(context.handle, CL_MEM_READ_WRITE, 4, 16, nullptr, storage,
                                      &size, &error);
    ASSERT_NE(nullptr, pipe);
    EXPECT_EQ(CL_SUCCESS, error);
    // This pipe did not come from Create(), so it has to be noted by hand to be released.
    m_pipes.push_back(pipe);
    zemyx_pipe_header header;
    std::memcpy(&header, storage, sizeof(header));
    EXPECT_EQ(17u, header.end);
    EXPECT_EQ(4u, header.packet_size);
    EXPECT_EQ(0u, header.write_position);
    // The pipe works in the caller's memory itself, not in a copy.
    EXPECT_EQ(storage, Module().GetMemoryObject(pipe)->GetBackingStoreData(nullptr));
    EXPECT_EQ(0xEE, storage[128]) << "packets are not written at creation";
    // Byte 192 is the first one past the pipe's size.
    EXPECT_EQ(0xEE, storage[192]);
}

} // namespace
