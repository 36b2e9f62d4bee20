// The planner's own decisions on hand-built inputs: the refusal of a loop
// legality refused, the plan the scenario selects, and which peeling's
// alignment code generation may rely on.

#include "planner/Planner.h"

#include "OptReportDiag.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

#include <memory>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// A planner without a source loop: only the steps that work on the
/// planner's own data can run.
class PlannerWithoutLoop final : public VPlanner {
public:
  using VPlanner::VPlanner;
  void readLoopMetadata() override {}
  std::shared_ptr<VPlanVector> buildInitialVPlan(VPExternalValues &, VPUnlinkedInstructions &,
                                                 std::string, AssumptionCache &,
                                                 ScalarEvolution *) override {
    return nullptr;
  }
  void emitVecSpecifics(VPlanVector *) override {}
  void createLiveInOutLists(VPlanVector &) override {}
  bool canProcessLoopBody(const VPlanVector &, const VPLoop &) override { return true; }
  bool isSOACodegenSupported() const override { return true; }
  Function *getFunction() const override { return nullptr; }
  void setMap(unsigned VF, std::shared_ptr<VPlanVector> Main,
              std::shared_ptr<VPlanVector> Masked) {
    VPlans[VF] = {std::move(Main), std::move(Masked)};
  }
};

struct PlannerDecisions : ::testing::Test {
  LLVMContext Ctx;
  Module M{"m", Ctx};
  TargetTransformInfo TTI{M.getDataLayout()};
  VPExternalValues Externals{&M};
  VPUnlinkedInstructions Unlinked;
  PlannerWithoutLoop Planner{nullptr, TTI, Ctx};
};

TEST_F(PlannerDecisions, ALoopLegalityRefusedIsRefusedWithAnEmptyText) {
  VPlanNonMasked Plan(Externals, Unlinked);
  EXPECT_FALSE(Planner.checkInitialVPlan(Plan, /*IsLegal=*/false));
  EXPECT_EQ(Planner.getBailoutRemark().BailoutLevel, OptReportVerbosity::High);
  EXPECT_EQ(Planner.getBailoutRemark().BailoutRemark.getRemarkID(), 15436u);
  EXPECT_EQ(formatRemarkMessage(Planner.getBailoutRemark().BailoutRemark),
            "loop was not vectorized:  ");
  // A plan without loops has no trip count to refuse.
  PlannerWithoutLoop Legal(nullptr, TTI, Ctx);
  EXPECT_TRUE(Legal.checkInitialVPlan(Plan, /*IsLegal=*/true));
}

TEST_F(PlannerDecisions, TheBestPlanIsTheScenarioMainLoopsPlanOfItsKind) {
  auto Main = std::make_shared<VPlanNonMasked>(Externals, Unlinked);
  auto Masked = std::make_shared<VPlanMasked>(Externals, Unlinked);
  Planner.setMap(8, Main, Masked);
  Planner.setMap(4, Main, nullptr);
  struct Case {
    unsigned Kind, VF;
    VPlanVector *Expected;
  } Cases[] = {
      {3, 8, Main.get()},   {1, 8, Main.get()}, {2, 8, Masked.get()},
      {2, 4, nullptr},      {3, 16, nullptr},   {2, 16, nullptr},
  };
  for (const Case &C : Cases) {
    Planner.getVecScenario().MainKind = C.Kind;
    Planner.getVecScenario().MainVF = C.VF;
    EXPECT_EQ(Planner.getBestVPlan(), C.Expected) << C.Kind << " " << C.VF;
  }
  EXPECT_TRUE(Planner.hasMaskedVPlanForVF(8));
  EXPECT_FALSE(Planner.hasMaskedVPlanForVF(4));
  EXPECT_FALSE(Planner.hasMaskedVPlanForVF(2));
}

TEST_F(PlannerDecisions, GuaranteedPeelingDropsADynamicPeelThatMayBeSkippedOrFallsShort) {
  // A 4-byte load known 4-aligned and one known 64-aligned, both peeled
  // for 64 bytes.
  Type *I32 = Type::getInt32Ty(Ctx);
  VPValue *Ptr = Externals.getVPConstant(ConstantPointerNull::get(PointerType::get(Ctx, 0)));
  VPLoadStoreInst Low(Instruction::Load, I32, {Ptr});
  Low.setAlignment(Align(4));
  VPLoadStoreInst High(Instruction::Load, I32, {Ptr});
  High.setAlignment(Align(64));
  VPlanDynamicPeeling ShortPeel(&Low, VPConstStepInduction{nullptr, 4}, Align(64));
  VPlanDynamicPeeling FullPeel(&High, VPConstStepInduction{nullptr, 4}, Align(64));
  VPlanStaticPeeling Static(3);
  const VPlanPeelingVariant *None = &VPlanNoPeeling::LoopObject;
  const VPlanPeelingVariant *Aligned = &VPlanNoPeelingAligned::LoopObject;
  const VPlanPeelingVariant *Unaligned = &VPlanNoPeelingUnaligned::LoopObject;
  struct Case {
    const char *Name;
    const VPlanPeelingVariant *Variant;
    bool HasPeel;
    uint64_t MinProfitablePeelTC;
    const VPlanPeelingVariant *Expected;
    bool Remark;
  } Cases[] = {
      {"null", nullptr, true, 0, None, false},
      {"aligned kind", Aligned, false, 0, Aligned, false},
      {"unaligned kind", Unaligned, true, 5, Unaligned, false},
      {"no peel loop", &FullPeel, false, 0, None, false},
      {"static", &Static, true, 0, &Static, false},
      {"plain no peeling", None, true, 0, None, false},
      {"dynamic", &FullPeel, true, 0, &FullPeel, false},
      {"dynamic, skippable", &FullPeel, true, 7, nullptr, true},
      {"dynamic, less aligned", &ShortPeel, true, 0, nullptr, true},
  };
  for (const Case &C : Cases) {
    Planner.getVecScenario().HasPeel = C.HasPeel;
    Planner.getVecScenario().MinProfitablePeelTC = C.MinProfitablePeelTC;
    OptRemarkID Remark = OptRemarkID::Remark15436;
    EXPECT_EQ(Planner.getGuaranteedPeeling(C.Variant, &Remark), C.Expected) << C.Name;
    EXPECT_EQ(Remark == OptRemarkID::Remark15605, C.Remark) << C.Name;
  }
}

} // namespace
