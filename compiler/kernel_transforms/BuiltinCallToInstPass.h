//===- BuiltinCallToInstPass.h - Built-in calls as instructions -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_BUILTINCALLTOINSTPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_BUILTINCALLTOINSTPASS_H

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

#include <utility>

namespace llvm {

class CallInst;

/// "sycl-kernel-builtin-call-to-inst": shuffles with constant masks become
/// shufflevector, the relational built-ins compares, class tests, sign
/// tests and reductions, scalar idiv/udiv/irem/urem division instructions,
/// and native_recip and native_divide of floating-point values, which the
/// library computes as plain divisions, fdiv. A call that cannot be
/// converted stays.
class BuiltinCallToInstPass : public PassInfoMixin<BuiltinCallToInstPass> {
public:
  enum BuiltinType {
    SHUFFLE1,
    HELPER_SHUFFLE1,
    SHUFFLE2,
    HELPER_SHUFFLE2,
    REL_IS_LESS,
    REL_IS_LESS_EQUAL,
    REL_IS_LESS_GREATER,
    REL_IS_GREATER,
    REL_IS_GREATER_EQUAL,
    REL_IS_EQUAL,
    REL_IS_NOT_EQUAL,
    REL_IS_ORDERED,
    REL_IS_UNORDERED,
    REL_IS_NAN,
    REL_IS_FINITE,
    REL_IS_INF,
    REL_IS_NORMAL,
    REL_SIGNBIT,
    REL_ANY,
    REL_ALL,
    UDIV,
    IDIV,
    UREM,
    IREM,
    NATIVE_RECIP,
    NATIVE_DIVIDE,
    NOT_SUPPORTED
  };

  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);

private:
  void findBuiltinCallsToHandle(Function &F);
  BuiltinType isSupportedBuiltin(CallInst *Call);
  bool handleSupportedBuiltinCalls();
  void handleShuffleCalls(CallInst *Call, BuiltinType Kind);
  void handleRelationalCalls(CallInst *Call, BuiltinType Kind);
  void handleDivRemCalls(CallInst *Call, BuiltinType Kind);
  void handleNativeDivisionCalls(CallInst *Call, BuiltinType Kind);

  SmallVector<std::pair<CallInst *, BuiltinType>, 8> m_calls;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_BUILTINCALLTOINSTPASS_H
