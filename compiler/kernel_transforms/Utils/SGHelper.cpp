//===- SGHelper.cpp - Sub-group synchronisation of a module ---------------===//

#include "Utils/SGHelper.h"

#include "Utils/CompilationUtils.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

/// The function a call calls directly, when its type is the call's.
const Function *directCallee(const Instruction *I) {
  const auto *call = dyn_cast<CallInst>(I);
  if (!call)
    return nullptr;
  const auto *callee = dyn_cast<Function>(call->getCalledOperand());
  return callee && callee->getFunctionType() == call->getFunctionType() ? callee : nullptr;
}

} // namespace

bool SGHelper::isBarrier(const Instruction *I) {
  const Function *callee = directCallee(I);
  return callee && CompilationUtils::isSubGroupBarrier(callee->getName());
}

bool SGHelper::isDummyBarrier(const Instruction *I) {
  const Function *callee = directCallee(I);
  return callee && callee->getName() == DummySGBarrierName;
}

void SGHelper::initialize(Module &M) {
  m_syncFunctions.clear();
  m_syncInsts.clear();
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    for (Instruction &I : instructions(F))
      if (isBarrier(&I) || isDummyBarrier(&I)) {
        m_syncFunctions.insert(&F);
        m_syncInsts[&F].insert(&I);
      }
  }
}

const SGHelper::InstSet &SGHelper::getSyncInstsForFunction(Function *F) const {
  auto found = m_syncInsts.find(F);
  return found == m_syncInsts.end() ? m_none : found->second;
}
