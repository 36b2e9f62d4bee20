//===- KeltoOptLevel.cpp - The optimisation level passes consult ----------===//

#include "KeltoOptLevel.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

// Supplies the level as a module result and as a function result copied from it, with -1 here
// meaning that no level is forced.
static cl::opt<int> KeltoOptLevelOption("kelto-opt-level", cl::init(-1), cl::Hidden,
                                        cl::desc("Command line option to set opt level"));

AnalysisKey KeltoOptLevelAnalysis::Key;

KeltoOptLevel::KeltoOptLevel(unsigned Level)
    : Level(KeltoOptLevelOption != -1 ? static_cast<unsigned>(KeltoOptLevelOption.getValue())
                                      : Level) {}

bool KeltoOptLevel::invalidate(Function &, const PreservedAnalyses &PA,
                               FunctionAnalysisManager::Invalidator &) {
  auto PAC = PA.getChecker<KeltoOptLevelAnalysis>();
  return !PAC.preserved() && !PAC.preservedSet<AllAnalysesOn<Function>>();
}

KeltoOptLevel KeltoOptLevelAnalysis::run(Module &, ModuleAnalysisManager &) {
  return KeltoOptLevel(2);
}

KeltoOptLevel KeltoOptLevelAnalysis::run(Function &F, FunctionAnalysisManager &FAM) {
  // The proxy offers a function analysis only module results that are already cached, hence the
  // fallback to 2.
  const auto &Proxy = FAM.getResult<ModuleAnalysisManagerFunctionProxy>(F);
  const KeltoOptLevel *ModuleLevel =
      Proxy.getCachedResult<KeltoOptLevelAnalysis>(*F.getParent());
  return KeltoOptLevel(ModuleLevel ? ModuleLevel->getOptLevel() : 2);
}

PreservedAnalyses KeltoOptLevelAnalysisInit::run(Module &M, ModuleAnalysisManager &MAM) {
  // Writes into the cached result, bypassing the constructor and so the option. Function levels
  // computed earlier keep their old copy, since everything is reported as preserved; this pass
  // must run before they are requested.
  MAM.getResult<KeltoOptLevelAnalysis>(M).setOptLevel(Level);
  return PreservedAnalyses::all();
}
