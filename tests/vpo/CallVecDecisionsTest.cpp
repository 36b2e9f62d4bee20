// Call vectorisation decisions: the decision kinds of one loop's calls at
// several VFs (uniform calls, intrinsics, vector-math functions with their
// masked, doubled and pumped forms, SIMD variants, serialisations with
// their remarks, undecidable calls), the scores that rank variants, the
// hostile "vector-variants" lists, and how the scalar/vector analysis
// reads the decisions.

#include "ImportedPlanSupport.h"

#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/ScalVecAnalysis.h"
#include "Vectorizer/Analysis/VPlanNoCostInstAnalysis.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;
using vpo_test::PlanOf;

namespace {

using Kind = VPCallInstruction::CallVecScenariosTy;

constexpr const char *IR = R"IR(
declare i16 @llvm.vplan.laneid()
declare float @pure(float) nounwind willreturn memory(none)
declare float @kuc(float)
declare void @llvm.prefetch.p0(ptr, i32, i32, i32)
declare float @vv_unmasked(float) "vector-variants"="_ZGVbN4v_vv_unmasked"
declare float @vv_masked(float) "vector-variants"="_ZGVbM4v_vv_masked"
declare float @vv_bad(float) "vector-variants"=",,_ZGVbN4vv_vv_bad,garbage,_ZGVbN4v_vv_bad(vv_bad4)"
declare float @only8m(float)
declare float @vv_uniform(float, i32) "vector-variants"="_ZGVbN4vu_vv_uniform"
declare float @only4(float)
declare float @llvm.fabs.f32(float)
declare float @llvm.powi.f32.i32(float, i32)
declare float @_Z6sincosfPf(float, ptr)
declare { float, float } @llvm.sincos.f32(float)
declare void @once(i64) "kernel-call-once"
declare void @side(float)

define void @calls(ptr %a, ptr %fp, i64 %n, float %u) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %f = sitofp i64 %l to float
  %li = trunc i64 %l to i32
  %c = icmp eq i64 %l, 0
  %pure.u = call float @pure(float %u)
  %kuc = call float @kuc(float %f) "kernel-uniform-call"
  call void @llvm.prefetch.p0(ptr %a, i32 0, i32 3, i32 1)
  %asm = call i32 asm sideeffect "", "=r,r"(i32 %li)
  %masked.only = call float @vv_masked(float %f)
  %bad = call float @vv_bad(float %f)
  %twice = call float @only8m(float %f)
  %pumped = call float @only4(float %f)
  %abs = call float @llvm.fabs.f32(float %f)
  %powi = call float @llvm.powi.f32.i32(float %f, i32 %li)
  %powi.u = call float @llvm.powi.f32.i32(float %f, i32 3)
  %ind = call float %fp(float %f)
  %sc = call float @_Z6sincosfPf(float %f, ptr %a)
  %pair = call { float, float } @llvm.sincos.f32(float %f)
  %pair.sin = extractvalue { float, float } %pair, 0
  %pair.cos = extractvalue { float, float } %pair, 1
  %whole = call { float, float } @llvm.sincos.f32(float %f)
  store { float, float } %whole, ptr %a
  call void @once(i64 %n)
  call void @side(float %f)
  br i1 %c, label %then, label %latch
then:
  %unmasked.only = call float @vv_unmasked(float %f)
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

declare float @_Z4sqrtf(float) convergent nounwind willreturn memory(none)

; A built-in that may run on every lane, under a lane condition: with an
; unmasked variant of 4 and 8 lanes from the built-in table, and marked
; "unmasked" with a 4-lane variant only.
define void @masked_builtins(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %f = sitofp i64 %l to float
  %c = icmp eq i64 %l, 0
  br i1 %c, label %then, label %latch
then:
  %root = call float @_Z4sqrtf(float %f) convergent nounwind willreturn memory(none) "vector-variants"="_ZGVbN4v__Z4sqrtf(_Z4sqrtDv4_f),_ZGVbN8v__Z4sqrtf(_Z4sqrtDv8_f)"
  %asked = call float @_Z4sqrtf(float %f) "unmasked" "vector-variants"="_ZGVbN4v__Z4sqrtf(_Z4sqrtDv4_f)"
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

define void @periodic(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %m = and i64 %l, 3
  %p = getelementptr i32, ptr %a, i64 %m
  %v = load i32, ptr %p
  %f = sitofp i32 %v to float
  %r4 = call float @only4(float %f)
  %r8 = call float @only8m(float %f)
  %k = trunc i64 %n to i32
  %ru = call float @vv_uniform(float %f, i32 %k)
  %s.4.8 = fadd float %r4, %r8
  %s = fadd float %s.4.8, %ru
  %q = getelementptr float, ptr %b, i64 %l
  %c = icmp eq i64 %l, 0
  br i1 %c, label %then, label %latch
then:
  store float %s, ptr %q
  store float %s, ptr %b
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

define void @once_divergent(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  call void @once(i64 %l)
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

define void @once_indirect(ptr %fp, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  call void %fp() "kernel-call-once"
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}
)IR";

struct CallDecisions : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<TargetLibraryInfoImpl> TLII;
  std::unique_ptr<TargetLibraryInfo> TLI;
  std::unique_ptr<TargetTransformInfo> TTI;

  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    TLII = std::make_unique<TargetLibraryInfoImpl>(M->getTargetTriple());
    // Vector forms as the math-library mapping registers them.
    TLII->addVectorizableFunctions({
        {"only8m", "only8m_v8m", ElementCount::getFixed(8), true, "_ZGV_LLVM_M8v", std::nullopt},
        {"only4", "only4_v4", ElementCount::getFixed(4), false, "_ZGV_LLVM_N4v", std::nullopt},
        {"sincosf", "sincosf_v4", ElementCount::getFixed(4), false, "_ZGV_LLVM_N4vl4l4",
         std::nullopt},
    });
    TLI = std::make_unique<TargetLibraryInfo>(*TLII);
    TTI = std::make_unique<TargetTransformInfo>(M->getDataLayout());
  }
  VPCallInstruction *call(PlanOf &P, StringRef Name) { return cast<VPCallInstruction>(P.value(Name)); }
  /// The N-th call of `Callee` in the loop block.
  VPCallInstruction *callOf(PlanOf &P, StringRef Callee, unsigned N = 0) {
    for (VPBasicBlock &BB : *P.Plan)
      for (VPInstruction &I : BB)
        if (auto *C = dyn_cast<VPCallInstruction>(&I))
          if (Function *F = C->getCalledFunction(); F && F->getName() == Callee && N-- == 0)
            return C;
    ADD_FAILURE() << "no call of " << Callee.str();
    return nullptr;
  }
};

TEST_F(CallDecisions, EachCallGetsItsKindAtVFFour) {
  PlanOf P(*M, "calls");
  P.predicate("then", "c");
  EXPECT_TRUE(CallVecDecisions(*P.Plan).runForVF(4, TLI.get(), TTI.get()));
  struct Row {
    const char *What;
    VPCallInstruction *Call;
    Kind K;
    unsigned Remark;
  } Rows[] = {
      {"uniform, side-effect free", call(P, "pure.u"), VPCallInstruction::DoNotWiden, 0},
      {"kernel-uniform-call", call(P, "kuc"), VPCallInstruction::DoNotWiden, 0},
      {"llvm.prefetch", callOf(P, "llvm.prefetch.p0"), VPCallInstruction::DoNotWiden, 0},
      // Divergent operand, side effects: inline assembly runs once still.
      {"inline asm", call(P, "asm"), VPCallInstruction::DoNotWiden, 0},
      {"unmasked call, masked variant only", call(P, "masked.only"),
       VPCallInstruction::VectorVariant, 0},
      {"masked call, unmasked variant only", call(P, "unmasked.only"),
       VPCallInstruction::Serialization, RemarkNoSuitableVariant},
      {"vector function at twice the VF", call(P, "twice"), VPCallInstruction::LibraryFunc, 0},
      {"fabs", call(P, "abs"), VPCallInstruction::TrivialVectorIntrinsic, 0},
      {"powi, divergent exponent", call(P, "powi"), VPCallInstruction::Serialization,
       RemarkScalarOperand},
      {"powi, constant exponent", call(P, "powi.u"), VPCallInstruction::TrivialVectorIntrinsic,
       0},
      {"indirect call", call(P, "ind"), VPCallInstruction::Serialization, RemarkIndirectCall},
      {"sincos without an SOA private", call(P, "sc"), VPCallInstruction::Serialization,
       RemarkCurrentContext},
      {"sincos intrinsic read member by member", call(P, "pair"),
       VPCallInstruction::LibraryFunc, 0},
      {"sincos intrinsic used whole", call(P, "whole"), VPCallInstruction::TrivialVectorIntrinsic,
       0},
      {"kernel-call-once, uniform arguments", callOf(P, "once"), VPCallInstruction::DoNotWiden,
       0},
      {"nothing applies", callOf(P, "side"), VPCallInstruction::Serialization,
       RemarkNoSuitableVariant},
  };
  for (const Row &R : Rows) {
    ASSERT_TRUE(R.Call) << R.What;
    EXPECT_EQ(R.Call->getVectorizationScenario(), R.K) << R.What;
    EXPECT_EQ(R.Call->getVecProperties().Remark, R.Remark) << R.What;
  }
  const auto &Masked = call(P, "masked.only")->getVecProperties();
  EXPECT_TRUE(call(P, "masked.only")->hasSynthesizedMask());
  EXPECT_EQ(Masked.MatchedVecVariant->VectorName, "_ZGVbM4v_vv_masked");
  const auto &Twice = call(P, "twice")->getVecProperties();
  EXPECT_EQ(Twice.VectorLibraryFn.value_or(""), "only8m_v8m");
  EXPECT_EQ(Twice.VecFnVF, 8u);
  EXPECT_TRUE(call(P, "twice")->hasSynthesizedMask());
  EXPECT_EQ(call(P, "abs")->getVecProperties().VectorIntrinsic, unsigned(Intrinsic::fabs));
  // The intrinsic's pair is the C function's vector form's result.
  EXPECT_EQ(call(P, "pair")->getVecProperties().VectorLibraryFn.value_or(""), "sincosf_v4");
  // At VF 8 the masked 8-lane function serves the unmasked call: it needs a
  // made-up mask too.
  CallVecDecisions(*P.Plan).runForVF(8, TLI.get(), TTI.get());
  EXPECT_EQ(call(P, "twice")->getVecProperties().VecFnVF, 8u);
  EXPECT_TRUE(call(P, "twice")->hasSynthesizedMask());
  CallVecDecisions(*P.Plan).runForVF(4, TLI.get(), TTI.get());
  // Undecodable names, empty items and a name of the wrong parameter count
  // are skipped; the one good name serves.
  const auto &Bad = call(P, "bad")->getVecProperties();
  EXPECT_EQ(call(P, "bad")->getVectorizationScenario(), VPCallInstruction::VectorVariant);
  EXPECT_EQ(Bad.MatchedVecVariant->VectorName, "vv_bad4");
  EXPECT_EQ(Bad.MatchedVecVariantIndex, 0u);
}

// The unmasked variant of a masked call is one factor's decision: a factor
// without a variant serialises the call, and the next factor with one takes
// it again. A call marked "unmasked" keeps its kind at every factor, and a
// factor without its variant is lost.
TEST_F(CallDecisions, UnmaskedVariantsOfMaskedCallsAreDecidedPerFactor) {
  PlanOf P(*M, "masked_builtins");
  P.predicate("then", "c");
  VPCallInstruction *Root = call(P, "root"), *Asked = call(P, "asked");
  ASSERT_TRUE(Root && Asked);
  CallVecDecisions D(*P.Plan);
  struct Step {
    unsigned VF;
    bool Decided;
    Kind RootKind;
    const char *RootVariant;
  } Steps[] = {
      {4, true, VPCallInstruction::UnmaskedVectorVariant, "_Z4sqrtDv4_f"},
      {16, false, VPCallInstruction::Serialization, nullptr},
      {8, false, VPCallInstruction::UnmaskedVectorVariant, "_Z4sqrtDv8_f"},
      {4, true, VPCallInstruction::UnmaskedVectorVariant, "_Z4sqrtDv4_f"},
  };
  for (const Step &S : Steps) {
    EXPECT_EQ(D.runForVF(S.VF, TLI.get(), TTI.get()), S.Decided) << "VF " << S.VF;
    EXPECT_EQ(Root->getVectorizationScenario(), S.RootKind) << "VF " << S.VF;
    const auto &Props = Root->getVecProperties();
    if (S.RootVariant) {
      ASSERT_TRUE(Props.MatchedVecVariant) << "VF " << S.VF;
      EXPECT_EQ(Props.MatchedVecVariant->VectorName, S.RootVariant);
      EXPECT_EQ(Props.VecFnVF, S.VF);
      EXPECT_FALSE(Root->hasSynthesizedMask());
      // The remark of the factor that serialised the call is gone.
      EXPECT_EQ(Props.Remark, 0u) << "VF " << S.VF;
    } else {
      EXPECT_FALSE(Props.MatchedVecVariant) << "VF " << S.VF;
      EXPECT_EQ(Props.Remark, RemarkNoSuitableVariant);
    }
    EXPECT_EQ(Asked->getVectorizationScenario(), VPCallInstruction::UnmaskedVectorVariant)
        << "VF " << S.VF;
  }
}

TEST_F(CallDecisions, FactorOneDebugAndUniformCallsAcrossFactors) {
  PlanOf P(*M, "calls");
  CallVecDecisions D(*P.Plan);
  EXPECT_TRUE(D.runForVF(1, TLI.get(), TTI.get()));
  for (VPBasicBlock &BB : *P.Plan)
    for (VPInstruction &I : BB)
      if (auto *C = dyn_cast<VPCallInstruction>(&I)) {
        // Kernel-uniform calls are decided when the plan is built.
        if (C != call(P, "kuc")) {
          EXPECT_EQ(C->getVectorizationScenario(), VPCallInstruction::Undecided);
        }
      }
  D.runForVF(4, TLI.get(), TTI.get());
  D.runForVF(16, TLI.get(), TTI.get());
  EXPECT_EQ(call(P, "pure.u")->getVectorizationScenario(), VPCallInstruction::DoNotWiden);
  EXPECT_EQ(call(P, "pure.u")->getVecProperties().VF, 16u);
  // At 16 lanes only the 4-lane function exists: four calls of it.
  const auto &Pumped = call(P, "pumped")->getVecProperties();
  EXPECT_EQ(call(P, "pumped")->getVectorizationScenario(), VPCallInstruction::LibraryFunc);
  EXPECT_EQ(Pumped.VectorLibraryFn.value_or(""), "only4_v4");
  EXPECT_EQ(Pumped.VecFnVF, 4u);
  EXPECT_FALSE(call(P, "pumped")->hasSynthesizedMask());
  EXPECT_EQ(CallVecDecisions::getPumpFactor(*call(P, "pumped")->getUnderlyingCallInst(), false,
                                           16, TLI.get()),
            4u);
  // A reset keeps only the uniform decisions.
  D.reset();
  EXPECT_EQ(call(P, "pumped")->getVectorizationScenario(), VPCallInstruction::Undecided);
  EXPECT_EQ(call(P, "pure.u")->getVectorizationScenario(), VPCallInstruction::DoNotWiden);
}

TEST_F(CallDecisions, KernelCallOnceWithDivergentArgumentsOrIndirectLosesTheFactor) {
  for (const char *Name : {"once_divergent", "once_indirect"}) {
    PlanOf P(*M, Name);
    EXPECT_FALSE(CallVecDecisions(*P.Plan).runForVF(8, TLI.get(), TTI.get())) << Name;
    for (VPBasicBlock &BB : *P.Plan)
      for (VPInstruction &I : BB)
        if (auto *C = dyn_cast<VPCallInstruction>(&I); C && C->isKernelCallOnce()) {
          EXPECT_NE(C->getVectorizationScenario(), VPCallInstruction::Serialization) << Name;
          EXPECT_EQ(C->getVecProperties().Remark, unsigned(RemarkNoSuitableVariant)) << Name;
        }
  }
}

TEST_F(CallDecisions, TheScalarVectorAnalysisReadsTheKinds) {
  PlanOf P(*M, "calls");
  P.predicate("then", "c");
  CallVecDecisions(*P.Plan).runForVF(4, TLI.get(), TTI.get());
  P.Plan->runSVA(4);
  ScalVecAnalysis &A = *cast<ScalVecAnalysis>(P.Plan->getVPlanSVA());
  // Kind 5: all first lane; kind 3: the scalar exponent stays scalar;
  // kinds 2 and 4: vector operands, a scalar callee; only kind 4 serialises.
  EXPECT_TRUE(A.instNeedsFirstScalarCode(call(P, "kuc")));
  EXPECT_FALSE(A.instNeedsVectorCode(call(P, "kuc")));
  VPCallInstruction *PowiU = call(P, "powi.u");
  EXPECT_TRUE(A.operandNeedsVectorCode(PowiU, 0));
  EXPECT_TRUE(A.operandNeedsFirstScalarCode(PowiU, 1));
  EXPECT_FALSE(A.operandNeedsVectorCode(PowiU, 1));
  VPCallInstruction *MaskedOnly = call(P, "masked.only");
  EXPECT_TRUE(A.operandNeedsVectorCode(MaskedOnly, 0));
  EXPECT_TRUE(A.operandNeedsFirstScalarCode(MaskedOnly, 1));
  EXPECT_TRUE(A.instWillBeSerialized(call(P, "ind")));
  EXPECT_FALSE(A.instWillBeSerialized(MaskedOnly));
  EXPECT_TRUE(A.instNeedsExtractFromAllLanes(P.value("f")));
  // clearSVA drops the decisions with the analysis.
  P.Plan->clearSVA();
  EXPECT_EQ(MaskedOnly->getVectorizationScenario(), VPCallInstruction::Undecided);
}

/// Every answer of `A` about every instruction of `Plan` and its operands.
std::string allAnswers(const ScalVecAnalysisBase &A, const VPlanVector &Plan) {
  std::string S;
  raw_string_ostream OS(S);
  for (const VPBasicBlock &BB : Plan)
    for (const VPInstruction &I : BB) {
      OS << I.getOrigName() << ':' << A.instNeedsVectorCode(&I)
         << A.instNeedsFirstScalarCode(&I) << A.instNeedsLastScalarCode(&I)
         << A.instWillBeSerialized(&I) << A.instNeedsBroadcast(&I)
         << A.instNeedsVectorCodeViaBcast(&I) << A.instNeedsExtractFromFirstActiveLane(&I)
         << A.instNeedsExtractFromLastActiveLane(&I) << A.instNeedsExtractFromAllLanes(&I)
         << A.retValNeedsVectorCode(&I) << A.retValNeedsFirstScalarCode(&I)
         << A.retValNeedsLastScalarCode(&I);
      for (unsigned K = 0; K != I.getNumOperands(); ++K)
        OS << ' ' << A.operandNeedsVectorCode(&I, K) << A.operandNeedsFirstScalarCode(&I, K)
           << A.operandNeedsLastScalarCode(&I, K);
      OS << '\n';
    }
  return S;
}

/// The answers of a new analysis of `Plan` at `VF`, leaving the plan's own.
std::string newAnswers(VPlanVector &Plan, unsigned VF) {
  std::unique_ptr<ScalVecAnalysisBase> A;
  if (VF == 1)
    A = std::make_unique<ScalVecAnalysisScalar>();
  else
    A = std::make_unique<ScalVecAnalysis>(VF);
  A->compute(&Plan);
  return allAnswers(*A, Plan);
}

// Pricing a plan at one factor after another keeps its scalar/vector
// records where the decisions read agree (the calls of @calls and
// @periodic change kind between 4 and 8, @vv_uniform's uniform argument
// with them): every answer, the factor's serialisations included, is the
// one a new analysis gives.
TEST_F(CallDecisions, AnswersKeptAcrossFactorsAreThoseOfANewAnalysis) {
  for (const char *Fn : {"calls", "periodic", "once_divergent"}) {
    PlanOf P(*M, Fn);
    if (StringRef(Fn) != "once_divergent")
      P.predicate("then", "c");
    VPlanUnchangedScope Unchanged(*P.Plan);
    for (unsigned VF : {2u, 4u, 8u, 16u, 4u, 4u, 1u, 8u, 32u, 2u}) {
      CallVecDecisions(*P.Plan).runForVF(VF, TLI.get(), TTI.get());
      P.Plan->runSVA(VF);
      EXPECT_EQ(allAnswers(*P.Plan->getVPlanSVA(), *P.Plan), newAnswers(*P.Plan, VF))
          << Fn << " at VF " << VF;
      // The lanes' loads of one period are one load from VF 4 on.
      if (StringRef(Fn) == "periodic" && VF != 1) {
        EXPECT_EQ(P.Plan->getVPlanSVA()->instWillBeSerialized(P.value("v")), VF >= 4)
            << "VF " << VF;
      }
    }
  }
}

// An analysis made before a scope opened may describe an older plan (here
// a block predicated since, without clearSVA): it is not kept.
TEST_F(CallDecisions, AnalysesFromBeforeTheScopeAreNotKept) {
  PlanOf P(*M, "periodic");
  CallVecDecisions(*P.Plan).runForVF(4, TLI.get(), TTI.get());
  P.Plan->runSVA(4);
  std::string Unpredicated = allAnswers(*P.Plan->getVPlanSVA(), *P.Plan);
  P.predicate("then", "c");
  {
    VPlanUnchangedScope Unchanged(*P.Plan);
    CallVecDecisions(*P.Plan).runForVF(4, TLI.get(), TTI.get());
    P.Plan->runSVA(4);
    std::string Predicated = allAnswers(*P.Plan->getVPlanSVA(), *P.Plan);
    EXPECT_EQ(Predicated, newAnswers(*P.Plan, 4));
    EXPECT_NE(Predicated, Unpredicated);
  }
  // Nor one made in an earlier scope.
  P.block("then")->setBlockPredicate(nullptr);
  VPlanUnchangedScope Unchanged(*P.Plan);
  CallVecDecisions(*P.Plan).runForVF(8, TLI.get(), TTI.get());
  P.Plan->runSVA(8);
  EXPECT_EQ(allAnswers(*P.Plan->getVPlanSVA(), *P.Plan), newAnswers(*P.Plan, 8));
}

/// Every call's decision, in plan order, as the dumps print it.
std::string allDecisions(const VPlanVector &Plan) {
  std::string S;
  raw_string_ostream OS(S);
  for (const VPBasicBlock &BB : Plan)
    for (const VPInstruction &I : BB)
      if (auto *C = dyn_cast<VPCallInstruction>(&I)) {
        printCallDecision(OS, *C);
        OS << '\n';
      }
  return S;
}

// Deciding a plan's calls again inside an unchanged scope, at the VF and
// with the targets they were last decided for, may keep what the last run
// left. Whatever the steps, the calls and the runs' answers are those of a
// plan taken through the same steps outside any scope: a reset, one call
// decided on its own, other targets and a scope closed over a changed plan
// each make the next run decide again.
TEST_F(CallDecisions, RunsKeptInAScopeLeaveTheCallsAsRunsOutsideOne) {
  enum Op { Run, RunNoTLI, Reset, OneCall, Reopen };
  struct Step {
    Op What;
    unsigned VF;
  };
  struct Row {
    const char *Fn;
    std::vector<Step> Steps;
  } Rows[] = {
      {"calls", {{Run, 4}, {Run, 4}, {Run, 8}, {Run, 8}, {Run, 4}, {Run, 16}, {Run, 1}, {Run, 4}}},
      {"calls", {{Run, 4}, {Reset, 0}, {Run, 4}, {Run, 4}}},
      {"calls", {{Run, 4}, {OneCall, 8}, {Run, 4}}},
      {"calls", {{Run, 8}, {RunNoTLI, 8}, {Run, 8}}},
      {"calls", {{Run, 4}, {Reopen, 0}, {Run, 4}, {Run, 4}}},
      {"masked_builtins", {{Run, 4}, {Run, 4}, {Run, 8}, {Run, 8}, {Run, 4}, {Reset, 0}, {Run, 8}}},
      {"masked_builtins", {{Run, 8}, {OneCall, 4}, {Run, 8}, {Reopen, 0}, {Run, 8}}},
  };
  for (const Row &R : Rows) {
    PlanOf Scoped(*M, R.Fn), Plain(*M, R.Fn);
    for (PlanOf *P : {&Scoped, &Plain})
      P->predicate("then", "c");
    // The call decided on its own: the first of the then-block.
    auto OneOf = [&](PlanOf &P) -> VPCallInstruction & {
      for (VPInstruction &I : *P.block("then"))
        if (auto *C = dyn_cast<VPCallInstruction>(&I))
          return *C;
      llvm_unreachable("a call in then");
    };
    bool Predicated = true;
    auto Scope = std::make_unique<VPlanUnchangedScope>(*Scoped.Plan);
    unsigned StepNo = 0;
    for (const Step &S : R.Steps) {
      ++StepNo;
      switch (S.What) {
      case Run:
      case RunNoTLI: {
        const TargetLibraryInfo *Lib = S.What == Run ? TLI.get() : nullptr;
        bool InScope = CallVecDecisions(*Scoped.Plan).runForVF(S.VF, Lib, TTI.get());
        bool Outside = CallVecDecisions(*Plain.Plan).runForVF(S.VF, Lib, TTI.get());
        EXPECT_EQ(InScope, Outside) << R.Fn << " step " << StepNo;
        break;
      }
      case Reset:
        Scoped.Plan->clearSVA();
        Plain.Plan->clearSVA();
        break;
      case OneCall:
        CallVecDecisions(*Scoped.Plan)
            .analyzeCall(OneOf(Scoped), S.VF, TLI.get(), TTI.get(), false);
        CallVecDecisions(*Plain.Plan).analyzeCall(OneOf(Plain), S.VF, TLI.get(), TTI.get(), false);
        break;
      case Reopen:
        // The plan changes between two scopes.
        Scope.reset();
        Predicated = !Predicated;
        for (PlanOf *P : {&Scoped, &Plain}) {
          if (Predicated)
            P->predicate("then", "c");
          else
            P->block("then")->setBlockPredicate(nullptr);
        }
        Scope = std::make_unique<VPlanUnchangedScope>(*Scoped.Plan);
        break;
      }
      EXPECT_EQ(allDecisions(*Scoped.Plan), allDecisions(*Plain.Plan))
          << R.Fn << " step " << StepNo;
    }
  }
}

// --- Scores -----------------------------------------------------------------

VFParameter param(unsigned Pos, VFParamKind K, int Step = 0, unsigned Alignment = 1) {
  return {Pos, K, Step, Align(Alignment)};
}

TEST(CallVariantScores, ParameterKindsScoreAsTheirFamilies) {
  using K = VFParamKind;
  struct Row {
    K Call, Variant;
    int CallStep, VariantStep;
    bool Pointer;
    int Score;
  } Rows[] = {
      {K::Vector, K::Vector, 0, 0, false, 4},
      {K::GlobalPredicate, K::GlobalPredicate, 0, 0, false, 4},
      {K::OMP_Uniform, K::Vector, 0, 0, false, 2},
      {K::OMP_Linear, K::Vector, 1, 0, false, 2},
      {K::OMP_Uniform, K::OMP_Uniform, 0, 0, true, 4},
      {K::OMP_Uniform, K::OMP_Uniform, 0, 0, false, 3},
      {K::Vector, K::OMP_Uniform, 0, 0, false, -1},
      {K::OMP_Linear, K::OMP_Linear, 4, 4, false, 4},
      {K::OMP_Linear, K::OMP_Linear, 4, 8, false, -1},
      {K::OMP_LinearRef, K::OMP_LinearRef, 4, 4, true, 2},
      {K::OMP_LinearVal, K::OMP_LinearVal, 4, 4, true, 3},
      {K::OMP_LinearUVal, K::OMP_LinearUVal, 4, 4, true, 4},
      {K::OMP_LinearPos, K::OMP_LinearPos, 1, 1, false, 4},
      {K::OMP_LinearValPos, K::OMP_LinearValPos, 1, 1, false, 3},
      {K::OMP_LinearRefPos, K::OMP_LinearRefPos, 1, 1, false, 2},
      {K::OMP_LinearUValPos, K::OMP_LinearUValPos, 1, 1, false, 4},
      {K::OMP_Linear, K::OMP_LinearPos, 4, 1, false, 3},
      {K::OMP_LinearRef, K::OMP_LinearRefPos, 4, 1, false, 1},
      {K::OMP_LinearVal, K::OMP_LinearValPos, 4, 1, false, 2},
      {K::OMP_LinearUVal, K::OMP_LinearUValPos, 4, 1, false, 3},
      {K::OMP_LinearPos, K::OMP_Linear, 1, 4, false, -1},
      {K::OMP_Linear, K::OMP_LinearRef, 4, 4, true, -1},
      {K::OMP_Uniform, K::OMP_Linear, 0, 1, false, -1},
  };
  for (const Row &R : Rows)
    EXPECT_EQ(scoreParam(param(0, R.Call, R.CallStep), param(0, R.Variant, R.VariantStep),
                         R.Pointer),
              R.Score)
        << int(R.Call) << " against " << int(R.Variant);
}

VFInfo variant(unsigned VF, ArrayRef<VFParameter> Params, VFISAKind ISA = VFISAKind::SSE,
               StringRef Name = "v") {
  VFInfo V;
  V.Shape.VF = ElementCount::getFixed(VF);
  V.Shape.Parameters.assign(Params.begin(), Params.end());
  V.ISA = ISA;
  V.VectorName = Name.str();
  return V;
}

TEST(CallVariantScores, SelectionPrefersScoreThenClassThenLaterBestParameter) {
  using K = VFParamKind;
  VFInfo Site = variant(4, {param(0, K::Vector), param(1, K::OMP_Uniform)}, VFISAKind::Unknown);
  int T = -5;
  // Alignment: a variant asking for one the argument lacks never matches.
  VFInfo Aligned = variant(4, {param(0, K::Vector), param(1, K::OMP_Uniform, 0, 16)});
  EXPECT_EQ(getMatchingScore(Site, Aligned, nullptr, false, T), -1);
  VFInfo SiteAligned =
      variant(4, {param(0, K::Vector), param(1, K::OMP_Uniform, 0, 32)}, VFISAKind::Unknown);
  EXPECT_EQ(getMatchingScore(SiteAligned, Aligned, nullptr, false, T), 4 + 4 + 4 + 3);
  VFInfo Plain = variant(4, {param(0, K::Vector), param(1, K::OMP_Uniform)});
  EXPECT_EQ(getMatchingScore(SiteAligned, Plain, nullptr, false, T), 4 + 4 + 3 + 3);
  // Other VF or other masking: no match.
  EXPECT_EQ(getMatchingScore(Site, variant(8, {param(0, K::Vector), param(1, K::OMP_Uniform)}),
                             nullptr, false, T),
            -1);

  // Equal scores: the higher class wins, whichever comes first.
  VFInfo SSE = variant(4, {param(0, K::Vector), param(1, K::OMP_Uniform)}, VFISAKind::SSE, "s");
  VFInfo AVX2 = variant(4, {param(0, K::Vector), param(1, K::OMP_Uniform)}, VFISAKind::AVX2, "y");
  VFInfo AVX512 =
      variant(4, {param(0, K::Vector), param(1, K::OMP_Uniform)}, VFISAKind::AVX512, "z");
  EXPECT_EQ(getMatchingVectorVariant({Site}, {AVX2, SSE}, VFISAKind::AVX2, nullptr, false), 0);
  EXPECT_EQ(getMatchingVectorVariant({Site}, {SSE, AVX2}, VFISAKind::AVX2, nullptr, false), 1);
  // A class above the target's is never used.
  EXPECT_EQ(getMatchingVectorVariant({Site}, {SSE, AVX512}, VFISAKind::AVX2, nullptr, false), 0);
  EXPECT_EQ(getMatchingVectorVariant({Site}, {AVX512}, VFISAKind::AVX2, nullptr, false), -1);
  EXPECT_EQ(getMatchingVectorVariant({Site}, {SSE}, VFISAKind::Unknown, nullptr, false), -1);

  // Same class and score: the variant whose best parameter comes later.
  // Against two uniform arguments, a vector parameter scores 2 + 4 and a
  // uniform one 3 + 4: both variants score 13, with their best parameter
  // at position 1 and 0.
  VFInfo Uniforms =
      variant(4, {param(0, K::OMP_Uniform), param(1, K::OMP_Uniform)}, VFISAKind::Unknown);
  VFInfo BestLater = variant(4, {param(0, K::Vector), param(1, K::OMP_Uniform)});
  VFInfo BestFirst = variant(4, {param(0, K::OMP_Uniform), param(1, K::Vector)});
  int TL = 0, TF = 0;
  ASSERT_EQ(getMatchingScore(Uniforms, BestLater, nullptr, false, TL), 13);
  ASSERT_EQ(getMatchingScore(Uniforms, BestFirst, nullptr, false, TF), 13);
  EXPECT_EQ(TL, 1);
  EXPECT_EQ(TF, 0);
  EXPECT_EQ(getMatchingVectorVariant({Uniforms}, {BestFirst, BestLater}, VFISAKind::SSE,
                                     nullptr, false),
            1);
  EXPECT_EQ(getMatchingVectorVariant({Uniforms}, {BestLater, BestFirst}, VFISAKind::SSE,
                                     nullptr, false),
            0);
}

TEST(CallVariantScores, CallSiteCombinationsMultiplyOutInOrder) {
  using K = VFParamKind;
  SmallVector<SmallVector<VFParameter, 4>, 8> Existing(1), Next, Last;
  getCartesianProduct(Next, {param(0, K::OMP_Linear, 4), param(0, K::OMP_LinearRef, 4)}, Existing);
  getCartesianProduct(Last, {param(1, K::Vector), param(1, K::OMP_Uniform)}, Next);
  ASSERT_EQ(Last.size(), 4u);
  EXPECT_EQ(Last[0][0].ParamKind, K::OMP_Linear);
  EXPECT_EQ(Last[0][1].ParamKind, K::Vector);
  EXPECT_EQ(Last[1][1].ParamKind, K::OMP_Uniform);
  EXPECT_EQ(Last[2][0].ParamKind, K::OMP_LinearRef);
  // The encodings filter keeps, per distinct variant encoding, the best
  // call-site encoding, without adjacent repeats.
  SmallVector<VFParameter, 4> Filtered;
  CallVecDecisions::filterParameterEncodings(
      {param(0, K::OMP_Linear, 4), param(0, K::OMP_LinearRef, 4)},
      {param(0, K::Vector), param(0, K::OMP_Linear, 4), param(0, K::OMP_LinearRef, 4)}, nullptr,
      false, 0, Filtered);
  ASSERT_EQ(Filtered.size(), 2u);
  EXPECT_EQ(Filtered[0].ParamKind, K::OMP_Linear);
  EXPECT_EQ(Filtered[1].ParamKind, K::OMP_LinearRef);
}

TEST(CallVariantScores, VariantListsSkipBadNames) {
  EXPECT_TRUE(getVectorVariantMappings("").empty());
  EXPECT_TRUE(getVectorVariantMappings(",,, ,").empty());
  SmallVector<VFInfo, 4> Some = getVectorVariantMappings("junk,_ZGVbN4v_f,_ZGV,_ZGVdM8u_f");
  ASSERT_EQ(Some.size(), 2u);
  EXPECT_EQ(Some[0].Shape.VF.getKnownMinValue(), 4u);
  EXPECT_TRUE(Some[1].isMasked());
}

// Hostile variant lists: every argument offering two encodings multiplies
// the call-site descriptions; past 4096 of them nothing matches and the
// call falls back to serialisation instead of matching for ever.
TEST(CallVariantMatching, CallSiteCombinationsAreCapped) {
  for (unsigned NumArgs : {12u, 13u}) {
    std::string Params, Linear, Ref, Args, Geps;
    for (unsigned K = 0; K != NumArgs; ++K) {
      Params += K ? ", ptr" : "ptr";
      Linear += "l4";
      Ref += "R4";
      std::string N = std::to_string(K);
      Geps += "  %p" + N + " = getelementptr i32, ptr %a, i64 %l\n";
      Args += (K ? ", ptr %p" : "ptr %p") + N;
    }
    std::string Text = "declare i16 @llvm.vplan.laneid()\n"
                       "declare float @wide(" + Params + ") \"vector-variants\"=\"_ZGVbN4" +
                       Linear + "_wide,_ZGVbN4" + Ref + "_wide\"\n"
                       "define void @f(ptr %a, i64 %n) {\n"
                       "entry:\n  br label %loop\n"
                       "loop:\n  %i = phi i64 [0, %entry], [%i.next, %loop]\n"
                       "  %lane = call i16 @llvm.vplan.laneid()\n  %l = sext i16 %lane to i64\n" +
                       Geps + "  %r = call float @wide(" + Args + ")\n"
                       "  %i.next = add nuw nsw i64 %i, 1\n  %cmp = icmp ult i64 %i.next, %n\n"
                       "  br i1 %cmp, label %loop, label %exit\nexit:\n  ret void\n}\n";
    LLVMContext Ctx;
    SMDiagnostic Err;
    std::unique_ptr<Module> M = parseAssemblyString(Text, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    PlanOf P(*M, "f");
    CallVecDecisions(*P.Plan).runForVF(4, nullptr, nullptr);
    auto *Call = cast<VPCallInstruction>(P.value("r"));
    if (NumArgs == 12) {
      EXPECT_EQ(Call->getVectorizationScenario(), VPCallInstruction::VectorVariant);
    } else {
      EXPECT_EQ(Call->getVectorizationScenario(), VPCallInstruction::Serialization);
      EXPECT_EQ(Call->getVecProperties().Remark, unsigned(RemarkNoSuitableVariant));
    }
  }
}

// A pointer to private memory whose stores all store values of one constant
// stride offers the value forms of linear parameters as well; an optnone
// caller gives up the unsigned-value forms.
constexpr const char *PrivateIR = R"IR(
declare void @f(ptr)
define void @caller(ptr %p) {
  call void @f(ptr %p) "vector-variants"="_ZGVbN4U_f"
  ret void
}
define void @caller_optnone(ptr %p) noinline optnone {
  call void @f(ptr %p) "vector-variants"="_ZGVbN4U_f,_ZGVbN4L_f"
  ret void
}
)IR";

struct PrivateArgument {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  VPCallInstruction *Call = nullptr;

  /// A private i32 per lane, stored values of `Strides` (one store each),
  /// passed to the call of `Caller`.
  PrivateArgument(StringRef Caller, ArrayRef<int> Strides) {
    SMDiagnostic Err;
    M = parseAssemblyString(PrivateIR, Err, Ctx);
    EXPECT_TRUE(M) << Err.getMessage().str();
    Externals = std::make_unique<VPExternalValues>(M.get());
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    auto *DA = new DivergenceAnalysis(4);
    Plan->setVPlanDA(std::unique_ptr<DivergenceAnalysisBase>(DA));
    auto *BB = new VPBasicBlock("bb", Plan.get());
    Plan->insertAtBack(BB);
    VPBuilder B(BB);
    Type *I32 = Type::getInt32Ty(Ctx);
    auto *Priv = B.insert(new VPAllocatePrivate(PointerType::get(Ctx, 0), I32, Align(4),
                                                VPLoopEntity::PrivateID));
    auto Stride = [&](int S) { return Plan->getVPConstant(APInt(64, S, true)); };
    DA->updateVectorShape(Priv, VPVectorShape(VPVectorShape::Strided, Stride(4)));
    for (int S : Strides) {
      VPInstruction *V = B.createAdd(Plan->getVPConstant(APInt(32, 1)),
                                     Plan->getVPConstant(APInt(32, 2)));
      DA->updateVectorShape(V, VPVectorShape(S == 1 ? VPVectorShape::UnitStride
                                                    : VPVectorShape::Strided,
                                             Stride(S)));
      B.createStore(V, Priv);
    }
    auto *CI = cast<CallInst>(&M->getFunction(Caller)->getEntryBlock().front());
    Call = B.insert(new VPCallInstruction(Plan->getVPConstant(CI->getCalledFunction()),
                                          ArrayRef<VPValue *>(Priv), CI));
    DA->updateVectorShape(Call, VPVectorShape(VPVectorShape::Random));
    BB->setTerminator();
  }
  ~PrivateArgument() { Plan.reset(); }
};

TEST(CallVariantMatching, PrivatePointersOfEqualStoreStridesOfferValueForms) {
  using K = VFParamKind;
  SmallVector<VFInfo, 4> Usable = getVectorVariantMappings(
      "_ZGVbN4l4_f,_ZGVbN4R4_f,_ZGVbN4U_f,_ZGVbN4L_f");
  ASSERT_EQ(Usable.size(), 4u);
  auto SiteKinds = [&](PrivateArgument &P) {
    SmallVector<bool, 1> Private;
    SmallVector<VFInfo, 8> Sites;
    EXPECT_TRUE(CallVecDecisions(*P.Plan).getVectorVariantsForCallParameters(
        *P.Call, false, 4, Private, Sites, Usable, nullptr));
    EXPECT_EQ(Private.size(), 1u);
    EXPECT_TRUE(Private.front());
    SmallVector<std::pair<K, int>, 6> Kinds;
    for (const VFInfo &S : Sites)
      Kinds.push_back({S.Shape.Parameters[0].ParamKind, S.Shape.Parameters[0].LinearStepOrPos});
    return Kinds;
  };
  PrivateArgument Equal("caller", {1, 1});
  SmallVector<std::pair<K, int>, 6> Expected = {
      {K::OMP_Linear, 4}, {K::OMP_LinearRef, 4}, {K::OMP_LinearUVal, 1}, {K::OMP_LinearVal, 1}};
  EXPECT_EQ(SiteKinds(Equal), Expected);
  // Stores of two strides: the value forms have no constant step, so no
  // call-site description offers them to the constant-step variants.
  PrivateArgument Mixed("caller", {1, 2});
  for (auto [Kind, Step] : SiteKinds(Mixed))
    EXPECT_TRUE(Kind == K::OMP_Linear || Kind == K::OMP_LinearRef) << int(Kind);

  // The unsigned-value variant matches, except for an optnone caller, which
  // takes the value variant instead.
  auto Matched = [](PrivateArgument &P) {
    std::optional<std::pair<VFInfo, unsigned>> M =
        CallVecDecisions(*P.Plan).matchVectorVariant(*P.Call, false, 4, nullptr);
    return M ? M->first.VectorName : std::string("none");
  };
  PrivateArgument Plain("caller", {1});
  EXPECT_EQ(Matched(Plain), "_ZGVbN4U_f");
  PrivateArgument OptNone("caller_optnone", {1});
  EXPECT_EQ(Matched(OptNone), "_ZGVbN4L_f");
}

// A pointer argument carries the alignment its known bits give at the VF:
// a variant asking for 64 bytes serves the call on a 64-byte aligned
// pointer (and beats the variant asking for none), never one on a pointer
// known to 16 bytes only, nor one whose plan has no value tracking.
TEST(CallVariantMatching, PointerArgumentsCarryTheirKnownAlignment) {
  constexpr const char *Text = R"IR(
declare float @take(ptr) "vector-variants"="_ZGVbN4ua64_take,_ZGVbN4u_take"
define void @f(ptr align 64 %a, ptr align 16 %b, ptr %out, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %ra = call float @take(ptr %a)
  %rb = call float @take(ptr %b)
  %s = fadd float %ra, %rb
  %p = getelementptr float, ptr %out, i64 %i
  store float %s, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}
)IR";
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(Text, Err, Ctx);
  ASSERT_TRUE(M) << Err.getMessage().str();
  auto Index = [](VPlanVector &Plan, StringRef Name) {
    for (VPBasicBlock &BB : Plan)
      for (VPInstruction &I : BB)
        if (I.getOrigName() == Name) {
          auto *Call = cast<VPCallInstruction>(&I);
          EXPECT_EQ(Call->getVectorizationScenario(), VPCallInstruction::VectorVariant) << Name.str();
          return Call->getVecProperties().MatchedVecVariantIndex;
        }
    ADD_FAILURE() << "no call " << Name.str();
    return ~0u;
  };
  vpo_test::AnalysedPlan P;
  P.importLoop(*M, *M->getFunction("f"), /*OwnAssumptions=*/true);
  P.Plan->computeVPLoopInfo();
  P.populate(*M);
  P.Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(4));
  P.Plan->computeDA();
  ASSERT_TRUE(P.Plan->getVPSE() && P.Plan->getVPVT());
  ASSERT_TRUE(CallVecDecisions(*P.Plan).runForVF(4, P.TLI.get(), nullptr));
  EXPECT_EQ(Index(*P.Plan, "ra"), 0u);
  EXPECT_EQ(Index(*P.Plan, "rb"), 1u);
  // Without the plan's value tracking nothing is known of either pointer.
  PlanOf Plain(*M, "f");
  ASSERT_TRUE(CallVecDecisions(*Plain.Plan).runForVF(4, nullptr, nullptr));
  EXPECT_EQ(Index(*Plain.Plan, "ra"), 1u);
  EXPECT_EQ(Index(*Plain.Plan, "rb"), 1u);
}

// A call made by a transform, without an LLVM call behind it, has no
// vector-function database and no variant list: a divergent one is
// serialised.
TEST(CallVariantMatching, CallsWithoutUnderlyingIRAreSerialisedWithTheContextRemark) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  Type *F32 = Type::getFloatTy(Ctx);
  FunctionType *FTy = FunctionType::get(F32, {F32}, false);
  Function *G = Function::Create(FTy, Function::ExternalLinkage, "g", M);
  VPExternalValues Externals(&M);
  VPUnlinkedInstructions Unlinked;
  VPlanNonMasked Plan(Externals, Unlinked);
  auto *DA = new DivergenceAnalysis(4);
  Plan.setVPlanDA(std::unique_ptr<DivergenceAnalysisBase>(DA));
  auto *BB = new VPBasicBlock("bb", &Plan);
  Plan.insertAtBack(BB);
  VPBuilder B(BB);
  VPValue *One = Plan.getVPConstant(ConstantFP::get(F32, 1.0));
  auto *Divergent = B.insert(
      new VPCallInstruction(Plan.getVPConstant(G), ArrayRef<VPValue *>(One), FTy));
  DA->updateVectorShape(Divergent, VPVectorShape(VPVectorShape::Random));
  BB->setTerminator();
  EXPECT_TRUE(CallVecDecisions(Plan).runForVF(4, nullptr, nullptr));
  EXPECT_EQ(Divergent->getVectorizationScenario(), VPCallInstruction::Serialization);
  EXPECT_EQ(Divergent->getVecProperties().Remark, unsigned(RemarkCurrentContext));
}

} // namespace
