// Waits, event queries and references, user events and event callbacks,
// flush and finish.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "EntryPointLogging.h"
#include "execution_module.h"

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

namespace
{

/// The queries of one event share their printing.
void LogEventQuery(ApiCallFrame& frame, ApiLogger& log, const char* nameText, cl_event event,
                   cl_uint name, size_t valueSize, void* value, size_t* sizeRet)
{
    Pointer(log, "cl_event event", event);
    InfoQuery(frame, log, {nameText}, name, valueSize, value, sizeRet);
}

} // namespace

extern "C"
{

ZEMYX_API_EXPORT cl_int CL_API_CALL clWaitForEvents(cl_uint num_events, const cl_event* event_list)
{
    return ApiCall<ApiFunction::clWaitForEvents>(
        [](FrameworkProxy& proxy, cl_uint count, const cl_event* list) {
            return proxy.GetExecutionModule()->WaitForEvents(count, list);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_uint count, const cl_event* list) {
            EventList(log, "cl_uint num_events", count, "const cl_event * event_list", list);
        },
        num_events, event_list);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetEventInfo(cl_event event, cl_event_info param_name,
                                                   size_t param_value_size, void* param_value,
                                                   size_t* param_value_size_ret)
{
    return ApiCall<ApiFunction::clGetEventInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->GetEventInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_event event, cl_event_info param_name,
           size_t param_value_size, void* param_value, size_t* param_value_size_ret) {
            LogEventQuery(frame, log, "cl_event_info param_name", event, param_name,
                          param_value_size, param_value, param_value_size_ret);
        },
        event, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetEventProfilingInfo(cl_event event,
                                                            cl_profiling_info param_name,
                                                            size_t param_value_size,
                                                            void* param_value,
                                                            size_t* param_value_size_ret)
{
    return ApiCall<ApiFunction::clGetEventProfilingInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->GetEventProfilingInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_event event, cl_profiling_info param_name,
           size_t param_value_size, void* param_value, size_t* param_value_size_ret) {
            LogEventQuery(frame, log, "cl_profiling_info param_name", event, param_name,
                          param_value_size, param_value, param_value_size_ret);
        },
        event, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clRetainEvent(cl_event event)
{
    return ApiCall<ApiFunction::clRetainEvent>(
        [](FrameworkProxy& proxy, cl_event event) {
            return proxy.GetExecutionModule()->RetainEvent(event);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_event event) { Pointer(log, "cl_event event", event); },
        event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clReleaseEvent(cl_event event)
{
    return ApiCall<ApiFunction::clReleaseEvent>(
        [](FrameworkProxy& proxy, cl_event event) {
            return proxy.GetExecutionModule()->ReleaseEvent(event);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_event event) { Pointer(log, "cl_event event", event); },
        event);
}

ZEMYX_API_EXPORT cl_event CL_API_CALL clCreateUserEvent(cl_context context, cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateUserEvent>(
        [](FrameworkProxy& proxy, cl_context context, cl_int* errcodeRet) {
            return proxy.GetExecutionModule()->CreateUserEvent(context, errcodeRet);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_int* errcodeRet) {
            Pointer(log, "cl_context context", context);
            Pointer(log, "cl_int * errcode_ret", errcodeRet);
            OutputErrcode(frame, errcodeRet);
        },
        context, errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clSetEventCallback(
    cl_event event, cl_int command_exec_callback_type,
    void(CL_CALLBACK* pfn_notify)(cl_event, cl_int, void*), void* user_data)
{
    return ApiCall<ApiFunction::clSetEventCallback>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->SetEventCallback(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_event event, cl_int type, auto pfn_notify,
           void* user_data) {
            Pointer(log, "cl_event evt", event);
            log.PrintParamTypeAndName("cl_int command_exec_callback_type") << type;
            Callback(log, "void (CL_CALLBACK *pfn_notify)(cl_event, cl_int, void *)", pfn_notify);
            Pointer(log, "void * user_data", user_data);
        },
        event, command_exec_callback_type, pfn_notify, user_data);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clSetUserEventStatus(cl_event event, cl_int execution_status)
{
    return ApiCall<ApiFunction::clSetUserEventStatus>(
        [](FrameworkProxy& proxy, cl_event event, cl_int status) {
            return proxy.GetExecutionModule()->SetUserEventStatus(event, status);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_event event, cl_int status) {
            Pointer(log, "cl_event evt", event);
            log.PrintParamTypeAndName("cl_int execution_status") << status;
        },
        event, execution_status);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clFlush(cl_command_queue command_queue)
{
    return ApiCall<ApiFunction::clFlush>(
        [](FrameworkProxy& proxy, cl_command_queue queue) {
            return proxy.GetExecutionModule()->Flush(queue);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_queue queue) {
            Pointer(log, "cl_command_queue command_queue", queue);
        },
        command_queue);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clFinish(cl_command_queue command_queue)
{
    return ApiCall<ApiFunction::clFinish>(
        [](FrameworkProxy& proxy, cl_command_queue queue) {
            return proxy.GetExecutionModule()->Finish(queue);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_queue queue) {
            Pointer(log, "cl_command_queue command_queue", queue);
        },
        command_queue);
}

} // extern "C"
