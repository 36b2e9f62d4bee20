//===- PlannerLLVM.h - The planner of SIMD loops in LLVM IR -----*- C++ -*-===//
//
// The planner of one explicit SIMD loop given as LLVM IR: the loop's
// vectoriser pragmas, its initial plan and candidate factors, and the
// OpenMP constructs a SIMD loop may not contain.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_PLANNERLLVM_H
#define ZEMYX_VPO_PLANNER_PLANNERLLVM_H

#include "planner/Planner.h"

#include <memory>
#include <optional>

namespace llvm {

class AssumptionCache;
class BlockFrequencyInfo;
class CallBase;
class DataLayout;
class DominatorTree;
class Function;
class Loop;
class LoopInfo;
class ScalarEvolution;
class TargetLibraryInfo;

namespace vpo {

class LegalityLLVM;
class VPExternalValues;
class VPUnlinkedInstructions;

/// The vectoriser pragmas of a loop ID, as the planner reads them.
struct LoopVectorPragmas {
  /// "llvm.loop.zemyx.vector.vectorlength", or null.
  const MDNode *VectorLength = nullptr;
  /// vecremainder (true) / novecremainder (false); the first form wins.
  std::optional<bool> VecRemainder;
  /// aligned (true) / unaligned (false).
  std::optional<bool> VecAlign;
  /// dynamic_align / nodynamic_align; neither: both peeling switches on.
  /// "nontemporal" forces it on.
  bool DynAlign = false;
  bool NonTemporal = false;
  /// 0 for "llvm.loop.unroll.disable", else "llvm.loop.unroll.count".
  std::optional<unsigned> UnrollFactor;

  /// Reads `LoopID` (may be null); `PeelingOn` is the dynamic-alignment
  /// default.
  static LoopVectorPragmas read(const MDNode *LoopID, bool PeelingOn);
};

class VPlannerLLVM : public VPlanner {
public:
  VPlannerLLVM(const WRNVecLoopNode *WRLp, const TargetTransformInfo &TTI, LLVMContext &Context,
               Loop *TheLoop, LoopInfo *LI, LegalityLLVM *Legal, BlockFrequencyInfo *BFI)
      : VPlanner(WRLp, TTI, Context), TheLoop(TheLoop), LI(LI), Legal(Legal), BFI(BFI) {}

  /// Reads the loop's pragmas into the planner, then the forced unroll
  /// factor ("vplan-force-uf" over the pragma's).
  void readLoopMetadata();
  const LoopVectorPragmas &getPragmas() const { return Pragmas; }

  /// The initial plan of the loop over `Externals` and `Unlinked`, named
  /// `Name`; null when the import fails.
  std::shared_ptr<VPlanVector> buildInitialVPlan(VPExternalValues &Externals,
                                                 VPUnlinkedInstructions &Unlinked,
                                                 StringRef Name, AssumptionCache &AC,
                                                 ScalarEvolution &SE, DominatorTree &DT,
                                                 const DataLayout &DL);

  /// The initial plan, its candidate factors and the factor map; false,
  /// with the bail-out remark set, when planning stops.
  bool buildInitialVPlans(VPExternalValues &Externals, VPUnlinkedInstructions &Unlinked,
                          StringRef Name, AssumptionCache &AC, ScalarEvolution &SE,
                          DominatorTree &DT, const DataLayout &DL, bool IsLegal);

  /// Whether `Call` is an OpenMP construct that a SIMD loop may not hold:
  /// a run-time call of `TLI`'s OpenMP functions other than five atomics,
  /// or a directive other than atomic, scan, simd and ordered-simd.
  static bool isInvalidOMPConstructInSIMD(const CallBase &Call, const TargetLibraryInfo *TLI);

  /// Checks every call of the loop's blocks; false, with remark 15436 and
  /// auxiliary remark 16 at medium, at the first invalid construct. Records
  /// whether the loop holds a fence.
  bool checkOMPConstructs(const TargetLibraryInfo *TLI);
  bool hasFence() const { return HasFence; }

  Function *getFunction() const;

private:
  Loop *TheLoop;
  LoopInfo *LI;
  LegalityLLVM *Legal;
  BlockFrequencyInfo *BFI;
  LoopVectorPragmas Pragmas;
  bool HasFence = false;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_PLANNERLLVM_H
