//===- GroupBuiltinPass.h - Work-group collectives on one thread -*- C++ -*-===//
//
// All work-items of a group run one after another on one thread, so a
// work-group collective cannot wait inside a library call for its partners.
// This pass rewrites every collective into code the barrier transformation
// can run: each work-item folds its value into a per-group accumulator
// through a per-item built-in (the collective's name with a trailing private
// pointer to the accumulator), a barrier waits for all of them, and the part
// that runs once per group (reading the result, resetting the accumulator)
// lies between that barrier and a dummy barrier. Async copies, pipes and
// sorts are bracketed so that they run once per group; device barriers get
// the number of groups.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_GROUPBUILTINPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_GROUPBUILTINPASS_H

#include "Utils/BarrierUtils.h"

#include "llvm/IR/PassManager.h"

namespace llvm {

class CallInst;
class Constant;
class RuntimeService;

/// "sycl-kernel-group-builtin".
class GroupBuiltinPass : public PassInfoMixin<GroupBuiltinPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  bool runImpl(Module &M, RuntimeService &RS);

  /// The identity of the collective `Collective` in its result type (a
  /// splat for a vector result).
  static Constant *getInitializationValue(Function *Collective);

private:
  bool bracketAsyncCopiesAndPipes();
  bool fixDeviceBarriers();
  bool fixSorts();
  bool fixCollectives(RuntimeService &RS);
  /// False, with an optimisation error, when a built-in the rewrite of
  /// `Call` needs is not in the library.
  bool rewriteCollective(CallInst *Call, RuntimeService &RS,
                         SmallPtrSetImpl<Function *> &FunctionsWithEntryBarrier);

  CallInst *getWICall(Instruction *InsertBefore, StringRef Name, unsigned Dim);
  /// The user's local id and local size of dimension `Dim`, whatever the
  /// sub-group construction mode made of the internal ones.
  Value *getUserLocalId(Instruction *InsertBefore, unsigned Dim);
  Value *getUserLocalSize(Instruction *InsertBefore, unsigned Dim);
  Value *getLinearIDForBroadcast(CallInst *Call);
  Value *calculateLinearIDForBroadcast(CallInst *Call);
  Function *declareFromLibrary(StringRef Name, RuntimeService &RS,
                               Function *Caller);

  Module *m_module = nullptr;
  IntegerType *m_sizeTTy = nullptr;
  /// The kernels' sub-group construction mode: 0, 1, 2 or -1 (linear).
  int m_mode = 0;
  BarrierUtils m_utils;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_GROUPBUILTINPASS_H
