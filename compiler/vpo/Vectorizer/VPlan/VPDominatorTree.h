//===- VPDominatorTree.h - Dominator trees over plan blocks -----*- C++ -*-===//
//
// LLVM's DominatorTreeBase over plan blocks, in forward and post-dominator
// form, held by a plan's analysis manager as plan analyses (kinds 1 and 2).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPDOMINATORTREE_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPDOMINATORTREE_H

#include "Vectorizer/VPlan/VPlanAnalysis.h"
#include "Vectorizer/VPlan/VPlanCFG.h"

#include "llvm/Support/GenericDomTree.h"

namespace llvm {
namespace vpo {

class VPInstruction;
class VPlan;

using VPDomTreeBase = DominatorTreeBase<VPBasicBlock, false>;
using VPPostDomTreeBase = DominatorTreeBase<VPBasicBlock, true>;
using VPDomTreeNode = DomTreeNodeBase<VPBasicBlock>;

/// A dominator tree of either direction as a plan analysis.
template <bool IsPostDom>
class VPDomTreeAnalysis : public DominatorTreeBase<VPBasicBlock, IsPostDom>,
                          public VPAnalysisBase {
public:
  /// Recomputes from scratch; the entry is the plan's first block.
  void computeAnalysis(const VPlan &Plan) override;
  void invalidateAnalysis(const VPlan &Plan) override;

protected:
  using VPAnalysisBase::VPAnalysisBase;
};

class VPDominatorTree : public VPDomTreeAnalysis<false> {
public:
  VPDominatorTree() : VPDomTreeAnalysis(DominatorTreeKind, "VPDominatorTree") {}
  using VPDomTreeAnalysis::dominates;
  /// Instruction dominance: false across plans, block dominance across
  /// blocks, and within a block `A` before `B` (`A` itself included; two
  /// phis never dominate each other).
  bool dominates(const VPInstruction *A, const VPInstruction *B) const;
};

class VPPostDominatorTree : public VPDomTreeAnalysis<true> {
public:
  VPPostDominatorTree()
      : VPDomTreeAnalysis(PostDominatorTreeKind, "VPPostDominatorTree") {}

  using VPDomTreeAnalysis::isReachableFromEntry;
  /// Whether `B` is in the tree: it reaches an exit, or lies in a region
  /// without one (an endless loop) that the tree hangs from its virtual
  /// root. LLVM's tree leaves this query unimplemented for post-dominators.
  bool isReachableFromEntry(const VPBasicBlock *B) const;

  /// Takes in `NewBB`, which was put between its single predecessor and the
  /// successors that predecessor had: the block-split update of LLVM's tree
  /// in the post-dominator direction, asking the reachability above.
  void splitBlock(VPBasicBlock *NewBB);
};

extern template class VPDomTreeAnalysis<false>;
extern template class VPDomTreeAnalysis<true>;

} // namespace vpo

template <> struct GraphTraits<vpo::VPDomTreeNode *> {
  using NodeRef = vpo::VPDomTreeNode *;
  using ChildIteratorType = vpo::VPDomTreeNode::const_iterator;
  static NodeRef getEntryNode(NodeRef N) { return N; }
  static ChildIteratorType child_begin(NodeRef N) { return N->begin(); }
  static ChildIteratorType child_end(NodeRef N) { return N->end(); }
};

template <> struct GraphTraits<const vpo::VPDomTreeNode *> {
  using NodeRef = const vpo::VPDomTreeNode *;
  using ChildIteratorType = vpo::VPDomTreeNode::const_iterator;
  static NodeRef getEntryNode(NodeRef N) { return N; }
  static ChildIteratorType child_begin(NodeRef N) { return N->begin(); }
  static ChildIteratorType child_end(NodeRef N) { return N->end(); }
};

extern template class DomTreeNodeBase<vpo::VPBasicBlock>;
extern template class DominatorTreeBase<vpo::VPBasicBlock, false>;
extern template class DominatorTreeBase<vpo::VPBasicBlock, true>;

namespace DomTreeBuilder {
#define ZEMYX_VP_DOMTREE_BUILDER(TreeT)                                        \
  extern template void Calculate<TreeT>(TreeT &);                              \
  extern template void CalculateWithUpdates<TreeT>(                            \
      TreeT &, ArrayRef<TreeT::UpdateType>);                                   \
  extern template void InsertEdge<TreeT>(TreeT &, TreeT::NodePtr,              \
                                         TreeT::NodePtr);                      \
  extern template void DeleteEdge<TreeT>(TreeT &, TreeT::NodePtr,              \
                                         TreeT::NodePtr);                      \
  extern template void ApplyUpdates<TreeT>(                                    \
      TreeT &, GraphDiff<TreeT::NodePtr, TreeT::IsPostDominator> &,            \
      GraphDiff<TreeT::NodePtr, TreeT::IsPostDominator> *);                    \
  extern template bool Verify<TreeT>(const TreeT &, TreeT::VerificationLevel);
ZEMYX_VP_DOMTREE_BUILDER(vpo::VPDomTreeBase)
ZEMYX_VP_DOMTREE_BUILDER(vpo::VPPostDomTreeBase)
#undef ZEMYX_VP_DOMTREE_BUILDER
} // namespace DomTreeBuilder

} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPDOMINATORTREE_H
