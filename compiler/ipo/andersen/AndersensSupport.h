//===- AndersensSupport.h - Type tests shared by the analysis' phases -*- C++ -*-===//

#ifndef ZEMYX_IPO_ANDERSEN_ANDERSENSSUPPORT_H
#define ZEMYX_IPO_ANDERSEN_ANDERSENSSUPPORT_H

#include "llvm/IR/Function.h"
#include "llvm/IR/Type.h"

namespace llvm {

class CallBase;
class Value;

namespace andersens {

/// Pointer, structure, array, fixed or scalable vector.
inline bool isPointerLike(const Type *T) {
  return T->isPointerTy() || T->isStructTy() || T->isArrayTy() || T->isVectorTy();
}

inline bool isAggregateOrVector(const Type *T) {
  return T->isStructTy() || T->isArrayTy() || T->isVectorTy();
}

/// A pointer, or a vector of pointers.
inline bool isPointerOrPointerVector(const Type *T) {
  return T->getScalarType()->isPointerTy();
}

/// A floating-point type, or an integer narrower than a pointer.
inline bool isNarrowScalar(const Type *T, unsigned PointerWidth) {
  return T->isFloatingPointTy() ||
         (T->isIntegerTy() && T->getIntegerBitWidth() < PointerWidth);
}

/// Defined, not an intrinsic, and the definition is the one that runs.
inline bool hasAnalysableDefinition(const Function &F) {
  return !F.isIntrinsic() && F.hasExactDefinition();
}

/// The function a callee operand names once pointer casts and
/// non-interposable aliases are looked through; null when none.
Function *getAndersCalledFunction(const Value *Callee);

/// Whether `Name` equals an entry of the null-ended `Table`.
bool findNameInTable(StringRef Name, const char *const *Table);

/// Names of the allocation models: a direct call of such a function gets an
/// object node of its own.
bool isAllocationFunctionName(StringRef Name);

/// The library functions whose calls let no pointer argument escape.
bool IsLibFunction(const Function *F);

} // namespace andersens
} // namespace llvm

#endif // ZEMYX_IPO_ANDERSEN_ANDERSENSSUPPORT_H
