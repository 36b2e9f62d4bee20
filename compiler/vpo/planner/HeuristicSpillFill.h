//===- HeuristicSpillFill.h - Register pressure of a plan -------*- C++ -*-===//
//
// Adds the stores and loads register allocation will need when a plan
// keeps more values live than the target has registers: a backward
// liveness walk over the plan, per register class, finds each block's peak
// pressure; every register short costs a fixed number of full-width
// spills and fills. Spills inside the plan's loop go to the loop cost,
// the others to the cost outside the loop.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_HEURISTICSPILLFILL_H
#define ZEMYX_VPO_PLANNER_HEURISTICSPILLFILL_H

#include "planner/CostModelHeuristics.h"

#include "llvm/ADT/DenseMap.h"

#include <utility>

namespace llvm {
class Type;
namespace vpo {

class VPBasicBlock;
class VPInstruction;
class VPLoadStoreInst;

namespace VPlanCostModelHeuristics {

class HeuristicSpillFill : public HeuristicBase {
public:
  /// Registers a live value holds, by value.
  using LiveSet = DenseMap<const VPInstruction *, int>;

  explicit HeuristicSpillFill(VPlanTTICostModel &Model) : HeuristicBase(Model, "Spill/Fill") {}

  /// Spill and fill prices of one full vector register and the registers
  /// the loop header's PHIs leave free.
  void init();
  /// Registers of the class (vector or scalar) left by the header PHIs;
  /// negative when the PHIs alone need more.
  int getFreeHWRegs(bool Vector);
  /// Walks `BB` backward, updating the live sets; (scalar, vector) spill
  /// cost of the block's peak pressure.
  std::pair<VPInstructionCost, VPInstructionCost> operator()(const VPBasicBlock *BB,
                                                             LiveSet &ScalarLive,
                                                             LiveSet &VectorLive);
  void apply(const VPInstructionCost &TTICost, VPInstructionCost &Cost,
             VPInstructionCost &RefCost, const VPlanVector *Plan, raw_ostream *OS);

  /// The sub-linear register count of `N` parts: N up to 4, then
  /// (N + 4) / 2 up to 8, then (N + 6) / 2.
  static int registersForParts(int N);
  /// A value of `Ty` whose analysis bits ask for vector code (or whose
  /// type does) holds vector registers; masks do not where AVX-512 keeps
  /// them in mask registers. Valid after `init`.
  bool needsVector(bool VectorBits, Type *Ty) const;
  /// An integer needed as a first- or last-lane scalar.
  static bool needsScalar(bool ScalarBits, Type *Ty);

private:
  struct CostInfo {
    /// The throughput cost is valid and not zero.
    bool Counts = false;
    /// Its integer part (at most a million).
    int IntegerPart = 0;
  };
  CostInfo costOf(const VPInstruction *I);
  int registersOf(Type *Ty);
  bool isRegisterFriendly(const VPLoadStoreInst *LSI) const;
  VPInstructionCost spill(int Pressure, int Free) const;

  VPInstructionCost SpillCost = VPInstructionCost(0);
  VPInstructionCost FillCost = VPInstructionCost(0);
  int FreeScalarRegs = 0;
  int FreeVectorRegs = 0;
  bool HasAVX512 = false;
  /// Registers of a value of each type at the model's factor.
  DenseMap<Type *, int> Registers;
};

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_HEURISTICSPILLFILL_H
