// The execution module's image operations: reads, writes, copies between
// images and between images and buffers, maps and fills, each checking its
// arguments in a fixed order before it builds one command.

#include "execution_module.h"

#include "CheckedArithmetic.h"
#include "ContextModule.h"
#include "GenericMemObjectBackingStore.h"
#include "events_manager.h"
#include "fill_color.h"
#include "memory_commands.h"
#include "ocl_command_queue_base.h"

#include <cstring>

namespace Zemyx::OpenCL::Framework
{

namespace
{

// One matching bit is enough for a refusal, so CL_MEM_HOST_NO_ACCESS sits in both masks. An image
// created with CL_MEM_HOST_WRITE_ONLY fails a read and still takes a write.
constexpr cl_mem_flags kHostReadRefused = CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_NO_ACCESS;
constexpr cl_mem_flags kHostWriteRefused = CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS;

// Hands back the raw query result. Callers test it for a negative value and must not use the
// format in that case.
cl_int ImageFormat(const MemoryObject& object, cl_image_format& format)
{
    return object.GetImageInfo(CL_IMAGE_FORMAT, sizeof(format), &format, nullptr);
}

/// The queue's device lists the image's format for the image's flags and
/// type.
bool FormatSupported(const MemoryObject& image, const IOclCommandQueueBase& queue)
{
    cl_image_format format = {};
    // The sign test comes first so that the device is never asked about a format that was not
    // read; a failed query counts as unsupported.
    return ImageFormat(image, format) >= 0 &&
           queue.GetDevice()->IsImageFormatSupported(format, image.GetFlags(), image.GetType());
}

// Queries chain through `ok`: after the first failure the later ones are skipped and yield 0, so a
// caller can issue several and test the flag once. The value is read as a size_t, so the name must
// be a property of that type.
size_t ImageInfo(const MemoryObject& image, cl_image_info name, bool& ok)
{
    size_t value = 0;
    ok = ok && image.GetImageInfo(name, sizeof(value), &value, nullptr) >= 0;
    return value;
}

// Follows the same chaining rule as ImageInfo, but only CL_SUCCESS passes here, while an image
// query passes with any non-negative result.
size_t DeviceLimit(const FissionableDevice& device, cl_device_info name, bool& ok)
{
    size_t value = 0;
    ok = ok && device.GetInfo(name, sizeof(value), &value, nullptr) == CL_SUCCESS;
    return value;
}

/// Every dimension of the image within the device's limits for its type.
bool AreImageDimsSupportedByDevice(const MemoryObject& image, const FissionableDevice& device)
{
    bool ok = true;
    // A failed query yields 0, and 0 is within any limit. A comparison alone therefore proves
    // nothing, and every branch below combines its answer with `ok`.
    const size_t width = ImageInfo(image, CL_IMAGE_WIDTH, ok);
    switch (image.GetType())
    {
    case CL_MEM_OBJECT_IMAGE2D:
    case CL_MEM_OBJECT_IMAGE2D_ARRAY:
    {
        const size_t height = ImageInfo(image, CL_IMAGE_HEIGHT, ok);
        // The && stops at the first extent that does not fit, which leaves the remaining limits
        // unqueried. That is harmless, since `fits` is already false.
        bool fits = width <= DeviceLimit(device, CL_DEVICE_IMAGE2D_MAX_WIDTH, ok) &&
                    height <= DeviceLimit(device, CL_DEVICE_IMAGE2D_MAX_HEIGHT, ok);
        // Layers are an extra condition on top of width and height: an array of 2048 x 2048 images
        // with 4096 layers fails on a device that allows 2048 layers, although each layer would
        // fit.
        if (image.GetType() == CL_MEM_OBJECT_IMAGE2D_ARRAY)
            fits = fits && ImageInfo(image, CL_IMAGE_ARRAY_SIZE, ok) <=
                               DeviceLimit(device, CL_DEVICE_IMAGE_MAX_ARRAY_SIZE, ok);
        return ok && fits;
    }
    case CL_MEM_OBJECT_IMAGE3D:
    {
        const bool fits =
            width <= DeviceLimit(device, CL_DEVICE_IMAGE3D_MAX_WIDTH, ok) &&
            ImageInfo(image, CL_IMAGE_HEIGHT, ok) <=
                DeviceLimit(device, CL_DEVICE_IMAGE3D_MAX_HEIGHT, ok) &&
            ImageInfo(image, CL_IMAGE_DEPTH, ok) <= DeviceLimit(device, CL_DEVICE_IMAGE3D_MAX_DEPTH, ok);
        return ok && fits;
    }
    case CL_MEM_OBJECT_IMAGE1D:
        // `ok` is read last because && evaluates left to right and DeviceLimit may clear it. Read
        // first, it would miss a failed limit query, whose 0 still admits a width of 0. The width
        // of a 1D image is held to the 2D width limit.
        return width <= DeviceLimit(device, CL_DEVICE_IMAGE2D_MAX_WIDTH, ok) && ok;
    // The second extent of this type is its layer count, so it is compared with the array limit
    // and no height is queried.
    case CL_MEM_OBJECT_IMAGE1D_ARRAY:
    {
        const bool fits = width <= DeviceLimit(device, CL_DEVICE_IMAGE2D_MAX_WIDTH, ok) &&
                          ImageInfo(image, CL_IMAGE_ARRAY_SIZE, ok) <=
                              DeviceLimit(device, CL_DEVICE_IMAGE_MAX_ARRAY_SIZE, ok);
        return ok && fits;
    }
    case CL_MEM_OBJECT_IMAGE1D_BUFFER:
        // The width of a buffer image is held to a limit of its own, not to the 2D width used for
        // other 1D images.
        return width <= DeviceLimit(device, CL_DEVICE_IMAGE_MAX_BUFFER_SIZE, ok) && ok;
    default:
        // A type outside the six above is refused, which CheckCopyImageParams reports as
        // CL_INVALID_IMAGE_SIZE.
        return false;
    }
}

/// The host block of a read or write at `ptr`: its row and slice pitches
/// (0: tightly packed) hold the region's rows and slices, and the block's
/// last byte lies within the address space. A 1D array's slices are single
/// rows. The region's bytes are known to fit in size_t.
bool HostBlockHoldsRegion(const MemoryObject& image, const size_t* region, size_t rowPitch,
                          size_t slicePitch, const void* ptr)
{
    // This product needs no check of its own: CheckImageRegion has multiplied the same pixel size
    // by all three extents, each at least 1, so one partial product cannot wrap either. Calling
    // this function before that check would lose the guarantee.
    const size_t rowBytes = region[0] * image.GetPixelSize();
    if (rowPitch != 0 && rowPitch < rowBytes)
        return false;
    // For a region of 100 x 50 pixels at 4 bytes, a row takes 400 bytes. Pitch 0 gives a stride of
    // 400 and a slice of 20000 bytes, pitch 512 gives 25600, and pitch 384 has been refused above.
    const size_t rowStride = rowPitch != 0 ? rowPitch : rowBytes;
    // In a 1D array region[1] counts layers, not rows. Multiplying it into the slice size would
    // demand a slice pitch far larger than the single row that a layer holds.
    const bool layeredRows = image.GetType() == CL_MEM_OBJECT_IMAGE1D_ARRAY;
    size_t sliceBytes = rowStride;
    // The row stride may be a caller's pitch much larger than the row itself, so this product can
    // wrap even though the region's own bytes do not.
    if (!layeredRows && !CheckedMul(rowStride, region[1], sliceBytes))
        return false;
    // A non-zero slice pitch is compared for every image type, including those without slices.
    if (slicePitch != 0 && slicePitch < sliceBytes)
        return false;
    const size_t sliceStride = slicePitch != 0 ? slicePitch : sliceBytes;
    // The origin is zero because `ptr` addresses the first byte of the host block; the origin
    // given to the enqueue call applies to the image alone.
    const size_t origin[3] = {0, 0, 0};
    // Ordered as bytes per row, rows, slices. A 1D array region of {64, 8, 1} at 4 bytes per pixel
    // becomes {256, 1, 8}: the layers move to the slice place, where the slice stride applies to
    // them.
    const size_t block[3] = {rowBytes, layeredRows ? 1 : region[1], layeredRows ? region[1] : region[2]};
    return HostRectangleFits(ptr, origin, block, rowStride, sliceStride);
}

/// One element of the image's format from the fill colour; false for a
/// data type no converter takes.
bool buffer_from_converted_fill_color(unsigned char* out, size_t& elementSize, cl_uint order,
                                      cl_uint type, const void* color)
{
    // The range test relies on the channel type constants being consecutive from CL_SNORM_INT8 to
    // CL_FLOAT. CL_UNORM_INT24 lies just beyond the end and is refused.
    if (type < CL_SNORM_INT8 || type > CL_FLOAT)
        return false;
    union
    {
        cl_float4 f;
        cl_int4 i;
        cl_uint4 u;
    } value;
    // Sixteen bytes are read whatever the image's format, so the caller must supply four 32-bit
    // components even for a one-channel image. Copying them also puts no alignment demand on the
    // caller's pointer.
    std::memcpy(&value, color, sizeof(value));
    // The data type decides how the four components are read: signed integers as cl_int4, unsigned
    // integers as cl_uint4, and the rest, which are normalised, packed, half and float types, as
    // cl_float4. CL_UNORM_INT8, for example, falls through to the float converter, while
    // CL_UNSIGNED_INT8 takes the unsigned one.
    if (type >= CL_SIGNED_INT8 && type <= CL_SIGNED_INT32)
        non_norm_signed_to_image(&value.i, order, type, out, elementSize);
    else if (type >= CL_UNSIGNED_INT8 && type <= CL_UNSIGNED_INT32)
        non_norm_unsigned_to_image(&value.u, order, type, out, elementSize);
    else
        norm_float_to_image(&value.f, order, type, out, elementSize);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Common steps
// ---------------------------------------------------------------------------

cl_int ExecutionModule::ResolveQueueAndImage(cl_command_queue queue, cl_mem image,
                                             SharedPtr<IOclCommandQueueBase>& queueOut,
                                             SharedPtr<MemoryObject>& imageOut)
{
    // The outputs are assigned as the lookups proceed, so after a failure they may already hold a
    // queue or an object. Callers may use them only after CL_SUCCESS.
    queueOut = GetHostCommandQueue(queue);
    if (!queueOut)
        return CL_INVALID_COMMAND_QUEUE;
    // One error covers both a handle that finds no object and an object that is not an image, such
    // as a plain buffer.
    imageOut = m_pContextModule->GetMemoryObject(image);
    if (!imageOut || !imageOut->IsImage())
        return CL_INVALID_MEM_OBJECT;
    // Contexts are compared by id, and an image that has no context is refused in the same way as
    // one from a foreign context.
    if (!imageOut->GetContext() || imageOut->GetContext()->GetId() != queueOut->GetContextId())
        return CL_INVALID_CONTEXT;
    return CL_SUCCESS;
}

// The gate for every operation here. After CL_SUCCESS the region has no zero extent and its total
// byte count fits in size_t, which lets later steps multiply the same factors without checks.
// Copies between images and fills turn any failure into CL_INVALID_VALUE; the other callers pass
// the code on.
cl_int ExecutionModule::CheckImageRegion(const MemoryObject& image, const size_t* origin,
                                         const size_t* region)
{
    // Transfers and fills rely on this test, since they do not look at the two pointers before
    // they get here.
    if (origin == nullptr || region == nullptr)
        return CL_INVALID_VALUE;
    // Every extent is at least one pixel, and the bytes of the region must be
    // countable: a product that wraps is no region of any image.
    size_t bytes = image.GetPixelSize();
    // The product grows one extent at a time, so a wrap is caught at the step where it happens.
    // With 4-byte pixels and a 64-bit size_t, {2^31, 2^31, 1} reaches 2^33 and then 2^64, which is
    // refused. The third extent must be at least 1 for 2D images too.
    for (int i = 0; i < 3; ++i)
        if (region[i] == 0 || !CheckedMul(bytes, region[i], bytes))
            return CL_INVALID_VALUE;
    return image.CheckBounds(origin, region);
}

// ---------------------------------------------------------------------------
// Reads and writes
// ---------------------------------------------------------------------------

cl_int ExecutionModule::CheckImageTransfer(cl_command_queue queue, cl_mem image,
                                           const size_t* origin, const size_t* region,
                                           size_t rowPitch, size_t slicePitch, const void* ptr,
                                           cl_mem_flags refusedFlags,
                                           SharedPtr<IOclCommandQueueBase>& queueOut,
                                           SharedPtr<MemoryObject>& imageOut)
{
    // Tested before the handles, so a null pointer is reported even when the queue or the image is
    // invalid as well.
    if (ptr == nullptr)
        return CL_INVALID_VALUE;
    cl_int result = ResolveQueueAndImage(queue, image, queueOut, imageOut);
    if (result != CL_SUCCESS)
        return result;
    // The only step that differs between reads and writes; the caller passes the mask for its
    // direction.
    if ((imageOut->GetFlags() & refusedFlags) != 0)
        return CL_INVALID_OPERATION;
    result = CheckImageRegion(*imageOut, origin, region);
    if (result != CL_SUCCESS)
        return result;
    // Must follow the region check, because it dereferences the region and multiplies its extents
    // without testing for wrap-around.
    if (!HostBlockHoldsRegion(*imageOut, region, rowPitch, slicePitch, ptr))
        return CL_INVALID_VALUE;
    // Transfers, maps and fills answer an unsupported format with this code, whereas the copies
    // use CL_IMAGE_FORMAT_NOT_SUPPORTED.
    return FormatSupported(*imageOut, *queueOut) ? CL_SUCCESS : CL_INVALID_IMAGE_FORMAT_DESCRIPTOR;
}

// The wait list is not examined here: it goes to SubmitCommand together with the blocking flag.
cl_int ExecutionModule::EnqueueReadImage(cl_command_queue queue, cl_mem image, cl_bool blocking,
                                         const size_t* origin, const size_t* region,
                                         size_t rowPitch, size_t slicePitch, void* ptr,
                                         cl_uint numEvents, const cl_event* waitList,
                                         cl_event* event, Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> object;
    cl_int result = CheckImageTransfer(queue, image, origin, region, rowPitch, slicePitch, ptr,
                                       kHostReadRefused, hostQueue, object);
    if (result != CL_SUCCESS)
        return result;
    // The command is allocated only once every check has passed, so the early return above has
    // nothing to free.
    return SubmitCommand(hostQueue,
                         new ReadImageCommand(m_pOclEntryPoints, object, origin, region, rowPitch,
                                              slicePitch, ptr),
                         blocking, numEvents, waitList, event, logger);
}

// Shares its checks with EnqueueReadImage but treats blocking differently: the flag goes into the
// command, and the submission itself is non-blocking.
cl_int ExecutionModule::EnqueueWriteImage(cl_command_queue queue, cl_mem image,
                                          cl_bool blocking, const size_t* origin,
                                          const size_t* region, size_t rowPitch,
                                          size_t slicePitch, const void* ptr, cl_uint numEvents,
                                          const cl_event* waitList, cl_event* event,
                                          Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> object;
    cl_int result = CheckImageTransfer(queue, image, origin, region, rowPitch, slicePitch, ptr,
                                       kHostWriteRefused, hostQueue, object);
    if (result != CL_SUCCESS)
        return result;
    // A blocking write stages the host data and returns without waiting.
    return SubmitCommand(hostQueue,
                         new WriteImageCommand(m_pOclEntryPoints, blocking != CL_FALSE, object,
                                               origin, region, rowPitch, slicePitch, ptr),
                         CL_FALSE, numEvents, waitList, event, logger);
}

// ---------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------

cl_int ExecutionModule::CheckCopyImageParams(cl_command_queue queue, cl_mem srcImage,
                                             cl_mem dstImage, const size_t* srcOrigin,
                                             const size_t* dstOrigin, const size_t* region,
                                             SharedPtr<IOclCommandQueueBase>& hostQueue,
                                             SharedPtr<MemoryObject>& source,
                                             SharedPtr<MemoryObject>& destination)
{
    // Tested ahead of the queue, so a null array wins over an invalid handle; CheckImageRegion
    // would notice it only after the handles, contexts and formats.
    if (srcOrigin == nullptr || dstOrigin == nullptr || region == nullptr)
        return CL_INVALID_VALUE;
    hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    source = m_pContextModule->GetMemoryObject(srcImage);
    destination = m_pContextModule->GetMemoryObject(dstImage);
    if (!source || !destination)
        return CL_INVALID_MEM_OBJECT;
    // The source is compared with the queue and the destination with the source, which places all
    // three in one context.
    const SharedPtr<Context>& sourceContext = source->GetContext();
    if (!sourceContext || sourceContext->GetId() != hostQueue->GetContextId() ||
        !destination->GetContext() || destination->GetContext()->GetId() != sourceContext->GetId())
        return CL_INVALID_CONTEXT;
    cl_image_format sourceFormat = {};
    cl_image_format destinationFormat = {};
    // Channel order and data type must both match; an equal pixel size is not enough. CL_RGBA and
    // CL_BGRA with CL_UNORM_INT8 both take 4 bytes per pixel and are still refused.
    if (ImageFormat(*source, sourceFormat) < 0 || ImageFormat(*destination, destinationFormat) < 0 ||
        sourceFormat.image_channel_order != destinationFormat.image_channel_order ||
        sourceFormat.image_channel_data_type != destinationFormat.image_channel_data_type)
        return CL_IMAGE_FORMAT_MISMATCH;
    // One region serves both images, so it has to fit at each origin separately. The specific code
    // from the bounds check is dropped in favour of CL_INVALID_VALUE.
    if (CheckImageRegion(*source, srcOrigin, region) != CL_SUCCESS ||
        CheckImageRegion(*destination, dstOrigin, region) != CL_SUCCESS)
        return CL_INVALID_VALUE;
    // Within one image the two regions must be disjoint. For a 2D image, origins {0, 0, 0} and {8,
    // 0, 0} with region {16, 16, 1} share columns 8 to 15. The test compares the handles the
    // caller passed.
    if (srcImage == dstImage && CopyRegionsOverlap(source->GetType(), srcOrigin, dstOrigin, region))
        return CL_MEM_COPY_OVERLAP;
    // Both images are measured against the limits of the queue's device, since an image belongs to
    // a context and not to one device.
    if (!AreImageDimsSupportedByDevice(*source, *hostQueue->GetDevice()) ||
        !AreImageDimsSupportedByDevice(*destination, *hostQueue->GetDevice()))
        return CL_INVALID_IMAGE_SIZE;
    if (!FormatSupported(*source, *hostQueue) || !FormatSupported(*destination, *hostQueue))
        return CL_IMAGE_FORMAT_NOT_SUPPORTED;
    return CL_SUCCESS;
}

// Has no blocking parameter, so the submission is always non-blocking; a caller that needs
// completion waits on the event.
cl_int ExecutionModule::EnqueueCopyImage(cl_command_queue queue, cl_mem srcImage, cl_mem dstImage,
                                         const size_t* srcOrigin, const size_t* dstOrigin,
                                         const size_t* region, cl_uint numEvents,
                                         const cl_event* waitList, cl_event* event,
                                         Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> source;
    SharedPtr<MemoryObject> destination;
    cl_int result = CheckCopyImageParams(queue, srcImage, dstImage, srcOrigin, dstOrigin, region,
                                         hostQueue, source, destination);
    if (result != CL_SUCCESS)
        return result;
    return SubmitCommand(hostQueue,
                         new CopyImageCommand(m_pOclEntryPoints, source, destination, srcOrigin,
                                              dstOrigin, region),
                         CL_FALSE, numEvents, waitList, event, logger);
}

// Serves both copy directions. `src` and `dst` follow the copy, while the outputs follow the
// roles, so after the two lookups the direction no longer matters.
cl_int ExecutionModule::CheckCopyBetweenBufferAndImageParams(
    cl_command_queue queue, cl_mem src, cl_mem dst, size_t bufferOffset, const size_t* imageOrigin,
    const size_t* region, bool imageIsSource, SharedPtr<IOclCommandQueueBase>& hostQueue,
    SharedPtr<MemoryObject>& buffer, SharedPtr<MemoryObject>& image)
{
    if (imageOrigin == nullptr || region == nullptr)
        return CL_INVALID_VALUE;
    hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return CL_INVALID_COMMAND_QUEUE;
    buffer = m_pContextModule->GetMemoryObject(imageIsSource ? dst : src);
    image = m_pContextModule->GetMemoryObject(imageIsSource ? src : dst);
    // The buffer side must be exactly CL_MEM_OBJECT_BUFFER. Two images or two buffers are
    // therefore refused, and so are a buffer and an image passed in the wrong order.
    if (!buffer || buffer->GetType() != CL_MEM_OBJECT_BUFFER || !image ||
        !image->IsImage())
        return CL_INVALID_MEM_OBJECT;
    if (!buffer->GetContext() || buffer->GetContext()->GetId() != hostQueue->GetContextId() ||
        !image->GetContext() || image->GetContext()->GetId() != buffer->GetContext()->GetId())
        return CL_INVALID_CONTEXT;
    // The bytes the copy moves, counted without wrap-around.
    cl_int result = CheckImageRegion(*image, imageOrigin, region);
    if (result != CL_SUCCESS)
        return result;
    // The factors are the ones CheckImageRegion has just multiplied with checks, so the product
    // cannot wrap. A region of {16, 4, 1} at 4 bytes per pixel gives 256 bytes.
    const size_t bytes = region[0] * region[1] * region[2] * image->GetPixelSize();
    // The buffer is treated as a single row of bytes, with the pixels packed without pitches. With
    // an offset of 64 and 256 bytes to move, the buffer must hold at least 320.
    const size_t bufferOrigin[3] = {bufferOffset, 0, 0};
    const size_t bufferRegion[3] = {bytes, 1, 1};
    if (buffer->CheckBounds(bufferOrigin, bufferRegion) != CL_SUCCESS)
        return CL_INVALID_VALUE;
    // A buffer image and the buffer it lies in are one memory.
    if (image->GetType() == CL_MEM_OBJECT_IMAGE1D_BUFFER &&
        image->GetBackingStoreData(nullptr) == buffer->GetBackingStoreData(nullptr))
        return CL_INVALID_MEM_OBJECT;
    return FormatSupported(*image, *hostQueue) ? CL_SUCCESS : CL_IMAGE_FORMAT_NOT_SUPPORTED;
}

cl_int ExecutionModule::EnqueueCopyImageToBuffer(cl_command_queue queue, cl_mem srcImage,
                                                 cl_mem dstBuffer, const size_t* srcOrigin,
                                                 const size_t* region, size_t dstOffset,
                                                 cl_uint numEvents, const cl_event* waitList,
                                                 cl_event* event, Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> buffer;
    SharedPtr<MemoryObject> image;
    // `true` marks the first handle as the image; the destination offset is the buffer offset that
    // gets checked.
    cl_int result = CheckCopyBetweenBufferAndImageParams(queue, srcImage, dstBuffer, dstOffset,
                                                         srcOrigin, region, true, hostQueue,
                                                         buffer, image);
    if (result != CL_SUCCESS)
        return result;
    // The command takes a three-part origin on the buffer side, so the byte offset fills the first
    // place and the others stay 0.
    const size_t dstOrigin[3] = {dstOffset, 0, 0};
    return SubmitCommand(hostQueue,
                         new CopyImageToBufferCommand(m_pOclEntryPoints, image, buffer, srcOrigin,
                                                      region, dstOrigin),
                         CL_FALSE, numEvents, waitList, event, logger);
}

cl_int ExecutionModule::EnqueueCopyBufferToImage(cl_command_queue queue, cl_mem srcBuffer,
                                                 cl_mem dstImage, size_t srcOffset,
                                                 const size_t* dstOrigin, const size_t* region,
                                                 cl_uint numEvents, const cl_event* waitList,
                                                 cl_event* event, Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> buffer;
    SharedPtr<MemoryObject> image;
    // The mirror of the image-to-buffer call: `false` makes the first handle the buffer, and the
    // origin belongs to the destination image.
    cl_int result = CheckCopyBetweenBufferAndImageParams(queue, srcBuffer, dstImage, srcOffset,
                                                         dstOrigin, region, false, hostQueue,
                                                         buffer, image);
    if (result != CL_SUCCESS)
        return result;
    const size_t srcOrigin[3] = {srcOffset, 0, 0};
    return SubmitCommand(hostQueue,
                         new CopyBufferToImageCommand(m_pOclEntryPoints, buffer, image, srcOrigin,
                                                      dstOrigin, region),
                         CL_FALSE, numEvents, waitList, event, logger);
}

// ---------------------------------------------------------------------------
// Maps
// ---------------------------------------------------------------------------

void* ExecutionModule::EnqueueMapImage(cl_command_queue queue, cl_mem image, cl_bool blocking,
                                       cl_map_flags mapFlags, const size_t* origin,
                                       const size_t* region, size_t* imageRowPitch,
                                       size_t* imageSlicePitch, cl_uint numEvents,
                                       const cl_event* waitList, cl_event* event,
                                       cl_int* errcodeRet, Utils::ApiLogger* logger)
{
    // Every exit goes through this helper, so the error code and the returned pointer cannot
    // disagree. A caller that passed no errcodeRet can tell a failure only by the null pointer.
    auto answer = [errcodeRet](cl_int code, void* mapped) {
        if (errcodeRet != nullptr)
            *errcodeRet = code;
        return mapped;
    };
    // Repeats a test that CheckImageRegion also makes, so that a null array is reported before any
    // fault of the queue or the image.
    if (origin == nullptr || region == nullptr)
        return answer(CL_INVALID_VALUE, nullptr);
    SharedPtr<IOclCommandQueueBase> hostQueue = GetHostCommandQueue(queue);
    if (!hostQueue)
        return answer(CL_INVALID_COMMAND_QUEUE, nullptr);
    SharedPtr<MemoryObject> object = m_pContextModule->GetMemoryObject(image);
    if (!object || !object->IsImage())
        return answer(CL_INVALID_MEM_OBJECT, nullptr);
    // Flags are judged before the context and the region, and the code from the validation reaches
    // the caller unchanged.
    if (const cl_int refused = object->ValidateMapFlags(mapFlags); refused != CL_SUCCESS)
        return answer(refused, nullptr);
    if (!object->GetContext() || object->GetContext()->GetId() != hostQueue->GetContextId())
        return answer(CL_INVALID_CONTEXT, nullptr);
    cl_int result = CheckImageRegion(*object, origin, region);
    if (result != CL_SUCCESS)
        return answer(result, nullptr);
    const cl_mem_object_type type = object->GetType();
    // The row pitch is required for every type, the slice pitch only where the image has slices or
    // layers. A 2D map may pass null for the slice pitch; a 1D array map may not.
    if (imageRowPitch == nullptr ||
        (imageSlicePitch == nullptr &&
         (type == CL_MEM_OBJECT_IMAGE3D || type == CL_MEM_OBJECT_IMAGE2D_ARRAY ||
          type == CL_MEM_OBJECT_IMAGE1D_ARRAY)))
        return answer(CL_INVALID_VALUE, nullptr);
    if (!FormatSupported(*object, *hostQueue))
        return answer(CL_INVALID_IMAGE_FORMAT_DESCRIPTOR, nullptr);
    // The wait list is checked before the command exists, so a bad list is refused before Init
    // does any work for the mapping.
    if (!hostQueue->GetEventsManager()->IsValidEventList(numEvents, waitList))
        return answer(CL_INVALID_EVENT_WAIT_LIST, nullptr);

    auto* command = new MapImageCommand(m_pOclEntryPoints, object, mapFlags, origin, region,
                                        imageRowPitch, imageSlicePitch);
    // The queue is attached before Init, which therefore runs on a command that already knows its
    // queue.
    command->AttachToCommandQueue(hostQueue);
    result = command->Init();
    if (result < 0)
    {
        // The command has not been enqueued at this point, so nothing else will dispose of it and
        // this path must.
        Command::Destroy(command);
        return answer(result, nullptr);
    }
    // The pointer has to be read before the enqueue. After that call the command may already have
    // completed or been destroyed, so it must not be touched again.
    void* mapped = command->GetMappedPtr();
    result = Command::EnqueueOrDestroy(command, blocking, numEvents, waitList, event, logger);
    // A non-blocking map returns the address at once, possibly before the map has completed; the
    // caller must wait for the event before using the contents. Non-negative results are all
    // reported as CL_SUCCESS.
    return result < 0 ? answer(result, nullptr) : answer(CL_SUCCESS, mapped);
}

// ---------------------------------------------------------------------------
// Fills
// ---------------------------------------------------------------------------

cl_int ExecutionModule::CheckFillImageParams(cl_command_queue queue, cl_mem image, const void*,
                                             const size_t* origin, const size_t* region,
                                             SharedPtr<IOclCommandQueueBase>& hostQueue,
                                             SharedPtr<MemoryObject>& object)
{
    // The fill colour parameter is unnamed because it is not examined here. MakeFillImageElement
    // tests it, so a null colour is reported only after faults of the queue, image, region, format
    // and wait list.
    cl_int result = ResolveQueueAndImage(queue, image, hostQueue, object);
    if (result != CL_SUCCESS)
        return result;
    if (CheckImageRegion(*object, origin, region) != CL_SUCCESS)
        return CL_INVALID_VALUE;
    return FormatSupported(*object, *hostQueue) ? CL_SUCCESS : CL_INVALID_IMAGE_FORMAT_DESCRIPTOR;
}

// Converts the colour once into the image's own pixel layout. `element` must have room for the
// largest pixel, 16 bytes, because its size is not passed in.
cl_int ExecutionModule::MakeFillImageElement(const MemoryObject& image, const void* fillColor,
                                             unsigned char* element, size_t& elementSize,
                                             cl_uint& dimCount)
{
    bool ok = true;
    // All three extents are queried for every image type; those a type does not have are expected
    // as 0, which the count below depends on.
    const size_t height = ImageInfo(image, CL_IMAGE_HEIGHT, ok);
    const size_t depth = ImageInfo(image, CL_IMAGE_DEPTH, ok);
    const size_t arraySize = ImageInfo(image, CL_IMAGE_ARRAY_SIZE, ok);
    cl_image_format format = {};
    if (!ok || ImageFormat(image, format) < 0)
        return CL_INVALID_MEM_OBJECT;
    // Each non-zero extent adds one dimension to the width. A 640 x 480 2D image gives 2, an array
    // of them gives 3, and a 1D array gives 2 through its layer count.
    dimCount = 1 + (height != 0) + (depth != 0) + (arraySize != 0);
    elementSize = GenericMemObjectBackingStore::get_element_size(&format);
    // The size and the dimension count are already set when this fails, so the outputs mean
    // something only after CL_SUCCESS.
    if (fillColor == nullptr)
        return CL_INVALID_VALUE;
    if (!buffer_from_converted_fill_color(element, elementSize, format.image_channel_order,
                                          format.image_channel_data_type, fillColor))
        return CL_INVALID_IMAGE_FORMAT_DESCRIPTOR;
    return CL_SUCCESS;
}

cl_int ExecutionModule::EnqueueFillImage(cl_command_queue queue, cl_mem image,
                                         const void* fillColor, const size_t* origin,
                                         const size_t* region, cl_uint numEvents,
                                         const cl_event* waitList, cl_event* event,
                                         Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> hostQueue;
    SharedPtr<MemoryObject> object;
    cl_int result = CheckFillImageParams(queue, image, fillColor, origin, region, hostQueue, object);
    if (result != CL_SUCCESS)
        return result;
    // The list and its count must be given together or not at all: a count of 2 without a list is
    // refused, and so is a list with a count of 0. The listed events themselves are not examined
    // here.
    if ((waitList == nullptr) != (numEvents == 0))
        return CL_INVALID_EVENT_WAIT_LIST;
    // Sixteen bytes hold the widest pixel, four channels of 32 bits such as CL_RGBA with CL_FLOAT.
    // Narrower formats fill only the first `elementSize` bytes.
    unsigned char element[16] = {};
    size_t elementSize = 0;
    cl_uint dimCount = 0;
    result = MakeFillImageElement(*object, fillColor, element, elementSize, dimCount);
    if (result != CL_SUCCESS)
        return result;
    return SubmitCommand(hostQueue,
                         new FillImageCommand(m_pOclEntryPoints, object, element, elementSize,
                                              dimCount, origin, region),
                         CL_FALSE, numEvents, waitList, event, logger);
}

} // namespace Zemyx::OpenCL::Framework
