//===- DTransSafetyData.h - Safety conditions and field facts ---*- C++ -*-===//
//
// The records of the data-layout safety analysis: a 64-bit set of safety
// conditions per type, the facts known about every structure field, and the
// allocation, deallocation and memory-intrinsic calls that touch the types.
// A layout transform may rewrite a type only when the type carries none of
// the conditions that rule the transform out.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_DTRANS_DTRANSSAFETYDATA_H
#define ZEMYX_DTRANS_DTRANSSAFETYDATA_H

#include "DTransAllocation.h"
#include "DTransTypes.h"
#include "MemfuncRegion.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/PointerIntPair.h"
#include "llvm/ADT/PointerUnion.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/Allocator.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

namespace llvm {

class Constant;
class Function;
class Instruction;
class Type;

namespace dtrans {

/// Names either an LLVM type or a DTrans type; the records store DTrans
/// types.
class AbstractType {
public:
  AbstractType() = default;
  AbstractType(dtransOP::DTransType *Ty) : Ty(Ty) {}
  AbstractType(Type *Ty) : Ty(Ty) {}

  bool isDTransType() const { return isa<dtransOP::DTransType *>(Ty); }
  dtransOP::DTransType *getDTransType() const { return dyn_cast<dtransOP::DTransType *>(Ty); }
  /// The LLVM type, asked of the DTrans type when one is named; null when
  /// nothing is.
  Type *getLLVMType() const;
  explicit operator bool() const { return !Ty.isNull(); }
  bool operator==(const AbstractType &O) const { return Ty == O.Ty; }

private:
  PointerUnion<Type *, dtransOP::DTransType *> Ty;
};

using SafetyData = uint64_t;

// The safety conditions, one bit each.
constexpr SafetyData NoIssues = 0;
constexpr SafetyData BadCasting = 1ULL << 0;
constexpr SafetyData AllocSizeMismatch = 1ULL << 1;
constexpr SafetyData UnsafePointerArithmetic = 1ULL << 2;
constexpr SafetyData AmbiguousGEPBase = 1ULL << 3;
constexpr SafetyData VolatileAccess = 1ULL << 4;
constexpr SafetyData MismatchedElementAccess = 1ULL << 5;
constexpr SafetyData WholeStructureAccess = 1ULL << 6;
constexpr SafetyData UnsafePointerStore = 1ULL << 7;
constexpr SafetyData FieldAddressStored = 1ULL << 8;
constexpr SafetyData GlobalPointer = 1ULL << 9;
constexpr SafetyData GlobalInstance = 1ULL << 10;
constexpr SafetyData HasInitializerList = 1ULL << 11;
constexpr SafetyData AmbiguousPointerMerge = 1ULL << 12;
constexpr SafetyData BadMemFuncSize = 1ULL << 13;
constexpr SafetyData MemFuncPartialWrite = 1ULL << 14;
constexpr SafetyData BadMemFuncManipulation = 1ULL << 15;
constexpr SafetyData MultipleElementPointees = 1ULL << 16;
constexpr SafetyData GenericPointerEscape = 1ULL << 17;
constexpr SafetyData NoFields = 1ULL << 18;
constexpr SafetyData NestedInStruct = 1ULL << 19;
constexpr SafetyData ContainsNestedStruct = 1ULL << 20;
constexpr SafetyData LibraryFunctionUse = 1ULL << 21;
constexpr SafetyData LocalPointer = 1ULL << 22;
constexpr SafetyData LocalInstance = 1ULL << 23;
constexpr SafetyData MismatchedArgument = 1ULL << 24;
constexpr SafetyData GlobalArrayOfType = 1ULL << 25;
constexpr SafetyData HasVTablePointer = 1ULL << 26;
constexpr SafetyData HasFunctionPointer = 1ULL << 27;
constexpr SafetyData CppNewDeleteOrInvoke = 1ULL << 28;
constexpr SafetyData ZeroSizedArrayAtEnd = 1ULL << 29;
constexpr SafetyData BadCastingPending = 1ULL << 30;
constexpr SafetyData BadCastingConditional = 1ULL << 31;
constexpr SafetyData UnsafePointerStorePending = 1ULL << 32;
constexpr SafetyData UnsafePointerStoreConditional = 1ULL << 33;
constexpr SafetyData MismatchedElementAccessPending = 1ULL << 34;
constexpr SafetyData MismatchedElementAccessConditional = 1ULL << 35;
constexpr SafetyData Reserved36 = 1ULL << 36;
constexpr SafetyData BadCastingRelatedTypes = 1ULL << 37;
constexpr SafetyData UnsafePointerArithmeticRelatedTypes = 1ULL << 38;
constexpr SafetyData MismatchedElementAccessRelatedTypes = 1ULL << 39;
constexpr SafetyData UnsafePointerStoreRelatedTypes = 1ULL << 40;
constexpr SafetyData Reserved41 = 1ULL << 41;
constexpr SafetyData AllocSizeNotMultiple = 1ULL << 42;
constexpr SafetyData FieldAddressPassed = 1ULL << 43;
constexpr SafetyData FieldAddressReturned = 1ULL << 44;
constexpr SafetyData PaddedStructOfPair = 1ULL << 45;
constexpr SafetyData BaseStructOfPair = 1ULL << 46;
constexpr SafetyData BadMemFuncManipulationRelatedTypes = 1ULL << 47;
constexpr SafetyData AmbiguousPointerMergeRelatedTypes = 1ULL << 48;
constexpr SafetyData MultiStructMemFunc = 1ULL << 49;
constexpr SafetyData UnhandledUse = 1ULL << 63;

/// The name of one condition bit ("Bit<N>" for the unused bits).
const char *getSafetyConditionName(unsigned Bit);

/// The class predicates of one condition; C must be a single bit. The
/// field-address and pair conditions follow the out-of-bounds language rule.
bool isCascadingSafetyCondition(SafetyData C);
bool isPointerCarriedSafetyCondition(SafetyData C);
bool isRelatedTypeSafetyCondition(SafetyData C);

/// Transform identifiers. The two the analysis uses itself have names; the
/// others belong to layout transforms this compiler does not run.
enum Transform : uint32_t {
  FieldValueTransform = 0x1,
  FieldAllocFunctionTransform = 0x2,
  LayoutTransform3 = 0x4,
  LayoutTransform4 = 0x8,
  LayoutTransform5 = 0x10,
  LayoutTransform6 = 0x20,
  LayoutTransform7 = 0x40,
  LayoutTransform8 = 0x80,
  LayoutTransform9 = 0x100,
  LayoutTransform10 = 0x200,
  LayoutTransform11 = 0x400,
  LayoutTransform12 = 0x800,
  LayoutTransform13 = 0x1000,
  LayoutTransform14 = 0x2000,
  LayoutTransform15 = 0x4000,
  LayoutTransform16 = 0x8000,
};

/// The conditions that rule transform T out; 0 for anything but one of the
/// sixteen identifiers.
SafetyData getConditionsForTransform(uint32_t T, bool OutOfBoundsOK);

/// Which variant of a mismatch family a rule sets.
enum class SafetyDataKind : uint32_t { Base = 0, Pending = 1, None = 2, RelatedTypes = 3 };

/// A small set that keeps the order of first insertion.
using ConstantSet = SmallSetVector<Constant *, 2>;

class FieldInfo {
public:
  enum ValueSetState : uint32_t { Complete = 0, Incomplete = 1 };
  enum AllocFuncState : uint32_t { AFTop = 0, AFSingle = 1, AFBottom = 2 };
  enum PaddingState : uint32_t { PaddingCandidate = 0, PaddingUnusable = 1, NotPadding = 2 };

  explicit FieldInfo(dtransOP::DTransType *Ty);

  AbstractType getType() const { return Ty; }
  dtransOP::DTransType *getDTransType() const { return Ty.getDTransType(); }

  bool isRead() const { return Read; }
  bool isWritten() const { return Written; }
  void setRead(const Instruction &I);
  /// F reads the field through a copy; the read flag stays as it is.
  void addReader(Function *F) {
    if (F)
      Readers.insert(F);
  }
  void setWritten(const Instruction &I);
  bool isValueUnused() const { return ValueUnused; }
  void setValueUsed() { ValueUnused = false; }
  bool hasComplexUse() const { return ComplexUse; }
  void setComplexUse() { ComplexUse = true; }
  bool isAddressTaken() const { return AddressTaken; }
  void setAddressTaken() { AddressTaken = true; }
  bool isMismatchedAccess() const { return MismatchedAccess; }
  void setMismatchedAccess() { MismatchedAccess = true; }
  bool isNestedElementAccess() const { return NestedElementAccess; }
  void setNestedElementAccess() { NestedElementAccess = true; }

  bool isValueSetComplete() const { return ValueState == Complete; }
  void setValueSetIncomplete() { ValueState = Incomplete; }
  const ConstantSet &values() const { return Values; }
  /// Null changes nothing.
  void processNewSingleValue(Constant *C);
  uint32_t getIAValueState() const { return IAValueState; }
  const ConstantSet &indirectArrayValues() const { return IAValues; }
  void processNewSingleIAValue(Constant *C);

  AllocFuncState getAllocFuncState() const { return AllocState; }
  Function *getSingleAllocFunction() const { return AllocFunction; }

  const SmallPtrSetImpl<Function *> &readers() const { return Readers; }
  const SmallPtrSetImpl<Function *> &writers() const { return Writers; }
  uint32_t getModRefState() const { return ModRefState; }
  void setModRefState(uint32_t S) { ModRefState = S; }
  uint64_t getFrequency() const { return Frequency; }
  /// Saturates at the largest value.
  void addFrequency(uint64_t N) {
    const uint64_t Max = std::numeric_limits<uint64_t>::max();
    Frequency = N > Max - Frequency ? Max : Frequency + N;
  }
  PaddingState getPaddingState() const { return Padding; }
  void setPaddingState(PaddingState S) { Padding = S; }

  using ArrayEntryMap = MapVector<Constant *, Constant *>;
  const ArrayEntryMap &arrayConstantEntries() const { return ArrayEntries; }
  bool mayBeArrayWithConstantEntries() const { return MayBeArrayWithConstEntries; }
  /// Records Value at Index; a conflicting value or non-constant becomes
  /// null; an index out of range, negative or not constant gives up for
  /// good.
  void addNewArrayConstantEntry(Constant *Index, Constant *Value);
  /// The entries are tracked and at least one holds a value.
  bool isFieldAnArrayWithConstEntries() const;
  /// Stops tracking the entries for good.
  void disableArrayConstantEntries();

private:
  friend class StructInfo;

  AbstractType Ty;
  bool Read = false;
  bool Written = false;
  bool ValueUnused = true;
  bool ComplexUse = false;
  bool AddressTaken = false;
  bool MismatchedAccess = false;
  bool NestedElementAccess = false;
  uint32_t ValueState = Complete;
  ConstantSet Values;
  uint32_t IAValueState = Incomplete;
  ConstantSet IAValues;
  AllocFuncState AllocState = AFTop;
  Function *AllocFunction = nullptr;
  SmallPtrSet<Function *, 2> Readers;
  SmallPtrSet<Function *, 2> Writers;
  // The functions added to Readers and Writers last: a field is mostly
  // read or written again in the function that read or wrote it a moment
  // ago, and the set holds that one already. Nothing removes a function.
  Function *LastReader = nullptr;
  Function *LastWriter = nullptr;
  uint32_t ModRefState = 0;
  uint64_t Frequency = 0;
  PaddingState Padding = NotPadding;
  ArrayEntryMap ArrayEntries;
  bool MayBeArrayWithConstEntries = false;
};

class TypeInfo {
public:
  enum TypeInfoKind : uint32_t { NonAggregateInfo = 0, PointerInfo = 1, StructInfo = 2, ArrayInfo = 3 };

  TypeInfo(dtransOP::DTransType *Ty, TypeInfoKind Kind) : Ty(Ty), Kind(Kind) {}
  virtual ~TypeInfo() = default;

  AbstractType getType() const { return Ty; }
  dtransOP::DTransType *getDTransType() const { return Ty.getDTransType(); }
  TypeInfoKind getKind() const { return Kind; }
  SafetyData getSafetyData() const { return SD; }
  void setSafetyData(SafetyData Mask) { SD |= Mask; }
  bool testSafetyData(SafetyData Mask) const { return (SD & Mask) != 0; }
  /// Only the bad-casting and related-type post-processing clear bits.
  void resetSafetyData(SafetyData Mask) { SD &= ~Mask; }

  /// Whether another known type may be this one under C's compatibility
  /// rules; computed once per run.
  enum CRuleTypeKind : uint8_t { CRT_Unknown = 0, CRT_No = 1, CRT_Yes = 2 };
  CRuleTypeKind getCRuleTypeKind() const { return CRule; }
  void setCRuleTypeKind(CRuleTypeKind K) { CRule = K; }

private:
  AbstractType Ty;
  SafetyData SD = 0;
  CRuleTypeKind CRule = CRT_Unknown;
  TypeInfoKind Kind;
};

class ArrayInfo : public TypeInfo {
public:
  ArrayInfo(dtransOP::DTransType *Ty, TypeInfo *Element, uint64_t N)
      : TypeInfo(Ty, TypeInfo::ArrayInfo), Element(Element), NumElements(N) {}
  TypeInfo *getElementInfo() const { return Element; }
  uint64_t getNumElements() const { return NumElements; }
  static bool classof(const TypeInfo *I) { return I->getKind() == TypeInfo::ArrayInfo; }

private:
  TypeInfo *Element;
  uint64_t NumElements;
};

class StructInfo : public TypeInfo {
public:
  enum ABIPaddingRole : uint32_t { RoleNone = 0, RoleBase = 1, RolePadded = 2, RoleInvalid = 3 };

  /// One field info per field of Ty.
  explicit StructInfo(dtransOP::DTransType *Ty);

  unsigned getNumFields() const { return Fields.size(); }
  FieldInfo &getField(unsigned I) { return Fields[I]; }
  const FieldInfo &getField(unsigned I) const { return Fields[I]; }
  MutableArrayRef<FieldInfo> fields() { return Fields; }
  ArrayRef<FieldInfo> fields() const { return Fields; }

  uint64_t getTotalFrequency() const { return TotalFrequency; }
  void setTotalFrequency(uint64_t F) { TotalFrequency = F; }

  StructInfo *getRelatedType() const { return Related; }
  void setRelatedType(StructInfo *S) { Related = S; }
  /// Breaks the pair on both sides.
  void unsetRelatedType();
  ABIPaddingRole getABIPaddingRole() const { return Role; }
  void setAsABIPaddingBaseStructure();
  void setAsABIPaddingPaddedStructure();
  bool hasPaddedField() const;

  void updateNewSingleAllocFunc(unsigned Field, Function *F);
  void updateSingleAllocFuncToBottom(unsigned Field);

  /// The structure whose methods are the only functions touching this one:
  /// unset, a structure, or bottom for good.
  StructType *getCallSubGraphRoot() const { return CallSubGraph.getPointer(); }
  bool isCallSubGraphBottom() const { return CallSubGraph.getInt() & CallSubGraphBottom; }
  void setCallSubGraphRoot(StructType *Root) {
    if (!isCallSubGraphBottom())
      CallSubGraph.setPointer(Root);
  }
  void setCallSubGraphBottom() {
    CallSubGraph.setPointer(nullptr);
    CallSubGraph.setInt(CallSubGraph.getInt() | CallSubGraphBottom);
  }

  static bool classof(const TypeInfo *I) { return I->getKind() == TypeInfo::StructInfo; }

private:
  SmallVector<FieldInfo, 16> Fields;
  uint64_t TotalFrequency = 0;
  StructInfo *Related = nullptr;
  ABIPaddingRole Role = RoleNone;
  static constexpr unsigned CallSubGraphBottom = 4;
  PointerIntPair<StructType *, 3, unsigned> CallSubGraph;
};

class CallInfo {
public:
  enum CallInfoKind : uint32_t { AllocCall = 0, FreeCall = 1, MemfuncCall = 2 };

  CallInfo(Instruction *I, CallInfoKind Kind, uint32_t KindValue)
      : I(I), Kind(Kind), KindValue(KindValue) {}
  virtual ~CallInfo() = default;

  Instruction *getInstruction() const { return I; }
  CallInfoKind getCallInfoKind() const { return Kind; }
  /// The AllocKind, FreeKind or memory-function kind.
  uint32_t getKindValue() const { return KindValue; }
  bool getAliasesToAggregateType() const { return AliasesToAggregate; }
  void setAliasesToAggregateType(bool B) { AliasesToAggregate = B; }
  bool getAnalyzed() const { return Analyzed; }
  void setAnalyzed(bool B) { Analyzed = B; }
  SmallVectorImpl<AbstractType> &elementTypes() { return ElementTypes; }
  const SmallVectorImpl<AbstractType> &elementTypes() const { return ElementTypes; }

private:
  Instruction *I;
  bool AliasesToAggregate = false;
  bool Analyzed = false;
  SmallVector<AbstractType, 2> ElementTypes;
  CallInfoKind Kind;
  uint32_t KindValue;
};

class MemfuncCallInfo : public CallInfo {
public:
  enum MemfuncKind : uint32_t { Memset = 0, Memcpy = 1, Memmove = 2 };

  MemfuncCallInfo(Instruction *I, MemfuncKind K, ArrayRef<MemfuncRegion> Regions)
      : CallInfo(I, MemfuncCall, K), Regions(Regions) {}
  const SmallVectorImpl<MemfuncRegion> &regions() const { return Regions; }

private:
  SmallVector<MemfuncRegion, 2> Regions;
};

class CallInfoManager {
public:
  CallInfo *createAllocCallInfo(Instruction *I, AllocKind K);
  CallInfo *createFreeCallInfo(Instruction *I, FreeKind K);
  MemfuncCallInfo *createMemfuncCallInfo(Instruction *I, MemfuncCallInfo::MemfuncKind K,
                                         const MemfuncRegion &Region);
  MemfuncCallInfo *createMemfuncCallInfo(Instruction *I, MemfuncCallInfo::MemfuncKind K,
                                         const MemfuncRegion &Dest, const MemfuncRegion &Src);
  /// The first record of I, or null.
  CallInfo *getCallInfo(const Instruction *I) const;
  void reset() {
    Infos.clear();
    CallRecords.DestroyAll();
    MemfuncRecords.DestroyAll();
  }
  /// Room for the records of about Calls calls without growing.
  void reserve(size_t Calls) { Infos.reserve(Calls); }
  /// The records of each call, in the order they were made. They live as
  /// long as the manager.
  const MapVector<const Instruction *, SmallVector<CallInfo *, 2>> &infos() const {
    return Infos;
  }

private:
  template <typename T> T *addCallInfo(Instruction *I, T *Info);

  MapVector<const Instruction *, SmallVector<CallInfo *, 2>> Infos;
  // A program has about one record per allocation: they are made in
  // blocks and go together.
  SpecificBumpPtrAllocator<CallInfo> CallRecords;
  SpecificBumpPtrAllocator<MemfuncCallInfo> MemfuncRecords;
};

} // namespace dtrans
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSSAFETYDATA_H
