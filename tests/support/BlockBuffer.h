/*
 * Lets kernel-argument and execution-information tests treat a caller's plain block of memory as
 * an SVM or USM allocation. One template, instantiated over both buffer classes, hands out the
 * block through GetBackingStoreData, and this is the only override that reaches the memory. The
 * other overrides return fixed answers and write to none of their output arguments, so a test must
 * not read a result from one of those.
 */
#pragma once

// Shared-allocation stand-ins over a caller's block of memory, for the tests
// of kernel arguments and kernel execution information.

#include "Context.h"
#include "SharedBuffer.h"
#include "ocl_event.h"

namespace BlockBuffers
{
using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

/// An SVM or USM allocation stand-in over a plain block, as the
/// shared-memory objects will look up.
template <class Base> class BlockBufferOf : public Base
{
public:
    using MemObjUsage = typename Base::MemObjUsage;

    // The base gets an empty context pointer. The block is neither copied nor freed here, so it
    // must outlive this object.
    explicit BlockBufferOf(char* block) : Base(SharedPtr<Context>()), m_block(block) {}
    const char* GetTypeName() const override { return "BlockBuffer"; }
    // The argument is ignored: whatever offset a caller passes, the result is the start of the
    // block.
    void* GetBackingStoreData(const size_t*) const override { return m_block; }

    // Takes nothing from its arguments, since the constructor has already set the block; the
    // object can be used without this call.
    cl_int Initialize(cl_mem_flags, const cl_image_format*, cl_uint, const size_t*, const size_t*,
                      void*, cl_uint, size_t) override
    {
        return CL_SUCCESS;
    }
    cl_int UpdateHostPtr(cl_mem_flags, void*) override { return CL_SUCCESS; }
    // The 11 here and the 12 of UnLockOnDevice differ from each other and from the 0 of the other
    // calls, so a returned code shows which of them it came from. The usage and event outputs stay
    // as the caller left them.
    cl_int LockOnDevice(SharedPtr<FissionableDevice>, MemObjUsage, MemObjUsage*,
                        SharedPtr<OclEvent>&) override
    {
        return 11;
    }
    cl_int UnLockOnDevice(SharedPtr<FissionableDevice>, MemObjUsage) override { return 12; }
    // Reports success but copies no bytes, and so does WriteData; contents are seen or changed
    // only through the backing store pointer.
    cl_int ReadData(void*, const size_t*, const size_t*, size_t, size_t) override { return 0; }
    cl_int WriteData(const void*, const size_t*, const size_t*, size_t, size_t) override
    {
        return 0;
    }
    cl_int GetDimensionSizes(size_t*) const override { return 0; }
    size_t GetRowPitchSize() const override { return 0; }
    size_t GetSlicePitchSize() const override { return 0; }
    size_t GetPixelSize() const override { return 1; }
    cl_int GetLayout(size_t*, size_t*, size_t*) const override { return 0; }
    // Accepts every region, because the block's size is not known here.
    cl_int CheckBounds(const size_t*, const size_t*) const override { return 0; }
    cl_int CheckBoundsRect(const size_t*, const size_t*, size_t, size_t) const override
    {
        return 0;
    }
    cl_int CreateDeviceResource(SharedPtr<FissionableDevice>) override { return 0; }
    cl_int GetDeviceDescriptor(SharedPtr<FissionableDevice>, IOCLDevMemoryObject**,
                               SharedPtr<OclEvent>*) override
    {
        return 0;
    }
    cl_int UpdateDeviceDescriptor(SharedPtr<FissionableDevice>, IOCLDevMemoryObject**) override
    {
        return 0;
    }
    bool IsSynchDataWithHostRequired(cl_dev_cmd_param_map*, void*) const override { return false; }
    cl_int SynchDataToHost(cl_dev_cmd_param_map*, void*) override { return 0; }
    cl_int SynchDataFromHost(cl_dev_cmd_param_map*, void*) override { return 0; }
    // Succeeds without setting the sub-buffer pointer, so the caller's pointer keeps its earlier
    // value.
    cl_int CreateSubBuffer(cl_mem_flags, cl_uint, const void*, SharedPtr<MemoryObject>*,
                           bool) override
    {
        return 0;
    }
    bool IsSupportedByDevice(SharedPtr<FissionableDevice>) const override { return true; }
    cl_int MemObjCreateDevMappedRegion(SharedPtr<FissionableDevice>, cl_dev_cmd_param_map*,
                                       void**) override
    {
        return 0;
    }
    cl_int MemObjReleaseDevMappedRegion(SharedPtr<FissionableDevice>, cl_dev_cmd_param_map*, void*,
                                        bool) override
    {
        return 0;
    }

private:
    // Not owned; the caller frees it.
    char* m_block;
};

using BlockBuffer = BlockBufferOf<SVMBuffer>;
using UsmBlockBuffer = BlockBufferOf<USMBuffer>;

} // namespace BlockBuffers

using BlockBuffers::BlockBuffer;
using BlockBuffers::UsmBlockBuffer;
