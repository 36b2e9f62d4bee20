//===- BuiltinLICMPass.cpp - Loop-invariant built-ins out of loops --------===//

#include "BuiltinLICMPass.h"
#include "BuiltinLibInfoAnalysis.h"
#include "Utils/LoopUtils.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/MemorySSA.h"
#include "llvm/Analysis/MemorySSAUpdater.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/LoopUtils.h"

#include <optional>

using namespace llvm;

namespace {

/// One run over one loop.
class BuiltinLICMImpl {
public:
  // The preheader is taken as given: BuiltinLICMPass::run builds this object only for loops in
  // simplified form, which have one. MSSA may be null, and then no memory accesses are updated.
  BuiltinLICMImpl(Loop &L, LoopInfo &LI, DominatorTree &DT, MemorySSA *MSSA,
                  const RuntimeService &Runtime)
      : m_loop(L), m_loopInfo(LI), m_domTree(DT), m_memorySSA(MSSA),
        m_runtime(Runtime), m_preheader(L.getLoopPreheader()) {}

  /// True when a call moved.
  bool run() {
    scanLoop();
    std::optional<MemorySSAUpdater> updater;
    if (m_memorySSA)
      updater.emplace(m_memorySSA);
    for (CallInst *call : m_hoisted) {
      // Calls go before the preheader's terminator in the order they were found. None of them uses
      // another's result, so each has its operands available there.
      call->moveBefore(m_preheader->getTerminator()->getIterator());
      // A call the kernel module declares without memory attributes has a
      // memory access of its own, which moves with it.
      if (updater)
        if (auto *access = cast_or_null<MemoryUseOrDef>(m_memorySSA->getMemoryAccess(call)))
          updater->moveToPlace(access, m_preheader, MemorySSA::BeforeTerminator);
    }
    return !m_hoisted.empty();
  }

private:
  void scanLoop() {
    // The walk follows the dominator tree down from the header and stays inside the loop, so a
    // definition is met before the blocks it dominates.
    SmallVector<BasicBlock *, 16> blocks =
        collectChildrenInLoop(&m_domTree, m_domTree.getNode(m_loop.getHeader()), &m_loop);
    for (BasicBlock *block : blocks) {
      if (LoopUtils::inSubLoop(block, &m_loop, &m_loopInfo))
        continue;
      for (Instruction &I : *block)
        if (auto *call = dyn_cast<CallInst>(&I); call && isHoistable(*call))
          m_hoisted.push_back(call);
    }
  }

  /// Invariance is judged before anything moves: a call that needs another
  /// listed call's result stays for the next run.
  bool isHoistable(const CallInst &Call) const {
    auto *callee = dyn_cast<Function>(Call.getCalledOperand());
    if (!callee || callee->getFunctionType() != Call.getFunctionType())
      return false;
    // A call may sit in a branch that is not taken or in a loop that runs zero times, yet in the
    // preheader it runs regardless. The library must therefore allow speculation by the callee's
    // name.
    if (!m_runtime.isSafeToSpeculativeExecute(callee->getName()))
      return false;
    for (const Use &arg : Call.args())
      if (!m_loop.isLoopInvariant(arg.get()))
        return false;
    return true;
  }

  Loop &m_loop;
  LoopInfo &m_loopInfo;
  DominatorTree &m_domTree;
  MemorySSA *m_memorySSA;
  const RuntimeService &m_runtime;
  BasicBlock *m_preheader;
  SmallVector<CallInst *, 16> m_hoisted;
};

} // namespace

PreservedAnalyses BuiltinLICMPass::run(Loop &L, LoopAnalysisManager &LAM,
                                       LoopStandardAnalysisResults &AR,
                                       LPMUpdater &) {
  Function &F = *L.getHeader()->getParent();
  const auto &functionProxy = LAM.getResult<FunctionAnalysisManagerLoopProxy>(L, AR);
  // A loop pass may not compute a module analysis, so the result is looked up in the cache through
  // the two proxies and is null when no earlier pass asked for it.
  const auto *moduleProxy =
      functionProxy.getCachedResult<ModuleAnalysisManagerFunctionProxy>(F);
  const BuiltinLibInfo *library =
      moduleProxy ? moduleProxy->getCachedResult<BuiltinLibInfoAnalysis>(*F.getParent())
                  : nullptr;
  if (!library || F.hasOptNone() || !L.isLoopSimplifyForm())
    return PreservedAnalyses::all();

  BuiltinLICMImpl impl(L, AR.LI, AR.DT, AR.MSSA, library->getRuntimeService());
  if (!impl.run())
    return PreservedAnalyses::all();
  // Calls move but no block or edge changes, so the standard loop analyses stay valid. MemorySSA
  // is kept as well because the updater moved its accesses.
  PreservedAnalyses preserved = getLoopPassPreservedAnalyses();
  if (AR.MSSA)
    preserved.preserve<MemorySSAAnalysis>();
  return preserved;
}
