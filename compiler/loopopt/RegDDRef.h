//===- RegDDRef.h - Register and memory references -------------*- C++ -*-===//
//
// The operand of every HIR node, in one of two shapes:
//  - a terminal reference: one CanonExpr (a constant, a temp, metadata, or
//    a linear expression of IVs and temps);
//  - a memory reference: a base pointer and dimensions, each with an index,
//    a lower bound, a byte stride, the indexed type, the element type and
//    trailing structure field indices, plus the attributes of the access.
//    Dimension 1 is the lowest (fastest varying); with dimensions n..1 the
//    address is base + sum over d of (Index_d - Lower_d) x Stride_d bytes,
//    descending through the trailing offsets of each dimension.
// Besides its expressions a reference keeps one BlobDDRef per temp it reads
// (none for a proper self blob or a constant); makeConsistent and
// updateDefLevel restore that and the defined-at levels after edits.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_REGDDREF_H
#define ZEMYX_LOOPOPT_REGDDREF_H

#include "DDRef.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DebugLoc.h"

#include <memory>
#include <utility>

namespace llvm {

struct AAMDNodes;
class GetElementPtrInst;
class Instruction;
class MDNode;
class MemoryLocation;
class SCEV;
class Value;

namespace loopopt {

class BlobDDRef;
class HLLoop;

class RegDDRef final : public DDRef {
public:
  using MDNodesTy = SmallVector<std::pair<unsigned, MDNode *>, 6>;
  using OffsetsTy = SmallVector<unsigned, 2>;

  /// Address information of a memory reference.
  struct GEPInfo {
    CanonExpr *BaseCE = nullptr;
    Type *BasePtrElementTy = nullptr;
    Type *AccessTy = nullptr;
    bool InBounds = false;
    bool AddressOf = false;
    unsigned CollapsedLevels = 0;
    unsigned MaxVecLenAllowed = 0;
    unsigned Alignment = 0;
    unsigned HighestDimNumElements = 0;
    bool IsTypedFakeRef = false;
    bool AnyVarDimStrideMayBeZero = false;
    bool AnyDimStrideReversed = false;
    SmallVector<OffsetsTy, 3> DimTrailingOffsets;
    SmallVector<CanonExpr *, 3> DimLowers;
    SmallVector<CanonExpr *, 3> DimStrides;
    SmallVector<Type *, 3> DimTypes;
    SmallVector<Type *, 3> DimElementTypes;
    SmallVector<bool, 3> DimIsExact;
    MDNodesTy Metadata;
    DebugLoc GepDebugLoc;
    DebugLoc MemDebugLoc;
    /// The dummy address instruction for alias queries, owned.
    Instruction *LocationGEP = nullptr;

    GEPInfo() = default;
    /// Expressions are cloned; the location instruction is not copied.
    GEPInfo(const GEPInfo &Other);
    GEPInfo &operator=(const GEPInfo &) = delete;
    ~GEPInfo();
  };

  static bool classof(const DDRef *R) { return R->getDDRefID() == RegDDRefVal; }
  /// Whether "hir-details-dims" is on: prints show each dimension's lower
  /// bound and stride.
  static bool printsDimensionDetails();

  RegDDRef *clone() const override;
  void setHLDDNode(HLDDNode *N) override { Node = N; }
  const HLDDNode *getHLDDNode() const override { return Node; }
  HLDDNode *getHLDDNode() override { return Node; }
  Type *getSrcType() const override { return getTypeImpl(true); }
  Type *getDestType() const override { return getTypeImpl(false); }
  bool isSelfBlob() const override;
  bool isTerminalRef() const override { return !Info; }
  bool isMemRef() const { return Info != nullptr; }
  bool isStandAloneUndefBlob() const override;
  bool isMetadata(MetadataAsValue **Val = nullptr) const override;
  const CanonExpr *getSingleCanonExpr() const override;
  CanonExpr *getSingleCanonExpr() override;
  unsigned getDefinedAtLevel() const override;
  bool containsUndef() const override;
  void verify() const override;

  // Queries through the node holding the reference; it must be attached
  // to one (detached references take their lvalue role from the AssumeLval
  // flags of the edits below).
  bool isLval() const;
  bool isFake() const;
  bool isFakeLval() const;
  bool isMasked() const;
  /// A terminal lvalue or fake lvalue, or a unitary blob.
  bool isNonDecomposable() const;

  // Value queries of terminal references.
  bool isConstant() const;
  bool isZero() const;
  bool isStandAloneBlob() const;
  /// The address of a one-dimensional memref whose index and lower bound
  /// are zero: the base pointer itself.
  bool isSelfAddressOf(bool IgnoreAccessTy = false) const;

  // Types.
  Type *getTypeImpl(bool IsSrc) const;
  uint64_t getDestTypeSizeInBytes() const;
  /// The type an address reference points to; null for a vector access
  /// type with vector indices.
  Type *getDereferencedType();

  // Base pointer.
  CanonExpr *getBaseCE() const { return Info ? Info->BaseCE : nullptr; }
  void setBaseCE(CanonExpr *CE) { getOrCreateInfo().BaseCE = CE; }
  Type *getBasePtrElementType() const { return Info ? Info->BasePtrElementTy : nullptr; }
  void setBasePtrElementType(Type *Ty) { getOrCreateInfo().BasePtrElementTy = Ty; }
  Type *getAccessType() const { return Info ? Info->AccessTy : nullptr; }
  void setAccessType(Type *Ty) { getOrCreateInfo().AccessTy = Ty; }
  Value *getBaseValue() const;
  Value *getTempBaseValue() const;
  unsigned getBasePtrBlobIndex() const;
  unsigned getBasePtrSymbase() const;
  /// The bytes of the alloca or global variable under the base; 0 when
  /// unknown.
  uint64_t getBasePtrObjectSizeInBytes() const;

  // GEP attributes.
  bool isInBounds() const { return Info && Info->InBounds; }
  void setInBounds(bool V) { getOrCreateInfo().InBounds = V; }
  bool isAddressOf() const { return Info && Info->AddressOf; }
  void setAddressOf(bool V) { getOrCreateInfo().AddressOf = V; }
  unsigned getCollapsedLevels() const { return Info ? Info->CollapsedLevels : 0; }
  void setCollapsedLevels(unsigned N) { getOrCreateInfo().CollapsedLevels = N; }
  unsigned getAlignment() const { return Info ? Info->Alignment : 0; }
  void setAlignment(unsigned A) { getOrCreateInfo().Alignment = A; }
  bool anyDimStrideReversed() const { return Info && Info->AnyDimStrideReversed; }
  bool anyVarDimStrideMayBeZero() const { return Info && Info->AnyVarDimStrideMayBeZero; }
  void setAnyVarDimStrideMayBeZero(bool V) { getOrCreateInfo().AnyVarDimStrideMayBeZero = V; }
  void setAnyDimStrideReversed(bool V) { getOrCreateInfo().AnyDimStrideReversed = V; }
  unsigned getHighestDimNumElements() const { return Info ? Info->HighestDimNumElements : 0; }
  void setHighestDimNumElements(unsigned N) { getOrCreateInfo().HighestDimNumElements = N; }

  // Dimensions, numbered from 1 (lowest).
  unsigned getNumDimensions() const { return Dims.size(); }
  CanonExpr *getDimensionIndex(unsigned D) const { return Dims[D - 1]; }
  CanonExpr *getDimensionLower(unsigned D) const { return Info->DimLowers[D - 1]; }
  CanonExpr *getDimensionStride(unsigned D) const { return Info->DimStrides[D - 1]; }
  Type *getDimensionType(unsigned D) const { return Info->DimTypes[D - 1]; }
  Type *getDimensionElementType(unsigned D) const { return Info->DimElementTypes[D - 1]; }
  bool isDimensionExact(unsigned D) const { return Info->DimIsExact[D - 1]; }
  void setDimensionElementType(unsigned D, Type *Ty) { Info->DimElementTypes[D - 1] = Ty; }
  void setDimensionType(unsigned D, Type *Ty) { Info->DimTypes[D - 1] = Ty; }
  /// Adds a new lowest dimension; a null Lower is 0 and a null Stride takes
  /// the element size of the derived dimension types.
  void addDimension(CanonExpr *Index, ArrayRef<unsigned> Offsets = {},
                    CanonExpr *Lower = nullptr, CanonExpr *Stride = nullptr,
                    Type *DimTy = nullptr, Type *DimElemTy = nullptr, bool IsExact = true);
  /// Adds a new highest dimension (Stride must be given).
  void addDimensionHighest(CanonExpr *Index, ArrayRef<unsigned> Offsets, CanonExpr *Lower,
                           CanonExpr *Stride, Type *DimTy, Type *DimElemTy, bool IsExact);
  void removeDimension(unsigned D);
  ArrayRef<unsigned> getTrailingStructOffsets(unsigned D) const;
  void setTrailingStructOffsets(unsigned D, ArrayRef<unsigned> Offsets);
  void removeTrailingStructOffsets(unsigned D) { setTrailingStructOffsets(D, {}); }
  bool hasTrailingStructOffsets() const;
  bool hasConstDimensionStride(unsigned D, int64_t *Stride) const;
  /// Elements of dimension D: from its array type, from the ratio of the
  /// constant strides of D+1 and D, or for the highest dimension as the
  /// builder recorded it; 0 when unknown.
  unsigned getNumDimensionElements(unsigned D) const;
  /// Constant stride times the number of elements; 0 when unknown.
  int64_t getDimensionSize(unsigned D) const;

  // Terminal expressions.
  void setSingleCanonExpr(CanonExpr *CE);

  // Metadata of the access, sorted by kind.
  MDNode *getMetadata(unsigned Kind) const;
  void setMetadata(unsigned Kind, MDNode *N);
  void getAllMetadataOtherThanDebugLoc(MDNodesTy &Out) const;
  void getAAMetadata(AAMDNodes &AA) const;
  void setAAMetadata(const AAMDNodes &AA);
  /// Maps the scopes of the noalias and alias.scope lists of a memref.
  void replaceNoAliasScopeInfo(const DenseMap<MDNode *, MDNode *> &Map);
  void setGepDebugLoc(const DebugLoc &Loc) { Info->GepDebugLoc = Loc; }
  void setMemDebugLoc(const DebugLoc &Loc) { Info->MemDebugLoc = Loc; }
  const DebugLoc &getGepDebugLoc() const { return Info->GepDebugLoc; }
  const DebugLoc &getMemDebugLoc() const { return Info->MemDebugLoc; }

  // IV queries and edits over the dimension expressions.
  bool hasIV() const;
  bool hasIV(unsigned Level) const;
  void shift(unsigned Level, int64_t Amount);
  void demoteIVs(unsigned Level);
  void promoteIVs(unsigned Level);
  bool isStructurallyInvariantAtLevel(unsigned Level, bool IgnoreInnerIVs = false) const;
  /// The IV at Level of every dimension index becomes Value, then the index
  /// is simplified; a common factor leaves an unsigned division only in
  /// loop bounds and zero-trip tests.
  void replaceIVByConstant(unsigned Level, int64_t Value);
  /// No IV, and every temp flows into the node's region unchanged; needs
  /// a reference attached inside a region.
  bool isStructurallyRegionInvariant() const;

  // Byte strides at a loop level. Both fail when the reference is defined
  // at the level or deeper, or when a subscript may wrap around; a
  // reference outside the loop of the level has stride 0.
  /// A new expression of the byte stride, or null.
  CanonExpr *getStrideAtLevel(unsigned Level) const;
  /// The constant byte stride through `Stride` (may be null). `Lp` stands
  /// for the loop of the level when given.
  bool getConstStrideAtLevel(unsigned Level, int64_t *Stride, const HLLoop *Lp = nullptr,
                             bool IgnoreWrap = false, bool AllowVarDim1Stride = false) const;
  /// The constant byte stride is plus or minus the access size.
  bool isUnitStride(unsigned Level, bool &IsNegative, bool AllowVarDim1Stride = false) const;

  // Temps and blob references.
  using blob_iterator = SmallVectorImpl<BlobDDRef *>::const_iterator;
  blob_iterator blob_begin() const { return BlobDDRefs.begin(); }
  blob_iterator blob_end() const { return BlobDDRefs.end(); }
  unsigned numBlobDDRefs() const { return BlobDDRefs.size(); }
  /// Temp blob indices of every expression, sorted and unique.
  void collectTempBlobIndices(SmallVectorImpl<unsigned> &Out) const;
  /// The stand-alone temp blob of the expression has the reference's symbase.
  bool isProperSelfBlob() const { return isSelfBlob(); }
  bool usesTempBlob(unsigned BlobIndex, bool *IsSelfBlob = nullptr,
                    bool AssumeLval = false) const;
  /// `usesTempBlob` of the temp blob of Symbase (false when it has none).
  bool usesSymbase(unsigned Symbase) const;
  BlobDDRef *getBlobDDRef(unsigned BlobIndex) const;
  /// The only blob reference at the non-linear level, else null.
  BlobDDRef *getSingleNonLinearBlobRef() const;
  /// The only blob reference whose level is at least Level, else null.
  BlobDDRef *getSingleNonLinearBlobRef(unsigned Level) const;
  void addBlobDDRef(BlobDDRef *Ref);
  void addBlobDDRef(unsigned BlobIndex, unsigned Level);
  void removeAllBlobDDRefs();
  /// Detaches one blob reference of this reference.
  void removeBlobDDRef(BlobDDRef *Ref);
  bool findTempBlobLevel(unsigned BlobIndex, unsigned *Level) const;
  unsigned findMaxTempBlobLevel(ArrayRef<unsigned> Indices) const;
  bool replaceTempBlob(unsigned OldIndex, unsigned NewIndex, bool AssumeLval = false);
  bool replaceTempBlobs(ArrayRef<std::pair<unsigned, unsigned>> OldToNew,
                        bool AssumeLval = false);
  bool replaceTempBlobs(const DenseMap<unsigned, unsigned> &OldToNew, bool AssumeLval = false);
  bool replaceTempBlobByConstant(unsigned BlobIndex, int64_t Value);
  /// The self blob reads NewIndex and takes its symbase.
  void replaceSelfBlobIndex(unsigned NewIndex);
  /// The self blob becomes the constant blob NewIndex (symbase 1, level 0).
  void replaceSelfBlobByConstBlob(unsigned NewIndex);
  void makeSelfBlob();
  void clear(bool AssumeLval = false);

  // Consistency after edits. Level 10 stands for the node's own level.
  /// Blob references the call created for temps defined by instructions;
  /// the caller gives them their levels.
  void updateBlobDDRefs(SmallVectorImpl<BlobDDRef *> &NewBlobRefs, bool AssumeLval = false);
  void updateDefLevel(unsigned Level);
  void makeConsistent(ArrayRef<const RegDDRef *> AuxRefs, unsigned Level);

  // The exact address of a memref for alias queries: a "dummygep"
  // instruction at the entry of the region, cached while base and indices
  // stay the same.
  bool canCreateLocationGEP() const;
  /// Only after `canCreateLocationGEP()`.
  GetElementPtrInst *getOrCreateLocationGEP();
  /// The location instruction when it can be made (Exact), else the
  /// underlying object of the base.
  Value *getLocationPtr(bool &Exact);
  MemoryLocation getMemoryLocation();

private:
  friend class DDRefUtils;
  RegDDRef(DDRefUtils &DDRU, unsigned Symbase);
  RegDDRef(const RegDDRef &Other);
  ~RegDDRef() override;

  GEPInfo &getOrCreateInfo();
  /// Every expression: memref: the base, then index, lower and stride of
  /// dimensions 1..n; terminal: the dimension expression.
  template <typename Fn> void forEachCanonExpr(Fn F) const;
  void updateDefLevelInternal(unsigned Level);
  /// The node's level; the non-linear level for a detached reference,
  /// which lies outside every loop of interest.
  unsigned getNodeLevelOrNonLinear() const;
  /// `AssumeLval`, or the reference is its node's lvalue.
  bool isLvalOr(bool AssumeLval) const;
  /// The level of blob Index that the first of AuxRefs knowing it gives
  /// this reference, made consistent for loop level Level.
  bool findAuxBlobLevel(ArrayRef<const RegDDRef *> AuxRefs, unsigned Index, unsigned Level,
                        unsigned &Out) const;

  SmallVector<CanonExpr *, 3> Dims;
  SmallVector<BlobDDRef *, 2> BlobDDRefs;
  std::unique_ptr<GEPInfo> Info;
  HLDDNode *Node = nullptr;
};

} // namespace loopopt
} // namespace llvm

#endif
