// Kernel runs put on a queue: ND-ranges, tasks and native kernels. Each hands
// the call's log line to its operation, whose queue notes the command's id on
// it.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "EntryPointLogging.h"
#include "execution_module.h"

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

extern "C"
{

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueNativeKernel(
    cl_command_queue command_queue, void(CL_CALLBACK* user_func)(void*), void* args,
    size_t cb_args, cl_uint num_mem_objects, const cl_mem* mem_list, const void** args_mem_loc,
    cl_uint num_events_in_wait_list, const cl_event* event_wait_list, cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueNativeKernel>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueNativeKernel(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, auto userFunc,
           void* args, size_t argsSize, cl_uint numMemObjects, const cl_mem* memList,
           const void** memLocations, cl_uint numEvents, const cl_event* waitList,
           cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Callback(log, "void (CL_CALLBACK *user_func)(void *)", userFunc);
            Pointer(log, "void * args", args);
            Decimal(log, "size_t cb_args", argsSize);
            Unsigned(log, "cl_uint num_mem_objects", numMemObjects);
            Pointer(log, "const cl_mem * mem_list", memList);
            Pointer(log, "const void ** args_mem_loc", memLocations);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, user_func, args, cb_args, num_mem_objects, mem_list, args_mem_loc,
        num_events_in_wait_list, event_wait_list, event);
}

} // extern "C"
