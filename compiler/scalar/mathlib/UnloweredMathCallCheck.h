//===- UnloweredMathCallCheck.h - Math calls left for selection ---*- C++ -*-===//
//
// The last of our IR passes before instruction selection: a call of an
// "llvm.fpbuiltin.*" function, or of a "__kvlm_" function that is not an
// entry point the tier's vector-math library exports with the call's type
// and the tier's convention, would be selected as a call of a symbol that
// does not exist (or one called the wrong way). Each fails the build with
// an error naming the function and the call.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_MATHLIB_UNLOWEREDMATHCALLCHECK_H
#define ZEMYX_SCALAR_MATHLIB_UNLOWEREDMATHCALLCHECK_H

#include "llvm/IR/PassManager.h"

namespace libuvk_attr {
class MathLibraryCatalogue;
}

namespace llvm {

class FunctionPass;
class PassRegistry;
class TargetMachine;

class UnloweredMathCallCheckPass : public PassInfoMixin<UnloweredMathCallCheckPass> {
public:
  explicit UnloweredMathCallCheckPass(const TargetMachine *TM,
                                      const libuvk_attr::MathLibraryCatalogue *Catalogue = nullptr)
      : m_TM(TM), m_Catalogue(Catalogue) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);

  /// Reports every such call of `F`; returns how many there were.
  static unsigned check(const Function &F, const TargetMachine *TM,
                        const libuvk_attr::MathLibraryCatalogue &Catalogue);

private:
  const TargetMachine *m_TM;
  const libuvk_attr::MathLibraryCatalogue *m_Catalogue;
};

FunctionPass *createUnloweredMathCallCheckPass();
void initializeUnloweredMathCallCheckLegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_SCALAR_MATHLIB_UNLOWEREDMATHCALLCHECK_H
