/*
 * Lets a raw pointer travel as a kernel argument by wrapping it in a memory object. For a launch,
 * MakeDeviceView asks the subclass for the underlying device object and the data address, then
 * builds a small view over both. BufferPointerArg forwards to its shared buffer and adds the
 * pointer's offset to the data address, while SystemPointerArg has no buffer behind it. The view
 * passes data-sharing calls on to the underlying object and refuses mapping.
 */
#include "SharedPointerArg.h"

#include <new>

namespace Zemyx::OpenCL::Framework
{

// The buffer is used only to find the context, and a null one gives an empty context.
// BufferPointerArg keeps its own reference in m_buffer.
SharedPointerArg::SharedPointerArg(const SharedPtr<SharedBuffer>& buffer)
    : MemoryObject(buffer ? buffer->GetContext() : SharedPtr<Context>())
{
}

// The distance in bytes from the start of the allocation is stored rather than the pointer: a base
// of 0x1000 and a pointer of 0x1040 give 64. The buffer is dereferenced here, so it must not be
// null.
BufferPointerArg::BufferPointerArg(SharedBuffer* buffer, void* pointer)
    : SharedPointerArg(SharedPtr<SharedBuffer>(buffer)), m_buffer(buffer),
      m_offset(static_cast<char*>(pointer) -
               static_cast<char*>(buffer->GetBackingStoreData(nullptr)))
{
}

SharedPtr<BufferPointerArg> BufferPointerArg::Allocate(SharedBuffer* buffer, void* pointer)
{
    // Must come before the constructor, which reads the buffer's backing store.
    if (!buffer)
        return {};
    try
    {
        return SharedPtr<BufferPointerArg>(new BufferPointerArg(buffer, pointer));
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

cl_int BufferPointerArg::LockOnDevice(SharedPtr<FissionableDevice> device, MemObjUsage usage,
                                      MemObjUsage* grantedUsage, SharedPtr<OclEvent>& event)
{
    // The lock goes to the buffer itself, without the offset, so it is not narrowed to the part
    // behind the pointer.
    return m_buffer->LockOnDevice(device, usage, grantedUsage, event);
}

cl_int BufferPointerArg::UnLockOnDevice(SharedPtr<FissionableDevice> device, MemObjUsage usage)
{
    return m_buffer->UnLockOnDevice(device, usage);
}

cl_int BufferPointerArg::GetDimensionSizes(size_t* dims) const
{
    // This and the following size and pitch queries describe the allocation as a whole, not what
    // remains after the pointer.
    return m_buffer->GetDimensionSizes(dims);
}

size_t BufferPointerArg::GetRowPitchSize() const
{
    return m_buffer->GetRowPitchSize();
}
size_t BufferPointerArg::GetSlicePitchSize() const
{
    return m_buffer->GetSlicePitchSize();
}
size_t BufferPointerArg::GetPixelSize() const
{
    return m_buffer->GetPixelSize();
}

cl_int BufferPointerArg::GetLayout(size_t* dims, size_t* rowPitch, size_t* slicePitch) const
{
    return m_buffer->GetLayout(dims, rowPitch, slicePitch);
}

cl_int BufferPointerArg::CheckBounds(const size_t* origin, const size_t* region) const
{
    // Origin and region are passed on unchanged, with no m_offset added.
    return m_buffer->CheckBounds(origin, region);
}

cl_int BufferPointerArg::CheckBoundsRect(const size_t* origin, const size_t* region,
                                         size_t rowPitch, size_t slicePitch) const
{
    return m_buffer->CheckBoundsRect(origin, region, rowPitch, slicePitch);
}

void* BufferPointerArg::GetBackingStoreData(const size_t*) const
{
    // The base is asked for at each call, so the result follows the address the buffer reports at
    // that moment. With base 0x1000 and offset 64 it is 0x1040.
    return static_cast<char*>(m_buffer->GetBackingStoreData(nullptr)) + m_offset;
}

cl_int BufferPointerArg::CreateDeviceResource(SharedPtr<FissionableDevice> device)
{
    return m_buffer->CreateDeviceResource(device);
}

cl_int BufferPointerArg::GetUnderlyingDescriptor(const SharedPtr<FissionableDevice>& device,
                                                 IOCLDevMemoryObject** underlying,
                                                 SharedPtr<OclEvent>* event)
{
    // Yields the buffer's own device object. The offset enters later, when MakeDeviceView takes
    // the data address from GetBackingStoreData.
    return m_buffer->GetDeviceDescriptor(device, underlying, event);
}

cl_int BufferPointerArg::UpdateDeviceDescriptor(SharedPtr<FissionableDevice> device,
                                                IOCLDevMemoryObject** devObject)
{
    // The out parameter goes straight to the buffer, so no pointer view is put around the result.
    return m_buffer->UpdateDeviceDescriptor(device, devObject);
}

// There is no allocation to hold, so the argument has no context and the memory's lifetime stays
// with whoever supplied the pointer.
SystemPointerArg::SystemPointerArg(void* pointer)
    : SharedPointerArg(SharedPtr<SharedBuffer>()), m_pointer(pointer)
{
}

SharedPtr<SystemPointerArg> SystemPointerArg::Allocate(void* pointer)
{
    try
    {
        return SharedPtr<SystemPointerArg>(new SystemPointerArg(pointer));
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

cl_int SharedPointerArg::GetDeviceDescriptor(SharedPtr<FissionableDevice> device,
                                             IOCLDevMemoryObject** devObject,
                                             SharedPtr<OclEvent>* event)
{
    // Null storage selects a heap block, which is why this view has to be deleted.
    return MakeDeviceView(device, nullptr, devObject, event);
}

cl_int SharedPointerArg::PlaceDeviceView(SharedPtr<FissionableDevice> device, void* storage,
                                         IOCLDevMemoryObject** devObject,
                                         SharedPtr<OclEvent>* event)
{
    // Null would make MakeDeviceView allocate a heap block, which DestroyDeviceView would not free
    // because it only runs the destructor.
    if (storage == nullptr)
        return CL_INVALID_VALUE;
    return MakeDeviceView(device, storage, devObject, event);
}

cl_int SharedPointerArg::MakeDeviceView(const SharedPtr<FissionableDevice>& device, void* storage,
                                        IOCLDevMemoryObject** devObject,
                                        SharedPtr<OclEvent>* event)
{
    if (devObject == nullptr)
        return CL_INVALID_VALUE;
    IOCLDevMemoryObject* underlying = nullptr;
    // Only negative codes end the call here. Other codes are kept in result and returned with a
    // finished view, so a caller must look at the code even when it receives an object.
    const cl_int result = GetUnderlyingDescriptor(device, &underlying, event);
    if (result < 0)
        return result;
    // The virtual call picks the address: base plus offset for a buffer pointer, the pointer
    // itself for system memory.
    void* data = GetBackingStoreData(nullptr);
    // Placement new builds into the caller's storage without allocating. The nothrow form reports
    // a failed allocation as null, which the check below turns into an error code.
    PointerArgDevMemoryObject* view =
        storage != nullptr ? ::new (storage) PointerArgDevMemoryObject(underlying, data)
                           : new (std::nothrow) PointerArgDevMemoryObject(underlying, data);
    if (view == nullptr)
        return CL_OUT_OF_HOST_MEMORY;
    *devObject = view;
    // Not ready: the caller waits for the allocation's event.
    return result;
}

namespace
{
/// The device side's failure for invalid arguments.
constexpr cl_dev_err_code kInvalidArgument = static_cast<cl_dev_err_code>(0x8000000A);
} // namespace

// The underlying object is borrowed: the view has no destructor that releases it, so it must stay
// valid while the view is in use.
SharedPointerArg::PointerArgDevMemoryObject::PointerArgDevMemoryObject(
    IOCLDevMemoryObject* underlying, void* data)
    : m_underlying(underlying)
{
    m_descriptor.dim_count = 1;
    // The descriptor carries the start address but no extent, so its size field cannot serve as a
    // bound.
    m_descriptor.dimensions.buffer_size = 0;
    m_descriptor.pData = data;
    m_descriptor.memObjType = CL_MEM_OBJECT_BUFFER;
}

cl_dev_err_code SharedPointerArg::PointerArgDevMemoryObject::clDevMemObjCreateMappedRegion(
    cl_dev_cmd_param_map*)
{
    // Refused without touching the map parameters, like the other mapping calls below.
    return kInvalidArgument;
}

cl_dev_err_code
SharedPointerArg::PointerArgDevMemoryObject::clDevMemObjUnmapAndReleaseMappedRegion(
    cl_dev_cmd_param_map*)
{
    return kInvalidArgument;
}

cl_dev_err_code SharedPointerArg::PointerArgDevMemoryObject::clDevMemObjReleaseMappedRegion(
    cl_dev_cmd_param_map*)
{
    return kInvalidArgument;
}

cl_dev_err_code SharedPointerArg::PointerArgDevMemoryObject::clDevMemObjGetDescriptor(
    cl_device_type, cl_uint, _cl_mem_obj_descriptor** descriptor)
{
    *descriptor = &m_descriptor;
    // The descriptor is a member of the view, so the pointer handed out is valid only until the
    // view ends.
    return CL_DEV_SUCCESS;
}

cl_dev_err_code SharedPointerArg::PointerArgDevMemoryObject::clDevMemObjCreateSubObject(
    cl_mem_flags, const size_t*, const size_t*, IOCLDevRTMemObjectService*, IOCLDevMemoryObject**)
{
    return kInvalidArgument;
}

cl_dev_err_code SharedPointerArg::PointerArgDevMemoryObject::clDevMemObjUpdateBackingStore(
    void* context, cl_dev_bs_update_state* state)
{
    // Without an underlying object there is nothing to forward to, and the call succeeds without
    // touching state. The other data-sharing calls follow the same rule.
    return m_underlying ? m_underlying->clDevMemObjUpdateBackingStore(context, state)
                        : CL_DEV_SUCCESS;
}

cl_dev_err_code SharedPointerArg::PointerArgDevMemoryObject::clDevMemObjUpdateFromBackingStore(
    void* context, cl_dev_bs_update_state* state)
{
    return m_underlying ? m_underlying->clDevMemObjUpdateFromBackingStore(context, state)
                        : CL_DEV_SUCCESS;
}

cl_dev_err_code SharedPointerArg::PointerArgDevMemoryObject::clDevMemObjInvalidateData()
{
    return m_underlying ? m_underlying->clDevMemObjInvalidateData() : CL_DEV_SUCCESS;
}

cl_dev_err_code SharedPointerArg::PointerArgDevMemoryObject::clDevMemObjRelease()
{
    // Releases through the underlying object only. The view's own memory is still ended by its
    // holder, with delete or DestroyDeviceView depending on how it was made.
    return m_underlying ? m_underlying->clDevMemObjRelease() : CL_DEV_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework
