#pragma once

// The built-in tables the optimiser serves, generated at build time from the
// family list and the built library files.

#include "Utils/BuiltinVectInfo.h"

#include <llvm/ADT/ArrayRef.h>

#include <utility>

namespace Zemyx::OpenCL::DeviceBackend {

/// The vector variants whose vector function the built library defines,
/// sorted by scalar name, then descriptor.
llvm::ArrayRef<llvm::CompilationUtils::VectorVariantRow> vectorVariantTable();
/// (alias, canonical name) pairs of unmangled built-in names.
llvm::ArrayRef<std::pair<const char*, const char*>> builtinAliasTable();
/// The vector names of the masked variants whose mask has the type of their
/// first vector parameter, sorted.
llvm::ArrayRef<const char*> maskedVectorBuiltinTable();

} // namespace Zemyx::OpenCL::DeviceBackend
