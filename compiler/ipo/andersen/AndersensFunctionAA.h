//===- AndersensFunctionAA.h - Tracks changes to analysed functions -*- C++ -*-===//
//
// The points-to sets describe the IR as it was when they were solved. A
// function pass that changes a function without preserving "anders-aa"
// (merging two stores into one through a new PHI, say) may leave a pointer
// with a set that covers only part of what it now computes, while the
// module result stays cached for the rest of the function pipeline. The
// companion, one per function in the alias-analysis manager, learns of
// every such change through the function's invalidation and marks the
// function stale; the module result then answers its queries
// conservatively.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANDERSEN_ANDERSENSFUNCTIONAA_H
#define ZEMYX_IPO_ANDERSEN_ANDERSENSFUNCTIONAA_H

#include "AndersensAA.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/IR/PassManager.h"

#include <memory>

namespace llvm {

/// Answers nothing itself (every query falls through to the next result);
/// its invalidation and its end mark the function stale.
class AndersensFunctionAAResult : public AAResultBase {
public:
  AndersensFunctionAAResult(const Function &F,
                            std::shared_ptr<AndersensFunctionStates> States)
      : F(&F), States(std::move(States)) {}
  AndersensFunctionAAResult(AndersensFunctionAAResult &&Other)
      : AAResultBase(std::move(Other)), F(Other.F), States(std::move(Other.States)) {}
  AndersensFunctionAAResult(const AndersensFunctionAAResult &) = delete;
  ~AndersensFunctionAAResult();

  /// Marks the function stale unless the pass preserved "anders-aa"; true
  /// only when the module result went away.
  bool invalidate(Function &F, const PreservedAnalyses &PA,
                  FunctionAnalysisManager::Invalidator &Inv);

  /// The states of the module result this companion reports to, or null.
  const AndersensFunctionStates *states() const { return States.get(); }

private:
  void markStale();

  const Function *F;
  std::shared_ptr<AndersensFunctionStates> States;
};

/// The companion's function analysis.
class AndersensFunctionAA : public AnalysisInfoMixin<AndersensFunctionAA> {
  friend AnalysisInfoMixin<AndersensFunctionAA>;
  static AnalysisKey Key;

public:
  using Result = AndersensFunctionAAResult;
  AndersensFunctionAAResult run(Function &F, FunctionAnalysisManager &FAM);
};

/// Adds the module result, and its companion, to an alias-analysis manager.
void registerAndersensAliasAnalysis(AAManager &AA);

/// "require<anders-aa>": computes and caches the module result, and makes
/// the companion of every defined function, so that a change to any of
/// them is seen from the first pass on. Functions without a companion then
/// are answered conservatively.
class RequireAndersensAAPass : public PassInfoMixin<RequireAndersensAAPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
  void printPipeline(raw_ostream &OS, function_ref<StringRef(StringRef)>) {
    OS << "require<anders-aa>";
  }
  static bool isRequired() { return true; }
};

} // namespace llvm

#endif // ZEMYX_IPO_ANDERSEN_ANDERSENSFUNCTIONAA_H
