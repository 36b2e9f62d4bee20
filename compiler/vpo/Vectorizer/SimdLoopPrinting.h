//===- SimdLoopPrinting.h - What the SIMD-loop printers share ----*- C++ -*-===//
//
// The test printers of the vectoriser's stages walk the same loops: the
// SIMD regions of a function in region-graph order, each with its loop and
// its legality answer, and build the initial plan as the planner does.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_SIMDLOOPPRINTING_H
#define ZEMYX_VPO_VECTORIZER_SIMDLOOPPRINTING_H

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class AssumptionCache;
class DominatorTree;
class Loop;
class LoopInfo;
class ScalarEvolution;
class raw_ostream;

namespace vpo {

class LegalityLLVM;
class VPlanNonMasked;
class WRNVecLoopNode;
struct VPlanBailoutRemark;

/// The function's analyses the printers read.
struct SimdLoopAnalyses {
  Function &F;
  LoopInfo &LI;
  DominatorTree &DT;
  ScalarEvolution &SE;
  AssumptionCache &AC;
};

/// Builds F's region graph and hands each SIMD region, in order, to one of
/// the three callbacks: `NoLoop` when the region has no loop, `Refused`
/// when legality refuses its loop, `Legal` otherwise (the legality object
/// lives for the call).
void forEachSimdLoop(
    Function &F, FunctionAnalysisManager &FAM, function_ref<void(WRNVecLoopNode &)> NoLoop,
    function_ref<void(Loop &, const VPlanBailoutRemark &)> Refused,
    function_ref<void(const SimdLoopAnalyses &, WRNVecLoopNode &, Loop &, LegalityLLVM &)> Legal);

/// Fills `Plan` with the initial plan of L as the planner builds it (the
/// hierarchical CFG over the function's analyses); false when the import
/// fails.
bool buildInitialPlanOf(const SimdLoopAnalyses &A, WRNVecLoopNode &Region, Loop &L,
                        LegalityLLVM &Legal, VPlanNonMasked &Plan);

/// The initial plan with its loop entities lowered, the vector trip count in
/// place and the plan's analyses made, as the later stages start from; on
/// failure prints "not built" or "entities not lowered" for the loop to `OS`
/// and returns false.
bool buildLoweredPlanOf(const SimdLoopAnalyses &A, WRNVecLoopNode &Region, Loop &L,
                        LegalityLLVM &Legal, VPlanNonMasked &Plan, raw_ostream &OS);

/// Hands each SIMD loop that legality accepts to `Use` with its lowered plan
/// (`buildLoweredPlanOf`); prints "not vectorizable" to `OS` for the loops
/// legality refuses. Regions without a loop are skipped.
void forEachLoweredPlan(Function &F, FunctionAnalysisManager &FAM, raw_ostream &OS,
                        function_ref<void(const SimdLoopAnalyses &, Loop &, VPlanNonMasked &)> Use);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_SIMDLOOPPRINTING_H
