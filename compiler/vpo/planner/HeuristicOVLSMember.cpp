//===- HeuristicOVLSMember.cpp - Members of profitable groups -------------===//

#include "planner/HeuristicOVLSMember.h"

#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

// Replaces the price of a load or store that belongs to a profitable access group, leaving Cost
// untouched in every other case. The first member seen asks the model for the group's cost and
// caches it; later members reuse the entry. The whole price then lands on one member, so summing
// over the group counts it once.
static cl::opt<bool>
    UseOVLSCM("vplan-cm-use-ovlscm", cl::init(true), cl::Hidden,
              cl::desc("Consider cost returned by OVLSCostModel for optimized gathers and "
                       "scatters."));

namespace VPlanCostModelHeuristics {

void HeuristicOVLSMember::apply(const VPInstructionCost &, VPInstructionCost &Cost,
                                VPInstructionCost &, const VPInstruction *I, raw_ostream *) {
  VPlanVLSAnalysis *VLSA = Model.getVLSAnalysis();
  const auto *LSI = dyn_cast<VPLoadStoreInst>(I);
  if (!UseOVLSCM || !VLSA || VF == 1 || !LSI)
    return;
  const OptVLS::OVLSGroup *Group = VLSA->getGroupsFor(*Plan, *LSI);
  if (!Group)
    return;
  // Entered as invalid first, so an unprofitable group is remembered too and not asked about
  // again.
  auto [It, New] = GroupCosts.try_emplace(Group, VPInstructionCost::getInvalid());
  if (New) {
    VPInstructionCost GroupCost;
    if (Model.isProfitableVLSGroup(*Group, &GroupCost))
      It->second = GroupCost;
  }
  if (!It->second.isValid())
    return;
  const OptVLS::OVLSMemref *Leader = Group->getInsertPoint();
  // The kind check must precede the static_cast.
  const bool IsLeader =
      Leader && Leader->getKind() == OptVLS::OVLSMemref::VLSK_VPlanVLSClientMemref &&
      static_cast<const VPVLSMemref *>(Leader)->getInstruction() == LSI;
  Cost = IsLeader ? It->second : VPInstructionCost(0);
}

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm
