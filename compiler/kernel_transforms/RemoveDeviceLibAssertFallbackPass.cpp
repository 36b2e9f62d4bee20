//===- RemoveDeviceLibAssertFallbackPass.cpp - Assert fallback removed ----===//

#include "RemoveDeviceLibAssertFallbackPass.h"

#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

/// `Name`'s body goes and the declaration takes `Name` + "_opencl"; a
/// declaration of that name already in the module takes its uses instead.
bool dropFallback(Module &M, StringRef Name) {
  Function *F = M.getFunction(Name);
  if (!F || F->isDeclaration())
    return false;
  F->deleteBody();
  std::string target = (Name + "_opencl").str();
  if (Function *existing = M.getFunction(target)) {
    F->replaceAllUsesWith(existing);
    F->eraseFromParent();
    return true;
  }
  F->setName(target);
  return true;
}

} // namespace

bool RemoveDeviceLibAssertFallbackPass::runImpl(Module &M) {
  bool changed = dropFallback(M, "__devicelib_assert_fail");
  changed |= dropFallback(M, "__devicelib_assert_read");
  return changed;
}

PreservedAnalyses RemoveDeviceLibAssertFallbackPass::run(Module &M,
                                                         ModuleAnalysisManager &) {
  return runImpl(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
