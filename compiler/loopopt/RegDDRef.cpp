//===- RegDDRef.cpp - Register and memory references ----------------------===//

#include "RegDDRef.h"

#include "HLDDNode.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "framework/IRRegion.h"

#include "BlobDDRef.h"
#include "CanonExpr.h"
#include "CanonExprUtils.h"
#include "DDRefUtils.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/CommandLine.h"

#include <algorithm>
#include <cassert>

using namespace llvm;
using namespace llvm::loopopt;

// Read by the reference printer.
static cl::opt<bool> PrintDimensionDetails("hir-details-dims", cl::init(false),
                                           cl::ReallyHidden,
                                           cl::desc("Print details of RegDDRef dimensions"));

// Implements a reference that is either terminal, with no GEPInfo and normally one expression in
// Dims, or a memory reference, whose GEPInfo holds the base and per-dimension lists parallel to
// Dims, dimension 1 first. Temps used by the expressions are mirrored in BlobDDRefs together with
// their definition levels. After an edit, makeConsistent rebuilds that mirror and the symbase,
// takes levels from auxiliary references and recomputes the expressions' levels. The location
// methods at the end turn a memory reference into an IR pointer and a MemoryLocation.
bool RegDDRef::printsDimensionDetails() { return PrintDimensionDetails; }

/// An integer 0, or a floating-point zero.
static bool isZeroValue(const CanonExpr *CE) {
  ConstantFP *FP = nullptr;
  // ConstantFP::isZero holds for negative zero as well, so -0.0 counts as zero.
  return CE->isZero() || (CE->isFPConstant(&FP) && FP->isZero());
}

// Expressions are cloned so that the copy can be edited on its own. LocationGEP is left out on
// purpose: each GEPInfo erases its own instruction in the destructor, and a shared one would be
// erased twice.
RegDDRef::GEPInfo::GEPInfo(const GEPInfo &O)
    : BaseCE(O.BaseCE ? O.BaseCE->clone() : nullptr), BasePtrElementTy(O.BasePtrElementTy),
      AccessTy(O.AccessTy), InBounds(O.InBounds), AddressOf(O.AddressOf),
      CollapsedLevels(O.CollapsedLevels), MaxVecLenAllowed(O.MaxVecLenAllowed),
      Alignment(O.Alignment), HighestDimNumElements(O.HighestDimNumElements),
      IsTypedFakeRef(O.IsTypedFakeRef), AnyVarDimStrideMayBeZero(O.AnyVarDimStrideMayBeZero),
      AnyDimStrideReversed(O.AnyDimStrideReversed), DimTrailingOffsets(O.DimTrailingOffsets),
      DimTypes(O.DimTypes), DimElementTypes(O.DimElementTypes), DimIsExact(O.DimIsExact),
      Metadata(O.Metadata), GepDebugLoc(O.GepDebugLoc), MemDebugLoc(O.MemDebugLoc) {
  for (CanonExpr *CE : O.DimLowers)
    DimLowers.push_back(CE->clone());
  for (CanonExpr *CE : O.DimStrides)
    DimStrides.push_back(CE->clone());
}

// The location instruction belongs to this info and leaves the IR together with it.
RegDDRef::GEPInfo::~GEPInfo() {
  if (LocationGEP)
    LocationGEP->eraseFromParent();
}

RegDDRef::RegDDRef(DDRefUtils &DDRU, unsigned Symbase) : DDRef(DDRU, RegDDRefVal, Symbase) {}

RegDDRef::RegDDRef(const RegDDRef &O)
    : DDRef(O), Info(O.Info ? std::make_unique<GEPInfo>(*O.Info) : nullptr) {
  for (CanonExpr *CE : O.Dims)
    Dims.push_back(CE->clone());
  // Going through addBlobDDRef makes the copy the parent of the cloned blob references, which
  // verify checks.
  for (BlobDDRef *B : O.BlobDDRefs)
    addBlobDDRef(B->clone());
}

RegDDRef::~RegDDRef() = default;

RegDDRef *RegDDRef::clone() const { return new RegDDRef(*this); }

// Creating the info turns a terminal reference into a memory reference for each method that tests
// Info, so this must not be called just to look.
RegDDRef::GEPInfo &RegDDRef::getOrCreateInfo() {
  if (!Info)
    Info = std::make_unique<GEPInfo>();
  return *Info;
}

// Relies on DimLowers and DimStrides having as many entries as Dims, a rule that addDimension,
// addDimensionHighest and removeDimension keep. The callback receives modifiable expressions even
// though the method is const, and the replace and level-update methods use that.
template <typename Fn> void RegDDRef::forEachCanonExpr(Fn F) const {
  if (!Info) {
    for (CanonExpr *CE : Dims)
      F(CE);
    return;
  }
  if (Info->BaseCE)
    F(Info->BaseCE);
  for (unsigned D = 0; D < Dims.size(); ++D) {
    F(Dims[D]);
    F(Info->DimLowers[D]);
    F(Info->DimStrides[D]);
  }
}

const CanonExpr *RegDDRef::getSingleCanonExpr() const {
  assert(!Info && Dims.size() == 1 && "not a terminal reference");
  return Dims.empty() ? nullptr : Dims.front();
}

CanonExpr *RegDDRef::getSingleCanonExpr() {
  assert(!Info && Dims.size() == 1 && "not a terminal reference");
  return Dims.empty() ? nullptr : Dims.front();
}

// Swaps the expression only. The symbase and the blob references still describe the old one until
// makeConsistent runs.
void RegDDRef::setSingleCanonExpr(CanonExpr *CE) {
  assert(!Info && "not a terminal reference");
  if (Dims.empty())
    Dims.push_back(CE);
  else
    Dims.front() = CE;
}

bool RegDDRef::isSelfBlob() const {
  if (Info || Dims.size() != 1 || !Dims.front()->isSelfBlob())
    return false;
  // The symbase has to match too: a written temp t1 whose expression is the temp t2 has a
  // self-blob expression but is no self blob as a reference.
  return getBlobUtils().getTempBlobSymbase(Dims.front()->getSingleBlobIndex()) == getSymbase();
}

bool RegDDRef::isStandAloneUndefBlob() const {
  return !Info && Dims.size() == 1 && Dims.front()->isStandAloneUndefBlob();
}

bool RegDDRef::isMetadata(MetadataAsValue **Val) const {
  return !Info && Dims.size() == 1 && Dims.front()->isMetadata(Val);
}

bool RegDDRef::isStandAloneBlob() const {
  return !Info && Dims.size() == 1 && Dims.front()->isStandAloneBlob();
}

bool RegDDRef::isConstant() const {
  if (Info || Dims.size() != 1)
    return false;
  const CanonExpr *CE = Dims.front();
  return CE->isIntConstant() || CE->isConstantData() || CE->isNull() || CE->isMetadata() ||
         CE->isIntVectorConstant() || CE->isFPVectorConstant() || CE->isNullVector() ||
         CE->isConstantAggregate();
}

bool RegDDRef::isZero() const {
  if (Info || Dims.size() != 1)
    return false;
  return isZeroValue(Dims.front());
}

// A terminal reference takes the level from its expression. A memory reference takes the highest
// level among its blob references, so levels 1 and 3 give 3, and one non-linear temp makes the
// whole reference non-linear. Without temps the result is 0; IVs play no part.
unsigned RegDDRef::getDefinedAtLevel() const {
  if (!Info)
    return Dims.empty() ? 0 : Dims.front()->getDefinedAtLevel();
  unsigned Max = 0;
  for (const BlobDDRef *B : BlobDDRefs) {
    unsigned L = B->getDefinedAtLevel();
    if (L == NonLinearLevel)
      return NonLinearLevel;
    Max = std::max(Max, L);
  }
  return Max;
}

bool RegDDRef::containsUndef() const {
  bool Found = false;
  forEachCanonExpr([&](const CanonExpr *CE) { Found |= CE->containsUndef(); });
  return Found;
}

void RegDDRef::verify() const {
#ifndef NDEBUG
  forEachCanonExpr([](const CanonExpr *CE) { CE->verify(); });
  for (const BlobDDRef *B : BlobDDRefs) {
    B->verify();
    assert(B->getParentDDRef() == this && "blob reference of another parent");
  }
#endif
}

// A terminal reference has its expression's type. For memory, the destination type prefers
// AccessTy, while the source type is reached from dimension 1's element type through its trailing
// struct offsets. With AddressOf set, the result is a pointer in the base's address space instead
// of the pointed-to type.
Type *RegDDRef::getTypeImpl(bool IsSrc) const {
  if (!Info)
    return Dims.empty() ? nullptr
                        : (IsSrc ? Dims.front()->getSrcType() : Dims.front()->getDestType());
  Type *B = Info->BaseCE ? Info->BaseCE->getDestType() : nullptr;
  Type *T = nullptr;
  if (Info->AccessTy && !IsSrc) {
    if (!Info->AddressOf)
      return Info->AccessTy;
    bool VectorIndex = any_of(Dims, [](const CanonExpr *CE) {
      return CE->getDestType()->isVectorTy();
    });
    // With a vector index, a vector access type is returned as it stands and is not wrapped into a
    // single pointer.
    if (Info->AccessTy->isVectorTy() && VectorIndex)
      return Info->AccessTy;
    T = Info->AccessTy;
  } else {
    // With no dimension or no known element type there is nothing to index, so the base's own type
    // is the best answer.
    if (Dims.empty() || !Info->DimElementTypes.front())
      return B;
    T = DDRefUtils::getOffsetType(Info->DimElementTypes.front(), getTrailingStructOffsets(1));
    if (!Info->AddressOf)
      return T;
  }
  if (!B)
    return nullptr;
  unsigned AS = B->getScalarType()->getPointerAddressSpace();
  return PointerType::get(T->getContext(), AS);
}

uint64_t RegDDRef::getDestTypeSizeInBytes() const {
  Type *Ty = getDestType();
  return Ty ? getCanonExprUtils().getTypeSizeInBytes(Ty) : 0;
}

// A null base becomes a null pointer constant of the base's type. A blob index of 0 means that the
// base is not a single blob, and the result is null, as it is for a terminal reference.
Value *RegDDRef::getBaseValue() const {
  if (!Info)
    return nullptr;
  if (!Info->BaseCE)
    return nullptr;
  if (Info->BaseCE->isNull())
    return ConstantPointerNull::get(cast<PointerType>(Info->BaseCE->getDestType()));
  unsigned Index = Info->BaseCE->getSingleBlobIndex();
  return Index ? BlobUtils::getTempOrUndefBlobValue(getBlobUtils().getBlob(Index)) : nullptr;
}

Value *RegDDRef::getTempBaseValue() const {
  unsigned Index = getBasePtrBlobIndex();
  return Index ? getBlobUtils().getTempBlobValue(Index) : nullptr;
}

// Returns 0 unless the base is a single blob that is a temp; getTempBaseValue and
// getBasePtrSymbase build on that 0 as their "no temp" answer.
unsigned RegDDRef::getBasePtrBlobIndex() const {
  if (!Info || !Info->BaseCE)
    return 0;
  unsigned Index = Info->BaseCE->getSingleBlobIndex();
  return Index && BlobUtils::isTempBlob(getBlobUtils().getBlob(Index)) ? Index : 0;
}

unsigned RegDDRef::getBasePtrSymbase() const {
  unsigned Index = getBasePtrBlobIndex();
  return Index ? getBlobUtils().getTempBlobSymbase(Index) : ConstantSymbase;
}

// The new dimension goes to the front and becomes dimension 1, so existing dimensions move up by
// one number. Building a reference therefore starts with the outermost dimension and ends with the
// innermost.
void RegDDRef::addDimension(CanonExpr *Index, ArrayRef<unsigned> Offsets, CanonExpr *Lower,
                            CanonExpr *Stride, Type *DimTy, Type *DimElemTy, bool IsExact) {
  CanonExprUtils &CEU = getCanonExprUtils();
  Type *S = Index->getDestType()->getScalarType();
  GEPInfo &I = getOrCreateInfo();
  if (!Lower)
    Lower = CEU.createCanonExpr(S);
  // Without a stride the passed DimTy and DimElemTy are overwritten and derived. For a base
  // element type [20 x i32], the first call gets that element type and stride 80; the second, with
  // no struct offsets between, gets DimTy [20 x i32], element i32 and stride 4.
  if (!Stride) {
    if (Dims.empty()) {
      DimTy = I.BaseCE ? I.BaseCE->getSrcType()->getScalarType() : nullptr;
      DimElemTy = I.BasePtrElementTy;
    } else {
      // Must run before the insertions below, while the front entries still describe the dimension
      // that encloses the new one.
      DimTy = I.DimElementTypes.front()
                  ? DDRefUtils::getOffsetType(I.DimElementTypes.front(),
                                              getTrailingStructOffsets(1))
                  : nullptr;
      auto *Array = dyn_cast_or_null<ArrayType>(DimTy);
      DimElemTy = Array ? Array->getElementType() : nullptr;
    }
    // An unknown or unsized element type gives stride 0, which getNumDimensionElements and
    // canCreateLocationGEP treat as unusable.
    uint64_t Size = DimElemTy && DimElemTy->isSized() ? CEU.getTypeSizeInBytes(DimElemTy) : 0;
    Stride = CEU.createCanonExpr(S, 0, static_cast<int64_t>(Size));
  }
  // The offsets vector gets a front entry even when empty, so that the
  // existing lists keep their dimensions.
  if (!I.DimTrailingOffsets.empty() || !Offsets.empty())
    I.DimTrailingOffsets.insert(I.DimTrailingOffsets.begin(),
                                OffsetsTy(Offsets.begin(), Offsets.end()));
  Dims.insert(Dims.begin(), Index);
  I.DimLowers.insert(I.DimLowers.begin(), Lower);
  I.DimStrides.insert(I.DimStrides.begin(), Stride);
  I.DimTypes.insert(I.DimTypes.begin(), DimTy);
  I.DimElementTypes.insert(I.DimElementTypes.begin(), DimElemTy);
  I.DimIsExact.insert(I.DimIsExact.begin(), IsExact);
}

// Appends an outermost dimension, so the numbers of the existing dimensions stay valid, unlike
// with addDimension.
void RegDDRef::addDimensionHighest(CanonExpr *Index, ArrayRef<unsigned> Offsets,
                                   CanonExpr *Lower, CanonExpr *Stride, Type *DimTy,
                                   Type *DimElemTy, bool IsExact) {
  assert(Stride && "the highest dimension needs its stride");
  GEPInfo &I = getOrCreateInfo();
  Dims.push_back(Index);
  // Dims already includes the new index here, so Dims.size() is the number of the new dimension.
  if (!Offsets.empty())
    setTrailingStructOffsets(Dims.size(), Offsets);
  if (!Lower)
    Lower = getCanonExprUtils().createCanonExpr(Index->getDestType());
  if (!Stride)
    Stride = getCanonExprUtils().createCanonExpr(Index->getDestType());
  I.DimLowers.push_back(Lower);
  I.DimStrides.push_back(Stride);
  I.DimTypes.push_back(DimTy);
  I.DimElementTypes.push_back(DimElemTy);
  I.DimIsExact.push_back(IsExact);
  // The recorded count described the dimension that was highest until now; 0 marks the count of
  // the new one as unknown.
  I.HighestDimNumElements = 0;
}

// D counts from 1, and higher dimensions move down by one number. Each parallel list must lose the
// same entry, or the lists would no longer line up.
void RegDDRef::removeDimension(unsigned D) {
  assert(Info && D >= 1 && D <= Dims.size() && "dimension out of range");
  if (!Info || D < 1 || D > Dims.size())
    return;
  Dims.erase(Dims.begin() + (D - 1));
  Info->DimLowers.erase(Info->DimLowers.begin() + (D - 1));
  Info->DimStrides.erase(Info->DimStrides.begin() + (D - 1));
  Info->DimTypes.erase(Info->DimTypes.begin() + (D - 1));
  Info->DimElementTypes.erase(Info->DimElementTypes.begin() + (D - 1));
  Info->DimIsExact.erase(Info->DimIsExact.begin() + (D - 1));
  // This list may be shorter than Dims, since dimensions past its end simply have no struct
  // offsets.
  if (Info->DimTrailingOffsets.size() >= D)
    Info->DimTrailingOffsets.erase(Info->DimTrailingOffsets.begin() + (D - 1));
}

ArrayRef<unsigned> RegDDRef::getTrailingStructOffsets(unsigned D) const {
  if (!Info || D == 0 || Info->DimTrailingOffsets.size() < D)
    return {};
  return Info->DimTrailingOffsets[D - 1];
}

void RegDDRef::setTrailingStructOffsets(unsigned D, ArrayRef<unsigned> Offsets) {
  GEPInfo &I = getOrCreateInfo();
  if (I.DimTrailingOffsets.size() < D) {
    // A missing entry already reads as empty, so the list grows only for real offsets. Growing it
    // to D fills the gap with empty entries.
    if (Offsets.empty())
      return;
    I.DimTrailingOffsets.resize(D);
  }
  I.DimTrailingOffsets[D - 1].assign(Offsets.begin(), Offsets.end());
}

bool RegDDRef::hasTrailingStructOffsets() const {
  return Info && any_of(Info->DimTrailingOffsets, [](const OffsetsTy &O) { return !O.empty(); });
}

bool RegDDRef::hasConstDimensionStride(unsigned D, int64_t *Stride) const {
  return Info && D >= 1 && D <= Dims.size() && Info->DimStrides[D - 1]->isIntConstant(Stride);
}

MDNode *RegDDRef::getMetadata(unsigned Kind) const {
  if (!Info)
    return nullptr;
  auto It = lower_bound(Info->Metadata, Kind,
                        [](const std::pair<unsigned, MDNode *> &E, unsigned K) { return E.first < K; });
  return It != Info->Metadata.end() && It->first == Kind ? It->second : nullptr;
}

// The list stays sorted by kind, which the binary search here and in getMetadata depends on, so a
// new entry goes in exactly at the position found. A null N removes the kind, and does nothing
// when the kind is absent.
void RegDDRef::setMetadata(unsigned Kind, MDNode *N) {
  assert(Info && "metadata belongs to memory references");
  if (!Info)
    return;
  auto It = lower_bound(Info->Metadata, Kind,
                        [](const std::pair<unsigned, MDNode *> &E, unsigned K) { return E.first < K; });
  if (It != Info->Metadata.end() && It->first == Kind) {
    if (N)
      It->second = N;
    else
      Info->Metadata.erase(It);
    return;
  }
  if (N)
    Info->Metadata.insert(It, {Kind, N});
}

void RegDDRef::getAllMetadataOtherThanDebugLoc(MDNodesTy &Out) const {
  Out.clear();
  if (Info)
    Out = Info->Metadata;
}

void RegDDRef::getAAMetadata(AAMDNodes &AA) const {
  AA.TBAA = getMetadata(LLVMContext::MD_tbaa);
  AA.Scope = getMetadata(LLVMContext::MD_alias_scope);
  AA.NoAlias = getMetadata(LLVMContext::MD_noalias);
  AA.TBAAStruct = nullptr;
}

// Null fields erase their kind, so the given set replaces the old alias metadata and is not merged
// into it.
void RegDDRef::setAAMetadata(const AAMDNodes &AA) {
  setMetadata(LLVMContext::MD_alias_scope, AA.Scope);
  setMetadata(LLVMContext::MD_noalias, AA.NoAlias);
  setMetadata(LLVMContext::MD_tbaa, AA.TBAA);
}

// Only index expressions are searched; the same holds for shift, demoteIVs and promoteIVs below.
// Lower bounds, strides and the base are not looked at.
bool RegDDRef::hasIV() const {
  return any_of(Dims, [](const CanonExpr *CE) { return CE->hasIV(); });
}

bool RegDDRef::hasIV(unsigned Level) const {
  return any_of(Dims, [Level](const CanonExpr *CE) { return CE->hasIV(Level); });
}

void RegDDRef::shift(unsigned Level, int64_t Amount) {
  for (CanonExpr *CE : Dims)
    CE->shift(Level, Amount);
}

void RegDDRef::demoteIVs(unsigned Level) {
  for (CanonExpr *CE : Dims)
    CE->demoteIVs(Level);
}

void RegDDRef::promoteIVs(unsigned Level) {
  for (CanonExpr *CE : Dims)
    CE->promoteIVs(Level);
}

// Unlike hasIV, this covers the base, lower bounds and strides as well as the indices.
bool RegDDRef::isStructurallyInvariantAtLevel(unsigned Level, bool IgnoreInnerIVs) const {
  bool Invariant = true;
  forEachCanonExpr([&](const CanonExpr *CE) {
    Invariant = Invariant && CE->isInvariantAtLevel(Level, IgnoreInnerIVs);
  });
  return Invariant;
}

void RegDDRef::collectTempBlobIndices(SmallVectorImpl<unsigned> &Out) const {
  if (Info) {
    for (unsigned D = 0; D < Dims.size(); ++D) {
      Dims[D]->collectTempBlobIndices(Out, false);
      Info->DimLowers[D]->collectTempBlobIndices(Out, false);
      Info->DimStrides[D]->collectTempBlobIndices(Out, false);
    }
    if (Info->BaseCE)
      Info->BaseCE->collectTempBlobIndices(Out, false);
  } else {
    for (const CanonExpr *CE : Dims)
      CE->collectTempBlobIndices(Out, false);
  }
  // Sorting brings equal indices together for unique. Whatever Out held on entry is sorted and
  // merged in as well.
  sort(Out);
  Out.erase(std::unique(Out.begin(), Out.end()), Out.end());
}

// A temp can be used in three ways: as the whole reference, through a blob reference, or as the
// written temp, which shows only in the symbase. The second test reads BlobDDRefs, not the
// expressions, so the reference has to be consistent beforehand.
bool RegDDRef::usesTempBlob(unsigned BlobIndex, bool *IsSelfBlob, bool AssumeLval) const {
  if (IsSelfBlob)
    *IsSelfBlob = false;
  if (isSelfBlob()) {
    bool Same = Dims.front()->getSingleBlobIndex() == BlobIndex;
    if (IsSelfBlob)
      *IsSelfBlob = Same;
    return Same;
  }
  if (getBlobDDRef(BlobIndex))
    return true;
  return !Info && isLvalOr(AssumeLval) &&
         getSymbase() == getBlobUtils().getTempBlobSymbase(BlobIndex);
}

BlobDDRef *RegDDRef::getBlobDDRef(unsigned BlobIndex) const {
  for (BlobDDRef *B : BlobDDRefs)
    if (B->getBlobIndex() == BlobIndex)
      return B;
  return nullptr;
}

void RegDDRef::addBlobDDRef(BlobDDRef *Ref) {
  Ref->setParentDDRef(this);
  BlobDDRefs.push_back(Ref);
}

void RegDDRef::addBlobDDRef(unsigned BlobIndex, unsigned Level) {
  addBlobDDRef(getDDRefUtils().createBlobDDRef(BlobIndex, Level));
}

void RegDDRef::removeAllBlobDDRefs() {
  // Detached blob references must not keep pointing back at this reference.
  for (BlobDDRef *B : BlobDDRefs)
    B->setParentDDRef(nullptr);
  BlobDDRefs.clear();
}

void RegDDRef::removeBlobDDRef(BlobDDRef *Ref) {
  auto It = find(BlobDDRefs, Ref);
  if (It == BlobDDRefs.end())
    return;
  Ref->setParentDDRef(nullptr);
  BlobDDRefs.erase(It);
}

// A self-blob expression keeps its level in itself, because such references carry no blob
// reference; other temps have theirs in BlobDDRefs. The symbase is not compared, so a written t1
// with expression t2 answers for t2. When the result is false, Level is left untouched.
bool RegDDRef::findTempBlobLevel(unsigned BlobIndex, unsigned *Level) const {
  if (!Info && Dims.size() == 1 && Dims.front()->isSelfBlob() &&
      Dims.front()->getSingleBlobIndex() == BlobIndex) {
    if (Level)
      *Level = Dims.front()->getDefinedAtLevel();
    return true;
  }
  if (const BlobDDRef *B = getBlobDDRef(BlobIndex)) {
    if (Level)
      *Level = B->getDefinedAtLevel();
    return true;
  }
  return false;
}

unsigned RegDDRef::findMaxTempBlobLevel(ArrayRef<unsigned> Indices) const {
  unsigned Max = 0;
  for (unsigned Index : Indices) {
    // Keeps its 0 when the temp is not found, so an unknown temp does not raise the maximum.
    unsigned L = 0;
    findTempBlobLevel(Index, &L);
    if (L == NonLinearLevel)
      return NonLinearLevel;
    Max = std::max(Max, L);
  }
  return Max;
}

// Follows the three kinds of use known to usesTempBlob. No definition level is recomputed here, so
// a caller whose new temp is defined elsewhere has to update the levels.
bool RegDDRef::replaceTempBlob(unsigned OldIndex, unsigned NewIndex, bool AssumeLval) {
  if (!usesTempBlob(OldIndex, nullptr, AssumeLval))
    return false;
  BlobUtils &BU = getBlobUtils();
  if (isSelfBlob()) {
    Dims.front()->replaceBlob(OldIndex, NewIndex);
    // The index and the symbase must change together, or isSelfBlob would stop recognising the
    // reference.
    setSymbase(BU.getTempBlobSymbase(NewIndex));
    return true;
  }
  // The temp is only the target of the write, so the new name goes into the symbase and the
  // expression stays as it is.
  if (!Info && isLvalOr(AssumeLval) && getSymbase() == BU.getTempBlobSymbase(OldIndex)) {
    setSymbase(BU.getTempBlobSymbase(NewIndex));
    return true;
  }
  forEachCanonExpr([&](CanonExpr *CE) { CE->replaceTempBlob(OldIndex, NewIndex); });
  if (BlobDDRef *B = getBlobDDRef(OldIndex))
    B->replaceBlob(NewIndex);
  return true;
}

bool RegDDRef::replaceTempBlobByConstant(unsigned BlobIndex, int64_t Value) {
  if (!usesTempBlob(BlobIndex))
    return false;
  forEachCanonExpr([&](CanonExpr *CE) { CE->replaceTempBlobByConstant(BlobIndex, Value, true); });
  // Drops the blob reference of the vanished temp. A read of t1 that became the constant 5 also
  // gets ConstantSymbase here.
  makeConsistent({}, NonLinearLevel);
  return true;
}

// Rewrites the first expression as one times the reference's own temp. Nothing changes when the
// temp has no blob index or there is no expression.
void RegDDRef::makeSelfBlob() {
  BlobUtils &BU = getBlobUtils();
  unsigned Index = BU.findOrInsertTempBlobIndex(getSymbase());
  if (!Index || Dims.empty())
    return;
  CanonExpr *CE = Dims.front();
  CE->clear();
  // Equal source and destination types leave no conversion in the expression.
  CE->setSrcType(CE->getDestType());
  CE->addBlob(Index, 1);
  // Set to non-linear as the cautious start, since the defining level is not known here. The blob
  // references go next, because a self blob keeps its level in the expression.
  CE->setDefinedAtLevel(NonLinearLevel);
  removeAllBlobDDRefs();
}

void RegDDRef::clear(bool AssumeLval) {
  if (!Dims.empty())
    Dims.front()->clear();
  removeAllBlobDDRefs();
  // A written reference keeps its symbase, which names the temp being written; a read one no
  // longer stands for a temp.
  if (!isLvalOr(AssumeLval))
    setSymbase(ConstantSymbase);
}

unsigned RegDDRef::getNodeLevelOrNonLinear() const {
  return Node ? Node->getNodeLevel() : NonLinearLevel;
}

// AssumeLval lets callers treat a reference as written before it is attached; without a node the
// plain answer is false.
bool RegDDRef::isLvalOr(bool AssumeLval) const {
  return AssumeLval || (Node && Node->isLval(this));
}

bool RegDDRef::isLval() const {
  assert(Node && "reference is not attached to a node");
  return Node->isLval(this);
}
bool RegDDRef::isFake() const {
  assert(Node && "reference is not attached to a node");
  return Node->isFake(this);
}
bool RegDDRef::isFakeLval() const {
  assert(Node && "reference is not attached to a node");
  return Node->isFakeLval(this);
}
bool RegDDRef::isMasked() const {
  assert(Node && "reference is not attached to a node");
  return Node->getMaskDDRef() != nullptr;
}

bool RegDDRef::isNonDecomposable() const {
  if (Info)
    return false;
  if (Node && Node->isLval(this))
    return true;
  return !Dims.empty() && Dims.front()->isUnitaryBlob();
}


// Makes BlobDDRefs match the temps found in the expressions and, for terminal reads, sets the
// symbase to fit. References that are self blobs or constants end early with no blob references.
// Temps whose level the caller still has to find are returned in NewBlobRefs.
void RegDDRef::updateBlobDDRefs(SmallVectorImpl<BlobDDRef *> &NewBlobRefs, bool AssumeLval) {
  BlobUtils &BU = getBlobUtils();
  bool IsLval = isLvalOr(AssumeLval);
  if (!Info && Dims.size() == 1) {
    const CanonExpr *CE = Dims.front();
    if (CE->isSelfBlob()) {
      unsigned TempSymbase = BU.getTempBlobSymbase(CE->getSingleBlobIndex());
      // A read takes its symbase from the temp in its expression. A write keeps its own, and if
      // that differs from the expression's temp, the code goes on below to add a blob reference
      // for it.
      if (!IsLval) {
        removeAllBlobDDRefs();
        setSymbase(TempSymbase);
        return;
      }
      if (getSymbase() == TempSymbase) {
        removeAllBlobDDRefs();
        return;
      }
    } else if (isConstant()) {
      removeAllBlobDDRefs();
      if (!IsLval)
        setSymbase(ConstantSymbase);
      return;
    } else if (!IsLval) {
      // An expression such as t1 + 1 is more than one plain temp, so a read of it gets the generic
      // symbase.
      setSymbase(GenericRvalSymbase);
    }
  }
  // Needed shrinks to the temps that still lack a blob reference. With references to 3 and 5 and
  // expressions using 5 and 8, 5 is kept, 3 is stale and 8 remains needed, so the reference to 3
  // is turned into one to 8.
  SmallVector<unsigned, 8> Needed;
  collectTempBlobIndices(Needed);
  SmallVector<BlobDDRef *, 4> Kept, Stale;
  for (BlobDDRef *B : BlobDDRefs) {
    auto It = find(Needed, B->getBlobIndex());
    if (It != Needed.end()) {
      Needed.erase(It);
      Kept.push_back(B);
    } else {
      Stale.push_back(B);
    }
  }
  // Must come before the loop below, because addBlobDDRef appends to this same list.
  BlobDDRefs.assign(Kept.begin(), Kept.end());
  for (unsigned Index : Needed) {
    BlobDDRef *B;
    if (!Stale.empty()) {
      B = Stale.pop_back_val();
      B->setParentDDRef(nullptr);
      B->replaceBlob(Index);
      B->setDefinedAtLevel(0);
    } else {
      B = getDDRefUtils().createBlobDDRef(Index, 0);
    }
    addBlobDDRef(B);
    // Level 0 is provisional for a temp that may not be linear, so such a reference is reported.
    // For a guaranteed linear blob, 0 is already the answer.
    if (!BlobUtils::isGuaranteedProperLinear(BU.getBlob(Index)))
      NewBlobRefs.push_back(B);
  }
  for (BlobDDRef *B : Stale)
    B->setParentDDRef(nullptr);
}

// A temp defined at or inside Level cannot be treated as linear there. For Level 2, a temp of
// level 1 keeps 1 and one of level 2 becomes non-linear; level 0 stays 0. Blob references go
// first, since the expressions then read their levels through findMaxTempBlobLevel.
void RegDDRef::updateDefLevelInternal(unsigned Level) {
  for (BlobDDRef *B : BlobDDRefs) {
    unsigned L = B->getDefinedAtLevel();
    if (L != 0 && L != NonLinearLevel && L >= Level)
      B->setDefinedAtLevel(NonLinearLevel);
  }
  forEachCanonExpr([&](CanonExpr *CE) {
    SmallVector<unsigned, 8> Temps;
    CE->collectTempBlobIndices(Temps, true);
    unsigned M = findMaxTempBlobLevel(Temps);
    CE->setDefinedAtLevel(M != 0 && M >= Level ? NonLinearLevel : M);
  });
}

// NonLinearLevel as argument stands for the level of the node that holds the reference; without a
// node it is passed on unchanged.
void RegDDRef::updateDefLevel(unsigned Level) {
  updateDefLevelInternal(Level == NonLinearLevel ? getNodeLevelOrNonLinear() : Level);
}

// To be called after edits that may change the temps. The blob references are rebuilt first, then
// new temps get levels from AuxRefs, and the expressions' levels are derived last because they
// depend on both. A new temp that no auxiliary reference knows keeps level 0.
void RegDDRef::makeConsistent(ArrayRef<const RegDDRef *> AuxRefs, unsigned Level) {
  SmallVector<BlobDDRef *, 4> NewBlobRefs;
  updateBlobDDRefs(NewBlobRefs, false);
  if (Level == NonLinearLevel)
    Level = getNodeLevelOrNonLinear();
  for (BlobDDRef *B : NewBlobRefs) {
    unsigned L = 0;
    if (findAuxBlobLevel(AuxRefs, B->getBlobIndex(), Level, L))
      B->setDefinedAtLevel(L);
  }
  // A self blob has no blob reference, so its level is written straight into the expression.
  if (isSelfBlob()) {
    unsigned L = 0;
    if (findAuxBlobLevel(AuxRefs, Dims.front()->getSingleBlobIndex(), Level, L))
      Dims.front()->setDefinedAtLevel(L);
  }
  updateDefLevelInternal(Level);
}

// The first auxiliary reference that knows the temp decides, so the order of AuxRefs matters. Out
// is written only when the result is true.
bool RegDDRef::findAuxBlobLevel(ArrayRef<const RegDDRef *> AuxRefs, unsigned Index,
                                unsigned Level, unsigned &Out) const {
  bool AtOwnLevel = Node && Node->getParentRegion() && Level == Node->getNodeLevel();
  for (const RegDDRef *A : AuxRefs) {
    unsigned D = 0;
    if (!A->findTempBlobLevel(Index, &D))
      continue;
    if (D == NonLinearLevel && A->Node) {
      // The temp is defined in a loop of A's node: seen from here it is
      // linear above the loops the two nodes share.
      if (!A->Node->getParentRegion()) {
        D = NonLinearLevel;
      } else if (AtOwnLevel) {
        // If both nodes sit at level 2 in different inner loops of one level-1 loop, the common
        // loop gives D = 1. Seen from level 2 this is linear, so Out is 1. With no common loop D
        // is 0.
        const HLLoop *Common =
            HLNodeUtils::getLowestCommonAncestorLoop(Node->getParentLoop(), A->Node->getParentLoop());
        D = Common ? Common->getNestingLevel() : 0;
      } else {
        // For a level other than the node's own, the shared loops say nothing useful, so the level
        // of A's node is taken.
        D = A->Node->getNodeLevel();
      }
    }
    // A definition at or inside Level varies there, hence non-linear; 0 is exempt, as it lies
    // outside the loops.
    Out = D != 0 && D >= Level ? NonLinearLevel : D;
    return true;
  }
  return false;
}

void RegDDRef::replaceIVByConstant(unsigned Level, int64_t Value) {
  // An unsigned division loses a common factor of its numerator only
  // where the numerator cannot wrap: in loop bounds and zero-trip tests.
  // Other nodes would need a value-range query of their numerator, which
  // is not at hand, so their divisions stay as they are.
  bool AllowUnsigned = Node && isa<HLLoop>(Node);
  for (CanonExpr *CE : Dims) {
    CE->replaceIVByConstant(Level, Value);
    CE->simplify(true, AllowUnsigned, false);
  }
}

bool RegDDRef::isStructurallyRegionInvariant() const {
  assert(Node && "reference is not attached to a node");
  const HLRegion *R = Node ? Node->getParentRegion() : nullptr;
  if (!R || hasIV())
    return false;
  // A self blob has no blob references, so the loop below would check nothing and accept it; its
  // own symbase is looked up instead.
  if (isSelfBlob())
    return R->isLiveIn(getSymbase());
  const auto &LiveIns = R->getIRRegion().getLiveIns();
  BlobUtils &BU = getBlobUtils();
  for (const BlobDDRef *B : BlobDDRefs) {
    if (B->getDefinedAtLevel() != 0)
      return false;
    // Only temps that are instructions must be live in. Values such as arguments and globals are
    // not computed by the region.
    if (isa<Instruction>(BU.getTempBlobValue(B->getBlobIndex())) &&
        !LiveIns.count(B->getSymbase()))
      return false;
  }
  return true;
}

bool RegDDRef::usesSymbase(unsigned Symbase) const {
  // Index 0 means that the symbase has no temp blob, and so no use.
  unsigned Index = getBlobUtils().findTempBlobIndex(Symbase);
  return Index && usesTempBlob(Index);
}

BlobDDRef *RegDDRef::getSingleNonLinearBlobRef() const {
  return getSingleNonLinearBlobRef(NonLinearLevel);
}

// Null stands for both no match and several matches, so it does not prove that such temps are
// absent.
BlobDDRef *RegDDRef::getSingleNonLinearBlobRef(unsigned Level) const {
  BlobDDRef *Found = nullptr;
  for (BlobDDRef *B : BlobDDRefs) {
    if (B->getDefinedAtLevel() < Level)
      continue;
    if (Found)
      return nullptr;
    Found = B;
  }
  return Found;
}

// Pairs are applied in order to the same reference, so the pairs 1 to 2 and 2 to 3 together turn 1
// into 3.
bool RegDDRef::replaceTempBlobs(ArrayRef<std::pair<unsigned, unsigned>> OldToNew,
                                bool AssumeLval) {
  bool Any = false;
  for (const auto &[Old, New] : OldToNew)
    Any |= replaceTempBlob(Old, New, AssumeLval);
  return Any;
}

// The map's iteration order is unspecified, so the result is well defined only when no new index
// is also an old one.
bool RegDDRef::replaceTempBlobs(const DenseMap<unsigned, unsigned> &OldToNew, bool AssumeLval) {
  bool Any = false;
  for (const auto &[Old, New] : OldToNew)
    Any |= replaceTempBlob(Old, New, AssumeLval);
  return Any;
}

void RegDDRef::replaceSelfBlobIndex(unsigned NewIndex) {
  assert(!Info && Dims.size() == 1 && Dims.front()->isSelfBlob() && "not a self blob");
  CanonExpr *CE = Dims.front();
  CE->replaceBlob(CE->getSingleBlobIndex(), NewIndex);
  setSymbase(getBlobUtils().getTempBlobSymbase(NewIndex));
}

void RegDDRef::replaceSelfBlobByConstBlob(unsigned NewIndex) {
  assert(!Info && Dims.size() == 1 && Dims.front()->isSelfBlob() && "not a self blob");
  CanonExpr *CE = Dims.front();
  CE->replaceBlob(CE->getSingleBlobIndex(), NewIndex);
  // A constant blob does not depend on a loop and names no temp, so both the level and the symbase
  // are reset.
  CE->setDefinedAtLevel(0);
  setSymbase(ConstantSymbase);
}

// True for an address equal to the base itself: one dimension whose index and lower bound are
// zero, with no struct offset to move it.
bool RegDDRef::isSelfAddressOf(bool IgnoreAccessTy) const {
  if (!Info || !Info->AddressOf || Dims.size() != 1)
    return false;
  if (!IgnoreAccessTy && Info->AccessTy)
    return false;
  return isZeroValue(Dims.front()) && isZeroValue(Info->DimLowers.front()) &&
         getTrailingStructOffsets(1).empty();
}

Type *RegDDRef::getDereferencedType() {
  GEPInfo &I = getOrCreateInfo();
  if (I.AccessTy) {
    if (!I.AccessTy->isVectorTy())
      return I.AccessTy;
    bool VectorIndex = any_of(Dims, [](const CanonExpr *CE) {
      return CE->getDestType()->isVectorTy();
    });
    // When a vector index meets a vector access type, no single dereferenced type is given and
    // callers must expect null.
    return VectorIndex ? nullptr : I.AccessTy;
  }
  if (isSelfAddressOf(false))
    return I.DimElementTypes.front();
  bool AddressOf = I.AddressOf;
  // With AddressOf set, getTypeImpl would return a pointer. Clearing the flag for one call yields
  // the type behind the address, and the flag is restored at once.
  I.AddressOf = false;
  Type *T = getTypeImpl(false);
  I.AddressOf = AddressOf;
  return T;
}

// Gives the size only for an alloca or global as base; 0 means unknown. An alloca of variable or
// scalable size is unknown too.
uint64_t RegDDRef::getBasePtrObjectSizeInBytes() const {
  Value *Base = getTempBaseValue();
  if (!Base)
    return 0;
  const DataLayout &DL = getDDRefUtils().getDataLayout();
  if (auto *AI = dyn_cast<AllocaInst>(Base)) {
    std::optional<TypeSize> Size = AI->getAllocationSize(DL);
    return Size && !Size->isScalable() ? Size->getFixedValue() : 0;
  }
  if (auto *GV = dyn_cast<GlobalVariable>(Base)) {
    Type *Ty = GV->getValueType();
    return Ty->isSized() ? DL.getTypeStoreSize(Ty).getFixedValue() : 0;
  }
  return 0;
}

// Asks three sources in turn: the array type of the dimension, the recorded count for the highest
// dimension, and the ratio of neighbouring strides. An unknown count, or one beyond 32 bits, is
// returned as 0.
unsigned RegDDRef::getNumDimensionElements(unsigned D) const {
  assert(Info && D >= 1 && D <= Dims.size() && "dimension out of range");
  if (!Info || D < 1 || D > Dims.size())
    return 0;
  if (auto *Array = dyn_cast_or_null<ArrayType>(Info->DimTypes[D - 1]))
    return Array->getNumElements() > UINT32_MAX ? 0
                                                : static_cast<unsigned>(Array->getNumElements());
  if (D == Dims.size())
    return Info->HighestDimNumElements;
  // Struct offsets after the next dimension place a struct in between, so that stride also spans
  // fields outside this array.
  if (!getTrailingStructOffsets(D + 1).empty())
    return 0;
  int64_t Lo = 0, Hi = 0;
  if (!hasConstDimensionStride(D, &Lo) || !hasConstDimensionStride(D + 1, &Hi) || Lo == 0 ||
      Hi == 0 || Info->AnyDimStrideReversed)
    return 0;
  // Magnitudes as unsigned, so that INT64_MIN has one too.
  auto Abs = [](int64_t V) {
    return V < 0 ? 0 - static_cast<uint64_t>(V) : static_cast<uint64_t>(V);
  };
  // The division rounds up: strides 80 and 4 give 20 elements, and 82 and 4 give 21.
  uint64_t Elements = (Abs(Hi) + Abs(Lo) - 1) / Abs(Lo);
  return Elements > UINT32_MAX ? 0 : static_cast<unsigned>(Elements);
}

// Stride times element count in bytes, so stride 4 with 20 elements gives 80. The stride's sign
// carries over to the result, and an unknown stride or count gives 0.
int64_t RegDDRef::getDimensionSize(unsigned D) const {
  int64_t Stride = 0;
  if (!hasConstDimensionStride(D, &Stride))
    return 0;
  int64_t Product = 0;
  // A size that does not fit 64 bits is unknown.
  if (__builtin_mul_overflow(Stride, static_cast<int64_t>(getNumDimensionElements(D)), &Product))
    return 0;
  return Product;
}

/// List with every operand that Map maps replaced by its image; List itself
/// when none is mapped.
static MDNode *cloneScopeList(MDNode *List, const DenseMap<MDNode *, MDNode *> &Map) {
  SmallVector<Metadata *, 4> Ops;
  bool Mapped = false;
  for (const MDOperand &Op : List->operands()) {
    auto It = Map.find(dyn_cast_or_null<MDNode>(Op.get()));
    Mapped |= It != Map.end();
    Ops.push_back(It != Map.end() ? It->second : Op.get());
  }
  // Metadata nodes are shared, so the list is not edited in place; a changed list is a separate
  // node.
  return Mapped ? MDNode::get(List->getContext(), Ops) : List;
}

void RegDDRef::replaceNoAliasScopeInfo(const DenseMap<MDNode *, MDNode *> &Map) {
  if (!Info || Info->AddressOf || Map.empty())
    return;
  // Both kinds are remapped with the same map; otherwise the scopes of one access would no longer
  // match the noalias lists of another.
  for (unsigned Kind : {LLVMContext::MD_noalias, LLVMContext::MD_alias_scope})
    if (MDNode *List = getMetadata(Kind))
      setMetadata(Kind, cloneScopeList(List, Map));
}

// Accepts only a reference that one getelementptr in the region's entry can express exactly:
// region invariant, a scalar base, zero lower bounds, strides equal to the element sizes, and
// indices that are single temps or integer constants. getOrCreateLocationGEP relies on these
// checks and does not repeat them.
bool RegDDRef::canCreateLocationGEP() const {
  if (!Info || !Node || !Node->getParentRegion() || Node->isFake(this) ||
      !isStructurallyRegionInvariant())
    return false;
  if (!Info->BaseCE || Info->BaseCE->getSrcType()->isVectorTy() || !Info->BasePtrElementTy ||
      Dims.empty())
    return false;
  CanonExprUtils &CEU = getCanonExprUtils();
  SmallVector<uint64_t, 8> Indices;
  // Runs from the highest dimension down, because a getelementptr lists its outermost index first.
  for (unsigned D = Dims.size(); D >= 1; --D) {
    const CanonExpr *Lower = Info->DimLowers[D - 1];
    const CanonExpr *Stride = Info->DimStrides[D - 1];
    const CanonExpr *Index = Dims[D - 1];
    Type *ElemTy = Info->DimElementTypes[D - 1];
    if (Lower->getSrcType()->isVectorTy() || !isZeroValue(Lower))
      return false;
    int64_t S = 0;
    // An index steps by whole elements, so a stride of 8 over i32 elements has no exact match. A
    // negative stride becomes a huge unsigned value and fails as well.
    if (Stride->getSrcType()->isVectorTy() || isZeroValue(Stride) || !Stride->isIntConstant(&S) ||
        !ElemTy || !ElemTy->isSized() ||
        static_cast<uint64_t>(S) != CEU.getTypeSizeInBytes(ElemTy))
      return false;
    if (Index->getSrcType()->isVectorTy() || (!Index->isSelfBlob() && !Index->isIntConstant()))
      return false;
    // The instruction walks the base type: each dimension must index an
    // array of its own elements there (the highest steps over the base).
    bool Highest = Indices.empty();
    Type *Container =
        Highest ? nullptr : GetElementPtrInst::getIndexedType(Info->BasePtrElementTy, Indices);
    // Any array index leads to the same element type, so 0 can stand for it in this type walk.
    // Struct offsets select a field and are pushed with their real values.
    Indices.push_back(0);
    if ((!Highest && !isa_and_nonnull<ArrayType>(Container)) ||
        GetElementPtrInst::getIndexedType(Info->BasePtrElementTy, Indices) != ElemTy)
      return false;
    for (unsigned Offset : getTrailingStructOffsets(D))
      Indices.push_back(Offset);
  }
  // Checks that the struct offsets of the last dimension lead to an existing field.
  return GetElementPtrInst::getIndexedType(Info->BasePtrElementTy, Indices) != nullptr;
}

// Returns the cached instruction while it still describes the reference, and otherwise erases it
// and builds a new one. The result belongs to this reference, so callers must not keep it beyond
// the next change or the reference's end.
GetElementPtrInst *RegDDRef::getOrCreateLocationGEP() {
  assert(canCreateLocationGEP() && "no exact location for this reference");
  BlobUtils &BU = getBlobUtils();
  LLVMContext &Ctx = getDDRefUtils().getContext();
  Type *I32 = Type::getInt32Ty(Ctx);
  SmallVector<Value *, 8> Indices;
  for (unsigned D = Dims.size(); D >= 1; --D) {
    const CanonExpr *Index = Dims[D - 1];
    int64_t C = 0;
    if (Index->isIntConstant(&C)) {
      // The constant's value after the expression's cast: a zero-extended
      // or truncated index is not what its source type sign-extends to.
      auto *SrcTy = cast<IntegerType>(Index->getSrcType());
      auto *DestTy = dyn_cast<IntegerType>(Index->getDestType());
      // An i8 constant -1 has the bits 0xFF: zero-extended to i64 it becomes 255, sign-extended it
      // stays -1.
      APInt V(SrcTy->getBitWidth(), static_cast<uint64_t>(C), true, true);
      if (DestTy && DestTy != SrcTy)
        V = Index->isSExt() ? V.sext(DestTy->getBitWidth()) : V.zextOrTrunc(DestTy->getBitWidth());
      Indices.push_back(ConstantInt::get(DestTy ? DestTy : SrcTy, V));
    } else
      Indices.push_back(
          BlobUtils::getTempOrUndefBlobValue(BU.getBlob(Index->getSingleBlobIndex())));
    for (unsigned Offset : getTrailingStructOffsets(D))
      Indices.push_back(ConstantInt::get(I32, Offset));
  }
  Value *Base = getBaseValue();
  BasicBlock *Entry = Node->getParentRegion()->getIRRegion().getEntryBBlock();
  if (auto *Old = cast_or_null<GetElementPtrInst>(Info->LocationGEP)) {
    // An instruction left in the entry of another region (the reference
    // moved) is not reused.
    if (Old->getParent() == Entry && Old->isInBounds() == Info->InBounds &&
        Old->getPointerOperand() == Base &&
        Old->getSourceElementType() == Info->BasePtrElementTy &&
        equal(Old->indices(), Indices))
      return Old;
    Old->eraseFromParent();
    Info->LocationGEP = nullptr;
  }
  // The first insertion point comes after the entry block's PHI nodes, which must stay grouped at
  // the top.
  auto *GEP = GetElementPtrInst::Create(Info->BasePtrElementTy, Base, Indices, "",
                                        Entry->getFirstInsertionPt());
  getDDRefUtils().setScratchName(GEP, "dummygep");
  GEP->setIsInBounds(Info->InBounds);
  Info->LocationGEP = GEP;
  return GEP;
}

// Exact tells whether the pointer is the accessed address itself or only the object that holds it.
// The fallback is the underlying object and not the base, since an access may lie before the base
// pointer. Null means that no base value is known.
Value *RegDDRef::getLocationPtr(bool &Exact) {
  Exact = false;
  if (canCreateLocationGEP()) {
    Exact = true;
    return getOrCreateLocationGEP();
  }
  Value *Base = getBaseValue();
  return Base ? getUnderlyingObject(Base) : nullptr;
}

MemoryLocation RegDDRef::getMemoryLocation() {
  bool Exact = false;
  Value *Ptr = getLocationPtr(Exact);
  AAMDNodes AA;
  getAAMetadata(AA);
  // The default size covers the object from the pointer onward, which fits the fallback pointer. A
  // precise size is valid only for an exact address, and only when the type has a size.
  LocationSize Size = LocationSize::afterPointer();
  if (Exact && getDestType()->isSized())
    Size = LocationSize::precise(
        getDDRefUtils().getDataLayout().getTypeStoreSize(getDestType()));
  return MemoryLocation(Ptr, Size, AA);
}
