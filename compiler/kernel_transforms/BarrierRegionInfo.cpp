//===- BarrierRegionInfo.cpp - Barrier regions of a function --------------===//

#include "BarrierRegionInfo.h"
#include "Utils/BarrierUtils.h"

#include "llvm/Analysis/DominanceFrontier.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Partitions a function's blocks in two steps: the headers are found first, then the other blocks
// are attached to the nearest header above them in the dominator tree. The header set has to be
// complete before the second step, because that walk stops at the first header it meets.
void BarrierRegionInfo::analyze(Function *F, DominanceFrontier *DF,
                                DominatorTree *DT) {
  constructRegions(F, collectRegionHeaders(F, DF, DT), DT);
}

BarrierRegionInfo::BlockSet
BarrierRegionInfo::collectRegionHeaders(Function *F, DominanceFrontier *DF,
                                        DominatorTree *DT) {
  SmallVector<BasicBlock *, 16> headers{&F->getEntryBlock()};
  SmallPtrSet<BasicBlock *, 16> found;
  for (BasicBlock &BB : *F)
    if (!BB.empty() && BarrierUtils::isBarrierOrDummyBarrierCall(&BB.front())) {
      headers.push_back(&BB);
      found.insert(&BB);
    }

  SmallVector<BasicBlock *, 16> work(headers);
  // A join found here is a header too, so its own frontier is searched in turn. If the entry
  // branches to A, which starts with a barrier, and to B, and both lead to J, the frontier of A
  // makes J a header.
  while (!work.empty()) {
    BasicBlock *block = work.pop_back_val();
    if (!DT->isReachableFromEntry(block))
      continue;
    auto frontier = DF->find(block);
    if (frontier == DF->end())
      continue;
    for (BasicBlock *join : frontier->second)
      if (found.insert(join).second) {
        headers.push_back(join);
        work.push_back(join);
      }
  }
  return BlockSet(headers.begin(), headers.end());
}

void BarrierRegionInfo::constructRegions(Function *F, const BlockSet &Headers,
                                         DominatorTree *DT) {
  for (BasicBlock *header : Headers)
    Regions[header];
  for (BasicBlock &BB : *F) {
    DomTreeNode *node = DT->getNode(&BB);
    if (!node) {
      Valid = false;
      return;
    }
    // The walk ends because the entry block is the root of the tree and a header; `Headers` must
    // contain it.
    while (!Headers.contains(node->getBlock()))
      node = node->getIDom();
    BasicBlock *header = node->getBlock();
    if (header == &BB)
      continue;
    Regions[header].insert(&BB);
    HeaderOf[&BB] = header;
  }
}

void BarrierRegionInfo::print(raw_ostream &OS) const {
  for (const auto &[header, blocks] : Regions) {
    OS << "  region";
    header->printAsOperand(OS << ' ', false);
    OS << ':';
    for (BasicBlock *block : blocks)
      block->printAsOperand(OS << ' ', false);
    OS << '\n';
  }
  if (!Valid)
    OS << "  not valid: a block is unreachable\n";
}
