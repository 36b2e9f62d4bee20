// The plan verifier on imported loops: a clean plan passes every check, and
// each hand-broken plan stops the build with an error naming its check.

#include "WRegionTestSupport.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlanVerifier.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::vpo;
using wregion_test::fatalReason;

namespace {

// Imports a small two-level loop nest as a vectorizer plan, damages one property at a time and
// checks the text of the error that the verifier stops with. The fixture parses this IR, imports
// the outer loop and computes dominators, loop information and divergence shapes, in that order,
// before a test body runs. Tests find plan instructions by their names in this IR, so renaming a
// value here breaks those lookups. A fatal stop is turned into a string, which is empty when the
// plan passes, and flags select the checks that run.
constexpr const char *IR = R"(
declare i16 @llvm.vplan.laneid()

define void @f(ptr %a, i64 %n, i64 %x) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %two = mul i64 %l, 2
  %cond = icmp eq i64 %l, %x
  br i1 %cond, label %then, label %merge
then:
  br label %merge
merge:
  %m = phi i64 [%two, %then], [%x, %loop]
  br label %inner
inner:
  %j = phi i64 [0, %merge], [%j.next, %inner]
  %j.next = add i64 %j, 1
  %jc = icmp ult i64 %j.next, %n
  br i1 %jc, label %inner, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

// Members are destroyed in reverse order, so the plan goes before the externals, loop information
// and module it was built from, and the context goes last.
struct Verifier : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  Loop *Outer = nullptr;

  void SetUp() override {
#if defined(NDEBUG) && !defined(ZEMYX_VPLAN_CHECKING)
    GTEST_SKIP() << "no checking in this build";
#endif
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    Function &F = *M->getFunction("f");
    DT = std::make_unique<DominatorTree>(F);
    LI = std::make_unique<LoopInfo>(*DT);
    // The function has a single top-level loop, headed by %loop, so the first entry is the outer
    // one.
    Outer = *LI->begin();
    Externals = std::make_unique<VPExternalValues>(M.get());
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    VPlanLoopCFGBuilder Builder(Plan.get(), Outer, LI.get(), nullptr, nullptr);
    Builder.buildCFG();
    Plan->computeDT();
    Plan->computePDT();
    Plan->computeVPLoopInfo();
    // The analysis has to be installed before computeDA can run it.
    Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(8));
    Plan->computeDA();
  }
  // This also runs after a skipped or failed SetUp, when Plan is still null and the reset does
  // nothing.
  void TearDown() override { Plan.reset(); }

  // Returns the first match in block order. A miss is recorded as a non-fatal failure and gives
  // null, but callers cast or dereference the result at once, so the name has to exist in the IR.
  VPInstruction *value(StringRef Name) {
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB)
        if (I.getOrigName() == Name)
          return &I;
    ADD_FAILURE() << "no value " << Name.str();
    return nullptr;
  }
  // A null Source stands for the outer loop, the one the plan was imported from.
  std::string verify(unsigned Flags, const Loop *Source = nullptr) {
    if (!Source)
      Source = Outer;
    return fatalReason([&] { VPlanVerifierLLVM::verify(Plan.get(), Source, Flags); });
  }
  // Both checks are opt-in. A Skip flag ORed on top wins over the opt-in flag for the same check.
  static constexpr unsigned All = VPlanVerifier::CompareLoopCounts | VPlanVerifier::CheckShapes;
};

TEST_F(Verifier, AnImportedPlanPassesEveryCheck) {
  EXPECT_EQ(verify(All), "");
}

TEST_F(Verifier, AStaleShapeFailsOnlyWhenShapesAreChecked) {
  auto *DA = cast<DivergenceAnalysis>(Plan->getVPlanDA());
  // The value is the lane id times 2, so a stride of 12 cannot match what its operands give.
  DA->updateVectorShape(value("two"), DA->getStridedVectorShape(12));
  EXPECT_NE(verify(All).find("verifyDAShape"), std::string::npos);
  EXPECT_EQ(verify(VPlanVerifier::CompareLoopCounts), "");
  EXPECT_EQ(verify(All | VPlanVerifier::SkipShapes), "");
}

TEST_F(Verifier, APhiMustNameExactlyItsPredecessors) {
  auto *Phi = cast<VPPHINode>(value("m"));
  VPBasicBlock *Wrong = value("i.next")->getParent();
  // The predecessors of merge are then and loop. The latch is neither, so entry 0 becomes wrong
  // whichever of the two it named.
  Phi->setIncomingBlock(0, Wrong);
  std::string Reason = verify(All);
  EXPECT_NE(Reason.find("PHI incoming blocks"), std::string::npos) << Reason;
  EXPECT_NE(Reason.find("vp.m"), std::string::npos) << Reason;
}

TEST_F(Verifier, ExternalValuesAreUniqueAndLoopCountsEqual) {
  // A second definition of the same outside value.
  Externals->getVPExternalDef(M->getFunction("f")->getArg(2));
  Externals->getVPExternalDef(M->getFunction("f")->getArg(2));
  EXPECT_NE(verify(All).find("verifyVPExternalDefs"), std::string::npos);
  // The duplicate stays in Externals, so the loop-count checks below skip this check too.
  EXPECT_EQ(verify(All | VPlanVerifier::SkipExternals), "");

  // The inner loop alone as source: one loop against the plan's two.
  Loop *Inner = *Outer->begin();
  std::string Reason = verify(All | VPlanVerifier::SkipExternals, Inner);
  EXPECT_NE(Reason.find("countLoopsInLoop"), std::string::npos) << Reason;
  // Without CompareLoopCounts the mismatch of one loop against two goes unnoticed.
  EXPECT_EQ(verify(VPlanVerifier::SkipExternals, Inner), "");
  EXPECT_EQ(verify(All | VPlanVerifier::SkipExternals | VPlanVerifier::SkipLoops, Inner), "");
}

TEST_F(Verifier, ExitingBlocksEndInTwoWayBranchesLeavingTheLoop) {
  // The inner latch made to leave on both edges: its loop, still in the
  // loop info, keeps it as an exiting block with two outside successors.
  VPBasicBlock *Latch = value("j.next")->getParent();
  VPBranchInst *Br = Latch->getTerminator();
  ASSERT_NE(Br, nullptr);
  ASSERT_EQ(Latch->getNumSuccessors(), 2u);
  // The inner loop is a single block, so its back edge is the successor that is the block itself.
  // The assertion below confirms that one was found.
  VPBasicBlock *Back = Latch->getSuccessor(0) == Latch ? Latch : Latch->getSuccessor(1);
  VPBasicBlock *Out = Latch->getSuccessor(0) == Back ? Latch->getSuccessor(1) : Latch->getSuccessor(0);
  ASSERT_EQ(Back, Latch);
  Br->replaceUsesOfWith(Back, Out, /*InvalidateIR=*/false);
  // The header phi follows, so that only the exit is wrong.
  cast<VPPHINode>(value("j"))->removeIncomingValue(Latch);
  // Loop counts and shapes are not requested, which leaves the exit check to report the damage.
  std::string Reason = verify(VPlanVerifier::SkipExternals);
  EXPECT_NE(Reason.find("verifyHeaderExitPredicates"), std::string::npos) << Reason;
}

TEST_F(Verifier, DisabledVerificationChecksNothing) {
  auto *DA = cast<DivergenceAnalysis>(Plan->getVPlanDA());
  DA->updateVectorShape(value("two"), DA->getStridedVectorShape(12));
  cl::Option *Opt = cl::getRegisteredOptions().lookup("vplan-disable-verification");
  ASSERT_NE(Opt, nullptr);
  static_cast<cl::opt<bool> *>(Opt)->setValue(true);
  std::string Reason = verify(All);
  // The option is global to the process, so it is put back before the result is tested and cannot
  // leak into later tests.
  Opt->reset();
  EXPECT_EQ(Reason, "");
}

} // namespace
