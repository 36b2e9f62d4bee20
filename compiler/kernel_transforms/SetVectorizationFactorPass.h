//===- SetVectorizationFactorPass.h - Record each kernel's VF ---*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SETVECTORIZATIONFACTORPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SETVECTORIZATIONFACTORPASS_H

#include "llvm/IR/PassManager.h"
#include "llvm/IR/VFABIDemangler.h"

namespace llvm {

class VFAnalysisInfo;

/// "sycl-kernel-set-vf": copies the decisions of the vectorisation-factor
/// analysis into each kernel's "recommended_vector_length", and for a kernel
/// whose sub-groups are emulated "sg_emu_size", with "no_barrier_path" false
/// (an emulated kernel takes the barrier road). On the scalar road
/// ("sycl-kernel-set-vf<scalar-road>", the vectoriser does not run) the
/// decisions are made here for `ISA`, with every kernel at VF 1 and no cost
/// model; otherwise they come from the analysis manager's VFAnalysis.
class SetVectorizationFactorPass : public PassInfoMixin<SetVectorizationFactorPass> {
public:
  explicit SetVectorizationFactorPass(VFISAKind ISA = VFISAKind::SSE, bool ScalarRoad = false)
      : m_ISA(ISA), m_scalarRoad(ScalarRoad) {}

  /// Only metadata changes: every analysis is kept.
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module has kernels.
  static bool runImpl(Module &M, const VFAnalysisInfo &Info);

private:
  VFISAKind m_ISA;
  bool m_scalarRoad;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SETVECTORIZATIONFACTORPASS_H
