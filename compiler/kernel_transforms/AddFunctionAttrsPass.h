//===- AddFunctionAttrsPass.h - Attributes of built-ins and callers -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_ADDFUNCTIONATTRSPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_ADDFUNCTIONATTRSPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// String attributes the kernel passes and the vectoriser read.
namespace KernelAttribute {
inline constexpr const char *CallOnce = "kernel-call-once";
inline constexpr const char *UniformCall = "kernel-uniform-call";
inline constexpr const char *ConvergentCall = "kernel-convergent-call";
inline constexpr const char *OCLVecUniformReturn = "opencl-vec-uniform-return";
inline constexpr const char *HasSubGroups = "has-sub-groups";
inline constexpr const char *OCLVecNonUniformReturn = "opencl-vec-non-uniform-return";
inline constexpr const char *HasVPlanMask = "has-vplan-mask";
inline constexpr const char *CallParamNum = "call-params-num";
inline constexpr const char *VectorVariantFailure = "vector-variant-failure";
/// On a vector clone whose vector steps the work-group loops do not split
/// where a 32-bit id wraps (a kernel with sub-groups, and the functions it
/// calls): a 32-bit value may wrap between two lanes of one step.
inline constexpr const char *IdWrapInVectorStep = "id-wrap-in-vector-step";
} // namespace KernelAttribute

/// "sycl-kernel-add-function-attrs": marks matrix intrinsic calls,
/// synchronising built-ins and every function on their call paths, and the
/// callers of work-item queries so that no optimisation moves or duplicates
/// them across work-items; keeps printf calls from library simplification
/// and drops `nounwind` when the device library's exit function is present.
class AddFunctionAttrsPass : public PassInfoMixin<AddFunctionAttrsPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  static bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_ADDFUNCTIONATTRSPASS_H
