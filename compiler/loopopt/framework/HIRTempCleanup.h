//===- HIRTempCleanup.h - Fold single-use loads and live-out copies -*- C++ -*-===//
//
// HIR construction leaves single-purpose temps behind: the copies SSA
// deconstruction puts in for values live out of loops (t2 = t1) and loads
// whose value is used once (t = A[i], then one use of t). "hir-temp-cleanup"
// removes them before any transform runs: a copy's uses read the copied
// temp (or pointer) itself and the copy goes; a load with one suitable use
// is folded into it (the use reads A[i]), or, when that use is a copy, the
// load takes over the copy's destination. Loop and region live-in and
// live-out lists follow. One forward walk per region collects candidates and
// their uses; a commit step then rewrites.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_FRAMEWORK_HIRTEMPCLEANUP_H
#define ZEMYX_LOOPOPT_FRAMEWORK_HIRTEMPCLEANUP_H

#include "llvm/IR/PassManager.h"

namespace llvm {
namespace loopopt {

class HIRFramework;

class HIRTempCleanupPass : public PassInfoMixin<HIRTempCleanupPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  /// Nothing with "disable-hir-temp-cleanup". Every analysis is reported
  /// preserved: HIR results are invalidated through the framework.
  PreservedAnalyses runImpl(Function &F, FunctionAnalysisManager &FAM, HIRFramework &HIR);
  static bool isRequired() { return true; }
};

} // namespace loopopt
} // namespace llvm

#endif
