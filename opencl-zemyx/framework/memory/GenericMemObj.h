#pragma once

#include <atomic>

#include "GenericMemObjectBackingStore.h"
#include "MemoryObject.h"

#include <list>
#include <map>
#include <mutex>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

/// The memory object behind every buffer, image and pipe of a context: one
/// host backing store, one device memory object per sharing group, and a
/// descriptor per admitted device. Every device is in sharing group 0.
class GenericMemObject : public MemoryObject, public IOCLDevRTMemObjectService
{
public:
    struct DeviceDescriptor
    {
        SharedPtr<FissionableDevice> device;
        uint64_t groupId;
        /// Base-address alignment the device needs, in bytes.
        size_t alignment;
    };

    GenericMemObject(SharedPtr<Context> context, cl_mem_object_type type);
    ~GenericMemObject() override;

    const char* GetTypeName() const override { return "GenericMemObject"; }

    cl_int GetImageInfo(cl_image_info name, size_t valueSize, void* value,
                        size_t* sizeRet) const override;
    /// Admits the context's devices, creates and fills the backing store and
    /// creates the device object. A failure leaves partial state that the
    /// destructor releases.
    cl_int Initialize(cl_mem_flags flags, const cl_image_format* format, cl_uint dimCount,
                      const size_t* dims, const size_t* pitches, void* hostPtr,
                      cl_uint creationFlags, size_t forcedAlignment) override;
    cl_int UpdateHostPtr(cl_mem_flags flags, void* hostPtr) override;
    /// With one sharing group there is nothing to move: no lock, no allocation.
    cl_int LockOnDevice(SharedPtr<FissionableDevice> device, MemObjUsage usage,
                        MemObjUsage* grantedUsage, SharedPtr<OclEvent>& event) override;
    cl_int UnLockOnDevice(SharedPtr<FissionableDevice> device, MemObjUsage usage) override;
    /// Copies out of the store; the caller checked the bounds. Host pitches in
    /// bytes; the first region entry in elements.
    cl_int ReadData(void* dst, const size_t* origin, const size_t* region, size_t rowPitch,
                    size_t slicePitch) override;
    cl_int WriteData(const void* src, const size_t* origin, const size_t* region, size_t rowPitch,
                     size_t slicePitch) override;
    cl_int GetDimensionSizes(size_t* dims) const override;
    size_t GetRowPitchSize() const override;
    size_t GetSlicePitchSize() const override;
    size_t GetPixelSize() const override;
    cl_int GetLayout(size_t* dims, size_t* rowPitch, size_t* slicePitch) const override;
    /// CL_INVALID_VALUE unless the region lies inside the object, compared
    /// without wrap-around.
    cl_int CheckBounds(const size_t* origin, const size_t* region) const override;
    /// CL_INVALID_VALUE unless every byte of the pitched rectangle lies inside
    /// the store; for a one-dimensional store the rectangle's rows and slices
    /// are laid out with the caller's pitches.
    cl_int CheckBoundsRect(const size_t* origin, const size_t* region, size_t rowPitch,
                           size_t slicePitch) const override;
    void* GetBackingStoreData(const size_t* origin) const override;
    cl_int CreateDeviceResource(SharedPtr<FissionableDevice> device) override;
    cl_int GetDeviceDescriptor(SharedPtr<FissionableDevice> device,
                               IOCLDevMemoryObject** devObject,
                               SharedPtr<OclEvent>* event) override;
    cl_int UpdateDeviceDescriptor(SharedPtr<FissionableDevice> device,
                                  IOCLDevMemoryObject** devObject) override;
    bool IsSynchDataWithHostRequired(cl_dev_cmd_param_map* record, void* hostPtr) const override;
    cl_int SynchDataToHost(cl_dev_cmd_param_map* record, void* hostPtr) override;
    cl_int SynchDataFromHost(cl_dev_cmd_param_map* record, void* hostPtr) override;
    /// Creates a sub-buffer over `createInfo` (a cl_buffer_region the caller
    /// checked against this buffer's size). With `checkAlignment` an origin
    /// that is not a multiple of the devices' base-address alignment gives
    /// CL_MISALIGNED_SUB_BUFFER_OFFSET. The sub-buffer keeps this object alive.
    cl_int CreateSubBuffer(cl_mem_flags flags, cl_uint createType, const void* createInfo,
                           SharedPtr<MemoryObject>* out, bool checkAlignment) override;
    bool IsSupportedByDevice(SharedPtr<FissionableDevice> device) const override { return true; }
    cl_int MemObjCreateDevMappedRegion(SharedPtr<FissionableDevice> device,
                                       cl_dev_cmd_param_map* record, void** hostPtr) override;
    cl_int MemObjReleaseDevMappedRegion(SharedPtr<FissionableDevice> device,
                                        cl_dev_cmd_param_map* record, void* hostPtr,
                                        bool unmap) override;

    // IOCLDevRTMemObjectService
    cl_dev_err_code GetBackingStore(cl_dev_bs_flags flags, IOCLDevBackingStore** store) override;
    cl_dev_err_code GetBackingStore(cl_dev_bs_flags flags, const IOCLDevBackingStore** store) const;
    size_t GetDeviceAgentListSize() const { return m_vDeviceAgents.size(); }
    IOCLDeviceAgent* const* GetDeviceAgentList() const { return m_vDeviceAgents.data(); }
    cl_mem_object_type GetMemObjectType() const override { return m_objectType; }
    /// A device's asynchronous backing-store update ended.
    void BackingStoreUpdateFinished(void* handle, cl_dev_err_code error);

    DeviceDescriptor* get_device(const FissionableDevice* device) const;
    virtual cl_int create_device_object(cl_mem_flags flags,
                                        const SharedPtr<FissionableDevice>& device,
                                        GenericMemObjectBackingStore* store,
                                        IOCLDevMemoryObject** out);

    /// The object's own store (layout queries); null before Initialize.
    GenericMemObjectBackingStore* GetOwnBackingStore() const { return m_pBackingStore; }

protected:
    enum GroupState : uint32_t
    {
        GROUP_DATA_INVALID = 0,
        GROUP_DATA_COPYING = 2,
        GROUP_DATA_VALID = 3,
    };

    struct sharing_group
    {
        std::list<DeviceDescriptor*> devices;
        /// Set once under m_mtxDataSharing; read without it once set.
        std::atomic<IOCLDevMemoryObject*> devObject{nullptr};
        uint32_t lockCount = 0;
        uint32_t writeLockCount = 0;
        uint32_t state = GROUP_DATA_INVALID;
        /// 1 (the group count) means no group.
        uint32_t copySource = 1;
        uint32_t copyReaders = 0;
        bool invalidatePending = false;
    };

    static constexpr uint32_t kGroupCount = 1;

    /// Makes this object a window of `size` bytes at `origin` into `parent`:
    /// a store inside the parent's store, the parent's devices that accept
    /// the origin, and device objects that are sub-objects of the parent's.
    /// A failure leaves partial state that the destructor releases.
    cl_int InitializeSubObject(cl_mem_flags flags, GenericMemObject* parent, const size_t* origin,
                               const size_t* size, bool checkAlignment);
    void data_sharing_set_init_state(bool valid);
    /// The application's memory behind `origin` (the object's start when
    /// null); a sub-buffer's store already records the parent's shifted by
    /// the sub-buffer's origin. Null when the application gave none.
    void* UserHostMapPointer(const size_t* origin);
    void ReleaseDeviceObjects();

    uint32_t m_uiGroupsWithDeviceObject = 0;
    sharing_group m_sharingGroups[kGroupCount];
    std::vector<IOCLDeviceAgent*> m_vDeviceAgents;
    std::list<DeviceDescriptor> m_lDeviceDescriptors;
    std::map<const FissionableDevice*, DeviceDescriptor*> m_mapDeviceDescriptors;
    GenericMemObjectBackingStore* m_pBackingStore = nullptr;
    uint32_t m_uiDataSharingState = 0;
    uint32_t m_uiActiveGroups = 0;
    uint32_t m_uiWriterGroups = 0;
    uint32_t m_uiLastWriterGroup = 1;
    bool m_bContentDefined = false;
    mutable std::mutex m_mtxDataSharing;
};

} // namespace Zemyx::OpenCL::Framework
