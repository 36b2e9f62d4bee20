//===- VecClonePass.cpp - The vector-variant cloning pass -----------------===//

#include "VecClone/VecClonePass.h"
#include "OptReportBuilder.h"
#include "andersen/AndersensAA.h"

#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace llvm::vpo;

PreservedAnalyses VecClonePass::run(Module &M, ModuleAnalysisManager &AM) {
  FunctionAnalysisManager &FAM = AM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  auto GetTTI = [&FAM](Function &F) -> TargetTransformInfo & {
    return FAM.getResult<TargetIRAnalysis>(F);
  };
  const OptReportBuilder Reports(M.getContext(), OptReportPhase::Vec);
  Impl.runImpl(M, GetTTI, &Reports, LoopOptLimiter::None, TM);
  // The function analyses go, and with them the points-to facts of every
  // function: the clones pass their own pointers to the callees of the
  // originals, which the solved sets never saw.
  PreservedAnalyses PA = PreservedAnalyses::none();
  PA.preserve<AndersensAA>();
  PA.preserve<GlobalsAA>();
  return PA;
}
