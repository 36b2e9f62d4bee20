//===- VPlanHCFGBuilder.h - The initial plan of a SIMD loop -*- C++ -*-===//
//
// Builds the initial plan of one legal SIMD loop of LLVM IR: the plain
// import of its blocks, dominator trees and loop info, each plan loop's
// source loop, debug location, report and trip counts, and the loop
// entities made from legality's lists.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANHCFGBUILDER_H
#define ZEMYX_VPO_VECTORIZER_VPLANHCFGBUILDER_H

#include "Vectorizer/VPlan/VPLoopInfo.h"

#include "llvm/ADT/SmallVector.h"

#include <memory>

namespace llvm {

class AssumptionCache;
class BlockFrequencyInfo;
class DataLayout;
class DominatorTree;
class Instruction;
class Loop;
class LoopInfo;
class MDNode;
class ScalarEvolution;
class Value;

namespace vpo {

class LegalityLLVM;
class VPInstruction;
class VPLoopEntitiesConverterBase;
class VPValue;
class VPlanLoopCFGBuilder;
class VPlanVector;
class WRNVecLoopNode;

class VPlanHCFGBuilder {
public:
  using ConvertersTy = SmallVector<std::unique_ptr<VPLoopEntitiesConverterBase>, 2>;

  VPlanHCFGBuilder(Loop *L, LoopInfo *LI, const DataLayout &DL, const WRNVecLoopNode *WRL,
                   VPlanVector *Plan, LegalityLLVM *Legal, AssumptionCache &AC,
                   const DominatorTree &DT, ScalarEvolution *SE, BlockFrequencyInfo *BFI);
  virtual ~VPlanHCFGBuilder();

  /// Fills the plan; false when the plain import fails.
  bool buildHierarchicalCFG();

  /// The trip counts given by the loop-count entries of `LoopID`.
  static TripCountInfo readIRLoopMetadata(MDNode *LoopID);

  // Used by the list converters while the plain import's maps live.
  VPValue *getOrCreateVPOperand(Value *V);
  /// A copy of `I` in no block, its operands the plan values of its
  /// operands.
  VPInstruction *createDetachedVPInstruction(Instruction *I);
  Loop *getLoop() const { return TheLoop; }

protected:
  virtual bool buildPlainCFG(ConvertersTy &Converters);
  virtual void populateVPLoopMetadata(VPLoopInfo *VPLInfo);
  virtual void passEntitiesToVPlan(ConvertersTy &Converters);

  Loop *TheLoop;
  LoopInfo *LI;
  BlockFrequencyInfo *BFI;
  const WRNVecLoopNode *WRLp;
  VPlanVector *Plan;
  LegalityLLVM *Legal;
  ScalarEvolution *SE;
  const DominatorTree *DT;
  AssumptionCache *AC;

private:
  void convertEntityDescriptors(ConvertersTy &Converters);

  /// The plain import while it runs; its maps serve the converters.
  VPlanLoopCFGBuilder *PlainBuilder = nullptr;
  /// A linear clause's constant step that does not fit its type.
  bool LinearStepOverflow = false;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANHCFGBUILDER_H
