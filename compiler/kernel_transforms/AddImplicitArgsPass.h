//===- AddImplicitArgsPass.h - Implicit arguments as parameters --*- C++ -*-===//
//
// Argument mode: every function that needs them receives the module's
// implicit arguments as trailing parameters, and every call of a defined
// function (direct or through a pointer) passes the caller's own on. A
// function that may be called through a pointer, and every call through a
// pointer, takes all of them, the private heap included, whatever the module
// uses: the other end may be another program's. Such a call hands the special
// buffer over only to this program's functions that read it (functions with
// barriers, whose record layout the caller shares); any other callee gets
// null, and a function with barriers of another program fails its group on it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_ADDIMPLICITARGSPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_ADDIMPLICITARGSPASS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

#include <array>

namespace llvm {

class CallInst;
class Function;
class ImplicitArgsInfo;
class IndirectCallInfo;
class Type;
class Value;

/// "sycl-kernel-add-implicit-args".
class AddImplicitArgsPass : public PassInfoMixin<AddImplicitArgsPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  /// True when at least one function was rewritten.
  bool runImpl(Module &M, ImplicitArgsInfo &Info);

private:
  using ImplicitValues = std::array<Value *, 7>;

  void runOnFunction(Function *F);
  /// The implicit arguments `F` takes, or a call of `F` passes (null `F`:
  /// a call through a pointer).
  ArrayRef<unsigned> argsOf(const Function *F) const;
  /// Their types.
  SmallVector<Type *, 7> typesOf(const Function *F) const;
  /// Rebuilds `Call` with undefined implicit arguments appended, calling
  /// `NewCallee`, or its called pointer when that is null. A pending entry
  /// of the old call moves to the new one.
  CallInst *replaceCallInst(CallInst *Call, ArrayRef<Type *> ImplicitTypes,
                            Function *NewCallee);
  /// Before any function is re-signed: for every call through a pointer,
  /// whether its callee is one of this module's functions that read the
  /// special buffer, a compare before the call (false when none may be).
  void gateSpecialBuffers(Module &M, function_ref<IndirectCallInfo &()> IndirectCalls);

  ImplicitArgsInfo *m_info = nullptr;
  SmallSetVector<unsigned, 8> m_implicitArgs;
  /// Every implicit argument, in index order.
  SmallVector<unsigned, 7> m_allArgs;
  /// The functions that take `m_allArgs`.
  SmallPtrSet<const Function *, 8> m_pointerCallable;
  /// Calls whose implicit arguments are the caller's, filled at the end.
  DenseMap<CallInst *, ImplicitValues> m_pendingCalls;
  /// Calls through pointers: when the caller's special buffer is passed.
  DenseMap<CallInst *, Value *> m_bufferGates;
  /// The declarations left behind by the rewriting, erased at the end.
  SmallVector<Function *, 16> m_oldFunctions;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_ADDIMPLICITARGSPASS_H
