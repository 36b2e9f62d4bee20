//===- SGBarrierSimplifyPass.cpp - Tidy sub-group sync points -------------===//

#include "SGBarrierSimplifyPass.h"

#include "SGSizeAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/SGLaneDivergence.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

// Reduces sub-group synchronisation points to those that separate real work and puts each
// remaining one at the head of a block. For each function that needs emulation it first adds a
// pair of points at suitable branch joins, then drops points around bracketed calls, next to other
// points and inside the dummy region. Blocks are split only after all functions have been
// simplified. The steps share the barrier sets held by Helper and the work-group barrier queries
// of Utils.
PreservedAnalyses SGBarrierSimplifyPass::run(Module &M, ModuleAnalysisManager &) {
  if (!runImpl(M))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserve<SGSizeAnalysisPass>();
  return PA;
}

bool SGBarrierSimplifyPass::runImpl(Module &M) {
  Helper.initialize(M);
  SGHelper::FuncSet Funcs = Helper.getAllFunctionsNeedEmulation();
  if (Funcs.empty())
    return false;
  Utils.init(&M);
  SetVector<Function *> Kernels = CompilationUtils::getAllKernels(M);
  bool Changed = false;
  for (Function *F : Funcs) {
    Changed |= splitAtUniformJoins(F, Kernels.contains(F));
    Changed |= simplifyCallRegion(F);
    Changed |= removeRedundantBarriers(F);
    Changed |= simplifyDummyRegion(F);
  }
  // This needs a loop of its own. simplifyCallRegion removes points in the callers of F and looks
  // for the brackets within the call's block, so splitting a caller early would hide them.
  for (Function *F : Funcs)
    Changed |= splitBarrierBB(F);
  return Changed;
}

bool SGBarrierSimplifyPass::splitAtUniformJoins(Function *F, bool IsKernel) {
  SGHelper::InstSet &Bs = Helper.getBarriersForFunction(F);
  SGHelper::InstSet &Ds = Helper.getDummyBarriersForFunction(F);
  // Without a barrier or a conditional branch there is no join to treat, so the dominator tree and
  // the divergence analysis are never built.
  if (Bs.empty() || none_of(*F, [](BasicBlock &BB) {
        auto *Br = dyn_cast<BranchInst>(BB.getTerminator());
        return Br && Br->isConditional();
      }))
    return false;
  auto isSync = [&](Instruction *I) {
    return Bs.contains(I) || Ds.contains(I) || Utils.isBarrierCall(I) ||
           Utils.isDummyBarrierCall(I);
  };
  SmallPtrSet<const BasicBlock *, 16> SyncBlocks;
  for (Instruction &I : instructions(*F))
    if (isSync(&I))
      SyncBlocks.insert(I.getParent());
  // Only memory accesses and calls are worth a region of their own: the
  // rest costs no more predicated.
  auto worthARegion = [&](BasicBlock *Join) {
    // Scans from the first instruction after the phis. Reaching a synchronisation point or the
    // terminator before any memory access means that a region starting here would hold nothing
    // worth separating.
    for (Instruction &I : make_range(Join->getFirstInsertionPt(), Join->end())) {
      if (I.isTerminator() || isSync(&I))
        return false;
      if (auto *Intrinsic = dyn_cast<IntrinsicInst>(&I);
          Intrinsic && (Intrinsic->isLifetimeStartOrEnd() || Intrinsic->isAssumeLikeIntrinsic()))
        continue;
      if (I.mayReadOrWriteMemory())
        return true;
    }
    return false;
  };

  // The joins of branches with a synchronisation point on the way. The
  // walk over a branch's sides gives up on large ones (the region stays as
  // it is).
  constexpr unsigned WalkLimit = 256;
  PostDominatorTree PDT(*F);
  SmallVector<std::pair<BranchInst *, BasicBlock *>, 4> Candidates;
  for (BasicBlock &BB : *F) {
    auto *Br = dyn_cast<BranchInst>(BB.getTerminator());
    if (!Br || !Br->isConditional())
      continue;
    BasicBlock *Join = branchJoin(PDT, BB);
    if (Join && worthARegion(Join) &&
        anyBlockBeforeJoin(
            BB, Join, [&](const BasicBlock &X) { return SyncBlocks.contains(&X); }, WalkLimit))
      Candidates.emplace_back(Br, Join);
  }
  if (Candidates.empty())
    return false;

  // Of those, the joins of uniform branches outside lane-varying flow: all
  // lanes take the same side and meet there in the same region.
  SmallPtrSet<const Value *, 32> Varying = laneVaryingValues(*F, IsKernel);
  // The lane analyses run only once a candidate exists. The post-dominator tree is still valid
  // here, since nothing has been inserted yet.
  SmallPtrSet<const BasicBlock *, 16> Divergent = laneDivergentBlocks(*F, Varying, PDT);
  SetVector<BasicBlock *> Joins;
  for (auto [Br, Join] : Candidates)
    if (!Varying.contains(Br->getCondition()) && !Divergent.contains(Br->getParent()) &&
        !Divergent.contains(Join))
      Joins.insert(Join);
  // Nested branches may share a join; the set makes sure that it gets one pair. The barrier ends
  // the region coming from the branch, and the dummy barrier behind it starts the next.
  for (BasicBlock *Join : Joins)
    Helper.insertDummyBarrierAfter(Helper.insertBarrierBefore(&*Join->getFirstInsertionPt()));
  return !Joins.empty();
}

bool SGBarrierSimplifyPass::simplifyCallRegion(Function *F) {
  if (!Utils.getAllFunctionsWithSynchronization().contains(F))
    return false;
  SmallVector<Instruction *, 8> Barriers, DummyBarriers;
  auto Collect = [&](Instruction *I, SmallVectorImpl<Instruction *> &B,
                     SmallVectorImpl<Instruction *> &D) {
    if (SGHelper::isBarrier(I))
      B.push_back(I);
    else if (SGHelper::isDummyBarrier(I))
      D.push_back(I);
  };
  for (User *U : F->users()) {
    auto *Call = dyn_cast<CallInst>(U);
    if (!Call || Call->getCalledOperand() != F)
      continue;
    // The work-group passes bracket the call within its block; points are
    // dropped only between that bracket and the call.
    SmallVector<Instruction *, 4> B, D;
    bool Bracketed = false;
    for (Instruction *I = Call->getPrevNode(); I; I = I->getPrevNode()) {
      if (Utils.isBarrierCall(I)) {
        Bracketed = true;
        break;
      }
      Collect(I, B, D);
    }
    if (!Bracketed)
      continue;
    Bracketed = false;
    // The forward walk looks for a work-group dummy barrier, while the backward one looked for a
    // work-group barrier.
    for (Instruction *I = Call->getNextNode(); I; I = I->getNextNode()) {
      if (Utils.isDummyBarrierCall(I)) {
        Bracketed = true;
        break;
      }
      Collect(I, B, D);
    }
    if (!Bracketed)
      continue;
    Barriers.append(B.begin(), B.end());
    DummyBarriers.append(D.begin(), D.end());
  }
  Helper.removeBarriers(Barriers);
  Helper.removeDummyBarriers(DummyBarriers);
  return !Barriers.empty() || !DummyBarriers.empty();
}

bool SGBarrierSimplifyPass::removeRedundantBarriers(Function *F) {
  bool Changed = false;
  // Repeats because one removal can bring other points together. For dummy, barrier, dummy, the
  // first round removes the barrier; the second finds two dummies side by side and removes the
  // first, leaving one.
  while (true) {
    SGHelper::InstSet &Bs = Helper.getBarriersForFunction(F);
    SGHelper::InstSet &Ds = Helper.getDummyBarriersForFunction(F);
    SetVector<Instruction *> DeadBarriers, DeadDummies;
    // Of a run of adjacent barriers the first survives: with three in a row, the second and third
    // are both collected in the same round.
    for (Instruction *B : Bs)
      if (Instruction *Next = B->getNextNode(); Next && Bs.contains(Next))
        DeadBarriers.insert(Next);
    for (Instruction *D : Ds) {
      Instruction *Next = D->getNextNode();
      if (!Next)
        continue;
      // A barrier right after a dummy barrier would end an empty region, so the barrier goes. In
      // the other cases the dummy barrier itself starts nothing, because another point follows at
      // once.
      if (Bs.contains(Next))
        DeadBarriers.insert(Next);
      else if (Ds.contains(Next) || Utils.isDummyBarrierCall(Next) ||
               Utils.isBarrierCall(Next))
        DeadDummies.insert(D);
    }
    if (DeadBarriers.empty() && DeadDummies.empty())
      return Changed;
    // Both lists are complete before anything is removed, so the sets do not change while they are
    // being walked.
    Helper.removeBarriers(DeadBarriers.getArrayRef());
    Helper.removeDummyBarriers(DeadDummies.getArrayRef());
    Changed = true;
  }
}

bool SGBarrierSimplifyPass::simplifyDummyRegion(Function *F) {
  BarrierUtils::InstRange Region = Utils.findDummyRegion(*F);
  SmallVector<Instruction *, 4> Barriers, DummyBarriers;
  // Points are collected first and removed afterwards, since erasing the instruction under the
  // iterator would break the walk.
  for (inst_iterator It = Region.first; It != Region.second; ++It) {
    if (SGHelper::isBarrier(&*It))
      Barriers.push_back(&*It);
    else if (SGHelper::isDummyBarrier(&*It))
      DummyBarriers.push_back(&*It);
  }
  Helper.removeBarriers(Barriers);
  Helper.removeDummyBarriers(DummyBarriers);
  return !Barriers.empty() || !DummyBarriers.empty();
}

bool SGBarrierSimplifyPass::splitBarrierBB(Function *F) {
  bool Changed = false;
  auto Split = [&](const SGHelper::InstSet &Syncs, const char *Name) {
    for (Instruction *I : Syncs)
      if (&I->getParent()->front() != I) {
        I->getParent()->splitBasicBlock(I, Name);
        Changed = true;
      }
  };
  Split(Helper.getBarriersForFunction(F), "sg.barrier.bb.");
  Split(Helper.getDummyBarriersForFunction(F), "sg.dummy.bb.");
  return Changed;
}
