// Compile-time agreement between the function table and the ICD dispatch
// structure: a row fills a slot exactly when the structure has a member of its
// name, and every such row is exported with the result kind and errcode_ret
// position of the member's type.

#include "ApiFunctionTable.h"

#include <CL/cl_icd.h>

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

/// Whether the dispatch structure has a member of the name the generic lambda
/// asks for; a lambda keeps the member access dependent, so a missing member is
/// false rather than an error.
template <class Probe> constexpr bool IcdHasMember(Probe probe)
{
    return probe(static_cast<cl_icd_dispatch*>(nullptr));
}

#define ZEMYX_CHECK_ICD_MEMBER(name)                                                               \
    static_assert(IcdHasMember([]<class Table>(Table*) { return requires(Table& t) { t.name; }; }) \
                      == FindRow(#name)->icdSlot,                                                  \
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
