//===- StdContainerAA.h - Alias analysis of standard containers -*- C++ -*-===//
//
// The container optimisation tags the loads and stores that reach the
// storage of standard containers with "std.container.ptr" (data pointers)
// and "std.container.ptr.iter" (iterator pointers), tuples of container
// numbers. Two locations whose tags of one kind share no number do not
// alias. A memory location carries no metadata of its own here, so a
// location's tag is read from the accesses made through its pointer: the
// union over the tagged ones; a pointer without one is untagged, and an
// untagged side never allows NoAlias.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANDERSEN_STDCONTAINERAA_H
#define ZEMYX_IPO_ANDERSEN_STDCONTAINERAA_H

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/IR/PassManager.h"
#include "llvm/Pass.h"

#include <memory>

namespace llvm {

class MDNode;
class PassRegistry;

/// Whether two container tags may name one container: true when either is
/// null, else when they share a number (low 32 bits compared).
bool mayAliasInStdContainer(MDNode *N1, MDNode *N2);

class StdContainerAAResult : public AAResultBase {
public:
  StdContainerAAResult() = default;
  /// Stateless: kept whatever a pass did.
  bool invalidate(Function &, const PreservedAnalyses &, FunctionAnalysisManager::Invalidator &) {
    return false;
  }

  AliasResult alias(const MemoryLocation &A, const MemoryLocation &B, AAQueryInfo &AAQI,
                    const Instruction *CtxI);
  ModRefInfo getModRefInfo(const CallBase *, const MemoryLocation &, AAQueryInfo &) {
    return ModRefInfo::ModRef;
  }
  ModRefInfo getModRefInfo(const CallBase *, const CallBase *, AAQueryInfo &) {
    return ModRefInfo::ModRef;
  }
};

/// "std-container-alias" for the new pass manager.
class StdContainerAA : public AnalysisInfoMixin<StdContainerAA> {
  friend AnalysisInfoMixin<StdContainerAA>;
  static AnalysisKey Key;

public:
  using Result = StdContainerAAResult;
  StdContainerAAResult run(Function &, FunctionAnalysisManager &) { return {}; }
};

/// "std-container-alias" for the legacy pass manager.
class StdContainerAAWrapperPass : public ImmutablePass {
public:
  static char ID;
  StdContainerAAWrapperPass();
  ~StdContainerAAWrapperPass() override;

  StdContainerAAResult &getResult() { return *Result; }
  const StdContainerAAResult &getResult() const { return *Result; }

  bool doInitialization(Module &M) override;
  bool doFinalization(Module &M) override;
  void getAnalysisUsage(AnalysisUsage &AU) const override;

private:
  std::unique_ptr<StdContainerAAResult> Result;
};

ImmutablePass *createStdContainerAAWrapperPass();
void initializeStdContainerAAWrapperPassPass(PassRegistry &Registry);

} // namespace llvm

#endif // ZEMYX_IPO_ANDERSEN_STDCONTAINERAA_H
