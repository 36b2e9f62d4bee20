// The HIR node tree: insertion and its range separators, top-sort numbering,
// nesting levels and innermost flags, removal, replacement, cloning and exit
// counting, and a model check of random edits against a plain reference tree.

#include "LoopOptTestSupport.h"

#include "HIRInvalidationUtils.h"
#include "HLNodeUtils.h"
#include "HLNodeVisitor.h"
#include "framework/HIRFramework.h"
#include "framework/IRRegion.h"

#include <llvm/IR/Constants.h>
#include <llvm/IR/MDBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/FormattedStream.h>

#include <functional>
#include <pthread.h>
#include <set>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// Builds small HIR trees by hand through the node factory and compares the structure, numbers and
// flags they report with values worked out in advance. Each test owns its own tree fixture, whose
// region is unnumbered until initTopSortNum is called, so insertions made before and after that
// call follow different paths. Two helpers serve many of the tests: one names the range a node
// ended up in, the other gives labels exact numbers. Later tests add recording analyses, recording
// visitors and a thread with little stack to observe invalidation, visiting order and depth. The
// numbering gap is a process-wide option, so the test that changes it must set it back.
const char *Fixture = "define void @f() {\nentry:\n  ret void\n}\n";

/// A function, its framework, one region and the node factory.
class Tree {
public:
  // Creates the region but does not number it. Tests that read numbers must call initTopSortNum or
  // attach nodes after it.
  Tree() : AM(Fixture) {
    Function &F = AM.fn("f");
    FW = std::make_unique<HIRFramework>(F, AM.get<ScalarEvolutionAnalysis>("f"));
    IRReg = std::make_unique<IRRegion>(&F.getEntryBlock(), nullptr, IRRegion::BBlockList{},
                                       IRRegion::BBlockList{}, ArrayRef<const Loop *>{},
                                       OptReport(), false, true);
    HNU = std::make_unique<HLNodeUtils>(*FW);
    Reg = HNU->createHLRegion(*IRReg);
  }
  // Labels share one name, so the tests tell them apart by pointer.
  HLLabel *label() { return HNU->createHLLabel("l"); }
  /// A new loop, last in the region.
  HLLoop *loop() {
    HLLoop *L = HNU->createHLLoop();
    HNU->insertAsLastChild(Reg, L);
    return L;
  }

  // Declared in the order of dependence: destruction runs backwards and takes the factory first
  // and the module last.
  zemyx_test::AnalysedModule AM;
  std::unique_ptr<HIRFramework> FW;
  std::unique_ptr<IRRegion> IRReg;
  std::unique_ptr<HLNodeUtils> HNU;
  HLRegion *Reg;
};

/// The child range that holds `N`, by name.
std::string rangeOf(HLNode *N) {
  HLNode *P = N->getParent();
  if (!P)
    return "detached";
  // Compares addresses, so the answer comes from the range iterators and not from sibling links.
  auto In = [&](HLNodeList::iterator B, HLNodeList::iterator E) {
    for (; B != E; ++B)
      if (&*B == N)
        return true;
    return false;
  };
  if (isa<HLRegion>(P))
    return "region";
  // Postexit is found by exclusion: the parent is this loop, but neither the preheader nor the
  // body holds the node.
  if (auto *L = dyn_cast<HLLoop>(P))
    return In(L->pre_begin(), L->pre_end())     ? "pre"
           : In(L->child_begin(), L->child_end()) ? "body"
                                                  : "post";
  if (auto *If = dyn_cast<HLIf>(P))
    return In(If->then_begin(), If->then_end()) ? "then" : "else";
  auto *S = cast<HLSwitch>(P);
  // Case 0 is the default; numbered cases start at 1.
  unsigned K = S->getChildCaseNum(N);
  if (K == 0)
    return "default";
  std::string Name = "case";
  Name += std::to_string(K);
  return Name;
}

unsigned rangeSize(HLNodeList::iterator B, HLNodeList::iterator E) {
  return std::distance(B, E);
}

// The option must be registered under this name and hold an unsigned, because the cast is
// unchecked. The value applies to the whole process and outlives the test that sets it.
void setSpacing(unsigned S) {
  auto &Opts = cl::getRegisteredOptions();
  static_cast<cl::opt<unsigned> *>(Opts["hir-topsort-num-spacing"])->setValue(S);
}

TEST(HLNodeTree, InsertionJoinsTheRangeOfTheTable) {
  struct Row {
    // The row name goes into the failure trace, so it is what identifies a failing row.
    const char *Name;
    // Builds a fixture under the numbered region, inserts N, and names the
    // range N must be in; `Extra` checks the neighbouring ranges.
    std::function<std::string(Tree &, HLNode *N, std::function<bool()> &Extra)> Run;
  };
  const Row Rows[] = {
      {"insertAfter the last then-node stays in then",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLIf *If = T.HNU->createHLIf();
         T.HNU->insertAsLastChild(T.Reg, If);
         HLNode *A = T.label(), *B = T.label();
         T.HNU->insertAsLastChild(If, A, true);
         T.HNU->insertAsLastChild(If, B, false);
         T.HNU->insertAfter(A, N);
         // The check runs after this function has returned, so it captures its node pointers by
         // value. N must have no next node although B follows in the else range.
         Extra = [=] { return If->getFirstElseChild() == B && A->getNextNode() == N &&
                              !N->getNextNode(); };
         return "then";
       }},
      {"insertBefore the first else-node joins else",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLIf *If = T.HNU->createHLIf();
         T.HNU->insertAsLastChild(T.Reg, If);
         HLNode *A = T.label(), *B = T.label();
         T.HNU->insertAsLastChild(If, A, true);
         T.HNU->insertAsLastChild(If, B, false);
         // B is the first else node, so the spot before it touches the end of the then range. The
         // range of the named neighbour decides, and A must stay the last then node.
         T.HNU->insertBefore(B, N);
         Extra = [=] { return If->getLastThenChild() == A && If->getFirstElseChild() == N; };
         return "else";
       }},
      {"insertAsLastChild(If, N, false) starts the else range",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLIf *If = T.HNU->createHLIf();
         T.HNU->insertAsLastChild(T.Reg, If);
         HLNode *A = T.label();
         T.HNU->insertAsLastChild(If, A, true);
         // The first else node follows directly behind the then nodes. The flag must place it past
         // the separator, and A must not gain a next node.
         T.HNU->insertAsLastChild(If, N, false);
         Extra = [=] { return If->getLastThenChild() == A && !A->getNextNode(); };
         return "else";
       }},
      {"insertAsFirstChild(If, N, true) before the then nodes",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLIf *If = T.HNU->createHLIf();
         T.HNU->insertAsLastChild(T.Reg, If);
         HLNode *B = T.label();
         T.HNU->insertAsLastChild(If, B, false);
         // The then range is empty, so N lands next to the else node B and must still count as a
         // then node.
         T.HNU->insertAsFirstChild(If, N, true);
         Extra = [=] { return If->getFirstElseChild() == B; };
         return "then";
       }},
      {"insertAsLastChild(Loop, N) with an empty body and a postexit lands in the body",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLLoop *L = T.loop();
         HLNode *P = T.label();
         T.HNU->insertAsLastPostexitNode(L, P);
         // With an empty body the last body position is also the spot before P. N must become the
         // first child without joining the postexit.
         T.HNU->insertAsLastChild(L, N);
         Extra = [=] { return L->getFirstPostexitNode() == P && L->getFirstChild() == N; };
         return "body";
       }},
      {"insertAsFirstPostexitNode with an empty body keeps it empty",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLLoop *L = T.loop();
         HLNode *Pre = T.label();
         T.HNU->insertAsLastPreheaderNode(L, Pre);
         // The preheader and postexit nodes become neighbours with nothing between them, and the
         // body must still read as empty.
         T.HNU->insertAsFirstPostexitNode(L, N);
         Extra = [=] { return !L->hasChildren() && L->getLastPreheaderNode() == Pre; };
         return "post";
       }},
      {"insertAsLastPreheaderNode with an empty body keeps it empty",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLLoop *L = T.loop();
         // The only node of the loop. It must lie before the body separator, so the loop has
         // neither children nor a postexit.
         T.HNU->insertAsLastPreheaderNode(L, N);
         Extra = [=] { return !L->hasChildren() && !L->hasPostexit(); };
         return "pre";
       }},
      {"insertAsLastPostexitNode on an empty loop",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLLoop *L = T.loop();
         T.HNU->insertAsLastPostexitNode(L, N);
         Extra = [=] { return !L->hasChildren() && !L->hasPreheader(); };
         return "post";
       }},
      {"insertAsFirstChild(Loop, N) after the preheader",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLLoop *L = T.loop();
         HLNode *Pre = T.label(), *B = T.label();
         T.HNU->insertAsLastPreheaderNode(L, Pre);
         T.HNU->insertAsLastChild(L, B);
         // The first body position lies directly behind Pre, and N must not extend the preheader.
         T.HNU->insertAsFirstChild(L, N);
         Extra = [=] { return L->getLastPreheaderNode() == Pre && N->getNextNode() == B; };
         return "body";
       }},
      {"insertAfter the last body node stays in the body",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLLoop *L = T.loop();
         HLNode *B = T.label(), *P = T.label();
         T.HNU->insertAsLastChild(L, B);
         T.HNU->insertAsLastPostexitNode(L, P);
         // The mirror of the then and else row: inserting behind B keeps B's range although a
         // postexit node comes next.
         T.HNU->insertAfter(B, N);
         Extra = [=] { return L->getFirstPostexitNode() == P; };
         return "body";
       }},
      {"insertAsLastChild(Switch, N, 2) with cases 2 and 3 empty puts N in case 2",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLSwitch *S = T.HNU->createHLSwitch(3);
         T.HNU->insertAsLastChild(T.Reg, S);
         HLNode *C1 = T.label(), *D = T.label();
         T.HNU->insertAsLastChild(S, C1, 1);
         T.HNU->insertAsLastDefaultChild(S, D);
         // Cases 2 and 3 are both empty and share the spot between C1 and D, so only the case
         // number says which of them receives N.
         T.HNU->insertAsLastChild(S, N, 2);
         Extra = [=] {
           // An empty range still has a position: case 3 must begin directly behind N, which shows
           // that its separator was moved past the new node.
           return rangeSize(S->case_child_begin(3), S->case_child_end(3)) == 0 &&
                  S->case_child_begin(3) == std::next(HLNodeList::iterator(N)) &&
                  rangeOf(C1) == "case1" && rangeOf(D) == "default";
         };
         return "case2";
       }},
      {"insertAsFirstChild(Switch, N, 0) in an empty switch",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLSwitch *S = T.HNU->createHLSwitch(2);
         T.HNU->insertAsLastChild(T.Reg, S);
         // In an empty switch all ranges meet at one spot. N must fall behind the separators,
         // leaving cases 1 and 2 empty.
         T.HNU->insertAsFirstDefaultChild(S, N);
         Extra = [=] {
           return rangeSize(S->case_child_begin(1), S->case_child_end(1)) == 0 &&
                  rangeSize(S->case_child_begin(2), S->case_child_end(2)) == 0;
         };
         return "default";
       }},
      {"insertAsFirstChild(Switch, N, 1) before a default node",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLSwitch *S = T.HNU->createHLSwitch(2);
         T.HNU->insertAsLastChild(T.Reg, S);
         HLNode *D = T.label();
         T.HNU->insertAsLastDefaultChild(S, D);
         // N and D end up next to each other with the empty case 2 between them, so N must not see
         // D as its next node.
         T.HNU->insertAsFirstChild(S, N, 1);
         Extra = [=] { return rangeOf(D) == "default" && !N->getNextNode(); };
         return "case1";
       }},
      {"insertBefore the first default node joins the default",
       [](Tree &T, HLNode *N, auto &Extra) {
         HLSwitch *S = T.HNU->createHLSwitch(2);
         T.HNU->insertAsLastChild(T.Reg, S);
         HLNode *D = T.label();
         T.HNU->insertAsLastDefaultChild(S, D);
         // The spot before D is also the end of the empty case 2. Naming D as the neighbour puts N
         // in the default.
         T.HNU->insertBefore(D, N);
         Extra = [=] { return rangeSize(S->case_child_begin(2), S->case_child_end(2)) == 0; };
         return "default";
       }},
  };
  // Each row runs on an unnumbered and on a numbered region, because insertion must choose the
  // same range whether or not it also assigns numbers.
  for (bool Numbered : {false, true}) {
    for (const Row &R : Rows) {
      SCOPED_TRACE(std::string(R.Name) + (Numbered ? " (numbered)" : ""));
      Tree T;
      if (Numbered)
        T.HNU->initTopSortNum();
      HLNode *N = T.label();
      // Holds for a row that sets no check of its own.
      std::function<bool()> Extra = [] { return true; };
      // The row inserts the node; only then can its range be read.
      const std::string Expected = R.Run(T, N, Extra);
      EXPECT_EQ(rangeOf(N), Expected);
      EXPECT_TRUE(Extra());
      EXPECT_EQ(N->getParent() != nullptr, true);
    }
  }
}

/// A region with labels numbered `Nums` (the region itself keeps its own).
std::vector<HLNode *> numberedLabels(Tree &T, ArrayRef<unsigned> Nums) {
  // The result has the order of Nums, so the tests can refer to a node by the index of its number.
  std::vector<HLNode *> Out;
  for (size_t I = 0; I < Nums.size(); ++I) {
    Out.push_back(T.label());
    T.HNU->insertAsLastChild(T.Reg, Out.back());
  }
  T.HNU->initTopSortNum();
  // Impose the given numbers one by one with a one-node distribution.
  for (size_t I = 0; I < Nums.size(); ++I) {
    auto It = HLNodeList::iterator(Out[I]);
    // The bounds are exclusive and leave one free number: for 2048 they are 2047 and 2049. A value
    // of 0 would make the lower bound wrap.
    T.HNU->distributeTopSortNum(T.Reg, It, std::next(It), Nums[I] - 1, Nums[I] + 1);
  }
  return Out;
}

TEST(HLNodeTree, NumberingFollowsTheGapRules) {
  {
    Tree T;
    auto N = numberedLabels(T, {2048, 4096});
    HLNode *X = T.label();
    // The new node takes the middle of the gap: halfway between 2048 and 4096 is 3072.
    T.HNU->insertAfter(N[0], X);
    EXPECT_EQ(X->getTopSortNum(), 3072u);
  }
  {
    Tree T;
    auto N = numberedLabels(T, {2048, 6144});
    HLNodeList L;
    HLNode *A = T.label(), *B = T.label(), *C = T.label();
    L.push_back(*A);
    L.push_back(*B);
    L.push_back(*C);
    // Three nodes split the gap of 4096 between 2048 and 6144 into four steps of 1024, which gives
    // 3072, 4096 and 5120. The source list is left empty, because the nodes are moved and not
    // copied.
    T.HNU->insertBefore(N[1], &L);
    EXPECT_EQ(A->getTopSortNum(), 3072u);
    EXPECT_EQ(B->getTopSortNum(), 4096u);
    EXPECT_EQ(C->getTopSortNum(), 5120u);
    EXPECT_TRUE(L.empty());
  }
  {
    Tree T;
    auto N = numberedLabels(T, {4096, 4097, 4098, 4099, 20000});
    HLNode *X = T.label();
    // There is no number between 4096 and 4097, so renumbering runs forward until there is room.
    // The new node and three followers get 5120, 6144, 7168 and 8192 in steps of 1024, and the
    // node at 20000 keeps its number.
    T.HNU->insertAfter(N[0], X);
    EXPECT_EQ(X->getTopSortNum(), 5120u);
    EXPECT_EQ(N[1]->getTopSortNum(), 6144u);
    EXPECT_EQ(N[2]->getTopSortNum(), 7168u);
    EXPECT_EQ(N[3]->getTopSortNum(), 8192u);
    EXPECT_EQ(N[4]->getTopSortNum(), 20000u);
  }
  {
    // Eleven insertions at one spot find room; the twelfth renumbers.
    Tree T;
    HLNode *A = T.label(), *B = T.label();
    T.HNU->insertAsLastChild(T.Reg, A);
    T.HNU->insertAsLastChild(T.Reg, B);
    T.HNU->initTopSortNum();
    // Each insertion lands directly before B and halves the gap that is left. A gap of 2048
    // shrinks to 1024, 512 and so on and reaches 1 after eleven insertions, so B has to move at
    // the twelfth.
    unsigned BNum = B->getTopSortNum();
    for (int I = 1; I <= 12; ++I) {
      T.HNU->insertBefore(B, T.label());
      if (I <= 11) {
        EXPECT_EQ(B->getTopSortNum(), BNum) << "insertion " << I;
      } else {
        EXPECT_GT(B->getTopSortNum(), BNum) << "insertion " << I;
      }
      EXPECT_LT(B->getPrevNode()->getTopSortNum(), B->getTopSortNum());
    }
  }
  {
    // The region end has no upper bound; removal never renumbers.
    Tree T;
    auto N = numberedLabels(T, {4096, 6144, 8192});
    HLNode *X = T.label();
    // With nothing behind it the node takes the last number plus the default spacing, 8192 + 2048.
    T.HNU->insertAsLastChild(T.Reg, X);
    EXPECT_EQ(X->getTopSortNum(), 8192u + 2048);
    // The removed node keeps its number as well as its former siblings, so a number alone does not
    // prove that a node is attached.
    T.HNU->remove(N[1]);
    EXPECT_EQ(N[0]->getTopSortNum(), 4096u);
    EXPECT_EQ(N[1]->getTopSortNum(), 6144u);
    EXPECT_EQ(N[2]->getTopSortNum(), 8192u);
  }
}

TEST(HLNodeTree, DetachedSubtreeGetsNumbersAndLevelsWhenAttached) {
  Tree T;
  // Only the region has a number here. The loops are assembled detached, and a single insertion
  // must then bring the whole subtree up to date.
  T.HNU->initTopSortNum();
  HLLoop *Outer = T.HNU->createHLLoop(), *Inner = T.HNU->createHLLoop();
  HLNode *Pre = T.label(), *Body = T.label();
  T.HNU->insertAsLastChild(Inner, Body);
  T.HNU->insertAsLastPreheaderNode(Inner, Pre);
  T.HNU->insertAsLastChild(Outer, Inner);
  // Inner has a parent, but that parent is not in a region. Level and number therefore stay 0, and
  // Outer still counts as innermost.
  EXPECT_EQ(Inner->getNestingLevel(), 0u);
  EXPECT_EQ(Body->getTopSortNum(), 0u);
  EXPECT_TRUE(Outer->isInnermost());
  // This one call must number all four nodes, set both levels and clear the innermost flag of
  // Outer.
  T.HNU->insertAsLastChild(T.Reg, Outer);
  EXPECT_EQ(Outer->getNestingLevel(), 1u);
  EXPECT_EQ(Inner->getNestingLevel(), 2u);
  EXPECT_FALSE(Outer->isInnermost());
  EXPECT_TRUE(Inner->isInnermost());
  // Pre-order: outer, preheader node, inner, body node.
  EXPECT_LT(T.Reg->getTopSortNum(), Outer->getTopSortNum());
  EXPECT_LT(Outer->getTopSortNum(), Pre->getTopSortNum());
  EXPECT_LT(Pre->getTopSortNum(), Inner->getTopSortNum());
  EXPECT_LT(Inner->getTopSortNum(), Body->getTopSortNum());
  EXPECT_EQ(Outer->getMaxTopSortNum(), Body->getTopSortNum());
  EXPECT_EQ(Inner->getMinTopSortNum(), Pre->getTopSortNum());
  // Lexical parents of a preheader node.
  EXPECT_EQ(Pre->getParentLoop(), Inner);
  // Pre hangs under Inner but runs before it, so its lexical loop is Outer. That is why its node
  // level is 1 while the body node has 2.
  EXPECT_EQ(Pre->getLexicalParentLoop(), Outer);
  EXPECT_EQ(Pre->getNodeLevel(), 1u);
  EXPECT_EQ(Body->getNodeLevel(), 2u);
  EXPECT_EQ(Body->getParentLoopAtLevel(1), Outer);
  // A loop counts as its own parent at its own level. A level deeper than the nest, such as 5,
  // gives the innermost loop around the node, and level 0 gives null.
  EXPECT_EQ(Inner->getParentLoopAtLevel(2), Inner);
  EXPECT_EQ(Body->getParentLoopAtLevel(5), Inner);
  EXPECT_EQ(Body->getParentLoopAtLevel(0), nullptr);
  EXPECT_EQ(Body->getOutermostParentLoop(), Outer);
  // Removing the last inner loop makes the parent innermost again; removing
  // a non-loop leaves the flag.
  HLNode *Other = T.label();
  T.HNU->insertAsLastChild(Outer, Other);
  T.HNU->remove(Other);
  EXPECT_FALSE(Outer->isInnermost());
  T.HNU->remove(Inner);
  EXPECT_TRUE(Outer->isInnermost());
}

TEST(HLNodeTree, NumbersNeverWrapAndZeroSpacingIsOne) {
  // With a spacing of 2 to the power 30, four steps already reach 2 to the power 32, so numbering
  // six labels at full spacing would overflow. A spacing of 0 would give equal numbers if it were
  // used as it is.
  for (unsigned Spacing : {1u << 30, 0u}) {
    SCOPED_TRACE(Spacing);
    setSpacing(Spacing);
    Tree T;
    std::vector<HLNode *> Nodes;
    for (int I = 0; I < 6; ++I) {
      Nodes.push_back(T.label());
      T.HNU->insertAsLastChild(T.Reg, Nodes.back());
    }
    T.HNU->initTopSortNum();
    // Each round appends at the end, where numbers run out first, and inserts behind one of the
    // first five nodes, where the gaps are used up.
    for (int I = 0; I < 40; ++I) {
      Nodes.push_back(T.label());
      T.HNU->insertAsLastChild(T.Reg, Nodes.back());
      HLNode *Y = T.label();
      T.HNU->insertAfter(Nodes[I % 5], Y);
    }
    // Numbers must rise strictly from the region on. A wrapped number would be smaller than its
    // predecessor, and equal ones would fail too.
    unsigned Prev = T.Reg->getTopSortNum();
    EXPECT_GT(Prev, 0u);
    for (HLNode &N : T.Reg->getChildren()) {
      EXPECT_GT(N.getTopSortNum(), Prev);
      Prev = N.getTopSortNum();
    }
    // Puts the default back for later tests in the same process. The checks above do not return
    // early, so this line is reached even when they fail.
    setSpacing(2048);
  }
}

TEST(HLNodeTree, CloningRetargetsOnlyGotosToClonedLabels) {
  Tree T;
  HLLoop *L = T.HNU->createHLLoop();
  HLLabel *Inside = T.HNU->createHLLabel("in"), *Outside = T.HNU->createHLLabel("out");
  // One goto targets a label inside the loop to be cloned, the other a label behind it. This is
  // the difference the clone has to respect.
  HLGoto *ToInside = T.HNU->createHLGoto(Inside), *ToOutside = T.HNU->createHLGoto(Outside);
  HLIf *If = T.HNU->createHLIf();
  T.HNU->insertAsLastChild(T.Reg, L);
  T.HNU->insertAsLastChild(T.Reg, Outside);
  T.HNU->insertAsLastChild(L, If);
  T.HNU->insertAsLastChild(If, ToInside, true);
  T.HNU->insertAsLastChild(If, ToOutside, false);
  T.HNU->insertAsLastChild(L, Inside);
  HLNode *Pre = T.label();
  T.HNU->insertAsLastPreheaderNode(L, Pre);
  T.HNU->initTopSortNum();

  auto *C = cast<HLLoop>(L->clone());
  // A clone starts detached and without a place number, but it has a node number of its own.
  EXPECT_EQ(C->getParent(), nullptr);
  EXPECT_EQ(C->getTopSortNum(), 0u);
  EXPECT_NE(C->getNumber(), L->getNumber());
  ASSERT_TRUE(C->hasPreheader());
  // The if was inserted before the label, so the first and last body nodes of the clone are their
  // copies.
  auto *CIf = cast<HLIf>(C->getFirstChild());
  auto *CLabel = cast<HLLabel>(C->getLastChild());
  auto *CToIn = cast<HLGoto>(CIf->getFirstThenChild());
  auto *CToOut = cast<HLGoto>(CIf->getFirstElseChild());
  // The inner goto follows the label to its copy. Left on the original, it would jump from the
  // clone back into the first loop.
  EXPECT_EQ(CToIn->getTargetLabel(), CLabel);
  EXPECT_EQ(CToOut->getTargetLabel(), Outside);
  EXPECT_EQ(CIf->getTopSortNum(), 0u);
  // Copying the children is not enough: the range borders must be copied too, or the body and else
  // nodes would be read as part of another range.
  EXPECT_EQ(rangeOf(CIf), "body");
  EXPECT_EQ(rangeOf(CToOut), "else");
  // Attaching the clone numbers it and sets its level.
  T.HNU->insertAfter(L, C);
  // The smallest number in the clone belongs to its preheader node, so the comparison covers the
  // whole subtree.
  EXPECT_GT(C->getMinTopSortNum(), L->getMaxTopSortNum());
  EXPECT_EQ(C->getNestingLevel(), 1u);
  // A goto's own clone keeps its label.
  auto *G = cast<HLGoto>(ToInside->clone());
  // The label is not part of what is cloned here, so there is no copy to turn to.
  EXPECT_EQ(G->getTargetLabel(), Inside);
}

TEST(HLNodeTree, LoopExitsCountGotosLeavingEachLoop) {
  Tree T;
  HLLoop *Outer = T.HNU->createHLLoop(), *Inner = T.HNU->createHLLoop();
  HLLabel *After = T.HNU->createHLLabel("after");
  HLLabel *InOuter = T.HNU->createHLLabel("inouter");
  T.HNU->insertAsLastChild(T.Reg, Outer);
  T.HNU->insertAsLastChild(T.Reg, After);
  T.HNU->insertAsLastChild(Outer, Inner);
  T.HNU->insertAsLastChild(Outer, InOuter);
  // After lies behind both loops, so this goto leaves both. Together with each loop's normal exit
  // that gives 2 and 2.
  T.HNU->insertAsLastChild(Inner, T.HNU->createHLGoto(After));
  T.HNU->initTopSortNum();
  T.HNU->updateNumLoopExits(Outer);
  EXPECT_EQ(Inner->getNumExits(), 2u);
  EXPECT_EQ(Outer->getNumExits(), 2u);
  // A goto to a label of the outer body leaves only the inner loop; one that
  // leaves the region leaves both; a goto in the inner preheader is not an
  // exit of the inner loop.
  T.HNU->insertAsLastChild(Inner, T.HNU->createHLGoto(InOuter));
  T.HNU->insertAsLastChild(Inner, T.HNU->createHLGoto(nullptr, nullptr));
  T.HNU->insertAsLastPreheaderNode(Inner, T.HNU->createHLGoto(After));
  // Inner has its normal exit and three gotos in its body, which makes 4. Outer does not count the
  // goto to InOuter but does count the one in the preheader of Inner, since that lies in the body
  // of Outer; again 4.
  T.HNU->updateNumLoopExits(T.Reg);
  EXPECT_EQ(Inner->getNumExits(), 4u);
  EXPECT_EQ(Outer->getNumExits(), 4u);
}

TEST(HLNodeTree, ReplaceAndReplaceWithBody) {
  Tree T;
  auto N = numberedLabels(T, {4096, 8192});
  HLIf *If = T.HNU->createHLIf();
  T.HNU->insertAfter(N[0], If);
  HLNode *A = T.label(), *B = T.label(), *E = T.label();
  T.HNU->insertAsLastChild(If, A, true);
  T.HNU->insertAsLastChild(If, B, true);
  T.HNU->insertAsLastChild(If, E, false);
  // A and B take the place of the if. The result is half-open: it starts at A and ends at N[1],
  // the node behind the old container.
  auto [First, Last] = T.HNU->replaceNodeWithBody(If, true);
  EXPECT_EQ(&*First, A);
  EXPECT_EQ(&*Last, N[1]);
  EXPECT_EQ(A->getParent(), T.Reg);
  EXPECT_EQ(If->getParent(), nullptr);
  // The branch that was not chosen stays with the detached if, whose then range is now empty.
  EXPECT_EQ(If->getFirstElseChild(), E);
  EXPECT_FALSE(If->hasThenChildren());
  EXPECT_LT(N[0]->getTopSortNum(), A->getTopSortNum());
  EXPECT_LT(B->getTopSortNum(), N[1]->getTopSortNum());
  // An empty body gives an empty range where the container was.
  HLSwitch *S = T.HNU->createHLSwitch(2);
  T.HNU->insertAfter(B, S);
  // Case 1 holds nothing, so both iterators point at N[1], which followed the removed switch.
  auto [SF, SL] = T.HNU->replaceNodeWithBody(S, 1);
  EXPECT_EQ(SF, SL);
  EXPECT_EQ(&*SF, N[1]);
  // replace: New takes Old's numbers between the siblings.
  HLNode *New = T.label();
  // New must fit between the numbers of N[0] and B, although it was created without a number.
  T.HNU->replace(A, New);
  EXPECT_EQ(A->getParent(), nullptr);
  EXPECT_LT(N[0]->getTopSortNum(), New->getTopSortNum());
  EXPECT_LT(New->getTopSortNum(), B->getTopSortNum());
  // erase deletes only the node; destroy refuses nothing for a detached one.
  HLLoop *L = T.HNU->createHLLoop();
  HLNode *Kept = T.label();
  T.HNU->insertAsLastChild(L, Kept);
  T.HNU->insertAfter(B, L);
  // L still holds Kept when it is erased. Kept stays registered, so it is for the caller to look
  // after the children.
  T.HNU->erase(L);
  EXPECT_TRUE(T.HNU->isRegistered(Kept));
  // The if still holds E from the replacement above, and E stays registered after its parent is
  // gone.
  T.HNU->destroy(If);
  EXPECT_TRUE(T.HNU->isRegistered(E));
}

TEST(HLNodeTree, ProfileDataAndFakeReferences) {
  Tree T;
  LLVMContext &Ctx = T.FW->getContext();
  HLLabel *N = T.label();
  MDBuilder MDB(Ctx);
  Type *I32 = Type::getInt32Ty(Ctx);
  auto W = [&](uint64_t V) { return ConstantAsMetadata::get(ConstantInt::get(I32, V)); };
  // Division by 10 turns 95 into 9 and leaves 0 at 0. A weight of 5 would also become 0, but a
  // weight that was not zero is held at 1 so the branch does not look impossible.
  N->setProfileData(MDNode::get(Ctx, {MDString::get(Ctx, "branch_weights"), W(0), W(5), W(95)}));
  EXPECT_TRUE(N->divideProfileData(10));
  MDNode *P = N->getProfileData();
  ASSERT_EQ(P->getNumOperands(), 4u);
  EXPECT_EQ(mdconst::extract<ConstantInt>(P->getOperand(1))->getZExtValue(), 0u);
  EXPECT_EQ(mdconst::extract<ConstantInt>(P->getOperand(2))->getZExtValue(), 1u);
  EXPECT_EQ(mdconst::extract<ConstantInt>(P->getOperand(3))->getZExtValue(), 9u);
  // Division by zero is refused, and the node keeps the same metadata object.
  EXPECT_FALSE(N->divideProfileData(0));
  EXPECT_EQ(N->getProfileData(), P);
  uint64_t TW = 0, FW = 0;
  // 64-bit weights keep their ratio.
  N->setProfileData(uint64_t(3) << 40, uint64_t(1) << 40);
  ASSERT_TRUE(N->extractProfileData(TW, FW));
  EXPECT_EQ(TW, 3 * FW);
  N->swapProfileData();
  ASSERT_TRUE(N->extractProfileData(TW, FW));
  EXPECT_EQ(FW, 3 * TW);
  // Metadata with another name is not read as weights, whatever its operands look like.
  N->setProfileData(MDNode::get(Ctx, {MDString::get(Ctx, "other"), W(1), W(2)}));
  EXPECT_FALSE(N->divideProfileData(2));
  EXPECT_FALSE(N->extractProfileData(TW, FW));
  // The name is right but the first weight is a string. Extraction fails on it, while division
  // still returns true.
  N->setProfileData(MDNode::get(Ctx, {MDString::get(Ctx, "branch_weights"),
                                      MDString::get(Ctx, "x"), W(1)}));
  EXPECT_FALSE(N->extractProfileData(TW, FW));
  EXPECT_TRUE(N->divideProfileData(2));

  // Fake references: [operands, L, R2, R1] after adding L to [R1, R2].
  HLLoop *L = T.HNU->createHLLoop();
  DDRefUtils &DRU = T.FW->getDDRefUtils();
  RegDDRef *R1 = DRU.createConstDDRef(I32, 1), *R2 = DRU.createConstDDRef(I32, 2);
  RegDDRef *LV = DRU.createConstDDRef(I32, 3), *M1 = DRU.createConstDDRef(I32, 4);
  RegDDRef *M2 = DRU.createConstDDRef(I32, 5);
  // A new read reference goes in front of older ones, giving [R2, R1], and written references come
  // before both. The expected order is therefore LV, R2, R1.
  L->addFakeRvalDDRef(R1);
  L->addFakeRvalDDRef(R2);
  L->addFakeLvalDDRef(LV);
  EXPECT_EQ(L->fake_ddrefs(), (ArrayRef<RegDDRef *>{LV, R2, R1}));
  EXPECT_TRUE(L->isFakeLval(LV));
  EXPECT_FALSE(L->isFakeLval(R1));
  EXPECT_EQ(LV->getHLDDNode(), L);
  // Removal must also take LV out of the count of written references and clear its link to the
  // loop. Otherwise R2 would be read as written.
  L->removeFakeDDRef(LV);
  EXPECT_EQ(L->fake_ddrefs(), (ArrayRef<RegDDRef *>{R2, R1}));
  EXPECT_EQ(L->getNumFakeLvals(), 0u);
  EXPECT_EQ(LV->getHLDDNode(), nullptr);
  L->setMaskDDRef(M1);
  // The second mask replaces the first at the end of the list. M1 loses its link to the loop but
  // still exists and is destroyed below.
  L->setMaskDDRef(M2);
  EXPECT_EQ(L->fake_ddrefs(), (ArrayRef<RegDDRef *>{R2, R1, M2}));
  EXPECT_EQ(M1->getHLDDNode(), nullptr);
  // Fake references are numbered behind the real operands: M2 has index 2 in the list, so its
  // number is the operand count plus 2.
  EXPECT_EQ(L->getOperandNum(M2), L->getNumOperands() + 2);
  // References are taken off the loop before they are destroyed, so the loop is not left with
  // pointers to them. LV and M1 were detached earlier.
  for (RegDDRef *R : {R1, R2, M2})
    L->removeFakeDDRef(R);
  for (RegDDRef *R : {R1, R2, LV, M1, M2})
    DRU.destroy(R);
}

TEST(HLNodeTree, UnconditionalExecutionAndIndent) {
  Tree T;
  HLLoop *L = T.HNU->createHLLoop();
  HLIf *If = T.HNU->createHLIf();
  HLNode *N = T.label();
  T.HNU->insertAsLastChild(T.Reg, L);
  T.HNU->insertAsLastChild(L, If);
  T.HNU->insertAsLastChild(If, N, true);
  // The then branch makes N conditional. The if itself counts as unconditional, so the loop around
  // it is not a condition for this query.
  EXPECT_FALSE(N->isUnconditionallyExecutedinRegion(nullptr, false));
  EXPECT_TRUE(If->isUnconditionallyExecutedinRegion(nullptr, false));
  SmallPtrSet<const HLNode *, 2> Ignore{If};
  // Ignoring the if removes the only condition above N, for the region query as well as for the
  // loop query.
  EXPECT_TRUE(N->isUnconditionallyExecutedinRegion(&Ignore, false));
  EXPECT_TRUE(N->isUnconditionallyExecutedinParentLoop(L, &Ignore, false));
  // A tagged if is passed over only when the last argument is true. With false it counts as a
  // condition like any other.
  If->setMVTag(3);
  EXPECT_FALSE(N->isUnconditionallyExecutedinRegion(nullptr, false));
  EXPECT_TRUE(N->isUnconditionallyExecutedinRegion(nullptr, true));

  // The prefix: "<number>" padded to column 13 (line numbers on by default),
  // then the guide: a loop contributes "|   ", another node "   ".
  std::string Text;
  raw_string_ostream RS(Text);
  formatted_raw_ostream OS(RS);
  N->indent(OS, 3);
  // The formatted stream holds text back, so it is flushed before Text is read.
  OS.flush();
  std::string Expected = "<";
  Expected += std::to_string(N->getNumber());
  Expected += ">";
  // The longest unsigned number has ten digits and makes twelve characters with its brackets, so
  // resizing to 13 pads and does not cut.
  Expected.resize(13, ' ');
  Expected += "   |      ";
  EXPECT_EQ(Text, Expected);
}

TEST(HLNodeTree, ControlFlowSuccessorAndRedundantGotos) {
  Tree T;
  HLIf *If = T.HNU->createHLIf();
  HLNode *A = T.label(), *E = T.label(), *After = T.label();
  T.HNU->insertAsLastChild(T.Reg, If);
  T.HNU->insertAsLastChild(T.Reg, After);
  T.HNU->insertAsLastChild(If, A, true);
  T.HNU->insertAsLastChild(If, E, false);
  HLLoop *L = T.HNU->createHLLoop();
  HLNode *Body = T.label(), *Post = T.label();
  T.HNU->insertAsLastChild(T.Reg, L);
  T.HNU->insertAsLastChild(L, Body);
  T.HNU->insertAsLastPostexitNode(L, Post);
  T.HNU->initTopSortNum();
  // A is the last then node. Control skips the else node E and goes on behind the if.
  EXPECT_EQ(HLNodeUtils::getLexicalControlFlowSuccessor(A), After);
  EXPECT_EQ(HLNodeUtils::getLexicalControlFlowSuccessor(E), After);
  // The successor of the last body node is the postexit and not the back edge. Nothing follows
  // Post in the region, so its successor is null, and so is that of Body once Post is removed.
  EXPECT_EQ(HLNodeUtils::getLexicalControlFlowSuccessor(Body), Post);
  EXPECT_EQ(HLNodeUtils::getLexicalControlFlowSuccessor(Post), nullptr);
  T.HNU->remove(Post);
  EXPECT_EQ(HLNodeUtils::getLexicalControlFlowSuccessor(Body), nullptr);

  // A goto followed (past other labels) by its own target is erased; one
  // followed by a goto to the same label too; the others stay and keep
  // their labels.
  Tree U;
  // The region will read Kept, Branch with InThen, Same, Stop with a label, ToNext, Other, Target.
  // Lost is never inserted.
  HLLabel *Target = U.HNU->createHLLabel("t"), *Other = U.HNU->createHLLabel("o");
  HLGoto *ToNext = U.HNU->createHLGoto(Target);
  HLGoto *Kept = U.HNU->createHLGoto(Other);
  HLIf *Branch = U.HNU->createHLIf();
  HLGoto *InThen = U.HNU->createHLGoto(Target), *Same = U.HNU->createHLGoto(Target);
  HLGoto *Lost = U.HNU->createHLGoto(Target);
  U.HNU->insertAsLastChild(U.Reg, Kept);
  U.HNU->insertAsLastChild(U.Reg, Branch);
  U.HNU->insertAsLastChild(Branch, InThen, true);
  U.HNU->insertAsLastChild(U.Reg, Same);
  // A non-empty if behind Same blocks the way to Target. Without it Same would reach its own label
  // and be redundant too.
  HLIf *Stop = U.HNU->createHLIf();
  U.HNU->insertAsLastChild(U.Reg, Stop);
  U.HNU->insertAsLastChild(Stop, U.label(), true);
  U.HNU->insertAsLastChild(U.Reg, ToNext);
  U.HNU->insertAsLastChild(U.Reg, Other);
  U.HNU->insertAsLastChild(U.Reg, Target);
  U.HNU->initTopSortNum();
  std::set<HLLabel *, LabelNumberCompareLess> Required;
  SmallVector<HLGoto *, 4> Gotos{Kept, InThen, ToNext, Same, Lost};
  // InThen is followed by Same with the same target, and ToNext reaches Target past Other, so both
  // go; the unattached Lost goes as well. Kept needs Other and Same needs Target, so both labels
  // are required.
  U.HNU->eliminateRedundantGotos(Gotos, Required);
  EXPECT_EQ(Required, (std::set<HLLabel *, LabelNumberCompareLess>{Other, Target}));
  // Erased gotos may not be read any more, so the checks only ask whether the pointers are still
  // registered.
  EXPECT_TRUE(U.HNU->isRegistered(Kept));
  EXPECT_FALSE(U.HNU->isRegistered(InThen));
  EXPECT_FALSE(U.HNU->isRegistered(ToNext));
  EXPECT_TRUE(U.HNU->isRegistered(Same));
  EXPECT_FALSE(U.HNU->isRegistered(Lost));
  EXPECT_FALSE(Branch->hasThenChildren());
  // The walker removes the if that erasure left empty.
  EXPECT_TRUE(U.HNU->removeEmptyNodes(U.Reg, false));
  EXPECT_EQ(Branch->getParent(), nullptr);
}

TEST(HLNodeTree, EmptyNodeWalkLeavesBadShapesAlone) {
  Tree T;
  // A switch without cases and an empty one; ifs with an empty then range
  // and else nodes (one predicate: the ranges are exchanged under the
  // inverted predicate; two: it stays); a loop with an empty body whose
  // preheader and postexit stay in its place.
  HLSwitch *NoCases = T.HNU->createHLSwitch(0u), *Empty = T.HNU->createHLSwitch(2);
  HLIf *ElseOnly = T.HNU->createHLIf(), *TwoPreds = T.HNU->createHLIf();
  TwoPreds->addPredicate(HLPredicate(CmpInst::ICMP_SLT), nullptr, nullptr);
  HLLoop *L = T.HNU->createHLLoop();
  HLNode *E = T.label(), *E2 = T.label(), *Pre = T.label(), *Post = T.label(),
         *Last = T.label();
  // The pointers have different static types, and the casts give the initialiser list a single
  // element type.
  for (HLNode *N : {static_cast<HLNode *>(NoCases), static_cast<HLNode *>(Empty),
                    static_cast<HLNode *>(ElseOnly), static_cast<HLNode *>(TwoPreds),
                    static_cast<HLNode *>(L), Last})
    T.HNU->insertAsLastChild(T.Reg, N);
  T.HNU->insertAsLastChild(ElseOnly, E, false);
  T.HNU->insertAsLastChild(TwoPreds, E2, false);
  T.HNU->insertAsLastPreheaderNode(L, Pre);
  T.HNU->insertAsLastPostexitNode(L, Post);
  T.HNU->initTopSortNum();
  EXPECT_TRUE(T.HNU->removeEmptyNodes(T.Reg, true));
  std::vector<HLNode *> Left;
  for (HLNode &N : T.Reg->getChildren())
    Left.push_back(&N);
  // Both switches are gone, and Pre and Post stand where the loop was, in that order. The two ifs
  // stay because each still has an else node.
  EXPECT_EQ(Left, (std::vector<HLNode *>{ElseOnly, TwoPreds, Pre, Post, Last}));
  EXPECT_LT(Pre->getTopSortNum(), Post->getTopSortNum());
  EXPECT_EQ(ElseOnly->getFirstThenChild(), E);
  EXPECT_FALSE(ElseOnly->hasElseChildren());
  // FCMP_FALSE is the inverse of FCMP_TRUE, so it shows that the predicate was inverted along with
  // the exchange of the branches.
  EXPECT_EQ(ElseOnly->pred_begin()->Kind, CmpInst::FCMP_FALSE);
  EXPECT_EQ(TwoPreds->getFirstElseChild(), E2);
  EXPECT_FALSE(TwoPreds->hasThenChildren());
  // A second run finds nothing to remove and returns false, so the walk can be repeated without
  // further change.
  EXPECT_FALSE(T.HNU->removeEmptyNodes(T.Reg, true));
  // Removing the last node of nested ifs with parents on empties them all.
  HLIf *Outer = T.HNU->createHLIf(), *Inner = T.HNU->createHLIf();
  HLLoop *Leaf = T.HNU->createHLLoop();
  T.HNU->insertAsLastChild(T.Reg, Outer);
  T.HNU->insertAsLastChild(Outer, Inner, true);
  T.HNU->insertAsLastChild(Inner, Leaf, false);
  // The walk starts at the empty loop. Its removal empties Inner, and the removal of Inner empties
  // Outer; the climb ends at the region.
  EXPECT_TRUE(T.HNU->removeEmptyNodes(Leaf, true));
  EXPECT_EQ(Outer->getParent(), nullptr);
  EXPECT_EQ(Inner->getParent(), nullptr);
  EXPECT_FALSE(Outer->hasThenChildren());
}

/// A cached analysis of the test that records what it is told.
template <HIRAnalysisBase::HIRAnalysisVal Kind> struct RecordingAnalysis : HIRAnalysisBase {
  RecordingAnalysis() : HIRAnalysisBase(Kind) {}
  // Lets the LLVM casts tell one recorder from another by the analysis kind, which is fixed for
  // each instantiation.
  static bool classof(const HIRAnalysisBase *A) { return A->getHIRAnalysisID() == Kind; }
  void markLoopBodyModified(const HLLoop *L) override { Log.push_back("body" + name(L)); }
  void markLoopBoundsModified(const HLLoop *L) override { Log.push_back("bounds" + name(L)); }
  void markNonLoopRegionModified(const HLRegion *) override { Log.push_back("region"); }
  // Loops are logged by nesting level, so body2 means the body of a loop at level 2. This names a
  // loop uniquely only in a plain nest such as the one used below.
  static std::string name(const HLLoop *L) { return std::to_string(L->getNestingLevel()); }
  std::vector<std::string> Log;
};
using DDRecorder = RecordingAnalysis<HIRAnalysisBase::HIRDDAnalysisVal>;
using LocalityRecorder = RecordingAnalysis<HIRAnalysisBase::HIRLoopLocalityVal>;

// Holds plain pointers it does not own and passes them on in list order.
struct ListProvider : HIRAnalysisProvider {
  void forEachCached(function_ref<void(HIRAnalysisBase &)> Fn) const override {
    for (HIRAnalysisBase *A : Cached)
      Fn(*A);
  }
  std::vector<HIRAnalysisBase *> Cached;
};

TEST(HLNodeTree, InvalidationReachesTheCachedAnalysesButTheExceptions) {
  Tree T;
  HLLoop *Outer = T.HNU->createHLLoop(), *Inner = T.HNU->createHLLoop();
  HLLabel *InBody = T.label(), *AtTop = T.label();
  T.HNU->insertAsLastChild(T.Reg, Outer);
  T.HNU->insertAsLastChild(T.Reg, AtTop);
  T.HNU->insertAsFirstChild(Outer, Inner);
  T.HNU->insertAsFirstChild(Inner, InBody);
  // With no provider nothing is found.
  HIRInvalidationUtils::invalidateBody(Outer);
  HIRInvalidationUtils::invalidateParentLoopBodyOrRegion(AtTop);

  DDRecorder DD;
  LocalityRecorder Locality;
  ListProvider P;
  P.Cached = {&DD, &Locality};
  T.FW->setAnalysisProvider(&P);
  // The template arguments name the analyses to leave out, so this call reaches only the locality
  // recorder.
  HIRInvalidationUtils::invalidateBody<DDRecorder>(Inner);
  HIRInvalidationUtils::invalidateBounds(Outer);
  HIRInvalidationUtils::invalidateParentLoopBodyOrRegion(InBody);
  HIRInvalidationUtils::invalidateParentLoopBodyOrRegion(AtTop);
  // A new label has neither a parent loop nor a region, so nothing is logged for it.
  HIRInvalidationUtils::invalidateParentLoopBodyOrRegion(T.label());
  HIRInvalidationUtils::invalidateLoopNestBody<LocalityRecorder, DDRecorder>(Outer);
  HIRInvalidationUtils::invalidateLoopNestBody<LocalityRecorder>(Outer);
  // The first call skips this recorder. It then sees the bounds of Outer, the body of Inner, the
  // region and, from the last nest call, both bodies from the outside in. The nest call that names
  // both recorders reaches neither.
  EXPECT_EQ(DD.Log, (std::vector<std::string>{"bounds1", "body2", "region", "body1", "body2"}));
  EXPECT_EQ(Locality.Log, (std::vector<std::string>{"body2", "bounds1", "body2", "region"}));

  // The empty-node walk invalidates the places it changed: the loop around
  // a removed node, or the region outside loops.
  DD.Log.clear();
  HLIf *EmptyIf = T.HNU->createHLIf();
  T.HNU->insertAsLastChild(Inner, EmptyIf);
  HLSwitch *EmptySwitch = T.HNU->createHLSwitch(1);
  T.HNU->insertAsLastChild(T.Reg, EmptySwitch);
  EXPECT_TRUE(T.HNU->removeEmptyNodes(T.Reg, false));
  // The switch is the last node of the region and is logged before the if deeper in the tree,
  // which lies in the loop at level 2.
  EXPECT_EQ(DD.Log, (std::vector<std::string>{"region", "body2"}));
  // Nothing removed, nothing invalidated.
  DD.Log.clear();
  EXPECT_FALSE(T.HNU->removeEmptyNodes(T.Reg, false));
  EXPECT_TRUE(DD.Log.empty());
  // The provider and recorders are destroyed before T, so the framework must not keep pointing at
  // them.
  T.FW->setAnalysisProvider(nullptr);
}

TEST(HLNodeTree, VisitorOrderSkipsAndStops) {
  Tree T;
  HLLoop *L = T.HNU->createHLLoop();
  HLIf *If = T.HNU->createHLIf();
  HLSwitch *S = T.HNU->createHLSwitch(2);
  std::map<const HLNode *, std::string> Names{{T.Reg, "R"}, {L, "L"}, {If, "I"}, {S, "S"}};
  // Registers the name when the label is made, so the recorder finds a text for each node it
  // meets.
  auto Label = [&](const char *Name) {
    HLLabel *N = T.label();
    Names[N] = Name;
    return N;
  };
  T.HNU->insertAsLastChild(T.Reg, L);
  T.HNU->insertAsLastPreheaderNode(L, Label("pre"));
  T.HNU->insertAsFirstPostexitNode(L, Label("post"));
  T.HNU->insertAsFirstChild(L, If);
  // The branches and cases are filled in reverse order on purpose of the comparison below: the
  // visit has to follow the ranges, not the order of insertion.
  T.HNU->insertAsLastChild(If, Label("else"), false);
  T.HNU->insertAsLastChild(If, Label("then"), true);
  T.HNU->insertAfter(If, S);
  T.HNU->insertAsLastDefaultChild(S, Label("default"));
  T.HNU->insertAsLastChild(S, Label("case2"), 2);
  T.HNU->insertAsLastChild(S, Label("case1"), 1);
  T.HNU->insertAsLastChild(T.Reg, Label("end"));

  struct Recorder : HLNodeVisitor<Recorder> {
    using HLNodeVisitor<Recorder>::visit;
    std::map<const HLNode *, std::string> &Names;
    std::string Order;
    const HLNode *Skip = nullptr;
    unsigned Limit = ~0u;
    explicit Recorder(std::map<const HLNode *, std::string> &N) : Names(N) {}
    // Each visit and each postVisit counts against the limit, which starts so high that it plays
    // no part unless a test lowers it.
    void note(const HLNode *N, const char *Suffix = "") {
      Order += Names[N] + Suffix + " ";
      --Limit;
    }
    void visit(HLRegion *N) { note(N); }
    void visit(HLLoop *N) { note(N); }
    void visit(HLIf *N) { note(N); }
    void visit(HLSwitch *N) { note(N); }
    void visit(HLLabel *N) { note(N); }
    void postVisit(HLLoop *N) { note(N, "/"); }
    void postVisit(HLIf *N) { note(N, "/"); }
    void postVisit(HLSwitch *N) { note(N, "/"); }
    void postVisit(HLRegion *N) { note(N, "/"); }
    // The skipped node itself is still visited; only what belongs to it is left out.
    bool skipRecursion(const HLNode *N) { return N == Skip; }
    bool isDone() const { return Limit == 0; }
  };
  Recorder All(Names);
  T.HNU->visitAll(All);
  // Preheader nodes come before their loop, as in the numbering. The postexit comes after the
  // loop's postVisit, so that call marks the end of the body.
  EXPECT_EQ(All.Order, "R pre L I then else I/ S case1 case2 default S/ L/ post end R/ ");
  Recorder Skipping(Names);
  Skipping.Skip = L;
  HLNodeUtils::visit(Skipping, T.Reg);
  // Skipping L also drops its preheader, its postexit and its postVisit.
  EXPECT_EQ(Skipping.Order, "R L end R/ ");
  Recorder Stopping(Names);
  Stopping.Limit = 4;
  HLNodeUtils::visit(Stopping, L);
  // The fourth note uses up the limit. The visit ends there, and the containers still open get no
  // postVisit.
  EXPECT_EQ(Stopping.Order, "pre L I then ");
}

/// Runs `Body` on a thread with a 1 MiB stack.
void onSmallStack(std::function<void()> Body) {
  pthread_attr_t Attr;
  pthread_attr_init(&Attr);
  pthread_attr_setstacksize(&Attr, 1 << 20);
  pthread_t Thread;
  // A lambda without captures converts to the plain function pointer pthread needs, and Body
  // travels as the argument.
  auto Run = [](void *Arg) -> void * {
    (*static_cast<std::function<void()> *>(Arg))();
    return nullptr;
  };
  // Passing the address of Body is sound because the join below waits for the thread before this
  // function returns.
  ASSERT_EQ(pthread_create(&Thread, &Attr, Run, &Body), 0);
  pthread_join(Thread, nullptr);
  pthread_attr_destroy(&Attr);
}

TEST(HLNodeTree, DeepAndWideTreesOnASmallStack) {
  Tree T;
  onSmallStack([&] {
    // A 5,000-deep if chain, attached at once so every level is numbered.
    HLNode *Parent = T.Reg;
    T.HNU->initTopSortNum();
    std::vector<HLIf *> Chain;
    HLIf *Top = nullptr;
    // The chain is built from the top down while detached, so no level gets a number yet. With
    // 5,000 levels on 1 MiB, a walk that recursed once per level would have about 200 bytes for
    // each frame.
    for (int I = 0; I < 5000; ++I) {
      HLIf *If = T.HNU->createHLIf();
      if (Top)
        T.HNU->insertAsLastChild(cast<HLIf>(Parent), If, true);
      else
        Top = If;
      Parent = If;
      Chain.push_back(If);
    }
    HLNode *Deep = T.label();
    T.HNU->insertAsLastChild(Chain.back(), Deep, false);
    // One insertion numbers the whole chain, so this is where depth tells.
    T.HNU->insertAsLastChild(T.Reg, Top);
    EXPECT_GT(Deep->getTopSortNum(), Chain.back()->getTopSortNum());
    EXPECT_EQ(Top->getMaxTopSortNum(), Deep->getTopSortNum());
    HLLoop *L = T.HNU->createHLLoop();
    T.HNU->insertAsLastChild(Chain.back(), L, true);
    // Ifs add nothing to the nesting level, so a loop under 5,000 of them is still at level 1.
    EXPECT_EQ(L->getNestingLevel(), 1u);
    T.HNU->updateNumLoopExits(T.Reg);
    HLNodeList Clones;
    T.HNU->cloneSequenceImpl(&Clones, Top, nullptr);
    // The visitor walks the chain with its own stack.
    struct Counter : HLNodeVisitor<Counter> {
      using HLNodeVisitor<Counter>::visit;
      unsigned Ifs = 0, Labels = 0;
      void visit(HLIf *) { ++Ifs; }
      void visit(HLLabel *) { ++Labels; }
    } Count;
    T.HNU->visitAll(Count);
    EXPECT_EQ(Count.Ifs, Chain.size());
    // Deep is the only label in the region at this point; the clones are in a separate list and
    // are not visited.
    EXPECT_EQ(Count.Labels, 1u);
    // Only the empty loop goes: the last if keeps its else node.
    EXPECT_TRUE(T.HNU->removeEmptyNodes(T.Reg, true));
    EXPECT_EQ(L->getParent(), nullptr);
    EXPECT_EQ(Top->getParent(), T.Reg);
    // 100,000 nodes in one region, with insertions at one spot.
    HLNode *Mid = nullptr;
    for (int I = 0; I < 100000; ++I) {
      HLNode *N = T.label();
      T.HNU->insertAsLastChild(T.Reg, N);
      if (I == 50000)
        Mid = N;
    }
    // A gap of 2048 takes eleven insertions at one spot, so 200 of them force renumbering again
    // and again in the middle of a long range.
    for (int I = 0; I < 200; ++I)
      T.HNU->insertBefore(Mid, T.label());
    unsigned Prev = 0;
    bool Increasing = true;
    HLNodeUtils::walkRange(T.Reg, T.Reg->getChildren().begin(), T.Reg->getChildren().end(),
                           [&](HLNode *N) {
                             // One flag gathers the result of all comparisons, so a failure is
                             // reported once and not for thousands of nodes.
                             Increasing &= N->getTopSortNum() > Prev;
                             Prev = N->getTopSortNum();
                             return true;
                           });
    EXPECT_TRUE(Increasing);
    // Renumbers the deep chain and the wide range together, still on the small stack.
    T.HNU->initTopSortNum();
  });
}

} // namespace
