// Markers, barriers and waits put on a queue. Each hands the call's log line
// to its operation, whose queue notes the command's id on it.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "EntryPointLogging.h"
#include "execution_module.h"

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

namespace
{

/// The printing of the two calls with a wait list.
void LogWithWaitList(ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue,
                     cl_uint numEvents, const cl_event* waitList, cl_event* event)
{
    Pointer(log, "cl_command_queue command_queue", queue);
    WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheName);
}

} // namespace

extern "C"
{

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueMarker(cl_command_queue command_queue,
                                                    cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueMarker>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, cl_command_queue queue,
                         cl_event* event) {
            return proxy.GetExecutionModule()->EnqueueMarker(queue, event, logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_event * event", event);
            OutputEvent(frame, event);
        },
        command_queue, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueWaitForEvents(cl_command_queue command_queue,
                                                           cl_uint num_events,
                                                           const cl_event* event_list)
{
    return ApiCall<ApiFunction::clEnqueueWaitForEvents>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, cl_command_queue queue,
                         cl_uint count, const cl_event* list) {
            return proxy.GetExecutionModule()->EnqueueWaitForEvents(queue, count, list, logger);
        }},
        [](ApiCallFrame&, ApiLogger& log, cl_command_queue queue, cl_uint count,
           const cl_event* list) {
            Pointer(log, "cl_command_queue command_queue", queue);
            EventList(log, "cl_uint num_events", count, "const cl_event * event_list", list);
        },
        command_queue, num_events, event_list);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueBarrier(cl_command_queue command_queue)
{
    return ApiCall<ApiFunction::clEnqueueBarrier>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, cl_command_queue queue) {
            return proxy.GetExecutionModule()->EnqueueBarrier(queue, logger);
        }},
        [](ApiCallFrame&, ApiLogger& log, cl_command_queue queue) {
            Pointer(log, "cl_command_queue command_queue", queue);
        },
        command_queue);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueMarkerWithWaitList(cl_command_queue command_queue,
                                                                cl_uint num_events_in_wait_list,
                                                                const cl_event* event_wait_list,
                                                                cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueMarkerWithWaitList>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueMarkerWithWaitList(args..., logger);
        }},
        LogWithWaitList, command_queue, num_events_in_wait_list, event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueBarrierWithWaitList(cl_command_queue command_queue,
                                                                 cl_uint num_events_in_wait_list,
                                                                 const cl_event* event_wait_list,
                                                                 cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueBarrierWithWaitList>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueBarrierWithWaitList(args..., logger);
        }},
        LogWithWaitList, command_queue, num_events_in_wait_list, event_wait_list, event);
}

} // extern "C"
