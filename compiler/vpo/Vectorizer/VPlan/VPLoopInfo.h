//===- VPLoopInfo.h - Loops of a plan ---------------------------*- C++ -*-===//
//
// Loops of a plan are found from its dominator tree by LLVM's generic loop
// templates over plan blocks. VPLoop adds the source loop it stands for,
// the trip-count record (kept on the latch block), the latch condition and
// main-induction recognition, and the live-out and loop-closed-form tests.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPLOOPINFO_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPLOOPINFO_H

#include "Vectorizer/VPlan/VPOperandHIR.h"
#include "Vectorizer/VPlan/VPlanCFG.h"

#include "OptReportBuilder.h"

#include "llvm/ADT/PointerUnion.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/DebugLoc.h"
#include "llvm/Support/GenericLoopInfo.h"

#include <cstdint>
#include <optional>
#include <tuple>

namespace llvm {

class DILocation;
class MDNode;

namespace vpo {

class VPCmpInst;
class VPInstruction;
class VPLoop;
class VPPHINode;

/// Trip-count knowledge of a loop, owned by its latch block.
struct TripCountInfo {
  /// Known or pragma-given minimum; 0 means none.
  uint64_t MinTripCount = 0;
  uint64_t MaxTripCount = 0;
  /// The count used for cost decisions; 0 means not estimated yet.
  uint64_t TripCount = 0;
  /// False only for an exact constant count.
  bool IsEstimated = true;
  bool UsedDefault = false;

  /// A record for an exact count.
  static TripCountInfo getExact(uint64_t N) { return {N, N, N, false, false}; }
  /// Only when no count is set: the mean of a known minimum and a maximum
  /// below the default, the maximum below the default, else the minimum,
  /// else the default ("vplan-default-trip-count").
  void calculateEstimatedTripCount();
  /// The default estimate ("vplan-default-trip-count").
  static uint64_t getDefaultTripCount();
  bool operator==(const TripCountInfo &O) const = default;
};

class VPLoop : public LoopBase<VPBasicBlock, VPLoop> {
public:
  using SourceLoopTy = PointerUnion<Loop *, loopopt::HLLoop *>;

  /// How the latch condition of the loop is formed.
  enum LatchCondKind : unsigned {
    /// Not recognised.
    LatchCondUnknown = 0,
    /// A compare of the increment with the upper bound.
    LatchCondPlain = 1,
    /// A compare read by an all-zero check, as masked loops have it.
    LatchCondMasked = 2,
  };

  ~VPLoop();

  /// The latch's record; without a latch or a record a default one with
  /// the estimate applied.
  TripCountInfo getTripCountInfo() const;
  /// Stores a copy on the latch block; a loop without a single latch keeps
  /// nothing.
  void setTripCountInfo(const TripCountInfo &Info);
  void updateTripCountInfo(const TripCountInfo &Info) { setTripCountInfo(Info); }

  /// The latch branch's loop metadata when it is a proper loop ID.
  MDNode *getLoopID() const;

  /// The compare deciding whether the loop goes on, or null.
  VPCmpInst *getLatchComparison() const;
  std::tuple<LatchCondKind, VPCmpInst *, VPInstruction *>
  classifyLatchCond() const;
  /// (upper bound, latch compare); see the kinds.
  std::pair<VPValue *, VPCmpInst *> getLoopUpperBound(bool Unused = false,
                                                      bool WantOperand = false) const;
  VPValue *getOrigLowerBound() const;
  /// Whether the loop goes on while its counter's increment equals the
  /// upper bound (`inc <= bound`), read from the latch compare's predicate,
  /// the side the increment is on and which successor of the latch branch
  /// stays in the loop. A compare the branch does not read directly tells
  /// by its predicate alone.
  bool includesUpperBound() const;
  VPPHINode *getInductionPHI() const;
  VPValue *getInductionInit() const;

  /// Instructions of blocks outside the loop, external definitions and
  /// live-ins; no other value.
  bool isDefOutside(const VPValue *V) const;
  /// In the loop, with a user that is an external use, a live-out value or
  /// an instruction outside the loop.
  bool isLiveOut(const VPInstruction *I) const;
  bool isLCSSAForm() const;
  /// Every use of a block's non-token instructions is an instruction in the
  /// block or in the loop (a phi uses in its incoming block).
  bool isBlockInLCSSAForm(const VPBasicBlock &BB) const;

  SourceLoopTy getOrigLoop() const { return OrigLoop; }
  Loop *getOrigLLVMLoop() const { return dyn_cast_if_present<Loop *>(OrigLoop); }
  void setOrigLoop(SourceLoopTy L) { OrigLoop = L; }
  const DebugLoc &getDebugLoc() const { return DL; }
  void setDebugLoc(const DebugLoc &Loc) { DL = Loc; }
  /// Source loop and debug location.
  void copyLoopDataFrom(const VPLoop &Other);

  /// The loop's optimisation report, null until first requested (through
  /// an OptReportThunk).
  OptReport getOptReport() const { return Report; }
  void setOptReport(OptReport R) { Report = R; }

  bool isCreated() const { return Created; }
  void setCreated(bool B = true) { Created = B; }
  /// The planner's result for HIR loops: whether the induction is
  /// normalised, and the flag it reports with it.
  std::optional<bool> hasNormalizedInduction() const { return NormalizedIV; }
  bool getNormalizedInductionFlag() const { return NormalizedIVFlag; }
  void setNormalizedInduction(bool Result, bool Flag) {
    NormalizedIV = Result;
    NormalizedIVFlag = Flag;
  }
  unsigned getDescriptorKind() const { return DescriptorKind; }
  void setDescriptorKind(unsigned K) { DescriptorKind = K; }
  bool hasExclusiveUpperBound() const { return ExclusiveUpperBound; }
  void setExclusiveUpperBound(bool B) { ExclusiveUpperBound = B; }

private:
  friend class LoopInfoBase<VPBasicBlock, VPLoop>;
  friend class VPLoopInfo;

  VPLoop() = default;
  explicit VPLoop(VPBasicBlock *Header) : LoopBase(Header) {}

  std::optional<bool> NormalizedIV;
  bool NormalizedIVFlag = false;
  OptReport Report;
  bool Created = false;
  SourceLoopTy OrigLoop;
  DebugLoc DL;
  unsigned DescriptorKind = 3;
  bool ExclusiveUpperBound = false;
};

class VPLoopInfo : public LoopInfoBase<VPBasicBlock, VPLoop> {
public:
  VPLoopInfo() = default;
  /// A new loop; with `From`, its source loop and debug location.
  VPLoop *AllocateLoop(const VPLoop *From = nullptr);
  /// Clears the source loop of every loop, all nests, post order.
  void invalidateUnderlyingLoops();
};

} // namespace vpo

/// A plan loop's report is kept in the loop; the code generator attaches it
/// to the emitted loop. Its parent is the enclosing plan loop's report (a
/// top-level loop has none); the report before it is that of the loop before
/// it among its parent's sub-loops or among the top-level loops.
template <> struct OptReportTraits<vpo::VPLoop> {
  using ObjectHandleTy = std::pair<vpo::VPLoop &, vpo::VPLoopInfo &>;
  static OptReport getOptReport(const ObjectHandleTy &Handle) {
    return Handle.first.getOptReport();
  }
  static void setOptReport(const ObjectHandleTy &Handle, OptReport R) {
    Handle.first.setOptReport(R);
  }
  static void eraseOptReport(const ObjectHandleTy &Handle) {
    Handle.first.setOptReport(nullptr);
  }
  /// The location the loop was created with.
  static DILocation *getDebugLoc(const ObjectHandleTy &Handle) {
    return Handle.first.getDebugLoc().get();
  }
  static std::optional<StringRef> getOptReportTitle(const ObjectHandleTy &) {
    return std::nullopt;
  }
  static std::optional<StringRef> getOptReportName(const ObjectHandleTy &) {
    return std::nullopt;
  }
  static OptReport getOrCreateParentOptReport(const ObjectHandleTy &Handle,
                                              const OptReportBuilder &Builder);
  static OptReport getOrCreatePrevOptReport(const ObjectHandleTy &Handle,
                                            const OptReportBuilder &Builder);
  static void
  traverseChildNodesBackward(const ObjectHandleTy &Handle,
                             function_ref<void(const ObjectHandleTy &)> Visit);
};

extern template class LoopBase<vpo::VPBasicBlock, vpo::VPLoop>;
extern template class LoopInfoBase<vpo::VPBasicBlock, vpo::VPLoop>;

} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPLOOPINFO_H
