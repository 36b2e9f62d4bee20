//===- Predicator.cpp - Blocks of the all-ones bypass form ----------------===//

#include "Predicator.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;

namespace {

using BlockType = Predicator::AllOnesBlockType;

/// The recursion of getAllOnesBlockTypeRec with the types already found:
/// each (block, depth) is classified once, so a web of single-block loops
/// with many predecessors costs blocks x depth, not predecessors^depth.
class Classifier {
public:
  // The depth is part of the key because the same block can get another type when it is met nearer
  // the limit. The limit also ends the walk round a cycle of the control-flow graph.
  BlockType classify(const BasicBlock *BB, unsigned Depth) {
    if (Depth >= Predicator::MaxDepth)
      return Predicator::ORDINARY;
    auto Key = std::make_pair(BB, Depth);
    auto It = m_found.find(Key);
    if (It != m_found.end())
      return It->second;
    BlockType Result = compute(BB, Depth);
    // compute() recurses into classify() and may grow the map, so the entry is looked up afresh
    // here; `It` may be stale by now.
    m_found[Key] = Result;
    return Result;
  }

private:
  BlockType compute(const BasicBlock *BB, unsigned Depth) {
    // A block's own all-ones branch outranks whatever its predecessors say. The loop test comes
    // before the successor scan, since a single-block loop is its own successor and would
    // otherwise pass for an entry.
    if (const BranchInst *Branch = Predicator::getAllOnesBranch(BB)) {
      if (Predicator::isSingleBlockLoop(BB))
        return Predicator::SINGLE_BLOCK_LOOP_ALLONES;
      for (const BasicBlock *Succ : Branch->successors())
        if (Predicator::isSingleBlockLoop(Succ))
          return Predicator::SINGLE_BLOCK_LOOP_ENTRY;
      return Predicator::ALLONES_BRANCH;
    }
    if (Predicator::isSingleBlockLoop(BB)) {
      // The back edge says nothing about how the loop is reached, so it is skipped. Predecessors
      // of other types are passed over until one decides.
      for (const BasicBlock *Pred : predecessors(BB)) {
        if (Pred == BB)
          continue;
        switch (classify(Pred, Depth + 1)) {
        case Predicator::SINGLE_BLOCK_LOOP_ENTRY:
          return Predicator::SINGLE_BLOCK_LOOP_ALLONES;
        case Predicator::SINGLE_BLOCK_LOOP_ORIGINAL_ENTRY:
          return Predicator::SINGLE_BLOCK_LOOP_ORIGINAL;
        default:
          break;
        }
      }
      return Predicator::ORDINARY;
    }
    // Here the first predecessor decides, except for a SINGLE_BLOCK_LOOP_EXIT one, which hands
    // over to the next. Example: A branches on all-ones to B (true) and C (false), and both go to
    // D. B is ALLONES, C is ORIGINAL, D is JOIN, and a block after D is ORDINARY.
    for (const BasicBlock *Pred : predecessors(BB)) {
      switch (classify(Pred, Depth + 1)) {
      case Predicator::ORDINARY:
      case Predicator::JOIN:
      case Predicator::SINGLE_BLOCK_LOOP_ORIGINAL_EXIT:
        return Predicator::ORDINARY;
      case Predicator::ALLONES_BRANCH:
        return Predicator::getAllOnesBranch(Pred)->getSuccessor(0) == BB
                   ? Predicator::ALLONES
                   : Predicator::ORIGINAL;
      case Predicator::ORIGINAL:
      case Predicator::ALLONES:
        return Predicator::JOIN;
      case Predicator::SINGLE_BLOCK_LOOP_ENTRY:
        return Predicator::SINGLE_BLOCK_LOOP_ORIGINAL_ENTRY;
      case Predicator::SINGLE_BLOCK_LOOP_ALLONES:
        return Predicator::SINGLE_BLOCK_LOOP_EXIT;
      case Predicator::SINGLE_BLOCK_LOOP_ORIGINAL_ENTRY:
        return Predicator::SINGLE_BLOCK_LOOP_ORIGINAL;
      case Predicator::SINGLE_BLOCK_LOOP_ORIGINAL:
        return Predicator::SINGLE_BLOCK_LOOP_ORIGINAL_EXIT;
      case Predicator::SINGLE_BLOCK_LOOP_EXIT:
        break;
      }
    }
    return Predicator::ORDINARY;
  }

  // Lives for one query, so changes to the control-flow graph between two queries leave no stale
  // types behind.
  DenseMap<std::pair<const BasicBlock *, unsigned>, BlockType> m_found;
};

// "First" is the order of the block's use list, which need not be the order of the blocks in the
// function.
BasicBlock *firstPredecessor(const BasicBlock *BB) {
  auto Begin = pred_begin(BB);
  return Begin == pred_end(BB) ? nullptr : const_cast<BasicBlock *>(*Begin);
}

} // namespace

bool Predicator::isAllOne(StringRef Name) {
  return Name.size() >= 12 && Name.starts_with("__ocl_allOne");
}

bool Predicator::isAllZero(StringRef Name) {
  return Name.size() >= 13 && Name.starts_with("__ocl_allZero");
}

bool Predicator::isMangledCall(StringRef Name) { return Name.contains("maskedf_"); }

BranchInst *Predicator::getAllOnesBranch(const BasicBlock *BB) {
  // A block still being built may have no terminator, hence the null-tolerant cast.
  auto *Branch = dyn_cast_or_null<BranchInst>(const_cast<Instruction *>(BB->getTerminator()));
  if (!Branch || !Branch->isConditional())
    return nullptr;
  // The condition must be the call itself: a comparison of the call's result does not count, nor
  // does an indirect call.
  auto *Call = dyn_cast<CallInst>(Branch->getCondition());
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  return Callee && isAllOne(Callee->getName()) ? Branch : nullptr;
}

bool Predicator::isSingleBlockLoop(const BasicBlock *BB) {
  for (const BasicBlock *Pred : predecessors(BB))
    if (Pred == BB)
      return true;
  return false;
}

Predicator::AllOnesBlockType Predicator::getAllOnesBlockType(const BasicBlock *BB) {
  return getAllOnesBlockTypeRec(BB, 0);
}

Predicator::AllOnesBlockType Predicator::getAllOnesBlockTypeRec(const BasicBlock *BB,
                                                                unsigned Depth) {
  // Each query starts with an empty cache; a `Depth` of MaxDepth or more yields ORDINARY at once.
  return Classifier().classify(BB, Depth);
}

BasicBlock *Predicator::getEntryBlockFromOriginal(const BasicBlock *BB) {
  return firstPredecessor(BB);
}

BasicBlock *Predicator::getEntryBlockFromLoopOriginal(const BasicBlock *BB) {
  // Climbs two levels. With E (type 5) leading to P (type 8) and P to the loop O (type 9), O's
  // first predecessor P leads back to E.
  const BasicBlock *First = firstPredecessor(BB);
  if (!First)
    return nullptr;
  for (const BasicBlock *Pred : predecessors(First))
    if (getAllOnesBlockType(Pred) == SINGLE_BLOCK_LOOP_ENTRY)
      return const_cast<BasicBlock *>(Pred);
  return nullptr;
}

BasicBlock *Predicator::getAllOnesSingleLoopBlock(const BasicBlock *Header) {
  const BasicBlock *First = firstPredecessor(Header);
  if (!First)
    return nullptr;
  for (const BasicBlock *Pred : predecessors(First)) {
    if (getAllOnesBlockType(Pred) != SINGLE_BLOCK_LOOP_ENTRY)
      continue;
    // From the entry block the search goes down again, to the all-ones loop that is the sibling of
    // the original path.
    for (const BasicBlock *Succ : successors(Pred))
      if (getAllOnesBlockType(Succ) == SINGLE_BLOCK_LOOP_ALLONES)
        return const_cast<BasicBlock *>(Succ);
  }
  return nullptr;
}
