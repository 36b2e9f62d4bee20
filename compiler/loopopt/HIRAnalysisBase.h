//===- HIRAnalysisBase.h - Common base of the cached HIR analyses -*- C++ -*-===//
//
// The analyses that cache facts about HIR loops and regions, and the
// provider through which a function's framework finds those already
// computed. A transform that changes a loop or region tells the cached
// analyses through HIRInvalidationUtils; nothing is ever computed for that.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRANALYSISBASE_H
#define ZEMYX_LOOPOPT_HIRANALYSISBASE_H

#include <llvm/ADT/STLFunctionalExtras.h>

namespace llvm {
namespace loopopt {

class HLLoop;
class HLRegion;

class HIRAnalysisBase {
public:
  /// The eight cached analyses, in the provider's order.
  enum HIRAnalysisVal : unsigned {
    HIRDDAnalysisVal,
    HIRLoopLocalityVal,
    HIRLoopResourceVal,
    HIRLoopStatisticsVal,
    HIRParVecAnalysisVal,
    HIRSafeReductionAnalysisVal,
    HIRSparseArrayReductionAnalysisVal,
    HIRArraySectionAnalysisVal,
  };

  explicit HIRAnalysisBase(HIRAnalysisVal ID) : ID(ID) {}
  virtual ~HIRAnalysisBase();
  unsigned getHIRAnalysisID() const { return ID; }

  /// Drop what was cached for the loop's body, its bounds, or the region
  /// outside its loops.
  virtual void markLoopBodyModified(const HLLoop *Lp) = 0;
  virtual void markLoopBoundsModified(const HLLoop *Lp) = 0;
  virtual void markNonLoopRegionModified(const HLRegion *Reg) = 0;

private:
  HIRAnalysisVal ID;
};

/// Finds the cached analyses of one function; it never computes one.
class HIRAnalysisProvider {
public:
  virtual ~HIRAnalysisProvider();
  /// Calls `Fn` on every analysis computed and still cached.
  virtual void forEachCached(function_ref<void(HIRAnalysisBase &)> Fn) const = 0;
};

} // namespace loopopt
} // namespace llvm

#endif
