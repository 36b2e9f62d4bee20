//===- DDRefUtils.h - Factory and comparisons of data references -*- C++ -*-===//
//
// The factory that owns every data reference of one function's HIR, and the
// operations between two references: equality, base-and-shape equality, the
// order of memory references and constant distances. It contains the
// expression factory, which contains the blob utilities; destroying it
// frees every reference, then every expression.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_DDREFUTILS_H
#define ZEMYX_LOOPOPT_DDREFUTILS_H

#include "BlobDDRef.h"
#include "CanonExprUtils.h"
#include "RegDDRef.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallPtrSet.h"

#include <optional>

namespace llvm {

struct AAMDNodes;
class Constant;
class DTransImmutableInfo;
class Function;
class MDNode;
class DataLayout;
class LLVMContext;
class Module;
class SCEV;
class TargetTransformInfo;

namespace loopopt {

class HIRFramework;
class HLLoop;

class DDRefUtils {
public:
  explicit DDRefUtils(HIRFramework &HIRF);
  DDRefUtils(const DDRefUtils &) = delete;
  DDRefUtils &operator=(const DDRefUtils &) = delete;
  ~DDRefUtils();

  CanonExprUtils &getCanonExprUtils() { return CEU; }
  BlobUtils &getBlobUtils() { return CEU.getBlobUtils(); }
  const DataLayout &getDataLayout() const;
  LLVMContext &getContext() const;
  Module &getModule() const;
  Function &getFunction() const;
  /// The framework's symbase counter + 1, stored back.
  unsigned getNewSymbase();
  /// Names the scratch instruction `I`, made to be dropped again, `Base` or
  /// `Base.N` with a number of our own. A clashing name would take its
  /// suffix from the function's one unique-name counter, which never goes
  /// back: every scratch value would then shift the suffixes of all later
  /// clashing names, and the same code would come out named differently
  /// when more addresses were asked for.
  void setScratchName(Instruction *I, StringRef Base);
  size_t getNumDDRefs() const { return Live.size(); }

  // Creation.
  RegDDRef *createRegDDRef(unsigned Symbase);
  RegDDRef *createScalarRegDDRef(unsigned Symbase, CanonExpr *CE);
  RegDDRef *createConstDDRef(Type *Ty, int64_t Val);
  RegDDRef *createConstDDRef(Value *V);
  RegDDRef *createNullDDRef(Type *Ty);
  RegDDRef *createUndefDDRef(Type *Ty);
  RegDDRef *createPoisonDDRef(Type *Ty);
  RegDDRef *createConstOneDDRef(Type *Ty);
  RegDDRef *createSelfBlobRef(Value *V);
  RegDDRef *createSelfBlobRef(unsigned BlobIndex, unsigned DefinedAtLevel);
  BlobDDRef *createBlobDDRef(unsigned BlobIndex, unsigned DefinedAtLevel);
  /// A symbase of 0 takes a new one.
  RegDDRef *createGEPRef(Type *ElemTy, unsigned BlobIndex, unsigned DefinedAtLevel,
                         unsigned Symbase, bool IsMemRef, bool InBounds);
  RegDDRef *createMemRef(Type *ElemTy, unsigned BlobIndex, unsigned DefinedAtLevel,
                         unsigned Symbase = 0, bool InBounds = true) {
    return createGEPRef(ElemTy, BlobIndex, DefinedAtLevel, Symbase, true, InBounds);
  }
  RegDDRef *createAddressOfRef(Type *ElemTy, unsigned BlobIndex, unsigned DefinedAtLevel,
                               unsigned Symbase = 0, bool InBounds = true) {
    return createGEPRef(ElemTy, BlobIndex, DefinedAtLevel, Symbase, false, InBounds);
  }
  RegDDRef *createSelfAddressOfRef(Type *ElemTy, unsigned BlobIndex, unsigned DefinedAtLevel,
                                   unsigned Symbase);
  void destroy(DDRef *Ref);

  // Comparison.
  static bool areEqual(const DDRef *A, const DDRef *B, bool Relaxed = false);
  static bool areEqualImpl(const RegDDRef *A, const RegDDRef *B, bool Relaxed,
                           bool IgnoreAddressOf, bool IgnoreAccessTy);
  static bool haveEqualBaseAndShape(const RegDDRef *A, const RegDDRef *B, bool Relaxed,
                                    unsigned MaxCollapsedLevels = 0, bool IgnoreBaseCE = false,
                                    bool IgnoreBasePtrElemType = false);
  /// Strict order of memory references; `IsLvalA`/`IsLvalB` stand in for
  /// the nodes' answers (a store sorts before a load).
  static bool compareMemRef(const RegDDRef *A, const RegDDRef *B, bool IsLvalA = false,
                            bool IsLvalB = false);
  static bool compareMemRefAddress(const RegDDRef *A, const RegDDRef *B);
  static int compareOffsets(const RegDDRef *A, const RegDDRef *B, unsigned Dim);
  static bool getConstByteDistance(const RegDDRef *A, const RegDDRef *B, int64_t *Distance,
                                   bool Relaxed = false);
  static bool getConstIterationDistance(const RegDDRef *A, const RegDDRef *B, unsigned Level,
                                        int64_t Step, int64_t *Distance, bool Relaxed = false);
  static bool haveConstDimensionDistances(const RegDDRef *A, const RegDDRef *B,
                                          bool Relaxed = false);
  static bool haveEqualOffsets(const RegDDRef *A, const RegDDRef *B);
  /// A memref without AddressOf whose dimensions below the highest have
  /// constant index, lower bound and stride.
  static bool isMemRefAllDimsConstOnly(const RegDDRef *R);
  /// Whether the members of `Group` that answer `Pred` as the first member
  /// does access consecutive elements that exactly fill the first member's
  /// constant byte stride at `Loop`'s level, within a vector register of
  /// `RegisterBits` (default: the target's fixed-width register size).
  /// `IgnoreWrap` and `AllowVarDim1Stride` go to the stride query.
  static bool isGroupAccessingContiguousMemory(ArrayRef<const RegDDRef *> Group,
                                               function_ref<bool(const RegDDRef *)> Pred,
                                               const HLLoop *Loop,
                                               const TargetTransformInfo *TTI, bool IgnoreWrap,
                                               std::optional<int64_t> RegisterBits,
                                               bool AllowVarDim1Stride);
  /// Drops `Scopes` from the scope and no-alias lists of `AA`.
  static void removeNoAliasScopes(AAMDNodes &AA, const SmallPtrSetImpl<const MDNode *> &Scopes);
  /// Splits dimension 1 of a group of references to one array into a
  /// common parametric shape (all or nothing); see the parser.
  bool delinearizeRefs(ArrayRef<const RegDDRef *> Refs, SmallVectorImpl<RegDDRef *> &Out,
                       SmallVectorImpl<const SCEV *> *SizesOut = nullptr, bool AllowSExt = false,
                       bool AllowZExt = false);
  static bool canReplaceIVByCanonExpr(const RegDDRef *R, unsigned Level, const CanonExpr *CE,
                                      bool Relaxed = false);
  static bool replaceIVByCanonExpr(RegDDRef *R, unsigned Level, const CanonExpr *CE,
                                   bool IsSExt = false, bool Relaxed = false);

  /// The value a load R reads from a constant array: a constant reference,
  /// the address of a constant global object, or null. `Info` (may be
  /// null) knows the constant entries of array fields of structures.
  RegDDRef *simplifyConstArray(const RegDDRef *R, const DTransImmutableInfo *Info);
  /// R indexes an array field of a structure whose constant entries `Info`
  /// knows. With `Value`, the entry at the integer constant `Index` is
  /// returned through it, and the answer is whether there is one.
  static bool hasConstantEntriesFromArray(const RegDDRef *R, const DTransImmutableInfo *Info,
                                          Constant *Index, Constant **Value);

  /// The type reached by following the field indices through contained types.
  static Type *getOffsetType(Type *Ty, ArrayRef<unsigned> Offsets);
  /// The byte offset of the field path (0 for an empty path).
  static int64_t getOffsetDistance(Type *Ty, const DataLayout &DL, ArrayRef<unsigned> Offsets);

private:
  friend class DDRef;
  static bool getConstDistanceImpl(const RegDDRef *A, const RegDDRef *B, unsigned Level,
                                   int64_t Step, int64_t *Distance, bool Relaxed);
  void registerDDRef(DDRef *Ref) { Live.insert(Ref); }

  HIRFramework &HIRF;
  DenseSet<DDRef *> Live;
  CanonExprUtils CEU;
  unsigned LastScratchName = 0;
};

} // namespace loopopt
} // namespace llvm

#endif
