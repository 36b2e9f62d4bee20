//===- VectorVariantFillIn.h - Tables and handles of SIMD variants -*- C++ -*-===//
//
// "sycl-kernel-vector-variant-fillin": once the variants exist, each table
// named in "vector_function_ptrs" is rebuilt to hold their addresses (in
// list order), then the scalar function it held first (the entry that
// calls left scalar use), and `__zemyx_create_simd_variant...` calls become the
// variant they name. A named variant that does not exist (the cloner drops
// those it cannot build) is an error: the function "f" would call through
// null. Calls through a table that is not rebuilt (so it holds no
// variants) lose their variant list and are made with scalar arguments.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_VECTORVARIANTFILLIN_H
#define ZEMYX_KERNEL_TRANSFORMS_VECTORVARIANTFILLIN_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class VectorVariantFillIn : public PassInfoMixin<VectorVariantFillIn> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_VECTORVARIANTFILLIN_H
