//===- HIRCreation.cpp - First construction phase of HIR -------------------===//

#include "framework/HIRCreation.h"

#include "HLNodeUtils.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/IRRegion.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"

using namespace llvm;
using namespace llvm::loopopt;

// Turns each identified region into a tree of HL nodes by walking the dominator tree with an
// explicit stack. Placing a block emits its label, instructions and terminator node; its dominated
// blocks are then ordered by reachability and put either inside the if or switch arm that alone
// leads to them or after the current node. In loops without a single exiting block, the latch and
// the exit blocks are held back until the body is placed. The label, goto and source-block maps
// fill up across all regions, while the deferred exits are reset for each one.
HIRCreation::HIRCreation(DominatorTree &DT, PostDominatorTree &PDT, LoopInfo &LI,
                         HIRRegionIdentification &RI, HLNodeUtils &HNU)
    : DT(DT), PDT(PDT), LI(LI), RI(RI), HNU(HNU) {}

const BasicBlock *HIRCreation::getSrcBBlock(HLIf *If) const {
  auto It = IfSrcBBlocks.find(If);
  assert(It != IfSrcBBlocks.end() && "if not made by HIR creation");
  return It->second;
}

const BasicBlock *HIRCreation::getSrcBBlock(HLSwitch *Switch) const {
  auto It = SwitchSrcBBlocks.find(Switch);
  assert(It != SwitchSrcBBlocks.end() && "switch not made by HIR creation");
  return It->second;
}

void HIRCreation::setSrcBBlock(HLIf *If, const BasicBlock *BB) { IfSrcBBlocks[If] = BB; }

void HIRCreation::insertNode(HLNode *InsertAfter, HLNode *N) {
  if (auto *Reg = dyn_cast<HLRegion>(InsertAfter))
    HNU.insertAsFirstChild(Reg, N);
  else
    HNU.insertAfter(InsertAfter, N);
}

// Chains the block's nodes behind its label and returns the terminator's node, which the walk uses
// as the anchor for dominated blocks. The Labels entry set here also marks the block as placed.
HLNode *HIRCreation::populateInstSequence(BasicBlock *BB, HLNode *InsertAfter) {
  HLLabel *Label = HNU.createHLLabel(BB);
  Labels[BB] = Label;
  insertNode(InsertAfter, Label);
  HLNode *Last = Label;
  // Starting at the first insertion point leaves out phis and a leading landing pad, so those get
  // no node. The terminator is handled separately below.
  for (auto It = BB->getFirstInsertionPt(), End = BB->getTerminator()->getIterator(); It != End;
       ++It) {
    HLInst *Node = HNU.createHLInst(&*It);
    if (isa<SelectInst>(*It))
      Node->setProfileData(It->getMetadata(LLVMContext::MD_prof));
    HNU.insertAfter(Last, Node);
    Last = Node;
  }
  return populateTerminator(BB, Last);
}

// The walk casts the returned node to decide whether blocks can be nested in it, so a conditional
// branch returns the if itself and not one of its gotos.
HLNode *HIRCreation::populateTerminator(BasicBlock *BB, HLNode *InsertAfter) {
  Instruction *Term = BB->getTerminator();
  if (auto *Br = dyn_cast<BranchInst>(Term)) {
    if (Br->isUnconditional()) {
      HLGoto *G = HNU.createHLGoto(BB, Br->getSuccessor(0));
      G->setDebugLoc(Br->getDebugLoc());
      Gotos.push_back(G);
      insertNode(InsertAfter, G);
      return G;
    }
    HLIf *If = HNU.createHLIf();
    // Stays empty when the condition is not an instruction, for example an argument or a constant.
    DebugLoc CondLoc;
    if (auto *CondInst = dyn_cast<Instruction>(Br->getCondition()))
      CondLoc = CondInst->getDebugLoc();
    // The predicate is an always-true placeholder that carries only the condition's location. The
    // real condition is reached through the branch of the block recorded in IfSrcBBlocks.
    If->replacePredicate(If->pred_begin(), HLPredicate(CmpInst::FCMP_TRUE, FastMathFlags(), CondLoc));
    If->setDebugLoc(Br->getDebugLoc());
    If->setProfileData(Br->getMetadata(LLVMContext::MD_prof));
    IfSrcBBlocks[If] = BB;
    insertNode(InsertAfter, If);
    // Successor 0 is the then side and successor 1 the else side. Each side starts with its goto,
    // so the jump is spelled out whether its target is later nested behind it or placed elsewhere.
    HLGoto *Then = HNU.createHLGoto(BB, Br->getSuccessor(0));
    HLGoto *Else = HNU.createHLGoto(BB, Br->getSuccessor(1));
    HNU.insertAsFirstChild(If, Then, /*IsThen=*/true);
    HNU.insertAsFirstChild(If, Else, /*IsThen=*/false);
    Gotos.push_back(Then);
    Gotos.push_back(Else);
    return If;
  }
  if (auto *SI = dyn_cast<SwitchInst>(Term)) {
    HLSwitch *Switch = HNU.createHLSwitch(SI->getNumCases());
    Switch->setProfileData(SI->getMetadata(LLVMContext::MD_prof));
    Switch->setDebugLoc(SI->getDebugLoc());
    SwitchSrcBBlocks[Switch] = BB;
    insertNode(InsertAfter, Switch);
    // Slot 0 is the default and the cases count from 1 in the order of SI->cases(): a switch with
    // two cases fills slots 0, 1 and 2. The walk finds a case's slot with the same count, so the
    // two must change together.
    auto AddGoto = [&](BasicBlock *Dest, unsigned CaseNum) {
      HLGoto *G = HNU.createHLGoto(BB, Dest);
      G->setDebugLoc(SI->getDebugLoc());
      if (CaseNum == 0)
        HNU.insertAsFirstDefaultChild(Switch, G);
      else
        HNU.insertAsFirstChild(Switch, G, CaseNum);
      Gotos.push_back(G);
    };
    AddGoto(SI->getDefaultDest(), 0);
    unsigned CaseNum = 1;
    for (auto &Case : SI->cases())
      AddGoto(Case.getCaseSuccessor(), CaseNum++);
    return Switch;
  }
  // Region identification admits only returns and unreachables besides.
  HLInst *Node = HNU.createHLInst(Term);
  insertNode(InsertAfter, Node);
  return Node;
}

// Orders blocks so that one which reaches another comes first. Positions are settled from the
// back: with A leading to B and B to C, the list C, B, A swaps its ends at once because C is
// reachable from A, and A, B, C then needs no further swap.
void HIRCreation::sortUsingReachability(SmallVectorImpl<BasicBlock *> &Blocks,
                                        const BlockSet &EndBBs) const {
  const size_t N = Blocks.size();
  if (N < 2)
    return;
  // Reachability between siblings is acyclic in a reducible region; the
  // budget only keeps an irreducible one from looping.
  size_t SwapBudget = N * N;
  size_t Start = 0;
  size_t I = N - 1;
  while (I > 0) {
    bool Swapped = false;
    for (size_t J = Start; J < I && SwapBudget; ++J) {
      SmallPtrSet<const BasicBlock *, 4> From;
      From.insert(Blocks[I]);
      if (RI.isReachableFrom(Blocks[J], EndBBs, From)) {
        std::swap(Blocks[I], Blocks[J]);
        Start = J + 1;
        Swapped = true;
        --SwapBudget;
        break;
      }
    }
    if (!Swapped) {
      Start = 0;
      --I;
    }
  }
}

// Collects the dominated blocks that lie in the current region, so CurRegion must be set. Returns
// false when there are none, and the walk then needs no frame for this block.
bool HIRCreation::sortDomChildren(DomTreeNode *DomNode,
                                  SmallVectorImpl<BasicBlock *> &Children) const {
  const IRRegion &IRReg = CurRegion->getIRRegion();
  for (DomTreeNode *Child : DomNode->children())
    if (IRReg.containsBBlock(Child->getBlock()))
      Children.push_back(Child->getBlock());
  BlockSet EndBBs;
  // Ending the search at the dominating block keeps a path that runs round a back edge through it
  // from counting as an order between siblings.
  EndBBs.insert(DomNode->getBlock());
  sortUsingReachability(Children, EndBBs);
  return !Children.empty();
}

// Besides the block itself, the header of its innermost loop ends a search, so that the next
// iteration does not make a block look reachable from its sibling.
void HIRCreation::populateEndBBs(const BasicBlock *BB, BlockSet &EndBBs) const {
  EndBBs.insert(BB);
  if (const Loop *L = LI.getLoopFor(BB))
    EndBBs.insert(L->getHeader());
}

// Tells whether Succ can also be reached through another successor of BB, which makes it a join
// point that must not be nested. If A branches to B and C, and B continues to C, then C is
// cross-linked and follows the if, while B can be nested.
bool HIRCreation::isCrossLinked(const BasicBlock *BB, const BasicBlock *Succ) const {
  BlockSet EndBBs;
  populateEndBBs(BB, EndBBs);
  BlockSet From;
  const Instruction *Term = BB->getTerminator();
  if (auto *Br = dyn_cast<BranchInst>(Term)) {
    From.insert(Br->getSuccessor(Br->getSuccessor(0) == Succ ? 1 : 0));
    return RI.isReachableFrom(Succ, EndBBs, From);
  }
  auto *SI = cast<SwitchInst>(Term);
  unsigned Edges = 0;
  for (const BasicBlock *Dest : successors(SI)) {
    if (Dest == Succ)
      ++Edges;
    else
      From.insert(Dest);
  }
  // Several switch edges to one block already make it a join, since it could be nested under only
  // one of them.
  if (Edges > 1)
    return true;
  return RI.isReachableFrom(Succ, EndBBs, From);
}

bool HIRCreation::hasUniqueExitingBlock(const Loop *L) {
  auto [It, Inserted] = UniqueExiting.try_emplace(L, false);
  // The false from try_emplace is only a filler until the real answer is stored. That answer is
  // also false for a loop with no exiting block at all, so such a loop is treated like one with
  // several.
  if (Inserted)
    It->second = L->getExitingBlock() != nullptr;
  return It->second;
}

namespace {
/// One block of the pre-order walk whose dominated blocks are being placed.
struct WalkFrame {
  // The phases run in this order for each frame; the latch and exit phases do work only in the
  // frame of a header whose loop lacks a unique exiting block.
  enum PhaseTy : uint8_t { PlaceChildren, PlaceLatch, FetchExits, PlaceExits };
  BasicBlock *BB;
  HLNode *Cur;
  SmallVector<BasicBlock *, 8> Children;
  SmallVector<BasicBlock *, 4> Exits;
  unsigned NextChild = 0;
  unsigned NextExit = 0;
  HLIf *If;
  HLSwitch *Switch;
  Loop *L;
  bool MultiExit;
  bool LatchIf;
  /// Whether the result becomes the parent's `Cur` (a block at the same
  /// level) or is dropped (a block nested in a branch or case).
  bool ResultToCur;
  PhaseTy Phase = PlaceChildren;
};
} // namespace

// The walk keeps its own stack: a region's dominator tree can be as deep
// as its block count.
HLNode *HIRCreation::doPreOrderRegionWalk(BasicBlock *Start, HLNode *StartAfter) {
  SmallVector<WalkFrame, 16> Stack;
  HLNode *Result = nullptr;

  // Places `BB` after `InsertAfter`; true when a frame was pushed for its
  // dominated blocks, otherwise `Result` is the walk's answer at once.
  auto Begin = [&](BasicBlock *BB, HLNode *InsertAfter, bool ResultToCur) {
    // A block is placed once; a second walk (possible only for odd latch
    // shapes) leaves the first placement.
    if (Labels.count(BB)) {
      Result = InsertAfter;
      return false;
    }
    HLNode *Last = populateInstSequence(BB, InsertAfter);
    SmallVector<BasicBlock *, 8> Children;
    if (!sortDomChildren(DT.getNode(BB), Children)) {
      Result = Last;
      return false;
    }
    WalkFrame Fr;
    Fr.BB = BB;
    // Blocks at the same level go behind Cur, which moves on as each one is finished. It starts as
    // the terminator's node.
    Fr.Cur = Last;
    Fr.Children = std::move(Children);
    Fr.If = dyn_cast<HLIf>(Last);
    Fr.Switch = dyn_cast<HLSwitch>(Last);
    Fr.L = LI.getLoopFor(BB);
    Fr.MultiExit = Fr.L && !hasUniqueExitingBlock(Fr.L);
    Fr.LatchIf = Fr.If && Fr.L && Fr.L->getLoopLatch() == BB;
    Fr.ResultToCur = ResultToCur;
    Stack.push_back(std::move(Fr));
    return true;
  };
  // Hands an immediate answer to the frame on top.
  auto Deliver = [&](bool ResultToCur) {
    if (ResultToCur)
      Stack.back().Cur = Result;
  };
  auto Walk = [&](BasicBlock *BB, HLNode *InsertAfter, bool ResultToCur) {
    if (!Begin(BB, InsertAfter, ResultToCur))
      Deliver(ResultToCur);
  };

  if (!Begin(Start, StartAfter, true))
    return Result;
  while (true) {
    // Fetched anew on each turn because Walk can push a frame and reallocate the stack. Do not use
    // Fr after a call to Walk; phases and counters are advanced before it for the same reason.
    WalkFrame &Fr = Stack.back();
    if (Fr.Phase == WalkFrame::PlaceChildren) {
      if (Fr.NextChild == Fr.Children.size()) {
        Fr.Phase = WalkFrame::PlaceLatch;
        continue;
      }
      BasicBlock *C = Fr.Children[Fr.NextChild++];
      // LatchIf matters here because the bottom test of an inner loop may dominate the latch of an
      // outer one, which has to wait for the outer body.
      if (Fr.MultiExit || Fr.LatchIf) {
        const Loop *CL = LI.getLoopFor(C);
        if (CL && !hasUniqueExitingBlock(CL) && CL->getLoopLatch() == C)
          continue; // Walked by its header once the body is placed.
      }
      if (Fr.MultiExit && !Fr.L->contains(C)) {
        const Loop *Parent = Fr.L->getParentLoop();
        // The exit of the latch's own bottom test is not deferred if it leaves just this loop: the
        // latch is already being placed, so the exit can follow its if directly.
        if (!(Fr.LatchIf && (!Parent || Parent->contains(C)))) {
          const Loop *T = Fr.L;
          const Loop *P = Parent;
          // Climbs to the outermost loop of the region that the exit leaves. An exit from an inner
          // loop that also jumps out of its parent is filed under the parent, so that it does not
          // land inside the parent's body.
          while (P && !P->contains(C) &&
                 CurRegion->getIRRegion().containsBBlock(P->getHeader())) {
            T = P;
            P = P->getParentLoop();
          }
          DeferredExitBBlocks[T].push_back(C);
          continue;
        }
      }
      Instruction *Term = Fr.BB->getTerminator();
      // Nothing is nested in a latch's if. Its arms keep just their gotos, which preserves the
      // bottom-test shape, and dominated blocks follow the if.
      if (Fr.If && !Fr.LatchIf) {
        if (C == Term->getSuccessor(0) && !isCrossLinked(Fr.BB, C)) {
          Walk(C, Fr.If->getLastThenChild(), false);
          continue;
        }
        if (C == Term->getSuccessor(1) && !isCrossLinked(Fr.BB, C)) {
          Walk(C, Fr.If->getLastElseChild(), false);
          continue;
        }
      }
      if (Fr.Switch) {
        auto *SI = cast<SwitchInst>(Term);
        HLNode *After = nullptr;
        bool Nested = false;
        if (C == SI->getDefaultDest() && !isCrossLinked(Fr.BB, C)) {
          After = Fr.Switch->getLastCaseChildInternal(0);
          Nested = true;
        } else {
          unsigned CaseNum = 1;
          for (auto &Case : SI->cases()) {
            if (Case.getCaseSuccessor() == C && !isCrossLinked(Fr.BB, C)) {
              After = Fr.Switch->getLastCaseChildInternal(CaseNum);
              Nested = true;
              break;
            }
            ++CaseNum;
          }
        }
        if (Nested) {
          Walk(C, After, false);
          continue;
        }
      }
      Walk(C, Fr.Cur, true);
      continue;
    }
    if (Fr.Phase == WalkFrame::PlaceLatch) {
      Fr.Phase = WalkFrame::FetchExits;
      // The header's frame places the latch itself once the dominated body blocks are down, so the
      // back jump ends up behind them.
      if (Fr.MultiExit && Fr.BB == Fr.L->getHeader())
        if (BasicBlock *Latch = Fr.L->getLoopLatch())
          Walk(Latch, Fr.Cur, true);
      continue;
    }
    if (Fr.Phase == WalkFrame::FetchExits) {
      // After the latch: walking it may have deferred more exits.
      Fr.Phase = WalkFrame::PlaceExits;
      if (Fr.MultiExit && Fr.BB == Fr.L->getHeader()) {
        auto It = DeferredExitBBlocks.find(Fr.L);
        if (It != DeferredExitBBlocks.end() && !It->second.empty()) {
          // The list is taken out of the map before walking, because placing an exit can add
          // entries to the map and move its storage.
          Fr.Exits = std::move(It->second);
          DeferredExitBBlocks.erase(It);
          BlockSet EndBBs;
          EndBBs.insert(Fr.BB);
          sortUsingReachability(Fr.Exits, EndBBs);
        }
      }
      continue;
    }
    if (Fr.NextExit < Fr.Exits.size()) {
      BasicBlock *E = Fr.Exits[Fr.NextExit++];
      Walk(E, Fr.Cur, true);
      continue;
    }
    // The frame is done: its answer goes to the parent.
    Result = Fr.Cur;
    // Read before the pop, which destroys the frame. A nested block's result is dropped so that
    // the parent's Cur stays on the if or switch.
    const bool ToCur = Fr.ResultToCur;
    Stack.pop_back();
    if (Stack.empty())
      return Result;
    Deliver(ToCur);
  }
}

void HIRCreation::run(SmallVectorImpl<HLRegion *> &Regions) {
  (void)PDT;
  for (IRRegion &IRReg : RI) {
    // Must be set before the walk, which uses it both as the first insertion point and to filter
    // out blocks outside the region.
    CurRegion = HNU.createHLRegion(IRReg);
    DeferredExitBBlocks.clear();
    doPreOrderRegionWalk(IRReg.getEntryBBlock(), CurRegion);
    Regions.push_back(CurRegion);
  }
  CurRegion = nullptr;
}
