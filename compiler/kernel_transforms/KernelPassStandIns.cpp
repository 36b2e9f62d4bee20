//===- KernelPassStandIns.cpp - Kernel passes not built yet ---------------===//

#include "KernelPassStandIns.h"
#include "OptimizationDiagInfo.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

#define MODULE_ANALYSIS_STAND_IN(CLASS, NAME) AnalysisKey CLASS##StandIn::Key;
#include "KernelPassStandIns.def"

namespace {

void reportUnsupported(const Function &F, StringRef Construct) {
  F.getContext().diagnose(OptimizationErrorDiagInfo(
      "Function \"" + F.getName() + "\": " + Construct + " is not supported yet"));
}

/// Reports once every defined function that calls a function `Matches`
/// accepts. True when one was reported.
template <class Predicate>
bool refuseCallers(Module &M, StringRef Construct, Predicate Matches) {
  bool Reported = false;
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    for (Instruction &I : instructions(F)) {
      auto *Call = dyn_cast<CallBase>(&I);
      Function *Callee = Call ? Call->getCalledFunction() : nullptr;
      if (Callee && Matches(*Callee)) {
        reportUnsupported(F, Construct);
        Reported = true;
        break;
      }
    }
  }
  return Reported;
}

bool isMatrixIntrinsic(const Function &F) {
  return F.getName().starts_with("llvm.experimental.matrix.");
}

PreservedAnalyses refuseMatrixCalls(Module &M) {
  refuseCallers(M, "joint-matrix code", isMatrixIntrinsic);
  return PreservedAnalyses::all();
}

} // namespace

PreservedAnalyses ResolveMatrixFillPassStandIn::run(Module &M, ModuleAnalysisManager &) {
  return refuseMatrixCalls(M);
}

PreservedAnalyses ResolveMatrixWISlicePassStandIn::run(Module &M,
                                                       ModuleAnalysisManager &) {
  return refuseMatrixCalls(M);
}

PreservedAnalyses ResolveMatrixLayoutPassStandIn::run(Module &M, ModuleAnalysisManager &) {
  return refuseMatrixCalls(M);
}

PreservedAnalyses MatrixLoadPairCombinePassStandIn::run(Module &,
                                                        ModuleAnalysisManager &) {
  return PreservedAnalyses::all();
}

