//===- InternalizeGlobalVariablesPass.cpp - Globals made internal ---------===//

#include "InternalizeGlobalVariablesPass.h"

#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

/// Global and constant variables the host or other modules may see keep
/// their linkage.
bool staysVisible(const GlobalVariable &G) {
  unsigned space = G.getAddressSpace();
  if ((space == 1 || space == 2) &&
      (G.hasExternalLinkage() || G.hasCommonLinkage() || G.hasWeakAnyLinkage() ||
       G.hasWeakODRLinkage()))
    return true;
  return G.getName().starts_with("llvm.");
}

} // namespace

bool InternalizeGlobalVariablesPass::runImpl(Module &M) {
  bool changed = false;
  for (GlobalVariable &global : M.globals()) {
    // An internal declaration is not valid IR: declarations stay external.
    if (global.hasInternalLinkage() || global.isDeclaration() || staysVisible(global))
      continue;
    global.setLinkage(GlobalValue::InternalLinkage);
    changed = true;
  }
  return changed;
}

PreservedAnalyses InternalizeGlobalVariablesPass::run(Module &M,
                                                      ModuleAnalysisManager &) {
  return runImpl(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
