//===- PragmaOmpOrderedSimdExtractPass.h - Ordered-SIMD bodies out -*- C++ -*-===//
//
// Moves the body of every ordered region with the SIMD property into a
// function of its own, marked always-inline, so that the directive-based
// vectoriser sees a call there and leaves the region's code scalar.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_TRANSFORMS_PRAGMAOMPORDEREDSIMDEXTRACTPASS_H
#define ZEMYX_VPO_TRANSFORMS_PRAGMAOMPORDEREDSIMDEXTRACTPASS_H

#include "LoopOptLimiter.h"

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class DominatorTree;

namespace vpo {
class WRegionInfo;
class WRegionNode;
} // namespace vpo

/// Collects the ordered regions with the SIMD property, depth first.
class OrderedSimdWRegionVisitor {
public:
  explicit OrderedSimdWRegionVisitor(SmallVectorImpl<vpo::WRegionNode *> &Regions)
      : Regions(Regions) {}
  void preVisit(vpo::WRegionNode *W);

private:
  SmallVectorImpl<vpo::WRegionNode *> &Regions;
};

class PragmaOmpOrderedSimdExtractImpl {
public:
  /// Always true.
  bool runImpl(Module &M, function_ref<DominatorTree *(Function &)> GetDT,
               function_ref<vpo::WRegionInfo *(Function &)> GetWRInfo, LoopOptLimiter Limiter);
};

class PragmaOmpOrderedSimdExtractPass : public PassInfoMixin<PragmaOmpOrderedSimdExtractPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_VPO_TRANSFORMS_PRAGMAOMPORDEREDSIMDEXTRACTPASS_H
