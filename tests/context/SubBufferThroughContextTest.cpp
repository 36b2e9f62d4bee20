/*
 * Exercises sub-buffers from creation to destruction through the module's OpenCL-style calls. A
 * test carves a region out of a 1024-byte parent with the fixture's division helper, then moves
 * single bytes through one handle and looks for them through the other, or asks the module what it
 * recorded about the region. Destructor callbacks that bump local counters show when each object
 * really goes, as opposed to when its handle is released.
 */
#include "ContextTestSupport.h"

#include <cstdint>
#include <vector>

using namespace ContextTests;

namespace
{

class SubBufferThroughContextTest : public ::testing::Test
{
protected:
    // The caller owns the returned handle and has to release it through the module; no scoped
    // wrapper does so here. On refusal the result is null and the reason is in `error`.
    cl_mem Divide(cl_mem parent, size_t origin, size_t size, cl_int* error, cl_mem_flags flags = 0)
    {
        const cl_buffer_region region = {origin, size};
        return Module().CreateSubBuffer(parent, flags, CL_BUFFER_CREATE_TYPE_REGION, &region,
                                        error);
    }

    // Stays void because ASSERT_EQ returns from the enclosing function. A failure therefore leaves
    // only this helper, and the calling test goes on.
    static void Write(cl_mem object, size_t offset, unsigned char value)
    {
        const size_t origin[3] = {offset, 0, 0};
        const size_t one[3] = {1, 1, 1};
        ASSERT_EQ(CL_SUCCESS,
                  Module().GetMemoryObject(object)->WriteData(&value, origin, one, 0, 0));
    }

    static unsigned char Read(cl_mem object, size_t offset)
    {
        const size_t origin[3] = {offset, 0, 0};
        const size_t one[3] = {1, 1, 1};
        unsigned char value = 0;
        EXPECT_EQ(CL_SUCCESS,
                  Module().GetMemoryObject(object)->ReadData(&value, origin, one, 0, 0));
        return value;
    }

    static void CountDestruction(cl_mem, void* counter) { ++*static_cast<int*>(counter); }

    // Outlives the ScopedBuffer locals of a test body, since the fixture is destroyed after the
    // body returns.
    ScopedContext context;
};

TEST_F(SubBufferThroughContextTest, OriginMustBeAlignedForTheDevice)
{
    ScopedBuffer parent(context.handle, 1024);
    // OpenCL codes are zero or negative, so starting at 1 exposes a call that never sets the
    // error.
    cl_int error = 1;
    EXPECT_EQ(nullptr, Divide(parent.handle, 64, 128, &error));
    EXPECT_EQ(CL_MISALIGNED_SUB_BUFFER_OFFSET, error);

    cl_mem sub = Divide(parent.handle, 128, 128, &error);
    EXPECT_EQ(CL_SUCCESS, error);
    ASSERT_NE(nullptr, sub);
    size_t offset = 0;
    EXPECT_EQ(CL_SUCCESS,
              Module().GetMemObjectInfo(sub, CL_MEM_OFFSET, sizeof(offset), &offset, nullptr));
    EXPECT_EQ(128u, offset);
    cl_mem associated = nullptr;
    EXPECT_EQ(CL_SUCCESS, Module().GetMemObjectInfo(sub, CL_MEM_ASSOCIATED_MEMOBJECT,
                                                    sizeof(associated), &associated, nullptr));
    EXPECT_EQ(parent.handle, associated);

    // A sub-buffer is not divided again.
    EXPECT_EQ(nullptr, Divide(sub, 0, 64, &error));
    // Origin 0 is aligned and 64 bytes fit into the 128-byte region, so neither can be the cause
    // of this refusal.
    EXPECT_EQ(CL_INVALID_MEM_OBJECT, error);
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(sub));
}

TEST_F(SubBufferThroughContextTest, DataIsSharedAndUseHostPointerIsShifted)
{
    alignas(128) static unsigned char host[1024];
    ScopedBuffer parent(context.handle, sizeof(host), CL_MEM_USE_HOST_PTR, host);
    cl_int error = 1;
    cl_mem sub = Divide(parent.handle, 256, 256, &error, CL_MEM_READ_ONLY);
    ASSERT_EQ(CL_SUCCESS, error);

    void* hostPtr = nullptr;
    EXPECT_EQ(CL_SUCCESS,
              Module().GetMemObjectInfo(sub, CL_MEM_HOST_PTR, sizeof(hostPtr), &hostPtr, nullptr));
    EXPECT_EQ(host + 256, hostPtr);
    cl_mem_flags flags = 0;
    EXPECT_EQ(CL_SUCCESS,
              Module().GetMemObjectInfo(sub, CL_MEM_FLAGS, sizeof(flags), &flags, nullptr));
    // Only CL_MEM_READ_ONLY was requested; the host pointer flag comes from the parent.
    EXPECT_EQ(CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR, flags);

    // The read-only flag restricts kernels, not this host-side write. Byte 10 of the region is
    // parent byte 256 + 10 = 266.
    Write(sub, 10, 0x3C);
    EXPECT_EQ(0x3C, Read(parent.handle, 266));
    EXPECT_EQ(0x3C, host[266]);
    // The region covers parent bytes 256 to 511, so this is its last byte: 511 - 256 = 255.
    Write(parent.handle, 511, 0x7E);
    EXPECT_EQ(0x7E, Read(sub, 255));

    EXPECT_EQ(CL_SUCCESS, Module().ReleaseMemObject(sub));
}

TEST_F(SubBufferThroughContextTest, EitherCanBeReleasedFirst)
{
    for (bool parentFirst : {true, false})
    {
        SCOPED_TRACE(parentFirst ? "parent first" : "sub-buffer first");
        int parentGone = 0;
        int subGone = 0;
        cl_int error = 1;
        cl_mem parent = Module().CreateBuffer(context.handle, 0, 1024, nullptr, &error);
        ASSERT_EQ(CL_SUCCESS, error);
        cl_mem sub = Divide(parent, 512, 512, &error);
        ASSERT_EQ(CL_SUCCESS, error);
        ASSERT_EQ(CL_SUCCESS,
                  Module().SetMemObjectDestructorCallback(parent, CountDestruction, &parentGone));
        ASSERT_EQ(CL_SUCCESS,
                  Module().SetMemObjectDestructorCallback(sub, CountDestruction, &subGone));

        if (parentFirst)
        {
            ASSERT_EQ(CL_SUCCESS, Module().ReleaseMemObject(parent));
            EXPECT_EQ(0, parentGone) << "the sub-buffer keeps its parent";
            // The handle is gone, the storage is not.
            EXPECT_EQ(CL_INVALID_MEM_OBJECT, Module().RetainMemObject(parent));
            Write(sub, 0, 0x11);
            EXPECT_EQ(0x11, Read(sub, 0));
            ASSERT_EQ(CL_SUCCESS, Module().ReleaseMemObject(sub));
        }
        else
        {
            ASSERT_EQ(CL_SUCCESS, Module().ReleaseMemObject(sub));
            EXPECT_EQ(1, subGone);
            EXPECT_EQ(0, parentGone);
            // Byte 512 is the first one the released region covered, so this shows the parent's
            // storage survived it.
            Write(parent, 512, 0x22);
            EXPECT_EQ(0x22, Read(parent, 512));
            ASSERT_EQ(CL_SUCCESS, Module().ReleaseMemObject(parent));
        }
        // In the parent-first pass this release of the sub-buffer also dropped the last hold on
        // the parent, so both counters reach 1 together.
        EXPECT_EQ(1, subGone);
        EXPECT_EQ(1, parentGone);
    }
}

} // namespace
