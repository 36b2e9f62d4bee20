//===- PrivateToHeapPass.h - Large private arrays in the heap block -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_PRIVATETOHEAPPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_PRIVATETOHEAPPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class CallGraph;

/// "sycl-kernel-private-to-heap": in a kernel without a barrier path whose
/// private memory per work-item exceeds the maximum, the largest private
/// allocations of the kernel and of the functions it calls move into the
/// block "pPrivateHeapMem" points to, 128-byte granules one after another;
/// each callee receives the block past its caller's part. With a null block
/// at run time every moved allocation is made on the stack instead.
/// Allocations of a size known only at run time stay on the stack.
class PrivateToHeapPass : public PassInfoMixin<PrivateToHeapPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when a kernel was handled.
  static bool runImpl(Module &M, CallGraph &CG);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_PRIVATETOHEAPPASS_H
