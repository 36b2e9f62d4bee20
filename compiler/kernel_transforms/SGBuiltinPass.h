//===- SGBuiltinPass.h - Regions around sub-group built-ins -----*- C++ -*-===//
//
// First pass of sub-group emulation. In every function with emulation
// sizes, a sub-group built-in that has vector variants cannot run lane by
// lane: its call is bracketed by a sub-group barrier before it and a dummy
// barrier after it, marked "has-vplan-mask", and its declaration lists the
// variants of the emulated lengths in "vector-variants". Work-group barriers
// get the same bracket, and work-group dummy barriers a dummy barrier after
// them.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SGBUILTINPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SGBUILTINPASS_H

#include "Utils/SGHelper.h"
#include "Utils/BuiltinVectInfo.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class SGSizeInfo;

/// "sycl-kernel-sg-emu-builtin".
class SGBuiltinPass : public PassInfoMixin<SGBuiltinPass> {
public:
  explicit SGBuiltinPass(ArrayRef<CompilationUtils::VectorVariantRow> VectInfos = {})
      : VectInfos(VectInfos) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  bool runImpl(Module &M, const SGSizeInfo *SizeInfo);

private:
  bool insertSGBarrierForSGCalls(Module &M, const SGSizeInfo *SizeInfo);
  bool insertSGBarrierForWGBarriers(Module &M, const SGSizeInfo *SizeInfo);

  SGHelper Helper;
  ArrayRef<CompilationUtils::VectorVariantRow> VectInfos;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SGBUILTINPASS_H
