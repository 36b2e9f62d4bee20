//===- WIRelatedValuePass.h - Values that differ between work-items -*- C++ -*-===//
//
// For every instruction of the functions that synchronise: may its value
// differ between the work-items of one group? Such a value is work-item
// related; a related value that lives across a barrier needs a slot per
// work-item, an unrelated one is kept once for the group.
//
// When a synchronising function is recursive ("recursive_call", or on a
// cycle of calls without the mark), no calling order exists and every value
// answers related, which is always safe.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_WIRELATEDVALUEPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_WIRELATEDVALUEPASS_H

#include "Utils/BarrierUtils.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class CallInst;

class WIRelatedValue {
public:
  explicit WIRelatedValue(Module &M);

  /// The stored relation; false for a value without one, unless every value
  /// counts as related.
  bool isWIRelated(Value *V) const;
  /// For passes that copy instructions and keep the analysis.
  void setWIRelated(Value *V, bool Related) { m_relations[V] = Related; }

  void print(raw_ostream &OS) const;

private:
  bool calculateCallingOrder();
  void updateArgumentsDep(Function *F);
  void runOnFunction(Function *F);
  void calculateDep(Value *V);
  bool computeRelation(Instruction *I);
  bool computeCallRelation(CallInst *Call);
  /// Reading a relation during the computation records false for a value
  /// that has none yet.
  bool getRelation(Value *V);
  bool anyOperandRelated(User *U);

  BarrierUtils m_utils;
  SmallVector<Function *, 8> m_callingOrder;
  SetVector<Value *> m_workList;
  DenseMap<Value *, bool> m_relations;
  bool m_everyValueRelated = false;
};

/// "sycl-kernel-barrier-wi-analysis".
class WIRelatedValueAnalysis : public AnalysisInfoMixin<WIRelatedValueAnalysis> {
  friend AnalysisInfoMixin<WIRelatedValueAnalysis>;
  static AnalysisKey Key;

public:
  using Result = WIRelatedValue;
  Result run(Module &M, ModuleAnalysisManager &) { return WIRelatedValue(M); }
};

/// "print<sycl-kernel-barrier-wi-analysis>".
class WIRelatedValuePrinter : public PassInfoMixin<WIRelatedValuePrinter> {
public:
  explicit WIRelatedValuePrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_WIRELATEDVALUEPASS_H
