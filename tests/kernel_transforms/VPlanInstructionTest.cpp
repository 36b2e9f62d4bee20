//===- VPlanInstructionTest.cpp - Plan opcodes, flags and classes ---------===//

#include "VPlanFixtures.h"

#include "Vectorizer/VPlan/VPInstructions.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/MDBuilder.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/ProfDataUtils.h"

#include <utility>

using namespace llvm;
using namespace llvm::vpo;

namespace {

using VPlanOpcodes = VPlanTest;
using VPlanFlags = VPlanTest;
using VPlanClasses = VPlanTest;
using VPlanBranchWeights = VPlanTest;
using VPlanCalls = VPlanTest;

// Checks the plan's instructions: opcode numbers and classes, the flags word, side effects,
// cloning, branch weights and how calls are to be vectorized. Most tests hold a table of rows with
// the expected answer and run each row through the same checks. A small LLVM function supplies
// real instructions to copy flags from or to stand underneath plan instructions, which VPBuilder
// usually places in a block of the fixture's plan. Instructions made on the stack or by clone have
// no block, so the tests drop their references by hand before they are destroyed.
struct OpcodeRow {
  unsigned Number;
  const char *Enumerator;
  const char *Class;
  // Compares the text of both names, since the same literal in two tables need not have the same
  // address.
  bool operator==(const OpcodeRow &O) const {
    return Number == O.Number && StringRef(Enumerator) == O.Enumerator &&
           StringRef(Class) == O.Class;
  }
};

// Lets a failed comparison print the row as number, enumerator and class.
std::ostream &operator<<(std::ostream &OS, const OpcodeRow &R) {
  return OS << R.Number << ' ' << R.Enumerator << ' ' << R.Class;
}

// The plan opcodes, with the numbers the code generators switch on and the
// classes that carry them.
const OpcodeRow BindingOpcodes[] = {
      {69, "Not", "(plain)"},
      {70, "Abs", "(plain)"},
      {71, "AllZeroCheck", "(plain)"},
      {72, "Pred", "(plain)"},
      {73, "SMax", "(plain)"},
      {74, "UMax", "(plain)"},
      {75, "FMax", "(plain)"},
      {76, "SMin", "(plain)"},
      {77, "UMin", "(plain)"},
      {78, "UMinSeq", "(plain)"},
      {79, "FMin", "(plain)"},
      {80, "FMaximum", "(plain)"},
      {81, "FMinimum", "(plain)"},
      {82, "InductionInit", "VPInductionInit"},
      {83, "InductionInitStep", "VPInductionInitStep"},
      {84, "InductionFinal", "VPInductionFinal"},
      {85, "ReductionInit", "VPReductionInit"},
      {86, "ReductionInitPartial", "VPReductionInitPartial"},
      {87, "ReductionInitArray", "VPReductionInitArray"},
      {88, "F90DVReductionInit", "F90DVTemplInst<88u>"},
      {89, "ReductionFinal", "VPReductionFinal"},
      {90, "ReductionFinalPartial", "VPReductionFinalPartial"},
      {91, "ReductionFinalF90DV", "VPReductionFinalF90DV"},
      {92, "ReductionFinalUDR", "VPReductionFinalUDR"},
      {93, "ReductionFinalInscan", "VPReductionFinalInscan"},
      {94, "ReductionFinalArray", "VPReductionFinalArrayCmplxImpl<94u>"},
      {95, "ReductionFinalCmplx", "VPReductionFinalArrayCmplxImpl<95u>"},
      {96, "AllocatePrivate", "VPAllocatePrivate"},
      {97, "AllocateDVBuffer", "VPAllocateDVBuffer"},
      {98, "Subscript", "VPSubscriptInst"},
      {99, "Blend", "VPBlendInst"},
      {100, "HIRCopy", "VPHIRCopyInst"},
      {101, "OrigTripCountCalculation", "VPOrigTripCountCalculation"},
      {102, "VectorTripCountCalculation", "VPVectorTripCountCalculation"},
      {103, "ActiveLane", "VPActiveLane"},
      {104, "ActiveLaneExtract", "VPActiveLaneExtract"},
      {105, "ConstStepVector", "VPConstStepVector"},
      {106, "ScalarPeel", "VPScalarPeel"},
      {107, "ScalarPeelHIR", "VPScalarPeelHIR"},
      {108, "ScalarRemainder", "VPScalarRemainder"},
      {109, "ScalarRemainderHIR", "VPScalarRemainderHIR"},
      {110, "OrigLiveOutPeel", "VPOrigLiveOutImpl<VPScalarPeel, llvm::Value, 110u>"},
      {111, "OrigLiveOutRemainder", "VPOrigLiveOutImpl<VPScalarRemainder, llvm::Value, 111u>"},
      {112, "OrigLiveOutPeelHIR", "VPOrigLiveOutImpl<VPScalarPeelHIR, llvm::loopopt::DDRef, 112u>"},
      {113, "OrigLiveOutRemainderHIR", "VPOrigLiveOutImpl<VPScalarRemainderHIR, llvm::loopopt::DDRef, 113u>"},
      {114, "PushVF", "VPPushVF"},
      {115, "PopVF", "(plain)"},
      {116, "PlanAdapter", "VPlanAdapter"},
      {117, "PlanPeelAdapter", "VPlanPeelAdapter"},
      {118, "VLSLoad", "VPVLSLoad"},
      {119, "VLSStore", "VPVLSStore"},
      {120, "VLSGather", "VPVLSLoad"},
      {121, "VLSScatter", "VPVLSStore"},
      {122, "VLSExtract", "VPVLSExtract"},
      {123, "VLSInsert", "VPVLSInsert"},
      {124, "InvSCEVWrapper", "VPInvSCEVWrapper"},
      {125, "PrivateFinalCond", "VPPrivateFinalC<125u>"},
      {126, "PrivateFinalCondMem", "VPPrivateFinalC<126u>"},
      {127, "PrivateFinalUncond", "(plain)"},
      {128, "PrivateFinalUncondMem", "(plain)"},
      {129, "PrivateFinalMasked", "(plain)"},
      {130, "PrivateFinalMaskedMem", "(plain)"},
      {131, "PrivateFinalArray", "(plain)"},
      {132, "PrivateFinalArrayMasked", "(plain)"},
      {133, "PrivateLastValueNonPOD", "VPPrivateLastValueNonPODTemplInst<133u>"},
      {134, "PrivateNonPODArrayCtor", "VPPrivateNonPODInstImpl<134u>"},
      {135, "PrivateNonPODArrayDtor", "VPPrivateNonPODInstImpl<135u>"},
      {136, "PrivateLastValueNonPODArray", "VPPrivateNonPODInstImpl<136u>"},
      {137, "PrivateLastValueNonPODArrayMasked", "VPPrivateNonPODInstImpl<137u>"},
      {138, "CompressStore", "VPLoadStoreInst"},
      {139, "CompressStoreNonu", "VPLoadStoreInst"},
      {140, "ExpandLoad", "VPLoadStoreInst"},
      {141, "ExpandLoadNonu", "VPLoadStoreInst"},
      {142, "CompressExpandInit", "VPCompressExpandInit"},
      {143, "CompressExpandFinal", "VPCompressExpandFinal"},
      {144, "CompressExpandIndex", "VPCompressExpandIndex"},
      {145, "CompressExpandIndexInc", "VPCompressExpandIndexInc"},
      {146, "CompressExpandActiveCount", "(plain)"},
      {147, "PrivateLastValueNonPODMasked", "VPPrivateLastValueNonPODTemplInst<147u>"},
      {148, "GeneralMemOptConflict", "VPGeneralMemOptConflict"},
      {149, "ConflictInsn", "VPConflictInsn"},
      {150, "TreeConflict", "VPTreeConflict"},
      {151, "ConvertMaskToInt", "VPConvertMaskToInt"},
      {152, "Permute", "VPPermute"},
      {153, "RunningInclusiveReduction", "VPRunningInclusiveReduction"},
      {154, "RunningExclusiveReduction", "VPRunningExclusiveReduction"},
      {155, "RunningInclusiveUDS", "VPRunningInclusiveUDS"},
      {156, "RunningExclusiveUDS", "VPRunningExclusiveUDS"},
      {157, "ExtractLastVectorLane", "(plain)"},
      {158, "TransformLibraryCall", "VPTransformLibraryCall"},
      {159, "AggregateExtract", "(plain)"},
      {160, "F90DVPrivateInit", "F90DVTemplInst<160u>"},
      {161, "F90DVPrivateFinal", "F90DVTemplInst<161u>"},
      {162, "F90DVPrivateFinalMasked", "F90DVTemplInst<162u>"},
      {163, "EarlyExitCond", "VPEarlyExitCond"},
      {164, "EarlyExitExecMask", "VPEarlyExitExecMask"},
      {165, "EarlyExitLane", "VPEarlyExitLane"},
      {166, "EarlyExitID", "VPEarlyExitID"},
      {167, "SelectValOrLane", "VPSelectValOrLane"},
};
// Opcodes whose flags word holds fast-math flags once their type is or
// contains floating point, and those without side effects.
const unsigned FPWhenFloatOpcodes[] = {82, 83, 84, 89, 90, 93, 94, 95, 100,
                                         150, 153, 154, 158};
// Plan opcodes missing here are expected to have side effects, so a new one without any has to be
// added. SMax, number 73, is not listed and therefore counts as having them.
const unsigned OpcodesWithoutSideEffects[] = {69, 70, 71, 82, 98, 100, 103,
                                                104, 105, 163};

// The expected table above is written out by hand, while the actual one is generated from the
// opcode definition file. A renumbered, renamed or reordered entry there shows up as a differing
// row.
TEST(VPlanOpcodeTable, HoldsTheBindingNumbersClassesAndKinds) {
  struct CodeRow {
    OpcodeRow Row;
    bool FPWhenFloat;
    bool SideEffects;
  };
  // The operator kind column of the included file is spelled with these two names. Defining them
  // as booleans turns the column into the FPWhenFloat field.
  constexpr bool NoOperator = false, FPWhenFloat = true;
  // The macro keeps five columns of an entry and ignores the last three. The enumerator is turned
  // into text with #, while the class column is used as it stands.
  const CodeRow Code[] = {
#define VPLAN_OPCODE(Number, Enumerator, Class, OperatorKind, SideEffects, SVAInstBits,        \
                     SVARetValBits, SVAOperandBits)                                            \
  {{Number, #Enumerator, Class}, OperatorKind, SideEffects},
#include "Vectorizer/VPlan/VPInstructionOpcodes.def"
  };
  (void)NoOperator;
  (void)FPWhenFloat;
  // Both tables are walked with one index below, so different lengths must end the test here.
  ASSERT_EQ(std::size(Code), std::size(BindingOpcodes));
  for (size_t I = 0; I != std::size(Code); ++I) {
    // A copy, because the class is rewritten for plain opcodes and the table is constant.
    OpcodeRow Expected = BindingOpcodes[I];
    if (StringRef(Expected.Class) == "(plain)")
      Expected.Class = "VPInstruction";
    EXPECT_EQ(Code[I].Row, Expected);
    unsigned N = Code[I].Row.Number;
    EXPECT_EQ(Code[I].FPWhenFloat, is_contained(FPWhenFloatOpcodes, N)) << N;
    EXPECT_EQ(Code[I].SideEffects, !is_contained(OpcodesWithoutSideEffects, N))
        << N;
    EXPECT_STREQ(VPInstruction::getOpcodeName(N), Code[I].Row.Enumerator);
  }
  // The first and last numbers of the table: 69 to 167 makes 99 opcodes without a gap.
  EXPECT_EQ(VPInstruction::FirstPlanOpcode, 69u);
  EXPECT_EQ(unsigned(VPInstruction::SelectValOrLane), 167u);
  EXPECT_TRUE(VPInstruction::isLLVMOpcode(Instruction::Freeze));
  EXPECT_FALSE(VPInstruction::isLLVMOpcode(VPInstruction::Not));
  // The name lookup also covers LLVM's own opcodes, not just those of the plan.
  EXPECT_STREQ(VPInstruction::getOpcodeName(Instruction::PtrToAddr), "ptrtoaddr");
}

// Some opcodes decide the kind alone: FCmp is a floating-point operator although its result is i1.
// For phi, select, call and some plan opcodes the type decides, so the same opcode appears with
// both answers.
TEST_F(VPlanOpcodes, OperatorKindsFollowOpcodeAndType) {
  Type *V4F = FixedVectorType::get(F32, 4);
  // A struct counts as floating point only if its members do: the call returning two floats
  // qualifies, the one returning a float and an i32 does not.
  Type *Pair = StructType::get(Ctx, {F32, F32});
  Type *Mixed = StructType::get(Ctx, {F32, I32});
  // Three arrays of two vectors of four floats. The type has to be unwrapped through both array
  // levels and the vector before the float is found.
  Type *Nested = ArrayType::get(ArrayType::get(V4F, 2), 3);
  // InductionInit and ReductionInit differ on the same float type because 82 is among the opcodes
  // whose flags depend on the type and 85 is not.
  struct Row {
    unsigned Opcode;
    Type *Ty;
    VPInstruction::OperatorKind Kind;
  } Rows[] = {
      {Instruction::FAdd, F32, VPInstruction::FPMathOperatorKind},
      {Instruction::FCmp, I1, VPInstruction::FPMathOperatorKind},
      {Instruction::FPExt, F32, VPInstruction::FPMathOperatorKind},
      {Instruction::PHI, F32, VPInstruction::FPMathOperatorKind},
      {Instruction::PHI, I32, VPInstruction::NoOperatorKind},
      {Instruction::Call, Pair, VPInstruction::FPMathOperatorKind},
      {Instruction::Call, Mixed, VPInstruction::NoOperatorKind},
      {Instruction::Select, Nested, VPInstruction::FPMathOperatorKind},
      {Instruction::Select, I32, VPInstruction::NoOperatorKind},
      {VPInstruction::InductionInit, F32, VPInstruction::FPMathOperatorKind},
      {VPInstruction::InductionInit, I64, VPInstruction::NoOperatorKind},
      {VPInstruction::ReductionInit, F32, VPInstruction::NoOperatorKind},
      {Instruction::Add, I32, VPInstruction::OverflowingBinaryOperatorKind},
      {Instruction::Shl, I32, VPInstruction::OverflowingBinaryOperatorKind},
      {Instruction::AShr, I32, VPInstruction::PossiblyExactOperatorKind},
      {Instruction::UDiv, I32, VPInstruction::PossiblyExactOperatorKind},
      {Instruction::URem, I32, VPInstruction::NoOperatorKind},
      {Instruction::PtrToAddr, I64, VPInstruction::NoOperatorKind},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(VPInstruction::getOperatorKind(R.Opcode, R.Ty), R.Kind)
        << VPInstruction::getOpcodeName(R.Opcode);
}

/// A function with one block, for LLVM instructions to copy flags from and
/// to.
struct LLVMBody {
  // Must stay declared before the builder, whose initializer creates its block inside this
  // function. The module owns the function, so nothing is freed here.
  Function *F;
  IRBuilder<> B;
  LLVMBody(Module &M, Type *I32, Type *F32)
      : F(Function::Create(FunctionType::get(Type::getVoidTy(M.getContext()),
                                             {I32, F32}, false),
                           GlobalValue::ExternalLinkage, "body", M)),
        B(BasicBlock::Create(M.getContext(), "entry", F)) {}
  // The parameters serve as operands because they are not constants: IRBuilder folds operations on
  // constants and would then return no instruction.
  Value *i() { return F->getArg(0); }
  Value *f() { return F->getArg(1); }
};

// The flags word is read according to the kind of the operator, so the same bits mean different
// things on an add and on an fadd. Copying between unlike kinds must therefore clear the target's
// flags and not carry bits across.
TEST_F(VPlanFlags, CopyingFlagsKeepsEachOperatorItsOwnKind) {
  LLVMBody Body(*M, I32, F32);
  // The last two arguments are no unsigned wrap and no signed wrap, in this order, so this add has
  // the signed flag only.
  auto *AddNSW = cast<Instruction>(Body.B.CreateAdd(Body.i(), Body.i(), "", false, true));
  auto *UDivExact = cast<Instruction>(Body.B.CreateExactUDiv(Body.i(), Body.i()));
  auto *FAddFast = cast<Instruction>(Body.B.CreateFAdd(Body.f(), Body.f()));
  FAddFast->setFast(true);
  auto *AddBoth = cast<Instruction>(Body.B.CreateAdd(Body.i(), Body.i(), "", true, true));

  VPValue *X = def("x", I32);
  VPValue *Y = def("y", F32);
  VPInstruction Add(Instruction::Add, I32, {X, X});
  Add.copyOperatorFlagsFrom(AddNSW);
  // Compares the whole word, which also rules out stray bits that the two queries below would not
  // notice.
  EXPECT_EQ(Add.getOperatorFlags(), VPInstruction::NoSignedWrapBit);
  EXPECT_TRUE(Add.hasNoSignedWrap());
  EXPECT_FALSE(Add.hasNoUnsignedWrap());

  VPInstruction Div(Instruction::UDiv, I32, {X, X});
  Div.copyOperatorFlagsFrom(UDivExact);
  EXPECT_TRUE(Div.isExact());

  VPInstruction FAdd(Instruction::FAdd, F32, {Y, Y});
  FAdd.copyOperatorFlagsFrom(FAddFast);
  EXPECT_TRUE(FAdd.getFastMathFlags().isFast());

  // The plan add's wrap bits never reach an fadd, which loses its fast-math
  // flags; a plan fadd clears an LLVM add's wrap flags.
  Add.copyOperatorFlagsTo(FAddFast);
  EXPECT_TRUE(FAddFast->getFastMathFlags().none());
  // AddBoth started with both wrap flags. The plan fadd has none to offer and must clear them,
  // which also prepares the next copy: the signed flag found afterwards can only come from Add.
  FAdd.copyOperatorFlagsTo(AddBoth);
  EXPECT_FALSE(AddBoth->hasNoSignedWrap());
  EXPECT_FALSE(AddBoth->hasNoUnsignedWrap());
  Add.copyOperatorFlagsTo(AddBoth);
  EXPECT_TRUE(AddBoth->hasNoSignedWrap());
  EXPECT_FALSE(AddBoth->hasNoUnsignedWrap());
  // FAddFast lost its flags to the copy from Add above, so being fast again proves that this copy
  // set them.
  FAdd.copyOperatorFlagsTo(FAddFast);
  EXPECT_TRUE(FAddFast->getFastMathFlags().isFast());
  // These instructions live on the stack and use values of the fixture, so they have to leave the
  // users of X and Y before they are destroyed.
  Add.dropAllReferences();
  Div.dropAllReferences();
  FAdd.dropAllReferences();
}

// Whether a select has fast-math flags depends on its type. The integer select gets every bit of
// the word set and must still report none, because the question is settled before the bits are
// read.
TEST_F(VPlanFlags, FastMathFlagsNeedAFloatingPointOperator) {
  VPValue *C = def("c", I1);
  VPValue *X = def("x", I32);
  VPValue *Y = def("y", F32);
  VPInstruction IntSelect(Instruction::Select, I32, {C, X, X});
  VPInstruction FloatSelect(Instruction::Select, F32, {C, Y, Y});
  IntSelect.setOperatorFlags(~0u);
  // The word takes LLVM's own fast-math bit, and the typed query reads it back.
  FloatSelect.setOperatorFlags(FastMathFlags::NoNaNs);
  EXPECT_FALSE(IntSelect.hasFastMathFlags());
  EXPECT_TRUE(IntSelect.getFastMathFlags().none());
  EXPECT_TRUE(FloatSelect.hasFastMathFlags());
  EXPECT_TRUE(FloatSelect.getFastMathFlags().noNaNs());
  // A fresh instruction starts with a cleared word.
  VPInstruction Fresh(Instruction::FMul, F32, {Y, Y});
  EXPECT_EQ(Fresh.getOperatorFlags(), 0u);
  for (VPInstruction *I : {&IntSelect, &FloatSelect, &Fresh})
    I->dropAllReferences();
}

// Where an LLVM instruction stands underneath, it gives the answer; otherwise the plan opcode
// does. A load with nothing known about it counts as having side effects, and LLVM's simple load
// underneath lifts that while a volatile one does not.
TEST_F(VPlanOpcodes, SideEffectsFollowTheUnderlyingInstructionFirst) {
  LLVMBody Body(*M, I32, F32);
  Value *Slot = Body.B.CreateAlloca(I32);
  Instruction *Load = Body.B.CreateLoad(I32, Slot);
  Instruction *Volatile = Body.B.CreateLoad(I32, Slot, /*isVolatile=*/true);
  Function *StackSave = Intrinsic::getOrInsertDeclaration(M.get(), Intrinsic::stacksave, {Ptr});
  // Declared without attributes or body, so nothing rules out that a call of it writes memory.
  Function *Opaque = Function::Create(FunctionType::get(I32, {}, false),
                                      GlobalValue::ExternalLinkage, "opaque", *M);

  auto P = makePlan();
  VPBuilder B(block(*P, "BB"));
  VPValue *X = def("x", I32);
  VPValue *Addr = def("p", Ptr);
  // Some rows look odd but are meant: an add has side effects as soon as an alloca stands
  // underneath, a freeze has them while a shuffle does not, and SMax has them as the opcode table
  // says.
  struct Row {
    const char *What;
    VPInstruction *I;
    bool SideEffects;
  } Rows[] = {
      {"plain add", B.createAdd(X, X), false},
      {"plain load", B.createLoad(I32, Addr), true},
      {"load of LLVM's simple load", B.createLoad(I32, Addr, Load), false},
      {"load of LLVM's volatile load", B.createLoad(I32, Addr, Volatile), true},
      {"add of an alloca", B.createNaryOp(Instruction::Add, I32, {X, X},
                                          cast<Instruction>(Slot)), true},
      {"stacksave", B.createCall(StackSave, {}), false},
      {"opaque call", B.createCall(Opaque, {}), true},
      {"Not", B.createNot(X), false},
      {"Pred", B.createPred(def("c", I1)), true},
      {"SMax", B.createInstruction(VPInstruction::SMax, I32, {X, X}), true},
      {"EarlyExitCond", B.createInstruction(VPInstruction::EarlyExitCond, I1, {X}), false},
      {"cast", B.createInstruction(Instruction::PtrToAddr, I64, {Addr}), false},
      {"shuffle", B.createInstruction(Instruction::ShuffleVector, I32, {X, X}), false},
      {"freeze", B.createInstruction(Instruction::Freeze, I32, {X}), true},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(R.I->mayHaveSideEffects(), R.SideEffects) << R.What;
}

// The successor count follows from the operands: none means an exit, one block a plain branch, and
// two blocks with a condition a fork.
TEST_F(VPlanOpcodes, SuccessorCountsOfBranchOperandLayouts) {
  auto P = makePlan();
  VPBasicBlock *A = block(*P, "A");
  VPBasicBlock *T = block(*P, "T");
  VPBranchInst None(Ctx), One(T), Two(T, A, def("c", I1));
  EXPECT_EQ(None.getNumSuccessors(), 0u);
  EXPECT_EQ(One.getNumSuccessors(), 1u);
  EXPECT_EQ(Two.getNumSuccessors(), 2u);
  // None has no operands, so it holds no uses that would need dropping.
  One.dropAllReferences();
  Two.dropAllReferences();
}

// A clone comes out without a block but with the operands, flags, debug location, underlying value
// and validity of its source.
TEST_F(VPlanClasses, ClonesCopyTheCommonParts) {
  LLVMBody Body(*M, I32, F32);
  auto *LLVMAdd = cast<Instruction>(Body.B.CreateAdd(Body.i(), Body.i(), "sum"));
  auto P = makePlan();
  VPBuilder B(block(*P, "BB"));
  VPValue *X = def("x", I32);
  DebugLoc Loc = location();
  B.setCurrentDebugLocation(Loc);
  VPInstruction *Add = B.createNaryOp(Instruction::Add, I32, {X, X}, LLVMAdd, "mine");
  Add->setHasNoUnsignedWrap(true);

  std::unique_ptr<VPInstruction> Valid(Add->clone());
  EXPECT_EQ(Valid->getParent(), nullptr);
  // The name is the exception: the clone is named after the LLVM add "sum", not after the name
  // "mine" given to the source.
  EXPECT_EQ(Valid->getName(), "vp.sum");
  EXPECT_EQ(Valid->getUnderlyingValue(), LLVMAdd);
  EXPECT_TRUE(Valid->isUnderlyingIRValid());
  EXPECT_EQ(Valid->getDebugLocation(), Loc);
  EXPECT_TRUE(Valid->hasNoUnsignedWrap());
  EXPECT_EQ(Valid->operands(), Add->operands());

  // Invalidating keeps the pointer and clears just the mark. A clone made afterwards must copy
  // both, or it would claim that the LLVM instruction still describes it.
  Add->invalidateUnderlyingIR();
  std::unique_ptr<VPInstruction> Invalid(Add->clone());
  EXPECT_EQ(Invalid->getUnderlyingValue(), LLVMAdd);
  EXPECT_FALSE(Invalid->isUnderlyingIRValid());
  Valid->dropAllReferences();
  Invalid->dropAllReferences();
}

TEST_F(VPlanClasses, ClonesCopyOrShareTheHIRDataAsLinked) {
  // Instructions of LLVM-IR plans carry no HIR record; one appears on
  // first request and a copy gets its own (own data), the same (shared
  // data) or none.
  auto P = makePlan();
  VPBuilder B(block(*P, "BB"));
  VPValue *X = def("x", I32);
  VPInstruction *Plain = B.createNot(X);
  // The record is looked at through a const reference because asking a non-const instruction would
  // create it, and the NoData case could then not be seen.
  const VPInstruction &ConstPlain = *Plain;
  EXPECT_EQ(ConstPlain.getHIRData().getLinkTag(), HIRSpecificsData::NoData);
  EXPECT_FALSE(Plain->isUnderlyingIRValid());

  VPInstruction *Own = B.createNot(X);
  auto Data = std::make_unique<VPInstDataHIR>();
  // For these instructions the validity mark is a bit in the record. No LLVM value is set, and the
  // instruction still reports valid underlying IR.
  Data->NodeWord = VPInstDataHIR::ValidBit;
  Own->getHIRData().setOwnData(std::move(Data));
  Own->getHIRData().setAttributes(0x1234);
  EXPECT_TRUE(Own->isUnderlyingIRValid());
  VPInstruction *Shared = B.createNot(X);
  // Points at the record of Own without owning it, so Own has to stay alive as long as the link is
  // used. Here both live in the same plan.
  Shared->getHIRData().setSharedData(Own->getHIRData().getInstData());

  std::unique_ptr<VPInstruction> OwnCopy(Own->clone());
  ASSERT_EQ(OwnCopy->getHIRData().getLinkTag(), HIRSpecificsData::OwnData);
  // A copy of owned data is a second record with equal contents. Invalidating it must leave the
  // original valid, which the checks below confirm.
  EXPECT_NE(OwnCopy->getHIRData().getInstData(), Own->getHIRData().getInstData());
  EXPECT_EQ(OwnCopy->getHIRData().getAttributes(), 0x1234u);
  OwnCopy->invalidateUnderlyingIR();
  EXPECT_FALSE(OwnCopy->isUnderlyingIRValid());
  EXPECT_TRUE(Own->isUnderlyingIRValid());

  std::unique_ptr<VPInstruction> SharedCopy(Shared->clone());
  EXPECT_EQ(SharedCopy->getHIRData().getLinkTag(), HIRSpecificsData::SharedData);
  // A copy of a shared link leads to the very same record, so no new one is made.
  EXPECT_EQ(SharedCopy->getHIRData().getInstData(), Own->getHIRData().getInstData());

  // Copying from an instruction without a record drops the one it had.
  SharedCopy->copyUnderlyingFrom(*Plain);
  // std::as_const selects the const query, which does not create the record whose absence is being
  // checked.
  EXPECT_EQ(std::as_const(*SharedCopy).getHIRData().getLinkTag(),
            HIRSpecificsData::NoData);
  EXPECT_FALSE(SharedCopy->isUnderlyingIRValid());
  OwnCopy->dropAllReferences();
  SharedCopy->dropAllReferences();
}

/// Clones `I`, checks opcode, type and operands, and hands the clone to
/// `Check`; the clone is freed afterwards.
template <typename ClassT>
void checkClone(ClassT *I, function_ref<void(ClassT &)> Check) {
  // The clone has no block, so this pointer is its owner.
  std::unique_ptr<VPInstruction> C(I->clone());
  ASSERT_TRUE(C) << I->getOpcodeName();
  EXPECT_EQ(C->getOpcode(), I->getOpcode());
  EXPECT_EQ(C->getType(), I->getType());
  EXPECT_EQ(C->operands(), I->operands());
  // The clone must keep the class, not just the opcode. A class that forgets to override clone
  // would otherwise come back as a more general one, and the cast below relies on the answer.
  ASSERT_TRUE(isa<ClassT>(C.get()));
  Check(*cast<ClassT>(C.get()));
  C->dropAllReferences();
}

// Fields are set to values that differ from their defaults wherever possible, so a clone that
// leaves one out is noticed. A few are expected to be reset instead: a phi's merge id and VF and a
// load's address SCEV.
TEST_F(VPlanClasses, ClonesCopyTheClassFields) {
  auto P = makePlan();
  VPBasicBlock *BB = block(*P, "BB");
  VPBasicBlock *Other = block(*P, "Other");
  VPBuilder B(BB);
  VPValue *X = def("x", I32);
  VPValue *Y = def("y", I32);
  VPValue *C = def("c", I1);
  VPValue *Addr = def("p", Ptr);

  VPPHINode *Phi = B.createPhiInstruction(I32);
  Phi->addIncoming(X, BB);
  Phi->addIncoming(Y, Other);
  // Both belong to this phi alone. The clone is expected to fall back to -1 and 0.
  Phi->setMergeId(5);
  Phi->setVF(4);
  EXPECT_EQ(Phi->getIncomingValue(Other), Y);
  VPBasicBlock *NotIncoming = block(*P, "NotIncoming");
#ifdef NDEBUG
  EXPECT_EQ(Phi->getIncomingValue(NotIncoming), nullptr);
#else
  // Asking for a block that is not incoming trips an assertion here; in a build with NDEBUG the
  // answer is null.
  EXPECT_DEATH(Phi->getIncomingValue(NotIncoming), "not an incoming block");
#endif
  checkClone<VPPHINode>(Phi, [&](VPPHINode &Clone) {
    EXPECT_EQ(Clone.blocks(), Phi->blocks());
    EXPECT_EQ(Clone.getMergeId(), -1);
    EXPECT_EQ(Clone.getVF(), 0u);
  });

  VPLoadStoreInst *Load = B.createLoad(I32, Addr);
  Load->setAlignment(Align(16));
  Load->setVolatile(true);
  Load->setReverseAccessAllowed(false);
  Load->setOrdering(AtomicOrdering::Monotonic);
  Load->setSyncScopeID(1);
  // An arbitrary non-null pointer, there to show that the clone drops it.
  Load->setAddressSCEV(reinterpret_cast<VPlanSCEV *>(uintptr_t(0x40)));
  MDNode *TBAA = MDNode::get(Ctx, MDString::get(Ctx, "tbaa"));
  Load->setMetadata(LLVMContext::MD_tbaa, TBAA);
  checkClone<VPLoadStoreInst>(Load, [&](VPLoadStoreInst &Clone) {
    EXPECT_EQ(Clone.getAlignment(), Align(16));
    EXPECT_TRUE(Clone.isVolatile());
    EXPECT_FALSE(Clone.isReverseAccessAllowed());
    EXPECT_EQ(Clone.getOrdering(), AtomicOrdering::Monotonic);
    EXPECT_EQ(Clone.getSyncScopeID(), 1);
    EXPECT_EQ(Clone.getAddressSCEV(), nullptr);
    EXPECT_EQ(Clone.getMetadata(LLVMContext::MD_tbaa), TBAA);
  });

  auto *Blend = B.create<VPBlendInst>("", I32);
  Blend->addIncoming(X, C);
  // A null predicate means that the value is always taken. The plan passed along supplies the
  // constant true that is stored in its place.
  Blend->addIncoming(Y, nullptr, P.get());
  EXPECT_EQ(Blend->getIncomingPredicate(1),
            P->getVPConstant(ConstantInt::getTrue(Ctx)));
  checkClone<VPBlendInst>(Blend, [&](VPBlendInst &Clone) {
    EXPECT_EQ(Clone.getNumIncomingValues(), 2u);
  });

  // The predicate alone picks the opcode: FCMP_OLT gives an FCmp even on i32 operands, and the
  // clone must not work it out anew from their type.
  VPCmpInst *FCmpOfInts = B.createCmpInst(CmpInst::FCMP_OLT, X, Y);
  EXPECT_EQ(FCmpOfInts->getOpcode(), unsigned(Instruction::FCmp));
  checkClone<VPCmpInst>(FCmpOfInts, [&](VPCmpInst &Clone) {
    EXPECT_EQ(Clone.getOpcode(), unsigned(Instruction::FCmp));
    EXPECT_EQ(Clone.getPredicate(), CmpInst::FCMP_OLT);
  });
  VPValue *V4 = def("v", FixedVectorType::get(I32, 4));
  VPCmpInst *VecCmp = B.createCmpInst(CmpInst::ICMP_SLT, V4, V4);
  // A comparison of two vectors of four yields one bit per element.
  EXPECT_EQ(VecCmp->getType(), FixedVectorType::get(I1, 4));
  // Swapped means with the operands exchanged: a < b equals b > a. The inverse predicate would be
  // SGE.
  EXPECT_EQ(VecCmp->getSwappedPredicate(), CmpInst::ICMP_SGT);

  VPGEPInstruction *GEP = B.createGEP(I32, I32, Addr, {X, Y});
  GEP->setIsInBounds(true);
  checkClone<VPGEPInstruction>(GEP, [&](VPGEPInstruction &Clone) {
    EXPECT_TRUE(Clone.isInBounds());
    EXPECT_EQ(Clone.getSourceElementType(), I32);
    // The pointer operand is not counted among the indices.
    EXPECT_EQ(Clone.getNumIndices(), 2u);
  });

  auto *Shuffle = B.create<VPShuffleInst>("", FixedVectorType::get(I32, 2), V4,
                                          V4, ArrayRef<int>{3, 5});
  checkClone<VPShuffleInst>(Shuffle, [&](VPShuffleInst &Clone) {
    EXPECT_EQ(Clone.getShuffleMask(), ArrayRef<int>({3, 5}));
  });
  SmallVector<int, 8> Wide;
  Shuffle->getWidenedShuffleMask(2, Wide);
  // Widening by 2 turns each source of four elements into eight. Mask 3 is lane 3 of the first
  // source, giving 3 and, one copy further, 3 + 4 = 7. Mask 5 is lane 1 of the second source,
  // which now starts at 8, giving 9 and 13. The copies follow one another: 3, 9, then 7, 13.
  EXPECT_EQ(ArrayRef<int>(Wide), ArrayRef<int>({3, 9, 7, 13}));

  auto *Extract = B.create<VPInsertExtractValue>(
      "", Instruction::ExtractValue, I32, ArrayRef<VPValue *>{def("s", StructType::get(Ctx, {I32, I32}))},
      ArrayRef<unsigned>{1});
  checkClone<VPInsertExtractValue>(Extract, [&](VPInsertExtractValue &Clone) {
    EXPECT_EQ(Clone.getIndices(), ArrayRef<unsigned>({1}));
  });

  auto *TC = B.create<VPVectorTripCountCalculation>("", X);
  TC->setUF(4);
  checkClone<VPVectorTripCountCalculation>(
      TC, [](VPVectorTripCountCalculation &Clone) { EXPECT_EQ(Clone.getUF(), 4u); });

  // The dimensions are handed over outermost first, yet dim(0) below is the inner one with rank 1.
  // The strides differ so that mixing them up shows.
  VPSubscriptInst::DimInfo Outer{2, X, constant(40), Y, I32, I32, {1, 2}};
  VPSubscriptInst::DimInfo Inner{1, Y, constant(4), X, I32, I32, {}};
  auto *Subscript = B.create<VPSubscriptInst>("subscript", Ptr, Addr,
                                              ArrayRef<VPSubscriptInst::DimInfo>{Outer, Inner});
  Subscript->setAddressFlags(3);
  checkClone<VPSubscriptInst>(Subscript, [&](VPSubscriptInst &Clone) {
    EXPECT_EQ(Clone.getNumDimensions(), 2u);
    EXPECT_EQ(Clone.dim(0).Rank, 1u);
    EXPECT_EQ(Clone.dim(0).Index, X);
    // Comparing pointers works because asking twice for the same constant gives the same plan
    // constant.
    EXPECT_EQ(Clone.dim(1).StrideInBytes, constant(40));
    EXPECT_EQ(Clone.dim(1).StructOffsets, (SmallVector<unsigned, 2>{1, 2}));
    EXPECT_EQ(Clone.getAddressFlags(), 3);
  });

  VPVLSLoadStoreBase::GroupGeometry Geometry;
  Geometry.GroupSize = 4;
  Geometry.DistanceMagnitude = 16;
  Geometry.NegativeDistance = true;
  // Bits 0, 1 and 3 are set, so the group of four has a gap in lane 2 and three members, matching
  // the next field.
  Geometry.LaneMask = APInt(4, 0b1011);
  Geometry.NumMembers = 3;
  auto *GroupLoad = B.create<VPVLSLoad>("", VPInstruction::VLSLoad,
                                        FixedVectorType::get(I32, 16), Addr, Geometry);
  checkClone<VPVLSLoad>(GroupLoad, [&](VPVLSLoad &Clone) {
    EXPECT_EQ(Clone.getGeometry().LaneMask, APInt(4, 0b1011));
    EXPECT_TRUE(Clone.getGeometry().NegativeDistance);
    EXPECT_EQ(Clone.getGeometry().NumMembers, 3u);
  });
  auto *Member = B.create<VPVLSExtract>("", FixedVectorType::get(I64, 2),
                                        GroupLoad, 1, 16, true, 3);
  // A vector of two i64 has 128 bits, which takes four of the group's i32 elements.
  EXPECT_EQ(Member->getNumGroupEltsPerValue(), std::make_pair(4u, 0u));
  checkClone<VPVLSExtract>(Member, [](VPVLSExtract &Clone) {
    EXPECT_EQ(Clone.getOffset(), 1u);
    EXPECT_TRUE(Clone.isNegativeDistance());
  });

  auto *Permute = B.create<VPPermute>("", X, Y);
  // There are no class fields to compare, so the common checks of the helper are enough.
  checkClone<VPPermute>(Permute, [](VPPermute &) {});
  auto *Tree = B.create<VPTreeConflict>("", C, X, Y, unsigned(Instruction::Add));
  checkClone<VPTreeConflict>(Tree, [](VPTreeConflict &Clone) {
    EXPECT_EQ(Clone.getReductionOpcode(), unsigned(Instruction::Add));
  });
}

// Two ways of refusing a clone are told apart: a scalar loop answers null in any build, while the
// classes in the list below treat the request as a mistake and stop a build with assertions.
TEST_F(VPlanClasses, ClassesWithoutClonesAnswerNull) {
  auto P = makePlan();
  VPlanScalarPeel ScalarPlan(Ext, Unlinked);
  VPlanScalarPeel *Scalar = &ScalarPlan;
  VPBuilder B(block(*P, "BB"));
  VPValue *X = def("x", I32);
  // Scalar loops give no clone by design.
  auto *Peel = B.create<VPScalarPeel>("", Ctx, nullptr);
  EXPECT_EQ(Peel->clone(), nullptr);

  // The first instruction above also serves as an operand for the live-out here. The conflict
  // instruction is given ownership of its region.
  std::vector<VPInstruction *> NeverCloned = {
      B.create<VPConstStepVector>("", I32, 0, 1, 4),
      B.create<VPPushVF>("", Ctx, 4u, 1u),
      B.create<VPOrigLiveOutPeel>("", I32, Peel, nullptr),
      B.create<VPlanAdapter>("", *Scalar),
      B.create<VPlanPeelAdapter>("", *Scalar),
      B.create<VPGeneralMemOptConflict>("", I32, X, std::make_unique<VPRegion>(Ctx),
                                        ArrayRef<VPValue *>{}),
  };
  for (VPInstruction *I : NeverCloned) {
#ifdef NDEBUG
    EXPECT_EQ(I->clone(), nullptr) << I->getOpcodeName();
#else
    // The death test runs the call in a child process, so the loop goes on with the next class
    // afterwards.
    EXPECT_DEATH(I->clone(), "never cloned") << I->getOpcodeName();
#endif
  }
}

TEST_F(VPlanBranchWeights, WellFormedNodesAreReadAndSwapped) {
  auto P = makePlan();
  VPBasicBlock *A = block(*P, "A");
  VPBasicBlock *T = block(*P, "T");
  VPBasicBlock *F = block(*P, "F");
  A->setTerminator(T, F, def("c", I1));
  VPBranchInst *Br = A->getTerminator();
  MDBuilder MDB(Ctx);
  // The "expected" row has an extra marker between the tag and the weights, so reading and
  // swapping must find where the numbers begin.
  struct Row {
    const char *What;
    MDNode *Node;
    uint32_t True, False;
  } Rows[] = {
      {"plain", MDB.createBranchWeights(3, 5), 3, 5},
      {"expected", MDB.createBranchWeights(1, 99, /*IsExpected=*/true), 1, 99},
  };
  for (const Row &R : Rows) {
    Br->setBranchWeights(R.Node);
    uint32_t TW = 0, FW = 0;
    ASSERT_TRUE(Br->extractBranchWeights(TW, FW)) << R.What;
    EXPECT_EQ(std::make_pair(TW, FW), std::make_pair(R.True, R.False)) << R.What;
    // Swaps the weights and leaves the successors in place. The marker must survive, which is what
    // the comparison of the origin checks.
    Br->swapBranchWeights();
    ASSERT_TRUE(Br->extractBranchWeights(TW, FW)) << R.What;
    EXPECT_EQ(std::make_pair(TW, FW), std::make_pair(R.False, R.True)) << R.What;
    EXPECT_EQ(hasBranchWeightOrigin(Br->getBranchWeights()),
              hasBranchWeightOrigin(R.Node)) << R.What;
  }

  Br->setBranchWeights(MDB.createBranchWeights(2, 7));
  // This swap moves successors and weights together, so each edge keeps its own number: T had 2
  // and F had 7, and now F comes first with 7.
  Br->swapSuccessors();
  EXPECT_EQ(A->getSuccessor(0), F);
  EXPECT_EQ(A->getSuccessor(1), T);
  uint32_t TW = 0, FW = 0;
  ASSERT_TRUE(Br->extractBranchWeights(TW, FW));
  EXPECT_EQ(std::make_pair(TW, FW), std::make_pair(7u, 2u));

  // The weights described the old condition, so a new one removes them.
  A->setCondBit(def("d", I1));
  EXPECT_EQ(Br->getBranchWeights(), nullptr);
  EXPECT_FALSE(Br->extractBranchWeights(TW, FW));

  // With a single successor there is nothing to weigh, and the query must answer false.
  T->setTerminator(F);
  EXPECT_FALSE(T->getTerminator()->extractBranchWeights(TW, FW));
}

// A node that does not fit a branch with two successors is ignored and not repaired: no weights
// are reported, and a swap must leave the very same node attached.
TEST_F(VPlanBranchWeights, MalformedNodesMeanNoWeightsAndStayUnchanged) {
  auto P = makePlan();
  VPBasicBlock *A = block(*P, "A");
  VPBasicBlock *T = block(*P, "T");
  A->setTerminator(T, T, def("c", I1));
  VPBranchInst *Br = A->getTerminator();
  auto Weight = [&](uint32_t W) {
    return ConstantAsMetadata::get(ConstantInt::get(I32, W));
  };
  // The four ways to be malformed: another tag, three weights for two successors, text where a
  // number belongs, and one weight too few.
  MDNode *Rows[] = {
      MDNode::get(Ctx, {MDString::get(Ctx, "other_weights"), Weight(1), Weight(2)}),
      MDNode::get(Ctx, {MDString::get(Ctx, "branch_weights"), Weight(1), Weight(2),
                        Weight(3)}),
      MDNode::get(Ctx, {MDString::get(Ctx, "branch_weights"), Weight(1),
                        MDString::get(Ctx, "two")}),
      MDNode::get(Ctx, {MDString::get(Ctx, "branch_weights"), Weight(1)}),
  };
  for (MDNode *Node : Rows) {
    Br->setBranchWeights(Node);
    uint32_t TW = 0, FW = 0;
    EXPECT_FALSE(Br->extractBranchWeights(TW, FW));
    Br->swapBranchWeights();
    EXPECT_EQ(Br->getBranchWeights(), Node);
  }
}

/// A call of `Callee` with the attribute `Attr` (none when empty).
CallInst *makeCall(Function *Callee, StringRef Attr, BasicBlock *BB) {
  SmallVector<Value *, 1> Args;
  // Null values of the parameter types give a call that matches the callee's signature, whatever
  // it is.
  for (Type *T : Callee->getFunctionType()->params())
    Args.push_back(Constant::getNullValue(T));
  CallInst *Call = CallInst::Create(Callee, Args, "", BB);
  // The attribute goes on this call, not on the function, so calls of one callee can differ.
  if (!Attr.empty())
    Call->addFnAttr(Attribute::get(Callee->getContext(), Attr));
  return Call;
}

// The scenario a call starts with is read from the attributes of the LLVM call underneath. A reset
// returns to that starting point and not simply to Undecided, and it records the new VF.
TEST_F(VPlanCalls, AttributesDecideTheInitialScenario) {
  LLVMBody Body(*M, I32, F32);
  Function *G = Function::Create(FunctionType::get(I32, {I32}, false),
                                 GlobalValue::ExternalLinkage, "g", *M);
  Function *H = Function::Create(FunctionType::get(I32, {}, false),
                                 GlobalValue::ExternalLinkage, "h", *M);
  auto P = makePlan();
  VPBuilder B(block(*P, "BB"));
  VPValue *X = def("x", I32);
  struct Row {
    const char *Attr;
    VPCallInstruction::CallVecScenariosTy Scenario;
  } Rows[] = {{"", VPCallInstruction::Undecided},
              {"kernel-uniform-call", VPCallInstruction::DoNotWiden},
              {"unmasked", VPCallInstruction::UnmaskedVectorVariant}};
  for (const Row &R : Rows) {
    CallInst *Call = makeCall(G, R.Attr, Body.B.GetInsertBlock());
    VPCallInstruction *VPCall = B.createCall(P->getVPConstant(G), {X}, Call);
    EXPECT_EQ(VPCall->getVectorizationScenario(), R.Scenario) << R.Attr;
    EXPECT_EQ(VPCall->getCalledFunction(), G);
    EXPECT_EQ(VPCall->getName(), "");
    // For the "unmasked" row this must bring back UnmaskedVectorVariant; forgetting the attribute
    // would allow a masked choice later.
    VPCall->resetVecScenario(8);
    EXPECT_EQ(VPCall->getVectorizationScenario(), R.Scenario) << R.Attr;
    EXPECT_EQ(VPCall->getVecProperties().VF, 8u);
  }
  // A callee whose type is not the call's is not the called function.
  CallInst *Call = makeCall(G, "", Body.B.GetInsertBlock());
  // The LLVM call passes an i32 while H takes nothing. The callee operand is still H, but the
  // types disagree, so no called function is reported.
  VPCallInstruction *Mismatch = B.createCall(P->getVPConstant(H), {X}, Call);
  EXPECT_EQ(Mismatch->getCalledFunction(), nullptr);
  // Made straight from a function, without an LLVM call underneath. The name then comes from the
  // function, with the usual prefix, whereas the calls above stay unnamed like their LLVM calls.
  VPCallInstruction *ByFunction = B.createCall(H, {});
  EXPECT_EQ(ByFunction->getCalledFunction(), H);
  EXPECT_EQ(ByFunction->getName(), "vp.h");
  EXPECT_EQ(ByFunction->getCallee(), P->getVPConstant(H));
}

TEST_F(VPlanCalls, KernelCallOnceCallsAreNeverSerialized) {
  LLVMBody Body(*M, I32, F32);
  Function *G = Function::Create(FunctionType::get(I32, {I32}, false),
                                 GlobalValue::ExternalLinkage, "g", *M);
  Function *Once = Function::Create(FunctionType::get(I32, {I32}, false),
                                    GlobalValue::ExternalLinkage, "once", *M);
  // Here the attribute is on the function; OnCall below has it on the call instead. Either place
  // must be enough.
  Once->addFnAttr("kernel-call-once");
  auto P = makePlan();
  VPBuilder B(block(*P, "BB"));
  VPValue *X = def("x", I32);
  VPCallInstruction *Plain =
      B.createCall(P->getVPConstant(G), {X}, makeCall(G, "", Body.B.GetInsertBlock()));
  VPCallInstruction *OnCall = B.createCall(
      P->getVPConstant(G), {X}, makeCall(G, "kernel-call-once", Body.B.GetInsertBlock()));
  VPCallInstruction *OnCallee = B.createCall(
      P->getVPConstant(Once), {X}, makeCall(Once, "", Body.B.GetInsertBlock()));
  // The result tells whether the request was accepted. For the two marked calls it is refused and
  // their scenario stays Undecided, so a caller has to look at the result before relying on
  // serialization.
  EXPECT_TRUE(Plain->setShouldBeSerialized());
  EXPECT_EQ(Plain->getVectorizationScenario(), VPCallInstruction::Serialization);
  for (VPCallInstruction *Call : {OnCall, OnCallee}) {
    EXPECT_TRUE(Call->isKernelCallOnce());
    EXPECT_FALSE(Call->setShouldBeSerialized());
    EXPECT_EQ(Call->getVectorizationScenario(), VPCallInstruction::Undecided);
  }

  VFInfo Variant;
  Variant.Shape.VF = ElementCount::getFixed(4);
  // Replaces the serialization chosen above, so a decision can be changed without a reset in
  // between. VecFnVF comes from the variant's shape, which is 4 here.
  Plain->setVectorizeWithVectorVariant(Variant, 2, true);
  EXPECT_EQ(Plain->getVectorizationScenario(), VPCallInstruction::VectorVariant);
  EXPECT_EQ(Plain->getVecProperties().VecFnVF, 4u);
  // Everything that came with the variant has to go as well, or a later decision at VF 16 could
  // pick up a match made for another width.
  Plain->resetVecScenario(16);
  EXPECT_EQ(Plain->getVectorizationScenario(), VPCallInstruction::Undecided);
  EXPECT_FALSE(Plain->getVecProperties().MatchedVecVariant);
  EXPECT_EQ(Plain->getVecProperties().Flags, 0);

  // The rewritten call takes arguments and underlying value from Plain but calls another function.
  // Its scenario is settled from the start, although Plain had just been reset to Undecided.
  auto *Rewritten = B.create<VPTransformLibraryCall>(
      "", *Plain, P->getVPConstant(Once), Once->getFunctionType());
  EXPECT_EQ(Rewritten->getVectorizationScenario(), VPCallInstruction::LibraryFunc);
  EXPECT_EQ(Rewritten->getUnderlyingValue(), Plain->getUnderlyingValue());
  EXPECT_EQ(Rewritten->getArgOperand(0), X);
  std::unique_ptr<VPInstruction> Clone(Rewritten->clone());
  // A clone that fell back to an ordinary call would lose the special class, so the class itself
  // is checked.
  EXPECT_TRUE(isa<VPTransformLibraryCall>(Clone.get()));
  Clone->dropAllReferences();
}

} // namespace
