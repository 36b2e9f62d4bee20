//===- FoldLoadsToGather.h - Indexed scalar loads into one gather -*- C++ -*-===//
//
// A vector built lane by lane from scalar loads, lane k loading from one
// base pointer indexed by lane k of one index vector, becomes one
// llvm.masked.gather over a vector of addresses, where the target has
// legal masked gathers and does not prefer to avoid them.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_FOLDLOADSTOGATHER_H
#define ZEMYX_X86_FOLDLOADSTOGATHER_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class FunctionPass;
class PassRegistry;
class TargetMachine;
class TargetTransformInfo;

class FoldLoadsToGatherImpl {
public:
  explicit FoldLoadsToGatherImpl(const TargetMachine *TM) : m_TM(TM) {}
  bool runImpl(TargetTransformInfo *TTI, Function &F);

private:
  const TargetMachine *m_TM;
};

class FoldLoadsToGatherPass : public PassInfoMixin<FoldLoadsToGatherPass> {
public:
  explicit FoldLoadsToGatherPass(const TargetMachine *TM) : m_TM(TM) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);

private:
  const TargetMachine *m_TM;
};

FunctionPass *createFoldLoadsToGatherLegacyPass();
void initializeFoldLoadsToGatherLegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_FOLDLOADSTOGATHER_H
