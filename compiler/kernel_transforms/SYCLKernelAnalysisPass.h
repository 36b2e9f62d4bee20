//===- SYCLKernelAnalysisPass.h - Per-kernel facts from the call graph -*- C++ -*-===//
//
// Decides for every kernel whether it lies on a barrier path, uses
// sub-groups, matrix intrinsics or a device-wide barrier, may synchronise
// through global memory, and how long it runs; rejects matrix intrinsics the
// target cannot execute.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SYCLKERNELANALYSISPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SYCLKERNELANALYSISPASS_H

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/PassManager.h"

#include <cstdint>

namespace llvm {

class CallGraph;
class Function;
class IndirectCallInfo;
class LoopInfo;
class RuntimeService;

/// "sycl-kernel-analysis".
class SYCLKernelAnalysisPass : public PassInfoMixin<SYCLKernelAnalysisPass> {
public:
  /// `IsAMX`: the target executes AMX tile instructions; `IsAMXFP16`: also
  /// their half-precision forms.
  explicit SYCLKernelAnalysisPass(bool IsAMX = false, bool IsAMXFP16 = false)
      : m_isAMX(IsAMX), m_isAMXFP16(IsAMXFP16) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module has at least one kernel.
  bool runImpl(Module &M, CallGraph &CG, const RuntimeService &RTS,
               function_ref<LoopInfo &(Function &)> GetLI,
               IndirectCallInfo *ICI);

  /// The sum over `K`'s blocks of their instruction count times 10 to the
  /// power of their loop depth; every term and the sum saturate at the
  /// largest 32-bit unsigned value.
  static uint64_t getExecutionLength(Function &K, LoopInfo &LI);

private:
  using FuncSet = SetVector<Function *>;

  void fillSyncUsersFuncs(IndirectCallInfo *ICI);
  void fillMatrixCallFuncs();
  void fillRootGroupBarrierCallerFuncs();
  void fillSubgroupCallingFuncs(CallGraph &CG);
  bool hasAtomicBuiltinCall(CallGraph &CG, const RuntimeService &RTS,
                            Function *Kernel);

  Module *m_module = nullptr;
  bool m_isAMX;
  bool m_isAMXFP16;
  FuncSet m_kernels;
  FuncSet m_barrierPath;
  FuncSet m_matrixCalls;
  FuncSet m_rootGroupBarriers;
  FuncSet m_subGroups;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SYCLKERNELANALYSISPASS_H
