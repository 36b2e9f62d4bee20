//===- HeuristicSpillFill.cpp - Register pressure of a plan ---------------===//

#include "planner/HeuristicSpillFill.h"

#include "planner/HeuristicUnroll.h"
#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/Analysis/ScalVecAnalysis.h"
#include "Vectorizer/Analysis/VPlanVLSAnalysis.h"
#include "Vectorizer/VPOTargetQueries.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanCFG.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"
#include "llvm/Support/CommandLine.h"

#include <algorithm>

namespace llvm {
namespace vpo {

// Estimates the spill code a plan will need and adds it to the plan's costs. `apply` first has
// `init` price one spill and one fill and work out how many registers the loop header's PHIs leave
// free. It then visits the blocks in post order and walks each one backward, carrying one live set
// per register class from block to block. Each block's peak pressure above the free count is
// turned into a cost, which goes to the loop or to the cost outside it. `init` must run before the
// walk, since the register class tests and the prices depend on its results.
static cl::opt<unsigned> NumberOfSpillsPerExtraReg(
    "vplan-cost-model-number-of-spills-per-extra-reg", cl::init(2), cl::Hidden,
    cl::desc("The number of spills/fills generated on average for each HW register spilled and "
             "restored."));
// When off, each header PHI that needs the class takes one register, however wide it is.
static cl::opt<bool> VPlanPhiPumping("vplan-phi-pumping", cl::init(true), cl::Hidden,
                                     cl::desc("Account for PHI pumping in counting PHI registers."));

namespace VPlanCostModelHeuristics {

namespace {

constexpr TargetTransformInfo::TargetCostKind Throughput = TargetTransformInfo::TCK_RecipThroughput;

// Blocks without an original are skipped; null when no block has one.
const Function *functionOf(const VPlanVector &Plan) {
  for (const VPBasicBlock &BB : Plan)
    if (const BasicBlock *Orig = BB.getOriginalBB())
      return Orig->getParent();
  return nullptr;
}

const VPLoop *planLoop(const VPlanVector *Plan) {
  const VPLoopInfo *LI = Plan->getVPLoopInfo();
  return LI && !LI->empty() ? *LI->begin() : nullptr;
}

bool isAccess(const VPInstruction *I) { return isa<VPLoadStoreInst>(I); }

/// Registers of one class live at a point of the walk, with their sum kept
/// as entries change.
class LiveRegisters {
public:
  // The live set outlives this object and may arrive filled by a block visited earlier, so the sum
  // starts from its entries. While this object exists, changes to the set have to go through it or
  // the sum drifts.
  explicit LiveRegisters(HeuristicSpillFill::LiveSet &Live) : Live(Live) {
    for (const auto &Entry : Live)
      Total += Entry.second;
  }
  // Replaces an earlier entry instead of adding to it, so a value with several uses is counted
  // once.
  void set(const VPInstruction *V, int R) {
    auto [It, New] = Live.try_emplace(V, R);
    if (!New) {
      Total -= It->second;
      It->second = R;
    }
    Total += R;
  }
  void erase(const VPInstruction *V) {
    auto It = Live.find(V);
    if (It == Live.end())
      return;
    Total -= It->second;
    Live.erase(It);
  }
  int sum() const { return Total; }

private:
  HeuristicSpillFill::LiveSet &Live;
  int Total = 0;
};

} // namespace

// An invalid or zero cost leaves `Counts` false, which keeps the instruction out of the liveness
// walk. A cost of one half counts, yet has integer part 0.
HeuristicSpillFill::CostInfo HeuristicSpillFill::costOf(const VPInstruction *I) {
  VPInstructionCost C = Model.getQueryCost(I);
  CostInfo Info;
  if (!C.isValid())
    return Info;
  const int64_t Raw = C.getRawValue();
  Info.Counts = Raw != 0;
  // The integer part, without a round trip through floating point.
  Info.IntegerPart =
      Raw <= 0 ? 0 : int(std::min<int64_t>(Raw >> VPInstructionCost::FractionBits, 1000000));
  return Info;
}

// Worked values: 4 parts give 4, 5 give 4, 8 give 6, 9 give 7 and 16 give 11.
int HeuristicSpillFill::registersForParts(int N) {
  if (N <= 4)
    return N;
  if (N <= 8)
    return (N + 4) / 2;
  return (N + 6) / 2;
}

// Floating-point values hold vector registers even when only a scalar is needed; the 80-bit x87
// type is the exception, unless the analysis bits ask for vector code.
bool HeuristicSpillFill::needsVector(bool VectorBits, Type *Ty) const {
  bool Vector = VectorBits || Ty->isVectorTy() ||
                (Ty->isFloatingPointTy() && !Ty->isX86_FP80Ty());
  // Masks live in mask registers where the target has them.
  return Vector && !(Ty->getScalarType()->isIntegerTy(1) && HasAVX512);
}

bool HeuristicSpillFill::needsScalar(bool ScalarBits, Type *Ty) {
  return ScalarBits && Ty->isIntegerTy();
}

// The count depends on the type and VF alone, so it is worked out once per type. Element types
// that cannot form a vector are taken as one part per lane.
int HeuristicSpillFill::registersOf(Type *Ty) {
  auto [It, New] = Registers.try_emplace(Ty, 0);
  if (New) {
    Type *Elt = Ty->getScalarType();
    int Parts = VectorType::isValidElementType(Elt)
                    ? int(Model.getTTI().getNumberOfParts(Model.getWidenedType(Ty, VF)))
                    : int(VF);
    It->second = registersForParts(Parts);
  }
  return It->second;
}

void HeuristicSpillFill::init() {
  const TargetTransformInfo &TTI = Model.getTTI();
  // Has to be settled before `getFreeHWRegs`, which asks `needsVector` whether mask PHIs take
  // vector registers.
  HasAVX512 = false;
  if (const Function *F = functionOf(*Plan))
    if (std::optional<StringRef> ISA =
            VPOTargetQueries(*F, TTI, Model.getTLI()).getISASetForUVKFunctions())
      HasAVX512 = ISA->contains("avx512");
  const DataLayout &DL = Model.getDataLayout();
  const unsigned AS = DL.getAllocaAddrSpace();
  // The price is that of a full-width aligned access: a 512-bit register gives 64 bytes with
  // alignment 64. The lower bound of 1 keeps the vector type and the alignment valid if the target
  // reports no width.
  const unsigned Bytes = std::max(TTI.getLoadStoreVecRegBitWidth(AS) / 8, 1u);
  Type *VT = FixedVectorType::get(Type::getInt8Ty(Plan->getLLVMContext()), Bytes);
  SpillCost = VPInstructionCost(TTI.getMemoryOpCost(Instruction::Store, VT, Align(Bytes), AS,
                                                    Throughput));
  FillCost = VPInstructionCost(TTI.getMemoryOpCost(Instruction::Load, VT, Align(Bytes), AS,
                                                   Throughput));
  FreeScalarRegs = getFreeHWRegs(false);
  FreeVectorRegs = getFreeHWRegs(true);
}

int HeuristicSpillFill::getFreeHWRegs(bool Vector) {
  const TargetTransformInfo &TTI = Model.getTTI();
  int N = int(TTI.getNumberOfRegisters(TTI.getRegisterClassForType(Vector)));
  PartialSumAnalysis &PartialSums = Model.getPartialSums();
  // Must come before the `isCandidatePhi` queries below, which read this analysis.
  PartialSums.analyze(Model, Plan);
  const VPLoop *L = planLoop(Plan);
  const ScalVecAnalysisBase *SVA = Plan->getVPlanSVA();
  // With no loop or no scalar/vector analysis, no PHI is charged and the whole register file
  // counts as free.
  if (!L || !SVA)
    return N;
  for (const VPInstruction &I : *L->getHeader()) {
    const auto *Phi = dyn_cast<VPPHINode>(&I);
    // PHIs stand at the start of a block, so the first other instruction ends the search.
    if (!Phi)
      break;
    Type *Ty = Phi->getType();
    if (Vector ? !needsVector(SVA->instNeedsVectorCode(Phi), Ty)
               : !needsScalar(SVA->instNeedsFirstScalarCode(Phi) ||
                                  SVA->instNeedsLastScalarCode(Phi),
                              Ty))
      continue;
    if (Vector && VPlanPhiPumping) {
      int Parts = VectorType::isValidElementType(Ty->getScalarType())
                      ? int(TTI.getNumberOfParts(widenedCostType(Ty, VF)))
                      : int(VF);
      // A partial-sum candidate is charged one copy per unrolled iteration. With 512-bit
      // registers, a double PHI at VF 16 has 2 parts; at UF 4 it takes 8, leaving 24 of 32
      // registers.
      if (isUnrollHeuristicEnabled() && PartialSums.isCandidatePhi(Phi))
        Parts *= int(UF);
      N -= Parts;
    } else {
      N -= 1;
    }
  }
  return N;
}

// True when the access is expected to stay a vector memory operation; false makes the walk charge
// extra registers for handling it lane by lane.
bool HeuristicSpillFill::isRegisterFriendly(const VPLoadStoreInst *LSI) const {
  Type *T = LSI->getValueType();
  bool Vectorizable = VectorType::isValidElementType(T) || T->isVoidTy() ||
                      (isa<FixedVectorType>(T) &&
                       cast<FixedVectorType>(T)->getElementType()->isSingleValueType());
  if (!Vectorizable || !LSI->isSimple())
    return false;
  const unsigned Opcode = LSI->getOpcode();
  if (Opcode == VPInstruction::CompressStore || Opcode == VPInstruction::CompressStoreNonu ||
      Opcode == VPInstruction::ExpandLoad || Opcode == VPInstruction::ExpandLoadNonu)
    return true;
  const TargetTransformInfo &TTI = Model.getTTI();
  const Align A = Model.getMemInstAlignment(LSI);
  Type *Wt = T->isVoidTy() ? T : Model.getWidenedType(T, VF);
  const bool Load = Opcode == Instruction::Load;
  bool Reversed = false;
  // A unit-stride access is decided here. Under a block predicate it needs a legal masked form,
  // and the group and gather tests below are not tried as a fallback.
  if (Model.isUnitStrideLoadStore(LSI, Reversed)) {
    if (!LSI->getParent() || !LSI->getParent()->getPredicate())
      return true;
    return Load ? TTI.isLegalMaskedLoad(Wt, A, LSI->getPointerAddressSpace())
                : TTI.isLegalMaskedStore(Wt, A, LSI->getPointerAddressSpace());
  }
  if (VPlanVLSAnalysis *VLSA = Model.getVLSAnalysis(); VLSA && VLSA->getGroupsFor(*Plan, *LSI))
    return true;
  if (T->isVoidTy())
    return false;
  return Load ? TTI.isLegalMaskedGather(Wt, A) : TTI.isLegalMaskedScatter(Wt, A);
}

// At the default of 2, a pressure of 20 with 16 free costs 4 * 2 = 8 spill and fill pairs. A
// negative `Free` is charged even at pressure 0.
VPInstructionCost HeuristicSpillFill::spill(int Pressure, int Free) const {
  if (Pressure <= Free)
    return VPInstructionCost(0);
  return VPInstructionCost(Pressure - Free) * VPInstructionCost(unsigned(NumberOfSpillsPerExtraReg)) *
         (SpillCost + FillCost);
}

// Going backward, a definition ends a value's life and a use starts it, so the sums after each
// step are the registers live just above that instruction.
std::pair<VPInstructionCost, VPInstructionCost>
HeuristicSpillFill::operator()(const VPBasicBlock *BB, LiveSet &ScalarLive, LiveSet &VectorLive) {
  int MaxScalar = 0, MaxVector = 0;
  ScalVecAnalysisBase *SVA = Plan->getVPlanSVA();
  if (!SVA)
    return {VPInstructionCost(0), VPInstructionCost(0)};
  auto Scalar = [](SVABits B) {
    return B.test(ScalVecAnalysisBase::FirstScalar) || B.test(ScalVecAnalysisBase::LastScalar);
  };
  LiveRegisters ScalarRegs(ScalarLive), VectorRegs(VectorLive);
  for (const VPInstruction &I : reverse(*BB)) {
    const CostInfo Cost = costOf(&I);
    // Skipped as a whole: the operands of such an instruction are not made live by it.
    if (!Cost.Counts)
      continue;
    // One look-up of the instruction's record answers the questions about
    // it and its operands.
    const ScalVecAnalysisBase::VPInstSVABits *Bits = SVA->getInstructionBits(&I);
    const SVABits InstBits = Bits ? Bits->InstBits : SVABits();
    auto OperandBits = [&](unsigned Idx) {
      return Bits && Idx < Bits->OperandBits.size() ? Bits->OperandBits[Idx] : SVABits();
    };
    Type *Ty = I.getType();
    const bool DefVector = needsVector(InstBits.test(ScalVecAnalysisBase::Vector), Ty);
    const bool DefScalar = needsScalar(Scalar(InstBits), Ty);
    // The definition goes before the operands are entered, so the result and the operands are not
    // counted together.
    if (DefVector)
      VectorRegs.erase(&I);
    if (DefScalar)
      ScalarRegs.erase(&I);
    bool TouchVector = DefVector, TouchScalar = DefScalar;
    for (unsigned Idx = 0, E = I.getNumOperands(); Idx < E; ++Idx) {
      // Constants and other operands that are not instructions take no register here.
      const auto *Op = dyn_cast<VPInstruction>(I.getOperand(Idx));
      if (!Op)
        continue;
      Type *OpTy = Op->getType();
      const SVABits Use = OperandBits(Idx);
      const bool UseVector = needsVector(Use.test(ScalVecAnalysisBase::Vector), OpTy);
      const bool UseScalar = needsScalar(Scalar(Use), OpTy);
      // Matches the skip above: a value whose own definition is passed over would never be erased
      // again, so it must not enter the sets.
      if ((!UseVector && !UseScalar) || !costOf(Op).Counts)
        continue;
      const int R = registersOf(OpTy);
      // A value can be needed in both forms and is then live in both classes.
      if (UseVector) {
        VectorRegs.set(Op, R);
        TouchVector = true;
      }
      if (UseScalar) {
        ScalarRegs.set(Op, R);
        TouchScalar = true;
      }
    }
    int VectorPressure, ScalarPressure;
    // The extra applies at this instruction only and never enters the live sets. An access costing
    // 20 adds (20 + 6) / 2 = 13 registers to both classes, whether or not its operands touch them.
    if (isAccess(&I) && VF > 1 && !isRegisterFriendly(cast<VPLoadStoreInst>(&I))) {
      // An emulated gather or scatter holds its lanes' addresses and values.
      const int Extra =
          registersForParts(Cost.IntegerPart);
      VectorPressure = VectorRegs.sum() + Extra;
      ScalarPressure = Extra + ScalarRegs.sum();
    } else {
      // An instruction that does not touch a class reports 0 for it. Values merely live through a
      // block therefore do not raise that block's peak.
      VectorPressure = TouchVector ? VectorRegs.sum() : 0;
      ScalarPressure = TouchScalar ? ScalarRegs.sum() : 0;
    }
    MaxScalar = std::max(MaxScalar, ScalarPressure);
    MaxVector = std::max(MaxVector, VectorPressure);
  }
  return {spill(MaxScalar, FreeScalarRegs), spill(MaxVector, FreeVectorRegs)};
}

void HeuristicSpillFill::apply(const VPInstructionCost &, VPInstructionCost &Cost,
                               VPInstructionCost &RefCost, const VPlanVector *P, raw_ostream *) {
  const TargetTransformInfo &TTI = Model.getTTI();
  // A target reporting no registers in either class gives nothing to measure against, and an empty
  // plan has no front block to start from.
  if (TTI.getNumberOfRegisters(TTI.getRegisterClassForType(false)) == 0 ||
      TTI.getNumberOfRegisters(TTI.getRegisterClassForType(true)) == 0 || P->empty())
    return;
  init();
  const VPLoop *L = planLoop(P);
  LiveSet ScalarLive, VectorLive;
  // Post order reaches successors first, back edges aside, as a backward walk needs. The two sets
  // are shared by all blocks and not reset, so a value left live by one branch is still counted in
  // a sibling visited later.
  for (const VPBasicBlock *BB : post_order(&P->front())) {
    auto [Scalar, Vector] = (*this)(BB, ScalarLive, VectorLive);
    VPInstructionCost Sum = Scalar + Vector;
    // Without a loop, everything goes to the cost outside it.
    if (L && L->contains(BB))
      Cost += Sum;
    else
      RefCost += Sum;
  }
}

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm
