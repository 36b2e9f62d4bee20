// The planner's choice of vector and unroll factors and of the scenario,
// priced by a fixed-cost model over an imported loop: the candidate pairs,
// forced factors against the trip count, the pair walk and its ties, the
// bail-outs of loops nothing wins for, the peel decision and its minimum
// profitable trip count, the remainder evaluator's trip counts and
// thresholds, and the unroll factor of one floating-point reduction chain.

#include "planner/Evaluator.h"
#include "planner/Planner.h"
#include "planner/UnrollFactorSelection.h"
#include "planner/ZemyxVPlanCostModel.h"

#include "ImportedPlanSupport.h"
#include "OptReportDiag.h"
#include "Vectorizer/Analysis/VPlanDependencyChainAnalysis.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanLoopUnroller.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstruction.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;
using vpo_test::PlanOf;

namespace {

using Cost = VPInstructionCost;

/// Instructions made outside a plan leave their operands' user lists when
/// the scope ends (a plan would drop them itself).
struct DropReferences {
  std::vector<VPUser *> Users;
  ~DropReferences() {
    for (VPUser *U : Users)
      U->dropAllReferences();
  }
};

/// Sets option `Name` as the command line would, back to its default at
/// the end of the scope.
class OptionValue {
public:
  OptionValue(StringRef Name, StringRef Value) {
    Option = cl::getRegisteredOptions().lookup(Name);
    EXPECT_NE(Option, nullptr) << Name.str();
    if (Option) {
      EXPECT_FALSE(Option->addOccurrence(0, Name, Value)) << Name.str();
    }
  }
  ~OptionValue() {
    if (Option)
      Option->reset();
  }

private:
  cl::Option *Option = nullptr;
};

/// Loop and outside costs by (plan, VF, UF); a missing entry is invalid.
/// Every query is logged.
struct CostTable {
  std::function<std::pair<Cost, Cost>(const VPlanVector *, unsigned, unsigned)> Price;
  std::vector<std::pair<unsigned, unsigned>> Asked;
  const VPDependencyChain *Chain = nullptr;
  std::pair<Cost, Cost> ReductionOp{Cost(1), Cost(4)};
};

class FixedCostModel final : public VPlanCostModelInterface {
public:
  FixedCostModel(CostTable &Table, const VPlanVector *Plan, unsigned VF, unsigned UF)
      : Table(Table), Plan(Plan), VF(VF), UF(UF) {}
  Cost getBlockRangeCost(const VPBasicBlock *, const VPBasicBlock *,
                         const VPlanPeelingVariant *, raw_ostream *, StringRef) override {
    return Cost::getInvalid();
  }
  PlanCost getCost(bool, const VPlanPeelingVariant *, raw_ostream *) override {
    Table.Asked.push_back({VF, UF});
    return Table.Price ? Table.Price(Plan, VF, UF)
                       : PlanCost{Cost::getInvalid(), Cost::getInvalid()};
  }
  Cost getLoadStoreCost(const VPLoadStoreInst *, Align, unsigned) override { return 1; }
  Cost getZTTCost(Type *) override { return 1; }
  const VPDependencyChain *getSingleDependencyChain() const override { return Table.Chain; }
  PlanCost getReductionOpCosts(const VPReductionFinal *, unsigned) override {
    return Table.ReductionOp;
  }

private:
  CostTable &Table;
  const VPlanVector *Plan;
  unsigned VF, UF;
};

/// A planner whose plan map, factors, scalar cost and forced unroll
/// factor the test sets, priced by the table.
class TablePlanner final : public VPlanner {
public:
  TablePlanner(CostTable &Table, const TargetTransformInfo &TTI, LLVMContext &Ctx)
      : VPlanner(nullptr, TTI, Ctx), Table(Table) {}
  void readLoopMetadata() override {}
  std::shared_ptr<VPlanVector> buildInitialVPlan(VPExternalValues &, VPUnlinkedInstructions &,
                                                 std::string, AssumptionCache &,
                                                 ScalarEvolution *) override {
    return nullptr;
  }
  void emitVecSpecifics(VPlanVector *) override {}
  void createLiveInOutLists(VPlanVector &) override {}
  bool canProcessLoopBody(const VPlanVector &, const VPLoop &) override { return true; }
  void markLoopUnrolled(VPlanVector &) override {}
  bool isSOACodegenSupported() const override { return false; }
  Function *getFunction() const override { return nullptr; }
  std::unique_ptr<VPlanCostModelInterface> createCostModel(VPlanVector *Plan, unsigned VF,
                                                           unsigned UF) override {
    return std::make_unique<FixedCostModel>(Table, Plan, VF, UF);
  }
  std::unique_ptr<VPlanCostModelInterface> createNoSLPCostModel(VPlanVector *Plan, unsigned VF,
                                                                unsigned UF) override {
    return std::make_unique<FixedCostModel>(Table, Plan, VF, UF);
  }
  unsigned getBestUnrollFactorForVF(VPlanVector *, unsigned) override { return ModelUF; }

  void setVFs(ArrayRef<unsigned> List) { VFs.assign(List.begin(), List.end()); }
  /// Every factor of `List` and key 1 map to `Plan`.
  void mapAll(std::shared_ptr<VPlanVector> Plan, ArrayRef<unsigned> List) {
    setVFs(List);
    for (unsigned VF : List)
      VPlans[VF] = {Plan, nullptr};
    VPlans[1] = {Plan, nullptr};
  }
  void mapOne(unsigned VF, std::shared_ptr<VPlanVector> Main) { VPlans[VF] = {Main, nullptr}; }
  void setMasked(unsigned VF, std::shared_ptr<VPlanVector> Masked) {
    VPlans[VF].MaskedModePlan = std::move(Masked);
  }
  void forceUF(std::optional<unsigned> UF) { ForcedUF = UF; }
  unsigned ModelUF = 1;

private:
  CostTable &Table;
};

constexpr const char *LoopIR = R"(
target triple = "x86_64-unknown-linux-gnu"
define void @f(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %w = fadd float %v, 1.0
  store float %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

struct PlanSelection : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M = [this] {
    SMDiagnostic Err;
    return parseAssemblyString(LoopIR, Err, Ctx);
  }();
  TargetTransformInfo TTI{M->getDataLayout()};
  PlanOf Imported{*M, "f"};
  /// Shared with the planner without ownership: the fixture owns the plan.
  std::shared_ptr<VPlanVector> Plan{Imported.Plan.get(), [](VPlanVector *) {}};
  CostTable Table;
  TablePlanner Planner{Table, TTI, Ctx};

  VPLoop *loop() { return *Plan->getVPLoopInfo()->begin(); }
  void setTripCount(TripCountInfo TC) {
    loop()->updateTripCountInfo(TC);
    loop()->setNormalizedInduction(true, true);
  }
  static TripCountInfo estimated(uint64_t N) {
    TripCountInfo TC;
    TC.TripCount = N;
    TC.IsEstimated = true;
    return TC;
  }
  std::vector<std::pair<unsigned, unsigned>> pairs(SmallVectorImpl<VFUFPair> &P) {
    std::vector<std::pair<unsigned, unsigned>> Out;
    for (const VFUFPair &X : P)
      Out.push_back({X.VF, X.UF});
    return Out;
  }
  unsigned remarkID() const { return Planner.getBailoutRemark().BailoutRemark.getRemarkID(); }
  std::string remarkText() const {
    return formatRemarkMessage(Planner.getBailoutRemark().BailoutRemark);
  }
};

using PairList = std::vector<std::pair<unsigned, unsigned>>;

TEST_F(PlanSelection, CandidatePairsFollowTheUnrollRulesAndTheForcedFactor) {
  ASSERT_NE(Plan->getVPLoopInfo(), nullptr);
  Planner.mapAll(Plan, {4, 8});
  {
    // Every power of two up to the maximum, sorted by VF then UF.
    OptionValue NoModel("vplan-enable-unroll-cost-model", "false");
    OptionValue MaxUF("vplan-maximum-uf", "6");
    SmallVector<VFUFPair, 8> P;
    unsigned Kind = 9, Remark = 0;
    ASSERT_TRUE(Planner.findAllowableVFUFPairs(P, Plan.get(), 0, estimated(100), Kind, Remark));
    EXPECT_EQ(Kind, 0u);
    EXPECT_EQ(pairs(P), (PairList{{4, 1}, {8, 1}, {4, 2}, {8, 2}, {4, 4}, {8, 4}}));
    llvm::sort(P);
    EXPECT_EQ(pairs(P), (PairList{{4, 1}, {4, 2}, {4, 4}, {8, 1}, {8, 2}, {8, 4}}));
    EXPECT_EQ(Remark, 0u);
  }
  {
    // A maximum of 2^31 or more: the doubling stops at 2^31 instead of
    // wrapping to 0 and running forever.
    OptionValue NoModel("vplan-enable-unroll-cost-model", "false");
    OptionValue MaxUF("vplan-maximum-uf", "4294967295");
    SmallVector<VFUFPair, 8> P;
    unsigned Kind = 0, Remark = 0;
    ASSERT_TRUE(Planner.findAllowableVFUFPairs(P, Plan.get(), 0, estimated(100), Kind, Remark));
    ASSERT_FALSE(P.empty());
    EXPECT_EQ(pairs(P).back(), (std::pair<unsigned, unsigned>{8, 1u << 31}));
    EXPECT_TRUE(none_of(P, [](const VFUFPair &X) { return X.UF == 0; }));
  }
  {
    // The unroll model adds its factor when it is at least 2, clamped to
    // the given maximum.
    OptionValue MaxUF("vplan-maximum-uf", "4");
    Planner.ModelUF = 8;
    SmallVector<VFUFPair, 8> P;
    unsigned Kind = 0, Remark = 0;
    ASSERT_TRUE(Planner.findAllowableVFUFPairs(P, Plan.get(), 0, estimated(100), Kind, Remark));
    EXPECT_EQ(pairs(P), (PairList{{4, 1}, {8, 1}, {4, 4}, {8, 4}}));
    Planner.ModelUF = 1;
  }
  struct Case {
    const char *Name;
    unsigned UserUF, ForcedVF;
    TripCountInfo TC;
    bool Accepted;
    PairList Expected;
    unsigned UFRemark;
    unsigned Aux;
  } Cases[] = {
      {"exact 20, VF 8, UF 4 -> 2", 4, 8, TripCountInfo::getExact(20), true, {{4, 2}, {8, 2}},
       15609, 0},
      {"exact 5, VF 8, UF 4 -> 1", 4, 8, TripCountInfo::getExact(5), true, {{4, 1}, {8, 1}},
       15609, 0},
      {"exact 64 fits", 4, 8, TripCountInfo::getExact(64), true, {{4, 4}, {8, 4}}, 0, 0},
      {"estimated 16, VF 4, UF 8", 8, 4, estimated(16), false, {}, 0, 12},
      // Not a multiple of VF*UF: the pair stays, the remainder takes the
      // rest.
      {"estimated 24, VF 4, UF 4", 4, 4, estimated(24), true, {{4, 4}, {8, 4}}, 0, 0},
      // Above the maximum unroll factor: clamped, never copied 100000 times.
      {"UF 100000", 100000, 0, estimated(1000), true, {{4, 8}, {8, 8}}, 15609, 0},
      // Trip counts of 2^32 and above saturate.
      {"TC 2^40", 8, 8, estimated(uint64_t(1) << 40), true, {{4, 8}, {8, 8}}, 0, 0},
  };
  for (const Case &C : Cases) {
    Planner.forceUF(C.UserUF);
    SmallVector<VFUFPair, 8> P;
    unsigned Kind = 0, Remark = 0;
    EXPECT_EQ(Planner.findAllowableVFUFPairs(P, Plan.get(), C.ForcedVF, C.TC, Kind, Remark),
              C.Accepted)
        << C.Name;
    if (C.Accepted) {
      EXPECT_EQ(pairs(P), C.Expected) << C.Name;
      EXPECT_EQ(Remark, C.UFRemark) << C.Name;
    } else {
      EXPECT_EQ(remarkID(), 15436u) << C.Name;
      EXPECT_EQ(remarkText(), "loop was not vectorized: The forced vectorization factor exceeds "
                              "the unrolled trip count for every legal unroll factor. ")
          << C.Name;
    }
  }
  // A loop with an early exit is not unrolled: the user's factor is
  // ignored with its remark.
  Planner.forceUF(4);
  Plan->setIsEarlyExitLoop(true);
  SmallVector<VFUFPair, 8> P;
  unsigned Kind = 0, Remark = 0;
  EXPECT_TRUE(Planner.findAllowableVFUFPairs(P, Plan.get(), 0, estimated(100), Kind, Remark));
  EXPECT_EQ(pairs(P), (PairList{{4, 1}, {8, 1}}));
  EXPECT_EQ(Remark, 15610u);
  Plan->setIsEarlyExitLoop(false);
}

TEST_F(PlanSelection, TheCheapestPairWinsAndUnusedPlansAreReleased) {
  // Scalar cost 10 per iteration; the VF 8 plan is a second plan object.
  PlanOf Second{*M, "f"};
  std::shared_ptr<VPlanVector> Plan8{Second.Plan.get(), [](VPlanVector *) {}};
  (*Plan8->getVPLoopInfo()->begin())->updateTripCountInfo(TripCountInfo::getExact(64));
  (*Plan8->getVPLoopInfo()->begin())->setNormalizedInduction(true, true);
  setTripCount(TripCountInfo::getExact(64));
  Planner.mapAll(Plan, {4});
  Planner.setVFs({4, 8});
  // Key 8 gets its own plan.
  Planner.mapOne(8, Plan8);
  Planner.setScalarCost(10);
  Table.Price = [](const VPlanVector *, unsigned VF, unsigned UF) {
    // VF 4: 12 per iteration, VF 8: 20.
    return std::pair<Cost, Cost>{Cost(VF == 4 ? 12 : 20) * Cost(UF), Cost(2)};
  };
  long Before = Plan8.use_count();
  auto [VF, Best] = Planner.selectBestPlan();
  EXPECT_EQ(VF, 8u);
  EXPECT_EQ(Best, Plan8.get());
  const SingleLoopVecScenario &S = Planner.getVecScenario();
  EXPECT_EQ(S.Main.Kind, AuxLoopDescr::NonMasked);
  EXPECT_EQ(S.MainUF, 1u);
  EXPECT_FALSE(S.hasPeel());
  EXPECT_TRUE(S.Remainders.empty());
  // Only the chosen plan's key is left; the VF 4 plan (keys 1 and 4) is
  // released.
  EXPECT_EQ(Planner.getVPlans().size(), 1u);
  EXPECT_TRUE(Planner.getVPlans().count(8));
  EXPECT_EQ(Plan.use_count(), 1);
  EXPECT_EQ(Plan8.use_count(), Before);
  // The summary: scalar 10, vector 20 / 8.
  const auto &Summary = Best->getOptRptStatsForLoop(*Best->getVPLoopInfo()->begin());
  std::vector<std::string> Texts;
  for (const auto &R : Summary.CostSummaryRemarks)
    Texts.push_back(formatRemarkMessage(R.Remark));
  ASSERT_GE(Texts.size(), 2u);
  EXPECT_EQ(Texts[0], "scalar cost: 10.000000 ");
  EXPECT_EQ(Texts[1], "vector cost: 2.500000 ");
  EXPECT_EQ(Texts.back(), "using scalar loop trip count: 64");
}

TEST_F(PlanSelection, PairWalkSkipsShortPairsAndTiesNeedOneVectorIteration) {
  Planner.setScalarCost(10);
  {
    // TC 5: (8,1) cannot run without a masked plan; only (4,1) is priced.
    setTripCount(TripCountInfo::getExact(5));
    Planner.mapAll(Plan, {4, 8});
    Table.Price = [](const VPlanVector *, unsigned, unsigned) {
      return std::pair<Cost, Cost>{Cost(4), Cost(0)};
    };
    Table.Asked.clear();
    SmallVector<VFUFPair, 8> P{{4, 1}, {8, 1}};
    VPCostSummary Summary;
    bool Recorded = false;
    Planner.getVecScenario().reset();
    Planner.selectVecScenario(P, Cost(50), Cost(50), false, TripCountInfo::getExact(5), 0, 0,
                              Summary, Recorded);
    ASSERT_FALSE(Table.Asked.empty());
    for (auto [VF, UF] : Table.Asked)
      EXPECT_EQ(VF, 4u);
    EXPECT_EQ(Planner.getVecScenario().Main.VF, 4u);
    EXPECT_TRUE(Recorded);
  }
  // Equal totals: the later pair wins only when it runs one vector
  // iteration. TC 8 exact: (4,1) runs two, (8,1) one; TC 16: (8,1) runs 2.
  struct Case {
    uint64_t TC;
    unsigned Expected;
  } Cases[] = {{8, 8}, {16, 4}};
  for (const Case &C : Cases) {
    setTripCount(TripCountInfo::getExact(C.TC));
    Planner.mapAll(Plan, {4, 8});
    Table.Price = [](const VPlanVector *, unsigned VF, unsigned) {
      // Per vector iteration: VF 4 costs 4, VF 8 costs 8: equal totals.
      return std::pair<Cost, Cost>{Cost(VF), Cost(0)};
    };
    SmallVector<VFUFPair, 8> P{{4, 1}, {8, 1}};
    VPCostSummary Summary;
    bool Recorded = false;
    Planner.getVecScenario().reset();
    Planner.selectVecScenario(P, Cost(10) * Cost(unsigned(C.TC)), Cost(10) * Cost(unsigned(C.TC)),
                              false, TripCountInfo::getExact(C.TC), 0, 0, Summary, Recorded);
    EXPECT_EQ(Planner.getVecScenario().Main.VF, C.Expected) << C.TC;
  }
}

TEST_F(PlanSelection, LoopsNothingWinsForStayScalarWithOneRemark) {
  Planner.setScalarCost(1);
  Table.Price = [](const VPlanVector *, unsigned, unsigned) {
    return std::pair<Cost, Cost>{Cost(100), Cost(100)};
  };
  struct Case {
    const char *Name;
    const char *ForcedVF;
    unsigned VF;
    TripCountInfo TC;
    unsigned Remark;
  } Cases[] = {
      {"forced 16, TC 10", "16", 16, TripCountInfo::getExact(10), 15315},
      {"unforced, TC 10", "0", 4, TripCountInfo::getExact(10), 15335},
      {"unforced, TC 0", "0", 4, TripCountInfo::getExact(0), 15335},
  };
  for (const Case &C : Cases) {
    OptionValue Forced("vplan-force-vf", C.ForcedVF);
    setTripCount(C.TC);
    Planner.mapAll(Plan, {C.VF});
    auto [VF, Best] = Planner.selectBestPlan();
    EXPECT_EQ(VF, 1u) << C.Name;
    EXPECT_EQ(Best, Plan.get()) << C.Name;
    EXPECT_EQ(remarkID(), C.Remark) << C.Name;
    EXPECT_EQ(Planner.getBailoutRemark().BailoutLevel, OptReportVerbosity::Medium) << C.Name;
    EXPECT_TRUE(StringRef(remarkText()).starts_with("loop was not vectorized")) << C.Name;
  }
  // An estimated trip count records no trip-count remark; invalid costs
  // everywhere give no summary at all.
  setTripCount(estimated(1000));
  Planner.mapAll(Plan, {4});
  Table.Price = [](const VPlanVector *, unsigned, unsigned) {
    return std::pair<Cost, Cost>{Cost(1), Cost(0)};
  };
  auto [VF, Best] = Planner.selectBestPlan();
  ASSERT_EQ(VF, 4u);
  for (const auto &R : Best->getOptRptStatsForLoop(loop()).CostSummaryRemarks)
    EXPECT_NE(R.Remark.getRemarkID(), 15570u);
  // The estimated count leaves the rest to a scalar remainder.
  EXPECT_TRUE(Planner.getVecScenario().hasScalarRemainder());
}

TEST_F(PlanSelection, PeelDecisionAndItsMinimumProfitableTripCount) {
  VPlanStaticPeeling Static(3);
  PeelEvaluator PE(Planner, Cost(2), 4, &Static);
  PE.calculateBestVariant();
  EXPECT_EQ(PE.getBestKind(), PeelEvaluator::Scalar);
  EXPECT_EQ(PE.getPeelCount(), 3u);
  PeelDecision Low = VPlanner::makePeelDecision(PE, Cost(50), Cost(10), Cost(100), 7, false,
                                                false);
  EXPECT_FALSE(Low.ShouldPeel);
  EXPECT_EQ(Low.Reason, "Loop trip count is too low.");
  PeelDecision Known = VPlanner::makePeelDecision(PE, Cost(50), Cost(10), Cost(100), 64, false,
                                                  false);
  EXPECT_TRUE(Known.ShouldPeel);
  EXPECT_EQ(Known.Reason, "Trip count is known; peel is static.");
  // The default estimate with both gains positive: peeled unless the
  // unpeeled gain is twice the peeled one.
  const uint64_t Default = TripCountInfo::getDefaultTripCount();
  EXPECT_TRUE(VPlanner::makePeelDecision(PE, Cost(10), Cost(19), Cost(100), Default, true, true)
                  .ShouldPeel);
  EXPECT_FALSE(VPlanner::makePeelDecision(PE, Cost(10), Cost(21), Cost(100), Default, true, true)
                   .ShouldPeel);
  PeelEvaluator None(Planner, Cost(2), 4, nullptr);
  None.calculateBestVariant();
  EXPECT_EQ(VPlanner::makePeelDecision(None, Cost(1), Cost(0), Cost(1), 64, false, false).Reason,
            "No peeling variants selected.");

  struct Case {
    int PeelCost, LoopPeel, LoopNoPeel, OutPeel, OutNoPeel, PeelCount;
    unsigned VF, UF;
    uint64_t Expected;
  } Cases[] = {
      {10, 4, 6, 5, 3, 3, 4, 1, 18},   // the worked example
      {1, 4, 6, 3, 3, 0, 4, 1, 0},     // T = 2 <= VF*UF
      {10, 6, 6, 5, 3, 3, 4, 1, 0},    // no saving per iteration
      {0, 4, 6, 3, 5, 3, 4, 1, 0},     // the peel costs nothing extra
      {5000, 1, 2, 0, 0, 0, 4, 1, 600}, // clamped to 150 * VF*UF
  };
  for (const Case &C : Cases)
    EXPECT_EQ(VPlanner::calcMinProfitablePeelTC(Cost(C.PeelCost), Cost(C.LoopPeel),
                                                Cost(C.LoopNoPeel), Cost(C.OutPeel),
                                                Cost(C.OutNoPeel), C.PeelCount, C.VF, C.UF),
              C.Expected)
        << C.PeelCost << " " << C.LoopPeel;
}

TEST_F(PlanSelection, RemainderTripCountsThresholdsAndVectorRemainderFactors) {
  setTripCount(TripCountInfo::getExact(100));
  Planner.mapAll(Plan, {2, 4, 8});
  Table.Price = [](const VPlanVector *, unsigned VF, unsigned) {
    return std::pair<Cost, Cost>{Cost(VF == 8 ? 8 : 1), Cost(0)};
  };
  {
    // TC 100 at VF 8, UF 2: 4 iterations left; R = 8 is skipped (4 < 8),
    // then R = 4 and 2 are priced.
    Table.Asked.clear();
    RemainderEvaluator RE(Planner, Cost(3), 100, false, 0, false, 8, 2);
    EXPECT_EQ(RE.getRemTC(), 1u); // one VF 4 iteration, after the vector remainder
    EXPECT_EQ(RE.getBestKind(), RemainderEvaluator::VectorScalar);
    EXPECT_EQ(RE.getRemainderVF(), 4u);
    EXPECT_EQ(RE.getScalarRemTC(), 0u);
    PairList Priced(Table.Asked.begin(), Table.Asked.end());
    EXPECT_EQ(Priced, (PairList{{4, 1}, {2, 1}}));
  }
  {
    RemainderEvaluator RE(Planner, Cost(3), 5, false, 0, false, 8, 1);
    EXPECT_EQ(RE.getBestKind(), RemainderEvaluator::None);
    // The default estimate leaves VF*UF - 1; a peel count above the trip
    // count leaves nothing, never a wrapped count.
    RemainderEvaluator Default(Planner, Cost(3), TripCountInfo::getDefaultTripCount(), true, 0,
                               false, 8, 1);
    EXPECT_EQ(Default.getRemTC() * Default.getRemainderVF() + Default.getScalarRemTC(), 7u);
    RemainderEvaluator Over(Planner, Cost(3), 9, false, 12, false, 8, 1);
    EXPECT_EQ(Over.getBestKind(), RemainderEvaluator::None);
  }
  {
    // A masked plan of cost 10 against a scalar iteration of 3: from 4
    // iterations on; its pumping overhead is not counted in.
    PlanOf MaskedImport{*M, "f"};
    std::shared_ptr<VPlanVector> Masked{MaskedImport.Plan.get(), [](VPlanVector *) {}};
    Planner.setMasked(8, Masked);
    Table.Price = [&](const VPlanVector *P, unsigned, unsigned) {
      return P == Masked.get() ? std::pair<Cost, Cost>{Cost(6), Cost(4)}
                               : std::pair<Cost, Cost>{Cost::getInvalid(), Cost(0)};
    };
    RemainderEvaluator RE(Planner, Cost(3), 100, false, 0, false, 8, 1);
    EXPECT_EQ(RE.getMaskedRemMinTC(), 4u);
    Planner.setMasked(8, nullptr);
  }
  // Gains below the threshold (50% below VF*UF 16, 10% from it) leave the
  // remainder scalar when the trip count is estimated. 7 scalar iterations
  // cost 70; the best vector remainder costs 25 (gain 45), 63 (gain 7) and,
  // at VF*UF 16, 57 (gain 13: enough for 10%, not for 50%).
  struct Case {
    unsigned VF, UF;
    int LoopCost;
    uint64_t TC;
    RemainderEvaluator::RemainderLoopKind Expected;
  } Cases[] = {
      {8, 1, 5, 103, RemainderEvaluator::VectorScalar},
      {8, 1, 33, 103, RemainderEvaluator::Scalar},
      {8, 2, 27, 103, RemainderEvaluator::VectorScalar},
  };
  for (const Case &C : Cases) {
    Table.Price = [&](const VPlanVector *, unsigned, unsigned) {
      return std::pair<Cost, Cost>{Cost(C.LoopCost), Cost(0)};
    };
    RemainderEvaluator RE(Planner, Cost(10), C.TC, true, 0, false, C.VF, C.UF);
    EXPECT_EQ(RE.getBestKind(), C.Expected) << C.VF << "x" << C.UF << " " << C.LoopCost;
  }
  // The pragma forbidding a vector remainder wins over every cost.
  Planner.setVecRemainderPragma(false);
  RemainderEvaluator Forbidden(Planner, Cost(10), 103, true, 0, false, 8, 1);
  EXPECT_EQ(Forbidden.getBestKind(), RemainderEvaluator::Scalar);
  Planner.setVecRemainderPragma(std::nullopt);
}

TEST_F(PlanSelection, MaskedPlansServeShortLoopsAndRemainders) {
  // A masked plan of no blocks: the table prices it.
  VPExternalValues Externals(M.get());
  VPUnlinkedInstructions Unlinked;
  std::shared_ptr<VPlanVector> Masked = std::make_shared<VPlanMasked>(Externals, Unlinked);
  Planner.setScalarCost(10);
  {
    // TC 5: (8,1) is priced with the masked plan of VF 8, and the walk
    // stops after it: (16,1), masked too, is never asked for.
    setTripCount(TripCountInfo::getExact(5));
    Planner.mapAll(Plan, {4, 8, 16});
    Planner.setMasked(8, Masked);
    Planner.setMasked(16, Masked);
    std::vector<std::pair<unsigned, bool>> Priced;
    Table.Price = [&](const VPlanVector *P, unsigned VF, unsigned) {
      Priced.push_back({VF, P == Masked.get()});
      return std::pair<Cost, Cost>{Cost(4), Cost(0)};
    };
    SmallVector<VFUFPair, 8> P{{4, 1}, {8, 1}, {16, 1}};
    VPCostSummary Summary;
    bool Recorded = false;
    Planner.getVecScenario().reset();
    Planner.selectVecScenario(P, Cost(50), Cost(50), false, TripCountInfo::getExact(5), 0, 0,
                              Summary, Recorded);
    ASSERT_FALSE(Priced.empty());
    EXPECT_EQ(Priced.back(), (std::pair<unsigned, bool>{8, true}));
    EXPECT_TRUE(none_of(Priced, [](auto &X) { return X.first == 16; }));
    // (4,1) runs one vector iteration and a scalar one; the masked VF 8
    // loop all five at the same loop cost: it wins.
    EXPECT_EQ(Planner.getVecScenario().Main.Kind, AuxLoopDescr::Masked);
    EXPECT_EQ(Planner.getVecScenario().Main.VF, 8u);
    EXPECT_TRUE(Planner.getVecScenario().Remainders.empty());
  }
  {
    // Estimated 319 at VF 16: 15 iterations left cost 15 scalar ones; the
    // masked loop costs 6 (a gain of 9, enough for the 10% of VF*UF 16),
    // so it takes them from 6 iterations on: a scalar remainder follows it
    // for fewer, behind the run-time threshold. The forced vector
    // remainder takes the masked loop alone.
    setTripCount(estimated(TripCountInfo::getDefaultTripCount()));
    Planner.setScalarCost(1);
    Planner.mapAll(Plan, {16});
    Planner.setMasked(16, Masked);
    Table.Price = [&](const VPlanVector *P, unsigned, unsigned) {
      return P == Masked.get() ? std::pair<Cost, Cost>{Cost(6), Cost(0)}
                               : std::pair<Cost, Cost>{Cost(2), Cost(0)};
    };
    for (std::optional<bool> Pragma : {std::optional<bool>(), std::optional<bool>(true)}) {
      Planner.setVecRemainderPragma(Pragma);
      SmallVector<VFUFPair, 8> P{{16, 1}};
      VPCostSummary Summary;
      bool Recorded = false;
      Planner.getVecScenario().reset();
      const uint64_t TC = TripCountInfo::getDefaultTripCount();
      Planner.selectVecScenario(P, Cost(unsigned(TC)), Cost(unsigned(TC)), false,
                                estimated(TC), 0, 0, Summary, Recorded);
      const SingleLoopVecScenario &S = Planner.getVecScenario();
      ASSERT_EQ(S.Main.Kind, AuxLoopDescr::NonMasked);
      ASSERT_FALSE(S.Remainders.empty());
      EXPECT_EQ(S.Remainders.front().Kind, AuxLoopDescr::Masked);
      EXPECT_EQ(S.Remainders.front().VF, 16u);
      EXPECT_EQ(S.Remainders.size(), Pragma ? 1u : 2u);
      EXPECT_EQ(S.MaskedRemTCThreshold, Pragma ? 0u : 6u);
    }
    Planner.setVecRemainderPragma(std::nullopt);
  }
  {
    // Forced, every cost invalid: the short exact count runs in the masked
    // plan of the list's first factor, with no remainder; without that
    // plan the loop is the unmasked one with a scalar remainder.
    setTripCount(TripCountInfo::getExact(5));
    Planner.mapAll(Plan, {8});
    Table.Price = [](const VPlanVector *, unsigned, unsigned) {
      return std::pair<Cost, Cost>{Cost::getInvalid(), Cost::getInvalid()};
    };
    for (bool WithMasked : {true, false}) {
      Planner.setMasked(8, WithMasked ? Masked : nullptr);
      SmallVector<VFUFPair, 8> P{{8, 1}};
      VPCostSummary Summary;
      bool Recorded = false;
      Planner.getVecScenario().reset();
      Planner.selectVecScenario(P, Cost::getInvalid(), Cost::getInvalid(), true,
                                TripCountInfo::getExact(5), 0, 0, Summary, Recorded);
      const SingleLoopVecScenario &S = Planner.getVecScenario();
      EXPECT_EQ(S.Main.VF, 8u);
      EXPECT_EQ(S.Main.Kind, WithMasked ? AuxLoopDescr::Masked : AuxLoopDescr::NonMasked);
      EXPECT_EQ(S.hasScalarRemainder(), !WithMasked);
    }
  }
  // The plan dies with the externals it was made over.
  Planner.setMasked(8, nullptr);
  Planner.setMasked(16, nullptr);
}

TEST_F(PlanSelection, UnrollFactorOfOneFloatingPointReductionChain) {
  VPExternalValues &Ext = *Imported.Externals;
  Type *FloatTy = Type::getFloatTy(Ctx);
  VPValue *One = Ext.getVPConstant(ConstantFP::get(FloatTy, 1.0));
  VPInstruction Add(Instruction::FAdd, FloatTy, {One, One});
  FastMathFlags Reassoc;
  Reassoc.setAllowReassoc();
  Add.setFastMathFlags(Reassoc);
  VPReductionFinal Final(Instruction::FAdd, &Add);
  VPInstruction Strict(Instruction::FAdd, FloatTy, {One, One});
  VPReductionFinal StrictFinal(Instruction::FAdd, &Strict);
  Type *IntTy = Type::getInt32Ty(Ctx);
  VPValue *IntOne = Ext.getVPConstant(ConstantInt::get(IntTy, 1));
  VPInstruction IntAdd(Instruction::Add, IntTy, {IntOne, IntOne});
  VPReductionFinal IntFinal(Instruction::Add, &IntAdd);
  DropReferences Drop{{&IntFinal, &IntAdd, &StrictFinal, &Strict, &Final, &Add}};

  struct Case {
    const char *Name;
    VPReductionFinal *RF;
    float Throughput, Latency, ChainLatency;
    int ScalarCost;
    unsigned Expected;
  } Cases[] = {
      {"short chain: ceil(4 / 0.5)", &Final, 0.5f, 4, 10, 5, 8},
      {"long chain: trunc(1 / 0.5)", &Final, 0.5f, 4, 40, 5, 2},
      {"throughput 1, long chain", &Final, 1, 4, 40, 5, 1},
      {"scalar iteration too costly", &Final, 0.5f, 4, 10, 20, 1},
      {"no re-association", &StrictFinal, 0.5f, 4, 10, 5, 1},
      {"integer reduction", &IntFinal, 0.5f, 4, 10, 5, 1},
      {"zero throughput", &Final, 0, 4, 10, 5, 1},
      // ceil(2^26 / 2^-6) is 2^32, one past the largest 32-bit factor.
      {"factor 2^32", &Final, 1.0f / 64, 67108864.0f, 10, 5, 1},
      {"factor 2^31", &Final, 1.0f / 64, 33554432.0f, 10, 5, 1u << 31},
  };
  for (const Case &C : Cases) {
    VPDependencyChain Chain;
    Chain.Chain.push_back(C.RF);
    Chain.Latency = Cost(C.ChainLatency);
    Table.Chain = &Chain;
    Table.ReductionOp = {Cost(C.Throughput), Cost(C.Latency)};
    FixedCostModel CM(Table, Plan.get(), 8, 1);
    EXPECT_EQ(UnrollFactorSelection(CM, TTI, Cost(C.ScalarCost)).getBestUnrollFactorForVF(8),
              C.Expected)
        << C.Name;
  }
  Table.Chain = nullptr;
  FixedCostModel NoChain(Table, Plan.get(), 8, 1);
  EXPECT_EQ(UnrollFactorSelection(NoChain, TTI, Cost(5)).getBestUnrollFactorForVF(8), 1u);
}

} // namespace

namespace {

TEST(PartialSums, CandidatesAreReassociableReductionsWhoseFinalNobodyElseReads) {
  LLVMContext Ctx;
  Module M("m", Ctx);
  VPExternalValues Ext(&M);
  Type *FloatTy = Type::getFloatTy(Ctx);
  Type *IntTy = Type::getInt32Ty(Ctx);
  VPValue *F1 = Ext.getVPConstant(ConstantFP::get(FloatTy, 1.0));
  VPValue *I1 = Ext.getVPConstant(ConstantInt::get(IntTy, 1));
  FastMathFlags Reassoc;
  Reassoc.setAllowReassoc();
  FastMathFlags Contract;
  Contract.setAllowContract();
  VPInstruction FastMul(Instruction::FMul, FloatTy, {F1, F1});
  FastMul.setFastMathFlags(Reassoc);
  VPInstruction ContractAdd(Instruction::FAdd, FloatTy, {F1, F1});
  ContractAdd.setFastMathFlags(Contract);
  VPInstruction IntOp(Instruction::Xor, IntTy, {I1, I1});
  VPReductionFinal FMulFinal(Instruction::FMul, &FastMul);
  VPReductionFinal ContractFinal(Instruction::FAdd, &ContractAdd);
  VPReductionFinal XorFinal(Instruction::Xor, &IntOp);
  VPReductionFinal SMaxFinal(VPInstruction::SMax, &IntOp);
  VPReductionFinal UMinReadFinal(VPInstruction::UMin, &IntOp);
  VPReductionFinal SDivFinal(Instruction::SDiv, &IntOp);
  // A min/max-with-index pattern reads the final inside the plan.
  VPInstruction Reader(Instruction::Add, IntTy, {&UMinReadFinal, I1});
  DropReferences Drop{{&Reader, &SDivFinal, &UMinReadFinal, &SMaxFinal, &XorFinal,
                       &ContractFinal, &FMulFinal, &IntOp, &ContractAdd, &FastMul}};
  struct Case {
    const char *Name;
    const VPReductionFinal *RF;
    bool Expected;
  } Cases[] = {
      {"fmul reassoc", &FMulFinal, true},     {"fadd contract only", &ContractFinal, false},
      {"xor", &XorFinal, true},               {"smax unread", &SMaxFinal, true},
      {"umin read", &UMinReadFinal, false},   {"sdiv", &SDivFinal, false},
  };
  for (const Case &C : Cases)
    EXPECT_EQ(LoopUnroller::isPartialSumReductionCandidate(C.RF), C.Expected) << C.Name;
  OptionValue Off("vplan-enable-partial-sums", "false");
  EXPECT_FALSE(LoopUnroller::isPartialSumReductionCandidate(&XorFinal));
}

} // namespace
