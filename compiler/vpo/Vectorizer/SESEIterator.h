//===- SESEIterator.h - Block walk of a single-entry single-exit region -*- C++ -*-===//
//
// A depth-first walk from a region's entry that never explores past the
// region's exit: the exit is yielded when it is reached, its successors are
// not. Written over GraphTraits, so plan blocks and IR blocks both use it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_SESEITERATOR_H
#define ZEMYX_VPO_VECTORIZER_SESEITERATOR_H

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/GraphTraits.h"
#include "llvm/ADT/iterator_range.h"

#include <iterator>

namespace llvm {

template <typename NodeRef, typename GT = GraphTraits<NodeRef>>
class sese_df_iterator {
public:
  using DFIterator = df_iterator<NodeRef, df_iterator_default_set<NodeRef>, false, GT>;
  using iterator_category = std::forward_iterator_tag;
  using value_type = NodeRef;
  using difference_type = std::ptrdiff_t;
  using pointer = value_type *;
  using reference = const value_type &;

  sese_df_iterator(const DFIterator &It, NodeRef Exit) : It(It), Exit(Exit) {}

  reference operator*() const { return *It; }

  sese_df_iterator &operator++() {
    // Popping the exit and continuing from the node below it is exactly
    // skipChildren on the exit.
    if (*It == Exit)
      It.skipChildren();
    else
      ++It;
    return *this;
  }
  sese_df_iterator operator++(int) {
    sese_df_iterator Tmp = *this;
    ++*this;
    return Tmp;
  }

  /// Equal visit stacks; the exit and the visited set take no part.
  bool operator==(const sese_df_iterator &Other) const { return It == Other.It; }
  bool operator!=(const sese_df_iterator &Other) const { return !(*this == Other); }

private:
  DFIterator It;
  NodeRef Exit;
};

/// The blocks of the region from `Entry` to `Exit` in depth-first preorder,
/// children in successor order, each once.
template <typename NodeRef>
iterator_range<sese_df_iterator<NodeRef>> sese_depth_first(NodeRef Entry, NodeRef Exit) {
  using IterTy = sese_df_iterator<NodeRef>;
  return make_range(IterTy(IterTy::DFIterator::begin(Entry), Exit),
                    IterTy(IterTy::DFIterator::end(Entry), Exit));
}

} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_SESEITERATOR_H
