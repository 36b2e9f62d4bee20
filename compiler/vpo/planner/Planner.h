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

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/CommandLine.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

namespace llvm {
namespace vpo {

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
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_PLANNER_H
