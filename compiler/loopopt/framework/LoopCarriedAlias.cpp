//===- LoopCarriedAlias.cpp - Alias answers across loop iterations --------===//

#include "LoopCarriedAlias.h"

#include "andersen/AndersensFunctionAA.h"

#include "llvm/Analysis/BasicAliasAnalysis.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TypeBasedAliasAnalysis.h"

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// Scope and no-alias tags describe one iteration; they do not hold across.
MemoryLocation withoutScopes(const MemoryLocation &Loc) {
  // Works on a copy, so the caller's location keeps its tags. The type-based tag stays, as it does
  // not depend on the iteration.
  MemoryLocation Result = Loc;
  Result.AATags.Scope = nullptr;
  Result.AATags.NoAlias = nullptr;
  return Result;
}

} // namespace

AliasResult llvm::loopopt::loopCarriedAlias(AAResults &AA, const MemoryLocation &A,
                                            const MemoryLocation &B) {
  BatchAAResults Batch(AA);
  // Must precede the query. Otherwise one SSA value is taken as equal on both sides, and p[i] and
  // p[i+1] look disjoint although the next iteration's p[i] is this one's p[i+1].
  Batch.enableCrossIterationMode();
  return Batch.alias(withoutScopes(A), withoutScopes(B));
}

AliasResult llvm::loopopt::loopCarriedAlias(AAResults &AA, const MemoryLocation &A,
                                            const MemoryLocation &B, AAQueryInfo &AAQI) {
  const bool WasCrossIteration = AAQI.MayBeCrossIteration;
  AAQI.MayBeCrossIteration = true;
  AliasResult Result = AA.alias(withoutScopes(A), withoutScopes(B), AAQI, nullptr);
  // Restores the saved mode rather than false, since the caller may already be in cross-iteration
  // mode.
  AAQI.MayBeCrossIteration = WasCrossIteration;
  return Result;
}

LoopCarriedAAResults::LoopCarriedAAResults(Function &F, FunctionAnalysisManager &FAM)
    : AA(FAM.getResult<TargetLibraryAnalysis>(F)) {
  AA.addAAResult(FAM.getResult<BasicAA>(F));
  AA.addAAResult(FAM.getResult<TypeBasedAA>(F));
  // Uses the points-to result only if already computed; this lookup does not run the analysis.
  if (auto *Andersen = FAM.getCachedResult<AndersensFunctionAA>(F))
    AA.addAAResult(*Andersen);
}
