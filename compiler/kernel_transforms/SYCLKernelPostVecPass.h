//===- SYCLKernelPostVecPass.h - Kernels and their vector kernels -*- C++ -*-===//
//
// "sycl-kernel-postvec": after the kernel vectoriser, settles each kernel's
// links to its vector kernels. Vector kernels the vectoriser failed on
// ("vector-variant-failure") are deleted and unlinked, and so are those
// that reach a failed variant of a function with sub-group calls, directly
// or through function-pointer tables, and a kernel with sub-groups whose
// masked vector kernel failed loses the unmasked one too (a kernel
// with sub-groups left without one emulates them); variants that exist
// but were never linked are bound by type (same type: unmasked, else
// masked); failed variants nothing calls go; the ge and gt lane masks and
// the ballot's counts, scans and searches of functions' variants take the
// sub-group's lanes;
// "recommended_vector_length" goes; loops of vector kernels are
// marked vectorised, and LLVM's loop vectoriser is told to leave the loops
// of scalar kernels alone (single work-item tasks: to vectorise them at the
// kernel's width).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SYCLKERNELPOSTVECPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SYCLKERNELPOSTVECPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class SYCLKernelPostVecPass : public PassInfoMixin<SYCLKernelPostVecPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);

  /// Links a kernel that has no vector kernel yet to the variants its
  /// "vector-variants" names; whether anything changed.
  static bool rebindVectorizedKernel(Function *Kernel);
  /// Whether `VectorKernel`, directly or through the functions it calls,
  /// calls a variant the vectoriser failed on of a function with sub-group
  /// calls. A call through a function pointer may reach every function
  /// whose address is taken (of its argument count, for a plain indirect
  /// call).
  static bool reachesFailedSubGroupVariant(Function *VectorKernel);
  /// A kernel with sub-groups whose vector kernels the vectoriser failed
  /// on: its sub-groups are emulated at the vector kernels' width `Width`,
  /// the vectoriser's variants only those kernels called are deleted; an
  /// error when emulation is off. Whether anything changed.
  static bool emulateSubGroupsOfScalarKernel(Function *Kernel, int Width,
                                             FunctionAnalysisManager &FAM);
  /// In `F`, a function's vector variant, the ge and gt lane masks and the
  /// ballot's counts, scans and searches take the lanes below the
  /// sub-group's size where the vectoriser gave them every lane (it knows
  /// the sub-group's lanes only in a kernel's clone): a partial sub-group's
  /// masks then hold no bit of a lane past its end, and its counts and
  /// searches see none. Whether anything changed.
  static bool limitHelperLaneMasksToSubGroup(Function &F);
  /// In `VectorKernel`, the first `ashr(shl(id, 32), 32)` of a call of
  /// `GetGlobalId` that the program assumes below 2^31 becomes the id;
  /// whether one was found.
  static bool optimizeGIDShlAshr(Function *VectorKernel, Function *GetGlobalId);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SYCLKERNELPOSTVECPASS_H
