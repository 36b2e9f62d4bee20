//===- WRegionPrintUtils.cpp - Value printers of region dumps -------------===//

#include "WRegionInfo/WRegionPrintUtils.h"

#include "WRegionInfo/WRegion.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Value.h"
#include "llvm/Support/FormattedStream.h"

using namespace llvm;

// Writes single labelled values of a region to a stream, one printer for each sort of value. A
// printer first decides from the verbosity whether an absent value deserves a line, and only then
// writes the label, so a suppressed value leaves no stray text behind. Most printers take an
// indent in spaces and return nothing; the two array printers take a nesting depth and report
// whether they wrote a line.
static formatted_raw_ostream &title(formatted_raw_ostream &OS, int Indent, StringRef Title) {
  OS.indent(Indent) << Title << ": ";
  return OS;
}

void vpo::printBool(StringRef Title, bool Val, formatted_raw_ostream &OS, int Indent,
                    unsigned Verbosity) {
  if (Verbosity == 0 && !Val)
    return;
  title(OS, Indent, Title) << (Val ? "true\n" : "false\n");
}

void vpo::printBB(StringRef Title, const BasicBlock *BB, formatted_raw_ostream &OS, int Indent,
                  unsigned Verbosity) {
  if (Verbosity == 0 && !BB)
    return;
  title(OS, Indent, Title);
  if (!BB) {
    OS << "NULL BBlock\n";
  } else if (Verbosity <= 1) {
    // The false argument leaves out the operand's type, so the line shows the block's name without
    // "label" before it.
    BB->printAsOperand(OS, false);
    OS << "\n";
  } else {
    // The title's line is ended first so that the block's dump starts on a line of its own.
    OS << "\n";
    OS.indent(Indent);
    BB->print(OS);
    OS << "\n";
  }
}

void vpo::printVal(StringRef Title, const Value *Val, formatted_raw_ostream &OS, int Indent,
                   unsigned Verbosity) {
  if (Verbosity == 0 && !Val)
    return;
  title(OS, Indent, Title);
  if (!Val) {
    OS << "UNSPECIFIED\n";
    return;
  }
  Val->print(OS);
  OS << "\n";
}

void vpo::printValList(StringRef Title, ArrayRef<Value *> Vals, formatted_raw_ostream &OS,
                       int Indent, unsigned Verbosity) {
  if (Vals.empty())
    return;
  // The label is written without the blank that title would add, because each entry brings its own
  // leading blank.
  OS.indent(Indent) << Title << ":";
  for (const Value *V : Vals) {
    // A null entry is dropped at verbosity 0, so a list of nulls alone still prints the bare
    // label.
    if (V) {
      OS << " ";
      V->printAsOperand(OS);
    } else if (Verbosity != 0) {
      OS << " UNSPECIFIED";
    }
  }
  OS << "\n";
}

void vpo::printInt(StringRef Title, int Val, formatted_raw_ostream &OS, int Indent,
                   unsigned Verbosity, int Min) {
  // With Min at 0, the value 0 is printed at each verbosity, while -1 is left out at 0 and shown
  // as unspecified from 1 on.
  if (Verbosity == 0 && Val < Min)
    return;
  title(OS, Indent, Title);
  if (Val < Min)
    OS << "UNSPECIFIED\n";
  else
    OS << Val << "\n";
}

void vpo::printArrayOfUint(StringRef Title, ArrayRef<unsigned> Vals, formatted_raw_ostream &OS,
                           int Indent, unsigned Verbosity) {
  if (Verbosity == 0 && Vals.empty())
    return;
  title(OS, Indent, Title);
  if (Vals.empty()) {
    OS << "UNSPECIFIED\n";
    return;
  }
  // The separator yields nothing on its first use and ", " afterwards, so 1, 2 and 3 print as "1,
  // 2, 3".
  ListSeparator Comma;
  for (unsigned V : Vals)
    OS << Comma << V;
  OS << "\n";
}

void vpo::printStr(StringRef Title, StringRef Str, formatted_raw_ostream &OS, int Indent,
                   unsigned Verbosity) {
  // The text itself marks absence here; an empty string is still printed, as a label with nothing
  // after it.
  if (Verbosity == 0 && Str == "UNSPECIFIED")
    return;
  title(OS, Indent, Title) << Str << "\n";
}

/// "WORD( size , array )\n", or "WORD: UNSPECIFIED\n" when verbose.
static bool printSizedArray(StringRef Word, const Value *Size, const Value *Array,
                            formatted_raw_ostream &OS, int Depth, unsigned Verbosity) {
  // The size alone decides presence: a size without an array prints "null" in its place, while an
  // array without a size counts as absent. Depth 3 indents by 6 spaces.
  if (Size) {
    OS.indent(2 * Depth) << Word << "( ";
    Size->printAsOperand(OS);
    OS << " , ";
    if (Array)
      Array->printAsOperand(OS);
    else
      OS << "null";
    OS << " )\n";
    return true;
  }
  if (Verbosity == 0)
    return false;
  OS.indent(2 * Depth) << Word << ": UNSPECIFIED\n";
  return true;
}

bool vpo::printAffArray(const WRegionNode *W, formatted_raw_ostream &OS, int Depth,
                        unsigned Verbosity) {
  return printSizedArray("AFFARRAY", W->getAffArraySize(), W->getAffArray(), OS, Depth,
                         Verbosity);
}

bool vpo::printDepArray(const WRegionNode *W, formatted_raw_ostream &OS, int Depth,
                        unsigned Verbosity) {
  return printSizedArray("DEPARRAY", W->getDepArrayNumDeps(), W->getDepArray(), OS, Depth,
                         Verbosity);
}
