//===- ResolveSubGroupWICallPass.h - Sub-group queries as arithmetic -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_RESOLVESUBGROUPWICALLPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_RESOLVESUBGROUPWICALLPASS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class BuiltinLibInfo;
class Instruction;
namespace JointMatrix {
class Emitter;
} // namespace JointMatrix
class RuntimeService;
class SGSizeInfo;
class Value;

/// "sycl-kernel-resolve-sub-group-wi-call": the sub-group queries
/// (get_num_sub_groups, get_enqueued_num_sub_groups, get_sub_group_id,
/// get_sub_group_size, get_max_sub_group_size) become arithmetic over the
/// local ids and sizes and the kernel's sub-group width VF. Sub-groups are
/// runs of VF work-items along dimension 0, numbered row by row. Functions
/// that reach a query from a kernel get a trailing "vf" parameter. With
/// `ResolveSGBarrier`, sub_group_barrier becomes a work-item fence; without
/// it, get_sub_group_size and get_sub_group_id stay calls in functions run as
/// emulated sub-groups (`EmuSizes`), for the run after the lane loops.
class ResolveSubGroupWICallPass : public PassInfoMixin<ResolveSubGroupWICallPass> {
public:
  explicit ResolveSubGroupWICallPass(bool ResolveSGBarrier = false)
      : ResolveSGBarrier(ResolveSGBarrier) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when a call was replaced.
  bool runImpl(Module &M, BuiltinLibInfo *BLI, const SGSizeInfo *EmuSizes = nullptr);

private:
  using Replacer = Value *(ResolveSubGroupWICallPass::*)(Instruction *Call, Value *VF,
                                                         int D);

  Value *replaceGetNumSubGroups(Instruction *Call, Value *VF, int D);
  Value *replaceGetEnqueuedNumSubGroups(Instruction *Call, Value *VF, int D);
  Value *replaceGetSubGroupId(Instruction *Call, Value *VF, int D);
  Value *replaceGetSubGroupSize(Instruction *Call, Value *VF, int D);
  Value *replaceGetMaxSubGroupSize(Instruction *Call, Value *VF, int D);
  Value *replaceSubGroupBarrier(Instruction *Call, Value *VF, int D);
  /// The joint-matrix slice built-ins: the slice length from VF; the
  /// row-slice element calls as the matrix row-slice intrinsics.
  Value *replaceGetSubGroupSliceLength(Instruction *Call, Value *VF, int D);
  Value *replaceSubGroupRowSliceExtractElement(Instruction *Call, Value *VF, int D);
  Value *replaceSubGroupInsertRowSliceToMatrix(Instruction *Call, Value *VF, int D);
  /// Emits the row and column of the N elements at `RowSliceId` at `B`'s
  /// position and appends the row-slice intrinsic's operands, but the data,
  /// to `Args`. False, after reporting, when the id has no such form.
  bool resolveGetSubGroupRowSliceId(Value *RowSliceId, unsigned N, IRBuilderBase &B,
                                    SmallVectorImpl<Value *> &Args);
  /// Number of sub-groups from the sizes `SizeName` gives.
  Value *numSubGroups(Instruction *Call, Value *VF, int D, StringRef SizeName,
                      StringRef CallPrefix, const Twine &VecDimName,
                      const Twine &ResultName);

  /// The local size along dimension D, read once at the function's entry
  /// for all of its sub-group size queries.
  Value *localSizeAtEntry(Function *F, int D);

  bool ResolveSGBarrier;
  RuntimeService *RTService = nullptr;
  DenseMap<std::pair<Function *, int>, Value *> LocalSizes;
  SmallVector<Instruction *, 8> InstsToErase;
  /// Whether `Callee` is a row-slice insert-element built-in, asked of its
  /// name once per run.
  bool isRowSliceInsertElement(Function *Callee);

  /// The callees, constants and builder of the row-slice calls, while
  /// `runImpl` runs.
  JointMatrix::Emitter *RowSliceEmit = nullptr;
  DenseMap<Function *, bool> RowSliceInsertCallees;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_RESOLVESUBGROUPWICALLPASS_H
