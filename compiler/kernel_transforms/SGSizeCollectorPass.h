//===- SGSizeCollectorPass.h - Widths of called functions -------*- C++ -*-===//
//
// A vectorised kernel can call a function in vector form only if that
// function has a SIMD variant of the kernel's width. These passes record the
// widths each called function needs as "vector-variants" names (masked
// first, then unmasked, every parameter a vector), from which the kernel
// cloner builds the variants:
//
// - "sycl-kernel-sg-size-collector": functions kernels call directly, and
//   what those call in turn;
// - "sycl-kernel-sg-size-collector-indirect": the functions of the tables
//   named in "vector_function_ptrs", and calls through the indirect-call
//   functions ("__zemyx_indirect_call..."), at every width of the module.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SGSIZECOLLECTORPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SGSIZECOLLECTORPASS_H

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/VFABIDemangler.h"

#include <string>

namespace llvm {

class CallGraph;

/// "sycl-enable-direct-function-call-vectorization" (initially true).
extern bool SYCLEnableDirectFunctionCallVectorization;
/// "sycl-enable-direct-subgroup-function-call-vectorization" (initially
/// true): accepted; nothing reads it.
extern bool SYCLEnableDirectSubgroupFunctionCallVectorization;

namespace CompilationUtils {
/// The masked then the unmasked variant name of `ScalarName` at `VF`, with
/// `NumParams` vector parameters, joined by ",".
std::string getVectorVariantPair(VFISAKind ISA, unsigned VF, unsigned NumParams,
                                 StringRef ScalarName);
} // namespace CompilationUtils

class SGSizeCollectorPass : public PassInfoMixin<SGSizeCollectorPass> {
public:
  explicit SGSizeCollectorPass(VFISAKind ISA = VFISAKind::SSE) : m_ISA(ISA) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when some function got variants.
  bool runImpl(Module &M, CallGraph &CG);

private:
  VFISAKind m_ISA;
};

class SGSizeCollectorIndirectPass : public PassInfoMixin<SGSizeCollectorIndirectPass> {
public:
  explicit SGSizeCollectorIndirectPass(VFISAKind ISA = VFISAKind::SSE) : m_ISA(ISA) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when an attribute was set.
  bool runImpl(Module &M);

private:
  VFISAKind m_ISA;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SGSIZECOLLECTORPASS_H
