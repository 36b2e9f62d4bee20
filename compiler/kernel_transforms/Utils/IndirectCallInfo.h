//===- IndirectCallInfo.h - Indirect call sites of a module -----*- C++ -*-===//
//
// The indirect call sites of a module grouped by the function type they call
// through. A call site and a candidate callee are matched by type and
// parameter passing, never by data flow.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_INDIRECTCALLINFO_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_INDIRECTCALLINFO_H

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallVector.h"

namespace llvm {

class CallBase;
class Function;
class FunctionType;
class Module;

class IndirectCallInfo {
public:
  /// Records the indirect calls of every function with a body, in module
  /// order.
  explicit IndirectCallInfo(Module &M);

  /// The recorded calls of `F`'s function type whose sret, by-value and
  /// byref attributes agree with `F`'s parameters, in recording order.
  SmallVector<CallBase *, 4> getIndirectCalls(Function *F) const;
  /// Some recorded call lies in `F`.
  bool hasIndirectCallInFunc(const Function *F) const;
  /// Keeps the record current when a pass rebuilds a call site.
  void replaceIndirectCall(CallBase *Old, CallBase *New);

private:
  MapVector<FunctionType *, SetVector<CallBase *>> m_callsByType;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_INDIRECTCALLINFO_H
