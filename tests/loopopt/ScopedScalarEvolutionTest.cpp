// The scoped scalar evolution and the loop-carried alias query.

#include "LoopOptTestSupport.h"

#include "framework/LoopCarriedAlias.h"
#include "framework/ScopedScalarEvolution.h"

#include <llvm/Analysis/AliasAnalysis.h>
#include <llvm/Analysis/MemoryLocation.h>
#include <llvm/Analysis/ScalarEvolutionExpressions.h>
#include <llvm/IR/DebugInfoMetadata.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// Every test parses this text into a module of its own, so one that alters instructions does not
// disturb the rest. In @marked the metadata attachments are what matters: %m and %k carry them, %u
// and %w do not.
const char *const Fixture = R"(
declare i64 @llvm.ssa.copy.i64(i64 returned)

define void @twoexit(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %z = icmp eq i32 %v, 0
  br i1 %z, label %exit, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @ztt(ptr %a, i64 %n, i1 %flag) {
entry:
  %g = icmp sgt i64 %n, 0
  br i1 %g, label %pre, label %exit
pre:
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %loop.exit
loop.exit:
  br i1 %g, label %pre2, label %exit
pre2:
  br label %loop2
loop2:
  %j = phi i64 [ 0, %pre2 ], [ %j.next, %loop2 ]
  %j.next = add nuw nsw i64 %j, 1
  %f = freeze i1 %flag
  br i1 %f, label %loop2, label %exit
exit:
  ret void
}

define void @nest(ptr %a, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %t = mul nuw nsw i64 %i, 3
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %x = add nuw nsw i64 %i, %j
  %p = getelementptr inbounds i32, ptr %a, i64 %x
  store i32 0, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %c = icmp ult i64 %j.next, 8
  br i1 %c, label %inner, label %outer.latch
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp ult i64 %i.next, 8
  br i1 %d, label %outer, label %exit
exit:
  ret void
}

define i64 @marked(i64 %s) {
entry:
  %m = add i64 %s, 1, !out.de.ssa !0
  %u = mul i64 %m, 3
  %k = call i64 @llvm.ssa.copy.i64(i64 %u), !in.de.ssa !0
  %w = add i64 %s, 5
  ret i64 %k
}

define void @carried(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %i.next = add nuw nsw i64 %i, 1
  %q = getelementptr inbounds i32, ptr %a, i64 %i.next
  store i32 0, ptr %p
  store i32 1, ptr %q
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

!0 = !{}
)";

// Arguments are searched first, then instructions; names are unique within a function, so the
// order cannot change the answer. Block labels are not searched: asking for "loop" records a
// failure and returns null.
Value *value(Function &F, StringRef Name) {
  for (Argument &A : F.args())
    if (A.getName() == Name)
      return &A;
  for (Instruction &I : instructions(F))
    if (I.getName() == Name)
      return &I;
  ADD_FAILURE() << Name.str();
  return nullptr;
}

// Binds one function of the module to a scoped analysis of its own. F and LI refer to objects
// reached through AM, so AM has to outlive this object; the tests declare it first. SE is built
// from F and LI and must stay declared after them.
struct Scoped {
  explicit Scoped(zemyx_test::AnalysedModule &AM, StringRef Name)
      : F(AM.fn(Name)), LI(AM.get<LoopAnalysis>(Name)),
        SE(F, AM.get<TargetLibraryAnalysis>(Name), AM.get<AssumptionAnalysis>(Name),
           AM.get<DominatorTreeAnalysis>(Name), LI, true) {}
  // Takes the name of an instruction, not of a block, and answers the innermost loop around it: in
  // @nest "i" gives the outer loop and "j" the inner one. An argument's name fails the cast.
  const Loop *loopOf(StringRef Header) { return LI.getLoopFor(cast<Instruction>(value(F, Header))->getParent()); }
  Function &F;
  LoopInfo &LI;
  ScopedScalarEvolution SE;
};

TEST(ScopedScalarEvolution, CurrentLoopCountsFromTheLatchExitAlone) {
  zemyx_test::AnalysedModule AM(Fixture);
  ASSERT_TRUE(AM.ok());
  Scoped S(AM, "twoexit");
  const Loop *L = S.loopOf("i");
  S.SE.setScope({L});
  // The exit on %z depends on loaded data, so no count can be computed while both exits are
  // considered.
  EXPECT_TRUE(isa<SCEVCouldNotCompute>(S.SE.getBackedgeTakenCount(L)));
  S.SE.setCurrentLoop(L);
  // With L current, only the latch test %i.next < 100 counts. %i starts at 0, so the test first
  // fails at %i.next = 100, after 99 trips round the back edge. A result that is not constant
  // becomes null here and is caught by the assertions.
  const auto *Count = dyn_cast<SCEVConstant>(S.SE.getBackedgeTakenCount(L));
  const auto *Max = dyn_cast<SCEVConstant>(
      S.SE.getBackedgeTakenCount(L, ScalarEvolution::ConstantMaximum));
  S.SE.setCurrentLoop(nullptr);
  ASSERT_NE(Count, nullptr);
  EXPECT_EQ(Count->getAPInt(), 99);
  ASSERT_NE(Max, nullptr);
  EXPECT_EQ(Max->getAPInt(), 99);
}

TEST(ScopedScalarEvolution, ZeroTripTestFromTheGuard) {
  zemyx_test::AnalysedModule AM(Fixture);
  ASSERT_TRUE(AM.ok());
  Scoped S(AM, "ztt");
  const Loop *L = S.loopOf("i");
  const Loop *L2 = S.loopOf("j");
  S.SE.setScope({L});
  // The guard establishes n > 0, and the latch leaves when %i.next equals n: for n = 3, %i.next
  // takes 1, 2, 3 and the loop ends. The else side holds for n <= 0, so it is no test that the
  // loop runs.
  auto *Guard = cast<BranchInst>(AM.fn("ztt").getEntryBlock().getTerminator());
  // "n > 0" on the taken side: the `!=` loop with a positive step runs.
  EXPECT_TRUE(S.SE.isLoopZtt(L, Guard, /*IsElse=*/false));
  EXPECT_FALSE(S.SE.isLoopZtt(L, Guard, /*IsElse=*/true));
  // The latch condition of the second loop is no integer compare.
  BasicBlock *LoopExit = cast<Instruction>(value(S.F, "c"))->getParent()->getTerminator()->getSuccessor(1);
  // This guard branches on the same %g as the first, so the refusal comes from the loop itself,
  // whose latch branches on the freeze %f.
  auto *Guard2 = cast<BranchInst>(LoopExit->getTerminator());
  S.SE.setScope({L2});
  EXPECT_FALSE(S.SE.isLoopZtt(L2, Guard2, false));
}

TEST(ScopedScalarEvolution, LoopsOutsideTheScopeAreUnknowns) {
  zemyx_test::AnalysedModule AM(Fixture);
  ASSERT_TRUE(AM.ok());
  Scoped S(AM, "nest");
  const Loop *Inner = S.loopOf("j");
  const Loop *Outer = S.loopOf("i");
  ScalarEvolution &Unscoped = S.SE.getUnscopedSE();
  Value *I = value(S.F, "i");

  // With only the inner loop in scope, %i answers as an unknown, though the unscoped analysis
  // gives {0,+,1} over the outer loop. %t is {0,+,3} there, three times the step of %i, and
  // becomes 3 * %i. Expressions are uniqued, so comparing pointers is enough.
  S.SE.setScope({Inner});
  EXPECT_TRUE(isa<SCEVUnknown>(S.SE.getSCEV(I)));
  EXPECT_TRUE(isa<SCEVAddRecExpr>(Unscoped.getSCEV(I)));
  // A recurrence k times the phi's step: k times the phi.
  EXPECT_EQ(S.SE.getSCEV(value(S.F, "t")),
            Unscoped.getMulExpr(Unscoped.getConstant(I->getType(), 3), Unscoped.getUnknown(I)));
  // %x is %i + %j. %j contributes the inner loop's recurrence and %i its start, giving {%i,+,1};
  // in the unscoped form the start is itself a recurrence of the outer loop.
  const auto *X = dyn_cast<SCEVAddRecExpr>(S.SE.getSCEV(value(S.F, "x")));
  ASSERT_NE(X, nullptr);
  EXPECT_EQ(X->getLoop(), Inner);
  EXPECT_EQ(X->getStart(), Unscoped.getUnknown(I));
  EXPECT_FALSE(containsLoopAddRecurrence(S.SE.getSCEV(value(S.F, "x")), Outer));
  EXPECT_TRUE(containsLoopAddRecurrence(Unscoped.getSCEV(value(S.F, "x")), Outer));
  // Values that share an expression are found from it.
  EXPECT_EQ(S.SE.getSCEVValues(S.SE.getSCEV(I)).front(), I);

  // Changing the scope must also retire what was recorded under the old one: %i is a recurrence
  // again, and no value is listed for the unknown that stood for it.
  S.SE.setScope({Outer});
  EXPECT_TRUE(isa<SCEVAddRecExpr>(S.SE.getSCEV(I)));
  EXPECT_TRUE(S.SE.getSCEVValues(Unscoped.getUnknown(I)).empty());
}

TEST(ScopedScalarEvolution, MarkersStopTheStockAnalysisLookingThrough) {
  zemyx_test::AnalysedModule AM(Fixture);
  ASSERT_TRUE(AM.ok());
  Scoped S(AM, "marked");
  ScalarEvolution &SE = S.SE.getUnscopedSE();
  Value *M = value(S.F, "m");
  // Without the marker %u would fold to 3 + 3 * %s, since %m is %s + 1. Keeping %m as an unknown
  // leaves 3 * %m, built here from the same ScalarEvolution so that equal expressions are the same
  // pointer.
  const SCEV *ThreeM = SE.getMulExpr(SE.getConstant(M->getType(), 3), SE.getUnknown(M));
  EXPECT_EQ(S.SE.getSCEV(M), SE.getUnknown(M));
  EXPECT_EQ(S.SE.getSCEV(value(S.F, "u")), ThreeM);
  // The in copy answers its operand's expression.
  EXPECT_EQ(S.SE.getSCEV(value(S.F, "k")), ThreeM);
  // Untouched values keep the stock expression.
  EXPECT_EQ(S.SE.getSCEV(value(S.F, "w")), SE.getSCEV(value(S.F, "w")));
  // The stock analysis sees through both.
  EXPECT_NE(SE.getSCEV(value(S.F, "u")), ThreeM);
}

TEST(ScopedScalarEvolution, MarkersAreFoundNextToADebugLocation) {
  zemyx_test::AnalysedModule AM(Fixture);
  ASSERT_TRUE(AM.ok());
  Scoped S(AM, "marked");
  LLVMContext &Context = S.F.getContext();
  DIFile *File = DIFile::get(Context, "a.c", "/src");
  auto *Unit = DICompileUnit::getDistinct(
      Context, /*SourceLanguage=*/2, File, "", false, "", 0, "", DICompileUnit::FullDebug, nullptr,
      nullptr, nullptr, nullptr, nullptr, 0, true, false, DICompileUnit::DebugNameTableKind::None,
      false, "", "");
  auto *Sub = DISubprogram::getDistinct(Context, File, "marked", "", File, 1, nullptr, 1, nullptr,
                                        0, 0, DINode::FlagZero, DISubprogram::SPFlagDefinition,
                                        Unit);
  // Every instruction gets a location before the first getSCEV call, so no expression formed
  // without one can be reused. %w then has a location but no marker, and must still get the stock
  // expression.
  for (Instruction &I : instructions(S.F))
    I.setDebugLoc(DILocation::get(Context, 1, 1, Sub));
  ScalarEvolution &SE = S.SE.getUnscopedSE();
  Value *M = value(S.F, "m");
  const SCEV *ThreeM = SE.getMulExpr(SE.getConstant(M->getType(), 3), SE.getUnknown(M));
  EXPECT_EQ(S.SE.getSCEV(M), SE.getUnknown(M));
  EXPECT_EQ(S.SE.getSCEV(value(S.F, "k")), ThreeM);
  EXPECT_EQ(S.SE.getSCEV(value(S.F, "w")), SE.getSCEV(value(S.F, "w")));
}

TEST(ScopedScalarEvolution, MarkerKindsRegisterTogetherInOrder) {
  LLVMContext Context;
  zemyx_test::AnalysedModule AM(Fixture);
  ASSERT_TRUE(AM.ok());
  Instruction *W = cast<Instruction>(value(AM.fn("marked"), "w"));
  EXPECT_EQ(getHIRMetadata(W, HIRLiveKind::LiveRange), nullptr);
  Instruction *M = cast<Instruction>(value(AM.fn("marked"), "m"));
  EXPECT_NE(getHIRMetadata(M, HIRLiveKind::LiveOut), nullptr);
  EXPECT_EQ(getHIRMetadata(M, HIRLiveKind::LiveIn), nullptr);

  // Registered together and in order, the four ids do not depend on which
  // kind a pass asks for first; asking afterwards registers nothing new.
  SmallVector<StringRef, 32> Before;
  // Context is separate from the fixture's, where parsing has already registered marker names.
  // Here none is registered yet, which makes the difference of four below exact.
  Context.getMDKindNames(Before);
  EXPECT_FALSE(is_contained(Before, "traceback.de.ssa"));
  registerHIRMDKinds(Context);
  SmallVector<StringRef, 32> After;
  Context.getMDKindNames(After);
  ASSERT_EQ(After.size(), Before.size() + 4);
  const HIRLiveKind Kinds[] = {HIRLiveKind::LiveIn, HIRLiveKind::LiveOut,
                               HIRLiveKind::LiveRange, HIRLiveKind::Traceback};
  const char *Names[] = {"in.de.ssa", "out.de.ssa", "live.range.de.ssa", "traceback.de.ssa"};
  for (unsigned I = 0; I != std::size(Kinds); ++I) {
    // Ids are handed out in sequence, and getMDKindNames lists the names by id. If Before holds n
    // names, the four kinds get n to n + 3 in the order of the array.
    EXPECT_EQ(getHIRMDKindID(Context, Kinds[I]), Before.size() + I) << Names[I];
    EXPECT_EQ(After[Before.size() + I], Names[I]);
  }
  SmallVector<StringRef, 32> Again;
  Context.getMDKindNames(Again);
  EXPECT_EQ(Again.size(), After.size());
}

TEST(LoopCarriedAlias, NeighbouringElementsMayAliasAcrossIterations) {
  zemyx_test::AnalysedModule AM(Fixture);
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("carried");
  SmallVector<StoreInst *, 2> Stores;
  for (Instruction &I : instructions(F))
    if (auto *S = dyn_cast<StoreInst>(&I))
      Stores.push_back(S);
  ASSERT_EQ(Stores.size(), 2u);
  const MemoryLocation A = MemoryLocation::get(Stores[0]);
  const MemoryLocation B = MemoryLocation::get(Stores[1]);

  LoopCarriedAAResults Carried(F, AM.fam());
  // Within one iteration a[i] and a[i+1] are apart.
  EXPECT_EQ(Carried.getAAResults().alias(A, B), AliasResult::NoAlias);
  // Iteration 0 writes a[1] through %q and iteration 1 writes a[1] through %p, so the two
  // locations meet once different iterations are compared.
  EXPECT_EQ(Carried.loopCarriedAlias(A, B), AliasResult::MayAlias);
  SimpleAAQueryInfo AAQI(Carried.getAAResults());
  EXPECT_EQ(loopCarriedAlias(Carried.getAAResults(), A, B, AAQI), AliasResult::MayAlias);
  // The query info belongs to the caller: the flag must be unset after the call, or a later query
  // within one iteration would be answered as if it spanned two.
  EXPECT_FALSE(AAQI.MayBeCrossIteration);

  // An aggregation without analyses answers may-alias.
  AAResults Empty(AM.get<TargetLibraryAnalysis>("carried"));
  EXPECT_EQ(loopCarriedAlias(Empty, A, B), AliasResult::MayAlias);
}

} // namespace
