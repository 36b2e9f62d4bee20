//===- PlannerTestPass.cpp - The planner's steps on SIMD loops ------------===//

#include "planner/PlannerTestPass.h"

#include "OptReportDiag.h"
#include "planner/Planner.h"
#include "planner/TransformAll.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/SimdLoopPrinting.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanPrinter.h"
#include "Vectorizer/VPlanPredicator.h"
#include "WRegionInfo/WRegionKinds.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

#include <memory>

namespace llvm {
namespace vpo {

namespace {

enum class PlannerTestStop { Initial, VFs, Predicated };

cl::opt<PlannerTestStop> PlannerTestStopAt(
    "vplan-planner-test-stop", cl::init(PlannerTestStop::VFs), cl::Hidden,
    cl::desc("Where vplan-planner-test stops and prints"),
    cl::values(clEnumValN(PlannerTestStop::Initial, "initial", "the initial plan"),
               clEnumValN(PlannerTestStop::VFs, "vfs", "the candidate vector factors"),
               clEnumValN(PlannerTestStop::Predicated, "predicated",
                          "the plans after the predication transforms")));

/// The loop-ID entry named `Name`, or null.
const MDNode *findLoopProperty(const Loop &L, StringRef Name) {
  const MDNode *LoopID = L.getLoopID();
  if (!LoopID)
    return nullptr;
  for (const MDOperand &Op : drop_begin(LoopID->operands()))
    if (auto *Node = dyn_cast_or_null<MDNode>(Op.get()))
      if (Node->getNumOperands() > 0)
        if (auto *Key = dyn_cast_or_null<MDString>(Node->getOperand(0).get()))
          if (Key->getString() == Name)
            return Node;
  return nullptr;
}

/// The unroll factor the loop's pragmas give: 0 for a disabled unroll,
/// else the unroll count when there is one.
std::optional<unsigned> pragmaUnrollFactor(const Loop &L) {
  if (findLoopProperty(L, "llvm.loop.unroll.disable"))
    return 0u;
  if (const MDNode *Count = findLoopProperty(L, "llvm.loop.unroll.count"))
    if (Count->getNumOperands() == 2)
      if (auto *C = mdconst::dyn_extract_or_null<ConstantInt>(Count->getOperand(1)))
        if (C->getValue().isIntN(32))
          return unsigned(C->getZExtValue());
  return std::nullopt;
}

void printBailout(raw_ostream &OS, const VPlanBailoutRemark &Bailout) {
  OS << "  bail-out: remark " << Bailout.BailoutRemark.getRemarkID() << " level "
     << unsigned(Bailout.BailoutLevel) << ": \"" << formatRemarkMessage(Bailout.BailoutRemark)
     << "\"\n";
}

/// The plan-wide transforms of predication over a copy of the planner's
/// map, then every distinct plan with the blocks the bypass must consider.
void printPredicatedPlans(raw_ostream &OS, const VPlanner &Planner, unsigned LargestVF) {
  TransformAll::VPlanMap Map(Planner.getVPlans());
  TransformAll::transformAllVPlans(Map, [&](VPlanVector &Plan) {
    Plan.setVPlanDA(std::make_unique<DivergenceAnalysis>(LargestVF));
    Plan.computeDA();
  });
  TransformAll::runPeepholeBeforePredicator(Map);
  TransformAll::predicate(Map);
  TransformAll::blendWithSafeValue(Map);
  TransformAll::disableNegOneStrideOptInMaskedModeVPlans(Map);
  TransformAll::transformAllVPlans(Map, [&](VPlanVector &Plan) {
    VPlanPrinter(OS).print(Plan);
    OS << "  bypass-enforced:";
    for (const VPBasicBlock &BB : Plan)
      if (BB.getPredicatorHint() == BypassEnforced)
        OS << ' ' << BB.getName();
    OS << '\n';
  });
}

} // namespace

PreservedAnalyses PlannerTestPass::run(Function &F, FunctionAnalysisManager &FAM) {
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  OS << "Planner of function '" << F.getName() << "':\n";
  const TargetTransformInfo &TTI = FAM.getResult<TargetIRAnalysis>(F);
  forEachSimdLoop(
      F, FAM, [&](WRNVecLoopNode &) {},
      [&](Loop &L, const VPlanBailoutRemark &Bailout) {
        OS << "SIMD loop at '" << L.getHeader()->getName() << "' refused by legality\n";
        printBailout(OS, Bailout);
      },
      [&](const SimdLoopAnalyses &A, WRNVecLoopNode &Region, Loop &L, LegalityLLVM &Legal) {
        int32_t Number = ++VPlanner::VPlanOrderNumber;
        OS << "SIMD loop at '" << L.getHeader()->getName() << "' (#" << Number << ")\n";
        // The plan family outlives the planner, whose map shares the plan.
        VPExternalValues Externals(F.getParent());
        VPUnlinkedInstructions Unlinked;
        VPlanner Planner(&Region, TTI, F.getContext());
        Planner.setLoopVectorLengthMD(
            findLoopProperty(L, "llvm.loop.zemyx.vector.vectorlength"));
        Planner.setForcedUF(pragmaUnrollFactor(L));
        if (!VPlanner::isLoopInVecRange()) {
          VPlanBailoutRemark Bailout;
          Bailout.BailoutLevel = OptReportVerbosity::Medium;
          Bailout.BailoutRemark = OptRemark::get(F.getContext(), OptRemarkID::Remark15332,
                                                 AuxRemarkID::Aux3);
          printBailout(OS, Bailout);
          return;
        }
        auto PlanPtr = std::make_shared<VPlanNonMasked>(Externals, Unlinked);
        VPlanNonMasked &Plan = *PlanPtr;
        bool Built = PlannerTestStopAt == PlannerTestStop::Predicated
                         ? buildLoweredPlanOf(A, Region, L, Legal, Plan, OS)
                         : buildInitialPlanOf(A, Region, L, Legal, Plan);
        if (!Built) {
          OS << "  initial plan not built\n";
          return;
        }
        if (PlannerTestStopAt == PlannerTestStop::Initial) {
          VPlanPrinter(OS).print(Plan);
          return;
        }
        Planner.setDefaultVectorFactors(&Plan);
        OS << "  VFs: [";
        ListSeparator Sep(", ");
        for (unsigned VF : Planner.getVectorFactors())
          OS << Sep << VF;
        OS << "]\n";
        if (VPLoopInfo *VPLI = Plan.getVPLoopInfo(); VPLI && !VPLI->empty()) {
          TripCountInfo TC = (*VPLI->begin())->getTripCountInfo();
          OS << "  trip count: " << TC.TripCount << (TC.IsEstimated ? " estimated" : " exact")
             << (TC.UsedDefault ? " default" : "") << '\n';
        }
        if (Planner.getVectorFactors().empty() || Planner.getVectorFactors().front() == 0 ||
            !Planner.checkInitialVPlan(Plan, /*IsLegal=*/true)) {
          printBailout(OS, Planner.getBailoutRemark());
          return;
        }
        Planner.populateVPlansMap(PlanPtr);
        SmallVector<unsigned, 8> Keys;
        SmallPtrSet<const VPlanVector *, 2> Plans;
        for (const auto &Entry : Planner.getVPlans()) {
          Keys.push_back(Entry.first);
          Plans.insert(Entry.second.MainPlan.get());
        }
        llvm::sort(Keys);
        OS << "  map keys: ";
        ListSeparator KeySep(", ");
        for (unsigned Key : Keys)
          OS << KeySep << Key;
        OS << " (" << Plans.size() << (Plans.size() == 1 ? " plan" : " plans") << ")\n";
        if (PlannerTestStopAt == PlannerTestStop::Predicated)
          printPredicatedPlans(OS, Planner, Keys.back());
      });
  return PreservedAnalyses::all();
}

} // namespace vpo
} // namespace llvm
