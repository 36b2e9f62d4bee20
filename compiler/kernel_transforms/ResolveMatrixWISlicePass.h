//===- ResolveMatrixWISlicePass.h - Work-item view of joint matrices -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_RESOLVEMATRIXWISLICEPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_RESOLVEMATRIXWISLICEPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class CallInst;
class Value;

/// "sycl-kernel-resolve-matrix-wi-slice": the slice length, slice element
/// and element coordinate calls of a work-item become sub-group built-in
/// calls, resolved once the sub-group width is known, and index arithmetic.
/// Element e of a matrix (row-major, a B matrix counted over its packed
/// form) belongs to sub-group lane e mod S at slice index e div S, S being
/// the maximum sub-group size.
class ResolveMatrixWISlicePass : public PassInfoMixin<ResolveMatrixWISlicePass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  bool runImpl(Module &M);

private:
  // Each returns the value that replaces `Call`, or null after reporting
  // why it cannot.
  Value *resolveSliceLengthCall(CallInst *Call);
  Value *resolveSliceExtractElement(CallInst *Call);
  Value *resolveSliceInsertElement(CallInst *Call);
  Value *resolveWIElementCoordinate(CallInst *Call);
  CallInst *createGetSubGroupRowSliceIdFromExtractOrInsert(CallInst *Call);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_RESOLVEMATRIXWISLICEPASS_H
