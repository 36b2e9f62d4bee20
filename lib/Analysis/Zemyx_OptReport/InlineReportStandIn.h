//===- InlineReportStandIn.h - The inline report until it exists -*- C++ -*-===//
//
// The module report emitter prints a function's inline report when the inline
// report's level has bit 0x40000 set. The inline report is not built: its
// levels are 0, so no inline-report lines are printed.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPTREPORT_INLINEREPORTSTANDIN_H
#define ZEMYX_OPTREPORT_INLINEREPORTSTANDIN_H

namespace llvm {

class Function;
class MDNode;
class raw_ostream;

struct InlineReportStandIn {
  /// The level of the calling thread's inline report.
  static unsigned getInlineReportLevel() { return 0; }
  /// The level of the calling thread's metadata-form inline report.
  static unsigned getMDInlineReportLevel() { return 0; }
  static void printFunction(Function &, raw_ostream &, unsigned) {}
  static void printFunctionInlineReportFromMetadata(MDNode *) {}
};

} // namespace llvm

#endif // ZEMYX_OPTREPORT_INLINEREPORTSTANDIN_H
