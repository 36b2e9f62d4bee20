//===- VPCloneUtils.cpp - Copies of plan blocks ---------------------------===//

#include "Vectorizer/VPlan/VPCloneUtils.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Metadata.h"
#include "llvm/Transforms/Utils/Cloning.h"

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

} // namespace

VPBasicBlock *VPCloneUtils::cloneBasicBlock(VPBasicBlock *B, const Twine &Prefix,
                                            VPValueMapper::MapTy &Map, VPlan::iterator InsertPos,
                                            DivergenceAnalysis *DA, VPlan *DestPlan) {
  VPlan *Plan = DestPlan ? DestPlan : B->getParent();
  auto *Copy = new VPBasicBlock(VPlanUtils::createUniqueName(Prefix + B->getName()), Plan);
  if (DestPlan)
    DestPlan->insertAtBack(Copy);
  else
    Plan->getBlockList().insert(InsertPos, Copy);
  Copy->setFrequency(B->getFrequency());
  if (TripCountInfo *TC = B->getTripCountInfo())
    Copy->setTripCountInfo(std::make_unique<TripCountInfo>(*TC));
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
      for (unsigned Kind : {LLVMContext::MD_alias_scope, LLVMContext::MD_noalias})
        if (MDNode *Node = Mem->getMetadata(Kind)) {
          VPValue *Wrapper = Plan->getVPMetadataAsValue(Node);
          if (auto *New = dyn_cast_or_null<VPMetadataAsValue>(Map.lookup(Wrapper)))
            Mem->setMetadata(Kind, cast<MDNode>(New->getMetadataAsValue()->getMetadata()));
        }
    remapInstruction(I);
  }
  if (VPInstruction *Pred = B.getBlockPredicate())
    Copy->setBlockPredicate(cast<VPInstruction>(remapValue(Pred)));
}

} // namespace vpo
} // namespace llvm
