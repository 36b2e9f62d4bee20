//===- WIRelatedValuePass.cpp - Values that differ between work-items -----===//

#include "WIRelatedValuePass.h"
#include "Utils/CompilationUtils.h"
#include "Utils/IndirectCallInfo.h"
#include "Utils/NameMangleAPI.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ModuleSlotTracker.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>

using namespace llvm;

namespace {

/// Device-side enqueue answers each call on its own, whatever the
/// arguments: a new event, or whether this enqueue found room on the queue.
bool answersEachCall(StringRef Name) {
  // These two checks run on the raw name, while the two names compared below are base names that
  // exist only after a mangled name has been stripped, so an unmangled name matching neither check
  // is answered false here.
  if (CompilationUtils::isEnqueueKernel(Name) || Name.starts_with("__ocl20_"))
    return true;
  if (!NameMangleAPI::isMangledName(Name))
    return false;
  StringRef base = NameMangleAPI::stripName(Name);
  return base == "create_user_event" || base == "enqueue_marker";
}

} // namespace

// LLVM identifies the analysis by the address of this object, so it needs exactly one definition.
AnalysisKey WIRelatedValueAnalysis::Key;

WIRelatedValue::WIRelatedValue(Module &M) {
  m_utils.init(&M);
  // A failed ordering can leave m_callingOrder partly filled. The flag makes that harmless,
  // because isWIRelated and print test it before using the order or the stored relations.
  if (!m_utils.getRecursiveFunctionsWithSync().empty() ||
      !calculateCallingOrder()) {
    m_everyValueRelated = true;
    return;
  }
  // Callers come first, so the relations of the values they pass are final by the time
  // updateArgumentsDep reads them for the callee.
  for (Function *F : m_callingOrder) {
    updateArgumentsDep(F);
    runOnFunction(F);
  }
}

bool WIRelatedValue::isWIRelated(Value *V) const {
  if (m_everyValueRelated)
    return true;
  auto found = m_relations.find(V);
  return found != m_relations.end() && found->second;
}

/// Callers before callees. False when the synchronising functions call each
/// other in a cycle, so that no order exists.
bool WIRelatedValue::calculateCallingOrder() {
  BarrierUtils::FuncSet sync = m_utils.getAllFunctionsWithSynchronization();
  SmallVector<Function *, 8> remaining(sync.begin(), sync.end());
  // Sorting by name makes the choice among several ready functions repeatable, whatever order the
  // set yields.
  std::sort(remaining.begin(), remaining.end(),
            [](Function *a, Function *b) { return a->getName() < b->getName(); });
  SmallPtrSet<Function *, 8> inSet(remaining.begin(), remaining.end());

  while (!remaining.empty()) {
    // Picks the first function that no function still waiting calls. If A calls B and B calls C,
    // the rounds yield A, B, C. A function that calls itself is its own waiting caller and is
    // never picked.
    auto next = find_if(remaining, [&](Function *F) {
      return none_of(F->users(), [&](User *user) {
        auto *call = dyn_cast<CallInst>(user);
        return call && inSet.contains(call->getFunction());
      });
    });
    if (next == remaining.end())
      return false;
    m_callingOrder.push_back(*next);
    inSet.erase(*next);
    remaining.erase(next);
  }
  return true;
}

void WIRelatedValue::updateArgumentsDep(Function *F) {
  // Calls through pointers, of this program or of another, may pass each
  // work-item's own values: none of them is a user to look at.
  if (IndirectCallInfo::mayBeCalledIndirectly(*F)) {
    for (Argument &arg : F->args())
      m_relations[&arg] = true;
    return;
  }
  for (Argument &arg : F->args()) {
    // One call site passing a related value is enough to mark the argument, and no later call site
    // clears the mark.
    for (User *user : F->users()) {
      auto *call = dyn_cast<CallInst>(user);
      // This skips calls that merely pass F as an argument, and calls with too few operands, for
      // which getArgOperand would read out of range.
      if (!call || call->getCalledOperand() != F ||
          call->arg_size() <= arg.getArgNo())
        continue;
      if (getRelation(call->getArgOperand(arg.getArgNo())))
        m_relations[&arg] = true;
    }
  }
}

// One sweep in block order, then rounds over the users of changed values until nothing changes.
// Relations start false and can only turn true, since no rule turns false because an operand
// became related, so each instruction changes at most once and the loop ends.
void WIRelatedValue::runOnFunction(Function *F) {
  m_workList.clear();
  for (Instruction &I : instructions(F))
    calculateDep(&I);
  while (!m_workList.empty()) {
    // The round works on a copy because calculateDep inserts into m_workList while the values are
    // being visited.
    SmallVector<Value *, 16> values(m_workList.begin(), m_workList.end());
    m_workList.clear();
    for (Value *V : values)
      calculateDep(V);
  }
}

bool WIRelatedValue::getRelation(Value *V) {
  return m_relations.try_emplace(V, false).first->second;
}

bool WIRelatedValue::anyOperandRelated(User *U) {
  return any_of(U->operands(), [this](Use &op) { return getRelation(op.get()); });
}

void WIRelatedValue::calculateDep(Value *V) {
  auto *I = dyn_cast<Instruction>(V);
  if (!I)
    return;
  bool related = computeRelation(I);
  // The reference must be taken after computeRelation, which may add entries to the DenseMap and
  // move its storage. A new entry starts false, so an instruction found unrelated on its first
  // visit queues no users.
  bool &stored = m_relations[I];
  if (related == stored)
    return;
  stored = related;
  for (User *user : I->users())
    m_workList.insert(user);
}

bool WIRelatedValue::computeRelation(Instruction *I) {
  switch (I->getOpcode()) {
  case Instruction::Ret:
  case Instruction::Switch:
  case Instruction::IndirectBr:
  case Instruction::Invoke:
  case Instruction::Resume:
  case Instruction::Unreachable:
  case Instruction::CleanupRet:
  case Instruction::CatchRet:
  case Instruction::CatchSwitch:
  case Instruction::CallBr:
  // Each work-item has its own private variable, hence its own address. Loads take the relation of
  // their pointer, so a value read directly from an alloca is related too.
  case Instruction::Alloca:
  // The incoming value depends on the path a work-item took, which the relations of the operands
  // do not show: merging the constants 1 and 2 can still give different results.
  case Instruction::PHI:
  case Instruction::ExtractValue:
  case Instruction::InsertValue:
  case Instruction::AtomicRMW:
  case Instruction::AtomicCmpXchg:
    return true;
  case Instruction::Br: {
    auto *branch = cast<BranchInst>(I);
    // The isConditional test must come first, as an unconditional branch has no condition to read.
    return branch->isConditional() && getRelation(branch->getCondition());
  }
  case Instruction::Store:
    return false;
  case Instruction::FNeg:
  case Instruction::Load:
  case Instruction::Freeze:
  case Instruction::ExtractElement:
    return getRelation(I->getOperand(0));
  // The condition of a select counts like its two values: choosing between constants 1 and 2 by a
  // related condition gives a related result.
  case Instruction::GetElementPtr:
  case Instruction::Select:
  case Instruction::ShuffleVector:
  case Instruction::ICmp:
  case Instruction::FCmp:
    return anyOperandRelated(I);
  case Instruction::InsertElement:
    return getRelation(I->getOperand(0)) || getRelation(I->getOperand(1));
  case Instruction::Call:
    return computeCallRelation(cast<CallInst>(I));
  default:
    break;
  }
  if (I->isBinaryOp() || I->isCast())
    return I->isCast() ? getRelation(I->getOperand(0)) : anyOperandRelated(I);
  return getRelation(I);
}

bool WIRelatedValue::computeCallRelation(CallInst *Call) {
  auto *callee = dyn_cast<Function>(Call->getCalledOperand());
  // The rules by name below apply only to a direct call that uses the callee's own function type.
  if (!callee || callee->getFunctionType() != Call->getFunctionType())
    return !Call->doesNotAccessMemory() || anyOperandRelated(Call);

  StringRef name = callee->getName();
  // The ids are a root of relatedness, so they answer before any argument is considered.
  if (CompilationUtils::isGetGlobalId(name) || CompilationUtils::isGetLocalId(name))
    return true;
  // With the finalize prefix removed, a finalize variant is classified exactly like the built-in
  // it belongs to.
  std::string stripped = CompilationUtils::hasWorkGroupFinalizePrefix(name)
                             ? CompilationUtils::removeWorkGroupFinalizePrefix(name)
                             : name.str();
  // A scan gives each work-item a running result: an inclusive add over the value 1 in four
  // work-items yields 1, 2, 3 and 4, although the argument is the same everywhere.
  if (CompilationUtils::isWorkGroupScan(stripped))
    return true;
  // Related arguments do not matter here, because the group shares one result: a sum over the
  // values 0, 1, 2 and 3 is 6 for every work-item.
  if (CompilationUtils::isWorkGroupUniform(stripped) ||
      CompilationUtils::isWorkGroupReserveReadPipe(stripped) ||
      CompilationUtils::isWorkGroupReserveWritePipe(stripped))
    return false;
  // A function with a body may ask for its work-item's ids although it
  // touches no memory (the id queries do not): only a declared built-in
  // gives every work-item the same result for the same arguments.
  if (!CompilationUtils::isAtomicBuiltin(name) &&
      !CompilationUtils::isWorkItemPipeBuiltin(name) && !answersEachCall(name) &&
      callee->isDeclaration() &&
      !anyOperandRelated(Call))
    return false;
  return true;
}

void WIRelatedValue::print(raw_ostream &OS) const {
  OS << "WIRelatedValue\n";
  if (m_everyValueRelated) {
    OS << "every value is work-item related\n";
    return;
  }
  // Without synchronising functions the order is empty, and front() below needs at least one
  // element.
  if (m_callingOrder.empty())
    return;
  // One tracker serves all functions, so unnamed values get their numbers without renumbering the
  // module for each printed operand.
  ModuleSlotTracker slots(m_callingOrder.front()->getParent());
  for (Function *F : m_callingOrder) {
    OS << "function " << F->getName() << '\n';
    for (Argument &arg : F->args())
      if (isWIRelated(&arg))
        OS << "  argument %" << arg.getName() << ": related\n";
    for (Instruction &I : instructions(F)) {
      // Void instructions such as stores have no result to name, even though the map may hold a
      // relation for them.
      if (I.getType()->isVoidTy())
        continue;
      OS << "  ";
      I.printAsOperand(OS, false, slots);
      OS << (isWIRelated(&I) ? ": related\n" : ": not related\n");
    }
  }
}

PreservedAnalyses WIRelatedValuePrinter::run(Module &M,
                                             ModuleAnalysisManager &MAM) {
  MAM.getResult<WIRelatedValueAnalysis>(M).print(m_os);
  return PreservedAnalyses::all();
}
