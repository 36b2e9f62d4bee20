//===- PatchCallbackArgsPass.h - Run-time objects for library code -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_PATCHCALLBACKARGSPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_PATCHCALLBACKARGSPASS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/PassManager.h"

#include <utility>

namespace llvm {

class Function;
class ImplicitArgsInfo;
class Value;

/// "sycl-kernel-patch-callback-args": calls of the accessors
/// "__get_block_to_kernel_mapper", "__get_device_command_manager" and
/// "__get_runtime_handle" become the values of the caller's implicit
/// arguments (or of the thread-local implicit globals). An accessor called
/// from a function without implicit arguments is an error naming it.
class PatchCallbackArgsPass : public PassInfoMixin<PatchCallbackArgsPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  bool runImpl(Module &M, ImplicitArgsInfo &Info);

private:
  /// Per caller: (work-info record pointer, run-time handle).
  DenseMap<Function *, std::pair<Value *, Value *>> m_values;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_PATCHCALLBACKARGSPASS_H
