//===- PostDominanceFrontier.h - Post-dominance frontiers -------*- C++ -*-===//
//
// The post-dominance frontier of a block X: the blocks Y with a successor
// that X post-dominates, where X does not strictly post-dominate Y itself;
// the branches X's execution depends on.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_POSTDOMINANCEFRONTIER_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_POSTDOMINANCEFRONTIER_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"

namespace llvm {

class BasicBlock;
class PostDominatorTree;

class PostDominanceFrontier {
public:
  using FrontierSet = SmallSetVector<BasicBlock *, 4>;

  /// One record, possibly empty, per block of `PDT`, computed bottom-up over
  /// the tree.
  explicit PostDominanceFrontier(const PostDominatorTree &PDT);

  /// The frontier of `BB`; null for a block outside the tree.
  const FrontierSet *find(const BasicBlock *BB) const;

private:
  DenseMap<const BasicBlock *, FrontierSet> m_frontiers;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_POSTDOMINANCEFRONTIER_H
