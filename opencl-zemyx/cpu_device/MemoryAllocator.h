#pragma once

#include "cl_dev_backend_api.h"

#include <cstdint>

namespace Zemyx::OpenCL::CPUDevice
{

/// Wraps framework memory objects in device memory objects. The device keeps no
/// memory of its own: the data lives in the framework's backing store.
class MemoryAllocator
{
public:
    MemoryAllocator(uint32_t devId, IOCLDevLogDescriptor* logDesc, uint64_t globalMemSize,
                    DeviceBackend::ICLDevBackendImageService* imageService);
    virtual ~MemoryAllocator();

    cl_dev_err_code GetAllocProperties(cl_mem_object_type memObjType, cl_dev_alloc_prop* props) const;
    cl_dev_err_code CreateObject(cl_dev_subdevice_id node, cl_mem_flags flags,
                                 const cl_image_format* format, size_t dimCount,
                                 const size_t* dims, IOCLDevRTMemObjectService* service,
                                 IOCLDevMemoryObject** memObj);

    /// base + elementSize × origin[0] + Σ pitch[i] × origin[i+1], i below
    /// dimCount − 1; the base itself without an origin.
    static void* CalculateOffsetPointer(void* base, cl_uint dimCount, const size_t* origin,
                                        const size_t* pitch, size_t elementSize);

private:
    [[maybe_unused]] uint32_t m_devId;
    uint64_t m_globalMemSize;
    IOCLDevLogDescriptor* m_pLogDescriptor;
    cl_uint m_logClientId = 0;
    DeviceBackend::ICLDevBackendImageService* m_pImageService;
};

/// A framework memory object as the CPU device sees it: its descriptor over
/// the backing store, on which it holds one pendency for its whole life.
class CPUDevMemoryObject : public IOCLDevMemoryObject
{
public:
    CPUDevMemoryObject(IOCLDevLogDescriptor* logDesc, cl_uint logClientId,
                       cl_dev_subdevice_id node, cl_mem_flags flags,
                       const cl_image_format* format, size_t dimCount, const size_t* dims,
                       IOCLDevRTMemObjectService* service,
                       DeviceBackend::ICLDevBackendImageService* imageService);
    ~CPUDevMemoryObject() override;

    /// Fills data pointer and pitches; makes the image block for images.
    cl_dev_err_code Init();
    /// False when the service gave no backing store; the object is unusable.
    bool HasBackingStore() const { return m_pBackingStore != nullptr; }

    cl_dev_err_code clDevMemObjCreateMappedRegion(cl_dev_cmd_param_map* pMapParams) override;
    cl_dev_err_code clDevMemObjUnmapAndReleaseMappedRegion(cl_dev_cmd_param_map* pMapParams) override;
    cl_dev_err_code clDevMemObjReleaseMappedRegion(cl_dev_cmd_param_map* pMapParams) override;
    cl_dev_err_code clDevMemObjGetDescriptor(cl_device_type deviceType, cl_uint deviceId,
                                             _cl_mem_obj_descriptor** ppDescriptor) override;
    cl_dev_err_code clDevMemObjCreateSubObject(cl_mem_flags flags, const size_t* origin,
                                               const size_t* size,
                                               IOCLDevRTMemObjectService* pService,
                                               IOCLDevMemoryObject** ppSubObject) override;
    cl_dev_err_code clDevMemObjUpdateBackingStore(void* context,
                                                  cl_dev_bs_update_state* pState) override;
    cl_dev_err_code clDevMemObjUpdateFromBackingStore(void* context,
                                                      cl_dev_bs_update_state* pState) override;
    cl_dev_err_code clDevMemObjInvalidateData() override { return CL_DEV_SUCCESS; }
    cl_dev_err_code clDevMemObjRelease() override;

protected:
    /// For sub-objects: copies nothing, the caller fills the descriptor.
    CPUDevMemoryObject(IOCLDevLogDescriptor* logDesc, cl_uint logClientId,
                       DeviceBackend::ICLDevBackendImageService* imageService);
    virtual bool OwnsAuxiliaryBlock() const { return true; }

    IOCLDevLogDescriptor* m_pLogDescriptor;
    cl_uint m_logClientId;
    cl_dev_subdevice_id m_node = nullptr;
    _cl_mem_obj_descriptor m_objDescr{};
    cl_mem_flags m_memFlags = 0;
    IOCLDevRTMemObjectService* m_pRTMemObjService = nullptr;
    IOCLDevBackingStore* m_pBackingStore = nullptr;
    DeviceBackend::ICLDevBackendImageService* m_pImageService;

    friend class CPUDevMemorySubObject;
};

/// A region of a parent object; shares the parent's image block.
class CPUDevMemorySubObject : public CPUDevMemoryObject
{
public:
    explicit CPUDevMemorySubObject(CPUDevMemoryObject* parent);
    /// Takes the backing store of the sub-object's own framework object.
    cl_dev_err_code Init(cl_mem_flags flags, const size_t* origin, const size_t* size,
                         IOCLDevRTMemObjectService* service);

protected:
    bool OwnsAuxiliaryBlock() const override { return false; }

private:
    [[maybe_unused]] CPUDevMemoryObject* m_pParent;
};

} // namespace Zemyx::OpenCL::CPUDevice
