//===- ReqdSubGroupSizePass.h - Sub-group sizes from the command line -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_REQDSUBGROUPSIZEPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_REQDSUBGROUPSIZEPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-reqd-sub-group-size": the kernels named in the option
/// "sycl-reqd-sub-group-size" ("k(16),k2(8)") get that required sub-group
/// size (0, 4, 8, 16, 32 or 64) in their metadata. Entries that do not parse
/// are ignored; a later entry for a kernel wins.
class ReqdSubGroupSizePass : public PassInfoMixin<ReqdSubGroupSizePass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when some metadata was set.
  bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_REQDSUBGROUPSIZEPASS_H
