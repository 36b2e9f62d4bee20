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
#include "llvm/IR/Module.h"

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
  SetVector<Function *> kernels = CompilationUtils::getAllKernels(M);
  for (CallInst *call : calls) {
    // The pointer's callee may be another program's function with barriers:
    // it must not take this caller's buffer, laid out for this program's.
    // Only a call that may reach one of this program's runs once per group,
    // and the compares run there.
    Value *passes = ConstantInt::getFalse(M.getContext());
    IRBuilder<> builder(call);
    for (Function *callee : indirectCalls.getPossibleCallees(call)) {
      // No call through a pointer reaches a kernel: its address in code and
      // memory ends the work-group instead (PrepareKernelArgs).
      if (!readers.contains(callee) || kernels.contains(callee))
        continue;
      Value *called =
          builder.CreatePointerBitCastOrAddrSpaceCast(call->getCalledOperand(), callee->getType());
      Value *same = builder.CreateICmpEQ(called, callee, "OwnBarrierCallee");
      passes = isa<Constant>(passes) ? same : builder.CreateOr(passes, same, "OwnBarrierCallee");
    }
    m_bufferGates[call] = passes;
  }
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
  auto pending = m_pendingCalls.find(Call);
  if (pending != m_pendingCalls.end()) {
    ImplicitValues values = pending->second;
    m_pendingCalls.erase(pending);
    m_pendingCalls[replacement] = values;
  }
  Call->eraseFromParent();
  return replacement;
}
