//===- NameMangleAPI.h - Built-in name mangler and demangler ----*- C++ -*-===//
//
// The one place where built-in names are made from descriptors and read back.
// The grammar is the subset of the Itanium scheme that OpenCL built-in names
// use: every pointer takes two substitution numbers (the qualified pointee,
// then the pointer), and only OpenCL's named primitive kinds are candidates.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_COMMON_BUILTIN_NAMES_NAMEMANGLEAPI_H
#define ZEMYX_COMMON_BUILTIN_NAMES_NAMEMANGLEAPI_H

#include "builtin_names/FunctionDescriptor.h"

#include "llvm/ADT/StringRef.h"

#include <string>

namespace llvm {
namespace NameMangleAPI {

/// The mangled name of a descriptor; "<invalid>" for the null descriptor.
std::string mangle(const reflection::FunctionDescriptor &fd);

/// Reads a mangled built-in name. Any malformed, truncated or unknown form
/// gives the null descriptor, and so does a name whose expansion (every
/// substitution replaced by what it stands for) passes 64 KiB. `isSpir12Name` reads names written by SPIR 1.2
/// producers, whose named OpenCL types are not substitution candidates.
/// User-defined types of the result view the characters of `name`, which
/// must outlive them.
reflection::FunctionDescriptor demangle(StringRef name,
                                        bool isSpir12Name = false);

/// At least three characters, "_Z" and then a decimal digit.
bool isMangledName(StringRef name);

/// The bare function name of a mangled name, as a view into `name`; empty
/// when no length follows "_Z". Callers test isMangledName first.
StringRef stripName(StringRef name);

} // namespace NameMangleAPI
} // namespace llvm

#endif // ZEMYX_COMMON_BUILTIN_NAMES_NAMEMANGLEAPI_H
