// The per-instruction target costs and the plan cost of imported SIMD
// loops, on the real x86 TTI of the generic tiers. Expected values are the
// fixed numbers of the rules, or formulas over the same TTI.

#include "ImportedPlanSupport.h"

#include "planner/ZemyxVPlanCostModel.h"

#include "Vectorizer/Analysis/VPlanNoCostInstAnalysis.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPOTargetQueries.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/InstructionCost.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;
using vpo_test::PlanOf;

namespace {

using Cost = VPInstructionCost;
using TTIKind = TargetTransformInfo::TargetCostKind;
// Reciprocal throughput is the cost kind most expectations here are written in. Latency, code size
// and size-and-latency are asked where a test wants to show that a rule covers them too, or that
// the answer is then unknown.
constexpr TTIKind TP = TargetTransformInfo::TCK_RecipThroughput;

// Tests find instructions by their IR names through P.value, so renaming a value here breaks the
// lookups below. Four of the five loops take their lane number from the laneid call and index
// memory with its sign extension %l. @plain has just two counters and a compare, so its whole cost
// can be written out by hand and hand-built instructions can be added to it.
constexpr const char *IR = R"(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare i16 @llvm.vplan.laneid()
declare i32 @opaque(i32, i32)
declare float @vfun(float)
declare float @llvm.sqrt.f32(float)
declare void @llvm.sideeffect()

define void @ops(ptr %a, ptr %b, ptr %u, i64 %n, i1 %cu, float %f, <4 x i32> %v) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %c = icmp ult i64 %l, %n
  %t = trunc i64 %l to i32
  %t2 = trunc i64 %l to i32
  %s2 = add i32 %t2, 1
  %z2 = zext i32 %s2 to i64
  %and = select i1 %c, i1 %cu, i1 false
  %sel = select i1 %c, i32 %t, i32 7
  %ee = extractelement <4 x i32> %v, i32 0
  %fr = frem float %f, %f
  %pa = getelementptr i32, ptr %a, i64 %l
  %va = load i32, ptr %pa
  %oc = call i32 @opaque(i32 %va, i32 %t)
  %fl = sitofp i32 %t to float
  %sq = call float @llvm.sqrt.f32(float %fl)
  %vf = call float @vfun(float %fl)
  call void @llvm.sideeffect()
  %neg = sub i64 0, %l
  %pr = getelementptr i32, ptr %b, i64 %neg
  store i32 %va, ptr %pr
  %ps = getelementptr {i32, float}, ptr %a, i64 %l
  %st = load {i32, float}, ptr %ps
  store i64 %z2, ptr %u
  br i1 %c, label %then, label %latch
then:
  %uload = load i32, ptr %u
  %mload = load i32, ptr %pa
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

define void @gathers(ptr %a, ptr %idx, ptr %pairs, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %pidx = getelementptr i32, ptr %idx, i64 %l
  %li = load i32, ptr %pidx
  %si = sext i32 %li to i64
  %pd = getelementptr double, ptr %a, i64 %si
  %gd = load double, ptr %pd
  %pp = getelementptr {i64, i64}, ptr %pairs, i64 %si
  %gp = load i64, ptr %pp
  %pc = getelementptr [4 x i32], ptr %a, i64 0, i64 1
  %gc = load i32, ptr %pc
  %pf = getelementptr float, ptr %a, i64 %si
  %gf = load float, ptr %pf
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

define void @odd(ptr %a, ptr %b, i64 %n, i128 %w, x86_fp80 %e) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %pe = getelementptr x86_fp80, ptr %a, i64 %l
  %ve = load x86_fp80, ptr %pe
  %se = fadd x86_fp80 %ve, %e
  store x86_fp80 %se, ptr %pe
  %pp = getelementptr ptr, ptr %b, i64 %l
  %vp = load ptr, ptr %pp
  %vq = load i32, ptr %vp
  %c = icmp eq ptr %vp, null
  %cc = select i1 %c, i1 %c, i1 true
  %sel = select i1 %cc, ptr %vp, ptr %b
  %pw = getelementptr i8, ptr %a, i128 %w
  %vw = load i8, ptr %pw
  %neg = mul i64 %l, -3
  %pn = getelementptr [2 x i32], ptr %a, i64 %neg, i64 1
  %vn = load i32, ptr %pn
  %ps = getelementptr {i8, <3 x float>}, ptr %a, i64 %l
  %vs = load {i8, <3 x float>}, ptr %ps
  %ss = select i1 %c, {i8, <3 x float>} %vs, {i8, <3 x float>} zeroinitializer
  store {i8, <3 x float>} %ss, ptr %ps
  %t = trunc i64 %l to i1
  %z = zext i1 %t to i64
  %r = frem x86_fp80 %se, %e
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)
declare void @llvm.memset.p0.i64(ptr, i8, i64, i1)
declare {i32, i1} @llvm.smul.with.overflow.i32(i32, i32)
declare {float, i32} @llvm.frexp.f32.i32(float)
declare i32 @llvm.ctlz.i32(i32, i1)
declare i32 @llvm.abs.i32(i32, i1)
declare i32 @llvm.fshl.i32(i32, i32, i32)
declare void @llvm.lifetime.start.p0(ptr)
declare i32 @llvm.vector.reduce.add.v4i32(<4 x i32>)
declare <3 x float> @llvm.fmuladd.v3f32(<3 x float>, <3 x float>, <3 x float>)
declare i1 @llvm.is.fpclass.f32(float, i32)
declare i64 @llvm.objectsize.i64.p0(ptr, i1, i1, i1)
declare ptr @llvm.ptrmask.p0.i64(ptr, i64)
declare float @sinf(float)
declare float @ldexpf(float, i32)
declare {i8, <3 x float>} @pair(<3 x float>, i128, ptr)

define void @oddcalls(ptr %a, ptr %b, i64 %n, <3 x float> %v3, <4 x i32> %v4, i128 %w) {
entry:
  %priv = alloca [16 x i8]
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %t = trunc i64 %l to i32
  %f = sitofp i32 %t to float
  %p = getelementptr i8, ptr %a, i64 %l
  call void @llvm.lifetime.start.p0(ptr %priv)
  call void @llvm.memcpy.p0.p0.i64(ptr %p, ptr %b, i64 %l, i1 false)
  call void @llvm.memset.p0.i64(ptr %p, i8 0, i64 16, i1 false)
  %mo = call {i32, i1} @llvm.smul.with.overflow.i32(i32 %t, i32 %t)
  %fx = call {float, i32} @llvm.frexp.f32.i32(float %f)
  %cz = call i32 @llvm.ctlz.i32(i32 %t, i1 false)
  %ab = call i32 @llvm.abs.i32(i32 %t, i1 true)
  %fs = call i32 @llvm.fshl.i32(i32 %t, i32 %t, i32 %t)
  %rd = call i32 @llvm.vector.reduce.add.v4i32(<4 x i32> %v4)
  %fm = call <3 x float> @llvm.fmuladd.v3f32(<3 x float> %v3, <3 x float> %v3, <3 x float> %v3)
  %fc = call i1 @llvm.is.fpclass.f32(float %f, i32 3)
  %os = call i64 @llvm.objectsize.i64.p0(ptr %p, i1 false, i1 false, i1 false)
  %pm = call ptr @llvm.ptrmask.p0.i64(ptr %p, i64 -16)
  %sn = call float @sinf(float %f)
  %lx = call float @ldexpf(float %f, i32 %t)
  %pr = call {i8, <3 x float>} @pair(<3 x float> %fm, i128 %w, ptr %pm)
  %v3a = fadd <3 x float> %fm, %v3
  %e3 = extractelement <3 x float> %v3a, i64 %l
  %wa = add i128 %w, 1
  %wt = trunc i128 %wa to i7
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}

define void @plain(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %j = phi i64 [0, %entry], [%j.next, %loop]
  %i.next = add nuw nsw i64 %i, 1
  %j.next = add nuw nsw i64 %j, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}
)";

// Members are declared in dependency order and destroyed in reverse. The module must go before its
// context, and the library info before the implementation object it refers to.
struct CostModel : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<TargetMachine> TM;
  std::unique_ptr<TargetLibraryInfoImpl> TLII;
  std::unique_ptr<TargetLibraryInfo> TLI;

  // The module is parsed before the target lookup because its triple chooses the target. IR that
  // does not parse is a test failure, whereas a build without the x86 backend skips the test. The
  // MC layer must be registered as well, since creating a target machine needs its register and
  // assembly descriptions.
  void SetUp() override {
    InitializeAllTargets();
    InitializeAllTargetMCs();
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    std::string Error;
    const Target *T = TargetRegistry::lookupTarget(M->getTargetTriple(), Error);
    if (!T)
      GTEST_SKIP() << "no x86 target: " << Error;
    // The machine itself is the baseline x86-64. A tier is selected later through function
    // attributes, which the x86 backend reads when it picks the subtarget of a function.
    TM.reset(T->createTargetMachine(M->getTargetTriple(), "x86-64", "", TargetOptions(),
                                    std::nullopt));
    TLII = std::make_unique<TargetLibraryInfoImpl>(M->getTargetTriple());
    TLI = std::make_unique<TargetLibraryInfo>(*TLII);
  }

  /// The TTI of `Fn` compiled for tier `CPU`.
  TargetTransformInfo tti(StringRef Fn, StringRef CPU, bool Prefer512 = false) {
    // The attributes stay on the shared function after the call. A later call replaces the CPU,
    // but a 512-bit preference remains once set, so a test that needs both widths has to ask for
    // the narrow one first. A TTI made earlier keeps the subtarget it was built with.
    Function &F = *M->getFunction(Fn);
    F.addFnAttr("target-cpu", CPU);
    if (Prefer512)
      F.addFnAttr("prefer-vector-width", "512");
    return TM->getTargetTransformInfo(F);
  }

  // Plan, TTI and library info are passed by address, so each caller keeps them alive for as long
  // as it uses the model. The scalar loop cost is fixed at 0 here. Tests that care about that
  // value build their model through the factories instead.
  std::unique_ptr<VPlanTTICostModel> model(PlanOf &P, const TargetTransformInfo &TTI,
                                           unsigned VF, unsigned UF = 1) {
    return std::make_unique<VPlanTTICostModel>(P.Plan.get(), VF, UF, &TTI, TLI.get(),
                                               &M->getDataLayout(), nullptr, Cost(0));
  }
};

// Gives the stored integer of a cost, so that two costs compare exactly and not after rounding to
// a float. It needs a valid cost, which same() ensures by testing the state first.
int64_t raw(const Cost &C) { return C.getValue().getValue().getSExtValue(); }

::testing::AssertionResult same(const Cost &Got, const Cost &Want) {
  // The states must agree before any number is looked at. Two unknown costs are therefore equal,
  // unknown and invalid are different, and raw() is reached just when both sides are valid.
  if (Got.getState() == Want.getState() && (!Got.isValid() || raw(Got) == raw(Want)))
    return ::testing::AssertionSuccess();
  // The message prints both costs, so a mismatch in state reads as clearly as one in value.
  // Returning an AssertionResult also lets callers write EXPECT_FALSE(same(...)) to demand a
  // difference.
  std::string S;
  raw_string_ostream OS(S);
  OS << "got " << Got << ", want " << Want;
  return ::testing::AssertionFailure() << S;
}

// With N equal to 1 this yields the one-element vector <1 x T>, not the scalar T. Expectations at
// VF 1 depend on that difference.
Type *vec(Type *T, unsigned N) { return FixedVectorType::get(T, N); }

// Costs made from floats, in an order that repeats some values and
// alternates others: each is the fixed-point value of its own float, or
// invalid past the range, whatever was converted before it.
TEST(CostValue, FloatsConvertEachToItsOwnValue) {
  // Repeats and alternations are deliberate: a converter that remembers its last input would give
  // a wrong answer on one of these sequences, such as 1.5, 0.25, 3.140625 and then 1.5 again. The
  // value 3.140625 is 3 + 9/64, exact in binary, so no rounding tolerance is needed. NaN and 1e20
  // must be rejected on each conversion.
  struct Row {
    float In;
    bool Valid;
    float Out;
  } Rows[] = {
      {1.5f, true, 1.5f},         {1.5f, true, 1.5f},   {0.25f, true, 0.25f},
      {3.140625f, true, 3.140625f}, {1.5f, true, 1.5f}, {-0.0f, true, 0.0f},
      {0.0f, true, 0.0f},         {1e20f, false, 0},    {1e20f, false, 0},
      {-2.0f, true, -2.0f},       {std::nanf(""), false, 0}, {-2.0f, true, -2.0f},
      {0.25f, true, 0.25f},
  };
  for (const Row &R : Rows) {
    VPInstructionCost C(R.In);
    EXPECT_EQ(C.isValid(), R.Valid) << R.In;
    // The Out column of an invalid row is a filler, so it is compared for valid rows alone.
    // Negative zero compares equal to 0.0 in floating point, which means the zero rows check the
    // value and not the sign.
    if (R.Valid) {
      EXPECT_EQ(C.getFloatValue(), R.Out) << R.In;
    }
  }
}

// Each table row asks the cost of one named value of @ops under one cost kind. Expected numbers
// come from the same TTI wherever the rule is a plain target query, so the test checks which
// question the model asks and does not pin the target's tables.
TEST_F(CostModel, InstructionRules) {
  PlanOf P(*M, "ops");
  TargetTransformInfo TTI = tti("ops", "x86-64-v3");
  auto CM = model(P, TTI, 4);
  Type *I32 = Type::getInt32Ty(Ctx), *I64 = Type::getInt64Ty(Ctx), *I1 = Type::getInt1Ty(Ctx);
  Cost Unknown = Cost::getUnknown();
  // The operand descriptions are part of the expectation. The step of i.next is the constant 1, a
  // power of two, while the mask 0xffffffff for t2 is a constant but no power of two. Values t and
  // t2 are the same trunc and differ in their users: t2 feeds an add that is extended back to i64,
  // whereas t goes to a select, a call and a conversion, so it stays a cast.
  struct Row {
    const char *Value;
    TTIKind Kind;
    Cost Want;
  } Rows[] = {
      {"i", TP, Unknown},
      {"ee", TP, Unknown},
      {"fr", TP, Unknown},
      {"pa", TP, Cost(0)},
      {"i.next", TargetTransformInfo::TCK_Latency,
       Cost(TTI.getArithmeticInstrCost(Instruction::Add, vec(I64, 4),
                                       TargetTransformInfo::TCK_Latency, {},
                                       {TargetTransformInfo::OK_UniformConstantValue,
                                        TargetTransformInfo::OP_PowerOf2}))},
      {"sel", TargetTransformInfo::TCK_Latency, Unknown},
      {"oc", TargetTransformInfo::TCK_Latency, Unknown},
      {"i.next", TargetTransformInfo::TCK_CodeSize, Unknown},
      {"va", TargetTransformInfo::TCK_CodeSize, Unknown},
      {"c", TargetTransformInfo::TCK_SizeAndLatency, Unknown},
      // select i1 c, b, false is an And.
      {"and", TP, Cost(TTI.getArithmeticInstrCost(Instruction::And, vec(I1, 4), TP))},
      // At VF 4 the zero extension back to i64 is free and the trunc is an
      // And of the low 32 bits.
      {"z2", TP, Cost(0)},
      {"t2", TP,
       Cost(TTI.getArithmeticInstrCost(Instruction::And, vec(I64, 4), TP, {},
                                       {TargetTransformInfo::OK_UniformConstantValue,
                                        TargetTransformInfo::OP_None}))},
      {"t", TP,
       Cost(TTI.getCastInstrCost(Instruction::Trunc, vec(I32, 4), vec(I64, 4),
                                 TargetTransformInfo::CastContextHint::None, TP))},
  };
  // The row's value name is printed on a mismatch, because all rows share one assertion.
  for (const Row &R : Rows)
    EXPECT_TRUE(same(CM->getTTICost(P.value(R.Value), R.Kind), R.Want)) << R.Value;
  // Pricing the trunc as an And leaves no mask constant in the plan.
  EXPECT_FALSE(P.Plan->getExternals().constants().count(ConstantInt::get(I64, 0xffffffffu)));
  // A branch costs nothing.
  EXPECT_TRUE(same(CM->getTTICost(P.block("latch")->getTerminator(), TP), Cost(0)));

  // At VF 2 the same pattern is priced as casts.
  auto CM2 = model(P, TTI, 2);
  // With two lanes neither half of the trunc and extend pair is folded: the extension is no longer
  // free and the trunc is no longer an And, so both are charged as ordinary casts between <2 x
  // i64> and <2 x i32>.
  EXPECT_TRUE(same(CM2->getTTICost(P.value("z2"), TP),
                   Cost(TTI.getCastInstrCost(Instruction::ZExt, vec(I64, 2), vec(I32, 2),
                                             TargetTransformInfo::CastContextHint::None, TP))));
  EXPECT_TRUE(same(CM2->getTTICost(P.value("t2"), TP),
                   Cost(TTI.getCastInstrCost(Instruction::Trunc, vec(I32, 2), vec(I64, 2),
                                             TargetTransformInfo::CastContextHint::None, TP))));
}

TEST_F(CostModel, NoCostInstructionsByScenarioAndFlag) {
  PlanOf P(*M, "ops");
  TargetTransformInfo TTI = tti("ops", "x86-64-v3");
  // The scenarios live in the plan's analysis and outlast the model, while the free-normalization
  // flag belongs to the model. A new model per factor therefore starts with the flag off, which
  // the nonzero expectation further down relies on.
  for (unsigned VF : {1u, 4u, 8u, 16u}) {
    auto CM = model(P, TTI, VF);
    VPlanNoCostInstAnalysis *NCIA = P.Plan->getVPlanNCIA();
    ASSERT_TRUE(NCIA);
    VPInstruction *Assumed = P.value("s2"), *Normalised = P.value("i.next");
    // An assumption is free without any flag and under each cost kind tried here. Mode
    // normalization, in contrast, keeps its normal price until the model is told that it is free.
    NCIA->setScenario(Assumed, VPlanNoCostInstAnalysis::Assumption);
    NCIA->setScenario(Normalised, VPlanNoCostInstAnalysis::MaskedModeNormalization);
    EXPECT_TRUE(same(CM->getTTICost(Assumed, TP), Cost(0))) << VF;
    EXPECT_TRUE(same(CM->getTTICost(Assumed, TargetTransformInfo::TCK_CodeSize), Cost(0)));
    // Validity is checked separately, so that the greater-than-zero comparison that follows is
    // known to be about a real number.
    EXPECT_TRUE(CM->getTTICost(Normalised, TP).isValid());
    EXPECT_TRUE(VPInstructionCost(0) < CM->getTTICost(Normalised, TP)) << VF;
    // Switching the flag on the same model changes the answer for the same instruction, so a price
    // computed earlier must not be reused across this call.
    CM->setFreeNormalization(true);
    EXPECT_TRUE(same(CM->getTTICost(Normalised, TP), Cost(0))) << VF;
  }
}

TEST_F(CostModel, MemoryAccesses) {
  PlanOf P(*M, "ops");
  TargetTransformInfo TTI = tti("ops", "x86-64-v3");
  Type *I32 = Type::getInt32Ty(Ctx);
  // Making the block depend on c turns uload and mload into masked accesses. It has to happen
  // before the costs are asked, as both loads are written without a mask in the IR.
  P.predicate("then", "c");
  auto CM = model(P, TTI, 8);
  // Uniform masked load: scalar load + broadcast + all-zero check of the
  // 8-lane mask.
  auto *V8 = cast<VectorType>(vec(I32, 8));
  Type *I8 = Type::getInt8Ty(Ctx);
  // The sum follows the steps of a masked load from one address: read the scalar once, spread it
  // to eight lanes, and skip the read if no lane is active. For that last step the <8 x i1> mask
  // is reinterpreted as one i8 and compared, hence a bitcast and an integer compare.
  Cost Uniform = Cost(TTI.getMemoryOpCost(Instruction::Load, I32, Align(4), 0, TP)) +
                 Cost(TTI.getShuffleCost(TargetTransformInfo::SK_Broadcast, V8, V8, {}, TP)) +
                 Cost(TTI.getCastInstrCost(Instruction::BitCast, I8, vec(Type::getInt1Ty(Ctx), 8),
                                           TargetTransformInfo::CastContextHint::None, TP)) +
                 Cost(TTI.getCmpSelInstrCost(Instruction::ICmp, I8, Type::getInt1Ty(Ctx),
                                             CmpInst::BAD_ICMP_PREDICATE, TP));
  EXPECT_TRUE(same(CM->getTTICost(P.value("uload"), TP), Uniform));
  // A masked unit-stride load is the target's masked load, without the
  // cache-line penalty of plain wide accesses.
  EXPECT_TRUE(same(CM->getTTICost(P.value("mload"), TP),
                   Cost(TTI.getMemIntrinsicInstrCost(
                       MemIntrinsicCostAttributes(Intrinsic::masked_load, V8, Align(4), 0), TP))));
  // Outside a predicated block, or at VF 1, the same load is plain.
  auto CM1 = model(P, TTI, 1);
  // One lane needs no mask, although the block is still predicated. The type asked about is <1 x
  // i32>, so the expectation has to use the one-element vector too.
  EXPECT_TRUE(same(CM1->getTTICost(P.value("mload"), TP),
                   Cost(TTI.getMemoryOpCost(Instruction::Load, vec(I32, 1), Align(4), 0, TP))));

  // Reversed unit-stride store at VF 4: the wide store, its cache-line
  // penalty (16 bytes at 4-byte alignment: 1 - 13/16) and one reverse.
  auto CM4 = model(P, TTI, 4);
  // The address uses the negated lane number, so lanes are laid out backwards and the data needs
  // one reverse shuffle. In a 64-byte line a 4-byte aligned access has 16 possible starts. Sixteen
  // bytes fit from offsets 0 to 48, which are 13 of them, and the remaining 3/16 cross into the
  // next line.
  auto *V4 = cast<VectorType>(vec(I32, 4));
  VPInstruction *Store = P.nth("loop", Instruction::Store, 0);
  Cost Reversed = Cost(TTI.getShuffleCost(TargetTransformInfo::SK_Reverse, V4, V4, {}, TP)) +
                  Cost(TTI.getMemoryOpCost(Instruction::Store, V4, Align(4), 0, TP)) +
                  Cost(3) / Cost(16);
  EXPECT_TRUE(same(CM4->getTTICost(Store, TP), Reversed));

  // A structure is not widened: four scalar accesses.
  Type *ST = StructType::get(Ctx, {I32, Type::getFloatTy(Ctx)});
  // The struct {i32, float} has no vector form, so the price is the factor times one scalar
  // access: four loads at VF 4, with the 4-byte alignment of its members.
  EXPECT_TRUE(same(CM4->getTTICost(P.value("st"), TP),
                   Cost(4) * Cost(TTI.getMemoryOpCost(Instruction::Load, ST, Align(4), 0, TP))));
}

TEST_F(CostModel, CacheLineCrossingPenalty) {
  PlanOf P(*M, "ops");
  TargetTransformInfo TTI = tti("ops", "x86-64-v3");
  auto CM = model(P, TTI, 8);
  Type *V8F = vec(Type::getFloatTy(Ctx), 8);
  // One 32-byte part at 4-byte alignment in a 64-byte line: 7/16.
  Cost Want = Cost(0.5f) * (Cost(7) / Cost(16));
  EXPECT_TRUE(same(CM->getNonMaskedMemOpCostAdj(Instruction::Load, V8F, Align(4)), Want));
  EXPECT_TRUE(same(CM->getNonMaskedMemOpCostAdj(Instruction::Store, V8F, Align(4)),
                   Cost(7) / Cost(16)));
  // At 32-byte alignment the starts are 0 and 32, and 32 bytes fit from either, so nothing is
  // added.
  EXPECT_TRUE(same(CM->getNonMaskedMemOpCostAdj(Instruction::Load, V8F, Align(32)), Cost(0)));
  // Command-line options are global to the process, so a changed value would leak into other
  // tests, such as the reversed store that counts on 64-byte lines. The static_cast is right only
  // while the option is declared as cl::opt<unsigned>. Looking up an unknown name yields null,
  // which the assertion catches before the first use.
  auto &Opts = cl::getRegisteredOptions();
  auto *Line = static_cast<cl::opt<unsigned> *>(Opts["vplan-cm-cache-line-size"]);
  ASSERT_TRUE(Line);
  // A size of 48 is not a power of two. The expected answer remains the one for 64-byte lines, so
  // such a setting does not alter the penalty.
  Line->setValue(48);
  EXPECT_TRUE(same(CM->getNonMaskedMemOpCostAdj(Instruction::Load, V8F, Align(4)), Want));
  Line->setValue(32);
  // A 32-byte line: the part fits at 32-byte alignment only; at 4 bytes
  // 1 - (0/4 + 1)/8 = 7/8.
  EXPECT_TRUE(same(CM->getNonMaskedMemOpCostAdj(Instruction::Load, V8F, Align(4)),
                   Cost(0.5f) * (Cost(7) / Cost(8))));
  // Puts the 64-byte line back before the remaining query and before any later test in this
  // process.
  Line->setValue(64);
  // Parts the target cannot form: no penalty.
  Type *X86FP80 = vec(Type::getX86_FP80Ty(Ctx), 4);
  Cost Odd = CM->getNonMaskedMemOpCostAdj(Instruction::Load, X86FP80, Align(16));
  EXPECT_TRUE(Odd.isValid());
}

TEST_F(CostModel, GatherIndexWidths) {
  PlanOf P(*M, "gathers");
  TargetTransformInfo TTI = tti("gathers", "x86-64-v4", /*Prefer512=*/true);
  // Eight lanes matter here: eight doubles fill one 512-bit register, and so do eight 64-bit
  // indexes, while 32-bit indexes need just half of one.
  auto CM = model(P, TTI, 8);
  auto LSI = [&](StringRef Name) { return cast<VPLoadStoreInst>(P.value(Name)); };
  // The index of gd is sign-extended from i32 and scaled by 8, so 32 bits carry it. For gp the
  // element is 16 bytes, more than the largest x86 address scale of 8, and the wide index is
  // expected. The address of gc has constant indexes alone, which fit in 32 bits.
  EXPECT_EQ(CM->getLoadStoreIndexSize(LSI("gd")), 32u);
  EXPECT_EQ(CM->getLoadStoreIndexSize(LSI("gp")), 64u);
  EXPECT_EQ(CM->getLoadStoreIndexSize(LSI("gc")), 32u);
  // The gather is priced at its index width.
  Type *V8D = vec(Type::getDoubleTy(Ctx), 8);
  EXPECT_TRUE(same(CM->getTTICost(LSI("gd"), TP),
                   CM->getGatherScatterOpCost(Instruction::Load, V8D, 32, false, Align(8), 0)));
  // Both widths must be priced, whichever the model selects for this access. That the wide form is
  // not cheaper is checked on the target query itself in TargetQueriesOfTheCostModel.
  Cost Narrow = CM->getGatherScatterOpCost(Instruction::Load, V8D, 32, false, Align(8), 0);
  Cost Wide = CM->getGatherScatterOpCost(Instruction::Load, V8D, 64, false, Align(8), 0);
  EXPECT_TRUE(Narrow.isValid() && Wide.isValid());
}

// The indexes of gf come from a unit-stride load of %idx, the case isOptimizableGather accepts on
// a tier where gathers are done lane by lane. The cheaper formula applies just then, so the
// predicate is asserted before the price is compared.
TEST_F(CostModel, GatherOfUnitStrideIndexesOnScalarisingTier) {
  PlanOf P(*M, "gathers");
  TargetTransformInfo TTI = tti("gathers", "x86-64-v2");
  auto CM = model(P, TTI, 8);
  auto *Gather = cast<VPLoadStoreInst>(P.value("gf"));
  Type *F32 = Type::getFloatTy(Ctx);
  ASSERT_TRUE(CM->isOptimizableGather(Gather, Align(4), vec(F32, 8)));
  // Eight lanes are charged eight inserts but only four scalar loads, that is half a load per
  // lane. Nothing is added for extracting the eight indexes from a vector.
  Cost Want = CM->getInsertExtractElementsCost(Instruction::InsertElement, F32, 8) +
              Cost(4) * Cost(TTI.getMemoryOpCost(Instruction::Load, F32, Align(4), 0, TP));
  EXPECT_TRUE(same(CM->getTTICost(Gather, TP), Want));
  // AVX-512 gathers are not scalarised.
  TargetTransformInfo TTI4 = tti("gathers", "x86-64-v4", /*Prefer512=*/true);
  auto CM4 = model(P, TTI4, 8);
  EXPECT_FALSE(CM4->isOptimizableGather(Gather, Align(4), vec(F32, 8)));
}

TEST_F(CostModel, Calls) {
  PlanOf P(*M, "ops");
  TargetTransformInfo TTI = tti("ops", "x86-64-v3");
  Type *I32 = Type::getInt32Ty(Ctx), *F32 = Type::getFloatTy(Ctx);
  auto *Opaque = cast<VPCallInstruction>(P.value("oc"));
  {
    // One call at one lane costs 1 × 1 + 100 = 101, the same lanes-plus-100 formula the wider
    // factors use, with no inserts or extracts.
    auto CM = model(P, TTI, 1);
    EXPECT_TRUE(same(CM->getTTICost(Opaque, TP), Cost(101)));
  }
  auto CM = model(P, TTI, 4);
  // The price depends on the vectorization decision recorded on the call, so the decision is
  // pinned first. Otherwise a change of decision would show up as an unexplained wrong number.
  ASSERT_EQ(Opaque->getVectorizationScenario(), VPCallInstruction::Serialization);
  // Each of the two i32 arguments is taken apart into four lanes, and the i32 result is put
  // together once. The four calls then cost 4 × (4 + 100) = 416 on top of those moves.
  Cost Extracts = Cost(2) * CM->getInsertExtractElementsCost(Instruction::ExtractElement, I32, 4);
  Cost Inserts = CM->getInsertExtractElementsCost(Instruction::InsertElement, I32, 4);
  EXPECT_TRUE(same(CM->getTTICost(Opaque, TP),
                   Extracts + Inserts + Cost(4) * (Cost(4) * Cost(1.0f) + Cost(100.0f))));
  // An intrinsic with no scalar cost is free at any VF.
  VPInstruction *Nothing = nullptr;
  // The sideeffect call returns void and so has no name that P.value could look up. It is found by
  // its intrinsic ID in the loop block.
  for (VPInstruction &I : *P.block("loop"))
    if (auto *C = dyn_cast<VPCallInstruction>(&I);
        C && C->getIntrinsicID() == Intrinsic::sideeffect)
      Nothing = C;
  ASSERT_TRUE(Nothing);
  EXPECT_TRUE(same(CM->getTTICost(Nothing, TP), Cost(0)));
  // Without a decision the call has no cost and a block skips it.
  Opaque->resetVecScenario(4);
  EXPECT_TRUE(CM->getTTICost(Opaque, TP).isUnknown());

  auto CM8 = model(P, TTI, 8);
  auto *Sqrt = cast<VPCallInstruction>(P.value("sq"));
  // At VF 8 the square root becomes one call of the vector intrinsic, so the expected price is
  // that of sqrt on <8 x float>, with no per-lane part.
  ASSERT_EQ(Sqrt->getVectorizationScenario(), VPCallInstruction::TrivialVectorIntrinsic);
  Type *V8F = vec(F32, 8);
  IntrinsicCostAttributes ICA(Intrinsic::sqrt, V8F, {V8F});
  EXPECT_TRUE(same(CM8->getTTICost(Sqrt, TP), Cost(TTI.getIntrinsicInstrCost(ICA, TP))));
}

TEST_F(CostModel, PlanOpcodes) {
  // The conflict table.
  struct Row {
    unsigned VF, Bits;
    int Want;
  } Rows[] = {{16, 32, 37}, {2, 64, 3}, {4, 64, 15}, {8, 32, 22}, {32, 32, 74},
              {16, 64, 44}, {32, 16, 88}, {64, 8, 88}, {4, 32, 15}, {64, 32, 22}};
  for (const Row &R : Rows)
    EXPECT_TRUE(same(VPlanTTICostModel::getConflictInsnCost(R.VF, R.Bits), Cost(R.Want)))
        << R.VF << " x " << R.Bits;

  PlanOf P(*M, "plain");
  TargetTransformInfo TTI = tti("plain", "x86-64-v3");
  VPBasicBlock *Loop = P.block("loop");
  VPlanVector &Plan = *P.Plan;
  Type *I8 = Type::getInt8Ty(Ctx), *I32 = Type::getInt32Ty(Ctx), *I64 = Type::getInt64Ty(Ctx);
  VPValue *N = P.value("i.next");
  // Adds a hand-built instruction to the loop block and hands it back for later queries. The plan
  // is priced and not executed, so operands such as i.next serve for their type and for being
  // unknown at compile time, not for a meaningful computation.
  auto Insert = [&](VPInstruction *I) {
    Loop->addInstruction(I, nullptr);
    return I;
  };
  // Four lanes of i8 have no entry in the conflict table and are expected at 1000, while four
  // lanes of i32 take the 15 of the table.
  auto *Conflict8 = Insert(new VPConflictInsn(I8, Plan.getVPConstant(APInt(8, 1))));
  auto *Conflict32 = Insert(new VPConflictInsn(I32, N));
  auto *VTC = Insert(new VPVectorTripCountCalculation(N));
  auto *VTCConst = Insert(new VPVectorTripCountCalculation(Plan.getVPConstant(APInt(64, 100))));
  auto *InitConst = Insert(new VPInductionInit(Plan.getVPConstant(APInt(64, 0)),
                                               Plan.getVPConstant(APInt(64, 1)), nullptr, nullptr,
                                               Instruction::Add));
  // The extra operand is the start value of the reduction. Having one means its value is combined
  // with the reduced vector by one more scalar operation, which is why FMax is built both with and
  // without it.
  auto *SumFinal = Insert(new VPReductionFinal(Instruction::Add, N, N, false));
  VPValue *FStart = Plan.getVPConstant(ConstantFP::get(Type::getFloatTy(Ctx), 0.0));
  auto *FMaxFinal = Insert(new VPReductionFinal(VPInstruction::FMax, FStart, FStart, false));
  auto *FMaxNoStart = Insert(new VPReductionFinal(VPInstruction::FMax, FStart));
  auto *Index = Insert(new VPInstruction(VPInstruction::CompressExpandIndex, I64, {N}));
  auto *PtrIndex = Insert(new VPInstruction(VPInstruction::CompressExpandIndex,
                                            PointerType::get(Ctx, 0), {N}));
  auto *Active = Insert(new VPInstruction(VPInstruction::CompressExpandActiveCount, I32, {N}));
  auto *CondLast = Insert(new VPInstruction(VPInstruction::PrivateFinalCond, I64, {N, N}));
  auto *Tree = Insert(new VPTreeConflict(N, N, N, Instruction::Add));

  // Finals of start + step × trip count after a loop whose bound %n is
  // known only at run time.
  VPBasicBlock *Exit = P.block("exit");
  VPValue *Start = Plan.getVPConstant(APInt(64, 5));
  // Here the step is i.next, a run-time value in spite of the variable's name, so a multiply by
  // the trip count is needed. The add then has the constant start 5 as its first operand. The next
  // final has a constant step of 1, which makes the multiply unnecessary and leaves one add.
  auto *FinalStep3 = new VPInductionFinal(Start, N, Instruction::Add);
  auto *FinalStep1 = new VPInductionFinal(N, Plan.getVPConstant(APInt(64, 1)), Instruction::Add);
  // Final values are computed once after the loop, so they go in the exit block. Their expected
  // costs are scalar i64 operations even though the model is at VF 4.
  Exit->addInstruction(FinalStep3, nullptr);
  Exit->addInstruction(FinalStep1, nullptr);

  auto CM4 = model(P, TTI, 4);
  TargetTransformInfo::OperandValueInfo UniformConst{
      TargetTransformInfo::OK_UniformConstantValue, TargetTransformInfo::OP_None};
  EXPECT_TRUE(same(CM4->getTTICost(FinalStep3, TP),
                   Cost(TTI.getArithmeticInstrCost(Instruction::Mul, I64, TP)) +
                       Cost(TTI.getArithmeticInstrCost(Instruction::Add, I64, TP, UniformConst))));
  EXPECT_TRUE(same(CM4->getTTICost(FinalStep1, TP),
                   Cost(TTI.getArithmeticInstrCost(Instruction::Add, I64, TP, {}, UniformConst))));
  EXPECT_TRUE(same(CM4->getTTICost(Conflict8, TP), Cost(1000)));
  EXPECT_TRUE(same(CM4->getTTICost(Conflict32, TP), Cost(15)));
  // A single lane has no other lane to conflict with, so the instruction is free at VF 1.
  EXPECT_TRUE(same(model(P, TTI, 1)->getTTICost(Conflict32, TP), Cost(0)));
  Cost And(TTI.getArithmeticInstrCost(Instruction::And, I64, TP));
  Cost URem(TTI.getArithmeticInstrCost(Instruction::URem, I64, TP));
  Cost Sub(TTI.getArithmeticInstrCost(Instruction::Sub, I64, TP));
  // VF × UF 8 rounds with an And, 12 with a remainder.
  auto CM4b = model(P, TTI, 4, 2);
  // The trip count is rounded down to a multiple of VF × UF. For 8 a mask does it: 100 becomes 96
  // by clearing the low three bits. For 12 the remainder must be computed and subtracted: 100 % 12
  // = 4, and 100 - 4 = 96. A constant trip count is rounded at compile time and costs nothing.
  EXPECT_TRUE(same(CM4b->getTTICost(VTC, TP), And));
  EXPECT_TRUE(same(model(P, TTI, 4, 3)->getTTICost(VTC, TP), URem + Sub));
  EXPECT_TRUE(same(CM4b->getTTICost(VTCConst, TP), Cost(0)));
  // With start 0 and step 1 both constant, the initial vector is itself a constant, so no
  // instruction is charged.
  EXPECT_TRUE(same(CM4b->getTTICost(InitConst, TP), Cost(0)));

  // A reduction final with a start: the reduce intrinsic plus the
  // combining operation.
  Type *V4I64 = vec(I64, 4);
  IntrinsicCostAttributes Reduce(Intrinsic::vector_reduce_add, I64, {V4I64});
  EXPECT_TRUE(same(CM4b->getTTICost(SumFinal, TP),
                   Cost(TTI.getIntrinsicInstrCost(Reduce, TP)) +
                       Cost(TTI.getArithmeticInstrCost(Instruction::Add, I64, TP))));
  // A floating maximum with a start adds one scalar maxnum.
  Type *F32 = Type::getFloatTy(Ctx), *V4F = vec(F32, 4);
  IntrinsicCostAttributes FReduce(Intrinsic::vector_reduce_fmax, F32, {V4F});
  IntrinsicCostAttributes MaxNum(Intrinsic::maxnum, F32, {F32, F32});
  // Without a start value the reduce intrinsic is the whole cost. The same reduction with a start
  // is checked at the end of this test and adds one scalar maxnum.
  EXPECT_TRUE(same(CM4b->getTTICost(FMaxNoStart, TP), Cost(TTI.getIntrinsicInstrCost(FReduce, TP))));
  // Compress/expand indexes: a broadcast and an add, nothing for pointers.
  auto *V4I64Vec = cast<VectorType>(V4I64);
  EXPECT_TRUE(same(CM4b->getTTICost(Index, TP),
                   Cost(TTI.getShuffleCost(TargetTransformInfo::SK_Broadcast, V4I64Vec, V4I64Vec,
                                           {}, TP)) +
                       Cost(TTI.getArithmeticInstrCost(Instruction::Add, V4I64, TP))));
  EXPECT_TRUE(same(CM4b->getTTICost(PtrIndex, TP), Cost(0)));
  // These three are held to having a valid price at one, four and sixteen lanes. The amount is
  // left open, so tuning their formulas does not break the test.
  for (VPInstruction *I : {Active, CondLast, Tree})
    for (unsigned VF : {1u, 4u, 16u})
      EXPECT_TRUE(model(P, TTI, VF)->getTTICost(I, TP).isValid()) << I->getOpcodeName() << VF;
  EXPECT_TRUE(same(CM4b->getTTICost(FMaxFinal, TP),
                   Cost(TTI.getIntrinsicInstrCost(FReduce, TP)) +
                       Cost(TTI.getIntrinsicInstrCost(MaxNum, TP))));
}

TEST_F(CostModel, TargetAnswersAreKeptPerQuestion) {
  // A model keeps the target's answers; questions that differ in one
  // argument must not share an answer. Every question is asked twice, in
  // turn with the others, of one model and compared with a new model's
  // first answer.
  PlanOf P(*M, "plain");
  TargetTransformInfo TTI = tti("plain", "x86-64-v3");
  Type *I32 = Type::getInt32Ty(Ctx), *I64 = Type::getInt64Ty(Ctx), *F32 = Type::getFloatTy(Ctx);
  using TTI_ = TargetTransformInfo;
  TTI_::OperandValueInfo Any{}, Const{TTI_::OK_UniformConstantValue, TTI_::OP_None},
      Pow2{TTI_::OK_UniformConstantValue, TTI_::OP_PowerOf2};
  using Ask = std::function<Cost(VPlanTTICostModel &)>;
  // The returned closure outlives this call, so it captures the arguments by value. Capturing by
  // reference would leave it reading dead parameters.
  auto Memory = [](unsigned Opcode, Type *Ty, unsigned A, unsigned AS, TTIKind K) -> Ask {
    return [=](VPlanTTICostModel &CM) { return CM.getMemoryOpCost(Opcode, Ty, Align(A), AS, K); };
  };
  // The operand descriptions are arguments of their own because dividing or multiplying by a
  // constant, or by a power of two, can have a different price from the general operation.
  auto Arith = [](unsigned Opcode, TTI_::OperandValueInfo O1, TTI_::OperandValueInfo O2, Type *Ty,
                  unsigned VF, TTIKind K) -> Ask {
    return [=](VPlanTTICostModel &CM) {
      return CM.getArithmeticInstructionCost(Opcode, O1, O2, Ty, VF, K);
    };
  };
  Type *V8F = vec(F32, 8);
  // Most rows differ from the first of their group in a single argument: opcode, alignment,
  // address space, cost kind, lane count, element type or operand description. A lookup key that
  // omits one of these would return a neighbour's answer. The checks after the loop refer to rows
  // by position, so new questions belong at the end.
  std::vector<Ask> Questions = {
      Memory(Instruction::Load, V8F, 4, 0, TP),
      Memory(Instruction::Store, V8F, 4, 0, TP),
      Memory(Instruction::Load, V8F, 32, 0, TP),
      Memory(Instruction::Load, V8F, 4, 1, TP),
      Memory(Instruction::Load, V8F, 4, 0, TargetTransformInfo::TCK_Latency),
      Memory(Instruction::Load, vec(F32, 16), 4, 0, TP),
      Memory(Instruction::Load, vec(I32, 8), 4, 0, TP),
      Arith(Instruction::Mul, Any, Any, I32, 8, TP),
      Arith(Instruction::Mul, Any, Pow2, I32, 8, TP),
      Arith(Instruction::Mul, Any, Const, I32, 8, TP),
      Arith(Instruction::Mul, Pow2, Any, I32, 8, TP),
      Arith(Instruction::SDiv, Any, Pow2, I32, 8, TP),
      Arith(Instruction::SDiv, Any, Const, I32, 8, TP),
      Arith(Instruction::Mul, Any, Any, I64, 8, TP),
      Arith(Instruction::Mul, Any, Any, I32, 16, TP),
      Arith(Instruction::Mul, Any, Any, I32, 8, TargetTransformInfo::TCK_Latency),
      Arith(Instruction::Add, Any, Any, I32, 8, TP),
  };
  auto CM = model(P, TTI, 8);
  std::vector<Cost> Cold;
  // Every reference answer comes from a model that has been asked nothing before, so no remembered
  // answer can influence it.
  for (const Ask &Q : Questions)
    Cold.push_back(Q(*model(P, TTI, 8)));
  // The first round fills the shared model with all questions mixed. The second repeats them when
  // every answer may already be stored, so a wrongly shared entry shows up in one round or the
  // other.
  for (int Round = 0; Round < 2; ++Round)
    for (size_t K = 0; K != Questions.size(); ++K)
      EXPECT_TRUE(same(Questions[K](*CM), Cold[K])) << "question " << K << " round " << Round;
  // The table tells the questions apart only if their answers differ.
  EXPECT_FALSE(same(Cold[0], Cold[1]));
  // Rows 0 and 2 differ in alignment, 4 against 32. Rows 0 and 5 differ in width, 8 against 16
  // lanes. Rows 11 and 12 are signed divisions by a power of two and by another constant. If such
  // pairs had equal prices, mixing them up would go unnoticed.
  EXPECT_FALSE(same(Cold[0], Cold[2]));
  EXPECT_FALSE(same(Cold[0], Cold[5]));
  EXPECT_FALSE(same(Cold[11], Cold[12]));
}

TEST_F(CostModel, RunningReductionsPriceTheLogStepPrefix) {
  // Broadcast of the carried value, (log2 VF + 1) combining steps and
  // log2 VF two-source permutes, one more for the exclusive form.
  PlanOf P(*M, "plain");
  TargetTransformInfo TTI = tti("plain", "x86-64-v3");
  VPBasicBlock *Loop = P.block("loop");
  VPlanVector &Plan = *P.Plan;
  Type *I64 = Type::getInt64Ty(Ctx), *F32 = Type::getFloatTy(Ctx);
  VPValue *N = P.value("i.next");
  VPValue *F = Plan.getVPConstant(ConstantFP::get(F32, 1.0));
  FastMathFlags NoNaNs;
  NoNaNs.setNoNaNs();
  // MinMax chooses how the combining step is priced: an intrinsic ID means that intrinsic, and
  // not_intrinsic means Op is a plain arithmetic opcode the target can be asked about. Flags says
  // whether the instruction carries the no-NaNs flag, which must then also appear in the expected
  // intrinsic query.
  struct Row {
    bool Exclusive;
    unsigned Op;
    VPValue *X;
    Intrinsic::ID MinMax;
    bool Flags;
  } Rows[] = {
      {false, Instruction::Add, N, Intrinsic::not_intrinsic, false},
      {true, Instruction::Add, N, Intrinsic::not_intrinsic, false},
      {false, Instruction::Mul, N, Intrinsic::not_intrinsic, false},
      {true, Instruction::FAdd, F, Intrinsic::not_intrinsic, true},
      {false, VPInstruction::SMax, N, Intrinsic::smax, false},
      {true, VPInstruction::UMin, N, Intrinsic::umin, false},
      {false, VPInstruction::FMax, F, Intrinsic::maxnum, true},
      {true, VPInstruction::FMinimum, F, Intrinsic::minimum, false},
  };
  // Insts runs parallel to Rows: entry K is the instruction built from row K, and the pricing loop
  // below depends on that match.
  std::vector<VPInstruction *> Insts;
  for (const Row &R : Rows) {
    // The cast gives both arms of the conditional a common pointer type, since the two reduction
    // classes are otherwise unrelated pointers to the conditional operator.
    VPInstruction *I =
        R.Exclusive
            ? static_cast<VPInstruction *>(new VPRunningExclusiveReduction(R.Op, R.X, R.X, R.X))
            : new VPRunningInclusiveReduction(R.Op, R.X, R.X, R.X);
    if (R.Flags)
      I->setFastMathFlags(NoNaNs);
    Loop->addInstruction(I, nullptr);
    Insts.push_back(I);
  }
  // A user-defined combiner has an opcode of its own; it must not reach
  // the target as an arithmetic opcode.
  auto *Udr = new VPRunningInclusiveReduction(Instruction::Call, N, N, N);
  Loop->addInstruction(Udr, nullptr);

  for (unsigned VF : {1u, 2u, 4u, 8u, 16u}) {
    auto CM = model(P, TTI, VF);
    // At VF 8, L is 3: one broadcast, four combining steps, and three permutes for the inclusive
    // form or four for the exclusive one. At VF 1, L is 0, which leaves a broadcast and one
    // combining step, plus one permute if exclusive.
    unsigned L = Log2_32(VF);
    for (size_t K = 0; K != std::size(Rows); ++K) {
      const Row &R = Rows[K];
      auto *W = cast<VectorType>(vec(R.X->getType(), VF));
      InstructionCost Combine =
          R.MinMax != Intrinsic::not_intrinsic
              ? TTI.getIntrinsicInstrCost(
                    IntrinsicCostAttributes(R.MinMax, W, {W, W},
                                            R.Flags ? NoNaNs : FastMathFlags()),
                    TP)
              : TTI.getArithmeticInstrCost(R.Op, W, TP);
      InstructionCost Permute =
          TTI.getShuffleCost(TargetTransformInfo::SK_PermuteTwoSrc, W, W, {}, TP);
      Cost Want = Cost(TTI.getShuffleCost(TargetTransformInfo::SK_Broadcast, W, W, {}, TP)) +
                  Cost(Combine * (L + 1)) + Cost(Permute * (R.Exclusive ? L + 1 : L));
      EXPECT_TRUE(same(CM->getTTICost(Insts[K], TP), Want))
          << "row " << K << " at VF " << VF;
    }
    EXPECT_TRUE(CM->getTTICost(Udr, TP).isUnknown()) << VF;
    // Latency is not defined for these opcodes.
    EXPECT_TRUE(CM->getTTICost(Insts[0], TargetTransformInfo::TCK_Latency).isUnknown());
  }
  // The exclusive form pays one permute more than the inclusive one.
  auto CM8 = model(P, TTI, 8);
  auto *V8 = cast<VectorType>(vec(I64, 8));
  // Rows 0 and 1 are both additions over i64 and differ in nothing but the exclusive form, so
  // broadcast and combining steps cancel and the difference is exactly one permute.
  EXPECT_TRUE(same(CM8->getTTICost(Insts[1], TP) - CM8->getTTICost(Insts[0], TP),
                   Cost(TTI.getShuffleCost(TargetTransformInfo::SK_PermuteTwoSrc, V8, V8, {},
                                           TP))));
}

TEST_F(CostModel, PlanCostSumsBlocksAndKeepsQueryState) {
  PlanOf P(*M, "plain");
  TargetTransformInfo TTI = tti("plain", "x86-64-v3");
  using Model = VPlanCostModelInterface;
  // The result is used through the interface type. The scalar cost of 7 is recognisable, so the
  // factory checks at the end can tell whether it was passed on.
  auto Make = [&](unsigned VF, unsigned UF) {
    return createCostModel(0, P.Plan.get(), VF, UF, &TTI, TLI.get(),
                                &M->getDataLayout(), nullptr, Cost(7));
  };
  std::unique_ptr<Model> CM = Make(4, 1);
  // A plan cost is a pair: the loop in first, already scaled by UF, and everything outside the
  // loop in second.
  Model::PlanCost C1 = CM->getCost(false, nullptr, nullptr);
  ASSERT_TRUE(C1.first.isValid());
  // The loop: two i64 adds and the latch compare; the PHIs and the
  // branch cost nothing; the pre-loop and exit blocks hold only branches
  // and a return.
  Type *V4I64 = vec(Type::getInt64Ty(Ctx), 4);
  // Both counters step by the constant 1, a uniform constant and a power of two. The add must be
  // asked with that description to match the model's own question.
  TargetTransformInfo::OperandValueInfo One{TargetTransformInfo::OK_UniformConstantValue,
                                            TargetTransformInfo::OP_PowerOf2};
  Cost Add(TTI.getArithmeticInstrCost(Instruction::Add, V4I64, TP, {}, One));
  Cost Cmp(TTI.getCmpSelInstrCost(Instruction::ICmp, V4I64, vec(Type::getInt1Ty(Ctx), 4), CmpInst::BAD_ICMP_PREDICATE,
                                  TP));
  EXPECT_TRUE(same(C1.first, Add + Add + Cmp));
  EXPECT_TRUE(same(C1.second, Cost(0)));
  // A block of PHIs and a branch costs nothing: the PHIs have no cost and
  // are left out of the sum.
  // The block stays outside the plan's graph, so the test owns it.
  auto PhiBlock = std::make_unique<VPBasicBlock>("phis", P.Plan.get());
  PhiBlock->addInstruction(new VPPHINode(Type::getInt64Ty(Ctx)), nullptr);
  PhiBlock->addInstruction(new VPPHINode(Type::getFloatTy(Ctx)), nullptr);
  // The block needs its terminator before it can be priced as a range, here with the same block as
  // first and last.
  PhiBlock->setTerminator();
  EXPECT_TRUE(same(CM->getBlockRangeCost(PhiBlock.get(), PhiBlock.get(), nullptr, nullptr, "phis"),
                   Cost(0)));

  // UF 2 doubles the loop cost, not the outside cost.
  Model::PlanCost C2 = Make(4, 2)->getCost(false, nullptr, nullptr);
  // The loop body is repeated once per unrolled part, so its cost doubles, while code before and
  // after the loop runs once.
  EXPECT_TRUE(same(C2.first, Cost(2) * C1.first));
  EXPECT_TRUE(same(C2.second, C1.second));

  // The peeling variant and the flag come back after each query, also
  // after one whose loop cost is invalid.
  auto Direct = std::make_unique<VPlanCostModelWithHeuristics<
      HeuristicsList<const VPInstruction>, HeuristicsList<const VPBasicBlock>,
      HeuristicsList<const VPlanVector>>>(P.Plan.get(), 4, 2, &TTI, TLI.get(),
                                          &M->getDataLayout(), nullptr, Cost(0));
  // Static is set as the model's own variant and Kind2 is passed to a single query, so the two can
  // be told apart by address. The query also asks for free normalization, which is off on the
  // model. Both must be back at their earlier values when getCost returns.
  VPlanStaticPeeling Static(3);
  VPlanNoPeelingT<NoPeelingUnaligned> Kind2;
  Direct->getTTIModel().setPeelingVariant(&Static);
  Model::PlanCost WithKind2 = Direct->getCost(true, &Kind2, nullptr);
  EXPECT_EQ(Direct->getTTIModel().getPeelingVariant(), &Static);
  EXPECT_FALSE(Direct->getTTIModel().isFreeNormalization());
  // @plain has no memory access whose alignment a peeling variant could change, so the cost under
  // Kind2 equals the earlier one for VF 4 and UF 2.
  EXPECT_TRUE(same(WithKind2.first, C2.first));
  // An instruction that cannot be done at this VF makes the loop invalid,
  // and the invalid cost is not multiplied by UF.
  VPBasicBlock *Loop = P.block("loop");
  // This instruction has no cost at VF 4, which makes the loop part of the pair invalid while the
  // outside part remains a number.
  auto *GMOC = new VPGeneralMemOptConflict(Type::getVoidTy(Ctx), P.value("i.next"),
                                           std::make_unique<VPRegion>(Ctx), {});
  Loop->addInstruction(GMOC, nullptr);
  Model::PlanCost Bad = Direct->getCost(false, &Static, nullptr);
  EXPECT_TRUE(Bad.first.isInvalid());
  EXPECT_TRUE(Bad.second.isValid());
  // The variant must also be restored on the path where the loop cost turned out invalid.
  EXPECT_EQ(Direct->getTTIModel().getPeelingVariant(), &Static);
  // Removes the instruction again so that the plan used by the factory checks below can be priced
  // as before.
  Loop->eraseInstruction(GMOC);

  // Below VF 2 the factories give the model an invalid scalar cost.
  for (unsigned VF : {1u, 2u}) {
    // Both factories are run at both factors. A plan with one lane is itself scalar, so VF 1 gets
    // an invalid scalar cost in place of the 7 passed in, and VF 2 gets the 7 unchanged.
    for (bool SLP : {true, false}) {
      auto Made = SLP ? createCostModel(2, P.Plan.get(), VF, 1, &TTI, TLI.get(),
                                        &M->getDataLayout(), nullptr, Cost(7))
                      : createNoSLPCostModel(1, P.Plan.get(), VF, 1, &TTI, TLI.get(),
                                             &M->getDataLayout(), nullptr, Cost(7));
      // The scalar cost is not part of the interface, so the query object is cast to the concrete
      // model. The result is read while Made is still alive, as that object owns the model.
      const Cost &Scalar =
          static_cast<VPlanTTICostModel *>(Made->getCostQueries())->getScalarCost();
      if (VF < 2)
        EXPECT_TRUE(Scalar.isInvalid());
      else
        EXPECT_TRUE(same(Scalar, Cost(7)));
    }
  }
}

} // namespace

namespace {

TEST_F(CostModel, VectorVariantNeedingTwoRegistersOnNarrowAVX512IsInvalid) {
  PlanOf P(*M, "ops");
  // Code that needs no 512-bit vectors: 256-bit registers are preferred.
  M->getFunction("ops")->addFnAttr("min-legal-vector-width", "0");
  TargetTransformInfo TTI = tti("ops", "x86-64-v4");
  auto CM = model(P, TTI, 16);
  auto *Pair = cast<VPCallInstruction>(P.value("vf"));
  // Clears the decision recorded for the call, so that the variant below can be set as the new one
  // for VF 16.
  Pair->resetVecScenario(16);
  // Describes a 16-lane AVX-512 function with one vector parameter, matching the single float
  // argument of @vfun.
  VFInfo Variant;
  Variant.Shape.VF = ElementCount::getFixed(16);
  Variant.Shape.Parameters.push_back({0, VFParamKind::Vector, 0, Align(1)});
  Variant.ISA = VFISAKind::AVX512;
  Pair->setVectorizeWithVectorVariant(Variant, 0, false);
  // An AVX-512 variant wants its argument in one 512-bit register. With 256-bit registers
  // preferred, the call is ruled out altogether and not just made expensive.
  EXPECT_TRUE(CM->getTTICost(Pair, TP).isInvalid());
  auto *Prohibit = static_cast<cl::opt<bool> *>(
      cl::getRegisteredOptions()["vplan-cm-prohibit-zmm-low-pumping"]);
  ASSERT_TRUE(Prohibit);
  // With the prohibition lifted the same call is priced as a single one: 16 × 1 + 100 = 116. The
  // option is global to the process, so it is set back to true right after.
  Prohibit->setValue(false);
  EXPECT_TRUE(same(CM->getTTICost(Pair, TP), Cost(16) * Cost(1.0f) + Cost(100.0f)));
  Prohibit->setValue(true);
  // One register: the variant's call cost, once.
  TargetTransformInfo TTI512 = tti("ops", "x86-64-v4", /*Prefer512=*/true);
  auto CM512 = model(P, TTI512, 16);
  // The decision is recorded afresh, so that this model is asked about the same variant as before
  // and the register width is the one thing that differs.
  Pair->resetVecScenario(16);
  Pair->setVectorizeWithVectorVariant(Variant, 0, false);
  EXPECT_TRUE(same(CM512->getTTICost(Pair, TP), Cost(16) * Cost(1.0f) + Cost(100.0f)));
}

TEST_F(CostModel, OddTypesAndFactorsNeverTrap) {
  // x86_fp80, pointers, i1 vectors, structures, 128-bit and negatively
  // scaled indexes, at factors the target has no registers for: every
  // question has an answer, every plan cost a pair.
  PlanOf P(*M, "odd", 64);
  // Running reductions over the odd values; one over a structure has no
  // vector form.
  VPBasicBlock *Loop = P.block("loop");
  // One value serves as all three operands, which is enough to give the reduction its type. The
  // instructions go into the loop, so the plan costs below include them.
  auto Running = [&](bool Exclusive, unsigned Op, VPValue *X) {
    VPInstruction *I =
        Exclusive ? static_cast<VPInstruction *>(new VPRunningExclusiveReduction(Op, X, X, X))
                  : new VPRunningInclusiveReduction(Op, X, X, X);
    Loop->addInstruction(I, nullptr);
    return I;
  };
  Running(false, Instruction::FAdd, P.value("ve"));
  Running(true, VPInstruction::FMax, P.value("ve"));
  Running(true, Instruction::Or, P.value("c"));
  Running(false, VPInstruction::UMin, P.value("vp"));
  // Kept for a separate check at the end: a running reduction over {i8, <3 x float>} must come out
  // as unknown.
  VPInstruction *StructScan = Running(true, Instruction::Add, P.value("vs"));
  // The 512-bit preference stays on the function once set, so the tier that asks for it comes
  // last. In another order the lower tiers would be queried with it as well.
  for (StringRef CPU : {"x86-64", "x86-64-v2", "x86-64-v3", "x86-64-v4"}) {
    TargetTransformInfo TTI = tti("odd", CPU, CPU == "x86-64-v4");
    // The factors 3 and 7 are not powers of two, so any rule that takes a logarithm or splits
    // vectors into registers meets an uneven case. The largest factor, 64, equals the width the
    // plan was imported with.
    for (unsigned VF : {1u, 2u, 3u, 4u, 7u, 8u, 16u, 32u, 64u}) {
      auto CM = createCostModel(0, P.Plan.get(), VF, 2, &TTI, TLI.get(), &M->getDataLayout(),
                                nullptr, Cost(1));
      VPlanCostModelInterface::PlanCost C = CM->getCost(false, nullptr, nullptr);
      // The loop cost may be invalid or unknown for these types, so it is not checked. The outside
      // part must still have a definite state.
      EXPECT_FALSE(C.second.isUnknown()) << CPU.str() << " VF " << VF;
      // Plan costs need not visit each instruction under each cost kind. This second model is
      // asked about every instruction directly under four kinds, and the answers are dropped,
      // since returning at all is what is being tested.
      VPlanTTICostModel TTIModel(P.Plan.get(), VF, 1, &TTI, TLI.get(), &M->getDataLayout(),
                                 nullptr, Cost(1));
      for (VPBasicBlock &BB : *P.Plan)
        for (VPInstruction &I : BB)
          for (TTIKind Kind : {TP, TargetTransformInfo::TCK_Latency,
                               TargetTransformInfo::TCK_CodeSize,
                               TargetTransformInfo::TCK_SizeAndLatency})
            (void)TTIModel.getTTICost(&I, Kind);
    }
  }
  // The index widths of the odd addresses: the data layout's.
  TargetTransformInfo TTI = tti("odd", "x86-64-v4", true);
  auto CM = model(P, TTI, 8);
  // The i128 index of vw is wider than a pointer and is cut to the 64 bits of the data layout. The
  // address of vn moves by -3 elements of 8 bytes, that is -24 bytes per lane, and also needs the
  // full 64-bit index.
  EXPECT_EQ(CM->getLoadStoreIndexSize(cast<VPLoadStoreInst>(P.value("vw"))), 64u);
  EXPECT_EQ(CM->getLoadStoreIndexSize(cast<VPLoadStoreInst>(P.value("vn"))), 64u);
  // The structure select is priced lane by lane on its vectorisable member.
  EXPECT_TRUE(CM->getTTICost(P.value("ss"), TP).isValid());
  // A frem is unknown on x86_fp80 just as it is on float in InstructionRules: no target query is
  // taken as its price.
  EXPECT_TRUE(CM->getTTICost(P.value("r"), TP).isUnknown());
  EXPECT_TRUE(CM->getTTICost(StructScan, TP).isUnknown());
}

TEST_F(CostModel, CallsOfUnusualSignaturesNeverTrap) {
  // Intrinsics with structure, pointer, vector and flag signatures, library
  // calls and an opaque call of odd types: every call has an answer at every
  // factor and tier, and a plan cost is a pair.
  PlanOf P(*M, "oddcalls", 64);
  // The tier with the 512-bit preference again comes last, because the attribute remains on
  // @oddcalls after it is set.
  for (StringRef CPU : {"x86-64", "x86-64-v2", "x86-64-v3", "x86-64-v4"}) {
    TargetTransformInfo TTI = tti("oddcalls", CPU, CPU == "x86-64-v4");
    for (unsigned VF : {1u, 2u, 3u, 4u, 7u, 8u, 16u, 64u}) {
      auto CM = createCostModel(0, P.Plan.get(), VF, 1, &TTI, TLI.get(), &M->getDataLayout(),
                                nullptr, Cost(1));
      VPlanCostModelInterface::PlanCost C = CM->getCost(false, nullptr, nullptr);
      EXPECT_FALSE(C.second.isUnknown()) << CPU.str() << " VF " << VF;
      VPlanTTICostModel TTIModel(P.Plan.get(), VF, 1, &TTI, TLI.get(), &M->getDataLayout(),
                                 nullptr, Cost(1));
      // Each call is also asked on its own, so an odd signature is reached even if the plan cost
      // does not consult it. The values are ignored.
      for (VPBasicBlock &BB : *P.Plan)
        for (VPInstruction &I : BB)
          (void)TTIModel.getTTICost(&I, TP);
    }
  }
}

TEST_F(CostModel, TargetQueriesOfTheCostModel) {
  // The older tier is taken first, before the 512-bit preference is added to @gathers by the
  // request for the newer one.
  TargetTransformInfo TTI2 = tti("gathers", "x86-64-v2");
  auto *V8F = cast<VectorType>(vec(Type::getFloatTy(Ctx), 8));
  EXPECT_TRUE(VPOTargetQueries::shouldScalarizeMaskedGather(TTI2, V8F, Align(4)));
  TargetTransformInfo TTI4 = tti("gathers", "x86-64-v4", /*Prefer512=*/true);
  EXPECT_FALSE(VPOTargetQueries::shouldScalarizeMaskedGather(TTI4, V8F, Align(4)));
  // Wider indexes never make a gather cheaper.
  Type *V16F = vec(Type::getFloatTy(Ctx), 16);
  // Sixteen 32-bit indexes fill one 512-bit register, while sixteen 64-bit indexes need two. The
  // wide form can therefore cost the same or more, which the comparison below states.
  InstructionCost Narrow = VPOTargetQueries::getGatherScatterOpCost(
      TTI4, Instruction::Load, V16F, 32, true, Align(4), 0);
  InstructionCost Wide = VPOTargetQueries::getGatherScatterOpCost(
      TTI4, Instruction::Load, V16F, 64, true, Align(4), 0);
  // An invalid InstructionCost compares greater than any valid one, so the ordering check could
  // pass with an invalid wide cost. Both are therefore required to be valid first.
  ASSERT_TRUE(Narrow.isValid() && Wide.isValid());
  EXPECT_LE(Narrow, Wide);

  VPOTargetQueries Queries(*M->getFunction("gathers"), TTI4, TLI.get());
  VPOTargetQueries::VectorUnrollingPreferences Prefs;
  Queries.getVectorUnrollingPreferences(Prefs);
  EXPECT_EQ(Prefs.MaxUnrollFactor, 8u);

  // Library functions by name when there is no call to ask.
  FunctionType *FTy = FunctionType::get(Type::getFloatTy(Ctx), {Type::getFloatTy(Ctx)}, false);
  // The functions are bare declarations in the module, with no call site, so null is passed for
  // the call and the answer has to come from name and signature. The module owns them.
  Function *Sqrtf = Function::Create(FTy, GlobalValue::ExternalLinkage, "sqrtf", M.get());
  Function *Other = Function::Create(FTy, GlobalValue::ExternalLinkage, "not_a_libm", M.get());
  EXPECT_EQ(VPOTargetQueries::getIntrinsicForLibFunc(*Sqrtf, nullptr, *TLI),
            unsigned(Intrinsic::sqrt));
  // Zero is Intrinsic::not_intrinsic, the answer for a name that the library info does not
  // recognise.
  EXPECT_EQ(VPOTargetQueries::getIntrinsicForLibFunc(*Other, nullptr, *TLI), 0u);
}

} // namespace
