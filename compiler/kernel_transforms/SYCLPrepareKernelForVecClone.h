//===- SYCLPrepareKernelForVecClone.h - Vector variants of kernels -*- C++ -*-===//
//
// Gives a kernel chosen for vectorisation its "vector-variants": the
// unmasked variant at its "recommended_vector_length" and, for a kernel with
// sub-groups, the masked one after it. Every kernel argument is uniform: the
// lanes differ only in their work-item ids, which the kernel cloner rewrites.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SYCLPREPAREKERNELFORVECCLONE_H
#define ZEMYX_KERNEL_TRANSFORMS_SYCLPREPAREKERNELFORVECCLONE_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/IR/VFABIDemangler.h"

namespace llvm {

class Function;

class SYCLPrepareKernelForVecClone {
public:
  /// "sycl-vector-variant-isa-encoding-override", when given, wins over
  /// `ISA`.
  explicit SYCLPrepareKernelForVecClone(VFISAKind ISA);

  void run(Function &Kernel) { addVectorVariantAttrsToKernel(Kernel); }
  void addVectorVariantAttrsToKernel(Function &Kernel);
  /// Sets "vector-variants" on `F` (replacing the attribute) to the unmasked
  /// variant of `VF` and `Kinds`, then the masked one when `AddMasked`.
  void createEncodingForVectorVariants(Function &F, unsigned VF, ArrayRef<VFParamKind> Kinds,
                                       bool AddMasked);

  VFISAKind getISA() const { return m_ISA; }

private:
  VFISAKind m_ISA;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SYCLPREPAREKERNELFORVECCLONE_H
