//===- ReductionOptimizer.cpp - Accumulators kept across merged loops -----===//

#include "Vectorizer/ReductionOptimizer.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace vpo {

// Rewrites reduction chains so that an accumulator passes from loop to loop as a vector. run pairs
// initialisations with finals and records their region factors in Items, then grows a chain from
// each head through merge phis and later loops. Factors are settled over the whole chain before
// generateCode touches it, because one narrow consumer can lower links far ahead of it. Items and
// LoopInfo serve the whole run, while Expanded is cleared for each chain; rewritten items are
// emptied so that later heads skip them.
static cl::opt<bool> EnableReductionOptimization(
    "vplan-enable-reduction-optimization", cl::init(true), cl::Hidden,
    cl::desc("Enable reduction lastvalue and initialization optimization, merging them when "
             "possible."));

// The vector is the sole operand: the start value of From is left out, so narrowing does not add
// it in the middle of a chain.
VPReductionFinalPartial::VPReductionFinalPartial(const VPReductionFinal &From, VPValue *Vector,
                                                 unsigned TargetVF)
    : VPReductionFinal(VPInstruction::ReductionFinalPartial, From.getBinOpcode(), {Vector},
                       From.isSigned()),
      TargetVF(TargetVF) {
  copyAttributesFrom(From);
}

VPReductionInitPartial::VPReductionInitPartial(VPValue *Identity, VPValue *Narrow)
    : VPInstruction(VPInstruction::ReductionInitPartial, Identity->getType(),
                    {Identity, Narrow}) {}

/// Whether `I`, after the unrolled loop `L`, combines two of its partial
/// sums, or two such combinations: the unroller pairs them up as a tree.
static bool isPartialSumCombine(const VPInstruction &I, const VPLoop &L, unsigned Depth = 0) {
  // The depth limit admits nine levels, enough for 512 partial sums. In (s0 + s1) + (s2 + s3) the
  // outer operation passes at depth 0 because both inner ones pass at depth 1, where their
  // operands lie in the loop.
  if (Depth > 8 || L.contains(I.getParent()) || isa<VPPHINode>(I) || isa<VPLoadStoreInst>(I) ||
      isa<VPReductionFinal>(I) || I.getNumOperands() != 2 ||
      !Instruction::isBinaryOp(I.getOpcode()))
    return false;
  return all_of(I.operands(), [&](const VPValue *Op) {
    const auto *OpI = dyn_cast<VPInstruction>(Op);
    return OpI && (L.contains(OpI->getParent()) || isPartialSumCombine(*OpI, L, Depth + 1));
  });
}

VPReductionFinal *getRedFinal(const VPReductionInit &Init, const VPLoopInfo &VPLI) {
  const VPBasicBlock *Preheader = Init.getParent();
  // The header phi the initialisation enters its loop through.
  const VPPHINode *Header = nullptr;
  for (const VPUser *U : Init.users())
    if (auto *Phi = dyn_cast<VPPHINode>(U); Phi && Phi->getParent() != Preheader) {
      Header = Phi;
      break;
    }
  const VPLoop *L = Header ? VPLI.getLoopFor(Header->getParent()) : nullptr;
  if (!L)
    return nullptr;
  // The values the loop carries, and the exit phis that take them out of
  // it; the final reduces one of them.
  SmallSetVector<const VPInstruction *, 16> Carried;
  Carried.insert(Header);
  // The set doubles as the worklist: insertions extend the range being walked, and duplicates are
  // dropped, so the walk ends although the loop's values form a cycle.
  for (unsigned K = 0; K < Carried.size(); ++K)
    for (const VPUser *U : Carried[K]->users()) {
      auto *UI = dyn_cast<VPInstruction>(U);
      if (!UI)
        continue;
      // Operand 0 is the reduced vector. A final that takes a carried value only as another
      // operand, such as its start value, does not close this loop.
      if (auto *F = dyn_cast<VPReductionFinal>(UI);
          F && !isa<VPReductionFinalPartial>(F) && Carried.count(dyn_cast<VPInstruction>(
                                                       F->getOperand(0))))
        return const_cast<VPReductionFinal *>(F);
      // Outside the loop only single-operand phis and partial-sum combinations are followed.
      // Passing through a merge of several values could lead into the next loop and return its
      // final instead.
      bool InLoop = L->contains(UI->getParent());
      bool ExitPhi = isa<VPPHINode>(UI) && !InLoop && UI->getNumOperands() == 1;
      bool Combine = !InLoop && isPartialSumCombine(*UI, *L);
      if ((InLoop && !isa<VPLoadStoreInst>(UI)) || ExitPhi || Combine)
        Carried.insert(UI);
    }
  return nullptr;
}

VPValue *ReductionOptimizer::RedItem::getStartValue() const {
  // An initialisation that uses the start value holds it as operand 1 of two, or as its only
  // operand. Otherwise the final's operand 1 is taken, if there is one.
  if (!Init || Init->usesStartValue())
    return !Init ? nullptr : Init->getNumOperands() == 2 ? Init->getOperand(1) : Init->getOperand(0);
  return Final && Final->getNumOperands() > 1 ? Final->getOperand(1) : nullptr;
}

bool ReductionOptimizer::isSupported(const VPReductionFinal &Final) {
  unsigned Op = Final.getBinOpcode();
  if (Op == Instruction::ICmp || Op == Instruction::FCmp)
    return false;
  if (Final.getNumOperands() == 4 && Final.getOperand(2))
    return false;
  switch (Op) {
  case VPInstruction::SMax:
  case VPInstruction::UMax:
  case VPInstruction::FMax:
  case VPInstruction::SMin:
  case VPInstruction::UMin:
  case VPInstruction::FMin:
    return false;
  default:
    break;
  }
  // Replacing a final by its vector operand would hand a vector to a load or store that uses it
  // directly, so such a final is turned down.
  return none_of(Final.users(), [](const VPUser *U) { return isa<VPLoadStoreInst>(U); });
}

void ReductionOptimizer::collectReductions() {
  Items.clear();
  // Mirrors the nesting of PushVF and PopVF in visiting order, so the top is the factor of the
  // code being visited. Outside such a region an item gets 0, which later steps read as unknown.
  SmallVector<unsigned, 4> RegionVFs;
  for (VPBasicBlock *BB : ReversePostOrderTraversal<VPBasicBlock *>(&Plan.front()))
    for (VPInstruction &I : *BB) {
      if (auto *Push = dyn_cast<VPPushVF>(&I)) {
        RegionVFs.push_back(Push->getVF());
        continue;
      }
      if (I.getOpcode() == VPInstruction::PopVF) {
        if (!RegionVFs.empty())
          RegionVFs.pop_back();
        continue;
      }
      auto *Init = dyn_cast<VPReductionInit>(&I);
      if (!Init || Init->isForInscan() || Init->isPartialSumInit())
        continue;
      VPReductionFinal *Final = getRedFinal(*Init, *LoopInfo);
      if (!Final || !isSupported(*Final))
        continue;
      RedItem Item;
      Item.VF = RegionVFs.empty() ? 0 : RegionVFs.back();
      Item.Init = Init;
      Item.Final = Final;
      VPValue *Start = Item.getStartValue();
      // A start value computed inside the plan, such as a merge phi fed by an earlier loop, makes
      // this loop a continuation of a chain.
      Item.IsHead = !Start || !isa<VPInstruction>(Start);
      Items.push_back(Item);
    }
}

// Returns 0 for a value the items do not know, and AnyVF for a start value from outside the plan.
// AnyVF is the largest unsigned value, so std::min lets a real factor win over it.
unsigned ReductionOptimizer::getVFFor(const VPValue *V) const {
  for (const RedItem &Item : Items) {
    if (Item.Init == V || Item.Final == V)
      return Item.VF;
    if (!isa<VPInstruction>(V) && Item.getStartValue() == V)
      return AnyVF;
  }
  return 0;
}

ReductionOptimizer::RedItem *ReductionOptimizer::findItemByFinal(const VPInstruction *F) {
  for (RedItem &Item : Items)
    if (Item.Final == F)
      return &Item;
  return nullptr;
}

static bool isFinalOpcode(const VPInstruction &I) {
  return I.getOpcode() == VPInstruction::ReductionFinal ||
         I.getOpcode() == VPInstruction::ReductionFinalInscan;
}

// Follows the accumulator forward, stepping over a loop by going from its initialisation straight
// to its final. The chain therefore holds finals and phis only, each inserted before the links
// first reached through it.
void ReductionOptimizer::collectRedInstrs(ChainTy &Chain, VPInstruction *V) {
  for (VPUser *U : SmallVector<VPUser *, 8>(V->users())) {
    auto *UI = dyn_cast<VPInstruction>(U);
    if (!UI)
      continue;
    if (auto *Init = dyn_cast<VPReductionInit>(UI)) {
      UI = getRedFinal(*Init, *LoopInfo);
      if (!UI)
        continue;
    }
    if (auto *Phi = dyn_cast<VPPHINode>(UI)) {
      // A minimum of 0 marks a new entry but also one with an unknown operand, so Expanded is what
      // stops a phi on a cycle from being expanded again. D refers into the chain and must not be
      // used after the recursive call, which may insert entries.
      RedChainDescr &D = Chain[Phi];
      if (D.MinOperandVF == 0 && Expanded.insert(Phi).second) {
        collectOperandVFs(Chain, D, Phi);
        collectRedInstrs(Chain, Phi);
      }
      continue;
    }
    if (isFinalOpcode(*UI)) {
      unsigned VF = getVFFor(UI);
      RedChainDescr D;
      D.VF = D.MinOperandVF = D.MinUserVF = VF;
      if (Chain.insert({UI, D}).second)
        collectRedInstrs(Chain, UI);
    }
  }
}

void ReductionOptimizer::collectOperandVFs(ChainTy &Chain, RedChainDescr &D, VPPHINode *Phi) {
  // Operands at 8, 4 and AnyVF give a minimum of 4; an unknown operand pulls it down to 0.
  D.MinOperandVF = AnyVF;
  D.OperandVFs.assign(Phi->getNumOperands(), 0);
  for (unsigned K = 0, E = Phi->getNumOperands(); K < E; ++K) {
    VPValue *Op = Phi->getOperand(K);
    unsigned VF;
    auto *OpI = dyn_cast<VPInstruction>(Op);
    if (OpI && OpI->getOpcode() >= VPInstruction::OrigLiveOutPeel &&
        OpI->getOpcode() <= VPInstruction::OrigLiveOutRemainderHIR)
      VF = 1;
    else if (isa_and_nonnull<VPPHINode>(OpI))
      VF = Chain.count(OpI) ? Chain.lookup(OpI).MinOperandVF : 0;
    else
      VF = getVFFor(Op);
    D.OperandVFs[K] = VF;
    D.MinOperandVF = std::min(D.MinOperandVF, VF);
  }
}

unsigned ReductionOptimizer::getUserVF(const ChainTy &Chain, VPInstruction *Entry,
                                       const VPUser *U) const {
  if (isa<VPExternalUse>(U))
    return 1;
  // generateCode leaves a live-out's use on the original final, so it puts no limit on a final's
  // factor; on a phi it asks for a scalar.
  if (isa<VPLiveOutValue>(U))
    return isa<VPPHINode>(Entry) ? 1 : 0;
  auto *UI = dyn_cast<VPInstruction>(U);
  if (!UI)
    return 0;
  if (UI->getOpcode() >= VPInstruction::ScalarPeel &&
      UI->getOpcode() <= VPInstruction::ScalarRemainderHIR)
    return 1;
  if (isa<VPPHINode>(UI)) {
    auto It = Chain.find(const_cast<VPInstruction *>(UI));
    return It == Chain.end() ? 0 : It->second.MinOperandVF;
  }
  return getVFFor(UI);
}

// Lowers the chain's operands of Phi to V and continues through operand phis with their own
// minimum. A nonzero factor already at or below V ends that path.
void ReductionOptimizer::propagate(ChainTy &Chain, VPPHINode *Phi, unsigned V) {
  for (VPValue *Op : Phi->operands()) {
    auto *OpI = dyn_cast<VPInstruction>(Op);
    auto It = OpI ? Chain.find(OpI) : Chain.end();
    if (It == Chain.end())
      continue;
    if (It->second.AssignedVF == 0 || It->second.AssignedVF > V) {
      It->second.AssignedVF = V;
      if (auto *OpPhi = dyn_cast<VPPHINode>(OpI))
        propagate(Chain, OpPhi, It->second.MinOperandVF);
    }
  }
}

VPPHINode *ReductionOptimizer::findMergePhi(const ChainTy &Chain, const VPReductionInit &Init) {
  // The merge block the loop is entered from holds the phi of the chain
  // that carries the accumulator in.
  SmallPtrSet<const VPBasicBlock *, 8> Seen;
  // Climbs through first predecessors to the nearest block led by a phi with a merge id. It stops
  // there even without a match, since a merge further up would belong to an earlier point of the
  // chain.
  for (const VPBasicBlock *BB = Init.getParent(); BB && Seen.insert(BB).second;) {
    auto *First = BB->empty() ? nullptr : dyn_cast<VPPHINode>(&BB->front());
    if (First && First->getMergeId() != -1) {
      for (const VPInstruction &Cand : *BB)
        if (auto *Phi = dyn_cast<VPPHINode>(&Cand);
            Phi && Chain.count(const_cast<VPPHINode *>(Phi)))
          return const_cast<VPPHINode *>(Phi);
      return nullptr;
    }
    SmallVector<VPBasicBlock *, 4> Preds = BB->getPredecessors();
    BB = Preds.empty() ? nullptr : Preds.front();
  }
  return nullptr;
}

bool ReductionOptimizer::canGenerateCode(const ChainTy &Chain) const {
  for (const auto &[I, D] : Chain) {
    if (!isFinalOpcode(*I))
      continue;
    const RedItem *Item = nullptr;
    for (const RedItem &R : Items)
      if (static_cast<const VPInstruction *>(R.Final) == I)
        Item = &R;
    if (!Item || !Item->Init || D.AssignedVF == 0 || D.AssignedVF == AnyVF)
      return false;
    // generateCode uses the merge phi of a continuation without a null test, so its presence is
    // established here.
    if (!Item->IsHead && !findMergePhi(Chain, *Item->Init))
      return false;
  }
  return true;
}

void ReductionOptimizer::run() {
  if (!EnableReductionOptimization || Plan.empty())
    return;
  // The merged plan's loops, found afresh: the plan's own information
  // describes the main loop as it was before the merge.
  VPDominatorTree DT;
  DT.computeAnalysis(Plan);
  VPLoopInfo LI;
  LI.analyze(DT);
  // LI is local to this call, so the member is usable only until run returns.
  LoopInfo = &LI;
  collectReductions();
  // With heads only, no loop starts from another's result and there is nothing to hand on; an
  // empty list ends here too.
  if (all_of(Items, [](const RedItem &R) { return R.IsHead; }))
    return;
  for (unsigned N = 0; N < Items.size(); ++N) {
    if (!Items[N].Init || !Items[N].IsHead)
      continue;
    ChainTy Chain;
    Expanded.clear();
    RedChainDescr Head;
    Head.VF = Head.MinOperandVF = Head.MinUserVF = Items[N].VF;
    // The head's final must go in first: generateCode takes the first entry of the
    // insertion-ordered map as the head.
    Chain.insert({Items[N].Final, Head});
    collectRedInstrs(Chain, Items[N].Final);

    for (auto &[I, D] : Chain) {
      D.MinUserVF = AnyVF;
      D.UserVFs.clear();
      for (const VPUser *U : I->users()) {
        unsigned VF = getUserVF(Chain, I, U);
        if (VF == 0)
          continue;
        D.UserVFs.push_back(VF);
        D.MinUserVF = std::min(D.MinUserVF, VF);
      }
    }
    // Settles later links before earlier ones. A phi passes on its operand minimum, not its own
    // assigned factor, because it can be narrowed after the merge. With an 8-lane main loop, a
    // 4-lane remainder and a scalar use at the end, the last merge gets 1, the remainder's final 4
    // and the main final 8.
    for (unsigned K = Chain.size(); K-- > 0;) {
      auto &[I, D] = *(Chain.begin() + K);
      if (D.AssignedVF == 0)
        D.AssignedVF = D.MinUserVF;
      if (auto *Phi = dyn_cast<VPPHINode>(I))
        propagate(Chain, Phi, D.MinOperandVF);
    }
    // A producer assigned less than a merge's minimum lowers that minimum, which can lower the
    // merge's other operands in turn. Every restart follows a strict drop of a minimum, so the
    // loop ends.
    bool Restart = true;
    while (Restart) {
      Restart = false;
      for (auto &[I, D] : Chain) {
        // A scalar wanted right after a loop's final: the optimizer stops,
        // and what it rewrote before stays rewritten.
        if (isFinalOpcode(*I) && D.AssignedVF == 1)
          return;
        for (VPUser *U : I->users()) {
          auto *Phi = dyn_cast<VPPHINode>(U);
          auto It = Phi ? Chain.find(Phi) : Chain.end();
          if (It == Chain.end())
            continue;
          RedChainDescr &P = It->second;
          P.AssignedVF = std::min(P.AssignedVF, D.AssignedVF);
          for (unsigned Op = 0, E = Phi->getNumOperands(); Op < E; ++Op)
            if (Phi->getOperand(Op) == I && Op < P.OperandVFs.size())
              P.OperandVFs[Op] = D.AssignedVF;
          bool WasLarger = P.MinOperandVF > D.AssignedVF;
          P.MinOperandVF = std::min(P.MinOperandVF, D.AssignedVF);
          if (WasLarger) {
            propagate(Chain, Phi, D.AssignedVF);
            Restart = true;
            break;
          }
        }
        if (Restart)
          break;
      }
    }
    // A final without an item, or one no consumer decided a factor for,
    // keeps its chain as it is.
    if (!canGenerateCode(Chain))
      continue;
    generateCode(Chain);
  }
}

void ReductionOptimizer::generateCode(ChainTy &Chain) {
  auto *DA = Plan.getVPlanDA();
  auto MarkDivergent = [&](VPInstruction *I) {
    if (DA)
      DA->markDivergent(*I);
  };
  VPBuilder Builder;
  RedItem *HeadItem = findItemByFinal(Chain.begin()->first);
  VPValue *Start = HeadItem->getStartValue();
  VPValue *Identity = HeadItem->Init->getOperand(0);
  VPReductionFinal *HF = HeadItem->Final;
  // Erasing waits until the whole chain is rewritten, because later entries still read the head's
  // final and the items.
  SetVector<VPInstruction *> ToErase;

  for (auto &[I, D] : Chain) {
    if (isFinalOpcode(*I)) {
      auto *F = cast<VPReductionFinal>(I);
      RedItem *R = findItemByFinal(F);
      unsigned A = D.AssignedVF;
      VPValue *Replacement = F->getOperand(0);
      // A loop of 8 lanes assigned 8 passes its vector on unchanged; assigned 4, it gets a partial
      // final.
      if (A != R->VF) {
        Builder.setInsertPoint(F);
        auto *Partial = Builder.insert(new VPReductionFinalPartial(*F, F->getOperand(0), A));
        Partial->setName("red.final");
        MarkDivergent(Partial);
        Replacement = Partial;
      }
      F->replaceUsesWithIf(Replacement, [](VPUser *U) { return !isa<VPLiveOutValue>(U); });
      ToErase.insert(F);

      VPReductionInit *Init = R->Init;
      VPValue *InitReplacement = nullptr;
      if (R->IsHead) {
        Builder.setInsertPoint(Init);
        auto *New = Builder.insert(new VPReductionInit(Identity, /*UseStart=*/false,
                                                       Init->isForInscan(), Init->isComplex(),
                                                       Init->getReductionFlag()));
        New->setName("red.init");
        New->copyAttributesFrom(*Init);
        MarkDivergent(New);
        InitReplacement = New;
      } else {
        VPPHINode *MergePhi = findMergePhi(Chain, *Init);
        InitReplacement = MergePhi;
        // H is the factor arriving and L the one the loop needs. From 8 to 4, the partial final
        // already placed beside the phi is used; from 4 to 8, the value is widened with identity
        // lanes. The phi's entry has to be handled before this final, as its setVF supplies H.
        unsigned H = MergePhi->getVF();
        unsigned L = R->VF;
        if (H != L && L < H)
          for (VPUser *U : MergePhi->users())
            if (auto *P = dyn_cast<VPReductionFinalPartial>(U);
                P && P->getParent() == MergePhi->getParent()) {
              InitReplacement = P;
              H = P->getTargetVF();
              break;
            }
        if (H != L) {
          Builder.setInsertPoint(Init);
          auto *Wide = Builder.insert(new VPReductionInitPartial(Identity, InitReplacement));
          Wide->setName("red.init.part");
          MarkDivergent(Wide);
          InitReplacement = Wide;
        }
      }
      Init->replaceAllUsesWith(InitReplacement);
      ToErase.insert(Init);
      continue;
    }
    auto *P = dyn_cast<VPPHINode>(I);
    if (!P || D.MinOperandVF == 1)
      continue;
    unsigned M = D.MinOperandVF;
    P->setVF(M);
    // The start value may count only once, and the full final adds it. For an addition starting at
    // 10, a path that bypasses the head loop brings zeros into the merge, and the 10 comes in at
    // the end.
    for (unsigned K = 0, E = P->getNumOperands(); K < E; ++K)
      if (K < D.OperandVFs.size() && D.OperandVFs[K] == AnyVF)
        P->setOperand(K, Identity);
    MarkDivergent(P);
    if (M == D.AssignedVF)
      continue;
    Builder.setInsertPointFirstNonPhi(P->getParent());
    VPInstruction *Narrow;
    if (D.AssignedVF == 1) {
      auto *Full = Builder.insert(Start ? new VPReductionFinal(HF->getBinOpcode(), P, Start,
                                                               HF->isSigned())
                                        : new VPReductionFinal(HF->getBinOpcode(), P));
      Full->copyAttributesFrom(*HF);
      // The plan's live-out holder of the merge names the value leaving
      // the chain.
      if (P->getMergeId() >= 0)
        if (VPLiveOutValue *Out = Plan.getLiveOutValue(unsigned(P->getMergeId())))
          Out->setOperand(0, Full);
      Narrow = Full;
    } else {
      Narrow = Builder.insert(new VPReductionFinalPartial(*HF, P, D.AssignedVF));
    }
    Narrow->setName("red.final");
    MarkDivergent(Narrow);
    // The new final must keep reading the phi; replacing that use too would make it its own
    // operand.
    P->replaceUsesWithIf(Narrow, [&](VPUser *U) { return U != Narrow; });
  }

  // The item's pointers are cleared even when the instruction stays, so run does not start another
  // chain from a rewritten loop.
  for (VPInstruction *I : ToErase) {
    for (RedItem &R : Items)
      if (R.Init == I || R.Final == I)
        R.Init = nullptr, R.Final = nullptr;
    // A final the plan's live-out holder still names stays, unused by the
    // plan's own code.
    if (I->getNumUsers() == 0)
      I->getParent()->eraseInstruction(I);
  }
}

} // namespace vpo
} // namespace llvm
