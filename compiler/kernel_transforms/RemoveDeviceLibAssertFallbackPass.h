//===- RemoveDeviceLibAssertFallbackPass.h - Device library assert fallback removed ---*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_REMOVEDEVICELIBASSERTFALLBACKPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_REMOVEDEVICELIBASSERTFALLBACKPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-remove-devicelib-assert-fallback": the library's bodies of
/// "__devicelib_assert_fail" and "__devicelib_assert_read" go; their calls
/// reach the run-time's "_opencl" twins instead.
class RemoveDeviceLibAssertFallbackPass : public PassInfoMixin<RemoveDeviceLibAssertFallbackPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  static bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_REMOVEDEVICELIBASSERTFALLBACKPASS_H
