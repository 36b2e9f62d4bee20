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
  // The source may outlive a pass that does not preserve it (passes below
  // the module read it through the outer proxy); the answers, read by module
  // passes, are read again after such a pass.
  auto SourceChecker = PA.getChecker(Source);
  if (!SourceChecker.preserved() && !SourceChecker.preservedSet<AllAnalysesOn<Module>>())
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
