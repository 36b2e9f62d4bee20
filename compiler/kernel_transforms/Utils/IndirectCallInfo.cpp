//===- IndirectCallInfo.cpp - Indirect call sites of a module -------------===//

#include "Utils/IndirectCallInfo.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {

namespace {

bool passesByValue(const AttributeSet &attrs) {
  return attrs.hasAttribute(Attribute::ByVal) ||
         attrs.hasAttribute(Attribute::InAlloca) ||
         attrs.hasAttribute(Attribute::Preallocated);
}

/// The call passes its arguments the way `F` receives its parameters.
bool passingAgrees(const CallBase *call, const Function *F) {
  if (call->paramHasAttr(0, Attribute::StructRet) !=
      (F->arg_size() > 0 && F->hasParamAttribute(0, Attribute::StructRet)))
    return false;
  AttributeList callAttrs = call->getAttributes();
  AttributeList calleeAttrs = F->getAttributes();
  for (unsigned i = 0, e = F->arg_size(); i < e; ++i) {
    AttributeSet callSide = callAttrs.getParamAttrs(i);
    AttributeSet calleeSide = calleeAttrs.getParamAttrs(i);
    if (passesByValue(callSide) != passesByValue(calleeSide))
      return false;
    if (callSide.getByRefType() != calleeSide.getByRefType())
      return false;
  }
  return true;
}

} // namespace

IndirectCallInfo::IndirectCallInfo(Module &M) : m_module(&M) {
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    for (Instruction &I : instructions(F))
      if (auto *call = dyn_cast<CallBase>(&I); call && call->isIndirectCall())
        m_callsByType[call->getFunctionType()].insert(call);
  }
  for (Function &F : M)
    if (mayBeCalledIndirectly(F))
      m_indirectlyCallable.insert(&F);
}

bool IndirectCallInfo::mayBeCalledIndirectly(const Function &F) {
  return F.hasFnAttribute("referenced-indirectly") ||
         F.hasFnAttribute("indirectly-callable") ||
         F.hasAddressTaken(/*PutOffender=*/nullptr,
                           /*IgnoreCallbackUses=*/false,
                           /*IgnoreAssumeLikeCalls=*/true,
                           /*IngoreLLVMUsed=*/true,
                           /*IgnoreARCAttachedCall=*/false,
                           /*IgnoreCastedDirectCall=*/true);
}

SmallVector<CallBase *, 4>
IndirectCallInfo::getIndirectCalls(Function *F) const {
  SmallVector<CallBase *, 4> calls;
  auto it = m_callsByType.find(F->getFunctionType());
  if (it == m_callsByType.end())
    return calls;
  for (CallBase *call : it->second)
    if (passingAgrees(call, F))
      calls.push_back(call);
  return calls;
}

SmallVector<Function *, 4>
IndirectCallInfo::getPossibleCallees(const CallBase *Call) const {
  SmallVector<Function *, 4> callees;
  for (Function &F : *m_module)
    if (m_indirectlyCallable.contains(&F) &&
        F.getFunctionType() == Call->getFunctionType() && passingAgrees(Call, &F))
      callees.push_back(&F);
  return callees;
}

bool IndirectCallInfo::hasIndirectCallInFunc(const Function *F) const {
  for (const auto &entry : m_callsByType)
    for (const CallBase *call : entry.second)
      if (call->getFunction() == F)
        return true;
  return false;
}

void IndirectCallInfo::replaceIndirectCall(CallBase *Old, CallBase *New) {
  auto it = m_callsByType.find(Old->getFunctionType());
  if (it != m_callsByType.end()) {
    it->second.remove(Old);
    if (it->second.empty())
      m_callsByType.erase(it);
  }
  m_callsByType[New->getFunctionType()].insert(New);
}

void IndirectCallInfo::replaceIndirectlyCalledFunc(Function *Old,
                                                   Function *New) {
  m_indirectlyCallable.erase(Old);
  m_indirectlyCallable.insert(New);
}

void IndirectCallInfo::print(raw_ostream &OS) const {
  // Pointer-set order is not stable: list in module order.
  OS << "Indirectly callable functions:\n";
  for (Function &F : *m_module)
    if (m_indirectlyCallable.contains(&F))
      OS << "  " << F.getName() << "\n";
  OS << "Indirect calls by type:\n";
  for (const auto &entry : m_callsByType) {
    OS << "  " << *entry.first << ":\n";
    for (const CallBase *call : entry.second)
      OS << "    in " << call->getFunction()->getName() << ":" << *call
         << "\n";
  }
}

} // namespace llvm
