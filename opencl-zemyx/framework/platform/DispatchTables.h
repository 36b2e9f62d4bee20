#pragma once

#include "ocl_entry_points.h"

#include <CL/cl_ext_zemyx.h>

#include <cstddef>
#include <tuple>
#include <type_traits>

namespace Zemyx::OpenCL::Framework
{

/// Number of entries of the second dispatch table.
inline constexpr std::size_t CRT_DISPATCH_TABLE_SIZE = 20;

/// Slots of the ICD dispatch structure this library fills (the OpenCL 3.0
/// headers' 149 members, clGetPlatformIDs to clSetContextDestructorCallback).
inline constexpr std::size_t ICD_DISPATCH_SLOTS = 149;
/// Null slots after the structure: a loader built against newer headers reads
/// the slots those add (clGetKernelSuggestedLocalWorkSize is slot 149) and
/// must find them empty.
inline constexpr std::size_t ICD_DISPATCH_SPARE_SLOTS = 64;

/// The ICD dispatch structure followed by null slots. The structure comes
/// first: the handle records point at it.
struct PaddedIcdDispatch
{
    cl_icd_dispatch table;
    void* spare[ICD_DISPATCH_SPARE_SLOTS];
};

/// The slot value of an API function that has no exported wrapper yet: a
/// function of exactly the slot's prototype that does nothing and answers
/// CL_INVALID_OPERATION, through the result or, for functions answering a
/// handle, through the trailing errcode_ret.
template <class FunctionPointer> struct ApiPlaceholder;

template <class Result, class... Args> struct ApiPlaceholder<Result(CL_API_CALL*)(Args...)>
{
    static Result CL_API_CALL Call(Args... args)
    {
        if constexpr (std::is_same_v<Result, cl_int>)
        {
            ((void)args, ...);
            return CL_INVALID_OPERATION;
        }
        else
        {
            if constexpr (sizeof...(Args) > 0)
            {
                using Last = std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>;
                if constexpr (std::is_same_v<Last, cl_int*>)
                {
                    cl_int* errcodeRet = std::get<sizeof...(Args) - 1>(std::tuple<Args...>(args...));
                    if (errcodeRet != nullptr)
                        *errcodeRet = CL_INVALID_OPERATION;
                }
                else
                {
                    ((void)args, ...);
                }
            }
            if constexpr (!std::is_void_v<Result>)
                return Result{};
        }
    }
};

/// Fills both dispatch tables and the entry-point record from the API entry
/// layer's function table (ApiFunctions.def);
/// called once by the framework proxy's start-up.
void FillDispatchTables(PaddedIcdDispatch& icdTable, void* (&crtTable)[CRT_DISPATCH_TABLE_SIZE],
                        ocl_entry_points& entryPoints);

} // namespace Zemyx::OpenCL::Framework
