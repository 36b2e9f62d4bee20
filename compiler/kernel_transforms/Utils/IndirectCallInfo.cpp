//===- IndirectCallInfo.cpp - Indirect call sites of a module -------------===//

#include "Utils/IndirectCallInfo.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ValueHandle.h"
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

/// Drops its value from the record when the value is deleted. Recorded calls
/// carry their function type: a deleted call can no longer be asked for it.
class IndirectCallInfo::TrackedValue final : public CallbackVH {
public:
  TrackedValue(Value *V, Record &Owner, FunctionType *CallType)
      : CallbackVH(V), m_owner(&Owner), m_callType(CallType) {}

  /// Null for an indirectly callable function.
  FunctionType *callType() const { return m_callType; }

private:
  void deleted() override;

  Record *m_owner;
  FunctionType *m_callType;
};

struct IndirectCallInfo::Record {
  explicit Record(Module &M) : module(&M) {}

  void addCall(CallBase *Call) {
    if (callsByType[Call->getFunctionType()].insert(Call))
      track(Call, Call->getFunctionType());
  }
  void addCallable(Function *F) {
    if (indirectlyCallable.insert(F).second)
      track(F, nullptr);
  }
  void track(Value *V, FunctionType *CallType) {
    handles.try_emplace(V, V, *this, CallType);
  }
  /// Removes `V` from the record: a call from the set of its function type
  /// (the type goes with its last call), a function from the callable set.
  /// Only compares `V`, which may be being deleted.
  void forget(Value *V) {
    auto handle = handles.find(V);
    if (handle == handles.end())
      return;
    FunctionType *callType = handle->second.callType();
    handles.erase(handle);
    if (!callType) {
      indirectlyCallable.erase(static_cast<Function *>(V));
      return;
    }
    auto calls = callsByType.find(callType);
    if (calls == callsByType.end())
      return;
    calls->second.remove(static_cast<CallBase *>(V));
    if (calls->second.empty())
      callsByType.erase(calls);
  }

  Module *module;
  IndirectlyCallableSet indirectlyCallable;
  MapVector<FunctionType *, SetVector<CallBase *>> callsByType;
  /// One handle per recorded call and per indirectly callable function.
  DenseMap<Value *, TrackedValue> handles;
};

// Forgetting the value destroys this handle, which is not touched after.
void IndirectCallInfo::TrackedValue::deleted() { m_owner->forget(getValPtr()); }

namespace {

/// A recorded call may still be reported: it lies in a function and its
/// callee is not known.
bool stillIndirect(const CallBase *call) {
  return call->getParent() && call->getFunction() && call->isIndirectCall();
}

} // namespace

IndirectCallInfo::IndirectCallInfo(Module &M) : m_record(std::make_unique<Record>(M)) {
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    for (Instruction &I : instructions(F))
      if (auto *call = dyn_cast<CallBase>(&I); call && call->isIndirectCall())
        m_record->addCall(call);
  }
  for (Function &F : M)
    if (mayBeCalledIndirectly(F))
      m_record->addCallable(&F);
}

IndirectCallInfo::IndirectCallInfo(IndirectCallInfo &&) = default;
IndirectCallInfo &IndirectCallInfo::operator=(IndirectCallInfo &&) = default;
IndirectCallInfo::~IndirectCallInfo() = default;

const IndirectCallInfo::IndirectlyCallableSet &
IndirectCallInfo::getIndirectlyCallableFunctions() const {
  return m_record->indirectlyCallable;
}

bool IndirectCallInfo::isIndirectlyCallable(const Function *F) const {
  return m_record->indirectlyCallable.contains(F);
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
  auto it = m_record->callsByType.find(F->getFunctionType());
  if (it == m_record->callsByType.end())
    return calls;
  for (CallBase *call : it->second)
    if (stillIndirect(call) && passingAgrees(call, F))
      calls.push_back(call);
  return calls;
}

SmallVector<Function *, 4>
IndirectCallInfo::getPossibleCallees(const CallBase *Call) const {
  SmallVector<Function *, 4> callees;
  for (Function &F : *m_record->module)
    if (m_record->indirectlyCallable.contains(&F) &&
        F.getFunctionType() == Call->getFunctionType() && passingAgrees(Call, &F))
      callees.push_back(&F);
  return callees;
}

bool IndirectCallInfo::hasIndirectCallInFunc(const Function *F) const {
  for (const auto &entry : m_record->callsByType)
    for (const CallBase *call : entry.second)
      if (stillIndirect(call) && call->getFunction() == F)
        return true;
  return false;
}

void IndirectCallInfo::replaceIndirectCall(CallBase *Old, CallBase *New) {
  m_record->forget(Old);
  m_record->addCall(New);
}

void IndirectCallInfo::replaceIndirectlyCalledFunc(Function *Old,
                                                   Function *New) {
  m_record->forget(Old);
  m_record->addCallable(New);
}

void IndirectCallInfo::print(raw_ostream &OS) const {
  // Pointer-set order is not stable: list in module order.
  OS << "Indirectly callable functions:\n";
  for (Function &F : *m_record->module)
    if (m_record->indirectlyCallable.contains(&F))
      OS << "  " << F.getName() << "\n";
  OS << "Indirect calls by type:\n";
  for (const auto &entry : m_record->callsByType) {
    if (none_of(entry.second, stillIndirect))
      continue;
    OS << "  " << *entry.first << ":\n";
    for (const CallBase *call : entry.second)
      if (stillIndirect(call))
        OS << "    in " << call->getFunction()->getName() << ":" << *call
           << "\n";
  }
}

} // namespace llvm
