//===- AddTLSGlobalsPass.cpp - Implicit arguments in thread-local globals -===//

#include "AddTLSGlobalsPass.h"
#include "ImplicitArgsAnalysis.h"
#include "LocalBufferAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/ImplicitArgsUtils.h"

#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

GlobalVariable *createTLSGlobal(Module &M, const ImplicitArgsInfo &Info,
                                unsigned Index) {
  Type *type = Info.getArgType(Index);
  auto *global = new GlobalVariable(
      M, type, /*isConstant=*/false, GlobalValue::InternalLinkage,
      UndefValue::get(type), ImplicitArgsUtils::getArgNameWithPrefix(Index),
      nullptr, GlobalValue::GeneralDynamicTLSModel, 0);
  global->setAlignment(M.getDataLayout().getPreferredAlign(global));
  return global;
}

/// A group waiting at a device barrier may go on on another worker, whose
/// thread-local values belong to the group that worker ran meanwhile: the
/// group reads its own before the wait and writes them back after it.
void keepValuesAcrossDeviceBarriers(Module &M, ArrayRef<GlobalVariable *> Globals) {
  Function *deviceBarrier = M.getFunction(CompilationUtils::mangledDeviceBarrier());
  if (!deviceBarrier)
    return;
  for (User *user : deviceBarrier->users()) {
    auto *call = dyn_cast<CallInst>(user);
    if (!call || call->getCalledFunction() != deviceBarrier)
      continue;
    IRBuilder<> builder(call);
    SmallVector<Value *, 8> saved;
    for (GlobalVariable *global : Globals)
      saved.push_back(builder.CreateLoad(global->getValueType(), global,
                                         global->getName() + ".kept"));
    builder.SetInsertPoint(call->getNextNode());
    for (auto [global, value] : zip(Globals, saved))
      builder.CreateStore(value, global);
  }
}

} // namespace

PreservedAnalyses AddTLSGlobalsPass::run(Module &M, ModuleAnalysisManager &MAM) {
  ImplicitArgsInfo &info = MAM.getResult<ImplicitArgsAnalysis>(M);
  LocalBufferInfo &locals = MAM.getResult<LocalBufferAnalysis>(M);
  using IA = ImplicitArgsUtils;

  bool hasLocals = false;
  for (auto &[function, globals] : locals.getDirectLocalsMap())
    hasLocals |= !function->isDeclaration() && !globals.empty();
  SmallVector<GlobalVariable *, 8> globals;
  if (hasLocals)
    globals.push_back(createTLSGlobal(M, info, IA::IA_SLM_BUFFER));
  globals.push_back(createTLSGlobal(M, info, IA::IA_WORK_GROUP_INFO));
  globals.push_back(createTLSGlobal(M, info, IA::IA_WORK_GROUP_ID));
  globals.push_back(createTLSGlobal(M, info, IA::IA_GLOBAL_BASE_ID));
  if (M.getFunction(CompilationUtils::nameSpecialBuffer()))
    globals.push_back(createTLSGlobal(M, info, IA::IA_BARRIER_BUFFER));
  globals.push_back(createTLSGlobal(M, info, IA::IA_RUNTIME_HANDLE));
  globals.push_back(createTLSGlobal(M, info, IA::IA_PRIVATE_HEAP));
  if (GlobalVariable *localIds =
          M.getGlobalVariable(CompilationUtils::getTLSLocalIdsName(), true))
    globals.push_back(localIds);
  keepValuesAcrossDeviceBarriers(M, globals);

  PreservedAnalyses kept;
  kept.preserve<CallGraphAnalysis>();
  kept.preserve<ImplicitArgsAnalysis>();
  kept.preserve<LocalBufferAnalysis>();
  return kept;
}
