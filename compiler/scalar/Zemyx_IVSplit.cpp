//===- Zemyx_IVSplit.cpp - Induction-variable live-range splitting --------===//

#include "Zemyx_IVSplit.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/IteratedDominanceFrontier.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/Local.h"

using namespace llvm;

// Shortens the live ranges of loop counters in deep loop nests. Both pass wrappers lead to one
// driver, which takes each outermost loop, first widens large 32-bit sums that feed sign
// extensions, then visits the nest from the outside in. Where a loop has a single inner loop, its
// counters are stored to stack slots ahead of that loop, loaded at their uses inside it and loaded
// again on the way out, with PHIs joining loaded and original values. The order is fixed: the
// eligibility check fills the member fields that the spill, reload and merge steps then read.
static cl::opt<unsigned>
    IVSplitLoopDepthThreshold("iv-split-loop-depth-threshold", cl::init(8), cl::Hidden,
                              cl::desc("Loop depth threshold for enabling IV Split"));

// Sets both the least number of counted nodes in a sum and the least number of such nodes per
// load.
static cl::opt<unsigned>
    IVSExtPromoteScaleThreshold("iv-sext-promote-scale-threshold", cl::init(16), cl::Hidden,
                                cl::desc("Scale threshold for enabling IV SExt promote"));

// Both pass wrappers leave functions without this attribute alone.
static constexpr StringLiteral RecProClone = "contains-rec-pro-clone";

namespace {

// One instance serves one function. IVs, Slots, Reloads and Current describe the loop being
// handled, and the same index in each refers to the same counter. Nodes and Loads describe the
// sign extension being measured.
class IVSplit {
public:
  IVSplit(Function &F, DominatorTree &DT, LoopInfo &LI) : F(F), DT(DT), LI(LI) {}

  bool performLoopIVSplit();

private:
  bool loopIVSplit(Loop *L);
  unsigned maxLoopDepth(const Loop *L) const;
  bool loopIVSplitRecursion(Loop *L);
  bool hasLoopSplitInductionVariables(Loop *L);
  bool isIVSplitIdealLoop(Loop *L);
  void spillIV(Loop *S);
  void reloadIV();
  void updateIVUser(Loop *L);

  bool loopIVComputationSink();
  bool loopIVSumSink();

  bool optimizeIVComputeSExt(Loop *L);
  bool canPromoteSExt_internal(Value *V);
  Value *promoteSExtType(Value *V, Instruction *SExt, DenseMap<Value *, Value *> &Promoted);

  Function &F;
  DominatorTree &DT;
  LoopInfo &LI;

  SmallVector<PHINode *, 2> IVs;
  SmallVector<AllocaInst *, 2> Slots;
  SmallVector<Value *, 2> Reloads;
  // The value each counter has on leaving the block updateIVUser handled last: the reload at
  // first, then the newest merge PHI.
  SmallVector<Value *, 2> Current;
  BasicBlock *InnerPreheader = nullptr;
  // ExitFrom to ExitTo is the one edge that leaves the inner loop and stays in the outer one.
  BasicBlock *ExitFrom = nullptr;
  BasicBlock *ExitTo = nullptr;
  // Either ExitTo itself or the new block made by splitting that edge.
  BasicBlock *ReloadBlock = nullptr;
  unsigned LoopDepth = 0;

  unsigned Nodes = 0;
  unsigned Loads = 0;
};

} // namespace

bool IVSplit::performLoopIVSplit() {
  bool Changed = false;
  for (Loop *L : LI.getTopLevelLoops())
    Changed |= loopIVSplit(L);
  return Changed;
}

unsigned IVSplit::maxLoopDepth(const Loop *L) const {
  // Iterative, so that a nest of any depth costs no native stack.
  unsigned Max = 0;
  // L itself counts as 1, so a loop holding a loop that holds a third gives 3.
  SmallVector<std::pair<const Loop *, unsigned>, 16> Work = {{L, 1}};
  while (!Work.empty()) {
    auto [Current, Depth] = Work.pop_back_val();
    Max = std::max(Max, Depth);
    for (const Loop *Sub : Current->getSubLoops())
      Work.push_back({Sub, Depth + 1});
  }
  return Max;
}

// The deepest path through the nest decides: with the default, 7 levels are left alone and 8 are
// handled.
bool IVSplit::loopIVSplit(Loop *L) {
  if (maxLoopDepth(L) < IVSplitLoopDepthThreshold)
    return false;
  bool Changed = optimizeIVComputeSExt(L);
  // The call stands on the left so that splitting still runs when the widening has already changed
  // something.
  return loopIVSplitRecursion(L) || Changed;
}

bool IVSplit::loopIVSplitRecursion(Loop *Top) {
  bool Changed = false;
  SmallVector<Loop *, 16> Work = {Top};
  while (!Work.empty()) {
    Loop *L = Work.pop_back_val();
    // The check appends to IVs even for a loop it goes on to refuse, so leftovers have to be
    // dropped before the next one.
    IVs.clear();
    Slots.clear();
    Reloads.clear();
    Current.clear();
    if (isIVSplitIdealLoop(L)) {
      Loop *S = L->getSubLoops().front();
      BasicBlock &Entry = F.getEntryBlock();
      const DataLayout &DL = F.getDataLayout();
      for (PHINode *IV : IVs)
        Slots.push_back(new AllocaInst(IV->getType(), DL.getAllocaAddrSpace(), "iv-split-var",
                                       Entry.getFirstInsertionPt()));
      // This matches direct uses of the counter, so it has to run before spillIV turns those in
      // the inner loop into loads. Its result is not needed, as the loop is changed in any case.
      loopIVComputationSink();
      spillIV(S);
      reloadIV();
      updateIVUser(L);
      Changed = true;
    }
    // Subloops in order: pushed in reverse onto the stack.
    for (Loop *Sub : reverse(L->getSubLoops()))
      Work.push_back(Sub);
  }
  return Changed;
}

// Collects header PHIs whose value from the latch is an add of the PHI and 1 or -1, with the PHI
// as first operand. A step of 2, a sub, or the PHI as second operand is not matched. Without a
// single latch there would be no one incoming value to examine.
bool IVSplit::hasLoopSplitInductionVariables(Loop *L) {
  BasicBlock *Latch = L->getLoopLatch();
  if (!L->getLoopPredecessor() || !Latch)
    return false;
  for (PHINode &Phi : L->getHeader()->phis()) {
    auto *Step = dyn_cast<BinaryOperator>(Phi.getIncomingValueForBlock(Latch));
    if (!Step || Step->getOpcode() != Instruction::Add || Step->getOperand(0) != &Phi)
      continue;
    auto *C = dyn_cast<ConstantInt>(Step->getOperand(1));
    if (C && (C->isOne() || C->isMinusOne()))
      IVs.push_back(&Phi);
  }
  return !IVs.empty();
}

// Besides the counters, the edges out of the inner loop decide. Exactly one may lead to a block of
// L, and the others have to leave all loops, as a path to a return does; an edge into a loop
// around L refuses the nest.
bool IVSplit::isIVSplitIdealLoop(Loop *L) {
  if (!hasLoopSplitInductionVariables(L) || L->getSubLoops().size() != 1)
    return false;
  Loop *S = L->getSubLoops().front();
  InnerPreheader = S->getLoopPreheader();
  if (!InnerPreheader)
    return false;
  LoopDepth = L->getLoopDepth();
  SmallVector<Loop::Edge, 4> Exits;
  S->getExitEdges(Exits);
  ExitFrom = ExitTo = nullptr;
  for (const Loop::Edge &Exit : Exits) {
    BasicBlock *To = const_cast<BasicBlock *>(Exit.second);
    if (L->contains(To)) {
      // A second edge into L would need a reload of its own, and there is room for only one
      // ReloadBlock.
      if (ExitFrom)
        return false;
      ExitFrom = const_cast<BasicBlock *>(Exit.first);
      ExitTo = To;
    } else if (LI.getLoopFor(To)) {
      return false;
    }
  }
  return ExitFrom != nullptr;
}

// The counter is a PHI of the outer header and so cannot change while S runs, which lets one store
// in the preheader serve each load inside S. Uses get separate loads instead of sharing one, since
// a shared value would again live across the inner loop.
void IVSplit::spillIV(Loop *S) {
  IRBuilder<> Spill(InnerPreheader, InnerPreheader->getFirstInsertionPt());
  for (auto [IV, Slot] : zip(IVs, Slots))
    Spill.CreateStore(IV, Slot);
  const DataLayout &DL = F.getDataLayout();
  BasicBlock *InnerHeader = S->getHeader();
  for (auto [IV, Slot] : zip(IVs, Slots)) {
    const Align Alignment = DL.getABITypeAlign(IV->getType());
    // U.set takes the use off the counter's list, so the iterator has to move on before the body
    // runs.
    for (Use &U : make_early_inc_range(IV->uses())) {
      auto *User = cast<Instruction>(U.getUser());
      if (!S->contains(User->getParent()))
        continue;
      Instruction *InsertBefore = User;
      if (auto *Phi = dyn_cast<PHINode>(User)) {
        // A PHI here reads its starting value on the edge from the preheader, outside S, where the
        // counter has just been stored.
        if (Phi->getParent() == InnerHeader)
          continue;
        // A PHI reads its operand at the end of the incoming block.
        InsertBefore = Phi->getIncomingBlock(U)->getTerminator();
      }
      auto *Reload = new LoadInst(IV->getType(), Slot, "iv-inner-reload-var", false, Alignment,
                                  InsertBefore->getIterator());
      Reload->setDebugLoc(User->getDebugLoc());
      U.set(Reload);
    }
  }
}

// If ExitTo has other predecessors, the exit edge is split so the load runs only after leaving the
// inner loop; a path around that loop may not have passed the store in this iteration. SplitEdge
// updates both analyses, and updateIVUser needs the tree to know the new block.
void IVSplit::reloadIV() {
  ReloadBlock = ExitTo;
  if (!ExitTo->hasNPredecessors(1))
    ReloadBlock = SplitEdge(ExitFrom, ExitTo, &DT, &LI);
  IRBuilder<> Reload(ReloadBlock, ReloadBlock->getFirstInsertionPt());
  for (auto [IV, Slot] : zip(IVs, Slots))
    Reloads.push_back(Reload.CreateLoad(IV->getType(), Slot, "iv-reload-var"));
  // Only uses in the reload block itself are redirected here; the joins after it are left to
  // updateIVUser.
  for (auto [IV, Loaded] : zip(IVs, Reloads))
    for (Use &U : make_early_inc_range(IV->uses())) {
      auto *User = cast<Instruction>(U.getUser());
      // A PHI of the reload block reads the IV on the edge into it, before
      // the reload.
      if (User->getParent() == ReloadBlock && !isa<PHINode>(User) && User != Loaded)
        U.set(Loaded);
    }
}

// Carries the reloaded values into the joins below the reload block. The frontier is followed as a
// chain: each join needs exactly two incoming edges, one from the previous block, which may have
// no other successor. At the first block that does not fit the walk stops, and the uses beyond it
// keep the original counter, which holds the same value.
void IVSplit::updateIVUser(Loop *L) {
  DT.updateDFSNumbers();
  SmallPtrSet<BasicBlock *, 16> LiveIn;
  // The frontier is restricted to blocks that use a counter, so joins without a use get no PHI.
  // The header is left out because the counter is itself a PHI there.
  for (PHINode *IV : IVs)
    for (User *U : IV->users())
      if (BasicBlock *B = cast<Instruction>(U)->getParent(); B != L->getHeader())
        LiveIn.insert(B);
  SmallPtrSet<BasicBlock *, 1> Defining = {ReloadBlock};
  ForwardIDFCalculator IDF(DT);
  IDF.setDefiningBlocks(Defining);
  IDF.setLiveInBlocks(LiveIn);
  SmallVector<BasicBlock *, 16> Frontier;
  IDF.calculate(Frontier);

  Current.assign(Reloads.begin(), Reloads.end());
  BasicBlock *Previous = ReloadBlock;
  for (BasicBlock *B : Frontier) {
    if (!B->hasNPredecessors(2) || Previous->getSingleSuccessor() != B)
      break;
    // The IV itself must be available on the other edge.
    BasicBlock *Other = nullptr;
    for (BasicBlock *Pred : predecessors(B))
      if (Pred != Previous)
        Other = Pred;
    if (!Other || !DT.dominates(L->getHeader(), Other))
      break;
    IRBuilder<> Merge(B, B->getFirstInsertionPt());
    // Value refers to the entry in Current, so the assignment at the end of the body passes the
    // new PHI on as input for the next join.
    for (auto [IV, Value] : zip(IVs, Current)) {
      PHINode *Phi = Merge.CreatePHI(IV->getType(), 2, "iv-split-phi");
      for (BasicBlock *Pred : predecessors(B))
        Phi->addIncoming(Pred == Previous ? Value : IV, Pred);
      for (Use &U : make_early_inc_range(IV->uses())) {
        auto *User = cast<Instruction>(U.getUser());
        if (User->getParent() == B && User != Phi && !isa<PHINode>(User))
          U.set(Phi);
      }
      Value = Phi;
    }
    Previous = B;
  }
}

/// `I` as an `add`, or null.
static BinaryOperator *asAdd(Instruction *I) {
  auto *BO = dyn_cast_or_null<BinaryOperator>(I);
  return BO && BO->getOpcode() == Instruction::Add ? BO : nullptr;
}

// Considers only loops at depth 1, 9, 17 and so on with a single counter. The IR changes only
// through loopIVSumSink, which is tried when the walk back from the chosen use meets something
// other than an add whose first operand is an instruction. An add that the next one does not take
// as first operand ends the attempt without a change.
bool IVSplit::loopIVComputationSink() {
  if (LoopDepth % 8 != 1 || IVs.size() != 1)
    return false;
  PHINode *IV = IVs.front();
  // The first use six loops deeper, else the last use.
  Use *Chosen = nullptr;
  for (Use &U : IV->uses()) {
    Chosen = &U;
    if (LI.getLoopDepth(cast<Instruction>(U.getUser())->getParent()) >= LoopDepth + 6)
      break;
  }
  if (!Chosen)
    return false;
  auto *U0 = cast<Instruction>(Chosen->getUser());
  if (!U0->getParent()->getSinglePredecessor())
    return false;
  // Six adds, each right before the one using it as first operand.
  Instruction *Chain[6] = {U0};
  for (unsigned K = 0; K < 6; ++K) {
    if (K > 0) {
      Chain[K] = Chain[K - 1]->getPrevNode();
      if (Chain[K] && asAdd(Chain[K]) && Chain[K - 1]->getOperand(0) != Chain[K])
        return false;
    }
    if (!asAdd(Chain[K]) || !isa<Instruction>(Chain[K]->getOperand(0)))
      return loopIVSumSink();
  }
  if (!asAdd(Chain[5]->getPrevNode()))
    return false;
  // The matched nest's rewrite would put the 64-bit difference where the
  // sign extension of its low half was, and an index the pattern does not
  // prove equal to the old one in the address: both change results, so the
  // matched nest is left as it is.
  return false;
}

// Moves a sum built up level by level down to its last add B, and swaps the outermost term T with
// B's own term X. ((T + a) + b) + X becomes ((X + a) + b) + T, with each truncation repeated next
// to B. With T = 1, a = 2, b = 3 and X = 4 both forms give 10, but the partial sums change from 3
// and 6 to 6 and 9. Checks come before the first edit, so a refusal leaves the IR as it was.
bool IVSplit::loopIVSumSink() {
  PHINode *IV = IVs.front();
  auto DepthOf = [&](Instruction *I) { return LI.getLoopDepth(I->getParent()); };
  TruncInst *T = nullptr;
  for (User *U : IV->users())
    if (auto *Trunc = dyn_cast<TruncInst>(U); Trunc && DepthOf(Trunc) == LoopDepth) {
      T = Trunc;
      break;
    }
  if (!T)
    return false;
  BinaryOperator *First = nullptr;
  for (User *U : T->users())
    if (BinaryOperator *Add = asAdd(dyn_cast<Instruction>(U)); Add && DepthOf(Add) == LoopDepth + 1) {
      First = Add;
      break;
    }
  if (!First)
    return false;
  SmallVector<std::pair<TruncInst *, BinaryOperator *>, 8> Chain;
  BinaryOperator *Cur = First;
  unsigned Expected = LoopDepth + 1;
  // Partial sums get new values, so each may have no user but the next add. Each link also has to
  // sit exactly one loop deeper than the one before.
  while (Cur->hasOneUse() && DepthOf(Cur) == Expected) {
    TruncInst *Other = nullptr;
    for (Value *Op : Cur->operands())
      if (auto *Trunc = dyn_cast<TruncInst>(Op); Trunc && Trunc != T)
        Other = Trunc;
    if (!Other)
      return false;
    Chain.push_back({Other, Cur});
    Cur = asAdd(dyn_cast<Instruction>(Cur->user_back()));
    ++Expected;
    if (!Cur)
      return false;
  }
  BinaryOperator *B = Cur;
  // A single use means the walk stopped at an unexpected depth and not at the end of the sum.
  if (B->hasOneUse() || B->use_empty() || Chain.empty())
    return false;
  TruncInst *X = nullptr;
  for (Value *Op : B->operands())
    if ((X = dyn_cast<TruncInst>(Op)))
      break;
  if (!X)
    return false;
  // Everything the moved sums read must be available at B.
  auto AvailableAtB = [&](Value *V) {
    auto *I = dyn_cast<Instruction>(V);
    return !I || DT.dominates(I, B);
  };
  if (!AvailableAtB(T->getOperand(0)))
    return false;
  for (auto [Trunc, Add] : Chain)
    if (!AvailableAtB(Trunc->getOperand(0)))
      return false;
  // The sum is reassociated: wrap flags would no longer hold.
  First->replaceUsesOfWith(T, X);
  // Chain runs from the outer add to the inner one and each insertion goes directly before B, so
  // every add still follows the one it reads.
  for (auto [Trunc, Add] : Chain) {
    // The truncation may have other users, so a copy goes to B; the original is deleted below only
    // if it has become dead.
    Instruction *Clone = Trunc->clone();
    Clone->insertBefore(B->getIterator());
    Add->replaceUsesOfWith(Trunc, Clone);
    Add->moveBefore(B->getIterator());
    Add->dropPoisonGeneratingFlags();
  }
  Instruction *TClone = T->clone();
  TClone->insertBefore(B->getIterator());
  B->replaceUsesOfWith(X, TClone);
  B->dropPoisonGeneratingFlags();
  for (auto [Trunc, Add] : Chain)
    RecursivelyDeleteTriviallyDeadInstructions(Trunc);
  RecursivelyDeleteTriviallyDeadInstructions(T);
  return true;
}

// Accepts a tree of one-use adds and subs whose leaves are loads, constants or truncations from 64
// bits; anything else, such as a PHI or an argument, refuses the whole sum. It counts as it goes,
// so the caller has to zero Nodes and Loads first, and the counts mean nothing after a refusal.
bool IVSplit::canPromoteSExt_internal(Value *V) {
  // A worklist rather than recursion: the sums may be arbitrarily long.
  SmallVector<Value *, 32> Work = {V};
  while (!Work.empty()) {
    Value *Node = Work.pop_back_val();
    if (auto *BO = dyn_cast<BinaryOperator>(Node)) {
      if ((BO->getOpcode() != Instruction::Add && BO->getOpcode() != Instruction::Sub) ||
          !BO->hasOneUse())
        return false;
      ++Nodes;
      Work.push_back(BO->getOperand(1));
      Work.push_back(BO->getOperand(0));
    } else if (isa<LoadInst>(Node)) {
      ++Loads;
    } else if (auto *T = dyn_cast<TruncInst>(Node)) {
      ++Nodes;
      if (!T->getOperand(0)->getType()->isIntegerTy(64))
        return false;
    } else if (isa<Constant>(Node)) {
      ++Nodes;
    } else {
      return false;
    }
  }
  return true;
}

// Rebuilds the sum in 64 bits, correct only in the low 32 bits, which for add and sub depend on
// nothing but the low 32 bits of the operands. A truncation can therefore be replaced by its
// source: for source 0x100000005 plus 1 the result is 0x100000006, whose low half is the expected
// 6. The caller has to restore the sign extension.
Value *IVSplit::promoteSExtType(Value *V, Instruction *SExt,
                                DenseMap<Value *, Value *> &Promoted) {
  Type *I64 = SExt->getType();
  // The 64-bit form of a leaf, for a user at `UserPosition`.
  auto Leaf = [&](Value *Node, Instruction *UserPosition) -> Value * {
    if (auto *T = dyn_cast<TruncInst>(Node))
      return T->getOperand(0);
    if (Value *Known = Promoted.lookup(Node))
      return Known;
    Value *Wide = nullptr;
    if (auto *Load = dyn_cast<LoadInst>(Node)) {
      // Placed directly after the load, the extension is available to all users of the load, and
      // the map lets repeated uses share it.
      IRBuilder<> B(Load->getParent(), std::next(Load->getIterator()));
      Wide = B.CreateSExt(Load, I64);
      Promoted[Node] = Wide;
    } else {
      IRBuilder<> B(UserPosition);
      Wide = B.CreateSExt(Node, I64);
    }
    return Wide;
  };
  if (!isa<BinaryOperator>(V))
    return Leaf(V, SExt);
  // Post-order over the one-use sums: each is rebuilt after its operands,
  // right before the sum it replaces.
  SmallVector<std::pair<BinaryOperator *, bool>, 32> Work = {{cast<BinaryOperator>(V), false}};
  while (!Work.empty()) {
    auto [BO, OperandsDone] = Work.pop_back_val();
    // The first visit puts the node back, marked as ready, beneath its operands, so the second
    // visit comes once both have been rebuilt.
    if (!OperandsDone) {
      Work.push_back({BO, true});
      for (Value *Operand : {BO->getOperand(1), BO->getOperand(0)})
        if (auto *Inner = dyn_cast<BinaryOperator>(Operand))
          Work.push_back({Inner, false});
      continue;
    }
    auto Operand = [&](Value *Op) {
      return isa<BinaryOperator>(Op) ? Promoted.lookup(Op) : Leaf(Op, BO);
    };
    Value *L = Operand(BO->getOperand(0));
    Value *R = Operand(BO->getOperand(1));
    // Created without nsw or nuw: the upper halves can hold anything, so a no-wrap promise made
    // for 32-bit values would not carry over.
    auto *New = BinaryOperator::Create(BO->getOpcode(), L, R, "", BO->getIterator());
    New->takeName(BO);
    New->setDebugLoc(BO->getDebugLoc());
    Promoted[BO] = New;
  }
  return Promoted.lookup(V);
}

bool IVSplit::optimizeIVComputeSExt(Loop *L) {
  const unsigned Threshold = IVSExtPromoteScaleThreshold;
  // Collected first, because the rewrite inserts and deletes instructions in the blocks being
  // scanned.
  SmallVector<SExtInst *, 8> Candidates;
  for (BasicBlock *BB : L->blocks())
    for (Instruction &I : *BB)
      if (auto *SExt = dyn_cast<SExtInst>(&I))
        if (SExt->getSrcTy()->isIntegerTy(32) && SExt->getDestTy()->isIntegerTy(64))
          Candidates.push_back(SExt);
  bool Changed = false;
  for (SExtInst *SExt : Candidates) {
    Nodes = Loads = 0;
    // The division is integral: with the default of 16, 40 nodes and 2 loads give 20 and pass,
    // while 40 nodes and 3 loads give 13 and do not. A sum without loads needs only the node
    // count.
    if (!canPromoteSExt_internal(SExt->getOperand(0)) || Nodes < Threshold ||
        (Loads > 0 && Nodes / Loads < Threshold))
      continue;
    DenseMap<Value *, Value *> Promoted;
    Value *P = promoteSExtType(SExt->getOperand(0), SExt, Promoted);
    Type *I64 = SExt->getType();
    IRBuilder<> B(SExt);
    Value *Shifted = nullptr;
    auto *Sub = dyn_cast<BinaryOperator>(P);
    ConstantInt *C = Sub ? dyn_cast<ConstantInt>(Sub->getOperand(0)) : nullptr;
    // For C = 7 and y = 2 this gives (7 << 32) - (2 << 32), which is 5 << 32, the same as shifting
    // the difference.
    if (C && Sub->getOpcode() == Instruction::Sub) {
      // (C - y) << 32 as (C << 32) - (y << 32): the constant stays an
      // instruction operand the later sinking can find.
      Value *High = B.Insert(CastInst::Create(Instruction::BitCast,
                                              ConstantInt::get(I64, C->getValue().shl(32)), I64));
      Value *Y = B.CreateShl(Sub->getOperand(1), 32);
      // The builder may fold the shift of a constant into another constant, which cannot take a
      // name.
      if (isa<Instruction>(Y))
        Y->takeName(Sub);
      Shifted = B.CreateSub(High, Y);
      RecursivelyDeleteTriviallyDeadInstructions(Sub);
    } else {
      Shifted = B.CreateShl(P, 32);
    }
    // The two shifts drop the upper half and fill it with copies of bit 31: a low half of
    // 0xFFFFFFFF gives -1 whatever stood above it.
    Value *Result = B.CreateAShr(Shifted, 32);
    if (isa<Instruction>(Result))
      Result->takeName(SExt);
    SExt->replaceAllUsesWith(Result);
    // This also removes the old 32-bit sum, whose adds and subs had no other user.
    RecursivelyDeleteTriviallyDeadInstructions(SExt);
    Changed = true;
  }
  return Changed;
}

static bool runIVSplit(Function &F, DominatorTree &DT, LoopInfo &LI) {
  if (!F.hasFnAttribute(RecProClone))
    return false;
  return IVSplit(F, DT, LI).performLoopIVSplit();
}

PreservedAnalyses IVSplitPass::run(Function &F, FunctionAnalysisManager &AM) {
  // Tested ahead of the same test in runIVSplit so that neither analysis is computed for a
  // function that will be skipped.
  if (!F.hasFnAttribute(RecProClone))
    return PreservedAnalyses::all();
  if (!runIVSplit(F, AM.getResult<DominatorTreeAnalysis>(F), AM.getResult<LoopAnalysis>(F)))
    return PreservedAnalyses::all();
  // Splitting the exit edge can add a block, so the CFG analyses are not preserved as a set; these
  // two are, because SplitEdge is given both to update.
  PreservedAnalyses PA;
  PA.preserve<DominatorTreeAnalysis>();
  PA.preserve<LoopAnalysis>();
  return PA;
}

namespace {

// Runs the same driver under the legacy pass manager, which supplies the two required analyses.
class IVSplitLegacyPass : public FunctionPass {
public:
  static char ID;
  IVSplitLegacyPass() : FunctionPass(ID) {
    initializeIVSplitLegacyPassPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "IV Split"; }

  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<DominatorTreeWrapperPass>();
    AU.addRequired<LoopInfoWrapperPass>();
    AU.addPreserved<DominatorTreeWrapperPass>();
    AU.addPreserved<LoopInfoWrapperPass>();
  }

  bool runOnFunction(Function &F) override {
    // skipFunction covers functions marked optnone and passes held back by bisection.
    if (skipFunction(F) || !F.hasFnAttribute(RecProClone))
      return false;
    return runIVSplit(F, getAnalysis<DominatorTreeWrapperPass>().getDomTree(),
                      getAnalysis<LoopInfoWrapperPass>().getLoopInfo());
  }
};

} // namespace

// The legacy pass manager identifies a pass by the address of ID, so the value is irrelevant.
char IVSplitLegacyPass::ID = 0;

// Defines the initializer the constructor calls, which registers the pass along with the two
// analyses it depends on.
INITIALIZE_PASS_BEGIN(IVSplitLegacyPass, "iv-split", "IV Split", false, false)
INITIALIZE_PASS_DEPENDENCY(DominatorTreeWrapperPass)
INITIALIZE_PASS_DEPENDENCY(LoopInfoWrapperPass)
INITIALIZE_PASS_END(IVSplitLegacyPass, "iv-split", "IV Split", false, false)

FunctionPass *llvm::createIVSplitLegacyPass() { return new IVSplitLegacyPass(); }
