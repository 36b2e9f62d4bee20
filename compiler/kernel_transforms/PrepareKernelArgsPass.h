//===- PrepareKernelArgsPass.h - The entry the kernel runner calls -*- C++ -*-===//
//
// Every kernel becomes a function of the entry signature the kernel runner
// calls once per work-group: the argument buffer, the work-group record and
// the run-time handle. A wrapper of that signature reads the explicit
// arguments from the buffer, computes the implicit ones (carving local
// memory, the special buffer and the private heap out of the work-group's
// memory block, or out of its own stack when the runner gives none), calls
// the kernel and absorbs it. "kernel_arg_properties" records the buffer's
// layout for the back end.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_PREPAREKERNELARGSPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_PREPAREKERNELARGSPASS_H

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class AssumptionCache;
class CallInst;
class ImplicitArgsInfo;
class IntegerType;
class Value;

/// "sycl-kernel-prepare-args".
class PrepareKernelArgsPass : public PassInfoMixin<PrepareKernelArgsPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when at least one kernel was processed. `GetAC` gives a
  /// function's assumption cache, or null; `Forget` is told of a function
  /// about to be erased.
  bool runImpl(Module &M, function_ref<AssumptionCache *(Function &)> GetAC,
               function_ref<void(Function &)> Forget, ImplicitArgsInfo &Info);

  /// Local-memory pointer arguments are never aligned to more than this:
  /// the runner budgets each one as its size rounded up to it.
  static constexpr uint64_t MaxLocalArgumentAlignment = 128;

private:
  Function *createWrapper(Function *F);
  CallInst *createWrapperBody(Function *Wrapper, Function *F);
  SmallVector<Value *, 16> createArgumentLoads(IRBuilder<> &Builder,
                                               Function *Wrapper, Function *F);
  void replaceFunctionPointers(Function *Wrapper, Function *F);
  void inlineWrappedKernel(CallInst *Call, AssumptionCache *AC);
  void runOnFunction(Function *F, AssumptionCache *AC);

  Module *m_module = nullptr;
  ImplicitArgsInfo *m_info = nullptr;
  IntegerType *m_sizeT = nullptr;
  bool m_useTLSGlobals = false;
  SmallSetVector<unsigned, 8> m_implicitArgs;
  /// Device-side enqueue and kernel queries that take a block invoke
  /// function.
  SmallVector<Function *, 8> m_enqueueDeclarations;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_PREPAREKERNELARGSPASS_H
