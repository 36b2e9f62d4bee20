/*
 * Lets memory objects be tested against a device whose behaviour the test chooses. A FakeDevice
 * carries a FakeAgent, whose public fields decide which allocation properties it reports and
 * whether it creates memory objects; those it creates are FakeDevMemoryObjects working directly on
 * the backing store of the runtime's object. TestContext joins such devices, or the real CPU
 * device, with a module registry of its own, and MakeBuffer and MakeImage create initialized
 * objects in it. Tests set the fields first, run the operation, then read the counters.
 */
#pragma once

#include "Context.h"
#include "ContextModule.h"
#include "Device.h"
#include "GenericMemObj.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include "FakeFrameworkDevice.h"
#include "OpenCpuDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace MemoryTests
{
using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::ConstSharedPtr;
using Zemyx::OpenCL::Utils::SharedPtr;

using FrameworkTests::OpenCpuDevice;

/// A device memory object that maps like the CPU device's and counts calls.
class FakeDevMemoryObject : public IOCLDevMemoryObject
{
public:
    // Number of objects alive in the whole process. It carries over from test to test, so compare
    // it with a reading taken earlier.
    static inline std::atomic<int> s_live{0};

    // Takes the store from the service and holds a pendency on it for as long as the object lives.
    // The service has to supply a store, because the pointer is used right away.
    explicit FakeDevMemoryObject(IOCLDevRTMemObjectService* service)
    {
        service->GetBackingStore(CL_DEV_BS_GET_ALWAYS, &m_store);
        m_store->AddPendency();
        ++s_live;
    }
    // Gives back the pendency taken in the constructor. Without this, tests that compare pendency
    // counts would see the store as still in use.
    ~FakeDevMemoryObject() override
    {
        m_store->RemovePendency();
        --s_live;
    }

    // Computes an address inside the backing store from the origin in the map, so no memory is
    // allocated and nothing is copied. The call is counted even when failMaps makes it fail, and
    // in that case the map is left untouched.
    cl_dev_err_code clDevMemObjCreateMappedRegion(cl_dev_cmd_param_map* map) override
    {
        ++createdMaps;
        if (failMaps)
            return CL_DEV_ERROR_FAIL;
        map->memObj = this;
        const size_t* pitch = m_store->GetPitch();
        // The first coordinate counts elements, the others count rows and slices and are scaled by
        // their pitch. With 4-byte elements and a row pitch of 64, origin (3, 2) gives 3 * 4 + 2 *
        // 64 = 140 bytes.
        size_t offset = map->origin[0] * m_store->GetElementSize();
        for (cl_uint i = 1; i < map->dim_count; ++i)
            offset += map->origin[i] * pitch[i - 1];
        map->ptr = static_cast<char*>(m_store->GetRawData()) + offset;
        // Both pitches are copied whatever the dimension count, so the store's pitch array needs
        // two readable entries even for a buffer.
        map->pitch[0] = pitch[0];
        map->pitch[1] = pitch[1];
        return CL_DEV_SUCCESS;
    }
    // Only counts the call; failReleases has no influence here, and the map keeps its contents.
    cl_dev_err_code clDevMemObjUnmapAndReleaseMappedRegion(cl_dev_cmd_param_map* map) override
    {
        ++unmappedAndReleased;
        return CL_DEV_SUCCESS;
    }
    // Counted before the result is chosen, so failed releases show up in releasedMaps too.
    cl_dev_err_code clDevMemObjReleaseMappedRegion(cl_dev_cmd_param_map*) override
    {
        ++releasedMaps;
        return failReleases ? CL_DEV_ERROR_FAIL : CL_DEV_SUCCESS;
    }
    // Fails without writing the descriptor, so a caller sees whatever its own pointer held before.
    cl_dev_err_code clDevMemObjGetDescriptor(cl_device_type, cl_uint,
                                             _cl_mem_obj_descriptor**) override
    {
        return CL_DEV_ERROR_FAIL;
    }
    // Refuses to be divided, which gives the sub-buffer tests a device that fails halfway through
    // a creation.
    cl_dev_err_code clDevMemObjCreateSubObject(cl_mem_flags, const size_t*, const size_t*,
                                               IOCLDevRTMemObjectService*,
                                               IOCLDevMemoryObject**) override
    {
        return CL_DEV_ERROR_FAIL;
    }
    // Both update calls report completion at once, since the object keeps no data apart from the
    // backing store. There is nothing to copy and nothing to wait for.
    cl_dev_err_code clDevMemObjUpdateBackingStore(void*, cl_dev_bs_update_state* state) override
    {
        *state = CL_DEV_BS_UPDATE_COMPLETED;
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code clDevMemObjUpdateFromBackingStore(void*, cl_dev_bs_update_state* state) override
    {
        *state = CL_DEV_BS_UPDATE_COMPLETED;
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code clDevMemObjInvalidateData() override { return CL_DEV_SUCCESS; }
    // The object deletes itself, so it has to come from new, and no pointer to it may be used
    // after this call.
    cl_dev_err_code clDevMemObjRelease() override
    {
        delete this;
        return CL_DEV_SUCCESS;
    }

    // Atomic so that calls from several threads are all counted. Each counter belongs to one
    // object and starts at zero.
    std::atomic<int> createdMaps{0};
    std::atomic<int> releasedMaps{0};
    std::atomic<int> unmappedAndReleased{0};
    // Failure switches, off by default. A test can reach the object through the agent's lastObject
    // and turn them on between two calls.
    bool failMaps = false;
    bool failReleases = false;

private:
    // Not owned, merely held through the pendency.
    IOCLDevBackingStore* m_store = nullptr;
};

/// An agent whose allocation properties and memory-object creation a test
/// sets; everything else fails.
class FakeAgent : public IOCLDeviceAgent
{
public:
    // Reported in the memObjType field in place of the type that was asked about.
    uint64_t leadingWord = 0;
    // The tests' CPU device asks for 128 as well, so by default the fake accepts the same origins.
    size_t alignment = 128;
    size_t preferredAlignment = 128;
    // 2 to the power of 40, or 1 TiB. The cast matters: shifting a plain int by 40 bits is
    // undefined.
    size_t maxAllocSize = size_t(1) << 40;
    bool imageSupport = true;
    bool needsRawAllocator = false;
    bool dmaSafe = false;
    // Makes object creation fail as if the device were out of memory.
    bool refuseObjects = false;
    // Counts successful creations only; refused ones leave it unchanged.
    std::atomic<int> createdObjects{0};
    // The object created most recently. The agent does not own it, so the pointer is good only
    // until that object is released.
    FakeDevMemoryObject* lastObject = nullptr;

    // Answers from the fields above at the time of the call, so a change affects later queries
    // only. The object type passed in is ignored.
    cl_dev_err_code clDevGetMemoryAllocProperties(cl_mem_object_type,
                                                  cl_dev_alloc_prop* props) override
    {
        props->memObjType = leadingWord;
        props->alignment = alignment;
        props->preferred_alignment = preferredAlignment;
        props->maxAllocSize = maxAllocSize;
        // The flags go out as one run of four bytes starting at imagesSupported, so their order
        // here has to match the layout of the struct. The defaults give 1, 0, 0, 0; the last byte
        // stays 0 in any setting.
        const unsigned char flags[4] = {imageSupport, needsRawAllocator, dmaSafe, 0};
        std::memcpy(&props->imagesSupported, flags, sizeof(flags));
        return CL_DEV_SUCCESS;
    }
    cl_dev_err_code clDevCreateMemoryObject(cl_dev_subdevice_id, cl_mem_flags,
                                            const cl_image_format*, size_t, const size_t*,
                                            IOCLDevRTMemObjectService* service,
                                            IOCLDevMemoryObject** memObj) override
    {
        // Refusal comes before any side effect: no count, no new lastObject and nothing written to
        // memObj.
        if (refuseObjects)
            return CL_DEV_OUT_OF_MEMORY;
        ++createdObjects;
        // Format, dimensions and flags are ignored, as the new object gets its storage and layout
        // from the service.
        lastObject = new FakeDevMemoryObject(service);
        *memObj = lastObject;
        return CL_DEV_SUCCESS;
    }
    // There is no allocator to offer, even with needsRawAllocator set.
    IOCLDevRawMemoryAllocator* clDevGetRawMemoryAllocator() override { return nullptr; }
    // Returns a reference to a member, so it is valid as long as the agent is.
    const IOCLDeviceFECompilerDescription& clDevGetFECompilerDecription() const override
    {
        return m_noCompiler;
    }

private:
    // An empty compiler description: no device info and a size of zero to match.
    struct NoCompiler : IOCLDeviceFECompilerDescription
    {
        const void* clDevFEDeviceInfo() const override { return nullptr; }
        size_t clDevFEDeviceInfoSize() const override { return 0; }
    } m_noCompiler;

public:

    // The rest of the interface is stubbed. Calls that return an error code fail and leave their
    // out parameters unwritten; clDevGetCommandListPtr gives null, the performance counter stays
    // at 0, and the two void functions do nothing.
    cl_dev_err_code clDevPartition(cl_dev_partition_prop props, cl_uint num_entries, cl_dev_subdevice_id parent, cl_uint* count, void* param, cl_dev_subdevice_id* subdevices) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevSetDefaultCommandList(cl_dev_cmd_list list) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevReleaseSubdevice(cl_dev_subdevice_id subdevice) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCreateCommandList(cl_dev_cmd_list_props props, cl_dev_subdevice_id subdevice, cl_dev_cmd_list* list) override { return CL_DEV_ERROR_FAIL; }
    Zemyx::OpenCL::TaskExecutor::ITaskList* clDevGetCommandListPtr(cl_dev_cmd_list list) override { return nullptr; }
    cl_dev_err_code clDevFlushCommandList(cl_dev_cmd_list list) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevReleaseCommandList(cl_dev_cmd_list list) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCommandListExecute(cl_dev_cmd_list list, cl_dev_cmd_desc** cmds, cl_uint count) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCommandListWaitCompletion(cl_dev_cmd_list list, cl_dev_cmd_desc* cmd) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCommandListCancel(cl_dev_cmd_list list) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevReleaseCommand(cl_dev_cmd_desc* cmd) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetSupportedImageFormats(cl_mem_flags flags, cl_mem_object_type imageType, cl_uint numEntries, cl_image_format* formats, cl_uint* numEntriesRet) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCheckProgramBinary(size_t binSize, const void* bin) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCreateProgram(size_t binSize, const void* bin, cl_dev_binary_prop prop, cl_dev_program* prog) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCreateBuiltInKernelProgram(const char* kernelNames, cl_dev_program* prog) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevCreateLibraryKernelProgram(cl_dev_program* prog, const char** kernelNames) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevBuildProgram(cl_dev_program prog, const char* options, cl_build_status* buildStatus) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevFinalizeProgram(cl_dev_program prog) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevReleaseProgram(cl_dev_program prog) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevUnloadCompiler() override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetProgramBinary(cl_dev_program prog, size_t size, void* binary, size_t* sizeRet) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetBuildLog(cl_dev_program prog, size_t size, char* log, size_t* sizeRet) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetSupportedBinaries(size_t size, void* types, size_t* sizeRet) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetKernelId(cl_dev_program prog, const char* name, cl_dev_kernel* kernelId) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetProgramKernels(cl_dev_program prog, cl_uint numKernels, cl_dev_kernel* kernels, cl_uint* numKernelsRet) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetGlobalVariableTotalSize(cl_dev_program prog, size_t* size) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetKernelInfo(cl_dev_kernel kernel, cl_dev_kernel_info param, size_t inputSize, const void* input, size_t valueSize, void* value, size_t* valueSizeRet) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetKernelSuggestedLocalWorkSizeKHR(cl_dev_kernel kernel, cl_uint workDim, const size_t* globalOffset, const size_t* globalSize, size_t* localSize) override { return CL_DEV_ERROR_FAIL; }
    cl_ulong clDevGetPerformanceCounter() override { return 0; }
    cl_dev_err_code clDevSetLogger(IOCLDevLogDescriptor* logDescriptor) override { return CL_DEV_ERROR_FAIL; }
    void clDevCloseDevice() override {  }
    cl_dev_err_code clDevGetFunctionPointerFor(cl_dev_program prog, const char* name, cl_ulong* address) override { return CL_DEV_ERROR_FAIL; }
    cl_dev_err_code clDevGetGlobalVariablePointers(cl_dev_program prog, const cl_prog_gv** gvs, size_t* count) override { return CL_DEV_ERROR_FAIL; }
    void clDevGetComputeUnitMap(const cl_uint** map, size_t* count) override {  }
};

/// A root-level device whose agent is a FakeAgent.
class FakeDevice : public FakeFrameworkDevice<FakeAgent>
{
public:
    // Borrows the CPU device's entry points, so the CPU device has to be obtainable even in a test
    // that uses only fakes.
    FakeDevice() : FakeFrameworkDevice(OpenCpuDevice()->GetEntryPoints()) {}
};

/// A context over the given devices, with its own module registry.
struct TestContext
{
    // The context is given the address of the module member. A heapLimit of 0 is passed on as it
    // is.
    explicit TestContext(std::vector<SharedPtr<FissionableDevice>> devices, size_t heapLimit = 0)
        : context(new Context(&module, std::move(devices), heapLimit))
    {
    }
    // Runs before the members are destroyed, so the registry is emptied while both module and
    // context still exist.
    ~TestContext() { module.RemoveAllMemObjects(false); }

    // Has to be declared before the context: members are built in this order and destroyed in
    // reverse, so the module is ready when the context receives its address and is still there
    // when the context pointer is dropped.
    ContextModule module{FrameworkProxy::Instance()->GetPlatformModule()};
    SharedPtr<Context> context;
};

// Creates a one-dimensional buffer of size bytes. A failed Initialize is recorded as a test
// failure but does not stop the test, so the returned object may then be uninitialized. With a
// host pointer, the flags must say how it is to be used.
inline SharedPtr<GenericMemObject> MakeBuffer(const SharedPtr<Context>& context, size_t size,
                                              cl_mem_flags flags = CL_MEM_READ_WRITE,
                                              void* hostPtr = nullptr)
{
    SharedPtr<GenericMemObject> buffer(new GenericMemObject(context, CL_MEM_OBJECT_BUFFER));
    EXPECT_EQ(CL_SUCCESS, buffer->Initialize(flags, nullptr, 1, &size, nullptr, hostPtr, 0, 0));
    return buffer;
}

// Creates a read-write image without a host pointer. dims must hold at least dimCount entries,
// because only its data pointer is passed on. The default format has four one-byte channels, so a
// 16 by 16 image has 64 bytes of pixels per row. As in MakeBuffer, failure does not end the test.
inline SharedPtr<GenericMemObject> MakeImage(const SharedPtr<Context>& context,
                                             cl_mem_object_type type, cl_uint dimCount,
                                             std::vector<size_t> dims,
                                             cl_image_format format = {CL_RGBA,
                                                                       CL_UNSIGNED_INT8})
{
    SharedPtr<GenericMemObject> image(new GenericMemObject(context, type));
    EXPECT_EQ(CL_SUCCESS, image->Initialize(CL_MEM_READ_WRITE, &format, dimCount, dims.data(),
                                            nullptr, nullptr, 0, 0));
    return image;
}

} // namespace MemoryTests
