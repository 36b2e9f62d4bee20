//===- VPBasicBlock.cpp - Basic blocks of the plan IR ---------------------===//

#include "Vectorizer/VPlan/VPBasicBlock.h"

#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"
#include "Vectorizer/VPlan/VPlanPrinter.h"

#include "llvm/IR/Type.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>

using namespace llvm;
using namespace llvm::vpo;

// Implements a block of the plan IR as a label value that owns a list of instructions. Successors
// are read from the last instruction when it is a branch, and cached until the list or the
// branch's operands change; predecessors are found by walking the block's users, so edge edits go
// through terminators. The constructor sets the list's owner before any instruction arrives,
// because the list traits use it to set parents and clear the successor cache. splitBlock leaves
// loop and dominator updates to its caller.
VPBasicBlock::VPBasicBlock(const Twine &Name, LLVMContext *Context)
    : VPValue(VPValue::VPBasicBlockSC, Type::getLabelTy(*Context)) {
  Instructions.Owner = this;
  setName(Name);
}

VPBasicBlock::VPBasicBlock(const Twine &Name, VPlan *Plan)
    : VPBasicBlock(Name, &Plan->getLLVMContext()) {}

VPBasicBlock::~VPBasicBlock() {
  // Instructions of the block may use one another, so all operands go first; the list can then
  // destroy them in order.
  dropAllReferences();
  Instructions.clear();
}

void VPBasicBlock::insert(iterator Pos, VPInstruction *I) {
  Instructions.insert(Pos, I);
}

void VPBasicBlock::addInstruction(VPInstruction *I, VPInstruction *Before) {
  if (Before)
    insert(Before->getIterator(), I);
  else if (empty())
    insert(end(), I);
  else
    insert(std::prev(end()), I);
}

void VPBasicBlock::addInstructionAfter(VPInstruction *I, VPInstruction *After) {
  if (After)
    insert(std::next(After->getIterator()), I);
  else
    insert(begin(), I);
}

void VPBasicBlock::removeInstruction(VPInstruction *I) {
  assert(I->getParent() == this && "not an instruction of this block");
  Instructions.remove(I);
}

void VPBasicBlock::eraseInstruction(VPInstruction *I) {
  I->dropAllReferences();
  removeInstruction(I);
  // The predicate pointer must not keep naming an erased instruction, and removeInstruction does
  // not clear it.
  if (BlockPredicate == I)
    BlockPredicate = nullptr;
  if (Parent)
    Parent->getUnlinkedInstructions().add(I);
  else
    delete I;
}

VPBranchInst *VPBasicBlock::getTerminator() const {
  return empty() ? nullptr
                 : dyn_cast<VPBranchInst>(const_cast<VPInstruction *>(&back()));
}

VPBasicBlock::iterator VPBasicBlock::terminator() {
  assert(!empty() && "an empty block has no terminator");
  return std::prev(end());
}

VPBasicBlock::iterator VPBasicBlock::firstNonPhi() {
  // Stops at the first non-phi, so phis() misses a phi placed after another instruction. An empty
  // block, or one of phis alone, gives end().
  return find_if(Instructions, [](const VPInstruction &I) {
    return I.getOpcode() != Instruction::PHI;
  });
}

VPInstruction *VPBasicBlock::getFirstNonPhi() {
  iterator It = firstNonPhi();
  return It == end() ? nullptr : &*It;
}

VPPHINode *VPBasicBlock::asVPPHINode(VPInstruction &I) {
  return static_cast<VPPHINode *>(&I);
}

iterator_range<VPBasicBlock::iterator> VPBasicBlock::phis() {
  return make_range(begin(), firstNonPhi());
}

iterator_range<VPBasicBlock::iterator>
VPBasicBlock::getNonPredicateInstructions() {
  // A predicate moved or unlinked from this block has no position in its list, so the whole block
  // is returned then. Otherwise whatever stands before the predicate is skipped with it.
  if (BlockPredicate && BlockPredicate->getParent() == this)
    return make_range(std::next(BlockPredicate->getIterator()), end());
  return make_range(begin(), end());
}

VPValue *VPBasicBlock::getPredicate() const {
  return BlockPredicate && BlockPredicate->getNumOperands()
             ? BlockPredicate->getOperand(0)
             : nullptr;
}

void VPBasicBlock::setTerminator(VPBranchInst *Br) {
  if (VPBranchInst *Old = getTerminator()) {
    // Read before the erase, which frees the old branch when the block is outside a plan.
    Br->setDebugLocation(Old->getDebugLocation());
    eraseInstruction(Old);
  }
  insert(end(), Br);
}

void VPBasicBlock::setTerminator() {
  setTerminator(new VPBranchInst(getType()->getContext()));
}

void VPBasicBlock::setTerminator(VPBasicBlock *Succ) {
  setTerminator(new VPBranchInst(Succ));
}

void VPBasicBlock::setTerminator(VPBasicBlock *Succ0, VPBasicBlock *Succ1,
                                 VPValue *Cond) {
  setTerminator(new VPBranchInst(Succ0, Succ1, Cond));
}

void VPBasicBlock::readSuccessors() const {
  VPBranchInst *Br = getTerminator();
  unsigned N = Br ? Br->getNumSuccessors() : 0;
  assert(N <= 2 && "a branch names at most two successors");
  // A conditional branch keeps its condition as operand 2, after two blocks, so N is 2 and the
  // condition is not read as a block. The clamp keeps the loop inside the two-slot array when
  // assertions are off.
  NumSuccessors = static_cast<unsigned char>(std::min(N, 2u));
  for (unsigned I = 0; I != NumSuccessors; ++I)
    Successors[I] = cast<VPBasicBlock>(Br->getOperand(I));
  SuccessorsKnown = true;
}

unsigned VPBasicBlock::getNumSuccessors() const {
  ensureSuccessors();
  return NumSuccessors;
}

VPBasicBlock *VPBasicBlock::getSuccessor(unsigned I) const {
  assert(I < getNumSuccessors() && "successor out of range");
  // The assertion above also fills the cache, but it vanishes in builds without assertions, so the
  // fill is repeated here.
  ensureSuccessors();
  return Successors[I];
}

VPBasicBlock::succ_iterator VPBasicBlock::succ_begin() const {
  ensureSuccessors();
  return Successors;
}

VPBasicBlock::succ_iterator VPBasicBlock::succ_end() const {
  ensureSuccessors();
  return Successors + NumSuccessors;
}

SmallVector<VPBasicBlock *, 2> VPBasicBlock::getSuccessors() const {
  // Copied out so that a caller can edit edges while looping: succ_iterator points into the
  // block's own array, which the next read after an edit overwrites.
  return SmallVector<VPBasicBlock *, 2>(successors());
}

VPBasicBlock *VPBasicBlock::getSingleSuccessor() const {
  // One successor operand: a conditional branch to one block twice has two.
  return getNumSuccessors() == 1 ? Successors[0] : nullptr;
}

void VPBasicBlock::pred_iterator::skipNonBranches() {
  // A user that is no branch, or a branch that is in no block, is not an edge and is passed over.
  while (It != End && !(isBranchInst(*It) && getVPUserParent(*It)))
    ++It;
}

VPBasicBlock *VPBasicBlock::pred_iterator::operator*() const {
  return getVPUserParent(*It);
}

VPBasicBlock::pred_iterator VPBasicBlock::pred_begin() const {
  return pred_iterator(users().begin(), users().end());
}

VPBasicBlock::pred_iterator VPBasicBlock::pred_end() const {
  return pred_iterator(users().end(), users().end());
}

SmallVector<VPBasicBlock *, 4> VPBasicBlock::getPredecessors() const {
  return SmallVector<VPBasicBlock *, 4>(predecessors());
}

unsigned VPBasicBlock::getNumPredecessors() const {
  return std::distance(pred_begin(), pred_end());
}

VPBasicBlock *VPBasicBlock::getPredecessor(unsigned I) const {
  for (VPBasicBlock *Pred : predecessors())
    if (I-- == 0)
      return Pred;
  return nullptr;
}

VPBasicBlock *VPBasicBlock::getSinglePredecessor() const {
  pred_iterator It = pred_begin(), E = pred_end();
  if (It == E)
    return nullptr;
  VPBasicBlock *Pred = *It;
  return ++It == E ? Pred : nullptr;
}

VPValue *VPBasicBlock::getCondBit() const {
  VPBranchInst *Br = getTerminator();
  return Br ? Br->getCondition() : nullptr;
}

void VPBasicBlock::setCondBit(VPValue *Cond) {
  VPBranchInst *Br = getTerminator();
  assert(Br && Br->isConditional() && "no condition to replace");
  if (!Br || !Br->isConditional())
    return;
  Br->setCondition(Cond);
  // The weights described how often the old condition held, so they say nothing about the new one.
  Br->setBranchWeights(nullptr);
}

void VPBasicBlock::replaceSuccessor(VPBasicBlock *Old, VPBasicBlock *New) {
  VPBranchInst *Br = getTerminator();
  assert(Br && "a block without terminator has no successors");
  if (!Br)
    return;
  // Just the branch changes: phis in Old and New keep their incoming blocks, and a caller such as
  // splitEdge renames them separately.
  Br->replaceUsesOfWith(Old, New, /*InvalidateIR=*/false);
  Br->invalidateUnderlyingIR();
}

VPBasicBlock *VPBasicBlock::getVPUserParent(const VPUser *U) {
  auto *I = dyn_cast<VPInstruction>(U);
  return I ? I->getParent() : nullptr;
}

bool VPBasicBlock::isBranchInst(const VPUser *U) {
  auto *I = dyn_cast<VPInstruction>(U);
  return I && I->isBranch();
}

void VPBasicBlock::dropAllReferences() {
  for (VPInstruction &I : Instructions)
    I.dropAllReferences();
}

VPBasicBlock *VPBasicBlock::splitBlock(iterator Pos, const Twine &Name) {
  assert(Parent && "only blocks of a plan can be split");
  std::string NewName = Name.str();
  if (NewName.empty())
    NewName = VPlanUtils::createUniqueName("BB");
  auto *NewBB = new VPBasicBlock(NewName, &getType()->getContext());
  // The trip-count record belongs to a latch, and the new block takes over the outgoing edges, a
  // back edge included.
  NewBB->TCInfo = std::move(TCInfo);

  // With [phi, a, b, br X] and Pos at the phi, Pos moves on to a; the new block ends up as [a, b,
  // br X] and this one as [phi, br to the new block].
  while (Pos != end() && (Pos->getOpcode() == Instruction::PHI ||
                          Pos->getOpcode() == VPInstruction::Blend))
    ++Pos;
  // The terminator is left out of the splice, because insertBlockAfter moves it and then gives
  // this block a branch to the new one.
  iterator Last = getTerminator() ? terminator() : end();
  if (Pos != end() && Pos != Last)
    NewBB->Instructions.splice(NewBB->end(), Instructions, Pos, Last);

  VPBlockUtils::insertBlockAfter(NewBB, this);

  if (BlockPredicate && BlockPredicate->getParent() == NewBB) {
    NewBB->BlockPredicate = BlockPredicate;
    BlockPredicate = nullptr;
  }

  // The edges into these successors now leave from NewBB, but insertBlockAfter moved the branch
  // without touching phis. A block that branched to itself is covered too, as its own phis are
  // among those visited.
  for (VPBasicBlock *Succ : NewBB->getSuccessors())
    for (VPInstruction &I : Succ->phis()) {
      auto &Phi = *asVPPHINode(I);
      for (unsigned Idx = 0, E = Phi.getNumIncomingValues(); Idx != E; ++Idx)
        if (Phi.getIncomingBlock(Idx) == this)
          Phi.setIncomingBlock(Idx, NewBB);
    }
  return NewBB;
}

void VPBasicBlock::insertAfter(VPBasicBlock *BB) {
  assert(BB->getParent() && !Parent && "placing a block next to one of a plan");
  BB->getParent()->getBlockList().insertAfter(BB->getIterator(), this);
  Frequency = BB->getFrequency();
}

void VPBasicBlock::insertBefore(VPBasicBlock *BB) {
  assert(BB->getParent() && !Parent && "placing a block next to one of a plan");
  BB->getParent()->getBlockList().insert(BB->getIterator(), this);
  Frequency = BB->getFrequency();
}

void VPBasicBlock::setTripCountInfo(std::unique_ptr<TripCountInfo> Info) {
  TCInfo = std::move(Info);
}

std::unique_ptr<TripCountInfo> VPBasicBlock::takeTripCountInfo() {
  // The move leaves the member null, so the caller becomes the sole owner.
  return std::move(TCInfo);
}

void VPBasicBlock::printAsOperand(raw_ostream &OS, bool) const {
  OS << (getName().empty() ? StringRef("<unnamed block>") : getName());
}

void VPBasicBlock::print(raw_ostream &OS) const { VPlanPrinter(OS).print(*this); }
