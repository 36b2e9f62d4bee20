//===- ResolveMatrixLayoutPass.h - Layouts the matrix code generator takes -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_RESOLVEMATRIXLAYOUTPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_RESOLVEMATRIXLAYOUTPASS_H

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

#include <utility>

namespace llvm {

class CallInst;
class User;
class Value;

namespace JointMatrix {
class Emitter;
} // namespace JointMatrix

/// "sycl-kernel-resolve-matrix-layout": the matrix code generator loads and
/// stores row-major A and accumulator tiles, packed B tiles and row-major
/// f32 B tiles only. Every other joint-matrix load and store is copied
/// through a temporary by a layout-transform built-in, or, with `HasQTX`
/// (in-register transposition), loaded or stored in the transposed shape
/// with a transpose beside it. Combinations with no such rewrite fail the
/// build.
class ResolveMatrixLayoutPass : public PassInfoMixin<ResolveMatrixLayoutPass> {
public:
  explicit ResolveMatrixLayoutPass(bool HasQTX = false) : HasQTX(HasQTX) {}

  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when the module changed.
  bool runImpl(Module &M);

  /// (changed, the value that replaces the call). A rewritten load may
  /// append the load it creates to `Worklist`; the calls a rewrite builds
  /// take their callees from `Decls`.
  std::pair<bool, Value *> resolveMatrixLayoutLoad(CallInst *Call,
                                                   SmallVector<User *, 6> &Worklist,
                                                   JointMatrix::Emitter &Decls);
  std::pair<bool, Value *> resolveMatrixLayoutStore(CallInst *Call,
                                                    SmallVector<User *, 6> &Worklist,
                                                    JointMatrix::Emitter &Decls);

private:
  bool HasQTX;
  /// Set once an unsupported call was reported: the pass stops.
  bool Failed = false;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_RESOLVEMATRIXLAYOUTPASS_H
