//===- OptReportStatsTracker.cpp - What the report says of a loop ---------===//

#include "OptReportStatsTracker.h"

namespace llvm {

// Switches on each remark's ID: a loop heading is replaced by a new remark built from the
// function-level ID alone, and an ID without a case passes through as it is. Dst only gains
// remarks, in the order Src lists them.
void copyVecCloneFuncOptReport(OptReport Dst, OptReport Src, const OptReportBuilder &Builder) {
  LLVMContext &Context = Builder.getContext();
  auto heading = [&Context](OptRemarkID ID) { return OptRemark::get(Context, ID); };
  for (OptRemark R : Src.remarks()) {
    switch (OptRemarkID(R.getRemarkID())) {
    case OptRemarkID::Remark15300:
    // Two loop IDs share one replacement, so a source holding both adds 15347 twice.
    case OptRemarkID::Remark15301:
      Dst.addRemark(heading(OptRemarkID::Remark15347));
      break;
    case OptRemarkID::Remark15475:
      Dst.addRemark(heading(OptRemarkID::Remark15601));
      break;
    case OptRemarkID::Remark15488:
      Dst.addRemark(heading(OptRemarkID::Remark15602));
      break;
    case OptRemarkID::Remark15447:
      Dst.addRemark(heading(OptRemarkID::Remark15603));
      break;
    case OptRemarkID::Remark15474:
      Dst.addRemark(heading(OptRemarkID::Remark15604));
      break;
    case OptRemarkID::Remark15570:
      break;
    default:
      Dst.addRemark(R);
      break;
    }
  }
}

} // namespace llvm
