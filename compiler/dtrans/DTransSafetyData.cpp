//===- DTransSafetyData.cpp - Safety conditions and field facts ----------===//

#include "DTransSafetyData.h"

#include "DTransCommon.h"
#include "DTransTypes.h"

#include "llvm/ADT/bit.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"

#include <cassert>
#include <limits>

using namespace llvm;
using namespace llvm::dtrans;

// The DTransType form is tried first and answers through its own LLVM type. Otherwise Ty is read
// as a plain LLVM type, and the result is null when it holds neither, so callers such as
// entryArrayOf have to accept null.
Type *AbstractType::getLLVMType() const {
  if (auto *D = getDTransType())
    return D->getLLVMType();
  return dyn_cast_if_present<Type *>(Ty);
}

namespace {

// The index is the bit number of the condition, so the order is fixed: an entry added or dropped
// in the middle would shift the names after it. Bits without a condition keep a placeholder, which
// leaves UnhandledUse at index 63.
const char *const ConditionNames[64] = {
    "BadCasting", "AllocSizeMismatch", "UnsafePointerArithmetic", "AmbiguousGEPBase",
    "VolatileAccess", "MismatchedElementAccess", "WholeStructureAccess", "UnsafePointerStore",
    "FieldAddressStored", "GlobalPointer", "GlobalInstance", "HasInitializerList",
    "AmbiguousPointerMerge", "BadMemFuncSize", "MemFuncPartialWrite", "BadMemFuncManipulation",
    "MultipleElementPointees", "GenericPointerEscape", "NoFields", "NestedInStruct",
    "ContainsNestedStruct", "LibraryFunctionUse", "LocalPointer", "LocalInstance",
    "MismatchedArgument", "GlobalArrayOfType", "HasVTablePointer", "HasFunctionPointer",
    "CppNewDeleteOrInvoke", "ZeroSizedArrayAtEnd", "BadCastingPending", "BadCastingConditional",
    "UnsafePointerStorePending", "UnsafePointerStoreConditional",
    "MismatchedElementAccessPending", "MismatchedElementAccessConditional", "Reserved36",
    "BadCastingRelatedTypes", "UnsafePointerArithmeticRelatedTypes",
    "MismatchedElementAccessRelatedTypes", "UnsafePointerStoreRelatedTypes", "Reserved41",
    "AllocSizeNotMultiple", "FieldAddressPassed", "FieldAddressReturned", "PaddedStructOfPair",
    "BaseStructOfPair", "BadMemFuncManipulationRelatedTypes",
    "AmbiguousPointerMergeRelatedTypes", "MultiStructMemFunc", "Bit50", "Bit51", "Bit52",
    "Bit53", "Bit54", "Bit55", "Bit56", "Bit57", "Bit58", "Bit59", "Bit60", "Bit61", "Bit62",
    "UnhandledUse"};

/// The conditions whose class follows the out-of-bounds language rule.
constexpr SafetyData OutOfBoundsRuled = FieldAddressStored | FieldAddressPassed |
                                        FieldAddressReturned | PaddedStructOfPair |
                                        BaseStructOfPair;

// Exceptions to a default of true: isCascadingSafetyCondition lets a condition outside this mask
// and outside the language rule spread into nested types.
constexpr SafetyData NeverCascading = MemFuncPartialWrite;

// The opposite default to NeverCascading: a condition has to be listed here to spread through
// pointer fields. MismatchedElementAccess, for example, is in neither mask, so it reaches nested
// types but not pointees.
constexpr SafetyData AlwaysCarried = BadCasting | UnsafePointerStore | AmbiguousPointerMerge |
                                     BadMemFuncManipulation | MultipleElementPointees |
                                     GenericPointerEscape | LibraryFunctionUse |
                                     BadCastingPending | UnsafePointerStoreConditional |
                                     BadCastingRelatedTypes | AmbiguousPointerMergeRelatedTypes |
                                     UnhandledUse;

constexpr SafetyData RelatedTypeConditions =
    BadCastingRelatedTypes | UnsafePointerArithmeticRelatedTypes |
    MismatchedElementAccessRelatedTypes | UnsafePointerStoreRelatedTypes |
    BadMemFuncManipulationRelatedTypes | AmbiguousPointerMergeRelatedTypes;

} // namespace

// Takes a bit number, not a mask. A number of 64 or more gives an empty string instead of reading
// past the table.
const char *dtrans::getSafetyConditionName(unsigned Bit) {
  return Bit < 64 ? ConditionNames[Bit] : "";
}

bool dtrans::isCascadingSafetyCondition(SafetyData C) {
  // The masks are tested one after another, so a value with two conditions would get the answer of
  // the first mask that matches either of them. Callers split a set into single bits first.
  assert(has_single_bit(C) && "one condition at a time");
  if (C & OutOfBoundsRuled)
    return getLangRuleOutOfBoundsOK();
  // Tested apart from OutOfBoundsRuled because that mask also decides pointer carrying.
  // ZeroSizedArrayAtEnd follows the language rule for nesting only, and
  // isPointerCarriedSafetyCondition answers false for it under either setting.
  if (C & ZeroSizedArrayAtEnd)
    return getLangRuleOutOfBoundsOK();
  return (C & NeverCascading) == 0;
}

bool dtrans::isPointerCarriedSafetyCondition(SafetyData C) {
  assert(has_single_bit(C) && "one condition at a time");
  if (C & OutOfBoundsRuled)
    return getLangRuleOutOfBoundsOK();
  return (C & AlwaysCarried) != 0;
}

bool dtrans::isRelatedTypeSafetyCondition(SafetyData C) {
  assert(has_single_bit(C) && "one condition at a time");
  return (C & RelatedTypeConditions) != 0;
}

// T is a single transform bit, and the result is the set of conditions that matter to it. Only 0x1
// and 0x2 depend on OutOfBoundsOK: for both, the two masks differ in bits 8, 43 and 44, which are
// FieldAddressStored, FieldAddressPassed and FieldAddressReturned in ConditionNames.
SafetyData dtrans::getConditionsForTransform(uint32_t T, bool OutOfBoundsOK) {
  switch (T) {
  case 0x1:
    return OutOfBoundsOK ? 0x800119E0010311BDULL : 0x800101E0010310BDULL;
  case 0x2:
    return OutOfBoundsOK ? 0x80019BE00103B1BDULL : 0x800183E00103B0BDULL;
  case 0x4:
    return 0x8003FFFA91BFFDFFULL;
  case 0x8:
    return 0x8000E6528085EC54ULL;
  case 0x10:
    return 0x0003FFFAAD27B1FFULL;
  case 0x20:
    return 0x0003FFFABFBFBDFFULL;
  case 0x40:
    return 0x000165FA973F10FDULL;
  case 0x80:
    return 0x0001E7FAB73FF0FFULL;
  case 0x100:
    return 0x80019BFA8103B9BDULL;
  case 0x200:
    return 0x80019FFAAFBFFDFFULL;
  case 0x400:
  case 0x800:
    return 0x8001FFFAABA7BDF5ULL;
  case 0x1000:
    return 0x8000100BC327FDFFULL;
  case 0x2000:
    return 0x8000FFFA91BFFDFFULL;
  case 0x4000:
    return 0x8000F7FA91BFF9FFULL;
  case 0x8000:
    return 0x8000FFFA91BFF9FFULL;
  // A combination of transforms such as 0x3 matches no case and ends here with an empty set, so
  // transforms have to be asked for one by one.
  default:
    return 0;
  }
}

//===----------------------------------------------------------------------===//
// Field facts
//===----------------------------------------------------------------------===//

namespace {

/// The array an array-entry field holds: the field's own type, or the only
/// field of a one-field structure.
ArrayType *entryArrayOf(Type *Ty) {
  // Only one level is unwrapped: { [4 x i32] } gives the array, while { { [4 x i32] } } gives
  // null.
  if (auto *S = dyn_cast_if_present<StructType>(Ty))
    if (S->getNumElements() == 1)
      Ty = S->getElementType(0);
  return dyn_cast_if_present<ArrayType>(Ty);
}

} // namespace

// A field type may be null, in which case the field is not marked as a candidate for constant
// array entries. Otherwise the same one-level unwrapping as in entryArrayOf is done on the DTrans
// type, and only arrays of plain integers qualify: [4 x i32] does, an array of pointers does not.
FieldInfo::FieldInfo(dtransOP::DTransType *FieldTy) : Ty(FieldTy) {
  if (!FieldTy)
    return;
  dtransOP::DTransType *Inner = FieldTy;
  if (auto *S = dyn_cast<dtransOP::DTransStructType>(Inner))
    if (S->getNumFields() == 1)
      Inner = S->getFieldType(0);
  if (auto *A = dyn_cast_if_present<dtransOP::DTransArrayType>(Inner))
    if (dtransOP::DTransType *E = A->getElementType())
      MayBeArrayWithConstEntries = E->isAtomicTy() && E->getLLVMType()->isIntegerTy();
}

void FieldInfo::setRead(const Instruction &I) {
  Read = true;
  auto *F = const_cast<Function *>(I.getFunction());
  // The walk tends to meet many accesses from one function in a row, so remembering the last one
  // saves a set insertion for each repeat. Code that empties Readers must also clear LastReader,
  // or that function would not be entered again.
  if (F != LastReader) {
    Readers.insert(F);
    LastReader = F;
  }
}

void FieldInfo::setWritten(const Instruction &I) {
  Written = true;
  auto *F = const_cast<Function *>(I.getFunction());
  if (F != LastWriter) {
    Writers.insert(F);
    LastWriter = F;
  }
}

// A null C stands for no constant and leaves the set as it was, so the set alone does not tell
// that such a value was met.
void FieldInfo::processNewSingleValue(Constant *C) {
  if (C)
    Values.insert(C);
}

void FieldInfo::processNewSingleIAValue(Constant *C) {
  if (C)
    IAValues.insert(C);
}

// Final for the field: with the flag off, addNewArrayConstantEntry returns at once, so no later
// entry can bring the array back.
void FieldInfo::disableArrayConstantEntries() {
  MayBeArrayWithConstEntries = false;
  ArrayEntries.clear();
}

// Keeps, per array index, the one constant stored there. An index that is unknown or out of range
// could touch any entry and gives up the whole array, whereas an unknown value spoils only its own
// entry.
void FieldInfo::addNewArrayConstantEntry(Constant *Index, Constant *Value) {
  if (!MayBeArrayWithConstEntries)
    return;
  ArrayType *A = entryArrayOf(Ty.getLLVMType());
  auto *CI = dyn_cast_if_present<ConstantInt>(Index);
  // For [4 x i32], indexes 0 to 3 pass, and 4, a negative or a non-constant index gives up the
  // array. The bound also ensures that the value fits in 64 bits, which the getZExtValue calls
  // below need.
  if (!A || !CI || CI->isNegative() || CI->getValue().uge(A->getNumElements())) {
    disableArrayConstantEntries();
    return;
  }
  if (auto *V = dyn_cast_if_present<ConstantInt>(Value)) {
    if (V->getType() != A->getElementType()) {
      disableArrayConstantEntries();
      return;
    }
  } else {
    // Null marks an entry whose value is not a known integer.
    Value = nullptr;
  }
  // Entries are keyed by the index's value, whatever its integer type.
  Constant *Key = nullptr;
  // Constants of different integer types are different objects, so a lookup by pointer would keep
  // i32 2 and i64 2 as two entries for the same element.
  for (auto &Entry : ArrayEntries)
    if (cast<ConstantInt>(Entry.first)->getValue().getZExtValue() == CI->getZExtValue())
      Key = Entry.first;
  if (!Key) {
    ArrayEntries.insert({CI, Value});
    return;
  }
  Constant *&Slot = ArrayEntries[Key];
  // Integer constants are unique per type and value, so comparing pointers compares values.
  // Storing 7 and then 9 at index 2 makes the entry null, and it stays null even if 7 comes again,
  // since null differs from 7.
  if (Slot != Value)
    Slot = nullptr;
}

bool FieldInfo::isFieldAnArrayWithConstEntries() const {
  if (!MayBeArrayWithConstEntries)
    return false;
  // The flag only says that the array may qualify. At least one entry must still hold a known
  // value, so an array with no entries, or with only null ones, does not count.
  for (auto &Entry : ArrayEntries)
    if (Entry.second)
      return true;
  return false;
}

//===----------------------------------------------------------------------===//
// Structure infos
//===----------------------------------------------------------------------===//

StructInfo::StructInfo(dtransOP::DTransType *Ty) : TypeInfo(Ty, TypeInfo::StructInfo) {
  auto *S = cast<dtransOP::DTransStructType>(Ty);
  Fields.reserve(S->getNumFields());
  for (unsigned I = 0, E = S->getNumFields(); I != E; ++I)
    Fields.emplace_back(S->getFieldType(I));
}

void StructInfo::unsetRelatedType() {
  // The partner is taken before the links are cut, because both sides must be cleared together. It
  // may be null, and then only this structure changes.
  StructInfo *Partner = Related;
  for (StructInfo *S : {this, Partner}) {
    if (!S)
      continue;
    S->Related = nullptr;
    if (!S->Fields.empty())
      S->Fields.back().setPaddingState(FieldInfo::NotPadding);
    // RoleInvalid rather than RoleNone, so that the setAsABIPadding methods cannot give either
    // structure a role again.
    S->Role = RoleInvalid;
  }
}

// Changes this structure's role only; the partner is set by its own call. With 3 fields here and 4
// in the partner the role becomes RoleBase, and any other difference makes it invalid. Without a
// partner RoleNone stays, so the pair has to be linked first. A structure already marked as padded
// becomes invalid, as it cannot be both.
void StructInfo::setAsABIPaddingBaseStructure() {
  switch (Role) {
  case RoleBase:
    return;
  case RoleNone:
    if (Related)
      Role = Related->getNumFields() == getNumFields() + 1 ? RoleBase : RoleInvalid;
    return;
  default:
    Role = RoleInvalid;
  }
}

void StructInfo::setAsABIPaddingPaddedStructure() {
  switch (Role) {
  case RolePadded:
    return;
  case RoleNone:
    if (Related)
      Role = getNumFields() == Related->getNumFields() + 1 ? RolePadded : RoleInvalid;
    return;
  default:
    Role = RoleInvalid;
  }
}

bool StructInfo::hasPaddedField() const {
  return Related && !Fields.empty() && Fields.back().getPaddingState() != FieldInfo::NotPadding;
}

// The state moves one way, from AFTop through AFSingle to AFBottom. The first function is
// recorded, the same one again changes nothing, and a different one drops the field to AFBottom,
// where further calls have no effect.
void StructInfo::updateNewSingleAllocFunc(unsigned Field, Function *F) {
  FieldInfo &FI = Fields[Field];
  if (FI.AllocState == FieldInfo::AFTop) {
    FI.AllocState = FieldInfo::AFSingle;
    FI.AllocFunction = F;
  } else if (FI.AllocState == FieldInfo::AFSingle && FI.AllocFunction != F) {
    updateSingleAllocFuncToBottom(Field);
  }
}

void StructInfo::updateSingleAllocFuncToBottom(unsigned Field) {
  Fields[Field].AllocState = FieldInfo::AFBottom;
  Fields[Field].AllocFunction = nullptr;
}

//===----------------------------------------------------------------------===//
// Call infos
//===----------------------------------------------------------------------===//

template <typename T> T *CallInfoManager::addCallInfo(Instruction *I, T *Info) {
  // Records are appended, so one instruction can have several, in the order they were created.
  Infos[I].push_back(Info);
  return Info;
}

CallInfo *CallInfoManager::createAllocCallInfo(Instruction *I, AllocKind K) {
  return addCallInfo(I, new (CallRecords.Allocate())
                            CallInfo(I, CallInfo::AllocCall, static_cast<uint32_t>(K)));
}

CallInfo *CallInfoManager::createFreeCallInfo(Instruction *I, FreeKind K) {
  return addCallInfo(I, new (CallRecords.Allocate())
                            CallInfo(I, CallInfo::FreeCall, static_cast<uint32_t>(K)));
}

MemfuncCallInfo *CallInfoManager::createMemfuncCallInfo(Instruction *I,
                                                        MemfuncCallInfo::MemfuncKind K,
                                                        const MemfuncRegion &Region) {
  return addCallInfo(I, new (MemfuncRecords.Allocate()) MemfuncCallInfo(I, K, ArrayRef(Region)));
}

MemfuncCallInfo *CallInfoManager::createMemfuncCallInfo(Instruction *I,
                                                        MemfuncCallInfo::MemfuncKind K,
                                                        const MemfuncRegion &Dest,
                                                        const MemfuncRegion &Src) {
  // The order is fixed: destination first, source second.
  const MemfuncRegion Both[] = {Dest, Src};
  return addCallInfo(I, new (MemfuncRecords.Allocate()) MemfuncCallInfo(I, K, Both));
}

// Gives the first record created for the instruction, or null when there is none; later records
// for it are not reachable from here.
CallInfo *CallInfoManager::getCallInfo(const Instruction *I) const {
  auto It = Infos.find(I);
  return It == Infos.end() || It->second.empty() ? nullptr : It->second.front();
}
