// Samplers: creation, references and queries.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "ContextModule.h"
#include "EntryPointLogging.h"

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

// Exposes the OpenCL sampler calls as C functions and hands each one to the context module. An
// entry point makes one ApiCall, with its function id as template argument, one lambda that calls
// the module and one that writes the argument lines to the log. Neither lambda captures anything,
// so both get the arguments through the list at the end of the call, in the order of the C
// signature. A new parameter therefore has to go into the signature, that list and the logging
// lambda together.
extern "C"
{

ZEMYX_API_EXPORT cl_sampler CL_API_CALL clCreateSampler(cl_context context,
                                                        cl_bool normalized_coords,
                                                        cl_addressing_mode addressing_mode,
                                                        cl_filter_mode filter_mode,
                                                        cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateSampler>(
        [](FrameworkProxy& proxy, auto... args) {
            // The pack is forwarded by position, so the module method has to take its parameters
            // in the same order. errcode_ret travels in the pack too, which gives the module the
            // caller's own pointer.
            return proxy.GetContextModule()->CreateSampler(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_bool normalized_coords,
           cl_addressing_mode addressing_mode, cl_filter_mode filter_mode, cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            Unsigned(log, "cl_bool normalized_coords", normalized_coords);
            Code(log, "cl_addressing_mode addressing_mode", addressing_mode);
            Code(log, "cl_filter_mode filter_mode", filter_mode);
            Pointer(log, "cl_int * errcode_ret", errcode_ret);
            // The line before this logs just the address. The frame also gets the pointer, so that
            // the error code counts as an output of the call.
            OutputErrcode(frame, errcode_ret);
        },
        context, normalized_coords, addressing_mode, filter_mode, errcode_ret);
}

ZEMYX_API_EXPORT cl_sampler CL_API_CALL clCreateSamplerWithProperties(
    cl_context context, const cl_sampler_properties* sampler_properties, cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clCreateSamplerWithProperties>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateSamplerWithProperties(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context,
           const cl_sampler_properties* sampler_properties, cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            // The list has no count. By OpenCL convention it holds name and value pairs ended by a
            // 0, so three pairs take seven entries.
            Properties(log, "const cl_sampler_properties *sampler_properties",
                       sampler_properties);
            Pointer(log, "cl_int *errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        context, sampler_properties, errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clRetainSampler(cl_sampler sampler)
{
    return ApiCall<ApiFunction::clRetainSampler>(
        [](FrameworkProxy& proxy, cl_sampler sampler) {
            return proxy.GetContextModule()->RetainSampler(sampler);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_sampler sampler) {
            Pointer(log, "cl_sampler sampler", sampler);
        },
        sampler);
}

// Each release undoes one reference: a sampler that was created and retained once needs two
// releases.
ZEMYX_API_EXPORT cl_int CL_API_CALL clReleaseSampler(cl_sampler sampler)
{
    return ApiCall<ApiFunction::clReleaseSampler>(
        [](FrameworkProxy& proxy, cl_sampler sampler) {
            return proxy.GetContextModule()->ReleaseSampler(sampler);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_sampler sampler) {
            Pointer(log, "cl_sampler sampler", sampler);
        },
        sampler);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetSamplerInfo(cl_sampler sampler,
                                                     cl_sampler_info param_name,
                                                     size_t param_value_size, void* param_value,
                                                     size_t* param_value_size_ret)
{
    return ApiCall<ApiFunction::clGetSamplerInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetSamplerInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_sampler sampler, cl_sampler_info param_name,
           size_t param_value_size, void* param_value, size_t* param_value_size_ret) {
            Pointer(log, "cl_sampler sampler", sampler);
            // The braces give only the first label and leave the others to the defaults of that
            // parameter type.
            InfoQuery(frame, log, {"cl_sampler_info param_name"}, param_name, param_value_size,
                      param_value, param_value_size_ret);
        },
        sampler, param_name, param_value_size, param_value, param_value_size_ret);
}

} // extern "C"
