/*
 * Presents a region of a parent buffer as a memory object of its own. Device support depends on
 * the region's origin, and a device object is obtained by first making sure the parent has one and
 * then dividing that. Setting it up directly or dividing it again is refused.
 */
#include "GenericMemObjectSubBuffer.h"

namespace Zemyx::OpenCL::Framework
{

GenericMemObjectSubBuffer::GenericMemObjectSubBuffer(SharedPtr<Context> context,
                                                     cl_mem_object_type type,
                                                     GenericMemObject* parent)
    : GenericMemObject(std::move(context), type), m_pParent(parent)
{
}

cl_int GenericMemObjectSubBuffer::Initialize(cl_mem_flags, const cl_image_format*, cl_uint,
                                             const size_t*, const size_t*, void*, cl_uint, size_t)
{
    return CL_INVALID_OPERATION;
}

cl_int GenericMemObjectSubBuffer::CreateSubBuffer(cl_mem_flags, cl_uint, const void*,
                                                  SharedPtr<MemoryObject>*, bool)
{
    return CL_INVALID_MEM_OBJECT;
}

bool GenericMemObjectSubBuffer::IsSupportedByDevice(SharedPtr<FissionableDevice> device) const
{
    // A missing device, a missing agent or a failed property query all count as unsupported. With
    // an alignment of 128, an origin of 256 is accepted and one of 192 is refused.
    IOCLDeviceAgent* agent = device ? device->GetDeviceAgent() : nullptr;
    cl_dev_alloc_prop prop{};
    if (!agent || CL_DEV_FAILED(agent->clDevGetMemoryAllocProperties(m_objectType, &prop)))
        return false;
    // An alignment of 0 asks for nothing.
    return prop.alignment == 0 || m_parentOffset[0] % prop.alignment == 0;
}

cl_int GenericMemObjectSubBuffer::create_device_object(cl_mem_flags flags,
                                                       const SharedPtr<FissionableDevice>& device,
                                                       GenericMemObjectBackingStore* store,
                                                       IOCLDevMemoryObject** out)
{
    IOCLDevMemoryObject* parentObject = nullptr;
    // The order matters: the descriptor can be fetched only after the parent's resource for this
    // device exists. Any failure is reported as CL_OUT_OF_RESOURCES, which hides the parent's own
    // error code.
    if (m_pParent->CreateDeviceResource(device) != CL_SUCCESS ||
        m_pParent->GetDeviceDescriptor(device, &parentObject, nullptr) != CL_SUCCESS ||
        !parentObject)
        return CL_OUT_OF_RESOURCES;
    // The origin comes from this object and the extent from its window store, so both must
    // describe the same region.
    const cl_dev_err_code result = parentObject->clDevMemObjCreateSubObject(
        flags, m_parentOffset, store->GetDimentions(),
        static_cast<IOCLDevRTMemObjectService*>(this), out);
    return CL_DEV_FAILED(result) ? CL_OUT_OF_RESOURCES : CL_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework
