//===- PipelinePassStandIns.cpp - Pipeline passes not built yet -----------===//

#include "PipelinePassStandIns.h"
#include "DirectiveCalls.h"
#include "OptimizationDiagInfo.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

#define MODULE_ANALYSIS_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                 \
  AnalysisKey CLASS##StandIn::Key;
#include "PipelinePassStandIns.def"

namespace {

/// Reports `F` once for each construct it calls that no pass lowers:
/// directive regions and, unless `SubscriptsAreLowered`, subscript
/// intrinsics. Our front ends make neither.
void refuseUnloweredIntrinsics(Function &F, bool SubscriptsAreLowered) {
  bool SawDirective = false;
  bool SawSubscript = false;
  for (Instruction &I : instructions(F)) {
    auto *Call = dyn_cast<CallBase>(&I);
    const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
    if (!Callee)
      continue;
    const StringRef Name = Callee->getName();
    SawDirective |= Name.starts_with("llvm.directive.region.");
    SawSubscript |= !SubscriptsAreLowered && Name.starts_with("llvm.zemyx.subscript");
  }
  if (SawDirective)
    F.getContext().diagnose(OptimizationErrorDiagInfo(
        "Function \"" + F.getName() + "\": directive regions are not supported yet"));
  if (SawSubscript)
    F.getContext().diagnose(OptimizationErrorDiagInfo(
        "Function \"" + F.getName() + "\": subscript intrinsics are not supported yet"));
}

/// Tells `Declined` of each SIMD loop of `F`: the directive regions whose
/// entry opens with the SIMD clause, as the kernel clones' lane loops do.
void declineSimdLoops(Function &F, const std::function<void(Function &, unsigned)> &Declined) {
  if (!Declined)
    return;
  unsigned SimdLoops = 0;
  for (Instruction &I : instructions(F)) {
    bool IsEntry = false;
    if (directive_calls::getRegionDirectiveString(&I, &IsEntry) == "DIR.OMP.SIMD" && IsEntry)
      ++SimdLoops;
  }
  // The hook marks the function: it is called after the walk.
  for (unsigned Loop = 0; Loop < SimdLoops; ++Loop)
    Declined(F, /*Bailout=*/0);
}

} // namespace

#define FUNCTION_PIPELINE_DECLINING_STAND_IN(CLASS, NAME, FAMILY)              \
  PreservedAnalyses CLASS##StandIn::run(Function &F,                           \
                                        FunctionAnalysisManager &) {           \
    declineSimdLoops(F, Declined);                                             \
    return PreservedAnalyses::all();                                           \
  }
#define FUNCTION_PIPELINE_REFUSING_STAND_IN(CLASS, NAME, FAMILY)               \
  PreservedAnalyses CLASS##StandIn::run(Function &F,                           \
                                        FunctionAnalysisManager &) {           \
    refuseUnloweredIntrinsics(F, /*SubscriptsAreLowered=*/false);              \
    return PreservedAnalyses::all();                                           \
  }
#include "PipelinePassStandIns.def"

PreservedAnalyses DirectiveRegionLoweringStandIn::run(Function &F, FunctionAnalysisManager &) {
  refuseUnloweredIntrinsics(F, /*SubscriptsAreLowered=*/true);
  return PreservedAnalyses::all();
}

ArrayRef<PipelineStandInRow> llvm::getPipelineStandInRows() {
  static const PipelineStandInRow Rows[] = {
#define MODULE_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                          \
  {#CLASS, NAME, #FAMILY, PipelineStandInRow::ModulePass},
#define FUNCTION_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                        \
  {#CLASS, NAME, #FAMILY, PipelineStandInRow::FunctionPass},
#define LOOP_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                            \
  {#CLASS, NAME, #FAMILY, PipelineStandInRow::LoopPass},
#define MODULE_ANALYSIS_PIPELINE_STAND_IN(CLASS, NAME, FAMILY)                 \
  {#CLASS, NAME, #FAMILY, PipelineStandInRow::ModuleAnalysis},
#include "PipelinePassStandIns.def"
  };
  return Rows;
}
