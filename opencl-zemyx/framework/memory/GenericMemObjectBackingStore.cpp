/*
 * Lays out, provides and reference-counts the host bytes behind a memory object. A root store
 * computes its pitches and size in the constructor and decides there whether the application's
 * pointer is the storage; if not, a later AllocateData takes heap memory and copies the host data
 * in. A window store points into its parent's bytes and holds a pendency on the parent until its
 * own destructor runs. Overflow, or a window that does not fit, clears m_bLayoutValid, and
 * AllocateData then refuses.
 */
#include "GenericMemObjectBackingStore.h"

#include "CheckedArithmetic.h"
#include "SafeString.h"

#include <CL/cl_ext_zemyx.h>

#include <algorithm>
#include <cstdint>

namespace Zemyx::OpenCL::Framework
{

namespace
{

// CL_RGB counts as one channel because it is used with packed types, whose single value holds all
// three colours: CL_RGB with CL_UNORM_SHORT_565 gives 1 * 2 = 2 bytes, while CL_RGBA with
// CL_HALF_FLOAT gives 4 * 2 = 8. An unlisted order returns 0, which makes the whole element size
// 0.
size_t ChannelCount(cl_channel_order order)
{
    switch (order)
    {
    case CL_R:
    case CL_A:
    case CL_RGB:
    case CL_INTENSITY:
    case CL_LUMINANCE:
    case CL_DEPTH:
        return 1;
    case CL_RG:
    case CL_RA:
        return 2;
    case CL_RGBA:
    case CL_BGRA:
    case CL_ARGB:
    case CL_sRGBA:
    case CL_sBGRA:
        return 4;
    default:
        return 0;
    }
}

size_t ChannelBytes(cl_channel_type type)
{
    switch (type)
    {
    case CL_SNORM_INT8:
    case CL_UNORM_INT8:
    case CL_SIGNED_INT8:
    case CL_UNSIGNED_INT8:
        return 1;
    case CL_SNORM_INT16:
    case CL_UNORM_INT16:
    case CL_UNORM_SHORT_565:
    case CL_UNORM_SHORT_555:
    case CL_SIGNED_INT16:
    case CL_UNSIGNED_INT16:
    case CL_HALF_FLOAT:
        return 2;
    case CL_UNORM_INT_101010:
    case CL_SIGNED_INT32:
    case CL_UNSIGNED_INT32:
    case CL_FLOAT:
        return 4;
    default:
        return 0;
    }
}

/// Host memory below this size, or at least the large size, is always used in
/// place: small blocks are cheap to share and huge ones too costly to copy.
constexpr size_t kCopyLimit = 0x40000000;
constexpr uintptr_t kHostPtrCopyAlignment = 128;

} // namespace

GenericMemObjectBackingStore::GenericMemObjectBackingStore(
    cl_mem_flags flags, const cl_image_format* format, cl_uint dimCount, const size_t* dims,
    const size_t* pitches, void* hostPtr, size_t alignment, size_t allocAlignment, bool dmaSafe,
    Utils::ClHeap heap, cl_uint creationFlags, IOCLDevRawMemoryAllocator* rawAllocator)
    : m_uiDimCount(dimCount),
      m_pHostPtr(hostPtr),
      m_flags(flags),
      m_bDataValid(hostPtr != nullptr),
      m_bDmaSafe(dmaSafe),
      m_alignment(alignment),
      m_allocAlignment(allocAlignment),
      m_heap(heap),
      m_pRawAllocator(rawAllocator)
{
    if (format)
    {
        m_format = *format;
        m_elementSize = get_element_size(format);
    }

    // Row pitch = max(p0, elementSize·width), slice pitch = max(p1, rowPitch·height).
    // A one-dimensional store has no pitches; from two dimensions on both are
    // set (the slice pitch of a 2-D store spans the whole image).
    for (cl_uint i = 0; i < dimCount && i < 3; ++i)
        m_dimensions[i] = dims[i];
    if (dimCount >= 2)
    {
        // Each pass feeds its pitch into the next, so padding in the row pitch carries over to the
        // slice pitch. With 4-byte elements, 10 x 4 and no given pitches, the results are 40 and
        // 160; a given row pitch of 64 turns them into 64 and 256.
        size_t running = m_elementSize;
        for (cl_uint i = 0; i < 2; ++i)
        {
            size_t product = 0;
            if (!CheckedMul(running, m_dimensions[i], product))
                m_bLayoutValid = false;
            const size_t given = pitches ? pitches[i] : 0;
            m_pitches[i] = std::max(given, product);
            running = m_pitches[i];
        }
    }

    if (!calculate_size(m_elementSize, dimCount, m_dimensions, m_pitches, m_rawDataSize))
        m_bLayoutValid = false;

    if (hostPtr)
    {
        const bool readOnlyNotUsm =
            (flags & (CL_MEM_READ_ONLY | CL_MEM_USM_ALLOCATION_ZEMYX)) == CL_MEM_READ_ONLY;
        const bool misaligned =
            (reinterpret_cast<uintptr_t>(hostPtr) & (kHostPtrCopyAlignment - 1)) != 0;
        // A private copy needs all four conditions at once. The mask tests the low seven address
        // bits, so a pointer ending in 0x40 is misaligned and one ending in 0x80 is not.
        const bool copyCondition = readOnlyNotUsm && misaligned && m_rawDataSize < kCopyLimit &&
                                   Utils::isLargeAllocSize(m_rawDataSize);
        // Bit 0 of creationFlags forces use in place whatever the memory flags say. When neither
        // case applies, m_pData stays null and AllocateData later copies from m_pHostPtr.
        if ((creationFlags & 1) || ((flags & CL_MEM_USE_HOST_PTR) && !copyCondition))
        {
            m_pData = hostPtr;
            m_bUsesHostPtr = true;
        }
    }
}

GenericMemObjectBackingStore::GenericMemObjectBackingStore(
    cl_mem_flags flags, IOCLDevBackingStore* parentStore, const size_t* origin, const size_t* size,
    const GenericMemObjectBackingStore& parentLayout)
    : m_uiDimCount(parentLayout.m_uiDimCount),
      m_format(parentLayout.m_format),
      m_elementSize(parentLayout.m_elementSize),
      m_flags(flags),
      m_bDataValid(true),
      m_alignment(parentLayout.m_alignment),
      m_allocAlignment(0),
      m_pParentStore(parentStore)
{
    m_pitches[0] = parentLayout.m_pitches[0];
    m_pitches[1] = parentLayout.m_pitches[1];
    for (int i = 0; i < 3; ++i)
        m_dimensions[i] = size[i];

    // The same offset as parentLayout.GetRawDataOffset(origin), but checked:
    // the window must lie inside the parent's storage before any pointer into
    // it is formed.
    size_t offset = 0;
    // For a one-dimensional parent with 1-byte elements, origin 64 gives offset 64 and the loop
    // does not run; a size of 32 then needs bytes 64 to 95 to exist in the parent.
    bool fits = CheckedMul(origin[0], m_elementSize, offset);
    for (uint64_t i = 1; fits && i < m_uiDimCount; ++i)
        fits = CheckedMulAdd(origin[i], m_pitches[i - 1], offset, offset);
    fits = fits && calculate_size(m_elementSize, GetDimCount(), m_dimensions, m_pitches,
                                  m_rawDataSize);
    // The parent's storage must already exist here, because a null data pointer makes the window
    // invalid and it is not looked up again later.
    char* parentData = static_cast<char*>(parentStore->GetRawData());
    if (!fits || !parentData || !RangeFits(offset, m_rawDataSize, parentStore->GetRawDataSize()))
        m_bLayoutValid = false;
    else
    {
        m_pData = parentData + offset;
        if (char* parentHostPtr = static_cast<char*>(parentLayout.GetUserProvidedHostMapPtr()))
            m_pHostPtr = parentHostPtr + offset;
    }
    // Taken even when the window did not fit, because the destructor gives one pendency back
    // whenever m_pParentStore is set.
    m_pParentStore->AddPendency();
}

GenericMemObjectBackingStore::~GenericMemObjectBackingStore()
{
    if (m_pParentStore)
    {
        // This may delete the parent store and its bytes, so nothing may touch m_pData afterwards.
        // The early return also keeps a window from freeing an address inside the parent's block.
        m_pParentStore->RemovePendency();
        return;
    }
    if (!m_pData)
        return;
    if (m_bDmaSafe)
        Utils::clHeapUnmarkSafeForDMA(m_pData, m_rawDataSize);
    if (!m_bUsesHostPtr)
        Utils::clFreeHeapPointer(m_heap, m_pData);
}

size_t GenericMemObjectBackingStore::get_element_size(const cl_image_format* format)
{
    if (!format)
        return 1;
    return ChannelCount(format->image_channel_order) * ChannelBytes(format->image_channel_data_type);
}

bool GenericMemObjectBackingStore::calculate_size(size_t elementSize, cl_uint dimCount,
                                                  const size_t* dims, const size_t* pitches,
                                                  size_t& size)
{
    if (dimCount < 1 || dimCount > 3)
        return false;
    if (dimCount == 1)
        return CheckedMul(elementSize, dims[0], size);
    // Pitches with a nonzero first entry are used as they stand, which suits the constructors,
    // since they pass completed ones. Otherwise the pitches are derived below: 4-byte elements in
    // 10 x 4 x 2 give 40, then 160, and a size of 2 * 160 = 320.
    if (pitches && pitches[0] != 0)
        return CheckedMul(dims[dimCount - 1], pitches[dimCount - 2], size);

    const size_t p0 = pitches ? pitches[0] : 0;
    const size_t p1 = pitches ? pitches[1] : 0;
    size_t pitch[2] = {0, 0};
    if (!CheckedMul(elementSize, dims[0], pitch[0]))
        return false;
    pitch[0] = std::max(p0, pitch[0]);
    if (!CheckedMul(pitch[0], dims[1], pitch[1]))
        return false;
    pitch[1] = std::max(p1, pitch[1]);
    return CheckedMul(dims[dimCount - 1], pitch[dimCount - 2], size);
}

size_t GenericMemObjectBackingStore::GetRawDataOffset(const size_t* origin) const
{
    // With 4-byte elements and a row pitch of 64, origin {3, 2} gives 3 * 4 + 2 * 64 = 140.
    size_t offset = origin[0] * m_elementSize;
    for (uint64_t i = 1; i < m_uiDimCount; ++i)
        offset += origin[i] * m_pitches[i - 1];
    return offset;
}

bool GenericMemObjectBackingStore::AllocateData()
{
    if (!m_bLayoutValid)
        return false;
    // Storage already exists for host memory used in place and for windows, so only the DMA
    // marking can remain. Windows leave m_bDmaSafe false and succeed at once.
    if (m_pData)
        return !m_bDmaSafe || Utils::clHeapMarkSafeForDMA(m_pData, m_rawDataSize) == 0;

    // The device-supplied allocator has no operations in the device interface
    // yet, so storage that needs it cannot be provided.
    if (m_pRawAllocator)
        return false;
    m_pData = Utils::clAllocateFromHeap(m_heap, m_rawDataSize, m_allocAlignment, m_bDmaSafe);
    if (!m_pData)
        return false;
    // On a failed marking the block is returned and m_pData cleared, so that the destructor
    // neither unmarks nor frees it a second time.
    if (m_bDmaSafe && Utils::clHeapMarkSafeForDMA(m_pData, m_rawDataSize) != 0)
    {
        Utils::clFreeHeapPointer(m_heap, m_pData);
        m_pData = nullptr;
        return false;
    }
    if (m_pHostPtr)
    {
        if (m_rawDataSize != 0)
            Utils::safeMemCpy(m_pData, m_rawDataSize, m_pHostPtr, m_rawDataSize);
        // Once copied, the application's memory is no longer needed, so the pointer is forgotten
        // and GetUserProvidedHostMapPtr returns null. With CL_MEM_USE_HOST_PTR it is kept even
        // though the storage is a separate copy.
        if (!(m_flags & CL_MEM_USE_HOST_PTR))
            m_pHostPtr = nullptr;
    }
    return true;
}

long GenericMemObjectBackingStore::AddPendency()
{
    return static_cast<long>(m_pendency.fetch_add(1) + 1);
}

long GenericMemObjectBackingStore::RemovePendency()
{
    // The count starts at 1 for the creator, so one AddPendency makes it 2 and two removals delete
    // the store. The result is held in a local because no member may be read after the delete.
    const int64_t left = m_pendency.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return static_cast<long>(left);
}

} // namespace Zemyx::OpenCL::Framework
