//===- ResolveMatrixWISlicePass.h - Work-item view of joint matrices -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_RESOLVEMATRIXWISLICEPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_RESOLVEMATRIXWISLICEPASS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/IR/PassManager.h"

#include <tuple>

namespace llvm {

class CallInst;
class FunctionType;
class Instruction;
class Twine;
class Type;
class Value;

namespace JointMatrix {
class Emitter;
} // namespace JointMatrix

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

  enum class Builtin { SliceLength, RowSliceId, Extract, Insert, InsertToMatrix, MaxSize, LocalId };
  /// A call of `Kind` overloaded on `A` and `B` with `Args` before `Before`:
  /// `Build` makes the first of a run, the later ones call the callee it
  /// took.
  CallInst *callBuiltin(Builtin Kind, Type *A, Type *B, ArrayRef<Value *> Args,
                        Instruction *Before, const Twine &Name,
                        function_ref<CallInst *()> Build);

  /// The constants and the builder of the calls built, while `runImpl` runs.
  JointMatrix::Emitter *Emit = nullptr;
  /// The callee (type and value) the first call of each kind and overload
  /// took in this run.
  DenseMap<std::tuple<unsigned, Type *, Type *>, std::pair<FunctionType *, Value *>>
      BuiltinCallees;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_RESOLVEMATRIXWISLICEPASS_H
