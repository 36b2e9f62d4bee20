//===- ResolveVarTIDCallPass.cpp - Work-item ids with constant dimensions -===//

#include "ResolveVarTIDCallPass.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace {

struct IdQuery {
  std::string Name;
  const char *Prefix;
};

const std::array<IdQuery, 3> &idQueries() {
  static const std::array<IdQuery, 3> queries = {
      IdQuery{CompilationUtils::mangledGetLID(), "lid."},
      IdQuery{CompilationUtils::mangledGetGID(), "gid."},
      IdQuery{CompilationUtils::mangledGetGroupID(), "groupid."}};
  return queries;
}

bool resolveQuery(Module &M, const IdQuery &query) {
  Function *F = M.getFunction(query.Name);
  if (!F)
    return false;
  SmallVector<CallInst *, 8> outOfRange;
  SmallVector<CallInst *, 8> variable;
  for (User *user : F->users()) {
    auto *call = dyn_cast<CallInst>(user);
    if (!call || call->getCalledOperand() != F ||
        call->getFunctionType() != F->getFunctionType() ||
        call->arg_size() != 1)
      continue;
    Value *dim = call->getArgOperand(0);
    if (!dim->getType()->isIntegerTy())
      continue;
    // Dimensions are unsigned: a negative constant is out of range too.
    if (auto *constant = dyn_cast<ConstantInt>(dim)) {
      if (constant->getValue().uge(3))
        outOfRange.push_back(call);
      continue;
    }
    variable.push_back(call);
  }

  for (CallInst *call : outOfRange) {
    call->replaceAllUsesWith(Constant::getNullValue(call->getType()));
    call->eraseFromParent();
  }

  // One set of three calls per function, at the top of its entry block.
  DenseMap<Function *, std::array<Value *, 3>> perFunction;
  for (CallInst *call : variable) {
    Function *holder = call->getFunction();
    auto [it, inserted] = perFunction.try_emplace(holder);
    if (inserted) {
      Instruction *top = &*holder->getEntryBlock().getFirstNonPHIIt();
      for (unsigned d = 0; d < 3; ++d) {
        IRBuilder<> builder(top);
        Value *dimension = ConstantInt::get(F->getFunctionType()->getParamType(0), d);
        it->second[d] = builder.CreateCall(F->getFunctionType(), F, {dimension},
                                           query.Prefix + Twine(d));
      }
    }
    IRBuilder<> builder(call);
    Value *dim = call->getArgOperand(0);
    Value *choice = Constant::getNullValue(call->getType());
    for (unsigned d = 0; d < 3; ++d) {
      Value *isDim = builder.CreateICmpEQ(dim, ConstantInt::get(dim->getType(), d));
      choice = builder.CreateSelect(isDim, it->second[d], choice);
    }
    call->replaceAllUsesWith(choice);
    call->eraseFromParent();
  }
  return !outOfRange.empty() || !variable.empty();
}

} // namespace

bool ResolveVarTIDCallPass::runImpl(Module &M) {
  bool changed = false;
  for (const IdQuery &query : idQueries())
    changed |= resolveQuery(M, query);
  return changed;
}

PreservedAnalyses ResolveVarTIDCallPass::run(Module &M, ModuleAnalysisManager &) {
  if (!runImpl(M))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
