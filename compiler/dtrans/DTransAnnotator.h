//===- DTransAnnotator.h - The "dtrans-type" instruction annotation -*- C++ -*-===//

#ifndef ZEMYX_DTRANS_DTRANSANNOTATOR_H
#define ZEMYX_DTRANS_DTRANSANNOTATOR_H

#include <optional>
#include <utility>

namespace llvm {

class Instruction;
class Type;

namespace dtrans {

class DTransAnnotator {
public:
  /// The annotated type T and its number of pointer levels L, from a node
  /// !{T constant, i32 L}; empty when the instruction has no such node.
  static std::optional<std::pair<Type *, unsigned>> lookupDTransTypeAnnotation(Instruction &I);
};

} // namespace dtrans
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSANNOTATOR_H
