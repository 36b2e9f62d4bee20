//===- BuiltinNameMatch.h - Matching rules of built-in names ----*- C++ -*-===//
//
// The byte-comparing matching rules shared by the built-in predicates. They
// compare lengths and bytes and never allocate.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_BUILTINNAMEMATCH_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_BUILTINNAMEMATCH_H

#include "Utils/CompilationUtils.h"
#include "Utils/NameMangleAPI.h"

#include "llvm/ADT/StringRef.h"

namespace llvm {
namespace CompilationUtils {

/// The name is mangled and its base name is exactly `base`, whatever its
/// parameter codes.
inline bool isMangleOf(StringRef name, StringRef base) {
  return NameMangleAPI::isMangledName(name) &&
         NameMangleAPI::stripName(name) == base;
}

/// "user." followed by a mangled name of `base`.
inline bool isUserVariantOf(StringRef name, StringRef base) {
  return name.size() >= UserVariantPrefix.size() &&
         name.starts_with(UserVariantPrefix) &&
         isMangleOf(name.drop_front(UserVariantPrefix.size()), base);
}

} // namespace CompilationUtils
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_BUILTINNAMEMATCH_H
