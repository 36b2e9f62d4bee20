//===- AddTLSGlobalsPass.cpp - Implicit arguments in thread-local globals -===//

#include "AddTLSGlobalsPass.h"
#include "ImplicitArgsAnalysis.h"
#include "LocalBufferAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/ImplicitArgsUtils.h"

#include "llvm/Analysis/CallGraph.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

void createTLSGlobal(Module &M, const ImplicitArgsInfo &Info, unsigned Index) {
  Type *type = Info.getArgType(Index);
  auto *global = new GlobalVariable(
      M, type, /*isConstant=*/false, GlobalValue::InternalLinkage,
      UndefValue::get(type), ImplicitArgsUtils::getArgNameWithPrefix(Index),
      nullptr, GlobalValue::GeneralDynamicTLSModel, 0);
  global->setAlignment(M.getDataLayout().getPreferredAlign(global));
}

} // namespace

PreservedAnalyses AddTLSGlobalsPass::run(Module &M, ModuleAnalysisManager &MAM) {
  ImplicitArgsInfo &info = MAM.getResult<ImplicitArgsAnalysis>(M);
  LocalBufferInfo &locals = MAM.getResult<LocalBufferAnalysis>(M);
  using IA = ImplicitArgsUtils;

  bool hasLocals = false;
  for (auto &[function, globals] : locals.getDirectLocalsMap())
    hasLocals |= !function->isDeclaration() && !globals.empty();
  if (hasLocals)
    createTLSGlobal(M, info, IA::IA_SLM_BUFFER);
  createTLSGlobal(M, info, IA::IA_WORK_GROUP_INFO);
  createTLSGlobal(M, info, IA::IA_WORK_GROUP_ID);
  createTLSGlobal(M, info, IA::IA_GLOBAL_BASE_ID);
  if (M.getFunction(CompilationUtils::nameSpecialBuffer()))
    createTLSGlobal(M, info, IA::IA_BARRIER_BUFFER);
  createTLSGlobal(M, info, IA::IA_RUNTIME_HANDLE);
  createTLSGlobal(M, info, IA::IA_PRIVATE_HEAP);

  PreservedAnalyses kept;
  kept.preserve<CallGraphAnalysis>();
  kept.preserve<ImplicitArgsAnalysis>();
  kept.preserve<LocalBufferAnalysis>();
  return kept;
}
