//===- SGBarrierPropagatePass.cpp - Sub-group regions across calls --------===//

#include "SGBarrierPropagatePass.h"

#include "SGSizeAnalysis.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

// Spreads sub-group barriers from callees to callers with a worklist. It starts from the
// synchronising functions that have emulation sizes, puts barriers into each one taken off the
// list, brackets its direct calls and queues the calling functions. The size analysis decides
// which functions take part and is the one analysis kept after a change.
PreservedAnalyses SGBarrierPropagatePass::run(Module &M, ModuleAnalysisManager &MAM) {
  const SGSizeInfo &SizeInfo = MAM.getResult<SGSizeAnalysisPass>(M);
  if (!runImpl(M, &SizeInfo))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserve<SGSizeAnalysisPass>();
  return PA;
}

void SGBarrierPropagatePass::insertBarrierToFunction(Function &F) {
  Helper.insertDummyBarrierBefore(&*F.getEntryBlock().begin());
  for (BasicBlock &BB : F)
    if (isa<ReturnInst>(BB.getTerminator()))
      Helper.insertBarrierBefore(BB.getTerminator());
}

bool SGBarrierPropagatePass::runImpl(Module &M, const SGSizeInfo *SizeInfo) {
  Helper.initialize(M);
  SmallVector<Function *, 8> Work;
  // A function is queued only when it is first inserted here, so recursion ends and no body gets
  // its entry and return barriers twice. Calls are bracketed even when their caller was visited
  // before.
  SetVector<Function *> Visited;
  for (Function *F : Helper.getAllSyncFunctions())
    if (SizeInfo->hasEmuSize(F) && Visited.insert(F))
      Work.push_back(F);
  bool Changed = !Work.empty();

  while (!Work.empty()) {
    Function *F = Work.pop_back_val();
    insertBarrierToFunction(*F);
    for (User *U : make_early_inc_range(F->users())) {
      auto *Call = dyn_cast<CallInst>(U);
      if (!Call || Call->getCalledOperand() != F)
        continue;
      Function *Caller = Call->getFunction();
      if (!SizeInfo->hasEmuSize(Caller))
        continue;
      Helper.insertBarrierBefore(Call);
      Helper.insertDummyBarrierAfter(Call);
      if (Visited.insert(Caller))
        Work.push_back(Caller);
    }
  }
  return Changed;
}
