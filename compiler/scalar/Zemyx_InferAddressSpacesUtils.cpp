//===- Zemyx_InferAddressSpacesUtils.cpp - Narrowing pointer globals ------===//

#include "Zemyx_InferAddressSpacesUtils.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <optional>

using namespace llvm;

namespace {

struct GlobalAccesses {
  SmallVector<StoreInst *, 4> Stores;
  SmallVector<LoadInst *, 4> Loads;
};

} // namespace

/// The address space every stored pointer of G comes from, when G can be
/// narrowed to it; its stores and loads go to Accesses.
static std::optional<unsigned> narrowedAddressSpace(GlobalVariable &G, unsigned FlatAS,
                                                    GlobalAccesses &Accesses) {
  if (!G.hasInternalLinkage() || G.isExternallyInitialized())
    return std::nullopt;
  if (G.hasInitializer() && !G.getInitializer()->isNullValue())
    return std::nullopt;
  auto *ValueTy = dyn_cast<PointerType>(G.getValueType());
  if (!ValueTy || ValueTy->getAddressSpace() != FlatAS)
    return std::nullopt;
  G.removeDeadConstantUsers();
  for (User *U : G.users()) {
    if (auto *Store = dyn_cast<StoreInst>(U)) {
      // Only flat pointers stored as such: a pointer of another space
      // stored as its own bits is no cast that the narrowed global could
      // undo.
      if (Store->getPointerOperand() != &G || Store->getValueOperand() == &G ||
          Store->getValueOperand()->getType() != ValueTy)
        return std::nullopt;
      Accesses.Stores.push_back(Store);
    } else if (auto *Load = dyn_cast<LoadInst>(U)) {
      // A load of another type (an i64 read of the pointer, say) could not
      // be given the cast back to the flat pointer.
      if (Load->getType() != ValueTy)
        return std::nullopt;
      Accesses.Loads.push_back(Load);
    } else {
      return std::nullopt;
    }
  }
  if (Accesses.Stores.size() + Accesses.Loads.size() != G.getNumUses() ||
      Accesses.Stores.empty())
    return std::nullopt;
  std::optional<unsigned> AS;
  for (StoreInst *Store : Accesses.Stores) {
    auto *StoredTy =
        dyn_cast<PointerType>(Store->getValueOperand()->stripPointerCasts()->getType());
    if (!StoredTy)
      return std::nullopt;
    if (!AS) {
      AS = StoredTy->getAddressSpace();
      if (*AS == FlatAS)
        return std::nullopt;
    } else if (StoredTy->getAddressSpace() != *AS) {
      return std::nullopt;
    }
  }
  return AS;
}

bool llvm::InferAddrSpacesForGlobals(unsigned FlatAS, Module &M) {
  SmallVector<GlobalVariable *, 4> Replaced;
  for (GlobalVariable &G : M.globals()) {
    GlobalAccesses Accesses;
    std::optional<unsigned> AS = narrowedAddressSpace(G, FlatAS, Accesses);
    if (!AS)
      continue;
    auto *NarrowTy = PointerType::get(M.getContext(), *AS);
    Constant *Init = G.isDeclaration() ? nullptr : ConstantPointerNull::get(NarrowTy);
    auto *G2 = new GlobalVariable(M, NarrowTy, G.isConstant(), G.getLinkage(), Init, "", &G,
                                  G.getThreadLocalMode(), G.getAddressSpace(),
                                  G.isExternallyInitialized());
    G2->copyAttributesFrom(&G);
    G2->takeName(&G);
    for (StoreInst *Store : Accesses.Stores) {
      IRBuilder<> Builder(Store);
      Value *Narrow = Builder.CreateAddrSpaceCast(Store->getValueOperand(), NarrowTy);
      Store->setOperand(StoreInst::getPointerOperandIndex(), G2);
      Store->setOperand(0, Narrow);
    }
    for (LoadInst *Load : Accesses.Loads) {
      auto *Clone = cast<LoadInst>(Load->clone());
      Clone->mutateType(NarrowTy);
      Clone->setOperand(LoadInst::getPointerOperandIndex(), G2);
      Clone->insertBefore(Load->getIterator());
      Clone->takeName(Load);
      auto *Back = new AddrSpaceCastInst(Clone, Load->getType(), "");
      Back->insertAfter(Clone->getIterator());
      Load->replaceAllUsesWith(Back);
      Load->eraseFromParent();
    }
    Replaced.push_back(&G);
  }
  for (GlobalVariable *G : Replaced)
    G->eraseFromParent();
  return !Replaced.empty();
}
