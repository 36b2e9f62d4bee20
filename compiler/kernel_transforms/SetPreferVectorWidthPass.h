//===- SetPreferVectorWidthPass.h - Vector width for code generation -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SETPREFERVECTORWIDTHPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SETPREFERVECTORWIDTHPASS_H

#include "llvm/IR/PassManager.h"
#include "llvm/IR/VFABIDemangler.h"

namespace llvm {

/// "sycl-kernel-set-prefer-vector-width": gives every function but LLVM's
/// intrinsics that has no "prefer-vector-width" the width of the target's
/// vector registers in bits (512 for AVX-512, 256 for AVX2, 128 otherwise),
/// or "sycl-force-prefer-vector-width" when that is set. Declarations get it
/// too; a function that carries the attribute keeps its value.
class SetPreferVectorWidthPass : public PassInfoMixin<SetPreferVectorWidthPass> {
public:
  /// `ISA` gives way to "sycl-vector-variant-isa-encoding-override" when
  /// that option was given.
  explicit SetPreferVectorWidthPass(VFISAKind ISA = VFISAKind::SSE);
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &);

private:
  VFISAKind m_ISA;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SETPREFERVECTORWIDTHPASS_H
