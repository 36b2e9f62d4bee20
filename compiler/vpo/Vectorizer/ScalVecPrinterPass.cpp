//===- ScalVecPrinterPass.cpp - Code forms of imported loops --------------===//

#include "Vectorizer/ScalVecPrinterPass.h"

#include "Analysis/WRegionInfo.h"
#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/ScalVecAnalysis.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/SimdLoopPrinting.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {
namespace vpo {

// Prints, for each legal SIMD loop of a function, what the scalar/vector analysis decided at a
// list of vector factors. The pass entry picks the factors and hands a callback to
// forEachLoweredPlan, which supplies one lowered plan per loop. Inside the callback the divergence
// result is made once, then call decisions, analysis and printing are repeated for each factor on
// the same plan. The printing helpers only read the records the latest runSVA left in the plan, so
// a print belongs right after its run.
static cl::list<unsigned> PrintVFs(
    "vplan-sva-print-vf", cl::CommaSeparated, cl::Hidden,
    cl::desc("Vector factors, in order, at which print<vplan-sva> makes the call "
             "decisions and runs the scalar/vector analysis (default 4)"));

namespace {

// The letters come in a fixed order, so first-lane plus vector prints "FV" and an empty set prints
// "-" to keep the column visible.
std::string bitsText(SVABits B) {
  std::string S;
  if (B.test(ScalVecAnalysisBase::FirstScalar))
    S += 'F';
  if (B.test(ScalVecAnalysisBase::LastScalar))
    S += 'L';
  if (B.test(ScalVecAnalysisBase::Vector))
    S += 'V';
  return S.empty() ? "-" : S;
}

// An unnamed instruction shows its bare opcode name without "%", so two unnamed ones with the same
// opcode look alike in the sets.
std::string nameOf(const VPInstruction &I) {
  std::string S;
  if (I.getName().empty())
    return S += I.getOpcodeName();
  S = "%";
  return S += I.getName();
}

void printCall(raw_ostream &OS, const VPCallInstruction &Call) {
  OS << "    " << nameOf(Call) << ": ";
  printCallDecision(OS, Call);
  OS << '\n';
}

// Prints the per-instruction lines during the walk and collects the sets on the side, to print
// them once all blocks are done. An instruction without a record leaves the walk early and so
// appears in no set and not among the calls.
void printAnalysis(raw_ostream &OS, VPlanVector &Plan, unsigned VF, bool Decided) {
  OS << "At VF " << VF << ":" << (Decided ? "" : " undecidable calls") << '\n';
  ScalVecAnalysisBase *SVA = Plan.getVPlanSVA();
  SmallVector<const VPInstruction *, 8> Serialized, Broadcast, ViaBcast;
  SmallVector<const VPCallInstruction *, 8> Calls;
  for (VPBasicBlock &BB : Plan) {
    OS << "  " << BB.getName() << ":\n";
    for (VPInstruction &I : BB) {
      OS << "    " << nameOf(I) << ":";
      const ScalVecAnalysisBase::VPInstSVABits *R = SVA ? SVA->getInstructionBits(&I) : nullptr;
      if (!R) {
        OS << " no record\n";
        continue;
      }
      OS << ' ' << bitsText(R->InstBits) << " ops";
      // The record may hold fewer operand entries than the instruction has operands; "?" marks the
      // ones it lacks.
      for (unsigned K = 0, E = I.getNumOperands(); K != E; ++K)
        OS << ' ' << (K < R->OperandBits.size() ? bitsText(R->OperandBits[K]) : "?");
      if (R->RetValBits.any())
        OS << " ret " << bitsText(R->RetValBits);
      if (SVA->instNeedsExtractFromFirstActiveLane(&I))
        OS << " extract-first";
      if (SVA->instNeedsExtractFromLastActiveLane(&I))
        OS << " extract-last";
      if (SVA->instNeedsExtractFromAllLanes(&I))
        OS << " extract-all";
      OS << '\n';
      if (SVA->instWillBeSerialized(&I))
        Serialized.push_back(&I);
      if (SVA->instNeedsBroadcast(&I))
        Broadcast.push_back(&I);
      if (SVA->instNeedsVectorCodeViaBcast(&I))
        ViaBcast.push_back(&I);
      if (auto *Call = dyn_cast<VPCallInstruction>(&I))
        Calls.push_back(Call);
    }
  }
  auto PrintSet = [&](StringRef Title, ArrayRef<const VPInstruction *> Set) {
    OS << "  " << Title << ":";
    for (const VPInstruction *I : Set)
      OS << ' ' << nameOf(*I);
    OS << '\n';
  };
  PrintSet("serialized", Serialized);
  PrintSet("broadcast", Broadcast);
  PrintSet("broadcast-induction", ViaBcast);
  OS << "  calls:\n";
  for (const VPCallInstruction *Call : Calls)
    printCall(OS, *Call);
}

} // namespace

PreservedAnalyses ScalVecPrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  SmallVector<unsigned, 4> VFs(PrintVFs.begin(), PrintVFs.end());
  if (VFs.empty())
    VFs.push_back(4);
  unsigned LargestVF = *std::max_element(VFs.begin(), VFs.end());
  const TargetLibraryInfo &TLI = FAM.getResult<TargetLibraryAnalysis>(F);
  const TargetTransformInfo &TTI = FAM.getResult<TargetIRAnalysis>(F);
  OS << "Scalar/vector analysis of function '" << F.getName() << "':\n";
  forEachLoweredPlan(
      F, FAM, OS, [&](const SimdLoopAnalyses &, Loop &L, VPlanNonMasked &Plan) {
        // Divergence is computed once for the largest factor and serves every entry: with factors
        // 4,8,2 it is built for 8.
        Plan.setVPlanDA(std::make_unique<DivergenceAnalysis>(LargestVF));
        Plan.computeDA();
        for (unsigned VF : VFs) {
          // Decisions come before runSVA so that the analysis runs on a plan whose calls are
          // decided for this factor. A false result does not stop the print; it only adds
          // "undecidable calls" to the heading.
          bool Decided = CallVecDecisions(Plan).runForVF(VF, &TLI, &TTI);
          Plan.runSVA(VF);
          printAnalysis(OS, Plan, VF, Decided);
        }
      });
  return PreservedAnalyses::all();
}

} // namespace vpo
} // namespace llvm
