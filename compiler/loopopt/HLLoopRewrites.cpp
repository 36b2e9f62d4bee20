//===- HLLoopRewrites.cpp - Normal form, peeling and level shifts ---------===//
//
// Loop-level rewrites that transforms call: the normal form DO i = 0, N, 1,
// first-iteration and alignment peeling, replacing a single-iteration loop
// by its body, and moving a body one level in or out. A rewrite either
// finishes or leaves the loop as it was: everything that could fail is
// tried on copies before the first change.
//
//===----------------------------------------------------------------------===//

#include "BlobDDRef.h"
#include "BlobUtils.h"
#include "CanonExprUtils.h"
#include "DDRefUtils.h"
#include "HIRInvalidationUtils.h"
#include "HLIf.h"
#include "HLInst.h"
#include "HLLabel.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLNodeUtilsOptions.h"
#include "HLRegion.h"
#include "HLSwitch.h"
#include "OptRemark.h"
#include "OptReportBuilder.h"
#include "OptReportOptions.h"
#include "framework/HIRFramework.h"
#include "framework/ScopedScalarEvolution.h"

#include <llvm/ADT/DenseSet.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/ScalarEvolutionExpressions.h>
#include <llvm/IR/DataLayout.h>
#include <llvm/IR/DebugInfoMetadata.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/Instructions.h>
#include <llvm/Support/MathExtras.h>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// Every expression of `R`: the single one of a terminal reference; the
/// base, then index, lower bound and stride of each dimension of a memref.
template <typename Fn> void forEachExpr(RegDDRef *R, Fn F) {
  if (!R->isMemRef()) {
    F(R->getSingleCanonExpr());
    return;
  }
  if (CanonExpr *Base = R->getBaseCE())
    F(Base);
  for (unsigned D = 1, E = R->getNumDimensions(); D <= E; ++D) {
    F(R->getDimensionIndex(D));
    F(R->getDimensionLower(D));
    F(R->getDimensionStride(D));
  }
}

/// Calls `F(Node, Ref)` for every reference of the nodes of [First, Last)
/// of `Parent` and their descendants, in lexical order.
template <typename Fn>
void forEachRef(HLNode *Parent, HLNodeList::iterator First, HLNodeList::iterator Last, Fn F) {
  HLNodeUtils::walkRange(Parent, First, Last, [&](HLNode *N) {
    if (auto *DD = dyn_cast<HLDDNode>(N))
      for (RegDDRef *R : DD->op_ddrefs())
        if (R)
          F(DD, R);
    return true;
  });
}

bool refHasIV(RegDDRef *R, unsigned Level) {
  bool Has = false;
  forEachExpr(R, [&](CanonExpr *CE) { Has |= CE->hasIV(Level); });
  return Has;
}

/// Blob promotion or demotion: the temps of `R` defined at `Level` or
/// deeper (at `Level` - 1 or deeper for the temps of `Symbases`) move by
/// `Delta` levels.
void shiftBlobLevels(RegDDRef *R, int Delta, unsigned Level, const DenseSet<unsigned> &Symbases) {
  auto Move = [&](CanonExpr *CE, unsigned Symbase) {
    unsigned D = CE->getDefinedAtLevel();
    if (D == NonLinearLevel)
      return;
    unsigned From = Symbases.count(Symbase) && Level > 0 ? Level - 1 : Level;
    if (D >= From && int(D) + Delta >= 0)
      CE->setDefinedAtLevel(unsigned(int(D) + Delta));
  };
  if (R->isSelfBlob()) {
    Move(R->getSingleCanonExpr(), R->getSymbase());
    return;
  }
  for (auto It = R->blob_begin(), E = R->blob_end(); It != E; ++It)
    Move((*It)->getSingleCanonExpr(), (*It)->getSymbase());
}

/// The positive constant stride of a counted loop.
std::optional<int64_t> constStride(const HLLoop &L) {
  const RegDDRef *S = L.getStrideDDRef();
  int64_t V;
  if (!S || S->isMemRef() || !S->getSingleCanonExpr()->isIntConstant(&V) || V <= 0)
    return std::nullopt;
  return V;
}

/// The loops from `From` (inclusive) up to `Stop` (exclusive).
template <typename Fn> void forLoopsUpTo(HLLoop *From, const HLLoop *Stop, Fn F) {
  for (HLLoop *L = From; L && L != Stop; L = L->getParentLoop())
    F(L);
}

} // namespace

//===----------------------------------------------------------------------===//
// Trip count against the IV's range
//===----------------------------------------------------------------------===//

/// The LLVM loop's IV is an affine add-recurrence with a no-wrap flag in
/// the compare of its only exiting block.
static bool hasNoWrapIV(const Loop &L, ScalarEvolution &SE) {
  BasicBlock *Exiting = L.getExitingBlock();
  auto *Br = Exiting ? dyn_cast<BranchInst>(Exiting->getTerminator()) : nullptr;
  auto *Cmp = Br && Br->isConditional() ? dyn_cast<ICmpInst>(Br->getCondition()) : nullptr;
  if (!Cmp || !Cmp->getOperand(0)->getType()->isIntegerTy())
    return false;
  for (Value *Op : Cmp->operands()) {
    if (!SE.isSCEVable(Op->getType()))
      continue;
    auto *Rec = dyn_cast<SCEVAddRecExpr>(SE.getSCEV(Op));
    if (Rec && Rec->getLoop() == &L && Rec->isAffine() &&
        (Rec->getNoWrapFlags(SCEV::FlagNUW) || Rec->getNoWrapFlags(SCEV::FlagNSW)))
      return true;
  }
  return false;
}

bool HLLoop::canTripCountEqualIVTypeRangeSize() const {
  if (IsNSW || isConstTripLoop() || Ztt)
    return false;
  HIRFramework &FW = getHLNodeUtils().getHIRFramework();
  if (NumExits == 1 && !IsUnknown) {
    unsigned Bits = IVType && IVType->isIntegerTy() ? IVType->getIntegerBitWidth() : 64;
    uint64_t Largest = Bits >= 64 ? UINT64_MAX : (uint64_t(1) << Bits) - 1;
    if (LegalMaxTripCount != 0 && LegalMaxTripCount <= Largest)
      return false;
    if (!OrigLoop)
      return true;
    if (hasNoWrapIV(*OrigLoop, FW.getSE()))
      return false;
  } else if (!OrigLoop) {
    return true;
  }
  DominatorTree *DT = FW.getDomTree();
  BasicBlock *Preheader = OrigLoop->getLoopPreheader();
  if (!DT || !Preheader)
    return true;
  for (DomTreeNode *Node = DT->getNode(Preheader); Node; Node = Node->getIDom()) {
    BasicBlock *B = Node->getBlock();
    BasicBlock *P = B->getSinglePredecessor();
    auto *Br = P ? dyn_cast<BranchInst>(P->getTerminator()) : nullptr;
    if (!Br || !Br->isConditional())
      continue;
    if (isLoopZtt(FW.getSE(), OrigLoop, Br, Br->getSuccessor(1) == B))
      return false;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Level shifts
//===----------------------------------------------------------------------===//

void HLLoop::shiftLoopBodyRegDDRefs(int64_t Amount) {
  unsigned Level = NestingLevel;
  forEachRef(this, child_begin(), child_end(),
             [&](HLDDNode *, RegDDRef *R) { R->shift(Level, Amount); });
}

bool HLLoop::promoteNestingLevel(unsigned Level) {
  if (Level == 0 || Level >= MaxLoopNestLevel)
    return false;
  // An IV or a loop at the deepest level would have nowhere to go.
  bool Deepest = false;
  HLNodeUtils::walkRange(this, child_begin(), child_end(), [&](HLNode *N) {
    if (auto *L = dyn_cast<HLLoop>(N); L && L->getNestingLevel() >= MaxLoopNestLevel)
      Deepest = true;
    if (auto *DD = dyn_cast<HLDDNode>(N))
      for (RegDDRef *R : DD->op_ddrefs())
        if (R && refHasIV(R, MaxLoopNestLevel))
          Deepest = true;
    return !Deepest;
  });
  if (Deepest)
    return false;
  DenseSet<unsigned> Symbases;
  SmallVector<const RegDDRef *, 4> Lvals;
  for (auto It = pre_begin(), E = pre_end(); It != E; ++It)
    if (auto *I = dyn_cast<HLInst>(&*It))
      if (const RegDDRef *Lval = I->getLvalDDRef()) {
        Symbases.insert(Lval->getSymbase());
        Lvals.push_back(Lval);
      }
  forEachRef(this, child_begin(), child_end(), [&](HLDDNode *, RegDDRef *R) {
    R->promoteIVs(Level);
    shiftBlobLevels(R, 1, Level, Symbases);
    R->makeConsistent(Lvals, Level + 1);
  });
  return true;
}

//===----------------------------------------------------------------------===//
// Normal form
//===----------------------------------------------------------------------===//

bool HLLoop::normalize(bool AllowExplicitBoundInst, HLInst **LBInst) {
  if (IsUnknown || isNormalized())
    return true;
  const unsigned Level = NestingLevel;
  std::optional<int64_t> S = constStride(*this);
  RegDDRef *LowerRef = getLowerDDRef(), *UpperRef = getUpperDDRef();
  if (Level == 0 || Level > MaxLoopNestLevel || !S || !LowerRef || !UpperRef ||
      LowerRef->isMemRef() || UpperRef->isMemRef())
    return false;
  CanonExpr *Lower = LowerRef->getSingleCanonExpr();
  CanonExpr *Upper = UpperRef->getSingleCanonExpr();
  // A truncating division does not distribute over the difference of the
  // bounds, and a cast would subtract after a narrow sum may have wrapped.
  if (Lower->getDenominator() != 1 || Upper->getDenominator() != 1 || Upper->hasCast() ||
      Lower->hasCast())
    return false;
  // The new IV runs over 0 .. U - L. For it to keep the no-signed-wrap
  // mark that must stay a signed value of the IV's width, which a negative
  // lower bound can break (i = -10 .. 2^31 - 2 in 32 bits); unless the
  // bounds' ranges rule that out, the normalised loop drops the mark. Its
  // subscripts L + i stay exact: they wrap in the IV's width as i did not.
  bool KeepsNSW = true;
  if (IsNSW && *S == 1 && IVType && IVType->isIntegerTy()) {
    int64_t MinL, MaxU, Distance;
    unsigned Bits = IVType->getIntegerBitWidth();
    int64_t Largest = Bits >= 64 ? INT64_MAX : (int64_t(1) << (Bits - 1)) - 1;
    KeepsNSW = HLNodeUtils::isKnownNonNegative(Lower, this) ||
               (HLNodeUtils::getMinValue(Lower, this, MinL) &&
                HLNodeUtils::getMaxValue(Upper, this, MaxU) &&
                !SubOverflow(MaxU, MinL, Distance) && Distance <= Largest);
  }
  const bool Explicit = AllowExplicitLowerBound && AllowExplicitBoundInst;
  const bool LowerIsConst = Lower->isIntConstant();
  if (!Explicit && !LowerIsConst && !Lower->canConvertToStandAloneBlobOrConstant() &&
      !canNormalize())
    return false;

  CanonExprUtils &CEU = getCanonExprUtils();
  // The expression that stands for the lower bound in the body: in
  // explicit mode the temp of "lb" (not made yet), else the bound itself.
  // `Fallback` is the bound made one blob, for expressions that cannot
  // take it as it is.
  const bool NeedsCopy = Explicit && !LowerIsConst && IVType;
  CanonExpr *Fallback = nullptr;
  if (!LowerIsConst && !NeedsCopy) {
    Fallback = Lower->clone();
    Fallback->setExtType(IsNSW);
    if (!Fallback->convertToStandAloneBlobOrConstant()) {
      CEU.destroy(Fallback);
      Fallback = nullptr;
    }
  }

  // The new upper bound (U - L) / S.
  CanonExpr *NewUpper = CanonExprUtils::cloneAndSubtract(Upper, Lower);
  int64_t Denom;
  if (!NewUpper || MulOverflow(NewUpper->getDenominator(), *S, Denom)) {
    if (NewUpper)
      CEU.destroy(NewUpper);
    if (Fallback)
      CEU.destroy(Fallback);
    return false;
  }
  NewUpper->setDenominator(Denom);
  // The loop runs only when L <= U in the IV's order, so the distance is
  // not negative as an unsigned value of the IV's width.
  if (*S != 1)
    NewUpper->setDivisionType(false);
  NewUpper->simplify(true, true, false);

  // In explicit mode the body's expressions take a self blob of the copy,
  // which always merges; a trial on a stand-in blob is not needed. Else
  // each expression is tried on a copy first.
  auto MakeIVExpr = [&](const CanonExpr *Base, Type *SrcTy) {
    CanonExpr *IVExpr = Base->clone();
    if (SrcTy)
      IVExpr->setSrcAndDestType(SrcTy);
    IVExpr->addIV(Level, 0, *S);
    return IVExpr;
  };
  auto TryReplace = [&](CanonExpr *E, const CanonExpr *Base, bool Apply) {
    CanonExpr *IVExpr = MakeIVExpr(Base, LowerIsConst ? E->getSrcType() : nullptr);
    CanonExpr *Target = Apply ? E : E->clone();
    bool Ok = CanonExprUtils::replaceIVByCanonExpr(Target, Level, IVExpr, IsNSW, true);
    if (!Apply)
      CEU.destroy(Target);
    CEU.destroy(IVExpr);
    return Ok;
  };
  auto TryFallback = [&](CanonExpr *E, bool Apply) {
    if (!Fallback)
      return false;
    CanonExpr *FB = Fallback->clone();
    bool Ok = FB->convertToCastedStandAloneBlobOrConstant(E->getSrcType()->getScalarType(), IsNSW);
    FB->setSrcAndDestType(E->getSrcType());
    Ok = Ok && TryReplace(E, FB, Apply);
    CEU.destroy(FB);
    return Ok;
  };
  {
    // In explicit mode the expressions will take the temp of the copy; a
    // temp of the same type stands in for it in the trial.
    RegDDRef *Probe = NeedsCopy ? getHLNodeUtils().createTemp(IVType, "lb.trial") : nullptr;
    const CanonExpr *TrialLower = Probe ? Probe->getSingleCanonExpr() : Lower;
    bool Ok = true;
    forEachRef(this, child_begin(), child_end(), [&](HLDDNode *, RegDDRef *R) {
      forEachExpr(R, [&](CanonExpr *E) {
        if (Ok && E->hasIV(Level))
          Ok = TryReplace(E, TrialLower, false) || TryFallback(E, false);
      });
    });
    if (Probe)
      getDDRefUtils().destroy(Probe);
    if (!Ok) {
      CEU.destroy(NewUpper);
      if (Fallback)
        CEU.destroy(Fallback);
      return false;
    }
  }

  // From here on nothing fails.
  RegDDRef *NewLB = LowerRef;
  if (NeedsCopy) {
    if (LBInst && *LBInst) {
      NewLB = (*LBInst)->getLvalDDRef()->clone();
      getDDRefUtils().destroy(removeLowerDDRef());
    } else {
      RegDDRef *Old = removeLowerDDRef();
      HLInst *Copy = getHLNodeUtils().createCopyInst(Old, "lb");
      getHLNodeUtils().insertAsLastPreheaderNode(this, Copy);
      Copy->getRvalDDRef()->makeConsistent({}, NonLinearLevel);
      NewLB = Copy->getLvalDDRef()->clone();
      if (LBInst)
        *LBInst = Copy;
    }
    NewLB->getSingleCanonExpr()->setDefinedAtLevel(Level - 1);
    setLowerDDRef(NewLB);
    Lower = NewLB->getSingleCanonExpr();
  }
  if (!LowerIsConst)
    addLiveInTemp(NewLB);

  RegDDRef *UpperClone = UpperRef->clone();
  UpperRef->setSingleCanonExpr(NewUpper);
  CEU.destroy(Upper);
  UpperRef->makeConsistent({UpperClone, NewLB}, Level);

  forEachRef(this, child_begin(), child_end(), [&](HLDDNode *Node, RegDDRef *R) {
    bool Had = false;
    forEachExpr(R, [&](CanonExpr *E) {
      if (!E->hasIV(Level))
        return;
      Had = true;
      if (!TryReplace(E, Lower, true)) {
        [[maybe_unused]] bool Ok = TryFallback(E, true);
        assert(Ok && "an expression passed its trial and failed");
      }
    });
    R->makeConsistent({NewLB, UpperClone}, IsInnermost ? Level : NonLinearLevel);
    if (Had && !LowerIsConst) {
      HLLoop *Inner = isa<HLLoop>(Node) ? cast<HLLoop>(Node) : Node->getLexicalParentLoop();
      forLoopsUpTo(Inner, this, [&](HLLoop *L) { L->addLiveInTemp(NewLB); });
    }
  });

  getStrideDDRef()->getSingleCanonExpr()->setConstant(1);
  getLowerDDRef()->getSingleCanonExpr()->clear();
  getLowerDDRef()->makeConsistent({}, Level);
  getDDRefUtils().destroy(UpperClone);
  if (Fallback)
    CEU.destroy(Fallback);
  if (!KeepsNSW)
    IsNSW = false;
  return true;
}

//===----------------------------------------------------------------------===//
// First-iteration peeling and replacement
//===----------------------------------------------------------------------===//

bool HLLoop::canPeelFirstIteration() const {
  if (!IsUnknown) {
    // The main loop runs i + 1 up to U - 1: only the normal form has
    // consecutive IV values, and a divided bound minus one is not the
    // bound of one iteration less.
    // A loop of one iteration leaves no main loop, and one whose count is
    // a constant would get no zero-trip test to skip it.
    const RegDDRef *U = getUpperDDRef();
    uint64_t TC;
    return isNormalized() && U && !U->isMemRef() &&
           U->getSingleCanonExpr()->getDenominator() == 1 &&
           (!isConstTripLoop(&TC) || TC >= 2);
  }
  auto *Self = const_cast<HLLoop *>(this);
  HLIf *Bottom = Self->getBottomTest();
  if (!Bottom)
    return true;
  for (const RegDDRef *R : Bottom->op_ddrefs())
    if (R && R->getDefinedAtLevel() >= NestingLevel)
      return false;
  return true;
}

HLLoop *HLLoop::peelFirstIteration(bool UpdateMainLoop) {
  if (!canPeelFirstIteration())
    return nullptr;
  HLNodeUtils &HNU = getHLNodeUtils();
  DDRefUtils &DDRU = getDDRefUtils();
  const unsigned Level = NestingLevel;
  extractZttPreheaderAndPostexit();
  auto *Peel = cast<HLLoop>(clone());
  HNU.insertBefore(this, Peel);

  if (UpdateMainLoop && !IsUnknown) {
    CanonExpr *U = getUpperDDRef()->getSingleCanonExpr();
    U->setConstant(U->getConstant() - U->getDenominator());
    getUpperDDRef()->makeConsistent({Peel->getUpperDDRef()}, NonLinearLevel);
    shiftLoopBodyRegDDRefs(1);
    createZtt(false, IsNSW);
  } else if (UpdateMainLoop) {
    HLIf *Test = getBottomTest()->cloneEmpty();
    for (RegDDRef *R : Test->op_ddrefs())
      if (R) {
        R->replaceIVByConstant(Level, 0);
        R->makeConsistent({}, Level - 1);
      }
    HNU.insertBefore(this, Test);
    HNU.moveAsFirstChild(Test, this, true);
    shiftLoopBodyRegDDRefs(1);
  }

  if (!Peel->isUnknown()) {
    Peel->getUpperDDRef()->clear(false);
  } else if (HLIf *Bottom = Peel->getBottomTest()) {
    const HLPredicate *First = Bottom->pred_begin();
    Type *Ty = Bottom->getPredicateOperandDDRef(First, true)->getDestType();
    Bottom->replacePredicate(First, CmpInst::FCMP_FALSE);
    for (bool IsLHS : {true, false}) {
      RegDDRef *Old = Bottom->removePredicateOperandDDRef(First, IsLHS);
      DDRU.destroy(Old);
      Bottom->setPredicateOperandDDRef(DDRU.createUndefDDRef(Ty), First, IsLHS);
    }
  }
  HNU.addCloningInducedLiveouts(Peel, this);
  return Peel;
}

void HLLoop::replaceByFirstIteration(bool ExtractPostexit, bool UpdateOptReport) {
  // An unknown loop's body jumps back to its header label: taken out of
  // the loop it would still iterate, with the IV fixed.
  assert(!IsUnknown && "an unknown loop has no first iteration to stand for it");
  if (IsUnknown)
    return;
  HLNodeUtils &HNU = getHLNodeUtils();
  const unsigned Level = NestingLevel;
  if (UpdateOptReport && OptReportOptions::getVerbosity() != OptReportVerbosity::None &&
      OptReportOptions::isOptReportOn(OptReportPhase::Loop)) {
    OptReportBuilder Builder(HNU.getContext(), OptReportPhase::Loop);
    Builder(*this).addRemark(OptReportVerbosity::Medium, OptRemarkID::Remark25261);
    Builder(*this).preserveLostOptReport();
  }
  extractZtt();
  extractPreheader();
  // The postexit runs after the single iteration whatever the caller asks:
  // left in the loop it would go with it.
  (void)ExtractPostexit;
  extractPostexit();
  HIRInvalidationUtils::invalidateBody(this);
  HIRInvalidationUtils::invalidateParentLoopBodyOrRegion(this);

  RegDDRef *LowerRef = getLowerDDRef();
  bool Copied = false;
  const DenseSet<unsigned> NoSymbases;
  forEachRef(this, child_begin(), child_end(), [&](HLDDNode *Node, RegDDRef *R) {
    // The loop whose body holds the reference (the loop around a loop's
    // bounds), and the innermost loop the reference belongs to.
    HLLoop *Around = isa<HLLoop>(Node) ? Node->getParentLoop() : Node->getLexicalParentLoop();
    HLLoop *Inner = isa<HLLoop>(Node) ? cast<HLLoop>(Node) : Around;
    const bool HasIV = refHasIV(R, Level);
    if (HasIV) {
      if (!Copied && !DDRefUtils::canReplaceIVByCanonExpr(R, Level, LowerRef->getSingleCanonExpr())) {
        HLInst *Copy = HNU.createCopyInst(LowerRef->clone(), "lb");
        HNU.insertBefore(this, Copy);
        Copy->getRvalDDRef()->makeConsistent({}, NonLinearLevel);
        RegDDRef *NewLB = Copy->getLvalDDRef()->clone();
        NewLB->getSingleCanonExpr()->setDefinedAtLevel(Level - 1);
        getDDRefUtils().destroy(removeLowerDDRef());
        setLowerDDRef(NewLB);
        LowerRef = NewLB;
        Copied = true;
      }
      [[maybe_unused]] bool Ok = DDRefUtils::replaceIVByCanonExpr(
          R, Level, LowerRef->getSingleCanonExpr(), IsNSW, false);
      assert(Ok && "a lower bound that passed the check did not replace the IV");
    }
    // Every level below this loop moves one out, whether or not the
    // reference used this loop's IV; so do the temps defined in the body.
    R->demoteIVs(Level + 1);
    shiftBlobLevels(R, -1, Level, NoSymbases);
    if (HasIV && Inner != this)
      forLoopsUpTo(Inner, this, [&](HLLoop *L) { L->addLiveInTemp(LowerRef); });
    R->makeConsistent({LowerRef}, Around == this ? Level - 1 : Around->getNestingLevel() - 1);
  });

  HLNode *Marker = HNU.getOrCreateMarkerNode();
  HNU.replace(this, Marker);
  if (hasChildren())
    HNU.moveAfter(Marker, child_begin(), child_end());
  HNU.remove(Marker);
}

//===----------------------------------------------------------------------===//
// Alignment peeling
//===----------------------------------------------------------------------===//

HLLoop *HLLoop::generatePeelLoop(const RegDDRef *Ref, unsigned VF) {
  // The peel loop runs iterations 0 .. P - 1 and this loop the rest: that
  // needs the normal form, and P must have the IV's type.
  if (IsUnknown || !isNormalized() || !Ref || !Ref->isMemRef() || !Ref->getBaseCE() || VF == 0 ||
      NestingLevel == 0 || !IVType)
    return nullptr;
  HLNodeUtils &HNU = getHLNodeUtils();
  DDRefUtils &DDRU = getDDRefUtils();
  const unsigned Level = NestingLevel;
  const DataLayout &DL = HNU.getHIRFramework().getDataLayout();
  uint64_t Size = Ref->getDestTypeSizeInBytes();
  Type *IntTy = DL.getIntPtrType(Ref->getBaseCE()->getDestType());
  // Both factors are below 2^32: the product fits.
  uint64_t Align = Size <= UINT32_MAX ? Size * uint64_t(VF) : 0;
  // The count is a whole number of elements only for a power-of-two size
  // and an address that is a multiple of it; otherwise no peel loop.
  if (Size == 0 || !isPowerOf2_64(Size) || !isPowerOf2_64(Align) || Align > UINT32_MAX || Ref->getAlignment() < Size ||
      IntTy != IVType)
    return nullptr;
  {
    // Feasibility: the new lower bound is a temp.
    RegDDRef *Temp = HNU.createTemp(IVType, "temp");
    RegDDRef *Old = removeLowerDDRef();
    setLowerDDRef(Temp);
    bool Ok = canNormalize();
    removeLowerDDRef();
    setLowerDDRef(Old);
    DDRU.destroy(Temp);
    if (!Ok)
      return nullptr;
  }
  RegDDRef *TC = getTripCountDDRef();
  if (!TC)
    return nullptr;
  RegDDRef *Addr = Ref->clone();
  Addr->replaceIVByConstant(Level, 0);
  Addr->setAddressOf(true);
  Addr->makeConsistent({}, Level - 1);

  HLNodeList Insts;
  auto Lval = [](HLInst *I) { return I->getLvalDDRef()->clone(); };
  auto Const = [&](uint64_t V) { return DDRU.createConstDDRef(IntTy, int64_t(V)); };
  HLInst *Base = HNU.createPtrToInt(IntTy, Addr, "arr.base.cast");
  HLInst *Mis = HNU.createAnd(Lval(Base), Const(Align - 1), "alignment");
  HLInst *Rest = HNU.createSub(Const(Align), Lval(Mis), "peel.factor");
  // An aligned address needs no peeling, not a whole vector of it.
  HLInst *Wrapped = HNU.createAnd(Lval(Rest), Const(Align - 1), "peel.factor");
  HLInst *Elems = HNU.createAShr(Lval(Wrapped), Const(Log2_64(Size)), "peel.factor");
  HLInst *Min = HNU.createMin(TC, Lval(Elems), Lval(Elems), IsNSW, true, FastMathFlags(), "min");
  for (HLInst *I : {Base, Mis, Rest, Wrapped, Elems, Min})
    Insts.push_back(*I);
  RegDDRef *P = Min->getLvalDDRef();

  extractZttPreheaderAndPostexit();
  undefInitializeUnconditionalLiveoutTemps();

  auto *Peel = cast<HLLoop>(clone());
  Peel->setMaxTripCountEstimate(Align - 1);
  Peel->addLiveInTemp(P->getSymbase());
  // What this loop carries from one iteration to the next, the peel loop's
  // last iteration hands to this loop's first.
  HNU.addCloningInducedLiveouts(Peel, this);
  RegDDRef *PeelUpper = P->clone();
  CanonExpr *PU = PeelUpper->getSingleCanonExpr();
  PU->setDefinedAtLevel(Level - 1);
  PU->setConstant(PU->getConstant() - PU->getDenominator());
  PeelUpper->makeConsistent({P}, Level - 1);
  DDRU.destroy(Peel->removeUpperDDRef());
  Peel->setUpperDDRef(PeelUpper);

  HLIf *Guard = HNU.createHLIf(HLPredicate(CmpInst::ICMP_NE), P->clone(), Const(0));
  HNU.insertAsFirstChild(Guard, Peel, true);
  Insts.push_back(*Guard);
  HNU.insertBefore(this, &Insts);

  RegDDRef *NewLower = P->clone();
  NewLower->getSingleCanonExpr()->setDefinedAtLevel(Level - 1);
  DDRU.destroy(removeLowerDDRef());
  setLowerDDRef(NewLower);
  addLiveInTemp(P->getSymbase());
  createZtt(false, false);
  normalize();
  return Peel;
}

//===----------------------------------------------------------------------===//
// Undefined initial values and duplication factors
//===----------------------------------------------------------------------===//

void HLLoop::undefInitializeUnconditionalLiveoutTemps() {
  HLNodeUtils &HNU = getHLNodeUtils();
  DDRefUtils &DDRU = getDDRefUtils();
  HLNode *First = getFirstChild();
  if (!First)
    return;
  SmallVector<unsigned, 8> Outs(LiveOuts.begin(), LiveOuts.end());
  for (unsigned Symbase : Outs) {
    if (isLiveIn(Symbase))
      continue;
    for (auto It = child_begin(), E = child_end(); It != E; ++It) {
      auto *I = dyn_cast<HLInst>(&*It);
      const RegDDRef *Lval = I ? I->getLvalDDRef() : nullptr;
      if (!Lval || Lval->isMemRef() || Lval->getSymbase() != Symbase ||
          !HLNodeUtils::postDominates(I, First))
        continue;
      unsigned Blob = getBlobUtils().findOrInsertTempBlobIndex(Symbase);
      RegDDRef *Self = DDRU.createSelfBlobRef(Blob, NonLinearLevel);
      HLInst *Init =
          HNU.createCopyInst(DDRU.createUndefDDRef(Lval->getDestType()), "undefinit", Self);
      HNU.insertBefore(this, Init);
      break;
    }
  }
}

void HLLoop::encodeDuplicationFactor(unsigned Factor) {
  Function &F = getHLNodeUtils().getHIRFramework().getFunction();
  if (!F.shouldEmitDebugInfoForProfiling() || EnableFSDiscriminator)
    return;
  auto Scaled = [&](const DebugLoc &Loc) -> DebugLoc {
    DILocation *L = Loc.get();
    if (!L)
      return Loc;
    if (std::optional<const DILocation *> New = L->cloneByMultiplyingDuplicationFactor(Factor))
      return DebugLoc(*New);
    return Loc;
  };
  const unsigned Level = NestingLevel;
  HLNodeUtils::walkRange(this, child_begin(), child_end(), [&](HLNode *N) {
    if (auto *L = dyn_cast<HLLoop>(N)) {
      L->setCmpTestDebugLoc(Scaled(L->getCmpTestDebugLoc()));
      L->setBranchDebugLoc(Scaled(L->getBranchDebugLoc()));
    } else if (isa<HLIf>(N) || isa<HLSwitch>(N)) {
      auto *DD = cast<HLDDNode>(N);
      DD->setDebugLoc(Scaled(DD->getDebugLoc()));
    }
    if (auto *DD = dyn_cast<HLDDNode>(N))
      for (RegDDRef *R : DD->op_ddrefs()) {
        if (!R)
          continue;
        forEachExpr(R, [&](CanonExpr *CE) {
          if (!CE->isInvariantAtLevel(Level, false))
            CE->setDebugLoc(Scaled(CE->getDebugLoc()));
        });
        if (R->isMemRef()) {
          R->setGepDebugLoc(Scaled(R->getGepDebugLoc()));
          if (!R->isAddressOf())
            R->setMemDebugLoc(Scaled(R->getMemDebugLoc()));
        }
      }
    return true;
  });
  CmpTestDebugLoc = Scaled(CmpTestDebugLoc);
  BranchDebugLoc = Scaled(BranchDebugLoc);
}
