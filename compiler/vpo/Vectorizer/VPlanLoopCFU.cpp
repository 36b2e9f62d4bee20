//===- VPlanLoopCFU.cpp - Inner loops that all lanes leave together ------===//

#include "Vectorizer/VPlanLoopCFU.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/IR/Constants.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::vpo;

// Rewrites loops whose latch condition differs between lanes so that the vector loop runs until
// its last lane has finished. Each loop first has its cheap live-outs recomputed after the loop.
// Then a mask PHI in the header starts from the lanes that enter, loses lanes at a new latch as
// their condition fails, and ends the loop when it is all zero. The live-outs that remain get a
// PHI and a select that hold the value of a stopped lane. Splitting and branching change the
// control flow, so both dominator trees are rebuilt before the next loop is taken.
static cl::opt<bool> EnableLiveOutRemat(
    "vplan-enable-liveout-remat", cl::init(true), cl::Hidden,
    cl::desc("Enable live-outs rematerialization in inner loops to avoid extra "
             "recurrence introduced by LoopCFU."));

void VPlanLoopCFU::run() {
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  if (!LI)
    return;
  // Every loop after the loops nested in it.
  SmallVector<VPLoop *, 8> Order;
  auto PostOrder = [&](auto &Self, VPLoop *L) -> void {
    for (VPLoop *Sub : *L)
      Self(Self, Sub);
    Order.push_back(L);
  };
  for (VPLoop *Outer : *LI)
    PostOrder(PostOrder, Outer);
  for (VPLoop *L : Order)
    run(L);
  Plan.computeDT();
  Plan.computePDT();
}

void VPlanLoopCFU::run(VPLoop *L) {
  // Runs first because each exit PHI removed here saves a header PHI and a select below.
  if (EnableLiveOutRemat)
    rematerializeLiveOuts(L);
  VPBasicBlock *H = L->getHeader();
  VPBasicBlock *PH = L->getLoopPreheader();
  VPBasicBlock *Exit = L->getExitBlock();
  VPBasicBlock *Latch = L->getLoopLatch();
  if (!PH || !Exit || !Latch)
    return;
  VPValue *C = Latch->getCondBit();
  DivergenceAnalysisBase &DA = *Plan.getVPlanDA();
  // With a uniform condition all lanes leave in the same iteration and the loop needs no mask.
  if (!C || !DA.isDivergent(*C))
    return;

  VPLoopInfo *LI = Plan.getVPLoopInfo();
  VPDominatorTree *DT = Plan.getDT();
  VPPostDominatorTree *PDT = Plan.getPDT();

  // The lanes entering the loop: the guard's outcome that selects the
  // preheader.
  VPValue *EntryMask = nullptr;
  if (VPBasicBlock *G = PH->getSinglePredecessor())
    if (VPValue *CG = G->getCondBit()) {
      // If the guard enters the loop on its false edge, the entering lanes are those where the
      // condition is false, hence the negation.
      if (G->getSuccessor(0) == PH) {
        EntryMask = CG;
      } else {
        VPBuilder Builder(G, G->terminator());
        std::string Name = CG->getOrigName().str();
        Name += ".not";
        VPInstruction *Not = Builder.createNot(CG, Name);
        DA.updateDivergence(*Not);
        EntryMask = Not;
      }
    }

  VPBuilder HeaderBuilder(H, H->firstNonPhi());
  VPPHINode *Mask = HeaderBuilder.createPhiInstruction(C->getType(), "loop.mask");
  DA.markDivergent(*Mask);

  VPBasicBlock *Body = VPBlockUtils::splitBlockBegin(H, LI, DT, PDT);
  // Looked up again because in a single-block loop the header was the latch, and the split has
  // moved that role to another block.
  Latch = L->getLoopLatch();
  VPBranchInst *OldTerm = Latch->getTerminator();
  // Saved here because the back edge moves to the new latch, whose terminator is replaced below.
  MDNode *LoopID = OldTerm->getLoopMetadata();
  VPBasicBlock *NewLatch = VPBlockUtils::splitBlockEnd(Latch, LI, DT, PDT);
  H->setTerminator(Body, NewLatch, Mask);

  // Without a guard condition every lane starts active.
  Mask->addIncoming(EntryMask ? EntryMask
                              : Plan.getVPConstant(Constant::getAllOnesValue(C->getType())),
                    PH);

  VPBuilder Builder(NewLatch, NewLatch->terminator());
  VPValue *Continue = C;
  // The mask needs "continue" as true. If the latch exits on `i == n`, the header is successor 1
  // and the condition is inverted.
  if (NewLatch->getSuccessor(1) == H) {
    std::string Name = C->getOrigName().str();
    if (!Name.empty())
      Name += ".not";
    VPInstruction *Not = Builder.createNot(C, Name);
    DA.markDivergent(*Not);
    Continue = Not;
  }
  std::string NextName = Mask->getOrigName().str();
  NextName += ".next";
  // A lane that is off stays off, whatever its condition says later. With trip counts 1, 3, 2, 3
  // the mask goes 1111, 0111, 0101, and then 0000 ends the loop.
  VPInstruction *Next = Builder.createSelect(
      Mask, Continue, Plan.getVPConstant(Constant::getNullValue(C->getType())), NextName);
  DA.markDivergent(*Next);
  VPInstruction *AllZero = Builder.createAllZeroCheck(Next);
  DA.updateDivergence(*AllZero);
  Mask->addIncoming(Next, NewLatch);
  NewLatch->setTerminator(Exit, H, AllZero);
  NewLatch->getTerminator()->setLoopMetadata(LoopID);

  // Lanes that stopped iterating carry their last value through the
  // previous-value PHI.
  SmallVector<VPPHINode *, 4> ExitPhis;
  for (VPInstruction &I : Exit->phis())
    ExitPhis.push_back(VPBasicBlock::asVPPHINode(I));
  // For a lane that stops after iteration 1 while others run to 3, the select picks its value in
  // iteration 1 and the previous one in 2 and 3.
  for (VPPHINode *X : ExitPhis) {
    auto *V = dyn_cast<VPInstruction>(X->getIncomingValue(0u));
    if (!V || !L->contains(V->getParent()))
      continue;
    std::string Name = V->getOrigName().str();
    VPBuilder PhiBuilder(H, H->firstNonPhi());
    VPPHINode *Prev = PhiBuilder.createPhiInstruction(V->getType(), Twine(Name) + ".live.out.prev");
    DA.markDivergent(*Prev);
    VPBuilder BlendBuilder(NewLatch, NewLatch->begin());
    VPInstruction *Blend = BlendBuilder.createSelect(Mask, V, Prev, Twine(Name) + ".live.out.blend");
    DA.markDivergent(*Blend);
    // Nothing has been computed on entry, so that edge carries undef; an active lane replaces it
    // in the first iteration.
    for (VPBasicBlock *W : H->predecessors())
      Prev->addIncoming(W == NewLatch ? static_cast<VPValue *>(Blend)
                                      : Plan.getVPConstant(UndefValue::get(V->getType())),
                        W);
    X->setIncomingValue(0, Blend);
  }
  // The header's new branch makes the trees stale for the next loop.
  Plan.computeDT();
  Plan.computePDT();
}

void VPlanLoopCFU::rematerializeLiveOuts(VPLoop *L) {
  if (!L->getParentLoop() && !L->isLCSSAForm())
    return;
  VPBasicBlock *Exit = L->getExitBlock();
  if (!Exit)
    return;
  SmallVector<VPPHINode *, 4> ExitPhis;
  for (VPInstruction &I : Exit->phis())
    ExitPhis.push_back(VPBasicBlock::asVPPHINode(I));
  // Iterates over a copy, since erasing a PHI changes the exit block's own PHI list.
  for (VPPHINode *X : ExitPhis) {
    auto *V = dyn_cast<VPInstruction>(X->getIncomingValue(0u));
    if (!V || !L->contains(V->getParent()))
      continue;
    if (VPInstruction *R = tryRematerializeLiveOut(L, V)) {
      X->replaceAllUsesWith(R);
      Exit->eraseInstruction(X);
    }
  }
}

VPInstruction *VPlanLoopCFU::tryRematerializeLiveOut(VPLoop *L, VPInstruction *I) {
  // These opcodes depend on their operands alone and touch no memory, so they can be repeated
  // after the loop.
  switch (I->getOpcode()) {
  case Instruction::Add:
  case Instruction::Sub:
  case Instruction::GetElementPtr:
  case Instruction::BitCast:
  case Instruction::ICmp:
    break;
  default:
    return nullptr;
  }
  VPBasicBlock *Exit = L->getExitBlock();
  SmallVector<std::pair<VPValue *, VPValue *>, 4> Replacements;
  for (VPValue *O : I->operands()) {
    if (isa<VPConstant>(O))
      continue;
    // The copy may only read values available in the exit block. For `a + 4` the constant is used
    // as it is, while `a` needs an exit PHI; if it has none, the original live-out is kept, even
    // when `a` is defined outside the loop.
    auto PhiUser = find_if(O->users(), [&](VPUser *U) {
      auto *Phi = dyn_cast<VPPHINode>(U);
      return Phi && Phi->getParent() == Exit;
    });
    if (PhiUser == O->users().end())
      return nullptr;
    Replacements.push_back({O, cast<VPPHINode>(*PhiUser)});
  }
  VPInstruction *Clone = I->clone();
  if (!Clone)
    return nullptr;
  // Placed behind the exit PHIs because it reads them.
  Exit->insert(Exit->firstNonPhi(), Clone);
  Plan.getVPlanDA()->markDivergent(*Clone);
  for (auto &[From, To] : Replacements)
    Clone->replaceUsesOfWith(From, To);
  return Clone;
}
