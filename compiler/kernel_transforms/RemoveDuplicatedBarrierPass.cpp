//===- RemoveDuplicatedBarrierPass.cpp - Runs of synchronisation points ---===//

#include "RemoveDuplicatedBarrierPass.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

/// The barrier orders global or image memory: its flags, a constant, have
/// CLK_GLOBAL_MEM_FENCE (2) or CLK_IMAGE_MEM_FENCE (4) set. Flags that are
/// not a constant make no wide fence.
static bool hasWideFence(Instruction *I) {
  auto *call = dyn_cast<CallInst>(I);
  if (!call || call->arg_size() == 0)
    return false;
  auto *flags = dyn_cast<ConstantInt>(call->getArgOperand(0));
  return flags && (flags->getValue()[1] || flags->getValue()[2]);
}

bool RemoveDuplicatedBarrierPass::runImpl(Module &M) {
  m_utils.init(&M);
  BarrierUtils::InstVector slots = m_utils.getAllSynchronizeInstructions();
  SmallVector<Instruction *, 8> toErase;
  for (Instruction *&slot : slots) {
    Instruction *S = slot;
    if (Instruction *prev = S->getPrevNode();
        prev && m_utils.getSyncType(prev) != SyncType::None)
      continue;
    for (Instruction *N = S->getNextNode();
         N && m_utils.getSyncType(N) != SyncType::None; N = N->getNextNode()) {
      Instruction *C = slot;
      bool nIsBarrier = m_utils.isBarrierCall(N);
      if (m_utils.isDummyBarrierCall(C)) {
        if (nIsBarrier && hasWideFence(N))
          slot = N;
        continue;
      }
      // C is a barrier. A dummy barrier after it is kept: it may end a
      // once-per-group region.
      if (!nIsBarrier)
        continue;
      if (hasWideFence(N)) {
        toErase.push_back(C);
        slot = N;
      } else {
        toErase.push_back(N);
      }
    }
  }
  for (Instruction *I : toErase)
    I->eraseFromParent();
  return true;
}

PreservedAnalyses RemoveDuplicatedBarrierPass::run(Module &M,
                                                   ModuleAnalysisManager &) {
  runImpl(M);
  return PreservedAnalyses::none();
}
