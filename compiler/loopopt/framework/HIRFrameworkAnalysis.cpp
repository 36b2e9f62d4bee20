//===- HIRFrameworkAnalysis.cpp - The framework as a function analysis ----===//

#include "framework/HIRFrameworkAnalysis.h"

#include "HLNodeUtils.h"
#include "dd/HIRDDAnalysis.h"
#include "framework/HIRCreation.h"
#include "framework/HIRPrinter.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/HIRSCCFormation.h"
#include "framework/HIRVerifier.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::loopopt;

// Connects the HIR framework to LLVM's function pass manager. The analysis gathers the IR analyses
// and the two earlier HIR phases, builds one framework from them, and hands it out through an
// owning result that the printer and verifier passes request. The result depends on those six
// analyses, so invalidation asks about each of them as well as about the framework itself. Data
// dependence travels the other way: the framework reaches it through a look-up table that returns
// a cached result or nothing.
AnalysisKey HIRFrameworkAnalysis::Key;

bool HIRFrameworkAnalysis::Result::invalidate(Function &F, const PreservedAnalyses &PA,
                                              FunctionAnalysisManager::Invalidator &Inv) {
  // Being marked preserved is not enough: the second test still drops the framework when one of
  // its inputs goes. Asking through `Inv` also lets those inputs apply their own invalidation
  // rules.
  auto PAC = PA.getChecker<HIRFrameworkAnalysis>();
  if (!PAC.preserved() && !PAC.preservedSet<AllAnalysesOn<Function>>())
    return true;
  return Inv.invalidate<DominatorTreeAnalysis>(F, PA) ||
         Inv.invalidate<PostDominatorTreeAnalysis>(F, PA) ||
         Inv.invalidate<LoopAnalysis>(F, PA) || Inv.invalidate<AAManager>(F, PA) ||
         Inv.invalidate<HIRRegionIdentificationAnalysis>(F, PA) ||
         Inv.invalidate<HIRSCCFormationAnalysis>(F, PA);
}

HIRFrameworkAnalysis::Result HIRFrameworkAnalysis::run(Function &F,
                                                       FunctionAnalysisManager &FAM) {
  auto &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  auto &PDT = FAM.getResult<PostDominatorTreeAnalysis>(F);
  auto &LI = FAM.getResult<LoopAnalysis>(F);
  auto &AA = FAM.getResult<AAManager>(F);
  auto &RI = FAM.getResult<HIRRegionIdentificationAnalysis>(F);
  auto &SCCF = FAM.getResult<HIRSCCFormationAnalysis>(F);
  // The look-ups find only results already computed: invalidation never
  // computes an analysis. The analyses not built in this library find
  // nothing.
  std::array<HIRFrameworkAnalysisProvider::LookupFn, HIRFrameworkAnalysisProvider::NumAnalyses>
      Lookups;
  // The provider moves into the framework, so this closure lives on after `run` returns. It refers
  // to the function and the manager themselves, and both must outlive the result. The look-up
  // gives null until a pass has computed data dependence for `F`.
  Lookups[HIRAnalysisBase::HIRDDAnalysisVal] = [&FAM, &F]() -> HIRAnalysisBase * {
    return FAM.getCachedResult<HIRDDAnalysisPass>(F);
  };
  HIRFrameworkAnalysisProvider Provider(std::move(Lookups));
  return Result(std::make_unique<HIRFramework>(F, DT, PDT, LI, AA, RI, SCCF, std::move(Provider)));
}

PreservedAnalyses HIRFrameworkPrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  HIRFramework &HIR = FAM.getResult<HIRFrameworkAnalysis>(F).get();
  OS << "Function: " << F.getName() << "\n";
  if (HIRPrinter::printsFrameworkDetails())
    OS << "; max symbase " << HIR.getMaxSymbase() << "\n";
  HIRPrinter Printer(HIR.getHIRCreation(), HIR.getHIRLoopFormation(),
                     HIR.getHIRScalarSymbaseAssignment());
  for (HLRegion *Reg : HIR.getRegions())
    Printer.printRegion(OS, Reg);
  return PreservedAnalyses::all();
}

PreservedAnalyses HIRFrameworkVerifierPass::run(Function &F, FunctionAnalysisManager &FAM) {
  HIRFramework &HIR = FAM.getResult<HIRFrameworkAnalysis>(F).get();
  std::string Errors;
  raw_string_ostream ES(Errors);
  // A failed check leaves its text in `Errors`, and each line becomes a separate error diagnostic.
  // Trimming the end first keeps a final newline from producing an empty one.
  if (!HIRVerifier::verifyAll(HIR, ES))
    for (StringRef Line : split(StringRef(Errors).rtrim(), '\n'))
      F.getContext().diagnose(DiagnosticInfoGeneric(Twine(Line), DS_Error));
  return PreservedAnalyses::all();
}
