//===- VPlanBlockTest.cpp - Plan blocks, CFG surgery and the builder ------===//

#include "VPlanFixtures.h"

#include "Vectorizer/VPlan/VPBlockUtils.h"

#include "llvm/IR/MDBuilder.h"

#include <functional>

using namespace llvm;
using namespace llvm::vpo;

namespace {

using VPlanBlocks = VPlanTest;
using VPlanBuilder = VPlanTest;

// Checks a plan's block graph and the builder that fills it: how branches define successors and
// predecessors, how the block utilities split and insert blocks, and where new instructions land.
// Tests wire blocks with setTerminator, make an edit, then look at the resulting edges, parents
// and order. A table of small CFGs crossed with generated edits compares analyses updated in place
// with freshly computed ones, on a new plan per pair because an edit changes the graph. Two later
// tests run a fixed sequence of edits on one plan and recheck it after each step, so the order of
// those entries matters.
std::vector<std::string> names(ArrayRef<VPBasicBlock *> Blocks) {
  std::vector<std::string> N;
  for (VPBasicBlock *BB : Blocks)
    N.push_back(BB->getName().str());
  return N;
}

// Edges are counted per branch operand, not per distinct block. A branch with T on both sides
// gives A two successors and lists A twice among T's predecessors, so neither "single" query has
// an answer even though just one other block is involved.
TEST_F(VPlanBlocks, TwoEdgesToOneBlockAreTwoSuccessorsAndTwoPredecessors) {
  auto P = makePlan();
  VPBasicBlock *A = block(*P, "A");
  VPBasicBlock *T = block(*P, "T");
  A->setTerminator(T, T, def("c", I1));
  T->setTerminator();
  EXPECT_EQ(A->getNumSuccessors(), 2u);
  EXPECT_EQ(A->getSingleSuccessor(), nullptr);
  EXPECT_EQ(T->getNumPredecessors(), 2u);
  EXPECT_EQ(T->getSinglePredecessor(), nullptr);
  EXPECT_EQ(T->getPredecessor(1), A);
  // An index past the last predecessor answers null instead of failing: the valid indices here are
  // 0 and 1.
  EXPECT_EQ(T->getPredecessor(2), nullptr);
  EXPECT_EQ(T->getNumSuccessors(), 0u);
}

// A block under construction may be empty or end in an ordinary instruction. Both cases have a
// null terminator, and the queries built on it must take that as no successors and no condition.
TEST_F(VPlanBlocks, TerminatorsAreBranchesOnly) {
  auto P = makePlan();
  VPBasicBlock *Empty = block(*P, "Empty");
  VPBasicBlock *NoBranch = block(*P, "NoBranch");
  VPBuilder(NoBranch).createNot(def("x", I32));
  EXPECT_EQ(Empty->getTerminator(), nullptr);
  EXPECT_EQ(NoBranch->getTerminator(), nullptr);
  EXPECT_EQ(NoBranch->getNumSuccessors(), 0u);
  EXPECT_EQ(NoBranch->getCondBit(), nullptr);
  EXPECT_TRUE(NoBranch->successors().empty());
}

// The predecessor list follows the order in which branches began to use the block, not the order
// of the blocks in the plan. The plan holds J, A, B, C, but the branches are made from C, A and B,
// and that is the order expected.
TEST_F(VPlanBlocks, PredecessorsFollowTheOrderOfUse) {
  auto P = makePlan();
  VPBasicBlock *J = block(*P, "J");
  VPBasicBlock *A = block(*P, "A");
  VPBasicBlock *B = block(*P, "B");
  VPBasicBlock *C = block(*P, "C");
  C->setTerminator(J);
  A->setTerminator(J);
  B->setTerminator(J);
  EXPECT_EQ(names(J->getPredecessors()), (std::vector<std::string>{"C", "A", "B"}));
  // Replacing A's branch drops its entry and appends the new one.
  A->setTerminator(J);
  EXPECT_EQ(names(J->getPredecessors()), (std::vector<std::string>{"C", "B", "A"}));
  // The old branch went to the plan's unlinked instructions.
  EXPECT_EQ(Unlinked.size(), 1u);
}

// Target is reached over three edges: the false sides of A and B and the plain branch of C. The
// insertion must redirect all of them, so New ends with three predecessors and Target with one,
// while the edges A to B and B to C stay as they were.
TEST_F(VPlanBlocks, InsertBlockBeforeTakesAllPredecessors) {
  auto P = makePlan();
  VPBasicBlock *A = block(*P, "A");
  VPBasicBlock *B = block(*P, "B");
  VPBasicBlock *C = block(*P, "C");
  VPBasicBlock *Target = block(*P, "T");
  VPValue *Cond = def("c", I1);
  A->setTerminator(B, Target, Cond);
  B->setTerminator(C, Target, Cond);
  C->setTerminator(Target);
  Target->setTerminator();
  // A recognisable frequency, so that the check on New below can only pass if the value was
  // carried over from Target.
  Target->setFrequency(42);
  // The block starts outside any plan. The utility links it into the plan's block list directly
  // ahead of Target, which the last check of this test confirms through the list iterator.
  auto *New = new VPBasicBlock("New", &Ctx);
  VPBlockUtils::insertBlockBefore(New, Target);
  for (VPBasicBlock *Pred : {A, B, C})
    EXPECT_TRUE(is_contained(Pred->successors(), New)) << Pred->getName().str();
  EXPECT_EQ(Target->getSinglePredecessor(), New);
  EXPECT_EQ(New->getSingleSuccessor(), Target);
  EXPECT_EQ(New->getNumPredecessors(), 3u);
  EXPECT_EQ(New->getFrequency(), 42u);
  EXPECT_EQ(&*std::prev(Target->getIterator()), New);
}

// One block is split three times in a row, each time working on what the previous split left. The
// chain ends as BB, Tail, AtPred, End, Succ, with the phi and the blend still in BB.
TEST_F(VPlanBlocks, SplitsKeepPhisAndBlendsAtTheHead) {
  auto P = makePlan();
  VPBasicBlock *Pre = block(*P, "Pre");
  VPBasicBlock *BB = block(*P, "BB");
  VPBasicBlock *Succ = block(*P, "Succ");
  VPValue *X = def("x", I32);
  Pre->setTerminator(BB);
  BB->setTerminator(Succ);
  Succ->setTerminator();
  // Inserting before the terminator keeps the branch last, so BB becomes phi, blend, not, branch
  // in the order of the calls below.
  VPBuilder B(BB, BB->terminator());
  VPPHINode *Phi = B.createPhiInstruction(I32);
  Phi->addIncoming(X, Pre);
  auto *Blend = B.create<VPBlendInst>("", I32);
  Blend->addIncoming(X, def("c", I1));
  VPInstruction *Body = B.createNot(Phi);
  VPBuilder SuccB(Succ, Succ->begin());
  VPPHINode *SuccPhi = SuccB.createPhiInstruction(I32);
  // This phi names BB as its incoming block. After a split the edge into Succ leaves from the new
  // block, so the entry must be renamed with it, or the phi would name a block that is no longer a
  // predecessor.
  SuccPhi->addIncoming(Body, BB);

  // At the phi: the phi and the blend stay, the rest moves on.
  VPBasicBlock *Tail = VPBlockUtils::splitBlock(BB, BB->begin());
  EXPECT_EQ(Phi->getParent(), BB);
  EXPECT_EQ(Blend->getParent(), BB);
  EXPECT_EQ(Body->getParent(), Tail);
  EXPECT_EQ(BB->getSingleSuccessor(), Tail);
  EXPECT_EQ(Tail->getSingleSuccessor(), Succ);
  EXPECT_EQ(SuccPhi->getIncomingBlock(0), Tail);
  // Only the prefix is compared, which leaves the rest of the generated name open.
  EXPECT_EQ(Tail->getName().substr(0, 2), "BB");

  // At the terminator: nothing moves, the new block holds only its branch.
  VPBasicBlock *End = VPBlockUtils::splitBlockEnd(Tail);
  EXPECT_EQ(Body->getParent(), Tail);
  EXPECT_EQ(End->size(), 1u);
  EXPECT_EQ(End->getSingleSuccessor(), Succ);
  EXPECT_EQ(SuccPhi->getIncomingBlock(0), End);

  // Without a Pred instruction, the split at the predicate is one at the
  // end.
  VPBasicBlock *AtPred = VPBlockUtils::splitBlockAtPredicate(Tail);
  EXPECT_EQ(Body->getParent(), Tail);
  // The single instruction is the branch to End: the earlier split had already left Tail with just
  // its body and a branch.
  EXPECT_EQ(AtPred->size(), 1u);
  EXPECT_EQ(Tail->getSingleSuccessor(), AtPred);
}

// With a Pred instruction present, the block is cut right before it. BB holds Before, Pred, After
// and a branch; afterwards BB keeps Before and a new branch, and New gets the other three. The
// block's record of its predicate must travel too, or BB would refer to an instruction that lives
// in another block.
TEST_F(VPlanBlocks, SplitAtThePredicateMovesItsRecord) {
  auto P = makePlan();
  VPBasicBlock *BB = block(*P, "BB");
  VPBasicBlock *Exit = block(*P, "Exit");
  BB->setTerminator(Exit);
  Exit->setTerminator();
  VPBuilder B(BB, BB->terminator());
  VPValue *Cond = def("c", I1);
  VPInstruction *Before = B.createNot(def("x", I32));
  VPInstruction *Pred = B.createPred(Cond);
  VPInstruction *After = B.createNot(Before);
  BB->setBlockPredicate(Pred);
  // getPredicate answers the condition that the Pred instruction wraps, while getBlockPredicate
  // answers the instruction itself.
  EXPECT_EQ(BB->getPredicate(), Cond);
  // The range starts after the Pred instruction, so it leaves out Before as well, although Before
  // is not a predicate.
  EXPECT_EQ(&*BB->getNonPredicateInstructions().begin(), After);

  VPBasicBlock *New = VPBlockUtils::splitBlockAtPredicate(BB);
  EXPECT_EQ(Before->getParent(), BB);
  EXPECT_EQ(Pred->getParent(), New);
  EXPECT_EQ(After->getParent(), New);
  EXPECT_EQ(BB->getBlockPredicate(), nullptr);
  EXPECT_EQ(New->getBlockPredicate(), Pred);
}

// The latch is a self loop here. Once its end is split off, New carries the back edge and has
// become the latch, so the trip count has to be found there and no longer on the old block.
TEST_F(VPlanBlocks, SplittingTheLatchMovesItsTripCountAndBranch) {
  auto P = makePlan();
  VPBasicBlock *Latch = block(*P, "Latch");
  VPBasicBlock *Exit = block(*P, "Exit");
  Latch->setTerminator(Latch, Exit, def("c", I1));
  Exit->setTerminator();
  VPBranchInst *Br = Latch->getTerminator();
  MDNode *Weights = MDBuilder(Ctx).createBranchWeights(9, 1);
  Br->setBranchWeights(Weights);
  Br->setDebugLocation(location());
  Latch->setTripCountInfo(std::make_unique<TripCountInfo>(TripCountInfo::getExact(8)));

  VPBasicBlock *New = VPBlockUtils::splitBlockEnd(Latch);
  EXPECT_EQ(Latch->getTripCountInfo(), nullptr);
  ASSERT_NE(New->getTripCountInfo(), nullptr);
  EXPECT_EQ(New->getTripCountInfo()->TripCount, 8u);
  // The branch object itself moves instead of being rebuilt, which is why its weights survive
  // without being copied.
  EXPECT_EQ(New->getTerminator(), Br);
  EXPECT_EQ(Br->getBranchWeights(), Weights);
  // The old block needs a new branch to New, and that one takes over the debug location of the
  // branch that moved away.
  EXPECT_EQ(Latch->getTerminator()->getDebugLocation(), location());
  // The back edge now comes from New, so the loop consists of two blocks and the old block has
  // lost itself as a predecessor.
  EXPECT_EQ(names(Latch->getPredecessors()), (std::vector<std::string>{New->getName().str()}));
}

// Erasing inside a plan unlinks the instruction, drops its operands and parks it in the Unlinked
// set, so pointers to it can still be read. The operands must go at that moment, or X would still
// count a dead instruction among its users.
TEST_F(VPlanBlocks, ErasedInstructionsStayAliveInAPlanOnly) {
  auto P = makePlan();
  VPBasicBlock *BB = block(*P, "BB");
  VPValue *X = def("x", I32);
  VPInstruction *I = VPBuilder(BB).createNot(X);
  BB->eraseInstruction(I);
  EXPECT_TRUE(Unlinked.contains(I));
  EXPECT_EQ(I->getParent(), nullptr);
  EXPECT_EQ(I->getNumOperands(), 0u);
  EXPECT_FALSE(X->hasUsers());
  EXPECT_TRUE(BB->empty());

  // A block outside any plan frees the instruction at once (ASan checks).
  VPBasicBlock Loose("Loose", &Ctx);
  VPInstruction *Gone = VPBuilder(&Loose).createNot(X);
  Loose.eraseInstruction(Gone);
  // The count is still the one from the first erasure: the instruction of the loose block never
  // entered the set.
  EXPECT_EQ(Unlinked.size(), 1u);
  EXPECT_FALSE(X->hasUsers());
}

// Both sides of the branch lead to T, and one call must redirect both, leaving T without users.
// The LLVM branch behind the plan branch no longer describes the edges after that, so its validity
// mark has to go.
TEST_F(VPlanBlocks, ReplaceSuccessorInvalidatesTheBranch) {
  auto P = makePlan();
  VPBasicBlock *A = block(*P, "A");
  VPBasicBlock *T = block(*P, "T");
  VPBasicBlock *U = block(*P, "U");
  A->setTerminator(T, T, def("c", I1));
  // The branch is given an underlying value first, because an instruction without one could answer
  // false to the validity query for that reason alone. The argument merely has to be some LLVM
  // value.
  Argument Underlying(Type::getVoidTy(Ctx));
  A->getTerminator()->setUnderlyingValue(&Underlying);
  A->replaceSuccessor(T, U);
  EXPECT_EQ(A->getSuccessor(0), U);
  EXPECT_EQ(A->getSuccessor(1), U);
  EXPECT_FALSE(T->hasUsers());
  EXPECT_FALSE(A->getTerminator()->isUnderlyingIRValid());
}

// --- Analyses kept up to date by the block utilities ----------------------

/// Loop info as text: per loop (in preorder) its depth, header and sorted
/// blocks; per block its innermost loop's header.
std::string describe(const VPlan &P, const VPLoopInfo &LI) {
  std::string S;
  raw_string_ostream OS(S);
  for (const VPLoop *L : LI.getLoopsInPreorder()) {
    std::vector<std::string> Blocks;
    for (const VPBasicBlock *BB : L->blocks())
      Blocks.push_back(BB->getName().str());
    // A loop updated in place may list its blocks in another order than one found by a fresh
    // analysis. Sorting keeps that difference out of the text, so two descriptions differ only
    // over membership, depth, header or loop order.
    llvm::sort(Blocks);
    OS << L->getLoopDepth() << ' ' << L->getHeader()->getName() << ':';
    for (const std::string &B : Blocks)
      OS << ' ' << B;
    OS << '\n';
  }
  // The second part follows the plan's own block order and writes "-" for a block outside every
  // loop. For the "self loop" layout it reads "E in -", "H in H", "X in -".
  for (const VPBasicBlock &BB : P) {
    const VPLoop *L = LI.getLoopFor(&BB);
    OS << BB.getName() << " in " << (L ? L->getHeader()->getName() : "-") << '\n';
  }
  return S;
}

// Tests below pick layouts by position (0, 2 and 5), so a new one belongs at the end. Block names
// must be unique within a layout, since buildCFG and the edits look blocks up by name, and the
// first of two successors becomes the true side of the branch.
const CFGLayout CFGs[] = {
    {"diamond",
     {{"E", {"A", "B"}}, {"A", {"J"}}, {"B", {"J"}}, {"J", {"X"}}, {"X", {}}}},
    {"split latch",
     {{"Pre", {"H"}}, {"H", {"B1"}}, {"B1", {"L"}}, {"L", {"H", "Exit"}},
      {"Exit", {}}}},
    {"nested loops",
     {{"Pre", {"H1"}}, {"H1", {"Pre2"}}, {"Pre2", {"H2"}}, {"H2", {"H2", "L1"}},
      {"L1", {"H1", "Exit"}}, {"Exit", {}}}},
    {"critical edges",
     {{"E", {"A"}}, {"A", {"B", "C"}}, {"B", {"C"}}, {"C", {"A", "X"}}, {"X", {}}}},
    {"self loop", {{"E", {"H"}}, {"H", {"H", "X"}}, {"X", {}}}},
    // A loop with no way out: the post-dominator tree hangs it from its
    // virtual root, so its blocks are in the tree without reaching the exit.
    {"endless loop",
     {{"E", {"A", "H"}}, {"A", {"X"}}, {"H", {"B"}}, {"B", {"H"}}, {"X", {}}}},
};

/// One edit of a CFG at one place, with all three analyses passed.
struct Edit {
  // Names the edit and its place in the trace of a failing check.
  std::string What;
  // Takes the plan instead of block pointers, because the edits are generated before the plan they
  // run on has been built; the blocks are then looked up by name.
  std::function<void(VPlanVector &, VPLoopInfo *, VPDominatorTree *,
                     VPPostDominatorTree *)>
      Apply;
};

// Generates four edits per block and one more per edge. The diamond has five blocks and five
// edges, which makes 5 * 4 + 5 = 25 edits. Nothing is changed here: the closures do their work
// when the test calls Apply.
std::vector<Edit> editsOf(const CFGLayout &Layout, LLVMContext &Ctx) {
  std::vector<Edit> Edits;
  // The lambda captures nothing, so the closures below can hold copies of it. The null result is
  // cast because both returns must have the same type for the return type to be deduced.
  auto Find = [](VPlanVector &P, const std::string &Name) {
    for (VPBasicBlock &BB : P)
      if (BB.getName() == Name)
        return &BB;
    return static_cast<VPBasicBlock *>(nullptr);
  };
  for (const auto &[NameC, Succs] : Layout.Blocks) {
    // A named copy for the lambdas, since a structured binding cannot be captured before C++20.
    std::string Name = NameC;
    Edits.push_back({"splitBlockBegin " + Name, [=](VPlanVector &P, VPLoopInfo *LI,
                                                    VPDominatorTree *DT,
                                                    VPPostDominatorTree *PDT) {
                       VPBlockUtils::splitBlockBegin(Find(P, Name), LI, DT, PDT);
                     }});
    Edits.push_back({"splitBlockEnd " + Name, [=](VPlanVector &P, VPLoopInfo *LI,
                                                  VPDominatorTree *DT,
                                                  VPPostDominatorTree *PDT) {
                       VPBlockUtils::splitBlockEnd(Find(P, Name), LI, DT, PDT);
                     }});
    // The new block is allocated when the edit runs, not when the list is made, so an edit that is
    // never applied allocates nothing. The context is captured by reference because it cannot be
    // copied. For the first block of a layout there are no predecessors to redirect.
    Edits.push_back({"insertBlockBefore " + Name,
                     [=, &Ctx](VPlanVector &P, VPLoopInfo *LI, VPDominatorTree *DT,
                               VPPostDominatorTree *PDT) {
                       VPBlockUtils::insertBlockBefore(new VPBasicBlock("New", &Ctx),
                                                       Find(P, Name), LI, DT, PDT);
                     }});
    // Across the layouts this meets blocks with no, one and two successors, so New is also placed
    // behind an exit and behind a fork.
    Edits.push_back({"insertBlockAfter " + Name,
                     [=, &Ctx](VPlanVector &P, VPLoopInfo *LI, VPDominatorTree *DT,
                               VPPostDominatorTree *PDT) {
                       VPBlockUtils::insertBlockAfter(new VPBasicBlock("New", &Ctx),
                                                      Find(P, Name), LI, DT, PDT);
                     }});
    // The edges include back edges, critical ones such as A to C in "critical edges", and H to H
    // in "self loop", where both ends passed to splitEdge are the same block.
    for (const char *SuccC : Succs) {
      std::string Succ = SuccC;
      Edits.push_back({"splitEdge " + Name + "->" + Succ,
                       [=](VPlanVector &P, VPLoopInfo *LI, VPDominatorTree *DT,
                           VPPostDominatorTree *PDT) {
                         VPBlockUtils::splitEdge(Find(P, Name), Find(P, Succ), "New",
                                                 LI, DT, PDT);
                       }});
    }
  }
  return Edits;
}

// The analyses are computed before the edit, so the edit has to keep them current by itself. The
// same analyses are then computed from scratch on the edited graph and serve as the expected
// result.
TEST_F(VPlanBlocks, EditsKeepTreesAndLoopsEqualToFreshOnes) {
  VPValue *Cond = def("c", I1);
  for (const CFGLayout &Layout : CFGs) {
    for (const Edit &E : editsOf(Layout, Ctx)) {
      SCOPED_TRACE(std::string(Layout.Name) + ": " + E.What);
      auto P = makePlan();
      buildCFG(*P, Layout, Cond);
      P->computeDT();
      P->computePDT();
      // A reference to the plan's own loop info; the edit updates this object, and it is described
      // further down.
      VPLoopInfo &LI = P->computeVPLoopInfo();
      E.Apply(*P, &LI, P->getDT(), P->getPDT());

      VPDominatorTree FreshDT;
      FreshDT.recalculate(*P);
      VPPostDominatorTree FreshPDT;
      FreshPDT.recalculate(*P);
      VPLoopInfo FreshLI;
      FreshLI.analyze(FreshDT);
      // compare answers true when two trees differ, so equality is the false case.
      EXPECT_FALSE(P->getDT()->compare(FreshDT));
      EXPECT_FALSE(P->getPDT()->compare(FreshPDT));
      EXPECT_TRUE(P->getDT()->verify());
      EXPECT_TRUE(P->getPDT()->verify());
      // Loop objects of two analyses are never the same pointers, so the comparison goes through
      // their text.
      EXPECT_EQ(describe(*P, LI), describe(*P, FreshLI));
      LI.verify(*P->getDT());
    }
  }
}

// Post-dominator reachability is membership of the tree: blocks that reach
// an exit and those of an endless loop are in it, a block not yet added is
// not. A split edge is taken in under its successor.
TEST_F(VPlanBlocks, PostDominatorReachabilityIsMembershipOfTheTree) {
  auto P = makePlan();
  // This is the "endless loop" layout: E forks to A, which goes on to the exit X, and to H, which
  // circles with B for ever.
  auto Blocks = buildCFG(*P, CFGs[5], def("c", I1));
  P->computePDT();
  VPPostDominatorTree &PDT = *P->getPDT();
  for (const char *Name : {"E", "A", "H", "B", "X"})
    EXPECT_TRUE(PDT.isReachableFromEntry(Blocks.at(Name))) << Name;
  // A block of the plan made after the tree was computed.
  EXPECT_FALSE(PDT.isReachableFromEntry(block(*P, "Loose")));

  VPBasicBlock *E = Blocks.at("E"), *A = Blocks.at("A"), *X = Blocks.at("X");
  // Null is passed for loop info and dominator tree, so the post-dominator tree must be updated
  // without the help of the other two.
  VPBasicBlock *Edge = VPBlockUtils::splitEdge(E, A, "Edge", nullptr, nullptr, &PDT);
  EXPECT_TRUE(PDT.isReachableFromEntry(Edge));
  // The new block has A as its one successor, which makes A its immediate post-dominator. X
  // follows A and so post-dominates it as well, but E can also leave through H, so Edge does not
  // post-dominate E.
  EXPECT_EQ(PDT.getNode(Edge)->getIDom()->getBlock(), A);
  EXPECT_TRUE(PDT.dominates(X, Edge));
  EXPECT_FALSE(PDT.dominates(Edge, E));
}

// The analysis arguments may be left out altogether. New must take A's place as the first
// successor of E, not be added as another one.
TEST_F(VPlanBlocks, EditsWithoutAnalysesOnlyEditTheCFG) {
  auto P = makePlan();
  auto Blocks = buildCFG(*P, CFGs[0], def("c", I1));
  VPBasicBlock *E = Blocks.at("E");
  VPBasicBlock *A = Blocks.at("A");
  VPBasicBlock *New = VPBlockUtils::splitEdge(E, A, "Edge");
  EXPECT_EQ(E->getSuccessor(0), New);
  EXPECT_EQ(New->getSingleSuccessor(), A);
  EXPECT_EQ(New->getName(), "Edge");
  // The diamond has no loop, so the latch query must also cope with a block that belongs to none.
  EXPECT_TRUE(VPBlockUtils::blockIsLoopLatch(A, &P->computeVPLoopInfo()) == false);
}

// Uses the "nested loops" layout. H2 is header and latch of the inner loop at once, and L1 closes
// the outer one. H2 to L1 merely leaves the inner loop, and Pre2 lies in the outer loop without
// branching to its header.
TEST_F(VPlanBlocks, LatchesAndBackEdges) {
  auto P = makePlan();
  auto Blocks = buildCFG(*P, CFGs[2], def("c", I1));
  VPLoopInfo &LI = P->computeVPLoopInfo();
  EXPECT_TRUE(VPBlockUtils::isBackEdge(Blocks.at("H2"), Blocks.at("H2"), &LI));
  EXPECT_TRUE(VPBlockUtils::isBackEdge(Blocks.at("L1"), Blocks.at("H1"), &LI));
  EXPECT_FALSE(VPBlockUtils::isBackEdge(Blocks.at("H2"), Blocks.at("L1"), &LI));
  EXPECT_TRUE(VPBlockUtils::blockIsLoopLatch(Blocks.at("L1"), &LI));
  EXPECT_FALSE(VPBlockUtils::blockIsLoopLatch(Blocks.at("Pre2"), &LI));
}

// The call is given the two arms and then the fork. In the diamond E is the immediate dominator of
// both arms, and J, where they meet, is their immediate post-dominator.
TEST_F(VPlanBlocks, UpdateDomTreesHangsBothArmsUnderTheFork) {
  auto P = makePlan();
  auto Blocks = buildCFG(*P, CFGs[0], def("c", I1));
  P->computeDT();
  P->computePDT();
  // E's arms already hang under it; the update must leave the trees as a
  // fresh computation gives them.
  VPBlockUtils::updateDomTrees(Blocks.at("A"), Blocks.at("B"), Blocks.at("E"));
  VPDominatorTree FreshDT;
  FreshDT.recalculate(*P);
  VPPostDominatorTree FreshPDT;
  FreshPDT.recalculate(*P);
  EXPECT_FALSE(P->getDT()->compare(FreshDT));
  EXPECT_FALSE(P->getPDT()->compare(FreshPDT));
}

// --- The builder ----------------------------------------------------------

TEST_F(VPlanBuilder, OperationsMakeTheirOpcodeTypeAndName) {
  auto P = makePlan();
  VPBuilder B(block(*P, "BB"));
  VPValue *X = def("x", I32);
  VPValue *Y = def("y", I32);
  VPValue *C = def("c", I1);
  VPValue *Addr = def("p", Ptr);
  // Initializers in braces run from left to right, so the instructions enter the block in table
  // order. Given names come back with the prefix "vp." and missing ones stay empty. Rows 9, 10 and
  // 11 are looked up by index below, so new rows belong after them.
  struct Row {
    VPInstruction *I;
    unsigned Opcode;
    Type *Ty;
    const char *Name;
  } Rows[] = {
      {B.createAdd(X, Y, "a"), Instruction::Add, I32, "vp.a"},
      {B.createSub(X, Y, "s"), Instruction::Sub, I32, "vp.s"},
      {B.createSelect(C, X, Y, "sel"), Instruction::Select, I32, "vp.sel"},
      {B.createNot(C, "n"), VPInstruction::Not, I1, "vp.n"},
      {B.createAllZeroCheck(C, "z"), VPInstruction::AllZeroCheck, I1, "vp.z"},
      {B.createPred(C), VPInstruction::Pred, I1, ""},
      {B.createCmpInst(CmpInst::ICMP_EQ, X, Y, "eq"), Instruction::ICmp, I1, "vp.eq"},
      {B.createCmpInst(CmpInst::FCMP_OEQ, X, Y), Instruction::FCmp, I1, ""},
      {B.createPhiInstruction(F32, "phi"), Instruction::PHI, F32, "vp.phi"},
      {B.createLoad(I64, Addr, nullptr, "ld"), Instruction::Load, I64, "vp.ld"},
      {B.createStore(X, Addr), Instruction::Store, Type::getVoidTy(Ctx), ""},
      {B.createGEP(I32, I32, Addr, {X}), Instruction::GetElementPtr, Ptr, ""},
      {cast<VPInstruction>(B.createIntCast(X, I64)), Instruction::SExt, I64, ""},
      {cast<VPInstruction>(B.createIntCast(X, I1)), Instruction::Trunc, I1, ""},
      {cast<VPInstruction>(B.createZExtOrTrunc(X, I64)), Instruction::ZExt, I64, ""},
      {cast<VPInstruction>(B.createFPCast(def("f", F32), Type::getDoubleTy(Ctx))),
       Instruction::FPExt, Type::getDoubleTy(Ctx), ""},
      {cast<VPInstruction>(B.createFPCast(def("d", Type::getDoubleTy(Ctx)), F32)),
       Instruction::FPTrunc, F32, ""},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(VPInstruction::getOpcodeName(R.Opcode));
    EXPECT_EQ(R.I->getOpcode(), R.Opcode);
    EXPECT_EQ(R.I->getType(), R.Ty);
    EXPECT_EQ(R.I->getName(), R.Name);
    EXPECT_EQ(R.I->getParent(), B.getInsertBlock());
  }
  // A cast to the type the value already has makes no instruction and returns the operand. This is
  // why the cast helpers return a plain value and the rows above have to cast the result.
  EXPECT_EQ(B.createIntCast(X, I32), X);
  EXPECT_EQ(B.createZExtOrTrunc(X, I32), X);
  auto *Load = cast<VPLoadStoreInst>(Rows[9].I);
  // Without an LLVM load to copy from, the defaults apply: log2 alignment 0, which is one byte,
  // neither volatile nor atomic, and reverse access allowed.
  EXPECT_EQ(Load->getAlignmentLog2(), 0u);
  EXPECT_TRUE(Load->isSimple());
  EXPECT_TRUE(Load->isReverseAccessAllowed());
  EXPECT_EQ(cast<VPLoadStoreInst>(Rows[10].I)->getPointerOperand(), Addr);
  EXPECT_EQ(cast<VPLoadStoreInst>(Rows[10].I)->getValueOperand(), X);
  EXPECT_FALSE(cast<VPGEPInstruction>(Rows[11].I)->isInBounds());
}

TEST_F(VPlanBuilder, NamesAndUnderlyingValues) {
  // Declared ahead of the plan so that it is destroyed after the instructions that point to it.
  Argument Under(I32, "orig");
  auto P = makePlan();
  VPBuilder B(block(*P, "BB"));
  VPValue *X = def("x", I32);
  VPInstruction *Named = B.createNaryOp(Instruction::Mul, I32, {X, X}, &Under, "given");
  VPInstruction *Unnamed = B.createNaryOp(Instruction::Mul, I32, {X, X}, &Under);
  // An explicit name wins over that of the LLVM value, which is used when none is given. Both get
  // the prefix.
  EXPECT_EQ(Named->getName(), "vp.given");
  EXPECT_EQ(Unnamed->getName(), "vp.orig");
  EXPECT_EQ(Unnamed->getUnderlyingValue(), &Under);
}

TEST_F(VPlanBuilder, WithoutABlockInstructionsStayUnlinkedWithTheLocation) {
  VPBuilder B;
  B.setCurrentDebugLocation(location());
  VPValue *X = def("x", I32);
  // With no block to take the instruction, the caller owns it. The location set on the builder is
  // applied all the same.
  std::unique_ptr<VPInstruction> I(B.createNot(X));
  EXPECT_EQ(I->getParent(), nullptr);
  EXPECT_EQ(I->getDebugLocation(), location());
  // Takes the instruction out of X's users before it is freed; X belongs to the fixture and lives
  // on.
  I->dropAllReferences();
}

TEST_F(VPlanBuilder, InsertionPointsAndTheirGuard) {
  auto P = makePlan();
  VPBasicBlock *BB = block(*P, "BB");
  VPBasicBlock *Other = block(*P, "Other");
  VPValue *X = def("x", I32);
  VPBuilder B(BB);
  VPInstruction *Second = B.createNot(X, "second");
  // Giving an instruction means inserting before it, while giving a block means appending at its
  // end.
  B.setInsertPoint(Second);
  VPInstruction *First = B.createNot(X, "first");
  EXPECT_EQ(&BB->front(), First);
  B.setInsertPoint(BB);
  {
    // The guard has to restore block, position and debug location together. No location was set
    // before it, so an empty one is expected afterwards.
    VPBuilder::InsertPointGuard Guard(B);
    B.setInsertPoint(Other);
    B.setCurrentDebugLocation(location());
  }
  EXPECT_EQ(B.getInsertBlock(), BB);
  EXPECT_FALSE(B.getCurrentDebugLocation());
  EXPECT_EQ(&*std::prev(B.createNot(X, "third")->getIterator()), Second);

  VPBuilder Empty;
  {
    // The state to restore here is having no block at all, so the next instruction must come out
    // unlinked again.
    VPBuilder::InsertPointGuard Guard(Empty);
    Empty.setInsertPoint(Other);
  }
  EXPECT_EQ(Empty.getInsertBlock(), nullptr);
  std::unique_ptr<VPInstruction> Loose(Empty.createNot(X));
  EXPECT_EQ(Loose->getParent(), nullptr);
  Loose->dropAllReferences();
}

TEST_F(VPlanBuilder, MovingInstructions) {
  auto P = makePlan();
  VPBasicBlock *BB = block(*P, "BB");
  VPBasicBlock *Other = block(*P, "Other");
  VPValue *X = def("x", I32);
  VPBuilder B(BB);
  VPInstruction *A = B.createNot(X, "a");
  VPInstruction *C = B.createNot(X, "c");
  VPInstruction *D = VPBuilder(Other).createNot(X, "d");
  // A already stands right before C, so this move has to leave the list unchanged. The next one
  // swaps the two, and the third crosses into another block, where the parent must change too.
  A->moveBefore(*C);
  EXPECT_EQ(&BB->front(), A);
  C->moveBefore(*A);
  EXPECT_EQ(&BB->front(), C);
  A->moveBefore(*D);
  EXPECT_EQ(A->getParent(), Other);
  EXPECT_EQ(&Other->front(), A);
  VPBlockUtils::moveOneInstruction(D, *Other, *BB, BB->begin());
  EXPECT_EQ(D->getParent(), BB);
  EXPECT_EQ(&BB->front(), D);
}

/// Every block's count of instructions, and the plan's of blocks, against
/// a walk of the lists: the counts are kept by the lists' hooks, and a hook
/// an edit bypasses leaves a count that walks disagree with.
void expectCountsMatchTheLists(VPlan &P, const char *After) {
  SCOPED_TRACE(After);
  EXPECT_EQ(P.size(), static_cast<size_t>(std::distance(P.begin(), P.end())));
  for (VPBasicBlock &BB : P)
    EXPECT_EQ(BB.size(), static_cast<size_t>(std::distance(BB.begin(), BB.end())))
        << BB.getName().str();
}

TEST_F(VPlanBlocks, CountsFollowEveryListEdit) {
  auto P = makePlan();
  VPBasicBlock *A = block(*P, "A");
  VPBasicBlock *B = block(*P, "B");
  VPValue *X = def("x", I32);
  A->setTerminator(B);
  B->setTerminator();
  VPBuilder BA(A, A->terminator());
  VPInstruction *N0 = BA.createNot(X, "n0");
  VPInstruction *N1 = BA.createNot(N0, "n1");
  VPInstruction *N2 = BA.createNot(N1, "n2");
  VPInstruction *N3 = BA.createNot(N2, "n3");
  VPInstruction *Loose = VPBuilder().createNot(X, "loose");
  auto *C = new VPBasicBlock("C", &Ctx);
  expectCountsMatchTheLists(*P, "building");
  // Four Not instructions and the branch.
  EXPECT_EQ(A->size(), 5u);

  // The edits run in this order on the same plan and rely on what earlier ones left. After the
  // first three, A has gone from 5 instructions to 3 and B from 1 to 3. Loose is linked, removed,
  // put into A and finally erased. Taking C out of the list hands it back to the caller, hence the
  // delete.
  const std::pair<const char *, std::function<void()>> Edits[] = {
      {"a move to another block", [&] { N3->moveBefore(*B->getTerminator()); }},
      {"a move inside the block", [&] { N0->moveBefore(*N2); }},
      {"moveOneInstruction", [&] { VPBlockUtils::moveOneInstruction(N1, *A, *B, B->begin()); }},
      {"an unlinked instruction linked", [&] { B->addInstruction(Loose); }},
      {"removal", [&] { B->removeInstruction(Loose); }},
      {"re-insertion", [&] { A->insert(A->begin(), Loose); }},
      {"a split that moves the tail", [&] { VPBlockUtils::splitBlock(A, std::next(A->begin())); }},
      {"a split at the end", [&] { VPBlockUtils::splitBlockEnd(B); }},
      {"a new terminator", [&] { B->setTerminator(); }},
      {"erasure", [&] { Loose->getParent()->eraseInstruction(Loose); }},
      {"a block placed after another", [&] { C->insertAfter(A); }},
      {"a block taken out of the plan", [&] { delete P->getBlockList().remove(C); }},
  };
  for (const auto &[Name, Edit] : Edits) {
    Edit();
    expectCountsMatchTheLists(*P, Name);
  }
}

/// Every block's successors against those its terminator names now. The
/// questions also make each block remember the answer, so an edit that
/// leaves a block's remembered successors behind shows at the next check.
void expectSuccessorsMatchTheTerminators(VPlan &P, const char *After) {
  SCOPED_TRACE(After);
  for (VPBasicBlock &BB : P) {
    std::vector<VPBasicBlock *> Named;
    if (const VPBranchInst *Br = BB.getTerminator())
      for (unsigned I = 0, E = Br->getNumSuccessors(); I != E; ++I)
        Named.push_back(cast<VPBasicBlock>(Br->getOperand(I)));
    SCOPED_TRACE(BB.getName().str());
    EXPECT_EQ(names(BB.getSuccessors()), names(Named));
    // Stops the function on a mismatch, since the loop below indexes by the expected count.
    ASSERT_EQ(BB.getNumSuccessors(), Named.size());
    for (unsigned I = 0; I != Named.size(); ++I)
      EXPECT_EQ(BB.getSuccessor(I), Named[I]);
    EXPECT_EQ(BB.getSingleSuccessor(), Named.size() == 1 ? Named[0] : nullptr);
    EXPECT_EQ(std::distance(BB.succ_begin(), BB.succ_end()),
              static_cast<std::ptrdiff_t>(Named.size()));
  }
}

TEST_F(VPlanBlocks, SuccessorsFollowEveryTerminatorEdit) {
  auto P = makePlan();
  VPBasicBlock *A = block(*P, "A");
  VPBasicBlock *B = block(*P, "B");
  VPBasicBlock *C = block(*P, "C");
  VPBasicBlock *D = block(*P, "D");
  VPValue *Cond = def("c", I1);
  VPValue *X = def("x", I32);
  A->setTerminator(B, C, Cond);
  B->setTerminator(D);
  C->setTerminator(D);
  D->setTerminator();
  VPInstruction *Tail = VPBuilder().createNot(X, "tail");
  // Set by the edit that splits D and read by the one after it, so those two must stay in this
  // order.
  VPBasicBlock *Spare = nullptr;
  expectSuccessorsMatchTheTerminators(*P, "building");

  // A stepwise trace helps when changing this: A starts with B and C, the new terminator gives C
  // and B, replaceSuccessor D and B, the swap B and D. Replacing B's uses by D then turns A's
  // successors into D and D. While Tail stands behind A's branch, the block has no terminator and
  // so no successors; they return once Tail is gone.
  const std::pair<const char *, std::function<void()>> Edits[] = {
      {"a new terminator", [&] { A->setTerminator(C, B, Cond); }},
      {"replaceSuccessor", [&] { A->replaceSuccessor(C, D); }},
      {"swapSuccessors", [&] { A->getTerminator()->swapSuccessors(); }},
      {"setOperand on the branch", [&] { B->getTerminator()->setOperand(0, C); }},
      {"replaceUsesOfWith on the branch",
       [&] { C->getTerminator()->replaceUsesOfWith(D, B); }},
      {"a block's uses replaced", [&] { B->replaceAllUsesWith(D); }},
      {"an instruction after the terminator", [&] { A->insert(A->end(), Tail); }},
      {"that instruction removed", [&] { A->removeInstruction(Tail); }},
      {"the terminator moved up in its block",
       [&] {
         // Tail goes to the front first and the branch is then moved before it, which leaves an
         // ordinary instruction last. The branch can be fetched only while it still ends the
         // block.
         A->insert(A->begin(), Tail);
         A->getTerminator()->moveBefore(*Tail);
       }},
      {"the last instruction moved to another block",
       [&] { VPBlockUtils::moveOneInstruction(Tail, *A, *D, D->begin()); }},
      {"the terminator erased", [&] { C->eraseInstruction(C->getTerminator()); }},
      {"an unconditional terminator", [&] { C->setTerminator(A); }},
      {"the terminator's references dropped",
       [&] { B->getTerminator()->dropAllReferences(); }},
      {"operands added to the branch", [&] {
         // D's branch had no operands so far, so adding two blocks and a condition turns an exit
         // into a fork.
         VPBranchInst *Br = D->getTerminator();
         Br->addOperand(A);
         Br->addOperand(B);
         Br->addOperand(Cond);
       }},
      {"an operand removed and all removed", [&] {
         // Operand 2 is the condition and operand 1 the second block. The check in between looks
         // at the state after the first removal, which the check after the whole edit would no
         // longer see.
         A->getTerminator()->removeOperand(2);
         expectSuccessorsMatchTheTerminators(*P, "one operand removed");
         A->getTerminator()->removeOperand(1);
         C->getTerminator()->removeAllOperands();
       }},
      {"a split that moves the terminator", [&] {
         // Tail was moved to the front of D earlier and is no phi, so everything in D goes to the
         // new block and D keeps just a branch to it.
         Spare = VPBlockUtils::splitBlock(D, D->begin());
       }},
      {"a block inserted on an edge", [&] { VPBlockUtils::splitEdge(Spare, A, "E"); }},
  };
  for (const auto &[Name, Edit] : Edits) {
    Edit();
    expectSuccessorsMatchTheTerminators(*P, Name);
  }
}

} // namespace
