//===- InlineReportStandIn.h - The inlining reports, level 0 ----*- C++ -*-===//
//
// The inlining reports (the object form and the metadata form) learn of the
// calls that directive edits create and replace. They are not built: both
// stay at level 0, where every notification does nothing. The directive
// utilities call only these two entry points.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_UTILS_INLINEREPORTSTANDIN_H
#define ZEMYX_VPO_UTILS_INLINEREPORTSTANDIN_H

namespace llvm {

class CallBase;

struct InlineReportStandIn {
  /// `New` takes the place of `Old` in both reports; the recorded inlining
  /// reason is kept.
  static void replaceCallBaseWithCallBase(CallBase *, CallBase *) {}
  /// `Call` is a call site both reports should track.
  static void addCallSite(CallBase *) {}
};

} // namespace llvm

#endif // ZEMYX_VPO_UTILS_INLINEREPORTSTANDIN_H
