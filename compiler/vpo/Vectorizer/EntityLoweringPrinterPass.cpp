//===- EntityLoweringPrinterPass.cpp - Lowered loop entities --------------===//

#include "Vectorizer/EntityLoweringPrinterPass.h"

#include "Analysis/WRegionInfo.h"
#include "Vectorizer/Legality.h"
#include "Vectorizer/SimdLoopPrinting.h"
#include "Vectorizer/VPLiveInOutCreator.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanHCFGBuilder.h"
#include "Vectorizer/VPlanLCSSA.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanPrinter.h"
#include "Vectorizer/VPlanVerifier.h"
#include "WRegionInfo/WRegionKinds.h"
#include "WRegionInfo/WRegionUtils.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {
namespace vpo {

namespace {

// Zero stands for no binary opcode and is printed as "none" instead of being looked up, so an
// induction or reduction without one still gets a complete line.
const char *getBinOpcodeName(unsigned Opcode) {
  return Opcode ? VPInstruction::getOpcodeName(Opcode) : "none";
}

/// The element type a dope-vector helper carries, or null.
Type *getF90DVElementType(const VPInstruction &I) {
  // The four helper classes are tried one by one. VPReductionFinalF90DV also carries an element
  // type but is left out, because the caller prints it in a branch of its own, together with its
  // opcode.
  if (auto *Init = dyn_cast<VPF90DVPrivateInit>(&I))
    return Init->getElementType();
  if (auto *Init = dyn_cast<VPF90DVReductionInit>(&I))
    return Init->getElementType();
  if (auto *Final = dyn_cast<VPF90DVPrivateFinal>(&I))
    return Final->getElementType();
  if (auto *Final = dyn_cast<VPF90DVPrivateFinalMasked>(&I))
    return Final->getElementType();
  // Null doubles as "not one of these helpers": the caller uses the result directly as a branch
  // condition, so other instructions fall through to its next test.
  return nullptr;
}

/// One line per instruction of lowering, with the fields the plan printer
/// does not show.
void printEntityInstructionFields(raw_ostream &OS, const VPlanVector &Plan) {
  // The heading is written even when no instruction of the plan matches a branch below.
  OS << "Entity instruction fields:\n";
  for (const VPBasicBlock &BB : Plan)
    for (const VPInstruction &I : BB) {
      // The start of a line is written only when a branch calls this, so an instruction that
      // matches no branch leaves no trace in the output. The stream is returned so that the fields
      // can be chained on.
      auto Head = [&]() -> raw_ostream & {
        return OS << "  " << I.getOpcodeName() << " %" << I.getName() << ':';
      };
      // The first matching branch wins, so an instruction gets at most one line. A class placed
      // ahead of one derived from it would hide the derived branch.
      if (auto *Init = dyn_cast<VPInductionInit>(&I))
        Head() << " opcode " << getBinOpcodeName(Init->getBinOpcode())
               << (Init->isMainLoopIV() ? " main" : "") << '\n';
      else if (auto *Step = dyn_cast<VPInductionInitStep>(&I))
        Head() << " opcode " << getBinOpcodeName(Step->getBinOpcode())
               << (Step->isMainLoopIV() ? " main" : "") << '\n';
      else if (auto *Final = dyn_cast<VPInductionFinal>(&I))
        Head() << " opcode " << getBinOpcodeName(Final->getBinOpcode())
               << (Final->isFromExitValue() ? " from-exit-value" : "")
               << (Final->isLastValPreIncrement() ? " pre-increment" : "")
               << (Final->isMainLoopIV() ? " main" : "") << '\n';
      else if (auto *RInit = dyn_cast<VPReductionInit>(&I))
        Head() << (RInit->usesStartValue() ? " use-start" : "")
               << (RInit->isForInscan() ? " inscan" : "") << (RInit->isComplex() ? " complex" : "")
               << '\n';
      else if (auto *RFinal = dyn_cast<VPReductionFinal>(&I))
        Head() << " opcode " << getBinOpcodeName(RFinal->getBinOpcode())
               << (RFinal->isSigned() ? " signed" : "") << '\n';
      else if (auto *Arr = dyn_cast<VPReductionFinalArray>(&I))
        Head() << " opcode " << getBinOpcodeName(Arr->getBinOpcode()) << '\n';
      else if (auto *ArrInit = dyn_cast<VPReductionInitArray>(&I);
               ArrInit && ArrInit->isUserDefined()) {
        // Only a user-defined array initialisation gets here; any other fails the condition and
        // goes on to the later tests. Constructor and initialiser are both optional, and with
        // neither the line ends after the colon.
        Head();
        if (Function *Ctor = ArrInit->getCtor())
          OS << " constructor @" << Ctor->getName();
        if (Function *Init = ArrInit->getInitializer())
          OS << " initializer @" << Init->getName();
        OS << '\n';
      } else if (auto *UDR = dyn_cast<VPReductionFinalUDR>(&I)) {
        // The combiner must be present, as its name is read without a test; the destructor may be
        // null.
        Head() << " combiner @" << UDR->getCombiner()->getName();
        if (Function *Dtor = UDR->getDestructor())
          OS << " destructor @" << Dtor->getName();
        OS << '\n';
      } else if (auto *DVFinal = dyn_cast<VPReductionFinalF90DV>(&I)) {
        Head() << " element ";
        // Type::print writes to the stream and returns nothing, which is why the line is put
        // together in separate statements.
        DVFinal->getElementType()->print(OS);
        OS << " opcode " << getBinOpcodeName(DVFinal->getBinOpcode()) << '\n';
      } else if (Type *E = getF90DVElementType(I)) {
        Head() << " element ";
        E->print(OS);
        OS << '\n';
      } else if (auto *Alloc = dyn_cast<VPAllocatePrivate>(&I)) {
        Head() << " type ";
        Alloc->getAllocatedType()->print(OS);
        // The alignment is in bytes. The entity kind is shown as its enumerator's number, so
        // renumbering that enumeration changes this output.
        OS << " align " << Alloc->getAlignment().value() << " entity "
           << unsigned(Alloc->getEntityKind()) << '\n';
      }
    }
}

void printOriginalIncomingValues(raw_ostream &OS, const VPlan &Plan) {
  const VPExternalValues &Ext = Plan.getExternals();
  // A plan without such values prints nothing, not even the heading.
  if (!Ext.getNumOriginalIncomingValues())
    return;
  OS << "Original incoming values:\n";
  VPlanPrinter P(OS);
  for (unsigned Id = 0, N = Ext.getNumOriginalIncomingValues(); Id != N; ++Id) {
    OS << "  [" << Id << "] ";
    // An empty slot is printed as null so that positions stay equal to the ids: with three slots
    // and the middle one empty, the lines are [0], [1] null and [2].
    if (VPValue *V = Ext.getOriginalIncomingValue(Id))
      P.printAsOperand(*V);
    else
      OS << "null";
    OS << '\n';
  }
}

} // namespace

PreservedAnalyses EntityLoweringPrinterPass::run(Function &F, FunctionAnalysisManager &FAM) {
  if (F.isDeclaration())
    return PreservedAnalyses::all();
  OS << "Lowered entities of function '" << F.getName() << "':\n";
  // The first callback leaves the region as it is, the second reports a rejected loop, and the
  // third builds and prints the plan. A return inside the third gives up on that loop only, not on
  // the pass.
  forEachSimdLoop(
      F, FAM, [](WRNVecLoopNode &) {},
      [&](Loop &L, const VPlanBailoutRemark &) {
        OS << "SIMD loop at '" << L.getHeader()->getName() << "' not vectorizable\n";
      },
      [&](const SimdLoopAnalyses &A, WRNVecLoopNode &Region, Loop &L, LegalityLLVM &Legal) {
        // Each loop gets its own plan. The externals and the unlinked instructions are declared
        // first because the plan is constructed on them, and so they are destroyed after it.
        VPExternalValues Externals(F.getParent());
        VPUnlinkedInstructions Unlinked;
        VPlanNonMasked Plan(Externals, Unlinked);
        // The loop info is consulted only once the build has succeeded, and the test for emptiness
        // guards the dereference of begin() below.
        if (!buildInitialPlanOf(A, Region, L, Legal, Plan) || Plan.getVPLoopInfo()->empty()) {
          OS << "SIMD loop at '" << L.getHeader()->getName() << "' not built\n";
          return;
        }
        VPLoopEntityList *List = Plan.getOrCreateLoopEntities(*Plan.getVPLoopInfo()->begin());
        // Any import error gives this same text, whichever error it was, and stops before an
        // instruction is inserted.
        if (List->getImportingError() != VPLoopEntityList::None) {
          OS << "SIMD loop at '" << L.getHeader()->getName()
             << "' refused: remark 15436 level 3\n";
          return;
        }
        List->analyzeImplicitLastPrivates();
        VPBuilder VPB;
        const VPLoopEntity *Unsupported = nullptr;
        // Unsupported starts as null and is read only in the UnsupportedEntity case, so the
        // lowering must set it whenever it returns that result. Only Lowered goes on to the steps
        // below.
        switch (List->insertVPInstructions(VPB, &Unsupported)) {
        case VPLoopEntityList::LoweringResult::Lowered:
          break;
        case VPLoopEntityList::LoweringResult::NoUniqueExit:
          OS << "SIMD loop at '" << L.getHeader()->getName()
             << "' entities not lowered: no unique exit block\n";
          return;
        case VPLoopEntityList::LoweringResult::UnsupportedEntity:
          OS << "SIMD loop at '" << L.getHeader()->getName()
             << "' entities not lowered: entity kind " << unsigned(Unsupported->getID())
             << " not supported\n";
          return;
        }
        VPLiveInOutCreator(Plan).createInOutValues(&L);
        // As before predication: inner loops closed, the outermost left open.
        SmallVector<const VPLoop *, 2> NotClosed;
        // A failure here is not fatal: the loops that could not be closed are listed, and the plan
        // is still verified and printed.
        if (!formLCSSA(Plan, /*SkipOutermost=*/true, &NotClosed))
          for (const VPLoop *NL : NotClosed)
            OS << "Loop at " << NL->getHeader()->getName()
               << " not closed: no unique exit block with one predecessor\n";
        // Verification comes before printing, and is given the source loop as well because loop
        // counts are to be compared.
        VPlanVerifierLLVM::verify(&Plan, &L, VPlanVerifier::CompareLoopCounts);
        VPlanPrinter(OS).print(Plan);
        printEntityInstructionFields(OS, Plan);
        printOriginalIncomingValues(OS, Plan);
      });
  // Everything is reported as preserved, so the work done in the callbacks has to stay within the
  // plan and leave the function's IR unchanged.
  return PreservedAnalyses::all();
}

} // namespace vpo
} // namespace llvm
