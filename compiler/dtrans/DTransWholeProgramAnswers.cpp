//===- DTransWholeProgramAnswers.cpp - Whole-program facts for DTrans -----===//

#include "DTransWholeProgramAnswers.h"

using namespace llvm;
using namespace llvm::dtransOP;

AnalysisKey DTransWholeProgramAnswersAnalysis::Key;

bool DTransWholeProgramAnswersAnalysis::Result::invalidate(
    Module &M, const PreservedAnalyses &PA, ModuleAnalysisManager::Invalidator &Inv) {
  auto PAC = PA.getChecker<DTransWholeProgramAnswersAnalysis>();
  if (!PAC.preserved() && !PAC.preservedSet<AllAnalysesOn<Module>>())
    return true;
  return Inv.invalidate(Source, M, PA);
}

DTransWholeProgramAnswersAnalysis::Result
DTransWholeProgramAnswersAnalysis::run(Module &M, ModuleAnalysisManager &MAM) {
  return Result(Read(M, MAM), Source);
}

WholeProgramAnswers DTransWholeProgramAnswersAnalysis::get(Module &M,
                                                            ModuleAnalysisManager &MAM) {
  if (!MAM.isPassRegistered<DTransWholeProgramAnswersAnalysis>())
    return WholeProgramAnswers();
  return MAM.getResult<DTransWholeProgramAnswersAnalysis>(M).get();
}
