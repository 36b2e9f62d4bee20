// Known bits of plan values and the address expressions of plans imported
// from LLVM IR, through the LLVM-IR analysis factory.

#include "ImportedPlanSupport.h"

#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/Analysis/VPlanValueTracking.h"
#include "Vectorizer/VPlanAssumptionCache.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

constexpr const char *IR = R"(
%S = type { i64, i64, [6 x i64] }
declare void @llvm.assume(i1)

define void @f(ptr align 64 %p, ptr %q, ptr %r, ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %k = phi i64 [0, %entry], [%k.next, %latch]
  %field = getelementptr %S, ptr %p, i64 0, i32 1
  %before = getelementptr i8, ptr %q, i64 0
  call void @llvm.assume(i1 true) [ "align"(ptr %q, i64 64) ]
  call void @llvm.assume(i1 true) [ "align"(ptr %r, i64 64, i64 8) ]
  %after = getelementptr i8, ptr %q, i64 0
  %b0 = and i64 %n, -64
  %c1 = add i64 %b0, 64
  %c2 = add i64 %c1, 64
  %c3 = add i64 %c2, 64
  %c4 = add i64 %c3, 64
  %c5 = add i64 %c4, 64
  %c6 = add i64 %c5, 64
  %n32 = trunc i64 %n to i32
  %b32 = and i32 %n32, 255
  %small = add i32 %b32, 64
  %wide = add i32 %n32, 64
  %pa = getelementptr i32, ptr %a, i64 %i
  %va = load i32, ptr %pa
  %i1 = add nuw nsw i64 %i, 1
  %pa1 = getelementptr i32, ptr %a, i64 %i1
  %va1 = load i32, ptr %pa1
  %i2 = shl nuw nsw i64 %i, 1
  %pa2 = getelementptr i32, ptr %a, i64 %i2
  %va2 = load i32, ptr %pa2
  %priv = alloca [4 x i32]
  %pp = getelementptr [4 x i32], ptr %priv, i64 0, i64 %i
  %vp = load i32, ptr %pp
  br label %inner
inner:
  %j = phi i64 [0, %loop], [%j.next, %inner]
  %pj = getelementptr i32, ptr %a, i64 %j
  %vj = load i32, ptr %pj
  %j.next = add nuw nsw i64 %j, 4
  %ic = icmp ult i64 %j.next, %n
  br i1 %ic, label %inner, label %latch
latch:
  %k.next = add nuw nsw i64 %k, 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

/// The module outlives the analyses of its function.
struct ParsedModule {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
};

struct PlanAnalyses : ::testing::Test, ParsedModule, vpo_test::AnalysedPlan {
  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    importLoop(*M, *M->getFunction("f"), /*OwnAssumptions=*/true);
    Plan->computeVPLoopInfo();
    populate(*M);
  }
  void TearDown() override { Plan.reset(); }

  VPInstruction *value(StringRef Name) {
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB)
        if (I.getOrigName() == Name)
          return &I;
    ADD_FAILURE() << "no value " << Name.str();
    return nullptr;
  }
  VPCallInstruction *assume(unsigned N) {
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB)
        if (auto *C = dyn_cast<VPCallInstruction>(&I))
          if (C->getIntrinsicID() == Intrinsic::assume && N-- == 0)
            return C;
    return nullptr;
  }
  unsigned trailingZeros(const VPValue *V, const VPInstruction *CtxI, unsigned VF) {
    return Plan->getVPVT()->getKnownBits(V, CtxI, VF).countMinTrailingZeros();
  }
  VPlanScalarEvolution &se() { return *Plan->getVPSE(); }
  VPlanSCEV *address(StringRef Load) {
    return cast<VPLoadStoreInst>(value(Load))->getAddressSCEV();
  }
};

TEST_F(PlanAnalyses, KnownBitsOfAddressesAndRecurrences) {
  // A field at offset 8 of a 64-byte aligned structure.
  EXPECT_EQ(trailingZeros(value("field"), nullptr, 8), 3u);
  // k = phi(0, k + 4): the vectorised loop advances VF steps per iteration,
  // an inner loop one.
  EXPECT_EQ(trailingZeros(value("k"), nullptr, 8), 5u);
  EXPECT_EQ(trailingZeros(value("k"), nullptr, 1), 2u);
  EXPECT_EQ(trailingZeros(value("j"), nullptr, 8), 2u);
  // Five levels below the query the mask is still seen, six levels not.
  EXPECT_EQ(trailingZeros(value("c5"), nullptr, 1), 6u);
  EXPECT_EQ(trailingZeros(value("c6"), nullptr, 1), 0u);
}

TEST_F(PlanAnalyses, AlignmentAssumptionsHoldWhereTheyDominate) {
  VPValue *Q = value("before")->getOperand(0);
  VPCallInstruction *AlignQ = assume(0);
  ASSERT_NE(AlignQ, nullptr);
  EXPECT_EQ(trailingZeros(Q, value("after"), 1), 6u);
  EXPECT_EQ(trailingZeros(Q, AlignQ, 1), 0u);
  EXPECT_EQ(trailingZeros(Q, value("before"), 1), 0u);
  // Without a context there is nothing to dominate.
  EXPECT_EQ(trailingZeros(Q, nullptr, 1), 0u);
  // An "align" bundle with an offset states no alignment.
  SmallVector<VPOperandBundle, 1> Bundles;
  getOperandBundles(*assume(1), Bundles);
  ASSERT_EQ(Bundles.size(), 1u);
  EXPECT_EQ(trailingZeros(Bundles[0].Inputs[0], value("after"), 1), 0u);
  // A tracker without the plan's dominator tree cannot place plan assumes.
  VPAnalysesFactory NoTree(*SE, *LI->begin(), DT.get(), M->getDataLayout());
  std::unique_ptr<VPlanValueTracking> VT =
      NoTree.createVPVT(Plan->getVPSE(), Plan->getVPlanAssumptionCache(), nullptr);
  EXPECT_EQ(VT->getKnownBits(Q, value("after"), 1).countMinTrailingZeros(), 0u);
}

TEST_F(PlanAnalyses, AddressesAreConstantStepInductionsOfTheVectorisedLoop) {
  struct Row {
    const char *Load;
    std::optional<int64_t> Step;
  } Rows[] = {{"va", 4}, {"va1", 4}, {"va2", 8}, {"vj", std::nullopt}};
  for (const Row &R : Rows) {
    std::optional<VPConstStepInduction> Ind = se().asConstStepInduction(address(R.Load));
    ASSERT_EQ(Ind.has_value(), R.Step.has_value()) << R.Load;
    if (Ind) {
      EXPECT_EQ(Ind->Step, *R.Step) << R.Load;
      EXPECT_EQ(se().asConstStepLinear(address(R.Load))->Step, *R.Step);
    }
  }
  // A pointer into a private allocation has no address expression.
  EXPECT_EQ(address("vp"), nullptr);
  EXPECT_TRUE(VPlanScalarEvolution::maybePointerToPrivateMemory(
      *cast<VPLoadStoreInst>(value("vp"))->getPointerOperand()));
  // a[i + 1] - a[i] is 4 bytes; equal handles are equal expressions.
  int64_t Diff = 0;
  ASSERT_TRUE(se().isIntConstant(se().getMinusExpr(address("va1"), address("va")), Diff));
  EXPECT_EQ(Diff, 4);
  EXPECT_TRUE(se().areVPlanSCEVsEqual(address("va"), address("va")));
  EXPECT_FALSE(se().areVPlanSCEVsEqual(address("va"), address("va1")));
}

TEST_F(PlanAnalyses, TheOverflowGuardUsesKnownBitsOfTheResult) {
  // With overflow checks, `add` without wrap flags keeps a linear shape
  // only when its known range fits its width.
  auto *Opt = static_cast<cl::opt<bool> *>(
      cl::getRegisteredOptions().lookup("vplan-da-ignore-integer-overflow"));
  ASSERT_NE(Opt, nullptr);
  DivergenceAnalysis DA(16);
  VPLoopInfo &PLI = *Plan->getVPLoopInfo();
  Plan->computePDT();
  Opt->setValue(false);
  DA.compute(Plan.get(), *PLI.begin(), &PLI, Plan->getVPVT(), *Plan->getDT(),
             *Plan->getPDT(), false);
  Opt->setValue(true);
  // (n & 255) + 64 stays below 2^31; n + 64 may wrap.
  EXPECT_TRUE(DA.isSafeToPropagateNonRandomShape(value("small")));
  EXPECT_FALSE(DA.isSafeToPropagateNonRandomShape(value("wide")));
  // k.next carries both flags.
  EXPECT_TRUE(DA.isSafeToPropagateNonRandomShape(value("k.next")));
}

} // namespace
