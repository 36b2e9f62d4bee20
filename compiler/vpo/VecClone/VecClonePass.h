//===- VecClonePass.h - The vector-variant cloning pass ---------*- C++ -*-===//

#ifndef ZEMYX_VPO_VECCLONE_VECCLONEPASS_H
#define ZEMYX_VPO_VECCLONE_VECCLONEPASS_H

#include "VecClone/VecCloneImpl.h"

#include "llvm/IR/PassManager.h"

namespace llvm {

class TargetMachine;

namespace vpo {

/// "vec-clone": the SIMD variants of every function that lists some.
class VecClonePass : public PassInfoMixin<VecClonePass> {
public:
  /// `TM` may be null.
  explicit VecClonePass(TargetMachine *TM = nullptr) : TM(TM) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &AM);

private:
  VecCloneImpl Impl;
  TargetMachine *TM;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECCLONE_VECCLONEPASS_H
