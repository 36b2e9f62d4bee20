//===- VPDominatorTree.cpp - Dominator trees over plan blocks -------------===//

#include "Vectorizer/VPlan/VPDominatorTree.h"

#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Support/GenericDomTreeConstruction.h"

using namespace llvm;
using namespace llvm::vpo;

// The trees keep their nodes in an array indexed by block number rather
// than in a map keyed by block.
static_assert(GraphHasNodeNumbers<VPBasicBlock *> &&
              GraphHasNodeNumbers<const VPBasicBlock *> &&
              GraphHasNodeNumbers<Inverse<VPBasicBlock *>>,
              "plan blocks give LLVM's tree templates their numbers");

template class llvm::DomTreeNodeBase<VPBasicBlock>;
template class llvm::DominatorTreeBase<VPBasicBlock, false>;
template class llvm::DominatorTreeBase<VPBasicBlock, true>;

#define ZEMYX_VP_DOMTREE_BUILDER(TreeT)                                        \
  template void llvm::DomTreeBuilder::Calculate<TreeT>(TreeT &);               \
  template void llvm::DomTreeBuilder::CalculateWithUpdates<TreeT>(             \
      TreeT &, ArrayRef<TreeT::UpdateType>);                                   \
  template void llvm::DomTreeBuilder::InsertEdge<TreeT>(                       \
      TreeT &, TreeT::NodePtr, TreeT::NodePtr);                                \
  template void llvm::DomTreeBuilder::DeleteEdge<TreeT>(                       \
      TreeT &, TreeT::NodePtr, TreeT::NodePtr);                                \
  template void llvm::DomTreeBuilder::ApplyUpdates<TreeT>(                     \
      TreeT &, GraphDiff<TreeT::NodePtr, TreeT::IsPostDominator> &,            \
      GraphDiff<TreeT::NodePtr, TreeT::IsPostDominator> *);                    \
  template bool llvm::DomTreeBuilder::Verify<TreeT>(const TreeT &,             \
                                                    TreeT::VerificationLevel);
ZEMYX_VP_DOMTREE_BUILDER(VPDomTreeBase)
ZEMYX_VP_DOMTREE_BUILDER(VPPostDomTreeBase)
#undef ZEMYX_VP_DOMTREE_BUILDER

template <bool IsPostDom>
void VPDomTreeAnalysis<IsPostDom>::computeAnalysis(const VPlan &Plan) {
  if (Plan.empty())
    this->reset();
  else
    this->recalculate(const_cast<VPlan &>(Plan));
  setState(Valid);
}

template <bool IsPostDom>
void VPDomTreeAnalysis<IsPostDom>::invalidateAnalysis(const VPlan &) {
  this->reset();
  setState(Invalid);
}

bool VPDominatorTree::dominates(const VPInstruction *A, const VPInstruction *B) const {
  const VPBasicBlock *BA = A->getParent(), *BB = B->getParent();
  if (!BA || !BB || BA->getParent() != BB->getParent())
    return false;
  if (BA != BB)
    return VPDomTreeAnalysis::dominates(BA, BB);
  if (A == B)
    return true;
  if (isa<VPPHINode>(A) && isa<VPPHINode>(B))
    return false;
  for (const VPInstruction &I : *BA) {
    if (&I == A)
      return true;
    if (&I == B)
      return false;
  }
  return false;
}

bool VPPostDominatorTree::isReachableFromEntry(const VPBasicBlock *B) const {
  return isReachableFromEntry(getNode(B));
}

void VPPostDominatorTree::splitBlock(VPBasicBlock *NewBB) {
  // In the reverse graph NewBB has the single successor Pred, its one
  // predecessor, and Pred's other successors are its predecessors.
  assert(NewBB->getNumPredecessors() == 1 && "a split block has one predecessor");
  VPBasicBlock *Pred = NewBB->getSinglePredecessor();
  SmallVector<VPBasicBlock *, 4> Succs(NewBB->getSuccessors());
  assert(!Succs.empty() && "a split block has a successor");

  // NewBB post-dominates Pred when every other way out of Pred comes back
  // to Pred or never reaches the tree.
  bool NewBBPostDominatesPred = true;
  for (VPBasicBlock *Other : Pred->getSuccessors()) {
    if (Other != NewBB && !dominates(Pred, Other) && isReachableFromEntry(Other)) {
      NewBBPostDominatesPred = false;
      break;
    }
  }

  // NewBB's immediate post-dominator: the nearest common one of its
  // successors that are in the tree. With none, NewBB is not in it either.
  VPBasicBlock *IPDom = nullptr;
  for (VPBasicBlock *Succ : Succs) {
    if (!isReachableFromEntry(Succ))
      continue;
    IPDom = IPDom ? findNearestCommonDominator(IPDom, Succ) : Succ;
  }
  if (!IPDom)
    return;
  // In an endless loop the tree hangs from a root of its own choice: when
  // Pred post-dominates the block NewBB would hang from, taking NewBB in
  // would close a cycle, and the roots may move. Only a fresh computation
  // gets those right.
  if (dominates(Pred, IPDom)) {
    recalculate(*NewBB->getParent());
    return;
  }

  VPDomTreeNode *NewNode = addNewBlock(NewBB, IPDom);
  if (NewBBPostDominatesPred)
    changeImmediateDominator(getNode(Pred), NewNode);
}

template class llvm::vpo::VPDomTreeAnalysis<false>;
template class llvm::vpo::VPDomTreeAnalysis<true>;
