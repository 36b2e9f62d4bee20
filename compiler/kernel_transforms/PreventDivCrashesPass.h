//===- PreventDivCrashesPass.h - Integer divisions that cannot trap -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_PREVENTDIVCRASHESPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_PREVENTDIVCRASHESPASS_H

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class BinaryOperator;

/// "sycl-kernel-prevent-div-crashes": every integer division and remainder
/// divides by 1 where its divisor is 0 or, signed, where it computes
/// INT_MIN / -1; lane by lane for vectors. x / 0 is then x, x % 0 is 0,
/// INT_MIN / -1 is INT_MIN and INT_MIN % -1 is 0.
class PreventDivCrashesPass : public PassInfoMixin<PreventDivCrashesPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  /// True when the function holds a division or remainder.
  bool runImpl(Function &F);

private:
  void findDivInstructions(Function &F);
  void handleDiv();

  SmallVector<BinaryOperator *, 8> m_divInstructions;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_PREVENTDIVCRASHESPASS_H
