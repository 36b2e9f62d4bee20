//===- HeuristicPsadbw.cpp - Sums of absolute byte differences ------------===//

#include "planner/HeuristicPsadbw.h"

#include "planner/ZemyxVPlanCostModel.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Intrinsics.h"

namespace llvm {
namespace vpo {
namespace VPlanCostModelHeuristics {

namespace {

// Lowers the scalar loop's cost where sums of absolute byte differences could become one packed
// instruction, so that a vector plan has to beat that form. initForVPlan does its work at VF 1:
// from each header phi it walks the chain of adds back, lets checkPsadwbPattern match the
// differences, and stores the instructions found in PatternSets under the phi. apply later turns
// these sets into a saving, so it must run after initForVPlan. The small helpers answer a mismatch
// with null or false, which lets the matchers chain them.
const VPInstruction *asInst(const VPValue *V, unsigned Opcode) {
  const auto *I = dyn_cast_or_null<VPInstruction>(V);
  return I && I->getOpcode() == Opcode ? I : nullptr;
}

// Accepts the VPlan opcode as well as a call, plain or transformed, to the abs intrinsic.
bool isAbs(const VPInstruction *I) {
  if (I->getOpcode() == VPInstruction::Abs)
    return true;
  if (I->getOpcode() != Instruction::Call && I->getOpcode() != VPInstruction::TransformLibraryCall)
    return false;
  const auto *Call = dyn_cast<VPCallInstruction>(I);
  return Call && Call->getIntrinsicID() == Intrinsic::abs;
}

/// zext of an 8-bit value.
const VPInstruction *byteZExt(const VPValue *V) {
  const VPInstruction *Z = asInst(V, Instruction::ZExt);
  if (!Z || !Z->getOperand(0)->getType()->getScalarType()->isIntegerTy(8))
    return nullptr;
  return Z;
}

bool isMinusOne(const VPValue *V) {
  const auto *C = dyn_cast_or_null<VPConstantInt>(V);
  return C && C->getConstantInt()->isMinusOne();
}

} // namespace

// Matches abs(zext a - zext b), or the same difference written as zext a + zext b * -1, with a and
// b 8-bit. Set is changed only on a full match, so a failed attempt leaves no partial members.
bool HeuristicPsadbw::checkPsadwbPattern(const VPInstruction *I, PatternSet &Set) {
  if (!I || !isAbs(I) || I->getNumOperands() == 0)
    return false;
  const auto *D = dyn_cast<VPInstruction>(I->getOperand(0));
  if (!D || D->getNumOperands() < 2)
    return false;
  if (D->getOpcode() == Instruction::Sub) {
    const VPInstruction *A = byteZExt(D->getOperand(0)), *B = byteZExt(D->getOperand(1));
    if (!A || !B)
      return false;
    Set.insert({I, D, A, B});
    return true;
  }
  if (D->getOpcode() != Instruction::Add)
    return false;
  // Add and mul commute, so both operand orders are tried at each level.
  for (unsigned AIdx : {0u, 1u}) {
    const VPInstruction *A = byteZExt(D->getOperand(AIdx));
    const VPInstruction *Mul = asInst(D->getOperand(1 - AIdx), Instruction::Mul);
    if (!A || !Mul)
      continue;
    for (unsigned BIdx : {0u, 1u}) {
      const VPInstruction *B = byteZExt(Mul->getOperand(BIdx));
      if (B && isMinusOne(Mul->getOperand(1 - BIdx))) {
        Set.insert({I, D, Mul, A, B});
        return true;
      }
    }
  }
  return false;
}

void HeuristicPsadbw::initForVPlan() {
  if (VF != 1)
    return;
  PatternSets.clear();
  const VPLoopInfo *LI = Plan->getVPLoopInfo();
  if (!LI || LI->empty())
    return;
  const VPLoop *L = *LI->begin();
  const VPBasicBlock *Latch = L->getLoopLatch();
  if (L->getParentLoop() || !Latch)
    return;
  const VPBasicBlock *Header = L->getHeader();
  // Phis lead the block, so the first other instruction ends the scan.
  for (const VPInstruction &I : *Header) {
    const auto *Phi = dyn_cast<VPPHINode>(&I);
    if (!Phi)
      break;
    const VPInstruction *V = asInst(Phi->getIncomingValue(Latch), Instruction::Add);
    if (!V)
      continue;
    PatternSet Set;
    SmallVector<const VPInstruction *, 8> Stack{V};
    SmallPtrSet<const VPInstruction *, 16> Seen;
    while (!Stack.empty()) {
      const VPInstruction *X = Stack.pop_back_val();
      // Sums may share their terms: each is walked once.
      if (!Seen.insert(X).second)
        continue;
      if (X->getOpcode() != Instruction::Add || X->getNumOperands() != 2)
        continue;
      const auto *P = dyn_cast<VPInstruction>(X->getOperand(0));
      const auto *Q = dyn_cast<VPInstruction>(X->getOperand(1));
      if (!P || !Q)
        continue;
      // Sums may be widened between steps.
      auto Unwiden = [](const VPInstruction *T) {
        if (T->getOpcode() == Instruction::ZExt)
          if (const auto *Inner = dyn_cast<VPInstruction>(T->getOperand(0)))
            return Inner;
        return T;
      };
      P = Unwiden(P);
      Q = Unwiden(Q);
      if (P->getOpcode() == Instruction::Add)
        Stack.push_back(P);
      if (Q->getOpcode() == Instruction::Add)
        Stack.push_back(Q);
      bool MatchedP = checkPsadwbPattern(P, Set);
      bool MatchedQ = checkPsadwbPattern(Q, Set);
      // The phi and this add join only when a direct operand matched; adds that merely combine
      // other sums are left to the pass below.
      if (MatchedP || MatchedQ)
        Set.insert({Phi, X});
    }
    if (Set.empty())
      continue;
    // One pass in block order is enough for a chain within the header, since an operand added here
    // comes before its user: first the widening of a member, then an add of it and another member.
    for (const VPInstruction &N : *Header) {
      const bool ZExtOfMember =
          N.getOpcode() == Instruction::ZExt && isa<VPInstruction>(N.getOperand(0)) &&
          Set.contains(cast<VPInstruction>(N.getOperand(0)));
      const bool AddOfMembers = N.getOpcode() == Instruction::Add &&
                                isa<VPInstruction>(N.getOperand(0)) &&
                                isa<VPInstruction>(N.getOperand(1)) &&
                                Set.contains(cast<VPInstruction>(N.getOperand(0))) &&
                                Set.contains(cast<VPInstruction>(N.getOperand(1)));
      if (ZExtOfMember || AddOfMembers)
        Set.insert(&N);
    }
    // Decides whether the set is kept: an exact trip count of 16 with one abs drops it, with four
    // keeps it.
    unsigned AbsCount = 0;
    for (const VPInstruction *M : Set)
      AbsCount += isAbs(M);
    const TripCountInfo TC = L->getTripCountInfo();
    // A short known loop of few differences is unrolled into the packed
    // instruction's shape by the scalar optimiser anyway.
    if (TC.IsEstimated || AbsCount >= 4 || (TC.TripCount != 8 && TC.TripCount != 16))
      PatternSets[Phi] = std::move(Set);
  }
}

void HeuristicPsadbw::apply(const VPInstructionCost &, VPInstructionCost &Cost,
                            VPInstructionCost &, const VPlanVector *, raw_ostream *) const {
  VPInstructionCost Saving(0);
  const VPInstructionCost One(1);
  for (const auto &[Phi, Set] : PatternSets) {
    VPInstructionCost C(0);
    unsigned Shared = 0;
    // Sums the set's prices, doubles the total and halves it once per member with users beyond the
    // expected number, two for the phi and one otherwise. A sum of 10 gives 20, or 10 with one
    // shared member and 5 with two; less the 1 charged for the packed form, the saving is 19, 9 or
    // 4.
    for (const VPInstruction *M : Set) {
      VPInstructionCost T = Model.getTTICost(M, TargetTransformInfo::TCK_RecipThroughput);
      if (T.isUnknown())
        continue;
      C += T;
      const unsigned Needed = M == Phi ? 2 : 1;
      Shared += M->getNumUsers() > Needed;
    }
    C *= VPInstructionCost(2);
    for (unsigned K = 0; K < Shared && C.isValid(); ++K)
      C /= VPInstructionCost(2);
    if (C.isValid() && One < C)
      Saving += C - One;
  }
  if (!Saving.isValid() || !Cost.isValid())
    return;
  // The scalar loop keeps at least one unit of cost: a saving that leaves
  // less than 1 (also one equal to the cost) stops at 1.
  VPInstructionCost Lowered = Cost - Saving;
  // Cost 30 with saving 19 becomes 11, cost 10 becomes 1, and a cost already below 1 is left as it
  // was.
  if (Lowered < One)
    Lowered = Cost < One ? Cost : One;
  Cost = Lowered;
}

} // namespace VPlanCostModelHeuristics
} // namespace vpo
} // namespace llvm
