//===- WRegionClause.h - Clause items and clause containers -----*- C++ -*-===//
//
// Every operand of a clause of a directive region becomes one clause item: a
// small heap object that records the operand, the modifiers written with it
// and, later, what parallel-region lowering creates for it. The items of one
// clause of one region live in a `Clause<T>` owned by the region node. Items
// never own the IR values, types, functions or HIR references they point to.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_WREGIONINFO_WREGIONCLAUSE_H
#define ZEMYX_VPO_WREGIONINFO_WREGIONCLAUSE_H

#include "Utils/Directives.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace llvm {

class Constant;
class Function;
class GlobalVariable;
class Type;
class Use;
class Value;
class formatted_raw_ostream;

namespace loopopt {
class RegDDRef;
} // namespace loopopt

namespace vpo {

// Enumerations of clause values. Their numbers are the keys of the name
// tables below.
enum WRNDefaultKind : unsigned {
  WRNDefaultAbsent = 0, WRNDefaultNone, WRNDefaultShared, WRNDefaultPrivate,
  WRNDefaultFirstprivate
};
enum WRNDefaultmapBehavior : unsigned {
  WRNDefaultmapAbsent = 0, WRNDefaultmapAlloc, WRNDefaultmapTo, WRNDefaultmapFrom,
  WRNDefaultmapToFrom, WRNDefaultmapFirstprivate, WRNDefaultmapNone,
  WRNDefaultmapDefault, WRNDefaultmapPresent
};
enum WRNDefaultmapCategory : unsigned {
  WRNDefaultmapAllVars = 0, WRNDefaultmapAggregate, WRNDefaultmapAllocatable,
  WRNDefaultmapPointer, WRNDefaultmapScalar, WRNDefaultmapCategorySize
};
enum WRNAtomicKind : unsigned { WRNAtomicUpdate = 0, WRNAtomicRead, WRNAtomicWrite, WRNAtomicCapture };
enum WRNCancelKind : unsigned {
  WRNCancelError = 0, WRNCancelParallel, WRNCancelLoop, WRNCancelSections, WRNCancelTaskgroup
};
enum WRNProcBindKind : unsigned {
  WRNProcBindAbsent = 0, WRNProcBindTrue, WRNProcBindPrimary, WRNProcBindClose, WRNProcBindSpread
};
enum WRNLoopBindKind : unsigned {
  WRNLoopBindAbsent = 0, WRNLoopBindTeams, WRNLoopBindParallel, WRNLoopBindThread
};
enum WRNLoopOrderKind : unsigned {
  WRNLoopOrderAbsent = 0, WRNLoopOrderUnconstrainedConcurrent, WRNLoopOrderReproducibleConcurrent
};
enum WRNDeviceTypeKind : unsigned {
  WRNDeviceTypeAbsent = 0, WRNDeviceTypeAny, WRNDeviceTypeHost, WRNDeviceTypeNohost
};
enum WRNScheduleKind : unsigned {
  WRNScheduleCrewloop = 18,
  WRNScheduleStatic = 33, WRNScheduleStaticEven = 34, WRNScheduleDynamic = 35,
  WRNScheduleGuided = 36, WRNScheduleRuntime = 37, WRNScheduleAuto = 38,
  WRNScheduleTrapezoidal = 39, WRNScheduleStaticGreedy = 40, WRNScheduleStaticBalanced = 41,
  WRNScheduleGuidedIterative = 42, WRNScheduleGuidedAnalytical = 43,
  WRNScheduleOrderedStatic = 65, WRNScheduleOrderedStaticEven = 66,
  WRNScheduleOrderedDynamic = 67, WRNScheduleOrderedGuided = 68, WRNScheduleOrderedRuntime = 69,
  WRNScheduleOrderedAuto = 70, WRNScheduleOrderedTrapezoidal = 71,
  WRNScheduleOrderedStaticGreedy = 72, WRNScheduleOrderedStaticBalanced = 73,
  WRNScheduleOrderedGuidedIterative = 74, WRNScheduleOrderedGuidedAnalytical = 75,
  WRNScheduleDistributeStatic = 91, WRNScheduleDistributeStaticEven = 92
};
enum WRNReductionKind : unsigned {
  WRNReductionError = 0, WRNReductionAdd, WRNReductionSub, WRNReductionMult,
  WRNReductionAnd, WRNReductionOr, WRNReductionBxor, WRNReductionBand, WRNReductionBor,
  WRNReductionEqv, WRNReductionNeqv, WRNReductionMax, WRNReductionMin, WRNReductionUdr
};

/// A constant table from an enumerated value to its printed name. Lookups
/// never insert: a value without a row prints as an empty name.
class WRNNameTable {
public:
  constexpr WRNNameTable(const std::pair<unsigned, StringLiteral> *Rows, size_t Size)
      : Rows(Rows), Size(Size) {}
  /// The name of `Key`; empty when it has no row.
  StringRef lookup(unsigned Key) const;
  size_t size() const { return Size; }

private:
  const std::pair<unsigned, StringLiteral> *Rows;
  size_t Size;
};

extern const WRNNameTable WRNDefaultName;
extern const WRNNameTable WRNDefaultmapBehaviorName;
extern const WRNNameTable WRNDefaultmapCategoryName;
extern const WRNNameTable WRNAtomicName;
extern const WRNNameTable WRNCancelName;
extern const WRNNameTable WRNProcBindName;
extern const WRNNameTable WRNLoopBindName;
extern const WRNNameTable WRNLoopOrderName;
extern const WRNNameTable WRNDeviceTypeName;
extern const WRNNameTable WRNScheduleName;

/// The defaultmap behaviour a "QUAL.OMP.DEFAULTMAP.*" clause id stands for;
/// `WRNDefaultmapAbsent` for any other id.
WRNDefaultmapBehavior WRNDefaultmapBehaviorFromClauseID(int ClauseId);

/// "vpo-paropt-parse-full-opnd-source-info".
bool parseFullOperandSourceInfo();

/// Writes `V` in operand form, or "null" for a null value.
void printOperandOrNull(const Value *V, formatted_raw_ostream &OS, bool PrintType);
/// "UNSPECIFIED" for null, else the function in operand form.
void printFnPtr(const Function *F, formatted_raw_ostream &OS, bool PrintType);

/// The source name, file, line and column a front end gives a NAMED operand
/// through a string global.
class OpndSrcInfoTy {
public:
  /// Reads the fields from the data initializer of `G` (the name only,
  /// unless "vpo-paropt-parse-full-opnd-source-info" is on). A global
  /// without a data initializer leaves every field empty.
  void extractInfoFromGlobalString(GlobalVariable *G);
  void print(formatted_raw_ostream &OS) const;

  GlobalVariable *getSourceGlobal() const { return SourceGlobal; }
  StringRef getName() const { return Name; }
  StringRef getFileName() const { return FileName; }
  StringRef getLine() const { return Line; }
  StringRef getColumn() const { return Column; }

private:
  GlobalVariable *SourceGlobal = nullptr;
  std::string Name;
  std::string FileName;
  std::string Line;
  std::string Column;
};

/// The dimensions and extent of an array-section operand.
class ArraySectionInfo {
public:
  struct Dim {
    Value *LowerBound;
    Value *Length;
    Value *Stride;
  };

  /// Reads (base, n, then n triples of lower bound, length, stride) from
  /// the `N` operands at `Args`. False, with nothing appended, when the
  /// count is not a constant or the triples do not fit in `N`.
  bool populateArraySectionDims(const Use *Args, unsigned N);
  /// A dimension's lower bound or length is present and not a constant.
  bool isArraySectionWithVariableLengthOrOffset() const;
  void print(formatted_raw_ostream &OS, bool PrintType) const;

  SmallVectorImpl<Dim> &getArraySectionDims() { return Dims; }
  const SmallVectorImpl<Dim> &getArraySectionDims() const { return Dims; }
  void addDimension(Value *LB, Value *Len, Value *Stride) { Dims.push_back({LB, Len, Stride}); }
  void setSize(Value *V) { Size = V; }
  Value *getSize() const { return Size; }
  void setOffset(Value *V) { Offset = V; }
  Value *getOffset() const { return Offset; }
  void setElementType(Type *T) { ElementType = T; }
  Type *getElementType() const { return ElementType; }
  void setBaseIsPointer(bool B) { BaseIsPointer = B; }
  bool getBaseIsPointer() const { return BaseIsPointer; }

private:
  SmallVector<Dim, 2> Dims;
  Value *Size = nullptr;
  Value *Offset = nullptr;
  Type *ElementType = nullptr;
  bool BaseIsPointer = false; // lowering-owned
};

/// Accessors of a plain field of a clause item.
#define WRN_ITEM_FIELD(TYPE, NAME, INIT)                                       \
private:                                                                       \
  TYPE NAME = INIT;                                                            \
                                                                               \
public:                                                                        \
  void set##NAME(TYPE V) { NAME = V; }                                         \
  TYPE get##NAME() const { return NAME; }

/// The root of the clause item classes.
class ItemBase {
public:
  enum ItemKind : unsigned {
    IK_Shared = 0, IK_Private, IK_Firstprivate, IK_Lastprivate, IK_Reduction, IK_Copyin,
    IK_Copyprivate, IK_Linear, IK_Uniform, IK_Map, IK_IsDevicePtr, IK_UseDevicePtr,
    IK_Inclusive, IK_Exclusive, IK_Subdevice, IK_Depend, IK_Detach, IK_DoacrossSource,
    IK_DoacrossSink, IK_Aligned, IK_Nontemporal, IK_Flush, IK_Permutation, IK_Sizes,
    IK_Livein = 25, IK_Allocate, IK_Data, IK_InteropAction, IK_Interop
  };

  ItemBase(ItemKind Kind, Value *Orig) : Kind(Kind), Orig(Orig) {}
  ItemBase(const ItemBase &) = delete;
  ItemBase &operator=(const ItemBase &) = delete;
  virtual ~ItemBase();

  ItemKind getKind() const { return Kind; }
  virtual Value *getOrig() const { return Orig; }
  void setOrig(Value *V) { Orig = V; }
  /// "(", the operand, ") ".
  virtual void print(formatted_raw_ostream &OS, bool PrintType = true) const;
  virtual void printIndented(formatted_raw_ostream &OS, unsigned Depth,
                             bool PrintType = true) const;
  virtual void dump() const {}

protected:
  ItemKind Kind;
  Value *Orig;
};

/// An item with modifiers, TYPED information, source information and the
/// fields parallel-region lowering fills.
class ItemTyped : public ItemBase {
public:
  ItemTyped(ItemKind Kind, Value *Orig);

  using ItemBase::getOrig;
  /// The operand in IR form (0) or HIR form (1).
  template <int IRKind> auto getOrig() const {
    if constexpr (IRKind == 0)
      return Orig;
    else
      return OrigHIR;
  }
  void setOrigHIR(loopopt::RegDDRef *R) { OrigHIR = R; }

  /// Reads the non-POD helper functions among the `N` operands at `Args`;
  /// returns how many it consumed, or -1 when fewer than it needs remain
  /// (its fields stay null then). Only the classes with such helpers
  /// override it.
  virtual int parseNonPodFunctionArgs(const Use *Args, unsigned N);
  virtual void printExtraIfTyped(formatted_raw_ostream &OS, bool PrintType) const {}
  virtual void setIsConditional(bool);
  virtual bool getIsConditional() const;

  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  /// The modifier words, each opening a parenthesis, around the operand.
  void printOrig(formatted_raw_ostream &OS, bool PrintType) const;
  void printIfTyped(formatted_raw_ostream &OS, bool PrintType) const;

  /// The source name when the operand is NAMED; empty otherwise.
  StringRef getName() const;
  OpndSrcInfoTy &getSourceInfo() { return SourceInfo; }
  const OpndSrcInfoTy &getSourceInfo() const { return SourceInfo; }

  WRN_ITEM_FIELD(bool, IsF90DopeVector, false)
  WRN_ITEM_FIELD(Value *, F90DVNumElements, nullptr)
  WRN_ITEM_FIELD(GlobalVariable *, F90DVNumElementsGlobal, nullptr)
  WRN_ITEM_FIELD(Value *, F90DVDataAllocationPoint, nullptr)
  WRN_ITEM_FIELD(Value *, F90DVFirstPrivateCopy, nullptr)
  WRN_ITEM_FIELD(bool, IsCptr, false)
  WRN_ITEM_FIELD(bool, IsF90NonPod, false)
  WRN_ITEM_FIELD(Value *, New, nullptr)
  WRN_ITEM_FIELD(Value *, OrigInThunk, nullptr)
  WRN_ITEM_FIELD(bool, IsByRef, false)
  WRN_ITEM_FIELD(bool, IsNonPod, false)
  WRN_ITEM_FIELD(bool, IsVarLen, false)
  WRN_ITEM_FIELD(bool, InTaskRecord, false)
  WRN_ITEM_FIELD(bool, IsPointerToPointer, false)
  WRN_ITEM_FIELD(Value *, TaskRecordSize, nullptr)
  WRN_ITEM_FIELD(Value *, NewInThunk, nullptr)
  WRN_ITEM_FIELD(int, PrivateRecordIndex, -1)
  WRN_ITEM_FIELD(int, SharedRecordIndex, -1)
  WRN_ITEM_FIELD(Value *, LoweringSlot0, nullptr)
  WRN_ITEM_FIELD(Value *, LoweringSlot1, nullptr)
  WRN_ITEM_FIELD(Value *, LoweringSlot2, nullptr)
  WRN_ITEM_FIELD(bool, IsTyped, false)
  WRN_ITEM_FIELD(bool, IsSubObject, false)
  WRN_ITEM_FIELD(Type *, TypedType, nullptr)
  WRN_ITEM_FIELD(Value *, NumElements, nullptr)
  WRN_ITEM_FIELD(Type *, PointeeType, nullptr)
  WRN_ITEM_FIELD(bool, HasSourceInfo, false)
private:
  OpndSrcInfoTy SourceInfo;
  WRN_ITEM_FIELD(bool, IsImplicit, false)
  WRN_ITEM_FIELD(bool, IsCompilerGenerated, false)
  WRN_ITEM_FIELD(bool, IsWILocal, false)

protected:
  loopopt::RegDDRef *OrigHIR = nullptr;
};

class AllocateItem;
class FirstprivateItem;
class LastprivateItem;
class MapItem;
class PrivateItem;
class UseDevicePtrItem;

/// The helper-function opener of a non-POD item: "NONPOD(" or "F90_NONPOD(".
StringRef nonPodOpener(const ItemTyped &I);

class SharedItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_SHARED;
  explicit SharedItem(Value *Orig) : ItemTyped(IK_Shared, Orig) {}
  ~SharedItem() override;
  WRN_ITEM_FIELD(bool, IsPassedDirectly, false)
};

class PrivateItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_PRIVATE;
  explicit PrivateItem(Value *Orig) : ItemTyped(IK_Private, Orig) {}
  int parseNonPodFunctionArgs(const Use *Args, unsigned N) override;
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  WRN_ITEM_FIELD(AllocateItem *, InAllocate, nullptr)
  WRN_ITEM_FIELD(MapItem *, InMap, nullptr)
  WRN_ITEM_FIELD(Function *, Constructor, nullptr)
  WRN_ITEM_FIELD(Function *, Destructor, nullptr)
};

class FirstprivateItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_FIRSTPRIVATE;
  explicit FirstprivateItem(Value *Orig) : ItemTyped(IK_Firstprivate, Orig) {}
  int parseNonPodFunctionArgs(const Use *Args, unsigned N) override;
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  WRN_ITEM_FIELD(LastprivateItem *, InLastprivate, nullptr)
  WRN_ITEM_FIELD(MapItem *, InMap, nullptr)
  WRN_ITEM_FIELD(AllocateItem *, InAllocate, nullptr)
  WRN_ITEM_FIELD(Function *, CopyConstructor, nullptr)
  WRN_ITEM_FIELD(Function *, Destructor, nullptr)
  WRN_ITEM_FIELD(Value *, LoweringSlot, nullptr)
};

class LastprivateItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_LASTPRIVATE;
  explicit LastprivateItem(Value *Orig) : ItemTyped(IK_Lastprivate, Orig) {}
  int parseNonPodFunctionArgs(const Use *Args, unsigned N) override;
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  void setIsConditional(bool B) override { IsConditional = B; }
  bool getIsConditional() const override { return IsConditional; }
  WRN_ITEM_FIELD(FirstprivateItem *, InFirstprivate, nullptr)
  WRN_ITEM_FIELD(AllocateItem *, InAllocate, nullptr)
  WRN_ITEM_FIELD(Function *, Constructor, nullptr)
  WRN_ITEM_FIELD(Function *, CopyAssign, nullptr)
  WRN_ITEM_FIELD(Function *, Destructor, nullptr)

private:
  bool IsConditional = false;
};

class ReductionItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_REDUCTION_ADD;
  explicit ReductionItem(Value *Orig, WRNReductionKind Kind = WRNReductionError)
      : ItemTyped(IK_Reduction, Orig), ReductionKind(Kind) {}
  static bool classof(const ItemBase *I) { return I->getKind() == IK_Reduction; }

  /// The kind of a reduction (125-137) or in_reduction (60-72) clause id;
  /// `WRNReductionError` for any other id.
  static WRNReductionKind getKindFromClauseId(int ClauseId);
  /// The reduction clause id of kinds 1-13; -1 for any other value.
  static int getClauseIdFromKind(WRNReductionKind Kind);

  bool getIsArraySection() const;
  bool getIsArraySectionWithVariableLengthOrOffset() const;
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  void printExtraIfTyped(formatted_raw_ostream &OS, bool PrintType) const override;
  ArraySectionInfo &getArraySectionInfo() { return ArrSecInfo; }
  const ArraySectionInfo &getArraySectionInfo() const { return ArrSecInfo; }

  WRN_ITEM_FIELD(WRNReductionKind, ReductionKind, WRNReductionError)
  WRN_ITEM_FIELD(bool, IsUnsigned, false)
  WRN_ITEM_FIELD(bool, IsComplex, false)
  WRN_ITEM_FIELD(bool, IsInReduction, false)
  WRN_ITEM_FIELD(bool, IsTask, false)
  WRN_ITEM_FIELD(bool, IsInscan, false)
  WRN_ITEM_FIELD(uint64_t, InscanIdx, 0)
  WRN_ITEM_FIELD(Function *, Combiner, nullptr)
  WRN_ITEM_FIELD(Function *, Initializer, nullptr)
  WRN_ITEM_FIELD(Function *, Constructor, nullptr)
  WRN_ITEM_FIELD(Function *, Destructor, nullptr)
private:
  ArraySectionInfo ArrSecInfo;
  WRN_ITEM_FIELD(AllocateItem *, InAllocate, nullptr)
  WRN_ITEM_FIELD(Value *, LoweringSlot, nullptr)
  WRN_ITEM_FIELD(Value *, ArraySectionOffset, nullptr)
  WRN_ITEM_FIELD(Value *, LoweringSlot2, nullptr)
};

class CopyinItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_COPYIN;
  explicit CopyinItem(Value *Orig) : ItemTyped(IK_Copyin, Orig) {}
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  WRN_ITEM_FIELD(Value *, LoweringSlot, nullptr)
};

class CopyprivateItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_COPYPRIVATE;
  explicit CopyprivateItem(Value *Orig) : ItemTyped(IK_Copyprivate, Orig) {}
  int parseNonPodFunctionArgs(const Use *Args, unsigned N) override;
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  WRN_ITEM_FIELD(Function *, CopyAssign, nullptr)
};

class LinearItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_LINEAR;
  explicit LinearItem(Value *Orig) : ItemTyped(IK_Linear, Orig) {}
  template <int IRKind> auto getStep() const {
    if constexpr (IRKind == 0)
      return Step;
    else
      return StepHIR;
  }
  Value *getStep() const { return Step; }
  void setStep(Value *V) { Step = V; }
  void setStepHIR(loopopt::RegDDRef *R) { StepHIR = R; }
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  WRN_ITEM_FIELD(bool, IsIV, false)

private:
  Value *Step = nullptr;
  loopopt::RegDDRef *StepHIR = nullptr;
};

class UniformItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_UNIFORM;
  explicit UniformItem(Value *Orig) : ItemTyped(IK_Uniform, Orig) {}
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
};

/// One link of a map chain.
struct MapAggrTy {
  MapAggrTy(Value *BasePtr, Value *SectionPtr, Value *Size, uint64_t MapType = 0,
            Constant *Name = nullptr, Constant *Mapper = nullptr, bool HasExplicitMapType = false,
            unsigned AggrNumber = 0)
      : BasePtr(BasePtr), SectionPtr(SectionPtr), Size(Size), MapType(MapType), Name(Name),
        Mapper(Mapper), AggrNumber(AggrNumber), HasExplicitMapType(HasExplicitMapType) {}

  Value *BasePtr;
  Value *SectionPtr;
  Value *Size;
  uint64_t MapType;
  Constant *Name;
  Constant *Mapper;
  unsigned AggrNumber;
  bool HasExplicitMapType;
};

class MapItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_MAP_TO;
  enum : unsigned {
    WRNMapTo = 1, WRNMapFrom = 2, WRNMapAlloc = 4, WRNMapRelease = 8, WRNMapDelete = 16,
    WRNMapUpdateTo = 32, WRNMapUpdateFrom = 64, WRNMapAlways = 128, WRNMapClose = 256,
    WRNMapPresent = 512
  };
  explicit MapItem(Value *Orig) : ItemTyped(IK_Map, Orig) {}
  /// A map item of one chain link; the item owns it.
  explicit MapItem(MapAggrTy *Aggr);
  ~MapItem() override;

  /// The map kind of a map clause id; 0 for any other id.
  static unsigned getMapKindFromClauseId(int ClauseId);

  SmallVectorImpl<MapAggrTy *> &getMapChain() { return MapChain; }
  const SmallVectorImpl<MapAggrTy *> &getMapChain() const { return MapChain; }
  ArraySectionInfo &getArraySectionInfo() { return ArrSecInfo; }
  const ArraySectionInfo &getArraySectionInfo() const { return ArrSecInfo; }
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;

  WRN_ITEM_FIELD(unsigned, MapKind, 0)
  WRN_ITEM_FIELD(bool, IsFunctionPointer, false)
  WRN_ITEM_FIELD(bool, IsCGroupMem, false)
  WRN_ITEM_FIELD(PrivateItem *, InPrivate, nullptr)
  WRN_ITEM_FIELD(FirstprivateItem *, InFirstprivate, nullptr)
  WRN_ITEM_FIELD(UseDevicePtrItem *, InUseDevicePtr, nullptr)
private:
  SmallVector<MapAggrTy *, 8> MapChain;
  ArraySectionInfo ArrSecInfo;
  WRN_ITEM_FIELD(Value *, LoweringSlot, nullptr)
};

class IsDevicePtrItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_IS_DEVICE_PTR;
  explicit IsDevicePtrItem(Value *Orig) : ItemTyped(IK_IsDevicePtr, Orig) {}
};

class UseDevicePtrItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_USE_DEVICE_PTR;
  explicit UseDevicePtrItem(Value *Orig) : ItemTyped(IK_UseDevicePtr, Orig) {}
  WRN_ITEM_FIELD(MapItem *, InMap, nullptr)
  WRN_ITEM_FIELD(bool, IsUseDeviceAddr, false)
};

/// The common base of the inclusive and exclusive items of a scan region.
class ItemScan : public ItemTyped {
public:
  ItemScan(ItemKind Kind, Value *Orig) : ItemTyped(Kind, Orig) {}
  static bool classof(const ItemBase *I) {
    return I->getKind() == IK_Inclusive || I->getKind() == IK_Exclusive;
  }
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  WRN_ITEM_FIELD(uint64_t, InscanIdx, 0)
};

class InclusiveItem : public ItemScan {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_INCLUSIVE;
  explicit InclusiveItem(Value *Orig) : ItemScan(IK_Inclusive, Orig) {}
};

class ExclusiveItem : public ItemScan {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_EXCLUSIVE;
  explicit ExclusiveItem(Value *Orig) : ItemScan(IK_Exclusive, Orig) {}
};

class SubdeviceItem : public ItemBase {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_SUBDEVICE;
  explicit SubdeviceItem(Value *Unused = nullptr) : ItemBase(IK_Subdevice, nullptr) {}
  void setValues(Value *V0, Value *V1, Value *V2, Value *V3) { Values = {V0, V1, V2, V3}; }
  Value *getValue(unsigned I) const { return I < 4 ? Values[I] : nullptr; }
  /// "SUBDEVICE(" and the four values as raw pointers.
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;

private:
  std::array<Value *, 4> Values{};
};

class DependItem : public ItemBase {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_DEPEND_IN;
  explicit DependItem(Value *Orig) : ItemBase(IK_Depend, Orig) {}
  bool getIsArraySection() const;
  ArraySectionInfo &getArraySectionInfo() { return ArrSecInfo; }
  const ArraySectionInfo &getArraySectionInfo() const { return ArrSecInfo; }
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  WRN_ITEM_FIELD(bool, IsByRef, false)
  WRN_ITEM_FIELD(bool, IsIn, true)
private:
  ArraySectionInfo ArrSecInfo;
  WRN_ITEM_FIELD(bool, IsTyped, false)
  WRN_ITEM_FIELD(Type *, TypedType, nullptr)
  WRN_ITEM_FIELD(Value *, NumElements, nullptr)
  WRN_ITEM_FIELD(Value *, ArraySectionOffset, nullptr)
};

class DetachItem : public ItemTyped {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_DETACH;
  explicit DetachItem(Value *Orig) : ItemTyped(IK_Detach, Orig) {}
};

/// The operand list of a doacross clause; `Orig` is null.
class ItemDoacross : public ItemBase {
public:
  ItemDoacross(ItemKind Kind, SmallVectorImpl<Value *> &&Values)
      : ItemBase(Kind, nullptr), Values(std::move(Values)) {}
  const SmallVectorImpl<Value *> &getValues() const { return Values; }
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;

private:
  SmallVector<Value *, 4> Values;
};

class DoacrossSourceItem : public ItemDoacross {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_DOACROSS_SOURCE;
  explicit DoacrossSourceItem(SmallVectorImpl<Value *> &&Values)
      : ItemDoacross(IK_DoacrossSource, std::move(Values)) {}
};

class DoacrossSinkItem : public ItemDoacross {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_DOACROSS_SINK;
  explicit DoacrossSinkItem(SmallVectorImpl<Value *> &&Values)
      : ItemDoacross(IK_DoacrossSink, std::move(Values)) {}
};

class AlignedItem : public ItemBase {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_ALIGNED;
  explicit AlignedItem(Value *Orig) : ItemBase(IK_Aligned, Orig) {}
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  WRN_ITEM_FIELD(unsigned, Alignment, 0)
  WRN_ITEM_FIELD(bool, IsPointerToPointer, false)
};

class NontemporalItem : public ItemBase {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_NONTEMPORAL;
  explicit NontemporalItem(Value *Orig) : ItemBase(IK_Nontemporal, Orig) {}
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  WRN_ITEM_FIELD(bool, IsF90DopeVector, false)
  WRN_ITEM_FIELD(bool, IsPointerToPointer, false)
};

class FlushItem : public ItemBase {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_FLUSH;
  explicit FlushItem(Value *Orig) : ItemBase(IK_Flush, Orig) {}
};

class PermutationItem : public ItemBase {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_PERMUTATION;
  explicit PermutationItem(Value *Orig) : ItemBase(IK_Permutation, Orig) {}
  void setValue(int V) { PermValue = V; }
  int getValue() const { return PermValue; }

private:
  int PermValue = 0;
};

class SizesItem : public ItemBase {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_SIZES;
  explicit SizesItem(Value *Orig) : ItemBase(IK_Sizes, Orig) {}
};

class LiveinItem : public ItemBase {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_LIVEIN;
  explicit LiveinItem(Value *Orig) : ItemBase(IK_Livein, Orig) {}
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  WRN_ITEM_FIELD(bool, IsSubObject, false)
};

class AllocateItem : public ItemBase {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_ALLOCATE;
  explicit AllocateItem(Value *Orig) : ItemBase(IK_Allocate, Orig) {}
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  WRN_ITEM_FIELD(uint64_t, Alignment, 0)
  WRN_ITEM_FIELD(Value *, Allocator, nullptr)
};

class DataItem : public ItemBase {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_DATA;
  explicit DataItem(Value *Orig) : ItemBase(IK_Data, Orig) {}
  void print(formatted_raw_ostream &OS, bool PrintType = true) const override;
  WRN_ITEM_FIELD(Type *, ElementType, nullptr)
  WRN_ITEM_FIELD(Value *, NumElements, nullptr)
  WRN_ITEM_FIELD(unsigned, Hint, 0)
  WRN_ITEM_FIELD(bool, IsTyped, false)
};

class InteropActionItem : public ItemBase {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_INIT;
  enum : unsigned { ActionUnset = 0, ActionDestroy = 1, ActionUse = 2, ActionInit = 3 };
  enum : unsigned {
    FlagTarget = 1, FlagTargetSync = 2, FlagPreferList = 4, FlagPreferOpenCL = 8,
    FlagPreferSYCL = 16, FlagPreferVantir = 32
  };
  /// Foreign run-time ids of the prefer list.
  enum : unsigned { RuntimeOpenCL = 3, RuntimeSYCL = 4, RuntimeVantir = 6 };

  explicit InteropActionItem(Value *Orig) : ItemBase(IK_InteropAction, Orig) {}
  /// Appends the `N` constant run-time ids at `Args`; anything but 3
  /// (OpenCL) and 4 (SYCL) stands for 6 (VANTIR).
  void populatePreferList(const Use *Args, unsigned N);
  const SmallVectorImpl<unsigned> &getPreferList() const { return PreferList; }
  /// One line: the action's "clause (size=1): ", the item and the flags.
  void printIndented(formatted_raw_ostream &OS, unsigned Depth,
                     bool PrintType = true) const override;
  WRN_ITEM_FIELD(unsigned, ActionKind, ActionUnset)
  WRN_ITEM_FIELD(unsigned, Flags, 0)
private:
  SmallVector<unsigned, 4> PreferList;
};

class InteropItem : public ItemBase {
public:
  static constexpr int DefaultClauseId = QUAL_OMP_INTEROP;
  explicit InteropItem(Value *Orig) : ItemBase(IK_Interop, Orig) {}
};

#undef WRN_ITEM_FIELD

/// The schedule or dist_schedule clause of a loop region.
class ScheduleClause {
public:
  /// Prints nothing when not verbose and there is no chunk expression.
  void print(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const;

  void setKind(WRNScheduleKind K) { Kind = K; }
  WRNScheduleKind getKind() const { return Kind; }
  void setChunkExpr(Value *V) { ChunkExpr = V; }
  Value *getChunkExpr() const { return ChunkExpr; }
  /// The chunk's constant value, -1 when it is no constant, 0 for none.
  void setChunk(int C) { Chunk = C; }
  int getChunk() const { return Chunk; }
  void setIsSchedMonotonic(bool B) { IsSchedMonotonic = B; }
  bool getIsSchedMonotonic() const { return IsSchedMonotonic; }
  void setIsSchedNonmonotonic(bool B) { IsSchedNonmonotonic = B; }
  bool getIsSchedNonmonotonic() const { return IsSchedNonmonotonic; }
  void setIsSchedSimd(bool B) { IsSchedSimd = B; }
  bool getIsSchedSimd() const { return IsSchedSimd; }

private:
  WRNScheduleKind Kind = WRNScheduleStaticEven;
  Value *ChunkExpr = nullptr;
  int Chunk = 0;
  bool IsSchedMonotonic = false;
  bool IsSchedNonmonotonic = false;
  bool IsSchedSimd = false;
};

/// The items of one clause of one region, in operand order; it owns them.
template <typename ItemTy> class Clause {
public:
  using ItemType = ItemTy;

  Clause() = default;
  Clause(const Clause &) = delete;
  Clause &operator=(const Clause &) = delete;
  ~Clause() {
    for (ItemTy *I : Items)
      delete I;
  }

  /// Appends an item of `V` with every other field at its construction
  /// value.
  void add(Value *V) { Items.push_back(new ItemTy(V)); }
  /// Appends an item the caller made; the container owns it from now on.
  void add(ItemTy *I) { Items.push_back(I); }

  int getClauseID() const { return ClauseId; }
  void setClauseID(int Id) { ClauseId = Id; }
  bool empty() const { return Items.empty(); }
  size_t size() const { return Items.size(); }
  ItemTy *back() const { return Items.back(); }
  ItemTy *operator[](size_t I) const { return Items[I]; }
  ArrayRef<ItemTy *> items() const { return Items; }
  auto begin() const { return Items.begin(); }
  auto end() const { return Items.end(); }

  /// The container as the region printer writes it; true when it wrote
  /// anything.
  bool print(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const;

private:
  SmallVector<ItemTy *, 2> Items;
  int ClauseId = ItemTy::DefaultClauseId;
};

/// The shared part of `Clause<T>::print`: the family name and the size, or
/// ": UNSPECIFIED".
bool printClauseHeader(formatted_raw_ostream &OS, int ClauseId, size_t Size, unsigned Depth,
                       unsigned Verbosity);
void printClauseEnd(formatted_raw_ostream &OS);

template <typename ItemTy>
bool Clause<ItemTy>::print(formatted_raw_ostream &OS, unsigned Depth, unsigned Verbosity) const {
  if (Verbosity == 0 && Items.empty())
    return false;
  if (ClauseId == QUAL_OMP_INIT) {
    for (const ItemTy *I : Items)
      I->printIndented(OS, Depth, true);
    return true;
  }
  if (!printClauseHeader(OS, ClauseId, Items.size(), Depth, Verbosity))
    return true;
  for (const ItemTy *I : Items)
    I->print(OS, true);
  printClauseEnd(OS);
  return true;
}

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_WREGIONINFO_WREGIONCLAUSE_H
