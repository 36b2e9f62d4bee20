// Buffers, sub-buffers and images: creation, queries, references and
// destructor callbacks.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "ContextModule.h"
#include "EntryPointLogging.h"
#include "ImageFormatValuePrinter.h"
#include "OutputListPrinter.h"

#include <memory>

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

extern "C"
{

ZEMYX_API_EXPORT cl_mem CL_API_CALL clCreateBuffer(cl_context context, cl_mem_flags flags,
                                                   size_t size, void* host_ptr,
                                                   cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateBuffer>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateBuffer(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_mem_flags flags,
           size_t size, void* host_ptr, cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            Code(log, "cl_mem_flags flags", flags);
            Decimal(log, "size_t size", size);
            Pointer(log, "void * host_ptr", host_ptr);
            Pointer(log, "cl_int * errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        context, flags, size, host_ptr, errcode_ret);
}

ZEMYX_API_EXPORT cl_mem CL_API_CALL clCreateBufferWithProperties(
    cl_context context, const cl_mem_properties* properties, cl_mem_flags flags, size_t size,
    void* host_ptr, cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateBufferWithProperties>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateBufferWithProperties(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context,
           const cl_mem_properties* properties, cl_mem_flags flags, size_t size, void* host_ptr,
           cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            Pointer(log, "cl_mem_properties* properties", properties);
            Code(log, "cl_mem_flags flags", flags);
            Decimal(log, "size_t size", size);
            Pointer(log, "void *host_ptr", host_ptr);
            Pointer(log, "cl_int *errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        context, properties, flags, size, host_ptr, errcode_ret);
}

ZEMYX_API_EXPORT cl_mem CL_API_CALL clCreateSubBuffer(cl_mem buffer, cl_mem_flags flags,
                                                      cl_buffer_create_type buffer_create_type,
                                                      const void* buffer_create_info,
                                                      cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateSubBuffer>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateSubBuffer(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_mem buffer, cl_mem_flags flags,
           cl_buffer_create_type buffer_create_type, const void* buffer_create_info,
           cl_int* errcode_ret) {
            Pointer(log, "cl_mem buffer", buffer);
            Code(log, "cl_mem_flags flags", flags);
            Unsigned(log, "cl_buffer_create_type buffer_create_type", buffer_create_type);
            Pointer(log, "const void * buffer_create_info", buffer_create_info);
            Pointer(log, "cl_int * errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        buffer, flags, buffer_create_type, buffer_create_info, errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clSetMemObjectDestructorCallback(
    cl_mem memobj, void(CL_CALLBACK* pfn_notify)(cl_mem, void*), void* user_data)
{
    return ApiCall<ApiFunction::clSetMemObjectDestructorCallback>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->SetMemObjectDestructorCallback(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_mem memobj, auto pfn_notify, void* user_data) {
            Pointer(log, "cl_mem memObj", memobj);
            Callback(log, "mem_dtor_fn pfn_notify", pfn_notify);
            Pointer(log, "void * pUserData", user_data);
        },
        memobj, pfn_notify, user_data);
}

ZEMYX_API_EXPORT cl_mem CL_API_CALL clCreateImage(cl_context context, cl_mem_flags flags,
                                                  const cl_image_format* image_format,
                                                  const cl_image_desc* image_desc, void* host_ptr,
                                                  cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateImage>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateImage(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_mem_flags flags,
           const cl_image_format* image_format, const cl_image_desc* image_desc, void* host_ptr,
           cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            Code(log, "cl_mem_flags flags", flags);
            Pointer(log, "const cl_image_format *image_format", image_format);
            Pointer(log, "const cl_image_desc *image_desc", image_desc);
            Pointer(log, "void *host_ptr", host_ptr);
            Pointer(log, "cl_int *errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        context, flags, image_format, image_desc, host_ptr, errcode_ret);
}

ZEMYX_API_EXPORT cl_mem CL_API_CALL clCreateImageWithProperties(
    cl_context context, const cl_mem_properties* properties, cl_mem_flags flags,
    const cl_image_format* image_format, const cl_image_desc* image_desc, void* host_ptr,
    cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateImageWithProperties>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateImageWithProperties(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context,
           const cl_mem_properties* properties, cl_mem_flags flags,
           const cl_image_format* image_format, const cl_image_desc* image_desc, void* host_ptr,
           cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            Pointer(log, "cl_mem_properties* properties", properties);
            Code(log, "cl_mem_flags flags", flags);
            Pointer(log, "const cl_image_format *image_format", image_format);
            Pointer(log, "const cl_image_desc *image_desc", image_desc);
            Pointer(log, "void *host_ptr", host_ptr);
            Pointer(log, "cl_int *errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        context, properties, flags, image_format, image_desc, host_ptr, errcode_ret);
}

ZEMYX_API_EXPORT cl_mem CL_API_CALL clCreateImage2D(cl_context context, cl_mem_flags flags,
                                                    const cl_image_format* image_format,
                                                    size_t image_width, size_t image_height,
                                                    size_t image_row_pitch, void* host_ptr,
                                                    cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateImage2D>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateImage2D(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_mem_flags flags,
           const cl_image_format* image_format, size_t image_width, size_t image_height,
           size_t image_row_pitch, void* host_ptr, cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            Code(log, "cl_mem_flags flags", flags);
            Pointer(log, "const cl_image_format * image_format", image_format);
            Decimal(log, "size_t image_width", image_width);
            Decimal(log, "size_t image_height", image_height);
            Decimal(log, "size_t image_row_pitch", image_row_pitch);
            Pointer(log, "void * host_ptr", host_ptr);
            Pointer(log, "cl_int * errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        context, flags, image_format, image_width, image_height, image_row_pitch, host_ptr,
        errcode_ret);
}

ZEMYX_API_EXPORT cl_mem CL_API_CALL clCreateImage3D(cl_context context, cl_mem_flags flags,
                                                    const cl_image_format* image_format,
                                                    size_t image_width, size_t image_height,
                                                    size_t image_depth, size_t image_row_pitch,
                                                    size_t image_slice_pitch, void* host_ptr,
                                                    cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateImage3D>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateImage3D(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_mem_flags flags,
           const cl_image_format* image_format, size_t image_width, size_t image_height,
           size_t image_depth, size_t image_row_pitch, size_t image_slice_pitch, void* host_ptr,
           cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            Code(log, "cl_mem_flags flags", flags);
            Pointer(log, "const cl_image_format * image_format", image_format);
            Decimal(log, "size_t image_width", image_width);
            Decimal(log, "size_t image_height", image_height);
            Decimal(log, "size_t image_depth", image_depth);
            Decimal(log, "size_t image_row_pitch", image_row_pitch);
            Decimal(log, "size_t image_slice_pitch", image_slice_pitch);
            Pointer(log, "void * host_ptr", host_ptr);
            Pointer(log, "cl_int * errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        context, flags, image_format, image_width, image_height, image_depth, image_row_pitch,
        image_slice_pitch, host_ptr, errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clRetainMemObject(cl_mem memobj)
{
    return ApiCall<ApiFunction::clRetainMemObject>(
        [](FrameworkProxy& proxy, cl_mem memobj) {
            return proxy.GetContextModule()->RetainMemObject(memobj);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_mem memobj) {
            Pointer(log, "cl_mem memobj", memobj);
        },
        memobj);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clReleaseMemObject(cl_mem memobj)
{
    return ApiCall<ApiFunction::clReleaseMemObject>(
        [](FrameworkProxy& proxy, cl_mem memobj) {
            return proxy.GetContextModule()->ReleaseMemObject(memobj);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_mem memobj) {
            Pointer(log, "cl_mem memobj", memobj);
        },
        memobj);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetSupportedImageFormats(cl_context context,
                                                               cl_mem_flags flags,
                                                               cl_mem_object_type image_type,
                                                               cl_uint num_entries,
                                                               cl_image_format* image_formats,
                                                               cl_uint* num_image_formats)
{
    return ApiCall<ApiFunction::clGetSupportedImageFormats>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetSupportedImageFormats(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_mem_flags flags,
           cl_mem_object_type image_type, cl_uint num_entries, cl_image_format* image_formats,
           cl_uint* num_image_formats) {
            Pointer(log, "cl_context context", context);
            Code(log, "cl_mem_flags flags", flags);
            Unsigned(log, "cl_mem_object_type image_type", image_type);
            Unsigned(log, "cl_uint num_entries", num_entries);
            Pointer(log, "cl_image_format * image_formats", image_formats);
            Pointer(log, "cl_uint * num_image_formats", num_image_formats);
            frame.Outputs()->SetOutputListPrinter(
                std::make_unique<
                    OutputListPrinter<cl_image_format, cl_uint, ImageFormatValuePrinter>>(
                    "image_formats (order,type)", image_formats, num_image_formats,
                    num_entries));
        },
        context, flags, image_type, num_entries, image_formats, num_image_formats);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetMemObjectInfo(cl_mem memobj, cl_mem_info param_name,
                                                       size_t param_value_size,
                                                       void* param_value,
                                                       size_t* param_value_size_ret)
{
    return ApiCall<ApiFunction::clGetMemObjectInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetMemObjectInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_mem memobj, cl_mem_info param_name,
           size_t param_value_size, void* param_value, size_t* param_value_size_ret) {
            Pointer(log, "cl_mem memobj", memobj);
            InfoQuery(frame, log, {"cl_mem_info param_name"}, param_name, param_value_size,
                      param_value, param_value_size_ret);
        },
        memobj, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetImageInfo(cl_mem image, cl_image_info param_name,
                                                   size_t param_value_size, void* param_value,
                                                   size_t* param_value_size_ret)
{
    return ApiCall<ApiFunction::clGetImageInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetImageInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_mem image, cl_image_info param_name,
           size_t param_value_size, void* param_value, size_t* param_value_size_ret) {
            Pointer(log, "cl_mem image", image);
            InfoQuery(frame, log, {"cl_image_info param_name"}, param_name, param_value_size,
                      param_value, param_value_size_ret);
        },
        image, param_name, param_value_size, param_value, param_value_size_ret);
}

} // extern "C"
