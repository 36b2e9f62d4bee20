//===- AndersensSupport.h - Type tests shared by the analysis' phases -*- C++ -*-===//

#ifndef ZEMYX_IPO_ANDERSEN_ANDERSENSSUPPORT_H
#define ZEMYX_IPO_ANDERSEN_ANDERSENSSUPPORT_H

#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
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

/// Pairs the actuals of a call with the formals of F while both remain, and
/// the remaining actuals of a variadic F with its vararg node `Vararg`:
/// `Link(Dest, Src)` for each inclusion, a pointer actual into a pointer
/// formal, `Universal` where either side is otherwise pointer-like (the
/// node of a value comes from `NodeOf`). With `FillMissingFormals`, pointer-
/// like formals beyond the actuals (a callee reached through an alias of
/// another type) receive `Universal` as well.
template <typename NodeOfT, typename LinkT>
void linkActualsToFormals(CallBase &CB, Function &F, unsigned Vararg, unsigned Universal,
                          NodeOfT NodeOf, LinkT Link, bool FillMissingFormals) {
  const unsigned Actuals = CB.arg_size();
  unsigned I = 0;
  for (Argument &Formal : F.args()) {
    if (I == Actuals) {
      if (!FillMissingFormals)
        break;
      if (isPointerLike(Formal.getType()))
        Link(NodeOf(&Formal), Universal);
      continue;
    }
    Value *Actual = CB.getArgOperand(I++);
    if (isPointerOrPointerVector(Formal.getType()) &&
        isPointerOrPointerVector(Actual->getType()))
      Link(NodeOf(&Formal), NodeOf(Actual));
    else if (isPointerLike(Formal.getType()) || isPointerLike(Actual->getType()))
      Link(NodeOf(&Formal), Universal);
  }
  if (!F.isVarArg())
    return;
  for (; I < Actuals; ++I) {
    Value *Actual = CB.getArgOperand(I);
    if (isPointerOrPointerVector(Actual->getType()))
      Link(Vararg, NodeOf(Actual));
    else if (isAggregateOrVector(Actual->getType()))
      Link(Vararg, Universal);
  }
}

/// The function a callee operand names once pointer casts and
/// non-interposable aliases are looked through; null when none.
Function *getAndersCalledFunction(const Value *Callee);

/// memcpy, memcpy.inline and memmove; memset and memset.inline.
bool isMemoryTransferIntrinsic(const Function &F);
bool isMemorySetIntrinsic(const Function &F);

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
