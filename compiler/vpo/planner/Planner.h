//===- Planner.h - Per-loop planner of the explicit vectoriser --*- C++ -*-===//
//
// The planner's process-wide controls: the loop order number that per-loop
// options select loops by, the value parsers of the per-loop option lists
// ("vplan-force-loop-vf", "vplan-force-loop-uf", "vplan-vec-range") and
// the planner-wide option values other code reads directly.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_PLANNER_H
#define ZEMYX_VPO_PLANNER_PLANNER_H

#include "Vectorizer/Legality.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/CommandLine.h"

#include <atomic>
#include <memory>
#include <cstdint>
#include <optional>
#include <utility>

namespace llvm {

class LLVMContext;
class MDNode;
class TargetTransformInfo;

namespace vpo {

class VPInstruction;
class VPlanVector;
class WRNVecLoopNode;

/// Planner-wide option values ("vplan-enable-loop-massaging",
/// "vplan-enable-all-liveouts", "vplan-force-uf").
extern bool LoopMassagingEnabled;
extern bool EnableAllLiveOuts;
extern unsigned VPlanForceUF;

/// One "vplan-vec-range" entry: loops Start to End (inclusive), or every
/// loop outside them when Inverse is set.
struct VPlanVecRange {
  int32_t Start = 0;
  int32_t End = 0;
  bool Inverse = false;

  bool selects(int32_t LoopNumber) const {
    bool Inside = Start <= LoopNumber && LoopNumber <= End;
    return Inverse ? !Inside : Inside;
  }
};

/// A per-loop force entry: (loop number, factor).
using VPlanLoopFactor = std::pair<int32_t, uint32_t>;

/// Parses "LoopID:Factor"; true (after reporting through the option) on a
/// bad value.
class VPlanLoopVFParser : public cl::basic_parser<VPlanLoopFactor> {
public:
  using cl::basic_parser<VPlanLoopFactor>::basic_parser;
  bool parse(cl::Option &O, StringRef ArgName, StringRef Arg, VPlanLoopFactor &Val);
  StringRef getValueName() const override { return "LoopID:VF"; }
};

/// Parses "[~]Start[:End]"; true (after reporting through the option) on a
/// bad value.
class VPlanVecRangeParser : public cl::basic_parser<VPlanVecRange> {
public:
  using cl::basic_parser<VPlanVecRange>::basic_parser;
  bool parse(cl::Option &O, StringRef ArgName, StringRef Arg, VPlanVecRange &Val);
  StringRef getValueName() const override { return "[~]Start[:End]"; }
};

class VPlanner {
public:
  /// The scalar and vector widths a plan works on.
  struct TypeWidths {
    /// Smallest scalar width seen, as a power of two; all bits set: none.
    uint32_t MinWidth = UINT32_MAX;
    uint32_t MaxWidth = 0;
    uint32_t MaxVectorWidth = 0;
    uint32_t NumBoolValues = 0;
    uint32_t NumTypedValues = 0;

    /// Folds `I` (a store: its stored value) into the record.
    void updateMinMax(const VPInstruction *I);
  };

  /// A planner for the loop of `WRLp` (null: no SIMD region) on the
  /// target of `TTI`; remarks are made in `Context`.
  VPlanner(const WRNVecLoopNode *WRLp, const TargetTransformInfo &TTI, LLVMContext &Context)
      : WRLp(WRLp), TTI(TTI), Context(Context) {}
  virtual ~VPlanner() = default;

  /// The loop's vector-length pragma ("llvm.loop.zemyx.vector.vectorlength",
  /// operands 1..N the allowed factors), or null.
  void setLoopVectorLengthMD(const MDNode *MD) { LoopVectorLengthMD = MD; }
  /// Sets `ForcedUF` from the pragma's unroll factor (if any), then
  /// "vplan-force-uf", then this loop's "vplan-force-loop-uf" entry.
  void setForcedUF(std::optional<unsigned> PragmaUF);
  std::optional<unsigned> getForcedUFValue() const { return ForcedUF; }

  /// Fills the candidate vector factors of `Plan`'s loop; on a rejection
  /// the list is [0] and the bail-out record holds the reason.
  void setDefaultVectorFactors(const VPlanVector *Plan);
  /// Appends the pragma's factors not above `Limit`, ascending, without
  /// leading factors below 2 (a single factor stays).
  void extractVFsFromMetadata(uint64_t Limit);

  /// The plans of one vector factor: the main plan (never null for a
  /// present key) and the masked-mode plan (null until masked-mode plans
  /// are made). Several keys may share one plan.
  struct VPlanPair {
    std::shared_ptr<VPlanVector> MainPlan;
    std::shared_ptr<VPlanVector> MaskedModePlan;
  };

  /// The checks that end the initial plan's construction: a planner-level
  /// refusal when the driver's legality refused the loop (`IsLegal`
  /// false), or when the only candidate factor exceeds the loop's exact
  /// trip count and masked main loops are off. False after a refusal.
  bool checkInitialVPlan(const VPlanVector &Plan, bool IsLegal);

  /// Maps the candidate factors (for a simdlen loop whose remainder may be
  /// vectorised, every power of two up to the factor) to `Plan`; key 1
  /// always mirrors the first factor's entry.
  void populateVPlansMap(std::shared_ptr<VPlanVector> Plan);
  const DenseMap<unsigned, VPlanPair> &getVPlans() const { return VPlans; }

  void setVecRemainderPragma(std::optional<bool> Pragma) { VecRemainderPragma = Pragma; }
  void setDynAlignEnabled(bool Enabled) { DynAlignEnabled = Enabled; }

  ArrayRef<unsigned> getVectorFactors() const { return VFs; }
  const VPlanBailoutRemark &getBailoutRemark() const { return Bailout; }

  /// The number of the loop being processed: the driver increments it once
  /// per loop, before the loop's planner does any work. Atomic, as
  /// functions may be compiled on several threads.
  static std::atomic<int32_t> VPlanOrderNumber;

  /// The factor of the first "vplan-force-loop-uf" entry of the current
  /// loop, 0 when there is none.
  static unsigned getForcedUF();

  /// The factor of the first "vplan-force-loop-vf" entry of the current
  /// loop, if any.
  static std::optional<unsigned> getForcedLoopVF();

  /// "vplan-vec-range" selects the current loop (an empty list selects
  /// every loop).
  static bool isLoopInVecRange();

protected:
  /// Sets the bail-out record and makes the factor list [0].
  template <typename... ArgTs>
  void rejectVFs(OptReportVerbosity::Level Level, const ArgTs &...Args) {
    Bailout.BailoutLevel = Level;
    Bailout.BailoutRemark = OptRemark::get(Context, OptRemarkID::Remark15436, Args...);
    VFs.assign(1, 0);
  }
  /// Raises the default trip-count estimate so that a forced unroll has
  /// iterations to work on.
  void adjustTripCountForForcedUF(const VPlanVector *Plan);

  const MDNode *LoopVectorLengthMD = nullptr;
  std::optional<bool> VecRemainderPragma;
  bool DynAlignEnabled = true;
  std::optional<unsigned> ForcedUF;
  const WRNVecLoopNode *WRLp;
  const TargetTransformInfo &TTI;
  LLVMContext &Context;
  VPlanBailoutRemark Bailout;
  SmallVector<unsigned, 5> VFs;
  DenseMap<unsigned, VPlanPair> VPlans;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_PLANNER_H
