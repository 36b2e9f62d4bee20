//===- ArgNoAliasProp.h - noalias for arguments given local memory -*- C++ -*-===//
//
// Adds `noalias` to the pointer arguments of module-local functions when
// every caller passes, for that argument, memory local to the caller that
// is not captured before the call and that no other pointer argument of the
// call may alias. Callers are visited before their callees, so an argument
// made `noalias` justifies `noalias` further down in the same run.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_PASSES_ARGNOALIASPROP_H
#define ZEMYX_IPO_PASSES_ARGNOALIASPROP_H

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class Argument;
class Use;

/// The worker of one run.
class NoAliasProp {
public:
  /// `OptLevel`: the module's optimisation level, which sets the capture
  /// tracking budget.
  NoAliasProp(FunctionAnalysisManager &FAM, unsigned OptLevel) : FAM(FAM), OptLevel(OptLevel) {}

  /// Whether an argument of F received `noalias`.
  bool propagateNoAliasToArgs(Function &F);

private:
  FunctionAnalysisManager &FAM;
  unsigned OptLevel;
  /// Each candidate and whether it is still provable.
  MapVector<Argument *, bool> Candidates;
  SmallVector<Use *, 8> Uses;
  /// Callers whose analyses were refreshed in this run.
  SmallPtrSet<Function *, 16> RefreshedCallers;
};

class ArgNoAliasPropPass : public PassInfoMixin<ArgNoAliasPropPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_IPO_PASSES_ARGNOALIASPROP_H
