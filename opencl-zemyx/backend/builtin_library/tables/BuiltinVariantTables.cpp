// The vector-variant, alias and masked tables, generated at build time
// (zemyx-bif-catalogue variants).

#include "compiler/BuiltinVariantTables.h"

namespace Zemyx::OpenCL::DeviceBackend {

using llvm::CompilationUtils::VectorVariantRow;

#include "BuiltinVariantTables.inc"

} // namespace Zemyx::OpenCL::DeviceBackend
