/*
 * Builds device memory objects over the framework's backing stores and hands out pointers into
 * that storage. CreateObject constructs an object, checks that it got a store, then calls Init for
 * the data pointer, the pitches and, for images, the auxiliary block. Mapping and sub-objects work
 * from the resulting descriptor through CalculateOffsetPointer, so no data is copied here. An
 * object keeps a pendency on its store until its destructor runs, while the auxiliary block is
 * given back in clDevMemObjRelease.
 */
#include "MemoryAllocator.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Zemyx::OpenCL::CPUDevice
{

using namespace DeviceBackend;

MemoryAllocator::MemoryAllocator(uint32_t devId, IOCLDevLogDescriptor* logDesc,
                                 uint64_t globalMemSize, ICLDevBackendImageService* imageService)
    : m_devId(devId), m_globalMemSize(globalMemSize), m_pLogDescriptor(logDesc),
      m_pImageService(imageService)
{
    // An id of 0 means no log client: it is put back after a failed registration, and the
    // destructor then releases nothing.
    if (m_pLogDescriptor &&
        m_pLogDescriptor->clLogCreateClient(devId, "CPU Device: Memory Allocator", &m_logClientId) != 0)
        m_logClientId = 0;
}

MemoryAllocator::~MemoryAllocator()
{
    if (m_pLogDescriptor && m_logClientId)
        m_pLogDescriptor->clLogReleaseClient(m_logClientId);
}

// The object type is ignored, so every type gets the same answer; one allocation may be as large
// as the whole global memory.
cl_dev_err_code MemoryAllocator::GetAllocProperties(cl_mem_object_type, cl_dev_alloc_prop* props) const
{
    if (!props)
        return CL_DEV_INVALID_VALUE;
    props->memObjType = 0;
    props->alignment = 128;
    props->preferred_alignment = 128;
    props->maxAllocSize = m_globalMemSize;
    props->imagesSupported = 1;
    return CL_DEV_SUCCESS;
}

cl_dev_err_code MemoryAllocator::CreateObject(cl_dev_subdevice_id node, cl_mem_flags flags,
                                              const cl_image_format* format, size_t dimCount,
                                              const size_t* dims, IOCLDevRTMemObjectService* service,
                                              IOCLDevMemoryObject** memObj)
{
    // These checks guard the constructor, which uses service and dims unchecked and writes up to
    // three dimensions.
    if (!service || !memObj || !dims || dimCount < 1 || dimCount > 3)
        return CL_DEV_INVALID_VALUE;
    auto* object = new (std::nothrow) CPUDevMemoryObject(m_pLogDescriptor, m_logClientId, node,
                                                         flags, format, dimCount, dims, service,
                                                         m_pImageService);
    if (!object)
        return CL_DEV_OUT_OF_MEMORY;
    // A constructor can't return an error, so a missing store is detected here. This must come
    // before Init, which dereferences the store.
    if (!object->HasBackingStore())
    {
        delete object;
        return CL_DEV_ERROR_FAIL;
    }
    // The caller's memObj is written only after Init succeeds; on failure it keeps its old value.
    cl_dev_err_code err = object->Init();
    if (CL_DEV_FAILED(err))
    {
        delete object;
        return err;
    }
    *memObj = object;
    return CL_DEV_SUCCESS;
}

// Only origin[0] is scaled by the element size; pitches are already in bytes. With elementSize 4,
// origin {2, 3} and pitch[0] 256, the offset is 8 + 768 = 776. An origin needs dimCount entries,
// and pitch one fewer.
void* MemoryAllocator::CalculateOffsetPointer(void* base, cl_uint dimCount, const size_t* origin,
                                              const size_t* pitch, size_t elementSize)
{
    if (!origin)
        return base;
    char* pointer = static_cast<char*>(base) + elementSize * origin[0];
    for (cl_uint i = 0; i + 1 < dimCount; ++i)
        pointer += pitch[i] * origin[i + 1];
    return pointer;
}

CPUDevMemoryObject::CPUDevMemoryObject(IOCLDevLogDescriptor* logDesc, cl_uint logClientId,
                                       ICLDevBackendImageService* imageService)
    : m_pLogDescriptor(logDesc), m_logClientId(logClientId), m_pImageService(imageService)
{
}

CPUDevMemoryObject::CPUDevMemoryObject(IOCLDevLogDescriptor* logDesc, cl_uint logClientId,
                                       cl_dev_subdevice_id node, cl_mem_flags flags,
                                       const cl_image_format* format, size_t dimCount,
                                       const size_t* dims, IOCLDevRTMemObjectService* service,
                                       ICLDevBackendImageService* imageService)
    : m_pLogDescriptor(logDesc), m_logClientId(logClientId), m_node(node), m_memFlags(flags),
      m_pRTMemObjService(service), m_pImageService(imageService)
{
    if (CL_DEV_FAILED(service->GetBackingStore(CL_DEV_BS_GET_ALWAYS, &m_pBackingStore)))
        m_pBackingStore = nullptr;
    if (!m_pBackingStore)
        return;
    // Pairs with RemovePendency in the destructor. The early return above leaves the pointer null,
    // so the destructor then skips its half.
    m_pBackingStore->AddPendency();

    m_objDescr.dim_count = static_cast<cl_uint>(dimCount);
    if (format)
    {
        m_objDescr.format.image_channel_order = format->image_channel_order;
        m_objDescr.format.image_channel_data_type = format->image_channel_data_type;
    }
    // One dimension keeps the caller's size, while two or three are read from the store.
    // dimensions is filled through buffer_size or dim accordingly, and later readers must pick the
    // same member.
    if (dimCount == 1)
        m_objDescr.dimensions.buffer_size = dims[0];
    else
    {
        const size_t* storeDims = m_pBackingStore->GetDimentions();
        for (size_t i = 0; i < dimCount; ++i)
            m_objDescr.dimensions.dim[i] = static_cast<cl_uint>(storeDims[i]);
    }
    m_objDescr.uiElementSize = static_cast<cl_uint>(m_pBackingStore->GetElementSize());
    m_objDescr.memObjType = service->GetMemObjectType();
}

CPUDevMemoryObject::~CPUDevMemoryObject()
{
    if (m_pBackingStore)
        m_pBackingStore->RemovePendency();
}

// Needs the store and the memObjType set by the constructor. Buffers and pipes are done once
// pointer and pitches are in place; other types also need the image service.
cl_dev_err_code CPUDevMemoryObject::Init()
{
    m_objDescr.pData = m_pBackingStore->GetRawData();
    const size_t* pitch = m_pBackingStore->GetPitch();
    m_objDescr.pitch[0] = pitch[0];
    m_objDescr.pitch[1] = pitch[1];
    if (m_objDescr.memObjType == CL_MEM_OBJECT_BUFFER || m_objDescr.memObjType == CL_MEM_OBJECT_PIPE)
    {
        m_objDescr.imageAuxData = nullptr;
        return CL_DEV_SUCCESS;
    }
    if (!m_pImageService)
        return CL_DEV_ERROR_FAIL;
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up to 128:
    // 130 gives 257 / 128 * 128 = 256. A size of 0 stays 0 and is replaced by 128 below.
    const size_t auxSize = (m_pImageService->GetAuxilarySize() + 127) / 128 * 128;
    void* block = std::aligned_alloc(128, auxSize ? auxSize : 128);
    if (!block)
        return CL_DEV_ERROR_FAIL;
    // The image service reports some faults by throwing (a format it has no
    // callbacks for, a library it could not load): they fail this object.
    cl_dev_err_code created = CL_DEV_ERROR_FAIL;
    try
    {
        created = m_pImageService->CreateImageObject(&m_objDescr, block);
    }
    catch (...)
    {
        created = CL_DEV_ERROR_FAIL;
    }
    if (CL_DEV_FAILED(created))
    {
        // The block must be freed here, since CreateObject deletes a failed object directly and
        // the destructor doesn't touch the block.
        std::free(block);
        m_objDescr.imageAuxData = nullptr;
        return CL_DEV_ERROR_FAIL;
    }
    return CL_DEV_SUCCESS;
}

// The mapped pointer leads straight into the object's storage, so host writes need no copying back
// and the release calls below have nothing to do. A null origin maps from the start.
cl_dev_err_code CPUDevMemoryObject::clDevMemObjCreateMappedRegion(cl_dev_cmd_param_map* map)
{
    if (!map)
        return CL_DEV_INVALID_VALUE;
    map->memObj = this;
    map->ptr = MemoryAllocator::CalculateOffsetPointer(m_objDescr.pData, m_objDescr.dim_count,
                                                       map->origin, m_objDescr.pitch,
                                                       m_objDescr.uiElementSize);
    map->pitch[0] = m_objDescr.pitch[0];
    map->pitch[1] = m_objDescr.pitch[1];
    return CL_DEV_SUCCESS;
}

cl_dev_err_code CPUDevMemoryObject::clDevMemObjUnmapAndReleaseMappedRegion(cl_dev_cmd_param_map* map)
{
    return clDevMemObjReleaseMappedRegion(map);
}

cl_dev_err_code CPUDevMemoryObject::clDevMemObjReleaseMappedRegion(cl_dev_cmd_param_map*)
{
    return CL_DEV_SUCCESS;
}

// Gives out a pointer to the object's own descriptor, not a copy: it is valid only while the
// object lives, and changes made through it affect the object.
cl_dev_err_code CPUDevMemoryObject::clDevMemObjGetDescriptor(cl_device_type, cl_uint,
                                                             _cl_mem_obj_descriptor** descriptor)
{
    if (!descriptor)
        return CL_DEV_INVALID_VALUE;
    *descriptor = &m_objDescr;
    return CL_DEV_SUCCESS;
}

cl_dev_err_code CPUDevMemoryObject::clDevMemObjCreateSubObject(cl_mem_flags flags,
                                                               const size_t* origin,
                                                               const size_t* size,
                                                               IOCLDevRTMemObjectService* service,
                                                               IOCLDevMemoryObject** subObject)
{
    if (!size || !service || !subObject)
        return CL_DEV_INVALID_VALUE;
    auto* sub = new (std::nothrow) CPUDevMemorySubObject(this);
    if (!sub)
        return CL_DEV_OUT_OF_MEMORY;
    cl_dev_err_code err = sub->Init(flags, origin, size, service);
    if (CL_DEV_FAILED(err))
    {
        delete sub;
        return err;
    }
    *subObject = sub;
    return CL_DEV_SUCCESS;
}

// The descriptor points into the backing store itself, so there is nothing to transfer and the
// update is reported complete at once. The same holds for the opposite direction below.
cl_dev_err_code CPUDevMemoryObject::clDevMemObjUpdateBackingStore(void*, cl_dev_bs_update_state* state)
{
    if (state)
        *state = CL_DEV_BS_UPDATE_COMPLETED;
    return CL_DEV_SUCCESS;
}

cl_dev_err_code CPUDevMemoryObject::clDevMemObjUpdateFromBackingStore(void*,
                                                                      cl_dev_bs_update_state* state)
{
    if (state)
        *state = CL_DEV_BS_UPDATE_COMPLETED;
    return CL_DEV_SUCCESS;
}

// Ends the object's life: it must have been made with new and must not be used afterwards. The
// image object goes first, while its descriptor still exists, and the service returns the block to
// free. Sub-objects skip this, as their block belongs to the parent.
cl_dev_err_code CPUDevMemoryObject::clDevMemObjRelease()
{
    if (OwnsAuxiliaryBlock() && m_objDescr.imageAuxData && m_pImageService)
    {
        void* block = nullptr;
        m_pImageService->DeleteImageObject(&m_objDescr, &block);
        std::free(block);
    }
    delete this;
    return CL_DEV_SUCCESS;
}

CPUDevMemorySubObject::CPUDevMemorySubObject(CPUDevMemoryObject* parent)
    : CPUDevMemoryObject(parent->m_pLogDescriptor, parent->m_logClientId, parent->m_pImageService),
      m_pParent(parent)
{
    m_node = parent->m_node;
    // Copies pitches, element size, type and the image block pointer along with the data pointer,
    // so an image sub-object relies on its parent's block staying alive.
    m_objDescr = parent->m_objDescr;
}

cl_dev_err_code CPUDevMemorySubObject::Init(cl_mem_flags flags, const size_t* origin,
                                            const size_t* size, IOCLDevRTMemObjectService* service)
{
    // pData still holds the parent's address here, so origin is relative to the parent. Calling
    // Init twice would add the offset twice.
    m_objDescr.pData = MemoryAllocator::CalculateOffsetPointer(
        m_objDescr.pData, m_objDescr.dim_count, origin, m_objDescr.pitch, m_objDescr.uiElementSize);
    // A buffer needs only size[0]; for other types size must have three entries, whatever the
    // dimension count.
    if (m_objDescr.memObjType == CL_MEM_OBJECT_BUFFER)
        m_objDescr.dimensions.buffer_size = size[0];
    else
        for (int i = 0; i < 3; ++i)
            m_objDescr.dimensions.dim[i] = static_cast<cl_uint>(size[i]);
    m_memFlags = flags;
    m_pRTMemObjService = service;
    IOCLDevBackingStore* store = nullptr;
    if (CL_DEV_FAILED(service->GetBackingStore(CL_DEV_BS_GET_ALWAYS, &store)) || !store)
        return CL_DEV_ERROR_FAIL;
    // Stored only once the service has delivered it, so after a failure the destructor removes no
    // pendency that was never added.
    m_pBackingStore = store;
    m_pBackingStore->AddPendency();
    return CL_DEV_SUCCESS;
}

} // namespace Zemyx::OpenCL::CPUDevice
