//===- UnknownIntrinsicCallCheck.cpp - llvm.* calls no pass lowered -------===//

#include "UnknownIntrinsicCallCheck.h"

#include "codegen/CodeGenCallError.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"

using namespace llvm;

// Reports each direct call of an "llvm." function whose name LLVM does not recognize and leaves
// the IR untouched. Both pass wrappers call this function and ignore the returned count, so the
// reported errors are their whole effect.
unsigned UnknownIntrinsicCallCheckPass::check(const Function &F) {
  unsigned Errors = 0;
  for (const Instruction &I : instructions(F)) {
    const auto *CB = dyn_cast<CallBase>(&I);
    // The called operand is inspected instead of getCalledFunction, which returns null when the
    // call's type differs from the function's. Indirect calls give null here and are passed by.
    const Function *Callee = CB ? dyn_cast<Function>(CB->getCalledOperand()) : nullptr;
    // isIntrinsic tests the "llvm." prefix, while not_intrinsic means that no known ID matched;
    // both together single out unknown names.
    if (!Callee || !Callee->isIntrinsic() || Callee->getIntrinsicID() != Intrinsic::not_intrinsic)
      continue;
    // The math-call check reports these with what their selection needed.
    if (Callee->getName().starts_with("llvm.fpbuiltin."))
      continue;
    reportCodeGenCallError(I, "the call of " + Callee->getName() +
                                  " reached instruction selection: this LLVM has no such "
                                  "intrinsic and no pass lowered it");
    ++Errors;
  }
  return Errors;
}

PreservedAnalyses UnknownIntrinsicCallCheckPass::run(Function &F, FunctionAnalysisManager &) {
  check(F);
  return PreservedAnalyses::all();
}

namespace {

class UnknownIntrinsicCallCheckLegacy : public FunctionPass {
public:
  static char ID;
  UnknownIntrinsicCallCheckLegacy() : FunctionPass(ID) {
    initializeUnknownIntrinsicCallCheckLegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "Check of intrinsic calls left for selection"; }

  void getAnalysisUsage(AnalysisUsage &AU) const override { AU.setPreservesAll(); }

  // There is no skipFunction test, so optnone functions are checked too.
  bool runOnFunction(Function &F) override {
    UnknownIntrinsicCallCheckPass::check(F);
    return false;
  }
};

} // namespace

char UnknownIntrinsicCallCheckLegacy::ID = 0;

INITIALIZE_PASS(UnknownIntrinsicCallCheckLegacy, "unknown-intrinsic-call-check",
                "Check of intrinsic calls left for selection", false, true)

FunctionPass *llvm::createUnknownIntrinsicCallCheckPass() {
  return new UnknownIntrinsicCallCheckLegacy();
}
