// Compile-time agreement between the function table and the prototypes of the
// ICD dispatch structure: every slot the library fills is an exported row
// whose result kind and errcode_ret position match the slot's type.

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

#define ZEMYX_CHECK_ABSENT(name)
#define ZEMYX_CHECK_FILLED(name)                                                                   \
    static_assert(Agrees<cl_api_##name>(FindRow(#name)),                                           \
                  #name ": the table row differs from the dispatch slot's prototype");
#define ZEMYX_ICD_ENTRY(name, state) ZEMYX_CHECK_##state(name)
#include "IcdDispatchEntries.def"
#undef ZEMYX_ICD_ENTRY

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
