// The IR-region model: the blocks around a region, live-out bookkeeping and
// entry replacement.

#include "LoopOptTestSupport.h"

#include "framework/IRRegion.h"

#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// The blocks form a chain entry, pre, loop, exit, self. loop branches back to itself first and to
// exit second, and self only ever branches to itself, so the function has no return.
const char *const Fixture = R"(
define void @f(i1 %c, i64 %n) {
entry:
  br label %pre
pre:
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %i.next = add i64 %i, 1
  %d = icmp ult i64 %i.next, %n
  br i1 %d, label %loop, label %exit
exit:
  br label %self
self:
  br label %self
}
)";

// Block names are unique within a function, so the first match is the only one. A missing name
// records a non-fatal failure and yields null, and the calling test carries on with that null.
BasicBlock *block(Function &F, StringRef Name) {
  for (BasicBlock &BB : F)
    if (BB.getName() == Name)
      return &BB;
  ADD_FAILURE() << Name.str();
  return nullptr;
}

Instruction *inst(Function &F, StringRef Name) {
  for (Instruction &I : instructions(F))
    if (I.getName() == Name)
      return &I;
  ADD_FAILURE() << Name.str();
  return nullptr;
}

// Names must not be empty, because its first element becomes the entry block. An empty Exit passes
// a null exit block, as the function-level row does.
IRRegion regionOf(Function &F, ArrayRef<StringRef> Names, StringRef Exit, bool FunctionLevel = false) {
  IRRegion::BBlockList Blocks;
  for (StringRef N : Names)
    Blocks.push_back(block(F, N));
  return IRRegion(block(F, Names.front()), Exit.empty() ? nullptr : block(F, Exit), Blocks, {}, {},
                  OptReport(), false, FunctionLevel);
}

TEST(IRRegion, PredecessorAndSuccessorBlocks) {
  zemyx_test::AnalysedModule AM(Fixture);
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("f");
  struct Row {
    const char *what;
    std::vector<StringRef> blocks;
    StringRef exit;
    bool functionLevel;
    StringRef pred, succ;
  } rows[] = {
      // The latch's first successor is the region's own entry.
      {"loop latch", {"loop"}, "loop", false, "pre", "exit"},
      {"preheader and loop", {"pre", "loop"}, "loop", false, "entry", "exit"},
      {"function level", {"entry", "pre", "loop", "exit", "self"}, "", true, "", ""},
      // A block looping on itself has one successor, inside the region.
      {"self loop", {"self"}, "self", false, "exit", ""},
  };
  for (const Row &R : rows) {
    SCOPED_TRACE(R.what);
    IRRegion Region = regionOf(F, R.blocks, R.exit, R.functionLevel);
    BasicBlock *Pred = Region.getPredBBlock();
    BasicBlock *Succ = Region.getSuccBBlock();
    // A null block is compared as an empty string, so "" in a row means that no such block is
    // expected.
    EXPECT_EQ(Pred ? Pred->getName() : "", R.pred);
    EXPECT_EQ(Succ ? Succ->getName() : "", R.succ);
  }
}

TEST(IRRegion, LiveOutsKeepTheirFirstSymbaseAndMoveInOrder) {
  zemyx_test::AnalysedModule AM(Fixture);
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("f");
  IRRegion Region = regionOf(F, {"loop"}, "loop");
  Instruction *I = inst(F, "i"), *Next = inst(F, "i.next"), *D = inst(F, "d");

  Region.addLiveOutTemp(3, I);
  // The second add for the same instruction changes nothing: i stays under 3, and no list is
  // created for 4.
  Region.addLiveOutTemp(4, I);
  EXPECT_EQ(Region.getLiveOutSymbases().lookup(I), 3u);
  EXPECT_EQ(Region.getLiveOuts().lookup(3).size(), 1u);
  EXPECT_FALSE(Region.getLiveOuts().contains(4));

  Region.addLiveOutTemp(5, D);
  Region.addLiveOutTemp(3, Next);
  // Symbase 5 already holds d, so the list [i, i.next] from 3 is appended behind it, giving [d, i,
  // i.next], and the reverse map must follow for each moved instruction.
  Region.replaceLiveOutTemp(3, 5);
  EXPECT_FALSE(Region.getLiveOuts().contains(3));
  const auto &Moved = Region.getLiveOuts().lookup(5);
  ASSERT_EQ(Moved.size(), 3u);
  EXPECT_EQ(Moved[0], D);
  EXPECT_EQ(Moved[1], I);
  EXPECT_EQ(Moved[2], Next);
  for (const Instruction *X : Moved)
    EXPECT_EQ(Region.getLiveOutSymbases().lookup(X), 5u);

  Region.addLiveInTemp(7, I);
  // A live-in symbase keeps its first value, so 7 still maps to i.
  Region.addLiveInTemp(7, Next);
  EXPECT_EQ(Region.getLiveIns().lookup(7), I);
}

TEST(IRRegion, ReplacedEntryIsAlsoTheExitOfAOneBlockRegion) {
  zemyx_test::AnalysedModule AM(Fixture);
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("f");
  BasicBlock *Loop = block(F, "loop"), *Pre = block(F, "pre");
  IRRegion::BBlockList Blocks{Loop};
  // Loop is entry, exit and sole member of both block lists, so one replacement has to update all
  // four places as well as the membership test.
  IRRegion Region(Loop, Loop, Blocks, Blocks, {}, OptReport(), true, false);
  Region.replaceEntryBBlock(Pre);
  EXPECT_EQ(Region.getEntryBBlock(), Pre);
  EXPECT_EQ(Region.getExitBBlock(), Pre);
  EXPECT_EQ(Region.getBBlocks().front(), Pre);
  EXPECT_EQ(Region.getNonLoopBBlocks().front(), Pre);
  EXPECT_TRUE(Region.containsBBlock(Pre));
  EXPECT_FALSE(Region.containsBBlock(Loop));
  Region.addBBlock(Loop);
  EXPECT_TRUE(Region.containsBBlock(Loop));
}

} // namespace
