//===- VecClonePass.cpp - The vector-variant cloning pass -----------------===//

#include "VecClone/VecClonePass.h"
#include "OptReportBuilder.h"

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
  PreservedAnalyses PA = PreservedAnalyses::none();
  PA.preserve<GlobalsAA>();
  return PA;
}
