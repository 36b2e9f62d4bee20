// Compile-time agreement between the function table and the ICD dispatch
// structure: a row fills a slot exactly when the structure has a member of its
// name among its first ICD_DISPATCH_SLOTS (members newer headers add after them
// stay null), and every such row is exported with the result kind and
// errcode_ret position of the member's type. Rows without a slot that answer a
// handle with an errcode_ret are held to the prototypes of the headers that
// declare them.

#include "ApiFunctionTable.h"
#include "DispatchTables.h"

#include <CL/cl_ext.h>
#include <CL/cl_ext_zemyx.h>
#include <CL/cl_icd.h>

#include <cstddef>

#include <string_view>
#include <tuple>
#include <type_traits>

namespace Zemyx::OpenCL::Framework
{
namespace
{

template <class FunctionPointer> struct Prototype;

template <class Result, class... Args> struct Prototype<Result(CL_API_CALL*)(Args...)>
{
    static constexpr ApiResult result = std::is_same_v<Result, cl_int> ? ApiResult::STATUS
                                        : std::is_void_v<Result>       ? ApiResult::NONE
                                                                       : ApiResult::POINTER;
    static constexpr int errcodePosition = [] {
        if constexpr (result == ApiResult::POINTER && sizeof...(Args) > 0)
        {
            using Last = std::tuple_element_t<sizeof...(Args) - 1, std::tuple<Args...>>;
            return std::is_same_v<Last, cl_int*> ? static_cast<int>(sizeof...(Args)) : 0;
        }
        return 0;
    }();
};

constexpr const ApiFunctionRow* FindRow(std::string_view name)
{
    for (const ApiFunctionRow& row : API_FUNCTIONS)
        if (name == row.name)
            return &row;
    return nullptr;
}

template <class FunctionPointer> constexpr bool Agrees(const ApiFunctionRow* row)
{
    return row != nullptr && row->linkage == ApiLinkage::EXPORTED &&
           row->result == Prototype<FunctionPointer>::result &&
           row->errcodePosition == Prototype<FunctionPointer>::errcodePosition;
}

constexpr std::size_t kNoMember = ~std::size_t(0);

/// The offset of the dispatch structure's member of the name the generic
/// lambda asks for, or kNoMember; a lambda keeps the member access dependent,
/// so a missing member is no error.
template <class Probe> constexpr std::size_t IcdMemberOffset(Probe probe)
{
    return probe(static_cast<cl_icd_dispatch*>(nullptr));
}

/// A row with a slot names a member among the filled slots; a row without one
/// names none there (a newer header's member after them is allowed).
constexpr bool SlotAgrees(std::size_t offset, bool icdSlot)
{
    constexpr std::size_t filled = ICD_DISPATCH_SLOTS * sizeof(void*);
    if (icdSlot)
        return offset != kNoMember && offset < filled;
    return offset == kNoMember || offset >= filled;
}

#define ZEMYX_CHECK_ICD_MEMBER(name)                                                               \
    static_assert(SlotAgrees(IcdMemberOffset([]<class Table>(Table*) {                            \
                                 if constexpr (requires(Table& t) { t.name; })                    \
                                     return offsetof(Table, name);                                 \
                                 else                                                              \
                                     return kNoMember;                                             \
                             }),                                                                   \
                             FindRow(#name)->icdSlot),                                             \
                  #name ": the dispatch column disagrees with the ICD dispatch structure");
#define ZEMYX_CHECK_PROTOTYPE_NONE(name)
#define ZEMYX_CHECK_PROTOTYPE_ICD(name)                                                            \
    static_assert(Agrees<cl_api_##name>(FindRow(#name)),                                           \
                  #name ": the table row differs from the dispatch slot's prototype");
#define ZEMYX_CHECK_PROTOTYPE_CRT(slot) ZEMYX_CHECK_PROTOTYPE_NONE
#define ZEMYX_CHECK_PROTOTYPE_ICD_CRT(slot) ZEMYX_CHECK_PROTOTYPE_ICD
#define ZEMYX_API(name, tracingId, linkage, map, state, result, errcode, dispatch)                 \
    ZEMYX_CHECK_ICD_MEMBER(name) ZEMYX_CHECK_PROTOTYPE_##dispatch(name)
#include "ApiFunctions.def"
#undef ZEMYX_API

/// The result kind and errcode_ret position of a row without a loader slot
/// agree with the function's prototype (exported or reached through the
/// extension-function map alike).
template <class FunctionPointer> constexpr bool PrototypeAgrees(const ApiFunctionRow* row)
{
    return row != nullptr && row->result == Prototype<FunctionPointer>::result &&
           row->errcodePosition == Prototype<FunctionPointer>::errcodePosition;
}

// The allocation functions of the unified-shared-memory extension as the
// extension declares them.
using HostMemAllocPrototype = void*(CL_API_CALL*)(cl_context context,
                                                  const cl_properties* properties, size_t size,
                                                  cl_uint alignment, cl_int* errcode_ret);
using DeviceMemAllocPrototype = void*(CL_API_CALL*)(cl_context context, cl_device_id device,
                                                    const cl_properties* properties, size_t size,
                                                    cl_uint alignment, cl_int* errcode_ret);

#define ZEMYX_CHECK_UNSLOTTED(name, prototype)                                                     \
    static_assert(PrototypeAgrees<prototype>(FindRow(#name)),                                      \
                  #name ": the table row differs from the function's prototype");
ZEMYX_CHECK_UNSLOTTED(clHostMemAllocZEMYX, HostMemAllocPrototype)
ZEMYX_CHECK_UNSLOTTED(clDeviceMemAllocZEMYX, DeviceMemAllocPrototype)
ZEMYX_CHECK_UNSLOTTED(clSharedMemAllocZEMYX, DeviceMemAllocPrototype)
ZEMYX_CHECK_UNSLOTTED(clCreatePipeZEMYX, clCreatePipeZEMYX_fn)
ZEMYX_CHECK_UNSLOTTED(clCreateProgramWithILKHR, clCreateProgramWithILKHR_fn)
ZEMYX_CHECK_UNSLOTTED(clCreateCommandBufferKHR, clCreateCommandBufferKHR_fn)
#undef ZEMYX_CHECK_UNSLOTTED

constexpr int CountRows(ApiLinkage linkage)
{
    int count = 0;
    for (const ApiFunctionRow& row : API_FUNCTIONS)
        count += row.linkage == linkage;
    return count;
}
static_assert(CountRows(ApiLinkage::EXPORTED) == 140);
static_assert(CountRows(ApiLinkage::HIDDEN) == 18);

} // namespace
} // namespace Zemyx::OpenCL::Framework
