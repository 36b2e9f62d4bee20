//===- HIRLoopFormation.cpp - Third construction phase of HIR -------------===//

#include "framework/HIRLoopFormation.h"

#include "HLNodeUtils.h"
#include "framework/HIRCleanup.h"
#include "framework/HIRCreation.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/IRRegion.h"
#include "framework/ScopedScalarEvolution.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <algorithm>

using namespace llvm;
using namespace llvm::loopopt;

// Turns the label form of loops into `HLLoop` nodes. For each required header label it finds the
// bottom test through the latch, moves the nodes between them under a new loop, and sets the IV
// type, no-wrap flag and profile. A loop with a known count loses its label and bottom test, which
// are stored so that the loop can be turned back into an unknown one until they are destroyed. An
// enclosing `HLIf` that guards the loop may then become its zero-trip test, taking neighbouring
// nodes along as preheader and postexit.
HIRLoopFormation::HIRLoopFormation(DominatorTree &DT, LoopInfo &LI, ScopedScalarEvolution &SE,
                                   HIRRegionIdentification &RI, HIRCreation &HIRC,
                                   HIRCleanup &Cleanup, HLNodeUtils &HNU)
    : DT(DT), LI(LI), SE(SE), RI(RI), HIRC(HIRC), Cleanup(Cleanup), HNU(HNU) {}

// The vector stays sorted by loop address, so look-up and insertion share one binary search. An
// existing entry is returned unchanged even when `Insert` is set, and a fresh insertion returns
// null, not `Lp`.
HLLoop *HIRLoopFormation::findOrInsertHLLoopImpl(const Loop *L, HLLoop *Lp, bool Insert) {
  auto It = std::lower_bound(
      LoopToHLLoop.begin(), LoopToHLLoop.end(), L,
      [](const std::pair<const Loop *, HLLoop *> &E, const Loop *K) { return E.first < K; });
  if (It != LoopToHLLoop.end() && It->first == L)
    return It->second;
  if (Insert)
    LoopToHLLoop.insert(It, {L, Lp});
  return nullptr;
}

void HIRLoopFormation::run() {
  F = &HNU.getFunction();
  formLoops();
}

bool HIRLoopFormation::isTargeted(const HLLabel *Label) const {
  return any_of(HIRC.getGotos(),
                [&](const HLGoto *G) { return G->getTargetLabel() == Label && G->isAttached(); });
}

void HIRLoopFormation::formLoops() {
  // A copy: forming a loop can erase a required label.
  SmallVector<HLLabel *, 16> Headers(Cleanup.getRequiredLabels().begin(),
                                     Cleanup.getRequiredLabels().end());
  if (Headers.empty() || LI.empty())
    return;
  // SSA deconstruction told the stock analysis of every change it made, and
  // nothing changes the IR between regions: its counts are kept (forgetting
  // them per region makes functions of many loops quadratic, and once per
  // build recomputes every count region identification already asked).
  const HLRegion *PrevRegion = nullptr;
  bool Rescoped = false;
  for (HLLabel *Label : Headers) {
    BasicBlock *BB = Label->getSrcBBlock();
    const Loop *L = BB ? LI.getLoopFor(BB) : nullptr;
    if (!L || L->getHeader() != BB)
      continue;
    CurRegion = Label->getParentRegion();
    if (!CurRegion)
      continue;
    // The scope is switched only when the region changes, so consecutive labels of one region
    // share it.
    if (CurRegion != PrevRegion) {
      if (Rescoped)
        SE.setScopeOfRegion(CurRegion->getIRRegion().getOutermostLoops());
      else
        SE.setScopeOfMarkedIR(CurRegion->getIRRegion().getOutermostLoops());
      Rescoped = true;
      PrevRegion = CurRegion;
    }

    HLNode *Hook = L->getLoopLatch() ? Cleanup.findHIRHook(L->getLoopLatch()) : nullptr;
    if (!Hook || !Hook->isAttached()) {
      // The latch was unreachable: no loop. A label some other goto still
      // reaches stays.
      if (!isTargeted(Label)) {
        Cleanup.getRequiredLabels().erase(Label);
        HNU.erase(Label);
      }
      continue;
    }
    // The hook may be a node ahead of the bottom test, so its later siblings are searched for the
    // first `HLIf`.
    HLIf *BottomTest = dyn_cast<HLIf>(Hook);
    for (HLNode *N = Hook; N && !BottomTest; N = N->getNextNode())
      BottomTest = dyn_cast<HLIf>(N);
    // The body is the range between the label and the bottom test; a bottom
    // test placed elsewhere leaves the loop in its label form.
    bool BottomTestFollows = false;
    for (HLNode *N = Label; N && BottomTest && !BottomTestFollows; N = N->getNextNode())
      BottomTestFollows = N == BottomTest;
    if (!BottomTestFollows)
      continue;

    HLLoop *Lp = HNU.createHLLoop(L);
    HNU.insertBefore(Label, Lp);
    Lp->setBranchDebugLoc(BottomTest->getDebugLoc());
    if (BottomTest->getNumPredicates())
      Lp->setCmpTestDebugLoc(BottomTest->pred_begin()->getDebugLoc());
    // The loop's first weight must count the back edge. If the then branch jumps to the header
    // label the weights already fit; otherwise they are swapped, so 1 and 99 become 99 and 1.
    // Three operands are the name and two weights.
    if (MDNode *Prof = BottomTest->getProfileData()) {
      auto *First = dyn_cast_or_null<HLGoto>(BottomTest->getFirstThenChild());
      if (First && First->getTargetLabel() == Label)
        Lp->setProfileData(Prof);
      else if (Prof->getNumOperands() >= 3)
        Lp->setProfileData(HNU.swapProfMetadata(F->getContext(), Prof));
    }

    SE.setCurrentLoop(L);
    const SCEV *BTC = SE.getBackedgeTakenCount(L);
    SE.setCurrentLoop(nullptr);
    const bool Unknown = isa<SCEVCouldNotCompute>(BTC);

    // An unknown loop keeps its label and bottom test as first and last child, since they still
    // carry its control flow. A known loop takes only what lies strictly between them, which
    // leaves both as siblings to be removed below.
    if (Unknown)
      HNU.moveAsFirstChildren(Lp, HLNodeList::iterator(Label),
                              std::next(HLNodeList::iterator(BottomTest)));
    else
      HNU.moveAsFirstChildren(Lp, std::next(HLNodeList::iterator(Label)),
                              HLNodeList::iterator(BottomTest));
    processLoopExitGoto(BottomTest, Label, Lp);
    setIVType(Lp, BTC);
    if (!Unknown) {
      Lp->setUnknown(false);
      // Removed rather than erased: the pair stays alive in the map for
      // `reattachLoopLabelAndBottomTest`. This must follow `processLoopExitGoto`, which still
      // reads the children of the bottom test.
      HNU.remove(Label);
      HNU.remove(BottomTest);
      StoredLabelsAndBottomTests.try_emplace(Lp, Label, BottomTest);
      // A constant count leaves nothing for a zero-trip test to decide, so an enclosing `HLIf` is
      // left as it is.
      if (!isa<SCEVConstant>(BTC))
        setZtt(Lp);
    }
    findOrInsertHLLoopImpl(L, Lp, true);
  }
}

void HIRLoopFormation::processLoopExitGoto(HLIf *BottomTest, HLLabel *HeaderLabel, HLLoop *Lp) {
  // With children on one side only, there is no separate exit jump to move out of the loop.
  if (!BottomTest->hasThenChildren() || !BottomTest->hasElseChildren())
    return;
  HLNode *Exit = BottomTest->getFirstThenChild();
  // The side that does not jump back to the header holds the exit jump, which is moved to just
  // after the loop.
  if (auto *G = dyn_cast<HLGoto>(Exit); G && G->getTargetLabel() == HeaderLabel)
    Exit = BottomTest->getFirstElseChild();
  HNU.moveAfter(Lp, Exit);
  // What follows an unconditional goto is only ever reached through a label.
  HLNode *Next = Exit->getNextNode();
  if (Next && !isa<HLLabel>(Next))
    HNU.insertAfter(Exit, HNU.createHLLabel("Unused"));
}

void HIRLoopFormation::setIVType(HLLoop *Lp, const SCEV *BTC) {
  const Loop *L = Lp->getOrigLoop();
  Type *I64 = Type::getInt64Ty(F->getContext());
  Type *IVType = I64;
  // An unknown count keeps i64. Otherwise the type comes from the header definition behind the
  // latch condition: an i32 IV stays i32, while a pointer or i1 definition gives the pointer-sized
  // integer of address space 0.
  if (!isa<SCEVCouldNotCompute>(BTC)) {
    const Instruction *Cond = nullptr;
    if (const BasicBlock *Latch = L->getLoopLatch())
      if (auto *Br = dyn_cast<BranchInst>(Latch->getTerminator()); Br && Br->isConditional())
        Cond = dyn_cast<Instruction>(Br->getCondition());
    SmallPtrSet<const Instruction *, 8> Visited;
    const Instruction *IVDef = Cond ? RI.findIVDefInHeader(*L, Cond, Visited) : nullptr;
    if (IVDef && IVDef->getType()) {
      Type *DefTy = IVDef->getType();
      if (DefTy->isIntegerTy() && BTC->getType()->isIntegerTy() && !DefTy->isIntegerTy(1))
        IVType = DefTy;
      else
        IVType = F->getDataLayout().getIntPtrType(F->getContext(), 0);
    }
  }
  Lp->setIVType(IVType);
  Lp->setNSW(hasNSWSemantics(L, IVType, BTC));
}

APInt HIRLoopFormation::getAddRecRefinedSignedMax(const SCEVAddRecExpr *AR) {
  unsigned Bits = AR->getStart()->getType()->getScalarSizeInBits();
  APInt M = APInt::getSignedMaxValue(Bits);
  // A nonnegative constant step lowers the bound to the maximum minus the step plus one: for i8
  // and step 4, 127 - 4 + 1 = 124. Other recurrences keep the full signed maximum.
  if (AR->isAffine())
    if (auto *Step = dyn_cast<SCEVConstant>(AR->getOperand(1));
        Step && !Step->getAPInt().isNegative())
      M = M - Step->getAPInt().sextOrTrunc(Bits) + 1;
  return M;
}

bool HIRLoopFormation::isNonNegativeNSWIV(const Loop *L, PHINode *Phi) {
  auto *AR = dyn_cast<SCEVAddRecExpr>(SE.getSCEV(Phi));
  if (!AR)
    return false;
  ConstantRange R = SE.getUnscopedSE().getSignedRange(AR);
  if (R.getSignedMin().isNegative())
    return false;
  if (L->getExitingBlock())
    return true;
  APInt Refined = getAddRecRefinedSignedMax(AR);
  return R.getSignedMax().sge(Refined.sextOrTrunc(R.getBitWidth()));
}

bool HIRLoopFormation::hasNSWSemantics(const Loop *L, Type *IVType, const SCEV *BTC) {
  ScalarEvolution &USE = SE.getUnscopedSE();
  const unsigned IVBits = IVType->getScalarSizeInBits();
  // The normalized IV runs from 0 to the count in the IV's type: a count
  // computed in a wider type (an exit test on the widened IV) must also fit
  // that type's signed range.
  auto FitsSignedIV = [&](const SCEV *Count) {
    if (isa<SCEVCouldNotCompute>(Count))
      return false;
    // A count no wider than the IV only has to be nonnegative as a signed value. A wider one is
    // compared in its own width: an i64 count for an i32 IV must have an unsigned maximum of at
    // most 2147483647.
    const unsigned CountBits = Count->getType()->getScalarSizeInBits();
    if (CountBits <= IVBits)
      return USE.isKnownNonNegative(Count);
    return USE.getUnsignedRange(Count).getUnsignedMax().ule(
        APInt::getSignedMaxValue(IVBits).zext(CountBits));
  };
  if (FitsSignedIV(BTC))
    return true;
  // If the exact count proves nothing, its constant upper bound may still fit. This is asked only
  // of loops with a single exiting block.
  if (L->getExitingBlock()) {
    SE.setCurrentLoop(L);
    const SCEV *Max = SE.getBackedgeTakenCount(L, ScalarEvolution::ConstantMaximum);
    SE.setCurrentLoop(nullptr);
    if (FitsSignedIV(Max))
      return true;
  }
  for (PHINode &Phi : L->getHeader()->phis())
    if (Phi.getType()->isIntegerTy() && Phi.getType()->getIntegerBitWidth() <= IVBits &&
        isNonNegativeNSWIV(L, &Phi))
      return true;
  return false;
}

void HIRLoopFormation::setZtt(HLLoop *Lp) {
  // Only the direct parent can serve as the zero-trip test, and its branch must be recognized as
  // guarding this loop on the side where the loop lies.
  auto *If = dyn_cast_or_null<HLIf>(Lp->getParent());
  if (!If)
    return;
  const bool IsElse = If->isElseChild(Lp);
  const bool Both = If->hasThenChildren() && If->hasElseChildren();
  const BasicBlock *Src = HIRC.getSrcBBlock(If);
  auto *Br = dyn_cast<BranchInst>(Src->getTerminator());
  if (!Br || !Br->isConditional() || !SE.isLoopZtt(Lp->getOrigLoop(), Br, IsElse))
    return;
  // The other branch holds nodes that would lose their condition if the `HLIf` became part of the
  // loop, so the pair is only recorded here.
  if (Both) {
    DeferredZtts.emplace_back(Lp, If);
    return;
  }
  if (setRecognizedZtt(Lp, If, IsElse) && IsElse)
    ElseZttLoops.insert(Lp);
}

bool HIRLoopFormation::setRecognizedZtt(HLLoop *Lp, HLIf *If, bool IsElse) {
  bool NeedCopy = false;
  // Must run before the loop moves out, because both neighbour ranges are found through the
  // children of `If`.
  if (!populatedPreheaderPostexitNodes(Lp, If, IsElse, NeedCopy))
    return false;
  HNU.moveBefore(If, Lp);
  HLIf *Ztt;
  // When later siblings stay behind, the original `HLIf` must go on guarding them, so the loop
  // gets an empty clone, which needs its source block set by hand. Otherwise the `HLIf` itself is
  // detached and becomes the test.
  if (NeedCopy) {
    Ztt = If->cloneEmpty();
    HIRC.setSrcBBlock(Ztt, HIRC.getSrcBBlock(If));
  } else {
    HNU.remove(If);
    Ztt = If;
  }
  Lp->setZtt(Ztt);
  if (IsElse)
    if (MDNode *Prof = Ztt->getProfileData(); Prof && Prof->getNumOperands() >= 3)
      Ztt->setProfileData(HNU.swapProfMetadata(F->getContext(), Prof));
  return true;
}

bool HIRLoopFormation::populatedPreheaderPostexitNodes(HLLoop *Lp, HLIf *If, bool IsElse,
                                                       bool &NeedCopy) {
  HLNode *First = IsElse ? If->getFirstElseChild() : If->getFirstThenChild();
  if (First == Lp)
    return populatedPostexitNodes(Lp, If, IsElse, NeedCopy);
  // Both sides are checked before anything moves. The preheader range is only validated first, and
  // the postexit step returns false before it moves a node, so a failure leaves the tree
  // unchanged.
  if (!HLNodeUtils::validPreheaderPostexitNodes(HLNodeList::iterator(First),
                                                HLNodeList::iterator(Lp)) ||
      !populatedPostexitNodes(Lp, If, IsElse, NeedCopy))
    return false;
  HNU.moveAsFirstPreheaderNodes(Lp, HLNodeList::iterator(First), HLNodeList::iterator(Lp));
  return true;
}

static bool isRegionExitCall(const HLInst *I) {
  auto *Call = dyn_cast<CallInst>(I->getLLVMInstruction());
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  return Callee && Callee->getName() == "llvm.directive.region.exit";
}

bool HIRLoopFormation::populatedPostexitNodes(HLLoop *Lp, HLIf *If, bool IsElse,
                                              bool &NeedCopy) {
  HLNodeList::iterator Begin = std::next(HLNodeList::iterator(Lp));
  HLNodeList::iterator End = IsElse ? If->else_end() : If->then_end();
  HLNodeList::iterator LastExit = End;
  // Scans the siblings after the loop. Instructions are collected until another loop, or a header
  // label still to be formed, is met; any other node makes the loop keep its `HLIf`. For "loop, a,
  // region exit, b, loop2", `a` and the exit call become postexit, while `b` and `loop2` stay
  // under the `HLIf` and `NeedCopy` is set. Without an exit call nothing moves.
  for (auto It = Begin; It != End; ++It) {
    if (auto *I = dyn_cast<HLInst>(&*It)) {
      if (isRegionExitCall(I))
        LastExit = It;
      continue;
    }
    auto *Label = dyn_cast<HLLabel>(&*It);
    const bool LoopAhead =
        isa<HLLoop>(*It) || (Label && Label->getSrcBBlock() && LI.isLoopHeader(Label->getSrcBBlock()));
    if (!LoopAhead)
      return false;
    NeedCopy = true;
    if (LastExit != End)
      HNU.moveAsFirstPostexitNodes(Lp, Begin, std::next(LastExit));
    return true;
  }
  if (Begin != End)
    HNU.moveAsFirstPostexitNodes(Lp, Begin, End);
  return true;
}

// Ends the life of the stored pairs. After this, `reattachLoopLabelAndBottomTest` finds nothing
// and returns false.
void HIRLoopFormation::eraseStoredLoopLabelsAndBottomTests() {
  for (auto &[Lp, Stored] : StoredLabelsAndBottomTests) {
    HNU.destroy(Stored.first);
    HNU.destroy(Stored.second);
  }
  StoredLabelsAndBottomTests.clear();
}

bool HIRLoopFormation::reattachLoopLabelAndBottomTest(HLLoop *Lp) {
  auto It = StoredLabelsAndBottomTests.find(Lp);
  if (It == StoredLabelsAndBottomTests.end())
    return false;
  // The label goes first and the bottom test last, which restores the shape an unknown loop has
  // after formation. Erasing the entry hands the nodes back to the tree, so that the clean-up
  // above does not destroy them while they are in use.
  HNU.insertAsFirstChild(Lp, It->second.first);
  HNU.insertAsLastChild(Lp, It->second.second);
  Lp->setUnknown(true);
  StoredLabelsAndBottomTests.erase(It);
  return true;
}
