//===- SGBarrierPropagatePass.h - Sub-group regions across calls -*- C++ -*-===//
//
// Makes every function with emulation sizes that holds a sub-group barrier a
// closed unit: its body starts a region (dummy barrier on entry) and every
// return ends one (barrier before it); each call of it in a function with
// emulation sizes is bracketed like a sub-group built-in call. Callers are
// followed upwards until no new function gets barriers.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_SGBARRIERPROPAGATEPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_SGBARRIERPROPAGATEPASS_H

#include "Utils/SGHelper.h"

#include "llvm/IR/PassManager.h"

namespace llvm {

class SGSizeInfo;

/// "sycl-kernel-sg-emu-barrier-propagate".
class SGBarrierPropagatePass : public PassInfoMixin<SGBarrierPropagatePass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  bool runImpl(Module &M, const SGSizeInfo *SizeInfo);

private:
  void insertBarrierToFunction(Function &F);

  SGHelper Helper;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_SGBARRIERPROPAGATEPASS_H
