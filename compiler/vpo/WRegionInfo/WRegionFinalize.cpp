//===- WRegionFinalize.cpp - Completing a region at its exit --------------===//
//
// A region is created at its entry directive, before its blocks are known;
// its exit directive completes it. The block list is built only on demand
// and kept across the splits a client reports.
//
//===----------------------------------------------------------------------===//

#include "WRegionInfo/WRegion.h"

#include "Utils/GeneralUtils.h"
#include "Utils/VPOAnalysisUtils.h"
#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRegionUtils.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;
using namespace llvm::vpo;

/// The name of the pipe read whose buffer a SIMD loop privatises.
static constexpr StringLiteral ReadPipeName = "__read_pipe_2_bl_zemyx";

// Completes the region in a fixed order: exit block, links between clause items naming the same
// variable, loop, then two kind-specific steps. The allocate step reads the link from firstprivate
// to lastprivate, so it must stay after the step that sets it. With a null `DT` no loop is
// searched for and the loop is marked missing.
void WRegionNode::finalize(Instruction *ExitDir, DominatorTree *DT) {
  ExitDirective = ExitDir;
  ExitBBlock = ExitDir->getParent();

  const bool HasLpriv = canHaveLastprivate() && !getLpriv().empty();
  const bool HasMap = canHaveMap() && !getMap().empty();
  const bool HasUseDevPtr = canHaveUseDevicePtr() && !getUseDevicePtr().empty();

  if (HasLpriv || HasMap) {
    if (canHaveFirstprivate()) {
      for (FirstprivateItem *FP : getFpriv()) {
        Value *V = FP->getOrig();
        if (HasLpriv)
          if (LastprivateItem *L = WRegionUtils::wrnSeenAsLastprivate(this, V)) {
            FP->setInLastprivate(L);
            L->setInFirstprivate(FP);
          }
        if (HasMap)
          if (MapItem *M = WRegionUtils::wrnSeenAsMap(this, V)) {
            FP->setInMap(M);
            M->setInFirstprivate(FP);
          }
      }
    }
    if (HasMap && canHavePrivate())
      for (PrivateItem *P : getPriv())
        if (MapItem *M = WRegionUtils::wrnSeenAsMap(this, P->getOrig())) {
          M->setInPrivate(P);
          P->setInMap(M);
        }
  }

  if (HasUseDevPtr && HasMap)
    for (UseDevicePtrItem *U : getUseDevicePtr()) {
      // These three forms get no link to a map item, even when a map clause names the same
      // variable.
      if (U->getIsPointerToPointer() || U->getIsF90DopeVector() || U->getIsCptr())
        continue;
      if (MapItem *M = WRegionUtils::wrnSeenAsMap(this, U->getOrig())) {
        U->setInMap(M);
        M->setInUseDevicePtr(U);
      }
    }

  if (canHaveAllocate() && !getAllocate().empty()) {
    const bool HasPriv = canHavePrivate() && !getPriv().empty();
    const bool HasFpriv = canHaveFirstprivate() && !getFpriv().empty();
    const bool HasRed = canHaveReduction() && !getRed().empty();
    for (AllocateItem *A : getAllocate()) {
      Value *V = A->getOrig();
      // The first list that holds the variable wins: private, firstprivate, lastprivate, then
      // reduction. Later lists are not searched.
      if (PrivateItem *P = HasPriv ? WRegionUtils::wrnSeenAsPrivate(this, V) : nullptr) {
        P->setInAllocate(A);
      } else if (FirstprivateItem *F =
                     HasFpriv ? WRegionUtils::wrnSeenAsFirstprivate(this, V) : nullptr) {
        F->setInAllocate(A);
        // A variable that is both firstprivate and lastprivate stops at the firstprivate branch,
        // so its lastprivate item is reached through the link made above.
        if (HasLpriv && F->getInLastprivate())
          F->getInLastprivate()->setInAllocate(A);
      } else if (LastprivateItem *L =
                     HasLpriv ? WRegionUtils::wrnSeenAsLastprivate(this, V) : nullptr) {
        L->setInAllocate(A);
      } else if (ReductionItem *R = HasRed ? WRegionUtils::wrnSeenAsReduction(this, V) : nullptr) {
        R->setInAllocate(A);
      }
    }
  }

  if (!hasLoopInfo())
    return;
  WRNLoopInfo &LoopInfo = getWRNLoopInfo();
  Loop *L = nullptr;
  if (LoopInfo.getLoopInfo() && DT)
    L = GeneralUtils::getLoopFromLoopInfo(LoopInfo.getLoopInfo(), DT, EntryBBlock, ExitBBlock);
  LoopInfo.setLoop(L);
  if (!L)
    LoopInfo.setLoopMissing();

  // 1 stands for grainsize, 2 for num_tasks and 0 for neither; grainsize is tested first.
  if (KindID == WRN_KIND_WRNTaskloopNode)
    setSchedCode(getGrainsize() ? 1 : getNumTasks() ? 2 : 0);

  if (KindID == WRN_KIND_WRNVecLoopNode) {
    if (BBlockSet.empty())
      GeneralUtils::collectBBSet(EntryBBlock, ExitBBlock, BBlockSet);
    for (BasicBlock *BB : BBlockSet)
      for (Instruction &I : *BB) {
        if (!VPOAnalysisUtils::isCallOfName(&I, ReadPipeName))
          continue;
        auto *Call = cast<CallInst>(&I);
        if (Call->arg_size() < 2)
          continue;
        AllocaInst *A = VPOAnalysisUtils::findAllocaInst(Call->getArgOperand(1));
        // An alloca inside the region's blocks is left alone; one declared outside them becomes
        // private.
        if (A && !is_contained(BBlockSet, A->getParent()))
          getPriv().add(A);
      }
    // The list is not kept from here: the next `populateBBSet` call finds it empty and collects
    // the blocks afresh.
    BBlockSet.clear();
  }
}

// Returns true when the list was rebuilt and false when a non-empty list was kept; `Always` forces
// the rebuild.
bool WRegionNode::populateBBSet(bool Always) {
  if (!Always && !BBlockSet.empty())
    return false;
  BBlockSet.clear();
  GeneralUtils::collectBBSet(EntryBBlock, ExitBBlock, BBlockSet);
  return true;
}

// The new block goes right after the old one: splitting B of {A, B, C} into B and N gives {A, B,
// N, C}. A non-empty list without `OrigBB` ends the search here, children included. An empty list
// only means not collected, so the directives and children are still asked.
bool WRegionNode::updateBBsAfterSplit(BasicBlock *OrigBB, BasicBlock *NewBB) {
  if (!BBlockSet.empty()) {
    auto It = find(BBlockSet, OrigBB);
    if (It == BBlockSet.end())
      return false;
    BBlockSet.insert(std::next(It), NewBB);
  }
  if (EntryDirective) {
    BasicBlock *B = EntryDirective->getParent();
    if (B == NewBB) {
      EntryBBlock = NewBB;
      // The old block now lies before the entry directive and leaves the list; this relies on the
      // entry block being the first element.
      if (!BBlockSet.empty())
        BBlockSet.erase(BBlockSet.begin());
      return true;
    }
    if (B == OrigBB)
      return true;
  }
  if (ExitDirective) {
    BasicBlock *B = ExitDirective->getParent();
    if (B == NewBB) {
      ExitBBlock = NewBB;
      return true;
    }
    if (B == OrigBB) {
      // The exit directive stayed in the old block, so the new block lies past the region.
      // Inserted just after the exit block, it is the last element.
      if (!BBlockSet.empty())
        BBlockSet.pop_back();
      return true;
    }
  }
  for (WRegionNode *Child : Children)
    if (Child->updateBBsAfterSplit(OrigBB, NewBB))
      return true;
  return false;
}
