//===- InstToFuncCallPass.h - Instructions as built-in calls ----*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_INSTTOFUNCCALLPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_INSTTOFUNCCALLPASS_H

#include "llvm/IR/PassManager.h"
#include "llvm/IR/VFABIDemangler.h"

namespace llvm {

/// "sycl-kernel-inst-to-func-call": conversions between 64-bit integers and
/// floating point that the instruction set has no instruction for, and fast
/// single-precision divisions where the library's relaxed divide is faster,
/// become calls of the built-in library's functions, chosen from a table
/// for the instruction set ("sycl-vector-variant-isa-encoding-override",
/// when given, replaces the one the pass is made with).
class InstToFuncCallPass : public PassInfoMixin<InstToFuncCallPass> {
public:
  explicit InstToFuncCallPass(VFISAKind ISA = VFISAKind::SSE) : m_isa(ISA) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

private:
  VFISAKind m_isa;
};

/// The rewrite of one module for one instruction set.
class InstToFuncCallImpl {
public:
  /// True when an instruction was replaced.
  bool run(Module &M, VFISAKind ISA);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_INSTTOFUNCCALLPASS_H
