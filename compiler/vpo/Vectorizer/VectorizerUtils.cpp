//===- VectorizerUtils.cpp - Helpers shared by the vectoriser -------------===//

#include "Vectorizer/VectorizerUtils.h"

#include "WRegionInfo/WRegionClause.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

namespace llvm {
namespace vpo {

namespace {

// Works out the element type, count and address space of a clause item, and finds the instructions
// that carry an address onward. The item lookup tries its sources in a fixed order and turns a
// constant count of 1 into null. The address walk follows users recursively and records what it
// finds in the caller's chain set, which later queries read back.
Value *countUnlessOne(Value *Count) {
  if (auto *C = dyn_cast_or_null<ConstantInt>(Count); C && C->isOne())
    return nullptr;
  return Count;
}

} // namespace

std::tuple<Type *, Value *, unsigned> VPOParoptUtils::getItemInfo(const ItemTyped *Item) {
  Value *Orig = Item->getOrig();
  unsigned AS = 0;
  if (Orig && Orig->getType()->isPointerTy())
    AS = Orig->getType()->getPointerAddressSpace();
  // A reduction item that is both typed and an array section reports the section's type and size,
  // because this test comes first.
  if (auto *Red = dyn_cast<ReductionItem>(Item); Red && Red->getIsArraySection()) {
    const ArraySectionInfo &Section = Red->getArraySectionInfo();
    return {Section.getElementType(), countUnlessOne(Section.getSize()), AS};
  }
  if (Item->getIsTyped())
    return {Item->getTypedType(), countUnlessOne(Item->getNumElements()), AS};
  if (Item->getIsF90DopeVector() || Item->getIsPointerToPointer()) {
    if (!Orig)
      return {nullptr, nullptr, AS};
    return {PointerType::get(Orig->getContext(), 0), nullptr, AS};
  }
  if (auto *GV = dyn_cast_or_null<GlobalVariable>(Orig))
    return {GV->getValueType(), nullptr, AS};
  // `alloca i32, i32 8` yields i32 with count 8, while a plain `alloca i32` has array size 1 and
  // yields a null count.
  if (auto *AI = dyn_cast_or_null<AllocaInst>(Orig))
    return {AI->getAllocatedType(), countUnlessOne(AI->getArraySize()), AS};
  return {nullptr, nullptr, AS};
}

std::pair<Type *, Type *> VPOParoptUtils::getF90DVItemInfo(const ItemTyped *Item) {
  return {std::get<0>(getItemInfo(Item)), Item->getPointeeType()};
}

bool isAliasingInstOrInstChain(const Instruction *I, AliasChainSet &Chain) {
  if (isa<GetElementPtrInst, BitCastInst, AddrSpaceCastInst, PHINode, SelectInst>(I))
    return true;
  if (Chain.contains(I))
    return true;
  if (isa<PtrToIntInst>(I)) {
    for (const User *U : I->users())
      if (auto *UI = dyn_cast<Instruction>(U))
        collectMultiopAliases(UI, Chain);
    // The conversion joins the chain even when none of its integer users reaches memory.
    Chain.insert(I);
    return true;
  }
  return false;
}

namespace {

// `Seen` holds every instruction already answered, so that integer chains
// that fork and join are walked once.
bool collectMultiopAliasesImpl(const Instruction *I, AliasChainSet &Chain,
                               SmallPtrSetImpl<const Instruction *> &Seen) {
  if (Chain.contains(I))
    return true;
  // An instruction seen before but absent from `Chain` was answered false, or is still being
  // walked.
  if (!Seen.insert(I).second)
    return false;
  if (isa<LoadInst, StoreInst, InvokeInst, CallInst>(I)) {
    Chain.insert(I);
    return true;
  }
  if (isa<IntToPtrInst>(I)) {
    Chain.insert(I);
    for (const User *U : I->users())
      if (auto *UI = dyn_cast<Instruction>(U))
        collectMultiopAliasesImpl(UI, Chain, Seen);
    return true;
  }
  if (isa<BinaryOperator>(I) || isa<CastInst>(I)) {
    bool Carries = false;
    // The loop does not stop at the first success, so the chains of all users are collected. For
    // an `add` used by a store and an `icmp`, the store answers true and the `icmp` false, and the
    // `add` joins the chain.
    for (const User *U : I->users())
      if (auto *UI = dyn_cast<Instruction>(U))
        Carries |= collectMultiopAliasesImpl(UI, Chain, Seen);
    if (Carries)
      Chain.insert(I);
    return Carries;
  }
  return false;
}

} // namespace

bool collectMultiopAliases(const Instruction *I, AliasChainSet &Chain) {
  SmallPtrSet<const Instruction *, 8> Seen;
  return collectMultiopAliasesImpl(I, Chain, Seen);
}

} // namespace vpo
} // namespace llvm
