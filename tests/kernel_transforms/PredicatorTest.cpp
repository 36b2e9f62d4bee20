//===- PredicatorTest.cpp - Blocks of the all-ones bypass form ------------===//

#include "IRFixtures.h"

#include "Predicator.h"

#include "llvm/ADT/Twine.h"
#include "llvm/IR/CFG.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace {

// Checks, on small functions parsed from IR text, how Predicator's static queries classify blocks
// around a branch on an all-ones mask test and which related blocks they return. The helper below
// turns a block name into a pointer, so a table row can name its block; an unknown name records a
// failure and yields null, which the calling test still passes on. The IR tests declare their
// context before the module, because the module has to be destroyed first. The last two tests
// cover the depth limit of the recursive search and its cost.
BasicBlock *block(Function &F, StringRef Name) {
  for (BasicBlock &BB : F)
    if (BB.getName() == Name)
      return &BB;
  ADD_FAILURE() << "no block " << Name.str();
  return nullptr;
}

// Text after the prefix is free, so the _v8 variant matches, while a name one letter short or with
// a letter in front does not. The last row shows that a name starting directly with masked_ is no
// mangled call.
TEST(Predicator, MaskTestNamesNeedTheirWholePrefix) {
  EXPECT_TRUE(Predicator::isAllOne("__ocl_allOne"));
  EXPECT_TRUE(Predicator::isAllOne("__ocl_allOne_v8"));
  EXPECT_FALSE(Predicator::isAllOne("__ocl_allOn"));
  EXPECT_FALSE(Predicator::isAllOne("x__ocl_allOne"));
  EXPECT_TRUE(Predicator::isAllZero("__ocl_allZero"));
  EXPECT_FALSE(Predicator::isAllZero("__ocl_allZer"));
  EXPECT_FALSE(Predicator::isAllZero("__ocl_allOne"));
  EXPECT_TRUE(Predicator::isMangledCall("_Z3foo_maskedf_4_sin"));
  EXPECT_FALSE(Predicator::isMangledCall("masked_sin"));
}

TEST(Predicator, DiamondOnAnAllOnesTest) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, std::string(X86Layout) + R"(
declare i1 @__ocl_allOne_v8(<8 x i1>)
declare i1 @other(<8 x i1>)
define void @f(<8 x i1> %m) {
entry:
  %all = call i1 @__ocl_allOne_v8(<8 x i1> %m)
  br i1 %all, label %unmasked, label %masked
unmasked:
  br label %join
masked:
  br label %join
join:
  %o = call i1 @other(<8 x i1> %m)
  br i1 %o, label %after, label %after
after:
  ret void
orphan:
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  // The types come from a block's neighbours as well as its own branch. join is entered from both
  // the unmasked and the masked side, so it is JOIN although it ends in a conditional branch
  // itself. Both edges into after come from join, and orphan has no predecessor, so these two are
  // ordinary.
  const struct {
    const char *Block;
    Predicator::AllOnesBlockType Type;
  } Rows[] = {
      {"entry", Predicator::ALLONES_BRANCH}, {"unmasked", Predicator::ALLONES},
      {"masked", Predicator::ORIGINAL},      {"join", Predicator::JOIN},
      {"after", Predicator::ORDINARY},       {"orphan", Predicator::ORDINARY},
  };
  for (const auto &Row : Rows)
    EXPECT_EQ(Predicator::getAllOnesBlockType(block(F, Row.Block)), Row.Type) << Row.Block;
  EXPECT_TRUE(Predicator::getAllOnesBranch(block(F, "entry")));
  // A branch on any other call is no all-ones branch.
  EXPECT_FALSE(Predicator::getAllOnesBranch(block(F, "join")));
  // The lookup climbs from the masked block to the branch above it. A block without predecessors
  // has nothing to climb to and gives null.
  EXPECT_EQ(Predicator::getEntryBlockFromOriginal(block(F, "masked")), block(F, "entry"));
  EXPECT_EQ(Predicator::getEntryBlockFromOriginal(block(F, "orphan")), nullptr);
}

TEST(Predicator, SingleBlockLoopForms) {
  LLVMContext context;
  std::unique_ptr<Module> M = parseIR(context, std::string(X86Layout) + R"(
declare i1 @__ocl_allOne(<8 x i1>)
define void @f(<8 x i1> %m, i1 %x) {
entry:
  %all = call i1 @__ocl_allOne(<8 x i1> %m)
  br i1 %all, label %unmasked.loop, label %masked.entry
unmasked.loop:
  %again = call i1 @__ocl_allOne(<8 x i1> %m)
  br i1 %again, label %unmasked.loop, label %unmasked.exit
unmasked.exit:
  br label %join
masked.entry:
  br label %masked.loop
masked.loop:
  br i1 %x, label %masked.loop, label %masked.exit
masked.exit:
  br label %join
join:
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  // The entry still branches on an all-ones call, but its true successor now branches back to
  // itself, so the expected types are the loop forms instead of ALLONES_BRANCH and ALLONES.
  const struct {
    const char *Block;
    Predicator::AllOnesBlockType Type;
  } Rows[] = {
      {"entry", Predicator::SINGLE_BLOCK_LOOP_ENTRY},
      {"unmasked.loop", Predicator::SINGLE_BLOCK_LOOP_ALLONES},
      {"unmasked.exit", Predicator::SINGLE_BLOCK_LOOP_EXIT},
      {"masked.entry", Predicator::SINGLE_BLOCK_LOOP_ORIGINAL_ENTRY},
      {"masked.loop", Predicator::SINGLE_BLOCK_LOOP_ORIGINAL},
      {"masked.exit", Predicator::SINGLE_BLOCK_LOOP_ORIGINAL_EXIT},
      // The unmasked exit (7) is passed over, the masked one (10) ends it.
      {"join", Predicator::ORDINARY},
  };
  for (const auto &Row : Rows)
    EXPECT_EQ(Predicator::getAllOnesBlockType(block(F, Row.Block)), Row.Type) << Row.Block;

  // The lookups from the masked loop go through its first predecessor,
  // which the vectoriser makes its entry block.
  BasicBlock *Loop = block(F, "masked.loop");
  // Predecessors are walked in use-list order, which the parser may leave with the loop's own back
  // edge first. The block has just two uses, so one reversal puts masked.entry in front; otherwise
  // the lookups below would start from the loop itself.
  if (*pred_begin(Loop) == Loop)
    Loop->reverseUseList();
  ASSERT_EQ(*pred_begin(Loop), block(F, "masked.entry"));
  EXPECT_EQ(Predicator::getEntryBlockFromLoopOriginal(Loop), block(F, "entry"));
  EXPECT_EQ(Predicator::getAllOnesSingleLoopBlock(Loop), block(F, "unmasked.loop"));
  // No type-5 block above the entry.
  EXPECT_EQ(Predicator::getEntryBlockFromLoopOriginal(block(F, "masked.entry")), nullptr);
  EXPECT_EQ(Predicator::getAllOnesSingleLoopBlock(block(F, "masked.entry")), nullptr);
}

TEST(Predicator, ClassificationStopsEightPredecessorsUp) {
  LLVMContext context;
  std::string Text = std::string(X86Layout) + R"(
declare i1 @__ocl_allOne(<8 x i1>)
define void @f(<8 x i1> %m) {
entry:
  %all = call i1 @__ocl_allOne(<8 x i1> %m)
  br i1 %all, label %unmasked, label %masked
masked:
  br label %join
unmasked:
  br label %join
join:
  ret void
}
)";
  std::unique_ptr<Module> M = parseIR(context, Text);
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  BasicBlock *Unmasked = block(F, "unmasked");
  // The number is the depth already reached, not what is left. From 6 the entry is examined at 7,
  // still under the limit of 8, so its all-ones branch is recognised.
  EXPECT_EQ(Predicator::getAllOnesBlockTypeRec(Unmasked, 6), Predicator::ALLONES);
  // At depth 7 its predecessor is looked at on the limit: ordinary.
  EXPECT_EQ(Predicator::getAllOnesBlockTypeRec(Unmasked, 7), Predicator::ORDINARY);
  EXPECT_EQ(Predicator::getAllOnesBlockTypeRec(Unmasked, 8), Predicator::ORDINARY);
  // The limit applies to the starting block too: the same entry is ordinary at 8 and a branch at
  // 7.
  EXPECT_EQ(Predicator::getAllOnesBlockTypeRec(block(F, "entry"), 8), Predicator::ORDINARY);
  EXPECT_EQ(Predicator::getAllOnesBlockTypeRec(block(F, "entry"), 7), Predicator::ALLONES_BRANCH);
}

// Single-block loops that each have many single-block-loop predecessors:
// each (block, depth) is classified once, so this finishes at once instead
// of trying 6^8 paths.
TEST(Predicator, WebsOfSingleBlockLoopsStayCheap) {
  LLVMContext context;
  std::string Text = std::string(X86Layout) + "define void @f(i32 %s) {\nentry:\n"
                                              "  br label %b0\n";
  // Each block switches to itself by default and to the next six blocks, wrapping at the end: b38
  // leads to b39 and b0 to b4. So each has itself and six other loops as predecessors.
  const int Blocks = 40;
  for (int I = 0; I < Blocks; ++I) {
    // The Twine chain refers to temporaries, so it is turned into a string within the same
    // statement.
    Text += ("b" + Twine(I) + ":\n  switch i32 %s, label %b" + Twine(I) + " [").str();
    for (int J = 1; J <= 6; ++J)
      Text += " i32 " + std::to_string(J) + ", label %b" + std::to_string((I + J) % Blocks);
    Text += " ]\n";
  }
  Text += "}\n";
  std::unique_ptr<Module> M = parseIR(context, Text);
  ASSERT_TRUE(M);
  // With no all-ones call in the function, the search finds no special form from any starting
  // block.
  for (BasicBlock &BB : *M->getFunction("f"))
    EXPECT_EQ(Predicator::getAllOnesBlockType(&BB), Predicator::ORDINARY);
}

} // namespace
