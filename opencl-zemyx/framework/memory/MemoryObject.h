#pragma once

#include "Context.h"
#include "FissionableDevice.h"
#include "OCLObject.h"
#include "ocl_event.h"
#include "ReferenceCountedObject.h"
#include "SharedPtr.h"
#include "cl_device_api.h"
#include "ocl_entry_points.h"

#include <CL/cl.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

/// The API handle record of a memory object; the cl_mem given to applications
/// is the address of this record inside the object.
struct _cl_mem_int
{
    ocl_entry_points entryPoints;
    void* object;
};

namespace Zemyx::OpenCL::Framework
{

class MemoryObject;

/// One live host mapping. It begins with the device's map descriptor, which
/// the device memory object fills in and the map and unmap commands hand to
/// the device; the pointer given out as cl_dev_cmd_param_map* is the record.
struct MapParamPerPtr
{
    cl_dev_cmd_param_map params;
    /// Live map references to this record.
    uint64_t refCount;
    /// References claimed by unmap commands that have not completed.
    uint64_t invalidatedCount;
    /// A write-invalidate map of this record covers the whole object.
    bool wholeObjectOverwrite;
    /// Keeps the object alive while the mapping lives.
    SharedPtr<MemoryObject> memObj;
};

/// The base of every framework memory object: the info query, destructor
/// callbacks, flag checks and the mapped-region registry. Concrete storage,
/// data access and device hooks come from subclasses. Its parent handle is
/// its context's.
class MemoryObject : public OCLObject<_cl_mem_int, _cl_context_int>
{
public:
    enum MemObjUsage
    {
        MEMOBJ_READ_ONLY = 0,
        MEMOBJ_READ_WRITE = 1,
        MEMOBJ_WRITE_ENTIRE = 2,
    };

    explicit MemoryObject(SharedPtr<Context> context);
    ~MemoryObject() override;

    cl_int GetInfo(cl_int name, size_t valueSize, void* value, size_t* sizeRet) const override;

    virtual cl_int GetImageInfo(cl_image_info name, size_t valueSize, void* value,
                                size_t* sizeRet) const;
    virtual cl_int Initialize(cl_mem_flags flags, const cl_image_format* format, cl_uint dimCount,
                              const size_t* dims, const size_t* pitches, void* hostPtr,
                              cl_uint creationFlags, size_t forcedAlignment) = 0;
    virtual cl_int UpdateHostPtr(cl_mem_flags flags, void* hostPtr) = 0;
    /// Makes the data valid on `device`; `grantedUsage` is what the caller
    /// passes to the matching UnLockOnDevice, `event` an event to wait for.
    virtual cl_int LockOnDevice(SharedPtr<FissionableDevice> device, MemObjUsage usage,
                                MemObjUsage* grantedUsage, SharedPtr<OclEvent>& event) = 0;
    virtual cl_int UnLockOnDevice(SharedPtr<FissionableDevice> device, MemObjUsage usage) = 0;
    virtual cl_int ValidateChildFlags(cl_mem_flags childFlags) const;
    virtual cl_int ReadData(void* dst, const size_t* origin, const size_t* region, size_t rowPitch,
                            size_t slicePitch) = 0;
    virtual cl_int WriteData(const void* src, const size_t* origin, const size_t* region,
                             size_t rowPitch, size_t slicePitch) = 0;
    virtual cl_int GetDimensionSizes(size_t* dims) const = 0;
    virtual size_t GetRowPitchSize() const = 0;
    virtual size_t GetSlicePitchSize() const = 0;
    virtual size_t GetPixelSize() const = 0;
    virtual cl_int GetLayout(size_t* dims, size_t* rowPitch, size_t* slicePitch) const = 0;
    virtual cl_int CheckBounds(const size_t* origin, const size_t* region) const = 0;
    virtual cl_int CheckBoundsRect(const size_t* origin, const size_t* region, size_t rowPitch,
                                   size_t slicePitch) const = 0;
    virtual void* GetBackingStoreData(const size_t* origin) const = 0;
    virtual cl_int CreateDeviceResource(SharedPtr<FissionableDevice> device) = 0;
    virtual cl_int GetDeviceDescriptor(SharedPtr<FissionableDevice> device,
                                       IOCLDevMemoryObject** devObject,
                                       SharedPtr<OclEvent>* event) = 0;
    virtual cl_int UpdateDeviceDescriptor(SharedPtr<FissionableDevice> device,
                                          IOCLDevMemoryObject** devObject) = 0;

    /// Creates a mapping of the region, or reuses a live one with the same
    /// region and flags. All live mappings of one object are on one device.
    cl_int CreateMappedRegion(SharedPtr<FissionableDevice> device, cl_map_flags flags,
                              const size_t* origin, const size_t* region, size_t* rowPitchOut,
                              size_t* slicePitchOut, cl_dev_cmd_param_map** recordOut,
                              void** hostPtrOut, ConstSharedPtr<FissionableDevice>* mappedDeviceOut);
    /// Finds the first live record mapped at hostPtr; with `invalidate` one
    /// reference moves to the record's invalidated count.
    cl_int GetMappedRegionInfo(ConstSharedPtr<FissionableDevice> device, void* hostPtr,
                               cl_dev_cmd_param_map** recordOut,
                               ConstSharedPtr<FissionableDevice>* mappedDeviceOut,
                               bool* wholeObjectOverwriteOut, bool invalidate);
    /// Drops one reference (an invalidated one when `invalidated`); the last
    /// reference releases the device mapping and frees the record.
    cl_int ReleaseMappedRegion(cl_dev_cmd_param_map* record, void* hostPtr, bool invalidated);
    void ReleaseAllMappedRegions();
    cl_int UndoMappedRegionInvalidation(cl_dev_cmd_param_map* record);

    virtual bool IsSynchDataWithHostRequired(cl_dev_cmd_param_map* record, void* hostPtr) const = 0;
    virtual cl_int SynchDataToHost(cl_dev_cmd_param_map* record, void* hostPtr) = 0;
    virtual cl_int SynchDataFromHost(cl_dev_cmd_param_map* record, void* hostPtr) = 0;
    virtual cl_int CreateSubBuffer(cl_mem_flags flags, cl_uint createType, const void* createInfo,
                                   SharedPtr<MemoryObject>* out, bool checkAlignment) = 0;
    virtual bool IsSupportedByDevice(SharedPtr<FissionableDevice> device) const = 0;
    virtual cl_int MemObjCreateDevMappedRegion(SharedPtr<FissionableDevice> device,
                                               cl_dev_cmd_param_map* record, void** hostPtr) = 0;
    virtual cl_int MemObjReleaseDevMappedRegion(SharedPtr<FissionableDevice> device,
                                                cl_dev_cmd_param_map* record, void* hostPtr,
                                                bool unmap) = 0;

    /// Registers a destructor callback; they run last-registered first.
    cl_int registerDtorNotifierCallback(void(CL_CALLBACK* fn)(cl_mem, void*), void* userData);
    void NotifyDestruction();
    bool IsWholeObjectCovered(cl_uint dimCount, const size_t* origin, const size_t* region) const;
    cl_int ValidateMapFlags(cl_map_flags mapFlags) const;
    /// Only known bits, and an invalidating map that neither reads nor writes.
    static bool MapFlagsWellFormed(cl_map_flags mapFlags);
    /// Takes the list (ending in its 0) when it is not empty; the caller's
    /// vector receives the previous one.
    void SetProperties(std::vector<cl_mem_properties>& properties);

    cl_mem GetHandle() const { return reinterpret_cast<cl_mem>(GetHandleRecord()); }
    /// The object behind a handle a map has found; never for unchecked handles.
    static MemoryObject* FromHandle(cl_mem handle)
    {
        return static_cast<MemoryObject*>(
            FromHandleRecord(reinterpret_cast<const _cl_mem_int*>(handle)));
    }
    const SharedPtr<Context>& GetContext() const { return m_context; }
    cl_mem_object_type GetType() const { return m_objectType; }
    bool IsImage() const
    {
        return m_objectType >= CL_MEM_OBJECT_IMAGE2D && m_objectType <= CL_MEM_OBJECT_IMAGE1D_BUFFER;
    }
    cl_mem_flags GetFlags() const { return m_flags; }
    size_t GetSize() const { return m_size; }
    cl_uint GetNumDimensions() const { return m_dimCount; }
    cl_uint GetMapCount() const { return static_cast<cl_uint>(m_mapCount.load()); }
    /// The buffer a sub-buffer lies in, and where; null and 0 otherwise.
    const SharedPtr<MemoryObject>& GetParent() const { return m_parent; }
    /// Makes `parent` the object whose memory this one lies in (an image over
    /// a buffer or an image), held for this object's life. Only before the
    /// handle is handed out.
    void SetParent(SharedPtr<MemoryObject> parent) { m_parent = std::move(parent); }
    size_t GetParentOffset() const { return m_parentOffset[0]; }

protected:
    SharedPtr<Context> m_context;
    cl_mem_object_type m_objectType = 0;
    cl_mem_flags m_flags = 0;
    void* m_hostPtr = nullptr;
    std::atomic<IOCLDevBackingStore*> m_publishedStore{nullptr};
    cl_uint m_dimCount = 0;
    void* m_dataPtr = nullptr;
    SharedPtr<MemoryObject> m_parent;
    size_t m_parentOffset[3] = {0, 0, 0};

private:
    struct DtorCallback
    {
        void(CL_CALLBACK* fn)(cl_mem, void*);
        void* userData;
    };
    MapParamPerPtr* FindReusableRecord(cl_map_flags flags, const size_t* origin,
                                       const size_t* region);
    void StoreMapPitches(const MapParamPerPtr* record, size_t* rowPitchOut,
                         size_t* slicePitchOut) const;
    static void FreeRecord(MapParamPerPtr* record);
    /// Brings the context module's mapped-object registry in line with the
    /// mappings: the object is registered while at least one mapping lives.
    /// Called without m_mappedRegionsLock held, after every change that may
    /// create the first mapping or free the last.
    void SyncMappedRegistration();

    std::deque<DtorCallback*> m_dtorCallbacks;
    std::recursive_mutex m_dtorCallbacksLock;

protected:
    std::atomic<uint64_t> m_mapCount{0};
    /// Keyed by the host address the mapping returned; equal keys keep
    /// insertion order.
    std::multimap<void*, MapParamPerPtr*> m_mappedRegions;
    SharedPtr<FissionableDevice> m_mappedDevice;
    std::recursive_mutex m_mappedRegionsLock;
    size_t m_size = 0;
    /// Serialises SyncMappedRegistration, so the registry sees registrations
    /// and unregistrations in the order of the states they reflect. Lock
    /// order: this, then m_mappedRegionsLock, released before the context
    /// module's registry mutex is taken (shutdown takes that mutex, then
    /// m_mappedRegionsLock).
    std::mutex m_mappedRegistrationLock;
    /// The object is in the context module's registry; guarded by
    /// m_mappedRegistrationLock.
    bool m_registeredAsMapped = false;
    std::vector<cl_mem_properties> m_properties;
};

} // namespace Zemyx::OpenCL::Framework
