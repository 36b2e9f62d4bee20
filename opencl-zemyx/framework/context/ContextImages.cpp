// The image operations of a context: creation of images and image arrays,
// and the supported-format lists, cached per access and image type.

#include "Context.h"

#include "CheckedArithmetic.h"
#include "Device.h"
#include "GenericMemObjectBackingStore.h"
#include "MemoryObject.h"
#include "MemoryObjectFactory.h"

#include <algorithm>
#include <iterator>

namespace Zemyx::OpenCL::Framework
{

namespace
{

// GetSupportedImageFormats tests these to see whether the caller named an access mode at all.
constexpr cl_mem_flags kImageAccessFlags =
    CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY | CL_MEM_READ_ONLY | CL_MEM_KERNEL_READ_AND_WRITE;
// Flags that hold one of these but no access flag are read as read-write by
// GetSupportedImageFormats.
constexpr cl_mem_flags kHostPointerFlags =
    CL_MEM_USE_HOST_PTR | CL_MEM_ALLOC_HOST_PTR | CL_MEM_COPY_HOST_PTR;

/// Sorted by channel data type, then channel order.
bool FormatLess(const cl_image_format& lhs, const cl_image_format& rhs)
{
    // The cached lists are sorted, merged and searched with this one order; changing it in one of
    // those places alone would break the binary search.
    if (lhs.image_channel_data_type != rhs.image_channel_data_type)
        return lhs.image_channel_data_type < rhs.image_channel_data_type;
    return lhs.image_channel_order < rhs.image_channel_order;
}

// Compares the same two fields as FormatLess, so two formats are equal exactly when neither sorts
// before the other.
bool FormatEqual(const cl_image_format& lhs, const cl_image_format& rhs)
{
    return lhs.image_channel_order == rhs.image_channel_order &&
           lhs.image_channel_data_type == rhs.image_channel_data_type;
}

/// The limit of each dimension of an image type, width first.
template <cl_uint Dims, cl_mem_object_type Type> void DimensionLimits(const Context& c, size_t* out)
{
    if constexpr (Type == CL_MEM_OBJECT_IMAGE3D)
    {
        out[0] = c.GetImage3DMaxWidth();
        out[1] = c.GetImage3DMaxHeight();
        out[2] = c.GetImage3DMaxDepth();
    }
    else
    {
        // One-dimensional types land here too and take the 2D width as their limit; CreateImage
        // replaces it for IMAGE1D_BUFFER.
        out[0] = c.GetImage2DMaxWidth();
        out[1] = c.GetImage2DMaxHeight();
        out[2] = 0;
    }
}

} // namespace

template <cl_uint Dims, cl_mem_object_type Type>
cl_int Context::CreateImage(cl_mem_flags flags, const cl_image_format* format, void* hostPtr,
                            const size_t* dims, const size_t* pitches,
                            SharedPtr<MemoryObject>* out, bool overExistingMemory)
{
    static_assert(Dims >= 1 && Dims <= 3);
    size_t limits[3] = {};
    DimensionLimits<Dims, Type>(*this, limits);
    if constexpr (Type == CL_MEM_OBJECT_IMAGE1D_BUFFER)
        limits[0] = GetImageMaxBufferSize();
    // An image of no pixels in any dimension has no sample to address.
    for (cl_uint d = 0; d < Dims; ++d)
    {
        if (dims[d] == 0)
            return CL_INVALID_IMAGE_DESCRIPTOR;
        // Only the first Dims entries are tested, so the 0 limits of unused dimensions never
        // refuse an image. With a width limit of 16384, a width of 16384 passes and 16385 is
        // CL_INVALID_IMAGE_SIZE.
        if (dims[d] > limits[d])
            return CL_INVALID_IMAGE_SIZE;
    }
    cl_int result = CheckSupportedImageFormatByMemFlags(flags, format, Type);
    if (result < 0)
        return result;

    // Only the pitches the image type has are copied: none for 1D, the row pitch for 2D, row and
    // slice pitch for 3D. An entry left at 0 means the caller gave no pitch.
    size_t storePitches[2] = {0, 0};
    if (Dims >= 2 && pitches)
        storePitches[0] = pitches[0];
    if (Dims == 3 && pitches)
        storePitches[1] = pitches[1];
    // The total itself is not used afterwards; the call is made for its verdict, so a bad layout
    // is refused before an object exists.
    size_t totalSize = 0;
    if (!GenericMemObjectBackingStore::calculate_size(
            GenericMemObjectBackingStore::get_element_size(format), Dims, dims, storePitches,
            totalSize))
        return CL_INVALID_IMAGE_DESCRIPTOR;

    SharedPtr<MemoryObject> object;
    result = MemoryObjectFactory::GetInstance()->CreateMemoryObject(
        m_deviceTypes, Type, 0, SharedPtr<Context>(this), &object, overExistingMemory ? 1 : 0);
    if (result < 0)
        return result;
    // Until this succeeds the object is known only to the local pointer, so a failure leaves
    // nothing in the context's map or in the caller's `out`.
    result = object->Initialize(flags, format, Dims, dims, storePitches, hostPtr,
                                overExistingMemory ? 1 : 0, 0);
    if (result < 0)
    {
        object->Release();
        return result;
    }
    // Registration comes last so that a lookup by handle cannot meet an object that is not
    // initialised.
    m_mapMemObjects.AddObject(object);
    *out = object;
    return CL_SUCCESS;
}

// The template body lives in this source file, so other sources can link only against the
// combinations instantiated here; a new image type needs its own line.
template cl_int Context::CreateImage<2, CL_MEM_OBJECT_IMAGE2D>(
    cl_mem_flags, const cl_image_format*, void*, const size_t*, const size_t*,
    SharedPtr<MemoryObject>*, bool);
template cl_int Context::CreateImage<3, CL_MEM_OBJECT_IMAGE3D>(
    cl_mem_flags, const cl_image_format*, void*, const size_t*, const size_t*,
    SharedPtr<MemoryObject>*, bool);
template cl_int Context::CreateImage<1, CL_MEM_OBJECT_IMAGE1D>(
    cl_mem_flags, const cl_image_format*, void*, const size_t*, const size_t*,
    SharedPtr<MemoryObject>*, bool);
template cl_int Context::CreateImage<1, CL_MEM_OBJECT_IMAGE1D_BUFFER>(
    cl_mem_flags, const cl_image_format*, void*, const size_t*, const size_t*,
    SharedPtr<MemoryObject>*, bool);

cl_int Context::CreateImageArray(cl_mem_flags flags, const cl_image_format* format,
                                 void* hostPtr, const cl_image_desc* desc,
                                 SharedPtr<MemoryObject>* out)
{
    // Anything that is not a 2D array is handled as a 1D array, so the caller must pass one of
    // those two types.
    const bool twoD = desc->image_type == CL_MEM_OBJECT_IMAGE2D_ARRAY;
    if (desc->image_array_size == 0 || desc->image_array_size > GetImageMaxArraySize() ||
        desc->image_width == 0 || desc->image_width > GetImage2DMaxWidth())
        return CL_INVALID_IMAGE_DESCRIPTOR;
    if (twoD && (desc->image_height == 0 || desc->image_height > GetImage2DMaxHeight()))
        return CL_INVALID_IMAGE_DESCRIPTOR;

    const size_t pixelSize = GenericMemObjectBackingStore::get_element_size(format);
    size_t rowBytes = 0;
    // The multiplication is checked because a wrapped row size would yield a small pitch that
    // looks valid.
    if (!CheckedMul(desc->image_width, pixelSize, rowBytes))
        return CL_INVALID_IMAGE_DESCRIPTOR;
    size_t pitches[2] = {0, 0};
    size_t dims[3] = {desc->image_width, 0, 0};
    if (twoD)
    {
        // Missing pitches are derived tightly packed: width 100 at 4 bytes a pixel gives a row
        // pitch of 400, and height 50 then gives a slice pitch of 20000. With a given row pitch of
        // 512 the slice pitch becomes 512 * 50 = 25600.
        pitches[0] = desc->image_row_pitch ? desc->image_row_pitch : rowBytes;
        if (desc->image_slice_pitch)
            pitches[1] = desc->image_slice_pitch;
        else if (!CheckedMul(pitches[0], desc->image_height, pitches[1]))
            return CL_INVALID_IMAGE_DESCRIPTOR;
        dims[1] = desc->image_height;
        dims[2] = desc->image_array_size;
    }
    else
    {
        // A slice of a 1D array is a single row, so the distance between slices takes the place of
        // the row pitch. The slice pitch wins over the row pitch, and the packed row size is the
        // last resort.
        pitches[0] = desc->image_slice_pitch   ? desc->image_slice_pitch
                     : desc->image_row_pitch ? desc->image_row_pitch
                                             : rowBytes;
        dims[1] = desc->image_array_size;
    }
    // The array size is stored as one more dimension: a 2D array is laid out like a 3D image, a 1D
    // array like a 2D one.
    const cl_uint dimCount = twoD ? 3 : 2;
    size_t totalSize = 0;
    if (!GenericMemObjectBackingStore::calculate_size(pixelSize, dimCount, dims, pitches,
                                                      totalSize))
        return CL_INVALID_IMAGE_DESCRIPTOR;

    cl_int result = CheckSupportedImageFormatByMemFlags(flags, format, desc->image_type);
    if (result < 0)
        return result;

    SharedPtr<MemoryObject> object;
    result = MemoryObjectFactory::GetInstance()->CreateMemoryObject(
        m_deviceTypes, desc->image_type, 0, SharedPtr<Context>(this), &object, 0);
    if (result < 0)
        return result;
    result = object->Initialize(flags, format, dimCount, dims, pitches, hostPtr, 0, 0);
    if (result < 0)
    {
        object->Release();
        return result;
    }
    m_mapMemObjects.AddObject(object);
    *out = object;
    return CL_SUCCESS;
}

cl_int Context::CheckSupportedImageFormatByMemFlags(cl_mem_flags flags,
                                                    const cl_image_format* format,
                                                    cl_mem_object_type imageType)
{
    // Flags of 0 or CL_MEM_READ_WRITE go through both checks, so such a format must be in both
    // lists.
    if ((flags & CL_MEM_WRITE_ONLY) == 0)
    {
        const cl_int result = CheckSupportedImageFormat(format, CL_MEM_READ_ONLY, imageType);
        if (result < 0)
            return result;
    }
    // The writable side is looked up under CL_MEM_WRITE_ONLY, which has its own cache entry beside
    // the CL_MEM_READ_ONLY one.
    if ((flags & CL_MEM_READ_ONLY) == 0)
        return CheckSupportedImageFormat(format, CL_MEM_WRITE_ONLY, imageType);
    return CL_SUCCESS;
}

cl_int Context::CheckSupportedImageFormat(const cl_image_format* format, cl_mem_flags access,
                                          cl_mem_object_type imageType)
{
    if (!format || GenericMemObjectBackingStore::get_element_size(format) == 0)
        return CL_INVALID_IMAGE_FORMAT_DESCRIPTOR;
    // Held over the fill, the reference into the map and the search. The mutex is not recursive,
    // so CalculateSupportedImageFormats must not lock it again.
    std::lock_guard<std::mutex> lock(m_formatCacheMutex);
    if (CalculateSupportedImageFormats(access, imageType) == 0)
        return CL_IMAGE_FORMAT_NOT_SUPPORTED;
    // The key must be built exactly as in CalculateSupportedImageFormats, or operator[] would
    // insert an empty list. CL_MEM_READ_ONLY (4) with IMAGE2D (0x10F1) gives 0x10F10004.
    const std::vector<cl_image_format>& list =
        m_formatCache[access | (static_cast<uint64_t>(imageType) << 16)];
    // lower_bound yields the first format not less than the wanted one, which may be a different
    // format, hence the equality test.
    auto found = std::lower_bound(list.begin(), list.end(), *format, FormatLess);
    return found != list.end() && FormatEqual(*found, *format) ? CL_SUCCESS
                                                               : CL_IMAGE_FORMAT_NOT_SUPPORTED;
}

size_t Context::CalculateSupportedImageFormats(cl_mem_flags access, cl_mem_object_type imageType)
{
    // Called with m_formatCacheMutex held.
    const uint64_t key = access | (static_cast<uint64_t>(imageType) << 16);
    auto cached = m_formatCache.find(key);
    // An empty list is a hit as well, so the devices are not asked again.
    if (cached != m_formatCache.end())
        return cached->second.size();

    std::vector<cl_image_format> result;
    bool first = true;
    for (const SharedPtr<Device>& root : m_rootDevices)
    {
        IOCLDeviceAgent* agent = root->GetDeviceAgent();
        cl_uint count = 0;
        std::vector<cl_image_format> formats;
        // The first call asks only for the count, the second fetches that many formats. A null
        // agent counts as a failure without being called.
        bool failed = agent == nullptr ||
                      CL_DEV_FAILED(agent->clDevGetSupportedImageFormats(access, imageType, 0,
                                                                         nullptr, &count));
        // A count of 0 is no failure: the device just adds nothing to the union.
        if (!failed && count != 0)
        {
            formats.resize(count);
            failed = CL_DEV_FAILED(agent->clDevGetSupportedImageFormats(
                access, imageType, count, formats.data(), nullptr));
        }
        if (failed)
        {
            // One failing device discards what earlier devices contributed, and the empty result
            // is what gets cached.
            result.clear();
            break;
        }
        // unique removes only neighbouring duplicates and set_union needs sorted input, so the
        // sort has to come first.
        std::sort(formats.begin(), formats.end(), FormatLess);
        formats.erase(std::unique(formats.begin(), formats.end(), FormatEqual), formats.end());
        if (first)
            result = std::move(formats);
        else
        {
            // The list is a union: {A, B} from one device and {B, C} from the next give {A, B, C},
            // still sorted and without duplicates.
            std::vector<cl_image_format> merged;
            std::set_union(result.begin(), result.end(), formats.begin(), formats.end(),
                           std::back_inserter(merged), FormatLess);
            result = std::move(merged);
        }
        first = false;
    }
    // Taken before the move below, which leaves `result` without a dependable size.
    const size_t length = result.size();
    m_formatCache.emplace(key, std::move(result));
    return length;
}

cl_int Context::GetSupportedImageFormats(cl_mem_flags flags, cl_mem_object_type imageType,
                                         cl_uint numEntries, cl_image_format* formats,
                                         cl_uint* numFormats)
{
    // Zero entries with a null `formats` is allowed and serves to ask for the count alone.
    if (numEntries == 0 && formats)
        return CL_INVALID_VALUE;
    // The image types have consecutive values from 0x10F1 to 0x10F6, so this range test also
    // refuses buffers (0x10F0) and pipes (0x10F7).
    if (imageType < CL_MEM_OBJECT_IMAGE2D || imageType > CL_MEM_OBJECT_IMAGE1D_BUFFER)
        return CL_INVALID_VALUE;
    // At most one of read-only, write-only and read-write may be set; CL_MEM_KERNEL_READ_AND_WRITE
    // is not part of this test.
    if ((flags & CL_MEM_READ_ONLY) ? (flags & (CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY)) != 0
                                   : (flags & CL_MEM_READ_WRITE) && (flags & CL_MEM_WRITE_ONLY))
        return CL_INVALID_VALUE;
    if ((flags & kImageAccessFlags) == 0)
    {
        if ((flags & kHostPointerFlags) == 0)
            return CL_INVALID_VALUE;
        flags |= CL_MEM_READ_WRITE;
    }
    cl_uint deviceCount = 0;
    SharedPtr<FissionableDevice>* devices = GetDevices(&deviceCount);
    for (cl_uint i = 0; i < deviceCount; ++i)
    {
        IOCLDeviceAgent* agent = devices[i]->GetDeviceAgent();
        if (!agent)
            return CL_INVALID_DEVICE;
        const cl_dev_err_code result = agent->clDevGetSupportedImageFormats(
            flags, imageType, numEntries, formats, numFormats);
        // The loop ends at the first device that fails; device codes other than
        // CL_DEV_INVALID_VALUE are reported as CL_OUT_OF_RESOURCES.
        if (CL_DEV_FAILED(result))
            return result == CL_DEV_INVALID_VALUE ? CL_INVALID_VALUE : CL_OUT_OF_RESOURCES;
    }
    return CL_SUCCESS;
}

size_t Context::GetLargestRootDeviceValue(cl_device_info name) const
{
    size_t largest = 0;
    for (const SharedPtr<Device>& root : m_rootDevices)
    {
        cl_uint answer = 0;
        // A device that refuses the query is passed over. The buffer is one cl_uint, so this suits
        // only properties of that size.
        if (root->GetInfo(name, sizeof(answer), &answer, nullptr) == CL_SUCCESS)
            largest = std::max<size_t>(largest, answer);
    }
    return largest;
}

} // namespace Zemyx::OpenCL::Framework
