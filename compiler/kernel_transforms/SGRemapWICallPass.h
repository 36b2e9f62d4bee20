//===- SGRemapWICallPass.h - Ids for the sub-group construction modes -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SGREMAPWICALLPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SGREMAPWICALLPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// The dimension of the enqueued range that sub-groups are built in; -1
/// builds them in the linearised work-group.
enum class SubGroupConstructionMode : int { Linear = -1, X = 0, Y = 1, Z = 2 };

/// "sycl-kernel-sg-remap-wi-call": rewrites the id queries so that they keep
/// answering in the user's range while the kernel runs over the internal
/// range of the mode (dimensions 0 and the mode's exchanged, or the
/// work-group linearised into dimension 0); the size queries the kernel asks
/// answer in user terms ("user." names). Mode 0 changes nothing.
class SGRemapWICallPass : public PassInfoMixin<SGRemapWICallPass> {
public:
  explicit SGRemapWICallPass(SubGroupConstructionMode Mode = SubGroupConstructionMode::X)
      : Mode(Mode) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

private:
  SubGroupConstructionMode Mode;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SGREMAPWICALLPASS_H
