//===- ResolveVarTIDCallPass.h - Work-item ids with constant dimensions -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_RESOLVEVARTIDCALLPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_RESOLVEVARTIDCALLPASS_H

#include "llvm/IR/PassManager.h"

#include <array>
#include <cstdint>

namespace llvm {

/// The size of each dimension of every work-group of every launch of
/// `Kernel`, 0 where a launch does not fix it: the required work-group size
/// when every group is whole and no other code calls the kernel (its body
/// may run in a launch of its caller). All 0 when the required sizes are
/// left to the run time ("sycl-kernel-disable-reqd-local-size").
std::array<uint64_t, 3> getFixedGroupLocalSizes(Function &Kernel);

/// The same sizes in the order of the internal dimensions that compiled
/// work-item loops iterate and that local-size queries made after the
/// sub-group construction read; all 0 under a construction mode that orders
/// or merges them otherwise.
std::array<uint64_t, 3> getFixedInternalLocalSizes(Function &Kernel);

/// "sycl-kernel-resolve-var-tid-call": get_local_id, get_global_id and
/// get_group_id with a dimension of 3 or more become 0; with a dimension
/// that is not a constant, a choice among the three constant-dimension
/// calls, made once per function. In a kernel with a required work-group
/// size, get_enqueued_local_size, and get_local_size when every group is
/// whole, become that size where every launch fixes it.
class ResolveVarTIDCallPass : public PassInfoMixin<ResolveVarTIDCallPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &);
  bool runImpl(Module &M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_RESOLVEVARTIDCALLPASS_H
