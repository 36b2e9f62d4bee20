//===- HIRFramework.cpp - Owner of one function's HIR ---------------------===//

#include "framework/HIRFramework.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/MustExecute.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

using namespace llvm;
using namespace llvm::loopopt;

HIRFramework::HIRFramework(Function &F, ScalarEvolution &SE,
                           const HIRBaseScalarSource *BaseScalars, LoopInfo *LI)
    : F(F), SE(SE), LI(LI), Blobs(SE, F.getDataLayout(), BaseScalars), DDRU(*this) {}

bool HIRFramework::functionHasIrreducibleCFG() {
  if (!IrreducibleCFG) {
    if (LI) {
      IrreducibleCFG = mayContainIrreducibleControl(F, LI);
    } else {
      DominatorTree DT(F);
      LoopInfo Own(DT);
      IrreducibleCFG = mayContainIrreducibleControl(F, &Own);
    }
  }
  return *IrreducibleCFG;
}

HIRFramework::~HIRFramework() = default;

Module &HIRFramework::getModule() const { return *F.getParent(); }
LLVMContext &HIRFramework::getContext() const { return F.getContext(); }
const DataLayout &HIRFramework::getDataLayout() const { return F.getDataLayout(); }
