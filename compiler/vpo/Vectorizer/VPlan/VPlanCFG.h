//===- VPlanCFG.h - Graph traits of plan blocks -----------------*- C++ -*-===//
//
// Successors are the block operands of a block's terminator; predecessors
// are the parents of the branches among its users, in user-list order. The
// traits feed LLVM's dominator-tree and loop templates.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPLANCFG_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPLANCFG_H

#include "Vectorizer/VPlan/VPBasicBlock.h"

#include "llvm/ADT/GraphTraits.h"

namespace llvm {

namespace vpo {
/// The number of a block of a plan.
inline unsigned blockNumber(const VPBasicBlock *BB) {
  assert(BB->getParent() && "only blocks of a plan have numbers");
  return BB->getNumber();
}
} // namespace vpo

template <> struct GraphTraits<vpo::VPBasicBlock *> {
  using NodeRef = vpo::VPBasicBlock *;
  using ChildIteratorType = vpo::VPBasicBlock::succ_iterator;
  static NodeRef getEntryNode(NodeRef BB) { return BB; }
  static ChildIteratorType child_begin(NodeRef N) { return N->succ_begin(); }
  static ChildIteratorType child_end(NodeRef N) { return N->succ_end(); }
  static unsigned getNumber(const vpo::VPBasicBlock *BB) { return vpo::blockNumber(BB); }
};

template <> struct GraphTraits<const vpo::VPBasicBlock *> {
  using NodeRef = const vpo::VPBasicBlock *;
  using ChildIteratorType = vpo::VPBasicBlock::succ_iterator;
  static NodeRef getEntryNode(NodeRef BB) { return BB; }
  static ChildIteratorType child_begin(NodeRef N) { return N->succ_begin(); }
  static ChildIteratorType child_end(NodeRef N) { return N->succ_end(); }
  static unsigned getNumber(const vpo::VPBasicBlock *BB) { return vpo::blockNumber(BB); }
};

template <> struct GraphTraits<Inverse<vpo::VPBasicBlock *>> {
  using NodeRef = vpo::VPBasicBlock *;
  using ChildIteratorType = vpo::VPBasicBlock::pred_iterator;
  static NodeRef getEntryNode(Inverse<NodeRef> G) { return G.Graph; }
  static ChildIteratorType child_begin(NodeRef N) { return N->pred_begin(); }
  static ChildIteratorType child_end(NodeRef N) { return N->pred_end(); }
  static unsigned getNumber(const vpo::VPBasicBlock *BB) { return vpo::blockNumber(BB); }
};

template <> struct GraphTraits<Inverse<const vpo::VPBasicBlock *>> {
  using NodeRef = const vpo::VPBasicBlock *;
  using ChildIteratorType = vpo::VPBasicBlock::pred_iterator;
  static NodeRef getEntryNode(Inverse<NodeRef> G) { return G.Graph; }
  static ChildIteratorType child_begin(NodeRef N) { return N->pred_begin(); }
  static ChildIteratorType child_end(NodeRef N) { return N->pred_end(); }
  static unsigned getNumber(const vpo::VPBasicBlock *BB) { return vpo::blockNumber(BB); }
};

} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPLANCFG_H
