//===- HIRCleanup.cpp - Second construction phase of HIR ------------------===//

#include "framework/HIRCleanup.h"

#include "HLNodeUtils.h"
#include "framework/HIRCreation.h"
#include "framework/IRRegion.h"
#include "framework/ScopedScalarEvolution.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;
using namespace llvm::loopopt;

HIRCleanup::HIRCleanup(LoopInfo &LI, HIRCreation &HIRC, HLNodeUtils &HNU,
                       ScopedScalarEvolution &SE)
    : LI(LI), HIRC(HIRC), HNU(HNU), SE(SE) {}

HLNode *HIRCleanup::findHIRHook(const BasicBlock *BB) const {
  auto It = LatchHooks.find(BB);
  if (It != LatchHooks.end())
    return It->second;
  return HIRC.getLabels().lookup(BB);
}

static bool isLatchBlock(const LoopInfo &LI, const BasicBlock *BB) {
  const Loop *L = LI.getLoopFor(BB);
  return L && L->getLoopLatch() == BB;
}

void HIRCleanup::removeDeadNodesAfterGoto(HLGoto *G) {
  HLNode *First = G->getNextNodeWithoutUsingTopSortNum();
  if (!First || isa<HLLabel>(First))
    return;
  HLNode *Last = First;
  for (HLNode *Next = Last->getNextNodeWithoutUsingTopSortNum(); Next && !isa<HLLabel>(Next);
       Next = Next->getNextNodeWithoutUsingTopSortNum())
    Last = Next;
  HNU.remove(First, Last);
}

std::optional<bool> HIRCleanup::isImpliedUsingSCEVAnalysis(Value *Cond) {
  auto *Cmp = dyn_cast<ICmpInst>(Cond);
  if (!Cmp || Cmp->getPredicate() != ICmpInst::ICMP_EQ)
    return std::nullopt;
  Value *LHS = Cmp->getOperand(0);
  Value *RHS = Cmp->getOperand(1);
  if (!SE.isSCEVable(LHS->getType()))
    return std::nullopt;
  return SE.getUnscopedSE().evaluatePredicateAt(ICmpInst::ICMP_EQ, SE.getSCEV(LHS),
                                                SE.getSCEV(RHS), Cmp);
}

void HIRCleanup::eliminateRedundantIfs() {
  const auto &IfSrc = HIRC.getIfSrcBBlocks();
  if (IfSrc.empty())
    return;
  // A function-level region is the only region of its function.
  const HLRegion *FirstReg = IfSrc.front().first->getParentRegion();
  const bool FunctionLevel = FirstReg && FirstReg->getIRRegion().isFunctionLevel();
  const DataLayout &DL = HNU.getFunction().getDataLayout();
  // Folding detaches ifs; the map itself is not changed here.
  SmallVector<std::pair<HLIf *, const BasicBlock *>, 32> Ifs(IfSrc.begin(), IfSrc.end());
  for (auto [If, BB] : Ifs) {
    auto *Br = cast<BranchInst>(BB->getTerminator());
    Value *Cond = Br->getCondition();
    if (isa<UndefValue>(Cond))
      continue;
    if (isLatchBlock(LI, BB))
      continue;
    HLRegion *Reg = If->getParentRegion();
    if (!Reg)
      continue;
    std::optional<bool> Taken = isImpliedByDomCondition(Cond, Br, DL);
    if (!Taken) {
      if (!FunctionLevel)
        continue;
      Taken = isImpliedUsingSCEVAnalysis(Cond);
      if (!Taken)
        continue;
    }
    HLNode *Last = *Taken ? If->getLastThenChild() : If->getLastElseChild();
    auto *G = dyn_cast_or_null<HLGoto>(Last);
    FoldedIfRegions.insert(Reg);
    HNU.replaceNodeWithBody(If, *Taken);
    if (G)
      removeDeadNodesAfterGoto(G);
  }
}

void HIRCleanup::eliminateRedundantLabels() {
  for (auto [BB, Label] : HIRC.getLabels()) {
    if (RequiredLabels.count(Label))
      continue;
    if (isLatchBlock(LI, BB))
      LatchHooks[BB] = HLNodeUtils::getLexicalControlFlowSuccessor(Label);
    HLNode *Prev = Label->getPrevNodeWithoutUsingTopSortNum();
    // A hook never names an erased label: it moves on to what follows.
    for (auto &Hook : LatchHooks)
      if (Hook.second == Label)
        Hook.second = HLNodeUtils::getLexicalControlFlowSuccessor(Label);
    if (Label->getParent())
      HNU.erase(Label);
    else
      HNU.destroy(Label);
    if (auto *G = dyn_cast_or_null<HLGoto>(Prev))
      removeDeadNodesAfterGoto(G);
  }
  // The map now names erased labels where they were not required; keep it
  // to the live ones so later phases can still read it. The ordered set
  // would read an erased label's number: compare addresses only.
  SmallPtrSet<const HLLabel *, 32> Kept(RequiredLabels.begin(), RequiredLabels.end());
  HIRC.getLabels().remove_if(
      [&](const std::pair<const BasicBlock *, HLLabel *> &E) { return !Kept.contains(E.second); });
}

void HIRCleanup::run() {
  auto &Labels = HIRC.getLabels();
  for (HLGoto *G : HIRC.getGotos()) {
    // A block that begins the next region is this region's exit, not a
    // label of it.
    auto It = Labels.find(G->getTargetBBlock());
    if (It == Labels.end() || It->second->getParentRegion() != G->getParentRegion())
      continue;
    G->setTargetLabel(It->second);
    G->setSrcBBlock(nullptr);
    G->setTargetBBlock(nullptr);
  }
  eliminateRedundantIfs();
  auto &Gotos = HIRC.getGotos();
  HNU.eliminateRedundantGotos(Gotos, RequiredLabels);
  // The erased gotos are unregistered and nothing was made since, so the
  // list keeps exactly the gotos still alive.
  llvm::erase_if(Gotos, [&](HLGoto *G) { return !HNU.isRegistered(G); });
  eliminateRedundantLabels();
}
