//===- X86GatherQueries.cpp - Target questions of the gather passes -------===//

#include "X86GatherQueries.h"

#include "codegen/ZemyxCodeGenOptions.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/CodeGen/TargetSubtargetInfo.h"
#include "llvm/IR/ConstantRange.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/KnownBits.h"
#include "llvm/Target/TargetMachine.h"

using namespace llvm;

bool llvm::preferNoGather(const TargetMachine *TM, const Function &F) {
  return TM && TM->getTargetTriple().isX86() && TM->getSubtargetImpl(F)->checkFeatures("+prefer-no-gather");
}

namespace {

/// Whether every lane of `Index` is provably in 0 .. N - 1: each element of
/// a constant, else the known bits or the value range of all lanes.
bool indicesBelow(const Value *Index, uint64_t N, const DataLayout &DL) {
  if (const auto *C = dyn_cast<Constant>(Index)) {
    const auto *VT = cast<FixedVectorType>(C->getType());
    for (unsigned I = 0; I < VT->getNumElements(); ++I) {
      const auto *Element = dyn_cast_or_null<ConstantInt>(C->getAggregateElement(I));
      if (!Element || Element->getValue().uge(N))
        return false;
    }
    return true;
  }
  if (computeKnownBits(Index, DL).getMaxValue().ult(N))
    return true;
  return computeConstantRange(Index, /*ForSigned=*/false).getUnsignedMax().ult(N);
}

} // namespace

bool llvm::shouldOptGatherToLoadPermute(const TargetMachine *TM, const TargetTransformInfo &TTI,
                                        const Function &F, Type *E, uint64_t N, unsigned VF, unsigned *W) {
  if (!TM || !TM->getTargetTriple().isX86())
    return false;
  if (!ZemyxCodeGenOptions::forMachine(TM).advancedOptimization(F))
    return false;
  if (!TM->getSubtargetImpl(F)->checkFeatures("+avx2"))
    return false;
  if (E->isStructTy() || E->isArrayTy() || N < 2)
    return false;
  const uint64_t RegisterBits = TTI.getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector).getFixedValue();
  const uint64_t ElementBits = E->getPrimitiveSizeInBits().getFixedValue();
  if (N * ElementBits > RegisterBits || uint64_t(VF) * ElementBits > RegisterBits)
    return false;
  if (!E->isIntegerTy(32) && !E->isFloatTy())
    return false;
  if (N > 8 || VF > 8)
    return false;
  *W = 8;
  return true;
}

bool llvm::isLegalToTransformGather2PermuteLoad(const TargetMachine *TM, const TargetTransformInfo &TTI,
                                                const IntrinsicInst *II, Gather2PermuteShape &Shape) {
  // LLVM 22's gather: addresses (their alignment as a parameter attribute),
  // mask, pass-through.
  if (II->getIntrinsicID() != Intrinsic::masked_gather)
    return false;
  const auto *Mask = dyn_cast<Constant>(II->getArgOperand(1));
  auto *DataType = dyn_cast<FixedVectorType>(II->getType());
  if (!Mask || !DataType || Mask->isNullValue())
    return false;
  for (unsigned I = 0; I < DataType->getNumElements(); ++I)
    if (!isa_and_nonnull<ConstantInt>(Mask->getAggregateElement(I)))
      return false;
  if (!isa<UndefValue>(II->getArgOperand(2)))
    return false;

  const auto *GEP = dyn_cast<GetElementPtrInst>(II->getArgOperand(0));
  if (!GEP || !GEP->isInBounds() || GEP->getNumIndices() < 1 || GEP->getPointerOperand()->getType()->isVectorTy())
    return false;
  const Value *LastIndex = GEP->getOperand(GEP->getNumOperands() - 1);
  if (!LastIndex->getType()->isVectorTy())
    return false;
  SmallVector<Value *, 4> Leading;
  for (unsigned I = 1; I + 1 < GEP->getNumOperands(); ++I) {
    if (GEP->getOperand(I)->getType()->isVectorTy())
      return false;
    Leading.push_back(GEP->getOperand(I));
  }
  auto *Array = dyn_cast_or_null<ArrayType>(GetElementPtrInst::getIndexedType(GEP->getSourceElementType(), Leading));
  if (!Array)
    return false;
  Shape.E = Array->getElementType();
  Shape.N = Array->getNumElements();
  Shape.VF = DataType->getNumElements();
  // A lane of another type than the array's cannot take the permuted
  // element's place, and vpermd/vpermps read only the low 3 bits of each
  // index, so an index past the array would read a wrong element.
  if (DataType->getElementType() != Shape.E ||
      !indicesBelow(LastIndex, Shape.N, II->getDataLayout()))
    return false;
  return shouldOptGatherToLoadPermute(TM, TTI, *II->getFunction(), Shape.E, Shape.N, Shape.VF, &Shape.W);
}
