//===- InliningLoopInfoCache.h - Loops and dominators for inlining -*- C++ -*-===//
//
// Dominator trees and loop information of the functions the inlining rules
// look at, built once per function between invalidations. One inliner run
// owns one cache; it invalidates a caller after inlining into it and a
// callee before deleting it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_INLINE_HEURISTICS_INLININGLOOPINFOCACHE_H
#define ZEMYX_IPO_INLINE_HEURISTICS_INLININGLOOPINFOCACHE_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"

#include <memory>

namespace llvm {

class Function;

class InliningLoopInfoCache {
public:
  /// F's tree, built on first request.
  DominatorTree *getDT(Function *F);
  /// F's loops, built from `getDT(F)` on first request. Never null.
  LoopInfo *getLI(Function *F);
  /// Drops what is cached for F.
  void invalidateFunction(Function *F);

private:
  // The loop infos refer to the trees: declared after them, destroyed first.
  DenseMap<Function *, std::unique_ptr<DominatorTree>> DTs;
  DenseMap<Function *, std::unique_ptr<LoopInfo>> LIs;
};

} // namespace llvm

#endif // ZEMYX_IPO_INLINE_HEURISTICS_INLININGLOOPINFOCACHE_H
