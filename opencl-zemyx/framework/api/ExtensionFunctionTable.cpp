// Sees no OpenCL prototype: the functions are only named here for their
// addresses.

#include "ExtensionFunctionTable.h"

#include <algorithm>
#include <array>

#define ZEMYX_DECLARE_MAP(name) extern "C" void name();
#define ZEMYX_DECLARE_NOMAP(name)
#define ZEMYX_API(name, tracingId, linkage, map, state, result, errcode, dispatch)                 \
    ZEMYX_DECLARE_##map(name)
#include "ApiFunctions.def"
#undef ZEMYX_API
extern "C" void clGetPlatformIDs();

namespace Zemyx::OpenCL::Framework
{
namespace
{

constexpr std::size_t MAPPED_FUNCTION_COUNT = 0
#define ZEMYX_COUNT_MAP +1
#define ZEMYX_COUNT_NOMAP
#define ZEMYX_API(name, tracingId, linkage, map, state, result, errcode, dispatch)                 \
    ZEMYX_COUNT_##map
#include "ApiFunctions.def"
#undef ZEMYX_API
    ;

// The loader's entry for the platform list is the one name mapped to a
// function of another name.
constexpr std::size_t EXTENSION_FUNCTION_COUNT = MAPPED_FUNCTION_COUNT + 1;

constexpr std::array<ExtensionFunctionEntry, EXTENSION_FUNCTION_COUNT> MakeTable()
{
    std::array<ExtensionFunctionEntry, EXTENSION_FUNCTION_COUNT> table{{
#define ZEMYX_ENTRY_MAP(name) {#name, &name},
#define ZEMYX_ENTRY_NOMAP(name)
#define ZEMYX_API(name, tracingId, linkage, map, state, result, errcode, dispatch)                 \
    ZEMYX_ENTRY_##map(name)
#include "ApiFunctions.def"
#undef ZEMYX_API
        {"clIcdGetPlatformIDsKHR", &clGetPlatformIDs},
    }};
    std::sort(table.begin(), table.end(),
              [](const ExtensionFunctionEntry& a, const ExtensionFunctionEntry& b) {
                  return a.name < b.name;
              });
    return table;
}

constexpr std::array<ExtensionFunctionEntry, EXTENSION_FUNCTION_COUNT> EXTENSION_FUNCTIONS =
    MakeTable();

static_assert(EXTENSION_FUNCTION_COUNT == 46);

} // namespace

const ExtensionFunctionEntry* ExtensionFunctionTableBegin() { return EXTENSION_FUNCTIONS.data(); }

const ExtensionFunctionEntry* ExtensionFunctionTableEnd()
{
    return EXTENSION_FUNCTIONS.data() + EXTENSION_FUNCTIONS.size();
}

} // namespace Zemyx::OpenCL::Framework
