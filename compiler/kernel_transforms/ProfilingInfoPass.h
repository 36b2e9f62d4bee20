//===- ProfilingInfoPass.h - Variable debug records dropped ----------*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_PROFILINGINFOPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_PROFILINGINFOPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-profiling-info": variable debug records go from every
/// defined function; labels and instruction locations stay.
class ProfilingInfoPass : public PassInfoMixin<ProfilingInfoPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  static bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_PROFILINGINFOPASS_H
