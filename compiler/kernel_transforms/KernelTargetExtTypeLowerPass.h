//===- KernelTargetExtTypeLowerPass.h - Target extension types lowered -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_KERNELTARGETEXTTYPELOWERPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_KERNELTARGETEXTTYPELOWERPASS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

namespace llvm {

/// The lowered form of each type that holds a target extension type: a
/// pointer (address space by the type's name, or by the kernel argument
/// that first showed it), the layout type when that is not a pointer, or
/// the aggregate rebuilt around lowered elements. The first mapping of a
/// type wins.
class TargetExtTypeMapTy : public ValueMapTypeRemapper {
public:
  void addMapping(Type *From, Type *To) { m_map.try_emplace(From, To); }
  bool hasMapping(Type *T) const { return m_map.count(T); }
  bool empty() const { return m_map.empty(); }
  Type *get(Type *T, SmallPtrSetImpl<Type *> &Visited);
  Type *get(Type *T) {
    SmallPtrSet<Type *, 8> visited;
    return get(T, visited);
  }
  /// The recorded lowered type, or `T` itself.
  Type *lookup(Type *T) const {
    auto found = m_map.find(T);
    return found == m_map.end() ? T : found->second;
  }
  /// The lowered type, computed on first sight: an instruction may hold an
  /// aggregate (an array of structures with an image, say) that no
  /// signature or global showed.
  Type *remapType(Type *T) override { return get(T); }

private:
  DenseMap<Type *, Type *> m_map;
  /// Aggregates already found to hold no target type.
  SmallPtrSet<Type *, 16> m_unchanged;
};

/// "sycl-kernel-target-ext-type-lower": no target extension type is left in
/// signatures, globals, structures or instructions; each kernel records the
/// types its arguments had in "kernel_arg_target_ext_type".
class KernelTargetExtTypeLowerPass
    : public PassInfoMixin<KernelTargetExtTypeLowerPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  static bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_KERNELTARGETEXTTYPELOWERPASS_H
