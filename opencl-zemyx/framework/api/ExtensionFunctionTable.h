#pragma once

#include <cstddef>
#include <string_view>

namespace Zemyx::OpenCL::Framework
{

/// One name handed out by the extension-function lookups.
struct ExtensionFunctionEntry
{
    std::string_view name;
    void (*address)();
};

/// The lookup table, sorted by name (byte-wise). Constant data made at compile
/// time from ApiFunctions.def: nothing to build at load, nothing to free at
/// unload.
const ExtensionFunctionEntry* ExtensionFunctionTableBegin();
const ExtensionFunctionEntry* ExtensionFunctionTableEnd();

} // namespace Zemyx::OpenCL::Framework
