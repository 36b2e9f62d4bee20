// The built-in name table, generated at build time from the built-in
// library's family list (zemyx-bif-catalogue).

#include "reflection/BuiltinKeeper.h"

namespace Reflection {
#include "BuiltinNameTable.inc"
} // namespace Reflection
