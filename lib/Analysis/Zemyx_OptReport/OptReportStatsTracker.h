//===- OptReportStatsTracker.h - Remarks gathered for one loop ---*- C++ -*-===//
//
// The remarks a pass collects for one loop before the loop's report is
// written: each with its verbosity level, in the order they were added.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPTREPORT_OPTREPORTSTATSTRACKER_H
#define ZEMYX_OPTREPORT_OPTREPORTSTATSTRACKER_H

#include "OptRemark.h"
#include "OptReportOptions.h"

#include "llvm/ADT/SmallVector.h"

namespace llvm {

class LLVMContext;

struct OptReportStatsTracker {
  struct RemarkRecord {
    OptReportVerbosity::Level Level;
    OptRemark Remark;
  };

  /// The remark list; `emplace_back(Context, ID, Level, Args...)` appends
  /// the remark of `ID` with `Args` at `Level`.
  struct RemarkList : SmallVector<RemarkRecord, 4> {
    template <typename... ArgTs>
    void emplace_back(LLVMContext &Context, OptRemarkID ID, OptReportVerbosity::Level Level,
                      const ArgTs &...Args) {
      push_back({Level, OptRemark::get(Context, ID, Args...)});
    }
  };

  RemarkList RemarkRecords;
};

} // namespace llvm

#endif // ZEMYX_OPTREPORT_OPTREPORTSTATSTRACKER_H
