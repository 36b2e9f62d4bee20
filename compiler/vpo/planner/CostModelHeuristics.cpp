//===- CostModelHeuristics.cpp - Lists of target cost heuristics ----------===//

#include "planner/CostModelHeuristics.h"

#include "planner/ZemyxVPlanCostModel.h"

namespace llvm {
namespace vpo {
namespace VPlanCostModelHeuristics {

HeuristicBase::HeuristicBase(VPlanTTICostModel &Model, StringRef Name)
    : Model(Model), Plan(Model.getPlan()), VF(Model.getVF()), UF(Model.getUF()), Name(Name) {}

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm
