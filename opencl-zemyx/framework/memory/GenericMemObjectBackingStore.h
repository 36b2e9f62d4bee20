#pragma once

#include "ClHeap.h"
#include "cl_device_api.h"

#include <CL/cl.h>

#include <atomic>
#include <cstddef>

namespace Zemyx::OpenCL::Framework
{

/// The host copy of a generic memory object: the data pointer, its layout and
/// the host-pointer policy. Devices reach it through IOCLDevBackingStore and
/// keep it alive with pendencies; the RemovePendency that reaches 0 deletes it.
class GenericMemObjectBackingStore : public IOCLDevBackingStore
{
public:
    /// Fixes the layout and decides whether the host pointer is the storage.
    /// `HasValidLayout()` is false when a size or pitch does not fit in size_t;
    /// such a store must not be allocated.
    GenericMemObjectBackingStore(cl_mem_flags flags, const cl_image_format* format,
                                 cl_uint dimCount, const size_t* dims, const size_t* pitches,
                                 void* hostPtr, size_t alignment, size_t allocAlignment,
                                 bool dmaSafe, Utils::ClHeap heap, cl_uint creationFlags,
                                 IOCLDevRawMemoryAllocator* rawAllocator);

    /// A sub-buffer's store: a window of `size` elements at `origin` into the
    /// storage of `parentStore`, laid out like `parentLayout` (the parent's own
    /// store, whose offsets and host pointer the window follows). It owns no
    /// memory and holds one pendency on `parentStore` for its whole life, so
    /// devices that keep the window keep the parent's storage too.
    /// `HasValidLayout()` is false when the window does not lie inside the
    /// parent's storage.
    GenericMemObjectBackingStore(cl_mem_flags flags, IOCLDevBackingStore* parentStore,
                                 const size_t* origin, const size_t* size,
                                 const GenericMemObjectBackingStore& parentLayout);

    /// Bytes per element of `format`; 1 without a format, 0 for an order or a
    /// data type outside the tables.
    static size_t get_element_size(const cl_image_format* format);
    /// The store size for a layout: the last dimension times the last pitch
    /// (element size times width in one dimension). False on overflow.
    static bool calculate_size(size_t elementSize, cl_uint dimCount, const size_t* dims,
                               const size_t* pitches, size_t& size);

    bool HasValidLayout() const { return m_bLayoutValid; }
    /// Allocates the storage (unless the host pointer is used directly) and
    /// copies the host data in when asked; false on any failure.
    bool AllocateData();

    // IOCLDevBackingStore
    void* GetRawData() const override { return m_pData; }
    size_t GetRawDataSize() const override { return m_rawDataSize; }
    const size_t* GetDimentions() const override { return m_dimensions; }
    const size_t* GetPitch() const override { return m_pitches; }
    size_t GetElementSize() const override { return m_elementSize; }
    long AddPendency() override;
    long RemovePendency() override;

    /// Byte offset of an element: origin[0]·elementSize plus origin[i]·pitch[i−1]
    /// over the further dimensions. Callers pass origins that passed the bounds
    /// checks, so the sum fits.
    size_t GetRawDataOffset(const size_t* origin) const;
    bool IsDataValid() const { return m_bDataValid; }
    cl_uint GetDimCount() const { return static_cast<cl_uint>(m_uiDimCount); }
    const cl_image_format* GetFormat() const { return &m_format; }
    /// The application's memory behind the object, or null.
    void* GetUserProvidedHostMapPtr() const { return m_pHostPtr; }
    cl_mem_flags GetFlags() const { return m_flags; }
    size_t GetAlignment() const { return m_alignment; }
    /// The store whose storage this one is a window into, or null.
    IOCLDevBackingStore* GetParentStore() const { return m_pParentStore; }

protected:
    ~GenericMemObjectBackingStore() override;

private:
    void* m_pData = nullptr;
    uint64_t m_uiDimCount = 0;
    /// Width, height, depth in elements; 0 beyond the dimension count.
    size_t m_dimensions[3] = {0, 0, 0};
    /// Row and slice pitch in bytes.
    size_t m_pitches[2] = {0, 0};
    cl_image_format m_format = {0, 0};
    size_t m_elementSize = 1;
    void* m_pHostPtr = nullptr;
    cl_mem_flags m_flags = 0;
    bool m_bDataValid = false;
    bool m_bDmaSafe = false;
    size_t m_alignment = 1;
    size_t m_allocAlignment = 1;
    size_t m_rawDataSize = 0;
    Utils::ClHeap m_heap = nullptr;
    IOCLDevRawMemoryAllocator* m_pRawAllocator = nullptr;
    IOCLDevBackingStore* m_pParentStore = nullptr;
    std::atomic<int64_t> m_pendency{1};
    bool m_bLayoutValid = true;
    /// m_pData is the application's memory and is never freed here.
    bool m_bUsesHostPtr = false;
};

} // namespace Zemyx::OpenCL::Framework
