#pragma once

#include "ClErrorCodes.h"

#include <CL/cl.h>

namespace Zemyx::OpenCL::Framework
{

/// Framework-internal codes (-2800 and below) reach the application as
/// -2800; OpenCL codes pass unchanged.
inline cl_int NarrowFrameworkCode(cl_int code)
{
    return code <= CL_ERR_FAILURE ? CL_ERR_FAILURE : code;
}

/// The failure of an operation that returns a handle: the code through the
/// optional error pointer, and null.
template <class T> T* FailWithCode(cl_int* errcodeRet, cl_int code)
{
    if (errcodeRet)
        *errcodeRet = code;
    return nullptr;
}

/// The success of an operation that returns a handle.
template <class T> T* SucceedWith(cl_int* errcodeRet, T* handle)
{
    if (errcodeRet)
        *errcodeRet = CL_SUCCESS;
    return handle;
}

} // namespace Zemyx::OpenCL::Framework
