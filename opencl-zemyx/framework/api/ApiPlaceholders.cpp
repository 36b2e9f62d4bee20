// Placeholders for the entry points of ApiFunctions.def that are not written
// yet: each answers CL_INVALID_OPERATION, through the status or, for a handle
// result, through errcode_ret and a null handle.
//
// This file sees no OpenCL prototype: the placeholders are variadic so that
// one definition serves every parameter list. On x86-64 every parameter of
// these functions travels in an integer register or an 8-byte stack slot, so
// reading them as pointers in order finds errcode_ret at its position.

#include "ApiExport.h"

#include <cstdarg>
#include <cstdint>

namespace
{

// Read only by the placeholders below, so unused while no entry is pending.
[[maybe_unused]] constexpr std::int32_t INVALID_OPERATION = -59;

} // namespace

#define ZEMYX_PLACEHOLDER_LINKAGE_EXPORTED ZEMYX_API_EXPORT
#define ZEMYX_PLACEHOLDER_LINKAGE_HIDDEN

#define ZEMYX_PLACEHOLDER_LIVE(name, linkage, result, errcode)
#define ZEMYX_PLACEHOLDER_PENDING(name, linkage, result, errcode)                                  \
    ZEMYX_PLACEHOLDER_##result(name, ZEMYX_PLACEHOLDER_LINKAGE_##linkage, errcode)

#define ZEMYX_PLACEHOLDER_STATUS(name, linkage, errcode)                                           \
    extern "C" linkage std::int32_t name(void*, ...) { return INVALID_OPERATION; }
#define ZEMYX_PLACEHOLDER_NONE(name, linkage, errcode)                                             \
    extern "C" linkage void name(void*, ...) {}
#define ZEMYX_PLACEHOLDER_POINTER(name, linkage, errcode)                                          \
    extern "C" linkage void* name(void* first, ...)                                                \
    {                                                                                              \
        if constexpr ((errcode) > 1)                                                               \
        {                                                                                          \
            va_list args;                                                                          \
            va_start(args, first);                                                                 \
            for (int position = 2; position < (errcode); ++position)                               \
                (void)va_arg(args, void*);                                                         \
            std::int32_t* errcodeRet = va_arg(args, std::int32_t*);                                \
            va_end(args);                                                                          \
            if (errcodeRet != nullptr)                                                             \
                *errcodeRet = INVALID_OPERATION;                                                   \
        }                                                                                          \
        return nullptr;                                                                            \
    }

#define ZEMYX_API(name, tracingId, linkage, map, state, result, errcode, dispatch)                 \
    ZEMYX_PLACEHOLDER_##state(name, linkage, result, errcode)
#include "ApiFunctions.def"
#undef ZEMYX_API
