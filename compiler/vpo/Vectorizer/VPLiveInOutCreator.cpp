//===- VPLiveInOutCreator.cpp - Live-in and live-out values of entities ---===//

#include "Vectorizer/VPLiveInOutCreator.h"

#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

namespace llvm {
namespace vpo {

namespace {

template <typename InstT> InstT *findLinked(const VPLoopEntity &E) {
  for (VPValue *V : E.getLinkedVPValues())
    if (auto *I = dyn_cast<InstT>(V))
      return I;
  return nullptr;
}

SmallVector<VPExternalUse *, 1> collectExternalUses(const VPValue &V) {
  SmallVector<VPExternalUse *, 1> Uses;
  for (VPUser *U : V.users())
    if (auto *Use = dyn_cast<VPExternalUse>(U))
      if (!is_contained(Uses, Use))
        Uses.push_back(Use);
  return Uses;
}

/// Removes the first slot of `Use` holding `V`.
void removeFromUse(VPExternalUse &Use, const VPValue *V) {
  for (unsigned Op = 0, N = Use.getNumOperands(); Op != N; ++Op)
    if (Use.getOperand(Op) == V) {
      Use.removeOperandAndUnderlying(Op);
      return;
    }
}

} // namespace

std::unique_ptr<VPLiveInValue> VPLiveInOutCreator::createLiveInValue(unsigned MergeId, Type *Ty) {
  return std::make_unique<VPLiveInValue>(MergeId, Ty);
}

std::unique_ptr<VPLiveOutValue> VPLiveInOutCreator::createLiveOutValue(unsigned MergeId,
                                                                      VPValue *V) {
  return std::make_unique<VPLiveOutValue>(MergeId, V);
}

template <> void VPLiveInOutCreator::createInOutValues<Loop>(const Loop *SourceLoop) {
  auto &Vector = cast<VPlanVector>(Plan);
  VPLoopInfo *LI = Vector.getVPLoopInfo();
  if (!LI || LI->empty())
    return;
  VPLoop *Outer = *LI->begin();
  if (!Outer->getUniqueExitBlock() && !Vector.isEarlyExitLoop())
    return;
  VPExternalValues &Ext = Plan.getExternals();
  unsigned N = Ext.getNumExternalUses();
  Ext.allocateOriginalIncomingValues(N);
  Plan.allocateLiveInValues(N);
  Plan.allocateLiveOutValues(N);
  VPLoopEntityList *List = Vector.getLoopEntities(Outer);
  if (!List)
    return;
  createInOutsInductions(*List, SourceLoop);
  createInOutsReductions(*List, SourceLoop);
  createInOutsPrivates(*List, SourceLoop);
}

void VPLiveInOutCreator::createInOutsInductions(VPLoopEntityList &List, const Loop *SourceLoop) {
  VPExternalValues &Ext = Plan.getExternals();
  for (const VPInduction &Ind : List.inductions()) {
    if (Ind.getIsMemOnly())
      continue;
    auto *Init = findLinked<VPInductionInit>(Ind);
    auto *Final = findLinked<VPInductionFinal>(Ind);
    if (!Init || !Final)
      continue;
    UseList Uses = collectExternalUses(*Final);
    bool CreatedNow = Uses.empty();
    if (CreatedNow) {
      VPExternalUse *Use = Ext.createVPExternalUseNoIR(Init->getType());
      Use->addOperand(Final);
      Uses.push_back(Use);
    }
    addOriginalLiveInOut(List, SourceLoop, Ind, Uses, Ext.getOrCreateScalarLoopInOuts(SourceLoop));
    addInOutValues(*Init, *Final, Uses, CreatedNow, Init->getOperand(0));
  }
}

void VPLiveInOutCreator::createInOutsReductions(VPLoopEntityList &List, const Loop *SourceLoop) {
  VPExternalValues &Ext = Plan.getExternals();
  for (const VPReduction &Red : List.reductions()) {
    if (Red.getIsMemOnly())
      continue;
    auto *Init = findLinked<VPReductionInit>(Red);
    auto *Final = findLinked<VPReductionFinal>(Red);
    if (!Init || !Final)
      continue;
    UseList Uses = collectExternalUses(*Final);
    VPValue *Start = nullptr;
    if (Init->usesStartValue())
      Start = Init->getOperand(Init->getNumOperands() == 2 ? 1 : 0);
    else if (Final->getNumOperands() >= 2)
      Start = Final->getOperand(1);
    bool CreatedNow = Uses.empty();
    if (CreatedNow) {
      if (Final->isLinearIndex())
        continue;
      VPExternalUse *Use = Ext.createVPExternalUseNoIR(Init->getType());
      Use->addOperand(Final);
      Uses.push_back(Use);
    }
    addOriginalLiveInOut(List, SourceLoop, Red, Uses, Ext.getOrCreateScalarLoopInOuts(SourceLoop));
    addInOutValues(*Init, *Final, Uses, CreatedNow, Start);
  }
}

void VPLiveInOutCreator::addInOutValues(VPInstruction &Init, VPInstruction &Final,
                                        const UseList &Uses, bool CreatedNow, VPValue *Start) {
  VPExternalValues &Ext = Plan.getExternals();
  VPLiveInValue *LiveIn = nullptr;
  for (VPExternalUse *Use : Uses) {
    unsigned MergeId = Use->getMergeId();
    std::unique_ptr<VPLiveInValue> L;
    if (!LiveIn && Start) {
      L = createLiveInValue(MergeId, Start->getType());
      LiveIn = L.get();
    }
    std::unique_ptr<VPLiveOutValue> O = createLiveOutValue(MergeId, &Final);
    removeFromUse(*Use, &Final);
    if (CreatedNow) {
      if (L)
        Plan.addLiveInValue(std::move(L));
      else
        Plan.allocateLiveInValues(Plan.getNumLiveInValues() + 1);
      Plan.addLiveOutValue(std::move(O));
      Ext.addOriginalIncomingValue(Start);
    } else {
      if (L)
        Plan.setLiveInValue(std::move(L));
      Plan.setLiveOutValue(std::move(O));
      Ext.setOriginalIncomingValue(MergeId, Start);
    }
  }
  if (!LiveIn)
    return;
  if (auto *IndInit = dyn_cast<VPInductionInit>(&Init)) {
    IndInit->replaceStartValue(LiveIn);
    return;
  }
  auto *RedInit = cast<VPReductionInit>(&Init);
  if (RedInit->usesStartValue())
    RedInit->setOperand(RedInit->getNumOperands() - 1, LiveIn);
  if (Final.getNumOperands() >= 2 && Final.getOperand(1))
    Final.replaceUsesOfWith(Final.getOperand(1), LiveIn, /*InvalidateIR=*/false);
}

void VPLiveInOutCreator::createInOutsPrivates(VPLoopEntityList &List, const Loop *SourceLoop) {
  VPExternalValues &Ext = Plan.getExternals();
  for (const VPPrivate &Priv : List.privates()) {
    if (Priv.getIsMemOnly() || !Priv.isLast())
      continue;
    for (VPValue *V : Priv.getLinkedVPValues()) {
      auto *F = dyn_cast<VPInstruction>(V);
      if (!F || (F->getOpcode() != VPInstruction::PrivateFinalCond &&
                 F->getOpcode() != VPInstruction::PrivateFinalUncond))
        continue;
      UseList Uses = collectExternalUses(*F);
      if (Uses.empty())
        continue;
      addOriginalLiveInOut(List, SourceLoop, Priv, Uses,
                           Ext.getOrCreateScalarLoopInOuts(SourceLoop));
      for (VPExternalUse *Use : Uses) {
        Plan.setLiveOutValue(createLiveOutValue(Use->getMergeId(), F));
        removeFromUse(*Use, F);
      }
      bool Conditional = F->getOpcode() == VPInstruction::PrivateFinalCond;
      VPValue *Orig = Conditional ? F->getOperand(2)
                                  : Plan.getVPConstant(UndefValue::get(F->getType()));
      unsigned First = Uses.front()->getMergeId();
      std::unique_ptr<VPLiveInValue> L = createLiveInValue(First, Orig->getType());
      VPLiveInValue *LiveIn = L.get();
      Plan.setLiveInValue(std::move(L));
      Ext.setOriginalIncomingValue(First, Orig);
      if (Conditional)
        F->setOperand(2, LiveIn);
    }
  }
}

void VPLiveInOutCreator::addOriginalLiveInOut(VPLoopEntityList &List, const Loop *SourceLoop,
                                              const VPLoopEntity &E, const UseList &Uses,
                                              ScalarInOutList &Out) {
  PHINode *Phi = nullptr;
  if (VPPHINode *VPPhi = List.getRecurrentVPHINode(E))
    Phi = dyn_cast_or_null<PHINode>(VPPhi->getUnderlyingValue());
  int StartOpNum = -1;
  if (Phi && SourceLoop && SourceLoop->getLoopPreheader())
    StartOpNum = Phi->getBasicBlockIndex(SourceLoop->getLoopPreheader());
  bool First = true;
  for (VPExternalUse *Use : Uses) {
    const Value *LiveOut = nullptr;
    if (Use->hasUnderlyingOrHIRData())
      LiveOut = Use->getUnderlyingOperand(0);
    else if (Phi && StartOpNum >= 0 && Phi->getNumIncomingValues() == 2)
      LiveOut = Phi->getIncomingValue(StartOpNum ^ 1);
    Out.add(First ? Phi : nullptr, First ? StartOpNum : -1, LiveOut, Use->getMergeId());
    First = false;
  }
}

void VPLiveInOutCreator::createLiveInsForScalarVPlan(const ScalarInOutList &List, int Count) {
  Plan.allocateLiveInValues(Count);
  for (const auto &Entry : List) {
    const ScalarInOutDescr &D = *Entry.second;
    if (D.LiveOut)
      Plan.setLiveInValue(createLiveInValue(D.MergeId, D.LiveOut->getType()));
  }
}

void VPLiveInOutCreator::createLiveOutsForScalarVPlan(const ScalarInOutList &List, int Count,
                                                      const DenseMap<int, VPValue *> &Values) {
  Plan.allocateLiveOutValues(Count);
  for (const auto &Entry : List) {
    const ScalarInOutDescr &D = *Entry.second;
    if (VPValue *V = Values.lookup(static_cast<int>(D.MergeId)))
      Plan.setLiveOutValue(createLiveOutValue(D.MergeId, V));
  }
}

void VPLiveInOutCreator::restoreLiveIns() {
  VPExternalValues &Ext = Plan.getExternals();
  for (unsigned Id = 0, N = Plan.getNumLiveInValues(); Id != N; ++Id)
    if (VPLiveInValue *L = Plan.getLiveInValue(Id))
      if (VPValue *Orig = Ext.getOriginalIncomingValue(L->getMergeId()))
        L->replaceAllUsesWith(Orig);
}

} // namespace vpo
} // namespace llvm
