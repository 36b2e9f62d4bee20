/*
 * Implements the commands that read, write, copy, fill, map and unmap memory objects. Constructors
 * record geometry, Init prepares device resources and host-side copies, Execute acquires the
 * objects in m_MemOclObjects and submits a parameter block, and CommandDone relinquishes them and
 * drops references. Writes may first pack the application's data into a staging buffer. A map that
 * needs its data on the host is followed by a postfix command, and an unmap that must send data
 * back is preceded by a prefix command; internal events chain these pairs, and atomic state
 * decides when a map's region and object are released.
 */
#include "memory_commands.h"

#include "AlignedMapping.h"
#include "CheckedArithmetic.h"
#include "ClUtils.h"
#include "TracingApi.h"
#include "ocl_command_queue_base.h"
#include "events_manager.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Zemyx::OpenCL::Framework
{

namespace
{
// A null source fills all three slots with the fallback, so optional origins become 0,0,0. The map
// constructor passes 1 for its region, because a zero extent would make the region empty.
void CopyTriple(size_t* to, const size_t* from, size_t fallback = 0)
{
    for (int i = 0; i < 3; ++i)
        to[i] = from != nullptr ? from[i] : fallback;
}

/// Staging buffers this large are mapped on their own, start on huge-page
/// boundaries and ask for huge pages: a fresh buffer's first touch then costs
/// a few faults instead of one per 4 KiB page, which cost several times the
/// copy itself. The advice is only advice; without huge pages the buffer
/// works as any other. Mapping them apart keeps the advice off memory the
/// allocator hands out again once the buffer is gone.
constexpr size_t kHugeStagingBytes = size_t(4) << 20;
// Serves both as the alignment of a large staging buffer and as the unit to which the advised
// length is rounded down.
constexpr size_t kHugePageBytes = size_t(2) << 20;

/// A staging buffer of `bytes` (at least 128-byte aligned), or null.
void* AllocateStaging(size_t bytes)
{
    // This size test must match the one in ReleaseStaging, because the two branches get memory
    // from different sources.
    if (bytes < kHugeStagingBytes)
    {
        void* buffer = nullptr;
        // posix_memalign reports failure by its return value, so the pointer is used only when
        // that is 0.
        return posix_memalign(&buffer, 128, bytes) == 0 ? buffer : nullptr;
    }
    const size_t page = Utils::SystemPageSize();
    // The larger of the two sizes keeps the alignment from falling below a system page.
    void* buffer = Utils::MapAlignedPages(bytes, std::max(kHugePageBytes, page), page);
    // Only whole huge pages are advised. For 5 MiB the division gives 2, so the first 4 MiB are
    // advised and the last 1 MiB keeps ordinary pages.
    if (buffer != nullptr)
        madvise(buffer, bytes / kHugePageBytes * kHugePageBytes, MADV_HUGEPAGE);
    return buffer;
}

/// Returns a buffer of AllocateStaging(bytes) (null is allowed).
void ReleaseStaging(void* buffer, size_t bytes)
{
    // Lets FreeStagingBuffer run any number of times, also for a command that never had a staging
    // buffer.
    if (buffer == nullptr)
        return;
    // The caller must pass the size it allocated with: a smaller value could send a mapped range
    // to free, and a larger one could try to unmap heap memory.
    if (bytes < kHugeStagingBytes)
    {
        std::free(buffer);
        return;
    }
    // The range is one mapping of whole pages: only a wrong length fails.
    [[maybe_unused]] const bool unmapped =
        Utils::UnmapAlignedPages(buffer, bytes, Utils::SystemPageSize());
    assert(unmapped && "the system refused to unmap a staging buffer");
}

/// The tracing task around the host copy of a map's postfix or an unmap's
/// prefix: named "<prefix> - <command name>", with the mapped region in bytes
/// as "Size W/H/D". Nothing happens while tracing is off.
class SyncDataTracingTask
{
public:
    // Leaves m_domain null unless the queue has profiling data, tracing is on, the domain is
    // enabled and both task entry points are present. Past that test a task is always begun, so
    // every later early return leaves one for the destructor to end.
    SyncDataTracingTask(const Command& command, const IOclCommandQueueBase* queue,
                        const char* what, const cl_dev_cmd_param_map* record)
    {
        const ocl_prof_data* prof = queue != nullptr ? queue->GetProfData() : nullptr;
        if (prof == nullptr || !prof->bUseTracingApi || prof->pDeviceDomain == nullptr ||
            static_cast<const __tvq_domain*>(prof->pDeviceDomain)->flags == 0 ||
            __tvq_task_begin == nullptr || __tvq_task_end == nullptr)
            return;
        m_domain = static_cast<const __tvq_domain*>(prof->pDeviceDomain);
        char name[64];
        const char* commandName = command.GetCommandName();
        // Names longer than 63 characters are cut to fit the buffer, and a command without a name
        // gives an empty second part.
        std::snprintf(name, sizeof(name), "%s - %s", what,
                      commandName != nullptr ? commandName : "");
        __tvq_string_handle* nameHandle = __tvq_string_handle_create_ptr__3_0 != nullptr
                                              ? __tvq_string_handle_create_ptr__3_0(name)
                                              : nullptr;
        __tvq_task_begin(m_domain, __tvq_id{}, __tvq_id{}, nameHandle);
        // The size is an optional extra: without the metadata entry point, a map record or a
        // device descriptor the task simply has none.
        if (__tvq_metadata_add == nullptr || record == nullptr || record->memObj == nullptr)
            return;
        _cl_mem_obj_descriptor* descriptor = nullptr;
        if (CL_DEV_FAILED(record->memObj->clDevMemObjGetDescriptor(CL_DEVICE_TYPE_CPU, 0,
                                                                    &descriptor)) ||
            descriptor == nullptr)
            return;
        // The sizes array has three entries, so the record's dimension count is capped before the
        // loop.
        const cl_uint dims = std::min<cl_uint>(record->dim_count, 3);
        uint64_t sizes[3] = {};
        for (cl_uint i = 0; i < dims; ++i)
            sizes[i] = record->region[i] * descriptor->uiElementSize;
        __tvq_metadata_add(m_domain, __tvq_id{}, static_cast<__tvq_string_handle*>(prof->pSizeHandle),
                           TVQ_METADATA_U64, dims, sizes);
    }
    ~SyncDataTracingTask()
    {
        if (m_domain != nullptr)
            __tvq_task_end(m_domain);
    }

private:
    // Doubles as the flag that a task was begun; null makes the destructor do nothing.
    const __tvq_domain* m_domain = nullptr;
};
} // namespace

// ---------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------

ReadMemObjCommand::ReadMemObjCommand(ocl_entry_points*, const SharedPtr<MemoryObject>& object,
                                     const size_t* origin, const size_t* region, size_t rowPitch,
                                     size_t slicePitch, void* hostPtr, const size_t* hostOrigin,
                                     size_t hostRowPitch, size_t hostSlicePitch,
                                     cl_command_type type)
    : m_pMemObj(object), m_rowPitch(rowPitch), m_slicePitch(slicePitch), m_hostPtr(hostPtr),
      m_hostRowPitch(hostRowPitch), m_hostSlicePitch(hostSlicePitch)
{
    m_commandType = type;
    CopyTriple(m_origin, origin);
    CopyTriple(m_region, region);
    CopyTriple(m_hostOrigin, hostOrigin);
    // For an image, a host pitch of 0 means tightly packed rows and slices. A region of 64 x 32
    // pixels of 4 bytes gives a row pitch of 256 and a slice pitch of 32 * 256 = 8192. The row
    // pitch must be settled first, as the slice pitch is computed from it. Buffers keep the
    // pitches they were given.
    if (object->GetType() != CL_MEM_OBJECT_BUFFER)
    {
        if (m_hostRowPitch == 0)
            m_hostRowPitch = m_region[0] * object->GetPixelSize();
        if (m_hostSlicePitch == 0)
            m_hostSlicePitch = m_region[1] * m_hostRowPitch;
    }
    AddToMemoryObjectArgList(m_MemOclObjects, object.GetPtr(), MemoryObject::MEMOBJ_READ_ONLY);
}

// Creates the object's resource on this command's device; Execute later asks for the descriptor.
cl_int ReadMemObjCommand::Init()
{
    cl_int result = m_pMemObj->CreateDeviceResource(m_pDevice);
    if (result < 0)
        return result;
    PROF_InitCommand();
    return CL_SUCCESS;
}

cl_int ReadMemObjCommand::Execute()
{
    m_MemOclObjects[0].requestedUsage = MemoryObject::MEMOBJ_READ_ONLY;
    cl_int result = GetMemObjectDescriptor(m_pMemObj, &m_rwParams.memObj);
    if (result < 0)
        return result;
    // Any answer but success, including a not-ready one, goes straight back, before anything has
    // been submitted.
    result = AcquireMemoryObjects(m_MemOclObjects);
    if (result != CL_SUCCESS)
        return result;
    // A rectangular read describes its box in three dimensions whatever the object itself reports;
    // the other reads follow the object's own count.
    m_rwParams.dim_count =
        m_commandType == CL_COMMAND_READ_BUFFER_RECT ? 3 : m_pMemObj->GetNumDimensions();
    CopyTriple(m_rwParams.origin, m_origin);
    CopyTriple(m_rwParams.region, m_region);
    m_rwParams.memobj_pitch[0] = m_rowPitch;
    m_rwParams.memobj_pitch[1] = m_slicePitch;
    m_rwParams.ptr = m_hostPtr;
    m_rwParams.pitch[0] = m_hostRowPitch;
    m_rwParams.pitch[1] = m_hostSlicePitch;
    CopyTriple(m_rwParams.ptr_origin, m_hostOrigin);
    return SubmitToDevice(CL_DEV_CMD_READ, &m_rwParams, sizeof(m_rwParams));
}

// The objects are relinquished while the list still names them. Only then is the list cleared and
// the reference dropped, so a finished command no longer keeps the memory object alive.
cl_int ReadMemObjCommand::CommandDone()
{
    RelinquishMemoryObjects(m_MemOclObjects);
    m_MemOclObjects.clear();
    m_pMemObj.Reset();
    return CL_SUCCESS;
}

// A command whose type is a marker reports 0 here, the other types report 1.
int ReadMemObjCommand::GetExecutionType() const
{
    return m_commandType == CL_COMMAND_MARKER ? 0 : 1;
}

ReadBufferCommand::ReadBufferCommand(ocl_entry_points* entryPoints,
                                     const SharedPtr<MemoryObject>& object, const size_t* origin,
                                     const size_t* region, void* hostPtr)
    : ReadMemObjCommand(entryPoints, object, origin, region, 0, 0, hostPtr, nullptr, 0, 0,
                        CL_COMMAND_READ_BUFFER)
{
}

ReadBufferRectCommand::ReadBufferRectCommand(ocl_entry_points* entryPoints,
                                             const SharedPtr<MemoryObject>& object,
                                             const size_t* bufferOrigin, const size_t* hostOrigin,
                                             const size_t* region, size_t bufferRowPitch,
                                             size_t bufferSlicePitch, size_t hostRowPitch,
                                             size_t hostSlicePitch, void* hostPtr)
    : ReadMemObjCommand(entryPoints, object, bufferOrigin, region, bufferRowPitch,
                        bufferSlicePitch, hostPtr, hostOrigin, hostRowPitch, hostSlicePitch,
                        CL_COMMAND_READ_BUFFER_RECT)
{
}

// The two pitches describe the application's memory, so they go into the base's host pitch
// parameters; the object's own pitches stay 0.
ReadImageCommand::ReadImageCommand(ocl_entry_points* entryPoints,
                                   const SharedPtr<MemoryObject>& object, const size_t* origin,
                                   const size_t* region, size_t rowPitch, size_t slicePitch,
                                   void* hostPtr)
    : ReadMemObjCommand(entryPoints, object, origin, region, 0, 0, hostPtr, nullptr, rowPitch,
                        slicePitch, CL_COMMAND_READ_IMAGE)
{
}

// ---------------------------------------------------------------------------
// Writes
// ---------------------------------------------------------------------------

WriteMemObjCommand::WriteMemObjCommand(ocl_entry_points*, bool staging,
                                       const SharedPtr<MemoryObject>& object,
                                       const size_t* origin, const size_t* region,
                                       size_t rowPitch, size_t slicePitch, const void* hostPtr,
                                       const size_t* hostOrigin, size_t hostRowPitch,
                                       size_t hostSlicePitch, cl_command_type type)
    : m_pMemObj(object), m_rowPitch(rowPitch), m_slicePitch(slicePitch), m_hostPtr(hostPtr),
      m_hostRowPitch(hostRowPitch), m_hostSlicePitch(hostSlicePitch), m_staging(staging ? 1 : 0)
{
    m_commandType = type;
    CopyTriple(m_origin, origin);
    CopyTriple(m_region, region);
    CopyTriple(m_hostOrigin, hostOrigin);
    // A buffer's region[0] is already in bytes, so it serves as the row pitch without a pixel
    // size. Images scale it: 100 x 20 pixels of 4 bytes give a row pitch of 400 and a slice pitch
    // of 8000.
    if (object->GetType() == CL_MEM_OBJECT_BUFFER)
    {
        if (m_hostRowPitch == 0)
            m_hostRowPitch = m_region[0];
        if (m_hostSlicePitch == 0)
            m_hostSlicePitch = m_region[0];
    }
    else
    {
        if (m_hostRowPitch == 0)
            m_hostRowPitch = m_region[0] * object->GetPixelSize();
        if (m_hostSlicePitch == 0)
            m_hostSlicePitch = m_region[1] * m_hostRowPitch;
    }
    // Read-write is the starting assumption, since a partial write must keep the rest of the
    // object. Init changes it when the write covers the whole object.
    AddToMemoryObjectArgList(m_MemOclObjects, object.GetPtr(), MemoryObject::MEMOBJ_READ_WRITE);
}

// The staging buffer and its size are left out on purpose: the source command owns that block and
// frees it, and sharing it would free it twice. A copy with staging set makes its own buffer in
// its own Init.
WriteMemObjCommand::WriteMemObjCommand(const WriteMemObjCommand& other)
    : MemoryCommand(other), m_rwParams(other.m_rwParams), m_pMemObj(other.m_pMemObj),
      m_rowPitch(other.m_rowPitch), m_slicePitch(other.m_slicePitch),
      m_hostPtr(other.m_hostPtr), m_hostRowPitch(other.m_hostRowPitch),
      m_hostSlicePitch(other.m_hostSlicePitch), m_staging(other.m_staging)
{
    CopyTriple(m_origin, other.m_origin);
    CopyTriple(m_region, other.m_region);
    CopyTriple(m_hostOrigin, other.m_hostOrigin);
}

WriteMemObjCommand::~WriteMemObjCommand() { FreeStagingBuffer(); }

// Clearing both members makes a second call harmless, which matters because the error paths,
// CommandDone and the destructor all come through here.
void WriteMemObjCommand::FreeStagingBuffer()
{
    ReleaseStaging(m_stagingBuffer, m_stagingBytes);
    m_stagingBuffer = nullptr;
    m_stagingBytes = 0;
}

// Shared by the staging copy in Init and the device parameters in Execute, so both walk the region
// with the same number of dimensions.
cl_uint WriteMemObjCommand::TransferDimCount() const
{
    return m_commandType == CL_COMMAND_WRITE_BUFFER_RECT ? 3 : m_pMemObj->GetNumDimensions();
}

// With staging on, captures the application's data now, so that its memory may change once Init
// has returned. From then on the host pitches and origin describe the packed copy instead of the
// application's layout.
cl_int WriteMemObjCommand::Init()
{
    if (m_staging != 0)
    {
        const size_t pixelSize = m_pMemObj->GetPixelSize();
        size_t rowBytes = 0;
        size_t sliceBytes = 0;
        size_t totalBytes = 0;
        // Each product is checked before it feeds the next. A region of 100 x 20 x 1 with 4-byte
        // pixels gives 400, 8000 and 8000 bytes; an overflow at any step is refused instead of
        // yielding a buffer that is too small.
        if (!CheckedMul(pixelSize, m_region[0], rowBytes) ||
            !CheckedMul(rowBytes, m_region[1], sliceBytes) ||
            !CheckedMul(sliceBytes, m_region[2], totalBytes))
            return CL_INVALID_VALUE;
        // Nothing to copy: the device moves nothing either.
        if (totalBytes != 0)
        {
            m_stagingBuffer = AllocateStaging(totalBytes);
            if (m_stagingBuffer == nullptr)
                return CL_OUT_OF_HOST_MEMORY;
            // Recorded together with the pointer, because ReleaseStaging needs the exact size to
            // pick the right way to free it.
            m_stagingBytes = totalBytes;
            SMemCpyParams copy{};
            copy.uiDimCount = TransferDimCount();
            // The source starts at the host origin. With 4-byte pixels, origin (2, 3, 0) and a row
            // pitch of 512, it lies 2 * 4 + 3 * 512 = 1544 bytes after the host pointer.
            copy.pSrc = static_cast<const cl_char*>(m_hostPtr) + m_hostOrigin[0] * pixelSize +
                        m_hostOrigin[1] * m_hostRowPitch + m_hostOrigin[2] * m_hostSlicePitch;
            copy.vSrcPitch[0] = m_hostRowPitch;
            copy.vSrcPitch[1] = m_hostSlicePitch;
            copy.pDst = static_cast<cl_char*>(m_stagingBuffer);
            // The destination is packed: rows follow each other without the gaps the application's
            // pitches may leave.
            copy.vDstPitch[0] = rowBytes;
            copy.vDstPitch[1] = sliceBytes;
            copy.vRegion[0] = rowBytes;
            copy.vRegion[1] = m_region[1];
            copy.vRegion[2] = m_region[2];
            clCopyMemoryRegion(&copy);
            // These must change only after the copy, which still reads with the old pitches and
            // origin. Execute then passes them along with the staging pointer; the old values
            // would make the device read outside the packed buffer.
            m_hostRowPitch = rowBytes;
            m_hostSlicePitch = sliceBytes;
            CopyTriple(m_hostOrigin, nullptr);
        }
    }
    cl_int result = m_pMemObj->CreateDeviceResource(m_pDevice);
    if (result < 0)
    {
        FreeStagingBuffer();
        return result;
    }
    PROF_InitCommand();
    // The list entry was made in the constructor, so only its usage changes here, once the origin
    // and region are known to span the whole object.
    if (m_pMemObj->IsWholeObjectCovered(3, m_origin, m_region))
        m_MemOclObjects[0].requestedUsage = MemoryObject::MEMOBJ_WRITE_ENTIRE;
    return CL_SUCCESS;
}

cl_int WriteMemObjCommand::Execute()
{
    cl_int result = GetMemObjectDescriptor(m_pMemObj, &m_rwParams.memObj);
    if (result < 0)
    {
        FreeStagingBuffer();
        return result;
    }
    result = AcquireMemoryObjects(m_MemOclObjects);
    // Not ready is not a failure: the staging buffer stays, because it holds the data that a later
    // Execute must still submit.
    if (result == CL_COMMAND_NOT_READY)
        return result;
    // A real failure ends the write, so the captured data is no longer needed.
    if (result != CL_SUCCESS)
    {
        FreeStagingBuffer();
        return result;
    }
    m_rwParams.dim_count = TransferDimCount();
    CopyTriple(m_rwParams.origin, m_origin);
    CopyTriple(m_rwParams.region, m_region);
    m_rwParams.memobj_pitch[0] = m_rowPitch;
    m_rwParams.memobj_pitch[1] = m_slicePitch;
    // Without a staging buffer the device gets the application's pointer. The cast is needed
    // because reads and writes share one parameter type with a non-const pointer.
    m_rwParams.ptr = m_stagingBuffer != nullptr ? m_stagingBuffer : const_cast<void*>(m_hostPtr);
    m_rwParams.pitch[0] = m_hostRowPitch;
    m_rwParams.pitch[1] = m_hostSlicePitch;
    CopyTriple(m_rwParams.ptr_origin, m_hostOrigin);
    // Any submission error is reported as CL_OUT_OF_RESOURCES, whatever code the device gave.
    if (SubmitToDevice(CL_DEV_CMD_WRITE, &m_rwParams, sizeof(m_rwParams)) < 0)
    {
        FreeStagingBuffer();
        return CL_OUT_OF_RESOURCES;
    }
    return CL_SUCCESS;
}

cl_int WriteMemObjCommand::CommandDone()
{
    // The device may read the staging buffer until the command completes, so a successful Execute
    // leaves it for this point.
    FreeStagingBuffer();
    RelinquishMemoryObjects(m_MemOclObjects);
    m_MemOclObjects.clear();
    m_pMemObj.Reset();
    return CL_SUCCESS;
}

WriteBufferCommand::WriteBufferCommand(ocl_entry_points* entryPoints, bool staging,
                                       const SharedPtr<MemoryObject>& object,
                                       const size_t* origin, const size_t* region,
                                       const void* hostPtr)
    : WriteMemObjCommand(entryPoints, staging, object, origin, region, 0, 0, hostPtr, nullptr, 0,
                         0, CL_COMMAND_WRITE_BUFFER)
{
}

// Buffer and host each have their own origin and pitches. The buffer's come first in the base
// constructor's order, the host's after the pointer.
WriteBufferRectCommand::WriteBufferRectCommand(
    ocl_entry_points* entryPoints, bool staging, const SharedPtr<MemoryObject>& object,
    const size_t* bufferOrigin, const size_t* hostOrigin, const size_t* region,
    size_t bufferRowPitch, size_t bufferSlicePitch, size_t hostRowPitch, size_t hostSlicePitch,
    const void* hostPtr)
    : WriteMemObjCommand(entryPoints, staging, object, bufferOrigin, region, bufferRowPitch,
                         bufferSlicePitch, hostPtr, hostOrigin, hostRowPitch, hostSlicePitch,
                         CL_COMMAND_WRITE_BUFFER_RECT)
{
}

WriteImageCommand::WriteImageCommand(ocl_entry_points* entryPoints, bool staging,
                                     const SharedPtr<MemoryObject>& object, const size_t* origin,
                                     const size_t* region, size_t rowPitch, size_t slicePitch,
                                     const void* hostPtr)
    : WriteMemObjCommand(entryPoints, staging, object, origin, region, 0, 0, hostPtr, nullptr,
                         rowPitch, slicePitch, CL_COMMAND_WRITE_IMAGE)
{
}

// ---------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------

CopyMemObjCommand::CopyMemObjCommand(ocl_entry_points*, const SharedPtr<MemoryObject>& source,
                                     const SharedPtr<MemoryObject>& destination,
                                     const size_t* sourceOrigin, const size_t* destinationOrigin,
                                     const size_t* region, size_t sourceRowPitch,
                                     size_t sourceSlicePitch, size_t destinationRowPitch,
                                     size_t destinationSlicePitch, cl_uint sourceDimCount,
                                     cl_uint destinationDimCount, cl_command_type type)
    : m_pSrcMemObj(source), m_pDstMemObj(destination), m_srcRowPitch(sourceRowPitch),
      m_srcSlicePitch(sourceSlicePitch), m_dstRowPitch(destinationRowPitch),
      m_dstSlicePitch(destinationSlicePitch), m_srcDimCount(sourceDimCount),
      m_dstDimCount(destinationDimCount)
{
    m_commandType = type;
    CopyTriple(m_srcOrigin, sourceOrigin);
    CopyTriple(m_dstOrigin, destinationOrigin);
    CopyTriple(m_region, region);
}

// Member-wise copying is enough here, as this class adds no staging buffer or other block that it
// would have to free itself.
CopyMemObjCommand::CopyMemObjCommand(const CopyMemObjCommand& other) = default;

Command* CopyMemObjCommand::clone() const { return new CopyMemObjCommand(*this); }

int CopyMemObjCommand::GetExecutionType() const
{
    return m_commandType == CL_COMMAND_MARKER ? 0 : 1;
}

// Enters both objects in the argument list, the source as read-only. The destination is marked as
// wholly overwritten only when the region covers it; otherwise its remaining contents must be
// kept.
cl_int CopyMemObjCommand::Init()
{
    cl_int result = m_pDstMemObj->CreateDeviceResource(m_pDevice);
    if (result < 0)
        return result;
    PROF_InitCommand();
    AddToMemoryObjectArgList(m_MemOclObjects, m_pSrcMemObj.GetPtr(),
                             MemoryObject::MEMOBJ_READ_ONLY);
    AddToMemoryObjectArgList(m_MemOclObjects, m_pDstMemObj.GetPtr(),
                             m_pDstMemObj->IsWholeObjectCovered(m_dstDimCount, m_dstOrigin,
                                                                m_region)
                                 ? MemoryObject::MEMOBJ_WRITE_ENTIRE
                                 : MemoryObject::MEMOBJ_READ_WRITE);
    return CL_SUCCESS;
}

// The objects are acquired before their descriptors are fetched, because CopyOnDevice ignores the
// events it gets and counts on the objects being held already.
cl_int CopyMemObjCommand::Execute()
{
    cl_int result = AcquireMemoryObjects(m_MemOclObjects);
    if (result != CL_SUCCESS)
        return result;
    return CopyOnDevice(m_pDevice);
}

cl_int CopyMemObjCommand::CopyOnDevice(const SharedPtr<FissionableDevice>& device)
{
    // The events the objects may answer are not waited for: the objects are
    // locked on the device already.
    SharedPtr<OclEvent> ignored;
    cl_int result = m_pSrcMemObj->GetDeviceDescriptor(device, &m_copyParams.srcMemObj, &ignored);
    if (result < 0)
        return result;
    // Empties the holder so that the second call starts without the source's event.
    ignored.Reset();
    result = m_pDstMemObj->GetDeviceDescriptor(device, &m_copyParams.dstMemObj, &ignored);
    if (result < 0)
        return result;
    // Source and destination keep separate dimension counts, since a copy between a buffer and an
    // image may differ in them.
    m_copyParams.src_dim_count = m_srcDimCount;
    m_copyParams.dst_dim_count = m_dstDimCount;
    CopyTriple(m_copyParams.src_origin, m_srcOrigin);
    CopyTriple(m_copyParams.dst_origin, m_dstOrigin);
    CopyTriple(m_copyParams.region, m_region);
    m_copyParams.src_pitch[0] = m_srcRowPitch;
    m_copyParams.src_pitch[1] = m_srcSlicePitch;
    m_copyParams.dst_pitch[0] = m_dstRowPitch;
    m_copyParams.dst_pitch[1] = m_dstSlicePitch;
    if (SubmitToDevice(CL_DEV_CMD_COPY, &m_copyParams, sizeof(m_copyParams)) < 0)
        return CL_OUT_OF_RESOURCES;
    return CL_SUCCESS;
}

cl_int CopyMemObjCommand::CommandDone()
{
    RelinquishMemoryObjects(m_MemOclObjects);
    m_MemOclObjects.clear();
    m_pSrcMemObj.Reset();
    m_pDstMemObj.Reset();
    return CL_SUCCESS;
}

// All four pitches are 0, as a plain buffer copy has no rows or slices to step over.
CopyBufferCommand::CopyBufferCommand(ocl_entry_points* entryPoints,
                                     const SharedPtr<MemoryObject>& source,
                                     const SharedPtr<MemoryObject>& destination,
                                     const size_t* sourceOrigin, const size_t* destinationOrigin,
                                     const size_t* region)
    : CopyMemObjCommand(entryPoints, source, destination, sourceOrigin, destinationOrigin, region,
                        0, 0, 0, 0, source->GetNumDimensions(),
                        destination->GetNumDimensions(), CL_COMMAND_COPY_BUFFER)
{
}

// Both sides use three dimensions, because the box is described by rows and slices on each of
// them.
CopyBufferRectCommand::CopyBufferRectCommand(
    ocl_entry_points* entryPoints, const SharedPtr<MemoryObject>& source,
    const SharedPtr<MemoryObject>& destination, const size_t* sourceOrigin,
    const size_t* destinationOrigin, const size_t* region, size_t sourceRowPitch,
    size_t sourceSlicePitch, size_t destinationRowPitch, size_t destinationSlicePitch)
    : CopyMemObjCommand(entryPoints, source, destination, sourceOrigin, destinationOrigin, region,
                        sourceRowPitch, sourceSlicePitch, destinationRowPitch,
                        destinationSlicePitch, 3, 3, CL_COMMAND_COPY_BUFFER_RECT)
{
}

CopyImageCommand::CopyImageCommand(ocl_entry_points* entryPoints,
                                   const SharedPtr<MemoryObject>& source,
                                   const SharedPtr<MemoryObject>& destination,
                                   const size_t* sourceOrigin, const size_t* destinationOrigin,
                                   const size_t* region)
    : CopyMemObjCommand(entryPoints, source, destination, sourceOrigin, destinationOrigin, region,
                        0, 0, 0, 0, source->GetNumDimensions(),
                        destination->GetNumDimensions(), CL_COMMAND_COPY_IMAGE)
{
    // GetLayout also reports the dimensions, which are not used here. The two source pitches
    // passed to it replace the zeros set by the base constructor.
    size_t dims[3] = {};
    source->GetLayout(dims, &m_srcRowPitch, &m_srcSlicePitch);
}

CopyBufferToImageCommand::CopyBufferToImageCommand(ocl_entry_points* entryPoints,
                                                   const SharedPtr<MemoryObject>& buffer,
                                                   const SharedPtr<MemoryObject>& image,
                                                   const size_t* sourceOrigin,
                                                   const size_t* destinationOrigin,
                                                   const size_t* region)
    : CopyMemObjCommand(entryPoints, buffer, image, sourceOrigin, destinationOrigin, region, 0, 0,
                        0, 0, buffer->GetNumDimensions(), image->GetNumDimensions(),
                        CL_COMMAND_COPY_BUFFER_TO_IMAGE)
{
}

// The region comes before the destination origin here, unlike in the other copy constructors. All
// three are const size_t pointers, so the compiler does not notice swapped arguments.
CopyImageToBufferCommand::CopyImageToBufferCommand(ocl_entry_points* entryPoints,
                                                   const SharedPtr<MemoryObject>& image,
                                                   const SharedPtr<MemoryObject>& buffer,
                                                   const size_t* sourceOrigin,
                                                   const size_t* region,
                                                   const size_t* destinationOrigin)
    : CopyMemObjCommand(entryPoints, image, buffer, sourceOrigin, destinationOrigin, region, 0, 0,
                        0, 0, image->GetNumDimensions(), buffer->GetNumDimensions(),
                        CL_COMMAND_COPY_IMAGE_TO_BUFFER)
{
}

// ---------------------------------------------------------------------------
// Fills
// ---------------------------------------------------------------------------

FillMemObjCommand::FillMemObjCommand(ocl_entry_points*, const SharedPtr<MemoryObject>& object,
                                     const void* pattern, size_t patternSize, cl_uint dimCount,
                                     const size_t* origin, const size_t* region,
                                     cl_command_type type)
    : m_pMemObj(object), m_patternSize(std::min(patternSize, sizeof(m_pattern))),
      m_dimCount(dimCount)
{
    m_commandType = type;
    // The pattern is copied, so the application's memory is not needed after construction. The
    // size was capped to the member array in the initializer list, which keeps this copy within
    // bounds.
    if (pattern != nullptr)
        std::memcpy(m_pattern, pattern, m_patternSize);
    CopyTriple(m_origin, origin);
    CopyTriple(m_region, region);
    AddToMemoryObjectArgList(m_MemOclObjects, object.GetPtr(), MemoryObject::MEMOBJ_READ_WRITE);
}

cl_int FillMemObjCommand::Init()
{
    // The first failure is remembered: a repeated Init returns it without trying again, and
    // Execute refuses to run with it.
    if (m_storedError != CL_SUCCESS)
        return m_storedError;
    m_storedError = m_pMemObj->CreateDeviceResource(m_pDevice);
    if (m_storedError < 0)
        return m_storedError;
    // The dimension count given at construction decides how many values of origin and region are
    // compared; a buffer fill uses one.
    m_MemOclObjects[0].requestedUsage =
        m_pMemObj->IsWholeObjectCovered(m_dimCount, m_origin, m_region)
            ? MemoryObject::MEMOBJ_WRITE_ENTIRE
            : MemoryObject::MEMOBJ_READ_WRITE;
    PROF_InitCommand();
    return CL_SUCCESS;
}

cl_int FillMemObjCommand::Execute()
{
    if (m_storedError != CL_SUCCESS)
        return m_storedError;
    SharedPtr<OclEvent> ignored;
    cl_int result = m_pMemObj->GetDeviceDescriptor(m_pDevice, &m_fillParams.memObj, &ignored);
    if (result < 0)
        return result;
    result = AcquireMemoryObjects(m_MemOclObjects);
    if (result != CL_SUCCESS)
        return result;
    m_fillParams.dim_count = m_dimCount;
    CopyTriple(m_fillParams.offset, m_origin);
    CopyTriple(m_fillParams.region, m_region);
    // Copies just the bytes of the pattern in use; pattern_size tells the device how many count.
    std::memcpy(m_fillParams.pattern, m_pattern, m_patternSize);
    m_fillParams.pattern_size = m_patternSize;
    // Every fill goes as the image fill; the device handles both alike.
    if (SubmitToDevice(CL_DEV_CMD_FILL_IMAGE, &m_fillParams, sizeof(m_fillParams)) < 0)
        return CL_OUT_OF_RESOURCES;
    return CL_SUCCESS;
}

cl_int FillMemObjCommand::CommandDone()
{
    RelinquishMemoryObjects(m_MemOclObjects);
    m_MemOclObjects.clear();
    m_pMemObj.Reset();
    return CL_SUCCESS;
}

// The temporary arrays live until the base constructor returns, which is long enough because it
// copies their values. With one dimension only the first offset and size matter.
FillBufferCommand::FillBufferCommand(ocl_entry_points* entryPoints,
                                     const SharedPtr<MemoryObject>& object, const void* pattern,
                                     size_t patternSize, size_t offset, size_t size)
    : FillMemObjCommand(entryPoints, object, pattern, patternSize, 1,
                        std::array<size_t, 3>{offset, 0, 0}.data(),
                        std::array<size_t, 3>{size, 0, 0}.data(), CL_COMMAND_FILL_BUFFER)
{
}

FillImageCommand::FillImageCommand(ocl_entry_points* entryPoints,
                                   const SharedPtr<MemoryObject>& object, const void* element,
                                   size_t elementSize, cl_uint dimCount, const size_t* origin,
                                   const size_t* region)
    : FillMemObjCommand(entryPoints, object, element, elementSize, dimCount, origin, region,
                        CL_COMMAND_FILL_IMAGE)
{
}

// ---------------------------------------------------------------------------
// Map
// ---------------------------------------------------------------------------

MappingCommand::MappingCommand(const SharedPtr<MemoryObject>& object, cl_command_type type)
    : m_pMemObj(object)
{
    m_commandType = type;
    AddToMemoryObjectArgList(m_MemOclObjects, object.GetPtr(), MemoryObject::MEMOBJ_READ_WRITE);
}

// For a postfix or prefix that the queue never took. Its completion step is run by hand before it
// is destroyed, and the caller's pointer is cleared so that no later path destroys it again.
void MappingCommand::DiscardHeldCommand(PrePostFixRuntimeCommand*& command)
{
    if (command == nullptr)
        return;
    command->CommandDone();
    Command::Destroy(command);
    command = nullptr;
}

// Runs before the base class is destroyed, so the base destructor sees the device that holds the
// mapping when it differs from the one the command was enqueued for.
MappingCommand::~MappingCommand()
{
    if (m_pMappingDevice && m_pMappingDevice != m_pDevice)
        m_pDevice = m_pMappingDevice;
}

// The memory object reports the device as const, while submission needs one it can change, hence
// the cast.
void MappingCommand::SetMappingDevice(const ConstSharedPtr<FissionableDevice>& device)
{
    m_pMappingDevice =
        SharedPtr<FissionableDevice>(const_cast<FissionableDevice*>(device.GetPtr()));
}

// Submits the mapped region's record to the device that holds the mapping. m_executionKind also
// tells whether the work has already gone to another device.
cl_int MappingCommand::ExecuteOnMappingDevice(cl_dev_cmd_type type)
{
    // The work was already handed to another device by an earlier call, so it must not be
    // submitted twice.
    if (m_executionKind.load() == 0)
        return CL_COMMAND_NOT_READY;
    const SharedPtr<FissionableDevice>& target = LockDevice();
    cl_int result = AcquireMemoryObjects(m_MemOclObjects, target);
    if (result != CL_SUCCESS)
        return result;
    if (target != m_pDevice)
    {
        // Another device holds the mapping: its default list runs the work
        // and its report completes this command.
        m_executionKind = 0;
        result = SubmitToDevice(type, m_pMappedRegion, sizeof(cl_dev_cmd_param_map), *target,
                                nullptr);
    }
    else
    {
        result = SubmitToDevice(type, m_pMappedRegion, sizeof(cl_dev_cmd_param_map));
    }
    if (result < 0)
        return CL_OUT_OF_RESOURCES;
    // Not ready after a submission to another device means that this queue has nothing left to
    // run; that device's report ends the command.
    return m_executionKind.load() == 0 ? CL_COMMAND_NOT_READY : CL_SUCCESS;
}

MapMemObjCommand::MapMemObjCommand(ocl_entry_points*, const SharedPtr<MemoryObject>& object,
                                   cl_map_flags mapFlags, const size_t* origin,
                                   const size_t* region, size_t* imageRowPitch,
                                   size_t* imageSlicePitch, cl_command_type type)
    : MappingCommand(object, type), m_mapFlags(mapFlags), m_pImageRowPitch(imageRowPitch),
      m_pImageSlicePitch(imageSlicePitch)
{
    CopyTriple(m_origin, origin);
    CopyTriple(m_region, region, 1);
}

// m_bInitialized is true only from a successful Init until CommandDone, so this cleans up after a
// map that never completed. The postfix goes first, as it was built around this command.
MapMemObjCommand::~MapMemObjCommand()
{
    if (m_bInitialized)
    {
        if (m_pPostfixCommand != nullptr)
            Command::Destroy(m_pPostfixCommand);
        m_pPostfixCommand = nullptr;
        m_pMemObj->ReleaseMappedRegion(m_pMappedRegion, m_hostPtr, false);
    }
}

// Creates the mapping at enqueue time, so the host pointer and image pitches are known before the
// device has run anything. Each failure after CreateMappedRegion has to release the region again.
cl_int MapMemObjCommand::Init()
{
    cl_int result = m_pMemObj->CreateDeviceResource(m_pDevice);
    if (result < 0)
        return result;
    ConstSharedPtr<FissionableDevice> mappingDevice;
    result = m_pMemObj->CreateMappedRegion(m_pDevice, m_mapFlags, m_origin, m_region,
                                           m_pImageRowPitch, m_pImageSlicePitch,
                                           &m_pMappedRegion, &m_hostPtr, &mappingDevice);
    // The caller sees one error code for a failed mapping, whatever the memory object answered.
    if (result < 0)
        return CL_MEM_OBJECT_ALLOCATION_FAILURE;
    SetMappingDevice(mappingDevice);

    // A reused record carries the same flags as this map, so the command's
    // own flags are the record's.
    if ((m_mapFlags & CL_MAP_WRITE_INVALIDATE_REGION) == 0 &&
        m_pMemObj->IsSynchDataWithHostRequired(m_pMappedRegion, m_hostPtr))
    {
        auto* postfix = new PrePostFixRuntimeCommand(this, PrePostFixRuntimeCommand::POSTFIX_MODE);
        // The postfix needs its queue before its Init, which is why it is attached first.
        postfix->AttachToCommandQueue(m_pCommandQueue);
        result = postfix->Init();
        if (result < 0)
        {
            Command::Destroy(postfix);
            m_pMemObj->ReleaseMappedRegion(m_pMappedRegion, m_hostPtr, false);
            return result;
        }
        m_pPostfixCommand = postfix;
        // Kept apart from the pointer, which EnqueueWithPostfix clears, so that DropObjectWhenOver
        // still knows to wait for the postfix.
        m_bHasPostfix = true;
    }
    // The application promises to overwrite the region, so if that is the whole object, its old
    // contents need not be kept.
    if ((m_mapFlags & CL_MAP_WRITE_INVALIDATE_REGION) != 0 &&
        m_pMemObj->IsWholeObjectCovered(m_pMemObj->GetNumDimensions(), m_origin, m_region))
        m_MemOclObjects[0].requestedUsage = MemoryObject::MEMOBJ_WRITE_ENTIRE;
    PROF_InitCommand();
    m_bInitialized = true;
    return CL_SUCCESS;
}

// Settles a race with CommandDone through one atomic word. Each side sets its own bit and looks at
// the previous value: if kDone was already there, this side releases the region, otherwise
// CommandDone finds kReleaseWhenDone and does it. One of the two releases it, never both.
void MapMemObjCommand::ReleaseMappingWhenDone()
{
    if ((m_releaseState.fetch_or(kReleaseWhenDone) & kDone) != 0)
        m_pMemObj->ReleaseMappedRegion(m_pMappedRegion, m_hostPtr, false);
}

cl_int MapMemObjCommand::EnqueueSelf(cl_bool blocking, cl_uint numEvents,
                                     const cl_event* waitList, cl_event* event,
                                     Utils::ApiLogger* logger)
{
    const cl_int result = EnqueueWithPostfix(blocking, numEvents, waitList, event, logger);
    // Marked only after the whole enqueue, including its error paths, because those may still use
    // m_pMemObj to release the region.
    DropObjectWhenOver(kEnqueueOver);
    return result;
}

// Enqueues the map and then, if the host needs a copy of the data, the postfix that waits for it.
// The application's wait list goes to the map, while its event and the blocking flag go to the
// postfix, as the data is usable only after that copy.
cl_int MapMemObjCommand::EnqueueWithPostfix(cl_bool blocking, cl_uint numEvents,
                                            const cl_event* waitList, cl_event* event,
                                            Utils::ApiLogger* logger)
{
    // A command that waits for its own output event could never start.
    if (IsEventInWaitList(event, numEvents, waitList))
    {
        ReleaseMappingWhenDone();
        return CL_INVALID_EVENT;
    }
    if (m_pPostfixCommand == nullptr)
    {
        cl_int result = Command::EnqueueSelf(blocking, numEvents, waitList, event, logger);
        // The application receives no pointer: the mapping goes with the
        // command, taken by the queue or not.
        if (result < 0)
            ReleaseMappingWhenDone();
        return result;
    }

    // Completion may run on another thread as soon as this command is
    // enqueued; its CommandDone must not see the postfix any more.
    PrePostFixRuntimeCommand* postfix = m_pPostfixCommand;
    m_pPostfixCommand = nullptr;
    cl_event internalEvent = nullptr;
    // Never blocking, even when the application asked for it: the wait belongs to the postfix that
    // follows.
    cl_int result = Command::EnqueueSelf(CL_FALSE, numEvents, waitList, &internalEvent, logger);
    if (result < 0)
    {
        // Given back so that CommandDone or the destructor disposes of the postfix that was never
        // enqueued.
        m_pPostfixCommand = postfix;
        ReleaseMappingWhenDone();
        return result;
    }
    // Keeps the postfix readable after a blocking call the queue took.
    SharedPtr<QueueEvent> postfixEvent = postfix->GetEvent();
    // The internal event is the only dependency needed, since the map itself already waits for the
    // application's list.
    result = postfix->EnqueueSelf(blocking, 1, &internalEvent, event, logger);
    // A negative result alone does not show that the queue refused the postfix: a blocking call
    // may fail after the queue took it. Only an untaken postfix may be destroyed here.
    if (!postfix->IsTakenByQueue())
    {
        // The data would never reach the host: the map fails, with no event.
        postfix->CommandDone();
        Command::Destroy(postfix);
        if (event != nullptr)
            *event = nullptr;
    }
    if (result < 0)
        ReleaseMappingWhenDone();
    // Drops the internal event, which the application never sees, once the postfix has been
    // enqueued or refused.
    m_pCommandQueue->GetEventsManager()->ReleaseEvent(internalEvent);
    return result;
}

// Called by the postfix once the map is complete. It still uses the memory object after
// CommandDone has run, so it marks its own stage as over only after the copy.
cl_int MapMemObjCommand::PostfixExecute()
{
    SyncDataTracingTask task(*this, m_pCommandQueue.GetPtr(), "Sync Data Postfix",
                             m_pMappedRegion);
    const cl_int result = m_pMemObj->SynchDataToHost(m_pMappedRegion, m_hostPtr);
    DropObjectWhenOver(kPostfixOver);
    return result;
}

void MapMemObjCommand::DropObjectWhenOver(int stage)
{
    // The enqueue may still release the mapping through the object, and the
    // postfix copies from it after the completion: the object goes with the
    // last of them.
    const int needed = kEnqueueOver | kCompletionOver | (m_bHasPostfix ? kPostfixOver : 0);
    // The object is dropped by the call that completes the set. Without a postfix, if CommandDone
    // comes first, kEnqueueOver is still missing and nothing happens; the end of EnqueueSelf then
    // resets the pointer. The test on the earlier value keeps a repeated stage from resetting it
    // again, and the mask ignores the release bits in the same word.
    const int before = m_releaseState.fetch_or(stage);
    if ((before & needed) != needed && ((before | stage) & needed) == needed)
        m_pMemObj.Reset();
}

cl_int MapMemObjCommand::CommandDone()
{
    // Finds a postfix only if it was never enqueued; EnqueueWithPostfix clears the pointer before
    // it lets this command run.
    DiscardHeldCommand(m_pPostfixCommand);
    RelinquishMemoryObjects(m_MemOclObjects, LockDevice());
    m_MemOclObjects.clear();
    // From here the destructor must not release the region: the application may be using it, or it
    // is released just below.
    m_bInitialized = false;
    if ((m_releaseState.fetch_or(kDone) & kReleaseWhenDone) != 0)
        m_pMemObj->ReleaseMappedRegion(m_pMappedRegion, m_hostPtr, false);
    // Comes last because releasing the region goes through m_pMemObj, which this call may reset.
    DropObjectWhenOver(kCompletionOver);
    return CL_SUCCESS;
}

// The unused dimensions are 1, not 0, so the region has an extent in each of them. A buffer map
// has no pitches to report, hence the two null pointers.
MapBufferCommand::MapBufferCommand(ocl_entry_points* entryPoints,
                                   const SharedPtr<MemoryObject>& object, cl_map_flags mapFlags,
                                   size_t offset, size_t size)
    : MapMemObjCommand(entryPoints, object, mapFlags, std::array<size_t, 3>{offset, 0, 0}.data(),
                       std::array<size_t, 3>{size, 1, 1}.data(), nullptr, nullptr,
                       CL_COMMAND_MAP_BUFFER)
{
}

MapImageCommand::MapImageCommand(ocl_entry_points* entryPoints,
                                 const SharedPtr<MemoryObject>& object, cl_map_flags mapFlags,
                                 const size_t* origin, const size_t* region,
                                 size_t* imageRowPitch, size_t* imageSlicePitch)
    : MapMemObjCommand(entryPoints, object, mapFlags, origin, region, imageRowPitch,
                       imageSlicePitch, CL_COMMAND_MAP_IMAGE)
{
}

// ---------------------------------------------------------------------------
// Unmap
// ---------------------------------------------------------------------------

UnmapMemObjectCommand::UnmapMemObjectCommand(ocl_entry_points*,
                                             const SharedPtr<MemoryObject>& object,
                                             void* mappedPtr)
    : MappingCommand(object, CL_COMMAND_UNMAP_MEM_OBJECT), m_mappedPtr(mappedPtr)
{
}

// Undoes what Init did to the mapped region when the unmap never completed, so the mapping stays
// usable.
UnmapMemObjectCommand::~UnmapMemObjectCommand()
{
    if (m_bInitialized)
    {
        if (m_pPrefixCommand != nullptr)
            Command::Destroy(m_pPrefixCommand);
        m_pPrefixCommand = nullptr;
        m_pMemObj->UndoMappedRegionInvalidation(m_pMappedRegion);
    }
}

// Looks up the mapping that belongs to the pointer and prepares the copy back to the device. After
// a successful lookup, every way out that does not complete the unmap has to call
// UndoMappedRegionInvalidation, at once or later.
cl_int UnmapMemObjectCommand::Init()
{
    ConstSharedPtr<FissionableDevice> mappingDevice;
    bool overwritesWholeObject = false;
    const cl_int found = m_pMemObj->GetMappedRegionInfo(m_pDevice, m_mappedPtr, &m_pMappedRegion,
                                                        &mappingDevice, &overwritesWholeObject,
                                                        true);
    if (found < 0)
        return found;
    if (overwritesWholeObject)
        m_MemOclObjects[0].requestedUsage = MemoryObject::MEMOBJ_WRITE_ENTIRE;
    SetMappingDevice(mappingDevice);

    // Only mappings opened for writing can hold new host data; a read-only mapping is unmapped
    // without a copy.
    if ((m_pMappedRegion->flags & (CL_MAP_WRITE | CL_MAP_WRITE_INVALIDATE_REGION)) != 0 &&
        m_pMemObj->IsSynchDataWithHostRequired(m_pMappedRegion, m_mappedPtr))
    {
        auto* prefix = new PrePostFixRuntimeCommand(this, PrePostFixRuntimeCommand::PREFIX_MODE);
        prefix->AttachToCommandQueue(m_pCommandQueue);
        const cl_int result = prefix->Init();
        if (result < 0)
        {
            Command::Destroy(prefix);
            m_pMemObj->UndoMappedRegionInvalidation(m_pMappedRegion);
            return result;
        }
        m_pPrefixCommand = prefix;
    }
    PROF_InitCommand();
    m_bInitialized = true;
    // A non-negative answer from the lookup is passed on unchanged.
    return found;
}

// The reverse of the map's order: the prefix takes the application's wait list and copies host
// data first, then the unmap waits for it and carries the blocking flag and the application's
// event.
cl_int UnmapMemObjectCommand::EnqueueSelf(cl_bool blocking, cl_uint numEvents,
                                          const cl_event* waitList, cl_event* event,
                                          Utils::ApiLogger* logger)
{
    if (IsEventInWaitList(event, numEvents, waitList))
    {
        m_bUndoWhenDone = true;
        return CL_INVALID_EVENT;
    }
    if (m_pPrefixCommand == nullptr)
    {
        cl_int result = Command::EnqueueSelf(blocking, numEvents, waitList, event, logger);
        // A refused unmap leaves the mapping as it was.
        if (!IsTakenByQueue())
            m_bUndoWhenDone = true;
        return result;
    }

    cl_event internalEvent = nullptr;
    cl_int result =
        m_pPrefixCommand->EnqueueSelf(CL_FALSE, numEvents, waitList, &internalEvent, logger);
    // The prefix stays in m_pPrefixCommand, so CommandDone discards it and restores the mapping.
    if (result < 0)
    {
        m_bUndoWhenDone = true;
        return result;
    }
    // The queue has the prefix now, so CommandDone must no longer discard it. Clearing it this
    // late works because the unmap itself is not enqueued yet and cannot complete.
    m_pPrefixCommand = nullptr;
    EventsManager* eventsManager = m_pCommandQueue->GetEventsManager();
    result = Command::EnqueueSelf(blocking, 1, &internalEvent, event, logger);
    if (!IsTakenByQueue())
    {
        // The prefix calls back into this command, which its creator is
        // about to destroy: let it finish first.
        eventsManager->WaitForEvents(1, &internalEvent);
        m_bUndoWhenDone = true;
    }
    eventsManager->ReleaseEvent(internalEvent);
    return result;
}

// Called by the prefix while the unmap waits for its event, so the mapped region and the memory
// object, which CommandDone clears, are still there.
cl_int UnmapMemObjectCommand::PrefixExecute()
{
    SyncDataTracingTask task(*this, m_pCommandQueue.GetPtr(), "Sync Data Prefix",
                             m_pMappedRegion);
    return m_pMemObj->SynchDataFromHost(m_pMappedRegion, m_mappedPtr);
}

// Ends the mapping after a successful enqueue, or restores it when EnqueueSelf set
// m_bUndoWhenDone. The result of the release becomes the command's result.
cl_int UnmapMemObjectCommand::CommandDone()
{
    DiscardHeldCommand(m_pPrefixCommand);
    cl_int result = CL_SUCCESS;
    if (m_bUndoWhenDone)
        m_pMemObj->UndoMappedRegionInvalidation(m_pMappedRegion);
    else
        result = m_pMemObj->ReleaseMappedRegion(m_pMappedRegion, m_mappedPtr, true);
    // The region may no longer exist after the release, so the pointer is not kept.
    m_pMappedRegion = nullptr;
    RelinquishMemoryObjects(m_MemOclObjects, LockDevice());
    m_MemOclObjects.clear();
    // The object leaves the mapped-object registry with its last mapping.
    m_bInitialized = false;
    m_pMemObj.Reset();
    return result;
}

} // namespace Zemyx::OpenCL::Framework
