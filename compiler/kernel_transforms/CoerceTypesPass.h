//===- CoerceTypesPass.h - Structures by value in the C convention -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_COERCETYPESPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_COERCETYPESPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class IndirectCallInfo;

/// "sycl-kernel-coerce-types" (64-bit Linux): a non-kernel function taking
/// a structure `byval` takes it as one or two scalar values when the System
/// V classification puts it in registers that are still free, else as a
/// plain pointer to a copy its callers make. Integers wider than 128 bits
/// get the memory type of their allocation size.
class CoerceTypesPass : public PassInfoMixin<CoerceTypesPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  static bool runImpl(Module &M, IndirectCallInfo &ICI);
};

/// "sycl-kernel-coerce-win64-types" (64-bit Windows): a structure of 1, 2,
/// 4 or 8 bytes passes as one integer (or pointer) value, any other as a
/// pointer to a caller-made copy.
class CoerceWin64TypesPass : public PassInfoMixin<CoerceWin64TypesPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool runImpl(Module &M, IndirectCallInfo &ICI);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_COERCETYPESPASS_H
