//===- LocalBuffersPass.h - __local variables in the work-group block -*- C++ -*-===//
//
// Every use of a `__local` variable becomes the work-group's local-memory
// base plus the variable's offset; each kernel records the size of its block
// in "local_buffer_size"; the variables' debug information moves to the
// functions; globals left without uses are erased.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_LOCALBUFFERSPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_LOCALBUFFERSPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-local-buffers".
class LocalBuffersPass : public PassInfoMixin<LocalBuffersPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_LOCALBUFFERSPASS_H
