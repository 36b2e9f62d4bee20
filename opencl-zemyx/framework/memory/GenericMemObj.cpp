/*
 * Backs OpenCL buffers, images and pipes with one host store shared by the admitted devices of a
 * context. Initialize or InitializeSubObject builds the store, publishes it through
 * m_publishedStore, then creates the device object, which reaches the store through
 * GetBackingStore. Reads, writes and mapping copies address host memory through the published
 * store, and take offsets, pitches and element size from the object's own store. ReadData and
 * WriteData do no range checks, so CheckBounds or CheckBoundsRect has to run first. Sharing state
 * lives in group 0, and m_mtxDataSharing guards late device-object creation and the end of
 * asynchronous updates.
 */
#include "GenericMemObj.h"

#include "CheckedArithmetic.h"
#include "ClUtils.h"
#include "Context.h"
#include "GenericMemObjectSubBuffer.h"
#include "InfoAnswer.h"

#include <CL/cl_ext_zemyx.h>

#include <algorithm>
#include <cstring>

namespace Zemyx::OpenCL::Framework
{

namespace
{

/// cl_dev_alloc_prop as this object reads it: the leading 64 bits must be 0;
/// the bytes of the trailing 32-bit word are, in order, image support, a raw
/// allocator is needed, DMA-safe storage is required.
struct AllocProperties
{
    bool leadingWordsZero;
    // The hard requirement of the device. It is copied into the device's descriptor, where
    // InitializeSubObject tests sub-buffer offsets against it.
    size_t alignment;
    // A wish rather than a requirement: it only raises the alignment of the host allocation, and a
    // forced alignment replaces it.
    size_t preferredAlignment;
    // Applied to buffers and pipes only; images are admitted by imageSupport instead.
    size_t maxAllocSize;
    bool imageSupport;
    bool needsRawAllocator;
    bool dmaSafe;
};

// The flag word is copied out byte by byte because it carries three separate answers; testing it
// as one value would merge them. Bytes 1, 0, 1 mean images are supported, no raw allocator is
// needed and DMA-safe storage is required.
AllocProperties ReadAllocProperties(const cl_dev_alloc_prop& prop)
{
    unsigned char flags[sizeof(prop.imagesSupported)];
    std::memcpy(flags, &prop.imagesSupported, sizeof(flags));
    return {prop.memObjType == 0, prop.alignment,  prop.preferred_alignment, prop.maxAllocSize,
            flags[0] != 0,        flags[1] != 0,   flags[2] != 0};
}

// Pipes follow the buffer rules: Initialize checks them against the allocation limit rather than
// image support, and GetImageInfo refuses them.
bool IsBufferLike(cl_mem_object_type type)
{
    return type == CL_MEM_OBJECT_BUFFER || type == CL_MEM_OBJECT_PIPE;
}

} // namespace

GenericMemObject::GenericMemObject(SharedPtr<Context> context, cl_mem_object_type type)
    : MemoryObject(std::move(context))
{
    m_objectType = type;
}

// Device objects go first because they were created over the store. The published pointer and
// m_pBackingStore then each give back one pendency. When Initialize stops at an invalid layout,
// nothing has been published yet, so only the second one is given back.
GenericMemObject::~GenericMemObject()
{
    ReleaseDeviceObjects();
    if (IOCLDevBackingStore* published = m_publishedStore.exchange(nullptr))
        published->RemovePendency();
    if (m_pBackingStore)
    {
        m_pBackingStore->RemovePendency();
        m_pBackingStore = nullptr;
    }
    NotifyDestruction();
}

// Can be called repeatedly: the counter ends a second call early, and the exchange takes the
// pointer out so that it is released once. The counter must therefore be raised whenever a device
// object is stored, or the object would never be released here.
void GenericMemObject::ReleaseDeviceObjects()
{
    if (m_uiGroupsWithDeviceObject == 0)
        return;
    if (IOCLDevMemoryObject* devObject = m_sharingGroups[0].devObject.exchange(nullptr))
        devObject->clDevMemObjRelease();
    m_uiGroupsWithDeviceObject = 0;
}

// The order matters: devices are admitted first because their alignment, DMA and allocator needs
// shape the store; the store is published before the device object is created, since the device
// asks this object for it; the sharing state is set last because it depends on the device object.
cl_int GenericMemObject::Initialize(cl_mem_flags flags, const cl_image_format* format,
                                    cl_uint dimCount, const size_t* dims, const size_t* pitches,
                                    void* hostPtr, cl_uint creationFlags, size_t forcedAlignment)
{
    // Zero flags become CL_MEM_READ_WRITE, and later comparisons, such as the one in
    // UpdateHostPtr, see that stored value.
    m_flags = flags ? flags : CL_MEM_READ_WRITE;
    m_dimCount = dimCount;
    if (dimCount < 1 || dimCount > 3 || !dims)
        return CL_INVALID_VALUE;

    cl_uint deviceCount = 0;
    SharedPtr<FissionableDevice>* devices = m_context->GetDevices(&deviceCount);
    const size_t elementSize = GenericMemObjectBackingStore::get_element_size(format);
    size_t totalSize = 0;
    if (!GenericMemObjectBackingStore::calculate_size(elementSize, dimCount, dims, pitches,
                                                      totalSize))
        return CL_INVALID_VALUE;

    // The store serves all admitted devices at once, so the loop gathers the largest alignments
    // and turns DMA on if one device needs it. Required alignments of 64 and 128 give 128.
    size_t alignment = 1;
    size_t allocAlignment = 1;
    bool dma = false;
    IOCLDevRawMemoryAllocator* rawAllocator = nullptr;
    cl_int lastError = CL_SUCCESS;
    for (cl_uint i = 0; i < deviceCount; ++i)
    {
        const SharedPtr<FissionableDevice>& device = devices[i];
        IOCLDeviceAgent* agent = device->GetDeviceAgent();
        cl_dev_alloc_prop raw{};
        // A device that cannot answer is skipped rather than failing the object. Its error is kept
        // and returned only if no device is admitted at all.
        if (!agent || CL_DEV_FAILED(agent->clDevGetMemoryAllocProperties(m_objectType, &raw)))
        {
            lastError = CL_OUT_OF_RESOURCES;
            continue;
        }
        const AllocProperties prop = ReadAllocProperties(raw);
        // Unlike the other checks, this one ends the whole initialization instead of skipping the
        // device.
        if (!prop.leadingWordsZero)
            return CL_INVALID_VALUE;
        if (IsBufferLike(m_objectType))
        {
            if (totalSize > prop.maxAllocSize)
            {
                lastError = CL_INVALID_BUFFER_SIZE;
                continue;
            }
        }
        else if (!prop.imageSupport)
        {
            lastError = CL_INVALID_OPERATION;
            continue;
        }
        alignment = std::max(alignment, prop.alignment);
        allocAlignment = std::max(allocAlignment, prop.preferredAlignment);
        dma = dma || prop.dmaSafe;
        if (prop.needsRawAllocator)
        {
            // The store takes a single raw allocator, so the first device that supplies one is
            // admitted and later devices that need their own are skipped.
            if (rawAllocator)
                continue;
            rawAllocator = agent->clDevGetRawMemoryAllocator();
            if (!rawAllocator)
                continue;
        }

        // The group list and the lookup map hold pointers to this element. That works because a
        // std::list never moves its elements when it grows; a vector here would leave those
        // pointers dangling.
        m_lDeviceDescriptors.push_back(DeviceDescriptor{device, 0, prop.alignment});
        DeviceDescriptor* descriptor = &m_lDeviceDescriptors.back();
        m_sharingGroups[0].devices.push_back(descriptor);
        m_mapDeviceDescriptors[device.GetPtr()] = descriptor;
        m_vDeviceAgents.push_back(agent);
    }
    // The forced value replaces the gathered preference even when it is smaller: preferences of 64
    // and 4096 with a forced 256 give 256. The required alignment is passed to the store
    // separately and is not affected.
    if (forcedAlignment != 0)
        allocAlignment = forcedAlignment;
    if (m_lDeviceDescriptors.empty())
        return lastError;

    m_pBackingStore = new GenericMemObjectBackingStore(
        m_flags, format, dimCount, dims, pitches, hostPtr, alignment, allocAlignment, dma,
        m_context->GetMemoryHeap(), creationFlags, rawAllocator);
    // The layout is checked before the store is published, so an invalid one is never visible
    // through GetBackingStore.
    if (!m_pBackingStore->HasValidLayout())
        return CL_INVALID_VALUE;
    m_pBackingStore->AddPendency();
    m_publishedStore.store(m_pBackingStore);

    if (!m_pBackingStore->AllocateData())
        return CL_OUT_OF_HOST_MEMORY;
    // A buffer over a unified-shared-memory allocation is that memory.
    if ((m_flags & CL_MEM_USM_ALLOCATION_ZEMYX) && (m_flags & CL_MEM_USE_HOST_PTR) &&
        m_pBackingStore->GetRawData() != hostPtr)
        return CL_OUT_OF_RESOURCES;
    m_hostPtr = m_pBackingStore->GetUserProvidedHostMapPtr();

    sharing_group& group = m_sharingGroups[0];
    // One device object serves the whole group, and it is created through the group's first
    // device.
    if (!group.devices.empty() && !group.devObject)
    {
        IOCLDevMemoryObject* devObject = nullptr;
        if (create_device_object(m_flags, group.devices.front()->device, m_pBackingStore,
                                 &devObject) != CL_SUCCESS)
        {
            ReleaseDeviceObjects();
            return CL_OUT_OF_RESOURCES;
        }
        ++m_uiGroupsWithDeviceObject;
        group.devObject = devObject;
    }

    // Must follow the creation of the device object, because the group's state is set only when
    // the group has one.
    data_sharing_set_init_state(m_pBackingStore->IsDataValid());
    m_dataPtr = m_publishedStore.load()->GetRawData();
    m_size = m_pBackingStore->GetRawDataSize();
    return CL_SUCCESS;
}

// Builds a window into the parent's memory instead of allocating. The new store is made from the
// parent's published store, so the parent must have been initialized successfully. Devices are
// taken from the parent's group and never from the context, so the window cannot gain a device the
// parent lacks.
cl_int GenericMemObject::InitializeSubObject(cl_mem_flags flags, GenericMemObject* parent,
                                             const size_t* origin, const size_t* size,
                                             bool checkAlignment)
{
    // Holding the parent keeps it alive as long as the window exists. GetImageInfo also reports
    // this parent for CL_IMAGE_BUFFER.
    m_parent = SharedPtr<MemoryObject>(parent);
    for (int i = 0; i < 3; ++i)
        m_parentOffset[i] = origin[i];
    m_flags = flags;

    const GenericMemObjectBackingStore& parentStore = *parent->m_pBackingStore;
    m_pBackingStore = new GenericMemObjectBackingStore(flags, parent->m_publishedStore.load(),
                                                       origin, size, parentStore);
    m_pBackingStore->AddPendency();
    m_publishedStore.store(m_pBackingStore);
    if (!m_pBackingStore->HasValidLayout())
        return CL_INVALID_VALUE;
    m_hostPtr = m_pBackingStore->GetUserProvidedHostMapPtr();
    m_dimCount = m_pBackingStore->GetDimCount();

    // Devices that cannot address the window's first byte are left out.
    const size_t offset = parentStore.GetRawDataOffset(origin);
    const sharing_group& parentGroup = parent->m_sharingGroups[0];
    for (const DeviceDescriptor* parentDescriptor : parentGroup.devices)
    {
        // With an offset of 192, a device that needs 64 stays (192 % 64 is 0) and one that needs
        // 128 is left out (192 % 128 is 64). An alignment of 0 means no requirement.
        if (m_objectType == CL_MEM_OBJECT_BUFFER && checkAlignment &&
            parentDescriptor->alignment != 0 && offset % parentDescriptor->alignment != 0)
            continue;
        // The descriptor is copied, so the window owns its own list. Pointers must go to the copy,
        // not to the parent's element.
        m_lDeviceDescriptors.push_back(*parentDescriptor);
        DeviceDescriptor* descriptor = &m_lDeviceDescriptors.back();
        m_sharingGroups[0].devices.push_back(descriptor);
        m_mapDeviceDescriptors[descriptor->device.GetPtr()] = descriptor;
        m_vDeviceAgents.push_back(descriptor->device->GetDeviceAgent());
    }

    if (!parentGroup.devices.empty())
    {
        sharing_group& group = m_sharingGroups[0];
        if (!group.devObject)
        {
            if (group.devices.empty())
                return CL_OUT_OF_RESOURCES;
            IOCLDevMemoryObject* devObject = nullptr;
            if (create_device_object(m_flags, group.devices.front()->device, m_pBackingStore,
                                     &devObject) != CL_SUCCESS)
            {
                ReleaseDeviceObjects();
                return CL_OUT_OF_RESOURCES;
            }
            group.devObject = devObject;
            ++m_uiGroupsWithDeviceObject;
        }
        uint32_t parentState = GROUP_DATA_INVALID;
        {
            // The parent's state is read under the parent's mutex because
            // BackingStoreUpdateFinished can change it at the same time from a device's
            // completion.
            std::lock_guard<std::mutex> lock(parent->m_mtxDataSharing);
            parentState = parentGroup.state;
        }
        // The window shares the parent's bytes, so its content counts as defined only when the
        // parent's does. A parent still in GROUP_DATA_COPYING leaves the window invalid.
        if (parentState == GROUP_DATA_VALID)
        {
            group.state = GROUP_DATA_VALID;
            m_bContentDefined = true;
            m_uiDataSharingState = 1;
        }
        else
            group.state = GROUP_DATA_INVALID;
    }
    if (m_lDeviceDescriptors.empty())
        return CL_MISALIGNED_SUB_BUFFER_OFFSET;

    m_dataPtr = m_publishedStore.load()->GetRawData();
    m_size = m_pBackingStore->GetRawDataSize();
    return CL_SUCCESS;
}

// The offset comes from the store's own layout, so the result names the same element in the
// application's memory as GetBackingStoreData does in the store.
void* GenericMemObject::UserHostMapPointer(const size_t* origin)
{
    char* userPtr = static_cast<char*>(m_pBackingStore->GetUserProvidedHostMapPtr());
    if (!userPtr)
        return nullptr;
    return origin ? userPtr + m_pBackingStore->GetRawDataOffset(origin) : userPtr;
}

// Runs during initialization without taking m_mtxDataSharing. With a single sharing group the
// device-object count stays below 2, so m_uiDataSharingState becomes 0 here whatever the argument.
void GenericMemObject::data_sharing_set_init_state(bool valid)
{
    m_uiDataSharingState = (m_uiGroupsWithDeviceObject >= 2 && valid) ? 1 : 0;
    m_bContentDefined = valid;
    if (m_sharingGroups[0].devObject)
        m_sharingGroups[0].state = valid ? GROUP_DATA_VALID : GROUP_DATA_INVALID;
}

// Passes this object as the service through which the device fetches the backing store, so the
// store must already be published. Format and dimensions come from the object's own store. Every
// device failure is reported as CL_OUT_OF_RESOURCES.
cl_int GenericMemObject::create_device_object(cl_mem_flags flags,
                                              const SharedPtr<FissionableDevice>& device,
                                              GenericMemObjectBackingStore* store,
                                              IOCLDevMemoryObject** out)
{
    IOCLDeviceAgent* agent = device->GetDeviceAgent();
    const cl_dev_err_code result = agent->clDevCreateMemoryObject(
        device->GetSubdeviceId(), flags, m_pBackingStore->GetFormat(),
        m_pBackingStore->GetDimCount(), m_pBackingStore->GetDimentions(),
        static_cast<IOCLDevRTMemObjectService*>(this), out);
    return CL_DEV_FAILED(result) ? CL_OUT_OF_RESOURCES : CL_SUCCESS;
}

// Returns null for a device that was not admitted; callers turn that into an error. The pointer
// refers to an element of m_lDeviceDescriptors and stays valid as long as this object.
GenericMemObject::DeviceDescriptor* GenericMemObject::get_device(
    const FissionableDevice* device) const
{
    auto it = m_mapDeviceDescriptors.find(device);
    return it == m_mapDeviceDescriptors.end() ? nullptr : it->second;
}

// Creates the group's device object on first use with double-checked locking. The release store
// pairs with the acquire load, so a thread that sees the pointer without the lock also sees the
// finished device object behind it.
cl_int GenericMemObject::CreateDeviceResource(SharedPtr<FissionableDevice> device)
{
    DeviceDescriptor* descriptor = get_device(device.GetPtr());
    if (!descriptor)
        return CL_INVALID_DEVICE;
    sharing_group& group = m_sharingGroups[descriptor->groupId];
    // Every launch with the object asks; only the first creates.
    if (group.devObject.load(std::memory_order_acquire) != nullptr)
        return CL_SUCCESS;
    std::lock_guard<std::mutex> lock(m_mtxDataSharing);
    // Asked again under the lock, because another thread may have created the object between the
    // first test and the locking; without this a second object would overwrite and leak the first.
    if (group.devObject.load(std::memory_order_relaxed) != nullptr)
        return CL_SUCCESS;
    if (group.devices.empty())
        return CL_INVALID_VALUE;
    IOCLDevMemoryObject* devObject = nullptr;
    const cl_int result =
        create_device_object(m_flags, group.devices.front()->device, m_pBackingStore, &devObject);
    // On failure the pointer stays null, so a later call tries again. The pointer is stored last,
    // after the counter that ReleaseDeviceObjects relies on.
    if (result == CL_SUCCESS)
    {
        ++m_uiGroupsWithDeviceObject;
        group.devObject.store(devObject, std::memory_order_release);
    }
    return result;
}

// A success can still hand back a null device object when none has been created for the group, so
// callers have to test the pointer as well as the result. The event argument is ignored.
cl_int GenericMemObject::GetDeviceDescriptor(SharedPtr<FissionableDevice> device,
                                             IOCLDevMemoryObject** devObject, SharedPtr<OclEvent>*)
{
    DeviceDescriptor* descriptor = get_device(device.GetPtr());
    if (!descriptor)
        return CL_INVALID_DEVICE;
    *devObject = m_sharingGroups[descriptor->groupId].devObject;
    return CL_SUCCESS;
}

cl_int GenericMemObject::UpdateDeviceDescriptor(SharedPtr<FissionableDevice>, IOCLDevMemoryObject**)
{
    return CL_INVALID_OPERATION;
}

// The flags must equal the stored ones exactly. Only m_hostPtr changes; the store keeps its own
// pointer, and that is the one UserHostMapPointer uses for mappings.
cl_int GenericMemObject::UpdateHostPtr(cl_mem_flags flags, void* hostPtr)
{
    if (flags != m_flags)
        return CL_INVALID_OPERATION;
    m_hostPtr = hostPtr;
    return CL_SUCCESS;
}

// An empty event on return means there is nothing to wait for, so an event passed in by the caller
// is cleared first. The requested usage is granted unchanged.
cl_int GenericMemObject::LockOnDevice(SharedPtr<FissionableDevice> device, MemObjUsage usage,
                                      MemObjUsage* grantedUsage, SharedPtr<OclEvent>& event)
{
    if (event)
        event = SharedPtr<OclEvent>();
    if (grantedUsage)
        *grantedUsage = usage;
    // Every device is in sharing group 0, so at most one group holds a device
    // object and its data is always current.
    if (m_uiGroupsWithDeviceObject < 2)
        return CL_SUCCESS;
    return get_device(device.GetPtr()) ? CL_SUCCESS : CL_INVALID_VALUE;
}

cl_int GenericMemObject::UnLockOnDevice(SharedPtr<FissionableDevice> device, MemObjUsage)
{
    if (m_uiGroupsWithDeviceObject < 2)
        return CL_SUCCESS;
    return get_device(device.GetPtr()) ? CL_SUCCESS : CL_INVALID_VALUE;
}

// Ends a pending copy. After an error nothing is touched, so a group in GROUP_DATA_COPYING stays
// there and is not taken for valid. Setting copySource to kGroupCount, one past the last group
// index, marks that no group is the source.
void GenericMemObject::BackingStoreUpdateFinished(void*, cl_dev_err_code error)
{
    if (error != 0)
        return;
    std::lock_guard<std::mutex> lock(m_mtxDataSharing);
    sharing_group& group = m_sharingGroups[0];
    if (group.state == GROUP_DATA_COPYING)
        group.state = GROUP_DATA_VALID;
    group.copySource = kGroupCount;
}

namespace
{
/// Copies a region between two pitched layouts; one dimension copies
/// region[0] elements straight.
void CopyRegion(cl_uint dimCount, const void* src, const size_t* srcPitch, void* dst,
                const size_t* dstPitch, const size_t* region, size_t elementSize)
{
    SMemCpyParams params{};
    params.uiDimCount = dimCount;
    params.pSrc = static_cast<const cl_char*>(src);
    params.vSrcPitch[0] = srcPitch[0];
    params.vSrcPitch[1] = srcPitch[1];
    params.pDst = static_cast<cl_char*>(dst);
    params.vDstPitch[0] = dstPitch[0];
    params.vDstPitch[1] = dstPitch[1];
    // Only the first extent is converted from elements to bytes; the other two count rows and
    // slices. A region of 16 elements of 4 bytes each copies 64 bytes per row.
    params.vRegion[0] = region[0] * elementSize;
    params.vRegion[1] = region[1];
    params.vRegion[2] = region[2];
    clCopyMemoryRegion(&params);
}
} // namespace

// The source side uses the store's pitches and the destination side the caller's, so rows can be
// packed differently on each side. The host pitches go to the copy as given, with no default for
// 0.
cl_int GenericMemObject::ReadData(void* dst, const size_t* origin, const size_t* region,
                                  size_t rowPitch, size_t slicePitch)
{
    const char* src = static_cast<const char*>(m_publishedStore.load()->GetRawData()) +
                      m_pBackingStore->GetRawDataOffset(origin);
    const size_t hostPitch[2] = {rowPitch, slicePitch};
    CopyRegion(m_pBackingStore->GetDimCount(), src, m_pBackingStore->GetPitch(), dst, hostPitch,
               region, m_pBackingStore->GetElementSize());
    return CL_SUCCESS;
}

// The mirror of ReadData: the caller's pitches describe the source and the store's pitches the
// destination. Neither the sharing state nor m_bContentDefined is changed.
cl_int GenericMemObject::WriteData(const void* src, const size_t* origin, const size_t* region,
                                   size_t rowPitch, size_t slicePitch)
{
    char* dst = static_cast<char*>(m_publishedStore.load()->GetRawData()) +
                m_pBackingStore->GetRawDataOffset(origin);
    const size_t hostPitch[2] = {rowPitch, slicePitch};
    CopyRegion(m_pBackingStore->GetDimCount(), src, hostPitch, dst, m_pBackingStore->GetPitch(),
               region, m_pBackingStore->GetElementSize());
    return CL_SUCCESS;
}

// Writes as many entries as the store has dimensions and leaves the rest of the caller's array
// untouched.
cl_int GenericMemObject::GetDimensionSizes(size_t* dims) const
{
    const size_t* storeDims = m_pBackingStore->GetDimentions();
    for (cl_uint i = 0; i < m_pBackingStore->GetDimCount(); ++i)
        dims[i] = storeDims[i];
    return CL_SUCCESS;
}

// These return the store's values as they are. GetImageInfo instead computes a pitch where the
// store has 0 and swaps the meaning for 1D arrays, so the two can differ.
size_t GenericMemObject::GetRowPitchSize() const { return m_pBackingStore->GetPitch()[0]; }
size_t GenericMemObject::GetSlicePitchSize() const { return m_pBackingStore->GetPitch()[1]; }
size_t GenericMemObject::GetPixelSize() const { return m_pBackingStore->GetElementSize(); }

cl_int GenericMemObject::GetLayout(size_t* dims, size_t* rowPitch, size_t* slicePitch) const
{
    if (dims)
        GetDimensionSizes(dims);
    if (rowPitch)
        *rowPitch = GetRowPitchSize();
    if (slicePitch)
        *slicePitch = GetSlicePitchSize();
    return CL_SUCCESS;
}

// The loop covers just the store's own dimensions; the switch then pins the unused coordinates of
// images. With a width of 100, origin 90 and region 10 fit, while region 11 does not.
cl_int GenericMemObject::CheckBounds(const size_t* origin, const size_t* region) const
{
    const size_t* dims = m_pBackingStore->GetDimentions();
    for (cl_uint i = 0; i < m_pBackingStore->GetDimCount(); ++i)
        if (!RangeFits(origin[i], region[i], dims[i]))
            return CL_INVALID_VALUE;
    // An unused coordinate must be origin 0 and region 1. A 1D array has its layers in the second
    // coordinate, so it follows the 2D rule. Buffers and pipes get no such test, and their second
    // and third coordinates are ignored.
    switch (m_objectType)
    {
    case CL_MEM_OBJECT_IMAGE2D:
    case CL_MEM_OBJECT_IMAGE1D_ARRAY:
        if (origin[2] != 0 || region[2] != 1)
            return CL_INVALID_VALUE;
        break;
    case CL_MEM_OBJECT_IMAGE1D:
    case CL_MEM_OBJECT_IMAGE1D_BUFFER:
        if (origin[1] != 0 || origin[2] != 0 || region[1] != 1 || region[2] != 1)
            return CL_INVALID_VALUE;
        break;
    default:
        break;
    }
    return CL_SUCCESS;
}

// Computes the end offset of the rectangle step by step, with each multiplication and addition
// checked so that a huge origin or pitch is rejected instead of wrapping to a small value. For a
// two-dimensional store the third coordinate is not looked at here; CheckBounds pins it for 2D
// images and 1D arrays.
cl_int GenericMemObject::CheckBoundsRect(const size_t* origin, const size_t* region,
                                         size_t rowPitch, size_t slicePitch) const
{
    // The last byte touched is
    //   Σ origin[i]·P[i] + Σ (region[i] − 1)·P[i] + region[0]·P[0]
    // with P[0] the element size and P[1], P[2] the row and slice pitch. A
    // one-dimensional store holds the rectangle with the caller's pitches over
    // all three coordinates; an image spans its own dimension count.
    const size_t elementSize = m_pBackingStore->GetElementSize();
    const cl_uint storeDims = m_pBackingStore->GetDimCount();
    const cl_uint dims = storeDims == 1 ? 3 : storeDims;
    size_t rowBytes = 0;
    if (!CheckedMul(elementSize, region[0], rowBytes))
        return CL_INVALID_VALUE;
    // A zero pitch means tightly packed: the row pitch becomes the row's bytes, and the slice
    // pitch becomes the row pitch times the number of rows.
    size_t pitch[3] = {elementSize, rowPitch ? rowPitch : rowBytes, 0};
    if (slicePitch)
        pitch[2] = slicePitch;
    else if (!CheckedMul(pitch[1], region[1], pitch[2]))
        return CL_INVALID_VALUE;

    // Example with 1-byte elements, origin {8, 2, 0}, region {16, 4, 1} and row pitch 64: end
    // starts at 16, origin[0] makes it 24, two rows of origin make it 152, three further rows make
    // it 344, and the third coordinate adds nothing. The store needs at least 344 bytes.
    size_t end = rowBytes;
    if (!CheckedMulAdd(origin[0], elementSize, end, end))
        return CL_INVALID_VALUE;
    for (cl_uint i = 1; i < dims; ++i)
    {
        // An empty extent is checked as one row or slice: stricter, never wider.
        const size_t extraRows = region[i] == 0 ? 0 : region[i] - 1;
        if (!CheckedMulAdd(origin[i], pitch[i], end, end) ||
            !CheckedMulAdd(extraRows, pitch[i], end, end))
            return CL_INVALID_VALUE;
    }
    // The end is one past the last byte touched, so a rectangle that ends exactly at the store's
    // size is accepted.
    return end <= m_pBackingStore->GetRawDataSize() ? CL_SUCCESS : CL_INVALID_VALUE;
}

void* GenericMemObject::GetBackingStoreData(const size_t* origin) const
{
    char* data = static_cast<char*>(m_publishedStore.load()->GetRawData());
    return origin ? data + m_pBackingStore->GetRawDataOffset(origin) : data;
}

// Answers with values the application can use for addressing, not the store's raw ones. A null
// value with a non-null sizeRet is accepted, so a caller can ask for the size alone.
cl_int GenericMemObject::GetImageInfo(cl_image_info name, size_t valueSize, void* value,
                                      size_t* sizeRet) const
{
    if (!value && !sizeRet)
        return CL_INVALID_VALUE;
    if (IsBufferLike(m_objectType))
        return CL_INVALID_MEM_OBJECT;

    const size_t* dims = m_pBackingStore->GetDimentions();
    const size_t elementSize = m_pBackingStore->GetElementSize();
    size_t rowPitch = m_pBackingStore->GetPitch()[0];
    if (rowPitch == 0)
        rowPitch = elementSize * dims[0];
    size_t slicePitch = m_pBackingStore->GetPitch()[1];
    if (slicePitch == 0)
        slicePitch = rowPitch * dims[1];
    // A 1D array is stored as rows, one per layer: its layer stride is the
    // store's row pitch.
    if (m_objectType == CL_MEM_OBJECT_IMAGE1D_ARRAY)
    {
        // The order matters: the store's row pitch is saved as the layer stride before it is
        // overwritten. A 1D array 100 wide with 4-byte elements and a store row pitch of 512
        // reports a slice pitch of 512 and a row pitch of 400.
        slicePitch = rowPitch;
        rowPitch = elementSize * dims[0];
    }

    // The union's members share one start address, so a single copy from it serves each query as
    // long as size matches the member written. Size starts as sizeof(size_t), and the cases that
    // write another member must change it.
    union
    {
        cl_image_format format;
        size_t size;
        cl_mem mem;
        cl_uint u32;
    } answer{};
    size_t size = sizeof(size_t);
    switch (name)
    {
    case CL_IMAGE_FORMAT:
        answer.format = *m_pBackingStore->GetFormat();
        size = sizeof(cl_image_format);
        break;
    case CL_IMAGE_ELEMENT_SIZE:
        answer.size = elementSize;
        break;
    case CL_IMAGE_ROW_PITCH:
        answer.size = rowPitch;
        break;
    case CL_IMAGE_SLICE_PITCH:
        answer.size = (m_objectType == CL_MEM_OBJECT_IMAGE2D ||
                       m_objectType == CL_MEM_OBJECT_IMAGE1D ||
                       m_objectType == CL_MEM_OBJECT_IMAGE1D_BUFFER)
                          ? 0
                          : slicePitch;
        break;
    case CL_IMAGE_WIDTH:
        answer.size = dims[0];
        break;
    case CL_IMAGE_HEIGHT:
        answer.size = (m_objectType == CL_MEM_OBJECT_IMAGE1D ||
                       m_objectType == CL_MEM_OBJECT_IMAGE1D_ARRAY ||
                       m_objectType == CL_MEM_OBJECT_IMAGE1D_BUFFER)
                          ? 0
                          : dims[1];
        break;
    case CL_IMAGE_DEPTH:
        answer.size = m_objectType == CL_MEM_OBJECT_IMAGE3D ? dims[2] : 0;
        break;
    case CL_IMAGE_ARRAY_SIZE:
        // The layer count sits in the last dimension the store uses: the third for 2D arrays, the
        // second for 1D arrays. Other types report 0.
        answer.size = m_objectType == CL_MEM_OBJECT_IMAGE2D_ARRAY   ? dims[2]
                      : m_objectType == CL_MEM_OBJECT_IMAGE1D_ARRAY ? dims[1]
                                                                    : 0;
        break;
    case CL_IMAGE_BUFFER:
        answer.mem = m_parent ? m_parent->GetHandle() : nullptr;
        size = sizeof(cl_mem);
        break;
    case CL_IMAGE_NUM_MIP_LEVELS:
    case CL_IMAGE_NUM_SAMPLES:
        answer.u32 = 0;
        size = sizeof(cl_uint);
        break;
    default:
        return CL_INVALID_VALUE;
    }
    return AnswerInfoValue(&answer, size, valueSize, value, sizeRet);
}

// The pointers differ when MemObjCreateDevMappedRegion gave out the application's own memory and
// the device mapped a different address. Equal pointers mean the mapping already is the data, and
// no copy is needed.
bool GenericMemObject::IsSynchDataWithHostRequired(cl_dev_cmd_param_map* record,
                                                   void* hostPtr) const
{
    return hostPtr != record->ptr;
}

// Copies from the backing store, not from record->ptr, using the origin, region and pitches kept
// in the record. The record must therefore stay unchanged while the region is mapped.
cl_int GenericMemObject::SynchDataToHost(cl_dev_cmd_param_map* record, void* hostPtr)
{
    if (hostPtr == record->ptr)
        return CL_SUCCESS;
    return ReadData(hostPtr, record->origin, record->region, record->pitch[0], record->pitch[1]);
}

cl_int GenericMemObject::SynchDataFromHost(cl_dev_cmd_param_map* record, void* hostPtr)
{
    if (hostPtr == record->ptr)
        return CL_SUCCESS;
    return WriteData(hostPtr, record->origin, record->region, record->pitch[0], record->pitch[1]);
}

// Checks the window against this buffer, then lets InitializeSubObject build it. The type argument
// is ignored; createInfo is always read as a cl_buffer_region.
cl_int GenericMemObject::CreateSubBuffer(cl_mem_flags flags, cl_uint, const void* createInfo,
                                         SharedPtr<MemoryObject>* out, bool checkAlignment)
{
    const auto* region = static_cast<const cl_buffer_region*>(createInfo);
    if (!region || !out || m_objectType != CL_MEM_OBJECT_BUFFER)
        return CL_INVALID_VALUE;
    // The caller checked the region too; a window outside the storage must
    // never be built whoever calls.
    if (!RangeFits(region->origin, region->size, m_size))
        return CL_INVALID_VALUE;
    // With device objects in two or more sharing groups, sub-buffers would
    // have to be registered here and flushed back into this buffer when they
    // are released, and overlapping ones kept coherent; none of that exists.
    // Every device is in group 0, so this cannot happen; refuse rather than
    // hand out a sub-buffer whose data could go stale.
    if (m_uiGroupsWithDeviceObject >= 2)
        return CL_INVALID_OPERATION;

    const size_t origin[3] = {region->origin, 0, 0};
    const size_t size[3] = {region->size, 0, 0};
    // This tests the alignment of the whole store, while InitializeSubObject later tests each
    // device's own. With an alignment of 128, origin 192 is refused because 192 % 128 is 64, and
    // origin 256 passes.
    const size_t alignment = m_pBackingStore->GetAlignment();
    if (checkAlignment && alignment != 0 && origin[0] % alignment != 0)
        return CL_MISALIGNED_SUB_BUFFER_OFFSET;

    SharedPtr<GenericMemObjectSubBuffer> sub(
        new GenericMemObjectSubBuffer(m_context, m_objectType, this));
    // Zero flags inherit this buffer's flags.
    const cl_int result =
        sub->InitializeSubObject(flags ? flags : m_flags, this, origin, size, checkAlignment);
    // The caller's pointer is assigned only after success, so a failed call leaves it as it was.
    if (result < 0)
    {
        sub->Release();
        return result;
    }
    *out = sub;
    return CL_SUCCESS;
}

// The device records the mapping first, and the pointer for the application is chosen afterwards:
// its own memory if it supplied some, otherwise the address in the record. On failure hostPtr is
// not written.
cl_int GenericMemObject::MemObjCreateDevMappedRegion(SharedPtr<FissionableDevice> device,
                                                     cl_dev_cmd_param_map* record, void** hostPtr)
{
    IOCLDevMemoryObject* devObject = nullptr;
    const cl_int result = GetDeviceDescriptor(device, &devObject, nullptr);
    if (result != CL_SUCCESS)
        return result;
    if (!devObject || CL_DEV_FAILED(devObject->clDevMemObjCreateMappedRegion(record)))
        return CL_OUT_OF_RESOURCES;
    if (void* userPtr = UserHostMapPointer(record->origin))
        *hostPtr = userPtr;
    else
        *hostPtr = record->ptr;
    return CL_SUCCESS;
}

// The unmap flag chooses between unmapping together with the release and releasing the record
// alone. The host pointer is ignored, and no data is copied here; that is the job of
// SynchDataFromHost.
cl_int GenericMemObject::MemObjReleaseDevMappedRegion(SharedPtr<FissionableDevice> device,
                                                      cl_dev_cmd_param_map* record, void*,
                                                      bool unmap)
{
    IOCLDevMemoryObject* devObject = nullptr;
    const cl_int result = GetDeviceDescriptor(device, &devObject, nullptr);
    if (result != CL_SUCCESS)
        return result;
    if (!devObject)
        return CL_INVALID_VALUE;
    const cl_dev_err_code devResult = unmap
                                          ? devObject->clDevMemObjUnmapAndReleaseMappedRegion(record)
                                          : devObject->clDevMemObjReleaseMappedRegion(record);
    return CL_DEV_FAILED(devResult) ? CL_INVALID_VALUE : CL_SUCCESS;
}

// The flags are ignored and the call always succeeds, giving null while no store is published. No
// pendency is added for the caller, so one that keeps the pointer beyond this object's life must
// hold its own.
cl_dev_err_code GenericMemObject::GetBackingStore(cl_dev_bs_flags, IOCLDevBackingStore** store)
{
    *store = m_publishedStore.load();
    return CL_DEV_SUCCESS;
}

cl_dev_err_code GenericMemObject::GetBackingStore(cl_dev_bs_flags,
                                                  const IOCLDevBackingStore** store) const
{
    *store = m_publishedStore.load();
    return CL_DEV_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework
