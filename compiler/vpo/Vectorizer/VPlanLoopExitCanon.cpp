//===- VPlanLoopExitCanon.cpp - One latch exit per loop -------------------===//

#include "Vectorizer/VPlanLoopExitCanon.h"

#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"

using namespace llvm;
using namespace llvm::vpo;

/// In every leading PHI of `BB`, incoming block `Old` becomes `New`.
static void updateBlocksPhiNode(VPBasicBlock *BB, VPBasicBlock *Old, VPBasicBlock *New) {
  for (VPInstruction &I : BB->phis()) {
    VPPHINode &Phi = *VPBasicBlock::asVPPHINode(I);
    for (unsigned Idx = 0, E = Phi.getNumIncomingValues(); Idx != E; ++Idx)
      if (Phi.getIncomingBlock(Idx) == Old)
        Phi.setIncomingBlock(Idx, New);
  }
}

static bool startsWithPhi(const VPBasicBlock *BB) {
  return !BB->empty() && isa<VPPHINode>(BB->front());
}

static VPValue *getUndef(VPlan &Plan, Type *Ty) {
  return Plan.getVPConstant(UndefValue::get(Ty));
}

/// Gives every leading PHI of `BB` but `Skip` an undefined entry for `Pred`,
/// a block just made that branches to `BB`: only the new path lacks entries,
/// so each exit costs one entry per PHI, not a scan of all predecessors.
static void addUndefEntries(VPlan &Plan, VPBasicBlock *BB, VPBasicBlock *Pred,
                            ArrayRef<VPPHINode *> Skip) {
  for (VPInstruction &I : BB->phis()) {
    VPPHINode *Phi = VPBasicBlock::asVPPHINode(I);
    if (!is_contained(Skip, Phi))
      Phi->addIncoming(getUndef(Plan, Phi->getType()), Pred);
  }
}

/// Moves the leading PHIs of the exit block `Exit` into `To`, the block the
/// exiting blocks now reach instead.
static void moveExitBlocksPhiNode(VPBasicBlock *Exit, VPBasicBlock *To, VPlan &Plan) {
  SmallVector<VPPHINode *, 4> Phis;
  for (VPInstruction &I : Exit->phis())
    Phis.push_back(VPBasicBlock::asVPPHINode(I));
  // The callers redirect the exiting edge before this call, so the list holds the new paths. A PHI
  // gets an undefined entry just for predecessors it has no entry for; its existing values are
  // kept.
  SmallVector<VPBasicBlock *, 4> Preds = To->getPredecessors();
  for (VPPHINode *Phi : Phis) {
    Exit->removeInstruction(Phi);
    for (VPBasicBlock *P : Preds)
      if (Phi->getBlockIndex(P) < 0)
        Phi->addIncoming(getUndef(Plan, Phi->getType()), P);
    // The PHIs must stay grouped at the top of the block. Behind an existing leading PHI, each
    // moved one goes directly after it, so they end up in reverse order.
    if (To->empty())
      To->insert(To->end(), Phi);
    else if (isa<VPPHINode>(To->front()))
      To->addInstructionAfter(Phi, &To->front());
    else
      To->insert(To->begin(), Phi);
  }
}

// Finds the header PHI that is advanced by an induction step on the back edge, or returns null if
// there is no single latch or no such PHI.
VPPHINode *llvm::vpo::findInductionPHI(const VPLoop *L) {
  const VPBasicBlock *Latch = L->getLoopLatch();
  if (!Latch)
    return nullptr;
  // Accepts a two-operand instruction that reads both the PHI and an InductionInitStep, as in
  // `next = i + step`. The operand order does not matter.
  auto IsStepOf = [](VPValue *V, VPPHINode *Phi) {
    auto *Next = dyn_cast<VPInstruction>(V);
    return Next && Next->getNumOperands() == 2 && is_contained(Next->operands(), Phi) &&
           any_of(Next->operands(), [](VPValue *Op) {
             auto *S = dyn_cast<VPInstruction>(Op);
             return S && S->getOpcode() == VPInstruction::InductionInitStep;
           });
  };
  for (VPInstruction &I : L->getHeader()->phis()) {
    VPPHINode *Phi = VPBasicBlock::asVPPHINode(I);
    // The lookup by block below needs an entry for the latch.
    if (Phi->getBlockIndex(Latch) < 0)
      continue;
    VPValue *In = Phi->getIncomingValue(Latch);
    if (IsStepOf(In, Phi))
      return Phi;
    // After the SSA repair the step reaches the header through a PHI of
    // the latch.
    if (auto *Repair = dyn_cast<VPPHINode>(In); Repair && Repair->getParent() == Latch &&
                                                 any_of(Repair->operands(), [&](VPValue *V) {
                                                   return IsStepOf(V, Phi);
                                                 }))
      return Phi;
  }
  return nullptr;
}

/// A new block of `Plan`, not placed yet.
static VPBasicBlock *createBlock(VPlan &Plan, StringRef Stem) {
  return new VPBasicBlock(VPlanUtils::createUniqueName(Stem), &Plan);
}

/// Installs a branch on `Cond` and keeps the loop metadata of the old one.
static void setBranch(VPBasicBlock *BB, VPBasicBlock *Succ0, VPBasicBlock *Succ1,
                      VPValue *Cond) {
  // Read before the terminator is replaced, since the metadata hangs on the old branch. A null
  // `Succ1` makes the branch unconditional and leaves `Cond` unused.
  MDNode *LoopID = BB->getTerminator() ? BB->getTerminator()->getLoopMetadata() : nullptr;
  if (Succ1)
    BB->setTerminator(Succ0, Succ1, Cond);
  else
    BB->setTerminator(Succ0);
  BB->getTerminator()->setLoopMetadata(LoopID);
}

// Turns a loop that leaves from one block and jumps back from another into one that leaves at its
// latch. The exiting edge is led to a new latch, where a boolean PHI remembers which way control
// came and decides between header and exit.
void llvm::vpo::singleExitWhileLoopCanonicalization(VPLoop *L) {
  VPBasicBlock *OldLatch = L->getLoopLatch();
  // A latch with two successors already ends in a conditional branch and is left alone.
  if (!OldLatch || OldLatch->getNumSuccessors() > 1)
    return;
  // One true and one false entry can only describe a single exiting block with a single exit
  // block.
  VPBasicBlock *Exiting = L->getExitingBlock();
  VPBasicBlock *Exit = L->getExitBlock();
  if (!Exiting || !Exit)
    return;
  auto &Plan = *cast<VPlanVector>(OldLatch->getParent());
  VPLoopInfo *LI = Plan.getVPLoopInfo();

  VPBasicBlock *NewLatch = VPBlockUtils::splitBlockEnd(OldLatch, LI);
  NewLatch->setName(VPlanUtils::createUniqueName("new.loop.latch"));
  Exiting->replaceSuccessor(Exit, NewLatch);
  // The exit block is now entered from the new latch, so its PHI entries must name that block.
  updateBlocksPhiNode(Exit, Exiting, NewLatch);

  LLVMContext &Ctx = Plan.getLLVMContext();
  VPBuilder Builder(NewLatch, NewLatch->terminator());
  // Arriving from the old latch gives true and repeats the loop; arriving from the exiting block
  // gives false and leaves it.
  VPPHINode *Take = Builder.createPhiInstruction(Type::getInt1Ty(Ctx), "TakeBackedgeCond");
  Take->addIncoming(Plan.getVPConstant(ConstantInt::getTrue(Ctx)), OldLatch);
  Take->addIncoming(Plan.getVPConstant(ConstantInt::getFalse(Ctx)), Exiting);

  if (VPBasicBlock *S = NewLatch->getSingleSuccessor())
    setBranch(NewLatch, S, Exit, Take);
  else
    setBranch(NewLatch, Exit, nullptr, nullptr);

  // The exiting block now reaches the new latch past the rest of the body, so values computed
  // there no longer dominate it. The repair finds them with the dominator tree, which therefore
  // has to be rebuilt first.
  Plan.computeDT();
  Plan.computePDT();
  preserveSSAAfterLoopTransformations(L, &Plan, *Plan.getDT());
}

// Leads every exit of the loop through one new latch and sorts them out again afterwards. Each
// path into the latch sets an exit id and a boolean that says whether to repeat the loop. If more
// than one exit block remains, a chain of compares on the id behind the loop branches to the right
// one. With `EarlyExitCanon`, the conditions of the early exits are also normalized, but just for
// the plan's first outermost loop.
void llvm::vpo::mergeLoopExits(VPLoop *L, bool EarlyExitCanon) {
  SmallVector<VPLoop::Edge, 4> ExitEdges;
  L->getExitEdges(ExitEdges);
  // A loop with fewer than two exit edges has nothing to merge.
  if (ExitEdges.size() < 2)
    return;
  VPBasicBlock *Header = L->getHeader();
  VPBasicBlock *Latch = L->getLoopLatch();
  auto &Plan = *cast<VPlanVector>(Header->getParent());
  VPLoopInfo *LI = Plan.getVPLoopInfo();
  // Exit blocks entered from outside the loop would need their PHIs split
  // between the paths; such loops keep their shape (and stay scalar).
  if (!Latch || LI->getLoopFor(Latch) != L || !L->hasDedicatedExits())
    return;
  VPBasicBlock *LatchExit = nullptr;
  if (Latch->getNumSuccessors() == 2) {
    LatchExit = Latch->getSuccessor(0) == Header ? Latch->getSuccessor(1) : Latch->getSuccessor(0);
    // Both latch successors are inside the loop, so the latch has no exit edge to build on.
    if (L->contains(LatchExit))
      return;
  }

  bool CanonEarlyExits = EarlyExitCanon && !LI->empty() && *LI->begin() == L;
  SmallVector<VPBasicBlock *, 4> UniqueExits;
  L->getUniqueExitBlocks(UniqueExits);

  // Remembers which block the exit's PHIs name as their predecessor, so that the dispatch code can
  // rename it.
  DenseMap<VPBasicBlock *, VPBasicBlock *> ExitingFor;
  DenseMap<VPBasicBlock *, VPBasicBlock *> IntermediateFor;
  if (LatchExit)
    ExitingFor[LatchExit] = Latch;

  // The new latch takes over the old one's branch and trip-count record.
  VPBasicBlock *NewLatch = createBlock(Plan, "new.loop.latch");
  // The condition and its direction are read before the new latch is inserted, because that
  // changes the old latch's successors.
  VPValue *Cond = LatchExit ? Latch->getCondBit() : nullptr;
  // The value of the branch condition that leaves the loop. If successor 0 is the header, true
  // repeats the loop and this is false.
  bool ExitValue = Latch->getSuccessor(0) != Header;
  NewLatch->setTripCountInfo(Latch->takeTripCountInfo());
  VPBlockUtils::insertBlockAfter(NewLatch, Latch, LI);
  updateBlocksPhiNode(Header, Latch, NewLatch);

  LLVMContext &Ctx = Plan.getLLVMContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  auto IdConst = [&](unsigned Id) { return Plan.getVPConstant(ConstantInt::get(I32, Id)); };
  auto BoolConst = [&](bool B) { return Plan.getVPConstant(ConstantInt::getBool(Ctx, B)); };
  VPBuilder Builder(NewLatch, NewLatch->terminator());
  VPPHINode *IdPhi = Builder.createPhiInstruction(I32, "exit.id.phi");
  // Id 0 stands for control that came through the old latch, whether it repeats the loop or leaves
  // it.
  IdPhi->addIncoming(IdConst(0), Latch);
  VPPHINode *Take = Builder.createPhiInstruction(Type::getInt1Ty(Ctx), "take.backedge.cond");
  // An old latch without an exit always repeated the loop, so its path supplies true.
  Take->addIncoming(Cond ? Cond : BoolConst(true), Latch);
  if (NewLatch->getNumSuccessors() == 2)
    NewLatch->setCondBit(Take);

  struct ExitEntry {
    VPBasicBlock *Exit;
    unsigned Id;
  };
  SmallVector<ExitEntry, 4> ExitList;
  // The latch exit takes the first place, which makes it the default target of the compare chain.
  if (LatchExit)
    ExitList.push_back({LatchExit, 0});
  unsigned Counter = 0;
  bool LatchExitPhisMoved = false;
  SmallPtrSet<VPBasicBlock *, 4> Handled;

  // Creates a block inside the loop that belongs to one exit. It gives the exit its own edge into
  // the new latch, and so its own id, and a place for PHIs that several exiting blocks feed.
  auto CreateIntermediate = [&](VPBasicBlock *Before) {
    VPBasicBlock *U = createBlock(Plan, "intermediate.bb");
    U->insertBefore(Before);
    U->setTerminator(NewLatch);
    L->addBasicBlockToLoop(U, *LI);
    return U;
  };

  for (auto [O, T] : ExitEdges) {
    // The old latch's own path already has its entries in both PHIs.
    if (O == Latch)
      continue;
    if (CanonEarlyExits) {
      VPBranchInst *Br = O->getTerminator();
      if (VPValue *C = Br->getCondition()) {
        VPBuilder EB(O, O->terminator());
        EB.setCurrentDebugLocation(Br->getDebugLocation());
        // The early-exit condition must be true when the lane leaves. If the exit is successor 1,
        // the condition is negated and the successors are swapped, which keeps the branch's
        // meaning.
        if (O->getSuccessor(0) != T) {
          C = EB.createNot(C, "early.exit.cond.canon");
          Br->swapSuccessors();
        }
        Br->setCondition(EB.create<VPEarlyExitCond>("early.exit.cond", C));
        // The old weights belonged to the condition and successor order before this change.
        Br->setBranchWeights(nullptr);
      }
    }

    if (T == LatchExit) {
      VPBasicBlock *U = O;
      // The header gets a block of its own on this edge, so the PHI entries for the path must name
      // that block instead of the header. They are either still in the exit block or already moved
      // to the new latch.
      if (O == Header) {
        U = CreateIntermediate(T);
        Header->replaceSuccessor(T, U);
        if (startsWithPhi(T))
          updateBlocksPhiNode(T, Header, U);
        else if (LatchExitPhisMoved)
          updateBlocksPhiNode(NewLatch, Header, U);
      } else {
        O->replaceSuccessor(T, NewLatch);
      }
      // This id is not put into `ExitList`. If the latch exit has id 0 and this path gets 1, no
      // compare matches 1 and the chain falls through to its default, the latch exit.
      IdPhi->addIncoming(IdConst(++Counter), U);
      Take->addIncoming(BoolConst(ExitValue), U);
      // The exits are dedicated, so the exit block's PHIs move whole, with
      // this path's entry, the first time the latch exit is reached.
      if (!LatchExitPhisMoved && startsWithPhi(T)) {
        moveExitBlocksPhiNode(T, NewLatch, Plan);
        LatchExitPhisMoved = true;
      }
    } else if (Handled.count(T)) {
      // T's PHIs, moved into its intermediate block, read this path already.
      O->replaceSuccessor(T, IntermediateFor[T]);
    } else {
      VPBasicBlock *U = CreateIntermediate(T);
      O->replaceSuccessor(T, U);
      // Done after the edge was redirected, so that the intermediate block already has its exiting
      // predecessor.
      if (startsWithPhi(T))
        moveExitBlocksPhiNode(T, U, Plan);
      IdPhi->addIncoming(IdConst(++Counter), U);
      Take->addIncoming(BoolConst(ExitValue), U);
      ExitList.push_back({T, Counter});
      // Of several blocks that leave to the same exit, just the first is recorded here; later ones
      // join its intermediate block and share its id.
      ExitingFor[T] = O;
      IntermediateFor[T] = U;
      // PHIs moved to the new latch from the latch exit have no value on this path, but need an
      // entry for each predecessor.
      addUndefEntries(Plan, NewLatch, U, {IdPhi, Take});
    }
    Handled.insert(T);
  }

  // Dispatch on the exit id after the loop.
  SmallVector<VPBasicBlock *, 4> Dispatch;
  // With a single exit block all ids lead to the same place and no compare is needed.
  if (UniqueExits.size() >= 2) {
    VPBasicBlock *First = createBlock(Plan, "cascaded.if.block");
    if (LatchExit)
      NewLatch->replaceSuccessor(LatchExit, First);
    else if (VPBasicBlock *S = NewLatch->getSingleSuccessor())
      setBranch(NewLatch, S, First, Take);
    else
      setBranch(NewLatch, First, nullptr, nullptr);
    VPBasicBlock *Cur = First;
    // Starts at 1 because entry 0 is the default of the last compare. For exits A, B and C the
    // chain is: id of B goes to B, else id of C goes to C, else A. N exits take N - 1 compares.
    for (unsigned I = 1, N = ExitList.size(); I < N; ++I) {
      VPBuilder DB(Cur);
      VPCmpInst *Cmp = DB.createCmpInst(CmpInst::ICMP_EQ, IdPhi, IdConst(ExitList[I].Id));
      VPBasicBlock *False;
      // The last block has two exits as targets, so the PHIs of the default exit are renamed here
      // as well.
      if (I + 1 == N) {
        False = ExitList[0].Exit;
        updateBlocksPhiNode(False, ExitingFor[False], Cur);
      } else {
        False = createBlock(Plan, "cascaded.if.block");
      }
      VPBasicBlock *Target = ExitList[I].Exit;
      Cur->setTerminator(Target, False, Cmp);
      // If the PHIs were moved into the loop, nothing is left to rename in the exit block.
      if (startsWithPhi(Target))
        updateBlocksPhiNode(Target, ExitingFor[Target], Cur);
      Dispatch.push_back(Cur);
      Cur = False;
    }
  } else if (!LatchExit && !UniqueExits.empty()) {
    // An unconditional back edge becomes conditional here, with true leading to the header as the
    // entries of `Take` expect.
    if (VPBasicBlock *S = NewLatch->getSingleSuccessor())
      setBranch(NewLatch, S, UniqueExits.front(), Take);
    else
      setBranch(NewLatch, UniqueExits.front(), nullptr, nullptr);
  }

  // Each dispatch block joins the deeper loop of its targets; the blocks
  // made last are placed first, so that a target is placed before.
  for (VPBasicBlock *D : reverse(Dispatch)) {
    D->insertAfter(NewLatch);
    VPLoop *L0 = LI->getLoopFor(D->getSuccessor(0));
    VPLoop *L1 = LI->getLoopFor(D->getSuccessor(1));
    VPLoop *Join = L0;
    // When one target lies in no loop, the other decides; when both do, the block joins none.
    if (!L0 || (L1 && L1->getLoopDepth() > L0->getLoopDepth()))
      Join = L1;
    if (Join)
      Join->addBasicBlockToLoop(D, *LI);
  }

  // The repair below asks for dominance in the new control flow, so the trees are rebuilt before
  // it and not after.
  Plan.computeDT();
  Plan.computePDT();
  preserveSSAAfterLoopTransformations(L, &Plan, *Plan.getDT());
}

// Restores SSA form after paths into the latch were added that bypass parts of the body. A value
// from a block that no longer dominates the latch gets a PHI there, and its users past the latch
// read that PHI. `DT` must describe the current control flow.
void llvm::vpo::preserveSSAAfterLoopTransformations(VPLoop *L, VPlan *Plan,
                                                    VPDominatorTree &DT) {
  VPBasicBlock *Latch = L->getLoopLatch();
  if (!Latch)
    return;
  VPBasicBlock *Header = L->getHeader();
  // In an early-exit loop the lanes that left keep the induction's value.
  VPValue *RepFor = nullptr;
  VPPHINode *IndPhi = nullptr;
  if (auto *PV = dyn_cast<VPlanVector>(Plan); PV && PV->isEarlyExitLoop())
    if ((IndPhi = findInductionPHI(L)))
      RepFor = IndPhi->getIncomingValue(Latch);
  // Each predecessor once: a PHI names a block once however often it branches.
  SmallVector<VPBasicBlock *, 4> Preds;
  SmallPtrSet<VPBasicBlock *, 8> SeenPreds;
  for (VPBasicBlock *P : Latch->getPredecessors())
    if (SeenPreds.insert(P).second)
      Preds.push_back(P);
  SmallVector<VPBasicBlock *, 16> Blocks(L->blocks());
  for (VPBasicBlock *B : Blocks) {
    // Values from blocks that dominate the latch are available on every path into it.
    if (DT.dominates(B, Latch))
      continue;
    for (VPInstruction &I : *B) {
      SmallVector<VPUser *, 4> Users;
      SmallPtrSet<VPUser *, 4> Seen;
      for (VPUser *U : I.users()) {
        // Collects the users reached through the latch: external uses, instructions outside the
        // loop, and header PHIs, which read the value over the back edge. Other users inside the
        // loop keep the original value.
        bool Take = isa<VPExternalUse>(U) || isa<VPLiveOutValue>(U);
        if (auto *UI = dyn_cast<VPInstruction>(U); UI && UI->getParent())
          Take = !L->contains(UI->getParent()) ||
                 (isa<VPPHINode>(UI) && UI->getParent() == Header);
        if (Take && Seen.insert(U).second)
          Users.push_back(U);
      }
      if (Users.empty())
        continue;
      // For the advanced induction value, a path that skipped the step supplies the header PHI, so
      // the induction holds its current value instead of becoming undefined.
      VPValue *Rep = RepFor == &I ? static_cast<VPValue *>(IndPhi) : nullptr;
      VPBuilder Builder(Latch, Latch->begin());
      std::string Name = I.getOrigName().str();
      Name += ".ssa.phi";
      VPPHINode *Phi = Builder.createPhiInstruction(I.getType(), Name);
      bool BHasNode = DT.getNode(B) != nullptr;
      for (VPBasicBlock *P : Preds) {
        // If the value is defined in `B`, a predecessor that is `B` or is dominated by it passes
        // the value on; a path that goes around `B` passes the replacement or undef. An
        // unreachable predecessor has no tree node and is never taken, so the value itself serves
        // there. `P == B` is tested separately because `B` may have no node either.
        bool Defined = P == B || !DT.getNode(P) || (BHasNode && DT.dominates(B, P));
        Phi->addIncoming(Defined ? static_cast<VPValue *>(&I)
                         : Rep   ? Rep
                                 : getUndef(*Plan, I.getType()),
                         P);
      }
      // The users were gathered before the PHI was made, so the PHI's own entries still name the
      // original value.
      for (VPUser *U : Users)
        U->replaceUsesOfWith(&I, Phi);
    }
  }
}
