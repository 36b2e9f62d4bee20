//===- CreateSimdVariantPropagation.h - Requested SIMD variants -*- C++ -*-===//
//
// "sycl-kernel-create-simd-variant-propagation": the variants requested at
// `__zemyx_create_simd_variant...(F, ...)` calls are added to F's
// "vector-variants", each distinct request once, after those it has.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_CREATESIMDVARIANTPROPAGATION_H
#define ZEMYX_KERNEL_TRANSFORMS_CREATESIMDVARIANTPROPAGATION_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class CreateSimdVariantPropagation : public PassInfoMixin<CreateSimdVariantPropagation> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// Whether a function got variants.
  bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_CREATESIMDVARIANTPROPAGATION_H
