// No-cost instructions: the expression trees that only feed assumptions,
// and what another user or a side effect takes out of them.

#include "ImportedPlanSupport.h"

#include "Vectorizer/Analysis/VPlanNoCostInstAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::vpo;
using vpo_test::PlanOf;

namespace {

constexpr const char *IR = R"IR(
declare void @llvm.assume(i1)
declare i32 @writes(ptr)

define void @assumes(ptr %a, ptr %b, i64 %n, i64 %x) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %va = load i32, ptr %a
  %vb = load i32, ptr %b
  %c1 = load i32, ptr %a
  %c2 = load i32, ptr %b
  %only = icmp sgt i32 %c1, %c2
  call void @llvm.assume(i1 %only)
  %shared = icmp slt i32 %va, %vb
  call void @llvm.assume(i1 %shared)
  %sel = select i1 %shared, i32 %va, i32 0
  %w = call i32 @writes(ptr %a)
  %wc = icmp ne i32 %w, 0
  call void @llvm.assume(i1 %wc)
  %lb = add i64 %i, %x
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  ret void
}
)IR";

TEST(NoCostInstructions, OnlyWhatFeedsNothingButAssumptionsIsFree) {
  LLVMContext Ctx;
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(IR, Err, Ctx);
  ASSERT_TRUE(M) << Err.getMessage().str();
  PlanOf P(*M, "assumes");
  P.Plan->runNCIA();
  VPlanNoCostInstAnalysis *NCIA = P.Plan->getVPlanNCIA();
  ASSERT_TRUE(NCIA);
  auto Free = [&](VPInstruction *I) {
    return NCIA->getScenario(I) == VPlanNoCostInstAnalysis::Assumption;
  };
  SmallVector<VPInstruction *, 3> Assumes;
  for (VPInstruction &I : *P.value("va")->getParent())
    if (auto *C = dyn_cast<VPCallInstruction>(&I); C && C->getIntrinsicID() == Intrinsic::assume)
      Assumes.push_back(C);
  ASSERT_EQ(Assumes.size(), 3u);
  for (VPInstruction *A : Assumes)
    EXPECT_TRUE(Free(A));
  // The compare feeding only an assumption is free, and so are the loads
  // feeding only it.
  EXPECT_TRUE(Free(P.value("only")));
  EXPECT_TRUE(Free(P.value("c1")));
  EXPECT_TRUE(Free(P.value("c2")));
  // A second user keeps the compare costing; a feeder with side effects is
  // never free, even when the assumption is its only user.
  EXPECT_FALSE(Free(P.value("shared")));
  EXPECT_FALSE(Free(P.value("va")));
  EXPECT_FALSE(Free(P.value("vb")));
  EXPECT_FALSE(Free(P.value("sel")));
  EXPECT_TRUE(Free(P.value("wc")));
  EXPECT_FALSE(Free(P.value("w")));
  // Not a masked plan: the lower-bound addition costs.
  EXPECT_FALSE(NCIA->getScenario(P.value("lb")).has_value());
  // Computed once: a second request keeps the object.
  P.Plan->runNCIA();
  EXPECT_EQ(P.Plan->getVPlanNCIA(), NCIA);
  // The first scenario recorded stays.
  NCIA->setScenario(P.value("only"), VPlanNoCostInstAnalysis::MaskedModeNormalization);
  EXPECT_TRUE(Free(P.value("only")));
}

/// A masked-mode loop: the latch compares the increment with upper bound
/// minus lower bound under an all-zero check; the body adds and subtracts
/// the lower bound.
struct NormalizedLoop {
  LLVMContext Ctx;
  Module M{"m", Ctx};
  VPExternalValues Externals{&M};
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanVector> Plan;
  VPInstruction *AddLB = nullptr, *SubLB = nullptr, *LBFirst = nullptr, *Range = nullptr;

  explicit NormalizedLoop(bool Masked) {
    if (Masked)
      Plan = std::make_unique<VPlanMasked>(Externals, Unlinked);
    else
      Plan = std::make_unique<VPlanNonMasked>(Externals, Unlinked);
    Type *I64 = Type::getInt64Ty(Ctx);
    VPValue *Zero = Plan->getVPConstant(APInt(64, 0));
    VPValue *One = Plan->getVPConstant(APInt(64, 1));
    VPValue *UB = Plan->getVPConstant(APInt(64, 100));
    VPValue *LB = Plan->getVPConstant(APInt(64, 5));
    auto *Pre = new VPBasicBlock("preheader", Plan.get());
    auto *Header = new VPBasicBlock("header", Plan.get());
    auto *Exit = new VPBasicBlock("exit", Plan.get());
    for (VPBasicBlock *BB : {Pre, Header, Exit})
      Plan->insertAtBack(BB);
    VPBuilder B(Pre);
    Range = B.createSub(UB, LB, "range");
    auto *Step = B.insert(new VPInductionInitStep(One, Instruction::Add));
    Pre->setTerminator(Header);
    B.setInsertPoint(Header);
    VPPHINode *Phi = B.createPhiInstruction(I64, "iv");
    AddLB = B.createAdd(Phi, LB, "add.lb");
    SubLB = B.createSub(Phi, LB, "sub.lb");
    LBFirst = B.createAdd(LB, Phi, "lb.first");
    VPInstruction *Next = B.createAdd(Phi, Step, "iv.next");
    VPCmpInst *Cmp = B.createCmpInst(CmpInst::ICMP_ULT, Next, Range, "again");
    Header->setTerminator(Exit, Header, B.createAllZeroCheck(Cmp));
    Phi->addIncoming(Zero, Pre);
    Phi->addIncoming(Next, Header);
    Exit->setTerminator();
    Plan->computeVPLoopInfo();
  }
};

TEST(NoCostInstructions, LowerBoundNormalisationIsFreeOnlyInMaskedPlans) {
  NormalizedLoop Masked(true);
  Masked.Plan->runNCIA();
  VPlanNoCostInstAnalysis &A = *Masked.Plan->getVPlanNCIA();
  for (VPInstruction *I : {Masked.AddLB, Masked.SubLB, Masked.Range})
    EXPECT_EQ(A.getScenario(I), VPlanNoCostInstAnalysis::MaskedModeNormalization)
        << I->getName().str();
  // The lower bound as first operand is not the normalisation.
  EXPECT_FALSE(A.getScenario(Masked.LBFirst).has_value());
  NormalizedLoop Plain(false);
  Plain.Plan->runNCIA();
  EXPECT_FALSE(Plain.Plan->getVPlanNCIA()->getScenario(Plain.AddLB).has_value());
}

} // namespace
