#pragma once

#include "GenericMemObj.h"

namespace Zemyx::OpenCL::Framework
{

/// A region of a buffer: its store is a window into the parent's store (reads
/// and writes land in the parent's bytes) and its device objects are
/// sub-objects of the parent's device objects. It keeps the parent alive
/// through `m_parent`. Created only by `GenericMemObject::CreateSubBuffer`.
///
/// Every device is in sharing group 0, so parent and sub-buffer always share
/// one device object tree and one host store: nothing has to be copied
/// between them, and sub-buffers are never registered with their parent.
///
/// CL_MEM_HOST_PTR needs no query of its own: the host pointer recorded at
/// creation is the parent's application memory plus the origin when the
/// parent has such memory, and null otherwise.
class GenericMemObjectSubBuffer : public GenericMemObject
{
public:
    GenericMemObjectSubBuffer(SharedPtr<Context> context, cl_mem_object_type type,
                              GenericMemObject* parent);

    const char* GetTypeName() const override { return "GenericMemObjectSubBuffer"; }

    /// A sub-buffer is set up by its parent only; CL_INVALID_OPERATION.
    cl_int Initialize(cl_mem_flags flags, const cl_image_format* format, cl_uint dimCount,
                      const size_t* dims, const size_t* pitches, void* hostPtr,
                      cl_uint creationFlags, size_t forcedAlignment) override;
    /// No sub-buffer of a sub-buffer: CL_INVALID_MEM_OBJECT.
    cl_int CreateSubBuffer(cl_mem_flags flags, cl_uint createType, const void* createInfo,
                           SharedPtr<MemoryObject>* out, bool checkAlignment) override;
    /// True when the origin is a multiple of the device's base-address
    /// alignment for this object's type.
    bool IsSupportedByDevice(SharedPtr<FissionableDevice> device) const override;
    /// Creates the parent's device object for `device` if needed and divides
    /// it at this sub-buffer's origin.
    cl_int create_device_object(cl_mem_flags flags, const SharedPtr<FissionableDevice>& device,
                                GenericMemObjectBackingStore* store,
                                IOCLDevMemoryObject** out) override;

private:
    /// Kept alive by `m_parent`, which holds the counted reference.
    GenericMemObject* m_pParent;
};

} // namespace Zemyx::OpenCL::Framework
