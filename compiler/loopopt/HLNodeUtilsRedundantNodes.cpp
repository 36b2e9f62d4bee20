//===- HLNodeUtilsRedundantNodes.cpp - Removing dead and effect-free code -===//
//
// One pre-order walk that removes code that cannot run or whose effect
// nobody sees. Every removal is a detach through the tree operations, so
// parents, separators, numbering and reports stay consistent; the loops and
// regions that changed have their cached analyses invalidated at the end.
//
//===----------------------------------------------------------------------===//

#include "HIRInvalidationUtils.h"
#include "HLNodeUtils.h"
#include "HLNodeUtilsOptions.h"
#include "OptReportBuilder.h"
#include "OptReportOptions.h"

#include <llvm/ADT/DenseMap.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>

#include <functional>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// The pointer a lifetime marker names: the blob of a self-blob operand,
/// or the base of an address.
unsigned lifetimePointerBlob(const HLInst *I) {
  const RegDDRef *P = nullptr;
  for (const RegDDRef *R : I->op_ddrefs())
    if (R && R->getDestType() && R->getDestType()->isPointerTy())
      P = R;
  if (!P)
    return 0;
  if (P->isMemRef())
    return P->getBasePtrBlobIndex();
  return P->isSelfBlob() ? P->getSingleCanonExpr()->getSingleBlobIndex() : 0;
}

bool isLifetimeCall(const HLInst *I, Intrinsic::ID ID) {
  unsigned Got;
  return I->isIntrinCall(Got) && Got == ID;
}

/// Whether a label lies in [First, Last) or below.
bool rangeHasLabel(HLNode *Parent, HLNodeList::iterator First, HLNodeList::iterator Last) {
  bool Found = false;
  HLNodeUtils::walkRange(Parent, First, Last, [&](HLNode *N) {
    Found = isa<HLLabel>(N);
    return !Found;
  });
  return Found;
}

/// Whether A and B lie in one child range of their parent: one branch, one
/// case, the body of a loop or its preheader and postexit.
bool inOneRange(const HLNode *A, const HLNode *B) {
  const HLNode *P = A->getParent();
  if (P != B->getParent())
    return false;
  if (auto *If = dyn_cast<HLIf>(P))
    return If->isThenChild(A) == If->isThenChild(B);
  if (auto *Sw = dyn_cast<HLSwitch>(P))
    return Sw->getChildCaseNum(A) == Sw->getChildCaseNum(B);
  if (auto *L = dyn_cast<HLLoop>(P))
    return L->isPreheaderOrPostexitNode(A) == L->isPreheaderOrPostexitNode(B);
  return true;
}

void addDeadLoopRemark(HLLoop *L) {
  if (OptReportOptions::getVerbosity() == OptReportVerbosity::None ||
      !OptReportOptions::isOptReportOn(OptReportPhase::Loop))
    return;
  OptReport R = L->getOptReport();
  if (!R) {
    R = OptReport::createEmptyOptReport(L->getHLNodeUtils().getContext());
    L->setOptReport(R);
  }
  R.addRemark(OptRemark::get(L->getHLNodeUtils().getContext(), OptRemarkID::Remark25260));
  // Kept as a list, the report would go with the loop: it moves to the
  // loop before it or to the report around it.
  if (!OptReportOptions::shouldUseMetadataTree())
    OptReportBuilder(L->getHLNodeUtils().getContext(), OptReportPhase::Loop)(*L)
        .preserveLostOptReport();
}

} // namespace

bool HLNodeUtils::removeRedundantNodes(HLNode *Root, bool RemoveEmptyParents) {
  ChangedPlaces Places;
  bool Changed = false;
  // Loops being walked, with whether their body has an effect so far.
  SmallVector<std::pair<HLLoop *, bool>, 9> LoopStack;
  SmallDenseMap<unsigned, HLInst *, 8> LifetimeStarts;

  auto GiveEffect = [&] {
    if (!LoopStack.empty())
      LoopStack.back().second = true;
  };
  auto Detach = [&](HLNode *N) {
    notifyWillRemoveNode(N, Places);
    remove(N);
    Changed = true;
  };

  std::function<void(HLNode *)> Visit;
  auto VisitRange = [&](iterator First, iterator Last) {
    std::vector<HLNode *> Nodes;
    for (auto It = First; It != Last; ++It)
      Nodes.push_back(&*It);
    for (HLNode *N : Nodes)
      if (N->Parent)
        Visit(N);
  };
  auto DropLifetimeStartsUsedBy = [&](HLDDNode *DD) {
    if (auto *I = dyn_cast<HLInst>(DD);
        I && (isLifetimeCall(I, Intrinsic::lifetime_start) ||
              isLifetimeCall(I, Intrinsic::lifetime_end)))
      return;
    for (const RegDDRef *R : DD->op_ddrefs())
      if (R && R->isMemRef())
        LifetimeStarts.erase(R->getBasePtrBlobIndex());
  };

  Visit = [&](HLNode *N) {
    if (auto *DD = dyn_cast<HLDDNode>(N))
      DropLifetimeStartsUsedBy(DD);

    if (auto *If = dyn_cast<HLIf>(N)) {
      bool IsTrue = false;
      if (!If->isUnknownLoopBottomTest() &&
          isKnownPredicateRange(If->pred_begin(), If->pred_end(), &IsTrue,
                                [&](const HLPredicate *P, bool IsLHS) {
                                  return If->getPredicateOperandDDRef(P, IsLHS);
                                }) &&
          !(IsTrue ? rangeHasLabel(If, If->else_begin(), If->else_end())
                   : rangeHasLabel(If, If->then_begin(), If->then_end()))) {
        notifyWillRemoveNode(If, Places);
        auto [First, Last] = replaceNodeWithBody(If, IsTrue);
        Changed = true;
        VisitRange(First, Last);
        return;
      }
      VisitRange(If->then_begin(), If->then_end());
      VisitRange(If->else_begin(), If->else_end());
      Changed |= removeIfEmpty(If, Places);
      return;
    }

    if (auto *Sw = dyn_cast<HLSwitch>(N)) {
      const RegDDRef *Cond = Sw->getConditionDDRef();
      int64_t V;
      if (Cond && Cond->isTerminalRef() && Cond->getSingleCanonExpr()->isIntConstant(&V)) {
        unsigned Taken = 0;
        for (unsigned C = 1, E = Sw->getNumCases(); C <= E && !Taken; ++C)
          if (Sw->getConstCaseValue(C) == V)
            Taken = C;
        bool OthersHaveLabels = false;
        for (unsigned C = 0, E = Sw->getNumCases(); C <= E; ++C)
          if (C != Taken)
            OthersHaveLabels |=
                rangeHasLabel(Sw, Sw->case_child_begin(C), Sw->case_child_end(C));
        if (!OthersHaveLabels) {
          notifyWillRemoveNode(Sw, Places);
          auto [First, Last] = replaceNodeWithBody(Sw, Taken);
          Changed = true;
          VisitRange(First, Last);
          return;
        }
      }
      for (unsigned C = 1, E = Sw->getNumCases(); C <= E; ++C)
        VisitRange(Sw->case_child_begin(C), Sw->case_child_end(C));
      VisitRange(Sw->case_child_begin(0), Sw->case_child_end(0));
      Changed |= removeIfEmpty(Sw, Places);
      return;
    }

    if (auto *L = dyn_cast<HLLoop>(N)) {
      VisitRange(L->pre_begin(), L->pre_end());
      bool ZttTrue = false;
      bool ZttKnown = L->isKnownZttPredicate(&ZttTrue);
      uint64_t TC = 1;
      if (ZttKnown && !ZttTrue) {
        // Nothing of the loop runs, its preheader and postexit neither.
        addDeadLoopRemark(L);
        Detach(L);
        return;
      }
      if (ZttKnown && ZttTrue) {
        L->removeZtt();
        Changed = true;
      }
      // A loop about to go leaves its preheader and postexit in its place,
      // still under its zero-trip test.
      // Its postexit is walked once it has moved out, so that the effects
      // there still count for the loop around.
      auto RemoveEmptied = [&] {
        addDeadLoopRemark(L);
        std::vector<HLNode *> Post;
        for (auto It = L->post_begin(), E = L->post_end(); It != E; ++It)
          Post.push_back(&*It);
        L->extractPreheader();
        L->extractPostexit();
        Changed |= removeIfEmpty(L, Places);
        for (HLNode *P : Post)
          if (P->Parent)
            Visit(P);
      };
      if (!L->isUnknown() && L->isConstTripLoop(&TC) && TC == 0) {
        notifyWillRemoveNode(L, Places);
        remove(L->child_begin(), L->child_end());
        Changed = true;
        RemoveEmptied();
        return;
      }
      LoopStack.push_back({L, false});
      VisitRange(L->child_begin(), L->child_end());
      bool HasEffect = LoopStack.pop_back_val().second;
      if (HasEffect || L->isUnknown())
        GiveEffect();
      if (!HasEffect && !L->isUnknown() && !DisableAggressiveRedundantLoopRemoval &&
          L->hasChildren()) {
        notifyWillRemoveNode(L, Places);
        remove(L->child_begin(), L->child_end());
        Changed = true;
      }
      if (!L->hasChildren()) {
        RemoveEmptied();
        return;
      }
      if (L->getNumExits() >= 2 && L->isAttached())
        updateNumLoopExits(L);
      VisitRange(L->post_begin(), L->post_end());
      return;
    }

    // A jump may enter or leave the range between two lifetime markers.
    if (isa<HLLabel>(N)) {
      LifetimeStarts.clear();
      return;
    }
    if (isa<HLGoto>(N)) {
      LifetimeStarts.clear();
      GiveEffect();
      return;
    }

    if (auto *I = dyn_cast<HLInst>(N)) {
      if (isLifetimeCall(I, Intrinsic::lifetime_end)) {
        unsigned P = lifetimePointerBlob(I);
        auto It = P ? LifetimeStarts.find(P) : LifetimeStarts.end();
        // Only a pair in one node list brackets a straight run of code.
        if (It != LifetimeStarts.end() && inOneRange(It->second, I)) {
          HLInst *Start = It->second;
          LifetimeStarts.erase(It);
          Detach(Start);
          Detach(I);
          return;
        }
      }
      if (!LoopStack.empty() && !LoopStack.back().second) {
        const RegDDRef *Lval = I->getLvalDDRef();
        const HLLoop *Lexical = I->getLexicalParentLoop();
        bool Effect;
        if (Lval && Lval->isMemRef())
          Effect = !Lval->isAddressOf();
        else if (Lval && Lexical && Lexical->isLiveOut(Lval->getSymbase()))
          Effect = true;
        else
          Effect = I->isSideEffectsCallInst() ||
                   isa<ReturnInst, UnreachableInst>(I->getLLVMInstruction());
        if (Effect)
          GiveEffect();
      }
      if (isLifetimeCall(I, Intrinsic::lifetime_start))
        if (unsigned P = lifetimePointerBlob(I))
          LifetimeStarts[P] = I;
      return;
    }

    if (auto *R = dyn_cast<HLRegion>(N))
      VisitRange(R->getChildren().begin(), R->getChildren().end());
  };

  HLNode *Parent = Root->Parent;
  Visit(Root);
  finishRemovalWalk(Parent, RemoveEmptyParents, Changed, Places);
  return Changed;
}
