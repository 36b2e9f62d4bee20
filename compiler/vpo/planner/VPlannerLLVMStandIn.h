//===- VPlannerLLVMStandIn.h - Planner of loops in LLVM IR -------*- C++ -*-===//
//
// The planner's operations on a loop in LLVM IR, as far as the planner's
// test pass and tests need them: the loop's pragmas, its initial plan, the
// trip-count instructions, the live-in and live-out lists and the body
// check. The merged-loop and code-generation operations are not here.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_VPLANNERLLVMSTANDIN_H
#define ZEMYX_VPO_PLANNER_VPLANNERLLVMSTANDIN_H

#include "planner/Planner.h"

#include <optional>

namespace llvm {

class DominatorTree;
class Loop;
class LoopInfo;

namespace vpo {

class LegalityLLVM;
class WRNVecLoopNode;

class VPlannerLLVMStandIn final : public VPlanner {
public:
  /// A planner of `L` (in `F`, checked by `Legal`) inside `WRLp`. With
  /// `CountsUnnormalisedLoops`, plans of loops whose induction is not
  /// normalised get a vector-loop counter of their own (the code
  /// generator's road). Otherwise their latch keeps the source counter's
  /// test against the vector trip count of its bound, the shape the
  /// masked-mode loop is made from (which only the driver's normalised
  /// loops take).
  VPlannerLLVMStandIn(WRNVecLoopNode *WRLp, Loop *L, LoopInfo *LI, Function &F,
                      const TargetTransformInfo &TTI, const TargetLibraryInfo *TLI,
                      DominatorTree &DT, LegalityLLVM *Legal,
                      bool CountsUnnormalisedLoops = false);

  void readLoopMetadata() override;
  std::shared_ptr<VPlanVector> buildInitialVPlan(VPExternalValues &Ext,
                                                 VPUnlinkedInstructions &Unlinked,
                                                 std::string Name, AssumptionCache &AC,
                                                 ScalarEvolution *SE) override;
  void emitVecSpecifics(VPlanVector *Plan) override;
  void createLiveInOutLists(VPlanVector &Plan) override;
  bool canProcessLoopBody(const VPlanVector &Plan, const VPLoop &Loop) override;
  bool isSOACodegenSupported() const override { return true; }
  bool canCodeGenLower(const VPInstruction &I, unsigned VF) const override;
  void markLoopUnrolled(VPlanVector &Plan) override;
  Function *getFunction() const override { return &F; }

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
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_VPLANNERLLVMSTANDIN_H
