//===- InlineReportStandIn.h - The inline report until it exists -*- C++ -*-===//
//
// The module report emitter prints a function's inline report when the inline
// report's level has bit 0x40000 set, and the directive utilities tell both
// inline reports (the object form and the metadata form) of the calls they
// create and replace. The inline report is not built: its levels are 0, so
// no inline-report lines are printed and every notification does nothing.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPTREPORT_INLINEREPORTSTANDIN_H
#define ZEMYX_OPTREPORT_INLINEREPORTSTANDIN_H

namespace llvm {

class CallBase;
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
  /// `New` takes the place of `Old` in both reports; the recorded inlining
  /// reason is kept.
  static void replaceCallBaseWithCallBase(CallBase *, CallBase *) {}
  /// `Call` is a call site both reports should track.
  static void addCallSite(CallBase *) {}
};

} // namespace llvm

#endif // ZEMYX_OPTREPORT_INLINEREPORTSTANDIN_H
