//===- BarrierInFunctionPass.cpp - Calls of synchronising functions -------===//

#include "BarrierInFunctionPass.h"
#include "KernelIndirectCallAnalysis.h"
#include "OptimizationDiagInfo.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

// Does not look for barriers it added earlier, so a second call on the same function would add a
// second set; run() calls it once per function. F must have a body.
void BarrierInFunction::addBarrierCallsToFunctionBody(Function *F) {
  BasicBlock &entry = F->getEntryBlock();
  m_utils.createDummyBarrier(&entry.front());
  for (BasicBlock &BB : *F) {
    auto *ret = dyn_cast<ReturnInst>(BB.getTerminator());
    // The entry block has no predecessors either, yet it is reachable: without the exemption, a
    // function of a single block would get no barrier before its `ret`.
    if (!ret || (&BB != &entry && pred_empty(&BB)))
      continue;
    m_utils.createBarrier(ret);
  }
}

PreservedAnalyses BarrierInFunction::run(Module &M, ModuleAnalysisManager &MAM) {
  IndirectCallInfo &ICI = MAM.getResult<KernelIndirectCallAnalysis>(M);
  m_utils.init(&M);

  // Holds every function known to synchronise. A successful insert is what admits a function to
  // the worklist later, so each is processed once and the loop ends even when calls are recursive.
  SetVector<Function *> functions;
  for (Function *kernel : m_utils.getAllKernelsWithBarrier())
    functions.insert(kernel);
  for (Function *F : m_utils.getAllFunctionsWithSynchronization())
    functions.insert(F);

  SmallVector<Function *, 16> work;
  for (Function *F : functions)
    if (!F->isDeclaration())
      work.push_back(F);
  // One indirect call can be listed for several functions; this set keeps it from being bracketed
  // once for each of them.
  SmallPtrSet<CallBase *, 16> handled;
  SmallPtrSet<Function *, 4> reported;
  // Synchronisation spreads from callee to caller. If K calls A and A calls B, which has a
  // barrier, B's turn brackets the call in A and queues A, whose turn brackets the call in K and
  // queues K.
  while (!work.empty()) {
    Function *F = work.pop_back_val();
    addBarrierCallsToFunctionBody(F);

    SmallVector<CallBase *, 8> sites;
    // A use that only passes or stores F's address is no call of F; calls through such pointers
    // come from the indirect-call analysis below.
    for (Use &use : F->uses())
      if (auto *call = dyn_cast<CallBase>(use.getUser());
          call && call->isCallee(&use))
        sites.push_back(call);
    append_range(sites, ICI.getIndirectCalls(F));

    for (CallBase *call : sites) {
      if (!handled.insert(call).second)
        continue;
      m_utils.createBarrier(call);
      // No instruction can follow an invoke or call-branch in its block.
      if (!call->isTerminator())
        m_utils.createDummyBarrier(nullptr)->insertAfter(call->getIterator());
      Function *caller = call->getFunction();
      if (functions.insert(caller))
        work.push_back(caller);
      // The bracketed site runs once per group whichever function it
      // reaches: one without barriers would then run for one work-item
      // only, so every possible callee synchronises. A callee without a
      // body cannot.
      if (!call->isIndirectCall())
        continue;
      for (Function *callee : ICI.getPossibleCallees(call)) {
        if (callee->isDeclaration()) {
          // Each callee without a body is reported once, naming the caller met first, and the loop
          // goes on to the remaining callees.
          if (reported.insert(callee).second)
            M.getContext().diagnose(OptimizationErrorDiagInfo(
                "Function \"" + caller->getName() + "\": an indirect call that may reach "
                "functions with barriers may also reach \"" + callee->getName() +
                "\", which has no body"));
          continue;
        }
        if (functions.insert(callee))
          work.push_back(callee);
      }
    }
  }
  return PreservedAnalyses::none();
}
