//===- VPLoopInfo.cpp - Loops of a plan -----------------------------------===//

#include "Vectorizer/VPlan/VPLoopInfo.h"

#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/GenericLoopInfoImpl.h"

using namespace llvm;
using namespace llvm::vpo;

// Answers questions about a plan's loops: how often they run, what ends them, which phi counts
// them and which values leave them. The bound and induction queries start from classifyLatchCond,
// which takes the compare found by getLatchComparison and tells the plain from the masked shape;
// an unknown shape makes them return null or false. No answer is cached, so each follows the
// current latch, branch and operands. Trip counts live on the latch block, with an estimate when
// none is stored.
static cl::opt<unsigned> DefaultTripCount(
    "vplan-default-trip-count", cl::init(319), cl::Hidden,
    cl::desc("Default estimate for the loop trip count, if can't be determined "
             "through other ways"));

template class llvm::LoopBase<VPBasicBlock, VPLoop>;
template class llvm::LoopInfoBase<VPBasicBlock, VPLoop>;

uint64_t TripCountInfo::getDefaultTripCount() { return DefaultTripCount; }

void TripCountInfo::calculateEstimatedTripCount() {
  if (TripCount != 0)
    return;
  // An unknown maximum has to come in as a large number: a maximum of 0 passes this test and, with
  // no minimum, leaves the count at 0. With the default of 319, bounds 11 and 21 give 5 + 10 + 1 =
  // 16, the last term restoring the two halves lost when both are odd.
  if (MaxTripCount < DefaultTripCount) {
    // The mean without the 64-bit sum, which a minimum above the maximum
    // could wrap.
    TripCount = MinTripCount ? MinTripCount / 2 + MaxTripCount / 2 +
                                   (MinTripCount & MaxTripCount & 1)
                             : MaxTripCount;
  } else if (MinTripCount == 0) {
    TripCount = DefaultTripCount;
    UsedDefault = true;
  } else {
    TripCount = MinTripCount;
  }
}

VPLoop::~VPLoop() = default;

TripCountInfo VPLoop::getTripCountInfo() const {
  if (VPBasicBlock *Latch = getLoopLatch())
    if (TripCountInfo *Info = Latch->getTripCountInfo())
      return *Info;
  // With no minimum and a maximum that no unsigned option value can exceed, the estimate takes the
  // default and sets UsedDefault. The record is built anew on each call and not stored on the
  // latch.
  TripCountInfo Info{0, UINT32_MAX, 0, true, false};
  Info.calculateEstimatedTripCount();
  return Info;
}

void VPLoop::setTripCountInfo(const TripCountInfo &Info) {
  if (VPBasicBlock *Latch = getLoopLatch())
    Latch->setTripCountInfo(std::make_unique<TripCountInfo>(Info));
}

MDNode *VPLoop::getLoopID() const {
  VPBasicBlock *Latch = getLoopLatch();
  VPBranchInst *Br = Latch ? Latch->getTerminator() : nullptr;
  MDNode *MD = Br ? Br->getLoopMetadata() : nullptr;
  if (!MD || MD->getNumOperands() == 0 || MD->getOperand(0) != MD)
    return nullptr;
  return MD;
}

/// Of a two-way phi or blend, the compare when the other value is a
/// constant.
static VPCmpInst *getCompareOfTwoWayMerge(VPInstruction *I) {
  VPValue *A = nullptr, *B = nullptr;
  if (auto *Phi = dyn_cast<VPPHINode>(I)) {
    if (Phi->getNumIncomingValues() != 2)
      return nullptr;
    A = Phi->getIncomingValue(0u);
    B = Phi->getIncomingValue(1u);
  } else if (auto *Blend = dyn_cast<VPBlendInst>(I)) {
    if (Blend->getNumIncomingValues() != 2)
      return nullptr;
    A = Blend->getIncomingValue(0);
    B = Blend->getIncomingValue(1);
  } else {
    return nullptr;
  }
  // Puts a constant second value into A, so either order works: a phi of (cmp, false) becomes A =
  // false, B = cmp. Two constants give null, as B is then no compare.
  if (isa<VPConstant>(B))
    std::swap(A, B);
  return isa<VPConstant>(A) ? dyn_cast<VPCmpInst>(B) : nullptr;
}

VPCmpInst *VPLoop::getLatchComparison() const {
  VPBasicBlock *Latch = getLoopLatch();
  VPBranchInst *Br = Latch ? Latch->getTerminator() : nullptr;
  if (!Br || Br->getNumOperands() == 0)
    return nullptr;
  auto *Cond = dyn_cast<VPInstruction>(Br->getOperand(Br->getNumOperands() - 1));
  if (!Cond)
    return nullptr;
  if (auto *Cmp = dyn_cast<VPCmpInst>(Cond))
    return Cmp;
  VPInstruction *Reached = Cond;
  // An all-zero check is looked through to its operand. Unless that is a compare, one Not is
  // peeled off and the rest must be a two-way merge with a constant: check(not(blend(cmp, false)))
  // yields cmp.
  if (Cond->getOpcode() == VPInstruction::AllZeroCheck) {
    auto *Op = dyn_cast<VPInstruction>(Cond->getOperand(0));
    if (!Op)
      return nullptr;
    if (auto *Cmp = dyn_cast<VPCmpInst>(Op))
      return Cmp;
    if (Op->getOpcode() == VPInstruction::Not)
      Op = dyn_cast<VPInstruction>(Op->getOperand(0));
    if (!Op)
      return nullptr;
    Reached = Op;
  }
  return getCompareOfTwoWayMerge(Reached);
}

/// An add of the induction's per-iteration step.
static VPInstruction *asIncrement(VPValue *V) {
  auto *I = dyn_cast<VPInstruction>(V);
  if (!I || I->getOpcode() != Instruction::Add)
    return nullptr;
  for (VPValue *Op : I->operands())
    if (auto *OpI = dyn_cast<VPInstruction>(Op))
      if (OpI->getOpcode() == VPInstruction::InductionInitStep)
        return I;
  return nullptr;
}

std::tuple<VPLoop::LatchCondKind, VPCmpInst *, VPInstruction *>
VPLoop::classifyLatchCond() const {
  VPCmpInst *Cmp = getLatchComparison();
  if (!Cmp)
    return {LatchCondUnknown, nullptr, nullptr};
  // One all-zero check among the compare's users is enough for the masked kind, wherever that user
  // stands. A compare reached through a phi or blend, with no such user, is judged as plain.
  bool Masked = any_of(Cmp->users(), [](VPUser *U) {
    auto *I = dyn_cast<VPInstruction>(U);
    return I && I->getOpcode() == VPInstruction::AllZeroCheck;
  });
  if (!Masked) {
    for (VPValue *Op : Cmp->operands())
      if (VPInstruction *Inc = asIncrement(Op))
        return {LatchCondPlain, Cmp, Inc};
    return {LatchCondUnknown, nullptr, nullptr};
  }
  // Unlike in the plain case the sides are fixed, increment left and subtraction right.
  // getLoopUpperBound and getOrigLowerBound rely on this when they cast operand 1 unchecked.
  VPInstruction *Inc = asIncrement(Cmp->getOperand(0));
  auto *Sub = dyn_cast<VPInstruction>(Cmp->getOperand(1));
  if (Inc && Sub && Sub->getOpcode() == Instruction::Sub)
    return {LatchCondMasked, Cmp, Inc};
  return {LatchCondUnknown, nullptr, nullptr};
}

std::pair<VPValue *, VPCmpInst *>
VPLoop::getLoopUpperBound(bool, bool WantOperand) const {
  auto [Kind, Cmp, Inc] = classifyLatchCond();
  if (Kind == LatchCondUnknown)
    return {nullptr, nullptr};
  if (Kind == LatchCondPlain)
    return {Cmp->getOperand(0) == Inc ? Cmp->getOperand(1) : Cmp->getOperand(0),
            Cmp};
  // In the masked shape the bound is a subtraction. For an increment compared with sub(100, 20)
  // the result is the subtraction itself, or 100 with WantOperand; getOrigLowerBound reads the 20.
  VPValue *UB = Cmp->getOperand(1);
  if (WantOperand)
    UB = cast<VPInstruction>(UB)->getOperand(0);
  return {UB, Cmp};
}

bool VPLoop::includesUpperBound() const {
  auto [Kind, Cmp, Inc] = classifyLatchCond();
  if (Kind == LatchCondUnknown)
    return false;
  CmpInst::Predicate Pred = Cmp->getPredicate();
  VPBranchInst *Br = getLoopLatch()->getTerminator();
  if (Kind == LatchCondPlain && Br->isConditional() && Br->getCondition() == Cmp) {
    // Brings the predicate to the form "inc PRED bound", true while the loop goes on. For bound <
    // inc with the header as second successor, the swap gives inc > bound and the inversion inc <=
    // bound, so the answer is true.
    if (Cmp->getOperand(0) != Inc)
      Pred = CmpInst::getSwappedPredicate(Pred);
    if (Br->getSuccessor(0) != getHeader())
      Pred = CmpInst::getInversePredicate(Pred);
  }
  return CmpInst::isNonStrictPredicate(Pred);
}

/// The header phi among `Inc`'s users.
static VPPHINode *getHeaderPhiFedBy(const VPLoop &L, VPInstruction *Inc) {
  for (VPUser *U : Inc->users())
    if (auto *Phi = dyn_cast<VPPHINode>(U))
      if (Phi->getParent() == L.getHeader())
        return Phi;
  return nullptr;
}

VPValue *VPLoop::getOrigLowerBound() const {
  auto [Kind, Cmp, Inc] = classifyLatchCond();
  if (Kind == LatchCondUnknown)
    return nullptr;
  if (Kind == LatchCondMasked) {
    auto *Sub = cast<VPInstruction>(Cmp->getOperand(1));
    return Sub->getOperand(1);
  }
  VPPHINode *Phi = getHeaderPhiFedBy(*this, Inc);
  if (!Phi || Phi->getNumIncomingValues() != 2)
    return nullptr;
  // Of the phi's two inputs, the one that is not the increment is the start, and the bound is read
  // from its operand 0. A start that is not an instruction gives null.
  VPValue *Init = Phi->getIncomingValue(0u) == Inc ? Phi->getIncomingValue(1u)
                                                   : Phi->getIncomingValue(0u);
  auto *InitI = dyn_cast<VPInstruction>(Init);
  return InitI && InitI->getNumOperands() ? InitI->getOperand(0) : nullptr;
}

VPPHINode *VPLoop::getInductionPHI() const {
  auto [Kind, Cmp, Inc] = classifyLatchCond();
  if (Kind == LatchCondUnknown)
    return nullptr;
  unsigned Opcode = Inc->getOpcode();
  SmallPtrSet<VPInstruction *, 4> Seen;
  // Walks back from the increment through adds of the step until a phi turns up: with a = phi +
  // step and inc = a + step it takes two rounds. Seen stops a cycle of adds, and an add without a
  // step operand ends the walk with null.
  for (VPInstruction *Cur = Inc;
       Cur && Cur->getOpcode() == Opcode && Cur->getNumOperands() == 2 &&
       Seen.insert(Cur).second;) {
    auto IsStep = [](VPValue *V) {
      auto *I = dyn_cast<VPInstruction>(V);
      return I && I->getOpcode() == VPInstruction::InductionInitStep;
    };
    VPValue *Other = IsStep(Cur->getOperand(1))   ? Cur->getOperand(0)
                     : IsStep(Cur->getOperand(0)) ? Cur->getOperand(1)
                                                  : nullptr;
    if (auto *Phi = dyn_cast_or_null<VPPHINode>(Other))
      return Phi;
    Cur = dyn_cast_or_null<VPInstruction>(Other);
  }
  return nullptr;
}

VPValue *VPLoop::getInductionInit() const {
  VPPHINode *Phi = getInductionPHI();
  VPBasicBlock *Preheader = getLoopPreheader();
  if (!Phi || !Preheader)
    return nullptr;
  // The start is picked by its block, so the order of the phi's inputs does not matter. Unlike
  // getOrigLowerBound, this returns the phi's input itself, not an operand of it.
  int Idx = Phi->getBlockIndex(Preheader);
  return Idx < 0 ? nullptr : Phi->getIncomingValue(static_cast<unsigned>(Idx));
}

bool VPLoop::isDefOutside(const VPValue *V) const {
  if (auto *I = dyn_cast<VPInstruction>(V))
    return !I->getParent() || !contains(I->getParent());
  return isa<VPExternalDef>(V) || isa<VPLiveInValue>(V);
}

bool VPLoop::isLiveOut(const VPInstruction *I) const {
  if (!I->getParent() || !contains(I->getParent()))
    return false;
  return any_of(I->users(), [&](VPUser *U) {
    if (isa<VPExternalUse>(U) || isa<VPLiveOutValue>(U))
      return true;
    auto *UI = dyn_cast<VPInstruction>(U);
    return UI && (!UI->getParent() || !contains(UI->getParent()));
  });
}

bool VPLoop::isBlockInLCSSAForm(const VPBasicBlock &BB) const {
  auto UseBlockIsInside = [&](const VPBasicBlock *UseBB) {
    return UseBB && (UseBB == &BB || contains(UseBB));
  };
  for (const VPInstruction &I : BB) {
    if (I.getType()->isTokenTy())
      continue;
    for (VPUser *U : I.users()) {
      auto *UI = dyn_cast<VPInstruction>(U);
      if (!UI)
        return false;
      // A phi reads its value on the incoming edge, so a phi in an exit block is accepted when
      // that edge comes from inside the loop. Its own block is not tested.
      if (auto *Phi = dyn_cast<VPPHINode>(UI)) {
        for (unsigned Idx = 0, E = Phi->getNumIncomingValues(); Idx != E; ++Idx)
          if (Phi->getIncomingValue(Idx) == &I &&
              !UseBlockIsInside(Phi->getIncomingBlock(Idx)))
            return false;
        continue;
      }
      if (!UseBlockIsInside(UI->getParent()))
        return false;
    }
  }
  return true;
}

bool VPLoop::isLCSSAForm() const {
  return all_of(blocks(), [&](const VPBasicBlock *BB) {
    return isBlockInLCSSAForm(*BB);
  });
}

void VPLoop::copyLoopDataFrom(const VPLoop &Other) {
  OrigLoop = Other.OrigLoop;
  DL = Other.DL;
}

VPLoop *VPLoopInfo::AllocateLoop(const VPLoop *From) {
  VPLoop *L = LoopInfoBase::AllocateLoop();
  // The report, flags and descriptor kind are not copied and keep their defaults.
  if (From)
    L->copyLoopDataFrom(*From);
  return L;
}

/// Post order over the nest of `L`.
static void clearSourceLoops(VPLoop &L) {
  for (VPLoop *Sub : L.getSubLoops())
    clearSourceLoops(*Sub);
  L.setOrigLoop(nullptr);
}

void VPLoopInfo::invalidateUnderlyingLoops() {
  for (VPLoop *L : *this)
    clearSourceLoops(*L);
}

OptReport OptReportTraits<VPLoop>::getOrCreateParentOptReport(
    const ObjectHandleTy &Handle, const OptReportBuilder &Builder) {
  VPLoop *Parent = Handle.first.getParentLoop();
  if (!Parent)
    return nullptr;
  return OptReportThunk<VPLoop>({*Parent, Handle.second}, Builder)
      .getOrCreateOptReport();
}

OptReport OptReportTraits<VPLoop>::getOrCreatePrevOptReport(
    const ObjectHandleTy &Handle, const OptReportBuilder &Builder) {
  VPLoop &L = Handle.first;
  VPLoop *Prev = nullptr;
  // Sub-loops are kept in program order, top-level loops in reverse.
  if (const VPLoop *Parent = L.getParentLoop()) {
    const std::vector<VPLoop *> &Siblings = Parent->getSubLoops();
    auto It = find(Siblings, &L);
    if (It != Siblings.end() && It != Siblings.begin())
      Prev = *std::prev(It);
  } else {
    // For top-level loops stored as C, B, A, the one before B in the program is the next entry, A;
    // the last entry has none.
    auto It = find(Handle.second, &L);
    if (It != Handle.second.end() && std::next(It) != Handle.second.end())
      Prev = *std::next(It);
  }
  if (!Prev)
    return nullptr;
  return OptReportThunk<VPLoop>({*Prev, Handle.second}, Builder)
      .getOrCreateOptReport();
}

void OptReportTraits<VPLoop>::traverseChildNodesBackward(
    const ObjectHandleTy &Handle,
    function_ref<void(const ObjectHandleTy &)> Visit) {
  // Visits direct sub-loops only, the last in program order first.
  for (VPLoop *Child : reverse(Handle.first.getSubLoops()))
    Visit({*Child, Handle.second});
}
