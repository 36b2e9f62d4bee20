//===- HalfMadPromotionPass.h - Half mad chains kept in float ---*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_HALFMADPROMOTIONPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_HALFMADPROMOTIONPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-half-mad-promotion": a chain of half `mad` calls, where the
/// result of one feeds another directly or through phis and selects (the
/// loop-carried value of a loop included), is computed in float. Each mad of
/// the chain becomes a call of the library's float mad of the same width
/// (one fused multiply-add per lane) on its operands widened to float, the
/// phis and selects between them become float ones, and a value of the
/// chain is rounded to half only where it leaves it: at every use that is
/// not one of the chain's mads, phis or selects (a store, a comparison, a
/// call, any other arithmetic, a return). mad may be computed with reduced
/// accuracy; fma, the arithmetic operators and every other built-in keep
/// their roundings. A mad that neither takes nor gives a value of a chain
/// stays a call of the library. Runs on both the vector and the scalar road,
/// so both compute the same.
class HalfMadPromotionPass : public PassInfoMixin<HalfMadPromotionPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  /// True when a chain was promoted.
  static bool runImpl(Function &F);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_HALFMADPROMOTIONPASS_H
