#pragma once

// Compile-time facts of ApiFunctions.def.

#include <cstddef>

namespace Zemyx::OpenCL::Framework
{

enum class ApiLinkage
{
    EXPORTED,
    HIDDEN,
};

enum class ApiResult
{
    STATUS,
    POINTER,
    NONE,
};

/// One row of the table.
struct ApiFunctionRow
{
    const char* name;
    int tracingId;
    ApiLinkage linkage;
    bool inMap;
    bool live;
    ApiResult result;
    int errcodePosition;
    /// Fills the slot of its name in the ICD loader's dispatch structure.
    bool icdSlot;
    /// Entry of the second dispatch table it fills, -1 for none.
    int crtSlot;
};

#define ZEMYX_API_ROW_MAP true
#define ZEMYX_API_ROW_NOMAP false
#define ZEMYX_API_ROW_LIVE true
#define ZEMYX_API_ROW_PENDING false
// The dispatch column: CRT(n) and ICD_CRT(n) paste to function-like names.
#define ZEMYX_API_ROW_ICD_SLOT_NONE false
#define ZEMYX_API_ROW_ICD_SLOT_ICD true
#define ZEMYX_API_ROW_ICD_SLOT_CRT(slot) false
#define ZEMYX_API_ROW_ICD_SLOT_ICD_CRT(slot) true
#define ZEMYX_API_ROW_CRT_SLOT_NONE -1
#define ZEMYX_API_ROW_CRT_SLOT_ICD -1
#define ZEMYX_API_ROW_CRT_SLOT_CRT(slot) slot
#define ZEMYX_API_ROW_CRT_SLOT_ICD_CRT(slot) slot

inline constexpr ApiFunctionRow API_FUNCTIONS[] = {
#define ZEMYX_API(name, tracingId, linkage, map, state, result, errcode, dispatch)                 \
    {#name,                                                                                        \
     tracingId,                                                                                    \
     ApiLinkage::linkage,                                                                          \
     ZEMYX_API_ROW_##map,                                                                          \
     ZEMYX_API_ROW_##state,                                                                        \
     ApiResult::result,                                                                            \
     errcode,                                                                                      \
     ZEMYX_API_ROW_ICD_SLOT_##dispatch,                                                            \
     ZEMYX_API_ROW_CRT_SLOT_##dispatch},
#include "ApiFunctions.def"
#undef ZEMYX_API
};

/// The tracing point of each function, -1 for functions that are not traced.
namespace ApiTracingId
{
#define ZEMYX_API(name, tracingId, linkage, map, state, result, errcode, dispatch)                 \
    inline constexpr int name = tracingId;
#include "ApiFunctions.def"
#undef ZEMYX_API
} // namespace ApiTracingId

/// Each function's position in API_FUNCTIONS.
enum class ApiFunction
{
#define ZEMYX_API(name, tracingId, linkage, map, state, result, errcode, dispatch) name,
#include "ApiFunctions.def"
#undef ZEMYX_API
};

constexpr const ApiFunctionRow& RowOf(ApiFunction function)
{
    return API_FUNCTIONS[static_cast<std::size_t>(function)];
}

} // namespace Zemyx::OpenCL::Framework
