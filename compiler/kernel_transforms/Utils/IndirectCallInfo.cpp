//===- IndirectCallInfo.cpp - Indirect call sites of a module -------------===//

#include "Utils/IndirectCallInfo.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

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

IndirectCallInfo::IndirectCallInfo(Module &M) {
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    for (Instruction &I : instructions(F))
      if (auto *call = dyn_cast<CallBase>(&I); call && call->isIndirectCall())
        m_callsByType[call->getFunctionType()].insert(call);
  }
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

} // namespace llvm
