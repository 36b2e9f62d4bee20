//===- VPlannerLLVM.h - Planner of loops in LLVM IR --------------*- C++ -*-===//
//
// The planner of an explicit SIMD loop given as LLVM IR: the loop's
// pragmas, its initial plan, the vector loop's trip counts and counter, the
// live-in and live-out lists, the body check, the peel and remainder plans
// of the chosen scenario and their merge into one plan, and the run of the
// code generator over it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_VPLANNERLLVM_H
#define ZEMYX_VPO_PLANNER_VPLANNERLLVM_H

#include "Vectorizer/VPlanCFGMerger.h"
#include "planner/Planner.h"

#include <optional>

namespace llvm {

class DominatorTree;
class Loop;
class LoopInfo;

namespace loopopt {
class DDGraph;
} // namespace loopopt

namespace vpo {

class CodeGenLLVM;
class LegalityLLVM;
class VPCallInstruction;
class WRNVecLoopNode;

class VPlannerLLVM final : public VPlanner {
public:
  /// A planner of `L` (in `F`, checked by `Legal`) inside `WRLp`. A loop
  /// counted by a normalised induction leaves when its increment reaches
  /// the vector trip count of its bound. With `CountsUnnormalisedLoops`,
  /// plans of loops whose induction is not normalised, or whose exclusive
  /// bound is not their trip count, get a vector-loop counter of their own
  /// (the code generator's road). Otherwise a unit-step counter's latch
  /// tests it against the vector trip count of its bound, the shape the
  /// masked-mode loop is made from (which only the driver's normalised
  /// loops take).
  VPlannerLLVM(WRNVecLoopNode *WRLp, Loop *L, LoopInfo *LI, Function &F,
               const TargetTransformInfo &TTI, const TargetLibraryInfo *TLI, DominatorTree &DT,
               LegalityLLVM *Legal, bool CountsUnnormalisedLoops = false);

  /// Merges the main plan of `Scen` with the peel and remainder plans
  /// `createMergerVPlans` made for it into one plan.
  void emitPeelRemainderVPLoops(const SingleLoopVecScenario &Scen);
  /// Makes the plans of the loops `Scen` runs around its main loop, the
  /// best plan, into the planner's list of merger plans; `VectorRemainder`,
  /// when given, is the plan of the non-masked vector remainder, prepared
  /// by the caller for its factor.
  void createMergerVPlans(VPAnalysesFactoryBase &Factory, const SingleLoopVecScenario &Scen,
                          VPlanVector *VectorRemainder = nullptr);
  void readLoopMetadata() override;
  void markLoopUnrolled(VPlanVector &Plan) override;
  std::shared_ptr<VPlanVector> buildInitialVPlan(VPExternalValues &Ext,
                                                 VPUnlinkedInstructions &Unlinked,
                                                 std::string Name, AssumptionCache &AC,
                                                 ScalarEvolution *SE) override;
  /// LLVM IR has no dependence graph.
  loopopt::DDGraph *getDDGraph() const { return nullptr; }
  void emitVecSpecifics(VPlanVector *Plan) override;
  void createLiveInOutLists(VPlanVector &Plan) override;
  /// Records fences. With "vplan-enable-all-liveouts" every body passes;
  /// otherwise a recurrence of vector values (15573), a live-out value that
  /// is no reduction, induction or private (15572), or an OpenMP construct
  /// a SIMD loop may not hold (15436) refuses the loop.
  bool canProcessLoopBody(const VPlanVector &Plan, const VPLoop &Loop) override;
  bool isSOACodegenSupported() const override { return true; }
  /// The function of the loop's header.
  Function *getFunction() const override;
  /// Checks `Plan` against the source loop; a failed check stops checking
  /// builds.
  void verifyPlan(const VPlanVector *Plan, unsigned Flags) const;
  bool canCodeGenLower(const VPInstruction &I, unsigned VF) const override;

  /// Whether `Call`, a plan call with a callee and its IR call, is an
  /// OpenMP construct a SIMD loop may not hold.
  bool isInvalidOMPConstructInSIMD(const VPCallInstruction &Call) const;

  /// Runs `CG` over the plan it was made for at (`VF`, `UF`); with
  /// `OwnRemainder` the generator emits the scalar remainder itself.
  void executeBestPlan(CodeGenLLVM &CG, unsigned VF, unsigned UF, bool OwnRemainder);

  /// The plans of the chosen scenario's loops, in reverse execution order,
  /// as `createMergerVPlans` made them.
  CfgMergerPlanList &getMergerVPlans() { return MergerVPlans; }

  /// What the plan's additions found of the loop's induction: absent when
  /// it is not normalised, else whether its latch test is strict.
  std::optional<bool> getNormalizedInduction() const { return NormalizedInduction; }
  /// Whether the plan counts the loop with a vector-loop counter of its
  /// own, its induction not being normalised.
  bool hasOwnVectorLoopIV() const { return OwnVectorLoopIV; }

private:
  WRNVecLoopNode *Region;
  Loop *TheLoop;
  LoopInfo *LI;
  Function &F;
  DominatorTree &DT;
  LegalityLLVM *Legal;
  std::optional<bool> NormalizedInduction;
  bool OwnVectorLoopIV = false;
  const bool CountsUnnormalisedLoops;
  CfgMergerPlanList MergerVPlans;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_VPLANNERLLVM_H
