//===- HIRMaxTripCountEstimator.cpp - Trip bounds from bounds and arrays --===//
//
// A loop whose count is not a constant gets a maximum trip count estimate:
// the largest value of its upper bound plus one, lowered by every in-bounds
// access that indexes an array of known extent with the loop's induction
// variable (A[c*i + k] over N elements leaves 0..N-1 after (N-1-k)/c
// iterations). All arithmetic is checked: a product that wraps or a zero
// divisor gives no bound rather than a small one.
//
//===----------------------------------------------------------------------===//

#include "framework/HIRFramework.h"

#include "BlobUtils.h"
#include "CanonExpr.h"
#include "DDRefUtils.h"
#include "HLIf.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "HLSwitch.h"
#include "RegDDRef.h"
#include "framework/HIRParser.h"

#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/Function.h>
#include <llvm/Support/MathExtras.h>

using namespace llvm;
using namespace llvm::loopopt;

bool llvm::loopopt::isFortran(const Function &F) {
  return F.getFnAttribute("zemyx-lang").getValueAsString() == "fortran";
}

class HIRFramework::MaxTripCountEstimator {
public:
  explicit MaxTripCountEstimator(HIRFramework &HIRF)
      : HIRF(HIRF), IsFortran(isFortran(HIRF.getFunction())) {}

  void run() {
    for (HLRegion *Reg : HIRF.getRegions())
      visitRange(Reg->getChildren().begin(), Reg->getChildren().end());
  }

private:
  void visitRange(HLNodeList::iterator B, HLNodeList::iterator E) {
    for (; B != E; ++B)
      visit(&*B);
  }
  void visit(HLNode *N);
  void visitRefs(HLDDNode *N);
  void visitRef(RegDDRef *Ref, HLDDNode *Node);
  void visitSubscript(CanonExpr *S, uint64_t N, HLDDNode *Node);

  HIRFramework &HIRF;
  const bool IsFortran;
};

/// Whether `L`'s trip count is already bounded exactly.
static bool hasBoundedCount(const HLLoop *L) {
  if (L->isUnknown())
    return false;
  const CanonExpr *UB = L->getUpperDDRef()->getSingleCanonExpr();
  int64_t V;
  return UB->isIntConstant() || HLNodeUtils::getExactMaxValue(UB, L, V);
}

void HIRFramework::MaxTripCountEstimator::visit(HLNode *N) {
  if (auto *L = dyn_cast<HLLoop>(N)) {
    visitRange(L->pre_begin(), L->child_begin());
    if (!L->isUnknown()) {
      const CanonExpr *UB = L->getUpperDDRef()->getSingleCanonExpr();
      int64_t V;
      if (!UB->isIntConstant() && HLNodeUtils::getMaxValue(UB, L, V) && V >= 0 &&
          V != INT64_MAX)
        L->setMaxTripCountEstimate(static_cast<uint64_t>(V) + 1);
    }
    visitRange(L->child_begin(), L->child_end());
    visitRange(L->post_begin(), L->post_end());
    return;
  }
  if (auto *If = dyn_cast<HLIf>(N)) {
    visitRefs(If);
    visitRange(If->then_begin(), If->then_end());
    visitRange(If->else_begin(), If->else_end());
    return;
  }
  if (auto *S = dyn_cast<HLSwitch>(N)) {
    visitRefs(S);
    for (unsigned K = 1, E = S->getNumCases(); K <= E; ++K)
      visitRange(S->case_child_begin(K), S->case_child_end(K));
    visitRange(S->case_child_begin(0), S->case_child_end(0));
    return;
  }
  if (auto *I = dyn_cast<HLInst>(N))
    visitRefs(I);
}

void HIRFramework::MaxTripCountEstimator::visitRefs(HLDDNode *N) {
  if (!N->getLexicalParentLoop())
    return;
  for (RegDDRef *R : N->op_ddrefs())
    if (R)
      visitRef(R, N);
}

void HIRFramework::MaxTripCountEstimator::visitRef(RegDDRef *Ref, HLDDNode *Node) {
  // An address may point one past the end: only accesses bound the loop.
  if (!Ref->isMemRef() || Ref->isAddressOf() || !Ref->isInBounds())
    return;
  const unsigned NDims = Ref->getNumDimensions();
  if (!NDims)
    return;
  if (NDims >= 2) {
    const unsigned E = Ref->getNumDimensionElements(1);
    bool Skip = E == 0;
    if (E == 1 && !IsFortran) {
      // A one-element array as a structure's last field stands for a
      // variable-length tail.
      ArrayRef<unsigned> Offsets = Ref->getTrailingStructOffsets(2);
      if (!Offsets.empty() && Offsets.back() != 0) {
        // The pointer-level dimension records the pointer's type: the
        // offsets start from its element type.
        Type *Outer = Ref->getDimensionType(2);
        if (!Outer || Outer->isPointerTy())
          Outer = Ref->getDimensionElementType(2);
        Type *Holder = Outer ? DDRefUtils::getOffsetType(Outer, Offsets.drop_back()) : nullptr;
        if (auto *St = dyn_cast_or_null<StructType>(Holder);
            St && St->getNumElements() == Offsets.back() + 1)
          Skip = true;
      }
    }
    if (!Skip)
      visitSubscript(Ref->getDimensionIndex(1), E, Node);
    for (unsigned D = 2; D < NDims; ++D)
      if (const unsigned ED = Ref->getNumDimensionElements(D))
        visitSubscript(Ref->getDimensionIndex(D), ED, Node);
  }
  CanonExpr *Top = Ref->getDimensionIndex(NDims);
  const CanonExpr *Base = Ref->getBaseCE();
  if (Top->isNonLinear() || !Top->hasIV() || !Base->isSelfBlob())
    return;
  const Value *P = BlobUtils::getTempBlobValue(HIRF.getBlobTable().getBlob(Base->getSingleBlobIndex()));
  if (!P)
    return;
  if (const uint64_t E = HIRParser::getPossibleMaxPointerDimensionSize(P, IsFortran))
    visitSubscript(Top, E, Node);
}

/// The width in which `S` is computed and kept: a narrower subscript
/// wraps around.
static unsigned getSubscriptBits(const CanonExpr *S) {
  auto *Src = dyn_cast<IntegerType>(S->getSrcType());
  auto *Dest = dyn_cast<IntegerType>(S->getDestType());
  if (!Src || !Dest)
    return 0;
  return std::min(Src->getBitWidth(), Dest->getBitWidth());
}

void HIRFramework::MaxTripCountEstimator::visitSubscript(CanonExpr *S, uint64_t N,
                                                         HLDDNode *Node) {
  if (S->isNonLinear() || !S->hasIV() || N == 0 || N > static_cast<uint64_t>(INT64_MAX))
    return;
  HLLoop *Inner = Node->getParentLoop();
  if (!Inner)
    return;
  const int64_t D = S->getDenominator();
  const int64_t SN = static_cast<int64_t>(N);
  const unsigned Bits = getSubscriptBits(S);
  if (!Bits)
    return;
  // The access bounds a loop only when it runs in every iteration the
  // loop starts: nothing between it and the loop may skip it (an if, a
  // switch, an inner loop that can run no iteration or leave early).
  const HLNode *Up = Node->getParent();
  for (HLLoop *L = Inner; L; L = L->getParentLoop()) {
    for (; Up && Up != L; Up = Up->getParent()) {
      auto *Between = dyn_cast<HLLoop>(Up);
      if (isa<HLIf, HLSwitch>(Up) ||
          (Between && (Between->hasZtt() || Between->getNumExits() > 1)))
        return;
    }
    if (hasBoundedCount(L) || L->getNumExits() > 1)
      continue;
    const unsigned Level = L->getNestingLevel();
    unsigned B;
    int64_t C;
    S->getIVCoeff(Level, &B, &C);
    if (!C)
      continue;
    bool Positive;
    int64_t K = 1;
    if (!B) {
      Positive = C > 0;
    } else {
      if (!HLNodeUtils::isKnownPositiveOrNegative(B, Node, K))
        continue;
      Positive = (C > 0) != (K < 0);
    }
    S->removeIV(Level);
    int64_t Min = 0, Max = 0;
    const bool MinOK = HLNodeUtils::getExactMinValue(S, Node, Min) && Min >= 0 && Min <= SN;
    const bool MaxOK = HLNodeUtils::getExactMaxValue(S, Node, Max) && Max >= 0 && Max <= SN;
    S->setIVCoeff(Level, B, C);
    // The rest may take any of its values in the iterations that run L:
    // going up the least of them leaves the most room, going down the
    // largest. An unknown rest is 0 with the bound of the whole array.
    int64_t V = 0;
    if (Positive && MinOK)
      V = Min;
    else if (!Positive && MaxOK)
      V = Max;
    // The subscript is (C x K x i + R) / D with R / D at least V going up
    // and at most V going down; truncating division leaves D - 1 of slack
    // on each side: T = ((N - V) x D - 1) / |C x K| going up and
    // (V x D + 2 x (D - 1)) / |C x K| going down.
    int64_t Step;
    if (MulOverflow(C, K, Step) || Step == 0 || Step == INT64_MIN || D <= 0)
      continue;
    const uint64_t Divisor = static_cast<uint64_t>(Step < 0 ? -Step : Step);
    // A subscript narrower than 64 bits could wrap back into the array
    // past the bound: only a constant step small enough that the first
    // value outside 0..N-1 is still outside after wrapping is used.
    if (Bits < 64) {
      int64_t Span;
      if (B || MulOverflow(SN, D, Span) || AddOverflow(Span, static_cast<int64_t>(Divisor), Span) ||
          Span >= (int64_t(1) << (Bits - 1)))
        continue;
    }
    uint64_t T;
    if (Positive || V == 0) {
      if (V > SN - 1)
        continue;
      // Going down from an unknown rest, the rest itself is below N x D
      // and the slack below zero is added.
      int64_t Num;
      if (MulOverflow(SN - V, D, Num) || (!Positive && AddOverflow(Num, D - 1, Num)))
        continue;
      T = static_cast<uint64_t>(Num - 1) / Divisor;
    } else {
      int64_t Num, Slack;
      if (MulOverflow(V, D, Num) || Num < 0 || MulOverflow(D - 1, int64_t(2), Slack) ||
          AddOverflow(Num, Slack, Num))
        continue;
      T = static_cast<uint64_t>(Num) / Divisor;
    }
    if (T + 1 == 0)
      continue;
    const uint64_t Old = L->getMaxTripCountEstimate();
    if (!Old || Old > T + 1)
      L->setMaxTripCountEstimate(T + 1);
  }
}

void HIRFramework::estimateMaxTripCounts() { MaxTripCountEstimator(*this).run(); }
