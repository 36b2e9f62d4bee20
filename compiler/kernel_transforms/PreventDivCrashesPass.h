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
  /// Turns every X - (X / Y) * Y back into X % Y (udiv into urem, sdiv
  /// into srem). LLVM's DivRemPairs writes a remainder so where the target
  /// has no divide-with-remainder (vectors on x86); once the division is
  /// guarded or is the library's, X / 0 is X and that expression gives X
  /// where X % 0 must be 0. Equal wherever the division is defined. A
  /// division nothing else reads goes with its product. True when it
  /// rewrote one.
  static bool recomposeRemainders(Function &F);

private:
  void findDivInstructions(Function &F);
  void handleDiv();

  SmallVector<BinaryOperator *, 8> m_divInstructions;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_PREVENTDIVCRASHESPASS_H
