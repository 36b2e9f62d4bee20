// Scalar/vector analysis over imported loops: memory accesses in and out of
// predicated blocks, unused instructions, loop-header phis and their
// back-edge feeders, divergent-index addresses, extracts, serialisation,
// the scalar analysis of VF 1, and the fixed rules of the plan opcodes.

#include "ImportedPlanSupport.h"

#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/ScalVecAnalysis.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::vpo;
using vpo_test::PlanOf;

namespace {

using SVA = ScalVecAnalysisBase;

constexpr const char *IR = R"(
declare i16 @llvm.vplan.laneid()
declare void @uniform_call(i32) "kernel-uniform-call"

define void @mem(ptr %a, ptr %u, i64 %n, i64 %x) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %h = phi i64 [0, %entry], [%h.next, %latch]
  %p1 = phi i64 [0, %entry], [%p2, %latch]
  %p2 = phi i64 [1, %entry], [%p1, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %c = icmp eq i64 %l, %x
  %pa = getelementptr i32, ptr %a, i64 %l
  %va = load i32, ptr %pa
  %two = mul i64 %l, 2
  %pb = getelementptr i32, ptr %a, i64 %two
  %vb = load i32, ptr %pb
  %lt = trunc i64 %l to i32
  store i32 %lt, ptr %u
  store i32 7, ptr %u
  %unused.u = add i64 %x, 1
  %unused.d = add i64 %l, 1
  call void @uniform_call(i32 %va)
  br i1 %c, label %then, label %latch
then:
  %vu = load i32, ptr %u
  store i32 %vu, ptr %u
  %q = udiv i64 %l, %x
  %qc = udiv i64 %l, 3
  br label %latch
latch:
  %h.next = add i64 %x, 1
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

define void @rotations(ptr %a, i64 %n, i64 %x) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %r1 = phi i64 [0, %entry], [%r2, %latch]
  %r2 = phi i64 [1, %entry], [%r3, %latch]
  %r3 = phi i64 [2, %entry], [%r1.next, %latch]
  %u1 = phi i64 [0, %entry], [%u2, %latch]
  %u2 = phi i64 [0, %entry], [%u1, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %r1.next = add i64 %r1, %l
  %uu = add i64 %u1, %x
  br label %inner
inner:
  %j = phi i64 [%r2, %loop], [%j.next, %inner]
  %k = phi i64 [%uu, %loop], [%j, %inner]
  %j.next = add i64 %j, 1
  %ic = icmp ult i64 %j.next, %n
  br i1 %ic, label %inner, label %latch
latch:
  %lo = phi i64 [%k, %inner]
  %p = getelementptr i64, ptr %a, i64 %lo
  store i64 %r3, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

declare float @wide14(float, i64, float, i64, float, i64, float, i64, float, i64, float, i64, float, i64) "vector-variants"="_ZGVbN4vuvuvuvuvuvuvu_wide14,_ZGVbN8vuvuvuvuvuvuvu_wide14"

define void @wide(ptr %a, i64 %n, i64 %x) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %f = sitofp i64 %l to float
  %r = call float @wide14(float %f, i64 %x, float %f, i64 %x, float %f, i64 %x, float %f, i64 %x, float %f, i64 %x, float %f, i64 %x, float %f, i64 %x)
  %p = getelementptr float, ptr %a, i64 %l
  store float %r, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}
)";

/// The letters of a bit set, "-" for none.
std::string text(SVABits B) {
  std::string S;
  if (B.test(SVA::FirstScalar))
    S += 'F';
  if (B.test(SVA::LastScalar))
    S += 'L';
  if (B.test(SVA::Vector))
    S += 'V';
  return S.empty() ? "-" : S;
}

/// "inst/op0,op1,.../ret" of `I`.
std::string bits(ScalVecAnalysisBase &A, const VPInstruction *I) {
  const SVA::VPInstSVABits *R = A.getInstructionBits(I);
  if (!R)
    return "none";
  std::string S = text(R->InstBits);
  S += "/";
  for (unsigned K = 0; K != R->OperandBits.size(); ++K) {
    if (K)
      S += ",";
    S += text(R->OperandBits[K]);
  }
  S += "/";
  S += text(R->RetValBits);
  return S;
}

struct ScalVec : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
  }
};

TEST_F(ScalVec, MemoryAccessesFollowPredicationStrideAndUniformity) {
  PlanOf P(*M, "mem");
  P.predicate("then", "c");
  ScalVecAnalysis &A = P.run(4);
  struct Row {
    const char *What;
    VPInstruction *I;
    const char *Expected;
  } Rows[] = {
      // A load never counts as predicated: a uniform one is one scalar.
      {"uniform load, predicated", P.value("vu"), "F/F/-"},
      // A predicated store cannot keep one lane: every lane is stored.
      {"uniform-address store, predicated", P.nth("then", Instruction::Store), "V/V,V/-"},
      {"divergent value to a uniform address", P.nth("loop", Instruction::Store, 0), "L/L,F/-"},
      {"uniform value to a uniform address", P.nth("loop", Instruction::Store, 1), "F/F,F/-"},
      {"unit-stride load", P.value("va"), "V/F/-"},
      {"strided load (gather)", P.value("vb"), "V/V/-"},
      {"unused uniform", P.value("unused.u"), "F/F,F/-"},
      {"unused divergent", P.value("unused.d"), "V/V,V/-"},
      // The gather asks the address as a vector: the uniform base stays a
      // first-lane scalar, only the divergent index is a vector.
      {"divergent-index address used as vector", P.value("pb"), "V/F,V/-"},
      {"unit-stride address", P.value("pa"), "F/F,F/-"},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(bits(A, R.I), R.Expected) << R.What;
  EXPECT_TRUE(A.instNeedsVectorCode(P.value("vb")));
  EXPECT_FALSE(A.instNeedsVectorCode(P.value("pa")));
}

TEST_F(ScalVec, UniformScalarsUsedAsVectorsAreBroadcast) {
  PlanOf P(*M, "mem");
  ScalVecAnalysis &A = P.run(4);
  // The predicated-store row of the previous test, without predicate: the
  // stored uniform load is a scalar; the gather's base pointer is not
  // broadcast, the gather takes it as a scalar.
  EXPECT_FALSE(A.instNeedsBroadcast(P.value("vu")));
  // The header phi %h has no users: it is vector code, and its back-edge
  // feeder, a uniform scalar, is recomputed with that demand and broadcast.
  EXPECT_EQ(bits(A, P.value("h")), "V/V,V/-");
  // The back-propagation hands the phi's demand to the feeder's operands
  // from outside the plan as well.
  EXPECT_EQ(bits(A, P.value("h.next")), "F/FV,FV/-");
  EXPECT_TRUE(A.instNeedsBroadcast(P.value("h.next")));
  EXPECT_FALSE(A.instNeedsBroadcast(P.value("h")));
}

TEST_F(ScalVec, HeaderPhisFeedingOnlyEachOtherBecomeVectorCode) {
  PlanOf P(*M, "mem");
  ScalVecAnalysis &A = P.run(8);
  EXPECT_EQ(bits(A, P.value("p1")), "V/V,V/-");
  EXPECT_EQ(bits(A, P.value("p2")), "V/V,V/-");
}

// Header phis rotating values among themselves, across an inner loop whose
// header phis read them: the back-propagation settles (every instruction
// gets bits) and the rotation that reaches a lane-varying value is vector
// code throughout.
TEST_F(ScalVec, RotatingHeaderPhisSettle) {
  for (unsigned VF : {4u, 8u, 16u}) {
    PlanOf P(*M, "rotations");
    ScalVecAnalysis &A = P.run(VF);
    for (VPBasicBlock &BB : *P.Plan)
      for (VPInstruction &I : BB) {
        const SVA::VPInstSVABits *R = A.getInstructionBits(&I);
        ASSERT_TRUE(R && R->InstBits.any()) << I.getName().str();
      }
    for (const char *Name : {"r1", "r2", "r3", "r1.next"})
      EXPECT_TRUE(A.instNeedsVectorCode(P.value(Name))) << Name << " at VF " << VF;
  }
}

TEST_F(ScalVec, ExtractsFollowWhatUseSitesAsk) {
  PlanOf P(*M, "mem");
  P.predicate("then", "c");
  cl::opt<bool> *Blend = static_cast<cl::opt<bool> *>(
      cl::getRegisteredOptions().lookup("vplan-enable-blend-with-safe-value"));
  ASSERT_TRUE(Blend);
  ScalVecAnalysis &A = P.run(4);
  // A kernel-uniform call takes its operands as first-lane scalars: the
  // unit-stride load is vector code and gives its first lane out.
  EXPECT_TRUE(A.instNeedsExtractFromFirstActiveLane(P.value("va")));
  EXPECT_FALSE(A.instNeedsExtractFromFirstActiveLane(P.value("vu")));
  // The divergent value stored to a uniform address: its last lane.
  EXPECT_TRUE(A.instNeedsExtractFromLastActiveLane(P.value("lt")) ||
              A.instNeedsLastScalarCode(P.value("lt")));
  // With blending on, a predicated division by a variable is not
  // serialised; with it off it is, the constant divisor never is, and the
  // serialised division needs every lane of its operands.
  EXPECT_FALSE(A.instWillBeSerialized(P.value("q")));
  Blend->setValue(false);
  ScalVecAnalysis &Off = P.run(4);
  EXPECT_TRUE(Off.instWillBeSerialized(P.value("q")));
  EXPECT_FALSE(Off.instWillBeSerialized(P.value("qc")));
  EXPECT_TRUE(Off.instNeedsExtractFromAllLanes(P.value("l")));
  EXPECT_FALSE(Off.instNeedsExtractFromAllLanes(P.value("two")));
  Blend->setValue(true);
  // Unpredicated, the division is never serialised.
  PlanOf Plain(*M, "mem");
  Blend->setValue(false);
  EXPECT_FALSE(Plain.run(4).instWillBeSerialized(Plain.value("q")));
  Blend->setValue(true);
}

TEST_F(ScalVec, FactorOneIsScalarCodeEverywhere) {
  PlanOf P(*M, "mem");
  CallVecDecisions(*P.Plan).runForVF(1, nullptr, nullptr);
  P.Plan->runSVA(1);
  ScalVecAnalysisBase *A = P.Plan->getVPlanSVA();
  ASSERT_TRUE(isa<ScalVecAnalysisScalar>(A));
  for (VPBasicBlock &BB : *P.Plan)
    for (VPInstruction &I : BB) {
      EXPECT_TRUE(A->instNeedsFirstScalarCode(&I));
      EXPECT_TRUE(A->retValNeedsFirstScalarCode(&I));
      EXPECT_FALSE(A->instNeedsVectorCode(&I) || A->instNeedsLastScalarCode(&I) ||
                   A->instWillBeSerialized(&I) || A->instNeedsBroadcast(&I) ||
                   A->instNeedsExtractFromAllLanes(&I) || A->retValNeedsVectorCode(&I));
      const SVA::VPInstSVABits *R = A->getInstructionBits(&I);
      ASSERT_GE(R->OperandBits.size(), I.getNumOperands());
      for (unsigned K = 0; K != I.getNumOperands(); ++K) {
        EXPECT_TRUE(A->operandNeedsFirstScalarCode(&I, K));
        EXPECT_EQ(text(R->OperandBits[K]), "F");
      }
    }
}

// A call of fourteen arguments and its callee: more operand entries than a
// record holds inline. Each entry is the variant's parameter kind, at every
// VF, after recomputing, and in the scalar analysis's shared record.
TEST_F(ScalVec, LongOperandListsKeepEveryEntry) {
  std::string Expected = "V/";
  for (unsigned K = 0; K != 14; ++K)
    Expected += K % 2 ? "F," : "V,";
  Expected += "F/-";
  PlanOf P(*M, "wide");
  VPInstruction *Call = P.value("r");
  ASSERT_GT(Call->getNumOperands(), SVAOperandBits::InlineCount);
  for (unsigned VF : {4u, 8u, 4u}) {
    ScalVecAnalysis &A = P.run(VF);
    EXPECT_EQ(bits(A, Call), Expected) << "VF " << VF;
    EXPECT_TRUE(A.operandNeedsVectorCode(Call, 12)) << "VF " << VF;
    EXPECT_TRUE(A.operandNeedsFirstScalarCode(Call, 13)) << "VF " << VF;
    // The entries beyond the inline room belong to this call alone.
    EXPECT_EQ(bits(A, P.value("f")), "V/V/-") << "VF " << VF;
  }
  CallVecDecisions(*P.Plan).runForVF(1, nullptr, nullptr);
  P.Plan->runSVA(1);
  ScalVecAnalysisBase &Scalar = *P.Plan->getVPlanSVA();
  // Short lists first, then the long one, then short again: the shared
  // record only grows, and every entry it has is a first lane.
  for (const char *Name : {"f", "r", "p"}) {
    const SVA::VPInstSVABits *R = Scalar.getInstructionBits(P.value(Name));
    ASSERT_GE(R->OperandBits.size(), P.value(Name)->getNumOperands()) << Name;
    for (SVABits B : R->OperandBits)
      EXPECT_EQ(text(B), "F") << Name;
  }
  EXPECT_EQ(Scalar.getInstructionBits(Call)->OperandBits.size(), Call->getNumOperands());
}

TEST_F(ScalVec, RecomputingAndClearingStartFromNothing) {
  PlanOf P(*M, "mem");
  ScalVecAnalysis &First = P.run(4);
  std::string Before = bits(First, P.value("pb"));
  ScalVecAnalysis &Again = P.run(4);
  EXPECT_EQ(bits(Again, P.value("pb")), Before);
  P.Plan->clearSVA();
  EXPECT_EQ(P.Plan->getVPlanSVA(), nullptr);
  // With the analysis switched off, runSVA keeps what is there.
  P.run(4);
  ScalVecAnalysisBase *Kept = P.Plan->getVPlanSVA();
  auto *Enable = static_cast<cl::opt<bool> *>(
      cl::getRegisteredOptions().lookup("vplan-enable-scalvec-analysis"));
  ASSERT_TRUE(Enable);
  Enable->setValue(false);
  P.Plan->runSVA(8);
  Enable->setValue(true);
  EXPECT_EQ(P.Plan->getVPlanSVA(), Kept);
}

// What a use site asks, its definition gives: a vector (made, or broadcast
// from a uniform scalar) or a first lane (made, or extracted).
TEST_F(ScalVec, EveryUseSiteGetsTheFormItAsks) {
  for (const char *Fn : {"mem", "rotations"})
    for (unsigned VF : {4u, 8u}) {
      PlanOf P(*M, Fn);
      ScalVecAnalysis &A = P.run(VF);
      for (VPBasicBlock &BB : *P.Plan)
        for (VPInstruction &I : BB)
          for (unsigned K = 0; K != I.getNumOperands(); ++K) {
            auto *D = dyn_cast<VPInstruction>(I.getOperand(K));
            if (!D || !A.getInstructionBits(D))
              continue;
            if (A.operandNeedsVectorCode(&I, K) && !A.retValNeedsVectorCode(D) &&
                !A.instNeedsBroadcast(D))
              ADD_FAILURE() << Fn << " VF " << VF << ": " << I.getName().str() << " op " << K
                            << " asks V of " << D->getName().str() << " " << bits(A, D);
            if (A.operandNeedsFirstScalarCode(&I, K) && !A.retValNeedsFirstScalarCode(D) &&
                !A.instNeedsExtractFromFirstActiveLane(D))
              ADD_FAILURE() << Fn << " VF " << VF << ": " << I.getName().str() << " op " << K
                            << " asks F of " << D->getName().str() << " " << bits(A, D);
          }
    }
}

// --- The fixed rules of the plan opcodes ------------------------------------

struct RuleRow {
  unsigned Opcode;
  const char *Inst, *Ret, *Ops;
};
/// The opcode table's rows of the scalar/vector analysis; an empty InstBits
/// is the generic rule.
constexpr RuleRow OpcodeRows[] = {
#define VPLAN_OPCODE(Number, Enumerator, Class, OperatorKind, SideEffects, SVAInstBits,        \
                     SVARetValBits, SVAOperandBits)                                            \
  {VPInstruction::Enumerator, SVAInstBits, SVARetValBits, SVAOperandBits},
#include "Vectorizer/VPlan/VPInstructionOpcodes.def"
};

/// The opcodes the generic rule decides: AllZeroCheck and Pred, inside the
/// range Not to FMinimum, have rules of their own.
bool isGenericPlanOpcode(unsigned Op) {
  return (Op >= VPInstruction::Not && Op <= VPInstruction::FMinimum &&
          Op != VPInstruction::AllZeroCheck && Op != VPInstruction::Pred) ||
         Op == VPInstruction::Blend || Op == VPInstruction::HIRCopy ||
         Op == VPInstruction::ConstStepVector || Op == VPInstruction::PlanAdapter ||
         Op == VPInstruction::PlanPeelAdapter || Op == VPInstruction::F90DVPrivateInit ||
         Op == VPInstruction::EarlyExitCond || Op == VPInstruction::EarlyExitExecMask ||
         Op == VPInstruction::Subscript;
}

/// The operand bits a rule string gives to `N` slots.
std::string expectedOperands(const char *Ops, unsigned N) {
  SmallVector<std::string, 6> Slots(N, "-");
  unsigned Slot = 0;
  const char *P = Ops;
  for (; *P && *P != '|'; ++P) {
    if (P[1] == '*') {
      for (; Slot < N; ++Slot)
        Slots[Slot] = std::string(1, *P);
      ++P;
      continue;
    }
    if (Slot < N && *P != '-')
      Slots[Slot] = std::string(1, *P);
    ++Slot;
  }
  if (*P == '|' && N)
    Slots[N - 1] = std::string(1, P[1]);
  std::string S;
  for (unsigned K = 0; K != N; ++K) {
    if (K)
      S += ",";
    S += Slots[K];
  }
  return S;
}

TEST(ScalVecRules, EveryPlanOpcodeHasItsRuleOrTheGenericRule) {
  for (const RuleRow &R : OpcodeRows) {
    const char *Name = VPInstruction::getOpcodeName(R.Opcode);
    if (isGenericPlanOpcode(R.Opcode)) {
      EXPECT_STREQ(R.Inst, "") << Name;
      EXPECT_STREQ(R.Ret, "") << Name;
      EXPECT_STREQ(R.Ops, "") << Name;
    } else {
      EXPECT_STRNE(R.Inst, "") << Name;
    }
  }
}

TEST(ScalVecRules, EachRowGivesItsBitsToFourOperands) {
  LLVMContext Ctx;
  Module M("rules", Ctx);
  VPExternalValues Externals(&M);
  VPUnlinkedInstructions Unlinked;
  VPlanNonMasked Plan(Externals, Unlinked);
  Plan.setVPlanDA(std::make_unique<DivergenceAnalysisScalar>());
  auto *BB = new VPBasicBlock("bb", &Plan);
  Plan.insertAtBack(BB);
  Type *I32 = Type::getInt32Ty(Ctx);
  SmallVector<VPValue *, 4> Ops;
  for (int K = 0; K != 4; ++K)
    Ops.push_back(Plan.getVPConstant(ConstantInt::get(I32, K + 10)));
  VPBuilder B;
  B.setInsertPoint(BB);
  SmallVector<std::pair<const RuleRow *, VPInstruction *>, 96> Made;
  for (const RuleRow &R : OpcodeRows) {
    if (!*R.Inst || StringRef(R.Inst) == "?" || StringRef(R.Ops) == "?")
      continue;
    Made.push_back({&R, B.createInstruction(R.Opcode, I32, Ops)});
  }
  BB->setTerminator();
  Plan.runSVA(4);
  ScalVecAnalysisBase &A = *Plan.getVPlanSVA();
  for (auto [R, I] : Made) {
    const SVA::VPInstSVABits *Bits = A.getInstructionBits(I);
    ASSERT_TRUE(Bits) << I->getOpcodeName();
    // Nothing uses these instructions: the rule is all there is.
    EXPECT_EQ(text(Bits->InstBits), *R->Inst ? R->Inst : "-") << I->getOpcodeName();
    EXPECT_EQ(text(Bits->RetValBits), *R->Ret ? R->Ret : "-") << I->getOpcodeName();
    std::string Ops;
    for (unsigned K = 0; K != 4; ++K) {
      if (K)
        Ops += ",";
      Ops += text(Bits->OperandBits[K]);
    }
    EXPECT_EQ(Ops, expectedOperands(R->Ops, 4)) << I->getOpcodeName();
  }
  // Spot checks of the rule language against the forms it stands for.
  auto Of = [&](unsigned Op) {
    for (auto [R, I] : Made)
      if (R->Opcode == Op)
        return bits(A, I);
    return std::string("none");
  };
  EXPECT_EQ(Of(VPInstruction::AggregateExtract), "F/V,F,F,F/V");
  EXPECT_EQ(Of(VPInstruction::TransformLibraryCall), "V/V,V,V,F/-");
  EXPECT_EQ(Of(VPInstruction::F90DVPrivateFinalMasked), "V/V,F,F,V/-");
  EXPECT_EQ(Of(VPInstruction::AllocatePrivate), "V/-,-,-,-/-");
  EXPECT_EQ(Of(VPInstruction::PrivateLastValueNonPODArrayMasked), "F/L,F,V,-/-");
}

// The rows whose bits the instruction decides: an induction's start vector
// takes what its users ask (a vector when nothing uses it), an induction's
// final reads its start and step as scalars but an exit value's last lane,
// a reduction's start vector is a scalar for an inclusive or exclusive
// scan, and a reduction's final reads its start (and a fourth operand) as
// scalars, in the first slot that holds each value.
TEST(ScalVecRules, RowsTheInstructionDecides) {
  LLVMContext Ctx;
  Module M("rules", Ctx);
  VPExternalValues Externals(&M);
  VPUnlinkedInstructions Unlinked;
  VPlanNonMasked Plan(Externals, Unlinked);
  Plan.setVPlanDA(std::make_unique<DivergenceAnalysisScalar>());
  auto *BB = new VPBasicBlock("bb", &Plan);
  Plan.insertAtBack(BB);
  Type *I32 = Type::getInt32Ty(Ctx);
  VPValue *A = Plan.getVPConstant(ConstantInt::get(I32, 10));
  VPValue *B = Plan.getVPConstant(ConstantInt::get(I32, 11));
  VPValue *C = Plan.getVPConstant(ConstantInt::get(I32, 12));
  VPValue *D = Plan.getVPConstant(ConstantInt::get(I32, 13));
  VPBuilder Builder;
  Builder.setInsertPoint(BB);
  auto *Unused = Builder.insert(new VPInductionInit(A, B, nullptr, nullptr, Instruction::Add));
  auto *AskedScalar = Builder.insert(new VPInductionInit(A, C, nullptr, nullptr, Instruction::Add));
  auto *AskedVector = Builder.insert(new VPInductionInit(A, D, nullptr, nullptr, Instruction::Add));
  // Lane extraction takes its vector as a vector and its lane as a scalar.
  Builder.createInstruction(VPInstruction::ActiveLaneExtract, I32, {AskedVector, AskedScalar});
  auto *FinalStep = Builder.insert(new VPInductionFinal(A, B, Instruction::Add));
  auto *FinalExit = Builder.insert(new VPInductionFinal(A, Instruction::Add));
  auto *Scan = Builder.insert(new VPReductionInit(A, B, /*ForInscan=*/true, false));
  auto *Plain = Builder.insert(new VPReductionInit(A, B, /*ForInscan=*/false, false));
  auto *One = Builder.insert(new VPReductionFinal(Instruction::Add, A));
  auto *Two = Builder.insert(new VPReductionFinal(Instruction::Add, A, B, false));
  auto *Same = Builder.insert(new VPReductionFinal(Instruction::Add, A, A, false));
  auto *Three = Builder.insert(new VPReductionFinal(Instruction::Add, A, B, C, false));
  auto *Four = Builder.insert(new VPReductionFinal(Instruction::Add, A, B, C, D, false));
  BB->setTerminator();
  Plan.runSVA(4);
  ScalVecAnalysisBase &SVA = *Plan.getVPlanSVA();
  struct Row {
    const char *What;
    VPInstruction *I;
    const char *Expected;
  } Rows[] = {
      {"induction start, unused", Unused, "V/F,F/-"},
      {"induction start, asked a scalar", AskedScalar, "F/F,F/-"},
      {"induction start, asked a vector", AskedVector, "V/F,F/-"},
      {"induction final of start and step", FinalStep, "F/F,F/-"},
      {"induction final of an exit value", FinalExit, "F/L/-"},
      {"scan's reduction start", Scan, "F/F,F/-"},
      {"reduction start", Plain, "V/F,F/-"},
      {"reduction final of one operand", One, "V/V/F"},
      {"reduction final with its start", Two, "V/V,F/F"},
      {"reduction final whose start is its vector", Same, "V/FV,-/F"},
      {"reduction final of three operands", Three, "V/V,F,-/F"},
      {"reduction final of four operands", Four, "V/V,F,V,F/F"},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(bits(SVA, R.I), R.Expected) << R.What;
}

} // namespace
