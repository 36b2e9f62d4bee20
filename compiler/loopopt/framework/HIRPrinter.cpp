//===- HIRPrinter.cpp - Textual form of HIR --------------------------------===//

#include "framework/HIRPrinter.h"

#include "BlobDDRef.h"
#include "BlobUtils.h"
#include "CanonExpr.h"
#include "HLNodeUtils.h"
#include "RegDDRef.h"
#include "framework/HIRCreation.h"
#include "framework/HIRLoopFormation.h"
#include "framework/HIRScalarSymbaseAssignment.h"
#include "framework/IRRegion.h"

#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/ModuleSlotTracker.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FormattedStream.h"

using namespace llvm;
using namespace llvm::loopopt;

// Read only by the node printer below. printRef takes its own Details argument, so this flag has
// no effect on references printed through it.
static cl::opt<bool> PrintDetails("hir-details", cl::init(false), cl::Hidden,
                                  cl::desc("Show HIR with dd_ref details"));
static cl::opt<bool> PrintFrameworkDetails("hir-framework-details", cl::init(false), cl::Hidden,
                                           cl::desc("Show framework detail in print"));
static cl::opt<bool> PrintModifiedOnly("hir-print-modified", cl::init(false), cl::Hidden,
                                       cl::desc("Show modified HIR Regions only"));
// An empty list selects every region. The values are compared with the region's index, the same
// number that the "region" line prints.
static cl::list<unsigned> PrintOnly("hir-print-only", cl::CommaSeparated, cl::Hidden,
                                    cl::desc("Show specified HIR Regions only"));

namespace {
/// Names values the way the IR printer does, numbering unnamed ones.
struct ValuePrinter {
  // incorporateFunction gives the function's unnamed values their slot numbers. Without it the
  // tracker would know only module-level slots, and locals would not get the numbers they have in
  // an IR dump.
  explicit ValuePrinter(const Function &F) : MST(F.getParent()) { MST.incorporateFunction(F); }
  void printInst(raw_ostream &OS, const Instruction &I) {
    std::string S;
    raw_string_ostream SS(S);
    I.print(SS, MST);
    // Instruction::print indents its text as if inside a block. The caller has already indented
    // the line, so the leading blanks are dropped.
    OS << StringRef(S).ltrim();
  }
  void printOperand(raw_ostream &OS, const Value &V) { V.printAsOperand(OS, false, MST); }
  ModuleSlotTracker MST;
};

void printBlockName(raw_ostream &OS, const BasicBlock *BB, ValuePrinter &VP) {
  VP.printOperand(OS, *BB);
}

// Prints a blob in one of three forms: an unknown as the operand name of its IR value, a constant
// as a bare number, and anything else as the text of its SCEV inside parentheses. With a null VP
// the name is found without a shared slot tracker.
void printBlob(raw_ostream &OS, const CanonExpr &CE, unsigned Index, ValuePrinter *VP) {
  const SCEV *B = CE.getBlobUtils().getBlob(Index);
  if (auto *U = dyn_cast<SCEVUnknown>(B)) {
    if (VP)
      VP->printOperand(OS, *U->getValue());
    else
      U->getValue()->printAsOperand(OS, false);
    return;
  }
  if (auto *C = dyn_cast<SCEVConstant>(B)) {
    OS << C->getAPInt();
    return;
  }
  std::string Text;
  raw_string_ostream TS(Text);
  TS << *B;
  // Sums, products and casts already print with their own parentheses, so only other forms are
  // wrapped. A recurrence such as {0,+,1}<%loop> starts with a brace and becomes ({0,+,1}<%loop>),
  // which keeps it one factor after a "C*" prefix.
  if (StringRef(Text).starts_with("("))
    OS << Text;
  else
    OS << "(" << Text << ")";
}

// Builds the expression from the inside out: induction variable terms, blob terms and the constant
// go into Num, then the division and finally the cast are wrapped around it. For example, 2*i1 +
// %n - 3 divided by 4 as signed and extended from i32 to i64 prints as sext.i32.i64((2*i1 + %n -
// 3) /s 4).
void printCE(raw_ostream &OS, const CanonExpr &CE, ValuePrinter *VP) {
  std::string Num;
  raw_string_ostream NS(Num);
  bool First = true;
  unsigned NumTerms = 0;
  // A term with coefficient C: "C*" before its factors, a minus sign
  // joining a later negative term.
  auto Term = [&](int64_t Coeff) {
    ++NumTerms;
    if (!First)
      NS << (Coeff < 0 ? " - " : " + ");
    else if (Coeff < 0)
      NS << "-";
    First = false;
    // The magnitude is computed in unsigned arithmetic because negating the smallest int64 would
    // overflow. It comes out as 9223372036854775808. A magnitude of 1 is left out, so a
    // coefficient of -1 on the first term gives "-i1".
    uint64_t Mag = Coeff < 0 ? 0 - uint64_t(Coeff) : uint64_t(Coeff);
    if (Mag != 1)
      NS << Mag << "*";
  };
  // A blob coefficient goes between the number and the variable, as in 2*%n*i1. Levels with a zero
  // coefficient are skipped, and because the level is taken from the iterator, skipping them does
  // not renumber later ones.
  for (auto It = CE.iv_begin(), E = CE.iv_end(); It != E; ++It) {
    if (!It->Coeff)
      continue;
    Term(It->Coeff);
    if (It->BlobIndex) {
      printBlob(NS, CE, It->BlobIndex, VP);
      NS << "*";
    }
    NS << "i" << CE.getLevel(It);
  }
  for (auto It = CE.blob_begin(), E = CE.blob_end(); It != E; ++It) {
    Term(It->Coeff);
    printBlob(NS, CE, It->BlobIndex, VP);
  }
  // A zero constant is printed only when no term came before it, so an expression without terms
  // shows "0" instead of an empty string.
  if (int64_t C = CE.getConstant(); C || First) {
    if (First) {
      NS << C;
      ++NumTerms;
    } else {
      ++NumTerms;
      NS << (C < 0 ? " - " : " + ") << (C < 0 ? 0 - uint64_t(C) : uint64_t(C));
    }
  }
  std::string Body = Num;
  // The division applies to the whole sum, so a body of several terms needs parentheses: i1 + 4
  // over 2 becomes (i1 + 4) /u 2, while a lone 3*i1 stays as it is. This is why every term, the
  // constant included, is counted in NumTerms.
  if (CE.getDenominator() != 1) {
    std::string Div = NumTerms > 1 ? "(" + Body + ")" : Body;
    Div += CE.isSignedDiv() ? " /s " : " /u ";
    Div += std::to_string(CE.getDenominator());
    Body = Div;
  }
  if (CE.getSrcType() != CE.getDestType()) {
    // Scalar widths are compared, so a vector type is judged by its element. A narrower
    // destination is a truncation whatever the sign flag says.
    unsigned SrcBits = CE.getSrcType()->getScalarSizeInBits();
    unsigned DstBits = CE.getDestType()->getScalarSizeInBits();
    OS << (DstBits < SrcBits ? "trunc" : CE.isSExtFlag() ? "sext" : "zext") << ".";
    CE.getSrcType()->print(OS);
    OS << ".";
    CE.getDestType()->print(OS);
    OS << "(" << Body << ")";
    return;
  }
  OS << Body;
}

// A terminal reference prints as its single expression. Any other prints as its base followed by
// one bracket per dimension, with "&(" and ")" around an address that is not accessed, as in
// &(%a[0][i1].2). A null reference is accepted and prints "null".
void printDDRef(raw_ostream &OS, const RegDDRef *Ref, ValuePrinter *VP, bool Details) {
  if (!Ref) {
    OS << "null";
    return;
  }
  if (Ref->isTerminalRef()) {
    printCE(OS, *Ref->getSingleCanonExpr(), VP);
  } else {
    if (Ref->isAddressOf())
      OS << "&(";
    printCE(OS, *Ref->getBaseCE(), VP);
    // Dimensions are numbered from 1, and the highest is the outermost, so counting down gives
    // source order. Structure fields belong to the dimension they follow and must be printed right
    // after its bracket.
    for (unsigned D = Ref->getNumDimensions(); D >= 1; --D) {
      OS << "[";
      printCE(OS, *Ref->getDimensionIndex(D), VP);
      if (RegDDRef::printsDimensionDetails()) {
        OS << " : lower ";
        printCE(OS, *Ref->getDimensionLower(D), VP);
        OS << ", stride ";
        printCE(OS, *Ref->getDimensionStride(D), VP);
      }
      OS << "]";
      for (unsigned Offset : Ref->getTrailingStructOffsets(D))
        OS << "." << Offset;
    }
    if (Ref->isAddressOf())
      OS << ")";
  }
  if (!Details)
    return;
  // Integer constants would clutter the output with details, so they are left out unless the
  // node-level setting asks for them.
  const bool IsConstant = Ref->isTerminalRef() && Ref->getSingleCanonExpr()->isIntConstant();
  if (IsConstant && !HLNode::printsConstantDetails())
    return;
  OS << " {sb:" << Ref->getSymbase() << " def:";
  // A non-linear terminal reference shows the word in place of a level number. References with
  // dimensions show their defined-at level in every case.
  if (Ref->isTerminalRef() && Ref->getSingleCanonExpr()->isNonLinear())
    OS << "nonlinear";
  else
    OS << Ref->getDefinedAtLevel();
  OS << "}";
}

// Operand maps a predicate and a side (true for the left) to its reference. It is a callback
// because an if and a loop's zero-trip test fetch their operands through different calls.
void printPredicates(raw_ostream &OS, ArrayRef<HLPredicate> Preds,
                     function_ref<RegDDRef *(const HLPredicate *, bool)> Operand, ValuePrinter &VP) {
  // The loop variable must stay a reference: its address tells the first predicate from the rest
  // and is what Operand receives. A copy would break both.
  for (const HLPredicate &P : Preds) {
    if (&P != Preds.begin())
      OS << " && ";
    printDDRef(OS, Operand(&P, true), &VP, PrintDetails);
    OS << " " << CmpInst::getPredicateName(P.Kind) << " ";
    printDDRef(OS, Operand(&P, false), &VP, PrintDetails);
  }
}

/// Whether the parser has given `N` its references.
bool hasRefs(const HLDDNode *N) {
  // A single null slot makes the node count as unparsed, and so does having no slots at all. The
  // callers then fall back to the IR text.
  return N->getNumDDRefs() && llvm::all_of(N->op_ddrefs(), [](RegDDRef *R) { return R; });
}
} // namespace

void HIRPrinter::printRef(raw_ostream &OS, const RegDDRef *Ref, bool Details) {
  printDDRef(OS, Ref, nullptr, Details);
}

void HIRPrinter::printExpr(raw_ostream &OS, const CanonExpr &CE) { printCE(OS, CE, nullptr); }

bool HIRPrinter::printsFrameworkDetails() { return PrintFrameworkDetails; }

// The two filters combine: a region must pass both the modified test and the index list when both
// options are given.
bool HIRPrinter::isSelected(const HLRegion *Reg) {
  if (PrintModifiedOnly && !Reg->isModified())
    return false;
  if (!PrintOnly.empty() && !is_contained(PrintOnly, Reg->getIndex()))
    return false;
  return true;
}

// The region filters are applied here and not in print, so a direct call to print shows a node
// even if its region is deselected. Output for a deselected region is empty.
void HIRPrinter::printRegion(raw_ostream &RawOS, const HLRegion *Reg) const {
  if (!isSelected(Reg))
    return;
  formatted_raw_ostream OS(RawOS);
  print(OS, Reg, 0);
}

// Prints the subtree at N by recursion, choosing per node between its parsed references and the IR
// it came from, marked "ir: ". It therefore works before, during and after parsing. The const_cast
// only gives access to the non-const child lists and accessors.
void HIRPrinter::print(formatted_raw_ostream &OS, const HLNode *CN, unsigned Depth) const {
  auto *N = const_cast<HLNode *>(CN);
  const Function &F = N->getHLNodeUtils().getFunction();
  ValuePrinter VP(F);
  // One slot tracker per call tree: children print through this lambda.
  // `Tag` marks a loop's preheader ("pre: ") and postexit ("post: ") nodes.
  std::function<void(HLNode *, unsigned, StringRef)> Print = [&](HLNode *Node, unsigned D,
                                                                 StringRef Tag) {
    // Children get an empty tag, so "pre: " and "post: " mark only the lines of the tagged node
    // itself and not those nested in it.
    auto Range = [&](HLNodeList::iterator First, HLNodeList::iterator Last, unsigned Dp) {
      for (auto It = First; It != Last; ++It)
        Print(&*It, Dp, "");
    };
    // Every line of a node starts through this helper, so a tagged if carries its tag on the
    // "else" and closing lines too.
    auto Line = [&](const HLNode *At, unsigned Dp) -> formatted_raw_ostream & {
      At->indent(OS, Dp);
      OS << Tag;
      return OS;
    };
    switch (Node->getHLNodeID()) {
    case HLNode::HLRegionVal: {
      auto *Reg = cast<HLRegion>(Node);
      const IRRegion &IRReg = Reg->getIRRegion();
      Line(Reg, D) << "region " << Reg->getIndex() << " {\n";
      if (PrintFrameworkDetails) {
        Line(Reg, D + 1) << "; entry ";
        printBlockName(OS, IRReg.getEntryBBlock(), VP);
        OS << ", exit ";
        if (const BasicBlock *Exit = IRReg.getExitBBlock())
          printBlockName(OS, Exit, VP);
        else
          OS << "none";
        OS << "\n";
        Line(Reg, D + 1) << "; blocks";
        for (const BasicBlock *BB : IRReg.getBBlocks()) {
          OS << " ";
          printBlockName(OS, BB, VP);
        }
        OS << "\n";
        // The maps are hashed: print in symbase order.
        SmallVector<std::pair<unsigned, const Value *>, 8> Ins(IRReg.getLiveIns().begin(),
                                                               IRReg.getLiveIns().end());
        llvm::sort(Ins, [](auto &A, auto &B) { return A.first < B.first; });
        Line(Reg, D + 1) << "; live-in";
        for (auto &[Symbase, V] : Ins) {
          OS << " " << Symbase << ":";
          VP.printOperand(OS, *V);
        }
        OS << "\n";
        SmallVector<unsigned, 8> Outs;
        for (auto &Entry : IRReg.getLiveOuts())
          Outs.push_back(Entry.first);
        llvm::sort(Outs);
        Line(Reg, D + 1) << "; live-out";
        // One symbase can stand for several live-out instructions. Each is printed as its own pair
        // under the same number.
        for (unsigned Symbase : Outs)
          for (const Instruction *I : IRReg.getLiveOuts().lookup(Symbase)) {
            OS << " " << Symbase << ":";
            VP.printOperand(OS, *I);
          }
        OS << "\n";
      }
      Range(Reg->getChildren().begin(), Reg->getChildren().end(), D + 1);
      Line(Reg, D) << "}\n";
      return;
    }
    case HLNode::HLLabelVal: {
      auto *L = cast<HLLabel>(Node);
      Line(L, D) << "L" << L->getNumber() << ":";
      if (PrintFrameworkDetails && L->getSrcBBlock()) {
        OS << " ; ";
        printBlockName(OS, L->getSrcBBlock(), VP);
      }
      OS << "\n";
      return;
    }
    case HLNode::HLGotoVal: {
      auto *G = cast<HLGoto>(Node);
      Line(G, D) << "goto ";
      // A resolved label wins over the target block. A block outside the region, or one whose
      // region cannot be determined, is prefixed with "exit", and a jump with neither label nor
      // block prints just that word.
      if (HLLabel *T = G->getTargetLabel()) {
        OS << "L" << T->getNumber();
      } else if (const BasicBlock *BB = G->getTargetBBlock()) {
        // Before cleanup resolves it, a jump inside the region names its
        // block.
        const HLRegion *Reg = G->getParentRegion();
        if (!Reg || !Reg->getIRRegion().containsBBlock(BB))
          OS << "exit ";
        printBlockName(OS, BB, VP);
      } else {
        OS << "exit";
      }
      OS << "\n";
      return;
    }
    case HLNode::HLInstVal: {
      auto *I = cast<HLInst>(Node);
      Instruction *Inst = I->getLLVMInstruction();
      // The parsed form puts the destination first even for a store, which reads like %a[i1] =
      // store %x.
      if (hasRefs(I)) {
        Line(I, D);
        if (const RegDDRef *Lval = I->getLvalDDRef()) {
          // A temp's lval carries the value's form; the temp itself is
          // named by the instruction that defines it.
          if (Lval->isTerminalRef() && !Lval->isSelfBlob() && !Inst->getType()->isVoidTy()) {
            VP.printOperand(OS, *Inst);
            if (PrintDetails)
              OS << " {sb:" << Lval->getSymbase() << "}";
          } else {
            printDDRef(OS, Lval, &VP, PrintDetails);
          }
          OS << " = ";
        }
        OS << Inst->getOpcodeName();
        // The opcode name of a compare is just icmp or fcmp, so its predicate has to be added.
        if (auto *Cmp = dyn_cast<CmpInst>(Inst))
          OS << " " << CmpInst::getPredicateName(Cmp->getPredicate());
        bool FirstOp = true;
        for (const RegDDRef *Ref : I->op_ddrefs()) {
          // The destination is among the operand references and was printed above. FirstOp, not a
          // position, decides the comma, so the list is right wherever the destination sits.
          if (Ref == I->getLvalDDRef())
            continue;
          OS << (FirstOp ? " " : ", ");
          FirstOp = false;
          printDDRef(OS, Ref, &VP, PrintDetails);
        }
        OS << "\n";
        return;
      }
      Line(I, D) << "ir: ";
      VP.printInst(OS, *Inst);
      // Symbases are looked up per region, so a node with no parent region shows none. A result of
      // 0 means no symbase is known and is not printed.
      if (PrintDetails && ScalarSA && !Inst->getType()->isVoidTy())
        if (const HLRegion *Reg = I->getParentRegion())
          if (unsigned Symbase = ScalarSA->getScalarSymbase(Inst, Reg->getIRRegion()))
            OS << " ; symbase " << Symbase;
      OS << "\n";
      return;
    }
    case HLNode::HLIfVal: {
      auto *If = cast<HLIf>(Node);
      Line(If, D) << "if (";
      const BasicBlock *Src = nullptr;
      // The source block is optional: without Creation, or when the if is not in its map, an
      // unparsed condition prints as "?".
      if (Creation) {
        auto It = Creation->getIfSrcBBlocks().find(If);
        if (It != Creation->getIfSrcBBlocks().end())
          Src = It->second;
      }
      if (hasRefs(If)) {
        printPredicates(OS, If->predicates(),
                        [&](const HLPredicate *P, bool LHS) {
                          return If->getPredicateOperandDDRef(P, LHS);
                        },
                        VP);
      } else if (Src) {
        // The placeholder is always true until parsed; an if reversed
        // before parsing carries the inverse.
        if (If->getNumPredicates() == 1 && *If->pred_begin() == CmpInst::FCMP_FALSE)
          OS << "not ";
        OS << "ir: ";
        VP.printOperand(OS, *cast<BranchInst>(Src->getTerminator())->getCondition());
      } else {
        OS << "?";
      }
      OS << ") {\n";
      Range(If->then_begin(), If->then_end(), D + 1);
      if (If->hasElseChildren()) {
        Line(If, D) << "} else {\n";
        Range(If->else_begin(), If->else_end(), D + 1);
      }
      Line(If, D) << "}\n";
      return;
    }
    case HLNode::HLSwitchVal: {
      auto *S = cast<HLSwitch>(Node);
      // The IR switch is looked up even when the condition is already parsed, because the case
      // values printed below come from it.
      const SwitchInst *SI = nullptr;
      if (Creation)
        if (const BasicBlock *Src = Creation->getSrcBBlockOrNull(S))
          SI = cast<SwitchInst>(Src->getTerminator());
      Line(S, D) << "switch (";
      if (hasRefs(S)) {
        printDDRef(OS, S->getConditionDDRef(), &VP, PrintDetails);
      } else if (SI) {
        OS << "ir: ";
        VP.printOperand(OS, *SI->getCondition());
      } else {
        OS << "?";
      }
      OS << ") {\n";
      // Child list 0 is the default and cases start at 1, while the IR switch counts its cases
      // from 0, so case 1 takes the value at case_begin() + 0. Without a matching IR case the
      // number is shown as "#1". The default is printed last.
      for (unsigned C = 1; C <= S->getNumCases(); ++C) {
        Line(S, D) << "case ";
        if (SI && C <= SI->getNumCases())
          OS << (SI->case_begin() + (C - 1))->getCaseValue()->getValue();
        else
          OS << "#" << C;
        OS << ":\n";
        Range(S->case_child_begin(C), S->case_child_end(C), D + 1);
      }
      Line(S, D) << "default:\n";
      Range(S->case_child_begin(0), S->case_child_end(0), D + 1);
      Line(S, D) << "}\n";
      return;
    }
    case HLNode::HLLoopVal: {
      auto *Lp = cast<HLLoop>(Node);
      unsigned Level = Lp->getNestingLevel();
      // The loop's single child list holds preheader, body and postexit in that order. Everything
      // before child_begin() is preheader and is printed ahead of the loop line at the loop's own
      // depth.
      for (auto It = Lp->getChildList().begin(); It != Lp->child_begin(); ++It)
        Print(&*It, D, "pre: ");
      Line(Lp, D) << "loop i" << Level;
      // The first three operands are lower, upper and stride. Operands beyond them belong to the
      // zero-trip test, which is why the test below checks for more than 3.
      const bool Bounds = hasRefs(Lp) && Lp->getNumOperands() >= 3;
      if (Bounds && !Lp->isUnknown()) {
        OS << " = ";
        printDDRef(OS, Lp->getLowerDDRef(), &VP, PrintDetails);
        OS << " to ";
        printDDRef(OS, Lp->getUpperDDRef(), &VP, PrintDetails);
        OS << " step ";
        printDDRef(OS, Lp->getStrideDDRef(), &VP, PrintDetails);
      }
      if (Lp->isUnknown())
        OS << " [unknown]";
      if (Lp->isNSW())
        OS << " [nsw]";
      if (HLIf *Ztt = Lp->getZtt()) {
        OS << " [ztt: ";
        const BasicBlock *Src = nullptr;
        if (Bounds && Lp->getNumOperands() > 3) {
          printPredicates(OS, Ztt->predicates(),
                          [&](const HLPredicate *P, bool LHS) {
                            return Lp->getZttPredicateOperandDDRef(P, LHS);
                          },
                          VP);
          OS << "]";
        } else {
          if (Creation) {
            auto It = Creation->getIfSrcBBlocks().find(Ztt);
            if (It != Creation->getIfSrcBBlocks().end())
              Src = It->second;
          }
          // Until the test has operands, the branch condition in the IR stands in for it. "not" is
          // added for loops recorded as sitting on the else side, which run when that condition is
          // false.
          if (Src) {
            if (LoopFormation && LoopFormation->getElseZttLoops().contains(Lp))
              OS << "not ";
            OS << "ir: ";
            VP.printOperand(OS, *cast<BranchInst>(Src->getTerminator())->getCondition());
          } else {
            OS << "?";
          }
          OS << "]";
        }
      }
      if (Type *Ty = Lp->getIVType()) {
        OS << " [ivtype ";
        Ty->print(OS);
        OS << "]";
      }
      uint64_t TrueWeight, FalseWeight;
      // The weights are uninitialized until extractProfileData succeeds, so they may be read only
      // after it returns true.
      if (PrintFrameworkDetails && Lp->extractProfileData(TrueWeight, FalseWeight))
        OS << " [prof " << TrueWeight << " " << FalseWeight << "]";
      if (PrintDetails) {
        auto PrintSet = [&](StringRef Name, ArrayRef<unsigned> Set) {
          if (Set.empty())
            return;
          OS << " [" << Name << ":";
          for (unsigned Symbase : Set)
            OS << " " << Symbase;
          OS << "]";
        };
        PrintSet("live-in", Lp->live_in());
        PrintSet("live-out", Lp->live_out());
      }
      OS << "\n";
      Range(Lp->child_begin(), Lp->child_end(), D + 1);
      Line(Lp, D) << "end loop i" << Level << "\n";
      // Postexit nodes come after the "end loop" line, at the loop's depth, mirroring the
      // preheader.
      for (auto It = Lp->post_begin(); It != Lp->getChildList().end(); ++It)
        Print(&*It, D, "post: ");
      return;
    }
    }
  };
  Print(N, Depth, "");
}
