//===- HIROptReportEmitter.h - Loop reports in HIR loop-nest order -*- C++ -*-===//
//
// Prints, for one function, the optimisation reports of the HIR loops in the
// order of the HIR's loop nests, as indented text on the optimisation-report
// stream: a header line naming the function, each loop's header line (with
// its source location), its remarks and inner loops one level deeper, its
// closing line, and a footer of 65 '='. Nothing changes.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_FRAMEWORK_HIROPTREPORTEMITTER_H
#define ZEMYX_LOOPOPT_FRAMEWORK_HIROPTREPORTEMITTER_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class raw_ostream;

namespace loopopt {

class HIRFramework;

class HIROptReportEmitter {
public:
  /// Writes the function's report to `OS`.
  static void run(Function &F, HIRFramework &HIR, raw_ostream &OS);
  /// Writes it to the optimisation-report stream, unless
  /// "disable-hir-optreport-emitter" is set.
  static void run(Function &F, HIRFramework &HIR);
};

class HIROptReportEmitterPass : public PassInfoMixin<HIROptReportEmitterPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  PreservedAnalyses runImpl(Function &F, FunctionAnalysisManager &FAM, HIRFramework &HIR);
  static bool isRequired() { return true; }
};

} // namespace loopopt
} // namespace llvm

#endif
