#include "ExtensionFunctionMap.h"

#include "ExtensionFunctionTable.h"

#include <algorithm>
#include <string_view>

namespace Zemyx::OpenCL::Framework
{

void* GetExtensionFunctionAddress(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const std::string_view wanted(name);
    const ExtensionFunctionEntry* end = ExtensionFunctionTableEnd();
    const ExtensionFunctionEntry* found = std::lower_bound(
        ExtensionFunctionTableBegin(), end, wanted,
        [](const ExtensionFunctionEntry& entry, std::string_view key) { return entry.name < key; });
    if (found == end || found->name != wanted)
        return nullptr;
    return reinterpret_cast<void*>(found->address);
}

} // namespace Zemyx::OpenCL::Framework
