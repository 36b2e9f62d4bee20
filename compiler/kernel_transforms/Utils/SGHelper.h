//===- SGHelper.h - Sub-group synchronisation of a module --------*- C++ -*-===//
//
// Finds where the work-items of a sub-group synchronise: calls of
// `sub_group_barrier(uint)` and `sub_group_barrier(uint, memory_scope)`, and
// of the dummy sub-group barrier "dummy_sg_barrier" that the sub-group
// emulation places. The answers describe the module as it was at
// `initialize`.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_SGHELPER_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_SGHELPER_H

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/StringRef.h"

namespace llvm {

class Function;
class Instruction;
class Module;

/// Name of the dummy sub-group barrier.
constexpr StringLiteral DummySGBarrierName = "dummy_sg_barrier";

class SGHelper {
public:
  using FuncSet = SetVector<Function *>;
  using InstSet = SetVector<Instruction *>;

  /// Collects the sub-group barriers and dummy sub-group barriers of `M`,
  /// forgetting what an earlier call found.
  void initialize(Module &M);

  /// The functions that call either, in module order.
  const FuncSet &getAllSyncFunctions() const { return m_syncFunctions; }
  /// The calls of either in `F`, in the order of its instructions; empty for
  /// a function without them.
  const InstSet &getSyncInstsForFunction(Function *F) const;

  static bool isBarrier(const Instruction *I);
  static bool isDummyBarrier(const Instruction *I);

private:
  FuncSet m_syncFunctions;
  MapVector<Function *, InstSet> m_syncInsts;
  InstSet m_none;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_SGHELPER_H
