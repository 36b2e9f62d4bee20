//===- VPlanLCSSA.cpp - Loop-closed SSA form of plans ---------------------===//

#include "Vectorizer/VPlanLCSSA.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

namespace llvm {
namespace vpo {

namespace {

// Walks the loop tree from the innermost loops outwards and routes values that leave a loop
// through PHIs in its exit block. For each loop it visits the blocks that dominate the exit, since
// in SSA form an ordinary use past the exit can only read a value defined there. Users are sorted
// into inside, closing PHI and outside; the outside ones are redirected to one PHI per value. The
// control flow is not changed, so the dominator tree and loop info taken from the plan stay valid
// throughout.
class LCSSAFormer {
public:
  LCSSAFormer(VPlanVector &Plan, bool SkipOutermost, SmallVectorImpl<const VPLoop *> *Skipped)
      : Plan(Plan), DT(*Plan.getDT()), LI(*Plan.getVPLoopInfo()), SkipOutermost(SkipOutermost),
        Skipped(Skipped) {}

  bool formRecursively(VPLoop &L);

private:
  /// The loop blocks on the dominator-tree path from `Exit` up to the
  /// header, the header last.
  void computeBlocksDominatingExit(VPLoop &L, VPBasicBlock *Exit,
                                   SmallVectorImpl<VPBasicBlock *> &Blocks);

  VPlanVector &Plan;
  VPDominatorTree &DT;
  VPLoopInfo &LI;
  bool SkipOutermost;
  SmallVectorImpl<const VPLoop *> *Skipped;
};

void LCSSAFormer::computeBlocksDominatingExit(VPLoop &L, VPBasicBlock *Exit,
                                              SmallVectorImpl<VPBasicBlock *> &Blocks) {
  // An exit block without a tree node is unreachable; the list stays empty and nothing is
  // rewritten.
  VPDomTreeNode *Node = DT.getNode(Exit);
  if (!Node)
    return;
  for (Node = Node->getIDom(); Node; Node = Node->getIDom()) {
    VPBasicBlock *BB = Node->getBlock();
    if (!L.contains(BB))
      break;
    Blocks.push_back(BB);
    if (BB == L.getHeader())
      break;
  }
}

bool LCSSAFormer::formRecursively(VPLoop &L) {
  bool Complete = true;
  // Inner closing PHIs can lie in this loop and may need closing again here. `&=` does not
  // short-circuit, so a failed loop does not keep its siblings from being visited.
  for (VPLoop *Sub : L.getSubLoops())
    Complete &= formRecursively(*Sub);
  if (SkipOutermost && !L.getParentLoop())
    return Complete;
  VPBasicBlock *Exit = L.getUniqueExitBlock();
  // With one predecessor a closing PHI needs exactly one entry.
  VPBasicBlock *ExitPred = Exit ? Exit->getSinglePredecessor() : nullptr;
  if (!ExitPred) {
    if (Skipped)
      Skipped->push_back(&L);
    return false;
  }
  SmallVector<VPBasicBlock *, 8> Blocks;
  computeBlocksDominatingExit(L, Exit, Blocks);
  // Fixed once, so the PHIs made here follow the existing ones in the order
  // they are made.
  VPInstruction *InsertBefore = Exit->getFirstNonPhi();
  DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  for (VPBasicBlock *BB : Blocks) {
    // Values of nested loops were handled when those loops were visited.
    if (LI.getLoopFor(BB) != &L)
      continue;
    for (VPInstruction &I : *BB) {
      VPPHINode *ClosingPhi = nullptr;
      SmallVector<VPUser *, 4> Outside;
      for (VPUser *U : I.users()) {
        auto *UI = dyn_cast<VPInstruction>(U);
        // A user that is no instruction, or an instruction in no block, counts as outside.
        if (UI && UI->getParent() && L.contains(UI->getParent()))
          continue;
        if (UI && UI->getParent() == Exit && isa<VPPHINode>(UI)) {
          ClosingPhi = cast<VPPHINode>(UI);
          continue;
        }
        // A user with several slots appears once per slot.
        if (!is_contained(Outside, U))
          Outside.push_back(U);
      }
      if (Outside.empty())
        continue;
      VPPHINode *Phi = ClosingPhi;
      if (!Phi) {
        Phi = new VPPHINode(I.getType());
        Phi->setName(I.getName() + ".lcssa");
        Exit->addInstruction(Phi, InsertBefore);
        Phi->addIncoming(&I, ExitPred);
        if (DA)
          DA->updateDivergence(*Phi);
      }
      // `Outside` was collected before the new PHI became a user, so the PHI keeps reading the
      // original value. Collecting first also avoids changing the user list while walking it.
      for (VPUser *U : Outside)
        U->replaceUsesOfWith(&I, Phi, /*InvalidateIR=*/isa<VPInstruction>(U));
    }
  }
  return Complete;
}

} // namespace

bool formLCSSA(VPlanVector &Plan, bool SkipOutermost, SmallVectorImpl<const VPLoop *> *Skipped) {
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  // Without loop info or a dominator tree no loop is examined, and none is reported as skipped.
  if (!LI || !Plan.getDT())
    return true;
  LCSSAFormer Former(Plan, SkipOutermost, Skipped);
  bool Complete = true;
  for (VPLoop *L : *LI)
    Complete &= Former.formRecursively(*L);
  return Complete;
}

} // namespace vpo
} // namespace llvm
