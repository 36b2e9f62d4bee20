// Add/sub reassociation step by step: the trees a block yields (leaves in
// order, their signs and shifts), clusters, shared groups and the chains
// generated from canonical forms.

#include "Zemyx_AddSubReassociate.h"

#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ValueSymbolTable.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace llvm;
using namespace llvm::zemyx_addsubreassoc;

namespace {

// A body that fails to parse is recorded as a test failure with the parser's message, and null
// comes back. Callers either assert on the pointer or return an empty result. The layout line is
// put in front of the body, so line numbers in a message are one higher than in the body itself.
std::unique_ptr<Module> Parse(LLVMContext& context, const std::string& body) {
  SMDiagnostic error;
  std::unique_ptr<Module> module = parseAssemblyString(
      "target datalayout = \"e-m:e-i64:64-f80:128-n8:16:32:64-S128\"\n" + body, error, context);
  if (!module) {
    std::string text;
    raw_string_ostream stream(text);
    error.print("fixture", stream);
    ADD_FAILURE() << text;
  }
  return module;
}

/// A leaf as "name op" ("a +", "b -", "x + shl 3"), the leaf's name or its
/// instruction's opcode name.
std::string Describe(const CanonNode& node) {
  std::string text;
  // The leaf is held through a tracking handle, which turns null once its value is deleted. Such a
  // leaf prints as "<null>" rather than being dereferenced.
  const Value* value = node.Leaf;
  if (!value)
    text = "<null>";
  else if (value->hasName())
    text = value->getName().str();
  else if (const auto* I = dyn_cast<Instruction>(value))
    text = I->getOpcodeName();
  else
    text = "?";
  // Plus stands for the operations that add or multiply the leaf in. Everything else prints minus,
  // so a divisor (FDiv) looks the same as a subtracted leaf.
  switch (node.OpData.Opcode) {
  case Instruction::Add:
  case Instruction::FAdd:
  case Instruction::FMul:
    text += " +";
    break;
  default:
    text += " -";
  }
  // Operations distributed over the leaf follow its sign. With %s = (a + b) << 3, leaf a prints as
  // "a + shl 3". The cast asserts on an amount that is not an integer constant, so fixtures have
  // to shift by literals.
  for (const auto& [opcode, amount] : node.OpData.DistributedOps)
    text += std::string(" ") + Instruction::getOpcodeName(opcode) + " " +
            std::to_string(cast<ConstantInt>(amount)->getZExtValue());
  return text;
}

// Trees and groups are printed through this overload too. A node's text holds at least a sign, so
// an empty string can only mean that nothing was appended yet, and a form without leaves gives "".
std::string Describe(const CanonForm& form) {
  std::string text;
  for (const CanonNode& node : form.Leaves)
    text += (text.empty() ? "" : ", ") + Describe(node);
  return text;
}

/// The trees of the function's entry block, as "[root] leaves" lines in
/// discovery order, with "shared" after a tree that has shared leaves.
std::vector<std::string> TreesOf(Function& F) {
  // Tree building is run here without scalar evolution, hence the null pointer. Neither clusters
  // nor groups are built, so the leaves appear as discovery left them.
  AddSubReassociate worker(F.getDataLayout(), nullptr, &F);
  worker.buildInitialTrees(&F.getEntryBlock());
  std::vector<std::string> trees;
  for (const auto& tree : worker.Trees) {
    // Roots are identified by name alone, so the fixtures name each add or sub that is expected to
    // root a tree.
    std::string text = "[" + tree->Root->getName().str() + "] " + Describe(*tree);
    if (tree->HasSharedLeaves)
      text += " shared";
    trees.push_back(text);
  }
  return trees;
}

// The expected order shows that a leaf is recorded when it is met, while an inner node is expanded
// later. For ((a + b) - c) + d the root gives d, the sub then gives c, and a + b comes last. Signs
// multiply on the way down: in a - (b - c) the inner sub is itself negated, so b is minus and c is
// plus again.
TEST(AddSubReassociateTrees, LeavesInOrderWithSignsAndShifts) {
  struct Row {
    const char* what;
    const char* body;
    // Later roots come first: in the shared-leaf row %u precedes %r, which precedes %ab. An empty
    // list means that the block must yield no tree at all.
    std::vector<std::string> trees;
  } rows[] = {
      {"((a + b) - c) + d",
       "%ab = add i32 %a, %b\n %abc = sub i32 %ab, %c\n %r = add i32 %abc, %d\n",
       {"[r] d +, c -, a +, b +"}},
      {"a - (b - c)", "%bc = sub i32 %b, %c\n %r = sub i32 %a, %bc\n", {"[r] a +, b -, c +"}},
      {"(x + y) << 3 under an add; a second shift stays a leaf",
       "%xy = add i32 %a, %b\n %s = shl i32 %xy, 3\n %cd = add i32 %c, %d\n"
       " %t = shl i32 %cd, 2\n %r = add i32 %s, %t\n",
       {"[r] t +, a + shl 3, b + shl 3", "[cd] c +, d +"}},
      {"an or whose operands may share bits is a leaf",
       "%o = or i32 %a, %b\n %r = add i32 %o, %c\n", {"[r] o +, c +"}},
      {"an or of disjoint bits adds",
       "%h = shl i32 %a, 8\n %l = and i32 %b, 255\n %o = or i32 %h, %l\n %r = add i32 %o, %c\n",
       {"[r] c +, l +, a + shl 8"}},
      {"an fadd without every fast-math flag is neither root nor inner node",
       "%fa = sitofp i32 %a to float\n %fb = sitofp i32 %b to float\n"
       " %fc = sitofp i32 %c to float\n %i = fadd nnan ninf nsz arcp contract afn float %fa, %fb\n"
       " %r = fadd fast float %i, %fc\n %q = fadd reassoc float %fa, %fb\n",
       {"[r] i +, fc +"}},
      {"an inner node with a second use is a shared leaf",
       "%ab = add i32 %a, %b\n %r = add i32 %ab, %c\n %u = add i32 %ab, %d\n",
       {"[u] ab +, d + shared", "[r] ab +, c + shared", "[ab] a +, b +"}},
      {"a block without a tree of two leaves", "%n = xor i32 %a, 7\n %m = mul i32 %n, %b\n", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LLVMContext context;
    // All rows share one signature of four i32 arguments, so the floating-point row has to make
    // its operands with sitofp.
    auto module = Parse(context, std::string("define void @f(i32 %a, i32 %b, i32 %c, i32 %d) {\n ") +
                                     row.body + " ret void\n}\n");
    ASSERT_TRUE(module);
    EXPECT_EQ(TreesOf(*module->getFunction("f")), row.trees);
  }
}

TEST(AddSubReassociateTrees, OperandsOfAnotherBlockAreLeaves) {
  LLVMContext context;
  auto module = Parse(context, R"(
define void @f(i32 %a, i32 %b, i32 %c) {
entry:
  %ab = add i32 %a, %b
  br label %next
next:
  %r = add i32 %ab, %c
  %s = add i32 %r, %a
  ret void
}
)");
  ASSERT_TRUE(module);
  Function& F = *module->getFunction("f");
  AddSubReassociate worker(F.getDataLayout(), nullptr, &F);
  // The second block alone is handed over. The entry block's %ab therefore gets no tree, although
  // it is an add of two leaves.
  worker.buildInitialTrees(&*std::next(F.begin()));
  // %r reads a value of the entry block: it is a leaf of %s, and a tree
  // of its own.
  ASSERT_EQ(worker.Trees.size(), 2u);
  EXPECT_EQ(Describe(*worker.Trees[0]), "r +, a +");
  EXPECT_EQ(Describe(*worker.Trees[1]), "ab +, c +");
}

// Twice the pending inner nodes plus the leaves reach 64: from there on
// every operand is a leaf; the chain's cut is the root of the next tree.
TEST(AddSubReassociateTrees, TreeSizeLimitCutsAChain) {
  // Each link adds a different constant, i + 1, which makes it possible to tell the leaves apart
  // when working out where the cut falls.
  std::string body = "define void @f(i32 %x) {\n  %s0 = add i32 %x, 1\n";
  for (int i = 1; i < 100; ++i)
    body += "  %s" + std::to_string(i) + " = add i32 %s" + std::to_string(i - 1) + ", " +
            std::to_string(i + 1) + "\n";
  body += "  ret void\n}\n";
  LLVMContext context;
  auto module = Parse(context, body);
  ASSERT_TRUE(module);
  Function& F = *module->getFunction("f");
  AddSubReassociate worker(F.getDataLayout(), nullptr, &F);
  worker.buildInitialTrees(&F.getEntryBlock());
  ASSERT_EQ(worker.Trees.size(), 2u);
  // Going down from %s99, each add leaves its constant behind and one pending node. When %s35 is
  // expanded, the constants of %s99 to %s36 make 64 leaves and nothing is pending, so the limit is
  // reached. Both operands of %s35 then become leaves: %s34 at index 64 and the constant 36 at
  // index 65, 66 in total.
  EXPECT_EQ(worker.Trees[0]->Leaves.size(), 66u);
  const Value* cut = worker.Trees[0]->Leaves[64].Leaf;
  EXPECT_EQ(cut->getName(), "s34");
  EXPECT_EQ(worker.Trees[1]->Root->getName(), "s34");
  // The remaining chain is %s34 down to %s0, 35 adds: their 35 constants plus %x make 36 leaves.
  EXPECT_EQ(worker.Trees[1]->Leaves.size(), 36u);
}

/// A worker over a function of `count` roots (adds of arguments); trees
/// made by hand, with the given leaf arguments.
struct HandTrees {
  // Members are destroyed in reverse order, so the worker with its value handles goes first, then
  // the module, then the context. Keep this declaration order, because a module must not outlive
  // its context.
  LLVMContext context;
  std::unique_ptr<Module> module;
  std::unique_ptr<AddSubReassociate> worker;

  explicit HandTrees(const std::vector<std::vector<int>>& leaves) {
    std::string body = "define void @f(";
    // Leaf numbers in the tests index these arguments, so they have to stay below 40.
    for (int i = 0; i < 40; ++i)
      body += (i ? ", i32 %v" : "i32 %v") + std::to_string(i);
    body += ") {\n";
    // Each root is the same add of %v0 and %v1. It merely gives its tree an instruction of its
    // own; the leaves are set by hand and need not match the root's operands.
    for (size_t t = 0; t < leaves.size(); ++t)
      body += "  %r" + std::to_string(t) + " = add i32 %v0, %v1\n";
    body += "  ret void\n}\n";
    module = Parse(context, body);
    Function& F = *module->getFunction("f");
    worker = std::make_unique<AddSubReassociate>(F.getDataLayout(), nullptr, &F);
    // The iterator moves on by one add per tree. There are as many adds as leaf lists, so it never
    // hands out the closing ret as a root.
    auto root = F.getEntryBlock().begin();
    for (const std::vector<int>& values : leaves) {
      auto tree = std::make_unique<Tree>(&module->getDataLayout(), &*root++);
      for (int v : values)
        tree->Leaves.push_back({WeakTrackingVH(F.getArg(v)), OpcodeData(Instruction::Add)});
      worker->Trees.push_back(std::move(tree));
    }
  }

  /// The clusters as "first:size".
  std::vector<std::string> clusters() {
    // Clustering may reorder the worker's trees, and a cluster is a range of positions in the
    // reordered list, not in the list that the test passed in.
    worker->clusterTrees();
    std::vector<std::string> text;
    for (const auto& c : worker->Clusters)
      text.push_back(std::to_string(c.Begin) + ":" + std::to_string(c.Size));
    return text;
  }
};

std::vector<int> Range(int first, int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i)
    values.push_back(first + i);
  return values;
}

TEST(AddSubReassociateClusters, SizeAndMatchRules) {
  struct Row {
    const char* what;
    // The first list is the leader and the second the candidate. The size difference is divided by
    // the candidate's size, which is why swapping the 10-leaf and 16-leaf trees changes the
    // result. In the swapped row the match rule holds as well: 10 of the candidate's 16 leaves are
    // shared, and 100 * 10 / 16 is above 50.
    std::vector<std::vector<int>> trees;
    // In the duplicate row the leader's 0, 0 and 1 all count against the candidate's four leaves,
    // so 100 * 3 / 4 = 75 passes. A single tree has nothing to join, and no cluster is reported
    // for it.
    std::vector<std::string> clusters;
  } rows[] = {
      // 6 / 10 = 0.6 is not below 0.5; 6 / 16 = 0.375 is.
      {"a 10-leaf candidate of a 16-leaf leader", {Range(0, 16), Range(0, 10)}, {}},
      {"a 16-leaf candidate of a 10-leaf leader", {Range(0, 10), Range(0, 16)}, {"0:2"}},
      // 100 * 2 / 4 = 50 is not above 50.
      {"half the candidate's leaves in the leader", {{0, 1, 10, 11}, {0, 1, 2, 3}}, {}},
      {"a value the leader holds twice counts twice", {{0, 0, 1, 10}, {0, 1, 2, 3}}, {"0:2"}},
      {"one tree", {Range(0, 4)}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HandTrees hand(row.trees);
    EXPECT_EQ(hand.clusters(), row.clusters);
  }
}

// A leader takes its matches from a window of the 32 trees after it and
// holds at most 33; a tree it skips moves back behind its matches.
TEST(AddSubReassociateClusters, ClusterOfAtMost33Trees) {
  {
    HandTrees hand(std::vector<std::vector<int>>(40, Range(0, 4)));
    EXPECT_EQ(hand.clusters(), (std::vector<std::string>{"0:33", "33:7"}));
  }
  std::vector<std::vector<int>> trees(40, Range(0, 4));
  // This tree shares no value with the others. It still takes up one of the 32 places in the first
  // leader's window, so 31 matches are left and the cluster has 32 trees instead of 33.
  trees[1] = Range(20, 4);
  HandTrees hand(trees);
  EXPECT_EQ(hand.clusters(), (std::vector<std::string>{"0:32", "33:7"}));
  // The skipped tree now stands right behind the first cluster, at index 32. Nothing after it
  // matches, so it forms no cluster, and the remaining seven trees start at 33.
  EXPECT_EQ(hand.worker->Trees[32]->Leaves[0].Leaf, hand.module->getFunction("f")->getArg(20));
}

/// The groups of the first cluster of the entry block's trees, as
/// "leaves | flags" with one flag (1 same sign, 0 reversed) per tree.
std::vector<std::string> GroupsOf(const std::string& body) {
  LLVMContext context;
  auto module = Parse(context, body);
  if (!module)
    return {};
  Function& F = *module->getFunction("f");
  AddSubReassociate worker(F.getDataLayout(), nullptr, &F);
  worker.buildInitialTrees(&F.getEntryBlock());
  worker.clusterTrees();
  std::vector<std::string> groups;
  if (worker.Clusters.empty())
    return groups;
  worker.buildMaxReuseGroups(0);
  for (const auto& [group, list] : worker.Groups) {
    std::string text = Describe(group) + " |";
    for (const auto& [tree, same] : list)
      text += same ? " 1" : " 0";
    groups.push_back(text);
  }
  return groups;
}

TEST(AddSubReassociateGroups, SharedLeavesWithTheirSigns) {
  struct Row {
    const char* what;
    const char* body;
    // In the second row %r2 is found first and adds a, b and c, which %r1 subtracts, hence the
    // flags 1 and 0. %x is added in both trees, so a single flag per tree could not cover it along
    // with the others. In the last row %r3 shares just %a, too little to match, so the flags
    // belong to the other two trees.
    std::vector<std::string> groups;
  } rows[] = {
      {"a + b + c + x and a + b + c + y",
       "%1 = add i32 %a, %b\n %2 = add i32 %1, %c\n %r1 = add i32 %2, %x\n"
       " %3 = add i32 %a, %b\n %4 = add i32 %3, %c\n %r2 = add i32 %4, %y\n",
       {"b +, a +, c + | 1 1"}},
      {"x - a - b - c, then a + b + c + x",
       "%1 = sub i32 %x, %a\n %2 = sub i32 %1, %b\n %r1 = sub i32 %2, %c\n"
       " %3 = add i32 %a, %b\n %4 = add i32 %3, %c\n %r2 = add i32 %4, %x\n",
       {"b +, a +, c + | 1 0"}},
      {"a value of one tree only", "%1 = add i32 %a, %b\n %r1 = add i32 %1, %c\n"
                                   " %2 = add i32 %a, %b\n %r2 = add i32 %2, %x\n"
                                   " %r3 = add i32 %a, %y\n",
       {"b +, a + | 1 1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The unnamed entry block takes number 0, so the temporaries in the bodies have to be numbered
    // from %1 without gaps.
    EXPECT_EQ(GroupsOf(std::string("define void @f(i32 %a, i32 %b, i32 %c, i32 %x, i32 %y) {\n ") +
                       row.body + " ret void\n}\n"),
              row.groups);
  }
}

// Groups of instruction leaves are put in opcode order; leaves that are
// no instruction come first.
TEST(AddSubReassociateGroups, SortByOpcode) {
  LLVMContext context;
  auto module = Parse(context, R"(
define void @f(i32 %a, ptr %p) {
  %l = load i32, ptr %p
  %m = mul i32 %a, %a
  %s = shl i32 %a, 1
  %x = xor i32 %a, 3
  ret void
}
)");
  ASSERT_TRUE(module);
  Function& F = *module->getFunction("f");
  Group group;
  // The input order puts no leaf at its final position, so a sort that does nothing cannot pass.
  for (const char* name : {"x", "s", "a", "l", "m"}) {
    Value* value = name[0] == 'a' ? static_cast<Value*>(F.getArg(0))
                                  : static_cast<Value*>(F.getValueSymbolTable()->lookup(name));
    group.Leaves.push_back({WeakTrackingVH(value), OpcodeData(Instruction::Add)});
  }
  group.sort();
  // The order follows LLVM's opcode numbering, in which mul comes before shl, shl before xor, and
  // load after the binary operators.
  EXPECT_EQ(Describe(group), "a +, m +, s +, x +, l +");
}

/// The groups of the block's first cluster with scalar evolution at hand,
/// for the loads' distances.
std::vector<std::string> GroupsWithDistances(const std::string& body) {
  LLVMContext context;
  auto module = Parse(context, body);
  if (!module)
    return {};
  Function& F = *module->getFunction("f");
  // Each analysis refers to those declared above it, and the worker uses scalar evolution. The
  // declaration order makes sure that users are destroyed before what they refer to.
  TargetLibraryInfoImpl libraryImpl(module->getTargetTriple());
  TargetLibraryInfo library(libraryImpl);
  AssumptionCache assumptions(F);
  DominatorTree dominators(F);
  LoopInfo loops(dominators);
  ScalarEvolution evolution(F, library, assumptions, dominators, loops);
  AddSubReassociate worker(F.getDataLayout(), &evolution, &F);
  worker.buildInitialTrees(&F.getEntryBlock());
  worker.clusterTrees();
  std::vector<std::string> groups;
  if (worker.Clusters.empty())
    return groups;
  worker.buildMaxReuseGroups(0);
  for (const auto& [group, list] : worker.Groups)
    groups.push_back(Describe(group));
  return groups;
}

/// Trees sharing the loads l* (three trees) and m* (two of them), l_k of
/// element 2k and m_k of element 2k + 1 (so that only the order pairing
/// each m_k with l_k has the smallest distances); the sums of m are written
/// in the order `order`.
std::string LoadTrees(int count, const std::vector<int>& order) {
  std::string text = "define void @f(ptr %p, i32 %x, i32 %y, i32 %u, i32 %v) {\n";
  for (int k = 0; k < count; ++k) {
    const std::string n = std::to_string(k);
    text += "  %gl" + n + " = getelementptr i32, ptr %p, i64 " + std::to_string(2 * k) + "\n";
    text += "  %l" + n + " = load i32, ptr %gl" + n + "\n";
    text += "  %gm" + n + " = getelementptr i32, ptr %p, i64 " + std::to_string(2 * k + 1) + "\n";
    text += "  %m" + n + " = load i32, ptr %gm" + n + "\n";
  }
  // The counter is shared by all three sums, since value names must be unique within a function.
  int counter = 0;
  // Writes a left-leaning chain, so n leaves give n - 1 adds. The list must not be empty. The
  // store then uses the final sum.
  auto sum = [&](std::vector<std::string> leaves) {
    std::string previous = leaves[0];
    for (size_t i = 1; i < leaves.size(); ++i) {
      const std::string name = std::string("%s") + std::to_string(counter++);
      text += "  " + name + " = add i32 " + previous + ", " + leaves[i] + "\n";
      previous = name;
    }
    text += "  store volatile i32 " + previous + ", ptr %p\n";
  };
  std::vector<std::string> l, m;
  for (int k = 0; k < count; ++k)
    l.push_back(std::string("%l") + std::to_string(k));
  for (int k : order)
    m.push_back(std::string("%m") + std::to_string(k));
  std::vector<std::string> third = l, first = l, second = l;
  // Enough leaves of its own to stay within the size rule of the others.
  const char* const own[] = {"%u", "%v", "7", "9"};
  // With count - 1 extra leaves, this tree has 2 * count - 1 leaves against 2 * count + 1 in the
  // others. For count 3 that is 5 against 7: the difference 2 / 5 = 0.4 stays below 0.5, and 3
  // shared of 5 gives 60, above 50. One more extra leaf would make it 3 of 6, exactly 50, and the
  // match would fail.
  third.insert(third.end(), own, own + count - 1);
  first.insert(first.end(), m.begin(), m.end());
  first.push_back("%x");
  second.insert(second.end(), m.begin(), m.end());
  second.push_back("%y");
  // This sum is written first because later roots are found first, which makes it the last of the
  // three trees.
  sum(third);
  sum(first);
  sum(second);
  return text + "  ret void\n}\n";
}

// The second group's leaves are put in the order of the first group's by
// load distance; groups of five cannot be scored at the default depth and
// are sorted (loads among themselves keep their order).
TEST(AddSubReassociateGroups, MemoryCanonicalisation) {
  // The sums list m as 2, 0, 1, yet the group comes out as m1, m0, m2. Each m then stands opposite
  // the l with the same number, one element away.
  EXPECT_EQ(GroupsWithDistances(LoadTrees(3, {2, 0, 1})),
            (std::vector<std::string>{"l1 +, l0 +, l2 +", "m1 +, m0 +, m2 +"}));
  // Here the m group keeps exactly the written order 3, 0, 4, 1, 2, which shows that no pairing
  // with the l group took place.
  EXPECT_EQ(GroupsWithDistances(LoadTrees(5, {3, 0, 4, 1, 2})),
            (std::vector<std::string>{"l1 +, l0 +, l2 +, l3 +, l4 +",
                                      "m3 +, m0 +, m4 +, m1 +, m2 +"}));
}

/// `leaves` ("name op" pairs over the arguments of @f) generated as one
/// chain before @f's return; the instructions made, in order.
std::string Generated(const char* type, std::vector<std::pair<const char*, unsigned>> leaves,
                      bool noFold, bool simplify) {
  LLVMContext context;
  auto module = Parse(context, std::string("define void @f(") + type + " %a, " + type + " %b, " +
                                   type + " %c, " + type + " %x) {\n  ret void\n}\n");
  Function& F = *module->getFunction("f");
  CanonForm form;
  for (auto [name, opcode] : leaves) {
    Value* value = nullptr;
    for (Argument& arg : F.args())
      if (arg.getName() == name)
        value = &arg;
    // A name that is no argument of @f would leave the value null here, so the leaf names are
    // limited to a, b, c and x.
    form.Leaves.push_back({WeakTrackingVH(value), OpcodeData(opcode)});
  }
  if (simplify)
    form.simplify();
  Instruction* ret = F.getEntryBlock().getTerminator();
  Value* result = form.generateCode(ret, noFold);
  std::string text;
  raw_string_ostream stream(text);
  // The block held nothing but the return before generation, so every other instruction in it was
  // made by generateCode.
  for (Instruction& I : F.getEntryBlock())
    if (&I != ret) {
      I.print(stream);
      stream << ";";
    }
  // A result that is not an instruction, such as a plain argument, would not show up in the
  // printed block, so it is named separately.
  if (!isa<Instruction>(result))
    stream << " result " << result->getName();
  // verifyFunction returns true when the function is broken, hence the expectation of false.
  EXPECT_FALSE(verifyFunction(F, &errs()));
  return text;
}

TEST(AddSubReassociateCode, ChainsFromCanonicalForms) {
  using I = Instruction;
  EXPECT_EQ(Generated("i32", {{"x", I::Add}, {"c", I::Sub}}, false, true),
            "  %1 = sub i32 %x, %c;");
  // Without folding, the chain visibly starts from the neutral element 0. With folding, as in the
  // case above, 0 + %x collapses to %x and a single sub remains.
  EXPECT_EQ(Generated("i32", {{"x", I::Add}, {"c", I::Sub}}, true, true),
            "  %1 = add i32 0, %x;  %2 = sub i32 %1, %c;");
  // Both leaves are divisors, so there is no factor to begin with, and the chain divides 1.0 by %b
  // and then by %a.
  EXPECT_EQ(Generated("float", {{"a", I::FDiv}, {"b", I::FDiv}}, false, true),
            "  %1 = fdiv fast float 1.000000e+00, %b;  %2 = fdiv fast float %1, %a;");
  // Left unsimplified, the leaves are taken from last to first: c opens the chain, b is subtracted
  // from it, and a is added at the end.
  EXPECT_EQ(Generated("float", {{"a", I::FAdd}, {"b", I::FSub}, {"c", I::FAdd}}, false, false),
            "  %1 = fsub fast float %c, %b;  %2 = fadd fast float %1, %a;");
  // A lone added leaf folds away completely: no instruction is made and the argument itself is the
  // result.
  EXPECT_EQ(Generated("i32", {{"a", I::Add}}, false, true), " result a");
}

// Several expectations above are worked out from these defaults, such as the 0.5 size difference,
// the match threshold of 50, the cluster window of 32 and the tree size of 64. Changing a default
// means recomputing those tests too.
TEST(AddSubReassociateOptions, Defaults) {
  auto& options = cl::getRegisteredOptions();
  auto value = [&options](const char* name) -> std::string {
    auto it = options.find(name);
    if (it == options.end())
      return "missing";
    // The casts match the exact value type of an option, so one that changes its type, say from
    // unsigned to a wider integer, reports "other type". What is read is the current value, which
    // equals the default as long as nothing in the process has set the option.
    if (auto* b = dynamic_cast<cl::opt<bool>*>(it->second))
      return b->getValue() ? "true" : "false";
    if (auto* u = dynamic_cast<cl::opt<unsigned>*>(it->second))
      return std::to_string(u->getValue());
    if (auto* i = dynamic_cast<cl::opt<int>*>(it->second))
      return std::to_string(i->getValue());
    // std::to_string prints a float with six decimals, so 0.5 has to be expected as "0.500000".
    if (auto* f = dynamic_cast<cl::opt<float>*>(it->second))
      return std::to_string(f->getValue());
    return "other type";
  };
  const std::pair<const char*, const char*> rows[] = {
      {"addsub-reassoc-enable", "true"},
      {"addsub-reassoc-max-bb-iters", "1"},
      {"addsub-reassoc-simplify-trunks", "true"},
      {"addsub-reassoc-simplify-chains", "true"},
      {"addsub-reassoc-canonicalize-group", "true"},
      {"addsub-reassoc-memcan-max-group-size", "8"},
      {"addsub-reassoc-memcan-max-lookup-depth", "32"},
      {"addsub-reassoc-max-scoring-depth", "4"},
      {"addsub-reassoc-max-distributed-instructions", "1"},
      {"addsub-reassoc-unshare-leaves", "true"},
      {"addsub-reassoc-verifier", "false"},
      {"addsub-reassoc-max-unshared-leaves", "32"},
      {"addsub-reassoc-max-tree-size-diff", "0.500000"},
      {"addsub-reassoc-max-cluster-size", "32"},
      {"addsub-reassoc-max-cluster-search", "32"},
      {"addsub-reassoc-tree-match-threshold", "50"},
      {"addsub-reassoc-min-cluster-size", "2"},
      {"addsub-reassoc-max-tree-size", "64"},
      {"addsub-reassoc-max-tree-count", "0"},
  };
  for (const auto& [name, expected] : rows)
    EXPECT_EQ(value(name), expected) << name;
}

} // namespace
