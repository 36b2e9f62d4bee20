//===- VectorVariantLowering.h - Target ISA for call-site variants -*- C++ -*-===//
//
// "sycl-kernel-vector-variant-lowering": variant names written at call
// sites with an unknown instruction set ("_unknown_" or an unknown letter)
// take the target's.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_VECTORVARIANTLOWERING_H
#define ZEMYX_KERNEL_TRANSFORMS_VECTORVARIANTLOWERING_H

#include "llvm/IR/PassManager.h"
#include "llvm/IR/VFABIDemangler.h"

namespace llvm {

class VectorVariantLowering : public PassInfoMixin<VectorVariantLowering> {
public:
  explicit VectorVariantLowering(VFISAKind ISA = VFISAKind::SSE) : m_ISA(ISA) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// Whether a call site changed.
  bool runImpl(Module &M);

private:
  VFISAKind m_ISA;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_VECTORVARIANTLOWERING_H
