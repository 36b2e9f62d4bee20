//===- VPlanAlignmentAnalysis.cpp - Alignment of plan accesses ------------===//

#include "Vectorizer/Analysis/VPlanAlignmentAnalysis.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/Analysis/VPlanValueTracking.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Value.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>

using namespace llvm;
using namespace llvm::vpo;

// Derives power-of-two alignment bounds for plan loads and stores by treating an address as an
// invariant part plus a constant step per iteration. The trailing zeros known for the invariant
// part and those of the step limit the result, and a peeling variant can refine it by fixing where
// the vector loop starts. propagateAlignment drives the work: it builds the analysis from the
// plan's scalar evolution and value tracking, asks for a bound on each eligible access and writes
// back only increases. Both analyses and a data layout must already be in the plan, otherwise
// nothing changes.
static constexpr unsigned MaxExponent = Value::MaxAlignmentExponent;

// The cap matters for zero values, whose exponent arrives as 64: shifting a 64-bit one that far is
// undefined.
static Align alignOfExponent(unsigned Exponent) {
  return Align(uint64_t(1) << std::min(Exponent, MaxExponent));
}

/// log2 of the lowest set bit of `V`; 64 for zero.
static unsigned lowestSetBitExponent(uint64_t V) { return countr_zero(V); }

Align VPlanAlignmentAnalysis::getAlignment(const VPLoadStoreInst &M) const {
  Align A = M.getAlignment();
  std::optional<VPConstStepInduction> Ind = VPSE.asConstStepInduction(M.getAddressSCEV());
  if (!Ind)
    return A;
  KnownBits KB = VPVT.getKnownBits(Ind->Invariant, &M);
  if (KB.Zero.isZero() && KB.One.isZero())
    return A;
  unsigned T = KB.countMinTrailingZeros();
  unsigned S = countr_zero(static_cast<uint32_t>(Ind->Step));
  // The address is Invariant + i * Step, so only zeros common to both parts survive in every
  // iteration. An invariant known to be a multiple of 16 with a step of 4 gives min(2, 4) = 2, a
  // bound of 4 bytes: iteration 1 is already off the 16-byte boundary.
  return std::max(A, alignOfExponent(std::min(S, T)));
}

Align VPlanAlignmentAnalysis::getAlignmentUnitStride(const VPLoadStoreInst &M,
                                                     const VPlanPeelingVariant *P) const {
  return std::max(getAlignment(M), getPeeledAlignmentUnitStride(M, P).valueOrOne());
}

MaybeAlign VPlanAlignmentAnalysis::getPeeledAlignmentUnitStride(
    const VPLoadStoreInst &M, const VPlanPeelingVariant *P) const {
  if (VF == 1 || !P)
    return std::nullopt;
  switch (P->getKind()) {
  case NoPeeling:
  case StaticPeeling:
    return getStaticPeeledAlignmentUnitStride(M, *P);
  case DynamicPeeling:
    return getDynamicPeeledAlignmentUnitStride(M, *cast<VPlanDynamicPeeling>(P));
  case NoPeelingUnaligned:
    return std::nullopt;
  case NoPeelingAligned:
    break;
  }
  // Declared aligned: each register part of the wide access is aligned to
  // its own size.
  Type *Ty = M.getValueType();
  if (Ty->isStructTy() || Ty->isArrayTy() || !TTI)
    return std::nullopt;
  const DataLayout *DL = M.getParent() && M.getParent()->getParent()
                             ? M.getParent()->getParent()->getDataLayout()
                             : nullptr;
  if (!DL)
    return std::nullopt;
  Type *Wide;
  if (auto *VT = dyn_cast<FixedVectorType>(Ty))
    Wide = FixedVectorType::get(VT->getElementType(), VT->getNumElements() * VF);
  else if (VectorType::isValidElementType(Ty))
    Wide = FixedVectorType::get(Ty, VF);
  else
    return std::nullopt;
  unsigned N = TTI->getNumberOfParts(Wide);
  if (N == 0)
    return std::nullopt;
  // With float at a factor of 16 the wide type takes 64 bytes; if the target splits it into 2
  // parts, each has 32 bytes and the answer is 32.
  uint64_t PartSize = DL->getTypeAllocSize(Wide).getFixedValue() / N;
  if (PartSize == 0)
    return std::nullopt;
  return alignOfExponent(Log2_64(PartSize));
}

MaybeAlign VPlanAlignmentAnalysis::getStaticPeeledAlignmentUnitStride(
    const VPLoadStoreInst &M, const VPlanPeelingVariant &P) const {
  std::optional<VPConstStepInduction> Ind = VPSE.asConstStepInduction(M.getAddressSCEV());
  if (!Ind || Ind->Step <= 0)
    return std::nullopt;
  KnownBits KB = VPVT.getKnownBits(Ind->Invariant, &M);
  unsigned W = KB.getBitWidth();
  if (W == 0)
    return std::nullopt;
  // Counts the low bits of the invariant that are known without a gap. Carries move only upwards,
  // so unknown higher bits cannot disturb these once the peel offset is added.
  unsigned D = (KB.Zero | KB.One).countr_one();
  uint64_t Off = 0;
  if (auto *Static = dyn_cast<VPlanStaticPeeling>(&P))
    Off = static_cast<uint64_t>(static_cast<int64_t>(Static->getPeelCount())) *
          static_cast<uint64_t>(Ind->Step);
  // The low D bits of the first address the vector loop uses.
  APInt V = KB.One + APInt(W, Off, /*isSigned=*/false, /*implicitTrunc=*/true);
  // Suppose just the low four bits are known, as 0100, with step 4 and three peeled iterations: 4
  // + 12 = 16, so H is 4. At a factor of 4 each vector iteration advances 16 bytes, R is 4 too,
  // and the result is 16. Peeling two iterations gives 4 + 8 = 12 and only 4 bytes.
  unsigned H = std::min(V.countr_zero(), D);
  unsigned R = lowestSetBitExponent(static_cast<uint64_t>(VF) * static_cast<uint64_t>(Ind->Step));
  return alignOfExponent(std::min(H, R));
}

MaybeAlign VPlanAlignmentAnalysis::getDynamicPeeledAlignmentUnitStride(
    const VPLoadStoreInst &M, const VPlanDynamicPeeling &P) const {
  std::optional<VPConstStepInduction> Ind = VPSE.asConstStepInduction(M.getAddressSCEV());
  if (!Ind)
    return std::nullopt;
  std::optional<VPConstStepInduction> PInd =
      VPSE.asConstStepInduction(P.getMemref()->getAddressSCEV());
  // Equal steps keep the distance between the two addresses constant, so what peeling achieves for
  // one carries over to the other in each iteration.
  if (!PInd || PInd->Step != Ind->Step)
    return std::nullopt;
  VPlanSCEV *D = VPSE.getMinusExpr(M.getAddressSCEV(), P.getMemref()->getAddressSCEV());
  if (!D)
    return std::nullopt;
  KnownBits K = VPVT.getKnownBits(D, &M);
  if (K.getBitWidth() && K.Zero.isAllOnes())
    return P.getTargetAlignment();
  unsigned T = K.countMinTrailingZeros();
  unsigned R = lowestSetBitExponent(static_cast<uint64_t>(Ind->Step) * static_cast<uint64_t>(VF));
  // A target of 32, a distance of 16 bytes, step 4 and factor 8 give min(5, 4, 5) = 4, so 16
  // bytes.
  return alignOfExponent(std::min({Log2(P.getTargetAlignment()), T, R}));
}

MaybeAlign VPlanAlignmentAnalysis::tryGetKnownAlignment(const VPValue *V,
                                                        const VPInstruction *CtxI) const {
  KnownBits KB = VPVT.getKnownBits(V, CtxI, VF);
  // Empty means that no bit is known. A pointer with only high bits known still gets an answer,
  // namely 1.
  if (KB.Zero.isZero() && KB.One.isZero())
    return std::nullopt;
  return alignOfExponent(KB.countMinTrailingZeros());
}

/// A type the code generator can widen.
static bool isWidenableValueType(Type *Ty) {
  if (auto *VT = dyn_cast<VectorType>(Ty))
    return VT->getElementType()->isSingleValueType();
  return Ty->isVoidTy() || VectorType::isValidElementType(Ty);
}

void VPlanAlignmentAnalysis::propagateAlignment(VPlanVector *Plan,
                                                const TargetTransformInfo *TTI, unsigned VF,
                                                const VPlanPeelingVariant *P) {
  VPlanScalarEvolution *SE = Plan->getVPSE();
  VPlanValueTracking *VT = Plan->getVPVT();
  const DataLayout *DL = Plan->getDataLayout();
  if (!SE || !VT || !DL || VF == 0)
    return;
  VPlanAlignmentAnalysis AA(*SE, *VT, TTI, VF);
  auto *DA = dyn_cast_or_null<DivergenceAnalysis>(Plan->getVPlanDA());
  for (VPBasicBlock &BB : *Plan)
    for (VPInstruction &I : BB) {
      auto *M = dyn_cast<VPLoadStoreInst>(&I);
      if (!M)
        continue;
      Type *Ty = M->getValueType();
      if (!isWidenableValueType(Ty) || !M->isSimple())
        continue;
      bool Reversed = false;
      // The peeled bounds describe the address at which each vector iteration starts, which is
      // enough for one contiguous access. Other accesses use an address per lane and need the
      // bound that holds in every scalar iteration.
      Align A = P && DA && DA->isUnitStrideLoadStore(M, Reversed)
                    ? AA.getAlignmentUnitStride(*M, P)
                    : AA.getAlignment(*M);
      if (Ty->isVoidTy())
        continue;
      unsigned Elements = VF;
      Type *Scalar = Ty;
      if (auto *V = dyn_cast<FixedVectorType>(Ty)) {
        Elements *= V->getNumElements();
        Scalar = V->getElementType();
      } else if (Ty->isVectorTy()) {
        continue;
      }
      // Caps the bound at the ABI alignment of the whole widened value: <2 x float> at a factor of
      // 4 is judged as 8 floats.
      A = std::min(A, DL->getABITypeAlign(FixedVectorType::get(Scalar, Elements)));
      if (A > M->getAlignment())
        M->setAlignment(A);
    }
}
