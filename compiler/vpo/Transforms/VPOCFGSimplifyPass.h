//===- VPOCFGSimplifyPass.h - Rejoining restructured blocks -----*- C++ -*-===//
//
// In functions that parallel-region lowering outlined ("processed-by-vpo"),
// merges each block into its unique predecessor where that predecessor
// leads only to it, unless metadata or differing debug locations sit on the
// seam.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_TRANSFORMS_VPOCFGSIMPLIFYPASS_H
#define ZEMYX_VPO_TRANSFORMS_VPOCFGSIMPLIFYPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {
namespace vpo {

class VPOCFGSimplifyPass : public PassInfoMixin<VPOCFGSimplifyPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_TRANSFORMS_VPOCFGSIMPLIFYPASS_H
