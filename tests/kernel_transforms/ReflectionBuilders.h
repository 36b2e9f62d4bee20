//===- ReflectionBuilders.h - Short builders of reflection types -*- C++ -*-=//

#ifndef ZEMYX_TESTS_KERNEL_TRANSFORMS_REFLECTIONBUILDERS_H
#define ZEMYX_TESTS_KERNEL_TRANSFORMS_REFLECTIONBUILDERS_H

#include "builtin_names/FunctionDescriptor.h"
#include "builtin_names/ParameterType.h"

#include <string>
#include <vector>

namespace reflection_builders {

using namespace llvm::reflection;

// Shortens the construction of reflection types to one call each, wrapping every new object in a
// RefParamType at once, so that a test can write a nested type or descriptor as one expression.
inline RefParamType prim(TypePrimitiveEnum kind) {
  return new PrimitiveType(kind);
}

inline RefParamType ptr(RefParamType pointee,
                        std::vector<TypeAttributeEnum> attrs) {
  return new llvm::reflection::PointerType(pointee, std::move(attrs));
}

inline RefParamType vec(RefParamType element, int length) {
  return new llvm::reflection::VectorType(element, length);
}

// The width stays as default-constructed; a caller that needs another sets it or calls
// assignAutomaticWidth.
inline FunctionDescriptor desc(std::string name,
                               std::vector<RefParamType> params) {
  FunctionDescriptor fd;
  fd.name = std::move(name);
  fd.parameters = std::move(params);
  return fd;
}

} // namespace reflection_builders

#endif
