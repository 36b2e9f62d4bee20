//===- AndersensFunctionAA.cpp - Tracks changes to analysed functions -----===//

#include "AndersensFunctionAA.h"

#include "llvm/IR/Module.h"

using namespace llvm;

AnalysisKey AndersensFunctionAA::Key;

AndersensFunctionAAResult::~AndersensFunctionAAResult() {
  // Dropped without invalidation (the function analyses were cleared): a
  // later change to the function would go unseen.
  markStale();
}

void AndersensFunctionAAResult::markStale() {
  if (States)
    States->Stale.insert(F);
}

bool AndersensFunctionAAResult::invalidate(Function &, const PreservedAnalyses &PA,
                                           FunctionAnalysisManager::Invalidator &) {
  // Abandoned because the module result was invalidated.
  if (!PA.getChecker<AndersensFunctionAA>().preservedWhenStateless())
    return true;
  auto Module = PA.getChecker<AndersensAA>();
  if (Module.preserved() || Module.preservedSet<AllAnalysesOn<llvm::Module>>())
    return false;
  // The mark is all the module result needs; the alias results built on
  // the companion stay valid, as they would without it.
  markStale();
  return false;
}

AndersensFunctionAAResult AndersensFunctionAA::run(Function &F, FunctionAnalysisManager &FAM) {
  auto &Proxy = FAM.getResult<ModuleAnalysisManagerFunctionProxy>(F);
  AndersensAAResult *Module = Proxy.getCachedResult<AndersensAA>(*F.getParent());
  if (!Module)
    return AndersensFunctionAAResult(F, nullptr);
  Proxy.registerOuterAnalysisInvalidation<AndersensAA, AndersensFunctionAA>();
  return AndersensFunctionAAResult(F, Module->functionStates());
}

void llvm::registerAndersensAliasAnalysis(AAManager &AA) {
  AA.registerModuleAnalysis<AndersensAA>();
  AA.registerFunctionAnalysis<AndersensFunctionAA>();
}

PreservedAnalyses RequireAndersensAAPass::run(Module &M, ModuleAnalysisManager &MAM) {
  AndersensAAResult &Result = MAM.getResult<AndersensAA>(M);
  if (Result.isSeeded())
    return PreservedAnalyses::all();
  Result.setSeeded();
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  if (!FAM.isPassRegistered<AndersensFunctionAA>())
    return PreservedAnalyses::all();
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    const AndersensFunctionAAResult &Companion = FAM.getResult<AndersensFunctionAA>(F);
    if (Companion.states() == Result.functionStates().get())
      Result.trackFunction(F);
  }
  return PreservedAnalyses::all();
}
