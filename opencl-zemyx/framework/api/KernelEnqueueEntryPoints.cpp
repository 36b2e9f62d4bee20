// Kernel runs put on a queue: ND-ranges, tasks and native kernels. Each hands
// the call's log line to its operation, whose queue notes the command's id on
// it.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "EntryPointLogging.h"
#include "execution_module.h"

#include <string>

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

namespace
{

/// The pointer of a work-size array, then its first `workDim` entries in
/// brackets; for a work dimension outside 1 to 3 the entries are not part of
/// the API's contract and the pointer stands alone.
void WorkSizes(ApiLogger& log, const char* text, cl_uint workDim, const size_t* sizes)
{
    Pointer(log, text, sizes);
    if (sizes == nullptr || workDim == 0 || workDim > 3)
        return;
    std::string list = " [";
    for (cl_uint i = 0; i < workDim; ++i)
    {
        if (i > 0)
            list += ", ";
        list += std::to_string(sizes[i]);
    }
    list += "]";
    log.PrintRawText(list);
}

} // namespace

extern "C"
{

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueNDRangeKernel(
    cl_command_queue command_queue, cl_kernel kernel, cl_uint work_dim,
    const size_t* global_work_offset, const size_t* global_work_size,
    const size_t* local_work_size, cl_uint num_events_in_wait_list,
    const cl_event* event_wait_list, cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueNDRangeKernel>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueNDRangeKernel(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_kernel kernel,
           cl_uint workDim, const size_t* offset, const size_t* global, const size_t* local,
           cl_uint numEvents, const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_kernel kernel", kernel);
            Unsigned(log, "cl_uint work_dim", workDim);
            WorkSizes(log, "const size_t * global_work_offset", workDim, offset);
            WorkSizes(log, "const size_t * global_work_size", workDim, global);
            WorkSizes(log, "const size_t * local_work_size", workDim, local);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, kernel, work_dim, global_work_offset, global_work_size, local_work_size,
        num_events_in_wait_list, event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueTask(cl_command_queue command_queue,
                                                  cl_kernel kernel,
                                                  cl_uint num_events_in_wait_list,
                                                  const cl_event* event_wait_list,
                                                  cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueTask>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueTask(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_kernel kernel,
           cl_uint numEvents, const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_kernel kernel", kernel);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, kernel, num_events_in_wait_list, event_wait_list, event);
}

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
