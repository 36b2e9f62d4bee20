//===- VPlanPrinter.cpp - Text form of plans ------------------------------===//

#include "Vectorizer/VPlan/VPlanPrinter.h"

#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/InlineAsm.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;
using namespace llvm::vpo;

// Writes a plan, a block or a single instruction as text to a raw_ostream. Printing a plan first
// numbers its unnamed values, then emits the header, external values, optional live-ins and
// live-outs, the blocks and the loops, in that order. Values go through printAsOperand and
// printName, which share the two slot maps, so a definition and its uses show the same number. The
// module pointer M is shared state as well: printing a plan sets it, while the block and
// instruction forms fill it only when it is still null.
static cl::opt<bool> PlainDump("vplan-plain-dump", cl::init(false), cl::Hidden,
                               cl::desc("Print plain VPlan IR"));
static cl::opt<bool>
    EnableNames("vplan-enable-names", cl::init(false), cl::Hidden,
                cl::desc("Print VP Operands using VPValue's Name member."));
static cl::opt<bool> DumpExternalDefsHIR("vplan-dump-external-defs-hir",
                                         cl::init(true), cl::Hidden,
                                         cl::desc("Print HIR VPExternalDefs."));
static cl::opt<bool>
    DumpLiveInOutOpt("vplan-dump-live-inout", cl::init(false), cl::Hidden,
                  cl::desc("Print live-ins and live-outs of main loop"));
static cl::opt<bool> PrintBlockFrequenciesOpt(
    "vplan-print-block-frequencies", cl::init(false), cl::Hidden,
    cl::desc("Print block frequencies of VPBasicBlocks"));

VPlanPrinter::Options VPlanPrinter::Options::fromCommandLine() {
  // Positional initialisation: the order must follow the fields of Options. Both are bool, so
  // swapping them would still compile and silently exchange the two switches.
  return {PrintBlockFrequenciesOpt, DumpLiveInOutOpt};
}

static const char *getKindName(VPlan::VPlanKind Kind) {
  switch (Kind) {
  case VPlan::ScalarPeelKind:
    return "ScalarPeel";
  case VPlan::ScalarRemainderKind:
    return "ScalarRemainder";
  case VPlan::MaskedKind:
    return "Masked";
  case VPlan::NonMaskedKind:
    return "NonMasked";
  }
  // Reached only for a value that is none of the enumerators above; leaving out a default lets
  // compilers that check enum switches report a kind added later.
  return "?";
}

// Gives an unnamed value the next free number and leaves an already numbered one alone, since
// try_emplace keeps the existing entry. The size is read before the insertion, so numbers start at
// 0 and have no gaps. Blocks count separately, so bb.0 and %0 can both occur. Constants, metadata
// and inline assembly are written by content and take no number.
void VPlanPrinter::number(const VPValue &V) {
  if (!V.getName().empty())
    return;
  if (isa<VPBasicBlock>(V))
    BlockSlots.try_emplace(&V, BlockSlots.size());
  else if (!isa<VPConstant>(V) && !isa<VPMetadataAsValue>(V) &&
           !isa<VPInlineAsm>(V))
    Slots.try_emplace(&V, Slots.size());
}

// Hands out numbers before any text is written. A phi can name a value defined further down;
// numbered on demand, that value would take its number from the use, and the definitions would no
// longer count upwards. Values skipped here, such as live-ins while their dump is off, still get a
// number when printName first meets them. The maps are not cleared, so a second plan printed by
// the same object continues the count.
void VPlanPrinter::numberPlanValues(const VPlan &Plan) {
  for (const auto &Def : Plan.getExternals().externalDefs())
    number(*Def);
  if (Opts.DumpLiveInOut) {
    for (unsigned I = 0, E = Plan.getNumLiveInValues(); I != E; ++I)
      if (VPLiveInValue *LI = Plan.getLiveInValue(I))
        number(*LI);
    for (unsigned I = 0, E = Plan.getNumLiveOutValues(); I != E; ++I)
      if (VPLiveOutValue *LO = Plan.getLiveOutValue(I))
        number(*LO);
  }
  for (const VPBasicBlock &BB : Plan) {
    number(BB);
    for (const VPInstruction &I : BB)
      if (!I.getType()->isVoidTy())
        number(I);
  }
}

void VPlanPrinter::printName(const VPValue &V) {
  if (auto *BB = dyn_cast<VPBasicBlock>(&V)) {
    if (!BB->getName().empty()) {
      OS << BB->getName();
      return;
    }
    number(V);
    OS << "bb." << BlockSlots.lookup(&V);
    return;
  }
  if (!V.getName().empty()) {
    OS << '%' << V.getName();
    return;
  }
  // Numbering on demand covers printing a lone block or instruction, where no numberPlanValues
  // pass has run; without it lookup would return 0 for each unknown value.
  number(V);
  OS << '%' << Slots.lookup(&V);
}

void VPlanPrinter::printAsOperand(const VPValue &V) {
  if (isa<VPBasicBlock>(V)) {
    printName(V);
    return;
  }
  if (auto *C = dyn_cast<VPConstant>(&V)) {
    C->getConstant()->printAsOperand(OS, /*PrintType=*/true, M);
    return;
  }
  if (auto *IA = dyn_cast<VPInlineAsm>(&V)) {
    IA->getInlineAsm()->printAsOperand(OS, /*PrintType=*/true, M);
    return;
  }
  if (auto *MD = dyn_cast<VPMetadataAsValue>(&V)) {
    OS << "metadata ";
    // Written by printMetadata rather than LLVM's printer, which can fall back to a node's address
    // when it has no number; the text would then differ between runs.
    printMetadata(MD->getMetadataAsValue()->getMetadata(), nullptr, 0);
    return;
  }
  V.getType()->print(OS);
  OS << ' ';
  printName(V);
}

// Writes metadata inline by recursion. Callers start with a null Top and depth 0; the first node
// becomes Top and is passed down unchanged. Loop metadata conventionally has itself as first
// operand, which prints as !self instead of recursing. A cycle that does not pass through Top is
// cut by the depth limit: a node at depth 8 appears as !{...}, while strings and values at that
// depth are still written out.
void VPlanPrinter::printMetadata(const Metadata *MD, const MDNode *Top,
                                 unsigned Depth) {
  if (!MD) {
    OS << "null";
    return;
  }
  if (auto *S = dyn_cast<MDString>(MD)) {
    OS << "!\"";
    printEscapedString(S->getString(), OS);
    OS << '"';
    return;
  }
  if (auto *VAM = dyn_cast<ValueAsMetadata>(MD)) {
    VAM->getValue()->printAsOperand(OS, /*PrintType=*/true, M);
    return;
  }
  auto *N = dyn_cast<MDNode>(MD);
  if (!N) {
    OS << "!<metadata>";
    return;
  }
  if (Top && N == Top) {
    OS << "!self";
    return;
  }
  if (Depth >= 8) {
    OS << "!{...}";
    return;
  }
  if (!Top)
    Top = N;
  OS << "!{";
  ListSeparator Sep;
  for (const MDOperand &Op : N->operands()) {
    OS << Sep;
    printMetadata(Op.get(), Top, Depth + 1);
  }
  OS << '}';
}

/// Fast-math flags in LLVM's words.
static void printFastMathFlags(raw_ostream &OS, FastMathFlags FMF) {
  if (FMF.isFast()) {
    OS << " fast";
    return;
  }
  if (FMF.allowReassoc())
    OS << " reassoc";
  if (FMF.noNaNs())
    OS << " nnan";
  if (FMF.noInfs())
    OS << " ninf";
  if (FMF.noSignedZeros())
    OS << " nsz";
  if (FMF.allowReciprocal())
    OS << " arcp";
  if (FMF.allowContract())
    OS << " contract";
  if (FMF.approxFunc())
    OS << " afn";
}

/// What sets a load or store apart from a plain one, after its operands:
/// volatility, atomic ordering with its scope and an alignment above one
/// byte, each only when present.
void VPlanPrinter::printMemoryAttributes(const VPLoadStoreInst &LS) {
  if (LS.isVolatile())
    OS << ", volatile";
  AtomicOrdering Ordering = LS.getOrdering();
  if (Ordering != AtomicOrdering::NotAtomic) {
    OS << ", ";
    unsigned char Scope = LS.getSyncScopeID();
    if (Scope != SyncScope::System) {
      SmallVector<StringRef, 8> Names;
      if (M)
        M->getContext().getSyncScopeNames(Names);
      OS << "syncscope(\"";
      // The names are indexed by scope id. Without a module the list stays empty, so the id itself
      // is written; the cast keeps an unsigned char from being printed as a character.
      if (Scope < Names.size())
        printEscapedString(Names[Scope], OS);
      else
        OS << unsigned(Scope);
      OS << "\") ";
    }
    OS << toIRString(Ordering);
  }
  if (LS.getAlignmentLog2())
    OS << ", align " << LS.getAlignment().value();
}

void VPlanPrinter::print(const VPInstruction &I) {
  if (!M)
    if (VPlan *Plan = I.getPlan())
      M = Plan->getModule();
  if (!I.getType()->isVoidTy()) {
    I.getType()->print(OS);
    OS << ' ';
    printName(I);
    OS << " = ";
  }
  OS << I.getOpcodeName();
  if (auto *Cmp = dyn_cast<VPCmpInst>(&I))
    OS << ' ' << CmpInst::getPredicateName(Cmp->getPredicate());
  switch (I.getOperatorKind()) {
  case VPInstruction::OverflowingBinaryOperatorKind:
    if (I.hasNoUnsignedWrap())
      OS << " nuw";
    if (I.hasNoSignedWrap())
      OS << " nsw";
    break;
  case VPInstruction::PossiblyExactOperatorKind:
    if (I.isExact())
      OS << " exact";
    break;
  case VPInstruction::FPMathOperatorKind:
    printFastMathFlags(OS, I.getFastMathFlags());
    break;
  default:
    break;
  }
  if (auto *GEP = dyn_cast<VPGEPInstruction>(&I)) {
    if (GEP->isInBounds())
      OS << " inbounds";
    OS << ' ';
    GEP->getSourceElementType()->print(OS);
    OS << ',';
  }

  if (auto *Push = dyn_cast<VPPushVF>(&I))
    OS << " VF " << Push->getVF() << " UF " << Push->getUF();

  // Incoming blocks go through printName, so a pair carries a type for its value only, as in [ i32
  // 0, BB0 ].
  if (auto *Phi = dyn_cast<VPPHINode>(&I)) {
    for (unsigned Idx = 0, E = Phi->getNumIncomingValues(); Idx != E; ++Idx) {
      OS << (Idx ? ", [ " : " [ ");
      printAsOperand(*Phi->getIncomingValue(Idx));
      OS << ", ";
      printName(*Phi->getIncomingBlock(Idx));
      OS << " ]";
    }
    if (Phi->getMergeId() != -1)
      OS << " ; merge id " << Phi->getMergeId();
  } else {
    ListSeparator Sep(", ", " ");
    for (const VPValue *Op : I.operands()) {
      OS << Sep;
      printAsOperand(*Op);
    }
  }

  if (auto *LS = dyn_cast<VPLoadStoreInst>(&I))
    printMemoryAttributes(*LS);

  if (auto *Br = dyn_cast<VPBranchInst>(&I)) {
    if (MDNode *W = Br->getBranchWeights()) {
      OS << ", !prof ";
      printMetadata(W, nullptr, 0);
    }
    if (MDNode *L = Br->getLoopMetadata()) {
      OS << ", !llvm.loop ";
      printMetadata(L, nullptr, 0);
    }
  }
}

template <typename RangeT> void VPlanPrinter::printBlockNames(RangeT &&Blocks) {
  bool Any = false;
  for (const VPBasicBlock *BB : Blocks) {
    if (Any)
      OS << ", ";
    Any = true;
    printName(*BB);
  }
  if (!Any)
    OS << "(none)";
}

void VPlanPrinter::print(const VPBasicBlock &BB) {
  if (!M && BB.getParent())
    M = BB.getParent()->getModule();
  printName(BB);
  OS << ": ; preds: ";
  printBlockNames(BB.predecessors());
  if (Opts.PrintBlockFrequencies)
    OS << " ; freq: " << BB.getFrequency();
  OS << '\n';
  for (const VPInstruction &I : BB) {
    OS << "  ";
    print(I);
    OS << '\n';
  }
  OS << "  ; succs: ";
  printBlockNames(BB.successors());
  OS << '\n';
}

void VPlanPrinter::printLoop(const VPLoop &L) {
  // Depth 1 indents the loop line by 2 and its trip-count line by 4; each nesting level adds 2.
  OS.indent(2 * L.getLoopDepth()) << "Loop at depth " << L.getLoopDepth()
                                  << ": header ";
  printName(*L.getHeader());
  OS << ", latch ";
  if (VPBasicBlock *Latch = L.getLoopLatch())
    printName(*Latch);
  else
    OS << "(none)";
  OS << ", blocks ";
  printBlockNames(L.blocks());
  OS << '\n';
  TripCountInfo TC = L.getTripCountInfo();
  OS.indent(2 * L.getLoopDepth() + 2)
      << "trip count: min " << TC.MinTripCount << ", max " << TC.MaxTripCount
      << ", count " << TC.TripCount
      << (TC.IsEstimated ? ", estimated" : ", exact")
      << (TC.UsedDefault ? ", default" : "") << '\n';
}

void VPlanPrinter::print(const VPlan &Plan) {
  // Overwrites M even when it is set, so a printer used for an earlier plan does not keep that
  // plan's module.
  M = Plan.getModule();
  numberPlanValues(Plan);
  OS << "VPlan '" << Plan.getName() << "' (" << getKindName(Plan.getVPlanKind())
     << ")\n";

  const VPExternalValues &Ext = Plan.getExternals();
  if (!Ext.externalDefs().empty()) {
    OS << "External defs:\n";
    for (const auto &Def : Ext.externalDefs()) {
      OS << "  ";
      printAsOperand(*Def);
      OS << '\n';
    }
  }
  if (Ext.getNumExternalUses()) {
    OS << "External uses:\n";
    for (const auto &Use : Ext.externalUses()) {
      OS << "  [" << Use->getMergeId() << "] ";
      Use->getType()->print(OS);
      OS << " external-use";
      ListSeparator Sep(", ", " ");
      for (const VPValue *Op : Use->operands()) {
        OS << Sep;
        printAsOperand(*Op);
      }
      OS << '\n';
    }
  }
  if (Opts.DumpLiveInOut) {
    OS << "Live-ins:\n";
    for (unsigned I = 0, E = Plan.getNumLiveInValues(); I != E; ++I) {
      OS << "  [" << I << "] ";
      // A missing entry is printed as null so that the index in brackets still matches the
      // position in the plan's list.
      if (VPLiveInValue *LI = Plan.getLiveInValue(I))
        printAsOperand(*LI);
      else
        OS << "null";
      OS << '\n';
    }
    OS << "Live-outs:\n";
    for (unsigned I = 0, E = Plan.getNumLiveOutValues(); I != E; ++I) {
      OS << "  [" << I << "] ";
      if (VPLiveOutValue *LO = Plan.getLiveOutValue(I)) {
        printAsOperand(*LO);
        OS << " = live-out ";
        printAsOperand(*LO->getValue());
      } else {
        OS << "null";
      }
      OS << '\n';
    }
  }

  for (const VPBasicBlock &BB : Plan)
    print(BB);

  const VPLoopInfo *LI = Plan.getLoopInfoForPrinting();
  if (LI && !LI->empty()) {
    OS << "Loops:\n";
    for (const VPLoop *L : LI->getLoopsInPreorder())
      printLoop(*L);
  }
}
