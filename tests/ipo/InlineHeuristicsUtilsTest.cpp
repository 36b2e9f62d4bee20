// The predicates the inlining rules share and the loop-info cache, each
// edge case on parsed IR.

#include "inline_heuristics/InlineHeuristicsUtils.h"
#include "inline_heuristics/InliningLoopInfoCache.h"

#include "IPOTestSupport.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/ProfileSummaryInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <string>

using namespace llvm;
using IPOTest::OptionOverride;
using IPOTest::parse;

namespace {

/// A function of `Blocks` straight-line blocks with `Args` parameters and
/// `Loops` single-block loops among them.
std::string blocksFunction(const std::string &Name, const std::string &Linkage, unsigned Blocks,
                           unsigned Args, unsigned Loops) {
  // The result has exactly `Blocks` blocks: entry, then b1 up to b(Blocks-1), the last of which
  // returns. `Blocks` must be at least 2, since entry branches to b1, and `Args` at least 1 when
  // `Loops` is not zero, since the loop conditions read %a0.
  std::string Text;
  raw_string_ostream OS(Text);
  OS << "define " << Linkage << " void @" << Name << "(";
  for (unsigned I = 0; I < Args; ++I)
    OS << (I ? ", " : "") << "i32 %a" << I;
  OS << ") {\nentry:\n  br label %b1\n";
  // Stops one short of the last block, which is written after the loop. With 35 blocks this emits
  // b1 to b33, and b34 holds the return.
  for (unsigned I = 1; I + 1 < Blocks; ++I) {
    OS << "b" << I << ":\n";
    // The first `Loops` of these blocks branch back to themselves while %a0 equals their number.
    // `Loops` must not exceed Blocks - 2, or fewer loops come out than asked for.
    if (I <= Loops)
      OS << "  %c" << I << " = icmp eq i32 %a0, " << I << "\n  br i1 %c" << I << ", label %b" << I
         << ", label %b" << I + 1 << "\n";
    else
      OS << "  br label %b" << I + 1 << "\n";
  }
  OS << "b" << Blocks - 1 << ":\n  ret void\n}\n";
  return Text;
}

TEST(InliningPredicates, HugeFunctions) {
  LLVMContext Context;
  // The functions come in near pairs that differ in one property, so each limit is checked from
  // both sides: 35 against 36 blocks, link-once-ODR against internal linkage, 11 against 10 loops,
  // 8 against 7 parameters.
  std::string Text = blocksFunction("odr35", "linkonce_odr", 35, 1, 0) +
                     blocksFunction("odr36", "linkonce_odr", 36, 1, 0) +
                     blocksFunction("local36", "internal", 36, 1, 0) +
                     blocksFunction("wide11", "internal", 90, 8, 11) +
                     blocksFunction("wide10", "internal", 90, 8, 10) +
                     blocksFunction("narrow11", "internal", 90, 7, 11);
  std::unique_ptr<Module> M = parse(Context, Text);
  ASSERT_TRUE(M);
  InliningLoopInfoCache Cache;
  // All queries share one loop-info cache, which holds because no function body changes in this
  // test. The last three flags stay false throughout.
  auto huge = [&](StringRef Name, bool LibVHQ, bool PreLTO = false) {
    return isHugeFunction(M->getFunction(Name), &Cache, LibVHQ, PreLTO, false, false, false);
  };
  EXPECT_FALSE(huge("odr35", false));
  EXPECT_TRUE(huge("odr36", false));
  EXPECT_FALSE(huge("odr36", false, /*PreLTO=*/true));
  EXPECT_FALSE(huge("local36", false));
  EXPECT_FALSE(huge("wide11", true));
  {
    // Under this option wide11 is huge only with everything together: dropping one loop, one
    // parameter or the LibVHQ flag turns the answer to false.
    OptionOverride<bool> DTrans("dtrans-inline-heuristics", true);
    EXPECT_TRUE(huge("wide11", true));
    EXPECT_FALSE(huge("wide10", true));
    EXPECT_FALSE(huge("narrow11", true));
    EXPECT_FALSE(huge("wide11", false));
    // With the data-layout rules, link-once-ODR callees are judged like any.
    EXPECT_FALSE(huge("odr36", true));
  }
  {
    // The same call returned true above, so the false here comes from the option alone.
    OptionOverride<bool> Off("inline-for-kelto", false);
    EXPECT_FALSE(huge("odr36", false));
  }
}

TEST(InliningPredicates, SmallAppPerModule) {
  LLVMContext Context;
  std::unique_ptr<Module> Small =
      parse(Context, "declare void @d()\ndefine void @a() {\n  ret void\n}\n");
  std::unique_ptr<Module> Large = parse(
      Context,
      "define void @a() {\n  ret void\n}\ndefine void @b() {\n  ret void\n}\n"
      "define void @c() {\n  ret void\n}\n");
  // Each module needs its own facts object because the answer is stored in it. The last check
  // shows this: with the limit lowered to 0 the small module still answers true from the stored
  // result.
  InlineModuleFacts SmallFacts;
  InlineModuleFacts LargeFacts;
  EXPECT_TRUE(IsSmallApp(SmallFacts, Small.get(), 2));
  EXPECT_FALSE(IsSmallApp(LargeFacts, Large.get(), 2));
  // The answer is kept for the module it was computed for.
  EXPECT_TRUE(IsSmallApp(SmallFacts, Small.get(), 0));
}

TEST(InliningPredicates, ProfileCountThreshold) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
define void @f() {
  ret void
}
define void @g() {
  call void @f(), !zemyx-profx !0
  call void @f(), !zemyx-profx !1
  call void @f(), !zemyx-profx !2
  ret void
}
!0 = !{!"count", i64 1000}
!1 = !{!"count", i64 900}
!2 = !{!"count", i64 10}
!llvm.module.flags = !{!3}
!3 = !{i32 1, !"ProfileSummary", !4}
!4 = !{!5, !6, !7, !8, !9, !10, !11, !12}
!5 = !{!"ProfileFormat", !"InstrProf"}
!6 = !{!"TotalCount", i64 1910}
!7 = !{!"MaxCount", i64 1000}
!8 = !{!"MaxInternalCount", i64 1000}
!9 = !{!"MaxFunctionCount", i64 1000}
!10 = !{!"NumCounts", i64 3}
!11 = !{!"NumFunctions", i64 2}
!12 = !{!"DetailedSummary", !13}
!13 = !{!14, !15, !16}
!14 = !{i32 10000, i64 1000, i32 1}
!15 = !{i32 990000, i64 10, i32 3}
!16 = !{i32 999999, i64 10, i32 3}
)");
  ASSERT_TRUE(M);
  // The summary is read from the module's ProfileSummary flag, whose InstrProf format is what
  // makes the next check hold.
  ProfileSummaryInfo PSI(*M);
  ASSERT_TRUE(PSI.hasInstrumentationProfile());
  {
    InlineModuleFacts Facts;
    // Without the data-layout heuristics no count is read.
    EXPECT_EQ(profInstrumentThreshold(Facts, &PSI, M.get()), 0u);
  }
  // Declared at test scope, so it also covers the inner block at the end.
  OptionOverride<bool> DTrans("dtrans-inline-heuristics", true);
  // A fresh facts object keeps the 0 obtained without the option apart from the threshold expected
  // now.
  InlineModuleFacts Facts;
  EXPECT_EQ(profInstrumentThreshold(Facts, &PSI, M.get()), 150u);
  // The first instruction of @g is the call tagged !0, hence the count of 1000. With the last
  // argument false the same call gives no value at all, which differs from a count of zero.
  auto *First = cast<CallBase>(&M->getFunction("g")->front().front());
  EXPECT_EQ(profInstrumentCount(&PSI, *First, true), std::optional<uint64_t>(1000));
  EXPECT_EQ(profInstrumentCount(&PSI, *First, false), std::nullopt);
  {
    // Two kept counts: the smaller of the two hottest (900) raises 150.
    OptionOverride<unsigned> Hot("inline-prof-instr-hot-count", 2);
    InlineModuleFacts Two;
    EXPECT_EQ(profInstrumentThreshold(Two, &PSI, M.get()), 900u);
  }
}

TEST(InliningPredicates, ShapesOfCode) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
@g = global i32 0
declare ptr @resize(ptr allocptr, i64) allockind("realloc") "alloc-family"="malloc"
declare void @llvm.assume(i1)
declare void @ext()

define i32 @trace1() {
  %v = load i32, ptr @g
  %a = add i32 %v, 1
  ret i32 %a
}
define i32 @trace3() {
  %v = load i32, ptr @g
  %a = add i32 %v, 1
  %b = mul i32 %a, 3
  %c = sub i32 %b, 2
  ret i32 %c
}
define void @loops(ptr %p) {
entry:
  br label %four
four:
  %i = phi i32 [ 0, %entry ], [ %i.next, %four ]
  %i.next = add i32 %i, 1
  %done = icmp slt i32 %i.next, 4
  br i1 %done, label %four, label %mid
mid:
  br label %five
five:
  %j = phi i32 [ 0, %mid ], [ %j.next, %five ]
  %j.next = add i32 %j, 1
  %done5 = icmp slt i32 %j.next, 5
  br i1 %done5, label %five, label %exit
exit:
  ret void
}
define void @ifs(i1 %a, i1 %b) {
entry:
  br i1 %a, label %x, label %end
x:
  br i1 %b, label %y, label %end
y:
  br label %end
end:
  ret void
}
define void @twice() {
  call void @ext()
  call void @ext()
  ret void
}
define void @thrice() {
  call void @ext()
  call void @ext()
  call void @ext()
  ret void
}
define ptr @grows(ptr %p) {
  %q = call ptr @resize(ptr %p, i64 8)
  ret ptr %q
}
define void @leaf() {
  call void @llvm.assume(i1 true)
  ret void
}
define void @not_leaf() {
  call void @ext()
  ret void
}
)");
  ASSERT_TRUE(M);
  // Works only for functions whose last block ends in a return; the cast asserts otherwise.
  auto returned = [&](StringRef F) {
    return cast<ReturnInst>(M->getFunction(F)->back().getTerminator())->getReturnValue();
  };
  GlobalValue *G = M->getNamedValue("g");
  // The second argument acts as a minimum number of arithmetic steps between the value and the
  // global. trace1 has one (add), so 1 succeeds and 3 gives null; trace3 has add, mul and sub, so
  // 3 succeeds.
  EXPECT_EQ(traceBack(returned("trace1"), 1), G);
  EXPECT_EQ(traceBack(returned("trace1"), 3), nullptr);
  EXPECT_EQ(traceBack(returned("trace3"), 3), G);

  Function *Loops = M->getFunction("loops");
  DominatorTree DT(*Loops);
  LoopInfo LI(DT);
  Loop *Four = nullptr;
  Loop *Five = nullptr;
  // Loops are matched by header name, so the test does not depend on the order in which LoopInfo
  // lists them.
  for (Loop *L : LI)
    (L->getHeader()->getName() == "four" ? Four : Five) = L;
  ASSERT_TRUE(Four && Five);
  // The first loop runs four times and the second five. Both counts are constant, yet five is
  // rejected, so the predicate is narrower than its name suggests.
  EXPECT_TRUE(isConstantTripCount(Four));
  EXPECT_FALSE(isConstantTripCount(Five));
  // The two loops follow one another instead of nesting, so the depth is 1.
  EXPECT_EQ(maxLoopDepth(&LI), 1u);
  EXPECT_NE(getLoopBottomTest(Four), nullptr);

  DominatorTree IfsDT(*M->getFunction("ifs"));
  // Block y is reached through the conditional branches of entry and then x, giving two nested
  // ifs.
  EXPECT_EQ(deepestIfInDomTree(&IfsDT), 2u);

  auto firstCall = [&](StringRef F) { return cast<CallBase>(&M->getFunction(F)->front().front()); };
  CallBase *First = nullptr;
  CallBase *Second = nullptr;
  EXPECT_TRUE(hasTwoCallSitesInSameCaller(*firstCall("twice"), &First, &Second));
  ASSERT_NE(Second, nullptr);
  // Either output may hold the queried call, so the order of the pair is left open. A third call
  // in the caller, as in @thrice, makes the predicate fail.
  EXPECT_TRUE(First == firstCall("twice") || Second == firstCall("twice"));
  EXPECT_NE(First, Second);
  EXPECT_FALSE(hasTwoCallSitesInSameCaller(*firstCall("thrice"), &First, &Second));

  // What counts is a call in the body to a function of the realloc kind. @resize is itself of that
  // kind but has no body, so it answers false, and a null function is accepted.
  EXPECT_TRUE(callsRealloc(M->getFunction("grows")));
  EXPECT_FALSE(callsRealloc(M->getFunction("resize")));
  EXPECT_FALSE(callsRealloc(M->getFunction("leaf")));
  EXPECT_FALSE(callsRealloc(nullptr));
  // The call to llvm.assume is an intrinsic and does not stop @leaf from being a leaf, while the
  // ordinary call to @ext does.
  EXPECT_TRUE(isLeafFunction(*M->getFunction("leaf")));
  EXPECT_FALSE(isLeafFunction(*M->getFunction("not_leaf")));
}

TEST(InliningPredicates, ForgivableConditions) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
@g = global i32 0
@h = global i32 0
define void @f(i32 %x) {
entry:
  %v = load i32, ptr @g
  %w = load i32, ptr @h
  %one = icmp eq i32 %v, 3
  br i1 %one, label %a, label %z
a:
  %flip = icmp ne i32 7, %v
  br i1 %flip, label %b, label %z
b:
  %two = icmp eq i32 %v, %w
  br i1 %two, label %c, label %z
c:
  %arg = icmp eq i32 %x, 3
  br i1 %arg, label %z, label %z
z:
  ret void
}
)");
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  auto terminator = [&](StringRef Block) {
    for (BasicBlock &BB : F)
      if (BB.getName() == Block)
        return BB.getTerminator();
    // The cast gives both returns the same type, which the lambda's deduced return type requires.
    return static_cast<Instruction *>(nullptr);
  };
  // A loaded global compared with a constant is accepted, with either operand order and with eq or
  // ne. Two loads (b), a parameter (c) and a terminator without a condition (z) are not.
  EXPECT_TRUE(forgivableCondition(terminator("entry")));
  EXPECT_TRUE(forgivableCondition(terminator("a")));
  EXPECT_FALSE(forgivableCondition(terminator("b")));
  EXPECT_FALSE(forgivableCondition(terminator("c")));
  EXPECT_FALSE(forgivableCondition(terminator("z")));
}

TEST(InliningLoopInfoCache, BuildsOnceUntilInvalidated) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, R"(
define void @f(i1 %c) {
entry:
  br label %loop
loop:
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)");
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  InliningLoopInfoCache Cache;
  LoopInfo *LI = Cache.getLI(F);
  ASSERT_NE(LI, nullptr);
  // Pointer equality shows that the second query returned the stored object instead of building
  // another.
  EXPECT_EQ(Cache.getLI(F), LI);
  EXPECT_EQ(Cache.getDT(F), Cache.getDT(F));
  EXPECT_EQ(std::distance(LI->begin(), LI->end()), 1);
  // A body changed by inlining: the next query sees the new loops.
  BasicBlock &Loop = *std::next(F->begin());
  // The old terminator must be fetched before the new branch is appended, because getTerminator
  // looks at the last instruction of the block. Erasing it then leaves a plain branch to exit and
  // no back edge.
  Instruction *Old = Loop.getTerminator();
  BranchInst::Create(&F->back(), &Loop);
  Old->eraseFromParent();
  // The cache must be told of the edit before the next query. `LI` is not used past this point;
  // the loops are counted through new getLI calls.
  Cache.invalidateFunction(F);
  EXPECT_EQ(std::distance(Cache.getLI(F)->begin(), Cache.getLI(F)->end()), 0);
}

} // namespace
