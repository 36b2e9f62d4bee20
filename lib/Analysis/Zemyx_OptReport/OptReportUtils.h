//===- OptReportUtils.h - Printing reports as text --------------*- C++ -*-===//
//
// The text layout of a report, 4 spaces of indentation per depth level:
//
//   (empty line)
//   LOOP BEGIN at a.c (3, 1)
//       remark #15300: LOOP WAS VECTORIZED
//   (empty line)
//       LOOP BEGIN at a.c (4, 3)
//           remark #25436: Loop completely unrolled by 4
//       LOOP END
//   LOOP END
//
// The functions of `OptReportUtils` print the legacy form, following the
// first-child and next-sibling links; emitters also use them to print the
// header of a loop that has no report of its own. Printers take whether file
// names are absolute (OptReportOptions::shouldPrintAbsolutePaths) as an
// argument.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPTREPORT_OPTREPORTUTILS_H
#define ZEMYX_OPTREPORT_OPTREPORTUTILS_H

#include "OptReport.h"

namespace llvm {

class DebugLoc;
class Module;
class raw_ostream;

namespace OptReportUtils {

/// A line break, the indentation, the title ("LOOP" for a null report) and
/// " BEGIN"; no line break after.
void printNodeHeader(raw_ostream &OS, unsigned Depth, OptReport R);
/// The indentation, the title, " END" and a line break.
void printNodeFooter(raw_ostream &OS, unsigned Depth, OptReport R);
/// The header, " at " and `R`'s location (else `DL`, when set), a line break,
/// then `R`'s origins.
void printNodeHeaderAndOrigin(raw_ostream &OS, unsigned Depth, OptReport R, const DebugLoc &DL,
                              bool AbsolutePaths);
/// `R`'s remarks at `Depth`, then its children's chain at `Depth`.
void printOptReport(raw_ostream &OS, unsigned Depth, OptReport R, bool AbsolutePaths);
/// `R` with its remarks and children, then each report of its sibling chain
/// the same way. A report met twice in one call (a cycle) is printed once.
void printEnclosedOptReport(raw_ostream &OS, unsigned Depth, OptReport R, bool AbsolutePaths);

} // namespace OptReportUtils

/// The tree-form report of `M`: the module's own messages, then for each
/// function report its header line "Begin optimization report for: NAME",
/// the function's inline report and messages, its loops' reports when the
/// loop, vec or openmp phase is on, and a line of 65 "=". Nothing without a
/// module report.
void emitModuleOptReport(raw_ostream &OS, Module &M);

} // namespace llvm

#endif // ZEMYX_OPTREPORT_OPTREPORTUTILS_H
