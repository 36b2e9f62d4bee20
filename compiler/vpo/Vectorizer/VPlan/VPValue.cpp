//===- VPValue.cpp - Values and users of the plan IR ----------------------===//

#include "Vectorizer/VPlan/VPValue.h"

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstruction.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/IR/Value.h"

#include <atomic>

using namespace llvm;
using namespace llvm::vpo;

// Keeps the two directions of a plan's use graph in step: an operand edit changes the user's slot
// and the value's user list together, with one list entry per slot. The replacements limited to a
// block, loop or region pass a filter to replaceUsesWithIf, which does the rewriting. Edits of a
// branch's operands also make its block read its successors again, so they belong in these methods
// and not in direct writes to the operand list. Names sit in counted storage that copies share;
// the count is not atomic, unlike the counter behind createUniqueName.
static constexpr StringLiteral ValueNamePrefix = "vp.";

// Without `UV` the underlying IR starts out invalid and the value unnamed. The prefix depends on
// the subclass id, which the initializer list has set by the time the body asks for it.
VPValue::VPValue(unsigned char SC, Type *Ty, Value *UV)
    : SubclassID(SC), UnderlyingIRValid(UV != nullptr), Ty(Ty),
      UnderlyingVal(UV) {
  if (UV && UV->hasName())
    assignName((getVPNamePrefix() + UV->getName()).str());
}

VPValue::~VPValue() {
  assert(Users.empty() && "a value is destroyed while it still has users");
  releaseName();
}

// The characters follow the header in one allocation without a terminating zero, so Length alone
// bounds them.
void VPValue::assignName(StringRef Text) {
  if (Text.size() > std::numeric_limits<uint32_t>::max())
    report_fatal_error("plan value name too long");
  auto *Storage =
      static_cast<NameStorage *>(safe_malloc(sizeof(NameStorage) + Text.size()));
  Storage->RefCount = 1;
  Storage->Length = static_cast<uint32_t>(Text.size());
  std::copy(Text.begin(), Text.end(), Storage->chars());
  // The old name goes after the copy, so `Text` may point into the name being replaced.
  releaseName();
  Name = Storage;
}

// Frees the storage with its last holder; other values that share the name keep it.
void VPValue::releaseName() {
  if (Name && --Name->RefCount == 0)
    free(Name);
  Name = nullptr;
}

void VPValue::copyNameFrom(const VPValue &Other) {
  if (Other.Name == Name)
    return;
  NameStorage *Shared = Other.Name;
  if (Shared)
    ++Shared->RefCount;
  releaseName();
  Name = Shared;
}

StringRef VPValue::getVPNamePrefix() const {
  return SubclassID == VPBasicBlockSC ? StringRef() : StringRef(ValueNamePrefix);
}

void VPValue::setName(const Twine &NewName) {
  if (NewName.isTriviallyEmpty())
    return;
  std::string Text = NewName.str();
  if (Text.empty())
    return;
  StringRef Prefix = getVPNamePrefix();
  // "x" becomes "vp.x" and "vp.x" stays as it is. A block's prefix is empty, which every text
  // starts with, so its text is taken unchanged.
  if (StringRef(Text).starts_with(Prefix))
    assignName(Text);
  else
    assignName((Prefix + Text).str());
}

// The result points into the name's storage and is good only while some value still holds that
// name.
StringRef VPValue::getOrigName() const {
  StringRef N = getName();
  N.consume_front(getVPNamePrefix());
  return N;
}

void VPValue::setUnderlyingValue(Value *V) {
  UnderlyingVal = V;
  UnderlyingIRValid = true;
  // The name first: a copy named as its original reads no LLVM value.
  if (V && getName().empty() && V->hasName())
    assignName((getVPNamePrefix() + V->getName()).str());
}

bool VPValue::isUnderlyingIRValid() const {
  if (auto *I = dyn_cast<VPInstruction>(this))
    return I->isUnderlyingIRValid();
  return true;
}

void VPValue::invalidateUnderlyingIR() {
  if (auto *I = dyn_cast<VPInstruction>(this))
    I->invalidateUnderlyingIR();
}

// Takes the first entry because a user with several uses has several equal entries; the others
// must stay for the remaining slots.
void VPValue::removeUser(VPUser *U) {
  auto It = find(Users, U);
  assert(It != Users.end() && "not a user of this value");
  if (It != Users.end())
    Users.erase(It);
}

void VPValue::removeLastUserEntry(VPUser *U) {
  for (size_t I = Users.size(); I-- > 0;)
    if (Users[I] == U) {
      Users.erase(Users.begin() + I);
      return;
    }
  assert(false && "not a user of this value");
}

/// A block keeps the successors its terminator names: an edit of a
/// branch's operands makes the branch's block read them again.
static void forgetSuccessorsOfBranch(const VPUser *U) {
  auto *I = dyn_cast<VPInstruction>(U);
  if (I && I->isBranch())
    if (VPBasicBlock *BB = I->getParent())
      BB->invalidateSuccessors();
}

void VPValue::replaceUsesWithIf(VPValue *New,
                                function_ref<bool(VPUser *)> ShouldReplace,
                                bool InvalidateIR) {
  assert(New && "replacing uses with nothing");
  if (New == this)
    return;
  // removeUser below edits Users, so the walk that picks the users has to finish first.
  // `ShouldReplace` runs once per use, not once per user.
  SmallVector<VPUser *, 2> Selected;
  for (VPUser *U : Users)
    if (ShouldReplace(U))
      Selected.push_back(U);
  // A user that reads this value in two slots is listed twice: the first visit rewrites both
  // slots, the second finds none left. If the filter accepts a user, all its slots holding this
  // value change.
  for (VPUser *U : Selected)
    for (unsigned Slot = 0, E = U->getNumOperands(); Slot != E; ++Slot) {
      if (U->Operands[Slot] != this)
        continue;
      // One entry leaves this list and one joins the end of `New`'s list for each slot, which
      // keeps entries and slots equal in number.
      removeUser(U);
      U->Operands[Slot] = New;
      New->addUser(U);
      forgetSuccessorsOfBranch(U);
      if (InvalidateIR)
        U->invalidateUnderlyingIR();
    }
}

void VPValue::replaceAllUsesWith(VPValue *New, bool InvalidateIR) {
  replaceUsesWithIf(New, [](VPUser *) { return true; }, InvalidateIR);
}

/// The parent block of an instruction user; null for other users.
static const VPBasicBlock *getInstructionParent(const VPUser *U) {
  auto *I = dyn_cast<VPInstruction>(U);
  return I ? I->getParent() : nullptr;
}

void VPValue::replaceAllUsesWithInBlock(VPValue *New, const VPBasicBlock &Block,
                                        bool InvalidateIR) {
  replaceUsesWithIf(
      New, [&](VPUser *U) { return getInstructionParent(U) == &Block; },
      InvalidateIR);
}

void VPValue::replaceUsesWithInBlockIf(
    VPValue *New, const VPBasicBlock &Block,
    function_ref<bool(VPUser *)> ShouldReplace, bool InvalidateIR) {
  replaceUsesWithIf(
      New,
      [&](VPUser *U) {
        return getInstructionParent(U) == &Block && ShouldReplace(U);
      },
      InvalidateIR);
}

void VPValue::replaceAllUsesWithInLoop(VPValue *New, const VPLoop &Loop,
                                       bool InvalidateIR) {
  replaceUsesWithIf(
      New,
      [&](VPUser *U) {
        const VPBasicBlock *BB = getInstructionParent(U);
        return BB && Loop.contains(BB);
      },
      InvalidateIR);
}

void VPValue::replaceAllUsesWithInRegion(VPValue *New,
                                         ArrayRef<const VPBasicBlock *> Blocks,
                                         bool InvalidateIR) {
  replaceUsesWithIf(
      New,
      [&](VPUser *U) {
        const VPBasicBlock *BB = getInstructionParent(U);
        return BB && is_contained(Blocks, BB);
      },
      InvalidateIR);
}

VPUser::VPUser(unsigned char SC, ArrayRef<VPValue *> Ops, Type *Ty, Value *UV)
    : VPValue(SC, Ty, UV) {
  // A user being made has no block yet.
  for (VPValue *Op : Ops) {
    assert(Op && "null operand");
    Operands.push_back(Op);
    Op->addUser(this);
  }
}

VPUser::~VPUser() = default;

void VPUser::addOperand(VPValue *V) {
  assert(V && "null operand");
  Operands.push_back(V);
  V->addUser(this);
  forgetSuccessorsOfBranch(this);
}

// Setting the operand a slot already holds is not a no-op: the use moves to the end of the value's
// user list.
void VPUser::setOperand(unsigned I, VPValue *V) {
  assert(I < Operands.size() && V && "bad operand");
  Operands[I]->removeUser(this);
  Operands[I] = V;
  V->addUser(this);
  forgetSuccessorsOfBranch(this);
}

// Entries of one user are alike, so the one dropped is the first, even when `I` is a later slot
// holding the same value.
void VPUser::removeOperand(unsigned I) {
  assert(I < Operands.size() && "operand index out of range");
  Operands[I]->removeUser(this);
  Operands.erase(Operands.begin() + I);
  forgetSuccessorsOfBranch(this);
}

void VPUser::removeAllOperands() {
  while (!Operands.empty()) {
    Operands.back()->removeUser(this);
    Operands.pop_back();
  }
  forgetSuccessorsOfBranch(this);
}

void VPUser::replaceUsesOfWith(VPValue *From, VPValue *To, bool InvalidateIR) {
  assert(To && "replacing with nothing");
  if (From == To)
    return;
  // Walks this user's slots and not `From`'s user list, so removing entries from that list needs
  // no snapshot. The number of operands does not change.
  for (VPValue *&Op : Operands) {
    if (Op != From)
      continue;
    From->removeUser(this);
    Op = To;
    To->addUser(this);
    forgetSuccessorsOfBranch(this);
    if (InvalidateIR)
      invalidateUnderlyingIR();
  }
}

void VPUser::dropAllReferences() {
  // Every entry of this user goes, so which occurrence each step takes does
  // not change the lists left behind; taking the last finds recent uses at
  // once.
  for (VPValue *Op : Operands)
    Op->removeLastUserEntry(this);
  Operands.clear();
  forgetSuccessorsOfBranch(this);
}

std::string VPlanUtils::createUniqueName(const Twine &Prefix) {
  static std::atomic<uint32_t> Counter{1};
  // Relaxed order is enough, since callers need distinct numbers and no ordering of other memory.
  // Prefix "x" gives "x1" on the first call; numbers repeat only after the 32-bit counter wraps.
  uint32_t N = Counter.fetch_add(1, std::memory_order_relaxed);
  return (Prefix + Twine(N)).str();
}
