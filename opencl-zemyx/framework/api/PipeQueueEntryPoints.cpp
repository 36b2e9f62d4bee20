// Pipes, command queues made from a property list and the default device
// queue.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "ContextModule.h"
#include "EntryPointLogging.h"
#include "execution_module.h"

#include <CL/cl_ext_zemyx.h>

#include <vector>

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

namespace
{

/// The (name, value) pairs of a queue property list up to its terminating
/// name, and one 0; empty for a null list.
std::vector<cl_queue_properties> CopyQueueProperties(const cl_queue_properties* properties)
{
    // Measures the list first and then copies it in one go; the caller's array is only read. With
    // {CL_QUEUE_PROPERTIES, v, 0} the scan stops at length 2 and the copy holds three elements,
    // the pair and the closing 0. A list that is just a 0 gives a copy with that single 0, which
    // keeps it distinct from the empty vector of a null list.
    std::vector<cl_queue_properties> copy;
    if (properties == nullptr)
        return copy;
    size_t length = 0;
    // Steps over whole pairs, so only the name positions are tested for 0. A value may itself be
    // 0: {name, 0, 0} goes from length 0 to 2 and stops there, where a step of one would stop at 1
    // and cut the pair in half. The list has to hold a 0 in a name position, or the scan runs past
    // the caller's array.
    while (properties[length] != 0)
        length += 2;
    // Takes the room for the pairs and the terminator at once, so the two steps after it need no
    // further allocation.
    copy.reserve(length + 1);
    copy.assign(properties, properties + length);
    // The length leaves the terminator out, so it is added back here. A reader that looks for the
    // 0 name would otherwise run off the end of the copy.
    copy.push_back(0);
    return copy;
}

} // namespace

// C linkage keeps the exported names unmangled, so C programs and lookups by name can find them.
// It also rules out overloads, so the extended pipe creation needs a name of its own.
extern "C"
{

ZEMYX_API_EXPORT cl_mem CL_API_CALL clCreatePipe(cl_context context, cl_mem_flags flags,
                                                 cl_uint pipe_packet_size,
                                                 cl_uint pipe_max_packets,
                                                 const cl_pipe_properties* properties,
                                                 cl_int* errcode_ret)
{
    // The trailing arguments go to both callables in this order: to the operation after the proxy,
    // and to the logging one after the frame and the logger. A change to the parameter list has to
    // be made in all three places.
    return ApiCall<ApiFunction::clCreatePipe>(
        [](FrameworkProxy& proxy, cl_context context, cl_mem_flags flags, cl_uint packetSize,
           cl_uint maxPackets, const cl_pipe_properties* properties, cl_int* errcodeRet) {
            // The module method also serves clCreatePipeZEMYX and takes a host pointer and a size
            // result. This form of the call has neither, so both are passed as null.
            return proxy.GetContextModule()->CreatePipe(context, flags, packetSize, maxPackets,
                                                        properties, nullptr, nullptr, errcodeRet);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_mem_flags flags,
           cl_uint packetSize, cl_uint maxPackets, const cl_pipe_properties* properties,
           cl_int* errcodeRet) {
            Pointer(log, "cl_context context", context);
            Code(log, "cl_mem_flags flags", flags);
            Unsigned(log, "cl_uint pipe_packet_size", packetSize);
            Unsigned(log, "cl_uint pipe_max_packets", maxPackets);
            Properties(log, "const cl_pipe_properties *properties", properties);
            Pointer(log, "cl_int *errcode_ret", errcodeRet);
            // The function returns a handle, so the status travels through errcode_ret. The entry
            // points here that return cl_int have no such step.
            OutputErrcode(frame, errcodeRet);
        },
        context, flags, pipe_packet_size, pipe_max_packets, properties, errcode_ret);
}

ZEMYX_API_EXPORT cl_mem CL_API_CALL clCreatePipeZEMYX(cl_context context, cl_mem_flags flags,
                                                      cl_uint pipe_packet_size,
                                                      cl_uint pipe_max_packets,
                                                      const cl_pipe_properties* properties,
                                                      void* host_ptr, size_t* size_ret,
                                                      cl_int* errcode_ret)
{
    // Forwards all eight arguments unchanged; their order has to match the parameters of the
    // module's CreatePipe, because the pack is passed on by position.
    return ApiCall<ApiFunction::clCreatePipeZEMYX, ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreatePipe(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_mem_flags flags,
           cl_uint packetSize, cl_uint maxPackets, const cl_pipe_properties* properties,
           void* hostPtr, size_t* sizeRet, cl_int* errcodeRet) {
            Pointer(log, "cl_context context", context);
            Code(log, "cl_mem_flags flags", flags);
            Unsigned(log, "cl_uint pipe_packet_size", packetSize);
            Unsigned(log, "cl_uint pipe_max_packets", maxPackets);
            Properties(log, "const cl_pipe_properties* properties", properties);
            Pointer(log, "void * host_ptr", hostPtr);
            Pointer(log, "size_t * size_ret", sizeRet);
            Pointer(log, "cl_int * errcode_ret", errcodeRet);
            // Hands over the address and the width of the result, not its value. The pointer is
            // not read here, so a null size_ret does no harm at this point.
            frame.Outputs()->AddParamInfo("size_ret", 0, sizeRet, sizeof(size_t), false, true);
            OutputErrcode(frame, errcodeRet);
        },
        context, flags, pipe_packet_size, pipe_max_packets, properties, host_ptr, size_ret,
        errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetPipeInfo(cl_mem pipe, cl_pipe_info param_name,
                                                  size_t param_value_size, void* param_value,
                                                  size_t* param_value_size_ret)
{
    return ApiCall<ApiFunction::clGetPipeInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetPipeInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_mem pipe, cl_pipe_info param_name,
           size_t param_value_size, void* param_value, size_t* param_value_size_ret) {
            Pointer(log, "cl_mem pipe", pipe);
            // All four texts are given because this call spells its parameters in its own way,
            // with the star next to the name.
            InfoQuery(frame, log,
                      {"cl_pipe_info param_name", "size_t param_value_size", "void *param_value",
                       "size_t *param_value_size_ret"},
                      param_name, param_value_size, param_value, param_value_size_ret);
        },
        pipe, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_command_queue CL_API_CALL clCreateCommandQueueWithProperties(
    cl_context context, cl_device_id device, const cl_queue_properties* properties,
    cl_int* errcode_ret)
{
    // The copy is the list the module receives, and what tracing callbacks see
    // and may replace; it lives until the call returns.
    std::vector<cl_queue_properties> copy;
    // Copying the list can throw, and no exception may leave a function with C linkage that C code
    // calls. The copy is made ahead of ApiCall, so it needs a handler of its own; the vector is
    // declared outside the try block to outlive it.
    try
    {
        copy = CopyQueueProperties(properties);
    }
    catch (...)
    {
        return ApiCallFrame::Failure<cl_command_queue>(ApiCallFrame::CurrentExceptionCode(),
                                                       errcode_ret);
    }
    // Keeps null and empty lists apart. A null list stays null and does not depend on what data()
    // gives for an empty vector, while a list of just a 0 is forwarded as a pointer to the copied
    // 0.
    const cl_queue_properties* forwarded = properties != nullptr ? copy.data() : nullptr;
    return ApiCall<ApiFunction::clCreateCommandQueueWithProperties>(
        [](FrameworkProxy& proxy, cl_context context, cl_device_id device,
           const cl_queue_properties* list, cl_int* errcodeRet) {
            // The module records the list as the queue's property array.
            return proxy.GetExecutionModule()->CreateCommandQueue(context, device, list, true,
                                                                  errcodeRet);
        },
        // The log shows the caller's list.
        [properties](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_device_id device,
                     const cl_queue_properties*, cl_int* errcodeRet) {
            Pointer(log, "cl_context context", context);
            Pointer(log, "cl_device_id device_id", device);
            // Prints the captured pointer. The list that ApiCall passes in is left unnamed, so a
            // replacement made by a tracing callback would not show up in this line.
            Properties(log, "const cl_queue_properties* properties", properties);
            Pointer(log, "cl_int* errcode_ret", errcodeRet);
            OutputErrcode(frame, errcodeRet);
        },
        context, device, forwarded, errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clSetDefaultDeviceCommandQueue(cl_context context,
                                                                   cl_device_id device,
                                                                   cl_command_queue command_queue)
{
    // The returned status is the whole result. No pointer is written through, so the frame stays
    // unnamed and no output is registered.
    return ApiCall<ApiFunction::clSetDefaultDeviceCommandQueue>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetExecutionModule()->SetDefaultDeviceCommandQueue(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_context context, cl_device_id device,
           cl_command_queue queue) {
            Pointer(log, "cl_context context", context);
            Pointer(log, "cl_device_id device", device);
            Pointer(log, "cl_command_queue", queue);
        },
        context, device, command_queue);
}

} // extern "C"
