//===- VPlanCFGBuilder.h - Plain import of an LLVM loop into a plan -*- C++ -*-===//
//
// A straight translation of one legal SIMD loop: each LLVM block becomes a
// plan block, each instruction at most one plan instruction, outside values
// external definitions and outside uses external uses. The loop gets an
// entry block before its preheader, and its exits one final block.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANCFGBUILDER_H
#define ZEMYX_VPO_VECTORIZER_VPLANCFGBUILDER_H

#include "Vectorizer/VPlan/VPBuilder.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {

class AssumeInst;
class BasicBlock;
class BlockFrequencyInfo;
class DominatorTree;
class Instruction;
class Loop;
class LoopInfo;
class PHINode;
class Value;

namespace vpo {

class VPBasicBlock;
class VPInstruction;
class VPlanAssumptionCache;
class VPValue;
class VPlan;

template <typename DerivedT> class VPlanCFGBuilderBase {
public:
  /// `AssumptionCache`, when given, learns the plan's assume calls and the
  /// outside assumptions about the values the loop reads.
  VPlanCFGBuilderBase(VPlan *Plan, Loop *TheLoop, LoopInfo *LI, BlockFrequencyInfo *BFI,
                      VPlanAssumptionCache *AssumptionCache = nullptr)
      : Plan(Plan), BFI(BFI), TheLoop(TheLoop), LI(LI), AssumptionCache(AssumptionCache) {}

  /// The plan block of `BB`, made and appended on first request.
  VPBasicBlock *getOrCreateVPBB(BasicBlock *BB);
  void processBB(BasicBlock *BB);
  void createVPInstructionsForVPBB(VPBasicBlock *VPBB, BasicBlock *BB);
  /// Null for instructions the plan does not keep (branches, dropped
  /// directives).
  VPInstruction *createVPInstruction(Instruction *I);
  /// The plan value that stands for `V` as an operand; never null.
  VPValue *getOrCreateVPOperand(Value *V);
  void addExternalUses(Value *V, VPValue *VPV);
  void fixPhiNodes();
  /// An assumption outside the loop that holds at the loop header.
  bool isValidExternalAssume(const AssumeInst *A, const DominatorTree *DT) const;

  /// The plan value of a loop instruction or an outside value already met.
  VPValue *getMappedValue(const Value *V) const { return ValueMap.lookup(V); }
  VPBasicBlock *getMappedBlock(const BasicBlock *BB) const { return BlockMap.lookup(BB); }

protected:
  VPlan *Plan;
  BlockFrequencyInfo *BFI;
  VPBuilder Builder;
  DenseMap<const BasicBlock *, VPBasicBlock *> BlockMap;
  DenseMap<const Value *, VPValue *> ValueMap;
  SmallVector<PHINode *, 8> PhisToFix;
  Loop *TheLoop;
  LoopInfo *LI;
  VPlanAssumptionCache *AssumptionCache;
};

class VPlanLoopCFGBuilder : public VPlanCFGBuilderBase<VPlanLoopCFGBuilder> {
public:
  using VPlanCFGBuilderBase::VPlanCFGBuilderBase;
  /// Fills the empty plan with the loop; the loop has passed legality.
  void buildCFG();
  /// A copy of `I` in no block, for the entity import's memory aliases.
  VPInstruction *createDetachedVPInstruction(Instruction *I) {
    Builder.clearInsertionPoint();
    return createVPInstruction(I);
  }
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANCFGBUILDER_H
