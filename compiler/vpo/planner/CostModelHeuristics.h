//===- CostModelHeuristics.h - Lists of target cost heuristics --*- C++ -*-===//
//
// A heuristic corrects the target's price of one instruction, one block or
// one whole plan: `apply(TTICost, Cost, RefCost, Scope, OS)` reads the cost
// before any heuristic (TTICost) and may raise, replace or invalidate the
// running cost (Cost) and the cost outside the loop (RefCost). A list runs
// its heuristics in order and stops once Cost is no longer valid; with a
// dump stream it writes one line per heuristic that changed a cost.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_COSTMODELHEURISTICS_H
#define ZEMYX_VPO_PLANNER_COSTMODELHEURISTICS_H

#include "Vectorizer/Analysis/VPInstructionCost.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/raw_ostream.h"

#include <tuple>
#include <type_traits>

namespace llvm {
namespace vpo {

class VPlanTTICostModel;
class VPlanVector;

namespace VPlanCostModelHeuristics {

/// What every heuristic knows: the per-instruction model it corrects, that
/// model's plan, vector factor and unroll factor, and its own name.
class HeuristicBase {
public:
  HeuristicBase(VPlanTTICostModel &Model, StringRef Name);

  StringRef getName() const { return Name; }
  VPlanTTICostModel &getModel() const { return Model; }

protected:
  VPlanTTICostModel &Model;
  VPlanVector *Plan;
  unsigned VF;
  unsigned UF;

private:
  StringRef Name;
};

/// Heuristics of one scope (`const VPInstruction`, `const VPBasicBlock` or
/// `const VPlanVector`), applied in template order.
template <typename Scope, typename... Heuristics> class HeuristicsList {
public:
  explicit HeuristicsList(VPlanTTICostModel &Model) : List(Heuristics(Model)...) {}

  void apply(const VPInstructionCost &TTICost, VPInstructionCost &Cost,
             VPInstructionCost &RefCost, const Scope *S, raw_ostream *OS) {
    bool First = true;
    std::apply(
        [&](auto &...H) {
          (applyOne(H, First, TTICost, Cost, RefCost, S, OS), ...);
        },
        List);
  }

  /// The list's heuristic of type `H`, or null.
  template <typename H> H *get() {
    if constexpr ((std::is_same_v<H, Heuristics> || ...))
      return &std::get<H>(List);
    else
      return nullptr;
  }

private:
  template <typename H>
  static void applyOne(H &Heuristic, bool &First, const VPInstructionCost &TTICost,
                       VPInstructionCost &Cost, VPInstructionCost &RefCost, const Scope *S,
                       raw_ostream *OS) {
    if (!First && !Cost.isValid())
      return;
    First = false;
    VPInstructionCost Before = Cost, RefBefore = RefCost;
    Heuristic.apply(TTICost, Cost, RefCost, S, OS);
    if (OS && (!same(Before, Cost) || !same(RefBefore, RefCost))) {
      *OS << (std::is_same_v<std::remove_const_t<Scope>, VPlanVector> ? "  " : "      ") << "Heuristic "
          << Heuristic.getName() << ": cost " << Before << " -> " << Cost;
      if (!same(RefBefore, RefCost))
        *OS << ", outside " << RefBefore << " -> " << RefCost;
      *OS << '\n';
    }
  }

  static bool same(const VPInstructionCost &A, const VPInstructionCost &B) {
    return A.getState() == B.getState() && !(A < B) && !(B < A);
  }

  std::tuple<Heuristics...> List;
};

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_COSTMODELHEURISTICS_H
