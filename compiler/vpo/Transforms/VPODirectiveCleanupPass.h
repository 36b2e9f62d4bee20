//===- VPODirectiveCleanupPass.h - Removing directives ----------*- C++ -*-===//
//
// At the end of the pipeline, removes the fences a scan directive kept in
// place, the element-size markers and every directive call, marks the
// function as free of directives and, unless it is `optnone`, simplifies
// its CFG when anything went. An exclusive scan left in a loop keeps its
// meaning: its scan phase reads the value from before the iteration's
// update.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_TRANSFORMS_VPODIRECTIVECLEANUPPASS_H
#define ZEMYX_VPO_TRANSFORMS_VPODIRECTIVECLEANUPPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {
namespace vpo {

class VPODirectiveCleanupPass : public PassInfoMixin<VPODirectiveCleanupPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);
  /// Whether `F` changed.
  static bool runImpl(Function &F);
  /// Code generation cannot lower directive calls: the clean-up also runs
  /// on `optnone` functions.
  static bool isRequired() { return true; }
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_TRANSFORMS_VPODIRECTIVECLEANUPPASS_H
