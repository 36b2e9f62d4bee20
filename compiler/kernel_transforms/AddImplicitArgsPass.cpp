//===- AddImplicitArgsPass.cpp - Implicit arguments as parameters ---------===//

#include "AddImplicitArgsPass.h"
#include "ImplicitArgsAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/ImplicitArgsUtils.h"
#include "Utils/IndirectCallInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/MDBuilder.h"
#include "llvm/IR/Module.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"

#include <optional>

using namespace llvm;

namespace {

/// The callee of a direct call whose type matches the call; null otherwise.
Function *directCallee(CallInst *Call) {
  auto *callee = dyn_cast<Function>(Call->getCalledOperand());
  if (callee && callee->getFunctionType() == Call->getFunctionType())
    return callee;
  return nullptr;
}

/// The function `Call` names, through a cast or not; null for a call
/// through a pointer.
const Function *namedCallee(CallInst *Call) {
  return dyn_cast<Function>(Call->getCalledOperand()->stripPointerCasts());
}

/// The call needs the caller's implicit arguments: it reaches a defined
/// function that takes them, directly or possibly through a pointer.
bool passesImplicitArgs(CallInst *Call) {
  if (Call->isInlineAsm())
    return false;
  Function *callee = directCallee(Call);
  if (!callee)
    return true;
  return !callee->isDeclaration() &&
         !CompilationUtils::isGlobalCtorDtorOrCPPFunc(callee);
}

/// `Call`, through a pointer, may reach `Kernel`: it has the kernel's type,
/// or that type with the local-id array that calls through pointers gain
/// (and kernels do not) as its last parameter.
bool mayCallKernel(const CallInst *Call, const Function *Kernel) {
  FunctionType *called = Call->getFunctionType();
  FunctionType *kernel = Kernel->getFunctionType();
  if (called == kernel)
    return true;
  return called->getReturnType() == kernel->getReturnType() && !called->isVarArg() &&
         !kernel->isVarArg() && called->getNumParams() == kernel->getNumParams() + 1 &&
         called->params().drop_back() == kernel->params() &&
         called->params().back()->isPointerTy();
}

} // namespace

PreservedAnalyses AddImplicitArgsPass::run(Module &M,
                                           ModuleAnalysisManager &MAM) {
  ImplicitArgsInfo &info = MAM.getResult<ImplicitArgsAnalysis>(M);
  if (!runImpl(M, info))
    return PreservedAnalyses::all();
  PreservedAnalyses kept;
  kept.preserve<ImplicitArgsAnalysis>();
  return kept;
}

bool AddImplicitArgsPass::runImpl(Module &M, ImplicitArgsInfo &Info) {
  m_info = &Info;
  m_pendingCalls.clear();
  m_oldFunctions.clear();
  m_implicitArgs.clear();
  ImplicitArgsUtils::getImplicitArgEnums(m_implicitArgs, &M);
  m_allArgs.clear();
  for (unsigned i = 0; i < ImplicitArgsUtils::NUM_IMPLICIT_ARGS; ++i)
    m_allArgs.push_back(i);

  SmallVector<Function *, 32> functions;
  for (Function &F : M)
    if (ImplicitArgsUtils::needImplicitArgs(&F))
      functions.push_back(&F);
  // The module's calls through pointers and the functions they may reach,
  // gathered once, before any function is re-signed, and only when asked.
  std::optional<IndirectCallInfo> indirectCallInfo;
  auto indirectCalls = [&]() -> IndirectCallInfo & {
    if (!indirectCallInfo)
      indirectCallInfo.emplace(M);
    return *indirectCallInfo;
  };
  m_bufferGates.clear();
  m_kernelGates.clear();
  gateSpecialBuffers(M, indirectCalls);
  m_pointerCallable.clear();
  if (m_implicitArgs.size() < m_allArgs.size()) {
    SetVector<Function *> kernels = CompilationUtils::getAllKernels(M);
    for (Function *F : functions)
      if (F->hasFnAttribute(CompilationUtils::PointerCallFormAttr) ||
          CompilationUtils::takesPointerCallForm(F, indirectCalls(), kernels))
        m_pointerCallable.insert(F);
  }
  for (Function *F : functions)
    runOnFunction(F);

  // Calls through pointers gain their arguments once every function has
  // its final signature.
  SmallVector<CallInst *, 8> indirect;
  for (auto &[call, values] : m_pendingCalls)
    if (!directCallee(call))
      indirect.push_back(call);
  for (CallInst *call : indirect)
    replaceCallInst(call, typesOf(namedCallee(call)), nullptr);

  for (auto &[call, values] : m_pendingCalls) {
    ArrayRef<unsigned> passed = argsOf(namedCallee(call));
    unsigned first = call->arg_size() - passed.size();
    for (unsigned j = 0, e = passed.size(); j < e; ++j) {
      // The private heap of a caller whose module has none: null, on which
      // the callee makes its large arrays on the stack.
      Value *value = values[passed[j]];
      Constant *null = Constant::getNullValue(m_info->getArgType(passed[j]));
      if (!value)
        value = null;
      auto gate = m_bufferGates.find(call);
      if (passed[j] == ImplicitArgsUtils::IA_BARRIER_BUFFER && gate != m_bufferGates.end())
        value = isa<Constant>(gate->second)
                    ? null
                    : IRBuilder<>(call).CreateSelect(gate->second, value, null,
                                                     "pSpecialBufOrNone");
      call->setArgOperand(first + j, value);
    }
  }
  m_pendingCalls.clear();
  m_bufferGates.clear();
  for (auto &[call, reachesKernel] : m_kernelGates)
    failCallsOfKernels(call, reachesKernel);
  m_kernelGates.clear();

  for (Function *old : m_oldFunctions) {
    old->removeDeadConstantUsers();
    if (old->use_empty())
      old->eraseFromParent();
  }
  m_oldFunctions.clear();
  return !functions.empty();
}

void AddImplicitArgsPass::gateSpecialBuffers(
    Module &M, function_ref<IndirectCallInfo &()> IndirectCalls) {
  SmallVector<CallInst *, 8> calls;
  for (Function &F : M)
    if (ImplicitArgsUtils::needImplicitArgs(&F))
      for (Instruction &I : instructions(F))
        if (auto *call = dyn_cast<CallInst>(&I); call && call->isIndirectCall())
          calls.push_back(call);
  if (calls.empty())
    return;
  SmallPtrSet<const Function *, 8> readers;
  if (Function *buffer = M.getFunction(CompilationUtils::nameSpecialBuffer()))
    for (User *user : buffer->users())
      if (auto *call = dyn_cast<CallInst>(user))
        readers.insert(call->getFunction());
  IndirectCallInfo &indirectCalls = IndirectCalls();
  SmallVector<Function *, 4> reachableKernels;
  for (Function *kernel : CompilationUtils::getAllKernels(M))
    if (indirectCalls.isIndirectlyCallable(kernel))
      reachableKernels.push_back(kernel);
  for (CallInst *call : calls) {
    // The pointer's callee may be another program's function with barriers:
    // it must not take this caller's buffer, laid out for this program's.
    // Only a call that may reach one of this program's runs once per group,
    // and the compares run there.
    Value *passes = ConstantInt::getFalse(M.getContext());
    IRBuilder<> builder(call);
    for (Function *callee : indirectCalls.getPossibleCallees(call)) {
      if (!readers.contains(callee))
        continue;
      Value *called =
          builder.CreatePointerBitCastOrAddrSpaceCast(call->getCalledOperand(), callee->getType());
      Value *same = builder.CreateICmpEQ(called, callee, "OwnBarrierCallee");
      passes = isa<Constant>(passes) ? same : builder.CreateOr(passes, same, "OwnBarrierCallee");
    }
    m_bufferGates[call] = passes;
    // A kernel's address is its launch entry (PrepareKernelArgs), which
    // takes a launch's arguments, not the kernel's.
    Value *reachesKernel = nullptr;
    for (Function *kernel : reachableKernels) {
      if (!mayCallKernel(call, kernel))
        continue;
      Value *called =
          builder.CreatePointerBitCastOrAddrSpaceCast(call->getCalledOperand(), kernel->getType());
      Value *same = builder.CreateICmpEQ(called, kernel, "KernelCallee");
      reachesKernel = reachesKernel ? builder.CreateOr(reachesKernel, same, "KernelCallee") : same;
    }
    if (reachesKernel)
      m_kernelGates.emplace_back(call, reachesKernel);
  }
}

void AddImplicitArgsPass::failCallsOfKernels(CallInst *Call, Value *ReachesKernel) {
  // Kernels return nothing, and so does a call that may reach one.
  assert(Call->getType()->isVoidTy() && "a call that may reach a kernel returns a value");
  Instruction *failTerm = nullptr, *callTerm = nullptr;
  SplitBlockAndInsertIfThenElse(ReachesKernel, Call->getIterator(), &failTerm, &callTerm,
                                MDBuilder(Call->getContext()).createUnlikelyBranchWeights());
  failTerm->getParent()->setName("KernelCalleeBB");
  Call->moveBefore(callTerm->getIterator());
  IRBuilder<>(failTerm).CreateCall(
      CompilationUtils::getOrInsertFailWorkGroup(*Call->getModule()));
}

ArrayRef<unsigned> AddImplicitArgsPass::argsOf(const Function *F) const {
  if (!F || m_pointerCallable.contains(F))
    return m_allArgs;
  return m_implicitArgs.getArrayRef();
}

SmallVector<Type *, 7> AddImplicitArgsPass::typesOf(const Function *F) const {
  SmallVector<Type *, 7> types;
  for (unsigned index : argsOf(F))
    types.push_back(m_info->getArgType(index));
  return types;
}

void AddImplicitArgsPass::runOnFunction(Function *F) {
  SmallVector<Type *, 7> types;
  SmallVector<const char *, 7> names;
  SmallVector<AttributeSet, 7> attributes;
  LLVMContext &ctx = F->getContext();
  ArrayRef<unsigned> taken = argsOf(F);
  for (unsigned index : taken) {
    Type *type = m_info->getArgType(index);
    types.push_back(type);
    names.push_back(ImplicitArgsUtils::getArgName(index));
    AttrBuilder builder(ctx);
    if (type->isPointerTy())
      builder.addAttribute(Attribute::NoAlias);
    attributes.push_back(AttributeSet::get(ctx, builder));
  }

  Function *NewF = CompilationUtils::AddMoreArgsToFunc(F, types, names,
                                                       attributes,
                                                       "AddImplicitArgs");
  m_oldFunctions.push_back(F);
  if (m_pointerCallable.contains(F)) {
    // The implicit parameters of a marked function count from its own set.
    NewF->addFnAttr(CompilationUtils::PointerCallFormAttr);
    m_pointerCallable.insert(NewF);
  }

  // Calls made by the new function pass its implicit arguments on.
  ImplicitValues own{};
  unsigned first = NewF->arg_size() - taken.size();
  for (unsigned j = 0, e = taken.size(); j < e; ++j)
    own[taken[j]] = NewF->getArg(first + j);
  for (Instruction &I : instructions(*NewF))
    if (auto *call = dyn_cast<CallInst>(&I))
      if (passesImplicitArgs(call))
        m_pendingCalls[call] = own;

  SmallVector<CallInst *, 8> directCalls;
  SmallVector<User *, 8> otherUsers;
  for (User *user : F->users()) {
    auto *call = dyn_cast<CallInst>(user);
    if (call && call->getCalledOperand() == F && directCallee(call))
      directCalls.push_back(call);
    else
      otherUsers.push_back(user);
  }
  for (CallInst *call : directCalls)
    replaceCallInst(call, types, NewF);
  if (!otherUsers.empty() || F->isUsedByMetadata())
    CompilationUtils::replaceFunctionUses(F, NewF, otherUsers);
}

CallInst *AddImplicitArgsPass::replaceCallInst(CallInst *Call,
                                               ArrayRef<Type *> ImplicitTypes,
                                               Function *NewCallee) {
  SmallVector<Value *, 7> undefs;
  for (Type *type : ImplicitTypes)
    undefs.push_back(UndefValue::get(type));
  CallInst *replacement =
      NewCallee ? CompilationUtils::AddMoreArgsToCall(Call, undefs, NewCallee)
                : CompilationUtils::addMoreArgsToIndirectCall(Call, undefs);
  replacement->setTailCallKind(Call->getTailCallKind());
  replacement->takeName(Call);
  auto gate = m_bufferGates.find(Call);
  if (gate != m_bufferGates.end()) {
    Value *passes = gate->second;
    m_bufferGates.erase(gate);
    m_bufferGates[replacement] = passes;
  }
  // In place, so that the calls are split in module order.
  for (auto &[call, reachesKernel] : m_kernelGates)
    if (call == Call)
      call = replacement;
  auto pending = m_pendingCalls.find(Call);
  if (pending != m_pendingCalls.end()) {
    ImplicitValues values = pending->second;
    m_pendingCalls.erase(pending);
    m_pendingCalls[replacement] = values;
  }
  Call->eraseFromParent();
  return replacement;
}
