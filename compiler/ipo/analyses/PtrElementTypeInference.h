//===- PtrElementTypeInference.h - What a pointer points to -----*- C++ -*-===//
//
// With opaque pointers the IR does not say what a pointer points to. The
// inference guesses it from how the pointer is made and used, following
// values into callees and out to the callers of an argument, and answers
// only when all the evidence agrees.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANALYSES_PTRELEMENTTYPEINFERENCE_H
#define ZEMYX_IPO_ANALYSES_PTRELEMENTTYPEINFERENCE_H

#include "llvm/IR/PassManager.h"

#include <optional>

namespace llvm {

class Type;
class Value;

/// An inferred element type: no value when nothing is known, null when the
/// evidence conflicts.
using InferredType = std::optional<Type *>;

/// The combination of two inferred types: the one that sits at offset zero
/// inside the other, or a conflict.
InferredType mergeTypes(InferredType A, InferredType B);

/// The element type of pointer V, or null when V is no pointer, nothing is
/// known or the evidence conflicts. With `NoCallees`, uses of V as a call
/// argument are not followed into the callee.
Type *inferPtrElementType(Value &V, bool NoCallees = false);

/// "print<zemyx-ptr-element-type>": the inferred type of every pointer
/// argument and pointer-valued instruction of every defined function.
class PtrElementTypePrinterPass : public PassInfoMixin<PtrElementTypePrinterPass> {
public:
  explicit PtrElementTypePrinterPass(raw_ostream &OS) : OS(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &);
  static bool isRequired() { return true; }

private:
  raw_ostream &OS;
};

} // namespace llvm

#endif // ZEMYX_IPO_ANALYSES_PTRELEMENTTYPEINFERENCE_H
