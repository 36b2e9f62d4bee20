//===- HIRBlobTable.cpp - The blob table of one function's HIR ------------===//

#include "framework/HIRBlobTable.h"

#include "framework/HIRScalarSymbaseAssignment.h"

#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Metadata.h"

#include <cassert>

using namespace llvm;
using namespace llvm::loopopt;

namespace {
/// Symbases of table entries: 1 for constants, above 2 for temps.
constexpr unsigned ConstantSymbase = 1;
constexpr unsigned LastReservedSymbase = 2;

bool fitsInInt16(int64_t V) { return V >= INT16_MIN && V <= INT16_MAX; }
} // namespace

bool llvm::loopopt::getConstantBlobValue(const SCEV *S, int64_t &Val) {
  const auto *C = dyn_cast<SCEVConstant>(S);
  if (!C)
    return false;
  std::optional<int64_t> V = C->getAPInt().trySExtValue();
  if (!V)
    return false;
  Val = *V;
  return true;
}

const SCEV *HIRBlobTable::getBlob(unsigned Index) const {
  assert(isBlobIndexValid(Index) && "blob index out of the table");
  return isBlobIndexValid(Index) ? Blobs[Index - 1].Blob : nullptr;
}

unsigned HIRBlobTable::getTempBlobSymbase(unsigned Index) const {
  assert(isBlobIndexValid(Index) && "blob index out of the table");
  return isBlobIndexValid(Index) ? Blobs[Index - 1].Symbase : 0;
}

unsigned HIRBlobTable::findBlob(const SCEV *S) const {
  auto It = BlobToIndex.find(S);
  return It == BlobToIndex.end() ? 0 : It->second;
}

unsigned HIRBlobTable::findTempBlobSymbase(const SCEV *S) const {
  unsigned Index = findBlob(S);
  return Index ? Blobs[Index - 1].Symbase : 0;
}

unsigned HIRBlobTable::findTempBlobIndex(unsigned Symbase) const {
  auto It = TempSymbaseToIndex.find(Symbase);
  return It == TempSymbaseToIndex.end() ? 0 : It->second;
}

void HIRBlobTable::mapBlobsToIndices(const SmallVectorImpl<const SCEV *> &In,
                                     SmallVectorImpl<unsigned> &Indices) const {
  for (const SCEV *S : In)
    Indices.push_back(findBlob(S));
}

bool HIRBlobTable::isTempBlob(const SCEV *S) {
  const auto *U = dyn_cast<SCEVUnknown>(S);
  if (!U)
    return false;
  const Value *V = U->getValue();
  return !HIRScalarSymbaseAssignment::isConstant(V) && !isa<MetadataAsValue>(V);
}

void HIRBlobTable::collectTempBlobs(const SCEV *S,
                                    SmallVectorImpl<const SCEV *> &Out) const {
  // SCEVTraversal calls follow() once per distinct node, when it pushes it.
  struct Collector {
    SmallVectorImpl<const SCEV *> &Out;
    bool follow(const SCEV *N) {
      if (isTempBlob(N))
        Out.push_back(N);
      return true;
    }
    bool isDone() const { return false; }
  } Visitor{Out};
  SCEVTraversal<Collector> Walk(Visitor);
  Walk.visitAll(S);
}

bool HIRBlobTable::contains(const SCEV *S, const SCEV *Sub) const {
  return SE.hasOperand(S, Sub);
}

bool HIRBlobTable::getMaxBlobValue(const SCEV *S, int64_t &Val) const {
  ConstantRange Range = SE.getSignedRange(S);
  if (Range.isFullSet())
    return false;
  std::optional<int64_t> Max = Range.getSignedMax().trySExtValue();
  if (!Max)
    return false;
  Val = *Max;
  return fitsInInt16(Val);
}

bool HIRBlobTable::getMinBlobValue(const SCEV *S, int64_t &Val) const {
  ConstantRange Range = SE.getSignedRange(S);
  if (Range.isFullSet()) {
    if (isa<SCEVUMaxExpr>(S) || isa<SCEVUMinExpr>(S) || isa<SCEVSequentialUMinExpr>(S)) {
      Val = 0;
      return true;
    }
    return false;
  }
  std::optional<int64_t> Min = Range.getSignedMin().trySExtValue();
  if (!Min)
    return false;
  Val = *Min;
  return fitsInInt16(Val);
}

unsigned HIRBlobTable::findOrInsertBlobImpl(const SCEV *S, unsigned Symbase, bool Insert,
                                            bool ReturnSymbase, const SCEV *NewBlob) {
  auto It = BlobToIndex.find(S);
  if (It != BlobToIndex.end()) {
    unsigned Index = It->second;
    if (NewBlob && NewBlob != S) {
      BlobToIndex.erase(It);
      BlobToIndex[NewBlob] = Index;
      Blobs[Index - 1].Blob = NewBlob;
    }
    return ReturnSymbase ? Blobs[Index - 1].Symbase : Index;
  }
  if (!Insert)
    return 0;
  Blobs.push_back({S, Symbase});
  unsigned Index = Blobs.size();
  BlobToIndex[S] = Index;
  if (Symbase > LastReservedSymbase)
    TempSymbaseToIndex.try_emplace(Symbase, Index);
  return ReturnSymbase ? Symbase : Index;
}

unsigned HIRBlobTable::findOrInsertTempBlobIndex(unsigned Symbase) {
  if (unsigned Index = findTempBlobIndex(Symbase))
    return Index;
  Value *Base = BaseScalars ? BaseScalars->getBaseScalar(Symbase) : nullptr;
  if (!Base)
    return 0;
  return findOrInsertBlob(SE.getUnknown(Base), Symbase);
}

const SCEV *HIRBlobTable::createBlob(Value *V, unsigned Symbase, bool Insert,
                                     unsigned *Index) {
  const SCEV *S = SE.getUnknown(V);
  if (Insert) {
    unsigned I = findOrInsertBlob(S, isa<SCEVConstant>(S) ? ConstantSymbase : Symbase);
    if (Index)
      *Index = I;
  }
  return S;
}

const SCEV *HIRBlobTable::createBlob(int64_t Val, Type *Ty, bool Insert, unsigned *Index) {
  const SCEV *S = SE.getConstant(Ty, static_cast<uint64_t>(Val), /*isSigned=*/true);
  if (Insert) {
    unsigned I = findOrInsertBlob(S, ConstantSymbase);
    if (Index)
      *Index = I;
  }
  return S;
}

const SCEV *HIRBlobTable::insertCreated(const SCEV *S, bool Insert, unsigned *Index) {
  if (Insert) {
    unsigned I = findOrInsertBlob(S, isa<SCEVConstant>(S) ? ConstantSymbase : 0);
    if (Index)
      *Index = I;
  }
  return S;
}

const SCEV *HIRBlobTable::createAddBlob(const SCEV *A, const SCEV *B, bool Insert,
                                        unsigned *Index) {
  return insertCreated(SE.getAddExpr(A, B), Insert, Index);
}

const SCEV *HIRBlobTable::createMinusBlob(const SCEV *A, const SCEV *B, bool Insert,
                                          unsigned *Index) {
  return insertCreated(SE.getMinusSCEV(A, B), Insert, Index);
}

const SCEV *HIRBlobTable::createMulBlob(const SCEV *A, const SCEV *B, bool Insert,
                                        unsigned *Index) {
  return insertCreated(SE.getMulExpr(A, B), Insert, Index);
}

const SCEV *HIRBlobTable::createUDivBlob(const SCEV *A, const SCEV *B, bool Insert,
                                         unsigned *Index) {
  return insertCreated(SE.getUDivExpr(A, B), Insert, Index);
}

const SCEV *HIRBlobTable::createSMaxBlob(const SCEV *A, const SCEV *B, bool Insert,
                                         unsigned *Index) {
  return insertCreated(SE.getSMaxExpr(A, B), Insert, Index);
}

const SCEV *HIRBlobTable::createUMaxBlob(const SCEV *A, const SCEV *B, bool Insert,
                                         unsigned *Index) {
  return insertCreated(SE.getUMaxExpr(A, B), Insert, Index);
}

const SCEV *HIRBlobTable::createSMinBlob(const SCEV *A, const SCEV *B, bool Insert,
                                         unsigned *Index) {
  return insertCreated(SE.getSMinExpr(A, B), Insert, Index);
}

const SCEV *HIRBlobTable::createUMinBlob(const SCEV *A, const SCEV *B, bool Insert,
                                         unsigned *Index) {
  return insertCreated(SE.getUMinExpr(A, B), Insert, Index);
}

const SCEV *HIRBlobTable::createCastBlob(const SCEV *S, bool IsSExt, Type *Ty, bool Insert,
                                         unsigned *Index) {
  const SCEV *Cast;
  if (DL.getTypeSizeInBits(S->getType()) >= Ty->getPrimitiveSizeInBits())
    Cast = SE.getTruncateOrNoop(S, Ty);
  else if (IsSExt)
    Cast = SE.getSignExtendExpr(S, Ty);
  else
    Cast = SE.getZeroExtendExpr(S, Ty);
  return insertCreated(Cast, Insert, Index);
}

const SCEV *HIRBlobTable::createZeroExtendBlob(const SCEV *S, Type *Ty, bool Insert,
                                               unsigned *Index) {
  return insertCreated(SE.getZeroExtendExpr(S, Ty), Insert, Index);
}

const SCEV *HIRBlobTable::createSignExtendBlob(const SCEV *S, Type *Ty, bool Insert,
                                               unsigned *Index) {
  return insertCreated(SE.getSignExtendExpr(S, Ty), Insert, Index);
}

bool HIRBlobTable::replaceTempBlob(unsigned BlobIndex, unsigned TempIndex, const SCEV *New,
                                   unsigned &NewIndex, int64_t &NewConst) {
  if (BlobIndex == TempIndex) {
    if (getConstantBlobValue(New, NewConst)) {
      NewIndex = 0;
      return true;
    }
    // The replacement normally comes from the table already; one that does
    // not is entered so that the index never loses it.
    NewIndex = findOrInsertBlob(New, isa<SCEVConstant>(New) ? ConstantSymbase : 0);
    return true;
  }
  NewIndex = BlobIndex;
  const SCEV *Old = getBlob(BlobIndex);
  const auto *Temp = dyn_cast_or_null<SCEVUnknown>(getBlob(TempIndex));
  if (!Old || !Temp || !contains(Old, Temp))
    return false;
  // Inside a larger blob the replacement has to keep the temp's type, or
  // the rebuilt expression would be ill-typed.
  if (New->getType() != Temp->getType())
    return false;
  ValueToSCEVMapTy Map;
  Map[Temp->getValue()] = New;
  const SCEV *Rewritten = SCEVParameterRewriter::rewrite(Old, SE, Map);
  if (Rewritten == Old)
    return false;
  if (getConstantBlobValue(Rewritten, NewConst)) {
    NewIndex = 0;
    return true;
  }
  NewIndex = findOrInsertBlob(Rewritten, isa<SCEVConstant>(Rewritten) ? ConstantSymbase : 0);
  return true;
}

bool HIRBlobTable::replaceTempBlobByConstant(unsigned BlobIndex, unsigned TempIndex,
                                             int64_t Val, unsigned &NewIndex,
                                             int64_t &NewConst) {
  const SCEV *Temp = getBlob(TempIndex);
  if (!Temp || !Temp->getType()->isIntegerTy()) {
    NewIndex = BlobIndex;
    return false;
  }
  return replaceTempBlob(BlobIndex, TempIndex,
                         SE.getConstant(Temp->getType(), static_cast<uint64_t>(Val), true),
                         NewIndex, NewConst);
}
