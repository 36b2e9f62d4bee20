//===- OptReportEmitterPass.h - The report as text --------------*- C++ -*-===//
//
// "zemyx-ir-optreport-emitter" prints the optimisation report of a module to
// the report's output stream: the whole tree in the tree form, else per
// function its header, inline report, function remarks and the reports of
// its loops in source order. It only reads.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_OPTREPORTEMITTERPASS_H
#define ZEMYX_SCALAR_OPTREPORTEMITTERPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class Loop;
class raw_ostream;

class OptReportEmitterPass : public PassInfoMixin<OptReportEmitterPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

/// The legacy form of `M`'s report, function by function.
void emitReportWithOldMetadata(Module &M, FunctionAnalysisManager &FAM, raw_ostream &OS);
/// `L`'s report at `Depth` (its header at least, with the loop's start
/// location when the report has none), its sub-loops nested, then the
/// reports linked after it.
void printOptReportRecursive(const Loop *L, unsigned Depth, raw_ostream &OS, bool AbsolutePaths);

} // namespace llvm

#endif // ZEMYX_SCALAR_OPTREPORTEMITTERPASS_H
