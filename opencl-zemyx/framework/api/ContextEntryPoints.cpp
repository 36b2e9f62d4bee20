// Contexts and command queues, and the two setters that only refuse.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "ContextModule.h"
#include "EntryPointLogging.h"
#include "execution_module.h"

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

extern "C"
{

ZEMYX_API_EXPORT cl_context CL_API_CALL clCreateContext(
    const cl_context_properties* properties, cl_uint num_devices, const cl_device_id* devices,
    void(CL_CALLBACK* pfn_notify)(const char*, const void*, size_t, void*), void* user_data,
    cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateContext>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateContext(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, const cl_context_properties* properties,
           cl_uint num_devices, const cl_device_id* devices, auto pfn_notify, void* user_data,
           cl_int* errcode_ret) {
            Properties(log, "const cl_context_properties * properties", properties);
            Unsigned(log, "cl_uint num_devices", num_devices);
            Pointer(log, "const cl_device_id * devices", devices);
            Callback(log, "logging_fn pfn_notify", pfn_notify);
            Pointer(log, "void * user_data", user_data);
            Pointer(log, "cl_int * errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        properties, num_devices, devices, pfn_notify, user_data, errcode_ret);
}

ZEMYX_API_EXPORT cl_context CL_API_CALL clCreateContextFromType(
    const cl_context_properties* properties, cl_device_type device_type,
    void(CL_CALLBACK* pfn_notify)(const char*, const void*, size_t, void*), void* user_data,
    cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateContextFromType>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateContextFromType(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, const cl_context_properties* properties,
           cl_device_type device_type, auto pfn_notify, void* user_data, cl_int* errcode_ret) {
            Properties(log, "const cl_context_properties * properties", properties);
            Code(log, "cl_device_type device_type", device_type);
            Callback(log, "logging_fn pfn_notify", pfn_notify);
            Pointer(log, "void * user_data", user_data);
            Pointer(log, "cl_int * errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        properties, device_type, pfn_notify, user_data, errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clRetainContext(cl_context context)
{
    return ApiCall<ApiFunction::clRetainContext>(
        [](FrameworkProxy& proxy, cl_context context) {
            return proxy.GetContextModule()->RetainContext(context);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_context context) {
            Pointer(log, "cl_context context", context);
        },
        context);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clReleaseContext(cl_context context)
{
    return ApiCall<ApiFunction::clReleaseContext>(
        [](FrameworkProxy& proxy, cl_context context) {
            return proxy.GetContextModule()->ReleaseContext(context);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_context context) {
            Pointer(log, "cl_context context", context);
        },
        context);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetContextInfo(cl_context context,
                                                     cl_context_info param_name,
                                                     size_t param_value_size, void* param_value,
                                                     size_t* param_value_size_ret)
{
    return ApiCall<ApiFunction::clGetContextInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetContextInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_context_info param_name,
           size_t param_value_size, void* param_value, size_t* param_value_size_ret) {
            Pointer(log, "cl_context context", context);
            InfoQuery(frame, log, {"cl_context_info param_name"}, param_name, param_value_size,
                      param_value, param_value_size_ret);
        },
        context, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clSetContextDestructorCallback(
    cl_context context, void(CL_CALLBACK* pfn_notify)(cl_context, void*), void* user_data)
{
    return ApiCall<ApiFunction::clSetContextDestructorCallback>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->SetContextDestructorCallback(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_context context, auto pfn_notify, void* user_data) {
            Pointer(log, "cl_context context", context);
            Callback(log, "void (CL_CALLBACK *pfnNotify)(cl_context context, void * userData)",
                     pfn_notify);
            Pointer(log, "void * userData", user_data);
        },
        context, pfn_notify, user_data);
}

ZEMYX_API_EXPORT cl_command_queue CL_API_CALL clCreateCommandQueue(
    cl_context context, cl_device_id device, cl_command_queue_properties properties,
    cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateCommandQueue>(
        [](FrameworkProxy& proxy, cl_context context, cl_device_id device,
           cl_command_queue_properties properties, cl_int* errcode_ret) {
            // The bit field as the one entry of a property list, which the
            // module checks like that of a list and does not record.
            const cl_queue_properties list[3] = {CL_QUEUE_PROPERTIES, properties, 0};
            return proxy.GetExecutionModule()->CreateCommandQueue(context, device, list, false,
                                                                  errcode_ret);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_device_id device,
           cl_command_queue_properties properties, cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            Pointer(log, "cl_device_id device", device);
            Code(log, "cl_command_queue_properties properties", properties);
            Pointer(log, "cl_int * errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        context, device, properties, errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clRetainCommandQueue(cl_command_queue command_queue)
{
    return ApiCall<ApiFunction::clRetainCommandQueue>(
        [](FrameworkProxy& proxy, cl_command_queue queue) {
            return proxy.GetExecutionModule()->RetainCommandQueue(queue);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_queue queue) {
            Pointer(log, "cl_command_queue command_queue", queue);
        },
        command_queue);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clReleaseCommandQueue(cl_command_queue command_queue)
{
    return ApiCall<ApiFunction::clReleaseCommandQueue>(
        [](FrameworkProxy& proxy, cl_command_queue queue) {
            return proxy.GetExecutionModule()->ReleaseCommandQueue(queue);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_queue queue) {
            Pointer(log, "cl_command_queue command_queue", queue);
        },
        command_queue);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetCommandQueueInfo(cl_command_queue command_queue,
                                                          cl_command_queue_info param_name,
                                                          size_t param_value_size,
                                                          void* param_value,
                                                          size_t* param_value_size_ret)
{
    return ApiCall<ApiFunction::clGetCommandQueueInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->GetCommandQueueInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue,
           cl_command_queue_info param_name, size_t param_value_size, void* param_value,
           size_t* param_value_size_ret) {
            Pointer(log, "cl_command_queue command_queue", queue);
            InfoQuery(frame, log, {"cl_command_queue_info param_name"}, param_name,
                      param_value_size, param_value, param_value_size_ret);
        },
        command_queue, param_name, param_value_size, param_value, param_value_size_ret);
}

/// Deprecated and not supported: the call is logged and refused.
ZEMYX_API_EXPORT cl_int CL_API_CALL clSetCommandQueueProperty(
    cl_command_queue command_queue, cl_command_queue_properties properties, cl_bool enable,
    cl_command_queue_properties* old_properties)
{
    try
    {
        if (Zemyx::OpenCL::Utils::FrameworkUserLogger::GetInstance()->IsApiLoggingEnabled())
        {
            ApiLogger log("clSetCommandQueueProperty");
            Pointer(log, "cl_command_queue command_queue", command_queue);
            Code(log, "cl_command_queue_properties properties", properties);
            Unsigned(log, "cl_bool enable", enable);
            Pointer(log, "cl_command_queue_properties * old_properties", old_properties);
            log.EndApiFuncInternal(CL_INVALID_OPERATION);
        }
    }
    catch (...)
    {
        // A line that cannot be made is dropped; the answer stands.
    }
    return CL_INVALID_OPERATION;
}

/// Not supported; nothing is logged or traced.
ZEMYX_API_EXPORT cl_int CL_API_CALL clSetProgramReleaseCallback(cl_program,
                                                                void(CL_CALLBACK*)(cl_program,
                                                                                   void*),
                                                                void*)
{
    return CL_INVALID_OPERATION;
}

} // extern "C"
