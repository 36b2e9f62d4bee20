//===- SGLaneDivergence.h - Lane-varying values of emulated code -*- C++ -*-===//
//
// Which values and blocks of a function may differ between the lanes of an
// emulated sub-group. Both answers over-approximate: a value not reported
// as varying holds the same for every lane, and a block not reported as
// divergent is reached by all lanes or by none.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_SGLANEDIVERGENCE_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_SGLANEDIVERGENCE_H

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallPtrSet.h"

namespace llvm {

class BasicBlock;
class Function;
class PostDominatorTree;
class Value;

/// The values of `F` that may differ between the lanes of a sub-group:
/// derived from the lane id, from ids along dimension 0 (the sub-group
/// dimension), from the results of per-lane sub-group built-ins or helper
/// calls, from the parameters of a helper (`IsKernel` false), or loaded
/// through a varying address or from private memory that a varying value
/// was stored to.
SmallPtrSet<const Value *, 32> laneVaryingValues(Function &F, bool IsKernel);

/// The block where the paths leaving `BB` meet again (its immediate
/// post-dominator), or null when they never do.
BasicBlock *branchJoin(const PostDominatorTree &PDT, const BasicBlock &BB);

/// Calls `Visit` once on each block reachable from the successors of `BB`
/// without passing `Join` (every reachable block when `Join` is null), until
/// `Visit` returns true or `Limit` blocks were seen; returns whether `Visit`
/// returned true.
bool anyBlockBeforeJoin(const BasicBlock &BB, const BasicBlock *Join,
                        function_ref<bool(const BasicBlock &)> Visit, unsigned Limit = ~0u);

/// Blocks of `F` that only some lanes may reach: between a branch on a
/// value of `Varying` and the point where its paths join again.
SmallPtrSet<const BasicBlock *, 16>
laneDivergentBlocks(Function &F, const SmallPtrSetImpl<const Value *> &Varying,
                    const PostDominatorTree &PDT);

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_SGLANEDIVERGENCE_H
