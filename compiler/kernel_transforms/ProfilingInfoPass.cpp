//===- ProfilingInfoPass.cpp - Variable debug records dropped -------------===//

#include "ProfilingInfoPass.h"

#include "llvm/IR/DebugProgramInstruction.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

// Strips variable debug information in both forms it can take: records attached to instructions
// and debug intrinsics standing among them.
bool ProfilingInfoPass::runImpl(Module &M) {
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    SmallVector<Instruction *, 8> intrinsics;
    for (Instruction &I : instructions(F)) {
      for (DbgVariableRecord &record :
           make_early_inc_range(filterDbgVars(I.getDbgRecordRange())))
        record.eraseFromParent();
      if (isa<DbgVariableIntrinsic>(I))
        intrinsics.push_back(&I);
    }
    // Erased after the walk, since removing the instruction the iterator stands on would break it;
    // records hang off an instruction and can go at once.
    for (Instruction *I : intrinsics)
      I->eraseFromParent();
  }
  return true;
}

PreservedAnalyses ProfilingInfoPass::run(Module &M, ModuleAnalysisManager &) {
  runImpl(M);
  return PreservedAnalyses::none();
}
