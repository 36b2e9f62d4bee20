//===- VPOCFGRestructuringPass.h - A block for each directive ---*- C++ -*-===//
//
// Puts every directive call at the start of a block of its own, followed by
// an unconditional branch, so that regions can be described by blocks.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_TRANSFORMS_VPOCFGRESTRUCTURINGPASS_H
#define ZEMYX_VPO_TRANSFORMS_VPOCFGRESTRUCTURINGPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {
namespace vpo {

class VPOCFGRestructuringPass : public PassInfoMixin<VPOCFGRestructuringPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_TRANSFORMS_VPOCFGRESTRUCTURINGPASS_H
