//===- PostDominanceFrontier.cpp - Post-dominance frontiers ---------------===//

#include "Utils/PostDominanceFrontier.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/CFG.h"

using namespace llvm;

PostDominanceFrontier::PostDominanceFrontier(const PostDominatorTree &PDT) {
  // Children before parents: a child's frontier is complete when its parent
  // takes the part of it that the parent does not post-dominate.
  const DomTreeNodeBase<BasicBlock> *Root = PDT.getRootNode();
  if (!Root)
    return;
  for (const DomTreeNodeBase<BasicBlock> *Node : post_order(Root)) {
    BasicBlock *X = Node->getBlock();
    if (!X)
      continue; // the virtual root above several exits
    FrontierSet Frontier;
    for (BasicBlock *Y : predecessors(X)) {
      const DomTreeNodeBase<BasicBlock> *YNode = PDT.getNode(Y);
      if (YNode && YNode->getIDom() != Node)
        Frontier.insert(Y);
    }
    for (const DomTreeNodeBase<BasicBlock> *Child : Node->children()) {
      auto It = m_frontiers.find(Child->getBlock());
      if (It == m_frontiers.end())
        continue;
      for (BasicBlock *Y : It->second)
        if (PDT.getNode(Y)->getIDom() != Node)
          Frontier.insert(Y);
    }
    m_frontiers[X] = std::move(Frontier);
  }
}

const PostDominanceFrontier::FrontierSet *
PostDominanceFrontier::find(const BasicBlock *BB) const {
  auto It = m_frontiers.find(BB);
  return It == m_frontiers.end() ? nullptr : &It->second;
}
