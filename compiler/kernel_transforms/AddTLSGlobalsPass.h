//===- AddTLSGlobalsPass.h - Implicit arguments in thread-local globals -*- C++ -*-===//
//
// Thread-local mode: signatures stay; one thread-local global per implicit
// argument ("__" + its name) holds the value, written by the kernel entry
// wrapper and read where needed. Their presence marks the mode for every
// later pass. Around a device barrier, where the group may move to another
// worker, the group keeps its values (and the local ids) on its own stack.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_ADDTLSGLOBALSPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_ADDTLSGLOBALSPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-add-tls-globals".
class AddTLSGlobalsPass : public PassInfoMixin<AddTLSGlobalsPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_ADDTLSGLOBALSPASS_H
