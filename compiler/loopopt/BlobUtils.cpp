//===- BlobUtils.cpp - Blob classification and the blob table -------------===//

#include "BlobUtils.h"

#include "framework/HIRFramework.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/ConstantFold.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"

using namespace llvm;
using namespace llvm::loopopt;

namespace {
Value *unknownValue(const SCEV *S) {
  const auto *U = dyn_cast_or_null<SCEVUnknown>(S);
  return U ? U->getValue() : nullptr;
}

template <typename T> bool unknownOf(const SCEV *S, T **Out) {
  auto *V = dyn_cast_or_null<T>(unknownValue(S));
  if (V && Out)
    *Out = V;
  return V != nullptr;
}

/// Walks `S` depth-first, each node once, until `Pred` answers true.
template <typename Pred> bool anyNode(const SCEV *S, Pred P) {
  struct Finder {
    Pred P;
    bool Found = false;
    bool follow(const SCEV *N) {
      if (P(N))
        Found = true;
      return !Found;
    }
    bool isDone() const { return Found; }
  } Visitor{P};
  SCEVTraversal<Finder> Walk(Visitor);
  Walk.visitAll(S);
  return Visitor.Found;
}
} // namespace

HIRBlobTable &BlobUtils::getBlobTable() const { return HIRF->getBlobTable(); }

const SCEV *BlobUtils::createConstantBlob(Constant *C, bool Insert, unsigned *Index) const {
  return createBlob(C, ConstantSymbase, Insert, Index);
}

bool BlobUtils::replaceTempBlob(unsigned Index, unsigned TempIndex, unsigned NewIndex,
                                unsigned &OutIndex, int64_t &OutConst) const {
  const SCEV *New = getBlob(NewIndex);
  if (!New) {
    OutIndex = Index;
    return false;
  }
  return getBlobTable().replaceTempBlob(Index, TempIndex, New, OutIndex, OutConst);
}

bool BlobUtils::isInstBlob(const SCEV *S) { return isa_and_nonnull<Instruction>(unknownValue(S)); }

bool BlobUtils::isGuaranteedProperLinear(const SCEV *S) { return !isInstBlob(S); }

bool BlobUtils::isUndefBlob(const SCEV *S, UndefValue **Val) { return unknownOf(S, Val); }

bool BlobUtils::isMetadataBlob(const SCEV *S, MetadataAsValue **Val) {
  return unknownOf(S, Val);
}

bool BlobUtils::isConstantDataBlob(const SCEV *S, ConstantData **Val) {
  return unknownOf(S, Val);
}

bool BlobUtils::isConstantAggregateBlob(const SCEV *S, ConstantAggregate **Val) {
  return unknownOf(S, Val);
}

bool BlobUtils::isConstantFPBlob(const SCEV *S, ConstantFP **Val) { return unknownOf(S, Val); }

bool BlobUtils::isConstantVectorBlob(const SCEV *S, Constant **Val) {
  Value *V = unknownValue(S);
  if (!V || !(isa<ConstantVector>(V) || isa<ConstantDataVector>(V) ||
              (isa<ConstantAggregateZero>(V) && V->getType()->isVectorTy())))
    return false;
  if (Val)
    *Val = cast<Constant>(V);
  return true;
}

bool BlobUtils::isConstantIntBlob(const SCEV *S, int64_t *Val) {
  int64_t V;
  if (!S || !getConstantBlobValue(S, V))
    return false;
  if (Val)
    *Val = V;
  return true;
}

bool BlobUtils::isConstantLargeIntBlob(const SCEV *S, ConstantInt **Val) {
  auto *C = dyn_cast_or_null<ConstantInt>(unknownValue(S));
  if (!C || C->getBitWidth() <= 64)
    return false;
  if (Val)
    *Val = C;
  return true;
}

bool BlobUtils::isZeroExtendBlob(const SCEV *S, const SCEV **Operand) {
  const auto *Z = dyn_cast_or_null<SCEVZeroExtendExpr>(S);
  if (Z && Operand)
    *Operand = Z->getOperand();
  return Z != nullptr;
}

bool BlobUtils::isSignExtendBlob(const SCEV *S, const SCEV **Operand) {
  const auto *X = dyn_cast_or_null<SCEVSignExtendExpr>(S);
  if (X && Operand)
    *Operand = X->getOperand();
  return X != nullptr;
}

bool BlobUtils::isUMaxBlob(const SCEV *S) { return isa_and_nonnull<SCEVUMaxExpr>(S); }
bool BlobUtils::isUMinBlob(const SCEV *S) { return isa_and_nonnull<SCEVUMinExpr>(S); }

bool BlobUtils::isNestedBlob(const SCEV *S) { return S && !S->operands().empty(); }

Value *BlobUtils::getTempBlobValue(const SCEV *S) {
  return isTempBlob(S) ? unknownValue(S) : nullptr;
}

Value *BlobUtils::getTempOrUndefBlobValue(const SCEV *S) {
  if (const auto *C = dyn_cast_or_null<SCEVConstant>(S))
    return C->getValue();
  Value *V = unknownValue(S);
  return V && (isTempBlob(S) || isa<UndefValue>(V)) ? V : nullptr;
}

void BlobUtils::collectTempBlobs(unsigned Index, SmallVectorImpl<unsigned> &Indices) const {
  const SCEV *S = getBlob(Index);
  if (!S)
    return;
  SmallVector<const SCEV *, 8> Temps;
  collectTempBlobs(S, Temps);
  mapBlobsToIndices(Temps, Indices);
}

unsigned BlobUtils::getUnderlyingExtBlobIndex(unsigned Index) const {
  const SCEV *Operand = nullptr;
  const SCEV *S = getBlob(Index);
  if (isZeroExtendBlob(S, &Operand) || isSignExtendBlob(S, &Operand))
    return findBlob(Operand);
  return Index;
}

bool BlobUtils::containsUndef(const SCEV *S) {
  return anyNode(S, [](const SCEV *N) {
    if (const auto *C = dyn_cast<SCEVConstant>(N))
      return isa<UndefValue>(C->getValue());
    return isa_and_nonnull<UndefValue>(unknownValue(N));
  });
}

bool BlobUtils::mayContainUDivByZero(const SCEV *S) {
  return anyNode(S, [](const SCEV *N) {
    const auto *D = dyn_cast<SCEVUDivExpr>(N);
    if (!D)
      return false;
    const auto *C = dyn_cast<SCEVConstant>(D->getRHS());
    return !C || C->getValue()->isZero();
  });
}

unsigned BlobUtils::getNumOperations(const SCEV *S, const TargetTransformInfo *TTI) {
  // Every distinct node is counted once, as the expander emits it once.
  struct BlobOperationsCounter {
    const TargetTransformInfo *TTI;
    unsigned Count = 0;
    unsigned castCost(const SCEVCastExpr *Cast, unsigned Opcode) const {
      if (!TTI)
        return 1;
      InstructionCost Cost =
          TTI->getCastInstrCost(Opcode, Cast->getType(), Cast->getOperand()->getType(),
                                TTI::CastContextHint::None, TTI::TCK_SizeAndLatency);
      return Cost.isValid() && Cost == 0 ? 0 : 1;
    }
    bool follow(const SCEV *N) {
      unsigned NumOps = N->operands().size();
      switch (N->getSCEVType()) {
      case scTruncate:
        Count += castCost(cast<SCEVCastExpr>(N), Instruction::Trunc);
        break;
      case scZeroExtend:
        Count += castCost(cast<SCEVCastExpr>(N), Instruction::ZExt);
        break;
      case scSignExtend:
        Count += castCost(cast<SCEVCastExpr>(N), Instruction::SExt);
        break;
      case scPtrToInt:
        Count += castCost(cast<SCEVCastExpr>(N), Instruction::PtrToInt);
        break;
      case scAddExpr:
      case scMulExpr:
      case scUMaxExpr:
      case scSMaxExpr:
      case scUMinExpr:
      case scSMinExpr:
        Count += NumOps - 1;
        break;
      case scSequentialUMinExpr:
        Count += 2 * NumOps - 3;
        break;
      case scUDivExpr:
        Count += 1;
        break;
      default:
        break;
      }
      return true;
    }
    bool isDone() const { return false; }
  } Visitor{TTI};
  SCEVTraversal<BlobOperationsCounter> Walk(Visitor);
  Walk.visitAll(S);
  return Visitor.Count;
}

bool BlobUtils::getTempBlobMostProbableConstValue(const SCEV *S, int64_t &Val) {
  auto *Phi = dyn_cast_or_null<PHINode>(getTempBlobValue(S));
  if (!Phi || Phi->getNumIncomingValues() <= 2)
    return false;
  SmallDenseMap<const Value *, unsigned, 8> Counts;
  const Value *Best = nullptr;
  unsigned BestCount = 0;
  for (const Value *In : Phi->incoming_values()) {
    unsigned C = ++Counts[In];
    if (C > BestCount) {
      Best = In;
      BestCount = C;
    }
  }
  // Ties keep the value met first: a later value replaces it only when it
  // is seen strictly more often.
  const auto *CI = dyn_cast<ConstantInt>(Best);
  if (!CI || BestCount * 3 < Phi->getNumIncomingValues() * 2 || CI->getBitWidth() > 64)
    return false;
  Val = CI->getSExtValue();
  return true;
}

const SCEV *BlobUtils::createReplicatedConstantBlob(Constant *C, unsigned Count, bool Insert,
                                                    unsigned *Index) const {
  auto *VecTy = cast<FixedVectorType>(C->getType());
  unsigned VF = VecTy->getNumElements();
  SmallVector<int, 16> Mask;
  for (unsigned Rep = 0; Rep < Count; ++Rep)
    for (unsigned Lane = 0; Lane < VF; ++Lane)
      Mask.push_back(static_cast<int>(Lane));
  Constant *Shuffled = ConstantFoldShuffleVectorInstruction(C, UndefValue::get(VecTy), Mask);
  if (!Shuffled)
    return nullptr;
  return createBlob(Shuffled, ConstantSymbase, Insert, Index);
}

const SCEV *BlobUtils::createGlobalVarBlob(GlobalVariable *GV, bool Insert,
                                           unsigned *Index) const {
  return createBlob(GV, HIRF->getNewSymbase(), Insert, Index);
}

const SCEV *BlobUtils::createConstGlobalObjectBlob(GlobalObject *GO, bool Insert,
                                                   unsigned *Index) const {
  const SCEV *S = getBlobTable().getSE().getUnknown(GO);
  if (!Insert)
    return S;
  unsigned I = findBlob(S);
  if (!I)
    I = getBlobTable().findOrInsertBlob(S, HIRF->getNewSymbase());
  if (Index)
    *Index = I;
  return S;
}
