//===- ImplicitGIDPass.h - The global id as debug variables -----*- C++ -*-===//
//
// In a module with full debug information, gives every kernel and function
// that runs per work-item three artificial variables "__ocl_dbg_gid0..2"
// holding the work-item's global id, so that a debugger stopped in a
// work-group loop knows which work-item it looks at. The pass runs twice:
// once for kernels without a barrier path, before their work-group loops are
// made, and once (`HandleBarrier`) for code with barriers, where the ids are
// stored again after every synchronisation point.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_IMPLICITGIDPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_IMPLICITGIDPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class DataPerBarrier;

/// "sycl-kernel-implicit-gid".
class ImplicitGIDPass : public PassInfoMixin<ImplicitGIDPass> {
public:
  /// The option "implicit-gid-handle-barrier", when given, overrides
  /// `HandleBarrier`.
  explicit ImplicitGIDPass(bool HandleBarrier = true);
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  bool runImpl(Module &M, DataPerBarrier &DPB);

private:
  bool m_handleBarrier;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_IMPLICITGIDPASS_H
