//===- HandleVPlanMask.h - Masks of built-in variants as i32 lanes -*- C++ -*-===//
//
// "sycl-kernel-convert-vplan-mask": the vectoriser calls masked built-in
// variants with its own mask, a vector of the data type or of integers of
// another width; the built-in library takes a vector of i32. Declarations
// whose calls are marked "has-vplan-mask" (or "call-params-num" with the
// mask beyond those parameters) get an i32 mask, and their calls convert
// theirs. The names in the skip set already take the vectoriser's form.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_HANDLEVPLANMASK_H
#define ZEMYX_KERNEL_TRANSFORMS_HANDLEVPLANMASK_H

#include "llvm/ADT/StringSet.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class HandleVPlanMask : public PassInfoMixin<HandleVPlanMask> {
public:
  /// `Skip` may be null.
  explicit HandleVPlanMask(const StringSet<> *Skip = nullptr) : m_skip(Skip) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  bool runImpl(Module &M);

private:
  const StringSet<> *m_skip;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_HANDLEVPLANMASK_H
