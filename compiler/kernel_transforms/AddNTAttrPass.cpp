//===- AddNTAttrPass.cpp - Non-temporal marks on unread stores ------------===//

#include "AddNTAttrPass.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Metadata.h"

using namespace llvm;

namespace {

/// Whether `Reader` may read what `S` writes.
bool conflicts(AAResults &AA, StoreInst *S, Instruction *Reader) {
  // The test is for any access, not only a read: a call that may merely write the stored location
  // conflicts as well, and so does one that alias analysis cannot resolve.
  if (auto *call = dyn_cast<CallBase>(Reader))
    return !isNoModRef(AA.getModRefInfo(S, call));
  if (auto *load = dyn_cast<LoadInst>(Reader))
    return !isNoModRef(AA.getModRefInfo(S, MemoryLocation::get(load)));
  // Any other reader is judged by its pointer operands, each at any extent.
  const MemoryLocation written = MemoryLocation::getBeforeOrAfter(S->getPointerOperand());
  // Tells "no pointer operand may alias" apart from "there was no pointer operand to judge by". A
  // fence, for one, counts as reading memory but has no pointer operand, so it conflicts with
  // every store.
  bool hasPointer = false;
  for (Value *operand : Reader->operands()) {
    if (!operand->getType()->isPointerTy())
      continue;
    hasPointer = true;
    if (!AA.isNoAlias(written, MemoryLocation::getBeforeOrAfter(operand)))
      return true;
  }
  return !hasPointer;
}

} // namespace

PreservedAnalyses AddNTAttrPass::run(Function &F, FunctionAnalysisManager &FAM) {
  AAResults &AA = FAM.getResult<AAManager>(F);
  return runImpl(F, AA) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

bool AddNTAttrPass::runImpl(Function &F, AAResults &AA) {
  if (F.hasOptNone())
    return false;
  SmallVector<StoreInst *, 16> stores;
  SmallVector<Instruction *, 16> readers;
  // Both lists must be complete before any store is judged, since a reader later in the block
  // order rules a store out too. Stores go only into the first list and so never count as readers.
  for (Instruction &I : instructions(F)) {
    if (auto *store = dyn_cast<StoreInst>(&I))
      stores.push_back(store);
    else if (I.mayReadFromMemory())
      readers.push_back(&I);
  }
  bool changed = false;
  // Costs up to stores times readers alias queries, cut short at the first conflict. With no
  // readers at all, every store is marked.
  for (StoreInst *store : stores) {
    bool read = false;
    for (Instruction *reader : readers)
      if (conflicts(AA, store, reader)) {
        read = true;
        break;
      }
    if (!read)
      changed |= setNTAttr(store);
  }
  return changed;
}

bool AddNTAttrPass::setNTAttr(StoreInst *S) {
  if (S->getMetadata(LLVMContext::MD_nontemporal))
    return false;
  LLVMContext &context = S->getContext();
  // LLVM requires this metadata to be a node holding the single i32 value 1.
  MDNode *one = MDNode::get(
      context, ConstantAsMetadata::get(ConstantInt::get(Type::getInt32Ty(context), 1)));
  S->setMetadata(LLVMContext::MD_nontemporal, one);
  return true;
}
