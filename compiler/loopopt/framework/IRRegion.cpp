//===- IRRegion.cpp - The LLVM-IR side of one HIR region ------------------===//

#include "IRRegion.h"

#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Instruction.h"

#include <cassert>

using namespace llvm;
using namespace llvm::loopopt;

// Keeps the blocks and live temps of one region in paired containers that must change together.
// The block list holds the order while the block set answers membership, and the entry and exit
// queries rely on that set to tell inside from outside. Live-outs are stored by symbase and, in
// reverse, by instruction, with one symbase per instruction.
IRRegion::IRRegion(BasicBlock *Entry, BasicBlock *Exit, const BBlockList &BBlocks,
                   const BBlockList &NonLoopBBlocks, ArrayRef<const Loop *> OutermostLoops,
                   OptReport Report, bool IsLoopMaterializationCandidate, bool IsFunctionLevel)
    : EntryBBlock(Entry), ExitBBlock(Exit), BBlocks(BBlocks), BBlockSet(BBlocks.begin(), BBlocks.end()),
      NonLoopBBlocks(NonLoopBBlocks), OutermostLoops(OutermostLoops.begin(), OutermostLoops.end()),
      IsLoopMaterializationCandidate(IsLoopMaterializationCandidate),
      IsFunctionLevel(IsFunctionLevel), Report(Report) {}

void IRRegion::addBBlock(const BasicBlock *BB) {
  BBlocks.push_back(BB);
  BBlockSet.insert(BB);
}

// Swaps the block in place, so the order of the lists is kept. The old entry must still be in the
// block list.
void IRRegion::replaceEntryBBlock(BasicBlock *New) {
  BasicBlock *Old = EntryBBlock;
  BBlockSet.erase(Old);
  auto It = llvm::find(BBlocks, Old);
  assert(It != BBlocks.end() && "the entry block is a region block");
  *It = New;
  BBlockSet.insert(New);
  auto NonLoop = llvm::find(NonLoopBBlocks, Old);
  if (NonLoop != NonLoopBBlocks.end())
    *NonLoop = New;
  if (ExitBBlock == Old)
    ExitBBlock = New;
  EntryBBlock = New;
}

BasicBlock *IRRegion::getPredBBlock() const {
  bool FirstWasInside = false;
  for (User *U : EntryBBlock->users()) {
    auto *Term = dyn_cast<Instruction>(U);
    // Blocks can have users other than branches, such as a blockaddress constant; only terminators
    // make a predecessor.
    if (!Term || !Term->isTerminator())
      continue;
    if (FirstWasInside)
      return Term->getParent();
    if (!containsBBlock(Term->getParent()))
      return Term->getParent();
    FirstWasInside = true;
  }
  return nullptr;
}

BasicBlock *IRRegion::getSuccBBlock() const {
  if (!ExitBBlock || ExitBBlock->empty())
    return nullptr;
  const Instruction *Term = ExitBBlock->getTerminator();
  if (!Term)
    return nullptr;
  // In a bottom-tested loop's exit block, one successor is the header inside the region and the
  // other, outside, is returned.
  for (unsigned I = 0, E = Term->getNumSuccessors(); I != E && I < 2; ++I)
    if (!containsBBlock(Term->getSuccessor(I)))
      return Term->getSuccessor(I);
  return nullptr;
}

void IRRegion::addLiveInTemp(unsigned Symbase, const Value *V) { LiveIns.try_emplace(Symbase, V); }

void IRRegion::addLiveOutTemp(unsigned Symbase, const Instruction *I) {
  // The first symbase recorded for an instruction wins.
  if (!LiveOutSymbases.try_emplace(I, Symbase).second)
    return;
  LiveOuts[Symbase].push_back(I);
}

void IRRegion::replaceLiveOutTemp(unsigned OldSymbase, unsigned NewSymbase) {
  auto It = LiveOuts.find(OldSymbase);
  assert(It != LiveOuts.end() && "the symbase has live-out temps");
  // The list is moved out and its entry erased first, because adding under the new symbase can
  // grow the map and invalidate the iterator.
  LiveOutList Moved = std::move(It->second);
  LiveOuts.erase(It);
  for (const Instruction *I : Moved) {
    // Without this erase, addLiveOutTemp would find the instruction already recorded and drop it
    // from the lists.
    LiveOutSymbases.erase(I);
    addLiveOutTemp(NewSymbase, I);
  }
}
