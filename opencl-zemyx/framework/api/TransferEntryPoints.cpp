// Buffer reads, writes, copies, fills and migrations. Each hands the call's
// log line to its operation, whose queue notes the command's id on it.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "EntryPointLogging.h"
#include "execution_module.h"

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

namespace
{

// Labels for the rectangular write log, one per element in index order: a buffer origin of {16, 2,
// 0} pairs with them as 16, 2 and 0. ArrayOfThree receives a label table and a value array side by
// side, so a table has to keep exactly three entries.
constexpr const char* BUFFER_ORIGIN[3] = {"buffer_origin[0]", "buffer_origin[1]",
                                          "buffer_origin[2]"};
constexpr const char* HOST_ORIGIN[3] = {"host_origin[0]", "host_origin[1]", "host_origin[2]"};
// The source and destination tables serve the rectangular copy, where both ends are cl_mem
// objects. The buffer and host tables above serve the rectangular write.
constexpr const char* SRC_ORIGIN[3] = {"src_origin[0]", "src_origin[1]", "src_origin[2]"};
constexpr const char* DST_ORIGIN[3] = {"dst_origin[0]", "dst_origin[1]", "dst_origin[2]"};
// Shared by the rectangular write and the rectangular copy, so a changed label shows up in the
// logs of both.
constexpr const char* REGION[3] = {"region[0]", "region[1]", "region[2]"};

} // namespace

// C linkage keeps the exported names unmangled, so a C program or a loader can find them under
// their OpenCL names. It also rules out overloading any of these functions.
extern "C"
{

// Passes two lambdas and the raw arguments to ApiCall: the first carries out the read on the
// execution module, the second writes the arguments to the log. Nothing in this body tests an
// argument, so judging a null buffer or a zero size is left to the layers it calls, and their code
// is returned as it comes.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueReadBuffer(cl_command_queue command_queue,
                                                        cl_mem buffer, cl_bool blocking_read,
                                                        size_t offset, size_t size, void* ptr,
                                                        cl_uint num_events_in_wait_list,
                                                        const cl_event* event_wait_list,
                                                        cl_event* event)
{
    // The template argument ties the call to its ApiFunction entry and has to name this very
    // function. A body copied from a neighbour compiles just as well with the neighbour's entry.
    return ApiCall<ApiFunction::clEnqueueReadBuffer>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            // The pack forwards by position and puts the log line last, so the trailing arguments
            // of ApiCall must stand in the order of the module method's parameters. offset and
            // size are both size_t: exchanged, they would still compile and read the wrong range.
            // The pack holds copies, but a copied pointer still names the application's memory, so
            // ptr and event refer to the caller's own storage.
            return proxy.GetExecutionModule()->EnqueueReadBuffer(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem buffer,
           cl_bool blocking, size_t offset, size_t size, void* ptr, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            // The parameter types of this lambda are written out, unlike the pack above, so
            // exchanging the queue and the buffer in the trailing arguments would not compile.
            // Exchanging two values of one type still would.
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem buffer", buffer);
            Unsigned(log, "cl_bool blocking_read", blocking);
            Decimal(log, "size_t offset", offset);
            // The label is plain text with no tie to the C++ name: it says cb while the parameter
            // is called size. Renaming the parameter leaves the log output as it is.
            Decimal(log, "size_t cb", size);
            Pointer(log, "void * ptr", ptr);
            // The count, the list and the event slot are logged in one call. It is the one helper
            // here that needs the frame as well as the log.
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, buffer, blocking_read, offset, size, ptr, num_events_in_wait_list,
        event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueWriteBuffer(cl_command_queue command_queue,
                                                         cl_mem buffer, cl_bool blocking_write,
                                                         size_t offset, size_t size,
                                                         const void* ptr,
                                                         cl_uint num_events_in_wait_list,
                                                         const cl_event* event_wait_list,
                                                         cl_event* event)
{
    // Differs from the read in the constness of ptr, which the pack keeps, so the module method
    // must accept a const void*. Only the address travels through here: after a non-blocking write
    // the application has to leave those bytes alone until the command completes.
    return ApiCall<ApiFunction::clEnqueueWriteBuffer>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueWriteBuffer(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem buffer,
           cl_bool blocking, size_t offset, size_t size, const void* ptr, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem buffer", buffer);
            Unsigned(log, "cl_bool blocking_write", blocking);
            Decimal(log, "size_t offset", offset);
            Decimal(log, "size_t cb", size);
            Pointer(log, "const void * ptr", ptr);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, buffer, blocking_write, offset, size, ptr, num_events_in_wait_list,
        event_wait_list, event);
}

// Forwards three pointers to size_t triples and four pitches unchanged. A pitch of 0, which OpenCL
// takes as tightly packed, is handed on and logged as 0 instead of a computed value. The two
// buffer pitches come before the two host pitches, and as all four are size_t the compiler would
// not notice an exchange.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueReadBufferRect(
    cl_command_queue command_queue, cl_mem buffer, cl_bool blocking_read,
    const size_t* buffer_origin, const size_t* host_origin, const size_t* region,
    size_t buffer_row_pitch, size_t buffer_slice_pitch, size_t host_row_pitch,
    size_t host_slice_pitch, void* ptr, cl_uint num_events_in_wait_list,
    const cl_event* event_wait_list, cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueReadBufferRect>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueReadBufferRect(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem buffer,
           cl_bool blocking, const size_t* bufferOrigin, const size_t* hostOrigin,
           const size_t* region, size_t bufferRowPitch, size_t bufferSlicePitch,
           size_t hostRowPitch, size_t hostSlicePitch, void* ptr, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem buffer", buffer);
            Unsigned(log, "cl_bool blocking_read", blocking);
            // The three arrays are logged as addresses in this call, so the log line tells where
            // the origins and the region lie, not what they contain. The rectangular write and
            // copy log the elements.
            Pointer(log, "const size_t buffer_origin[MAX_WORK_DIM]", bufferOrigin);
            Pointer(log, "const size_t host_origin[MAX_WORK_DIM]", hostOrigin);
            Pointer(log, "const size_t region[MAX_WORK_DIM]", region);
            Decimal(log, "size_t buffer_row_pitch", bufferRowPitch);
            Decimal(log, "size_t buffer_slice_pitch", bufferSlicePitch);
            Decimal(log, "size_t host_row_pitch", hostRowPitch);
            Decimal(log, "size_t host_slice_pitch", hostSlicePitch);
            Pointer(log, "void * ptr", ptr);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, buffer, blocking_read, buffer_origin, host_origin, region,
        buffer_row_pitch, buffer_slice_pitch, host_row_pitch, host_slice_pitch, ptr,
        num_events_in_wait_list, event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueWriteBufferRect(
    cl_command_queue command_queue, cl_mem buffer, cl_bool blocking_write,
    const size_t* buffer_origin, const size_t* host_origin, const size_t* region,
    size_t buffer_row_pitch, size_t buffer_slice_pitch, size_t host_row_pitch,
    size_t host_slice_pitch, const void* ptr, cl_uint num_events_in_wait_list,
    const cl_event* event_wait_list, cl_event* event)
{
    // Takes its arguments in the same order as the rectangular read, so the two bodies can be
    // compared line by line. The differences are the const ptr and the way the arrays are logged.
    return ApiCall<ApiFunction::clEnqueueWriteBufferRect>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueWriteBufferRect(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem buffer,
           cl_bool blocking, const size_t* bufferOrigin, const size_t* hostOrigin,
           const size_t* region, size_t bufferRowPitch, size_t bufferSlicePitch,
           size_t hostRowPitch, size_t hostSlicePitch, const void* ptr, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem buffer", buffer);
            Unsigned(log, "cl_bool blocking_write", blocking);
            // Each array yields three labelled values: a region of {64, 8, 1} appears under
            // region[0], region[1] and region[2]. The table and the array are paired by hand, and
            // a wrong table would compile and show host values under buffer labels.
            ArrayOfThree(log, BUFFER_ORIGIN, bufferOrigin);
            ArrayOfThree(log, HOST_ORIGIN, hostOrigin);
            ArrayOfThree(log, REGION, region);
            Decimal(log, "size_t buffer_row_pitch", bufferRowPitch);
            Decimal(log, "size_t buffer_slice_pitch", bufferSlicePitch);
            Decimal(log, "size_t host_row_pitch", hostRowPitch);
            Decimal(log, "size_t host_slice_pitch", hostSlicePitch);
            Pointer(log, "const void * ptr", ptr);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, buffer, blocking_write, buffer_origin, host_origin, region,
        buffer_row_pitch, buffer_slice_pitch, host_row_pitch, host_slice_pitch, ptr,
        num_events_in_wait_list, event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueCopyBuffer(cl_command_queue command_queue,
                                                        cl_mem src_buffer, cl_mem dst_buffer,
                                                        size_t src_offset, size_t dst_offset,
                                                        size_t size,
                                                        cl_uint num_events_in_wait_list,
                                                        const cl_event* event_wait_list,
                                                        cl_event* event)
{
    // Both ends are buffers, so there is no host pointer and no blocking flag; a caller learns of
    // completion through the event or the queue.
    return ApiCall<ApiFunction::clEnqueueCopyBuffer>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            // Source and destination come in pairs of one type, first two cl_mem and then two
            // size_t offsets. An exchange inside a pair compiles and copies the wrong way, so the
            // pair order has to agree between the trailing arguments and the module method.
            return proxy.GetExecutionModule()->EnqueueCopyBuffer(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem src, cl_mem dst,
           size_t srcOffset, size_t dstOffset, size_t size, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem src_buffer", src);
            Pointer(log, "cl_mem dst_buffer", dst);
            Decimal(log, "size_t src_offset", srcOffset);
            Decimal(log, "size_t dst_offset", dstOffset);
            Decimal(log, "size_t cb", size);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, src_buffer, dst_buffer, src_offset, dst_offset, size,
        num_events_in_wait_list, event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueCopyBufferRect(
    cl_command_queue command_queue, cl_mem src_buffer, cl_mem dst_buffer,
    const size_t* src_origin, const size_t* dst_origin, const size_t* region,
    size_t src_row_pitch, size_t src_slice_pitch, size_t dst_row_pitch, size_t dst_slice_pitch,
    cl_uint num_events_in_wait_list, const cl_event* event_wait_list, cl_event* event)
{
    // One region serves both ends, while origins and pitches are given once per end. The trailing
    // order is source origin, destination origin, region, then both source pitches before both
    // destination pitches.
    return ApiCall<ApiFunction::clEnqueueCopyBufferRect>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueCopyBufferRect(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem src, cl_mem dst,
           const size_t* srcOrigin, const size_t* dstOrigin, const size_t* region,
           size_t srcRowPitch, size_t srcSlicePitch, size_t dstRowPitch, size_t dstSlicePitch,
           cl_uint numEvents, const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem src_buffer", src);
            Pointer(log, "cl_mem dst_buffer", dst);
            ArrayOfThree(log, SRC_ORIGIN, srcOrigin);
            ArrayOfThree(log, DST_ORIGIN, dstOrigin);
            ArrayOfThree(log, REGION, region);
            Decimal(log, "size_t src_row_pitch", srcRowPitch);
            Decimal(log, "size_t src_slice_pitch", srcSlicePitch);
            Decimal(log, "size_t dst_row_pitch", dstRowPitch);
            Decimal(log, "size_t dst_slice_pitch", dstSlicePitch);
            WaitListAndEvent(frame, log, numEvents, waitList, event);
        },
        command_queue, src_buffer, dst_buffer, src_origin, dst_origin, region, src_row_pitch,
        src_slice_pitch, dst_row_pitch, dst_slice_pitch, num_events_in_wait_list,
        event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueFillBuffer(cl_command_queue command_queue,
                                                        cl_mem buffer, const void* pattern,
                                                        size_t pattern_size, size_t offset,
                                                        size_t size,
                                                        cl_uint num_events_in_wait_list,
                                                        const cl_event* event_wait_list,
                                                        cl_event* event)
{
    // The pattern travels as an address with its own length. To fill 256 bytes from offset 64 with
    // a 4-byte pattern, the tail carries 4, 64 and 256 in that order; all three are size_t, so the
    // order has to be kept by hand. That size is a multiple of pattern_size is not tested in this
    // body.
    return ApiCall<ApiFunction::clEnqueueFillBuffer>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueFillBuffer(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_mem buffer,
           const void* pattern, size_t patternSize, size_t offset, size_t size,
           cl_uint numEvents, const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_mem buffer", buffer);
            // Logs the address of the pattern, so its bytes do not appear in the line.
            Pointer(log, "const void *pattern", pattern);
            Decimal(log, "size_t pattern_size", patternSize);
            Decimal(log, "size_t offset", offset);
            Decimal(log, "size_t size", size);
            // The extra argument chooses where the star stands in the wait-list and event labels.
            // The pattern label above also has its star on the name, whereas the buffer reads and
            // writes put a space after it and leave this argument out.
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheName);
        },
        command_queue, buffer, pattern, pattern_size, offset, size, num_events_in_wait_list,
        event_wait_list, event);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueMigrateMemObjects(
    cl_command_queue command_queue, cl_uint num_mem_objects, const cl_mem* mem_objects,
    cl_mem_migration_flags flags, cl_uint num_events_in_wait_list,
    const cl_event* event_wait_list, cl_event* event)
{
    // The memory objects travel as a count and an address, neither of them examined here. The log
    // shows the count and the address of the list, not the handles in it.
    return ApiCall<ApiFunction::clEnqueueMigrateMemObjects>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueMigrateMemObjects(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_uint numObjects,
           const cl_mem* objects, cl_mem_migration_flags flags, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Unsigned(log, "cl_uint num_mem_objects", numObjects);
            Pointer(log, "const cl_mem *mem_objects", objects);
            // The flags are a bit field and go through Code, where the counts go through Unsigned.
            // A value of 0 is legal in OpenCL and asks for migration to the device of the queue.
            Code(log, "cl_mem_migration_flags flags", flags);
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheName);
        },
        command_queue, num_mem_objects, mem_objects, flags, num_events_in_wait_list,
        event_wait_list, event);
}

} // extern "C"
