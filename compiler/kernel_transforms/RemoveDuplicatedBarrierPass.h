//===- RemoveDuplicatedBarrierPass.h - Runs of synchronisation points -*- C++ -*-===//
//
// In a run of adjacent synchronisation instructions, drops the members that
// end an empty region. Of barriers alone the last one with a global or image
// fence survives, else the first; dummy barriers are never dropped.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_REMOVEDUPLICATEDBARRIERPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_REMOVEDUPLICATEDBARRIERPASS_H

#include "Utils/BarrierUtils.h"

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-remove-duplicated-barrier".
class RemoveDuplicatedBarrierPass
    : public PassInfoMixin<RemoveDuplicatedBarrierPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &);
  bool runImpl(Module &M);

private:
  BarrierUtils m_utils;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_REMOVEDUPLICATEDBARRIERPASS_H
