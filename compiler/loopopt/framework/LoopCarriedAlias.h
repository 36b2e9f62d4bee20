//===- LoopCarriedAlias.h - Alias answers across loop iterations -*- C++ -*-===//
//
// The alias query of memory symbase assignment and the dependence tests: an
// answer that stays valid when the two accesses run in different iterations
// of a loop. The aggregation holds the function's basic and type-based
// results (and the points-to result when it is cached); the other alias
// analyses would answer may-alias and are left out.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_LOOPCARRIEDALIAS_H
#define ZEMYX_LOOPOPT_LOOPCARRIEDALIAS_H

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class Function;
class MemoryLocation;

namespace loopopt {

/// `A` and `B` asked of `AA` in cross-iteration mode, their scope and
/// no-alias tags removed.
AliasResult loopCarriedAlias(AAResults &AA, const MemoryLocation &A, const MemoryLocation &B);
/// The same with the caller's query cache, which is left in the mode it had.
AliasResult loopCarriedAlias(AAResults &AA, const MemoryLocation &A, const MemoryLocation &B,
                             AAQueryInfo &AAQI);

/// The aggregation `loopCarriedAlias` asks for one function.
class LoopCarriedAAResults {
public:
  LoopCarriedAAResults(Function &F, FunctionAnalysisManager &FAM);

  AliasResult loopCarriedAlias(const MemoryLocation &A, const MemoryLocation &B) {
    return loopopt::loopCarriedAlias(AA, A, B);
  }
  AAResults &getAAResults() { return AA; }

private:
  AAResults AA;
};

} // namespace loopopt
} // namespace llvm

#endif // ZEMYX_LOOPOPT_LOOPCARRIEDALIAS_H
