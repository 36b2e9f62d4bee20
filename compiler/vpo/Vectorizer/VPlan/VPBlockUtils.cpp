//===- VPBlockUtils.cpp - CFG surgery on plans ----------------------------===//

#include "Vectorizer/VPlan/VPBlockUtils.h"

#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanCFG.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

using namespace llvm;
using namespace llvm::vpo;

/// Phis at the head of `BB` name `New` where they named `Old`.
static void renameIncomingBlock(VPBasicBlock *BB, VPBasicBlock *Old,
                                VPBasicBlock *New) {
  for (VPInstruction &I : BB->phis()) {
    VPPHINode &Phi = *VPBasicBlock::asVPPHINode(I);
    for (unsigned Idx = 0, E = Phi.getNumIncomingValues(); Idx != E; ++Idx)
      if (Phi.getIncomingBlock(Idx) == Old)
        Phi.setIncomingBlock(Idx, New);
  }
}

/// Re-parents the tree children of `Of` under `NewNode`.
template <typename TreeT>
static void moveChildren(TreeT &Tree, VPBasicBlock *Of, VPDomTreeNode *NewNode) {
  VPDomTreeNode *Node = Tree.getNode(Of);
  // Copied because changeImmediateDominator edits the child list being walked. NewNode may itself
  // be a child of Of, and hanging it under itself would close a cycle.
  SmallVector<VPDomTreeNode *, 4> Children(Node->begin(), Node->end());
  for (VPDomTreeNode *Child : Children)
    if (Child != NewNode)
      Tree.changeImmediateDominator(Child, NewNode);
}

void VPBlockUtils::insertBlockBefore(VPBasicBlock *NewBB, VPBasicBlock *BB,
                                     VPLoopInfo *LI, VPDominatorTree *DT,
                                     VPPostDominatorTree *PDT) {
  VPlan *Plan = BB->getParent();
  // Asked before the insertion, which makes NewBB the plan's first block when BB was.
  bool WasEntry = Plan && &Plan->front() == BB;
  // A copy, since replaceSuccessor changes BB's user list, which the predecessor iterators walk.
  // One call per distinct predecessor is enough, as it rewrites all of that branch's edges to BB.
  SmallVector<VPBasicBlock *, 4> Preds = BB->getPredecessors();
  NewBB->insertBefore(BB);
  SmallPtrSet<VPBasicBlock *, 4> Done;
  for (VPBasicBlock *Pred : Preds)
    if (Done.insert(Pred).second)
      Pred->replaceSuccessor(BB, NewBB);
  NewBB->setTerminator(BB);

  if (LI) {
    if (VPLoop *L = LI->getLoopFor(BB)) {
      L->addBasicBlockToLoop(NewBB, *LI);
      // Every former edge into BB, back edges included, now enters NewBB, so it takes over as
      // header.
      if (L->getHeader() == BB)
        L->moveToHeader(NewBB);
    }
  }
  if (DT) {
    // An entry block has no immediate dominator to hang NewBB from, and the tree's root changes,
    // so it is rebuilt. Otherwise IDom -> BB becomes IDom -> NewBB -> BB.
    if (WasEntry) {
      DT->recalculate(*Plan);
    } else if (VPDomTreeNode *Node = DT->getNode(BB)) {
      VPDomTreeNode *IDom = Node->getIDom();
      VPDomTreeNode *NewNode = DT->addNewBlock(NewBB, IDom->getBlock());
      DT->changeImmediateDominator(Node, NewNode);
    }
  }
  if (PDT && PDT->getNode(BB)) {
    // Blocks that BB immediately post-dominated now reach it through NewBB, so they move below the
    // new node.
    VPDomTreeNode *NewNode = PDT->addNewBlock(NewBB, BB);
    moveChildren(*PDT, BB, NewNode);
  }
}

void VPBlockUtils::insertBlockAfter(VPBasicBlock *NewBB, VPBasicBlock *BB,
                                    VPLoopInfo *LI, VPDominatorTree *DT,
                                    VPPostDominatorTree *PDT) {
  NewBB->insertAfter(BB);
  if (VPBranchInst *Stale = NewBB->getTerminator())
    NewBB->eraseInstruction(Stale);
  DebugLoc Loc;
  if (VPBranchInst *Old = BB->getTerminator()) {
    Loc = Old->getDebugLocation();
    // Unlinked, not erased: the branch keeps its operands, so its uses in the successors stay as
    // they are and now lead to NewBB as predecessor.
    BB->removeInstruction(Old);
    NewBB->insert(NewBB->end(), Old);
  } else {
    NewBB->setTerminator();
  }
  auto *Br = new VPBranchInst(NewBB);
  Br->setDebugLocation(Loc);
  BB->setTerminator(Br);
  updateAfterSplit(BB, NewBB, LI, DT, PDT);
}

// Expects the edges to be final: BB ends in a branch to NewBB, and NewBB has BB's former
// successors.
void VPBlockUtils::updateAfterSplit(VPBasicBlock *BB, VPBasicBlock *NewBB,
                                    VPLoopInfo *LI, VPDominatorTree *DT,
                                    VPPostDominatorTree *PDT) {
  if (LI)
    if (VPLoop *L = LI->getLoopFor(BB))
      L->addBasicBlockToLoop(NewBB, *LI);

  if (DT && DT->getNode(BB)) {
    // What BB immediately dominated is now reached through NewBB: BB -> {C, D} becomes BB -> NewBB
    // -> {C, D}.
    VPDomTreeNode *NewNode = DT->addNewBlock(NewBB, BB);
    moveChildren(*DT, BB, NewNode);
  }

  if (!PDT || !PDT->getNode(BB))
    return;
  // Looks for NewBB's immediate post-dominator: its sole successor, or the place where the paths
  // of two successors meet. If C and D both go on to J, that is J.
  VPBasicBlock *IPDom = nullptr;
  SmallVector<VPBasicBlock *, 2> Succs = NewBB->getSuccessors();
  if (Succs.size() == 1)
    IPDom = Succs[0];
  else if (Succs.size() == 2 && PDT->getNode(Succs[0]) && PDT->getNode(Succs[1]))
    IPDom = PDT->findNearestCommonDominator(Succs[0], Succs[1]);
  // A new exit, or a block whose successors only reach back to it, changes
  // the tree's roots: only a fresh computation gets those right. So does a
  // block of an endless loop, which post-dominates the successor its lower
  // half would hang from: that would close a cycle in the tree.
  if (!IPDom || !PDT->getNode(IPDom) || PDT->dominates(BB, IPDom)) {
    PDT->recalculate(*BB->getParent());
    return;
  }
  // NewBB goes between IPDom and BB. BB's own children stay where they are, since they still pass
  // through BB.
  VPDomTreeNode *NewNode = PDT->addNewBlock(NewBB, IPDom);
  PDT->changeImmediateDominator(PDT->getNode(BB), NewNode);
}

VPBasicBlock *VPBlockUtils::splitBlock(VPBasicBlock *BB,
                                       VPBasicBlock::iterator Pos,
                                       VPLoopInfo *LI, VPDominatorTree *DT,
                                       VPPostDominatorTree *PDT) {
  // The split itself runs without analyses; the ones given are updated once, afterwards, from the
  // finished edges.
  VPBasicBlock *NewBB = BB->splitBlock(Pos);
  updateAfterSplit(BB, NewBB, LI, DT, PDT);
  return NewBB;
}

VPBasicBlock *VPBlockUtils::splitBlockBegin(VPBasicBlock *BB, VPLoopInfo *LI,
                                            VPDominatorTree *DT,
                                            VPPostDominatorTree *PDT) {
  return splitBlock(BB, BB->begin(), LI, DT, PDT);
}

VPBasicBlock *VPBlockUtils::splitBlockEnd(VPBasicBlock *BB, VPLoopInfo *LI,
                                          VPDominatorTree *DT,
                                          VPPostDominatorTree *PDT) {
  // terminator() gives the last position whether or not a branch stands there, and asserts on an
  // empty block, hence the check.
  return splitBlock(BB, BB->getTerminator() ? BB->terminator() : BB->end(), LI,
                    DT, PDT);
}

VPBasicBlock *VPBlockUtils::splitBlockAtPredicate(VPBasicBlock *BB,
                                                  VPLoopInfo *LI,
                                                  VPDominatorTree *DT,
                                                  VPPostDominatorTree *PDT) {
  auto It = find_if(*BB, [](const VPInstruction &I) {
    return I.getOpcode() == VPInstruction::Pred;
  });
  // With no predicate instruction the whole body stays in BB, and the new block holds nothing but
  // a branch.
  if (It == BB->end())
    return splitBlockEnd(BB, LI, DT, PDT);
  return splitBlock(BB, It, LI, DT, PDT);
}

VPBasicBlock *VPBlockUtils::splitEdge(VPBasicBlock *From, VPBasicBlock *To,
                                      const Twine &Name, VPLoopInfo *LI,
                                      VPDominatorTree *DT,
                                      VPPostDominatorTree *PDT) {
  auto *NewBB = new VPBasicBlock(Name, &From->getType()->getContext());
  NewBB->insertAfter(From);
  NewBB->setTerminator(To);
  From->replaceSuccessor(To, NewBB);
  renameIncomingBlock(To, From, NewBB);

  if (LI) {
    // Climbs to the innermost loop that holds both ends. On an exit edge from an inner loop into
    // its outer loop, NewBB joins the outer one; on an edge leaving all loops it joins none.
    VPLoop *L = LI->getLoopFor(From);
    while (L && !L->contains(To))
      L = L->getParentLoop();
    if (L)
      L->addBasicBlockToLoop(NewBB, *LI);
  }
  // NewBB has the single successor To and the single predecessor From:
  // both trees take it in place, without a rebuild per split edge.
  if (DT)
    DT->splitBlock(NewBB);
  if (PDT)
    PDT->splitBlock(NewBB);
  return NewBB;
}

void VPBlockUtils::updateDomTrees(VPBasicBlock *A, VPBasicBlock *B,
                                  VPBasicBlock *Fork) {
  VPlan &Plan = *Fork->getParent();
  if (VPDominatorTree *DT = Plan.getDT()) {
    // For Fork -> {A, B} -> J, A and B hang from Fork here, and Fork hangs from J in the
    // post-dominator tree below. If A goes straight to B instead, their common post-dominator is B
    // itself.
    for (VPBasicBlock *BB : {A, B}) {
      if (VPDomTreeNode *Node = DT->getNode(BB))
        DT->changeImmediateDominator(Node, DT->getNode(Fork));
      else
        DT->addNewBlock(BB, Fork);
    }
  }
  if (VPPostDominatorTree *PDT = Plan.getPDT()) {
    VPBasicBlock *Common = PDT->findNearestCommonDominator(A, B);
    if (!Common)
      return;
    if (VPDomTreeNode *Node = PDT->getNode(Fork))
      PDT->changeImmediateDominator(Node, PDT->getNode(Common));
    else
      PDT->addNewBlock(Fork, Common);
  }
}

bool VPBlockUtils::isBackEdge(const VPBasicBlock *From, const VPBasicBlock *To,
                              const VPLoopInfo *LI) {
  const VPLoop *L = LI->getLoopFor(From);
  // Both blocks must share their innermost loop: a block of a nested loop that branches to the
  // outer header answers false.
  return L && L == LI->getLoopFor(To) && L->getHeader() == To &&
         L->isLoopLatch(From);
}

bool VPBlockUtils::blockIsLoopLatch(const VPBasicBlock *BB,
                                    const VPLoopInfo *LI) {
  const VPLoop *L = LI->getLoopFor(BB);
  return L && L->isLoopLatch(BB);
}

void VPBlockUtils::moveOneInstruction(VPInstruction *I, VPBasicBlock &From,
                                      VPBasicBlock &To,
                                      VPBasicBlock::iterator Pos) {
  // Splicing keeps the instruction and its operands; the list traits set its new parent and clear
  // the cached successors of both blocks.
  To.getInstList().splice(Pos, From.getInstList(), I->getIterator());
}

bool VPBlockUtils::walkRegionFactors(
    VPBasicBlock *Entry, unsigned PlanVF,
    function_ref<bool(const VPInstruction &, unsigned)> Visit) {
  // Holds the factors to return to at each pop. A push below 2 keeps the current factor but still
  // saves it, so that its pop has a match. With PlanVF 8, the sequence push 4, push 1, pop, pop is
  // visited with 4, 4, 4 and 8.
  SmallVector<unsigned, 4> Outer;
  unsigned At = PlanVF;
  for (VPBasicBlock *BB : ReversePostOrderTraversal<VPBasicBlock *>(Entry))
    for (const VPInstruction &I : *BB) {
      if (const auto *Push = dyn_cast<VPPushVF>(&I)) {
        Outer.push_back(At);
        if (Push->getVF() >= 2)
          At = Push->getVF();
      } else if (I.getOpcode() == VPInstruction::PopVF) {
        // A pop without a push ends the walk with false, the same answer as a refusal by Visit;
        // pushes still open at the end do not change the result.
        if (Outer.empty())
          return false;
        At = Outer.pop_back_val();
      }
      if (!Visit(I, At))
        return false;
    }
  return true;
}
