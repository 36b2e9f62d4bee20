//===- ArrayUse.cpp - Uses of a function's arrays -------------------------===//

#include "ArrayUse.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"

using namespace llvm;

AnalysisKey ArrayUseAnalysis::Key;

ArrayUseInfo::ArrayUseInfo() = default;
ArrayUseInfo::~ArrayUseInfo() = default;

ArrayUse::ArrayUse(Function &, LoopInfo &LI, ScalarEvolution &SE)
    : LI(LI), SE(SE),
      Arrays(std::make_unique<ValueMap<Value *, std::unique_ptr<ArrayUseInfo>>>()) {}

ArrayUse::~ArrayUse() = default;

bool ArrayUse::invalidate(Function &F, const PreservedAnalyses &PA,
                          FunctionAnalysisManager::Invalidator &Inv) {
  auto Checker = PA.getChecker<ArrayUseAnalysis>();
  if (!Checker.preserved() && !Checker.preservedSet<AllAnalysesOn<Function>>())
    return true;
  // The loops and scalar evolution it refers to must stay as well.
  return Inv.invalidate<LoopAnalysis>(F, PA) || Inv.invalidate<ScalarEvolutionAnalysis>(F, PA);
}

ArrayUse ArrayUseAnalysis::run(Function &F, FunctionAnalysisManager &FAM) {
  return ArrayUse(F, FAM.getResult<LoopAnalysis>(F), FAM.getResult<ScalarEvolutionAnalysis>(F));
}
