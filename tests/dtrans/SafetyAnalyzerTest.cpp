// The safety data model (transform masks, condition classes, the field and
// structure lattices), the safety analysis driver with its stops and its
// result tables, and the propagation of conditions over nested, pointed-to
// and paired structures, including long pointer rings, deep nesting and
// very wide structures.

#include "AnalysisManagers.h"
#include "DTransCommon.h"
#include "DTransImmutableAnalysis.h"
#include "DTransRegistry.h"
#include "DTransSafetyAnalyzer.h"
#include "DTransSafetyData.h"
#include "DTransTestSupport.h"
#include "DTransTypeManager.h"
#include "DTransTypes.h"
#include "DTransWholeProgramAnswers.h"
#include "IPORegistry.h"
#include "analyses/TargetSettings.h"
#include "analyses/WholeProgramAnalysis.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/PassManager.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>

#include <limits>
#include <memory>
#include <string>

using namespace llvm;
using namespace llvm::dtrans;
using namespace llvm::dtransOP;

namespace {

/// Sets a boolean option for the scope of a test.
class BoolOption {
public:
  BoolOption(StringRef Name, bool Value)
      : Option(static_cast<cl::opt<bool> *>(cl::getRegisteredOptions().lookup(Name))) {
    if (!Option) {
      ADD_FAILURE() << "no option " << Name.str();
      return;
    }
    Saved = Option->getValue();
    Option->setValue(Value);
  }
  ~BoolOption() {
    if (Option)
      Option->setValue(Saved);
  }

private:
  cl::opt<bool> *Option;
  bool Saved = false;
};

//===- Data model ---------------------------------------------------------===//

TEST(SafetyData, TransformMasks) {
  struct Row {
    uint32_t Transform;
    bool OOB;
    uint64_t Mask;
  } const Rows[] = {
      {0x1, false, 0x800101E0010310BDULL},  {0x1, true, 0x800119E0010311BDULL},
      {0x2, false, 0x800183E00103B0BDULL},  {0x2, true, 0x80019BE00103B1BDULL},
      {0x4, false, 0x8003FFFA91BFFDFFULL},  {0x8, false, 0x8000E6528085EC54ULL},
      {0x10, false, 0x0003FFFAAD27B1FFULL}, {0x20, false, 0x0003FFFABFBFBDFFULL},
      {0x40, false, 0x000165FA973F10FDULL}, {0x80, false, 0x0001E7FAB73FF0FFULL},
      {0x100, false, 0x80019BFA8103B9BDULL}, {0x200, false, 0x80019FFAAFBFFDFFULL},
      {0x400, false, 0x8001FFFAABA7BDF5ULL}, {0x800, false, 0x8001FFFAABA7BDF5ULL},
      {0x1000, false, 0x8000100BC327FDFFULL}, {0x2000, false, 0x8000FFFA91BFFDFFULL},
      {0x4000, false, 0x8000F7FA91BFF9FFULL}, {0x8000, false, 0x8000FFFA91BFF9FFULL},
  };
  for (const Row &R : Rows) {
    EXPECT_EQ(getConditionsForTransform(R.Transform, R.OOB), R.Mask) << std::hex << R.Transform;
    // Only the two field transforms depend on the language rule.
    if (R.Transform > 0x2) {
      EXPECT_EQ(getConditionsForTransform(R.Transform, !R.OOB), R.Mask) << std::hex
                                                                        << R.Transform;
    }
  }
  EXPECT_EQ(getConditionsForTransform(0x800, true), getConditionsForTransform(0x400, true));
  for (uint32_t Bad : {0u, 0x3u, 0x10000u, 0x20000u, 0x80000000u}) {
    EXPECT_EQ(getConditionsForTransform(Bad, false), 0u) << std::hex << Bad;
    EXPECT_EQ(getConditionsForTransform(Bad, true), 0u) << std::hex << Bad;
  }
  // The spelled-out members of the field-value mask.
  const SafetyData FieldValue = BadCasting | UnsafePointerArithmetic | AmbiguousGEPBase |
                                VolatileAccess | MismatchedElementAccess | UnsafePointerStore |
                                AmbiguousPointerMerge | MultipleElementPointees |
                                GenericPointerEscape | MismatchedArgument |
                                BadCastingRelatedTypes | UnsafePointerArithmeticRelatedTypes |
                                MismatchedElementAccessRelatedTypes |
                                UnsafePointerStoreRelatedTypes |
                                AmbiguousPointerMergeRelatedTypes | UnhandledUse;
  EXPECT_EQ(getConditionsForTransform(FieldValueTransform, false), FieldValue);
  EXPECT_EQ(getConditionsForTransform(FieldValueTransform, true),
            FieldValue | FieldAddressStored | FieldAddressPassed | FieldAddressReturned);
}

TEST(SafetyData, OutOfBoundsRule) {
  EXPECT_TRUE(getLangRuleOutOfBoundsOK());
  BoolOption Off("dtrans-outofboundsok", false);
  EXPECT_FALSE(getLangRuleOutOfBoundsOK());
}

TEST(SafetyData, ConditionClassesOfEveryBit) {
  // Per bit: cascades, carried, related; 'O' follows the out-of-bounds rule.
  auto Expected = [](unsigned Bit) -> std::string {
    switch (Bit) {
    case 8: case 43: case 44: case 45: case 46:
      return "OON";
    case 29:
      return "ONN";
    case 14:
      return "NNN";
    case 0: case 7: case 12: case 15: case 16: case 17: case 21: case 30: case 33: case 63:
      return "YYN";
    case 37: case 48:
      return "YYY";
    case 38: case 39: case 40: case 47:
      return "YNY";
    default:
      return "YNN";
    }
  };
  for (bool OOB : {false, true}) {
    BoolOption Rule("dtrans-outofboundsok", OOB);
    for (unsigned Bit = 0; Bit != 64; ++Bit) {
      const SafetyData C = 1ULL << Bit;
      const std::string E = Expected(Bit);
      auto Want = [&](char K) { return K == 'Y' || (K == 'O' && OOB); };
      EXPECT_EQ(isCascadingSafetyCondition(C), Want(E[0])) << Bit << " oob " << OOB;
      EXPECT_EQ(isPointerCarriedSafetyCondition(C), Want(E[1])) << Bit << " oob " << OOB;
      EXPECT_EQ(isRelatedTypeSafetyCondition(C), Want(E[2])) << Bit << " oob " << OOB;
    }
  }
}

/// The class predicates answer for one condition; several bits at once
/// are a caller's mistake that assertion-enabled builds stop.
TEST(SafetyDataDeathTest, ClassPredicatesRejectSeveralBits) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out of this build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SafetyData Two = BadCasting | UnhandledUse;
  EXPECT_DEATH(isCascadingSafetyCondition(Two), "one condition at a time");
  EXPECT_DEATH(isPointerCarriedSafetyCondition(Two), "one condition at a time");
  EXPECT_DEATH(isRelatedTypeSafetyCondition(Two), "one condition at a time");
  EXPECT_DEATH(isCascadingSafetyCondition(0), "one condition at a time");
#endif
}

/// DTrans structures A (i32, ptr, [4 x i8]) and A.base (i32, ptr) with
/// their infos.
struct PairFixture {
  LLVMContext Ctx;
  DTransTypeManager TM{Ctx};
  DTransTypeBuilder Builder{TM};
  DTransStructType *Make(StringRef Name, ArrayRef<DTransType *> Fields) {
    SmallVector<Type *, 4> IR;
    for (DTransType *F : Fields)
      IR.push_back(F->getLLVMType());
    auto *ST = StructType::create(Ctx, IR, Name);
    DTransStructType *S = TM.getOrCreateStructType(ST);
    Builder.populateDTransStructType(S, Fields);
    return S;
  }
  DTransType *I8 = TM.getOrCreateAtomicType(Type::getInt8Ty(Ctx));
  DTransType *I16 = TM.getOrCreateAtomicType(Type::getInt16Ty(Ctx));
  DTransType *I32 = TM.getOrCreateAtomicType(Type::getInt32Ty(Ctx));
  DTransType *I64 = TM.getOrCreateAtomicType(Type::getInt64Ty(Ctx));
  DTransType *I8Ptr = TM.getOrCreatePointerType(I8);
};

TEST(SafetyData, PaddingRolesAndBreakingPairs) {
  PairFixture F;
  DTransStructType *A = F.Make("A", {F.I32, F.I8Ptr, F.TM.getOrCreateArrayType(F.I8, 4)});
  DTransStructType *Base = F.Make("A.base", {F.I32, F.I8Ptr});
  StructInfo PA(A), PB(Base);
  // Without a related type nothing changes.
  PB.setAsABIPaddingBaseStructure();
  EXPECT_EQ(PB.getABIPaddingRole(), StructInfo::RoleNone);
  EXPECT_FALSE(PA.hasPaddedField());
  PA.setRelatedType(&PB);
  PB.setRelatedType(&PA);
  PA.setAsABIPaddingPaddedStructure();
  PA.setAsABIPaddingPaddedStructure();
  PB.setAsABIPaddingBaseStructure();
  EXPECT_EQ(PA.getABIPaddingRole(), StructInfo::RolePadded);
  EXPECT_EQ(PB.getABIPaddingRole(), StructInfo::RoleBase);
  PA.getField(2).setPaddingState(FieldInfo::PaddingCandidate);
  EXPECT_TRUE(PA.hasPaddedField());

  // Breaking from either side unlinks both.
  for (bool FromBase : {false, true}) {
    StructInfo X(A), Y(Base);
    X.setRelatedType(&Y);
    Y.setRelatedType(&X);
    X.getField(2).setPaddingState(FieldInfo::PaddingCandidate);
    (FromBase ? Y : X).unsetRelatedType();
    for (StructInfo *S : {&X, &Y}) {
      EXPECT_EQ(S->getRelatedType(), nullptr) << FromBase;
      EXPECT_EQ(S->getABIPaddingRole(), StructInfo::RoleInvalid) << FromBase;
      EXPECT_EQ(S->fields().back().getPaddingState(), FieldInfo::NotPadding) << FromBase;
      EXPECT_FALSE(S->hasPaddedField());
    }
  }

  // Padded then base, base then padded, and the wrong field-count
  // difference all end invalid.
  {
    StructInfo X(A), Y(Base);
    X.setRelatedType(&Y);
    Y.setRelatedType(&X);
    X.setAsABIPaddingPaddedStructure();
    X.setAsABIPaddingBaseStructure();
    EXPECT_EQ(X.getABIPaddingRole(), StructInfo::RoleInvalid);
    Y.setAsABIPaddingPaddedStructure();
    EXPECT_EQ(Y.getABIPaddingRole(), StructInfo::RoleInvalid);
    Y.setAsABIPaddingBaseStructure();
    EXPECT_EQ(Y.getABIPaddingRole(), StructInfo::RoleInvalid);
  }
  // A structure without fields: no padded field to look at.
  StructInfo Empty(F.Make("E", {}));
  EXPECT_EQ(Empty.getNumFields(), 0u);
  EXPECT_FALSE(Empty.hasPaddedField());
}

TEST(SafetyData, AllocationFunctionLatticeAndValueSets) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = DTransTest::Parse(Ctx, "declare ptr @f1(i64)\ndeclare ptr @f2(i64)\n");
  ASSERT_TRUE(M);
  PairFixture P;
  StructInfo S(P.Make("S", {P.I8Ptr, P.I32}));
  Function *F1 = M->getFunction("f1"), *F2 = M->getFunction("f2");
  EXPECT_EQ(S.getField(0).getAllocFuncState(), FieldInfo::AFTop);
  S.updateNewSingleAllocFunc(0, F1);
  S.updateNewSingleAllocFunc(0, F1);
  EXPECT_EQ(S.getField(0).getAllocFuncState(), FieldInfo::AFSingle);
  EXPECT_EQ(S.getField(0).getSingleAllocFunction(), F1);
  S.updateNewSingleAllocFunc(0, F2);
  EXPECT_EQ(S.getField(0).getAllocFuncState(), FieldInfo::AFBottom);
  EXPECT_EQ(S.getField(0).getSingleAllocFunction(), nullptr);
  S.updateNewSingleAllocFunc(0, F1);
  EXPECT_EQ(S.getField(0).getAllocFuncState(), FieldInfo::AFBottom);
  S.updateSingleAllocFuncToBottom(1);
  EXPECT_EQ(S.getField(1).getAllocFuncState(), FieldInfo::AFBottom);

  FieldInfo &V = S.getField(1);
  Type *I32 = Type::getInt32Ty(P.Ctx);
  V.processNewSingleValue(nullptr);
  EXPECT_TRUE(V.values().empty());
  V.processNewSingleValue(ConstantInt::get(I32, 7));
  V.processNewSingleValue(ConstantInt::get(I32, 3));
  V.processNewSingleValue(ConstantInt::get(I32, 7));
  ASSERT_EQ(V.values().size(), 2u);
  EXPECT_EQ(cast<ConstantInt>(V.values()[0])->getZExtValue(), 7u);
  EXPECT_EQ(cast<ConstantInt>(V.values()[1])->getZExtValue(), 3u);

  V.addFrequency(std::numeric_limits<uint64_t>::max() - 1);
  V.addFrequency(5);
  EXPECT_EQ(V.getFrequency(), std::numeric_limits<uint64_t>::max());
}

TEST(SafetyData, ArrayConstantEntries) {
  PairFixture P;
  Type *I32 = Type::getInt32Ty(P.Ctx);
  Type *I64 = Type::getInt64Ty(P.Ctx);
  auto *Arr = P.TM.getOrCreateArrayType(P.I32, 8);
  auto C32 = [&](int64_t V) { return ConstantInt::get(I32, V, true); };
  auto C64 = [&](int64_t V) { return ConstantInt::get(I64, V, true); };

  // Which field types track entries.
  EXPECT_TRUE(FieldInfo(Arr).mayBeArrayWithConstantEntries());
  EXPECT_TRUE(FieldInfo(P.Make("W", {P.TM.getOrCreateArrayType(P.I16, 4)}))
                  .mayBeArrayWithConstantEntries());
  EXPECT_FALSE(FieldInfo(P.Make("W2", {Arr, P.I32})).mayBeArrayWithConstantEntries());
  EXPECT_FALSE(FieldInfo(P.TM.getOrCreateArrayType(P.I8Ptr, 4)).mayBeArrayWithConstantEntries());
  EXPECT_FALSE(FieldInfo(P.I32).mayBeArrayWithConstantEntries());

  {
    // 1 then 2 at the same index: no single value; all null is no array
    // with constant entries although the tracking goes on.
    FieldInfo F(Arr);
    F.addNewArrayConstantEntry(C64(3), C32(1));
    EXPECT_TRUE(F.isFieldAnArrayWithConstEntries());
    F.addNewArrayConstantEntry(C64(3), C32(2));
    ASSERT_EQ(F.arrayConstantEntries().size(), 1u);
    EXPECT_EQ(F.arrayConstantEntries().front().second, nullptr);
    EXPECT_TRUE(F.mayBeArrayWithConstantEntries());
    EXPECT_FALSE(F.isFieldAnArrayWithConstEntries());
    // A later constant does not revive a conflicting entry.
    F.addNewArrayConstantEntry(C32(3), C32(1));
    EXPECT_EQ(F.arrayConstantEntries().front().second, nullptr);
    // A non-constant value is unknown, not a reason to give up.
    F.addNewArrayConstantEntry(C64(4), nullptr);
    EXPECT_TRUE(F.mayBeArrayWithConstantEntries());
  }
  struct GiveUp {
    const char *What;
    Constant *Index;
    Constant *Value;
  } const Rows[] = {
      {"index equal to the count", C64(8), C32(1)},
      {"negative index", C64(-1), C32(1)},
      {"variable index", nullptr, C32(1)},
      {"value of another type", C64(2), C64(1)},
  };
  for (const GiveUp &R : Rows) {
    FieldInfo F(Arr);
    F.addNewArrayConstantEntry(C64(1), C32(5));
    F.addNewArrayConstantEntry(R.Index, R.Value);
    EXPECT_FALSE(F.mayBeArrayWithConstantEntries()) << R.What;
    EXPECT_TRUE(F.arrayConstantEntries().empty()) << R.What;
    F.addNewArrayConstantEntry(C64(2), C32(5));
    EXPECT_TRUE(F.arrayConstantEntries().empty()) << R.What << ": for good";
  }
}

TEST(SafetyAnalyzer, CRuleCompatibilityTable) {
  PairFixture P;
  DTransTypeManager &TM = P.TM;
  DTransType *F32 = TM.getOrCreateAtomicType(Type::getFloatTy(P.Ctx));
  DTransType *F64 = TM.getOrCreateAtomicType(Type::getDoubleTy(P.Ctx));
  // X and Y point at each other, as U and V do; W differs from X in its
  // second field.
  auto Opaque = [&](StringRef Name) {
    auto *ST = StructType::create(P.Ctx, Name);
    ST->setBody({Type::getInt32Ty(P.Ctx), PointerType::getUnqual(P.Ctx)});
    return TM.getOrCreateStructType(ST);
  };
  DTransStructType *X = Opaque("X"), *Y = Opaque("Y"), *U = Opaque("U"), *V = Opaque("V");
  P.Builder.populateDTransStructType(X, {P.I32, TM.getOrCreatePointerType(Y)});
  P.Builder.populateDTransStructType(Y, {P.I32, TM.getOrCreatePointerType(X)});
  P.Builder.populateDTransStructType(U, {P.I32, TM.getOrCreatePointerType(V)});
  P.Builder.populateDTransStructType(V, {P.I32, TM.getOrCreatePointerType(U)});
  DTransStructType *W = P.Make("W", {P.I32, F32});
  DTransStructType *Empty = P.Make("Empty", {});
  DTransType *XP = TM.getOrCreatePointerType(X), *UP = TM.getOrCreatePointerType(U);
  DTransType *WP = TM.getOrCreatePointerType(W);
  DTransType *Fn2 = TM.getOrCreateFunctionType(P.I32, {P.I32, P.I32}, false);
  DTransType *Fn1 = TM.getOrCreateFunctionType(P.I32, {P.I32}, false);
  DTransType *FnF = TM.getOrCreateFunctionType(F32, {P.I32}, false);
  struct Row {
    const char *What;
    DTransType *A, *B;
    bool IgnorePointees;
    bool Compatible;
  } const Rows[] = {
      {"i8 and i64", P.I8, P.I64, false, true},
      {"i32 and float", P.I32, F32, false, false},
      {"float and double", F32, F64, false, true},
      {"mutually pointing pairs", XP, UP, false, true},
      {"second field a pointer or a float", XP, WP, false, false},
      {"structure pointer and i8 pointer", XP, P.I8Ptr, false, false},
      {"the same, pointees ignored", XP, P.I8Ptr, true, true},
      {"pointer and integer", XP, P.I64, true, false},
      {"(i32, i32) and (i32)", Fn2, Fn1, false, true},
      {"returns differ", Fn1, FnF, false, false},
      {"function and field-less structure", Fn1, Empty, false, true},
      {"[4 x i32] and [4 x i64]", TM.getOrCreateArrayType(P.I32, 4),
       TM.getOrCreateArrayType(P.I64, 4), false, true},
      {"[4 x i32] and [3 x i32]", TM.getOrCreateArrayType(P.I32, 4),
       TM.getOrCreateArrayType(P.I32, 3), false, false},
      {"structures of 2 and 1 fields", X, P.Make("One", {P.I32}), false, false},
  };
  for (const Row &R : Rows) {
    EXPECT_EQ(typesMayBeCRuleCompatible(R.A, R.B, R.IgnorePointees), R.Compatible) << R.What;
    EXPECT_EQ(typesMayBeCRuleCompatible(R.B, R.A, R.IgnorePointees), R.Compatible) << R.What;
  }
}

// Structures that hold the next level twice by value: each pair of levels
// is compared once, not once per path (2^48 paths here), and a difference at
// the bottom is still found.
TEST(SafetyAnalyzer, CRuleCompatibilityComparesSharedNestingOnce) {
  PairFixture P;
  DTransType *F32 = P.TM.getOrCreateAtomicType(Type::getFloatTy(P.Ctx));
  DTransStructType *A = P.Make("A48", {P.I32});
  DTransStructType *B = P.Make("B48", {P.I64});
  DTransStructType *C = P.Make("C48", {F32});
  for (int Level = 47; Level >= 0; --Level) {
    const std::string N = std::to_string(Level);
    A = P.Make("A" + N, {A, A});
    B = P.Make("B" + N, {B, B});
    C = P.Make("C" + N, {C, C});
  }
  DTransType *AP = P.TM.getOrCreatePointerType(A), *BP = P.TM.getOrCreatePointerType(B);
  EXPECT_TRUE(typesMayBeCRuleCompatible(AP, BP, false));
  EXPECT_TRUE(typesMayBeCRuleCompatible(A, B, false));
  EXPECT_FALSE(typesMayBeCRuleCompatible(A, C, false));
}

TEST(SafetyData, PairsAreRecognisedByShapeAndName) {
  PairFixture P;
  auto *Pad4 = P.TM.getOrCreateArrayType(P.I8, 4);
  struct Row {
    const char *What;
    DTransStructType *Padded;
    DTransStructType *Base;
    bool Pair;
  } const Rows[] = {
      {"(i32, ptr, [4 x i8]) and its base", P.Make("A", {P.I32, P.I8Ptr, Pad4}),
       P.Make("A.base", {P.I32, P.I8Ptr}), true},
      {"padding of i16", P.Make("B", {P.I32, P.I8Ptr, P.TM.getOrCreateArrayType(P.I16, 4)}),
       P.Make("B.base", {P.I32, P.I8Ptr}), false},
      {"base with an i64 field", P.Make("C", {P.I32, P.I8Ptr, Pad4}),
       P.Make("C.base", {P.I64, P.I8Ptr}), false},
      {"base of another name", P.Make("D", {P.I32, P.I8Ptr, Pad4}),
       P.Make("D.other", {P.I32, P.I8Ptr}), false},
      {"two fields more", P.Make("E", {P.I32, P.I8Ptr, Pad4, Pad4}),
       P.Make("E.base", {P.I32, P.I8Ptr}), false},
  };
  for (const Row &R : Rows) {
    EXPECT_EQ(DTransRelatedTypesUtils::isPadded(R.Padded, R.Base), R.Pair) << R.What;
    EXPECT_EQ(DTransRelatedTypesUtils::isPadded(R.Base, R.Padded), R.Pair) << R.What;
    EXPECT_EQ(DTransRelatedTypesUtils::collectRelatedDTransType(R.Padded, P.TM),
              R.Pair ? R.Base : nullptr)
        << R.What;
    EXPECT_EQ(DTransRelatedTypesUtils::collectRelatedDTransType(R.Base, P.TM),
              R.Pair ? R.Padded : nullptr)
        << R.What;
  }
  DTransRelatedTypesUtils Utils(P.TM);
  EXPECT_EQ(Utils.getRelatedTypeFor(Rows[0].Padded), Rows[0].Base);
  EXPECT_EQ(Utils.getRelatedTypeFor(Rows[0].Base), Rows[0].Padded);
  EXPECT_EQ(Utils.getRelatedTypeFor(Rows[1].Padded), nullptr);
}

//===- The driver ---------------------------------------------------------===//

/// A described program: S holds an i32, a nested N, a pointer to P and a
/// pointer to itself; P points to Q; A and A.base are a pair;
/// Z ends in a zero-length array; E has no fields; H holds a function
/// pointer.
const char *const kProgram = R"(
%struct.S = type { i32, %struct.N, ptr, ptr }
%struct.N = type { i32 }
%struct.P = type { i32, ptr }
%struct.Q = type { i32 }
%struct.A = type { i32, ptr, [4 x i8] }
%struct.A.base = type { i32, ptr }
%struct.Z = type { i32, [0 x i32] }
%struct.E = type {}
%struct.H = type { ptr, i32 }

@g = internal global %struct.Q { i32 5 }, !zemyx_dtrans_type !21

define i32 @main() {
  ret i32 0
}

!zemyx.dtrans.types = !{!0, !1, !2, !3, !5, !6, !7, !8, !9}
!0 = !{!"S", %struct.S zeroinitializer, i32 4, !10, !11, !12, !13}
!1 = !{!"S", %struct.N zeroinitializer, i32 1, !10}
!2 = !{!"S", %struct.P zeroinitializer, i32 2, !10, !14}
!3 = !{!"S", %struct.Q zeroinitializer, i32 1, !10}
!5 = !{!"S", %struct.A zeroinitializer, i32 3, !10, !15, !16}
!6 = !{!"S", %struct.A.base zeroinitializer, i32 2, !10, !15}
!7 = !{!"S", %struct.Z zeroinitializer, i32 2, !10, !17}
!8 = !{!"S", %struct.E zeroinitializer, i32 0}
!9 = !{!"S", %struct.H zeroinitializer, i32 2, !18, !10}
!10 = !{i32 0, i32 0}
!11 = !{%struct.N zeroinitializer, i32 0}
!12 = !{%struct.P zeroinitializer, i32 1}
!13 = !{%struct.S zeroinitializer, i32 1}
!14 = !{%struct.Q zeroinitializer, i32 1}
!15 = !{i8 0, i32 1}
!16 = !{!"A", i32 4, !19}
!17 = !{!"A", i32 0, !10}
!18 = !{!20, i32 1}
!19 = !{i8 0, i32 0}
!20 = !{!"F", i1 false, i32 0, !10}
!21 = !{%struct.Q zeroinitializer, i32 0}
)";

struct Analysed {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<DTransTest::LibraryInfo> TLI;
  DTransSafetyInfo Info;
  DTransImmutableInfo Immutable;

  explicit Analysed(const std::string &IR, bool WholeProgram = true, bool LibSupport = true) {
    M = DTransTest::Parse(Ctx, IR);
    if (!M)
      return;
    TLI = std::make_unique<DTransTest::LibraryInfo>(*M);
    Info.analyzeModule(
        *M, [this](const Function &) -> const TargetLibraryInfo & { return TLI->info; },
        WholeProgram, LibSupport, &Immutable, nullptr);
  }
  DTransType *Struct(StringRef Name) const {
    return Info.getTypeManager()->getStructType(Name);
  }
  SafetyData SD(StringRef Name) const {
    TypeInfo *TI = Info.getTypeInfo(Struct(Name));
    return TI ? TI->getSafetyData() : ~0ULL;
  }
};

TEST(SafetyAnalyzer, StopsAndWhatTheyLeave) {
  {
    Analysed A("define i32 @main() {\n  ret i32 0\n}\n");
    EXPECT_EQ(A.Info.getStopReason(), DTransSafetyInfo::StopReason::NoTypeMetadata);
    EXPECT_FALSE(A.Info.useDTransSafetyAnalysis());
  }
  {
    Analysed A(kProgram, /*WholeProgram=*/false);
    EXPECT_EQ(A.Info.getStopReason(), DTransSafetyInfo::StopReason::NotWholeProgram);
    EXPECT_TRUE(A.Info.typeInfos().empty());
    EXPECT_FALSE(A.Info.useDTransSafetyAnalysis());
  }
  {
    Analysed A(kProgram, true, /*LibSupport=*/false);
    EXPECT_EQ(A.Info.getStopReason(), DTransSafetyInfo::StopReason::LibrarySupportNotAllowed);
    EXPECT_TRUE(A.Info.typeInfos().empty());
  }
  {
    // Stops after the pointer-type analysis: nothing is visited.
    Analysed A(std::string(kProgram) + R"(
define void @k(ptr addrspace(1) %p) {
  store i32 0, ptr addrspace(1) %p
  ret void
}
)");
    EXPECT_EQ(A.Info.getStopReason(), DTransSafetyInfo::StopReason::UnsupportedAddressSpace);
    EXPECT_NE(A.Info.getPtrTypeAnalyzer(), nullptr);
    EXPECT_TRUE(A.Info.typeInfos().empty());
    EXPECT_FALSE(A.Info.useDTransSafetyAnalysis());
  }
  {
    Analysed A(kProgram);
    EXPECT_EQ(A.Info.getStopReason(), DTransSafetyInfo::StopReason::Completed);
    EXPECT_TRUE(A.Info.useDTransSafetyAnalysis());
  }
  {
    // One pointer the pointer-type analysis could not type: the result is
    // unusable, but what was computed stays.
    Analysed A(std::string(kProgram) + R"(
declare ptr @untyped(ptr)
define void @use(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !40 {
  %u = call ptr @untyped(ptr %s)
  ret void
}
!40 = distinct !{!13}
)");
    EXPECT_EQ(A.Info.getStopReason(), DTransSafetyInfo::StopReason::Completed);
    EXPECT_FALSE(A.Info.useDTransSafetyAnalysis());
    ASSERT_NE(A.Info.getFirstUnhandledValue(), nullptr);
    EXPECT_EQ(A.Info.getFirstUnhandledValue()->getName(), "u");
    EXPECT_FALSE(A.Info.typeInfos().empty());
    EXPECT_TRUE(A.SD("struct.S") & UnhandledUse);
  }
}

// A call marked as devirtualised passes its first argument as the object
// the call was chosen by, which no rule looks at; the mark is found among
// the call's other attachments, and a call without it is looked at.
TEST(SafetyAnalyzer, DevirtualisedCallsLeaveTheirFirstArgument) {
  const SafetyData Escapes = UnhandledUse | GenericPointerEscape;
  for (const char *Attached : {"", ", !_Zemyx.Devirt.Call !41",
                               ", !other !41, !_Zemyx.Devirt.Call !41, !more !41",
                               ", !other !41"}) {
    SCOPED_TRACE(Attached);
    const bool Marked = StringRef(Attached).contains("Devirt");
    Analysed A(std::string(kProgram) + R"(
declare void @ext(ptr)
define void @use(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !40 {
  call void @ext(ptr %s))" + Attached + R"(
  ret void
}
!40 = distinct !{!13}
!41 = !{}
)");
    ASSERT_EQ(A.Info.getStopReason(), DTransSafetyInfo::StopReason::Completed);
    EXPECT_EQ((A.SD("struct.S") & Escapes) != 0, !Marked);
  }
}

TEST(SafetyAnalyzer, StructureShapesAndGlobalValuesReachTheHolder) {
  Analysed A(kProgram);
  ASSERT_TRUE(A.Info.useDTransSafetyAnalysis());
  EXPECT_EQ(A.SD("struct.Z"), ZeroSizedArrayAtEnd);
  EXPECT_EQ(A.SD("struct.E"), NoFields);
  EXPECT_TRUE(A.SD("struct.S") & ContainsNestedStruct);
  EXPECT_TRUE(A.SD("struct.N") & NestedInStruct);
  EXPECT_EQ(A.SD("struct.H"), HasFunctionPointer);
  // The untouched pair is confirmed.
  EXPECT_EQ(A.SD("struct.A"), PaddedStructOfPair);
  EXPECT_EQ(A.SD("struct.A.base"), BaseStructOfPair);
  // The global's initialiser gives Q's field its value, and the holder gets
  // it at the end.
  auto *Q = A.Info.getStructInfo(StructType::getTypeByName(A.Ctx, "struct.Q"));
  ASSERT_NE(Q, nullptr);
  EXPECT_EQ(Q->getSafetyData(), GlobalInstance | HasInitializerList);
  ASSERT_EQ(Q->getField(0).values().size(), 1u);
  EXPECT_TRUE(Q->getField(0).isValueSetComplete());
  std::string Text;
  raw_string_ostream OS(Text);
  A.Immutable.print(OS);
  EXPECT_NE(Text.find("struct.Q\n    field 0: values [i32 5]"), std::string::npos) << Text;
}

TEST(SafetyAnalyzer, PropagationOverNestedPointedToAndPairedTypes) {
  auto Reached = [](Analysed &A) {
    std::string Out;
    for (const char *N : {"struct.S", "struct.N", "struct.P", "struct.Q"})
      if (A.SD(N) & (BadCasting | VolatileAccess | MemFuncPartialWrite | FieldAddressStored))
        Out += std::string(N).substr(7);
    return Out;
  };
  struct Row {
    const char *What;
    SafetyData C;
    bool OOB;
    const char *Reached;
  } const Rows[] = {
      {"bad casting reaches nested and pointed-to types", BadCasting, true, "SNPQ"},
      {"volatile access is not carried", VolatileAccess, true, "SN"},
      {"partial writes stay", MemFuncPartialWrite, true, "S"},
      {"field address stored under out-of-bounds", FieldAddressStored, true, "SNPQ"},
      {"field address stored without it", FieldAddressStored, false, "S"},
  };
  for (const Row &R : Rows) {
    BoolOption Rule("dtrans-outofboundsok", R.OOB);
    Analysed A(kProgram);
    ASSERT_TRUE(A.Info.useDTransSafetyAnalysis());
    DTransTypeManager &TM = *A.Info.getTypeManager();
    // Set on a pointer to a pointer to S: the pointer levels go.
    A.Info.setBaseTypeInfoSafetyData(
        TM.getOrCreatePointerType(TM.getOrCreatePointerType(A.Struct("struct.S"))), R.C);
    EXPECT_EQ(Reached(A), R.Reached) << R.What;
  }
  Analysed A(kProgram);
  DTransTypeManager &TM = *A.Info.getTypeManager();
  // Conditions aimed at non-aggregates are dropped.
  const SafetyData Before = A.SD("struct.S");
  A.Info.setBaseTypeInfoSafetyData(TM.getOrCreateAtomicType(Type::getInt32Ty(A.Ctx)),
                                   BadCasting);
  A.Info.setBaseTypeInfoSafetyData(
      TM.getOrCreateFunctionType(TM.getOrCreateAtomicType(Type::getInt32Ty(A.Ctx)), {}, false),
      BadCasting);
  EXPECT_EQ(A.SD("struct.S"), Before);
  // A related-type condition reaches the other member of the pair once.
  A.Info.setBaseTypeInfoSafetyData(A.Struct("struct.A"), BadCastingRelatedTypes);
  EXPECT_TRUE(A.SD("struct.A.base") & BadCastingRelatedTypes);
  A.Info.setBaseTypeInfoSafetyData(A.Struct("struct.A.base"), BadCastingRelatedTypes);
  EXPECT_TRUE(A.SD("struct.A") & BadCastingRelatedTypes);
}

TEST(SafetyAnalyzer, ResultTables) {
  Analysed A(kProgram);
  Function *Main = A.M->getFunction("main");
  Instruction *Ret = &*inst_begin(Main);
  auto *S = StructType::getTypeByName(A.Ctx, "struct.S");
  A.Info.addLoadMapping(Ret, {S, 1});
  EXPECT_EQ(A.Info.getLoadMapping(Ret), std::make_optional(std::make_pair(S, uint64_t(1))));
  EXPECT_FALSE(A.Info.getStoreMapping(Ret));
  A.Info.addLoadMapping(Ret, {S, 2});
  EXPECT_FALSE(A.Info.getLoadMapping(Ret));
  EXPECT_TRUE(A.Info.multipleMappedInstructions().count(Ret));
  A.Info.addLoadMapping(Ret, {S, 3});
  EXPECT_FALSE(A.Info.getLoadMapping(Ret)) << "a third mapping stays off";

  // Totals saturate.
  StructInfo *SI = A.Info.getStructInfo(S);
  ASSERT_NE(SI, nullptr);
  SI->getField(0).addFrequency(std::numeric_limits<uint64_t>::max());
  SI->getField(3).addFrequency(10);
  A.Info.computeTotalFrequencies();
  EXPECT_EQ(SI->getTotalFrequency(), std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(A.Info.getMaxTotalFrequency(), std::numeric_limits<uint64_t>::max());

  // getStructField answers only in-range constant paths.
  std::unique_ptr<Module> M = DTransTest::Parse(A.Ctx, R"(
%struct.X = type { i32, { i32, i64 }, [4 x i32] }
define void @f(ptr %p, i64 %i) {
  %a = getelementptr %struct.X, ptr %p, i64 0, i32 1, i32 1
  %b = getelementptr [4 x %struct.X], ptr %p, i64 0, i64 1
  %c = getelementptr %struct.X, ptr %p, i64 0, i32 2, i64 %i
  %d = getelementptr %struct.X, ptr %p, i64 1, i32 0
  %e = getelementptr %struct.X, ptr %p, i64 0, i32 2, i64 1
  ret void
}
)");
  ASSERT_TRUE(M);
  SmallVector<GetElementPtrInst *, 5> G;
  for (Instruction &I : instructions(*M->getFunction("f")))
    if (auto *X = dyn_cast<GetElementPtrInst>(&I))
      G.push_back(X);
  ASSERT_EQ(G.size(), 5u);
  auto Field = A.Info.getStructField(cast<GEPOperator>(G[0]));
  ASSERT_TRUE(Field);
  EXPECT_TRUE(Field->first->isLiteral());
  EXPECT_EQ(Field->second, 1u);
  for (unsigned I = 1; I != 5; ++I)
    EXPECT_FALSE(A.Info.getStructField(cast<GEPOperator>(G[I]))) << G[I]->getName().str();
}

TEST(SafetyAnalyzer, RegisteredAnalysisAndInvalidation) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = DTransTest::Parse(Ctx, kProgram);
  ASSERT_TRUE(M);
  PassBuilder PB;
  registerIPOPasses(PB, nullptr);
  registerDTransPasses(PB);
  ZemyxTest::AnalysisManagers AM(PB);
  ModuleAnalysisManager &MAM = AM.MAM;

  // Without the whole-program assumption the real run stops early.
  DTransSafetyInfo &Info = MAM.getResult<DTransSafetyAnalyzer>(*M);
  EXPECT_EQ(Info.getStopReason(), DTransSafetyInfo::StopReason::NotWholeProgram);

  struct Row {
    const char *What;
    PreservedAnalyses PA;
    bool Kept;
  };
  std::vector<Row> Rows;
  Rows.push_back({"nothing preserved", PreservedAnalyses::none(), false});
  Rows.push_back({"all preserved", PreservedAnalyses::all(), true});
  PreservedAnalyses Own;
  Own.preserve<DTransSafetyAnalyzer>();
  Rows.push_back({"this analysis preserved", Own, true});
  PreservedAnalyses Other;
  Other.preserve<DTransImmutableAnalysis>();
  Rows.push_back({"another analysis preserved", Other, false});
  PreservedAnalyses Abandoned = PreservedAnalyses::all();
  Abandoned.abandon<DTransSafetyAnalyzer>();
  Rows.push_back({"abandoned", Abandoned, false});
  for (Row &R : Rows) {
    MAM.getResult<DTransSafetyAnalyzer>(*M);
    MAM.invalidate(*M, R.PA);
    EXPECT_EQ(MAM.getCachedResult<DTransSafetyAnalyzer>(*M) != nullptr, R.Kept) << R.What;
  }
  MAM.clear();
  AM.FAM.clear();
}

TEST(SafetyAnalyzer, WholeProgramAnswersComeFromTheInterproceduralRegistration) {
  struct Row {
    const char *What;
    bool RegisterIPO, AssumeWhole, LibSupport;
    bool WholeProgramSafe, LibAllowed;
    DTransSafetyInfo::StopReason Stop;
  } const Rows[] = {
      {"data-layout passes alone", false, true, true, false, false,
       DTransSafetyInfo::StopReason::NotWholeProgram},
      {"not a whole program", true, false, true, false, true,
       DTransSafetyInfo::StopReason::NotWholeProgram},
      {"no library support", true, true, false, true, false,
       DTransSafetyInfo::StopReason::LibrarySupportNotAllowed},
      {"both", true, true, true, true, true, DTransSafetyInfo::StopReason::Completed},
  };
  const bool Saved = llvm_zemyx_wp_analysis::AssumeWholeProgram;
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    llvm_zemyx_wp_analysis::AssumeWholeProgram = R.AssumeWhole;
    LLVMContext Ctx;
    std::unique_ptr<Module> M = DTransTest::Parse(Ctx, kProgram);
    ASSERT_TRUE(M);
    PassBuilder PB;
    TargetSettings Settings;
    Settings.LibVHQAllowed = R.LibSupport;
    if (R.RegisterIPO)
      registerIPOPasses(PB, nullptr, Settings);
    registerDTransPasses(PB);
    ZemyxTest::AnalysisManagers AM(PB);
    const WholeProgramAnswers WP = DTransWholeProgramAnswersAnalysis::get(*M, AM.MAM);
    EXPECT_EQ(WP.WholeProgramSafe, R.WholeProgramSafe);
    EXPECT_EQ(WP.LibVHQAllowedEverywhere, R.LibAllowed);
    EXPECT_EQ(AM.MAM.getResult<DTransSafetyAnalyzer>(*M).getStopReason(), R.Stop);
    AM.MAM.clear();
    AM.FAM.clear();
  }
  llvm_zemyx_wp_analysis::AssumeWholeProgram = Saved;
}

TEST(SafetyAnalyzer, WholeProgramAnswersGoWithTheirSource) {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = DTransTest::Parse(Ctx, kProgram);
  ASSERT_TRUE(M);
  PassBuilder PB;
  registerIPOPasses(PB, nullptr);
  registerDTransPasses(PB);
  ZemyxTest::AnalysisManagers AM(PB);
  struct Row {
    const char *What;
    PreservedAnalyses PA;
    bool Kept;
  };
  std::vector<Row> Rows;
  Rows.push_back({"all preserved", PreservedAnalyses::all(), true});
  Rows.push_back({"nothing preserved", PreservedAnalyses::none(), false});
  PreservedAnalyses SourceAbandoned = PreservedAnalyses::all();
  SourceAbandoned.abandon<WholeProgramAnalysis>();
  Rows.push_back({"the whole-program result abandoned", SourceAbandoned, false});
  PreservedAnalyses OnlyAnswers;
  OnlyAnswers.preserve<DTransWholeProgramAnswersAnalysis>();
  Rows.push_back({"the answers alone preserved", OnlyAnswers, false});
  PreservedAnalyses Both = OnlyAnswers;
  Both.preserve<WholeProgramAnalysis>();
  Rows.push_back({"the answers and their source preserved", Both, true});
  for (Row &R : Rows) {
    AM.MAM.getResult<DTransWholeProgramAnswersAnalysis>(*M);
    AM.MAM.invalidate(*M, R.PA);
    EXPECT_EQ(AM.MAM.getCachedResult<DTransWholeProgramAnswersAnalysis>(*M) != nullptr, R.Kept)
        << R.What;
  }
  AM.MAM.clear();
  AM.FAM.clear();
}

//===- Hostile shapes -----------------------------------------------------===//

TEST(SafetyAnalyzer, LongRingsDeepNestingAndWideStructures) {
  // 3,000 structures in a ring through pointer fields, 1,000 structures
  // nested by value, a structure of 10,000 fields, and a global whose
  // initialiser nests as deep.
  constexpr unsigned Ring = 3000, Depth = 1000, Wide = 10000;
  std::string Types, Nodes, List;
  raw_string_ostream T(Types), N(Nodes), L(List);
  unsigned NextNode = 1;
  N << "!0 = !{i32 0, i32 0}\n";
  auto Describe = [&](const std::string &Descriptor) {
    L << (List.empty() ? "!" : ", !") << NextNode;
    N << "!" << NextNode++ << " = !{" << Descriptor << "}\n";
  };
  auto Reference = [&](const std::string &Body) {
    N << "!" << NextNode << " = !{" << Body << "}\n";
    return NextNode++;
  };
  auto Name = [](const char *Prefix, unsigned I) {
    std::string Text = Prefix;
    Text += std::to_string(I);
    return Text;
  };
  for (unsigned I = 0; I != Ring; ++I) {
    const std::string Self = Name("%struct.R", I), Next = Name("%struct.R", (I + 1) % Ring);
    T << Self << " = type { i32, ptr }\n";
    const unsigned Ptr = Reference(Next + " zeroinitializer, i32 1");
    std::string D;
    raw_string_ostream(D) << "!\"S\", " << Self << " zeroinitializer, i32 2, !0, !" << Ptr;
    Describe(D);
  }
  for (unsigned I = 0; I != Depth; ++I) {
    const std::string Self = Name("%struct.D", I);
    std::string D;
    raw_string_ostream DS(D);
    DS << "!\"S\", " << Self << " zeroinitializer, i32 1, !";
    if (I == 0) {
      T << Self << " = type { i32 }\n";
      DS << 0;
    } else {
      const std::string Inner = Name("%struct.D", I - 1);
      T << Self << " = type { " << Inner << " }\n";
      DS << Reference(Inner + " zeroinitializer, i32 0");
    }
    Describe(D);
  }
  {
    std::string D;
    raw_string_ostream DS(D);
    DS << "!\"S\", %struct.W zeroinitializer, i32 " << Wide;
    T << "%struct.W = type { i32";
    for (unsigned I = 0; I != Wide; ++I) {
      if (I)
        T << ", i32";
      DS << ", !0";
    }
    T << " }\n";
    Describe(D);
  }
  // The outermost structure as an internal global, its initialiser nested
  // as deep.
  std::string Init = "{ i32 1 }";
  for (unsigned I = 1; I != Depth; ++I) {
    std::string Outer = "{ ";
    Outer += Name("%struct.D", I - 1);
    Outer += " ";
    Outer += Init;
    Outer += " }";
    Init = std::move(Outer);
  }
  const std::string Top = Name("%struct.D", Depth - 1);
  const unsigned GlobalRef = Reference(Top + " zeroinitializer, i32 0");
  T << "@deep = internal global " << Top << " " << Init << ", !zemyx_dtrans_type !" << GlobalRef
    << "\ndefine i32 @main() {\n  ret i32 0\n}\n!zemyx.dtrans.types = !{" << List << "}\n";

  Analysed A(Types + Nodes);
  ASSERT_TRUE(A.Info.useDTransSafetyAnalysis());
  EXPECT_TRUE(A.SD("struct.D0") & (GlobalInstance | HasInitializerList));
  auto *D0 = A.Info.getStructInfo(StructType::getTypeByName(A.Ctx, "struct.D0"));
  ASSERT_NE(D0, nullptr);
  ASSERT_EQ(D0->getField(0).values().size(), 1u);
  EXPECT_EQ(A.Info.getStructInfo(StructType::getTypeByName(A.Ctx, "struct.W"))->getNumFields(),
            Wide);

  A.Info.setBaseTypeInfoSafetyData(A.Struct("struct.R0"), BadCasting);
  unsigned Marked = 0;
  for (unsigned I = 0; I != Ring; ++I)
    Marked += (A.SD(Name("struct.R", I)) & BadCasting) != 0;
  EXPECT_EQ(Marked, Ring);
  A.Info.setBaseTypeInfoSafetyData(A.Struct(Name("struct.D", Depth - 1)),
                                   VolatileAccess);
  EXPECT_TRUE(A.SD("struct.D0") & VolatileAccess);
}

// An owner of 2,000 pointer fields to a structure holding 2,000 copies of a
// structure of 2,000 integers, its last field a structure S: finding S
// inside the owner walks each type once per depth, not 8 * 10^9 paths.
TEST(SafetyAnalyzer, CallSubGraphOwnersOfWideStructures) {
  constexpr unsigned Wide = 2000;
  std::string IR;
  raw_string_ostream OS(IR);
  auto Body = [&](const char *Field, const char *Last) {
    OS << "type { ";
    for (unsigned I = 0; I != Wide; ++I)
      OS << (I ? ", " : "") << Field;
    if (Last)
      OS << ", " << Last;
    OS << " }\n";
  };
  OS << "%struct.S = type { i32 }\n%struct.E = ";
  Body("ptr", "%struct.S");
  OS << "%struct.U = ";
  Body("i32", nullptr);
  OS << "%struct.T = ";
  Body("%struct.U", nullptr);
  OS << "define void @method(ptr \"zemyx_dtrans_func_index\"=\"1\" %e) "
        "!zemyx.dtrans.func.type !9 {\n"
        "  %s = getelementptr %struct.E, ptr %e, i64 0, i32 "
     << Wide << "\n  %f = getelementptr %struct.S, ptr %s, i64 0, i32 0\n"
        "  store i32 1, ptr %f\n  ret void\n}\n"
        "!zemyx.dtrans.types = !{!1, !2, !3, !4}\n"
        "!0 = !{i32 0, i32 0}\n!5 = !{%struct.T zeroinitializer, i32 1}\n"
        "!6 = !{%struct.U zeroinitializer, i32 0}\n!7 = !{%struct.S zeroinitializer, i32 0}\n"
        "!8 = !{%struct.E zeroinitializer, i32 1}\n!9 = distinct !{!8}\n"
        "!1 = !{!\"S\", %struct.S zeroinitializer, i32 1, !0}\n";
  auto Describe = [&](unsigned Node, const char *Name, const char *Field, unsigned Fields,
                      const char *Last) {
    OS << "!" << Node << " = !{!\"S\", %struct." << Name << " zeroinitializer, i32 " << Fields;
    for (unsigned I = 0; I != Wide; ++I)
      OS << ", " << Field;
    if (Last)
      OS << ", " << Last;
    OS << "}\n";
  };
  Describe(2, "E", "!5", Wide + 1, "!7");
  Describe(3, "T", "!6", Wide, nullptr);
  Describe(4, "U", "!0", Wide, nullptr);

  Analysed A(IR);
  ASSERT_TRUE(A.Info.useDTransSafetyAnalysis());
  auto *E = StructType::getTypeByName(A.Ctx, "struct.E");
  for (const char *Name : {"struct.S", "struct.E"}) {
    StructInfo *SI = A.Info.getStructInfo(StructType::getTypeByName(A.Ctx, Name));
    ASSERT_NE(SI, nullptr) << Name;
    EXPECT_FALSE(SI->isCallSubGraphBottom()) << Name;
    EXPECT_EQ(SI->getCallSubGraphRoot(), E) << Name;
  }
}

} // namespace

namespace {

/// An object of a data pointer and `Methods` methods over Data, with a
/// method's body and the metadata; `Body` holds the functions that set it
/// up.
std::string DataPointerObjectModule(const std::string &Body, unsigned Methods = 2) {
  std::string Type = "%struct.Obj = type { ptr";
  std::string Descriptor = "!0 = !{!\"S\", %struct.Obj zeroinitializer, i32 ";
  Descriptor += std::to_string(Methods + 1);
  Descriptor += ", !22";
  for (unsigned I = 0; I != Methods; ++I) {
    Type += ", ptr";
    Descriptor += ", !30";
  }
  return Type + " }\n%struct.Data = type { i32, i32 }\n" + Body +
         "define void @data_set(ptr \"zemyx_dtrans_func_index\"=\"1\" %d) "
         "!zemyx.dtrans.func.type !41 {\n"
         "  %x = getelementptr %struct.Data, ptr %d, i64 0, i32 1\n"
         "  store i32 1, ptr %x\n  ret void\n}\n"
         "define void @obj_call(ptr \"zemyx_dtrans_func_index\"=\"1\" %o) "
         "!zemyx.dtrans.func.type !40 {\n"
         "  %f0 = getelementptr %struct.Obj, ptr %o, i64 0, i32 0\n"
         "  %d = load ptr, ptr %f0\n"
         "  %f1 = getelementptr %struct.Obj, ptr %o, i64 0, i32 1\n"
         "  %fn = load ptr, ptr %f1\n  call void %fn(ptr %d)\n  ret void\n}\n"
         "declare !zemyx.dtrans.func.type !41 \"zemyx_dtrans_func_index\"=\"1\" ptr "
         "@malloc(i64)\n"
         "!zemyx.dtrans.types = !{!0, !1}\n"
         + Descriptor + "}\n"
         "!1 = !{!\"S\", %struct.Data zeroinitializer, i32 2, !20, !20}\n"
         "!20 = !{i32 0, i32 0}\n!22 = !{i8 0, i32 1}\n!23 = !{!\"void\", i32 0}\n"
         "!30 = !{!{!\"F\", i1 false, i32 1, !23, !22}, i32 1}\n"
         "!40 = distinct !{!{%struct.Obj zeroinitializer, i32 1}}\n!41 = distinct !{!22}\n";
}

const char *const AllocateData = "  %m = call ptr @malloc(i64 8)\n"
                                 "  %m0 = getelementptr %struct.Data, ptr %m, i64 0, i32 0\n"
                                 "  store i32 0, ptr %m0\n"
                                 "  %f0 = getelementptr %struct.Obj, ptr %o, i64 0, i32 0\n"
                                 "  store ptr %m, ptr %f0\n";

const char *const StoreMethod = "  %f1 = getelementptr %struct.Obj, ptr %o, i64 0, i32 1\n"
                                "  store ptr @data_set, ptr %f1\n";

constexpr SafetyData PendingOrBase = BadCasting | BadCastingPending | BadCastingConditional |
                                     UnsafePointerStore | UnsafePointerStorePending |
                                     MismatchedElementAccess | MismatchedElementAccessPending;

} // namespace

// The store search from a method store finds the allocation of the data
// object at the far end of 50,000 single-predecessor blocks, behind it and
// ahead of it, and at the end of 3,000 callees that pass the object on;
// it walks them without recursion, so the idiom holds and nothing is left.
TEST(SafetyAnalyzer, BadCastingSearchesCrossLongChainsOfBlocksAndCalls) {
  constexpr unsigned Blocks = 50000, Calls = 3000;
  const std::string Head = "define void @obj_init(ptr \"zemyx_dtrans_func_index\"=\"1\" %o) "
                           "!zemyx.dtrans.func.type !40 {\nentry:\n";
  auto Chain = [](std::string &IR, const char *Prefix) {
    for (unsigned I = 0; I != Blocks; ++I)
      IR += "  br label %" + std::string(Prefix) + std::to_string(I) + "\n" + Prefix +
            std::to_string(I) + ":\n";
  };
  std::string Backward = Head + AllocateData;
  Chain(Backward, "b");
  Backward += std::string(StoreMethod) + "  ret void\n}\n";
  std::string Forward = Head + StoreMethod;
  Chain(Forward, "b");
  Forward += std::string(AllocateData) + "  ret void\n}\n";
  std::string Callees = Head + StoreMethod + "  call void @pass0(ptr %o)\n  ret void\n}\n";
  for (unsigned I = 0; I != Calls; ++I) {
    Callees += "define void @pass" + std::to_string(I) +
               "(ptr \"zemyx_dtrans_func_index\"=\"1\" %o) !zemyx.dtrans.func.type !40 {\n"
               "  %g = getelementptr %struct.Obj, ptr %o, i64 0, i32 2\n";
    if (I + 1 != Calls)
      Callees += "  call void @pass" + std::to_string(I + 1) + "(ptr %o)\n";
    else
      Callees += AllocateData;
    Callees += "  ret void\n}\n";
  }
  for (const std::string *Body : {&Backward, &Forward, &Callees}) {
    Analysed A(DataPointerObjectModule(*Body));
    ASSERT_TRUE(A.Info.useDTransSafetyAnalysis());
    EXPECT_EQ(A.SD("struct.Data") & PendingOrBase, 0u);
    EXPECT_EQ(A.SD("struct.Obj") & PendingOrBase, 0u);
  }
  // The same with a block in the middle of the forward chain that branches
  // to itself for ever: the search meets it again and gives up.
  std::string Label = "b";
  Label += std::to_string(Blocks / 2);
  std::string Looping = Forward;
  const size_t At = Looping.find(Label + ":\n") + Label.size() + 2;
  Looping.insert(At, "  br label %" + Label + "\ndead:\n");
  Analysed Loop(DataPointerObjectModule(Looping));
  ASSERT_TRUE(Loop.Info.useDTransSafetyAnalysis());
  EXPECT_TRUE(Loop.SD("struct.Data") & BadCasting);
  EXPECT_FALSE(Loop.SD("struct.Data") & BadCastingPending);
}

// An object with 20,000 methods stored in one block before its data is
// allocated: each store's search would walk the whole block, so together
// they run out of their budget and the analyzer gives up, in well under a
// second instead of minutes. With 40 methods the idiom still holds.
TEST(SafetyAnalyzer, BadCastingSearchesOfManyMethodStoresStayBounded) {
  for (unsigned Methods : {40u, 20000u}) {
    std::string IR = "define void @obj_init(ptr \"zemyx_dtrans_func_index\"=\"1\" %o) "
          "!zemyx.dtrans.func.type !40 {\n";
    for (unsigned I = 1; I <= Methods; ++I) {
      const std::string N = std::to_string(I);
      IR += "  %f" + N + " = getelementptr %struct.Obj, ptr %o, i64 0, i32 " + N +
            "\n  store ptr @data_set, ptr %f" + N + "\n";
    }
    IR += std::string(AllocateData) + "  ret void\n}\n";
    Analysed A(DataPointerObjectModule(IR, Methods));
    ASSERT_TRUE(A.Info.useDTransSafetyAnalysis());
    if (Methods == 40)
      EXPECT_EQ(A.SD("struct.Data") & PendingOrBase, 0u);
    else
      EXPECT_TRUE(A.SD("struct.Data") & BadCasting);
    EXPECT_FALSE(A.SD("struct.Data") & BadCastingPending);
  }
}
