//===- IndirectCallInfo.h - Indirect call sites of a module -----*- C++ -*-===//
//
// The indirect call sites of a module grouped by the function type they call
// through. A call site and a candidate callee are matched by type and
// parameter passing, never by data flow.
//
// The record outlives the passes that run between its queries, and those may
// delete or rewrite what it holds. It follows its calls and functions
// through value handles: one that is deleted leaves the record, and a call
// whose callee became known (or that left its function) is no longer
// reported.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_INDIRECTCALLINFO_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_INDIRECTCALLINFO_H

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

#include <memory>

namespace llvm {

class CallBase;
class Function;
class FunctionType;
class Module;
class raw_ostream;

class IndirectCallInfo {
public:
  using IndirectlyCallableSet = SmallPtrSet<Function *, 8>;

  /// Records the indirect calls of every function with a body, in module
  /// order, then the functions that may be called through a pointer: those
  /// marked "referenced-indirectly" or "indirectly-callable", and those
  /// whose address is taken (callback uses count; assume-like calls, the
  /// llvm.used lists and direct calls through a cast do not).
  explicit IndirectCallInfo(Module &M);
  IndirectCallInfo(IndirectCallInfo &&);
  IndirectCallInfo &operator=(IndirectCallInfo &&);
  ~IndirectCallInfo();

  /// `F` may be called through a pointer: the test the construction applies
  /// to every function of the module.
  static bool mayBeCalledIndirectly(const Function &F);

  /// The recorded functions that still exist.
  const IndirectlyCallableSet &getIndirectlyCallableFunctions() const;
  bool isIndirectlyCallable(const Function *F) const;

  /// The recorded calls of `F`'s function type whose sret, by-value and
  /// byref attributes agree with `F`'s parameters, in recording order; only
  /// calls that still exist, lie in a function and call through a pointer.
  SmallVector<CallBase *, 4> getIndirectCalls(Function *F) const;
  /// The functions `Call` may reach: the indirectly callable ones (bodies
  /// and declarations) of its function type whose parameters it passes as
  /// they expect, in module order.
  SmallVector<Function *, 4> getPossibleCallees(const CallBase *Call) const;
  /// Some recorded call that is still indirect lies in `F`.
  bool hasIndirectCallInFunc(const Function *F) const;
  /// Keeps the record current when a pass rebuilds a call site.
  void replaceIndirectCall(CallBase *Old, CallBase *New);
  /// Keeps the record current when a pass replaces a function.
  void replaceIndirectlyCalledFunc(Function *Old, Function *New);

  /// The result survives every pass that does not abandon it explicitly
  /// (defined with KernelIndirectCallAnalysis).
  bool invalidate(Module &, const PreservedAnalyses &PA,
                  ModuleAnalysisManager::Invalidator &);

  /// Free-form listing for the printer pass.
  void print(raw_ostream &OS) const;

private:
  class TrackedValue;
  struct Record;
  /// On the heap, so that the value handles' link to it survives a move of
  /// the result.
  std::unique_ptr<Record> m_record;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_INDIRECTCALLINFO_H
