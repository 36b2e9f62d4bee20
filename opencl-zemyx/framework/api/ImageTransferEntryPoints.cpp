// Image reads, writes, copies and fills, and the maps and unmaps of every
// memory object. Each hands the call's log line to its operation, whose
// queue notes the command's id on it.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "EntryPointLogging.h"
#include "execution_module.h"

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

namespace
{

constexpr const char* ORIGIN[3] = {"origin[0]", "origin[1]", "origin[2]"};
constexpr const char* SRC_ORIGIN[3] = {"src_origin[0]", "src_origin[1]", "src_origin[2]"};
constexpr const char* DST_ORIGIN[3] = {"dst_origin[0]", "dst_origin[1]", "dst_origin[2]"};
constexpr const char* REGION[3] = {"region[0]", "region[1]", "region[2]"};

} // namespace

extern "C"
{

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueReadImage(
    cl_command_queue command_queue, cl_mem image, cl_bool blocking_read, const size_t* origin,
    const size_t* region, size_t row_pitch, size_t slice_pitch, void* ptr,
    cl_uint num_events_in_wait_list, const cl_event* event_wait_list, cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueReadImage>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueReadImage(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem image,
           cl_bool blocking, const size_t* origin, const size_t* region, size_t rowPitch,
           size_t slicePitch, void* ptr, cl_uint numEvents, const cl_event* waitList,
           cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem image", image);
            Unsigned(log, "cl_bool blocking_read", blocking);
            ArrayOfThree(log, ORIGIN, origin);
            ArrayOfThree(log, REGION, region);
            Decimal(log, "size_t row_pitch", rowPitch);
            Decimal(log, "size_t slice_pitch", slicePitch);
            Pointer(log, "void * ptr", ptr);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, image, blocking_read, origin, region, row_pitch, slice_pitch, ptr,
        num_events_in_wait_list, event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueWriteImage(
    cl_command_queue command_queue, cl_mem image, cl_bool blocking_write, const size_t* origin,
    const size_t* region, size_t input_row_pitch, size_t input_slice_pitch, const void* ptr,
    cl_uint num_events_in_wait_list, const cl_event* event_wait_list, cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueWriteImage>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueWriteImage(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem image,
           cl_bool blocking, const size_t* origin, const size_t* region, size_t rowPitch,
           size_t slicePitch, const void* ptr, cl_uint numEvents, const cl_event* waitList,
           cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem image", image);
            Unsigned(log, "cl_bool blocking_write", blocking);
            ArrayOfThree(log, ORIGIN, origin);
            ArrayOfThree(log, REGION, region);
            Decimal(log, "size_t input_row_pitch", rowPitch);
            Decimal(log, "size_t input_slice_pitch", slicePitch);
            Pointer(log, "const void * ptr", ptr);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, image, blocking_write, origin, region, input_row_pitch, input_slice_pitch,
        ptr, num_events_in_wait_list, event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueCopyImage(
    cl_command_queue command_queue, cl_mem src_image, cl_mem dst_image, const size_t* src_origin,
    const size_t* dst_origin, const size_t* region, cl_uint num_events_in_wait_list,
    const cl_event* event_wait_list, cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueCopyImage>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueCopyImage(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem src, cl_mem dst,
           const size_t* srcOrigin, const size_t* dstOrigin, const size_t* region,
           cl_uint numEvents, const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem src_image", src);
            Pointer(log, "cl_mem dst_image", dst);
            ArrayOfThree(log, SRC_ORIGIN, srcOrigin);
            ArrayOfThree(log, DST_ORIGIN, dstOrigin);
            ArrayOfThree(log, REGION, region);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, src_image, dst_image, src_origin, dst_origin, region,
        num_events_in_wait_list, event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueFillImage(
    cl_command_queue command_queue, cl_mem image, const void* fill_color, const size_t* origin,
    const size_t* region, cl_uint num_events_in_wait_list, const cl_event* event_wait_list,
    cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueFillImage>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueFillImage(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem image,
           const void* color, const size_t* origin, const size_t* region, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem image", image);
            Pointer(log, "const void *fill_color", color);
            Pointer(log, "const size_t *origin", origin);
            Pointer(log, "const size_t *region", region);
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheName);
        },
        command_queue, image, fill_color, origin, region, num_events_in_wait_list,
        event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueCopyImageToBuffer(
    cl_command_queue command_queue, cl_mem src_image, cl_mem dst_buffer, const size_t* src_origin,
    const size_t* region, size_t dst_offset, cl_uint num_events_in_wait_list,
    const cl_event* event_wait_list, cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueCopyImageToBuffer>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueCopyImageToBuffer(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem src, cl_mem dst,
           const size_t* srcOrigin, const size_t* region, size_t dstOffset, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem src_image", src);
            Pointer(log, "cl_mem dst_buffer", dst);
            ArrayOfThree(log, SRC_ORIGIN, srcOrigin);
            ArrayOfThree(log, REGION, region);
            Decimal(log, "size_t dst_offset", dstOffset);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, src_image, dst_buffer, src_origin, region, dst_offset,
        num_events_in_wait_list, event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueCopyBufferToImage(
    cl_command_queue command_queue, cl_mem src_buffer, cl_mem dst_image, size_t src_offset,
    const size_t* dst_origin, const size_t* region, cl_uint num_events_in_wait_list,
    const cl_event* event_wait_list, cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueCopyBufferToImage>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueCopyBufferToImage(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem src, cl_mem dst,
           size_t srcOffset, const size_t* dstOrigin, const size_t* region, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem src_buffer", src);
            Pointer(log, "cl_mem dst_image", dst);
            Decimal(log, "size_t src_offset", srcOffset);
            ArrayOfThree(log, DST_ORIGIN, dstOrigin);
            ArrayOfThree(log, REGION, region);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, src_buffer, dst_image, src_offset, dst_origin, region,
        num_events_in_wait_list, event_wait_list, event);
}

ZEMYX_API_EXPORT void* CL_API_CALL clEnqueueMapBuffer(cl_command_queue command_queue,
                                                      cl_mem buffer, cl_bool blocking_map,
                                                      cl_map_flags map_flags, size_t offset,
                                                      size_t size,
                                                      cl_uint num_events_in_wait_list,
                                                      const cl_event* event_wait_list,
                                                      cl_event* event, cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clEnqueueMapBuffer>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueMapBuffer(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem buffer,
           cl_bool blocking, cl_map_flags flags, size_t offset, size_t size, cl_uint numEvents,
           const cl_event* waitList, cl_event* event, cl_int* errcodeRet) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem buffer", buffer);
            Unsigned(log, "cl_bool blocking_map", blocking);
            Code(log, "cl_map_flags map_flags", flags);
            Decimal(log, "size_t offset", offset);
            Decimal(log, "size_t cb", size);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
            Pointer(log, "cl_int * errcode_ret", errcodeRet);
            OutputErrcode(frame, errcodeRet);
        },
        command_queue, buffer, blocking_map, map_flags, offset, size, num_events_in_wait_list,
        event_wait_list, event, errcode_ret);
}

ZEMYX_API_EXPORT void* CL_API_CALL clEnqueueMapImage(
    cl_command_queue command_queue, cl_mem image, cl_bool blocking_map, cl_map_flags map_flags,
    const size_t* origin, const size_t* region, size_t* image_row_pitch,
    size_t* image_slice_pitch, cl_uint num_events_in_wait_list, const cl_event* event_wait_list,
    cl_event* event, cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clEnqueueMapImage>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueMapImage(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem image,
           cl_bool blocking, cl_map_flags flags, const size_t* origin, const size_t* region,
           size_t* rowPitch, size_t* slicePitch, cl_uint numEvents, const cl_event* waitList,
           cl_event* event, cl_int* errcodeRet) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem image", image);
            Unsigned(log, "cl_bool blocking_map", blocking);
            Code(log, "cl_map_flags map_flags", flags);
            ArrayOfThree(log, ORIGIN, origin);
            ArrayOfThree(log, REGION, region);
            Pointer(log, "size_t * image_row_pitch", rowPitch);
            Pointer(log, "size_t * image_slice_pitch", slicePitch);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
            Pointer(log, "cl_int * errcode_ret", errcodeRet);
            OutputErrcode(frame, errcodeRet);
        },
        command_queue, image, blocking_map, map_flags, origin, region, image_row_pitch,
        image_slice_pitch, num_events_in_wait_list, event_wait_list, event, errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueUnmapMemObject(cl_command_queue command_queue,
                                                           cl_mem memobj, void* mapped_ptr,
                                                           cl_uint num_events_in_wait_list,
                                                           const cl_event* event_wait_list,
                                                           cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueUnmapMemObject>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueUnmapMemObject(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem object,
           void* mapped, cl_uint numEvents, const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem memobj", object);
            Pointer(log, "void * mapped_ptr", mapped);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, memobj, mapped_ptr, num_events_in_wait_list, event_wait_list, event);
}

} // extern "C"
