//===- HeuristicSLP.cpp - Loops better left to straight-line code ---------===//

#include "planner/HeuristicSLP.h"

#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instruction.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>

namespace llvm {
namespace vpo {

// Raises the loop cost of a vector plan whose body already holds work that packs well within one
// iteration. `apply` walks the plan's blocks once and gathers stores, loads and reduction finals
// up to the first call that has a cost. It then tests for runs of neighbouring stores and loads,
// and failing that for exactly four reductions of one form; a hit multiplies the loop cost by VF.
// The memory test slides a window over the accesses in the order they were gathered, so accesses
// far apart in the plan are not compared.
static cl::opt<bool> CMScalarSLPAnalysis("vplan-cm-scalar-slp-analysis", cl::init(true),
                                         cl::Hidden,
                                         cl::desc("Enables SLP analysis over scalar VPlan IR"));
static cl::opt<bool> CMUseSLPPatternHeuristics(
    "vplan-cm-use-slp-pattern-heuristics", cl::init(true), cl::Hidden,
    cl::desc("Allows CM to use SLP pattern detecting heuristics"));
static cl::opt<bool> CMUseSLPRedPatternHeuristics(
    "vplan-cm-use-slp-red-pattern-heuristics", cl::init(true), cl::Hidden,
    cl::desc("Allows CM to use SLP reduction pattern detecting heuristics"));
static cl::opt<float> VPlanOverSLPLoadStoreRatio(
    "vplan-over-slp-load-store-ratio", cl::init(5.0f), cl::Hidden,
    cl::desc("Specify the load-to-store instruction count ratio threshold for favoring VPlan "
             "vectorization over SLP"));

namespace VPlanCostModelHeuristics {

namespace {

/// Accesses at most this many elements apart count as neighbours.
constexpr int MaxDistance = 3;
/// Accesses looked at together.
constexpr size_t WindowSize = 16;
/// Loops above this cost (per 16 lanes beyond VF 32) are left as they are.
constexpr unsigned LargeLoopCost = 3500;

// Accepts null, and gives null for a value that is no instruction or has another opcode.
const VPInstruction *asInst(const VPValue *V, unsigned Opcode) {
  const auto *I = dyn_cast_or_null<VPInstruction>(V);
  return I && I->getOpcode() == Opcode ? I : nullptr;
}

} // namespace

// Each round takes the last access as the anchor and marks which element offsets from it, -3 to 3,
// are present. With Width 4 and 4-byte loads at 0, 4, 8 and 12, the anchor at 12 gets K = 3, 2, 1
// plus its own slot, a run of 4. Seven slots exist, so a Width above 7 cannot match.
bool HeuristicSLP::findSLPPattern(AccessList &Refs, unsigned Width) const {
  VPlanScalarEvolution *SE = Plan->getVPSE();
  const DataLayout &DL = Model.getDataLayout();
  // Tested before the pop: the anchor and the Width - 1 accesses left can still form a run.
  while (Refs.size() >= Width && SE) {
    const VPLoadStoreInst *Last = Refs.pop_back_val();
    const uint64_t Bits = DL.getTypeSizeInBits(Last->getValueType()).getKnownMinValue();
    // Elements must fill a power-of-two number of bytes; an 80-bit float (10 bytes) is passed over
    // as an anchor.
    if (Bits < 8 || Bits % 8 != 0 || !isPowerOf2_64(Bits / 8))
      continue;
    const int64_t Bytes = int64_t(Bits / 8);
    bool Slots[2 * MaxDistance + 1] = {};
    Slots[MaxDistance] = true;
    for (const VPLoadStoreInst *Other : Refs) {
      if (DL.getTypeSizeInBits(Other->getValueType()).getKnownMinValue() != Bits)
        continue;
      VPlanSCEV *Diff = SE->getMinusExpr(Last->getAddressSCEV(), Other->getAddressSCEV());
      int64_t Distance = 0;
      // Distances unknown at compile time, or not a whole number of elements, say nothing about
      // neighbours.
      if (!Diff || !SE->isIntConstant(Diff, Distance) || Distance % Bytes != 0)
        continue;
      const int64_t K = Distance / Bytes;
      if (K >= -MaxDistance && K <= MaxDistance)
        Slots[K + MaxDistance] = true;
    }
    unsigned Run = 0;
    // Accesses to the same address share one slot, so duplicates do not lengthen a run.
    for (bool Set : Slots) {
      Run = Set ? Run + 1 : 0;
      if (Run >= Width)
        return true;
    }
  }
  return false;
}

bool HeuristicSLP::ProcessSLPMemrefs(const AccessList &Refs, unsigned Width) const {
  // The first window is tried whatever the size, so short lists get one pass. With 18 accesses
  // Start takes 0, 1 and 2, and the last window ends exactly at the list's end.
  for (size_t Start = 0; Start == 0 || Start + WindowSize - 1 < Refs.size(); ++Start) {
    const size_t End = std::min(Refs.size(), Start + WindowSize);
    // A copy, because the search empties the list it is given.
    AccessList Window(Refs.begin() + std::min(Start, Refs.size()), Refs.begin() + End);
    if (findSLPPattern(Window, Width))
      return true;
  }
  return false;
}

bool HeuristicSLP::checkForSLPRedn(const VPInstruction *Final, const VPBasicBlock *Header) const {
  if (!Final || Final->getNumOperands() == 0 || !Header)
    return false;
  const auto *V = dyn_cast<VPInstruction>(Final->getOperand(0));
  // The final may read the update through the exit's loop-closed PHI.
  if (const auto *Phi = dyn_cast_or_null<VPPHINode>(V); Phi && Phi->getNumIncomingValues() == 1)
    V = dyn_cast<VPInstruction>(Phi->getIncomingValue(0u));
  // Only sums of doubles qualify; a final over any other operation is counted by `apply` as a
  // different reduction.
  if (!V || !V->getType()->isDoubleTy() || V->getOpcode() != Instruction::FAdd)
    return false;
  // Addition and multiplication commute, so both operand orders are tried at each level.
  for (unsigned XIdx : {0u, 1u}) {
    const auto *X = dyn_cast<VPInstruction>(V->getOperand(XIdx));
    const VPInstruction *Mul = asInst(V->getOperand(1 - XIdx), Instruction::FMul);
    if (!X || !Mul || !isa<VPPHINode>(X) || X->getParent() != Header)
      continue;
    for (unsigned LIdx : {0u, 1u}) {
      const auto *L1 = dyn_cast<VPLoadStoreInst>(Mul->getOperand(LIdx));
      const VPInstruction *Conv = asInst(Mul->getOperand(1 - LIdx), Instruction::UIToFP);
      const auto *L2 = Conv ? dyn_cast<VPLoadStoreInst>(Conv->getOperand(0)) : nullptr;
      if (!L1 || !L2 || L1->getOpcode() != Instruction::Load ||
          L2->getOpcode() != Instruction::Load || L1->getParent() != Header ||
          L2->getParent() != Header)
        continue;
      bool Reversed = false;
      // A forward unit stride is rejected too: the call has to succeed and also report the access
      // as reversed.
      if (!Model.isUnitStrideLoadStore(L1, Reversed) || !Reversed)
        continue;
      if (Model.isOptimizedVLSGroupMember(L2, 1).first)
        return true;
    }
  }
  return false;
}

void HeuristicSLP::apply(const VPInstructionCost &TTICost, VPInstructionCost &Cost,
                         VPInstructionCost &RefCost, const VPlanVector *P,
                         raw_ostream *) const {
  if (!Cost.isValid() || !RefCost.isValid())
    return;
  // The straight-line gain of the scalar loop ("vplan-cm-scalar-slp-analysis")
  // needs the loop optimiser's memory references and dependences, which
  // plans from LLVM IR lack: it is 0 for them, so the scalar model keeps
  // its cost here.
  const unsigned Divisor = VF >= 32 ? VF / 16 : 1;
  // The bound grows with the factor: up to VF 16 the divisor is 1, at VF 32 it is 2 (cost 7000),
  // at VF 64 it is 4 (cost 14000).
  if (VPInstructionCost(LargeLoopCost) < TTICost / VPInstructionCost(Divisor))
    return;

  const VPLoopInfo *LI = P->getVPLoopInfo();
  // Without a loop the header is null, which makes every reduction final count as a different one.
  const VPBasicBlock *Header = LI && !LI->empty() ? (*LI->begin())->getHeader() : nullptr;
  AccessList Stores, Loads;
  unsigned SLPReductions = 0;
  bool OtherReduction = false;
  bool Stop = false;
  for (const VPBasicBlock &BB : *P) {
    for (const VPInstruction &I : BB) {
      const unsigned Opcode = I.getOpcode();
      if (Opcode == Instruction::Load || Opcode == Instruction::Store) {
        const auto *LSI = cast<VPLoadStoreInst>(&I);
        if (LSI->getAddressSCEV())
          (Opcode == Instruction::Store ? Stores : Loads).push_back(LSI);
      } else if (Opcode == VPInstruction::ReductionFinal ||
                 Opcode == VPInstruction::ReductionFinalInscan) {
        if (checkForSLPRedn(&I, Header))
          ++SLPReductions;
        else
          OtherReduction = true;
      } else if ((Opcode == Instruction::Call || Opcode == VPInstruction::TransformLibraryCall) &&
                 !Model.hasZeroCost(&I)) {
        // What was gathered before the call is still tested below; accesses and reductions after
        // it are not seen. Calls of zero cost do not end the walk.
        Stop = true;
        break;
      }
    }
    if (Stop)
      break;
  }
  // Stores need a pair, loads a run of four. The ratio is strict and uses the whole lists, not the
  // matching window: at 5.0, 4 stores allow 19 loads but not 20.
  bool Pattern = CMUseSLPPatternHeuristics && ProcessSLPMemrefs(Stores, 2) &&
                 ProcessSLPMemrefs(Loads, 4) &&
                 float(Loads.size()) < float(Stores.size()) * float(VPlanOverSLPLoadStoreRatio);
  // One reduction of another form rules this out, even beside four that match.
  if (!Pattern)
    Pattern = CMUseSLPRedPatternHeuristics && SLPReductions == 4 && !OtherReduction;
  if (Pattern)
    Cost *= VPInstructionCost(VF);
}

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm
