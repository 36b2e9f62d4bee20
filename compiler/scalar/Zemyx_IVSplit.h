//===- Zemyx_IVSplit.h - Induction-variable live-range splitting -*- C++ -*-===//
//
// IVSplitPass ("iv-split") lowers register pressure in deep loop nests of
// functions marked "contains-rec-pro-clone". For a loop whose only inner
// loop runs long, the outer loop's induction variables live in stack slots
// while the inner loop runs: stored before it, reloaded at each use inside
// it and once after it, and merged back into later code with PHIs. Before
// that, sign extensions of long 32-bit sums in the nest become 64-bit
// arithmetic. The legacy form runs in the code generator at level 3, after
// loop strength reduction.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_ZEMYX_IVSPLIT_H
#define ZEMYX_SCALAR_ZEMYX_IVSPLIT_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class FunctionPass;
class PassRegistry;

class IVSplitPass : public PassInfoMixin<IVSplitPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);
};

FunctionPass *createIVSplitLegacyPass();
void initializeIVSplitLegacyPassPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_SCALAR_ZEMYX_IVSPLIT_H
