//===- HLNodeUtilsValueRanges.cpp - Bounds of expressions in the HIR ------===//
//
// Bounds of canonical expressions at a node, from the enclosing loops'
// bounds, the guards above the node and the scalar-evolution ranges of
// region-invariant blobs.
//
// The bounds are computed as intervals of mathematical values with checked
// 64-bit arithmetic. An interval side that cannot be proven is unknown; a
// bound is claimed only once the expression is shown not to wrap in its
// source type, not to lose its value in its cast, and its division to read
// a value of known sign. Every other case declines.
//
//===----------------------------------------------------------------------===//

#include "BlobUtils.h"
#include "CanonExprUtils.h"
#include "HLNodeUtils.h"
#include "HLNodeUtilsOptions.h"
#include "RegDDRef.h"

#include <llvm/ADT/APInt.h>
#include <llvm/Analysis/ScalarEvolutionExpressions.h>
#include <llvm/Support/MathExtras.h>

#include <algorithm>
#include <optional>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// IV bounds beyond this are not trusted outside exact queries.
constexpr int64_t MaxIVBound = 4294967295LL;

/// A closed interval of mathematical values; either side may be unknown.
struct Interval {
  std::optional<int64_t> Lo, Hi;
  bool bothKnown() const { return Lo && Hi; }
};

std::optional<int64_t> checkedAdd(std::optional<int64_t> A, std::optional<int64_t> B) {
  int64_t R;
  if (!A || !B || AddOverflow(*A, *B, R))
    return std::nullopt;
  return R;
}

std::optional<int64_t> checkedMul(std::optional<int64_t> A, int64_t B) {
  int64_t R;
  if (!A || MulOverflow(*A, B, R))
    return std::nullopt;
  return R;
}

/// `X` scaled by the constant `C`.
Interval scale(const Interval &X, int64_t C) {
  if (C >= 0)
    return {checkedMul(X.Lo, C), checkedMul(X.Hi, C)};
  return {checkedMul(X.Hi, C), checkedMul(X.Lo, C)};
}

/// The product of two intervals; both must be fully known.
Interval product(const Interval &A, const Interval &B) {
  if (!A.bothKnown() || !B.bothKnown())
    return {};
  int64_t Corners[4];
  if (MulOverflow(*A.Lo, *B.Lo, Corners[0]) || MulOverflow(*A.Lo, *B.Hi, Corners[1]) ||
      MulOverflow(*A.Hi, *B.Lo, Corners[2]) || MulOverflow(*A.Hi, *B.Hi, Corners[3]))
    return {};
  return {*std::min_element(Corners, Corners + 4), *std::max_element(Corners, Corners + 4)};
}

int64_t signedMax(unsigned Bits) {
  return Bits >= 64 ? INT64_MAX : int64_t((uint64_t(1) << (Bits - 1)) - 1);
}
int64_t signedMin(unsigned Bits) { return Bits >= 64 ? INT64_MIN : -signedMax(Bits) - 1; }
/// The largest unsigned value of the width, clamped to the signed range.
int64_t unsignedMax(unsigned Bits) {
  return Bits >= 63 ? INT64_MAX : int64_t((uint64_t(1) << Bits) - 1);
}

bool fitsSigned(const Interval &X, unsigned Bits) {
  return X.bothKnown() && *X.Lo >= signedMin(Bits) && *X.Hi <= signedMax(Bits);
}

/// Bit width of an integer scalar type; 0 for pointers, vectors and the rest.
unsigned integerBits(Type *Ty) { return Ty && Ty->isIntegerTy() ? Ty->getIntegerBitWidth() : 0; }

/// Whether `Term`, a blob of an expression, is the blob `Query` itself or
/// what is left of it after stripping outer sign extensions.
bool blobMatches(BlobUtils &BU, unsigned Query, unsigned Term) {
  const SCEV *T = BU.getBlob(Term);
  for (const SCEV *S = BU.getBlob(Query); S;) {
    if (S == T)
      return true;
    const SCEV *Op = nullptr;
    if (!BlobUtils::isSignExtendBlob(S, &Op))
      return false;
    S = Op;
  }
  return false;
}

/// The region of `Node`, the region itself included.
const HLRegion *regionOf(const HLNode *Node) {
  if (auto *R = dyn_cast<HLRegion>(Node))
    return R;
  return Node->getParentRegion();
}

/// The loop whose IVs an expression at `Node` may use: the node itself
/// when it is a loop, else the nearest loop whose body holds it.
const HLLoop *enclosingLoop(const HLNode *Node) {
  if (auto *L = dyn_cast<HLLoop>(Node))
    return L;
  return Node->getLexicalParentLoop();
}

bool numeratorBounds(const CanonExpr *CE, const HLNode *Node, bool IsExact, Interval &Out);
bool valueBounds(const CanonExpr *CE, const HLNode *Node, bool IsExact, Interval &Out);

/// The values the IV of `Lp` takes in its body.
bool ivBounds(const HLLoop *Lp, bool IsExact, Interval &Out) {
  if (Lp->isUnknown())
    return false;
  const RegDDRef *LowerRef = Lp->getLowerDDRef(), *UpperRef = Lp->getUpperDDRef(),
                 *StrideRef = Lp->getStrideDDRef();
  if (!LowerRef || !UpperRef || !StrideRef || LowerRef->isMemRef() || UpperRef->isMemRef() ||
      StrideRef->isMemRef())
    return false;
  int64_t Stride;
  if (!StrideRef->getSingleCanonExpr()->isIntConstant(&Stride) || Stride <= 0)
    return false;
  const CanonExpr *Lower = LowerRef->getSingleCanonExpr();
  const CanonExpr *Upper = UpperRef->getSingleCanonExpr();
  // An exact bound must be attained by every IV independently.
  if (IsExact && (Stride != 1 || Lower->hasIV() || Upper->hasIV()))
    return false;

  Interval L, U;
  int64_t C;
  if (Lower->isIntConstant(&C))
    L = {C, C};
  else if (IsExact || !valueBounds(Lower, Lp, false, L))
    return false;
  if (!valueBounds(Upper, Lp, IsExact, U))
    U = {};
  Out = {L.Lo, U.Hi};
  // Without no-signed-wrap the IV counts unsigned from the lower to the
  // upper bound: the signed bounds hold only while both are non-negative.
  if (!Lp->isNSW() && !(L.Lo && *L.Lo >= 0 && U.Lo && *U.Lo >= 0)) {
    Out.Hi.reset();
    if (!Lp->isNormalized())
      Out.Lo.reset();
  }
  uint64_t T = Lp->getLegalMaxTripCount();
  if (!Out.Hi && !IsExact && Lp->isNormalized() && T != 0 && T - 1 <= uint64_t(INT64_MAX))
    Out.Hi = int64_t(T - 1);
  if (!IsExact)
    for (const std::optional<int64_t> &Side : {Out.Lo, Out.Hi})
      if (Side && (*Side < 0 || *Side > MaxIVBound))
        return false;
  return true;
}

/// The blob's interval at `Node`: minimum and maximum as the finders give.
Interval blobBounds(unsigned Index, const HLNode *Node) {
  Interval B;
  int64_t V;
  if (HLNodeUtils::getMinBlobValue(Index, Node, V))
    B.Lo = V;
  if (HLNodeUtils::getMaxBlobValue(Index, Node, V))
    B.Hi = V;
  return B;
}

/// Whether the numerator of `CE` is one blob or one IV of a loop without
/// signed wrap, unscaled and in a type at least as wide as its own.
bool isLoneValue(const CanonExpr *CE, const HLNode *Node) {
  if (!CE->hasIV())
    return CE->isStandAloneBlob();
  unsigned Level;
  if (!Node || CE->hasBlob() || CE->getConstant() != 0 || CE->getNumIVs() != 1)
    return false;
  Level = CE->getOutermostIVLevel();
  if (CE->getIVConstCoeff(Level) != 1 || CE->hasIVBlobCoeff(Level))
    return false;
  const HLLoop *Lp = Node->getParentLoopAtLevel(Level);
  return Lp && Lp->getNestingLevel() == Level && Lp->isNSW() && Lp->getIVType() &&
         integerBits(Lp->getIVType()) != 0 &&
         integerBits(Lp->getIVType()) <= integerBits(CE->getSrcType());
}

/// The mathematical interval of the numerator of `CE` at `Node`, before
/// the division and the cast. False declines outright.
bool numeratorBounds(const CanonExpr *CE, const HLNode *Node, bool IsExact, Interval &Out) {
  if (CE->isNonLinear())
    return false;
  if (IsExact && (CE->hasBlob() || CE->hasIVBlobCoeffs()))
    return false;
  if (!Node) {
    if (!CE->isConstant())
      return false;
    Out = {CE->getConstant(), CE->getConstant()};
    return true;
  }
  const HLLoop *L = enclosingLoop(Node);
  unsigned Level = L ? L->getNestingLevel() : 0;
  if (CE->hasIV() && CE->getInnermostIVLevel() > Level)
    return false;

  Interval Sum{CE->getConstant(), CE->getConstant()};
  auto Accumulate = [&](const Interval &Term) {
    Sum = {checkedAdd(Sum.Lo, Term.Lo), checkedAdd(Sum.Hi, Term.Hi)};
  };
  for (auto It = CE->blob_begin(), E = CE->blob_end(); It != E; ++It)
    Accumulate(scale(blobBounds(It->BlobIndex, Node), It->Coeff));
  for (const HLLoop *Lp = L; Lp; Lp = Lp->getParentLoop()) {
    unsigned K = Lp->getNestingLevel();
    if (K == 0 || K > MaxLoopNestLevel || !CE->hasIV(K))
      continue;
    Interval IV;
    if (!ivBounds(Lp, IsExact, IV))
      return false;
    int64_t Coeff = CE->getIVConstCoeff(K);
    if (unsigned Factor = CE->getIVBlobCoeff(K))
      Accumulate(scale(product(blobBounds(Factor, Node), IV), Coeff));
    else
      Accumulate(scale(IV, Coeff));
  }
  Out = Sum;
  return true;
}

/// The interval of the value of `CE`: the numerator shown not to wrap in
/// the source type, divided, then cast.
bool valueBounds(const CanonExpr *CE, const HLNode *Node, bool IsExact, Interval &Out) {
  unsigned SrcBits = integerBits(CE->getSrcType());
  unsigned DestBits = integerBits(CE->getDestType());
  if (SrcBits == 0 || DestBits == 0 || SrcBits > 64 || DestBits > 64)
    return false;
  Interval N;
  if (!numeratorBounds(CE, Node, IsExact, N))
    return false;
  // A lone blob holds a value of its type already, and so does the lone IV
  // of a loop that does not wrap in a type no wider; anything else must
  // fit.
  if (!isLoneValue(CE, Node) && !fitsSigned(N, SrcBits))
    return false;
  int64_t D = CE->getDenominator();
  if (D <= 0)
    return false;
  if (D != 1) {
    if (CE->isUnsignedDiv() && (!N.Lo || *N.Lo < 0))
      return false;
    // Truncating division by a positive constant keeps the order.
    if (N.Lo)
      N.Lo = *N.Lo / D;
    if (N.Hi)
      N.Hi = *N.Hi / D;
  }
  if (DestBits < SrcBits) {
    if (!fitsSigned(N, DestBits))
      return false;
  } else if (DestBits > SrcBits && !CE->isSExtFlag()) {
    // A zero extension keeps the value only when it is non-negative.
    if (!N.Lo || *N.Lo < 0)
      return false;
  }
  Out = N;
  return true;
}

} // namespace

bool HLNodeUtils::getMinMaxValueImpl(const CanonExpr *CE, const HLNode *Node, bool IsMin,
                                     bool IsExact, int64_t &Val) {
  Interval B;
  if (!CE || !valueBounds(CE, Node, IsExact, B))
    return false;
  const std::optional<int64_t> &Side = IsMin ? B.Lo : B.Hi;
  if (!Side)
    return false;
  Val = *Side;
  return true;
}

bool HLNodeUtils::getMinValue(const CanonExpr *CE, const HLNode *Node, int64_t &Val) {
  return getMinMaxValueImpl(CE, Node, true, false, Val);
}
bool HLNodeUtils::getMaxValue(const CanonExpr *CE, const HLNode *Node, int64_t &Val) {
  return getMinMaxValueImpl(CE, Node, false, false, Val);
}
bool HLNodeUtils::getExactMinValue(const CanonExpr *CE, const HLNode *Node, int64_t &Val) {
  return getMinMaxValueImpl(CE, Node, true, true, Val);
}
bool HLNodeUtils::getExactMaxValue(const CanonExpr *CE, const HLNode *Node, int64_t &Val) {
  return getMinMaxValueImpl(CE, Node, false, true, Val);
}

bool HLNodeUtils::isKnownPositive(const CanonExpr *CE, const HLNode *Node) {
  int64_t V;
  return getMinValue(CE, Node, V) && V > 0;
}
bool HLNodeUtils::isKnownNonNegative(const CanonExpr *CE, const HLNode *Node) {
  int64_t V;
  return getMinValue(CE, Node, V) && V >= 0;
}
bool HLNodeUtils::isKnownNegative(const CanonExpr *CE, const HLNode *Node) {
  int64_t V;
  return getMaxValue(CE, Node, V) && V < 0;
}
bool HLNodeUtils::isKnownNonPositive(const CanonExpr *CE, const HLNode *Node) {
  int64_t V;
  return getMaxValue(CE, Node, V) && V <= 0;
}
bool HLNodeUtils::isKnownPositiveOrNegative(const CanonExpr *CE, const HLNode *Node) {
  return isKnownPositive(CE, Node) || isKnownNegative(CE, Node);
}
bool HLNodeUtils::isKnownNonZero(const CanonExpr *CE, const HLNode *Node) {
  return isKnownPositiveOrNegative(CE, Node);
}

bool HLNodeUtils::isKnownPositiveOrNegative(unsigned BlobIndex, const HLNode *Node,
                                            int64_t &Val) {
  int64_t V;
  if (getMinBlobValue(BlobIndex, Node, V) && V > 0) {
    Val = V;
    return true;
  }
  if (getMaxBlobValue(BlobIndex, Node, V) && V < 0) {
    Val = V;
    return true;
  }
  return false;
}

HLNodeUtils::MinMaxBlobKind
HLNodeUtils::getMinMaxBlobValueFromPred(unsigned BlobIndex, CmpInst::Predicate Pred,
                                        const RegDDRef *LHS, const RegDDRef *RHS, int64_t &Val) {
  switch (Pred) {
  case CmpInst::ICMP_EQ:
  case CmpInst::ICMP_SGT:
  case CmpInst::ICMP_SGE:
  case CmpInst::ICMP_SLT:
  case CmpInst::ICMP_SLE:
    break;
  default:
    return MinMaxBlobUnknown;
  }
  if (!LHS || !RHS || LHS->isMemRef() || RHS->isMemRef())
    return MinMaxBlobUnknown;
  // Only the blob itself against an integer constant, both uncast: any
  // arithmetic on either side could wrap and turn the comparison around.
  auto PlainBlob = [](const CanonExpr *CE, unsigned &Index) {
    if (CE->hasCast() || !CE->isStandAloneBlob())
      return false;
    Index = CE->getSingleBlobIndex();
    return true;
  };
  auto PlainConst = [](const CanonExpr *CE, int64_t &K) {
    return !CE->hasCast() && CE->isIntConstant(&K) && integerBits(CE->getSrcType()) != 0 &&
           integerBits(CE->getSrcType()) <= 64;
  };
  const CanonExpr *L = LHS->getSingleCanonExpr(), *R = RHS->getSingleCanonExpr();
  unsigned Term;
  int64_t K;
  if (PlainBlob(L, Term) && PlainConst(R, K)) {
  } else if (PlainBlob(R, Term) && PlainConst(L, K)) {
    Pred = CmpInst::getSwappedPredicate(Pred);
  } else {
    return MinMaxBlobUnknown;
  }
  if (!blobMatches(L->getBlobUtils(), BlobIndex, Term))
    return MinMaxBlobUnknown;
  int64_t V;
  switch (Pred) {
  case CmpInst::ICMP_EQ:
    Val = K;
    return MinMaxBlobExact;
  case CmpInst::ICMP_SGT:
    if (AddOverflow(K, int64_t(1), V))
      return MinMaxBlobUnknown;
    Val = V;
    return MinMaxBlobLower;
  case CmpInst::ICMP_SGE:
    Val = K;
    return MinMaxBlobLower;
  case CmpInst::ICMP_SLT:
    if (SubOverflow(K, int64_t(1), V))
      return MinMaxBlobUnknown;
    Val = V;
    return MinMaxBlobUpper;
  default:
    Val = K;
    return MinMaxBlobUpper;
  }
}

HLNodeUtils::MinMaxBlobKind HLNodeUtils::getMinMaxBlobValue(unsigned BlobIndex,
                                                            const HLNode *Node, int64_t &Val) {
  if (!Node)
    return MinMaxBlobUnknown;
  // A guard says something of the blob wherever it holds only when the blob
  // keeps its value through the region.
  const HLRegion *Region = regionOf(Node);
  if (!Region || !isRegionInvariant(Region, Node->getBlobUtils(), BlobIndex))
    return MinMaxBlobUnknown;
  BlobUtils &BU = Node->getBlobUtils();
  const HLNode *Child = nullptr;
  for (const HLNode *N = Node; N; Child = N, N = N->getParent()) {
    if (auto *L = dyn_cast<HLLoop>(N)) {
      if (L->isUnknown() || (Child && Child == L->getZtt()))
        continue;
      if (HLIf *Ztt = L->getZtt())
        for (const HLPredicate &P : Ztt->predicates()) {
          MinMaxBlobKind K = getMinMaxBlobValueFromPred(
              BlobIndex, P.Kind, L->getZttPredicateOperandDDRef(&P, true),
              L->getZttPredicateOperandDDRef(&P, false), Val);
          if (K != MinMaxBlobUnknown)
            return K;
        }
      // Inside the body of a normalised loop that does not wrap, the upper
      // bound is at least 0.
      bool InBody = !Child || !L->isPreheaderOrPostexitNode(Child);
      const RegDDRef *UpperRef = L->getUpperDDRef();
      if (!InBody || !L->isNSW() || !L->isNormalized() || !UpperRef || UpperRef->isMemRef())
        continue;
      const CanonExpr *Upper = UpperRef->getSingleCanonExpr();
      if (Upper->hasIV() || Upper->hasCast() || Upper->numBlobs() != 1 ||
          Upper->getDenominator() != 1)
        continue;
      unsigned Term = Upper->blob_begin()->BlobIndex;
      int64_t C = Upper->blob_begin()->Coeff;
      if (C == 0 || !blobMatches(BU, BlobIndex, Term))
        continue;
      int64_t K = Upper->getConstant();
      if (K == INT64_MIN && C == -1)
        continue;
      // C x b + K >= 0; the truncating quotient rounds towards the safe side.
      Val = -(K / C);
      return C > 0 ? MinMaxBlobLower : MinMaxBlobUpper;
    }
    auto *If = dyn_cast<HLIf>(N);
    if (!If || !Child)
      continue;
    if (If->isThenChild(Child)) {
      for (const HLPredicate &P : If->predicates()) {
        MinMaxBlobKind K = getMinMaxBlobValueFromPred(BlobIndex, P.Kind,
                                                      If->getPredicateOperandDDRef(&P, true),
                                                      If->getPredicateOperandDDRef(&P, false), Val);
        if (K != MinMaxBlobUnknown)
          return K;
      }
    } else if (If->isElseChild(Child) && If->getNumPredicates() == 1) {
      const HLPredicate &P = *If->pred_begin();
      MinMaxBlobKind K = getMinMaxBlobValueFromPred(
          BlobIndex, CmpInst::getInversePredicate(P.Kind), If->getPredicateOperandDDRef(&P, true),
          If->getPredicateOperandDDRef(&P, false), Val);
      if (K != MinMaxBlobUnknown)
        return K;
    }
  }
  return MinMaxBlobUnknown;
}

bool HLNodeUtils::getMinBlobValue(unsigned BlobIndex, const HLNode *Node, int64_t &Val) {
  if (!Node)
    return false;
  int64_t V;
  MinMaxBlobKind K = getMinMaxBlobValue(BlobIndex, Node, V);
  if (K == MinMaxBlobExact || K == MinMaxBlobLower) {
    Val = V;
    return true;
  }
  BlobUtils &BU = Node->getBlobUtils();
  const HLRegion *Region = regionOf(Node);
  // An unsigned min or max of a blob that is not invariant declines: read
  // as signed it may still be negative.
  return Region && isRegionInvariant(Region, BU, BlobIndex) &&
         BU.getMinBlobValue(BU.getBlob(BlobIndex), Val);
}

bool HLNodeUtils::getMaxBlobValue(unsigned BlobIndex, const HLNode *Node, int64_t &Val) {
  if (!Node)
    return false;
  int64_t V;
  MinMaxBlobKind K = getMinMaxBlobValue(BlobIndex, Node, V);
  if (K == MinMaxBlobExact || K == MinMaxBlobUpper) {
    Val = V;
    return true;
  }
  BlobUtils &BU = Node->getBlobUtils();
  const HLRegion *Region = regionOf(Node);
  return Region && isRegionInvariant(Region, BU, BlobIndex) &&
         BU.getMaxBlobValue(BU.getBlob(BlobIndex), Val);
}

bool HLNodeUtils::isRegionInvariant(const HLRegion *Region, BlobUtils &BU, unsigned BlobIndex) {
  const SCEV *S = BU.getBlob(BlobIndex);
  if (!S || BlobUtils::isConstantVectorBlob(S) || BlobUtils::isConstantFPBlob(S))
    return false;
  struct Walker {
    const HLRegion *Region;
    BlobUtils &BU;
    bool Variant = false;
    bool follow(const SCEV *S) {
      if (!BlobUtils::isTempBlob(S))
        return true;
      if (!Region->isInvariant(BU.findTempBlobSymbase(S)))
        Variant = true;
      return false;
    }
    bool isDone() const { return Variant; }
  } W{Region, BU};
  SCEVTraversal<Walker>(W).visitAll(S);
  return !W.Variant;
}

bool HLNodeUtils::mayWraparound(const CanonExpr *CE, unsigned Level, const HLNode *Node,
                                bool AssumeWideNoWrap) {
  if (IgnoreWraparound || !CE->hasIV(Level))
    return false;
  unsigned SrcBits = integerBits(CE->getSrcType()->getScalarType());
  unsigned DestBits = integerBits(CE->getDestType()->getScalarType());
  if (SrcBits == 0 || DestBits == 0)
    return true;
  if (DestBits < SrcBits) {
    // A truncated IV of a normalised loop keeps its value while the count
    // stays within the signed range of the narrow type (a subscript is
    // sign-extended when it addresses memory).
    unsigned K;
    if (!Node || !CE->isStandAloneIV(true, &K))
      return true;
    const HLLoop *Lp = Node->getParentLoopAtLevel(K);
    if (!Lp || Lp->getNestingLevel() != K || !Lp->isNormalized())
      return true;
    uint64_t T = Lp->getLegalMaxTripCount();
    return T == 0 || T - 1 > uint64_t(signedMax(DestBits));
  }
  if (DestBits == SrcBits)
    return false;
  Interval N;
  bool Known = Node && numeratorBounds(CE, Node, false, N);
  if (CE->isSExtFlag()) {
    // A sign extension wraps exactly when the narrow value does: the lone
    // IV of a loop that does not wrap is trusted, anything else must be
    // bounded within the narrow type.
    if (isLoneValue(CE, Node))
      return false;
    return !(Known && fitsSigned(N, SrcBits));
  }
  if (AssumeWideNoWrap && SrcBits >= 32)
    return false;
  if (!Known || !N.Lo || *N.Lo < 0)
    return true;
  int64_t Max = CE->getDenominator() == 1 ? unsignedMax(SrcBits) : signedMax(SrcBits);
  if (N.Hi)
    return *N.Hi > Max;
  return SrcBits < 32;
}

bool HLNodeUtils::getPredicateResult(const APInt &A, CmpInst::Predicate Pred, const APInt &B) {
  switch (Pred) {
  case CmpInst::ICMP_NE:
    return A != B;
  case CmpInst::ICMP_UGT:
    return A.ugt(B);
  case CmpInst::ICMP_UGE:
    return A.uge(B);
  case CmpInst::ICMP_ULT:
    return A.ult(B);
  case CmpInst::ICMP_ULE:
    return A.ule(B);
  case CmpInst::ICMP_SGT:
    return A.sgt(B);
  case CmpInst::ICMP_SGE:
    return A.sge(B);
  case CmpInst::ICMP_SLT:
    return A.slt(B);
  case CmpInst::ICMP_SLE:
    return A.sle(B);
  default:
    return A == B;
  }
}

bool HLNodeUtils::isKnownPredicate(const CanonExpr *CE1, CmpInst::Predicate Pred,
                                   const CanonExpr *CE2, bool *Result) {
  auto Answer = [&](bool V) {
    if (Result)
      *Result = V;
    return true;
  };
  if (Pred == CmpInst::FCMP_FALSE || Pred == CmpInst::FCMP_TRUE)
    return Answer(Pred == CmpInst::FCMP_TRUE);
  int64_t A, B;
  if (CE1->isIntConstant(&A) && CE2->isIntConstant(&B)) {
    // Values wider than 64 bits keep only their low 64 bits here, so their
    // comparison is not known.
    unsigned Bits = integerBits(CE1->getDestType());
    if (CE1->hasCast() || CE2->hasCast() || !CmpInst::isIntPredicate(Pred) || Bits == 0 ||
        Bits > 64 || integerBits(CE2->getDestType()) != Bits)
      return false;
    APInt X(64, uint64_t(A)), Y(64, uint64_t(B));
    return Answer(getPredicateResult(X.trunc(Bits), Pred, Y.trunc(Bits)));
  }
  bool TrueWhenEqual = CmpInst::isTrueWhenEqual(Pred);
  if (!TrueWhenEqual && !CmpInst::isFalseWhenEqual(Pred))
    return false;
  // Each use of undef may take another value.
  if (CE1->containsUndef() || CE2->containsUndef() || !CanonExprUtils::areEqual(CE1, CE2))
    return false;
  return Answer(TrueWhenEqual);
}

CmpInst::Predicate HLNodeUtils::getMinMaxPredKind(const RegDDRef *Ref, bool IsSigned,
                                                  bool IsOrderedFP) {
  if (Ref->getDestType()->isFloatingPointTy())
    return IsOrderedFP ? CmpInst::FCMP_OLE : CmpInst::FCMP_ULE;
  return IsSigned ? CmpInst::ICMP_SLE : CmpInst::ICMP_ULE;
}
