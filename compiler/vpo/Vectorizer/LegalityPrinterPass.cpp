//===- LegalityPrinterPass.cpp - Legality answers of SIMD loops -----------===//

#include "Vectorizer/LegalityPrinterPass.h"

#include "Analysis/WRegionInfo.h"
#include "OptReportDiag.h"
#include "Vectorizer/Legality.h"
#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRegionUtils.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {
namespace vpo {

namespace {

/// A named value or any non-instruction as an operand; an unnamed
/// instruction as its text.
void printValue(raw_ostream &OS, const Value *V) {
  // Null prints as a word, so a line keeps its layout when a field is not set.
  if (!V) {
    OS << "null";
    return;
  }
  // Printing an unnamed instruction as an operand would give only a slot number such as `%7`,
  // which shifts when code above it changes. Its full text is used instead, with the indentation
  // that `print` puts in front trimmed off.
  if (isa<Instruction>(V) && !V->hasName()) {
    std::string Text;
    raw_string_ostream TS(Text);
    V->print(TS);
    OS << StringRef(Text).ltrim();
    return;
  }
  // The `false` leaves the type out: `%x`, not `i32 %x`.
  V->printAsOperand(OS, false);
}

void printType(raw_ostream &OS, const Type *T) {
  if (T)
    T->print(OS);
  else
    OS << "none";
}

// Any number other than 0 and 1 reads as "conditional", so a new kind needs its own case here or
// it prints under that name.
StringRef privateKindName(unsigned Kind) {
  switch (Kind) {
  case 0: return "private";
  case 1: return "last";
  default: return "conditional";
  }
}

// Writes nothing for an empty list and otherwise starts with its own space, so callers add no
// separator. Private lines and alias lines both end with it.
void printUpdates(raw_ostream &OS, const DescrValue<Value> &D) {
  if (D.getUpdates().empty())
    return;
  OS << " updates";
  for (const Instruction *I : D.getUpdates()) {
    OS << ' ';
    printValue(OS, I);
  }
}

} // namespace

void printLegalityLists(raw_ostream &OS, const LegalityLLVM &Legal) {
  for (const auto &[P, D] : Legal.getExplicitReductions()) {
    OS << "  explicit reduction ";
    printValue(OS, P);
    OS << " kind " << static_cast<unsigned>(D.Kind) << " (" << getRecurKindName(D.Kind)
       << ") var ";
    printValue(OS, D.Var);
    OS << " start ";
    printValue(OS, D.Start);
    OS << " exit ";
    printValue(OS, D.Exit);
    // `Scan` is optional: a reduction without it gets neither word, and it is dereferenced only
    // after this test.
    if (D.Scan)
      OS << (*D.Scan == InscanReductionKind::Inclusive ? " inclusive" : " exclusive");
    OS << '\n';
  }
  for (const auto &[V, D] : Legal.getInMemoryReductions()) {
    OS << "  in-memory reduction ";
    printValue(OS, V);
    OS << " kind " << static_cast<unsigned>(D.Kind) << " (" << getRecurKindName(D.Kind)
       << ") type ";
    printType(OS, D.ElementType);
    if (D.IsComplex)
      OS << " complex";
    if (D.Scan)
      OS << (*D.Scan == InscanReductionKind::Inclusive ? " inclusive" : " exclusive");
    OS << " update ";
    printValue(OS, D.UpdateInst);
    OS << '\n';
  }
  // Unlike the reductions above, these print the kind as a number alone, with no name.
  for (const auto &D : Legal.getUserDefinedReductions()) {
    OS << "  user-defined reduction ";
    printValue(OS, D->getRef());
    OS << " kind " << static_cast<unsigned>(D->getRecurKind()) << " type ";
    printType(OS, D->getElementType());
    if (D->getScanKind())
      OS << (*D->getScanKind() == InscanReductionKind::Inclusive ? " inclusive" : " exclusive");
    OS << '\n';
  }
  for (const auto &[P, RD] : Legal.getAutoReductions()) {
    // These entries carry a recurrence kind that has to be converted first. When the conversion
    // yields nothing, the entry is still printed, as `RecurKind::None`.
    std::optional<RecurKind> K = convertRecurKind(RD.getRecurrenceKind(), RD.getFastMathFlags());
    RecurKind Kind = K.value_or(RecurKind::None);
    OS << "  auto reduction ";
    printValue(OS, P);
    OS << " kind " << static_cast<unsigned>(Kind) << " (" << getRecurKindName(Kind) << ") exit ";
    printValue(OS, RD.getLoopExitInstr());
    OS << '\n';
  }
  for (const auto &[P, D] : Legal.getInductionPhis()) {
    OS << "  induction ";
    printValue(OS, P);
    OS << " kind " << static_cast<unsigned>(D.getKind()) << " start ";
    printValue(OS, D.getStartValue());
    OS << '\n';
  }
  // This line and the widest type are written for every accepted loop: a missing PHI shows as
  // "null" and a missing type as "none".
  OS << "  main induction ";
  printValue(OS, Legal.getMainInductionPhi());
  OS << "\n  widest induction type ";
  printType(OS, Legal.getWidestInductionType());
  OS << '\n';
  for (const auto &[V, D] : Legal.getLinears()) {
    OS << "  linear ";
    printValue(OS, V);
    OS << " type ";
    printType(OS, D.ElementType);
    if (D.PointeeType) {
      OS << " pointee ";
      printType(OS, D.PointeeType);
    }
    OS << " step ";
    printValue(OS, D.Step);
    if (D.IsIV)
      OS << " iv";
    OS << '\n';
  }
  for (const auto &[V, D] : Legal.getPrivates()) {
    OS << "  private ";
    printValue(OS, V);
    OS << " kind " << privateKindName(D->getPrivKind()) << " type ";
    printType(OS, D->getPrivType());
    if (D->isNonPOD())
      OS << " non-pod";
    if (D->isF90())
      OS << " f90";
    printUpdates(OS, *D);
    OS << '\n';
    // Aliases follow their private on lines of their own, indented by four spaces instead of two,
    // each with its own updates.
    for (const auto &A : D->getAliases()) {
      OS << "    alias ";
      printValue(OS, A->getRef());
      printUpdates(OS, *A);
      OS << '\n';
    }
  }
  // The set has no order of its own: the loop's instruction order.
  OS << "  allowed live-outs";
  // Membership is tested per instruction, so an entry defined outside the loop's blocks would not
  // appear. With no match the line is just its label.
  for (BasicBlock *BB : Legal.getLoop()->blocks())
    for (Instruction &I : *BB)
      if (Legal.getAllowedLiveOuts().contains(&I)) {
        OS << ' ';
        printValue(OS, &I);
      }
  OS << '\n';
}

// Builds the region graph, then walks the loops and gives each one a fresh legality check. A
// declaration has no body to analyse, so it returns before any analysis is requested.
PreservedAnalyses LegalityPrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  WRegionInfo &WRI = FAM.getResult<WRegionInfoAnalysis>(F);
  WRI.buildWRGraph(WRegionCollection::LLVMIR);
  LoopInfo &LI = FAM.getResult<LoopAnalysis>(F);
  DominatorTree &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  ScalarEvolution &SE = FAM.getResult<ScalarEvolutionAnalysis>(F);

  SmallVector<WRNVecLoopNode *, 4> Regions;
  // Without a graph `Regions` stays empty, and every loop below is checked with a null region and
  // labelled "Loop".
  if (WRI.getWRGraph())
    WRegionUtils::collectVecLoopRegions(*WRI.getWRGraph(), Regions);

  OS << "Legality of function '" << F.getName() << "':\n";
  // Regions whose loop is null are reported here because the loop walk below can never match them.
  for (WRNVecLoopNode *R : Regions)
    if (!R->getTheLoop<Loop>()) {
      OS << "SIMD region at '" << R->getEntryBBlock()->getName() << "' has no loop\n";
    }
  // Preorder puts an outer loop ahead of the loops nested in it.
  for (Loop *L : LI.getLoopsInPreorder()) {
    WRNVecLoopNode *Region = nullptr;
    // The search does not stop at a match, so if two regions name the same loop, the later one in
    // `Regions` is used.
    for (WRNVecLoopNode *R : Regions)
      if (R->getTheLoop<Loop>() == L)
        Region = R;
    OS << (Region ? "SIMD loop" : "Loop") << " at '" << L->getHeader()->getName() << "': ";
    // Both objects are made anew per loop, so predicates or lists gathered for one loop do not
    // reach the next.
    PredicatedScalarEvolution PSE(SE, *L);
    LegalityLLVM Legal(L, PSE, &F, &F.getContext());
    // The lists and the remark are both read from `Legal` after this call, so it has to come
    // first.
    if (Legal.canVectorize(DT, Region)) {
      OS << "legal\n";
      printLegalityLists(OS, Legal);
      continue;
    }
    // The reference points into `Legal`, which lives until the end of this iteration.
    const VPlanBailoutRemark &B = Legal.getBailoutRemark();
    OS << "remark " << B.BailoutRemark.getRemarkID() << " level "
       << static_cast<unsigned>(B.BailoutLevel) << ": " << formatRemarkMessage(B.BailoutRemark)
       << '\n';
  }
  return PreservedAnalyses::all();
}

} // namespace vpo
} // namespace llvm
