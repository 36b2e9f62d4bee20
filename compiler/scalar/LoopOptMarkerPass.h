//===- LoopOptMarkerPass.h - Functions bound for the loop optimiser -*- C++ -*-===//
//
// Marks each function that enters the early module simplification while the
// loop optimiser is on with "pre_loopopt" (empty value). The pass has no
// pipeline name of its own: only the pipelines build it in.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_LOOPOPTMARKERPASS_H
#define ZEMYX_SCALAR_LOOPOPTMARKERPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class LoopOptMarkerPass : public PassInfoMixin<LoopOptMarkerPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
};

} // namespace llvm

#endif // ZEMYX_SCALAR_LOOPOPTMARKERPASS_H
