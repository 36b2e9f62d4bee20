// The image and pipe operations of the context module.

#include "Context.h"
#include "ContextModule.h"

#include "CheckedArithmetic.h"
#include "ContextModuleResults.h"
#include "Device.h"
#include "GenericMemObj.h"
#include "GenericMemObjectBackingStore.h"
#include "MemoryObject.h"
#include "pipe.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

namespace
{

// Access, host-pointer and host-access flags are grouped into three masks because
// CreateImageBuffer treats each group apart: host-pointer bits come from the buffer alone, while
// the other two groups are inherited only when the caller names none of their bits.
constexpr cl_mem_flags kAccessFlags = CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY | CL_MEM_READ_ONLY;
constexpr cl_mem_flags kHostPtrFlags =
    CL_MEM_USE_HOST_PTR | CL_MEM_ALLOC_HOST_PTR | CL_MEM_COPY_HOST_PTR;
constexpr cl_mem_flags kHostAccessFlags =
    CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS;

/// The channel order an image over an image of `order` may take: its sRGB
/// partner, or 0.
cl_channel_order SRGBPartner(cl_channel_order order)
{
    // The mapping runs both ways, so CL_RGBA gives CL_sRGBA and CL_sRGBA gives CL_RGBA. An order
    // without a partner gives 0, which is no channel order: it lies below CL_R, so
    // CheckMemObjectParameters would turn it down as a format.
    switch (order)
    {
    case CL_RGB: return CL_sRGB;
    case CL_RGBA: return CL_sRGBA;
    case CL_BGRA: return CL_sBGRA;
    case CL_RGBx: return CL_sRGBx;
    case CL_sRGB: return CL_RGB;
    case CL_sRGBA: return CL_RGBA;
    case CL_sBGRA: return CL_BGRA;
    case CL_sRGBx: return CL_RGBx;
    default: return 0;
    }
}

/// An image over a buffer may narrow the buffer's access, never widen it.
bool FlagsFitBuffer(cl_mem_flags flags, cl_mem_flags parent)
{
    // A parent with neither one-sided flag, which includes CL_MEM_READ_WRITE, puts no limit on the
    // image's kernel access. Flags of 0 pass each test here, and CreateImageBuffer then fills in
    // the parent's bits.
    if ((parent & CL_MEM_WRITE_ONLY) && (flags & (CL_MEM_READ_WRITE | CL_MEM_READ_ONLY)))
        return false;
    if ((parent & CL_MEM_READ_ONLY) && (flags & (CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY)))
        return false;
    // Host-pointer flags are refused whatever the parent has, because the image gets its memory
    // from the buffer and not from the caller. CreateImageBuffer adds the parent's own bits
    // afterwards.
    if (flags & kHostPtrFlags)
        return false;
    if ((parent & CL_MEM_HOST_WRITE_ONLY) && (flags & CL_MEM_HOST_READ_ONLY))
        return false;
    if ((parent & CL_MEM_HOST_READ_ONLY) && (flags & CL_MEM_HOST_WRITE_ONLY))
        return false;
    // Repeating CL_MEM_HOST_NO_ACCESS is fine; only asking for some host access that the parent
    // denies is refused.
    if ((parent & CL_MEM_HOST_NO_ACCESS) &&
        (flags & (CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_WRITE_ONLY)))
        return false;
    return true;
}

} // namespace

cl_mem ContextModule::CreateImage(cl_context context, cl_mem_flags flags,
                                  const cl_image_format* format, const cl_image_desc* desc,
                                  void* hostPtr, cl_int* errcodeRet)
{
    return CreateImageImpl(context, flags, format, desc, hostPtr, errcodeRet);
}

// Makes the image through the same path as CreateImage and then attaches the property list to the
// finished object.
cl_mem ContextModule::CreateImageWithProperties(cl_context context,
                                                const cl_mem_properties* properties,
                                                cl_mem_flags flags, const cl_image_format* format,
                                                const cl_image_desc* desc, void* hostPtr,
                                                cl_int* errcodeRet)
{
    std::vector<cl_mem_properties> list;
    // The list is copied and checked before anything is created, so a refused list leaves no image
    // behind that would have to be released.
    if (const cl_int refused = CopyMemProperties(properties, list); refused != CL_SUCCESS)
        return FailWithCode<_cl_mem>(errcodeRet, refused);
    cl_mem handle = CreateImageImpl(context, flags, format, desc, hostPtr, errcodeRet);
    // CreateImageImpl has already stored the error code by now, so only the null handle is passed
    // on.
    if (handle == nullptr)
        return nullptr;
    if (SharedPtr<MemoryObject> object = GetMemoryObject(handle))
        object->SetProperties(list);
    return handle;
}

// Older entry point without a descriptor. It goes straight to CreateScalarImage, with depth and
// slice pitch 0 and no parent, so the image is never laid over an existing memory object.
cl_mem ContextModule::CreateImage2D(cl_context context, cl_mem_flags flags,
                                    const cl_image_format* format, size_t width, size_t height,
                                    size_t rowPitch, void* hostPtr, cl_int* errcodeRet)
{
    return CreateScalarImage<2, CL_MEM_OBJECT_IMAGE2D>(context, flags, format, width, height, 0,
                                                       rowPitch, 0, hostPtr, errcodeRet, false);
}

cl_mem ContextModule::CreateImage3D(cl_context context, cl_mem_flags flags,
                                    const cl_image_format* format, size_t width, size_t height,
                                    size_t depth, size_t rowPitch, size_t slicePitch,
                                    void* hostPtr, cl_int* errcodeRet)
{
    return CreateScalarImage<3, CL_MEM_OBJECT_IMAGE3D>(context, flags, format, width, height,
                                                       depth, rowPitch, slicePitch, hostPtr,
                                                       errcodeRet, false);
}

// Chooses the creation path from the image type and from whether the descriptor names a memory
// object. Types that may sit on another object are settled in the first switch; what is left must
// not name one. The helpers look up the context again and do the checks on format, pitch and size.
cl_mem ContextModule::CreateImageImpl(cl_context context, cl_mem_flags flags,
                                      const cl_image_format* format, const cl_image_desc* desc,
                                      void* hostPtr, cl_int* errcodeRet)
{
    // The context is tested before the descriptor, so a call with both wrong reports
    // CL_INVALID_CONTEXT.
    if (!GetContext(context))
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_CONTEXT);
    if (!desc || desc->num_mip_levels != 0 || desc->num_samples != 0)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_IMAGE_DESCRIPTOR);

    switch (desc->image_type)
    {
    case CL_MEM_OBJECT_IMAGE2D:
        if (desc->mem_object)
        {
            SharedPtr<MemoryObject> over = GetMemoryObject(desc->mem_object);
            // An unknown handle gives type 0, which matches neither the buffer nor the image case
            // and so ends in CL_INVALID_IMAGE_DESCRIPTOR.
            const cl_mem_object_type overType = over ? over->GetType() : 0;
            if (overType == CL_MEM_OBJECT_BUFFER)
                return CreateImageBuffer<2, CL_MEM_OBJECT_IMAGE2D>(context, flags, format, desc,
                                                                   desc->mem_object, errcodeRet);
            if (overType == CL_MEM_OBJECT_IMAGE2D)
                return Create2DImageFromImage(context, flags, format, desc, desc->mem_object,
                                              errcodeRet);
            return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_IMAGE_DESCRIPTOR);
        }
        return CreateScalarImage<2, CL_MEM_OBJECT_IMAGE2D>(
            context, flags, format, desc->image_width, desc->image_height, 0,
            desc->image_row_pitch, 0, hostPtr, errcodeRet, false);
    // This type needs a buffer. CreateImageBuffer refuses a handle that does not lead to one, so
    // no separate test is made here.
    case CL_MEM_OBJECT_IMAGE1D_BUFFER:
        return CreateImageBuffer<1, CL_MEM_OBJECT_IMAGE1D_BUFFER>(context, flags, format, desc,
                                                                  desc->mem_object, errcodeRet);
    default:
        break;
    }
    // Reached only by types other than 2D and 1D-buffer. This must come before the second switch,
    // whose helpers do not look at mem_object and would make an ordinary image without telling the
    // caller.
    if (desc->mem_object)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_IMAGE_DESCRIPTOR);
    switch (desc->image_type)
    {
    case CL_MEM_OBJECT_IMAGE3D:
        return CreateScalarImage<3, CL_MEM_OBJECT_IMAGE3D>(
            context, flags, format, desc->image_width, desc->image_height, desc->image_depth,
            desc->image_row_pitch, desc->image_slice_pitch, hostPtr, errcodeRet, false);
    case CL_MEM_OBJECT_IMAGE1D:
        return CreateScalarImage<1, CL_MEM_OBJECT_IMAGE1D>(context, flags, format,
                                                           desc->image_width, 0, 0, 0, 0, hostPtr,
                                                           errcodeRet, false);
    case CL_MEM_OBJECT_IMAGE1D_ARRAY:
    case CL_MEM_OBJECT_IMAGE2D_ARRAY:
        return CreateImageArray(context, flags, format, desc, hostPtr, errcodeRet);
    default:
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_IMAGE_DESCRIPTOR);
    }
}

// Checks that need no context: flags, agreement between flags and host pointer, format, and
// pitches. overExistingMemory is true when hostPtr is the storage of a parent object and not
// memory given by the caller; it lifts the rule that a pointer needs a matching flag. The limits
// of the devices are left to CheckContextSpecificParameters.
cl_int ContextModule::CheckMemObjectParameters(cl_mem_flags flags, const cl_image_format* format,
                                               cl_mem_object_type type, size_t width,
                                               size_t height, size_t rowPitch, size_t slicePitch,
                                               void* hostPtr, bool overExistingMemory)
{
    if (CheckMemFlags(flags) != CL_SUCCESS)
        return CL_INVALID_VALUE;
    // CL_MEM_ALLOC_HOST_PTR is left out on purpose of the test, as it asks for an allocation and
    // goes with a null pointer.
    const bool wantsHostPtr = (flags & (CL_MEM_USE_HOST_PTR | CL_MEM_COPY_HOST_PTR)) != 0;
    if (!hostPtr)
    {
        // Pitches describe the layout of memory that is already there, so without a pointer both
        // must be 0.
        if (rowPitch != 0 || slicePitch != 0)
            return CL_INVALID_IMAGE_DESCRIPTOR;
        if (wantsHostPtr)
            return CL_INVALID_HOST_PTR;
    }
    else if (!wantsHostPtr && !overExistingMemory)
        return CL_INVALID_HOST_PTR;

    if (!format)
        return CL_SUCCESS;
    if (format->image_channel_order < CL_R || format->image_channel_order > 0x10CF ||
        format->image_channel_data_type < CL_SNORM_INT8 ||
        format->image_channel_data_type > 0x10EF)
        return CL_INVALID_IMAGE_FORMAT_DESCRIPTOR;
    // An element size of 0 means that the format has no usable pixel size. Stopping here also
    // keeps the remainder by pixelSize further down from dividing by zero.
    const size_t pixelSize = GenericMemObjectBackingStore::get_element_size(format);
    if (pixelSize == 0)
        return CL_IMAGE_FORMAT_NOT_SUPPORTED;
    // The pitches are known to be 0 when there is no pointer, so nothing remains to be checked.
    if (!hostPtr)
        return CL_SUCCESS;

    // rowBytes is the tightest possible row. CheckedMul turns a product that does not fit in
    // size_t into an error; a wrapped, small value would let a short pitch through.
    size_t rowBytes = 0;
    if (!CheckedMul(width, pixelSize, rowBytes))
        return CL_INVALID_IMAGE_DESCRIPTOR;
    // Example: 100 pixels of 4 bytes need 400 bytes. A row pitch of 512 passes, 396 is too short,
    // and 410 fails because it is not a whole number of pixels. A pitch of 0 stands for tightly
    // packed rows.
    if (rowPitch != 0 && (rowPitch < rowBytes || rowPitch % pixelSize != 0))
        return CL_INVALID_IMAGE_DESCRIPTOR;
    if (slicePitch != 0)
    {
        // In a 1D array a slice is a single row, so rowBytes is the minimum and height, which
        // CreateImageArray passes as 0, is not used. Other types need height rows: 10 rows with a
        // pitch of 512 need 5120 bytes.
        size_t minimum = rowBytes;
        if (type != CL_MEM_OBJECT_IMAGE1D_ARRAY &&
            !CheckedMul(height, rowPitch ? rowPitch : rowBytes, minimum))
            return CL_INVALID_IMAGE_DESCRIPTOR;
        // With a row pitch of 512 and a minimum of 5120, a slice pitch of 5632 passes as 11 whole
        // rows, while 5200 is large enough but not a multiple. The row pitch is tested for 0 first
        // so that the remainder never divides by it.
        if (slicePitch < minimum || (rowPitch != 0 && slicePitch % rowPitch != 0))
            return CL_INVALID_IMAGE_DESCRIPTOR;
    }
    return CL_SUCCESS;
}

// Compares the request with the limits the context reports. bufferHostPtr and bufferFlags matter
// only for a 2D image over a buffer; the other callers pass null and 0, which skips the alignment
// test.
cl_int ContextModule::CheckContextSpecificParameters(Context& context, cl_mem_object_type type,
                                                     size_t width, size_t height, size_t depth,
                                                     size_t arraySize, const void* bufferHostPtr,
                                                     cl_mem_flags bufferFlags)
{
    // Only a buffer made with CL_MEM_USE_HOST_PTR keeps its data at an address the application
    // chose, so only then is the address tested. Example: with an alignment of 64, address 4160
    // passes and 4112 fails with a remainder of 16.
    if (type == CL_MEM_OBJECT_IMAGE2D && bufferHostPtr && (bufferFlags & CL_MEM_USE_HOST_PTR))
    {
        const size_t alignment =
            context.GetLargestRootDeviceValue(CL_DEVICE_IMAGE_BASE_ADDRESS_ALIGNMENT);
        // An alignment of 0 sets no requirement here, and testing it first avoids a remainder by
        // zero.
        if (alignment != 0 && reinterpret_cast<uintptr_t>(bufferHostPtr) % alignment != 0)
            return CL_INVALID_IMAGE_FORMAT_DESCRIPTOR;
    }
    switch (type)
    {
    case CL_MEM_OBJECT_IMAGE3D:
        if (depth > context.GetImage3DMaxDepth() || height > context.GetImage3DMaxHeight() ||
            width > context.GetImage3DMaxWidth())
            return CL_INVALID_IMAGE_SIZE;
        break;
    case CL_MEM_OBJECT_IMAGE2D:
    case CL_MEM_OBJECT_IMAGE2D_ARRAY:
        if (height > context.GetImage2DMaxHeight() || width > context.GetImage2DMaxWidth())
            return CL_INVALID_IMAGE_SIZE;
        if (type == CL_MEM_OBJECT_IMAGE2D_ARRAY && arraySize > context.GetImageMaxArraySize())
            return CL_INVALID_IMAGE_SIZE;
        break;
    case CL_MEM_OBJECT_IMAGE1D:
        // A 1D image is held to the 2D width limit. A 1D image over a buffer has its own limit in
        // the next case.
        if (width > context.GetImage2DMaxWidth())
            return CL_INVALID_IMAGE_SIZE;
        break;
    case CL_MEM_OBJECT_IMAGE1D_BUFFER:
        if (width > context.GetImageMaxBufferSize())
            return CL_INVALID_IMAGE_SIZE;
        break;
    case CL_MEM_OBJECT_IMAGE1D_ARRAY:
        if (arraySize > context.GetImageMaxArraySize())
            return CL_INVALID_IMAGE_SIZE;
        break;
    default:
        break;
    }
    return CL_SUCCESS;
}

// Tells whether the row pitch of a 2D image over a buffer is a multiple of the largest pitch
// alignment among the root devices of the buffer's context. format must not be null when the
// descriptor leaves the pitch at 0, since the pitch is then worked out from it.
bool ContextModule::Check2DImageFromBufferPitch(Context& bufferContext, const cl_image_desc* desc,
                                                const cl_image_format* format)
{
    const size_t alignment =
        bufferContext.GetLargestRootDeviceValue(CL_DEVICE_IMAGE_PITCH_ALIGNMENT);
    // Unlike the base address alignment above, a value of 0 here refuses the image; it would also
    // be a zero divisor in the last line.
    if (alignment == 0)
        return false;
    size_t pitch = desc->image_row_pitch;
    if (pitch == 0 && !CheckedMul(desc->image_width,
                                  GenericMemObjectBackingStore::get_element_size(format), pitch))
        return false;
    return pitch % alignment == 0;
}

// Common end of the paths for images that are not arrays: check, create, link to the parent,
// register, return the handle. Dims and Type are template arguments because Context::CreateImage
// takes them that way. When parent is set, hostPtr is the parent's storage and overExistingMemory
// must be true, or the pointer would be refused for lacking a host-pointer flag.
template <cl_uint Dims, cl_mem_object_type Type>
cl_mem ContextModule::CreateScalarImage(cl_context context, cl_mem_flags flags,
                                        const cl_image_format* format, size_t width,
                                        size_t height, size_t depth, size_t rowPitch,
                                        size_t slicePitch, void* hostPtr, cl_int* errcodeRet,
                                        bool overExistingMemory,
                                        const SharedPtr<MemoryObject>& parent)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_CONTEXT);
    cl_int result = CheckMemObjectParameters(flags, format, Type, width, height, rowPitch,
                                             slicePitch, hostPtr, overExistingMemory);
    // The array size is 0 as arrays go through CreateImageArray. The buffer pointer is null
    // because CreateImageBuffer has already run this check with the real one.
    if (result == CL_SUCCESS)
        result = CheckContextSpecificParameters(*found, Type, width, height, depth, 0, nullptr, 0);
    if (result != CL_SUCCESS)
        return FailWithCode<_cl_mem>(errcodeRet, result);

    // Dimensions the type does not have are forced to 0, whatever the caller passed.
    // Create2DImageFromImage, for one, passes a depth of 1 that is dropped here.
    const size_t dims[3] = {width, Dims >= 2 ? height : 0, Dims == 3 ? depth : 0};
    const size_t pitches[2] = {rowPitch, slicePitch};
    SharedPtr<MemoryObject> object;
    result = found->CreateImage<Dims, Type>(flags, format, hostPtr, dims, pitches, &object,
                                            overExistingMemory);
    // Only negative codes count as failure at this point, and NarrowFrameworkCode converts them
    // before they reach the caller.
    if (result < 0)
        return FailWithCode<_cl_mem>(errcodeRet, NarrowFrameworkCode(result));
    // The parent is set before the object goes into m_mapMemObjects, so an image over another
    // object's memory is never registered without its link to that object.
    if (parent)
        object->SetParent(parent);
    result = m_mapMemObjects.AddObject(object, false);
    if (result < 0)
        return FailWithCode<_cl_mem>(errcodeRet, NarrowFrameworkCode(result));
    return SucceedWith(errcodeRet, object->GetHandle());
}

// Lays a 1D or 2D image over a buffer's storage. It settles what depends on the buffer, namely its
// kind, flags, address, size and pitch, and then leaves creation to CreateScalarImage with the
// buffer as parent.
template <cl_uint Dims, cl_mem_object_type Type>
cl_mem ContextModule::CreateImageBuffer(cl_context context, cl_mem_flags flags,
                                        const cl_image_format* format, const cl_image_desc* desc,
                                        cl_mem buffer, cl_int* errcodeRet)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_CONTEXT);
    // Only a buffer's memory can hold an image this way: a pipe's or an
    // image's cannot.
    SharedPtr<MemoryObject> over = GetMemoryObject(buffer);
    // The buffer's context is required because Check2DImageFromBufferPitch is given a reference to
    // it further down.
    if (!over || over->GetType() != CL_MEM_OBJECT_BUFFER ||
        !dynamic_cast<GenericMemObject*>(over.GetPtr()) || !over->GetContext())
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_IMAGE_DESCRIPTOR);
    const cl_mem_flags parentFlags = over->GetFlags();
    if (!FlagsFitBuffer(flags, parentFlags))
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_VALUE);

    // Starts as null so that the alignment check is skipped when the query writes no pointer.
    void* bufferHostPtr = nullptr;
    over->GetInfo(CL_MEM_HOST_PTR, sizeof(bufferHostPtr), &bufferHostPtr, nullptr);
    cl_int result =
        CheckContextSpecificParameters(*found, Type, desc->image_width, desc->image_height,
                                       desc->image_depth, desc->image_array_size, bufferHostPtr,
                                       parentFlags);
    if (result != CL_SUCCESS)
        return FailWithCode<_cl_mem>(errcodeRet, result);

    // The image must lie inside the buffer; a size that wraps does not.
    const size_t dims[2] = {desc->image_width, desc->image_height};
    // The slice pitch is 0 because an image of one or two dimensions has a single slice.
    const size_t pitches[2] = {desc->image_row_pitch, 0};
    size_t imageSize = 0;
    if (!GenericMemObjectBackingStore::calculate_size(
            GenericMemObjectBackingStore::get_element_size(format), Dims, dims, pitches,
            imageSize) ||
        imageSize > over->GetSize())
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_IMAGE_DESCRIPTOR);
    // Only 2D images have a second row whose start depends on the pitch, so the 1D case is not
    // tested.
    if (Dims == 2 && !Check2DImageFromBufferPitch(*over->GetContext(), desc, format))
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_IMAGE_DESCRIPTOR);

    // FlagsFitBuffer let no host-pointer bits through, so those in the result are exactly the
    // buffer's.
    cl_mem_flags imageFlags = flags | (parentFlags & kHostPtrFlags);
    // Example: flags of 0 over a CL_MEM_READ_ONLY buffer give a read-only image, while
    // CL_MEM_READ_ONLY over a read-write buffer stays as asked. Inheriting in the second case too
    // would combine two access flags.
    if ((flags & kAccessFlags) == 0)
        imageFlags |= parentFlags & kAccessFlags;
    if ((flags & kHostAccessFlags) == 0)
        imageFlags |= parentFlags & kHostAccessFlags;
    return CreateScalarImage<Dims, Type>(context, imageFlags, format, desc->image_width,
                                         desc->image_height, desc->image_depth,
                                         desc->image_row_pitch, desc->image_slice_pitch,
                                         over->GetBackingStoreData(nullptr), errcodeRet, true,
                                         over);
}

// Makes a second view of a 2D image's storage in which only the channel order differs, between an
// sRGB order and its linear partner. Width, height and row pitch must equal those of the source,
// because both images read the same bytes.
cl_mem ContextModule::Create2DImageFromImage(cl_context context, cl_mem_flags flags,
                                             const cl_image_format* format,
                                             const cl_image_desc* desc, cl_mem image,
                                             cl_int* errcodeRet)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_CONTEXT);
    // The source is looked up through the given context itself, not through the module's
    // GetMemoryObject as in CreateImageImpl.
    SharedPtr<MemoryObject> source = found->GetMemObject(image);
    if (!source)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_IMAGE_DESCRIPTOR);

    size_t width = 0;
    size_t height = 0;
    size_t rowPitch = 0;
    cl_image_format sourceFormat = {0, 0};
    source->GetImageInfo(CL_IMAGE_WIDTH, sizeof(width), &width, nullptr);
    source->GetImageInfo(CL_IMAGE_HEIGHT, sizeof(height), &height, nullptr);
    source->GetImageInfo(CL_IMAGE_ROW_PITCH, sizeof(rowPitch), &rowPitch, nullptr);
    source->GetImageInfo(CL_IMAGE_FORMAT, sizeof(sourceFormat), &sourceFormat, nullptr);

    // This has to come before the pitch calculation and the comparison of orders, which both read
    // the format.
    if (!format)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_IMAGE_FORMAT_DESCRIPTOR);
    // A pitch of 0 means packed rows, not the pitch of the source. For 64 pixels of 4 bytes it
    // becomes 256, which matches a packed source; if the source has a pitch of 512, the caller
    // must give 512.
    size_t newRowPitch = desc->image_row_pitch;
    if (newRowPitch == 0 &&
        !CheckedMul(desc->image_width, GenericMemObjectBackingStore::get_element_size(format),
                    newRowPitch))
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_IMAGE_FORMAT_DESCRIPTOR);
    if (desc->image_width != width || desc->image_height != height || newRowPitch != rowPitch ||
        SRGBPartner(sourceFormat.image_channel_order) != format->image_channel_order)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_IMAGE_FORMAT_DESCRIPTOR);

    return CreateScalarImage<2, CL_MEM_OBJECT_IMAGE2D>(
        context, flags, format, width, height, 1, desc->image_row_pitch, 0,
        source->GetBackingStoreData(nullptr), errcodeRet, true, source);
}

// Arrays have their own path because Context::CreateImageArray takes the whole descriptor, array
// size included. The order of check, create and register is that of CreateScalarImage, without a
// parent.
cl_mem ContextModule::CreateImageArray(cl_context context, cl_mem_flags flags,
                                       const cl_image_format* format, const cl_image_desc* desc,
                                       void* hostPtr, cl_int* errcodeRet)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_CONTEXT);
    // image_height has no meaning for a 1D array, so both checks get 0 in its place and a leftover
    // value in the descriptor cannot affect them.
    const bool twoD = desc->image_type == CL_MEM_OBJECT_IMAGE2D_ARRAY;
    cl_int result = CheckMemObjectParameters(
        flags, format, desc->image_type, desc->image_width, twoD ? desc->image_height : 0,
        desc->image_row_pitch, desc->image_slice_pitch, hostPtr, false);
    if (result == CL_SUCCESS)
        result = CheckContextSpecificParameters(*found, desc->image_type, desc->image_width,
                                                twoD ? desc->image_height : 0, 0,
                                                desc->image_array_size, nullptr, 0);
    if (result != CL_SUCCESS)
        return FailWithCode<_cl_mem>(errcodeRet, result);

    SharedPtr<MemoryObject> object;
    result = found->CreateImageArray(flags, format, hostPtr, desc, &object);
    if (result < 0)
        return FailWithCode<_cl_mem>(errcodeRet, NarrowFrameworkCode(result));
    result = m_mapMemObjects.AddObject(object, false);
    if (result < 0)
        return FailWithCode<_cl_mem>(errcodeRet, NarrowFrameworkCode(result));
    return SucceedWith(errcodeRet, object->GetHandle());
}

cl_int ContextModule::GetSupportedImageFormats(cl_context context, cl_mem_flags flags,
                                               cl_mem_object_type imageType, cl_uint numEntries,
                                               cl_image_format* formats, cl_uint* numFormats)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return CL_INVALID_CONTEXT;
    return found->GetSupportedImageFormats(flags, imageType, numEntries, formats, numFormats);
}

cl_int ContextModule::GetImageInfo(cl_mem image, cl_image_info name, size_t valueSize,
                                   void* value, size_t* sizeRet)
{
    // The type of the object is not tested here; the result for an object that is not an image
    // comes from its own GetImageInfo.
    SharedPtr<MemoryObject> object = GetMemoryObject(image);
    if (!object)
        return CL_INVALID_MEM_OBJECT;
    return object->GetImageInfo(name, valueSize, value, sizeRet);
}

namespace
{

/// A pipe takes no access flag or one, with or without
/// CL_MEM_HOST_NO_ACCESS, and nothing about host memory.
/// A pipe is read and written by kernels alone: read-write and no host
/// access are the only flags (0 means both).
bool PipeFlagsAccepted(cl_mem_flags flags)
{
    // CL_MEM_READ_ONLY and CL_MEM_WRITE_ONLY are refused as well, since their bits remain after
    // the mask, as do those of the host-pointer flags.
    return (flags & ~(CL_MEM_READ_WRITE | CL_MEM_HOST_NO_ACCESS)) == 0;
}

} // namespace

// Serves three uses. With sizeRet but no hostPtr it only reports the storage size; with both it
// builds the pipe in the caller's storage; with neither, the context gets a null storage pointer.
// The flags and sizes are checked first in each case, so a size query fails on the same bad
// arguments as a creation.
cl_mem ContextModule::CreatePipe(cl_context context, cl_mem_flags flags, cl_uint packetSize,
                                 cl_uint maxPackets, const cl_pipe_properties* properties,
                                 void* hostPtr, size_t* sizeRet, cl_int* errcodeRet)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_CONTEXT);
    if (!PipeFlagsAccepted(flags) || properties != nullptr)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_VALUE);

    // The smallest packet limit of the root devices; none allows nothing.
    cl_uint limit = 0;
    // Without this marker the minimum would start from 0 and stay there. With it, devices
    // answering 1024 and 512 give 512.
    bool first = true;
    for (const SharedPtr<Device>& device : found->GetAllRootDevices())
    {
        cl_uint answer = 0;
        const cl_int queried =
            device->GetInfo(CL_DEVICE_PIPE_MAX_PACKET_SIZE, sizeof(answer), &answer, nullptr);
        if (queried < 0)
            return FailWithCode<_cl_mem>(errcodeRet, queried);
        limit = first ? answer : std::min(limit, answer);
        first = false;
    }
    // With no root devices the limit stays 0, so each nonzero packet size is refused here.
    if (packetSize == 0 || maxPackets == 0 || packetSize > limit)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_PIPE_SIZE);

    const uint64_t size = Pipe::StorageSize(packetSize, maxPackets);
    if (sizeRet != nullptr)
    {
        // A null handle together with CL_SUCCESS is the normal answer to a size query, so a caller
        // must look at the error code and not at the handle.
        if (hostPtr == nullptr)
        {
            *sizeRet = size;
            return FailWithCode<_cl_mem>(errcodeRet, CL_SUCCESS);
        }
        // The size must match exactly, so larger storage is refused too. The caller is expected to
        // hand back the value from the size query with the same packetSize and maxPackets.
        if (*sizeRet != size)
            return FailWithCode<_cl_mem>(errcodeRet, CL_OUT_OF_RESOURCES);
    }
    else if (hostPtr != nullptr)
    {
        // Storage of unknown size: nothing tells it is large enough.
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_VALUE);
    }

    SharedPtr<MemoryObject> object;
    cl_int result = found->CreatePipe(flags, packetSize, maxPackets, &object, hostPtr);
    if (result < 0)
        return FailWithCode<_cl_mem>(errcodeRet, NarrowFrameworkCode(result));
    result = m_mapMemObjects.AddObject(object, false);
    if (result < 0)
        return FailWithCode<_cl_mem>(errcodeRet, NarrowFrameworkCode(result));
    return SucceedWith(errcodeRet, object->GetHandle());
}

cl_int ContextModule::GetPipeInfo(cl_mem pipe, cl_pipe_info name, size_t valueSize, void* value,
                                  size_t* sizeRet)
{
    SharedPtr<MemoryObject> object = GetMemoryObject(pipe);
    // dynamic_cast yields null both for a null pointer and for an object of another type, so the
    // single test below covers both. object stays in scope until the return and holds the
    // reference while asPipe is used.
    const auto* asPipe = dynamic_cast<const Pipe*>(object.GetPtr());
    if (asPipe == nullptr)
        return CL_INVALID_MEM_OBJECT;
    return asPipe->GetPipeInfo(name, valueSize, value, sizeRet);
}

} // namespace Zemyx::OpenCL::Framework
