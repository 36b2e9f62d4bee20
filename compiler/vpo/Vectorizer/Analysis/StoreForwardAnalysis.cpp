//===- StoreForwardAnalysis.cpp - Masked stores read back -----------------===//

#include "Vectorizer/Analysis/StoreForwardAnalysis.h"

#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/Analysis/VPlanScalarEvolution.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanUnmaskedPrivatesAndZmmCalls.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/SmallVector.h"

#include <utility>

using namespace llvm;
using namespace llvm::vpo;

/// The private allocation a load's `Ptr` is derived from through casts,
/// addresses and phis, or null.
static const VPAllocatePrivate *findPrivateAllocation(const VPValue *Ptr) {
  SmallVector<const VPValue *, 8> Stack{Ptr};
  // Phis can form cycles, such as a pointer stepped round the loop; each value is expanded once,
  // so the walk ends.
  SmallPtrSet<const VPValue *, 16> Seen;
  while (!Stack.empty()) {
    const VPValue *V = Stack.pop_back_val();
    if (!Seen.insert(V).second)
      continue;
    auto *I = dyn_cast<VPInstruction>(V);
    if (!I)
      continue;
    if (auto *P = dyn_cast<VPAllocatePrivate>(I))
      return P;
    unsigned Opc = I->getOpcode();
    // Operand 0 is the base address. Opcodes not listed here, a select for example, end their
    // path, and null results when no other path reaches a private. At a phi one incoming private
    // is enough for a match.
    if ((Opc >= Instruction::CastOpsBegin && Opc < Instruction::CastOpsEnd) ||
        Opc == Instruction::GetElementPtr || Opc == VPInstruction::Subscript)
      Stack.push_back(I->getOperand(0));
    else if (Opc == Instruction::PHI)
      for (const VPValue *In : I->operands())
        Stack.push_back(In);
  }
  return nullptr;
}

void StoreForwardAnalysis::run() {
  const VPLoopInfo *LI = Plan->getVPLoopInfo();
  if (!LI || LI->empty())
    return;
  const VPLoop *L = *LI->begin();
  SmallVector<const VPLoadStoreInst *, 16> MaskedStores, Loads;
  SmallVector<std::pair<const VPAllocatePrivate *, const VPLoadStoreInst *>, 8> PrivateStores,
      PrivateLoads;
  for (const VPBasicBlock &BB : *Plan) {
    if (!L->contains(&BB))
      continue;
    for (const VPInstruction &I : BB) {
      auto *M = dyn_cast<VPLoadStoreInst>(&I);
      if (!M)
        continue;
      if (M->getOpcode() == Instruction::Store) {
        // A store in a block without a predicate is not masked, so it cannot be one of the stores
        // sought.
        if (!BB.getBlockPredicate())
          continue;
        if (M->getAddressSCEV())
          MaskedStores.push_back(M);
        else if (const VPAllocatePrivate *P =
                     getVPValuePrivateMemoryPtr(M->getPointerOperand(), /*LookThroughMemory=*/false))
          if (!canPrivateBeUnmaskedInBB(&BB))
            PrivateStores.push_back({P, M});
      } else if (M->getOpcode() == Instruction::Load) {
        // Loads are split as the stores were: by address expression when there is one, else by
        // private. A load needs no predicate to count.
        if (M->getAddressSCEV())
          Loads.push_back(M);
        else if (const VPAllocatePrivate *P = findPrivateAllocation(M->getPointerOperand()))
          PrivateLoads.push_back({P, M});
      }
    }
  }
  const VPDominatorTree *DT = Plan->getDT();
  bool TreeValid = DT && DT->isValid();
  bool MaskedNested = isa<VPlanMasked>(Plan) && Plan->isNestedLoop();
  // Without a valid dominator tree no pair is accepted and the result stays empty. Normally the
  // store must dominate the load; in a masked plan of a nested loop, a load that dominates the
  // store counts too.
  auto EndsSearch = [&](const VPLoadStoreInst *S, const VPLoadStoreInst *D) {
    return TreeValid && (DT->dominates(S, D) || (MaskedNested && DT->dominates(D, S)));
  };
  VPlanScalarEvolution *SE = Plan->getVPSE();
  if (SE)
    for (const VPLoadStoreInst *S : MaskedStores)
      for (const VPLoadStoreInst *D : Loads)
        if (SE->areVPlanSCEVsEqual(S->getAddressSCEV(), D->getAddressSCEV()) &&
            EndsSearch(S, D)) {
          ForwardedStores.insert(S);
          break;
        }
  // Privates are matched by allocation, not by offset: a masked store to element 0 pairs with a
  // load of element 5 of the same private. One matching load settles a store, hence the break.
  for (const auto &[M, S] : PrivateStores)
    for (const auto &[MD, D] : PrivateLoads)
      if (M == MD && EndsSearch(S, D)) {
        ForwardedStores.insert(S);
        break;
      }
}
