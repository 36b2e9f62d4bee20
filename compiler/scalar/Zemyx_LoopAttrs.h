//===- Zemyx_LoopAttrs.h - Progress and region-preference facts -*- C++ -*-===//
//
// ZemyxLoopAttrsPass ("zemyx-loop-attrs") adds facts later passes rely on:
// "llvm.loop.mustprogress" on single-level loops with a computable number of
// iterations, `mustprogress` on a function without calls whose loops all
// carry it and that is no program entry point, and
// "prefer-function-level-region" on a Fortran routine whose loops do most of
// its work on many assumed-shape array arguments.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_LOOPATTRS_H
#define ZEMYX_SCALAR_ZEMYX_LOOPATTRS_H

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Support/Error.h"

namespace llvm {

class ZemyxLoopAttrsPass : public PassInfoMixin<ZemyxLoopAttrsPass> {
public:
  /// `PreferFunctionLevelRegion` switches the region-preference part on.
  explicit ZemyxLoopAttrsPass(bool PreferFunctionLevelRegion = false)
      : PreferFunctionLevelRegion(PreferFunctionLevelRegion) {}

  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);

private:
  bool PreferFunctionLevelRegion;
};

/// The pipeline-text parameters of "zemyx-loop-attrs":
/// "prefer-function-level-region" switches the region-preference part on.
Expected<bool> parseZemyxLoopAttrsOptions(StringRef Params);

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_LOOPATTRS_H
