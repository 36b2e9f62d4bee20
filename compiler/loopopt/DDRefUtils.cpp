//===- DDRefUtils.cpp - Factory and comparisons of data references --------===//

#include "DDRefUtils.h"

#include "DTransImmutableAnalysis.h"
#include "framework/HIRFramework.h"
#include "framework/HIRParser.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Analysis/ConstantFolding.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/ValueSymbolTable.h"

#include <cassert>

using namespace llvm;
using namespace llvm::loopopt;

// Creates, owns and destroys the data references of one function, and decides how two of them
// relate. New references enter the live set through their constructor, leave it through destroy,
// and whatever remains dies with the factory. Equality, sort order and constant distance of memory
// references rest on the same pieces: base and shape, the index expressions, and the struct field
// offsets behind each dimension. Where element types differ, temporary clones addressed in bytes
// stand in for the originals. Further methods substitute an induction variable and turn loads from
// constant arrays into constants or addresses.
DDRefUtils::DDRefUtils(HIRFramework &HIRF) : HIRF(HIRF), CEU(HIRF) {}

DDRefUtils::~DDRefUtils() {
  // The objects are deleted directly because destroy erases from Live, which would disturb this
  // iteration.
  for (DDRef *Ref : Live)
    delete Ref;
  Live.clear();
}

const DataLayout &DDRefUtils::getDataLayout() const { return HIRF.getDataLayout(); }
LLVMContext &DDRefUtils::getContext() const { return HIRF.getContext(); }
Module &DDRefUtils::getModule() const { return HIRF.getModule(); }
Function &DDRefUtils::getFunction() const { return HIRF.getFunction(); }
unsigned DDRefUtils::getNewSymbase() { return HIRF.getNewSymbase(); }

void DDRefUtils::setScratchName(Instruction *I, StringRef Base) {
  const ValueSymbolTable *Table = I->getFunction() ? I->getFunction()->getValueSymbolTable()
                                                   : nullptr;
  if (!Table || !Table->lookup(Base)) {
    I->setName(Base);
    return;
  }
  // Numbers only go up, so each is looked up once; a name of the same form
  // that another value holds is passed over, never clashed with.
  SmallString<32> Name;
  do {
    Name = Base;
    Name += '.';
    Name += utostr(++LastScratchName);
  } while (Table->lookup(Name));
  I->setName(Name);
}

void DDRefUtils::destroy(DDRef *Ref) {
  if (!Ref)
    return;
  [[maybe_unused]] bool Erased = Live.erase(Ref);
  assert(Erased && "reference not owned by this factory");
  // Blob references outlive their parent in the factory; they must not
  // point back to it.
  if (auto *Reg = dyn_cast<RegDDRef>(Ref))
    Reg->removeAllBlobDDRefs();
  else if (auto *Blob = dyn_cast<BlobDDRef>(Ref); Blob && Blob->getParentDDRef())
    Blob->getParentDDRef()->removeBlobDDRef(Blob);
  // Deletion comes last, since the unlinking above still uses the object.
  delete Ref;
}

RegDDRef *DDRefUtils::createRegDDRef(unsigned Symbase) { return new RegDDRef(*this, Symbase); }

RegDDRef *DDRefUtils::createScalarRegDDRef(unsigned Symbase, CanonExpr *CE) {
  RegDDRef *Ref = createRegDDRef(Symbase);
  Ref->setSingleCanonExpr(CE);
  return Ref;
}

RegDDRef *DDRefUtils::createConstDDRef(Type *Ty, int64_t Val) {
  return createScalarRegDDRef(ConstantSymbase, CEU.createCanonExpr(Ty, 0, Val));
}

RegDDRef *DDRefUtils::createConstDDRef(Value *V) {
  // Integers of up to 64 bits become the constant term of an expression, sign-extended: an i8
  // holding 255 is stored as -1. Wider integers, floating-point values and undef do not take this
  // form and become constant blobs below.
  if (auto *CI = dyn_cast<ConstantInt>(V); CI && CI->getBitWidth() <= 64)
    return createConstDDRef(CI->getType(), CI->getSExtValue());
  if (isa<ConstantPointerNull>(V))
    return createNullDDRef(V->getType());
  return createScalarRegDDRef(ConstantSymbase, CEU.createConstStandAloneBlobCanonExpr(V));
}

RegDDRef *DDRefUtils::createNullDDRef(Type *Ty) {
  // Null pointers must be handled here: the overload taking a Value sends them back to this
  // method, so passing them on would recurse without end. Floating-point and vector zeros have no
  // plain integer form and go through a constant blob.
  if (Ty->isIntegerTy() || Ty->isPointerTy())
    return createScalarRegDDRef(ConstantSymbase, CEU.createCanonExpr(Ty));
  return createConstDDRef(Constant::getNullValue(Ty));
}

RegDDRef *DDRefUtils::createUndefDDRef(Type *Ty) { return createConstDDRef(UndefValue::get(Ty)); }
RegDDRef *DDRefUtils::createPoisonDDRef(Type *Ty) {
  return createConstDDRef(PoisonValue::get(Ty));
}

RegDDRef *DDRefUtils::createConstOneDDRef(Type *Ty) {
  if (Ty->isIntegerTy())
    return createConstDDRef(Ty, 1);
  // Types that are not plain integers must be floating-point, or vectors of it, for this constant
  // to exist.
  return createConstDDRef(ConstantFP::get(Ty, 1.0));
}

RegDDRef *DDRefUtils::createSelfBlobRef(Value *V) {
  // The blob and the reference get the same new symbase, which ties the reference to the temp it
  // reads.
  unsigned Symbase = getNewSymbase();
  return createScalarRegDDRef(Symbase, CEU.createSelfBlobCanonExpr(V, Symbase));
}

RegDDRef *DDRefUtils::createSelfBlobRef(unsigned BlobIndex, unsigned DefinedAtLevel) {
  // The blob already has a symbase, so it is looked up and no new one is drawn.
  return createScalarRegDDRef(getBlobUtils().getTempBlobSymbase(BlobIndex),
                              CEU.createStandAloneBlobCanonExpr(BlobIndex, DefinedAtLevel));
}

BlobDDRef *DDRefUtils::createBlobDDRef(unsigned BlobIndex, unsigned DefinedAtLevel) {
  return new BlobDDRef(*this, BlobIndex, DefinedAtLevel);
}

// Builds a reference with a base but no dimensions; the caller adds those. A Symbase of 0, the
// invalid one, requests a new symbase.
RegDDRef *DDRefUtils::createGEPRef(Type *ElemTy, unsigned BlobIndex, unsigned DefinedAtLevel,
                                   unsigned Symbase, bool IsMemRef, bool InBounds) {
  RegDDRef *Ref = createRegDDRef(Symbase ? Symbase : getNewSymbase());
  CanonExpr *Base = CEU.createStandAloneBlobCanonExpr(BlobIndex, DefinedAtLevel);
  Ref->setBaseCE(Base);
  Ref->setBasePtrElementType(ElemTy);
  Ref->setInBounds(InBounds);
  // An undef base is not a temp that something defines, so it gets no blob reference.
  if (!BlobUtils::isUndefBlob(getBlobUtils().getBlob(BlobIndex)))
    Ref->addBlobDDRef(BlobIndex, DefinedAtLevel);
  if (!IsMemRef)
    Ref->setAddressOf(true);
  return Ref;
}

RegDDRef *DDRefUtils::createSelfAddressOfRef(Type *ElemTy, unsigned BlobIndex,
                                             unsigned DefinedAtLevel, unsigned Symbase) {
  RegDDRef *Ref = createAddressOfRef(ElemTy, BlobIndex, DefinedAtLevel, Symbase, true);
  // The single zero index takes the index type that the data layout assigns to the pointer, making
  // the result the address of element 0.
  Type *IndexTy = getDataLayout().getIndexType(getBlobUtils().getBlob(BlobIndex)->getType());
  Ref->addDimension(CEU.createCanonExpr(IndexTy));
  return Ref;
}

// Follows Offsets through nested types. For { i32, { i8, float } } the path [1, 1] gives float, an
// empty path gives Ty itself, and an index out of range gives null.
Type *DDRefUtils::getOffsetType(Type *Ty, ArrayRef<unsigned> Offsets) {
  for (unsigned Offset : Offsets) {
    if (!Ty || Offset >= Ty->getNumContainedTypes())
      return nullptr;
    Ty = Ty->getContainedType(Offset);
  }
  return Ty;
}

// Sums the field offsets along a path of nested structs. For { i32, { i8, float } } with 4-byte
// alignment of i32 and float, the path [1, 1] gives 4 + 4 = 8. The walk ends at the first step
// that is not a struct field and returns the sum reached so far.
int64_t DDRefUtils::getOffsetDistance(Type *Ty, const DataLayout &DL, ArrayRef<unsigned> Offsets) {
  int64_t Distance = 0;
  for (unsigned Offset : Offsets) {
    auto *ST = dyn_cast_or_null<StructType>(Ty);
    if (!ST || Offset >= ST->getNumElements())
      return Distance;
    Distance += static_cast<int64_t>(DL.getStructLayout(ST)->getElementOffset(Offset));
    Ty = ST->getElementType(Offset);
  }
  return Distance;
}

bool DDRefUtils::areEqual(const DDRef *A, const DDRef *B, bool Relaxed) {
  // Blob references are equal when their symbases are; a blob reference never equals a whole
  // operand.
  if (isa<BlobDDRef>(A) || isa<BlobDDRef>(B))
    return isa<BlobDDRef>(A) && isa<BlobDDRef>(B) && A->getSymbase() == B->getSymbase();
  return areEqualImpl(cast<RegDDRef>(A), cast<RegDDRef>(B), Relaxed, false, false);
}

bool DDRefUtils::areEqualImpl(const RegDDRef *A, const RegDDRef *B, bool Relaxed,
                              bool IgnoreAddressOf, bool IgnoreAccessTy) {
  if (A->getSymbase() != B->getSymbase() || A->isMemRef() != B->isMemRef() ||
      A->getNumDimensions() != B->getNumDimensions())
    return false;
  if (!A->isMemRef()) {
    for (unsigned D = 1; D <= A->getNumDimensions(); ++D)
      if (!CanonExprUtils::areEqual(A->getDimensionIndex(D), B->getDimensionIndex(D), Relaxed))
        return false;
    return true;
  }
  if (!IgnoreAddressOf && A->isAddressOf() != B->isAddressOf())
    return false;
  // A relaxed comparison disregards the access type even when IgnoreAccessTy is false.
  if (!Relaxed && !IgnoreAccessTy && A->getAccessType() != B->getAccessType())
    return false;
  if (!haveEqualBaseAndShape(A, B, Relaxed))
    return false;
  for (unsigned D = A->getNumDimensions(); D >= 1; --D)
    if (!CanonExprUtils::areEqual(A->getDimensionIndex(D), B->getDimensionIndex(D), Relaxed) ||
        compareOffsets(A, B, D) != 0)
      return false;
  return true;
}

static bool isZeroExpr(const CanonExpr *CE) {
  ConstantFP *FP = nullptr;
  // Floating-point zero of either sign counts as zero here.
  return CE->isZero() || (CE->isFPConstant(&FP) && FP->isZero());
}

// Tests whether two memory references address the same array in the same way, leaving the indexes
// to the caller. The distance methods depend on it, because subtracting indexes means something
// only over equal bases, lower bounds and strides.
bool DDRefUtils::haveEqualBaseAndShape(const RegDDRef *A, const RegDDRef *B, bool Relaxed,
                                       unsigned MaxCollapsedLevels, bool IgnoreBaseCE,
                                       bool IgnoreBasePtrElemType) {
  if (!A->isMemRef() || !B->isMemRef())
    return false;
  // Element types conflict only when both are known; an unknown one matches any type.
  if (!IgnoreBasePtrElemType && A->getBasePtrElementType() && B->getBasePtrElementType() &&
      A->getBasePtrElementType() != B->getBasePtrElementType())
    return false;
  unsigned N = A->getNumDimensions();
  if (N != B->getNumDimensions())
    return false;
  if (!IgnoreBaseCE && (!A->getBaseCE() || !B->getBaseCE() ||
                        !CanonExprUtils::areEqual(A->getBaseCE(), B->getBaseCE(), Relaxed)))
    return false;
  unsigned CA = A->getCollapsedLevels(), CB = B->getCollapsedLevels();
  // Differing numbers of collapsed levels are tolerated only while both stay within the limit.
  if (CA != CB && (CA > MaxCollapsedLevels || CB > MaxCollapsedLevels))
    return false;
  for (unsigned D = 1; D <= N; ++D) {
    if (!CanonExprUtils::areEqual(A->getDimensionLower(D), B->getDimensionLower(D), Relaxed))
      return false;
    if (CanonExprUtils::areEqual(A->getDimensionStride(D), B->getDimensionStride(D), Relaxed))
      continue;
    // Dimension 1 is the innermost and N the outermost. Strides of inner dimensions must match;
    // only the outermost gets a second chance, through the zero tests below.
    if (D != N)
      return false;
    bool IA = isZeroExpr(A->getDimensionIndex(D)), IB = isZeroExpr(B->getDimensionIndex(D));
    bool SA = isZeroExpr(A->getDimensionStride(D)), SB = isZeroExpr(B->getDimensionStride(D));
    if (!(IA && IB) && !(IA && SA) && !(IB && SB))
      return false;
  }
  return true;
}

// Orders field paths lexicographically, and a path that is a prefix of another comes first: [1] <
// [1, 0] < [2].
int DDRefUtils::compareOffsets(const RegDDRef *A, const RegDDRef *B, unsigned Dim) {
  ArrayRef<unsigned> OA = A->getTrailingStructOffsets(Dim), OB = B->getTrailingStructOffsets(Dim);
  for (unsigned I = 0; I < std::min(OA.size(), OB.size()); ++I)
    if (OA[I] != OB[I])
      return OA[I] < OB[I] ? -1 : 1;
  if (OA.size() == OB.size())
    return 0;
  return OA.size() < OB.size() ? -1 : 1;
}


namespace {
/// A memref clone addressed in bytes: element type i8, dimension-1 stride
/// 1, index and lower bound scaled by the element size `Size`, and the
/// dimension-1 field offsets folded into the index.
RegDDRef *cloneWithI8BasePtrElementType(const RegDDRef *R, Type *I8, int64_t Size) {
  RegDDRef *C = R->clone();
  const DataLayout &DL = R->getDDRefUtils().getDataLayout();
  // The field offset is taken from R with its original element type, before the clone's types
  // change. For 12-byte elements and a field at byte 4, index i becomes 12*i + 4.
  int64_t FieldBytes =
      DDRefUtils::getOffsetDistance(R->getDimensionElementType(1), DL, R->getTrailingStructOffsets(1));
  C->setBasePtrElementType(I8);
  C->setDimensionElementType(1, I8);
  C->getDimensionStride(1)->setConstant(1);
  C->getDimensionIndex(1)->multiplyByConstant(Size);
  C->getDimensionLower(1)->multiplyByConstant(Size);
  if (FieldBytes) {
    CanonExpr *Index = C->getDimensionIndex(1);
    Index->addConstant(FieldBytes, /*IsMathAdd=*/true);
  }
  // The field offsets now live in the index; keeping them as well would count them twice.
  C->removeTrailingStructOffsets(1);
  return C;
}

/// Destroys a temporary clone together with the expressions it owns.
void destroyTemporary(RegDDRef *R) {
  if (!R)
    return;
  // The expressions are reached through the reference, so they have to be destroyed before it.
  CanonExprUtils &CEU = R->getCanonExprUtils();
  CEU.destroy(R->getBaseCE());
  for (unsigned D = 1; D <= R->getNumDimensions(); ++D) {
    CEU.destroy(R->getDimensionIndex(D));
    CEU.destroy(R->getDimensionLower(D));
    CEU.destroy(R->getDimensionStride(D));
  }
  R->getDDRefUtils().destroy(R);
}

/// Two memrefs over one base with different element types, made
/// comparable by addressing both in bytes; the clones die with it.
class ComparableRefs {
public:
  // Rewrites the pair only when both have one dimension, constant strides, equal bases and
  // different sized element types. In every other case A and B remain the references passed in, so
  // callers can use this unconditionally. An i32 access at index i and an i8 access at index 4*i +
  // 1 then become 4*i and 4*i + 1, which can be subtracted.
  ComparableRefs(const RegDDRef *A, const RegDDRef *B) : A(A), B(B) {
    Type *T1 = A->getBasePtrElementType(), *T2 = B->getBasePtrElementType();
    if (!T1 || !T2 || T1 == T2 || A->getNumDimensions() != 1 || B->getNumDimensions() != 1 ||
        !A->hasConstDimensionStride(1, nullptr) || !B->hasConstDimensionStride(1, nullptr) ||
        !A->getBaseCE() || !B->getBaseCE() ||
        !CanonExprUtils::areEqual(A->getBaseCE(), B->getBaseCE()) || !T1->isSized() ||
        !T2->isSized())
      return;
    CanonExprUtils &CEU = A->getCanonExprUtils();
    Type *I8 = Type::getInt8Ty(T1->getContext());
    auto Size = [&](Type *T) { return static_cast<int64_t>(CEU.getTypeSizeInBytes(T)); };
    auto Scalable = [&](const RegDDRef *R, Type *T) {
      return T == I8 || (R->getDimensionIndex(1)->canMultiplyByConstant(Size(T)) &&
                         R->getDimensionLower(1)->canMultiplyByConstant(Size(T)));
    };
    // Both sides are tested before either is cloned, so a byte-addressed clone is never paired
    // with a reference still counted in larger elements.
    if (!Scalable(A, T1) || !Scalable(B, T2))
      return;
    // The parameter hides the member of the same name, hence this->A. A side that already uses i8
    // is not cloned, and its temporary stays null.
    if (T1 != I8)
      this->A = TmpA = cloneWithI8BasePtrElementType(A, I8, Size(T1));
    if (T2 != I8)
      this->B = TmpB = cloneWithI8BasePtrElementType(B, I8, Size(T2));
  }
  ~ComparableRefs() {
    destroyTemporary(TmpA);
    destroyTemporary(TmpB);
  }
  ComparableRefs(const ComparableRefs &) = delete;
  ComparableRefs &operator=(const ComparableRefs &) = delete;

  // Either the original references or the clones. They must not be used after this object is gone,
  // since its destructor frees the clones.
  const RegDDRef *A, *B;

private:
  RegDDRef *TmpA = nullptr, *TmpB = nullptr;
};
} // namespace

// A strict less-than for sorting: first by base, then by number of dimensions, then dimension by
// dimension from the outermost inwards, and last by type. Equal references give false in both
// directions, as a sort requires.
bool DDRefUtils::compareMemRefAddress(const RegDDRef *A, const RegDDRef *B) {
  const CanonExpr *BA = A->getBaseCE(), *BB = B->getBaseCE();
  if (BA && BB && !CanonExprUtils::areEqual(BA, BB))
    return CanonExprUtils::compare(BA, BB);
  if (A->getNumDimensions() != B->getNumDimensions())
    return A->getNumDimensions() < B->getNumDimensions();
  ComparableRefs Refs(A, B);
  // From here on A and B may point to clones, so Refs has to live until the function returns.
  A = Refs.A;
  B = Refs.B;
  for (unsigned D = A->getNumDimensions(); D >= 1; --D) {
    int64_t S = 0;
    // With a negative stride a larger index means a lower address. For stride -4, index 3 lies at
    // -12 and index 2 at -8, so index 3 sorts first.
    bool Reversed = A->hasConstDimensionStride(D, &S) && S < 0;
    const CanonExpr *IA = A->getDimensionIndex(D), *IB = B->getDimensionIndex(D);
    if (!CanonExprUtils::areEqual(IA, IB))
      return Reversed ? CanonExprUtils::compare(IB, IA) : CanonExprUtils::compare(IA, IB);
    if (int C = compareOffsets(A, B, D))
      return Reversed ? C > 0 : C < 0;
  }
  Type *TA = A->getDestType(), *TB = B->getDestType();
  if (TA != TB && TA && TB)
    return CanonExprUtils::compare(TA, TB) < 0;
  return false;
}

bool DDRefUtils::compareMemRef(const RegDDRef *A, const RegDDRef *B, bool IsLvalA,
                               bool IsLvalB) {
  // The address order only answers "less than", so it is asked both ways. If neither holds, the
  // two tie and a write is placed before a read.
  if (compareMemRefAddress(A, B))
    return true;
  if (compareMemRefAddress(B, A))
    return false;
  return IsLvalA && !IsLvalB;
}

// Computes the distance in bytes when Level is 0, and otherwise in iterations of the loop at that
// level. It fails when base or shape differ, when a part of the distance is not constant, or when
// the byte arithmetic overflows. Distance is written only on success and may be null if the caller
// just wants to know whether one exists.
bool DDRefUtils::getConstDistanceImpl(const RegDDRef *A, const RegDDRef *B, unsigned Level,
                                      int64_t Step, int64_t *Distance, bool Relaxed) {
  if (!A->isMemRef() || !B->isMemRef())
    return false;
  ComparableRefs Refs(A, B);
  A = Refs.A;
  B = Refs.B;
  if (!haveEqualBaseAndShape(A, B, Relaxed))
    return false;
  int64_t Total = 0;
  bool HaveIterationDistance = false;
  const DataLayout &DL = A->getDDRefUtils().getDataLayout();
  for (unsigned D = A->getNumDimensions(); D >= 1; --D) {
    // Field offsets may differ only in dimension 1 of a byte distance, where their difference is
    // added to the total. Elsewhere they must agree.
    if ((Level != 0 || D != 1) && compareOffsets(A, B, D) != 0)
      return false;
    const CanonExpr *IA = A->getDimensionIndex(D), *IB = B->getDimensionIndex(D);
    if (Level == 0) {
      if (D == 1) {
        Type *ElemTy = A->getDimensionElementType(1);
        // The field part is the offset in A minus the offset in B. With fields at bytes 4 and 0,
        // an index distance of 2 and a stride of 8, the total is 4 + 16 = 20.
        int64_t OA = getOffsetDistance(ElemTy, DL, A->getTrailingStructOffsets(1));
        int64_t OB = getOffsetDistance(ElemTy, DL, B->getTrailingStructOffsets(1));
        if (__builtin_sub_overflow(OA, OB, &OA) || __builtin_add_overflow(Total, OA, &Total))
          return false;
      }
      int64_t Dist = 0, Stride = 0;
      if (!CanonExprUtils::getConstDistance(IA, IB, &Dist, Relaxed))
        return false;
      // Equal indexes add nothing whatever the stride is, so a variable stride is accepted in this
      // case.
      if (Dist == 0)
        continue;
      int64_t Bytes;
      if (!A->hasConstDimensionStride(D, &Stride) || __builtin_mul_overflow(Stride, Dist, &Bytes) ||
          __builtin_add_overflow(Total, Bytes, &Total))
        return false;
      continue;
    }
    // A dimension that does not use this loop's induction variable says nothing about iterations,
    // so its indexes simply have to be equal. If no dimension uses it, the distance is 0.
    if (!IA->hasIV(Level)) {
      if (!CanonExprUtils::areEqual(IA, IB, Relaxed))
        return false;
      continue;
    }
    int64_t Dist = 0;
    if (!CanonExprUtils::getConstIterationDistance(IA, IB, Level, Step, &Dist, Relaxed))
      return false;
    // One iteration count has to explain all dimensions. With step 1, [i+1][i+1] against [i][i]
    // gives 1 twice and succeeds, while [i+1][i+2] gives 2 and 1 and fails. The flag separates a
    // distance of 0 already found from the initial value of Total.
    if (HaveIterationDistance && Dist != Total)
      return false;
    Total = Dist;
    HaveIterationDistance = true;
  }
  if (Distance)
    *Distance = Total;
  return true;
}

bool DDRefUtils::getConstByteDistance(const RegDDRef *A, const RegDDRef *B, int64_t *Distance,
                                      bool Relaxed) {
  // Level 0 selects bytes; the step is not used in that mode.
  return getConstDistanceImpl(A, B, 0, 1, Distance, Relaxed);
}

bool DDRefUtils::getConstIterationDistance(const RegDDRef *A, const RegDDRef *B, unsigned Level,
                                           int64_t Step, int64_t *Distance, bool Relaxed) {
  // Level 0 is refused because the shared implementation would take it as a request for bytes.
  return Level != 0 && getConstDistanceImpl(A, B, Level, Step, Distance, Relaxed);
}

bool DDRefUtils::canReplaceIVByCanonExpr(const RegDDRef *R, unsigned Level, const CanonExpr *CE,
                                         bool Relaxed) {
  // Only the index expressions are examined, not the base, the lower bounds or the strides.
  for (unsigned D = 1; D <= R->getNumDimensions(); ++D)
    if (!CanonExprUtils::canReplaceIVByCanonExpr(R->getDimensionIndex(D), Level, CE, Relaxed))
      return false;
  return true;
}

bool DDRefUtils::replaceIVByCanonExpr(RegDDRef *R, unsigned Level, const CanonExpr *CE,
                                      bool IsSExt, bool Relaxed) {
  // All or nothing: every index is checked before any is changed.
  if (!canReplaceIVByCanonExpr(R, Level, CE, Relaxed))
    return false;
  bool Ok = true;
  // The call stands on the right of &=, so every index is processed even after one reports
  // failure.
  for (unsigned D = 1; D <= R->getNumDimensions(); ++D)
    Ok &= CanonExprUtils::replaceIVByCanonExpr(R->getDimensionIndex(D), Level, CE, IsSExt,
                                               Relaxed);
  return Ok;
}

// Asks only whether each index distance is constant. Unlike the byte distance it does not need
// constant strides, and field offsets may differ in dimension 1. A reference always passes against
// itself, even when it is not a memory reference.
bool DDRefUtils::haveConstDimensionDistances(const RegDDRef *A, const RegDDRef *B,
                                             bool Relaxed) {
  if (A == B)
    return true;
  if (!A->isMemRef() || !B->isMemRef())
    return false;
  ComparableRefs Refs(A, B);
  A = Refs.A;
  B = Refs.B;
  if (!haveEqualBaseAndShape(A, B, Relaxed))
    return false;
  for (unsigned D = A->getNumDimensions(); D >= 1; --D) {
    if (D > 1 && compareOffsets(A, B, D) != 0)
      return false;
    if (!CanonExprUtils::getConstDistance(A->getDimensionIndex(D), B->getDimensionIndex(D),
                                          nullptr, Relaxed))
      return false;
  }
  return true;
}

// Compares the struct field paths of all dimensions; indexes and bases play no part.
bool DDRefUtils::haveEqualOffsets(const RegDDRef *A, const RegDDRef *B) {
  if (A->getNumDimensions() != B->getNumDimensions())
    return false;
  for (unsigned D = A->getNumDimensions(); D >= 1; --D)
    if (compareOffsets(A, B, D) != 0)
      return false;
  return true;
}

bool DDRefUtils::isMemRefAllDimsConstOnly(const RegDDRef *R) {
  if (!R->isMemRef() || R->isAddressOf())
    return false;
  for (unsigned D = 1; D < R->getNumDimensions(); ++D)
    if (!R->getDimensionStride(D)->isIntConstant() || !R->getDimensionIndex(D)->isIntConstant() ||
        !R->getDimensionLower(D)->isIntConstant())
      return false;
  return true;
}

// Other instructions can share a metadata list, so it is not edited: the result is the same node
// when nothing is dropped and a separate node otherwise.
static MDNode *filterNoAliasScopes(MDNode *List, const SmallPtrSetImpl<const MDNode *> &Scopes) {
  if (!List)
    return nullptr;
  SmallVector<Metadata *, 4> Kept;
  for (const MDOperand &Op : List->operands())
    if (!Scopes.count(dyn_cast_or_null<MDNode>(Op.get())))
      Kept.push_back(Op.get());
  if (Kept.size() == List->getNumOperands())
    return List;
  return MDNode::get(List->getContext(), Kept);
}

void DDRefUtils::removeNoAliasScopes(AAMDNodes &AA,
                                     const SmallPtrSetImpl<const MDNode *> &Scopes) {
  if (Scopes.empty())
    return;
  AA.Scope = filterNoAliasScopes(AA.Scope, Scopes);
  AA.NoAlias = filterNoAliasScopes(AA.NoAlias, Scopes);
}

// Replaces a load from constant data by a new, unattached reference to the loaded value, or
// returns null when that is not possible; R stays in place. There are two sources: the initializer
// of a constant global, and, for other bases, the known entries of an array held in a struct
// field, as supplied by Info.
RegDDRef *DDRefUtils::simplifyConstArray(const RegDDRef *R, const DTransImmutableInfo *Info) {
  if (!R->isMemRef() || R->isAddressOf() || !R->getHLDDNode() || R->isFake() ||
      R->getAccessType())
    return nullptr;
  // The location instruction is cached by the reference; asking for it
  // changes no observable part of R.
  bool Exact = false;
  auto *GEP = dyn_cast_or_null<GetElementPtrInst>(const_cast<RegDDRef *>(R)->getLocationPtr(Exact));
  if (!Exact || !GEP)
    return nullptr;
  const DataLayout &DL = getDataLayout();
  if (auto *GV = dyn_cast_or_null<GlobalVariable>(R->getBaseValue()); GV && GV->isConstant()) {
    // Without a definitive initializer the contents could be replaced at link time, so they must
    // not be folded.
    if (!GV->hasDefinitiveInitializer())
      return nullptr;
    // The first index is skipped here; if it is not constant, accumulating the offset below fails
    // instead.
    if (!all_of(drop_begin(GEP->indices()), [](const Use &U) { return isa<Constant>(U); }))
      return nullptr;
    // The offset must have exactly the pointer's index width, which accumulateConstantOffset
    // requires. Index 2 into an array of i32 gives byte offset 8, and the load is folded from
    // there.
    APInt Offset(DL.getIndexTypeSizeInBits(GEP->getType()), 0);
    if (!GEP->accumulateConstantOffset(DL, Offset))
      return nullptr;
    Constant *C = ConstantFoldLoadFromConst(GV->getInitializer(), R->getDestType(), Offset, DL);
    if (!C)
      return nullptr;
    if (auto *CE = dyn_cast<ConstantExpr>(C); CE && CE->getOpcode() == Instruction::GetElementPtr)
      return nullptr;
    if (!C->getType()->isPointerTy() || isa<ConstantPointerNull>(C))
      return createConstDDRef(C);
    // A loaded pointer is accepted only if it is the address of a function or of a constant
    // global. It becomes an address-of reference under symbase 2 at level 0.
    auto *GO = dyn_cast<GlobalObject>(C);
    auto *Target = dyn_cast_or_null<GlobalVariable>(GO);
    if (!GO || (!isa<Function>(GO) && !(Target && Target->isConstant())))
      return nullptr;
    unsigned Index = 0;
    getBlobUtils().createConstGlobalObjectBlob(GO, true, &Index);
    return createSelfAddressOfRef(GO->getValueType(), Index, 0, GenericRvalSymbase);
  }
  // The last operand is the array index only when the load reads a whole
  // element, not a field of one.
  if (!Info || GEP->getNumOperands() <= 3 || !R->getTrailingStructOffsets(1).empty())
    return nullptr;
  auto *Last = dyn_cast<Constant>(GEP->getOperand(GEP->getNumOperands() - 1));
  Constant *V = nullptr;
  // The entry is used only when its type is exactly the loaded type, so no conversion is needed.
  if (!Last || !hasConstantEntriesFromArray(R, Info, Last, &V) ||
      !isa_and_nonnull<ConstantInt>(V) || V->getType() != R->getDestType())
    return nullptr;
  return createConstDDRef(V);
}

// Expects an array inside a struct: dimension 1 runs over the array, dimension 2 over the structs,
// and the first field offset of dimension 2 names the field holding the array. With a null Value
// it reports only whether entries are known; otherwise Value is set when Index matches an entry
// and left alone if none does.
bool DDRefUtils::hasConstantEntriesFromArray(const RegDDRef *R, const DTransImmutableInfo *Info,
                                             Constant *Index, Constant **Value) {
  if (!Info || !R->isMemRef() || R->getNumDimensions() < 2 ||
      !isa_and_nonnull<ArrayType>(R->getDimensionType(1)))
    return false;
  auto *ST = dyn_cast_or_null<StructType>(R->getDimensionElementType(2));
  ArrayRef<unsigned> Offsets = R->getTrailingStructOffsets(2);
  if (!ST || Offsets.empty())
    return false;
  std::optional<ArrayRef<DTransImmutableInfo::ArrayEntry>> Entries =
      Info->getConstantEntriesFromArray(ST, Offsets.front());
  if (!Entries || Entries->empty())
    return false;
  if (!Value)
    return true;
  auto *CI = dyn_cast_or_null<ConstantInt>(Index);
  if (!CI || CI->getValue().getSignificantBits() > 64)
    return false;
  for (const DTransImmutableInfo::ArrayEntry &E : *Entries) {
    auto *EntryIndex = dyn_cast_or_null<ConstantInt>(E.first);
    // Indexes are compared by value because constants of different widths are distinct objects: an
    // i32 3 matches an i64 3.
    if (EntryIndex && EntryIndex->getSExtValue() == CI->getSExtValue()) {
      *Value = E.second;
      return true;
    }
  }
  return false;
}

bool DDRefUtils::delinearizeRefs(ArrayRef<const RegDDRef *> Refs, SmallVectorImpl<RegDDRef *> &Out,
                                 SmallVectorImpl<const SCEV *> *SizesOut, bool AllowSExt,
                                 bool AllowZExt) {
  // The work is done by the parser; when there is none the answer is false and the output lists
  // stay untouched.
  HIRParser *Parser = HIRF.getHIRParser();
  return Parser && Parser->delinearizeRefs(Refs, Out, SizesOut, AllowSExt, AllowZExt);
}
