//===- RegDDRefStrides.cpp - Byte strides of memory references ------------===//
//
// How far the address of a memory reference moves per iteration of a loop.
// A stride is claimed only when every subscript that moves with the loop is
// an unscaled IV term of a known step whose cast cannot wrap, and the
// products and sums are computed with checked arithmetic.
//
//===----------------------------------------------------------------------===//

#include "CanonExprUtils.h"
#include "DDRefUtils.h"
#include "DTransPaddedMalloc.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "RegDDRef.h"

#include <llvm/Analysis/TargetTransformInfo.h>
#include <llvm/IR/DataLayout.h>
#include <llvm/IR/Type.h>
#include <llvm/Support/MathExtras.h>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// What the stride queries share: whether the reference lies outside the
/// loop of the level (stride 0), the loop and its step.
struct StrideContext {
  bool Outside = false;
  const HLLoop *Loop = nullptr;
  int64_t Step = 0;
  bool HasPadding = false;
  const HLNode *Position = nullptr;
};

bool getStrideContext(const RegDDRef &Ref, unsigned Level, const HLLoop *Lp,
                      StrideContext &Ctx) {
  if (!Ref.isMemRef() || Level == 0 || Level > MaxLoopNestLevel ||
      Ref.getDefinedAtLevel() >= Level)
    return false;
  const HLDDNode *Node = Ref.getHLDDNode();
  unsigned NodeLevel = Node ? Node->getNodeLevel() : (Lp ? Lp->getNestingLevel() : 0);
  if (!Node && !Lp)
    return false;
  if (NodeLevel < Level) {
    Ctx.Outside = true;
    return true;
  }
  if (!Lp)
    Lp = Node->getParentLoopAtLevel(Level);
  if (!Lp || Lp->getNestingLevel() != Level || Lp->isUnknown())
    return false;
  const RegDDRef *StrideRef = Lp->getStrideDDRef();
  // A step that is not a constant is taken as 0; then no stride is claimed.
  if (!StrideRef || StrideRef->isMemRef() ||
      !StrideRef->getSingleCanonExpr()->isIntConstant(&Ctx.Step) || Ctx.Step == 0)
    return false;
  // The base moving with the loop, or a dimension's lower bound or stride
  // doing so, would move the address beside the subscripts.
  if (!Ref.getBaseCE() || Ref.getBaseCE()->hasIV(Level))
    return false;
  for (unsigned D = 1, E = Ref.getNumDimensions(); D <= E; ++D)
    if (Ref.getDimensionLower(D)->hasIV(Level) || Ref.getDimensionStride(D)->hasIV(Level))
      return false;
  Ctx.Loop = Lp;
  Ctx.Position = Node ? static_cast<const HLNode *>(Node) : Lp;
  if (Value *Base = Ref.getTempBaseValue())
    Ctx.HasPadding = getPaddingForValue(Base) > 0;
  return true;
}

/// A subscript without a cast that is narrower than an address is
/// sign-extended when it addresses memory; its own arithmetic must be
/// shown not to wrap.
bool narrowIndexMayWrap(const CanonExpr *Index, const HLNode *Position) {
  Type *Ty = Index->getSrcType();
  if (Index->hasCast() || !Ty->isIntegerTy() || Ty->getIntegerBitWidth() >= 64)
    return false;
  int64_t V;
  return !HLNodeUtils::getMinValue(Index, Position, V) ||
         !HLNodeUtils::getMaxValue(Index, Position, V);
}

} // namespace

bool RegDDRef::getConstStrideAtLevel(unsigned Level, int64_t *Stride, const HLLoop *Lp,
                                     bool IgnoreWrap, bool AllowVarDim1Stride) const {
  StrideContext Ctx;
  if (!getStrideContext(*this, Level, Lp, Ctx))
    return false;
  int64_t Sum = 0;
  if (!Ctx.Outside) {
    for (unsigned D = 1, E = getNumDimensions(); D <= E; ++D) {
      const CanonExpr *Index = getDimensionIndex(D);
      int64_t C = Index->getIVConstCoeff(Level);
      if (C == 0)
        continue;
      if (Index->hasIVBlobCoeff(Level) || Index->getDenominator() != 1)
        return false;
      if (!IgnoreWrap && (HLNodeUtils::mayWraparound(Index, Level, Ctx.Position, Ctx.HasPadding) ||
                          narrowIndexMayWrap(Index, Ctx.Position)))
        return false;
      int64_t DimStride;
      if (!getDimensionStride(D)->isIntConstant(&DimStride)) {
        if (D != 1 || !AllowVarDim1Stride)
          return false;
        DimStride = int64_t(getCanonExprUtils().getTypeSizeInBytes(getDimensionElementType(1)));
      }
      int64_t Term;
      if (MulOverflow(DimStride, C, Term) || MulOverflow(Term, Ctx.Step, Term) ||
          AddOverflow(Sum, Term, Sum))
        return false;
    }
  }
  if (Stride)
    *Stride = Sum;
  return true;
}

bool RegDDRef::isUnitStride(unsigned Level, bool &IsNegative, bool AllowVarDim1Stride) const {
  int64_t S;
  if (!getConstStrideAtLevel(Level, &S, nullptr, false, AllowVarDim1Stride) || S == INT64_MIN)
    return false;
  IsNegative = S < 0;
  uint64_t Size = getDestTypeSizeInBytes();
  return Size != 0 && uint64_t(S < 0 ? -S : S) == Size;
}

CanonExpr *RegDDRef::getStrideAtLevel(unsigned Level) const {
  StrideContext Ctx;
  if (!getStrideContext(*this, Level, nullptr, Ctx))
    return nullptr;
  CanonExprUtils &CEU = getCanonExprUtils();
  auto ZeroOfOneBit = [&] { return CEU.createCanonExpr(Type::getInt1Ty(CEU.getContext())); };
  if (Ctx.Outside)
    return ZeroOfOneBit();
  CanonExpr *R = nullptr;
  auto Fail = [&]() -> CanonExpr * {
    if (R)
      CEU.destroy(R);
    return nullptr;
  };
  for (unsigned D = 1, E = getNumDimensions(); D <= E; ++D) {
    const CanonExpr *Index = getDimensionIndex(D);
    if (!Index->hasIV(Level))
      continue;
    unsigned Factor;
    int64_t C;
    Index->getIVCoeff(Level, &Factor, &C);
    if (Index->getDenominator() != 1 || !Index->getSrcType()->isIntegerTy() ||
        HLNodeUtils::mayWraparound(Index, Level, Ctx.Position, Ctx.HasPadding) ||
        narrowIndexMayWrap(Index, Ctx.Position))
      return Fail();
    if (!R)
      R = CEU.createExtCanonExpr(Index->getSrcType(), Index->getDestType(), Index->isSExtFlag());
    else if (!CanonExprUtils::mergeable(R, Index, false))
      return Fail();
    // A dimension stride that is not a constant has no exact product here.
    int64_t K, Term;
    if (!getDimensionStride(D)->isIntConstant(&K) || MulOverflow(C, Ctx.Step, Term) ||
        MulOverflow(Term, K, Term))
      return Fail();
    int64_t Old = Factor ? R->getBlobCoeff(Factor) : R->getConstant(), New;
    if (AddOverflow(Old, Term, New))
      return Fail();
    if (Factor)
      R->setBlobCoeff(Factor, New);
    else
      R->setConstant(New);
  }
  if (!R)
    return ZeroOfOneBit();
  SmallVector<unsigned, 4> Temps;
  R->collectTempBlobIndices(Temps);
  R->setDefinedAtLevel(findMaxTempBlobLevel(Temps));
  return R;
}

bool DDRefUtils::isGroupAccessingContiguousMemory(ArrayRef<const RegDDRef *> Group,
                                                  function_ref<bool(const RegDDRef *)> Pred,
                                                  const HLLoop *Loop,
                                                  const TargetTransformInfo *TTI,
                                                  bool IgnoreWrap,
                                                  std::optional<int64_t> RegisterBits,
                                                  bool AllowVarDim1Stride) {
  if (Group.size() < 2 || !Loop)
    return false;
  int64_t W = 0;
  if (RegisterBits)
    W = *RegisterBits;
  else if (TTI)
    W = int64_t(
        TTI->getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector).getFixedValue());
  if (W <= 0)
    return false;
  const RegDDRef *First = Group.front();
  const DataLayout &DL = First->getDDRefUtils().getDataLayout();
  int64_t E = int64_t(DL.getTypeAllocSize(First->getDestType()).getFixedValue());
  int64_t S;
  if (E <= 0 ||
      !First->getConstStrideAtLevel(Loop->getNestingLevel(), &S, Loop, IgnoreWrap,
                                    AllowVarDim1Stride) ||
      S <= 0 || S % E != 0)
    return false;
  int64_t K = S / E, Bits;
  if (K < 2 || MulOverflow(S, int64_t(8), Bits) || Bits > W)
    return false;
  const bool Answer = Pred(First);
  const RegDDRef *Prev = First;
  int64_t Counted = 1;
  for (const RegDDRef *M : Group.drop_front()) {
    if (Pred(M) != Answer)
      continue;
    int64_t D;
    if (!getConstDistanceImpl(M, Prev, 0, 1, &D, true))
      return false;
    if (D == 0)
      continue;
    if (D != E)
      return false;
    Prev = M;
    if (++Counted == K)
      return true;
  }
  return false;
}
