// The command-buffer functions. They are not exported: applications take
// their addresses from the extension-function map. No tracing callback runs
// for them.
//
// The system's cl_ext.h declares an older revision of these functions; the
// platform header declares the revision defined here.
#define CL_NO_PROTOTYPES

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "EntryPointLogging.h"
#include "execution_module.h"

#include <CL/cl_ext_zemyx.h>

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

namespace
{

/// What every recording function prints first.
void Head(ApiLogger& log, cl_command_buffer_khr buffer, cl_command_queue queue,
          const cl_command_properties_khr* properties)
{
    Pointer(log, "cl_command_buffer_khr command_buffer", buffer);
    Pointer(log, "cl_command_queue command_queue", queue);
    Pointer(log, "const cl_command_properties_khr *properties", properties);
}

/// What every recording function prints last.
void Tail(ApiLogger& log, cl_uint numSyncPoints, const cl_sync_point_khr* syncPointList,
          cl_sync_point_khr* syncPoint, cl_mutable_command_khr* mutableHandle)
{
    Unsigned(log, "cl_uint num_sync_points_in_wait_list", numSyncPoints);
    Pointer(log, "const cl_sync_point_khr *sync_point_wait_list", syncPointList);
    Pointer(log, "cl_sync_point_khr *sync_point", syncPoint);
    Pointer(log, "cl_mutable_command_khr *mutable_handle", mutableHandle);
}

constexpr auto NoTracing = ApiFrameVariant::NoTracing;

void LogBuffer(ApiCallFrame&, ApiLogger& log, cl_command_buffer_khr buffer)
{
    Pointer(log, "cl_command_buffer_khr command_buffer", buffer);
}

} // namespace

extern "C"
{

cl_command_buffer_khr CL_API_CALL clCreateCommandBufferKHR(
    cl_uint num_queues, const cl_command_queue* queues,
    const cl_command_buffer_properties_khr* properties, cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateCommandBufferKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->CreateCommandBufferKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_uint count, const cl_command_queue* list,
           const cl_command_buffer_properties_khr* props, cl_int* errcodeRet) {
            Unsigned(log, "cl_uint num_queues", count);
            Pointer(log, "const cl_command_queue *queue", list);
            Properties(log, "const cl_command_buffer_properties_khr *properties", props);
            Pointer(log, "cl_int *errcode_ret", errcodeRet);
        },
        num_queues, queues, properties, errcode_ret);
}

cl_int CL_API_CALL clRetainCommandBufferKHR(cl_command_buffer_khr command_buffer)
{
    return ApiCall<ApiFunction::clRetainCommandBufferKHR, NoTracing>(
        [](FrameworkProxy& proxy, cl_command_buffer_khr buffer) {
            return proxy.GetExecutionModule()->RetainCommandBufferKHR(buffer);
        },
        LogBuffer, command_buffer);
}

cl_int CL_API_CALL clReleaseCommandBufferKHR(cl_command_buffer_khr command_buffer)
{
    return ApiCall<ApiFunction::clReleaseCommandBufferKHR, NoTracing>(
        [](FrameworkProxy& proxy, cl_command_buffer_khr buffer) {
            return proxy.GetExecutionModule()->ReleaseCommandBufferKHR(buffer);
        },
        LogBuffer, command_buffer);
}

cl_int CL_API_CALL clFinalizeCommandBufferKHR(cl_command_buffer_khr command_buffer)
{
    return ApiCall<ApiFunction::clFinalizeCommandBufferKHR, NoTracing>(
        [](FrameworkProxy& proxy, cl_command_buffer_khr buffer) {
            return proxy.GetExecutionModule()->FinalizeCommandBufferKHR(buffer);
        },
        LogBuffer, command_buffer);
}

cl_int CL_API_CALL clEnqueueCommandBufferKHR(cl_uint num_queues, cl_command_queue* queues,
                                             cl_command_buffer_khr command_buffer,
                                             cl_uint num_events_in_wait_list,
                                             const cl_event* event_wait_list, cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueCommandBufferKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->EnqueueCommandBufferKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_uint count, cl_command_queue* list,
           cl_command_buffer_khr buffer, cl_uint numEvents, const cl_event* waitList,
           cl_event* eventOut) {
            Unsigned(log, "cl_uint num_queues", count);
            Pointer(log, "cl_command_queue *queues", list);
            Pointer(log, "cl_command_buffer_khr command_buffer", buffer);
            EventList(log, "cl_uint num_events_in_wait_list", numEvents,
                      "const cl_event *event_wait_list", waitList);
            Pointer(log, "cl_event *event", eventOut);
        },
        num_queues, queues, command_buffer, num_events_in_wait_list, event_wait_list, event);
}

cl_int CL_API_CALL clCommandBarrierWithWaitListKHR(
    cl_command_buffer_khr command_buffer, cl_command_queue command_queue,
    const cl_command_properties_khr* properties, cl_uint num_sync_points_in_wait_list,
    const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,
    cl_mutable_command_khr* mutable_handle)
{
    return ApiCall<ApiFunction::clCommandBarrierWithWaitListKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->CommandBarrierWithWaitListKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_buffer_khr buffer, cl_command_queue queue,
           const cl_command_properties_khr* props, cl_uint count,
           const cl_sync_point_khr* list, cl_sync_point_khr* out,
           cl_mutable_command_khr* mutableHandle) {
            Head(log, buffer, queue, props);
            Tail(log, count, list, out, mutableHandle);
        },
        command_buffer, command_queue, properties, num_sync_points_in_wait_list,
        sync_point_wait_list, sync_point, mutable_handle);
}

cl_int CL_API_CALL clCommandCopyBufferKHR(
    cl_command_buffer_khr command_buffer, cl_command_queue command_queue,
    const cl_command_properties_khr* properties, cl_mem src_buffer, cl_mem dst_buffer,
    size_t src_offset, size_t dst_offset, size_t size, cl_uint num_sync_points_in_wait_list,
    const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,
    cl_mutable_command_khr* mutable_handle)
{
    return ApiCall<ApiFunction::clCommandCopyBufferKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->CommandCopyBufferKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_buffer_khr buffer, cl_command_queue queue,
           const cl_command_properties_khr* props, cl_mem source, cl_mem destination,
           size_t srcOffset, size_t dstOffset, size_t bytes, cl_uint count,
           const cl_sync_point_khr* list, cl_sync_point_khr* out,
           cl_mutable_command_khr* mutableHandle) {
            Head(log, buffer, queue, props);
            Pointer(log, "cl_mem src_buffer", source);
            Pointer(log, "cl_mem dst_buffer", destination);
            Decimal(log, "size_t src_offset", srcOffset);
            Decimal(log, "size_t dst_offset", dstOffset);
            Decimal(log, "size_t size", bytes);
            Tail(log, count, list, out, mutableHandle);
        },
        command_buffer, command_queue, properties, src_buffer, dst_buffer, src_offset, dst_offset,
        size, num_sync_points_in_wait_list, sync_point_wait_list, sync_point, mutable_handle);
}

cl_int CL_API_CALL clCommandCopyBufferRectKHR(
    cl_command_buffer_khr command_buffer, cl_command_queue command_queue,
    const cl_command_properties_khr* properties, cl_mem src_buffer, cl_mem dst_buffer,
    const size_t* src_origin, const size_t* dst_origin, const size_t* region,
    size_t src_row_pitch, size_t src_slice_pitch, size_t dst_row_pitch, size_t dst_slice_pitch,
    cl_uint num_sync_points_in_wait_list, const cl_sync_point_khr* sync_point_wait_list,
    cl_sync_point_khr* sync_point, cl_mutable_command_khr* mutable_handle)
{
    return ApiCall<ApiFunction::clCommandCopyBufferRectKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->CommandCopyBufferRectKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_buffer_khr buffer, cl_command_queue queue,
           const cl_command_properties_khr* props, cl_mem source, cl_mem destination,
           const size_t* srcOrigin, const size_t* dstOrigin, const size_t* area,
           size_t srcRowPitch, size_t srcSlicePitch, size_t dstRowPitch, size_t dstSlicePitch,
           cl_uint count, const cl_sync_point_khr* list, cl_sync_point_khr* out,
           cl_mutable_command_khr* mutableHandle) {
            Head(log, buffer, queue, props);
            Pointer(log, "cl_mem src_buffer", source);
            Pointer(log, "cl_mem dst_buffer", destination);
            Pointer(log, "const size_t *src_origin", srcOrigin);
            Pointer(log, "const size_t *dst_origin", dstOrigin);
            Pointer(log, "const size_t *region", area);
            Decimal(log, "size_t src_row_pitch", srcRowPitch);
            Decimal(log, "size_t src_slice_pitch", srcSlicePitch);
            Decimal(log, "size_t dst_row_pitch", dstRowPitch);
            Decimal(log, "size_t dst_slice_pitch", dstSlicePitch);
            Tail(log, count, list, out, mutableHandle);
        },
        command_buffer, command_queue, properties, src_buffer, dst_buffer, src_origin, dst_origin,
        region, src_row_pitch, src_slice_pitch, dst_row_pitch, dst_slice_pitch,
        num_sync_points_in_wait_list, sync_point_wait_list, sync_point, mutable_handle);
}

cl_int CL_API_CALL clCommandFillBufferKHR(
    cl_command_buffer_khr command_buffer, cl_command_queue command_queue,
    const cl_command_properties_khr* properties, cl_mem buffer, const void* pattern,
    size_t pattern_size, size_t offset, size_t size, cl_uint num_sync_points_in_wait_list,
    const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,
    cl_mutable_command_khr* mutable_handle)
{
    return ApiCall<ApiFunction::clCommandFillBufferKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->CommandFillBufferKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_buffer_khr commandBuffer,
           cl_command_queue queue, const cl_command_properties_khr* props, cl_mem memory,
           const void* bytes, size_t patternSize, size_t at, size_t length, cl_uint count,
           const cl_sync_point_khr* list, cl_sync_point_khr* out,
           cl_mutable_command_khr* mutableHandle) {
            Head(log, commandBuffer, queue, props);
            Pointer(log, "cl_mem buffer", memory);
            Pointer(log, "const void *pattern", bytes);
            Decimal(log, "size_t pattern_size", patternSize);
            Decimal(log, "size_t offset", at);
            Decimal(log, "size_t size", length);
            Tail(log, count, list, out, mutableHandle);
        },
        command_buffer, command_queue, properties, buffer, pattern, pattern_size, offset, size,
        num_sync_points_in_wait_list, sync_point_wait_list, sync_point, mutable_handle);
}

cl_int CL_API_CALL clCommandCopyImageKHR(
    cl_command_buffer_khr command_buffer, cl_command_queue command_queue,
    const cl_command_properties_khr* properties, cl_mem src_image, cl_mem dst_image,
    const size_t* src_origin, const size_t* dst_origin, const size_t* region,
    cl_uint num_sync_points_in_wait_list, const cl_sync_point_khr* sync_point_wait_list,
    cl_sync_point_khr* sync_point, cl_mutable_command_khr* mutable_handle)
{
    return ApiCall<ApiFunction::clCommandCopyImageKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->CommandCopyImageKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_buffer_khr buffer, cl_command_queue queue,
           const cl_command_properties_khr* props, cl_mem source, cl_mem destination,
           const size_t* srcOrigin, const size_t* dstOrigin, const size_t* area, cl_uint count,
           const cl_sync_point_khr* list, cl_sync_point_khr* out,
           cl_mutable_command_khr* mutableHandle) {
            Head(log, buffer, queue, props);
            Pointer(log, "cl_mem src_image", source);
            Pointer(log, "cl_mem dst_image", destination);
            Pointer(log, "const size_t *src_origin", srcOrigin);
            Pointer(log, "const size_t *dst_origin", dstOrigin);
            Pointer(log, "const size_t *region", area);
            Tail(log, count, list, out, mutableHandle);
        },
        command_buffer, command_queue, properties, src_image, dst_image, src_origin, dst_origin,
        region, num_sync_points_in_wait_list, sync_point_wait_list, sync_point, mutable_handle);
}

cl_int CL_API_CALL clCommandCopyImageToBufferKHR(
    cl_command_buffer_khr command_buffer, cl_command_queue command_queue,
    const cl_command_properties_khr* properties, cl_mem src_image, cl_mem dst_buffer,
    const size_t* src_origin, const size_t* region, size_t dst_offset,
    cl_uint num_sync_points_in_wait_list, const cl_sync_point_khr* sync_point_wait_list,
    cl_sync_point_khr* sync_point, cl_mutable_command_khr* mutable_handle)
{
    return ApiCall<ApiFunction::clCommandCopyImageToBufferKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->CommandCopyImageToBufferKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_buffer_khr buffer, cl_command_queue queue,
           const cl_command_properties_khr* props, cl_mem source, cl_mem destination,
           const size_t* srcOrigin, const size_t* area, size_t dstOffset, cl_uint count,
           const cl_sync_point_khr* list, cl_sync_point_khr* out,
           cl_mutable_command_khr* mutableHandle) {
            Head(log, buffer, queue, props);
            Pointer(log, "cl_mem src_image", source);
            Pointer(log, "cl_mem dst_buffer", destination);
            Pointer(log, "const size_t *src_origin", srcOrigin);
            Pointer(log, "const size_t *region", area);
            Decimal(log, "size_t dst_offset", dstOffset);
            Tail(log, count, list, out, mutableHandle);
        },
        command_buffer, command_queue, properties, src_image, dst_buffer, src_origin, region,
        dst_offset, num_sync_points_in_wait_list, sync_point_wait_list, sync_point,
        mutable_handle);
}

cl_int CL_API_CALL clCommandCopyBufferToImageKHR(
    cl_command_buffer_khr command_buffer, cl_command_queue command_queue,
    const cl_command_properties_khr* properties, cl_mem src_buffer, cl_mem dst_image,
    size_t src_offset, const size_t* dst_origin, const size_t* region,
    cl_uint num_sync_points_in_wait_list, const cl_sync_point_khr* sync_point_wait_list,
    cl_sync_point_khr* sync_point, cl_mutable_command_khr* mutable_handle)
{
    return ApiCall<ApiFunction::clCommandCopyBufferToImageKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->CommandCopyBufferToImageKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_buffer_khr buffer, cl_command_queue queue,
           const cl_command_properties_khr* props, cl_mem source, cl_mem destination,
           size_t srcOffset, const size_t* dstOrigin, const size_t* area, cl_uint count,
           const cl_sync_point_khr* list, cl_sync_point_khr* out,
           cl_mutable_command_khr* mutableHandle) {
            Head(log, buffer, queue, props);
            Pointer(log, "cl_mem src_buffer", source);
            Pointer(log, "cl_mem dst_image", destination);
            Decimal(log, "size_t src_offset", srcOffset);
            Pointer(log, "const size_t *dst_origin", dstOrigin);
            Pointer(log, "const size_t *region", area);
            Tail(log, count, list, out, mutableHandle);
        },
        command_buffer, command_queue, properties, src_buffer, dst_image, src_offset, dst_origin,
        region, num_sync_points_in_wait_list, sync_point_wait_list, sync_point, mutable_handle);
}

cl_int CL_API_CALL clCommandFillImageKHR(
    cl_command_buffer_khr command_buffer, cl_command_queue command_queue,
    const cl_command_properties_khr* properties, cl_mem image, const void* fill_color,
    const size_t* origin, const size_t* region, cl_uint num_sync_points_in_wait_list,
    const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,
    cl_mutable_command_khr* mutable_handle)
{
    return ApiCall<ApiFunction::clCommandFillImageKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->CommandFillImageKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_buffer_khr buffer, cl_command_queue queue,
           const cl_command_properties_khr* props, cl_mem memory, const void* color,
           const size_t* at, const size_t* area, cl_uint count, const cl_sync_point_khr* list,
           cl_sync_point_khr* out, cl_mutable_command_khr* mutableHandle) {
            Head(log, buffer, queue, props);
            Pointer(log, "cl_mem image", memory);
            Pointer(log, "const void *fill_color", color);
            Pointer(log, "const size_t *origin", at);
            Pointer(log, "const size_t *region", area);
            Tail(log, count, list, out, mutableHandle);
        },
        command_buffer, command_queue, properties, image, fill_color, origin, region,
        num_sync_points_in_wait_list, sync_point_wait_list, sync_point, mutable_handle);
}

cl_int CL_API_CALL clCommandNDRangeKernelKHR(
    cl_command_buffer_khr command_buffer, cl_command_queue command_queue,
    const cl_command_properties_khr* properties, cl_kernel kernel, cl_uint work_dim,
    const size_t* global_work_offset, const size_t* global_work_size,
    const size_t* local_work_size, cl_uint num_sync_points_in_wait_list,
    const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,
    cl_mutable_command_khr* mutable_handle)
{
    return ApiCall<ApiFunction::clCommandNDRangeKernelKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->CommandNDRangeKernelKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_buffer_khr buffer, cl_command_queue queue,
           const cl_command_properties_khr* props, cl_kernel kernelHandle, cl_uint workDim,
           const size_t* offset, const size_t* global, const size_t* local, cl_uint count,
           const cl_sync_point_khr* list, cl_sync_point_khr* out,
           cl_mutable_command_khr* mutableHandle) {
            Pointer(log, "cl_command_buffer_khr command_buffer", buffer);
            Pointer(log, "cl_command_queue command_queue", queue);
            Properties(log, "const cl_command_properties_khr *properties", props);
            Pointer(log, "cl_kernel kernel", kernelHandle);
            Unsigned(log, "cl_uint work_dim", workDim);
            Pointer(log, "const size_t *global_work_offset", offset);
            Pointer(log, "const size_t *global_work_size", global);
            Pointer(log, "const size_t *local_work_size", local);
            Tail(log, count, list, out, mutableHandle);
        },
        command_buffer, command_queue, properties, kernel, work_dim, global_work_offset,
        global_work_size, local_work_size, num_sync_points_in_wait_list, sync_point_wait_list,
        sync_point, mutable_handle);
}

cl_int CL_API_CALL clCommandSVMMemcpyKHR(
    cl_command_buffer_khr command_buffer, cl_command_queue command_queue,
    const cl_command_properties_khr* properties, void* dst_ptr, const void* src_ptr, size_t size,
    cl_uint num_sync_points_in_wait_list, const cl_sync_point_khr* sync_point_wait_list,
    cl_sync_point_khr* sync_point, cl_mutable_command_khr* mutable_handle)
{
    return ApiCall<ApiFunction::clCommandSVMMemcpyKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->CommandSVMMemcpyKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_buffer_khr buffer, cl_command_queue queue,
           const cl_command_properties_khr* props, void* destination, const void* source,
           size_t bytes, cl_uint count, const cl_sync_point_khr* list, cl_sync_point_khr* out,
           cl_mutable_command_khr* mutableHandle) {
            Head(log, buffer, queue, props);
            Pointer(log, "void *dst_ptr", destination);
            Pointer(log, "const void *src_ptr", source);
            Decimal(log, "size_t size", bytes);
            Tail(log, count, list, out, mutableHandle);
        },
        command_buffer, command_queue, properties, dst_ptr, src_ptr, size,
        num_sync_points_in_wait_list, sync_point_wait_list, sync_point, mutable_handle);
}

cl_int CL_API_CALL clCommandSVMMemFillKHR(
    cl_command_buffer_khr command_buffer, cl_command_queue command_queue,
    const cl_command_properties_khr* properties, void* svm_ptr, const void* pattern,
    size_t pattern_size, size_t size, cl_uint num_sync_points_in_wait_list,
    const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,
    cl_mutable_command_khr* mutable_handle)
{
    return ApiCall<ApiFunction::clCommandSVMMemFillKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->CommandSVMMemFillKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_buffer_khr buffer, cl_command_queue queue,
           const cl_command_properties_khr* props, void* at, const void* bytes,
           size_t patternSize, size_t length, cl_uint count, const cl_sync_point_khr* list,
           cl_sync_point_khr* out, cl_mutable_command_khr* mutableHandle) {
            Head(log, buffer, queue, props);
            Pointer(log, "void *svm_ptr", at);
            Pointer(log, "const void *pattern", bytes);
            Decimal(log, "size_t pattern_size", patternSize);
            Decimal(log, "size_t size", length);
            Tail(log, count, list, out, mutableHandle);
        },
        command_buffer, command_queue, properties, svm_ptr, pattern, pattern_size, size,
        num_sync_points_in_wait_list, sync_point_wait_list, sync_point, mutable_handle);
}

cl_int CL_API_CALL clGetCommandBufferInfoKHR(cl_command_buffer_khr command_buffer,
                                             cl_command_buffer_info_khr param_name,
                                             size_t param_value_size, void* param_value,
                                             size_t* param_value_size_ret)
{
    return ApiCall<ApiFunction::clGetCommandBufferInfoKHR, NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->GetCommandBufferInfoKHR(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_buffer_khr buffer,
           cl_command_buffer_info_khr name, size_t valueSize, void* value, size_t* sizeRet) {
            Pointer(log, "cl_command_buffer_khr command_buffer", buffer);
            InfoQuery(frame, log,
                      {"cl_command_buffer_info_khr param_name", "size_t param_value_size",
                       "void *param_value", "size_t *param_value_size_ret"},
                      name, valueSize, value, sizeRet);
        },
        command_buffer, param_name, param_value_size, param_value, param_value_size_ret);
}

} // extern "C"
