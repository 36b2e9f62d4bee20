// The framework analysis: its provider and the invalidation it drives, the
// stops of "hir-framework-debug" (every stop leaves a function that
// verifies once the framework is gone), and the verifier's errors on a
// corrupted tree.

#include "LoopOptTestSupport.h"

#include "HIRInvalidationUtils.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/HIRSCCFormation.h"
#include "framework/HIRVerifier.h"

#include "LoopOptRegistry.h"
#include "framework/HIRLoopFormation.h"
#include "framework/HIRScalarSymbaseAssignment.h"
#include "framework/HIRSSADeconstruction.h"

#include <llvm/IR/InstIterator.h>

#include <llvm/Analysis/AliasAnalysis.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/SourceMgr.h>

#include <map>

#include <string>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

// One bottom-tested loop whose body splits on `%c` and joins again at `%latch`. The single loop
// gives a single region, which the tests below assert before they use `getRegions().front()`.
const char *DiamondIR = R"(
define void @diamond(ptr %a, i64 %n, i32 %x) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %c = icmp sgt i32 %v, %x
  br i1 %c, label %then, label %else
then:
  store i32 1, ptr %p
  br label %latch
else:
  store i32 2, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)";

/// Counts the invalidations it receives.
class CountingAnalysis : public HIRAnalysisBase {
public:
  explicit CountingAnalysis(HIRAnalysisVal ID) : HIRAnalysisBase(ID) {}
  // Matches on the ID alone, so of two `CountingAnalysis` objects only the one made with
  // `HIRLoopStatisticsVal` passes a cast or `isa` to this class. The provider test relies on that:
  // naming `CountingAnalysis` as the kept analysis spares the statistics object while the DD
  // object, of the same C++ type, is still invalidated.
  static bool classof(const HIRAnalysisBase *A) {
    return A->getHIRAnalysisID() == HIRLoopStatisticsVal;
  }
  void markLoopBodyModified(const HLLoop *) override { ++Body; }
  void markLoopBoundsModified(const HLLoop *) override { ++Bounds; }
  void markNonLoopRegionModified(const HLRegion *) override { ++NonLoop; }
  unsigned Body = 0, Bounds = 0, NonLoop = 0;
};

/// Sets "hir-framework-debug" for one scope.
class DebugStop {
public:
  // The option is one global of the process, so the value set here affects any framework built
  // until the destructor runs. The destructor writes `None` rather than the earlier value; nested
  // scopes would therefore not restore the outer stop.
  explicit DebugStop(HIRFrameworkDebugEnum V) : Opt(option()) { Opt.setValue(V); }
  ~DebugStop() { Opt.setValue(HIRFrameworkDebugEnum::None); }

private:
  // Finds the option by its registered name, as no variable for it is in reach here. The downcast
  // from the generic option is unchecked: both the name and the enum in the template argument have
  // to match the option's definition.
  static cl::opt<HIRFrameworkDebugEnum> &option() {
    auto *O = cl::getRegisteredOptions().lookup("hir-framework-debug");
    return *static_cast<cl::opt<HIRFrameworkDebugEnum> *>(O);
  }
  cl::opt<HIRFrameworkDebugEnum> &Opt;
};

/// Builds the framework of `Name` outside the analysis manager.
std::unique_ptr<HIRFramework> build(zemyx_test::AnalysedModule &AM, StringRef Name,
                                    HIRFrameworkAnalysisProvider Provider = {}) {
  FunctionAnalysisManager &FAM = AM.fam();
  // The manager ignores a second registration of the same analysis, so tests that need this one
  // earlier, for a pass run before `build`, can register it themselves and still call `build`.
  FAM.registerPass([] { return HIRSCCFormationAnalysis(); });
  Function &F = AM.fn(Name);
  // The caller owns the result. In the tests it is declared after the `AnalysedModule`, so it is
  // destroyed first, while the function and the analysis results handed over here still exist.
  return std::make_unique<HIRFramework>(
      F, FAM.getResult<DominatorTreeAnalysis>(F), FAM.getResult<PostDominatorTreeAnalysis>(F),
      FAM.getResult<LoopAnalysis>(F), FAM.getResult<AAManager>(F),
      FAM.getResult<HIRRegionIdentificationAnalysis>(F), FAM.getResult<HIRSCCFormationAnalysis>(F),
      std::move(Provider));
}

TEST(HIRFrameworkProvider, FindsOnlyCachedAnalysesAndInvalidatesEachOnce) {
  zemyx_test::AnalysedModule AM(DiamondIR);
  ASSERT_TRUE(AM.ok());
  CountingAnalysis DD(HIRAnalysisBase::HIRDDAnalysisVal);
  CountingAnalysis Stats(HIRAnalysisBase::HIRLoopStatisticsVal);
  // Indexed by analysis ID. Slots that get no function stay default-constructed, and the loop
  // below expects `get` to give null for them just as for a function that returns null.
  std::array<HIRFrameworkAnalysisProvider::LookupFn, 8> Lookups;
  Lookups[HIRAnalysisBase::HIRDDAnalysisVal] = [&]() -> HIRAnalysisBase * { return &DD; };
  Lookups[HIRAnalysisBase::HIRLoopStatisticsVal] = [&]() -> HIRAnalysisBase * {
    return &Stats;
  };
  // A look-up that exists but finds nothing cached.
  Lookups[HIRAnalysisBase::HIRParVecAnalysisVal] = []() -> HIRAnalysisBase * { return nullptr; };
  auto FW = build(AM, "diamond", HIRFrameworkAnalysisProvider(Lookups));
  ASSERT_EQ(FW->getRegions().size(), 1u);

  const auto *P = static_cast<const HIRFrameworkAnalysisProvider *>(FW->getAnalysisProvider());
  // Goes through every ID, so the three cases are all covered: a look-up that finds an object, one
  // that returns null, and an empty slot. A provider that mixed up two slots would fail here with
  // the ID in the message.
  for (unsigned ID = 0; ID < HIRFrameworkAnalysisProvider::NumAnalyses; ++ID) {
    HIRAnalysisBase *Expected = ID == HIRAnalysisBase::HIRDDAnalysisVal        ? &DD
                                : ID == HIRAnalysisBase::HIRLoopStatisticsVal ? &Stats
                                                                              : nullptr;
    EXPECT_EQ(P->get(ID), Expected) << "analysis " << ID;
  }

  HLRegion *Reg = FW->getRegions().front();
  HIRInvalidationUtils::invalidateNonLoopRegion(Reg);
  EXPECT_EQ(DD.NonLoop, 1u);
  EXPECT_EQ(Stats.NonLoop, 1u);
  // An analysis named as kept is left alone.
  HIRInvalidationUtils::invalidateParentLoopBodyOrRegion<CountingAnalysis>(
      Reg->getFirstChild());
  // DD goes from 1 to 2 while Stats stays at 1, because `classof` accepts only the statistics ID.
  // The first child of the region has no loop around it, so the call ends at the region and uses
  // the non-loop hook.
  EXPECT_EQ(DD.NonLoop, 2u);
  EXPECT_EQ(Stats.NonLoop, 1u);
  // The counters are unsigned and only ever grow, so a zero sum means that each of the four is
  // zero: neither call reached a loop hook.
  EXPECT_EQ(DD.Body + DD.Bounds + Stats.Body + Stats.Bounds, 0u);
}

TEST(HIRFrameworkStops, EveryStopVerifiesAndLeavesTheFunctionSound) {
  const HIRFrameworkDebugEnum Stops[] = {
      HIRFrameworkDebugEnum::None,          HIRFrameworkDebugEnum::Creation,
      HIRFrameworkDebugEnum::Cleanup,       HIRFrameworkDebugEnum::LoopFormation,
      HIRFrameworkDebugEnum::Parser,        HIRFrameworkDebugEnum::SymbaseAssignment,
  };
  for (HIRFrameworkDebugEnum Stop : Stops) {
    SCOPED_TRACE(static_cast<unsigned>(Stop));
    // A fresh module for each stop, so whatever one framework did to the IR cannot reach the next
    // round.
    zemyx_test::AnalysedModule AM(DiamondIR);
    ASSERT_TRUE(AM.ok());
    {
      // Declared before the framework, so it is destroyed after it: the framework is both built
      // and torn down with the stop in force. The end of this block is what destroys the framework
      // before the function is verified below.
      DebugStop S(Stop);
      auto FW = build(AM, "diamond");
      ASSERT_EQ(FW->getRegions().size(), 1u);
      std::string Errors;
      raw_string_ostream ES(Errors);
      EXPECT_TRUE(HIRVerifier::verifyAll(*FW, ES)) << Errors;
    }
    std::string Broken;
    raw_string_ostream BS(Broken);
    // The two verifiers report in opposite ways: `verifyFunction` returns true when the IR is
    // broken, `verifyAll` returns true when the HIR is sound.
    EXPECT_FALSE(verifyFunction(AM.fn("diamond"), &BS)) << Broken;
  }
}

/// for (i = 0; i < n; ++i) { t = a[i]; if (t != 10) for (j = 0; j < (m & 3) + 6; ++j) b[j] = j; }
const char *GuardedNestIR = R"(
define void @guarded(ptr %a, ptr %b, i64 %n, i64 %m) {
entry:
  %low = and i64 %m, 3
  %count = add nuw nsw i64 %low, 6
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %olatch ]
  %tp = getelementptr inbounds i64, ptr %a, i64 %i
  %t = load i64, ptr %tp
  %g = icmp ne i64 %t, 10
  br i1 %g, label %inner.ph, label %olatch
inner.ph:
  br label %inner
inner:
  %j = phi i64 [ 0, %inner.ph ], [ %j.next, %inner ]
  %q = getelementptr inbounds i64, ptr %b, i64 %j
  store i64 %j, ptr %q
  %j.next = add nuw nsw i64 %j, 1
  %jdone = icmp eq i64 %j.next, %count
  br i1 %jdone, label %inner.exit, label %inner
inner.exit:
  br label %olatch
olatch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %outer
exit:
  ret void
}
)";

// A zero-trip test that reads a temp of the enclosing loop's body: the temp
// is live into the tested loop, whose operands the test's references are,
// and the HIR verifies.
TEST(HIRFrameworkLiveSets, ZeroTripTestTempsAreLiveIntoTheirLoop) {
  // `%count` is `(m & 3) + 6`, so it lies between 6 and 9 and the inner loop would run at least
  // six times once entered. The test attached to the loop is thus the branch on `%t`, a value
  // loaded in the outer body, and not a comparison of the trip count.
  zemyx_test::AnalysedModule AM(GuardedNestIR);
  ASSERT_TRUE(AM.ok());
  auto FW = build(AM, "guarded");
  ASSERT_EQ(FW->getRegions().size(), 1u);
  HLRegion *Reg = FW->getRegions().front();
  HLLoop *Inner = nullptr;
  HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                         [&](HLNode *N) {
                           // Level 2 is the inner loop, the outer one being level 1. The callback
                           // returns true to keep the walk going, as in the other walks of these
                           // tests.
                           if (auto *L = dyn_cast<HLLoop>(N); L && L->getNestingLevel() == 2)
                             Inner = L;
                           return true;
                         });
  ASSERT_NE(Inner, nullptr);
  ASSERT_TRUE(Inner->hasZtt());
  // Operand 3 is taken as a reference of the zero-trip test. It has to be a plain temp, a self
  // blob, for its symbase to be the one looked up in the live-in set.
  const RegDDRef *Tested = Inner->getDDRef(3);
  ASSERT_TRUE(Tested && Tested->isSelfBlob());
  EXPECT_TRUE(Inner->isLiveIn(Tested->getSymbase()));
  std::string Errors;
  raw_string_ostream ES(Errors);
  EXPECT_TRUE(HIRVerifier::verifyAll(*FW, ES)) << Errors;
}

TEST(HIRFrameworkStops, CreationIsDeterministic) {
  // Each call starts from a new module and a new framework. Numbering that followed pointer values
  // or hash order could differ between two such runs, and the strings would then not match.
  auto Shape = [] {
    zemyx_test::AnalysedModule AM(DiamondIR);
    DebugStop S(HIRFrameworkDebugEnum::Creation);
    auto FW = build(AM, "diamond");
    std::string Out;
    // Node kinds and numbers in lexical order.
    HLRegion *Reg = FW->getRegions().front();
    HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                           [&](HLNode *N) {
                             // A node with ID 7 and number 3 adds `7:3 `. The separators keep
                             // neighbouring numbers apart, so that 1 and 23 cannot read the same
                             // as 12 and 3.
                             Out += std::to_string(N->getHLNodeID());
                             Out += ':';
                             Out += std::to_string(N->getNumber());
                             Out += ' ';
                             return true;
                           });
    return Out;
  };
  const std::string First = Shape();
  // Two empty strings would compare equal, so the comparison below proves something only if the
  // walk saw a node.
  EXPECT_FALSE(First.empty());
  EXPECT_EQ(Shape(), First);
}

TEST(HIRVerifierErrors, EachCorruptionGivesOneError) {
  struct Case {
    const char *Name;
    const char *Check;
    // The callbacks capture nothing, which is what lets the lambdas in the table convert to this
    // plain function pointer.
    void (*Corrupt)(HLNodeUtils &, HLRegion *, HLGoto *);
  };
  const Case Cases[] = {
      {"label taken out", "goto to a label outside the region",
       [](HLNodeUtils &HNU, HLRegion *, HLGoto *G) { HNU.remove(G->getTargetLabel()); }},
      {"target dropped", "goto without a target",
       [](HLNodeUtils &, HLRegion *, HLGoto *G) { G->setTargetLabel(nullptr); }},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    zemyx_test::AnalysedModule AM(DiamondIR);
    ASSERT_TRUE(AM.ok());
    // Before loop formation the back edge is still a goto to the header.
    DebugStop S(HIRFrameworkDebugEnum::Cleanup);
    auto FW = build(AM, "diamond");
    HLRegion *Reg = FW->getRegions().front();
    HLGoto *Back = nullptr;
    // Later matches overwrite earlier ones, so `Back` ends as the last goto in lexical order that
    // has a target label. Gotos without a label are passed over, since both corruptions need one:
    // the first removes the label, the second clears the pointer to it.
    HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                           [&](HLNode *N) {
                             if (auto *G = dyn_cast<HLGoto>(N); G && G->getTargetLabel())
                               Back = G;
                             return true;
                           });
    ASSERT_NE(Back, nullptr);
    C.Corrupt(*FW->getHLNodeUtilsPtr(), Reg, Back);
    std::string Errors;
    raw_string_ostream ES(Errors);
    EXPECT_FALSE(HIRVerifier::verifyAll(*FW, ES));
    // Each error takes one line, so one newline means one error. This also catches a single
    // corruption being reported twice, which the two searches below would let through.
    EXPECT_EQ(StringRef(Errors).count('\n'), 1u) << Errors;
    EXPECT_NE(Errors.find(C.Check), std::string::npos) << Errors;
    EXPECT_NE(Errors.find("region 1"), std::string::npos) << Errors;
  }
}

// The guard `%g` has code on both sides: the loop with a store before it (7) and after it (8) on
// one, a store (9) on the other. The stores around the loop are what should become its preheader
// and postexit once the guard is attached.
const char *DeferredIR = R"(
define void @deferred(ptr %a, i64 %n) #0 {
entry:
  %g = icmp sgt i64 %n, 0
  br i1 %g, label %pre, label %other
pre:
  store i64 7, ptr %a
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %post, label %loop
post:
  store i64 8, ptr %a
  br label %exit
other:
  store i64 9, ptr %a
  br label %exit
exit:
  ret void
}
attributes #0 = { "prefer-function-level-region" }
)";

// A guard with both branches waits for parsing; it is attached only when
// every condition holds once the else branch has gone.
TEST(HIRFrameworkDeferredZtts, AttachOnlyWhenAllConditionsHold) {
  struct Case {
    const char *Name;
    bool DropElse;
    // Breaks one more condition after the else branch is handled; null leaves the tree as it is.
    void (*Spoil)(HLNodeUtils &, HLLoop *, HLIf *);
    bool Attached;
  };
  // The second row is the only one that attaches. The first keeps the else branch; the last three
  // drop it and then break one other condition each, so a failure points at a single check.
  const Case Cases[] = {
      {"else branch still there", false, nullptr, false},
      {"all hold", true, nullptr, true},
      {"unknown loop", true, [](HLNodeUtils &, HLLoop *Lp, HLIf *) { Lp->setUnknown(true); },
       false},
      {"loop out of the if", true,
       [](HLNodeUtils &HNU, HLLoop *Lp, HLIf *If) { HNU.moveAfter(If, Lp); }, false},
      {"loop out of the region", true,
       [](HLNodeUtils &HNU, HLLoop *Lp, HLIf *) { HNU.remove(Lp); }, false},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    zemyx_test::AnalysedModule AM(DeferredIR);
    ASSERT_TRUE(AM.ok());
    Function &F = AM.fn("deferred");
    AM.fam().registerPass([] { return HIRSCCFormationAnalysis(); });
    FunctionPassManager FPM;
    FPM.addPass(HIRSSADeconstructionPass());
    // Has to run before the framework is built, since it changes the IR that the framework reads.
    FPM.run(F, AM.fam());
    // Stopping after loop formation leaves the guard in the deferred list, not yet handled. The
    // test can then alter the tree and call `processDeferredZtts` itself.
    DebugStop S(HIRFrameworkDebugEnum::LoopFormation);
    auto FW = build(AM, "deferred");
    auto &Deferred = FW->getHIRLoopFormation()->getDeferredZtts();
    ASSERT_EQ(Deferred.size(), 1u);
    // Copies the pair out of the list, so both pointers stay usable whatever the processing does
    // to the list entry.
    auto [Lp, If] = Deferred.front();
    ASSERT_EQ(Lp->getParent(), If);
    EXPECT_FALSE(Lp->hasZtt());
    HLNodeUtils &HNU = *FW->getHLNodeUtilsPtr();
    if (C.DropElse)
      HNU.remove(&*If->else_begin(), If->getLastElseChild());
    if (C.Spoil)
      C.Spoil(HNU, Lp, If);
    FW->processDeferredZtts();
    // Read for every row, also for the one that took the loop out of the region; that row relies
    // on `remove` unlinking the node without destroying it.
    EXPECT_EQ(Lp->hasZtt(), C.Attached);
    if (C.Attached) {
      // Once attached, the if is no longer the parent of the loop but its zero-trip test, and the
      // loop stands directly under the region where the if stood.
      EXPECT_EQ(Lp->getZtt(), If);
      EXPECT_TRUE(isa<HLRegion>(Lp->getParent()));
      EXPECT_TRUE(Lp->hasPreheader());
      EXPECT_TRUE(Lp->hasPostexit());
    }
  }
}

// Lower bounds fold per base pointer: each reference its own constant
// lower; one non-constant lower keeps the whole group unchanged in that
// dimension position; a zero lower never blocks the others.
TEST(HIRFrameworkLowerBounds, FoldConstantLowersPerGroupAndPosition) {
  zemyx_test::AnalysedModule AM(R"(
define void @f(ptr %A, ptr %B, ptr %C, i64 %n) {
  ret void
}
)");
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("f");
  HIRFramework FW(F, AM.get<ScalarEvolutionAnalysis>("f"));
  // The arguments below take symbases 3 to 6 in order (`%A`, `%B`, `%C`, `%n`), all under this
  // maximum.
  FW.setMaxSymbase(20);
  std::map<std::string, unsigned> Blob;
  unsigned Symbase = 3;
  for (Argument &A : F.args()) {
    unsigned Index = 0;
    FW.getBlobUtils().createBlob(&A, Symbase++, true, &Index);
    Blob[A.getName().str()] = Index;
  }
  Type *I64 = Type::getInt64Ty(F.getContext());
  CanonExprUtils &CEU = FW.getCanonExprUtils();
  auto Const = [&](int64_t C) { return CEU.createCanonExpr(I64, 0, C); };
  // Builds `i1 + C0`. Each call makes a new expression, so no two references share one and folding
  // the index of one cannot alter another.
  auto IV = [&](int64_t C0) {
    CanonExpr *CE = CEU.createCanonExpr(I64, 0, C0);
    CE->addIV(1, 0, 1);
    return CE;
  };
  // Builds `1 * %n`, which serves as the lower bound that is not a constant.
  auto N = [&] {
    CanonExpr *CE = CEU.createCanonExpr(I64, 0, 0);
    CE->addBlob(Blob["n"], 1);
    return CE;
  };
  /// Base[Index] per dimension, lowest first, with the given lowers.
  auto Ref = [&](const char *Base, std::initializer_list<std::pair<CanonExpr *, CanonExpr *>> Dims) {
    RegDDRef *R = FW.getDDRefUtils().createMemRef(I64, Blob[Base], 0, 19);
    for (auto [Index, Lower] : Dims)
      R->addDimension(Index, {}, Lower);
    return R;
  };
  // addDimension adds a new lowest dimension: the list is highest first.
  RegDDRef *A1 = Ref("A", {{IV(0), Const(1)}});
  RegDDRef *A2 = Ref("A", {{IV(2), Const(2)}});
  RegDDRef *B1 = Ref("B", {{IV(0), Const(1)}});
  RegDDRef *B2 = Ref("B", {{IV(0), N()}});
  // C[i1 + 5 (lower %n)][i1 + 3 (lower 3)] and C[i1][i1 (lower 0)].
  RegDDRef *C1 = Ref("C", {{IV(5), N()}, {IV(3), Const(3)}});
  RegDDRef *C2 = Ref("C", {{IV(0), Const(0)}, {IV(0), Const(0)}});
  // All six references go in together, so the function has to group them by base pointer itself;
  // the B group must not hold back A or C.
  HIRFramework::normalizeLowerBounds({A1, A2, B1, B2, C1, C2});

  auto Constant = [](const CanonExpr *CE) { return CE->getConstant(); };
  // Folding subtracts the lower from the index and sets the lower to zero, which leaves their
  // difference, and so the address, the same. A1 gives 0 - 1 = -1 and A2 gives 2 - 2 = 0.
  EXPECT_EQ(Constant(A1->getDimensionIndex(1)), -1);
  EXPECT_EQ(Constant(A2->getDimensionIndex(1)), 0);
  EXPECT_TRUE(A1->getDimensionLower(1)->isZero());
  EXPECT_TRUE(A2->getDimensionLower(1)->isZero());

  // B1 has a constant lower of 1 but shares its base with B2, whose lower is `%n`. Folding B1
  // alone would leave the two with different origins, so its index keeps the constant 0.
  EXPECT_EQ(Constant(B1->getDimensionIndex(1)), 0);
  EXPECT_EQ(Constant(B1->getDimensionLower(1)), 1) << "a non-constant lower in the group";

  // Dimension 1 of C is the lowest: its lowers are 3 and 0, so it folds.
  EXPECT_EQ(Constant(C1->getDimensionIndex(1)), 0);
  EXPECT_TRUE(C1->getDimensionLower(1)->isZero());
  // The `%n` lower blocks only its own position: dimension 1 of the same reference has folded 3 -
  // 3 to 0, while dimension 2 keeps both its index constant and its lower.
  EXPECT_EQ(Constant(C1->getDimensionIndex(2)), 5) << "the %n lower stays";
  EXPECT_FALSE(C1->getDimensionLower(2)->isZero());
  EXPECT_EQ(Constant(C2->getDimensionIndex(1)), 0);
}

// Constants are symbase 1, a global is a temp, a value never seen has none,
// and a header phi with its live-in copy are one temp whose base is the phi.
TEST(HIRScalarSymbases, ConstantsTempsAndNamedCopies) {
  zemyx_test::AnalysedModule AM(R"(
@g = global i64 0
define void @f(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)");
  ASSERT_TRUE(AM.ok());
  Function &F = AM.fn("f");
  FunctionPassManager FPM;
  // This pass adds the copies tagged `in.de.ssa` that are looked up further down, so it runs
  // before the framework assigns symbases.
  FPM.addPass(HIRSSADeconstructionPass());
  AM.fam().registerPass([] { return HIRSCCFormationAnalysis(); });
  FPM.run(F, AM.fam());
  auto FW = build(AM, "f");
  ASSERT_EQ(FW->getRegions().size(), 1u);
  HIRScalarSymbaseAssignment &SSA = *FW->getHIRScalarSymbaseAssignment();
  const IRRegion &Reg = FW->getRegions().front()->getIRRegion();
  LLVMContext &Ctx = F.getContext();
  Type *I64 = Type::getInt64Ty(Ctx);
  // The casts give the list one element type. Integer, undef, poison and null pointer are all
  // constants and share symbase 1, whatever their type or value.
  for (Value *C : {(Value *)ConstantInt::get(I64, 5), (Value *)UndefValue::get(I64),
                   (Value *)PoisonValue::get(I64),
                   (Value *)ConstantPointerNull::get(PointerType::get(Ctx, 0))})
    EXPECT_EQ(SSA.getOrAssignScalarSymbase(C, Reg), 1u);

  PHINode *Phi = nullptr;
  Instruction *Copy = nullptr;
  for (Instruction &I : instructions(F)) {
    if (auto *P = dyn_cast<PHINode>(&I); P && P->getName() == "i")
      Phi = P;
    // The block name picks out the copy inside the loop; a tagged copy in another block is passed
    // over.
    if (I.getMetadata("in.de.ssa") && I.getParent()->getName() == "loop")
      Copy = &I;
  }
  ASSERT_NE(Phi, nullptr);
  ASSERT_NE(Copy, nullptr);
  const unsigned PhiSymbase = SSA.getScalarSymbase(Phi, Reg);
  EXPECT_EQ(PhiSymbase, 3u) << "the first temp";
  EXPECT_EQ(SSA.getScalarSymbase(Copy, Reg), PhiSymbase);
  // Phi and copy share a symbase, yet only one value can stand for it: the base is the phi and not
  // the copy.
  EXPECT_EQ(SSA.getBaseScalar(PhiSymbase), Phi);

  GlobalVariable *G = F.getParent()->getGlobalVariable("g");
  // `getScalarSymbase` only looks up and answers 0 for an unknown value, while
  // `getOrAssignScalarSymbase` creates an entry. This check must therefore come before the next
  // call, after which the global is known.
  EXPECT_EQ(SSA.getScalarSymbase(G, Reg), 0u) << "never seen";
  const unsigned GlobalSymbase = SSA.getOrAssignScalarSymbase(G, Reg);
  // A new temp gets the next highest number, so right after the assignment it equals the maximum.
  // Asking again below returns the same number instead of a further one.
  EXPECT_EQ(GlobalSymbase, SSA.getMaxScalarSymbase());
  EXPECT_GT(GlobalSymbase, PhiSymbase);
  EXPECT_EQ(SSA.getOrAssignScalarSymbase(G, Reg), GlobalSymbase);
  EXPECT_EQ(SSA.getBaseScalar(GlobalSymbase), G);
  // Symbase 1 stands for all constants together, so no single value is its base.
  EXPECT_EQ(SSA.getBaseScalar(1), nullptr);
}

// The loop-nest kernels as a -loopopt build gives them to the framework:
// every loop of every region becomes one HLLoop, nested as in LoopInfo.
TEST(HIRFrameworkKernels, LoopTreeMatchesLoopInfo) {
  SmallString<256> Path(ZEMYX_LOOPOPT_KERNELS_DIR);
  Path += "/loopnests.ll";
  LLVMContext Context;
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M = parseAssemblyFile(Path, Diagnostic, Context);
  ASSERT_TRUE(M) << Diagnostic.getMessage().str();
  // The managers are declared in this order because they hold references to each other through the
  // proxies and are destroyed in reverse.
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;
  // Comes before the `register...Analyses` calls, as those are what run the registration callbacks
  // added to the builder, and before the pipeline text is parsed, which names a pass of this
  // library.
  registerLoopOptPasses(PB, nullptr);
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  ModulePassManager MPM;
  // `parsePassPipeline` returns an `Error`, which is true on failure.
  ASSERT_FALSE(bool(PB.parsePassPipeline(MPM, "function(loop-simplify,lcssa,hir-ssa-deconstruction)")));
  MPM.run(*M, MAM);
  auto &FAMProxy = MAM.getResult<FunctionAnalysisManagerModuleProxy>(*M).getManager();
  unsigned Regions = 0, Loops = 0;
  for (Function &F : *M) {
    // A declaration has no body for the function analyses to work on.
    if (F.isDeclaration())
      continue;
    SCOPED_TRACE(F.getName().str());
    HIRFramework &HIR = FAMProxy.getResult<HIRFrameworkAnalysis>(F).get();
    LoopInfo &LI = FAMProxy.getResult<LoopAnalysis>(F);
    for (HLRegion *Reg : HIR.getRegions()) {
      ++Regions;
      // Keyed by the LLVM loop each `HLLoop` came from, so it can be checked from the LoopInfo
      // side. Two `HLLoop`s for one loop would share an entry.
      std::map<const Loop *, const HLLoop *> Formed;
      HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                             [&](HLNode *N) {
                               if (auto *Lp = dyn_cast<HLLoop>(N))
                                 Formed[Lp->getOrigLoop()] = Lp;
                               return true;
                             });
      unsigned Expected = 0;
      // Counts the loops that LoopInfo has under the region's outermost loops and looks each one
      // up. Together with the size check after the loop this works both ways: no loop is missing,
      // and no `HLLoop` stems from a loop outside the region.
      for (const Loop *Outer : Reg->getIRRegion().getOutermostLoops()) {
        for (const Loop *L : Outer->getLoopsInPreorder()) {
          ++Expected;
          auto It = Formed.find(L);
          if (It == Formed.end()) {
            // Reports without ending the test, so one run lists every missing loop.
            ADD_FAILURE() << "no HLLoop for the loop at " << L->getHeader()->getName().str();
            continue;
          }
          const HLLoop *Lp = It->second;
          // Levels count from the region's outermost loop, not from the function's. With `Outer`
          // at depth 2, a loop at depth 3 has level 3 - 2 + 1 = 2.
          EXPECT_EQ(Lp->getNestingLevel(), L->getLoopDepth() - Outer->getLoopDepth() + 1);
          const HLLoop *Parent = Lp->getParentLoop();
          // The outermost loop of a region must have no parent in the HIR, even where LoopInfo
          // puts it inside another loop.
          EXPECT_EQ(Parent ? Parent->getOrigLoop() : nullptr,
                    L == Outer ? nullptr : L->getParentLoop());
          EXPECT_EQ(HIR.getHIRLoopFormation()->findHLLoop(L), Lp);
          // Shows that the loops held by the region belong to the LoopInfo the manager has now,
          // and not to an earlier result.
          EXPECT_EQ(LI.getLoopFor(L->getHeader()), L);
        }
      }
      EXPECT_EQ(Formed.size(), Expected);
      Loops += Expected;
      std::string Errors;
      raw_string_ostream ES(Errors);
      EXPECT_TRUE(HIRVerifier::verifyAll(HIR, ES)) << Errors;
    }
  }
  // Without a region the checks above would pass having tested nothing. More loops than regions
  // means that at least one region holds two or more, so nesting was really compared.
  EXPECT_GT(Regions, 0u);
  EXPECT_GT(Loops, Regions);
}

} // namespace
