#pragma once

#include "MemoryObject.h"
#include "SharedBuffer.h"
#include "SharedPtr.h"

#include <CL/cl.h>

namespace Zemyx::OpenCL::Framework
{

/// A pointer set as a kernel argument (SVM or USM), wrapped as a memory
/// object so that a launch can hand it to the device like a buffer. The
/// argument's holder keeps it alive. Initialising, host-pointer updates,
/// reads, writes, host synchronisation, sub-buffers and mapped regions are
/// refused (CL_INVALID_OPERATION).
class SharedPointerArg : public MemoryObject
{
public:
    const char* GetTypeName() const override { return "SharedPointerArg"; }

    cl_int Initialize(cl_mem_flags, const cl_image_format*, cl_uint, const size_t*, const size_t*,
                      void*, cl_uint, size_t) override
    {
        return CL_INVALID_OPERATION;
    }
    cl_int UpdateHostPtr(cl_mem_flags, void*) override { return CL_INVALID_OPERATION; }
    cl_int ReadData(void*, const size_t*, const size_t*, size_t, size_t) override
    {
        return CL_INVALID_OPERATION;
    }
    cl_int WriteData(const void*, const size_t*, const size_t*, size_t, size_t) override
    {
        return CL_INVALID_OPERATION;
    }
    bool IsSynchDataWithHostRequired(cl_dev_cmd_param_map*, void*) const override { return false; }
    cl_int SynchDataToHost(cl_dev_cmd_param_map*, void*) override { return CL_INVALID_OPERATION; }
    cl_int SynchDataFromHost(cl_dev_cmd_param_map*, void*) override { return CL_INVALID_OPERATION; }
    cl_int CreateSubBuffer(cl_mem_flags, cl_uint, const void*, SharedPtr<MemoryObject>*,
                           bool) override
    {
        return CL_INVALID_OPERATION;
    }
    bool IsSupportedByDevice(SharedPtr<FissionableDevice>) const override { return false; }
    cl_int MemObjCreateDevMappedRegion(SharedPtr<FissionableDevice>, cl_dev_cmd_param_map*,
                                       void**) override
    {
        return CL_INVALID_OPERATION;
    }
    cl_int MemObjReleaseDevMappedRegion(SharedPtr<FissionableDevice>, cl_dev_cmd_param_map*, void*,
                                        bool) override
    {
        return CL_INVALID_OPERATION;
    }

    /// A new device view starting at the pointer (the caller deletes it);
    /// CL_COMMAND_NOT_READY with `event` when the allocation's device object
    /// is not ready yet.
    cl_int GetDeviceDescriptor(SharedPtr<FissionableDevice> device, IOCLDevMemoryObject** devObject,
                               SharedPtr<OclEvent>* event) override;
    /// The same view built in `storage`: kDeviceViewSize bytes aligned to
    /// kDeviceViewAlignment. The caller ends it with DestroyDeviceView and
    /// keeps the storage until then.
    cl_int PlaceDeviceView(SharedPtr<FissionableDevice> device, void* storage,
                           IOCLDevMemoryObject** devObject, SharedPtr<OclEvent>* event);
    static void DestroyDeviceView(IOCLDevMemoryObject* view) { view->~IOCLDevMemoryObject(); }

    /// What a launch hands the device for one use of a pointer argument: a
    /// one-dimensional buffer that starts at the pointer. Forwards the
    /// data-sharing operations to the allocation's device object, when there
    /// is one; mapping and sub-objects are refused. Ended by the launch.
    class PointerArgDevMemoryObject : public IOCLDevMemoryObject
    {
    public:
        PointerArgDevMemoryObject(IOCLDevMemoryObject* underlying, void* data);

        cl_dev_err_code clDevMemObjCreateMappedRegion(cl_dev_cmd_param_map*) override;
        cl_dev_err_code clDevMemObjUnmapAndReleaseMappedRegion(cl_dev_cmd_param_map*) override;
        cl_dev_err_code clDevMemObjReleaseMappedRegion(cl_dev_cmd_param_map*) override;
        cl_dev_err_code clDevMemObjGetDescriptor(cl_device_type, cl_uint,
                                                 _cl_mem_obj_descriptor** descriptor) override;
        cl_dev_err_code clDevMemObjCreateSubObject(cl_mem_flags, const size_t*, const size_t*,
                                                   IOCLDevRTMemObjectService*,
                                                   IOCLDevMemoryObject**) override;
        cl_dev_err_code clDevMemObjUpdateBackingStore(void* context,
                                                      cl_dev_bs_update_state* state) override;
        cl_dev_err_code clDevMemObjUpdateFromBackingStore(void* context,
                                                          cl_dev_bs_update_state* state) override;
        cl_dev_err_code clDevMemObjInvalidateData() override;
        cl_dev_err_code clDevMemObjRelease() override;

    private:
        IOCLDevMemoryObject* m_underlying;
        _cl_mem_obj_descriptor m_descriptor{};
    };

    static constexpr size_t kDeviceViewSize = sizeof(PointerArgDevMemoryObject);
    static constexpr size_t kDeviceViewAlignment = alignof(PointerArgDevMemoryObject);

protected:
    /// Over the allocation's context; no context without an allocation.
    explicit SharedPointerArg(const SharedPtr<SharedBuffer>& buffer);
    /// The allocation's own device object, which the views forward to; null
    /// for system memory.
    virtual cl_int GetUnderlyingDescriptor(const SharedPtr<FissionableDevice>& device,
                                           IOCLDevMemoryObject** underlying,
                                           SharedPtr<OclEvent>* event) = 0;

private:
    /// A view over the underlying object, in `storage` or, when that is
    /// null, in a block of its own.
    cl_int MakeDeviceView(const SharedPtr<FissionableDevice>& device, void* storage,
                          IOCLDevMemoryObject** devObject, SharedPtr<OclEvent>* event);
};

/// A pointer into a shared allocation: the allocation's memory-object
/// operations, with the backing store moved by the pointer's offset.
class BufferPointerArg : public SharedPointerArg
{
public:
    /// `pointer` lies inside `buffer`. The argument holds the allocation, so
    /// its memory stays valid for every launch that took the argument, even
    /// after the application freed it.
    static SharedPtr<BufferPointerArg> Allocate(SharedBuffer* buffer, void* pointer);

    const char* GetTypeName() const override { return "BufferPointerArg"; }

    cl_int LockOnDevice(SharedPtr<FissionableDevice> device, MemObjUsage usage,
                        MemObjUsage* grantedUsage, SharedPtr<OclEvent>& event) override;
    cl_int UnLockOnDevice(SharedPtr<FissionableDevice> device, MemObjUsage usage) override;
    cl_int GetDimensionSizes(size_t* dims) const override;
    size_t GetRowPitchSize() const override;
    size_t GetSlicePitchSize() const override;
    size_t GetPixelSize() const override;
    cl_int GetLayout(size_t* dims, size_t* rowPitch, size_t* slicePitch) const override;
    cl_int CheckBounds(const size_t* origin, const size_t* region) const override;
    cl_int CheckBoundsRect(const size_t* origin, const size_t* region, size_t rowPitch,
                           size_t slicePitch) const override;
    /// The allocation's data plus the pointer's offset; the origin is not
    /// looked at.
    void* GetBackingStoreData(const size_t* origin) const override;
    cl_int CreateDeviceResource(SharedPtr<FissionableDevice> device) override;
    cl_int UpdateDeviceDescriptor(SharedPtr<FissionableDevice> device,
                                  IOCLDevMemoryObject** devObject) override;

    size_t GetOffset() const { return m_offset; }

protected:
    cl_int GetUnderlyingDescriptor(const SharedPtr<FissionableDevice>& device,
                                   IOCLDevMemoryObject** underlying,
                                   SharedPtr<OclEvent>* event) override;

private:
    BufferPointerArg(SharedBuffer* buffer, void* pointer);

    SharedPtr<SharedBuffer> m_buffer;
    size_t m_offset;
};

/// A pointer outside every shared allocation of the context (fine-grained
/// system memory): fixed answers, its backing store is the pointer itself.
class SystemPointerArg : public SharedPointerArg
{
public:
    static SharedPtr<SystemPointerArg> Allocate(void* pointer);

    const char* GetTypeName() const override { return "SystemPointerArg"; }

    cl_int LockOnDevice(SharedPtr<FissionableDevice>, MemObjUsage, MemObjUsage*,
                        SharedPtr<OclEvent>&) override
    {
        return CL_SUCCESS;
    }
    cl_int UnLockOnDevice(SharedPtr<FissionableDevice>, MemObjUsage) override { return CL_SUCCESS; }
    cl_int GetDimensionSizes(size_t*) const override { return CL_INVALID_OPERATION; }
    size_t GetRowPitchSize() const override { return 0; }
    size_t GetSlicePitchSize() const override { return 0; }
    size_t GetPixelSize() const override { return 0; }
    cl_int GetLayout(size_t*, size_t*, size_t*) const override { return CL_SUCCESS; }
    /// No region of system memory is known to lie inside the argument.
    cl_int CheckBounds(const size_t*, const size_t*) const override { return CL_INVALID_VALUE; }
    cl_int CheckBoundsRect(const size_t*, const size_t*, size_t, size_t) const override
    {
        return CL_INVALID_VALUE;
    }
    void* GetBackingStoreData(const size_t*) const override { return m_pointer; }
    cl_int CreateDeviceResource(SharedPtr<FissionableDevice>) override { return CL_SUCCESS; }
    cl_int UpdateDeviceDescriptor(SharedPtr<FissionableDevice>, IOCLDevMemoryObject**) override
    {
        return CL_SUCCESS;
    }

protected:
    cl_int GetUnderlyingDescriptor(const SharedPtr<FissionableDevice>&,
                                   IOCLDevMemoryObject** underlying,
                                   SharedPtr<OclEvent>*) override
    {
        *underlying = nullptr;
        return CL_SUCCESS;
    }

private:
    explicit SystemPointerArg(void* pointer);

    void* m_pointer;
};

} // namespace Zemyx::OpenCL::Framework
