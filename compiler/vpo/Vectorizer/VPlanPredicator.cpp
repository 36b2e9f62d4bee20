//===- VPlanPredicator.cpp - Masks for divergent control flow ------------===//
//
// Terms and masks: a block's predicate is an OR of terms, each naming a
// block and one outcome of its branch. A block that post-dominates its
// immediate dominator inherits that dominator's predicate. Term values are
// built once and carried to their users with PHIs placed on the term's
// live-in region only.
//
//===----------------------------------------------------------------------===//

#include "Vectorizer/VPlanPredicator.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlan/VPBlockUtils.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/PostOrderIterator.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;
using namespace llvm::vpo;

// Turns divergent branches into masks, so that lanes can run the blocks one after another.
// predicate() first derives from the original control flow which branch outcomes lead to each
// block, then cuts edges, remembers the PHIs affected, and recomputes dominators and block order.
// On the new graph it builds the mask values, replaces the remembered PHIs by blends, and makes
// masked inner loops stop when no lane is left. Terms, masks and pending PHIs are tables keyed by
// block, so the steps depend on this order. calculateLiveInIDF places PHIs for both masks and
// blends.
void llvm::vpo::calculateLiveInIDF(const VPDominatorTree &DT,
                                   ArrayRef<VPBasicBlock *> DefBlocks,
                                   ArrayRef<VPBasicBlock *> LiveIns,
                                   SmallVectorImpl<VPBasicBlock *> &IDF) {
  // A block Y is in the dominance frontier of exactly the blocks on the
  // dominator-tree paths from its predecessors up to, not including, its
  // immediate dominator: none but for a join (or a root entered again).
  // Walking those paths for the live-ins alone costs the region, where a
  // walk of every definition's dominator subtree costs the rest of the plan.
  DenseMap<VPBasicBlock *, SmallVector<VPBasicBlock *, 2>> Frontier;
  // In a diamond where A branches to B and C and both reach D, the immediate dominator of D is A.
  // The walks from B and from C stop after one step and record D in the frontier of B and of C; A
  // gets nothing.
  for (VPBasicBlock *Y : LiveIns) {
    VPDomTreeNode *YNode = DT.getNode(Y);
    if (!YNode)
      continue;
    VPDomTreeNode *IDom = YNode->getIDom();
    for (VPBasicBlock *P : Y->predecessors())
      for (VPDomTreeNode *N = DT.getNode(P); N && N != IDom; N = N->getIDom()) {
        SmallVectorImpl<VPBasicBlock *> &Joins = Frontier[N->getBlock()];
        // An earlier predecessor's path already went on from here.
        if (!Joins.empty() && Joins.back() == Y)
          break;
        Joins.push_back(Y);
      }
  }
  if (Frontier.empty())
    return;

  SmallPtrSet<VPBasicBlock *, 8> Defs;
  SmallVector<VPBasicBlock *, 16> Worklist;
  for (VPBasicBlock *D : DefBlocks)
    if (DT.getNode(D) && Defs.insert(D).second)
      Worklist.push_back(D);
  SmallPtrSet<VPBasicBlock *, 16> Found;
  // The list grows while it is walked, hence the index. A join that needs a PHI defines a value
  // itself, so its own frontier is searched as well; a join that is already a definition is
  // reported but not queued twice.
  for (size_t K = 0; K != Worklist.size(); ++K) {
    auto It = Frontier.find(Worklist[K]);
    if (It == Frontier.end())
      continue;
    for (VPBasicBlock *Y : It->second)
      if (Found.insert(Y).second) {
        IDF.push_back(Y);
        if (!Defs.contains(Y))
          Worklist.push_back(Y);
      }
  }
}

static cl::opt<bool> PreserveUniformBranches(
    "vplan-preserve-uniform-branches", cl::init(true), cl::Hidden,
    cl::desc("Preserve uniform branches during linearization."));

namespace {
/// Just before the first instruction that is neither a PHI nor a blend.
VPBasicBlock::iterator maskPosition(VPBasicBlock *B) {
  // Masks go behind PHIs and blends, which keeps those together at the head of the block.
  return find_if(*B, [](const VPInstruction &I) {
    return I.getOpcode() != Instruction::PHI && I.getOpcode() != VPInstruction::Blend;
  });
}

SmallVector<VPPHINode *, 8> leadingPhis(VPBasicBlock *B) {
  SmallVector<VPPHINode *, 8> Phis;
  for (VPInstruction &I : B->phis())
    Phis.push_back(VPBasicBlock::asVPPHINode(I));
  return Phis;
}

VPBasicBlock *immediateDominator(const VPDomTreeBase &DT, VPBasicBlock *B) {
  VPDomTreeNode *Node = DT.getNode(B);
  if (!Node || !Node->getIDom())
    return nullptr;
  return Node->getIDom()->getBlock();
}

VPBasicBlock *immediatePostDominator(const VPPostDomTreeBase &PDT, VPBasicBlock *B) {
  VPDomTreeNode *Node = PDT.getNode(B);
  if (!Node || !Node->getIDom())
    return nullptr;
  return Node->getIDom()->getBlock();
}

// PoisonValue is a subclass of UndefValue, so the one test covers both.
bool isUndefOrPoison(const VPValue *V) {
  auto *C = dyn_cast<VPConstant>(V);
  return C && isa<UndefValue>(C->getConstant());
}
} // namespace

VPlanPredicator::VPlanPredicator(VPlanVector &Plan)
    : Plan(Plan), VPLI(Plan.getVPLoopInfo()) {
  computeRPOT();
}

// RPOT holds the post-order: the entry is at the back, and users walk it in reverse to see a block
// before its successors, back edges aside. Blocks that the entry does not reach are not listed.
void VPlanPredicator::computeRPOT() {
  RPOT.clear();
  if (VPBasicBlock *Entry = Plan.getEntryBlock())
    for (VPBasicBlock *B : post_order(Entry))
      RPOT.push_back(B);
}

// A block whose terms have not been computed yet counts as non-uniform.
bool VPlanPredicator::isUniformBlock(VPBasicBlock *B) const {
  auto It = Block2PredTerms.find(B);
  return It != Block2PredTerms.end() && It->second.second;
}

void VPlanPredicator::predicate() {
  if (RPOT.empty())
    return;
  DivergenceAnalysisBase *DA = Plan.getVPlanDA();
  assert(DA && "the predicator needs the plan's divergence analysis");
  (void)DA;

  // Edges stay as they are when the only top-level loop has no single exit block; the masks are
  // still built.
  bool Linearize = true;
  if (VPLI && VPLI->getTopLevelLoops().size() == 1 &&
      !(*VPLI->begin())->getExitBlock())
    Linearize = false;

  // The entry has no terms and counts as uniform. calculatePredicateTerms leaves this seed in
  // place, and the uniformity of the other blocks derives from it.
  Block2PredTerms[RPOT.back()] = {TermList(), true};
  for (VPBasicBlock *B : reverse(RPOT)) {
    if (VPBranchInst *Br = B->getTerminator()) {
      uint32_t TW = 0, FW = 0;
      // Sums and shares in 64 bits: a 32-bit sum wraps for large weights.
      if (Br->isConditional() && Br->extractBranchWeights(TW, FW)) {
        uint64_t Sum = uint64_t(TW) + uint64_t(FW);
        if (Sum != 0) {
          // Weights 1 and 9 give successor 0 a share of 0.1 and thus the hint. Weights 1 and 4 do
          // not: 0.2 rounded to float is slightly more than the double 0.2 it is compared with.
          if (double(float(double(TW) / double(Sum))) <= 0.2)
            B->getSuccessor(0)->setPredicatorHint(BypassEnforced);
          if (double(float(double(FW) / double(Sum))) <= 0.2)
            B->getSuccessor(1)->setPredicatorHint(BypassEnforced);
        }
      }
    }
    calculatePredicateTerms(B);
  }

  // Must precede linearisation, which may replace a header's conditional branch and with it the
  // condition looked for here.
  collectLoopMaskEntries();
  if (Linearize)
    linearizeRegion();
  Plan.computeDT();
  Plan.computePDT();
  computeRPOT();
  emitPredicates();
  restrictLoopMaskEntries();
  transformPhisToBlends();
  // Splitting waits until the blends are done, because the tables used up to here are keyed by the
  // unsplit blocks.
  for (auto &[Origin, Select] : BlocksToSplit)
    VPBlockUtils::splitBlock(Origin, Select->getIterator(), VPLI, Plan.getDT(), Plan.getPDT());
  fixupUniformInnerLoops();
  Plan.computeDT();
  Plan.computePDT();
}

void VPlanPredicator::collectLoopMaskEntries() {
  if (!VPLI)
    return;
  for (VPLoop *L : VPLI->getLoopsInPreorder()) {
    VPBasicBlock *H = L->getHeader();
    VPBasicBlock *PH = L->getLoopPreheader();
    auto *Mask = dyn_cast_or_null<VPPHINode>(H->getCondBit());
    if (PH && Mask && Mask->getParent() == H && Mask->getBlockIndex(PH) >= 0)
      LoopMaskEntries.push_back({Mask, PH});
  }
}

void VPlanPredicator::restrictLoopMaskEntries() {
  // The guard's condition alone also holds on lanes that never reached the
  // guard; those must not keep the loop running.
  DivergenceAnalysisBase &DA = *Plan.getVPlanDA();
  for (auto [Mask, PH] : LoopMaskEntries) {
    // Needs the masks from emitPredicates. A preheader without a mask, such as a uniform one,
    // calls for no restriction, nor does an entry value that is the mask itself.
    VPValue *PHMask = BlockPredicateValues.lookup(PH);
    int Idx = Mask->getBlockIndex(PH);
    VPValue *Entry = Idx >= 0 ? Mask->getIncomingValue(Idx) : nullptr;
    if (!PHMask || !Entry || PHMask == Entry)
      continue;
    VPBuilder Builder(PH, PH->terminator());
    std::string Name = Mask->getOrigName().str();
    Name += ".entry";
    VPValue *False = Plan.getVPConstant(Constant::getNullValue(Entry->getType()));
    // With preheader mask 1100 and guard result 1010 the loop starts with lanes 1000.
    VPInstruction *Restricted = Builder.createSelect(PHMask, Entry, False, Name);
    DA.updateDivergence(*Restricted);
    Mask->setIncomingValue(Idx, Restricted);
    DA.updateDivergence(*Mask);
  }
}

void VPlanPredicator::calculatePredicateTerms(VPBasicBlock *B) {
  VPDominatorTree &DT = *Plan.getDT();
  VPPostDominatorTree &PDT = *Plan.getPDT();
  // B runs exactly when its immediate dominator does, as the join of an if/else runs whenever the
  // branch was reached. One term without a condition says so, and uniformity is inherited.
  if (VPBasicBlock *I = immediateDominator(DT, B); I && PDT.dominates(B, I)) {
    PredicateTerm T{I, nullptr, false};
    Block2PredTerms[B] = {TermList{T}, isUniformBlock(I)};
    PredTerm2Blocks[T].push_back(B);
    return;
  }
  if (B != RPOT.back())
    Block2PredTerms[B] = {TermList(), false};

  // The control-dependence sources: branches into B or into any block B
  // post-dominates, from blocks B does not post-dominate.
  SmallSetVector<VPBasicBlock *, 16> Sources;
  if (VPDomTreeNode *Root = PDT.getNode(B)) {
    SmallVector<VPDomTreeNode *, 16> Stack{Root};
    SmallVector<VPBasicBlock *, 16> Recorded;
    while (!Stack.empty()) {
      // The post-dominator subtree of B holds the blocks from which B is always reached, B
      // included. A branch into that set from a block outside it is a point where going to B is
      // decided.
      VPDomTreeNode *N = Stack.pop_back_val();
      Recorded.push_back(N->getBlock());
      for (VPDomTreeNode *Child : *N)
        Stack.push_back(Child);
    }
    for (VPBasicBlock *K : Recorded)
      for (VPUser *U : K->users())
        if (VPBasicBlock::isBranchInst(U)) {
          VPBasicBlock *P = VPBasicBlock::getVPUserParent(U);
          if (P && !PDT.dominates(B, P))
            Sources.insert(P);
        }
  }

  DivergenceAnalysisBase &DA = *Plan.getVPlanDA();
  bool Uniform = true;
  auto &Entry = Block2PredTerms[B];
  for (VPBasicBlock *P : Sources) {
    // A source that post-dominates B comes after it, for example a latch whose back edge returns
    // to B's loop, and does not decide whether B runs in the current iteration.
    if (PDT.dominates(P, B))
      continue;
    VPValue *C = P->getCondBit();
    if (!C)
      continue;
    // If B does not post-dominate the true successor, it is reached over the false edge. For a
    // branch on c to X or Y, the term of X is c and that of Y is its negation.
    bool Negate = !PDT.dominates(B, P->getSuccessor(0));
    PredicateTerm T{P, C, Negate};
    Entry.first.push_back(T);
    PredTerm2Blocks[T].push_back(B);
    Uniform = Uniform && isUniformBlock(P) && !DA.isDivergent(*C);
  }
  Entry.second = Uniform;
}

void VPlanPredicator::emitPredicates() {
  DivergenceAnalysisBase &DA = *Plan.getVPlanDA();
  bool Force = Plan.isFullLinearizationForced();
  auto NeedsInstruction = [&](VPValue *P) {
    return P && (Force || !PreserveUniformBranches || DA.isDivergent(*P));
  };
  for (VPBasicBlock *B : reverse(RPOT)) {
    auto It = Block2PredTerms.find(B);
    if (It == Block2PredTerms.end())
      continue;
    // Uniform blocks get no entry in BlockPredicateValues, so later lookups yield null, which is
    // read as no mask.
    if (It->second.second && !Force)
      continue;
    const TermList &Terms = It->second.first;
    if (Terms.size() == 1 && !Terms.front().Condition) {
      VPValue *P = Terms.front().OriginBlock->getPredicate();
      BlockPredicateValues[B] = P;
      if (NeedsInstruction(P)) {
        VPBuilder Builder(B, maskPosition(B));
        VPInstruction *Pred = Builder.createPred(P);
        B->setBlockPredicate(Pred);
        DA.updateDivergence(*Pred);
      }
      continue;
    }
    std::list<VPValue *> Values;
    for (const PredicateTerm &T : Terms)
      if (VPValue *V = getOrCreateValueForPredicateTerm(T, B))
        Values.push_back(V);
    VPBuilder Builder(B, maskPosition(B));
    VPValue *V = genPredicateTree(Values, Builder);
    BlockPredicateValues[B] = V;
    if (NeedsInstruction(V)) {
      VPInstruction *Pred = Builder.createPred(V);
      B->setBlockPredicate(Pred);
      DA.updateDivergence(*Pred);
    }
  }
}

// The list works as a queue: a, b, c, d become c, d, a|b, then a|b, c|d, then one value. The OR
// tree is thus balanced and not a long chain. An empty list gives null.
VPValue *VPlanPredicator::genPredicateTree(std::list<VPValue *> &Values, VPBuilder &Builder) {
  if (Values.empty())
    return nullptr;
  DivergenceAnalysisBase &DA = *Plan.getVPlanDA();
  while (Values.size() > 1) {
    VPValue *A = Values.front();
    Values.pop_front();
    VPValue *B = Values.front();
    Values.pop_front();
    VPInstruction *Or = Builder.createNaryOp(Instruction::Or, A->getType(), {A, B});
    DA.updateDivergence(*Or);
    Values.push_back(Or);
  }
  return Values.front();
}

// Walks backwards from the blocks that use the term to its origin, which bounds the region and is
// not part of it. Back edges are not followed, so the value is carried within one iteration.
void VPlanPredicator::computeLiveInsForIDF(PredicateTerm T, LiveInSet &LiveIns) {
  const SmallVector<VPBasicBlock *, 4> &Users = PredTerm2Blocks[T];
  SmallVector<VPBasicBlock *, 16> Worklist(Users.begin(), Users.end());
  while (!Worklist.empty()) {
    VPBasicBlock *X = Worklist.pop_back_val();
    if (X == T.OriginBlock)
      continue;
    if (!LiveIns.insert(X))
      continue;
    for (VPBasicBlock *Pred : X->predecessors())
      if (!VPBlockUtils::isBackEdge(Pred, X, VPLI))
        Worklist.push_back(Pred);
  }
}

// The first request builds the value for all blocks registered for the term in PredTerm2Blocks;
// later ones just look up their block. This works because the terms are all recorded there before
// emitPredicates starts.
VPValue *VPlanPredicator::getOrCreateValueForPredicateTerm(PredicateTerm T,
                                                           VPBasicBlock *UseBlock) {
  if (auto It = PredTermValues.find(T); It != PredTermValues.end())
    return It->second.lookup(UseBlock);

  VPValue *D = createDefiningValueForPredicateTerm(T);
  LiveInSet LiveIns;
  computeLiveInsForIDF(T, LiveIns);

  VPBasicBlock *Entry = Plan.getEntryBlock();
  // The entry counts as a second definition, standing for false. Joins where a path around the
  // origin meets one through it therefore get a PHI.
  VPBasicBlock *DefBlocks[] = {T.OriginBlock, Entry};
  SmallVector<VPBasicBlock *, 8> PhiBlockList;
  calculateLiveInIDF(*Plan.getDT(), DefBlocks, LiveIns.getArrayRef(), PhiBlockList);
  SmallPtrSet<VPBasicBlock *, 8> PhiBlocks(PhiBlockList.begin(), PhiBlockList.end());

  DenseMap<VPBasicBlock *, VPValue *> &Values = PredTermValues[T];
  Values[T.OriginBlock] = D;
  DenseMap<VPBasicBlock *, VPPHINode *> TermPhis;
  DivergenceAnalysisBase &DA = *Plan.getVPlanDA();

  using Edge = std::pair<VPBasicBlock *, VPBasicBlock *>;
  // Each item is a block and the predecessor it was reached from. A block's value is stored before
  // the successors it pushes are popped, so looking up the predecessor's value finds it.
  SmallVector<Edge, 16> Worklist{{T.OriginBlock, T.OriginBlock}};
  DenseSet<Edge> Visited;
  while (!Worklist.empty()) {
    auto [X, P] = Worklist.pop_back_val();
    for (VPBasicBlock *S : X->successors())
      if (LiveIns.contains(S) && Visited.insert({S, X}).second)
        Worklist.push_back({S, X});
    VPValue *V = Values.lookup(P);
    if (!PhiBlocks.contains(X)) {
      Values[X] = V;
      continue;
    }
    VPPHINode *&Phi = TermPhis[X];
    if (!Phi) {
      VPBuilder Builder(X, X->begin());
      std::string Name = D->getOrigName().str();
      Name += ".phi.";
      Name += X->getName();
      Phi = Builder.createPhiInstruction(D->getType(), Name);
      // The inputs all start as false and only edges that carry the term are overwritten, so lanes
      // that came around the origin get false and not an undefined bit.
      VPValue *False = Plan.getVPConstant(Constant::getNullValue(D->getType()));
      for (VPBasicBlock *Pred : X->predecessors())
        Phi->addIncoming(False, Pred);
      Values[X] = Phi;
    }
    int Idx = Phi->getBlockIndex(P);
    if (Idx >= 0 && V)
      Phi->setIncomingValue(Idx, V);
    DA.updateDivergence(*Phi);
  }
  return Values.lookup(UseBlock);
}

// The term holds on a lane that reached the origin and took the wanted side of its branch. Without
// a mask on the origin the condition alone is enough; without a condition the mask alone is.
VPValue *VPlanPredicator::createDefiningValueForPredicateTerm(PredicateTerm T) {
  VPValue *V = T.Condition;
  if (V && T.Negate)
    V = getOrCreateNot(V);
  VPValue *P = BlockPredicateValues.lookup(T.OriginBlock);
  if (!P)
    return V;
  if (!V)
    return P;
  VPBasicBlock *O = T.OriginBlock;
  VPBuilder Builder(O, O->getTerminator() ? O->terminator() : O->end());
  std::string Name = O->getName().str();
  Name += ".br.";
  Name += V->getOrigName();
  VPValue *False = Plan.getVPConstant(Constant::getNullValue(V->getType()));
  // For mask 1100 and condition 1010 this yields 1000. Unlike an And, the select gives false on
  // inactive lanes even if the condition is poison there.
  VPInstruction *Select = Builder.createSelect(P, V, False, Name);
  Plan.getVPlanDA()->updateDivergence(*Select);
  // Only the first select of a block is kept. One for the opposite outcome is inserted after it,
  // before the terminator, so splitting at the first moves both.
  BlocksToSplit.try_emplace(O, Select);
  return Select;
}

// Negating a Not returns its operand. A new Not goes right behind the definition, so it is
// available wherever V is. A value that is no instruction gets it in the entry block; for a PHI it
// goes ahead of the block predicate if that is in the same block, else after the PHIs.
VPValue *VPlanPredicator::getOrCreateNot(VPValue *V) {
  if (VPValue *Cached = NotCache.lookup(V))
    return Cached;
  auto *I = dyn_cast<VPInstruction>(V);
  if (I && I->getOpcode() == VPInstruction::Not) {
    NotCache[V] = I->getOperand(0);
    return I->getOperand(0);
  }
  VPBuilder Builder;
  if (!I) {
    VPBasicBlock *Entry = Plan.getEntryBlock();
    Builder.setInsertPoint(Entry, Entry->firstNonPhi());
  } else if (isa<VPPHINode>(I)) {
    VPBasicBlock *BB = I->getParent();
    VPInstruction *Pred = BB->getBlockPredicate();
    if (Pred && Pred->getParent() == BB)
      Builder.setInsertPoint(Pred);
    else
      Builder.setInsertPoint(BB, BB->firstNonPhi());
  } else {
    Builder.setInsertPoint(I->getParent(), std::next(I->getIterator()));
  }
  // A Not of V made earlier at the same place (the loop-mask entry of an
  // inner-loop guard) serves every term of the block.
  for (VPUser *U : V->users())
    if (auto *Existing = dyn_cast<VPInstruction>(U);
        Existing && Existing->getOpcode() == VPInstruction::Not &&
        Existing->getParent() == Builder.getInsertBlock()) {
      NotCache[V] = Existing;
      return Existing;
    }
  std::string Name = V->getOrigName().str();
  if (!Name.empty())
    Name += ".not";
  VPInstruction *Not = Builder.createNot(V, Name);
  Plan.getVPlanDA()->updateDivergence(*Not);
  NotCache[V] = Not;
  return Not;
}

//===----------------------------------------------------------------------===//
// Linearisation
//===----------------------------------------------------------------------===//

bool VPlanPredicator::shouldPreserveOutgoingEdges(VPBasicBlock *B) {
  // Latch edges, and a plain jump into a loop header, are kept in all modes, since cutting them
  // would take the loop apart.
  if (VPBlockUtils::blockIsLoopLatch(B, VPLI))
    return true;
  if (VPBasicBlock *S = B->getSingleSuccessor()) {
    VPLoop *L = VPLI ? VPLI->getLoopFor(S) : nullptr;
    if (L && L->getHeader() == S)
      return true;
  }
  if (Plan.isFullLinearizationForced() || !PreserveUniformBranches)
    return false;
  VPValue *Cond = B->getCondBit();
  if (!Cond)
    return isUniformBlock(B);
  // A divergent condition can send lanes both ways and has to be flattened; a uniform one in a
  // uniform block sends the lanes one way together.
  if (Plan.getVPlanDA()->isDivergent(*Cond))
    return false;
  if (isUniformBlock(B))
    return true;
  if (!isa<VPExternalDef>(Cond))
    return false;

  // A loop-invariant branch in a masked block: kept only when the region it
  // opens is a tree of its successors up to its post-dominator.
  VPDominatorTree &DT = *Plan.getDT();
  VPBasicBlock *IPDom = immediatePostDominator(*Plan.getPDT(), B);
  SmallVector<VPBasicBlock *, 2> Succs = B->getSuccessors();
  SmallPtrSet<VPBasicBlock *, 8> Visited;
  SmallVector<VPBasicBlock *, 8> Stack;
  for (VPBasicBlock *S : reverse(Succs))
    Stack.push_back(S);
  while (!Stack.empty()) {
    VPBasicBlock *N = Stack.pop_back_val();
    if (N == B || !Visited.insert(N).second)
      continue;
    if (!DT.dominates(B, N))
      return false;
    if (N == IPDom)
      continue;
    // If both arms meet in J before the post-dominator, J is dominated by neither successor and
    // the branch is not kept. If J is the post-dominator itself, the check above has already let
    // it pass.
    if (none_of(Succs, [&](VPBasicBlock *S) { return DT.dominates(S, N); }))
      return false;
    SmallVector<VPBasicBlock *, 2> NSuccs = N->getSuccessors();
    for (VPBasicBlock *S : reverse(NSuccs))
      Stack.push_back(S);
  }
  return true;
}

void VPlanPredicator::linearizeRegion() {
  VPDominatorTree &DT = *Plan.getDT();
  // Dominator-tree preorder, children in RPO.
  SmallVector<VPBasicBlock *, 32> RPO(RPOT.rbegin(), RPOT.rend());
  SmallVector<VPBasicBlock *, 32> LinearOrder;
  LinearOrder.reserve(Plan.size());
  DenseMap<VPBasicBlock *, unsigned> Index;
  // A block's dominator-tree children all follow it in RPO, so taking them
  // sorted by RPO position is scanning the rest of the RPO for them.
  DenseMap<VPBasicBlock *, unsigned> RPOIndex;
  for (unsigned I = 0, E = RPO.size(); I != E; ++I)
    RPOIndex[RPO[I]] = I;
  auto ProcessBlockRec = [&](auto &Self, VPBasicBlock *B) -> void {
    Index[B] = LinearOrder.size();
    LinearOrder.push_back(B);
    SmallVector<VPBasicBlock *, 4> Children;
    if (VPDomTreeNode *Node = DT.getNode(B))
      for (VPDomTreeNode *Child : *Node)
        if (RPOIndex.count(Child->getBlock()))
          Children.push_back(Child->getBlock());
    llvm::sort(Children, [&](VPBasicBlock *X, VPBasicBlock *Y) {
      return RPOIndex.lookup(X) < RPOIndex.lookup(Y);
    });
    for (VPBasicBlock *Child : Children)
      Self(Self, Child);
  };
  ProcessBlockRec(ProcessBlockRec, RPO.front());
  auto IndexOf = [&](VPBasicBlock *B) {
    auto It = Index.find(B);
    return It == Index.end() ? ~0u : It->second;
  };

  DenseMap<VPBasicBlock *, SmallPtrSet<VPBasicBlock *, 4>> PreservedPreds;
  // Decided for all blocks before the first edge is cut, because the test reads the original edges
  // and dominators.
  for (VPBasicBlock *P : LinearOrder)
    if (shouldPreserveOutgoingEdges(P))
      for (VPBasicBlock *S : P->getSuccessors())
        PreservedPreds[S].insert(P);
  if (LinearOrder.size() == 1)
    return;

  DenseMap<VPBasicBlock *, SmallVector<VPBasicBlock *, 4>> PendingPreds;
  // Makes B the only successor of P. Each other successor lost this way remembers P, so that when
  // its own turn comes it can be hooked up behind the blocks placed since.
  auto Redirect = [&](VPBasicBlock *P, VPBasicBlock *B) {
    for (VPBasicBlock *S : P->getSuccessors())
      if (S != B)
        PendingPreds[S].push_back(P);
    P->setTerminator(B);
  };

  // Take A branching to B and C, both going to D, with nothing preserved. A is sent to B and C
  // waits for A; following A leads to B, which is sent to C; D then follows C. The result is the
  // line A, B, C, D.
  for (unsigned K = 1, N = LinearOrder.size(); K < N; ++K) {
    VPBasicBlock *B = LinearOrder[K];
    SmallVector<VPBasicBlock *, 4> Cut;
    const SmallPtrSet<VPBasicBlock *, 4> &Kept = PreservedPreds[B];
    // Collected first, since Redirect changes the predecessor lists.
    for (VPBasicBlock *P : B->predecessors())
      if (!Kept.contains(P))
        Cut.push_back(P);
    // Copied because Redirect may insert into PendingPreds and move its entries.
    SmallVector<VPBasicBlock *, 4> Pending = PendingPreds[B];
    if (!Cut.empty() || !Pending.empty()) {
      for (VPBasicBlock *P : Cut)
        Redirect(P, B);
      for (VPBasicBlock *X : Pending) {
        SmallPtrSet<VPBasicBlock *, 8> Visited;
        SmallVector<VPBasicBlock *, 8> Stack{X};
        while (!Stack.empty()) {
          VPBasicBlock *Node = Stack.pop_back_val();
          if (!Visited.insert(Node).second)
            continue;
          SmallVector<VPBasicBlock *, 2> Succs = Node->getSuccessors();
          // Goes on through blocks already placed until one has no placed successor; that block is
          // an end to which B has to be attached.
          if (any_of(Succs, [&](VPBasicBlock *S) { return IndexOf(S) < K; })) {
            for (VPBasicBlock *S : reverse(Succs))
              Stack.push_back(S);
            continue;
          }
          if (IndexOf(Node) >= K)
            continue;
          Redirect(Node, B);
        }
      }
      BlocksWithPhisToBlend[B] = leadingPhis(B);
      continue;
    }
    if (Kept.size() == 1) {
      VPBasicBlock *Pred = B->getSinglePredecessor();
      if (Pred && Pred->getSingleSuccessor() == B)
        BlocksWithPhisToBlend[B] = leadingPhis(B);
    }
  }
}

//===----------------------------------------------------------------------===//
// PHIs to blends
//===----------------------------------------------------------------------===//

namespace {
// Rewrites the PHIs of one block, whose incoming blocks may no longer be its predecessors once
// edges are cut. Old values are kept per incoming block, new PHIs go where paths still meet, and
// along a straight line a blend picks by block mask. IncomingValues and NewPhis are indexed like
// Phis.
class PhiToBlendUpdater {
public:
  PhiToBlendUpdater(VPlanVector &Plan, VPBasicBlock *B, ArrayRef<VPPHINode *> Phis)
      : Plan(Plan), DT(*Plan.getDT()), PDT(*Plan.getPDT()), LI(Plan.getVPLoopInfo()),
        DA(*Plan.getVPlanDA()), B(B), Phis(Phis.begin(), Phis.end()) {}

  void run();

private:
  using BlendArgs = SmallVector<std::pair<VPValue *, VPValue *>, 4>;

  void getBlendArgs(unsigned I, VPBasicBlock *P, BlendArgs &Args);
  VPValue *blendOverEdge(unsigned I, VPBasicBlock *P, VPBasicBlock *X, VPBuilder &Builder);
  void computeLiveInsForBlendsIDF(SmallSetVector<VPBasicBlock *, 16> &LiveIns);
  void processSingleIncomingValuePhis();
  void updateInsertPointForVPActiveLane(VPBuilder &Builder);
  VPValue *getMask() {
    if (VPValue *M = B->getPredicate())
      return M;
    return Plan.getVPConstant(ConstantInt::getTrue(Plan.getLLVMContext()));
  }
  /// Every use of `V` but `Extract` reads `Extract`.
  void redirectToExtract(VPValue *V, VPInstruction *Extract) {
    // Extract reads V itself and would otherwise become its own operand.
    V->replaceUsesWithIf(Extract, [&](VPUser *U) { return U != Extract; });
  }

  VPlanVector &Plan;
  VPDominatorTree &DT;
  VPPostDominatorTree &PDT;
  VPLoopInfo *LI;
  DivergenceAnalysisBase &DA;
  VPBasicBlock *B;
  SmallVector<VPPHINode *, 4> Phis;
  SmallSetVector<VPBasicBlock *, 4> IncomingBlocks;
  SmallVector<VPBasicBlock *, 8> PhiBlocks;
  SmallVector<DenseMap<VPBasicBlock *, VPValue *>, 4> IncomingValues;
  SmallVector<MapVector<VPBasicBlock *, VPPHINode *>, 4> NewPhis;
};

void PhiToBlendUpdater::processSingleIncomingValuePhis() {
  for (VPPHINode *Phi : Phis) {
    Phi->replaceAllUsesWith(Phi->getIncomingValue(0u));
    Phi->getParent()->eraseInstruction(Phi);
  }
}

void PhiToBlendUpdater::computeLiveInsForBlendsIDF(
    SmallSetVector<VPBasicBlock *, 16> &LiveIns) {
  SmallVector<VPBasicBlock *, 16> Worklist;
  auto PushSuccessors = [&](VPBasicBlock *From) {
    for (VPBasicBlock *S : From->successors())
      if (!VPBlockUtils::isBackEdge(From, S, LI))
        Worklist.push_back(S);
  };
  for (VPBasicBlock *In : IncomingBlocks)
    PushSuccessors(In);
  while (!Worklist.empty()) {
    VPBasicBlock *X = Worklist.pop_back_val();
    if (LiveIns.insert(X) && X != B)
      PushSuccessors(X);
  }
}

void PhiToBlendUpdater::getBlendArgs(unsigned I, VPBasicBlock *P, BlendArgs &Args) {
  // Climbs the dominator tree from P and gathers values nearest first, each with the mask of its
  // block. A new PHI already merges what lies above it, so it ends the climb as the unmasked base.
  // Undefined values are dropped, since any value may stand for them.
  while (P) {
    if (VPValue *V = IncomingValues[I].lookup(P); V && !isUndefOrPoison(V))
      Args.push_back({P->getPredicate(), V});
    if (VPPHINode *Phi = NewPhis[I].lookup(P)) {
      Args.push_back({nullptr, Phi});
      return;
    }
    if (!P->getBlockPredicate() && none_of(*P, [](const VPInstruction &Inst) {
          return Inst.getOpcode() == VPInstruction::Blend ||
                 Inst.getOpcode() == VPInstruction::ActiveLane;
        }))
      return;
    P = immediateDominator(DT, P);
  }
}

VPValue *PhiToBlendUpdater::blendOverEdge(unsigned I, VPBasicBlock *P, VPBasicBlock *X,
                                          VPBuilder &Builder) {
  BlendArgs Args;
  getBlendArgs(I, P, Args);
  VPPHINode *Phi = Phis[I];
  if (Args.empty())
    return Plan.getVPConstant(UndefValue::get(Phi->getType()));
  if (Args.size() == 1)
    return Args.front().second;
  // The edge is split only when some PHI needs a blend there. The caller's Builder then keeps the
  // new block, so later PHIs of the same edge put their blends into it as well.
  if (!Builder.getInsertBlock()) {
    VPBasicBlock *NewBB = VPBlockUtils::splitEdge(
        P, X, VPlanUtils::createUniqueName("blend.bb"), LI, &DT, &PDT);
    Builder.setInsertPoint(NewBB, NewBB->terminator());
  }
  std::string Name = Phi->getOrigName().str();
  Name += ".blend.";
  Name += P->getName();
  auto *Blend = Builder.create<VPBlendInst>(Name, Phi->getType());
  bool AnyUndefined = false;
  // Args runs from nearest to farthest; reversed, the base comes first and the value of the
  // nearest block last.
  for (auto &[Mask, Value] : reverse(Args)) {
    Blend->addIncoming(Value, Mask, &Plan);
    if (DA.getVectorShape(*Value).getShapeKind() == VPVectorShape::Undefined)
      AnyUndefined = true;
  }
  if (!AnyUndefined)
    DA.updateDivergence(*Blend);
  Blend->setDebugLocation(Phi->getDebugLocation());
  return Blend;
}

void PhiToBlendUpdater::updateInsertPointForVPActiveLane(VPBuilder &Builder) {
  auto *Mask = dyn_cast_or_null<VPInstruction>(B->getPredicate());
  if (Mask && Mask->getParent() == B)
    Builder.setInsertPoint(B, std::next(Mask->getIterator()));
  else
    Builder.setInsertPoint(B, maskPosition(B));
}

void PhiToBlendUpdater::run() {
  if (Phis.front()->getNumIncomingValues() == 1) {
    processSingleIncomingValuePhis();
    return;
  }
  for (VPBasicBlock *In : Phis.front()->blocks())
    IncomingBlocks.insert(In);
  SmallSetVector<VPBasicBlock *, 16> LiveIns;
  computeLiveInsForBlendsIDF(LiveIns);
  calculateLiveInIDF(DT, IncomingBlocks.getArrayRef(), LiveIns.getArrayRef(), PhiBlocks);

  IncomingValues.resize(Phis.size());
  NewPhis.resize(Phis.size());
  for (unsigned I = 0, E = Phis.size(); I != E; ++I) {
    VPPHINode *Phi = Phis[I];
    for (unsigned In = 0, NIn = Phi->getNumIncomingValues(); In != NIn; ++In)
      IncomingValues[I].try_emplace(Phi->getIncomingBlock(In), Phi->getIncomingValue(In));
    Phi->clear();
  }
  // These PHIs are all created before any is filled, because the climb for one edge may end at a
  // PHI of another block in the list.
  for (VPBasicBlock *X : PhiBlocks)
    for (unsigned I = 0, E = Phis.size(); I != E; ++I) {
      VPPHINode *Phi = Phis[I];
      if (X != B) {
        VPBuilder Builder(X, X->begin());
        std::string Name = Phi->getOrigName().str();
        Name += ".phi.";
        Name += X->getName();
        Phi = Builder.createPhiInstruction(Phis[I]->getType(), Name);
      }
      NewPhis[I][X] = Phi;
    }
  for (VPBasicBlock *X : PhiBlocks) {
    // Copied, since splitting an edge changes the predecessors of X.
    SmallVector<VPBasicBlock *, 4> Preds = X->getPredecessors();
    for (VPBasicBlock *P : Preds) {
      VPBuilder Builder;
      for (unsigned I = 0, E = Phis.size(); I != E; ++I) {
        VPValue *V = blendOverEdge(I, P, X, Builder);
        VPBasicBlock *From = Builder.getInsertBlock() ? Builder.getInsertBlock() : P;
        NewPhis[I][X]->addIncoming(V, From);
      }
    }
  }
  for (unsigned I = 0, E = Phis.size(); I != E; ++I)
    for (auto &Entry : NewPhis[I])
      if (DA.getVectorShape(*Entry.second).getShapeKind() == VPVectorShape::Undefined)
        DA.updateDivergence(*Entry.second);

  // No values merge at B any more, so its PHIs turn into plain values or blends at the head of B
  // and are erased.
  if (!is_contained(PhiBlocks, B)) {
    VPBasicBlock *P = B->getSinglePredecessor();
    if (!P)
      P = B->getPredecessor(0);
    VPBuilder Builder(B, B->begin());
    SmallVector<VPValue *, 4> Uniforms;
    for (unsigned I = 0, E = Phis.size(); I != E; ++I) {
      VPValue *V = blendOverEdge(I, P, B, Builder);
      // Read before the PHI is replaced. Users relied on a uniform value; if the replacement may
      // differ between lanes, they must read it from one active lane.
      bool WasDivergent = DA.isDivergent(*Phis[I]);
      Phis[I]->replaceAllUsesWith(V);
      if (!WasDivergent && (isa<VPBlendInst>(V) || DA.isDivergent(*V)))
        Uniforms.push_back(V);
    }
    for (VPPHINode *Phi : Phis)
      B->eraseInstruction(Phi);
    if (Uniforms.empty())
      return;
    updateInsertPointForVPActiveLane(Builder);
    VPValue *Mask = getMask();
    std::string LaneName = Mask->getOrigName().str();
    LaneName += ".active";
    auto *Lane = Builder.create<VPActiveLane>(LaneName, Mask);
    DA.markUniform(*Lane);
    for (VPValue *V : Uniforms) {
      std::string Name = V->getOrigName().str();
      Name += ".active";
      auto *Extract = Builder.create<VPActiveLaneExtract>(Name, V, Lane);
      DA.markUniform(*Extract);
      redirectToExtract(V, Extract);
    }
    return;
  }

  VPBuilder Builder;
  updateInsertPointForVPActiveLane(Builder);
  VPActiveLane *Lane = nullptr;
  for (VPPHINode *Phi : Phis) {
    // A uniform PHI that merges paths after linearisation can carry another path's value on
    // inactive lanes. Its users therefore read it from an active lane, with one lane instruction
    // serving the PHIs of the block, and the PHI itself becomes divergent.
    if (DA.isDivergent(*Phi))
      continue;
    if (!Lane) {
      Lane = Builder.create<VPActiveLane>("active.lane", getMask());
      DA.markUniform(*Lane);
    }
    std::string Name = Phi->getOrigName().str();
    Name += ".active";
    auto *Extract = Builder.create<VPActiveLaneExtract>(Name, Phi, Lane);
    DA.markUniform(*Extract);
    DA.markDivergent(*Phi);
    redirectToExtract(Phi, Extract);
  }
}
} // namespace

void VPlanPredicator::transformPhisToBlends() {
  // Blocks are handled top-down in the recomputed order. Empty lists are skipped because run()
  // reads the first PHI.
  for (VPBasicBlock *B : reverse(RPOT)) {
    auto It = BlocksWithPhisToBlend.find(B);
    if (It == BlocksWithPhisToBlend.end() || It->second.empty())
      continue;
    PhiToBlendUpdater(Plan, B, It->second).run();
  }
}

void VPlanPredicator::fixupUniformInnerLoops() {
  if (!VPLI)
    return;
  DivergenceAnalysisBase &DA = *Plan.getVPlanDA();
  for (VPLoop *L : VPLI->getLoopsInPreorder()) {
    // A mask on the header means that lanes may be inactive in this loop. The latch condition
    // alone does not reflect that, so it is combined with an all-zero test of the mask.
    VPBasicBlock *H = L->getHeader();
    VPValue *M = H->getPredicate();
    if (!M)
      continue;
    VPBasicBlock *Latch = L->getLoopLatch();
    VPValue *C = Latch ? Latch->getCondBit() : nullptr;
    if (!C)
      continue;
    // A latch already on an all-zero check (or its Not) stops with the
    // lanes; a Not of anything else, as the boolean-compare peephole makes
    // from `icmp eq i1 %x, false`, does not.
    auto IsAllZeroCheck = [](VPValue *V) {
      auto *I = dyn_cast<VPInstruction>(V);
      return I && I->getOpcode() == VPInstruction::AllZeroCheck;
    };
    auto *CI = dyn_cast<VPInstruction>(C);
    if (IsAllZeroCheck(C) ||
        (CI && CI->getOpcode() == VPInstruction::Not && IsAllZeroCheck(CI->getOperand(0))))
      continue;
    VPBuilder Builder(Latch, Latch->terminator());
    VPInstruction *Z = Builder.createAllZeroCheck(M);
    DA.updateDivergence(*Z);
    VPInstruction *NewC;
    // If the true edge leaves the loop, an empty mask must force true, hence Z or C. Otherwise
    // true continues, and (not Z) and C is false for an empty mask. Either way Z = 1 ends the
    // loop.
    if (Latch->getSuccessor(1) == H) {
      NewC = Builder.createNaryOp(Instruction::Or, C->getType(), {Z, C});
    } else {
      VPInstruction *N = Builder.createNot(Z);
      DA.updateDivergence(*N);
      NewC = Builder.createNaryOp(Instruction::And, C->getType(), {N, C});
    }
    DA.updateDivergence(*NewC);
    Latch->setCondBit(NewC);
  }
}
