//===- InferArgumentAliasPass.h - noalias for lone pointer arguments -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_INFERARGUMENTALIASPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_INFERARGUMENTALIASPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-infer-argument-alias": a pointer argument that is the only
/// one of its memory (private; global and constant; local) without `noalias`
/// gets it, and so do all local pointer arguments of a kernel that nothing
/// can call. Functions that synchronise, and functions with a generic
/// pointer argument lacking `noalias`, are left alone. A module that loads
/// pointers from memory, converts integers to pointers or defines a writable
/// global variable gets nothing: a pointer reached that way may point where
/// an argument does.
class InferArgumentAliasPass : public PassInfoMixin<InferArgumentAliasPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when an attribute was added.
  static bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_INFERARGUMENTALIASPASS_H
