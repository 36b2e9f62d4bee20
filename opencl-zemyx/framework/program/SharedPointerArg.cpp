#include "SharedPointerArg.h"

#include <new>

namespace Zemyx::OpenCL::Framework
{

SharedPointerArg::SharedPointerArg(const SharedPtr<SharedBufferStandIn>& buffer)
    : MemoryObject(buffer ? buffer->GetContext() : SharedPtr<Context>())
{
}

BufferPointerArg::BufferPointerArg(SharedBufferStandIn* buffer, void* pointer)
    : SharedPointerArg(SharedPtr<SharedBufferStandIn>(buffer)), m_buffer(buffer),
      m_offset(static_cast<char*>(pointer) -
               static_cast<char*>(buffer->GetBackingStoreData(nullptr)))
{
}

SharedPtr<BufferPointerArg> BufferPointerArg::Allocate(SharedBufferStandIn* buffer, void* pointer)
{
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
    return m_buffer->LockOnDevice(device, usage, grantedUsage, event);
}

cl_int BufferPointerArg::UnLockOnDevice(SharedPtr<FissionableDevice> device, MemObjUsage usage)
{
    return m_buffer->UnLockOnDevice(device, usage);
}

cl_int BufferPointerArg::GetDimensionSizes(size_t* dims) const
{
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
    return m_buffer->CheckBounds(origin, region);
}

cl_int BufferPointerArg::CheckBoundsRect(const size_t* origin, const size_t* region,
                                         size_t rowPitch, size_t slicePitch) const
{
    return m_buffer->CheckBoundsRect(origin, region, rowPitch, slicePitch);
}

void* BufferPointerArg::GetBackingStoreData(const size_t*) const
{
    return static_cast<char*>(m_buffer->GetBackingStoreData(nullptr)) + m_offset;
}

cl_int BufferPointerArg::CreateDeviceResource(SharedPtr<FissionableDevice> device)
{
    return m_buffer->CreateDeviceResource(device);
}

cl_int BufferPointerArg::GetDeviceDescriptor(SharedPtr<FissionableDevice>, IOCLDevMemoryObject**,
                                             SharedPtr<OclEvent>*)
{
    return CL_OUT_OF_RESOURCES;
}

cl_int BufferPointerArg::UpdateDeviceDescriptor(SharedPtr<FissionableDevice> device,
                                                IOCLDevMemoryObject** devObject)
{
    return m_buffer->UpdateDeviceDescriptor(device, devObject);
}

SystemPointerArg::SystemPointerArg(void* pointer)
    : SharedPointerArg(SharedPtr<SharedBufferStandIn>()), m_pointer(pointer)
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

cl_int SystemPointerArg::GetDeviceDescriptor(SharedPtr<FissionableDevice>, IOCLDevMemoryObject**,
                                             SharedPtr<OclEvent>*)
{
    return CL_OUT_OF_RESOURCES;
}

} // namespace Zemyx::OpenCL::Framework
