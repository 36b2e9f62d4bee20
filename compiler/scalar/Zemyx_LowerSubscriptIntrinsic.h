//===- Zemyx_LowerSubscriptIntrinsic.h - Subscript calls in and out -*- C++ -*-===//
//
// Multi-dimensional array accesses travel through the loop optimiser as one
// subscript call per dimension. ConvertGEPToSubscriptIntrinsicPass
// ("convert-to-subscript") rewrites address computations into such calls;
// LowerSubscriptIntrinsicPass ("lower-subscript") turns every subscript call
// back into pointer arithmetic and drops distribute-point directive calls.
// A malformed subscript call is an error of its function.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_LOWERSUBSCRIPTINTRINSIC_H
#define ZEMYX_SCALAR_ZEMYX_LOWERSUBSCRIPTINTRINSIC_H

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class DataLayout;
class GEPOperator;

class LowerSubscriptIntrinsicPass : public PassInfoMixin<LowerSubscriptIntrinsicPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
};

class ConvertGEPToSubscriptIntrinsicPass
    : public PassInfoMixin<ConvertGEPToSubscriptIntrinsicPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
};

/// Lowers every subscript call of `F` and erases distribute-point directive
/// calls (unless "enable-subscript-lowering" is off); true when it erased
/// anything.
bool lowerIntrinsics(Function &F);

/// Converts `F`'s address computations, instructions and constant
/// expressions; true when any conversion produced a value.
bool convertToIntrinsics(Function &F);

/// The address `GEP` computes as subscript calls (and the GEPs between
/// them) emitted at the builder's position; null when the GEP has nothing
/// to gain (no indices, or only structure and all-zero ones).
Value *convertGEPToSubscript(const DataLayout &DL, IRBuilderBase &Builder, GEPOperator *GEP);

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_LOWERSUBSCRIPTINTRINSIC_H
