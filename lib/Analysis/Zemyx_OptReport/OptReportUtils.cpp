//===- OptReportUtils.cpp - Printing reports as text ----------------------===//

#include "OptReportUtils.h"

#include "InlineReportHooks.h"
#include "OptReportOptions.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/DebugLoc.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace {

// Turns reports into indented text through two walks, both with an explicit stack in place of
// recursion. printDeep follows the child lists of the tree form, while printEnclosedOptReport
// follows first-child and next-sibling links. Both use the same header, remark and footer helpers,
// and each report's footer waits until its children are printed. emitModuleOptReport drives the
// tree form, starting from the module's named metadata and writing one section per function.
constexpr unsigned IndentWidth = 4;
/// The inline-report level bit that asks for the report beside the
/// optimisation report.
constexpr unsigned InlineReportWithOptReport = 0x40000;

// Depth 2 gives 8 spaces. The stream is returned so that the caller can go on writing the same
// line.
raw_ostream &indented(raw_ostream &OS, unsigned Depth) { return OS.indent(IndentWidth * Depth); }

void printRemarks(raw_ostream &OS, unsigned Depth, OptReport R) {
  for (OptRemark Remark : R.remarks())
    Remark.printAsRemark(OS, Depth);
}

} // namespace

//===----------------------------------------------------------------------===//
// Remarks and the tree form
//===----------------------------------------------------------------------===//

void OptRemark::printAsRemark(raw_ostream &OS, unsigned Depth) const {
  indented(OS, Depth) << "remark #" << getRemarkID() << ": " << formatRemarkMessage(*this) << "\n";
}

void OptRemark::printAsOrigin(raw_ostream &OS, unsigned Depth) const {
  indented(OS, Depth) << "<" << formatRemarkMessage(*this) << ">\n";
}

void OptReport::printShallow(raw_ostream &OS, unsigned Depth, bool AbsolutePaths) const {
  if (!Node) {
    indented(OS, Depth) << "<none>\n";
    return;
  }
  // The empty DebugLoc means there is no fallback: a report without a location gets a header
  // without " at ".
  OptReportUtils::printNodeHeaderAndOrigin(OS, Depth, *this, DebugLoc(), AbsolutePaths);
  printRemarks(OS, Depth + 1, *this);
  OptReportUtils::printNodeFooter(OS, Depth, *this);
}

void OptReport::printDeep(raw_ostream &OS, unsigned Depth, bool AbsolutePaths) const {
  if (!Node) {
    indented(OS, Depth) << "<none>\n";
    return;
  }
  // Depth first without recursion. A report that is its own ancestor (only
  // a broken tree has one) is not entered again.
  using ChildIterator = decltype(children().begin());
  // One entered report whose footer is still due; Next remembers which child to visit when the
  // walk comes back to it.
  struct Open {
    OptReport R;
    unsigned Depth;
    ChildIterator Next, End;
  };
  SmallVector<Open, 8> Stack;
  // Holds just the reports now open, so a report reachable from two parents is printed under each;
  // only a path back into itself is cut.
  SmallPtrSet<const MDNode *, 8> OnPath;
  auto enter = [&](OptReport R, unsigned D) {
    OptReportUtils::printNodeHeaderAndOrigin(OS, D, R, DebugLoc(), AbsolutePaths);
    printRemarks(OS, D + 1, R);
    OnPath.insert(R.getNode());
    ChildRange Children = R.children();
    Stack.push_back({R, D, Children.begin(), Children.end()});
  };
  enter(*this, Depth);
  while (!Stack.empty()) {
    Open &Top = Stack.back();
    if (Top.Next != Top.End) {
      // The iterator moves on before the child is entered, so the walk resumes at the following
      // sibling.
      OptReport Child = *Top.Next++;
      if (!OnPath.contains(Child.getNode()))
        enter(Child, Top.Depth + 1);
      // Entering a child may grow Stack and invalidate Top, so the loop starts over and takes the
      // reference again.
      continue;
    }
    OptReportUtils::printNodeFooter(OS, Top.Depth, Top.R);
    OnPath.erase(Top.R.getNode());
    Stack.pop_back();
  }
}

//===----------------------------------------------------------------------===//
// The legacy form
//===----------------------------------------------------------------------===//

void OptReportUtils::printNodeHeader(raw_ostream &OS, unsigned Depth, OptReport R) {
  // The line is left open after BEGIN because a location may follow on it.
  OS << "\n";
  indented(OS, Depth) << R.title() << " BEGIN";
}

void OptReportUtils::printNodeFooter(raw_ostream &OS, unsigned Depth, OptReport R) {
  indented(OS, Depth) << R.title() << " END\n";
}

void OptReportUtils::printNodeHeaderAndOrigin(raw_ostream &OS, unsigned Depth, OptReport R,
                                              const DebugLoc &DL, bool AbsolutePaths) {
  printNodeHeader(OS, Depth, R);
  if (DILocation *Location = R.debugLoc())
    OS << " at " << OptReportOptions::formatDebugLoc(DebugLoc(Location), AbsolutePaths);
  else if (DL)
    OS << " at " << OptReportOptions::formatDebugLoc(DL, AbsolutePaths);
  OS << "\n";
  // Origins line up with the header, whereas the callers print remarks one level deeper.
  for (OptRemark Origin : R.origin())
    Origin.printAsOrigin(OS, Depth);
}

void OptReportUtils::printOptReport(raw_ostream &OS, unsigned Depth, OptReport R,
                                    bool AbsolutePaths) {
  if (!R)
    return;
  // R gets no header of its own, so its remarks and its children share one depth.
  printRemarks(OS, Depth, R);
  if (OptReport First = R.firstChild())
    printEnclosedOptReport(OS, Depth, First, AbsolutePaths);
}

void OptReportUtils::printEnclosedOptReport(raw_ostream &OS, unsigned Depth, OptReport R,
                                            bool AbsolutePaths) {
  // Each open report waits for its footer and then its next sibling. Siblings
  // and children are followed without recursion: a sibling chain can be as
  // long as a function has loops.
  struct Open {
    OptReport R;
    unsigned Depth;
  };
  SmallVector<Open, 8> Stack;
  SmallPtrSet<const MDNode *, 32> Printed;
  OptReport Next = R;
  unsigned NextDepth = Depth;
  // For R with child C and sibling S this prints the headers of R and C, the footers of C and R,
  // then S at R's depth.
  while (true) {
    // A null link and an already printed report are treated alike: the chain ends here and the
    // innermost open report is closed.
    if (Next && Printed.insert(Next.getNode()).second) {
      printNodeHeaderAndOrigin(OS, NextDepth, Next, DebugLoc(), AbsolutePaths);
      printRemarks(OS, NextDepth + 1, Next);
      Stack.push_back({Next, NextDepth});
      Next = Next.firstChild();
      ++NextDepth;
      continue;
    }
    if (Stack.empty())
      return;
    Open Done = Stack.pop_back_val();
    printNodeFooter(OS, Done.Depth, Done.R);
    // The sibling is followed only after the footer, so it appears beside the finished report and
    // not inside it.
    Next = Done.R.nextSibling();
    NextDepth = Done.Depth;
  }
}

//===----------------------------------------------------------------------===//
// The module report
//===----------------------------------------------------------------------===//

void llvm::emitModuleOptReport(raw_ostream &OS, Module &M) {
  const bool AbsolutePaths = OptReportOptions::shouldPrintAbsolutePaths(M);
  const NamedMDNode *Named = M.getNamedMetadata(OptReport::ModuleReportName);
  // The named node may be absent or empty; only its first operand is read as the module report.
  OptReport R = Named && Named->getNumOperands() ? OptReport::fromMetadata(Named->getOperand(0))
                                                 : OptReport();
  if (!R)
    return;
  if (R.hasMessagesShallow())
    R.printShallow(OS, 0, AbsolutePaths);
  const bool PrintLoops = OptReportOptions::isOptReportOn(OptReportPhase::Loop) ||
                          OptReportOptions::isOptReportOn(OptReportPhase::Vec) ||
                          OptReportOptions::isOptReportOn(OptReportPhase::OpenMP);
  for (OptReport FunctionReport : R.children()) {
    std::optional<StringRef> Name = FunctionReport.name();
    OS << "Begin optimization report for: "
       << (Name ? OptReportOptions::formatFunctionName(*Name) : std::string("<unknown>")) << "\n";
    // A function report without a name, or whose function isn't in the module, skips the inline
    // reports but still gets its messages and loops.
    if (Function *F = Name ? M.getFunction(*Name) : nullptr) {
      const unsigned Level = InlineReportHooks::getInlineReportLevel();
      if (Level & InlineReportWithOptReport) {
        OS << "\n";
        InlineReportHooks::printFunction(*F, OS, Level);
      }
      // This test is independent of the one above, so with both level bits set both inline reports
      // appear.
      if (InlineReportHooks::getMDInlineReportLevel() & InlineReportWithOptReport)
        if (MDNode *InlineReport = F->getMetadata("zemyx.function.inlining.report")) {
          OS << "\n";
          InlineReportHooks::printFunctionInlineReportFromMetadata(M, InlineReport, OS);
        }
    }
    // printShallow leaves out the children, so the loops printed below do not appear twice.
    if (FunctionReport.hasMessagesShallow())
      FunctionReport.printShallow(OS, 0, AbsolutePaths);
    if (PrintLoops)
      for (OptReport Loop : FunctionReport.children())
        Loop.printDeep(OS, 0, AbsolutePaths);
    OS << std::string(65, '=') << "\n\n";
  }
}
