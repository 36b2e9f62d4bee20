//===- RelaxedMathPass.h - Faster forms of the math built-ins ---*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_RELAXEDMATHPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_RELAXEDMATHPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-relaxed-math": calls of the precise math built-ins that have
/// a faster, less precise form call that form instead: the "_rm" twin in
/// modules of OpenCL 2.0 or later, the "native_" built-in in older ones.
/// The parameter part of the name is kept, so every vector width maps to
/// the same width.
class RelaxedMathPass : public PassInfoMixin<RelaxedMathPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_RELAXEDMATHPASS_H
