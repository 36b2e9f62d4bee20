//===- VPCloneUtils.cpp - Copies of plan blocks ---------------------------===//

#include "Vectorizer/VPlan/VPCloneUtils.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPRecordSlab.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include <algorithm>

namespace llvm {
namespace vpo {

namespace {

bool isNoAliasScopeDecl(const VPInstruction &I) {
  if (I.getOpcode() != Instruction::Call && I.getOpcode() != VPInstruction::TransformLibraryCall)
    return false;
  auto *Call = dyn_cast<VPCallInstruction>(&I);
  Function *F = Call ? Call->getCalledFunction() : nullptr;
  return F && F->getIntrinsicID() == Intrinsic::experimental_noalias_scope_decl;
}

/// Gives the copy `Decl` in block `BB` scopes of its own: the map sends the
/// old scope list to a list of fresh scopes named after `BB`.
void cloneDeclaredScopes(VPInstruction &Decl, const VPBasicBlock &BB, VPlan &Plan,
                         VPValueMapper::MapTy &Map) {
  if (!Decl.getNumOperands())
    return;
  auto *Wrapper = dyn_cast<VPMetadataAsValue>(Decl.getOperand(0));
  if (!Wrapper)
    return;
  auto *List = dyn_cast<MDNode>(Wrapper->getMetadataAsValue()->getMetadata());
  if (!List)
    return;
  DenseMap<MDNode *, MDNode *> Cloned;
  LLVMContext &Ctx = Plan.getLLVMContext();
  cloneNoAliasScopes({List}, Cloned, BB.getName(), Ctx);
  SmallVector<Metadata *, 4> Scopes;
  for (auto &Entry : Cloned)
    Scopes.push_back(Entry.second);
  Map[Wrapper] = Plan.getVPMetadataAsValue(MDTuple::get(Ctx, Scopes));
}

/// An empty copy of `B` for `Plan`, with `B`'s frequency and trip counts,
/// named `Prefix`, `B`'s name and a unique number.
VPBasicBlock *copyEmptyBlock(const VPBasicBlock &B, const Twine &Prefix, VPlan &Plan) {
  auto *Copy = new VPBasicBlock(VPlanUtils::createUniqueName(Prefix + B.getName()), &Plan);
  Copy->setFrequency(B.getFrequency());
  if (TripCountInfo *TC = B.getTripCountInfo())
    Copy->setTripCountInfo(std::make_unique<TripCountInfo>(*TC));
  return Copy;
}

/// Sends a copied load's or store's scope lists where copied scope
/// declarations sent them.
void remapScopeLists(VPLoadStoreInst &Mem, VPlan &Plan, const VPValueMapper::MapTy &Map) {
  for (unsigned Kind : {LLVMContext::MD_alias_scope, LLVMContext::MD_noalias})
    if (MDNode *Node = Mem.getMetadata(Kind)) {
      VPValue *Wrapper = Plan.getVPMetadataAsValue(Node);
      if (auto *New = dyn_cast_or_null<VPMetadataAsValue>(Map.lookup(Wrapper)))
        Mem.setMetadata(Kind, cast<MDNode>(New->getMetadataAsValue()->getMetadata()));
    }
}

} // namespace

VPBasicBlock *VPCloneUtils::cloneBasicBlock(VPBasicBlock *B, const Twine &Prefix,
                                            VPValueMapper::MapTy &Map, VPlan::iterator InsertPos,
                                            DivergenceAnalysis *DA, VPlan *DestPlan) {
  VPlan *Plan = DestPlan ? DestPlan : B->getParent();
  VPBasicBlock *Copy = copyEmptyBlock(*B, Prefix, *Plan);
  if (DestPlan)
    DestPlan->insertAtBack(Copy);
  else
    Plan->getBlockList().insert(InsertPos, Copy);
  for (VPInstruction &I : *B) {
    VPlanUtils::prefetchRecordsAhead(&I);
    VPInstruction *I2 = I.clone(I.getName());
    if (!I2)
      report_fatal_error("plan instruction that cannot be copied");
    Copy->insert(Copy->end(), I2);
    Map.try_emplace(&I, I2);
    if (DA)
      DA->updateVectorShape(I2, DA->getVectorShape(I));
    if (isNoAliasScopeDecl(*I2))
      cloneDeclaredScopes(*I2, *Copy, *Plan, Map);
  }
  Map.try_emplace(B, Copy);
  return Copy;
}

void VPCloneUtils::clonePlanBody(VPlan &Src, VPlan &Dest, VPValueMapper &Mapper) {
  VPValueMapper::MapTy &Map = Mapper.getMap();
  assert(Mapper.getInstructionTable() && "a plan copy maps instructions through a table");
  VPDenseValueMap<VPValue *> &Table = *Mapper.getInstructionTable();
  Table.setPlan(&Src);
  size_t NumInstructions = 0;
  for (VPBasicBlock &BB : Src) {
    NumInstructions += BB.size();
    VPBasicBlock *Copy = copyEmptyBlock(BB, "", Dest);
    Dest.insertAtBack(Copy);
    Map.try_emplace(&BB, Copy);
  }
  Table.reserve(Src.getDenseNumberBound() + NumInstructions);

  auto Attach = [](VPUser &U, unsigned Slot, VPValue *V) {
    U.Operands[Slot] = V;
    V->addUser(&U);
  };
  // Uses, in block order, of instructions without a copy yet: defined later
  // in block order (a header phi's value from the latch) or outside `Src`.
  // Every use of a value made before its definition precedes every use made
  // after it, so attaching the waiting uses first when the copy appears
  // gives its user list the block order a second pass would give.
  DenseMap<VPValue *, SmallVector<std::pair<VPUser *, unsigned>, 1>> Waiting;
  // Metadata operands wait for the end: a scope declaration copied later
  // may still map them.
  SmallVector<std::pair<VPUser *, unsigned>, 4> MetadataUses;
  bool ScopesCloned = false;

  // The copies' records, one after another in block order.
  VPRecordSlab Slab;
  unsigned NumberBound = Src.getDenseNumberBound();
  auto CopyBB = Dest.begin();
  for (VPBasicBlock &BB : Src) {
    VPBasicBlock &Copy = *CopyBB++;
    for (VPInstruction &I : BB) {
      VPlanUtils::prefetchRecordsAhead(&I);
      Slab.arm();
      VPInstruction *C = I.clone(I.getName());
      if (!C)
        report_fatal_error("plan instruction that cannot be copied");
      Slab.adopt(C);
      // The copy was the last to join its operands' user lists: it leaves
      // them again at once, holding its operands unregistered until they
      // are mapped below.
      for (VPValue *Op : C->Operands)
        Op->removeLastUserEntry(C);
      Copy.insert(Copy.end(), C);

      *Table.insert(&I).first = C;
      // A copy whose original sits in its number's slot takes that number,
      // so the copy's tables fill in the order the original's did, and a
      // slot of the table names the copy's number without reading it.
      if (unsigned N = I.DenseNumber; N && Table.findInSlot(N, &I)) {
        C->DenseNumber = N;
        NumberBound = std::max(NumberBound, N + 1);
      }

      if (!Waiting.empty())
        if (auto It = Waiting.find(&I); It != Waiting.end()) {
          for (auto [User, Slot] : It->second)
            Attach(*User, Slot, C);
          Waiting.erase(It);
        }
      if (isNoAliasScopeDecl(*C)) {
        cloneDeclaredScopes(*C, Copy, Dest, Map);
        ScopesCloned = true;
      }
      for (unsigned Slot = 0, E = C->getNumOperands(); Slot != E; ++Slot) {
        VPValue *V = C->Operands[Slot];
        if (isa<VPInstruction>(V)) {
          if (VPValue **New = Table.find(V))
            Attach(*C, Slot, *New);
          else
            Waiting[V].push_back({C, Slot});
        } else if (isa<VPMetadataAsValue>(V)) {
          MetadataUses.push_back({C, Slot});
        } else {
          auto It = Map.find(V);
          Attach(*C, Slot, It == Map.end() ? V : It->second);
        }
      }
      if (auto *Phi = dyn_cast<VPPHINode>(C))
        for (unsigned In = 0, N = Phi->getNumIncomingValues(); In != N; ++In)
          if (auto It = Map.find(Phi->getIncomingBlock(In)); It != Map.end())
            Phi->setIncomingBlock(In, cast<VPBasicBlock>(It->second));
    }
  }
  Dest.NextDenseNumber = std::max(Dest.NextDenseNumber, NumberBound);

  // What is still waiting comes from outside the plan and stays, with an
  // identity entry.
  for (auto &[V, Uses] : Waiting) {
    Map.try_emplace(V, V);
    for (auto [User, Slot] : Uses)
      Attach(*User, Slot, V);
  }
  for (auto [User, Slot] : MetadataUses) {
    VPValue *V = User->Operands[Slot];
    auto It = Map.find(V);
    Attach(*User, Slot, It == Map.end() ? V : It->second);
  }
  CopyBB = Dest.begin();
  for (VPBasicBlock &BB : Src) {
    VPBasicBlock &Copy = *CopyBB++;
    if (ScopesCloned)
      for (VPInstruction &I : Copy)
        if (auto *Mem = dyn_cast<VPLoadStoreInst>(&I))
          remapScopeLists(*Mem, Dest, Map);
    if (VPInstruction *Pred = BB.getBlockPredicate())
      Copy.setBlockPredicate(cast<VPInstruction>(Mapper.remapValue(Pred)));
  }
}

VPBasicBlock *VPCloneUtils::cloneBlocksRange(VPBasicBlock *First, VPBasicBlock *Last,
                                             VPValueMapper::MapTy &Map, DivergenceAnalysis *DA,
                                             const Twine &Prefix, VPlan *DestPlan) {
  std::string PrefixText = Prefix.str();
  SmallVector<VPBasicBlock *, 8> Stack{First};
  SmallPtrSet<VPBasicBlock *, 16> Visited;
  while (!Stack.empty()) {
    VPBasicBlock *BB = Stack.pop_back_val();
    if (!Visited.insert(BB).second)
      continue;
    VPlan::iterator After = std::next(Last->getIterator());
    cloneBasicBlock(BB, PrefixText, Map, After, DA, DestPlan);
    if (BB == Last)
      continue;
    SmallVector<VPBasicBlock *, 2> Succs(BB->successors());
    // Preorder: the first successor is visited first.
    for (VPBasicBlock *S : reverse(Succs))
      if (!Visited.contains(S))
        Stack.push_back(S);
  }
  return cast<VPBasicBlock>(Map.lookup(First));
}

VPValue *VPValueMapper::remapValue(VPValue *V) {
  if (InstTable)
    if (VPValue **Entry = InstTable->find(V))
      return *Entry;
  auto It = Map.find(V);
  if (It != Map.end())
    return It->second;
  if (isa<VPInstruction>(V))
    Map[V] = V;
  return V;
}

void VPValueMapper::remapInstruction(VPUser &U) {
  for (unsigned Op = 0, N = U.getNumOperands(); Op != N; ++Op) {
    VPValue *Old = U.getOperand(Op);
    VPValue *New = remapValue(Old);
    if (New != Old)
      U.setOperand(Op, New);
  }
  if (auto *Phi = dyn_cast<VPPHINode>(&U))
    for (unsigned In = 0, N = Phi->getNumIncomingValues(); In != N; ++In)
      Phi->setIncomingBlock(In, cast<VPBasicBlock>(remapValue(Phi->getIncomingBlock(In))));
}

void VPValueMapper::remapOperands(const VPBasicBlock &B) {
  auto *Copy = cast<VPBasicBlock>(Map.lookup(const_cast<VPBasicBlock *>(&B)));
  VPlan *Plan = Copy->getParent();
  for (VPInstruction &I : *Copy) {
    VPlanUtils::prefetchRecordsAhead(&I);
    if (auto *Mem = dyn_cast<VPLoadStoreInst>(&I))
      remapScopeLists(*Mem, *Plan, Map);
    remapInstruction(I);
  }
  if (VPInstruction *Pred = B.getBlockPredicate())
    Copy->setBlockPredicate(cast<VPInstruction>(remapValue(Pred)));
}

} // namespace vpo
} // namespace llvm
