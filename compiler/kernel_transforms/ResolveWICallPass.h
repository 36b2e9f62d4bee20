//===- ResolveWICallPass.h - Work-item queries become record loads -*- C++ -*-===//
//
// Once the implicit arguments exist, the geometry queries (work dimension,
// sizes, group counts, group id, offsets, base global id, special buffer)
// become loads from the work-info and work-group records, guarded by a
// dimension check; printf, prefetch and device-side enqueue with local
// memory become calls of the run-time functions.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_RESOLVEWICALLPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_RESOLVEWICALLPASS_H

#include "Utils/ImplicitArgsUtils.h"

#include "llvm/ADT/SmallSet.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class CallInst;
class FunctionType;
class IRBuilderBase;
class ImplicitArgsInfo;
class Instruction;
class Type;
class Value;

/// "sycl-kernel-resolve-wi-call".
class ResolveWICallPass : public PassInfoMixin<ResolveWICallPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  bool runImpl(Module &M, ImplicitArgsInfo &Info);

  /// The kind of a call of `Name`; `OpenCL20` selects the kinds that exist
  /// only in modules with OpenCL 2.0 support.
  static TInternalCallType getCallFunctionType(StringRef Name, bool OpenCL20);

private:
  void runOnFunction(Function &F);
  Value *updateGetFunction(CallInst *Call, TInternalCallType Kind);
  Value *updateGetFunctionInBound(CallInst *Call, TInternalCallType Kind,
                                  Instruction *InsertBefore);
  /// get_local_size when the compiled code runs over a remapped iteration
  /// space (a sub-group construction mode other than 0) of a range that
  /// need not be uniform.
  Value *remappedLocalSize(bool User, Value *Dim, IRBuilderBase &Builder);
  /// The size of the user's work-group along the user's dimension `Dim`.
  Value *userGroupLocalSize(Value *Dim, IRBuilderBase &Builder);
  /// The user's group id along the user's dimension `Dim`.
  Value *userGroupId(Value *Dim, IRBuilderBase &Builder);
  Value *updatePrintf(CallInst *Call);
  void updatePrefetch(CallInst *Call);
  Value *updateEnqueueKernelFunction(CallInst *Call, TInternalCallType Kind);
  Function *addExternFunctionDeclaration(TInternalCallType Kind,
                                         FunctionType *Type, StringRef Name);
  Value *getOrCreateRuntimeInterface();
  Value *getOrCreateBlock2KernelMapper();
  /// Loads the implicit values of a function in thread-local mode.
  void loadTLSGlobals(Function &F);

  Module *m_module = nullptr;
  ImplicitArgsInfo *m_info = nullptr;
  bool m_useTLSGlobals = false;
  bool m_openCL20 = false;
  /// The kernels' sub-group construction mode: how the iteration space the
  /// code runs over relates to the user's.
  int m_constructionMode = 0;
  SmallSet<unsigned, 4> m_declaredKinds;

  // The function being rewritten.
  Function *m_function = nullptr;
  bool m_uniformWorkGroups = false;
  Value *m_workInfo = nullptr;
  Value *m_workGroupId = nullptr;
  Value *m_baseGlobalId = nullptr;
  Value *m_specialBuffer = nullptr;
  Value *m_runtimeHandle = nullptr;
  Value *m_runtimeInterface = nullptr;
  Value *m_block2KernelMapper = nullptr;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_RESOLVEWICALLPASS_H
