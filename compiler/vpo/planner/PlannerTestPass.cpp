//===- PlannerTestPass.cpp - The planner's steps on SIMD loops ------------===//

#include "planner/PlannerTestPass.h"

#include "OptReportDiag.h"
#include "planner/HeuristicUnroll.h"
#include "planner/Planner.h"
#include "planner/TransformAll.h"
#include "planner/VPlannerLLVM.h"
#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Analysis/VPlanPeelingAnalysis.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/ReductionOptimizer.h"
#include "Vectorizer/SimdLoopPrinting.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanPrinter.h"
#include "Vectorizer/Driver.h"
#include "Vectorizer/MaskedModeLoopCreator.h"
#include "Vectorizer/VPlanAllZeroBypass.h"
#include "Vectorizer/VPlanCFGMerger.h"
#include "Vectorizer/VPlanLoopUnroller.h"
#include "Vectorizer/VPlanPredicator.h"
#include "Vectorizer/VPlanTransformLibraryCalls.h"
#include "WRegionInfo/WRegionKinds.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

#include <memory>

namespace llvm {
namespace vpo {

namespace {

// Runs the vectorization planner on the SIMD loops of a function and prints its state at the stage
// chosen on the command line. The pass builds the per-factor plans, prints the facts common to the
// later stages, then hands over to the printer of the chosen stage. The order of the enumerators
// matters, because run() compares them with >= to decide whether sine and cosine calls are paired.
// Copies of the planner's map share its plans, so predication done by a printer changes the
// planner's own plans. The last three stages all go through selection; the last two then unroll
// the chosen plan, and the very last merges it with its peel and remainder loops.
enum class PlannerTestStop {
  Initial,
  VFs,
  Early,
  Cost,
  Masked,
  Predicated,
  Bypassed,
  LibraryCalls,
  Calls,
  Selected,
  Unrolled,
  Merged
};

// At the default stop no plan is printed, only the facts that run() reports for a loop after its
// plans are built.
cl::opt<PlannerTestStop> PlannerTestStopAt(
    "vplan-planner-test-stop", cl::init(PlannerTestStop::VFs), cl::Hidden,
    cl::desc("Where vplan-planner-test stops and prints"),
    cl::values(clEnumValN(PlannerTestStop::Initial, "initial", "the initial plan"),
               clEnumValN(PlannerTestStop::VFs, "vfs", "the candidate vector factors"),
               clEnumValN(PlannerTestStop::Early, "early",
                          "the plan after the checks and early transforms"),
               clEnumValN(PlannerTestStop::Cost, "cost",
                          "the cost model's dump of the plan at every factor of the map"),
               clEnumValN(PlannerTestStop::Masked, "masked",
                          "the masked plan made from the largest factor's plan"),
               clEnumValN(PlannerTestStop::Predicated, "predicated",
                          "the plans after the predication transforms"),
               clEnumValN(PlannerTestStop::Bypassed, "bypassed",
                          "the largest factor's plan with its all-zero bypasses"),
               clEnumValN(PlannerTestStop::LibraryCalls, "library-calls",
                          "the largest factor's plan with its library calls rewritten"),
               clEnumValN(PlannerTestStop::Calls, "calls",
                          "the largest factor's predicated plan and its calls' decisions"),
               clEnumValN(PlannerTestStop::Selected, "selected",
                          "the chosen scenario after predication and selection"),
               clEnumValN(PlannerTestStop::Unrolled, "unrolled",
                          "the chosen main plan unrolled by the scenario's factor"),
               clEnumValN(PlannerTestStop::Merged, "merged",
                          "the unrolled main plan merged with its peel and remainder loops")));

// The scenario's peel, set after selection so that the merge of each peel
// form can be shown on any target: "static:<count>" (that count becomes the
// main plan's peeling), "dynamic" (the peeling the analysis chose must be
// dynamic) or "dynamic:<minimum trip count>".
cl::opt<std::string> PlannerTestPeel("vplan-planner-test-peel", cl::init(""), cl::Hidden,
                                     cl::desc("Peel loop that vplan-planner-test merges"));

// How the "bypassed" stop collects its non-loop regions: as the planner
// does, priced without a vector factor, or neither priced nor scaled (every
// region passes). The last two never restrict to enforced regions.
enum class BypassTestMode { Planner, NoVF, Unpriced };
cl::opt<BypassTestMode> PlannerTestBypassMode(
    "vplan-planner-test-bypass", cl::init(BypassTestMode::Planner), cl::Hidden,
    cl::desc("How vplan-planner-test collects bypass regions"),
    cl::values(clEnumValN(BypassTestMode::Planner, "planner", "as the planner does"),
               clEnumValN(BypassTestMode::NoVF, "no-vf", "priced, without a vector factor"),
               clEnumValN(BypassTestMode::Unpriced, "unpriced",
                          "without a cost model or a vector factor")));

// A vector remainder at the main loop's VF (a copy of the main plan), in
// front of the scalar one, for an unrolled main loop.
cl::opt<bool> PlannerTestVecRemainder("vplan-planner-test-vec-remainder", cl::init(false),
                                      cl::Hidden,
                                      cl::desc("Vector remainder that vplan-planner-test merges"));
// Read only when vplan-planner-test-vec-remainder is set; the factor must have a plan in the
// planner's map.
cl::opt<unsigned> PlannerTestVecRemainderVF(
    "vplan-planner-test-vec-remainder-vf", cl::init(0), cl::Hidden,
    cl::desc("Vector factor of that remainder; 0: the main loop's"));

// The driver's masked-mode twins, made before predication, for selection
// to price.
cl::opt<bool> PlannerTestMaskedVariants(
    "vplan-planner-test-masked-variants", cl::init(false), cl::Hidden,
    cl::desc("Give vplan-planner-test's plans the driver's masked-mode twins"));

// The merged plan printed once more after the reduction optimizer.
cl::opt<bool> PlannerTestReductionOpt(
    "vplan-planner-test-reduction-opt", cl::init(false), cl::Hidden,
    cl::desc("Run the reduction optimizer on the plan vplan-planner-test merges"));

/// False, with a line saying why, when the requested peel or remainder
/// cannot be set.
bool applyTestPeel(raw_ostream &OS, VPlanner &Planner, VPlanVector &Best) {
  // A reference, not a copy: the edits below change the planner's own scenario, which
  // createDescriptors then reads again through the planner.
  SingleLoopVecScenario &Scen = Planner.getVecScenario();
  if (PlannerTestVecRemainder) {
    // Without unrolling, fewer than VF iterations are left over, too few for another vector of
    // that width. At VF 4 and UF 2 the main loop takes 8 iterations at a time and leaves up to 7,
    // so one vector of 4 can still run before at most 3 scalar iterations.
    if (Scen.MainUF < 2 || Scen.Main.Kind != AuxLoopDescr::NonMasked) {
      OS << "  test remainder: the main loop is not unrolled\n";
      return false;
    }
    unsigned RemVF = PlannerTestVecRemainderVF ? unsigned(PlannerTestVecRemainderVF) : Scen.Main.VF;
    // Checked before the scenario is touched, so a refused factor leaves it as selection made it.
    if (!Planner.getVPlanForVF(RemVF)) {
      OS << "  test remainder: no plan for VF " << RemVF << "\n";
      return false;
    }
    // The scalar remainder must stay behind the vector one to take the iterations too few for a
    // vector. It is added only when the scenario has none, so there are never two.
    Scen.Remainders.insert(Scen.Remainders.begin(), {AuxLoopDescr::NonMasked, RemVF});
    if (!Scen.hasScalarRemainder())
      Scen.addScalarRemainder();
  }
  if (PlannerTestPeel.empty())
    return true;
  // The split is at the first colon: "static:3" gives "static" and "3", while "dynamic" gives an
  // empty argument and N stays 0.
  auto [Kind, Arg] = StringRef(PlannerTestPeel).split(':');
  uint64_t N = 0;
  // getAsInteger returns true on failure. Only plain decimal digits pass, so "static:0x4" is
  // refused here.
  if (!Arg.empty() && Arg.getAsInteger(10, N)) {
    OS << "  test peel: bad count '" << Arg << "'\n";
    return false;
  }
  if (Kind == "static") {
    // The plan takes ownership of the new peeling, which is set for the main loop's factor only.
    Best.setPreferredPeeling(Scen.Main.VF, std::make_unique<VPlanStaticPeeling>(int(N)));
  } else if (Kind != "dynamic" ||
             !isa_and_nonnull<VPlanDynamicPeeling>(Best.getPreferredPeeling(Scen.Main.VF))) {
    // Reached for an unknown kind, and for "dynamic" when the plan's preferred peeling at this
    // factor is absent or static.
    OS << "  test peel: no " << Kind << " peeling for VF " << Scen.Main.VF << "\n";
    return false;
  } else {
    // With "dynamic:64" the minimum trip count becomes 64; plain "dynamic" sets it to 0.
    Scen.MinPeelTC = N;
  }
  // Both kinds run the peel as a scalar loop, one iteration at a time.
  Scen.Peel = {AuxLoopDescr::Scalar, 1};
  // Peeling can break a trip count that was a multiple of the vector factor: 16 iterations less a
  // peel of 3 leave 13, which at VF 4 is three vectors and one scalar iteration.
  if (!Scen.hasScalarRemainder())
    Scen.addScalarRemainder();
  return true;
}

void printBailout(raw_ostream &OS, const VPlanBailoutRemark &Bailout) {
  OS << "  bail-out: remark " << Bailout.BailoutRemark.getRemarkID() << " level "
     << unsigned(Bailout.BailoutLevel) << ": \"" << formatRemarkMessage(Bailout.BailoutRemark)
     << "\"\n";
}

void printVFs(raw_ostream &OS, const VPlanner &Planner) {
  OS << "  VFs: [";
  ListSeparator Sep(", ");
  for (unsigned VF : Planner.getVectorFactors())
    OS << Sep << VF;
  OS << "]\n";
}

// Several factors can share one plan, so the count is of distinct main plans, not of keys: keys 1,
// 2 and 4 on a single plan print as "1, 2, 4 (1 plan)". Masked-mode plans are not counted.
void printMapKeys(raw_ostream &OS, const VPlanner &Planner) {
  SmallVector<unsigned, 8> Keys;
  SmallPtrSet<const VPlanVector *, 2> Plans;
  for (const auto &Entry : Planner.getVPlans()) {
    Keys.push_back(Entry.first);
    Plans.insert(Entry.second.MainPlan.get());
  }
  // Sorted so that the output does not depend on the iteration order of the map.
  llvm::sort(Keys);
  OS << "  map keys: ";
  ListSeparator KeySep(", ");
  for (unsigned Key : Keys)
    OS << KeySep << Key;
  OS << " (" << Plans.size() << (Plans.size() == 1 ? " plan" : " plans") << ")\n";
}

/// The planner's cost model dump of each map key's plan, in the order of
/// the factors: every instruction's cost, the block and range sums and the
/// (loop, outside) pair.
void printPlanCosts(raw_ostream &OS, VPlanner &Planner) {
  // Unlike in printMapKeys, plans are not made distinct here: a plan shared by VF 2 and VF 4 is
  // dumped twice, once priced for each factor.
  SmallVector<std::pair<unsigned, VPlanVector *>, 8> Plans;
  for (const auto &Entry : Planner.getVPlans())
    if (VPlanVector *Plan = Entry.second.MainPlan.get())
      Plans.push_back({Entry.first, Plan});
  llvm::sort(Plans, [](const auto &A, const auto &B) { return A.first < B.first; });
  VPlanUnchangedScope Unchanged;
  for (auto [VF, Plan] : Plans)
    Unchanged.add(*Plan);
  for (auto [VF, Plan] : Plans) {
    OS << "  Cost model at VF " << VF << ":\n";
    Planner.createCostModel(Plan, VF, 1)->getCost(false, nullptr, &OS);
  }
}

/// Divergence for `LargestVF`, then the plan-wide transforms of
/// predication, on every distinct plan of `Map`.
void predicateAll(TransformAll::VPlanMap &Map, unsigned LargestVF) {
  // One analysis at the largest factor serves a plan even when smaller factors share it. The plan
  // owns the analysis, so it is attached first and computed through the plan.
  TransformAll::transformAllVPlans(Map, [&](VPlanVector &Plan) {
    Plan.setVPlanDA(std::make_unique<DivergenceAnalysis>(LargestVF));
    Plan.computeDA();
  });
  // The analysis has to be in place by now: the blending step of these transforms returns at once
  // for a plan without one.
  TransformAll::predicationTransforms(Map);
}

/// The plan-wide transforms of predication over a copy of the planner's
/// map, then every distinct plan with the blocks the bypass must consider.
void printPredicatedPlans(raw_ostream &OS, const VPlanner &Planner, unsigned LargestVF) {
  // Only the map entries are copied. The plans behind them are shared, so the planner's plans are
  // predicated in place.
  TransformAll::VPlanMap Map(Planner.getVPlans());
  predicateAll(Map, LargestVF);
  // The transform walk serves as a plain visitor here: it skips key 1 and calls back once for each
  // distinct plan, so a plan shared by several factors is printed once.
  TransformAll::transformAllVPlans(Map, [&](VPlanVector &Plan) {
    VPlanPrinter(OS).print(Plan);
    OS << "  bypass-enforced:";
    for (const VPBasicBlock &BB : Plan)
      if (BB.getPredicatorHint() == BypassEnforced)
        OS << ' ' << BB.getName();
    OS << '\n';
  });
}

/// The largest factor's plan, predicated, with its calls decided; null when
/// the factor has no plan.
std::shared_ptr<VPlanVector> decidedLargestPlan(VPlanner &Planner, const TargetLibraryInfo &TLI,
                                                const TargetTransformInfo &TTI, unsigned &VF) {
  // The largest factor is taken from the end of the list, so the list must not be empty and must
  // end with its largest entry. VF is set even when null is returned.
  VF = Planner.getVectorFactors().back();
  TransformAll::VPlanMap Map(Planner.getVPlans());
  predicateAll(Map, VF);
  // The local map dies on return, but the shared pointer keeps the plan alive for the caller.
  std::shared_ptr<VPlanVector> Plan = Map.lookup(VF).MainPlan;
  if (Plan)
    CallVecDecisions(*Plan).runForVF(VF, &TLI, &TTI);
  return Plan;
}

/// The largest factor's plan, predicated, with its all-zero bypasses.
void printBypassedPlan(raw_ostream &OS, VPlanner &Planner, const TargetLibraryInfo &TLI,
                       const TargetTransformInfo &TTI) {
  unsigned VF = 0;
  std::shared_ptr<VPlanVector> Plan = decidedLargestPlan(Planner, TLI, TTI, VF);
  if (!Plan)
    return;
  if (PlannerTestBypassMode == BypassTestMode::Planner) {
    // This path leaves both the collection and the pricing of the regions to the planner; the
    // other branch does the same steps by hand in order to vary the arguments.
    Planner.insertAllZeroBypasses(Plan.get(), VF);
  } else {
    VPlanAllZeroBypass Bypass(*Plan);
    VPlanAllZeroBypass::AllZeroBypassRegionsTy Regions;
    VPlanAllZeroBypass::RegionsCollectedTy Collected;
    // Both collections work on the same two containers, so the insertion below gets the loop and
    // the non-loop regions in one go.
    Bypass.collectAllZeroBypassLoopRegions(Regions, Collected);
    // Stays null in the unpriced mode, and the null pointer is what tells the collection to work
    // without costs. The no-vf mode passes a model but still gives no vector factor.
    std::unique_ptr<VPlanCostModelInterface> CM;
    if (PlannerTestBypassMode == BypassTestMode::NoVF)
      CM = Planner.createCostModel(Plan.get(), VF, 1);
    Bypass.collectAllZeroBypassNonLoopRegions(Regions, Collected, /*OnlyEnforced=*/false,
                                              CM.get(), std::nullopt);
    Bypass.insertAllZeroBypasses(Regions);
  }
  OS << "  bypassed at VF " << VF << ":\n";
  VPlanPrinter(OS).print(*Plan);
}

// The vector library function whose arguments the "library-calls" stop
// repacks; the target answers no for every function.
cl::opt<std::string> PlannerTestRepackedFn(
    "vplan-planner-test-repacked-fn", cl::init(""), cl::Hidden,
    cl::desc("Vector function that takes packed arguments in vplan-planner-test"));

/// The largest factor's plan, predicated, with its calls decided and its
/// library calls rewritten.
void printLibraryCallPlan(raw_ostream &OS, VPlanner &Planner, const TargetLibraryInfo &TLI,
                          const TargetTransformInfo &TTI) {
  unsigned VF = 0;
  std::shared_ptr<VPlanVector> Plan = decidedLargestPlan(Planner, TLI, TTI, VF);
  if (!Plan)
    return;
  // The callback answers yes for the one function named by the option. While the option is empty
  // it answers no for every name, even an empty one.
  VPlanTransformLibraryCalls(*Plan, &TLI, [](StringRef VecFn) {
    return !PlannerTestRepackedFn.empty() && VecFn == PlannerTestRepackedFn;
  }).transform();
  OS << "  library calls at VF " << VF << ":\n";
  VPlanPrinter(OS).print(*Plan);
}

/// The largest factor's predicated plan and the decision of each call in
/// it, in block order.
void printCallDecisions(raw_ostream &OS, VPlanner &Planner, const TargetLibraryInfo &TLI,
                        const TargetTransformInfo &TTI) {
  unsigned VF = 0;
  std::shared_ptr<VPlanVector> Plan = decidedLargestPlan(Planner, TLI, TTI, VF);
  if (!Plan)
    return;
  OS << "  calls at VF " << VF << ":\n";
  VPlanPrinter(OS).print(*Plan);
  // The decisions are listed after the plan, so that each line can be matched to a call by its
  // name and block in the text above.
  for (VPBasicBlock &BB : *Plan)
    for (VPInstruction &I : BB)
      if (auto *Call = dyn_cast<VPCallInstruction>(&I)) {
        OS << "  call %" << Call->getName() << " in " << BB.getName() << ": ";
        printCallDecision(OS, *Call);
        OS << '\n';
      }
}

/// Copies share their originals' names: in the order the blocks run from
/// the plan's entry, a repeated name gets the number of its repeat.
void nameCopies(VPlanVector &Plan) {
  // Counts how often each original name was met. Three instructions named "add" end up as "add",
  // "add.u1" and "add.u2"; the new names themselves are not counted.
  StringMap<unsigned> Seen;
  SmallPtrSet<VPBasicBlock *, 16> Visited;
  SmallVector<VPBasicBlock *, 16> Work{&Plan.front()};
  while (!Work.empty()) {
    VPBasicBlock *BB = Work.pop_back_val();
    // A block with several predecessors can be pushed more than once before it is visited, so the
    // check is made when it is popped. It also ends the walk around loop back edges.
    if (!Visited.insert(BB).second)
      continue;
    for (VPInstruction &I : *BB) {
      // Unnamed instructions stay unnamed; otherwise they would all be counted as repeats of the
      // empty name.
      if (I.getName().empty())
        continue;
      // The post-increment yields the number of earlier uses, so the first holder of a name gets 0
      // and keeps it.
      unsigned N = Seen[I.getName()]++;
      if (N != 0)
        I.setName(I.getName() + ".u" + Twine(N));
    }
    // The work list is a stack: pushing the successors in reverse makes the first one come off
    // first, so numbering follows the first successor before the others.
    SmallVector<VPBasicBlock *, 2> Succs = BB->getSuccessors();
    for (VPBasicBlock *S : reverse(Succs))
      Work.push_back(S);
  }
}

/// Predicates the planner's plans, selects the best plan and prints the
/// scenario, the plans left and the bail-out or cost summary.
void printSelection(raw_ostream &OS, VPlanner &Planner, VPAnalysesFactoryBase &Factory) {
  // The twins must exist before predicateAll below, which visits masked-mode plans as well as main
  // ones. Added later, they would reach selection unpredicated.
  if (PlannerTestMaskedVariants)
    DriverImpl::generateMaskedModeVPlans(Planner, Factory);
  {
    // The inner block drops the copied map before selection, so that it does not keep alive plans
    // that selection removes from the planner's map.
    TransformAll::VPlanMap Map(Planner.getVPlans());
    predicateAll(Map, Planner.getVectorFactors().back());
  }
  auto [VF, Plan] = Planner.selectBestPlan();
  OS << "  selected VF: " << VF << '\n';
  Planner.getVecScenario().print(OS);
  printMapKeys(OS, Planner);
  // Factor 1 means that the loop stays scalar. The bail-out record then gives the reason, and
  // there are no plan remarks to print.
  if (VF == 1) {
    printBailout(OS, Planner.getBailoutRemark());
    return;
  }
  // The driver hands the chosen plan to code generation only past the
  // lowering check.
  if (Plan && !Planner.canLowerVPlan(*Plan, VF)) {
    // A refusal does not end the report: the unroll and cost remarks of the selected plan are
    // still printed below.
    OS << "  lowering: refused\n";
    printBailout(OS, Planner.getBailoutRemark());
  }
  if (Plan && Plan->getUnrollFactorRemarkID() != 0)
    OS << "  unroll factor remark: " << Plan->getUnrollFactorRemarkID() << '\n';
  // A null plan and a plan without loops both skip the cost remarks. Otherwise they are read from
  // the first top-level loop.
  if (VPLoopInfo *VPLI = Plan ? Plan->getVPLoopInfo() : nullptr; VPLI && !VPLI->empty())
    for (const auto &Record : Plan->getOptRptStatsForLoop(*VPLI->begin()).CostSummaryRemarks)
      OS << "  cost remark " << Record.Remark.getRemarkID() << ": \""
         << formatRemarkMessage(Record.Remark) << "\"\n";
}

/// The loop body's cost at the scenario's factors before and after the
/// unroll heuristic, with the partial-sum candidates it found.
void printUnrollSaving(raw_ostream &OS, VPlanner &Planner, VPlanVector &Best,
                       const TargetTransformInfo &TTI, const TargetLibraryInfo &TLI,
                       const DataLayout &DL) {
  const SingleLoopVecScenario &Scen = Planner.getVecScenario();
  VPLoopInfo *VPLI = Best.getVPLoopInfo();
  if (!VPLI || VPLI->empty())
    return;
  // The model is built for the scenario's factors together, because the heuristic judges the
  // unrolled loop while the plan itself still holds a single copy of the body.
  VPlanTTICostModel Model(&Best, Scen.Main.VF, Scen.MainUF, &TTI, &TLI, &DL, nullptr,
                          VPInstructionCost(0));
  // Sums the throughput cost of each instruction in the blocks of the first top-level loop.
  // Instructions whose cost is not valid are left out.
  VPInstructionCost Body(0);
  for (const VPBasicBlock *BB : (*VPLI->begin())->blocks())
    for (const VPInstruction &I : *BB)
      if (VPInstructionCost C = Model.getTTICost(&I, TargetTransformInfo::TCK_RecipThroughput);
          C.isValid())
        Body += C;
  // Starts at the body cost, so a heuristic that finds nothing to save prints the same number on
  // both sides of the arrow.
  VPInstructionCost After = Body, Ref(0);
  VPlanCostModelHeuristics::HeuristicUnroll(Model).apply(Body, After, Ref, &Best, nullptr);
  OS << "  unroll heuristic at UF " << Scen.MainUF << ": body cost " << Body << " -> " << After
     << '\n';
  // The candidates are kept in the model, so this must follow apply() on the same model.
  for (const auto &[Phi, Info] : Model.getPartialSums().entries())
    OS << "  partial-sum candidate %" << Phi->getName() << ": chain " << Info.ChainCost
       << ", total " << Info.TotalCost << '\n';
}

/// The scenario's loops as descriptors, made before the main plan is
/// unrolled (a copy of the main plan must not be); false, with a line
/// saying so, for forms the merger does not build.
bool createDescriptors(raw_ostream &OS, VPlannerLLVM &Planner, VPlanVector &Best,
                       VPAnalysesFactoryBase &Factory) {
  // Comes first because canMerge has to judge the scenario with the requested peel and remainder
  // in it.
  if (!applyTestPeel(OS, Planner, Best))
    return false;
  const SingleLoopVecScenario &Scen = Planner.getVecScenario();
  if (!VPlanCFGMerger::canMerge(Scen, Best, Planner)) {
    OS << "  merge: not built for this scenario\n";
    return false;
  }
  // The descriptors are kept by the planner; run() fetches them with getMergerVPlans once the main
  // plan is unrolled.
  Planner.createMergerVPlans(Factory, Scen);
  return true;
}

/// The descriptors, then the main plan merged with them.
void printMerged(raw_ostream &OS, VPlanner &Planner, VPlanVector &Best,
                 CfgMergerPlanList &List) {
  const SingleLoopVecScenario &Scen = Planner.getVecScenario();
  // Indexed by the descriptor's kind, so the order must match the numeric values of that enum: 0
  // prints "remainder", 1 "main" and 2 "peel".
  static const char *const KindNames[] = {"remainder", "main", "peel"};
  for (const CfgMergerPlanDescr &D : List) {
    OS << "  descriptor: " << KindNames[D.Kind] << " VF " << D.VF << " UF " << D.UF
       << (D.IsMasked ? " masked" : "") << " max trip count " << D.MaxTripCount << " plan '"
       << D.Plan->getName() << "'\n";
    // Vector plans are listed by name only. Plans of scalar loops are also printed here, with
    // their live-out values.
    if (isa<VPlanVector>(D.Plan))
      continue;
    VPlanPrinter(OS).print(*D.Plan);
    for (unsigned Id = 0, N = D.Plan->getNumLiveOutValues(); Id != N; ++Id)
      if (VPLiveOutValue *Out = D.Plan->getLiveOutValue(Id))
        OS << "  live-out " << Id << ": %" << Out->getValue()->getName() << '\n';
  }
  VPlanCFGMerger Merger(Best);
  // The merge has two steps and the plan is printed after each: first with the skeleton alone,
  // then with the bodies of the listed plans merged in. The skeleton has to come first, as
  // mergeVPlans fills it in.
  Merger.emitSkeleton(Scen, List);
  // The peel's bound is set by the merge.
  for (const CfgMergerPlanDescr &D : List)
    if (auto *Scalar = dyn_cast<VPlanScalar>(D.Plan); Scalar && D.isPeel())
      if (VPScalarLoopBase *Loop = Scalar->getScalarLoopInst()) {
        OS << "  merged peel loop: ";
        VPlanPrinter(OS).print(*Loop);
        OS << '\n';
      }
  VPlanPrinter(OS).print(Best);
  Merger.mergeVPlans(List);
  OS << "  merged bodies:\n";
  VPlanPrinter(OS).print(Best);
  if (PlannerTestReductionOpt) {
    // Works on the merged plan in place, which is why the plan is printed once more.
    ReductionOptimizer(Best).run();
    OS << "  reductions optimised:\n";
    VPlanPrinter(OS).print(Best);
  }
}

} // namespace

PreservedAnalyses PlannerTestPass::run(Function &F, FunctionAnalysisManager &FAM) {
  // A declaration has no body and so no loops to plan.
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  OS << "Planner of function '" << F.getName() << "':\n";
  const TargetTransformInfo &TTI = FAM.getResult<TargetIRAnalysis>(F);
  const TargetLibraryInfo &TLI = FAM.getResult<TargetLibraryAnalysis>(F);
  // Collects over all loops of the function: a single unrolled plan is enough for the pass to
  // report that nothing is preserved.
  bool MarkedUnrolled = false;
  // The callbacks are, in order, one for each region, which does nothing here, one for loops that
  // legality refuses and one for the legal loops, where all the planning takes place.
  forEachSimdLoop(
      F, FAM, [&](WRNVecLoopNode &) {},
      [&](Loop &L, const VPlanBailoutRemark &Bailout) {
        OS << "SIMD loop at '" << L.getHeader()->getName() << "' refused by legality\n";
        printBailout(OS, Bailout);
      },
      [&](const SimdLoopAnalyses &A, WRNVecLoopNode &Region, Loop &L, LegalityLLVM &Legal) {
        // The counter is a static member of the planner, so numbers run on from one function to
        // the next. Refused loops do not take one.
        int32_t Number = ++VPlanner::VPlanOrderNumber;
        OS << "SIMD loop at '" << L.getHeader()->getName() << "' (#" << Number << ")\n";
        VPlannerLLVM Planner(&Region, &L, &A.LI, F, TTI, &TLI, A.DT, &Legal);
        Planner.setOrderNumber(Number);
        Planner.readLoopMetadata();
        // This stop builds a single plan and returns early, so neither the vector factors nor the
        // planner's map are reported.
        if (PlannerTestStopAt == PlannerTestStop::Initial) {
          std::string Name = L.getHeader()->getName().str();
          std::shared_ptr<VPlanVector> Plan = Planner.buildInitialVPlanOrBailOut(
              F.getParent(), Name, A.AC, &A.SE, /*IsLegal=*/true);
          if (Plan)
            VPlanPrinter(OS).print(*Plan);
          else
            printBailout(OS, Planner.getBailoutRemark());
          return;
        }
        VPAnalysesFactory Factory(A.SE, &L, &A.DT, F.getParent()->getDataLayout());
        bool Built = Planner.buildInitialVPlans(F.getParent(), L.getHeader()->getName(), A.AC,
                                                Factory, &A.SE, /*IsLegal=*/true);
        // Printed before the result is checked, so the candidate factors show up even when
        // building fails.
        printVFs(OS, Planner);
        if (!Built) {
          printBailout(OS, Planner.getBailoutRemark());
          return;
        }
        // The driver pairs sine and cosine calls before predication.
        if (PlannerTestStopAt >= PlannerTestStop::Predicated)
          Planner.transformSinCos();
        // The entry of key 1 must hold a plan once building has succeeded, as it is dereferenced
        // unchecked. The reference is valid only while the planner keeps that plan; it is not used
        // after selection, which may drop plans.
        const VPlanVector &Plan = *Planner.getVPlans().lookup(1).MainPlan;
        if (VPLoopInfo *VPLI = Plan.getVPLoopInfo(); VPLI && !VPLI->empty()) {
          TripCountInfo TC = (*VPLI->begin())->getTripCountInfo();
          OS << "  trip count: " << TC.TripCount << (TC.IsEstimated ? " estimated" : " exact")
             << (TC.UsedDefault ? " default" : "") << '\n';
        }
        printMapKeys(OS, Planner);
        if (VPLoopInfo *VPLI = Plan.getVPLoopInfo(); VPLI && !VPLI->empty()) {
          const OptReportStatsTracker &Stats = Plan.getOptRptStatsForLoop(*VPLI->begin());
          for (const auto *List : {&Stats.GeneralRemarks, &Stats.ClosingRemarks})
            for (const auto &Record : *List)
              OS << "  loop remark " << Record.Remark.getRemarkID() << " level "
                 << unsigned(Record.Level) << ": \"" << formatRemarkMessage(Record.Remark)
                 << "\"\n";
        }
        if (std::optional<bool> Rem = Planner.getVecRemainderPragma(); Rem && !*Rem)
          OS << "  vector remainder: forbidden\n";
        // Three states: no value prints "none", true "strict" and false "non-strict".
        std::optional<bool> Strict = Planner.getNormalizedInduction();
        OS << "  normalized induction: " << (!Strict ? "none" : *Strict ? "strict" : "non-strict")
           << '\n';
        OS << "  scalar cost: " << Planner.getScalarCost() << '\n';
        if (PlannerTestStopAt == PlannerTestStop::Early)
          VPlanPrinter(OS).print(Plan);
        if (PlannerTestStopAt == PlannerTestStop::Cost)
          printPlanCosts(OS, Planner);
        // Nothing is printed when the largest factor has no plan or its plan is not a non-masked
        // one; "none" means that the creator returned no masked plan.
        if (PlannerTestStopAt == PlannerTestStop::Masked)
          if (auto *NonMasked = dyn_cast_or_null<VPlanNonMasked>(
                  Planner.getVPlans().lookup(Planner.getVectorFactors().back()).MainPlan.get())) {
            if (std::shared_ptr<VPlanMasked> Masked =
                    MaskedModeLoopCreator(*NonMasked, Factory).createMaskedModeLoop())
              VPlanPrinter(OS).print(*Masked);
            else
              OS << "  masked plan: none\n";
          }
        if (PlannerTestStopAt == PlannerTestStop::Predicated)
          printPredicatedPlans(OS, Planner, Planner.getVectorFactors().back());
        if (PlannerTestStopAt == PlannerTestStop::Bypassed)
          printBypassedPlan(OS, Planner, TLI, TTI);
        if (PlannerTestStopAt == PlannerTestStop::LibraryCalls)
          printLibraryCallPlan(OS, Planner, TLI, TTI);
        if (PlannerTestStopAt == PlannerTestStop::Calls)
          printCallDecisions(OS, Planner, TLI, TTI);
        if (PlannerTestStopAt == PlannerTestStop::Selected ||
            PlannerTestStopAt == PlannerTestStop::Unrolled ||
            PlannerTestStopAt == PlannerTestStop::Merged)
          printSelection(OS, Planner, Factory);
        if (PlannerTestStopAt == PlannerTestStop::Unrolled ||
            PlannerTestStopAt == PlannerTestStop::Merged)
          if (VPlanVector *Best = Planner.getBestVPlan();
              Best && Planner.getVecScenario().Main.VF > 1) {
            // Has to run before unroll(): the model already accounts for the unroll factor, so the
            // body must still be a single copy.
            printUnrollSaving(OS, Planner, *Best, TTI, TLI, F.getParent()->getDataLayout());
            // The short circuit keeps the "unrolled" stop from making descriptors. When they
            // cannot be made, the unrolled plan is printed on its own, as at that stop.
            bool Merge = PlannerTestStopAt == PlannerTestStop::Merged &&
                         createDescriptors(OS, Planner, *Best, Factory);
            if (Planner.unroll(*Best)) {
              MarkedUnrolled = true;
              // Shows whether the source loop carries the metadata that keeps later unrolling away
              // from it.
              if (findOptionMDForLoop(&L, "llvm.loop.unroll.disable"))
                OS << "  source loop: unroll disabled\n";
            }
            // Unrolling leaves several instructions with the same name, so they are numbered
            // before anything below prints the plan.
            nameCopies(*Best);
            for (VPBasicBlock &BB : *Best)
              for (VPInstruction &I : BB)
                if (auto *VTC = dyn_cast<VPVectorTripCountCalculation>(&I))
                  OS << "  vector trip count unroll factor: " << VTC->getUF() << '\n';
            if (Merge)
              printMerged(OS, Planner, *Best, Planner.getMergerVPlans());
            else
              VPlanPrinter(OS).print(*Best);
          }
      });
  // Unrolling a plan marks its source loop.
  return MarkedUnrolled ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

} // namespace vpo
} // namespace llvm
