//===- FunctionDescriptor.h - Signature of a built-in function --*- C++ -*-===//
//
// The bare name, parameter types and vector width of one built-in. The null
// descriptor (empty name, no parameters) is the failure value of demangling.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_COMMON_BUILTIN_NAMES_FUNCTIONDESCRIPTOR_H
#define ZEMYX_COMMON_BUILTIN_NAMES_FUNCTIONDESCRIPTOR_H

#include "builtin_names/ParameterType.h"

#include "llvm/ADT/StringRef.h"

#include <string>
#include <vector>

namespace llvm {
namespace reflection {

namespace width {
/// Vector width of a descriptor as its number of lanes. Any other lane count
/// found by assignAutomaticWidth is stored as a plain number.
enum V : int {
  NONE = 0,
  SCALAR = 1,
  TWO = 2,
  THREE = 3,
  FOUR = 4,
  EIGHT = 8,
  SIXTEEN = 16,
};
} // namespace width

struct FunctionDescriptor {
  /// The bare function name ("get_global_id").
  std::string name;
  /// Parameter types in order; copies of a descriptor share these objects.
  std::vector<RefParamType> parameters;
  width::V width = width::NONE;

  FunctionDescriptor() = default;
  FunctionDescriptor(const FunctionDescriptor &) = default;
  FunctionDescriptor(FunctionDescriptor &&) = default;
  FunctionDescriptor &operator=(const FunctionDescriptor &) = default;
  FunctionDescriptor &operator=(FunctionDescriptor &&) = default;
  /// Releases the parameters from the last to the first, then the name.
  ~FunctionDescriptor();

  /// Empty name, no parameters, width 0.
  static FunctionDescriptor null();
  /// True when the name and the parameter list are both empty.
  bool isNull() const;
  /// "<invalid>": the mangled form of the null descriptor.
  static StringRef nullString();

  /// Same names and pairwise equal parameters; the width is not compared.
  bool operator==(const FunctionDescriptor &) const;
  /// Strict weak order: name, then parameter count, then each parameter's
  /// text. The width is not compared.
  bool operator<(const FunctionDescriptor &) const;

  /// Sets the width to the largest lane count found in the parameters
  /// (through pointers), at least 1.
  void assignAutomaticWidth();
};

} // namespace reflection
} // namespace llvm

#endif // ZEMYX_COMMON_BUILTIN_NAMES_FUNCTIONDESCRIPTOR_H
