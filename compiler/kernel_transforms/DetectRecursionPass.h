//===- DetectRecursionPass.h - Functions that reach recursion ---*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_DETECTRECURSIONPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_DETECTRECURSIONPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class CallGraph;

/// "sycl-kernel-detect-recursion": marks every function from which a
/// recursive call cycle is reachable with "recursive_call" and, unless the
/// module comes from OpenCL C++, reports the recursion as an error.
class DetectRecursionPass : public PassInfoMixin<DetectRecursionPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when some function was marked.
  bool runImpl(Module &M, CallGraph *CG);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_DETECTRECURSIONPASS_H
