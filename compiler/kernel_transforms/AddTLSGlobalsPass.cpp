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
#include "llvm/IR/Intrinsics.h"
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

/// Stores its arguments into `Globals`, in order, and returns true. The
/// code generator computes a thread-local variable's address once per block:
/// stores in the block of the barrier call would go through addresses taken
/// before the call, on the thread the group waited on. A function of its own
/// takes them on the thread it runs on.
Function *createRestoreFunction(Module &M, ArrayRef<GlobalVariable *> Globals) {
  LLVMContext &ctx = M.getContext();
  SmallVector<Type *, 8> types;
  for (GlobalVariable *global : Globals)
    types.push_back(global->getValueType());
  auto *type = FunctionType::get(Type::getInt1Ty(ctx), types, false);
  Function *restore = Function::Create(type, GlobalValue::InternalLinkage,
                                       "__restore_thread_values", M);
  restore->addFnAttr(Attribute::NoInline);
  restore->addFnAttr(Attribute::NoUnwind);
  IRBuilder<> builder(BasicBlock::Create(ctx, "entry", restore));
  for (auto [global, value] : zip(Globals, restore->args()))
    builder.CreateStore(&value, global);
  builder.CreateRet(builder.getTrue());
  return restore;
}

/// A group waiting at a device barrier may go on on another worker, whose
/// thread-local values belong to the group that worker ran meanwhile: the
/// group reads its own before the wait and writes them back after it, from
/// a function of its own (above). The code after the call must take the
/// variables' addresses anew, so it has to start a block up to code
/// generation: the block of the call ends with a branch on the restoring
/// call's result, which no pass can fold (its other side traps), so no pass
/// merges the two blocks again. True when the module has such a call.
bool keepValuesAcrossDeviceBarriers(Module &M, ArrayRef<GlobalVariable *> Globals) {
  Function *deviceBarrier = M.getFunction(CompilationUtils::mangledDeviceBarrier());
  if (!deviceBarrier)
    return false;
  SmallVector<CallInst *, 4> calls;
  for (User *user : deviceBarrier->users())
    if (auto *call = dyn_cast<CallInst>(user); call && call->getCalledFunction() == deviceBarrier)
      calls.push_back(call);
  if (calls.empty())
    return false;
  Function *restore = createRestoreFunction(M, Globals);
  Function *trap = Intrinsic::getOrInsertDeclaration(&M, Intrinsic::trap);
  for (CallInst *call : calls) {
    IRBuilder<> builder(call);
    SmallVector<Value *, 8> saved;
    for (GlobalVariable *global : Globals)
      saved.push_back(builder.CreateLoad(global->getValueType(), global,
                                         global->getName() + ".kept"));
    builder.SetInsertPoint(call->getNextNode());
    CallInst *restored = builder.CreateCall(restore, saved, "restored");
    restored->setDebugLoc(call->getDebugLoc());
    BasicBlock *block = call->getParent();
    Function *F = block->getParent();
    BasicBlock *resumed =
        block->splitBasicBlock(restored->getNextNode(), block->getName() + ".resumed");
    BasicBlock *lost = BasicBlock::Create(M.getContext(), block->getName() + ".lost", F);
    IRBuilder<> lostBuilder(lost);
    lostBuilder.CreateCall(trap)->setDebugLoc(call->getDebugLoc());
    lostBuilder.CreateUnreachable();
    block->getTerminator()->eraseFromParent();
    builder.SetInsertPoint(block);
    builder.CreateCondBr(restored, resumed, lost)->setDebugLoc(call->getDebugLoc());
  }
  return true;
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
  const bool restores = keepValuesAcrossDeviceBarriers(M, globals);

  PreservedAnalyses kept;
  if (!restores)
    kept.preserve<CallGraphAnalysis>();
  kept.preserve<ImplicitArgsAnalysis>();
  kept.preserve<LocalBufferAnalysis>();
  return kept;
}
