//===- HIRSCCFormation.cpp - Phi cycles that carry one scalar -------------===//

#include "HIRSCCFormation.h"

#include "HIRRegionIdentification.h"
#include "IRRegion.h"
#include "ScopedScalarEvolution.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::loopopt;

// Finds, region by region, the cycles of instructions that carry one scalar round a loop and that
// are not plain linear recurrences. `runImpl` visits loop headers in dominator tree order,
// `findSCC` runs Tarjan's search along users from each candidate phi, and `formSCC` picks a root,
// trims the cycle and validates it before `recordSCC` appends it. `CurRegion`, `CurLoop` and
// `VisitedNodes` are maintained during that run, and the helpers that read them depend on it.
// Afterwards `RegionIndices` maps each region to its slice of the one shared list, `RegionSCCs`.
AnalysisKey HIRSCCFormationAnalysis::Key;

namespace {

const SCEVAddRecExpr *getAffineAddRec(const SCEV *S) {
  const auto *Rec = dyn_cast<SCEVAddRecExpr>(S);
  return Rec && Rec->getNumOperands() == 2 ? Rec : nullptr;
}

bool isHeaderPhiOfItsLoop(const LoopInfo &LI, const Instruction *I) {
  if (!isa<PHINode>(I))
    return false;
  const Loop *L = LI.getLoopFor(I->getParent());
  return L && L->getHeader() == I->getParent();
}

/// The users of `I`, with each user that carries the live-out marker
/// replaced by its own users.
void collectUsersThroughLiveOutCopies(const Instruction *I,
                                      SmallVectorImpl<const Instruction *> &Users) {
  SmallVector<const Instruction *, 8> Worklist{I};
  SmallPtrSet<const Instruction *, 8> Seen;
  while (!Worklist.empty()) {
    const Instruction *X = Worklist.pop_back_val();
    if (!Seen.insert(X).second)
      continue;
    for (const User *U : X->users()) {
      const auto *UI = dyn_cast<Instruction>(U);
      if (!UI)
        continue;
      if (getHIRMetadata(UI, HIRLiveKind::LiveOut))
        Worklist.push_back(UI);
      else
        Users.push_back(UI);
    }
  }
}

} // namespace

HIRSCCFormation::HIRSCCFormation(LoopInfo &LI, DominatorTree &DT, HIRRegionIdentification &RI)
    : LI(LI), DT(DT), RI(RI), SE(RI.getScopedSE()) {
  RegionIndices.assign(RI.getNumRegions(), {NO_SCC, NO_SCC});
  runImpl();
}

bool HIRSCCFormation::invalidate(Function &F, const PreservedAnalyses &PA,
                                 FunctionAnalysisManager::Invalidator &Inv) {
  auto Checker = PA.getChecker<HIRSCCFormationAnalysis>();
  // The result keeps references to the loop info, the dominator tree and the region result, so it
  // goes stale with any of them even when it is itself marked preserved.
  return !(Checker.preserved() || Checker.preservedSet<AllAnalysesOn<Function>>()) ||
         Inv.invalidate<HIRRegionIdentificationAnalysis>(F, PA) ||
         Inv.invalidate<LoopAnalysis>(F, PA) || Inv.invalidate<DominatorTreeAnalysis>(F, PA);
}

HIRSCCFormation::iterator HIRSCCFormation::begin(const IRRegion *R) {
  const int32_t First = RegionIndices[R - RI.begin()].first;
  return First == NO_SCC ? RegionSCCs.end() : RegionSCCs.begin() + First;
}

// `second` holds where the next region with cycles begins. If three regions have 2, 0 and 1
// cycles, the pairs are (0, 2), (none, none) and (2, none): the first spans 0 to 2, the second is
// empty because both its ends fall back to the list's end, and the third runs from 2 to that end.
HIRSCCFormation::iterator HIRSCCFormation::end(const IRRegion *R) {
  const unsigned Index = R - RI.begin();
  if (Index + 1 == RegionIndices.size())
    return RegionSCCs.end();
  const int32_t Next = RegionIndices[Index].second;
  return Next == NO_SCC ? RegionSCCs.end() : RegionSCCs.begin() + Next;
}

HIRSCCFormation::const_iterator HIRSCCFormation::begin(const IRRegion *R) const {
  return const_cast<HIRSCCFormation *>(this)->begin(R);
}

HIRSCCFormation::const_iterator HIRSCCFormation::end(const IRRegion *R) const {
  return const_cast<HIRSCCFormation *>(this)->end(R);
}

bool HIRSCCFormation::isRegionLiveOut(const IRRegion *R, const Instruction *I) {
  const bool NoBlocks = R->getBBlocks().empty();
  for (const User *U : I->users()) {
    const auto *UI = dyn_cast<Instruction>(U);
    if (!UI)
      continue;
    if (NoBlocks || !R->containsBBlock(UI->getParent()))
      return true;
  }
  return false;
}

bool HIRSCCFormation::isConsideredLinear(const Instruction *I) const {
  if (!SE.isSCEVable(I->getType()))
    return false;
  const SCEVAddRecExpr *Rec = getAffineAddRec(SE.getSCEV(const_cast<Instruction *>(I)));
  if (!Rec)
    return false;
  if (const auto *Phi = dyn_cast<PHINode>(I))
    if (Phi->getType()->isPointerTy() && RI.isHeaderPhi(Phi) && hasUnconventionalAccess(Phi, Rec))
      return false;
  return true;
}

// True unless the pointer's step is known to be a whole number of elements. For 8-byte elements a
// step of 16 or -16 leaves no remainder and gives false, while 12 leaves 4 and gives true. An
// unknown or unsized element type, a zero step and a step with no constant factor also give true.
bool HIRSCCFormation::hasUnconventionalAccess(const PHINode *Phi,
                                              const SCEVAddRecExpr *AddRec) const {
  const SCEV *Step = AddRec->getOperand(1);
  const SCEVConstant *ConstStep = dyn_cast<SCEVConstant>(Step);
  // Scalar evolution puts a product's constant factor first, so a step of 8 * n is judged by the
  // 8, which holds whatever n is.
  if (!ConstStep)
    if (const auto *Mul = dyn_cast<SCEVMulExpr>(Step))
      ConstStep = dyn_cast<SCEVConstant>(Mul->getOperand(0));
  Type *ElemTy = RI.findPhiElementType(Phi);
  if (!ElemTy || !ElemTy->isSized() || !ConstStep || ConstStep->getAPInt().isZero())
    return true;
  const uint64_t Size =
      Phi->getModule()->getDataLayout().getTypeAllocSize(ElemTy).getKnownMinValue();
  if (Size == 1)
    return false;
  // Must come before the remainder below, which would otherwise divide by zero.
  if (Size == 0)
    return true;
  return !ConstStep->getAPInt().srem(APInt(ConstStep->getAPInt().getBitWidth(), Size, false))
              .isZero();
}

bool HIRSCCFormation::isCandidateRootNode(const PHINode *Phi) const {
  if (VisitedNodes.count(Phi))
    return false;
  if (!SE.isSCEVable(Phi->getType()))
    return true;
  const SCEVAddRecExpr *Rec = getAffineAddRec(SE.getSCEV(const_cast<PHINode *>(Phi)));
  if (!Rec)
    return true;
  return Phi->getType()->isPointerTy() && hasUnconventionalAccess(Phi, Rec);
}

bool HIRSCCFormation::isCandidateNode(const Instruction *I, const Type *Ty) const {
  if (!CurLoop->contains(I->getParent()))
    return false;
  if (I->isTerminator())
    return false;
  switch (I->getOpcode()) {
  case Instruction::FNeg:
  case Instruction::Alloca:
  case Instruction::Load:
  case Instruction::Store:
  case Instruction::AtomicCmpXchg:
  case Instruction::AtomicRMW:
  case Instruction::CleanupPad:
  case Instruction::CatchPad:
  case Instruction::VAArg:
  case Instruction::ExtractValue:
  case Instruction::LandingPad:
  case Instruction::Freeze:
    return false;
  default:
    break;
  }
  // A call qualifies only as an intrinsic without side effects that returns the type of the value
  // it was reached from. The decision is made here, so calls do not go through the linearity test
  // below.
  if (const auto *Call = dyn_cast<CallInst>(I)) {
    const Function *Callee = Call->getCalledFunction();
    return Callee && Callee->isIntrinsic() &&
           Callee->getFunctionType() == Call->getFunctionType() && Call->getType() == Ty &&
           !Call->mayHaveSideEffects();
  }
  if (isConsideredLinear(I))
    return false;
  const auto *Phi = dyn_cast<PHINode>(I);
  if (!Phi)
    return true;
  if (!RI.isHeaderPhi(Phi))
    return !hasEarlyExitPredecessor(Phi);
  // A header phi is refused only when both hold: it is found live out of its loop, and it takes
  // its value from a phi of its own block.
  return !(isLoopLiveOut(Phi) && dependsOnSameBasicBlockPhi(Phi));
}

// Looks for an incoming edge that leaves another loop from a block other than its latch. If an
// inner loop has latch B but also exits from A, a phi after it with A as a predecessor gives true,
// and one reached from B alone gives false.
bool HIRSCCFormation::hasEarlyExitPredecessor(const PHINode *Phi) const {
  if (CurLoop->isInnermost())
    return false;
  const Loop *PhiLoop = LI.getLoopFor(Phi->getParent());
  for (const BasicBlock *Pred : Phi->blocks()) {
    const Loop *PredLoop = LI.getLoopFor(Pred);
    if (PredLoop && PredLoop != PhiLoop && PredLoop->getLoopLatch() != Pred)
      return true;
  }
  return false;
}

bool HIRSCCFormation::isLoopLiveOut(const Instruction *I) const {
  const Loop *L = LI.getLoopFor(I->getParent());
  const Instruction *Cur = I;
  SmallPtrSet<const Instruction *, 4> Followed;
  bool Restart = true;
  while (Restart) {
    Restart = false;
    for (const User *U : Cur->users()) {
      const auto *UI = dyn_cast<Instruction>(U);
      if (!UI)
        continue;
      if (getHIRMetadata(UI, HIRLiveKind::LiveOut)) {
        // Meeting a marked copy again means the copies form a cycle, and following it once more
        // would never end.
        if (!Followed.insert(UI).second)
          return false;
        Cur = UI;
        Restart = true;
        break;
      }
      if (!L || !L->contains(UI->getParent()))
        return true;
    }
  }
  return false;
}

bool HIRSCCFormation::dependsOnSameBasicBlockPhi(const PHINode *Phi) const {
  if (isConsideredLinear(Phi))
    return false;
  const BasicBlock *BB = Phi->getParent();
  const bool SCEVable = SE.isSCEVable(Phi->getType());
  for (const Value *V : Phi->incoming_values()) {
    const auto *I = dyn_cast<Instruction>(V);
    if (!I)
      continue;
    if (isa<PHINode>(I) && I->getParent() == BB)
      return true;
    if (!SCEVable || !SE.isSCEVable(I->getType()))
      continue;
    // BasicBlockPhiFinder: an unknown of another phi of the same block.
    if (SCEVExprContains(SE.getSCEV(const_cast<Instruction *>(I)), [&](const SCEV *S) {
          const auto *Unknown = dyn_cast<SCEVUnknown>(S);
          if (!Unknown)
            return false;
          const auto *Other = dyn_cast<PHINode>(Unknown->getValue());
          return Other && Other != Phi && Other->getParent() == BB;
        }))
      return true;
  }
  return false;
}

void HIRSCCFormation::runImpl() {
  unsigned Index = 0;
  for (IRRegion &R : RI) {
    CurRegionIndex = Index++;
    if (R.isLoopMaterializationCandidate())
      continue;
    // The scope must be set before any expression of this region is asked for, because linearity
    // is judged through the scoped analysis.
    SE.setScopeOfRegion(R.getOutermostLoops());
    VisitedNodes.clear();
    ForgetList.clear();
    CurRegion = &R;
    IsFirstSCCOfRegion = true;
    ArrayRef<const BasicBlock *> NonLoop = R.getNonLoopBBlocks();
    // A block's immediate dominator lies in every region that holds the
    // block (regions have one entry), so the walk skips the subtrees of
    // blocks outside the region: otherwise each region of a long chain
    // would walk all the code after it.
    DomTreeNode *EntryNode = DT.getNode(R.getEntryBBlock());
    for (auto It = df_begin(EntryNode), End = df_end(EntryNode); It != End;) {
      BasicBlock *BB = (*It)->getBlock();
      if (!R.containsBBlock(BB)) {
        // `skipChildren` already moves the iterator on to the next node, so a further increment
        // would lose one.
        It.skipChildren();
        continue;
      }
      ++It;
      const Loop *L = LI.getLoopFor(BB);
      if (!L || L->getHeader() != BB || llvm::is_contained(NonLoop, BB))
        continue;
      CurLoop = L;
      // An outer header dominates the headers of its inner loops and so is visited first. Cycles
      // rejected while an earlier loop was current become unvisited again here, which lets the
      // phis of an inner loop start a fresh search confined to that loop.
      for (Instruction *I : ForgetList)
        VisitedNodes.erase(I);
      ForgetList.clear();
      for (PHINode &Phi : BB->phis())
        if (isCandidateRootNode(&Phi))
          findSCC(&Phi);
    }
  }
  CurLoop = nullptr;
  CurRegion = nullptr;
  VisitedNodes.clear();
  ForgetList.clear();
}

// `VisitedNodes` encodes three states: absent is unseen, a nonzero number is still on `NodeStack`,
// and 0 is finished. Say phi x, numbered 1, is used by a, numbered 2, which x uses in turn. The
// low link of a drops to 1, so a closes nothing and passes 1 up; x then matches its own number and
// both are popped as one cycle.
void HIRSCCFormation::findSCC(Instruction *Start) {
  // Tarjan's search with an explicit stack of frames, so that long cycles do
  // not need a deep call stack.
  struct Frame {
    Instruction *I;
    Value::user_iterator Next;
    unsigned LowLink;
  };
  SmallVector<Frame, 32> Frames;
  auto Visit = [&](Instruction *I) {
    const unsigned Index = NextIndex++;
    VisitedNodes[I] = Index;
    NodeStack.push_back(I);
    Frames.push_back({I, I->user_begin(), Index});
  };
  Visit(Start);
  while (!Frames.empty()) {
    Frame &Top = Frames.back();
    if (Top.Next != Top.I->user_end()) {
      auto *U = dyn_cast<Instruction>(*Top.Next);
      ++Top.Next;
      if (!U || !isCandidateNode(U, Top.I->getType()))
        continue;
      auto It = VisitedNodes.find(U);
      if (It == VisitedNodes.end()) {
        // Visiting grows `Frames` and may move its storage, so `Top` must not be touched after
        // this call.
        Visit(U);
        continue;
      }
      // A finished node belongs to a component already closed and must not lower the link.
      if (It->second != 0)
        Top.LowLink = std::min(Top.LowLink, It->second);
      continue;
    }
    Instruction *I = Top.I;
    const unsigned LowLink = Top.LowLink;
    Frames.pop_back();
    if (LowLink == VisitedNodes[I])
      formSCC(I);
    if (!Frames.empty())
      Frames.back().LowLink = std::min(Frames.back().LowLink, LowLink);
  }
}

void HIRSCCFormation::formSCC(Instruction *I) {
  // A node alone on top of the stack is only marked finished, so even a phi that uses itself
  // directly is not recorded as a cycle.
  if (NodeStack.back() == I) {
    NodeStack.pop_back();
    VisitedNodes[I] = 0;
    return;
  }
  SCC C(I);
  Instruction *Popped;
  do {
    Popped = NodeStack.pop_back_val();
    C.Nodes.push_back(Popped);
    updateRoot(C, Popped);
    VisitedNodes[Popped] = 0;
  } while (Popped != I);

  // Taken before trimming, because a rejected cycle has to release every node the search marked
  // and not just those kept.
  NodeTy AllMembers = C.Nodes;
  removeIntermediateNodes(C);
  resetUnsafeSubstitutableRoot(C);
  if (isValidSCC(C)) {
    recordSCC(std::move(C));
    return;
  }
  if (!CurLoop->isInnermost())
    ForgetList.append(AllMembers.begin(), AllMembers.end());
}

void HIRSCCFormation::recordSCC(SCC &&C) {
  const int32_t Position = RegionSCCs.size();
  RegionSCCs.push_back(std::move(C));
  if (!IsFirstSCCOfRegion)
    return;
  IsFirstSCCOfRegion = false;
  RegionIndices[CurRegionIndex].first = Position;
  // Closes the range of the last region that had cycles, passing over regions in between that had
  // none.
  if (LastSCCRegionIndex >= 0)
    RegionIndices[LastSCCRegionIndex].second = Position;
  LastSCCRegionIndex = CurRegionIndex;
}

// The first phi replaces a root that is not a phi. After that only a header phi whose loop
// contains the root's loop takes over, so between an inner and an outer header phi the outer one
// wins in whichever order they are popped.
void HIRSCCFormation::updateRoot(SCC &C, Instruction *I) const {
  if (!isa<PHINode>(I))
    return;
  if (isa<PHINode>(C.Root)) {
    if (!isHeaderPhiOfItsLoop(LI, I))
      return;
    const Loop *NewLoop = LI.getLoopFor(I->getParent());
    const Loop *RootLoop = LI.getLoopFor(C.Root->getParent());
    if (!RootLoop || !NewLoop->contains(RootLoop))
      return;
  }
  C.Root = I;
  C.SubstitutableRoot = I;
}

// Keeps the phis and, of the rest, the nodes of the root's type that feed a member phi directly.
// With x = phi [0], [b], a = x * x and b = a ^ 1, a is dropped and b stays. If scalar evolution
// can handle the type, a also stays when an instruction in the region but outside the cycle uses
// it.
void HIRSCCFormation::removeIntermediateNodes(SCC &C) const {
  Type *T = C.Root->getType();
  const bool SCEVable = SE.isSCEVable(T);
  SmallPtrSet<const Instruction *, 16> Members(C.Nodes.begin(), C.Nodes.end());
  auto isPhiMember = [&](const User *U) {
    const auto *UI = dyn_cast<Instruction>(U);
    return UI && isa<PHINode>(UI) && Members.contains(UI);
  };
  auto keep = [&](const Instruction *I) {
    if (isa<PHINode>(I))
      return true;
    if (I->getType() != T || getHIRMetadata(I, HIRLiveKind::LiveOut))
      return false;
    for (const User *U : I->users()) {
      if (isPhiMember(U))
        return true;
      if (!SCEVable)
        continue;
      const auto *UI = dyn_cast<Instruction>(U);
      if (UI && !Members.contains(UI) && CurRegion->containsBBlock(UI->getParent()))
        return true;
    }
    return false;
  };
  NodeTy Kept;
  for (Instruction *I : C.Nodes)
    if (keep(I))
      Kept.push_back(I);
  C.Nodes = std::move(Kept);
}

// Clears the substitutable root when a kept member of the same integer type has a different signed
// or unsigned range, since the root's range would not describe that member. A root in [0, 256)
// beside a member in [0, 512) is cleared. A root with a full range passes that comparison whatever
// the members have, because it promises nothing.
void HIRSCCFormation::resetUnsafeSubstitutableRoot(SCC &C) const {
  Instruction *Root = C.SubstitutableRoot;
  if (!Root || !Root->getType()->isIntegerTy())
    return;
  ScalarEvolution &Stock = SE.getUnscopedSE();
  auto differs = [&](bool Signed) {
    auto range = [&](Instruction *I) {
      const SCEV *S = SE.getSCEV(I);
      return Signed ? Stock.getSignedRange(S) : Stock.getUnsignedRange(S);
    };
    const ConstantRange RootRange = range(Root);
    if (RootRange.isFullSet())
      return false;
    for (Instruction *I : C.Nodes)
      if (I != Root && I->getType() == Root->getType() && range(I) != RootRange)
        return true;
    return false;
  };
  if (differs(/*Signed=*/false) || differs(/*Signed=*/true))
    C.SubstitutableRoot = nullptr;
}

bool HIRSCCFormation::isValidSCC(const SCC &C) const {
  Instruction *Root = C.Root;
  if (Root->getType()->isIntegerTy()) {
    const auto *Rec = dyn_cast<SCEVAddRecExpr>(SE.getSCEV(Root));
    // A recurrence of higher order, such as {0,+,1,+,1}, is refused here, while a root with no
    // recurrence at all goes on to the other checks.
    if (Rec && !Rec->isAffine())
      return false;
  }
  SmallPtrSet<const Instruction *, 16> Members(C.Nodes.begin(), C.Nodes.end());
  DenseMap<const BasicBlock *, unsigned> MembersPerBlock;
  for (const Instruction *I : C.Nodes)
    ++MembersPerBlock[I->getParent()];
  SmallPtrSet<const BasicBlock *, 8> PhiBlocks;
  for (const Instruction *I : C.Nodes) {
    // With two members there is no third one that could lie between a value and its use, so the
    // walk is needed only from three.
    if (C.Nodes.size() >= 3 && hasLiveRangeOverlap(I, C, Members, MembersPerBlock))
      return false;
    const auto *Phi = dyn_cast<PHINode>(I);
    if (!Phi)
      continue;
    // Two member phis in one block would mean two values of the scalar live at the same point.
    if (Phi->getType() != Root->getType() || !PhiBlocks.insert(Phi->getParent()).second)
      return false;
    if (!RI.isHeaderPhi(Phi))
      continue;
    const Loop *L = LI.getLoopFor(Phi->getParent());
    SmallVector<const Instruction *, 8> Users;
    // Looking through the copies catches a member that uses the phi outside its loop by way of a
    // live-out copy.
    collectUsersThroughLiveOutCopies(Phi, Users);
    for (const Instruction *U : Users)
      if (Members.contains(U) && !L->contains(U->getParent()))
        return false;
  }
  unsigned LiveOutMembers = 0;
  // The increment runs only for members that are live out, so the second such member rejects the
  // cycle.
  for (const Instruction *I : C.Nodes)
    if (isRegionLiveOut(CurRegion, I) && ++LiveOutMembers > 1)
      return false;
  // In a loop that has inner loops, a pair such as x = phi [1], [m] and m = x * 3 is refused when
  // neither is found live out of its loop.
  if (!CurLoop->isInnermost() && C.Nodes.size() == 2) {
    const Instruction *Other = C.Nodes[0] == Root ? C.Nodes[1] : C.Nodes[0];
    const bool ScaledByConstant =
        (Other->getOpcode() == Instruction::Mul || Other->getOpcode() == Instruction::Shl) &&
        (isa<ConstantInt>(Other->getOperand(0)) || isa<ConstantInt>(Other->getOperand(1)));
    if (ScaledByConstant && !isLoopLiveOut(Other) && !isLoopLiveOut(Root))
      return false;
  }
  return true;
}

// An edge is invalid when a value passes from a loop into one nested inside it without entering
// through a header phi. An innermost `CurLoop` has no such nesting.
bool HIRSCCFormation::isInvalidSCCEdge(const Instruction *I, const Instruction *U) const {
  if (CurLoop->isInnermost())
    return false;
  const Loop *IL = LI.getLoopFor(I->getParent());
  const Loop *UL = LI.getLoopFor(U->getParent());
  if (IL == UL || isHeaderPhiOfItsLoop(LI, U))
    return false;
  return IL && UL && IL->contains(UL);
}

// Looks for another member computed between `I` and a member that uses it. If x is used by b, and
// member a is computed in between, x and a are needed at the same time and one variable cannot
// hold both.
bool HIRSCCFormation::hasLiveRangeOverlap(
    const Instruction *I, const SCC &C, const SmallPtrSetImpl<const Instruction *> &Members,
    const DenseMap<const BasicBlock *, unsigned> &MembersPerBlock) const {
  (void)C;
  SmallPtrSet<const BasicBlock *, 8> VisitedBBs;
  for (const User *User : I->users()) {
    const auto *U = dyn_cast<Instruction>(User);
    if (!U || !Members.contains(U))
      continue;
    if (isInvalidSCCEdge(I, U))
      return true;
    if (const auto *Phi = dyn_cast<PHINode>(U)) {
      // The phi's block dominates that of `I`, so the value arrives by a back edge, which the
      // backward walk does not cross.
      if (DT.dominates(Phi->getParent(), I->getParent()))
        continue;
      for (unsigned N = 0, E = Phi->getNumIncomingValues(); N != E; ++N)
        if (Phi->getIncomingValue(N) == I &&
            foundIntermediateSCCNode(I, U, Phi->getIncomingBlock(N), /*StopAtU=*/false, Members,
                                     MembersPerBlock, VisitedBBs))
          return true;
      continue;
    }
    if (foundIntermediateSCCNode(I, U, U->getParent(), /*StopAtU=*/true, Members,
                                 MembersPerBlock, VisitedBBs))
      return true;
  }
  return false;
}

// Walks backwards from the use towards `I` and returns true at the first other member it meets.
// `I` dominates the starting point, so the paths end at its block, and skipping back edges keeps
// the walk from going round a loop.
bool HIRSCCFormation::foundIntermediateSCCNode(
    const Instruction *I, const Instruction *U, const BasicBlock *StartBB, bool StopAtU,
    const SmallPtrSetImpl<const Instruction *> &Members,
    const DenseMap<const BasicBlock *, unsigned> &MembersPerBlock,
    SmallPtrSetImpl<const BasicBlock *> &VisitedBBs) const {
  const BasicBlock *IBB = I->getParent();
  // (block, whether the walk stops at U in it)
  SmallVector<std::pair<const BasicBlock *, bool>, 16> Worklist{{StartBB, StopAtU}};
  while (!Worklist.empty()) {
    auto [BB, StopsAtU] = Worklist.pop_back_val();
    if (VisitedBBs.contains(BB))
      continue;
    if (BB != IBB && !StopsAtU) {
      auto Count = MembersPerBlock.find(BB);
      unsigned Others = Count == MembersPerBlock.end() ? 0 : Count->second;
      // `U` is counted among its block's members but is not an intermediate one: a count of 1
      // becomes 0 and the walk goes on, while 2 leaves 1 and reports an overlap.
      if (U->getParent() == BB)
        --Others;
      if (Others)
        return true;
      VisitedBBs.insert(BB);
    } else {
      // Only part of the block lies between I and U.
      BasicBlock::const_iterator From = BB == IBB ? std::next(I->getIterator()) : BB->begin();
      BasicBlock::const_iterator To = StopsAtU ? U->getIterator() : BB->end();
      for (auto It = From; It != To && It != BB->end(); ++It)
        if (&*It != U && &*It != I && Members.contains(&*It))
          return true;
    }
    if (BB == IBB)
      continue;
    for (const BasicBlock *Pred : predecessors(BB))
      if (!DT.dominates(BB, Pred))
        Worklist.push_back({Pred, false});
  }
  return false;
}

void HIRSCCFormation::print(raw_ostream &OS) const {
  unsigned Number = 0;
  for (const IRRegion &R : RI) {
    OS << "Region " << ++Number << '\n';
    unsigned SCCNumber = 0;
    for (auto It = begin(&R), E = end(&R); It != E; ++It) {
      OS << "  SCC " << ++SCCNumber << ": root ";
      It->Root->printAsOperand(OS, false);
      OS << ", substitutable root ";
      // Null here means that differing ranges cleared it; the cycle itself still passed
      // validation.
      if (It->SubstitutableRoot)
        It->SubstitutableRoot->printAsOperand(OS, false);
      else
        OS << "null";
      OS << ", members:";
      for (const Instruction *I : It->Nodes) {
        OS << ' ';
        I->printAsOperand(OS, false);
      }
      OS << '\n';
    }
  }
}

HIRSCCFormation HIRSCCFormationAnalysis::run(Function &F, FunctionAnalysisManager &FAM) {
  auto &LI = FAM.getResult<LoopAnalysis>(F);
  auto &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  // The search changes the scope of the scalar evolution this result owns and leaves it at the
  // last region searched, so a later user has to set the scope it needs.
  auto &RI = FAM.getResult<HIRRegionIdentificationAnalysis>(F);
  return HIRSCCFormation(LI, DT, RI);
}

PreservedAnalyses HIRSCCFormationPrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  OS << "HIR SCCs of " << F.getName() << ":\n";
  FAM.getResult<HIRSCCFormationAnalysis>(F).print(OS);
  return PreservedAnalyses::all();
}
