//===- OptReportBuilderStandIn.h - Remarks until reports exist --*- C++ -*-===//
//
// The vector-variant cloner reports what it skipped as remarks 15580 to
// 15582 of the optimisation report, which is not built yet. Until it is,
// each remark goes out as LLVM's missed-optimisation remark of the pass
// "vec-clone", which LLVM prints only when asked for
// ("-pass-remarks-missed=vec-clone"); otherwise nothing is built.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECCLONE_OPTREPORTBUILDERSTANDIN_H
#define ZEMYX_VPO_VECCLONE_OPTREPORTBUILDERSTANDIN_H

#include "llvm/ADT/StringRef.h"

namespace llvm {

class Function;

namespace vpo {

class OptReportBuilderStandIn {
public:
  /// Remark `RemarkId` (15580 to 15582) on `F`'s report; `Argument` fills
  /// the message's "%s".
  void addRemark(Function &F, unsigned RemarkId, StringRef Argument = "") const;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECCLONE_OPTREPORTBUILDERSTANDIN_H
