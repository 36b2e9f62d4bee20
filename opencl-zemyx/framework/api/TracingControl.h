#pragma once

// The tracing-control extension functions: a tool wraps its callback in a
// handle, selects tracing points, and enables the handle.

#include "HostSideTracing.h"

#include <CL/cl.h>

/// The handle an application holds.
struct ApiTracingHandle
{
    /// The first argument of clCreateTracingHandleZEMYX, kept unchanged.
    void* owner;
    Zemyx::OpenCL::Framework::HostSideTracing::TracingHandle* record;
};
typedef ApiTracingHandle* cl_tracing_handle_zemyx;

extern "C"
{
    cl_int CL_API_CALL clCreateTracingHandleZEMYX(
        void* owner, Zemyx::OpenCL::Framework::HostSideTracing::TracingCallback callback,
        void* user_data, cl_tracing_handle_zemyx* handle);
    cl_int CL_API_CALL clSetTracingPointZEMYX(cl_tracing_handle_zemyx handle, cl_uint point,
                                              cl_bool enable);
    cl_int CL_API_CALL clDestroyTracingHandleZEMYX(cl_tracing_handle_zemyx handle);
    cl_int CL_API_CALL clEnableTracingZEMYX(cl_tracing_handle_zemyx handle);
    cl_int CL_API_CALL clDisableTracingZEMYX(cl_tracing_handle_zemyx handle);
    cl_int CL_API_CALL clGetTracingStateZEMYX(cl_tracing_handle_zemyx handle, cl_bool* enable);
}
