/*
 * Implements the part of a memory object that does not depend on its kind: information queries,
 * flag checks, destructor callbacks and the bookkeeping of host mappings. Mapping creates or
 * reuses a record keyed by host address; an unmap may first look the record up and move one claim
 * to its invalidated count, then release that claim or undo the move. The device mapping is
 * dropped with the record's last claim. m_mappedRegionsLock guards the records, and m_mapCount
 * equals the sum of both counts over them. SyncMappedRegistration tells the context module when
 * the object gains its first record or loses its last.
 */
#include "MemoryObject.h"

#include "Context.h"
#include "ContextModule.h"
#include "FrameworkUserLogger.h"
#include "InfoAnswer.h"

#include <CL/cl_ext_zemyx.h>

#include <sstream>

namespace Zemyx::OpenCL::Framework
{

MemoryObject::MemoryObject(SharedPtr<Context> context)
    : OCLObject(context ? context->GetHandleRecord() : nullptr, "MemoryObject"),
      m_context(std::move(context))
{
}

// Frees callback records that are still queued without calling them; NotifyDestruction is what
// runs them, and it removes each one it has run.
MemoryObject::~MemoryObject()
{
    for (DtorCallback* callback : m_dtorCallbacks)
        delete callback;
}

cl_int MemoryObject::GetInfo(cl_int name, size_t valueSize, void* value,
                             size_t* sizeRet) const
{
    union
    {
        cl_uint u32;
        cl_mem_flags flags;
        size_t size;
        void* ptr;
    } answer{};
    // Single values are staged in the union, whose members share one address, so this pointer
    // suits them all and size says how many bytes count. CL_MEM_PROPERTIES redirects it to the
    // stored list instead.
    const void* source = &answer;
    size_t size = 0;

    switch (name)
    {
    case CL_MEM_TYPE:
        answer.u32 = m_objectType;
        size = sizeof(cl_uint);
        break;
    case CL_MEM_FLAGS:
        answer.flags = m_flags;
        size = sizeof(cl_mem_flags);
        break;
    case CL_MEM_SIZE:
        answer.size = m_size;
        size = sizeof(size_t);
        break;
    case CL_MEM_HOST_PTR:
        answer.ptr = m_hostPtr;
        size = sizeof(void*);
        break;
    case CL_MEM_MAP_COUNT:
        // Relaxed order is enough for a snapshot: the number may be out of date as soon as it is
        // returned, and no other data is read on the strength of it.
        answer.u32 = static_cast<cl_uint>(m_mapCount.load(std::memory_order_relaxed));
        size = sizeof(cl_uint);
        break;
    case CL_MEM_REFERENCE_COUNT:
        answer.u32 = static_cast<cl_uint>(GetApiRefCount());
        size = sizeof(cl_uint);
        break;
    case CL_MEM_CONTEXT:
        answer.ptr = m_context ? static_cast<void*>(m_context->GetHandle()) : nullptr;
        size = sizeof(void*);
        break;
    case CL_MEM_ASSOCIATED_MEMOBJECT:
        answer.ptr = m_parent ? static_cast<void*>(m_parent->GetHandle()) : nullptr;
        size = sizeof(void*);
        break;
    case CL_MEM_OFFSET:
        answer.size = m_parentOffset[0];
        size = sizeof(size_t);
        break;
    case CL_MEM_USES_SVM_POINTER:
        answer.u32 = (m_context && m_hostPtr && m_context->IsSVMPointer(m_hostPtr)) ? 1 : 0;
        size = sizeof(cl_uint);
        break;
    case CL_MEM_PROPERTIES:
        source = m_properties.data();
        // Without stored properties the size is 0, so the query reports an empty answer rather
        // than an error.
        size = m_properties.size() * sizeof(cl_mem_properties);
        break;
    case CL_MEM_ALLOC_BASE_PTR_ZEMYX:
        answer.ptr = m_dataPtr;
        size = sizeof(void*);
        break;
    default:
        return CL_INVALID_VALUE;
    }

    return AnswerInfoValue(source, size, valueSize, value, sizeRet);
}

cl_int MemoryObject::GetImageInfo(cl_image_info, size_t, void*, size_t*) const
{
    return CL_INVALID_MEM_OBJECT;
}

// Only explicit conflicts are refused, so a child that names no access flags passes these checks.
// Under a CL_MEM_READ_ONLY parent, child flags of 0 succeed while CL_MEM_READ_WRITE gives
// CL_INVALID_VALUE.
cl_int MemoryObject::ValidateChildFlags(cl_mem_flags child) const
{
    if ((m_flags & CL_MEM_READ_ONLY) && (child & (CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY)))
        return CL_INVALID_VALUE;
    if ((m_flags & CL_MEM_WRITE_ONLY) && (child & (CL_MEM_READ_WRITE | CL_MEM_READ_ONLY)))
        return CL_INVALID_VALUE;
    if ((m_flags & CL_MEM_HOST_NO_ACCESS) &&
        (child & (CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_READ_ONLY)))
        return CL_INVALID_VALUE;
    if ((m_flags & CL_MEM_HOST_WRITE_ONLY) && (child & CL_MEM_HOST_READ_ONLY))
        return CL_INVALID_VALUE;
    if ((m_flags & CL_MEM_HOST_READ_ONLY) && (child & CL_MEM_HOST_WRITE_ONLY))
        return CL_INVALID_VALUE;
    // Host pointer flags describe where storage comes from, and a child has no storage of its own
    // to place.
    if (child & (CL_MEM_USE_HOST_PTR | CL_MEM_ALLOC_HOST_PTR | CL_MEM_COPY_HOST_PTR))
        return CL_INVALID_VALUE;
    return CL_SUCCESS;
}

bool MemoryObject::MapFlagsWellFormed(cl_map_flags mapFlags)
{
    constexpr cl_map_flags known = CL_MAP_READ | CL_MAP_WRITE | CL_MAP_WRITE_INVALIDATE_REGION;
    // Invalidation cannot be combined with read or write: CL_MAP_READ | CL_MAP_WRITE passes,
    // CL_MAP_WRITE | CL_MAP_WRITE_INVALIDATE_REGION does not. Flags of 0 pass too.
    return (mapFlags & ~known) == 0 && ((mapFlags & CL_MAP_WRITE_INVALIDATE_REGION) == 0 ||
                                        (mapFlags & (CL_MAP_READ | CL_MAP_WRITE)) == 0);
}

cl_int MemoryObject::ValidateMapFlags(cl_map_flags mapFlags) const
{
    // Malformed flags give CL_INVALID_VALUE before the object is considered; well-formed flags
    // that its host access forbids give CL_INVALID_OPERATION. Invalidation counts as writing.
    if (!MapFlagsWellFormed(mapFlags))
        return CL_INVALID_VALUE;
    if ((mapFlags & CL_MAP_READ) && (m_flags & (CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_NO_ACCESS)))
        return CL_INVALID_OPERATION;
    if ((mapFlags & (CL_MAP_WRITE | CL_MAP_WRITE_INVALIDATE_REGION)) &&
        (m_flags & (CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS)))
        return CL_INVALID_OPERATION;
    return CL_SUCCESS;
}

cl_int MemoryObject::registerDtorNotifierCallback(void(CL_CALLBACK* fn)(cl_mem, void*),
                                                  void* userData)
{
    if (!fn)
        return CL_INVALID_VALUE;
    // Allocated before the lock is taken, which keeps the locked section down to the append.
    auto* record = new DtorCallback{fn, userData};
    std::lock_guard<std::recursive_mutex> lock(m_dtorCallbacksLock);
    m_dtorCallbacks.push_back(record);
    return CL_SUCCESS;
}

void MemoryObject::NotifyDestruction()
{
    // Runs while the object is destroyed: no other thread can register.
    while (!m_dtorCallbacks.empty())
    {
        // Taking records from the back runs the callbacks in reverse order of registration, as
        // OpenCL requires. With A registered before B, B runs first.
        DtorCallback* record = m_dtorCallbacks.back();
        Utils::FrameworkUserLogger* userLogger = Utils::FrameworkUserLogger::GetInstance();
        if (userLogger && userLogger->IsApiLoggingEnabled())
        {
            std::ostringstream line;
            line << "MemObjectDestructorCallback(" << static_cast<void*>(GetHandle()) << ", "
                 << record->userData << ")\n";
            userLogger->PrintStringInternal(line.str());
        }
        record->fn(GetHandle(), record->userData);
        m_dtorCallbacks.pop_back();
        delete record;
    }
}

bool MemoryObject::IsWholeObjectCovered(cl_uint dimCount, const size_t* origin,
                                        const size_t* region) const
{
    // The limit of 3 also keeps the loop below inside dims.
    if (dimCount != m_dimCount || dimCount > 3)
        return false;
    size_t dims[3] = {0, 0, 0};
    if (GetDimensionSizes(dims) != CL_SUCCESS)
        return false;
    for (cl_uint i = 0; i < dimCount; ++i)
        if (origin[i] != 0 || region[i] < dims[i])
            return false;
    return true;
}

void MemoryObject::SetProperties(std::vector<cl_mem_properties>& properties)
{
    // The swap hands the previous list back to the caller through the argument. An empty argument
    // leaves the stored properties as they were.
    if (!properties.empty())
        properties.swap(m_properties);
}

MapParamPerPtr* MemoryObject::FindReusableRecord(cl_map_flags flags, const size_t* origin,
                                                 const size_t* region)
{
    const cl_uint dims = m_dimCount < 3 ? m_dimCount : 3;
    for (auto& entry : m_mappedRegions)
    {
        MapParamPerPtr* record = entry.second;
        // A record whose remaining claims are all invalidated is on its way to being unmapped, so
        // a new mapping must not join it.
        if (!record || record->refCount == 0)
            continue;
        // Without dimensions there is no region to compare, so the first live record matches
        // whatever its flags.
        if (m_dimCount == 0)
            return record;
        if (record->params.flags != flags)
            continue;
        bool same = true;
        for (cl_uint i = 0; i < dims && same; ++i)
            same = record->params.origin[i] == origin[i] && record->params.region[i] == region[i];
        if (same)
            return record;
    }
    return nullptr;
}

void MemoryObject::StoreMapPitches(const MapParamPerPtr* record, size_t* rowPitchOut,
                                   size_t* slicePitchOut) const
{
    if (rowPitchOut)
        *rowPitchOut = record->params.pitch[0];
    // A one-dimensional array has no rows within a slice, so the distance between its slices is
    // held in the first pitch.
    if (slicePitchOut)
        *slicePitchOut = m_objectType == CL_MEM_OBJECT_IMAGE1D_ARRAY ? record->params.pitch[0]
                                                                     : record->params.pitch[1];
}

void MemoryObject::FreeRecord(MapParamPerPtr* record)
{
    // Dropping this reference may release the last hold on the memory object, so callers that go
    // on using its members keep a reference of their own.
    record->memObj = SharedPtr<MemoryObject>();
    delete record;
}

void MemoryObject::SyncMappedRegistration()
{
    ContextModule* module = m_context ? m_context->GetContextModule() : nullptr;
    if (module == nullptr)
        return;
    // The registration lock is taken before the regions lock. Calling this with
    // m_mappedRegionsLock held would reverse that order and could deadlock with another thread.
    std::lock_guard<std::mutex> registration(m_mappedRegistrationLock);
    bool mapped;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mappedRegionsLock);
        // The state is read afresh instead of being passed in, because another thread may have
        // mapped or unmapped since the caller let go of the lock. If the two changes cancel out,
        // the comparison below finds nothing to report.
        mapped = !m_mappedRegions.empty();
    }
    if (mapped == m_registeredAsMapped)
        return;
    m_registeredAsMapped = mapped;
    if (mapped)
        module->RegisterMappedMemoryObject(this);
    else
        module->UnRegisterMappedMemoryObject(this);
}

cl_int MemoryObject::CreateMappedRegion(SharedPtr<FissionableDevice> device, cl_map_flags flags,
                                        const size_t* origin, const size_t* region,
                                        size_t* rowPitchOut, size_t* slicePitchOut,
                                        cl_dev_cmd_param_map** recordOut, void** hostPtrOut,
                                        ConstSharedPtr<FissionableDevice>* mappedDeviceOut)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mappedRegionsLock);
        const bool overwrite = (flags & CL_MAP_WRITE_INVALIDATE_REGION) &&
                               IsWholeObjectCovered(m_dimCount, origin, region);

        if (MapParamPerPtr* record = FindReusableRecord(flags, origin, region))
        {
            // Two equal mappings share one record with refCount 2 and add 2 to m_mapCount, so two
            // releases are needed before the device mapping goes away.
            ++record->refCount;
            m_mapCount.fetch_add(1);
            StoreMapPitches(record, rowPitchOut, slicePitchOut);
            // This changes something only for an object without dimensions, where records match
            // despite different flags; otherwise the flags are already equal.
            record->params.flags |= flags;
            record->wholeObjectOverwrite = record->wholeObjectOverwrite || overwrite;
            *recordOut = &record->params;
            // The key the record was inserted under is the address the caller
            // received the first time.
            for (auto& entry : m_mappedRegions)
                if (entry.second == record)
                {
                    *hostPtrOut = entry.first;
                    break;
                }
            if (mappedDeviceOut)
                *mappedDeviceOut = m_mappedDevice;
            // No registration update is needed here, since a reused record means the map was not
            // empty before.
            return CL_SUCCESS;
        }

        auto* record = new MapParamPerPtr{};
        // The record holds a counted reference, so the object outlives its mappings even if the
        // application releases it first.
        record->memObj = SharedPtr<MemoryObject>(this);
        record->params.flags = flags;
        record->params.dim_count = m_dimCount;
        for (cl_uint i = 0; i < m_dimCount && i < 3; ++i)
        {
            record->params.origin[i] = origin[i];
            record->params.region[i] = region[i];
        }
        record->wholeObjectOverwrite = overwrite;

        // The first mapping fixes the device, and later ones use it whatever device the caller
        // passes, until m_mapCount is back to 0.
        SharedPtr<FissionableDevice> mapDevice = m_mappedDevice ? m_mappedDevice : device;
        void* hostPtr = nullptr;
        const cl_int result = MemObjCreateDevMappedRegion(mapDevice, &record->params, &hostPtr);
        // At this point the record is in no container and no count has changed, so freeing it
        // undoes everything.
        if (result < 0)
        {
            FreeRecord(record);
            return result;
        }
        record->refCount = 1;
        StoreMapPitches(record, rowPitchOut, slicePitchOut);
        // Several records can share one host address, for example the same region mapped with
        // different flags, which is why lookups walk an equal_range.
        m_mappedRegions.emplace(hostPtr, record);
        m_mapCount.fetch_add(1);
        m_mappedDevice = mapDevice;
        *recordOut = &record->params;
        *hostPtrOut = hostPtr;
        if (mappedDeviceOut)
            *mappedDeviceOut = m_mappedDevice;
    }
    // Runs after the block above has released the regions lock, as the lock order requires.
    SyncMappedRegistration();
    return CL_SUCCESS;
}

cl_int MemoryObject::GetMappedRegionInfo(ConstSharedPtr<FissionableDevice>, void* hostPtr,
                                         cl_dev_cmd_param_map** recordOut,
                                         ConstSharedPtr<FissionableDevice>* mappedDeviceOut,
                                         bool* wholeObjectOverwriteOut, bool invalidate)
{
    std::lock_guard<std::recursive_mutex> lock(m_mappedRegionsLock);
    auto [first, last] = m_mappedRegions.equal_range(hostPtr);
    for (auto it = first; it != last; ++it)
    {
        MapParamPerPtr* record = it->second;
        // Records without a live claim are passed over, so an unmap cannot take a claim that an
        // earlier one has already moved.
        if (!record || record->refCount == 0)
            continue;
        *recordOut = &record->params;
        if (mappedDeviceOut)
            *mappedDeviceOut = m_mappedDevice;
        if (wholeObjectOverwriteOut)
            *wholeObjectOverwriteOut = record->wholeObjectOverwrite;
        // Moves one claim without touching m_mapCount: counts of 2 live and 0 invalidated become 1
        // and 1. The record stays until ReleaseMappedRegion settles both.
        if (invalidate)
        {
            --record->refCount;
            ++record->invalidatedCount;
        }
        return CL_SUCCESS;
    }
    return CL_INVALID_VALUE;
}

cl_int MemoryObject::UndoMappedRegionInvalidation(cl_dev_cmd_param_map* params)
{
    if (!params)
        return CL_INVALID_VALUE;
    std::lock_guard<std::recursive_mutex> lock(m_mappedRegionsLock);
    for (auto& entry : m_mappedRegions)
    {
        MapParamPerPtr* record = entry.second;
        // The address of the embedded params identifies the record, so callers must pass the
        // pointer they were given, not a copy.
        if (&record->params != params || record->invalidatedCount == 0)
            continue;
        ++record->refCount;
        --record->invalidatedCount;
        return CL_SUCCESS;
    }
    return CL_INVALID_VALUE;
}

cl_int MemoryObject::ReleaseMappedRegion(cl_dev_cmd_param_map* params, void* hostPtr,
                                         bool invalidated)
{
    if (!params)
        return CL_INVALID_VALUE;
    // Freed after the lock: the record may hold the last reference to this
    // object.
    SharedPtr<MemoryObject> keepAlive;
    std::unique_lock<std::recursive_mutex> lock(m_mappedRegionsLock);
    auto [first, last] = m_mappedRegions.equal_range(hostPtr);
    auto it = first;
    // Both the host address and the params pointer must match, because the address alone may
    // belong to several records.
    while (it != last && &it->second->params != params)
        ++it;
    if (it == last)
        return CL_INVALID_VALUE;
    MapParamPerPtr* record = it->second;
    // The caller says which kind of claim it gives up: true after a lookup that invalidated, false
    // for a live one. The counts are unsigned, so the zero check below prevents wrapping to a huge
    // value.
    uint64_t& count = invalidated ? record->invalidatedCount : record->refCount;
    if (count == 0)
        return CL_INVALID_VALUE;
    --count;
    m_mapCount.fetch_sub(1);
    // The device mapping stays while either count is nonzero. With 1 live and 1 invalidated claim,
    // the first release ends here and the second goes on.
    if (record->refCount != 0 || record->invalidatedCount != 0)
        return CL_SUCCESS;

    // The record is removed even if the device reports an error; that error is only passed on to
    // the caller.
    const cl_int result = MemObjReleaseDevMappedRegion(m_mappedDevice, params, hostPtr, false);
    // Copied before FreeRecord clears the record's reference, since the erase and the steps after
    // it still use this object's members.
    keepAlive = record->memObj;
    FreeRecord(record);
    m_mappedRegions.erase(it);
    // With no claims left, the next mapping may choose a different device.
    if (m_mapCount.load() == 0)
        m_mappedDevice = SharedPtr<FissionableDevice>();
    // Unlocked by hand because SyncMappedRegistration takes the registration lock first.
    lock.unlock();
    SyncMappedRegistration();
    return result;
}

void MemoryObject::ReleaseAllMappedRegions()
{
    std::vector<MapParamPerPtr*> records;
    // The records may hold the last references to this object; this one keeps it alive until they
    // are all freed.
    SharedPtr<MemoryObject> keepAlive(this);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mappedRegionsLock);
        if (m_mapCount.load() == 0)
            return;
        for (auto& entry : m_mappedRegions)
        {
            if (!entry.second)
                continue;
            // Each record is released once on the device, however many claims it has, and the
            // result is ignored so that one failure does not stop the rest.
            MemObjReleaseDevMappedRegion(m_mappedDevice, &entry.second->params, entry.first, true);
            records.push_back(entry.second);
        }
        m_mappedRegions.clear();
        m_mapCount.store(0);
    }
    // Freed outside the lock from the collected list, since the map has already been emptied and
    // no other call can find these records.
    for (MapParamPerPtr* record : records)
        FreeRecord(record);
}

} // namespace Zemyx::OpenCL::Framework
