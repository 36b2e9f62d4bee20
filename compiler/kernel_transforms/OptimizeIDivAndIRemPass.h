//===- OptimizeIDivAndIRemPass.h - Vector divisions as library calls -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_OPTIMIZEIDIVANDIREMPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_OPTIMIZEIDIVANDIREMPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-optimize-idiv-and-irem": divisions and remainders of 8 or 16
/// lanes of 32-bit integers call the built-in library's idiv, udiv, irem or
/// urem of that width, unless the divisor is a uniform power of two or the
/// negation of one. The library comes from the module's cached built-in
/// analysis; without it, or without the function, the instruction stays.
class OptimizeIDivAndIRemPass : public PassInfoMixin<OptimizeIDivAndIRemPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_OPTIMIZEIDIVANDIREMPASS_H
