//===- OptReportOptionsStandIn.h - Report choices until reports exist -*- C++ -*-===//
//
// The optimisation-report options decide whether reports are kept as the
// metadata tree and which emitter prints them. Reports are not built: these
// answer what those options answer by default, no tree and no emitter.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_OPTREPORTOPTIONSSTANDIN_H
#define ZEMYX_KERNEL_TRANSFORMS_OPTREPORTOPTIONSSTANDIN_H

namespace llvm {

/// The report emitter: none, the IR emitter or the loop optimiser's one.
enum class OptReportEmitterKind : unsigned { None = 0, IR = 1, HIR = 2 };

struct OptReportOptionsStandIn {
  static bool shouldUseMetadataTree() { return false; }
  static OptReportEmitterKind getEmitter() { return OptReportEmitterKind::None; }
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_OPTREPORTOPTIONSSTANDIN_H
