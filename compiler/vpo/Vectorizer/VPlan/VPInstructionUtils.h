//===- VPInstructionUtils.h - Questions about single plan instructions -*- C++ -*-===//
//
// Small predicates over plan instructions that the analyses and both code
// generators ask alike.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPINSTRUCTIONUTILS_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPINSTRUCTIONUTILS_H

namespace llvm {

class Type;

namespace vpo {

class VPValue;

/// A vector of single-value elements, a valid vector element type, or void.
bool isVectorizableTy(Type *Ty);

/// A plain (neither atomic nor volatile) load-like or store-like plan
/// instruction whose value type is vectorisable.
bool isVectorizableLoadStore(const VPValue *V);

/// Whether a division or remainder by `Divisor` may run on lanes that are
/// switched off: only for a constant divisor that is not zero and, for
/// signed division and remainder, not -1.
bool isDivisorSpeculationSafeForDivRem(unsigned Opcode, const VPValue *Divisor);

/// The LLVM vector-reduce intrinsic that folds the lanes of a reduction
/// updated by `Opcode` (an LLVM binary opcode or a plan min/max opcode):
/// a subtraction folds by addition, a division by multiplication. Zero
/// (`Intrinsic::not_intrinsic`) for any other opcode.
unsigned getVectorReduceIntrinsic(unsigned Opcode);

/// The LLVM intrinsic of a plan min/max opcode (smax, umax, smin, umin,
/// maxnum, minnum, maximum, minimum). Zero (`Intrinsic::not_intrinsic`)
/// for any other opcode.
unsigned getMinMaxIntrinsic(unsigned Opcode);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPINSTRUCTIONUTILS_H
