// What HIR can represent, and the queries later phases ask of the regions.

#include "LoopOptTestSupport.h"

#include "framework/HIRGenerability.h"

#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Operator.h>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// One block per case, "bb.<case>", each ending in `ret void` unless the
/// case needs otherwise.
const char *const BlockFixture = R"(
@g = global [10 x i32] zeroinitializer
@s = global i32 0

declare void @conv() convergent
declare void @plain()
declare <2 x i64> @llvm.x86.sse2.psll.q(<2 x i64>, <2 x i64>)
declare <4 x i64> @llvm.x86.avx2.psllv.q.256(<4 x i64>, <4 x i64>)
declare ptr @llvm.zemyx.subscript.p0(i8, i64, i64, ptr, i64)
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @blocks(ptr %p, i128 %w, ptr %va, i8 %rank, <2 x i64> %v2, <4 x i64> %v4) {
entry:
  ret void
gep.one.past:
  %a1 = getelementptr [10 x i32], ptr @g, i64 1, i64 0
  store i32 0, ptr %a1
  ret void
gep.two.past:
  %a2 = getelementptr [10 x i32], ptr @g, i64 2, i64 0
  store i32 0, ptr %a2
  ret void
gep.index.ten:
  %a3 = getelementptr [10 x i32], ptr @g, i64 0, i64 10
  store i32 0, ptr %a3
  ret void
gep.index.eleven:
  %a4 = getelementptr [10 x i32], ptr @g, i64 0, i64 11
  store i32 0, ptr %a4
  ret void
gep.const.expr.two.past:
  store i32 0, ptr getelementptr ([10 x i32], ptr @g, i64 2, i64 0)
  ret void
volatile.load:
  %l = load volatile i32, ptr %p
  ret void
atomic.rmw:
  %r = atomicrmw add ptr %p, i32 1 seq_cst
  ret void
inline.asm:
  call void asm sideeffect "nop", ""()
  ret void
sse.intrinsic:
  %s2 = call <2 x i64> @llvm.x86.sse2.psll.q(<2 x i64> %v2, <2 x i64> %v2)
  ret void
avx2.intrinsic:
  %s4 = call <4 x i64> @llvm.x86.avx2.psllv.q.256(<4 x i64> %v4, <4 x i64> %v4)
  ret void
convergent.call:
  call void @conv()
  ret void
plain.call:
  call void @plain()
  ret void
wide.add:
  %wa = add i128 %w, %w
  ret void
wide.result.unused:
  %wz = zext i64 0 to i128
  ret void
va.arg:
  %x = va_arg ptr %va, i32
  ret void
subscript.good:
  %s.ok = call ptr @llvm.zemyx.subscript.p0(i8 0, i64 0, i64 4, ptr elementtype(i32) %p, i64 1)
  ret void
subscript.no.elementtype:
  %s.ne = call ptr @llvm.zemyx.subscript.p0(i8 0, i64 0, i64 4, ptr %p, i64 1)
  ret void
subscript.variable.rank:
  %s.vr = call ptr @llvm.zemyx.subscript.p0(i8 %rank, i64 0, i64 4, ptr elementtype(i32) %p, i64 1)
  ret void
simd.directive:
  %t1 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  ret void
distribute.point:
  %t2 = call token @llvm.directive.region.entry() [ "DIR.PRAGMA.DISTRIBUTE_POINT"() ]
  ret void
unknown.bundle:
  %t3 = call token @llvm.directive.region.entry() [ "DIR.SOMETHING.ELSE"() ]
  ret void
indirect.branch:
  indirectbr ptr %p, [label %gep.one.past]
}
)";

// The byte offset decides the address cases: @g holds ten i32, or 40 bytes. Indices 1,0 and 0,10
// both give byte 40, one past the end, and are accepted; 2,0 gives 80 and 0,11 gives 44, and both
// are refused. Since entry returns at once, no case is reachable from it, and each block is judged
// by itself.
TEST(RegionRules, BlocksHIRCanRepresent) {
  zemyx_test::AnalysedModule AM(BlockFixture);
  ASSERT_TRUE(AM.ok());
  const struct Row {
    const char *block;
    bool generable;
  } rows[] = {
      {"gep.one.past", true},
      {"gep.two.past", false},
      {"gep.index.ten", true},
      {"gep.index.eleven", false},
      {"gep.const.expr.two.past", false},
      {"volatile.load", false},
      {"atomic.rmw", false},
      {"inline.asm", false},
      {"sse.intrinsic", false},
      {"avx2.intrinsic", true},
      {"convergent.call", false},
      {"plain.call", true},
      {"wide.add", false},
      // A wide result is tested only where it is used.
      {"wide.result.unused", true},
      // The va_list update has no HIR form.
      {"va.arg", false},
      {"subscript.good", true},
      {"subscript.no.elementtype", false},
      {"subscript.variable.rank", false},
      {"simd.directive", true},
      {"distribute.point", true},
      {"unknown.bundle", false},
      {"indirect.branch", false},
  };
  Function &F = AM.fn("blocks");
  for (const Row &R : rows) {
    // Starts from null for each row, so a name that matches no block stops at the assertion below
    // instead of testing the previous row's block again.
    const BasicBlock *BB = nullptr;
    for (const BasicBlock &B : F)
      if (B.getName() == R.block)
        BB = &B;
    ASSERT_NE(BB, nullptr) << R.block;
    EXPECT_EQ(HIRRegionIdentification::isGenerable(BB, nullptr), R.generable) << R.block;
  }
}

TEST(RegionRules, LargeIntegersAndConvergentCallsWhenAllowed) {
  zemyx_test::AnalysedModule AM(BlockFixture);
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("blocks");
  auto blockNamed = [&](StringRef Name) {
    for (const BasicBlock &B : F)
      if (B.getName() == Name)
        return &B;
    // The cast gives both returns the type const BasicBlock *; a bare nullptr would deduce another
    // type and the lambda would not compile. An unmatched name yields null without a failure
    // message.
    return static_cast<const BasicBlock *>(nullptr);
  };
  // The flag outlives this test, and the block table expects wide.add to be refused, so it has to
  // be false again before the test ends. EXPECT_TRUE carries on after a failure, so the reset
  // below is still reached.
  AllowLargeIntegers = true;
  EXPECT_TRUE(HIRRegionIdentification::isGenerable(blockNamed("wide.add"), nullptr));
  AllowLargeIntegers = false;
  EXPECT_FALSE(HIRRegionIdentification::isGenerable(blockNamed("wide.add"), nullptr));
  EXPECT_FALSE(HIRRegionIdentification::isSupported(Type::getX86_AMXTy(F.getContext()), false,
                                                    nullptr, nullptr, false));
  // With <4 x i32> only the two booleans vary: false, false accepts it, true, false refuses it,
  // and true, true accepts it again. The last argument lifts the refusal that the second one
  // brings.
  auto *V = FixedVectorType::get(Type::getInt32Ty(F.getContext()), 4);
  EXPECT_FALSE(HIRRegionIdentification::isSupported(V, true, nullptr, nullptr, false));
  EXPECT_TRUE(HIRRegionIdentification::isSupported(V, false, nullptr, nullptr, false));
  EXPECT_TRUE(HIRRegionIdentification::isSupported(V, true, nullptr, nullptr, true));
}

// Four sibling loops, each a single block that is its own latch, so the metadata on its branch is
// that loop's ID. In l1 both properties hang directly from the ID. In l4 the string lies one node
// deeper, !8 to !9 to !10, so looking at the direct properties alone would not reach it. In l3 the
// nodes !6 and !7 refer to each other and no string is ever reached.
const char *const MetadataFixture = R"(
define void @f(ptr %a) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.n, %l1 ]
  %i.n = add i64 %i, 1
  %c1 = icmp ult i64 %i.n, 100
  br i1 %c1, label %l1, label %l2.pre, !llvm.loop !0
l2.pre:
  br label %l2
l2:
  %j = phi i64 [ 0, %l2.pre ], [ %j.n, %l2 ]
  %j.n = add i64 %j, 1
  %c2 = icmp ult i64 %j.n, 100
  br i1 %c2, label %l2, label %l3.pre, !llvm.loop !3
l3.pre:
  br label %l3
l3:
  %k = phi i64 [ 0, %l3.pre ], [ %k.n, %l3 ]
  %k.n = add i64 %k, 1
  %c3 = icmp ult i64 %k.n, 100
  br i1 %c3, label %l3, label %l4.pre, !llvm.loop !5
l4.pre:
  br label %l4
l4:
  %m = phi i64 [ 0, %l4.pre ], [ %m.n, %l4 ]
  %m.n = add i64 %m, 1
  %c4 = icmp ult i64 %m.n, 100
  br i1 %c4, label %l4, label %exit, !llvm.loop !8
exit:
  ret void
}

!0 = distinct !{!0, !1, !2}
!1 = !{!"llvm.loop.unroll.count", i32 4}
!2 = !{!"llvm.loop.vectorize.width", i32 8}
!3 = distinct !{!3, !4}
!4 = !{!"llvm.loop.licm_versioning.disable"}
!5 = distinct !{!5, !6}
!6 = !{!7}
!7 = !{!6}
!8 = distinct !{!8, !9}
!9 = !{!10}
!10 = !{!"llvm.loop.mustprogress"}
)";

TEST(RegionRules, LoopMetadataThatMayStay) {
  zemyx_test::AnalysedModule AM(MetadataFixture);
  ASSERT_TRUE(AM.ok());
  LoopInfo &LI = AM.get<LoopAnalysis>("f");
  const struct Row {
    const char *header;
    bool supported;
  } rows[] = {{"l1", true}, {"l2", false}, {"l3", false}, {"l4", true}};
  for (const Row &R : rows) {
    const Loop *L = nullptr;
    // Iterating LoopInfo yields outermost loops only, which covers this fixture because none of
    // its loops is nested.
    for (const Loop *X : LI)
      if (X->getHeader()->getName() == R.header)
        L = X;
    ASSERT_NE(L, nullptr) << R.header;
    // A cycle of nodes other than the self-reference ends the walk.
    EXPECT_EQ(isSupportedMetadata(L->getLoopID()), R.supported) << R.header;
  }
}

// The phis differ in what the queries look at: %j lists its latch value first and %i its entry
// value; %pa steps by a getelementptr and %pc by a call; %lcssa is a phi in a block that is no
// loop header.
const char *const QueryFixture = R"(
declare ptr @next(ptr)

define void @q(ptr %a, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %pa = phi ptr [ %a, %entry ], [ %pa.next, %outer.latch ]
  %pc = phi ptr [ %a, %entry ], [ %pc.next, %outer.latch ]
  br label %inner
inner:
  %j = phi i64 [ %i.next.l, %inner ], [ 0, %outer ]
  %j.next = add i64 %j, 1
  %i.next.l = add i64 %j.next, 0
  %cj = icmp ult i64 %j.next, 8
  br i1 %cj, label %inner, label %outer.latch
outer.latch:
  %lcssa = phi i64 [ %j.next, %inner ]
  %i.next = add i64 %i, 1
  %pa.next = getelementptr inbounds i32, ptr %pa, i64 1
  %pc.next = call ptr @next(ptr %pc)
  %inv = icmp ult i64 %n, 5
  %ci = icmp ult i64 %i.next, %n
  br i1 %ci, label %outer, label %exit
exit:
  ret void
}
)";

TEST(RegionQueries, HeaderPhisAndWhatTheyStepThrough) {
  zemyx_test::AnalysedModule AM(QueryFixture);
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("q");
  auto RI = AM.identify("q", 2);
  auto I = [&](StringRef Name) -> Instruction * {
    for (Instruction &X : instructions(F))
      if (X.getName() == Name)
        return &X;
    ADD_FAILURE() << Name.str();
    return nullptr;
  };
  EXPECT_TRUE(RI->isHeaderPhi(cast<PHINode>(I("i"))));
  EXPECT_TRUE(RI->isHeaderPhi(cast<PHINode>(I("j"))));
  EXPECT_FALSE(RI->isHeaderPhi(cast<PHINode>(I("lcssa"))));
  // Incoming block 0 is the latch for %j, the preheader for %i.
  EXPECT_EQ(RI->getHeaderPhiOperand(cast<PHINode>(I("i")), true), ConstantInt::get(I("i")->getType(), 0));
  // The flag picks a value by where it comes from, not by its position: true gives the one from
  // outside the loop, 0 for both phis, and false the one carried round by the latch. Reading
  // incoming value 0 directly would return %i.next.l for %j.
  EXPECT_EQ(RI->getHeaderPhiOperand(cast<PHINode>(I("i")), false), I("i.next"));
  EXPECT_EQ(RI->getHeaderPhiOperand(cast<PHINode>(I("j")), true), ConstantInt::get(I("j")->getType(), 0));
  EXPECT_EQ(RI->getHeaderPhiOperand(cast<PHINode>(I("j")), false), I("i.next.l"));

  LoopInfo &LI = AM.get<LoopAnalysis>("q");
  const Loop &Outer = *LI.getLoopFor(I("i")->getParent());
  // The caller owns this set and clears it between queries, so that the second answer cannot
  // depend on what the first one visited.
  SmallPtrSet<const Instruction *, 8> Visited;
  // %ci uses %i.next, which uses the phi %i, so the search ends there. %inv compares the argument
  // %n with 5; no operand leads to a header phi, hence null.
  EXPECT_EQ(RI->findIVDefInHeader(Outer, I("ci"), Visited), I("i"));
  Visited.clear();
  EXPECT_EQ(RI->findIVDefInHeader(Outer, I("inv"), Visited), nullptr);

  // A ptr carries no element type, so it has to come from how the phi is stepped: %pa advances by
  // an i32 getelementptr. The step of %pc is the result of a call, which names no type, and the
  // answer is null.
  EXPECT_TRUE(RI->findPhiElementType(cast<PHINode>(I("pa")))->isIntegerTy(32));
  EXPECT_EQ(RI->findPhiElementType(cast<PHINode>(I("pc"))), nullptr);
}

TEST(RegionQueries, ReachabilitySkipsBackEdges) {
  zemyx_test::AnalysedModule AM(QueryFixture);
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("q");
  auto RI = AM.identify("q", 2);
  auto B = [&](StringRef Name) -> const BasicBlock * {
    for (BasicBlock &X : F)
      if (X.getName() == Name)
        return &X;
    return nullptr;
  };
  // isReachableFrom takes the target, the blocks where the search stops, and the blocks it starts
  // from. With no stops, outer leads through inner to outer.latch.
  SmallPtrSet<const BasicBlock *, 2> None, From;
  From.insert(B("outer"));
  EXPECT_TRUE(RI->isReachableFrom(B("outer.latch"), None, From));
  From.clear();
  From.insert(B("outer.latch"));
  // The only edge from outer.latch to outer is the back edge, and it is not followed.
  EXPECT_FALSE(RI->isReachableFrom(B("outer"), None, From));
  SmallPtrSet<const BasicBlock *, 2> End;
  End.insert(B("inner"));
  From.clear();
  From.insert(B("outer"));
  // inner is the sole successor of outer, so stopping there cuts the one path to outer.latch.
  EXPECT_FALSE(RI->isReachableFrom(B("outer.latch"), End, From));
  // Only region blocks are region blocks.
  EXPECT_FALSE(RI->isRegionBBlock(B("exit")));
  // entry branches straight to outer, yet being next to the region does not make a block part of
  // it.
  EXPECT_FALSE(RI->isRegionBBlock(B("entry")));
}

} // namespace
