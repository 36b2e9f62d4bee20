// Dependency chains of reductions, with a table of costs in place of the
// planner's cost model, over plans imported from small loops to which the
// reductions' final instructions are added by hand.

#include "Vectorizer/Analysis/VPlanCostQueries.h"
#include "Vectorizer/Analysis/VPlanDependencyChainAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanCFGBuilder.h"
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

#include <map>
#include <string>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// Latencies by instruction name (0 for others), throughput 1 for all.
struct CostTable final : VPlanCostQueries {
  // Keyed by original name, the same key value() and names() use, so a test can price an
  // instruction by the name loopIR or addFinal gave it.
  std::map<std::string, VPInstructionCost> Latency;
  VPInstructionCost getTTICost(const VPInstruction *I,
                               TargetTransformInfo::TargetCostKind Kind) override {
    // Every kind but latency costs 1, so a throughput sum counts the instructions that were
    // priced.
    if (Kind != TargetTransformInfo::TCK_Latency)
      return 1;
    auto It = Latency.find(I->getOrigName().str());
    // A missing name gives a valid zero, not an unknown cost: phis and final instructions left out
    // of the table add no latency and do not spoil a chain.
    return It == Latency.end() ? VPInstructionCost(0) : It->second;
  }
  VPInstructionCost getLoadStoreCost(const VPLoadStoreInst *, Align, unsigned) override {
    return VPInstructionCost::getUnknown();
  }
};

/// A loop of `Links` dependent adds on the reduction phi `%s`, and an
/// independent sum `%t` when `Second` is set.
std::string loopIR(unsigned Links, bool Second) {
  // Links must be at least 1. With Links = 2 the body is %s1 = %s + %i, %s2 = %s1 + %i, and the
  // phi takes %s2 from the back edge; with 0 the phi would name an undefined %s0 and the text
  // would not parse.
  std::string IR = "define void @f(ptr %a, i64 %n, i64 %x) {\n";
  IR += "entry:\n  %pre = add i64 %x, 1\n  br label %loop\n";
  IR += "loop:\n  %i = phi i64 [0, %entry], [%i.next, %loop]\n";
  IR += "  %s = phi i64 [%pre, %entry], [%s";
  IR += std::to_string(Links);
  IR += ", %loop]\n";
  if (Second)
    IR += "  %t = phi i64 [0, %entry], [%t1, %loop]\n  %t1 = add i64 %t, %i\n";
  for (unsigned K = 1; K <= Links; ++K) {
    IR += "  %s";
    IR += std::to_string(K);
    IR += " = add i64 %s";
    // The first link has no number after "%s", so its operand is the phi itself.
    if (K != 1)
      IR += std::to_string(K - 1);
    IR += ", %i\n";
  }
  IR += "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, %n\n";
  IR += "  br i1 %c, label %loop, label %exit\nexit:\n  ret void\n}\n";
  return IR;
}

// Members are destroyed in reverse order, so declaration order matters: the module must go before
// its context, and the plan before the externals and the unlinked list it was built on.
struct Chains : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;

  // Parses the loop, builds its plan and appends one final instruction per reduction. A test that
  // calls this again resets Plan first, because M and Externals are replaced here before Plan is
  // assigned.
  void build(unsigned Links, bool Second = false) {
    SMDiagnostic Err;
    M = parseAssemblyString(loopIR(Links, Second), Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    Function &F = *M->getFunction("f");
    DT = std::make_unique<DominatorTree>(F);
    LI = std::make_unique<LoopInfo>(*DT);
    Externals = std::make_unique<VPExternalValues>(M.get());
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    VPlanLoopCFGBuilder Builder(Plan.get(), *LI->begin(), LI.get(), nullptr, nullptr);
    Builder.buildCFG();
    Plan->computeDT();
    Plan->computeVPLoopInfo();
    // The reductions' final instructions after the loop.
    VPLoop *L = *Plan->getVPLoopInfo()->begin();
    VPBasicBlock *Exit = L->getExitBlock();
    ASSERT_NE(Exit, nullptr);
    std::string Last = "s";
    Last += std::to_string(Links);
    // The last link is the value leaving the loop, so it is the one reduced: "s3" for three links.
    addFinal(Exit, Last);
    if (Second)
      addFinal(Exit, "t1");
  }
  void TearDown() override { Plan.reset(); }

  // Searches the plan's blocks only and returns the first match. A missing name fails the test
  // without stopping it, and gives null.
  VPInstruction *value(StringRef Name) {
    for (VPBasicBlock &BB : *Plan)
      for (VPInstruction &I : BB)
        if (I.getOrigName() == Name)
          return &I;
    ADD_FAILURE() << "no value " << Name.str();
    return nullptr;
  }
  // The name "final." plus the reduced value's name lets tests find the instruction again, as in
  // "final.s1". Each one goes to the front of Exit, so with two reductions final.t1 stands before
  // the other.
  void addFinal(VPBasicBlock *Exit, const std::string &Of) {
    auto *Final = new VPReductionFinal(Instruction::Add, value(Of));
    std::string Name = "final.";
    Name += Of;
    Final->setName(Name);
    Exit->insert(Exit->begin(), Final);
  }
  std::vector<std::string> names(const VPDependencyChain &C) {
    std::vector<std::string> Out;
    for (const VPInstruction *I : C.Chain)
      Out.push_back(I->getOrigName().str());
    return Out;
  }
};

// Three links of 4 make 12; "pre" is priced too, so counting it would show up as 16.
TEST_F(Chains, ThreeDependentLinksOfLatencyFour) {
  build(3);
  CostTable Costs;
  for (const char *N : {"s1", "s2", "s3", "pre"})
    Costs.Latency[N] = 4;
  VPlanDependencyChainAnalysis DCA;
  DCA.analyze(Plan.get(), &Costs);
  ASSERT_NE(DCA.getSingleChain(), nullptr);
  const VPDependencyChain &C = *DCA.getSingleChain();
  // The add before the loop is outside the plan and adds nothing.
  EXPECT_FALSE(VPInstructionCost(12) < C.Latency || C.Latency < VPInstructionCost(12));
  std::vector<std::string> N = names(C);
  // Without four entries, N.end() - 4 below would point before the start of the vector.
  ASSERT_GE(N.size(), 4u);
  // Only the tail is compared, since the phi comes ahead of the links.
  EXPECT_EQ(std::vector<std::string>(N.end() - 4, N.end()),
            (std::vector<std::string>{"s1", "s2", "s3", "final.s3"}));
  // The throughput of in-loop members only: s, s1, s2, s3.
  EXPECT_FALSE(C.Throughput < VPInstructionCost(4) || VPInstructionCost(4) < C.Throughput);
}

// The chains end in final.s2 and final.t1, with latencies of 8 and 4; the longer one is not picked
// as the single chain.
TEST_F(Chains, TwoReductionsGiveTwoChainsAndNoSingleChain) {
  build(2, /*Second=*/true);
  CostTable Costs;
  for (const char *N : {"s1", "s2", "t1"})
    Costs.Latency[N] = 4;
  VPlanDependencyChainAnalysis DCA;
  DCA.analyze(Plan.get(), &Costs);
  EXPECT_EQ(DCA.getChains().size(), 2u);
  EXPECT_EQ(DCA.getSingleChain(), nullptr);
}

// One bad latency drops the whole chain, although s1 before it has a valid cost; the sum is not
// cut down to the links that are known.
TEST_F(Chains, InvalidOrUnknownLatencyOfAReducedValueGivesNone) {
  for (VPInstructionCost Bad : {VPInstructionCost::getInvalid(), VPInstructionCost::getUnknown()}) {
    build(3);
    CostTable Costs;
    Costs.Latency["s1"] = 4;
    Costs.Latency["s3"] = Bad;
    VPlanDependencyChainAnalysis DCA;
    DCA.analyze(Plan.get(), &Costs);
    EXPECT_TRUE(DCA.getChains().empty());
    EXPECT_EQ(DCA.getSingleChain(), nullptr);
    // The next round's build replaces the module, so this plan has to go first.
    Plan.reset();
  }
  // Costs that are all unknown: no chain.
  struct UnknownCosts final : VPlanCostQueries {
    VPInstructionCost getTTICost(const VPInstruction *, TargetTransformInfo::TargetCostKind) override {
      return VPInstructionCost::getUnknown();
    }
    VPInstructionCost getLoadStoreCost(const VPLoadStoreInst *, Align, unsigned) override {
      return VPInstructionCost::getUnknown();
    }
  } Unknown;
  build(3);
  VPlanDependencyChainAnalysis DCA;
  DCA.analyze(Plan.get(), &Unknown);
  EXPECT_TRUE(DCA.getChains().empty());
}

// Both rows straddle the limit: 98 links plus phi and final are 100 members and are recorded, 99
// links make 101 and are not.
TEST_F(Chains, TheDepthLimitStopsLongerChains) {
  // The chain holds the phi, the links and the final instruction: 98 links
  // make 100 of them.
  struct Row {
    unsigned Links;
    bool Recorded;
  } Rows[] = {{98, true}, {99, false}};
  for (const Row &R : Rows) {
    build(R.Links);
    CostTable Costs;
    for (unsigned K = 1; K <= R.Links; ++K) {
      std::string Name = "s";
      Name += std::to_string(K);
      // Every link has a valid, nonzero latency, so length alone separates the two rows.
      Costs.Latency[Name] = VPInstructionCost(1);
    }
    VPlanDependencyChainAnalysis DCA;
    DCA.analyze(Plan.get(), &Costs);
    // Fatal on a mismatch, so the chain read below is not null when one is expected.
    ASSERT_EQ(DCA.getSingleChain() != nullptr, R.Recorded) << R.Links;
    if (R.Recorded) {
      EXPECT_EQ(DCA.getSingleChain()->Chain.size(), 100u);
    }
    Plan.reset();
  }
}

TEST_F(Chains, PlansWithoutReductionsHaveNone) {
  build(1);
  // build adds a final instruction every time, so it is erased here. The phi and its add still
  // form a cycle in the loop, but that alone gives no chain.
  value("final.s1")->getParent()->eraseInstruction(value("final.s1"));
  CostTable Costs;
  VPlanDependencyChainAnalysis DCA;
  DCA.analyze(Plan.get(), &Costs);
  EXPECT_TRUE(DCA.getChains().empty());
}

} // namespace
