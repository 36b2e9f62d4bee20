//===- OptReportTestPass.h - Writes and prints test remarks -----*- C++ -*-===//
//
// "zemyx-opt-report-test": adds remark 99999 to every function and loop
// through the report thunks, then prints the function's report and its loops'
// through OptReportUtils to the report output. Its options choose the level,
// the phase, an origin, and a loop whose report is preserved as if the loop
// disappeared. The lit tests of the report library run it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_OPT_OPTREPORTTESTPASS_H
#define ZEMYX_OPT_OPTREPORTTESTPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class PassBuilder;

class OptReportTestPass : public PassInfoMixin<OptReportTestPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
};

/// Makes "zemyx-opt-report-test" a function pass name of `PB`'s pipelines.
void registerOptReportTestPass(PassBuilder &PB);

} // namespace llvm

#endif // ZEMYX_OPT_OPTREPORTTESTPASS_H
