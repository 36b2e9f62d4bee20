//===- DivergencePrinterPass.cpp - Vector shapes of imported loops --------===//

#include "Vectorizer/DivergencePrinterPass.h"

#include "Analysis/WRegionInfo.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/SimdLoopPrinting.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanHCFGBuilder.h"
#include "Vectorizer/VPlanVerifier.h"
#include "Vectorizer/ZemyxVPMemRefTransform.h"
#include "Vectorizer/VPlan/VPlanPrinter.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRegionUtils.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {
namespace vpo {

// Prints the divergence analysis results of a function's SIMD loops as text. For each plan that
// forEachLoweredPlan supplies, run() installs and computes a fresh analysis, has the plan
// verified, and passes it to printShapes, which writes one line per instruction with the help of
// printShape. With the structure-of-arrays form and its option on, the same plan is then rewritten
// and printed a second time. The largest factor below serves both the analysis and the rewrite, so
// the two stay consistent.
static cl::opt<unsigned> PrintLargestVF(
    "vplan-da-print-largest-vf", cl::init(16), cl::Hidden,
    cl::desc("Largest vector factor of the divergence analysis that "
             "print<vplan-divergence> runs"));

// Has an effect only when the pass was created with WithSOA; the plain divergence printer ignores
// it.
static cl::opt<bool> PrintSOARewrite(
    "vplan-soa-print-rewritten", cl::init(false), cl::Hidden,
    cl::desc("print<vplan-soa> also prints the plan with its structure-of-arrays addresses "
             "rewritten for the largest VF"));

static const char *getShapeKindName(VPVectorShape::ShapeKind K) {
  // Indexed directly by the enum value, so the names must stay in the order of ShapeKind and a new
  // kind needs an entry at its place.
  static const char *const Names[] = {
      "Uniform",    "Periodic",   "UnitStride",   "Strided",   "Random",
      "SOAUnitStride", "SOAStrided", "SOARandom", "SOAConverted", "Undefined"};
  return Names[K];
}

static void printShape(raw_ostream &OS, const VPVectorShape &S) {
  OS << getShapeKindName(S.getShapeKind());
  // A constant stride is printed as a number, as in "Strided 8"; a stride known only as a value
  // prints as "Strided ?"; a shape without a stride prints its kind alone.
  if (std::optional<int64_t> Stride = S.getConstantStride())
    OS << ' ' << *Stride;
  else if (S.getStride())
    OS << " ?";
  if (S.getShapeKind() == VPVectorShape::Periodic)
    OS << " period " << S.getPeriod();
}

static void printShapes(raw_ostream &OS, const VPlanVector &Plan,
                        const DivergenceAnalysis &DA, bool PrintSOAFlags) {
  for (const VPBasicBlock &BB : Plan) {
    OS << BB.getName() << ":";
    if (DA.isJoinDivergent(BB))
      OS << " divergent-join";
    if (DA.isDivergentLoopExit(BB))
      OS << " divergent-loop-exit";
    OS << '\n';
    for (const VPInstruction &I : BB) {
      OS << "  ";
      // Unnamed instructions, stores for instance, are shown by opcode so that every line still
      // has a label.
      if (I.getName().empty())
        OS << I.getOpcodeName();
      else
        OS << '%' << I.getName();
      OS << ": ";
      printShape(OS, DA.getVectorShape(I));
      // Safety is always spelled out for a private, but profitability only when it holds: a
      // missing "soa-profitable" means not profitable.
      if (auto *Priv = dyn_cast<VPAllocatePrivate>(&I); Priv && PrintSOAFlags)
        OS << (Priv->isSOASafe() ? " soa-safe" : " soa-unsafe")
           << (Priv->isSOAProfitable() ? " soa-profitable" : "");
      if (auto *Mem = dyn_cast<VPLoadStoreInst>(&I)) {
        bool Reversed = false;
        if (DA.isUnitStrideLoadStore(Mem, Reversed))
          OS << (Reversed ? " unit-stride-reversed" : " unit-stride");
      }
      OS << '\n';
    }
  }
}

PreservedAnalyses DivergencePrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  OS << "Divergence of function '" << F.getName() << "' (largest VF "
     << PrintLargestVF << (WithSOA ? ", SOA" : "") << "):\n";
  // The planner's road: the initial plan, entity lowering, analyses.
  forEachLoweredPlan(
      F, FAM, OS, [&](const SimdLoopAnalyses &, Loop &L, VPlanNonMasked &Plan) {
        // The analysis must be installed and the layout switch set before computeDA(), which does
        // its work with both.
        Plan.setVPlanDA(std::make_unique<DivergenceAnalysis>(PrintLargestVF));
        Plan.setEnableSOAAnalysis(WithSOA);
        Plan.computeDA();
        // Checked before printing, so that shapes are listed only after the verifier has seen
        // them.
        VPlanVerifierLLVM::verify(&Plan, &L,
                                  VPlanVerifier::CompareLoopCounts | VPlanVerifier::CheckShapes);
        printShapes(OS, Plan, *cast<DivergenceAnalysis>(Plan.getVPlanDA()), WithSOA);
        if (!WithSOA || !PrintSOARewrite)
          return;
        // The rewrite changes this plan in place, which is why the original shapes are printed
        // first.
        VPMemRefTransform(Plan).transformSOAGEPs(PrintLargestVF);
        OS << "Rewritten for VF " << PrintLargestVF << ":\n";
        VPlanPrinter(OS).print(Plan);
        printShapes(OS, Plan, *cast<DivergenceAnalysis>(Plan.getVPlanDA()), WithSOA);
      });
  // Nothing is reported as invalidated: the pass is there for its output.
  return PreservedAnalyses::all();
}

} // namespace vpo
} // namespace llvm
