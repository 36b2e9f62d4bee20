//===- DuplicateCalledKernelsPass.h - One kernel per call tree --*- C++ -*-===//
//
// Later passes change every kernel's signature and lay out each kernel's
// `__local` variables in a block of its own. Both need a call graph in which
// no kernel is called like a function and every function that reaches a
// `__local` variable is reached from one kernel only.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_DUPLICATECALLEDKERNELSPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_DUPLICATECALLEDKERNELSPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class CallGraph;
class LocalBufferInfo;

/// "sycl-kernel-duplicate-called-kernels": callers of a kernel call a
/// private copy of it ("<kernel>.clone"); functions reaching `__local`
/// variables that several kernels share are copied per kernel, and a
/// variable still used by several kernels gets a copy for each kernel after
/// the first in "sycl.kernels" order.
class DuplicateCalledKernelsPass
    : public PassInfoMixin<DuplicateCalledKernelsPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed. `CG` is kept up to date. When given,
  /// `CopiedIndirectCalls` tells whether a copy holds a call through a
  /// pointer or may be called through one.
  bool runImpl(Module &M, CallGraph &CG, LocalBufferInfo &LBI,
               bool *CopiedIndirectCalls = nullptr);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_DUPLICATECALLEDKERNELSPASS_H
