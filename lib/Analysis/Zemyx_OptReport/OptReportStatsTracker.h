//===- OptReportStatsTracker.h - What the report says of a loop -*- C++ -*-===//
//
// The remarks and counts the vectoriser gathers about one plan loop while it
// plans, transforms and emits it, and their writing into the loop's
// optimisation report: origins, general remarks, then the cost summary and
// the memory reference summary, each framed by its begin and end remarks.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPTREPORT_OPTREPORTSTATSTRACKER_H
#define ZEMYX_OPTREPORT_OPTREPORTSTATSTRACKER_H

#include "OptReportBuilder.h"
#include "OptReportDiag.h"

#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <string>

namespace llvm {

class OptReportStatsTracker {
public:
  /// A remark and the verbosity from which the report shows it.
  struct RemarkRecord {
    OptReportVerbosity::Level Level = OptReportVerbosity::High;
    OptRemark Remark;

    template <typename... ArgTs>
    RemarkRecord(LLVMContext &Context, OptRemarkID ID, OptReportVerbosity::Level Level,
                 const ArgTs &...Args)
        : Level(Level), Remark(OptRemark::get(Context, ID, Args...)) {}
    RemarkRecord(LLVMContext &Context, OptRemarkID ID)
        : Remark(OptRemark::get(Context, ID)) {}
  };
  using RemarkList = SmallVector<RemarkRecord, 32>;

  /// Why this version of the loop exists; only the ids are written.
  RemarkList OriginRemarks;
  RemarkList GeneralRemarks;
  /// The planner's cost summary.
  RemarkList CostSummaryRemarks;
  int32_t VectorizedMathLibCalls = 0;
  int32_t VectorizedIntrinsicCalls = 0;
  int32_t VectorFunctionCalls = 0;
  int32_t SerializedCalls = 0;
  /// Remarks about single instructions, inside the cost summary.
  RemarkList InstructionRemarks;
  int32_t UnmaskedAlignedUnitStrideLoads = 0;
  int32_t UnmaskedAlignedUnitStrideStores = 0;
  int32_t UnmaskedUnalignedUnitStrideLoads = 0;
  int32_t UnmaskedUnalignedUnitStrideStores = 0;
  int32_t MaskedAlignedUnitStrideLoads = 0;
  int32_t MaskedAlignedUnitStrideStores = 0;
  int32_t MaskedUnalignedUnitStrideLoads = 0;
  int32_t MaskedUnalignedUnitStrideStores = 0;
  int32_t MaskedGathers = 0;
  int32_t MaskedScatters = 0;
  int32_t UnmaskedGathers = 0;
  int32_t UnmaskedScatters = 0;
  /// Every member of a group counts.
  int32_t UnmaskedVLSLoads = 0;
  int32_t MaskedVLSLoads = 0;
  int32_t UnmaskedVLSStores = 0;
  int32_t MaskedVLSStores = 0;
  int32_t VectorCompress = 0;
  int32_t VectorExpand = 0;
  /// Written after the memory reference summary (the reductions).
  RemarkList ClosingRemarks;

  /// Writes everything into the report of the loop `Object` (with `Rest`,
  /// the rest of its report handle) that `Builder` makes: each record from
  /// its level up, the framing remarks and counts at high only.
  template <typename T, typename... RestTs>
  void emitRemarks(const OptReportBuilder &Builder, T &Object, RestTs &...Rest) const {
    OptReportThunk<T> Report = Builder(Object, Rest...);
    for (const RemarkRecord &R : OriginRemarks)
      Report.addOrigin(OptRemarkID(R.Remark.getRemarkID()));
    auto addAll = [&Report](const RemarkList &List) {
      for (const RemarkRecord &R : List)
        Report.addRemark(R.Level, R.Remark);
    };
    auto addCount = [&Report](OptRemarkID ID, int32_t Count) {
      if (Count != 0)
        Report.addRemark(OptReportVerbosity::High, ID, StringRef(std::to_string(Count)));
    };
    addAll(GeneralRemarks);
    Report.addRemark(OptReportVerbosity::High, OptRemarkID::Remark15475);
    addAll(CostSummaryRemarks);
    addCount(OptRemarkID::Remark15482, VectorizedMathLibCalls);
    addCount(OptRemarkID::Remark15591, VectorizedIntrinsicCalls);
    addCount(OptRemarkID::Remark15484, VectorFunctionCalls);
    addCount(OptRemarkID::Remark15485, SerializedCalls);
    addAll(InstructionRemarks);
    Report.addRemark(OptReportVerbosity::High, OptRemarkID::Remark15488);
    Report.addRemark(OptReportVerbosity::High, OptRemarkID::Remark15447);
    const int32_t Gathers = MaskedGathers + UnmaskedGathers;
    const int32_t Scatters = MaskedScatters + UnmaskedScatters;
    addCount(OptRemarkID::Remark15448, UnmaskedAlignedUnitStrideLoads);
    addCount(OptRemarkID::Remark15449, UnmaskedAlignedUnitStrideStores);
    addCount(OptRemarkID::Remark15450, UnmaskedUnalignedUnitStrideLoads);
    addCount(OptRemarkID::Remark15451, UnmaskedUnalignedUnitStrideStores);
    addCount(OptRemarkID::Remark15454, MaskedAlignedUnitStrideLoads);
    addCount(OptRemarkID::Remark15455, MaskedAlignedUnitStrideStores);
    addCount(OptRemarkID::Remark15456, MaskedUnalignedUnitStrideLoads);
    addCount(OptRemarkID::Remark15457, MaskedUnalignedUnitStrideStores);
    addCount(OptRemarkID::Remark15458, MaskedGathers);
    addCount(OptRemarkID::Remark15459, MaskedScatters);
    addCount(OptRemarkID::Remark15462, UnmaskedGathers);
    addCount(OptRemarkID::Remark15463, UnmaskedScatters);
    if (Gathers != 0)
      Report.addRemark(OptReportVerbosity::High, OptRemarkID::Remark15567);
    if (Scatters != 0)
      Report.addRemark(OptReportVerbosity::High, OptRemarkID::Remark15568);
    addCount(OptRemarkID::Remark15554, UnmaskedVLSLoads);
    addCount(OptRemarkID::Remark15555, MaskedVLSLoads);
    addCount(OptRemarkID::Remark15556, UnmaskedVLSStores);
    addCount(OptRemarkID::Remark15557, MaskedVLSStores);
    addCount(OptRemarkID::Remark15497, VectorCompress);
    addCount(OptRemarkID::Remark15498, VectorExpand);
    Report.addRemark(OptReportVerbosity::High, OptRemarkID::Remark15474);
    addAll(ClosingRemarks);
  }
};

/// Copies the remarks of the loop report `Src` into the function report
/// `Dst` of a vectorised function variant: the loop's headings become the
/// function's, the scalar trip-count remark is dropped.
void copyVecCloneFuncOptReport(OptReport Dst, OptReport Src, const OptReportBuilder &Builder);

} // namespace llvm

#endif // ZEMYX_OPTREPORT_OPTREPORTSTATSTRACKER_H
