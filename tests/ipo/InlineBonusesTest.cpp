// The bonus hook of the inline advisor: which call each test gives its
// bonus, with which reason, under the gates it needs, and the marks it
// leaves for later questions.

#include "analyses/TargetSettings.h"
#include "analyses/WholeProgramAnalysis.h"
#include "analyses/WholeProgramUtils.h"
#include "inline_heuristics/InlineHeuristicsUtils.h"
#include "inline_heuristics/InliningLoopInfoCache.h"
#include "inline_heuristics/ZemyxInlineHooks.h"
#include "inline_heuristics/ZemyxInlineParams.h"

#include "IPOTestSupport.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/ProfileSummaryInfo.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/Analysis/TargetTransformInfo.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/TargetParser/Triple.h>

#include <string>

using namespace llvm;
using IPOTest::OptionOverride;
using IPOTest::findCall;
using IPOTest::parse;

namespace {

// Asks the bonus hook about single calls and checks the number it returns together with the reason
// it records. The tests write or generate a module, wrap it in a BonusRun for one link stage, pick
// a call by caller, callee and position, and ask. The generators take the quantity a rule depends
// on as a parameter, so many tests sit on both sides of a threshold. A run keeps its heuristic
// facts between questions, while marks put on calls stay in the module and reach later runs too.
struct Answer {
  int Bonus = 0;
  unsigned Reason = 0;
};

/// One module's bonus questions, with the module's heuristic memory.
class BonusRun {
public:
  // The two flags choose the stage: before the link, at the link, or neither. Triple and data
  // layout are read from the module, which must outlive the run because the profile summary refers
  // to it.
  BonusRun(Module &M, bool PreLTO, bool LTO, bool LibVHQ = false)
      : LibVHQ(LibVHQ), TLII(M.getTargetTriple()), TLI(TLII), TTI(M.getDataLayout()), PSI(M) {
    Params = extendInlineParams(getZemyxInlineParams(), PreLTO, LTO);
  }

  // A missing call is reported and answered with no bonus, so a wrong name in a row does not crash
  // the remaining rows.
  Answer ask(CallBase *CB, bool IsCallerRecursive = false) {
    Answer A;
    EXPECT_NE(CB, nullptr);
    if (!CB)
      return A;
    // Built again for every question, so a test may change Queued, WPI or Advanced2 between two
    // questions and the next one sees it.
    ZemyxInlineHookContext Ctx{Params, &TLI,   TTI, &PSI,   &ILIC,
                               &Queued, &Facts, WPI, LibVHQ, Advanced2, {}};
    InlineReasonList Reasons;
    A.Bonus = zemyxWorthInlining(*CB, Ctx, Reasons, IsCallerRecursive);
    EXPECT_LE(Reasons.size(), 1u);
    if (!Reasons.empty())
      A.Reason = unsigned(Reasons.front());
    // The rule that holds for every question in these tests: a bonus comes with one reason, and no
    // bonus comes with none.
    EXPECT_EQ(A.Bonus != 0, !Reasons.empty());
    return A;
  }

  SmallPtrSet<Function *, 16> Queued;
  // Remembers which module scans were done and what they found. Questions to the same run share
  // it; a new run over the same module starts without it.
  InlineModuleFacts Facts;
  const WholeProgramInfo *WPI = nullptr;
  bool Advanced2 = false;
  ZemyxInlineParams Params;

private:
  bool LibVHQ;
  // Has to stay ahead of TLI, which the constructor builds from it. Initialization follows the
  // order here, not the order in the constructor's list.
  TargetLibraryInfoImpl TLII;
  TargetLibraryInfo TLI;
  TargetTransformInfo TTI;
  ProfileSummaryInfo PSI;
  InliningLoopInfoCache ILIC;
};

// Put in front of each module. Where a literal follows, it is first turned into a std::string,
// because two character pointers cannot be added.
const char *const Header = R"(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"
)";

TEST(InlineBonuses, MarksGiveTheCertainBonusWithTheirReasons) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, std::string(Header) + R"(
declare void @sink(ptr)
define internal void @plain(ptr %p) {
  call void @sink(ptr %p)
  ret void
}
define internal void @recpro(ptr %p) "prefer-inline-rec-pro-clone" {
  ret void
}
define internal void @clone(ptr %p) "prefer-partial-inline-inlined-clone" {
  ret void
}
define internal void @tile(ptr %p) "prefer-inline-tile-choice" "prefer-inline-dtrans" {
  ret void
}
define internal void @once(ptr %p) {
  ret void
}
define internal void @shape(ptr "assumed_shape" %a, ptr "assumed_shape" %b) "zemyx-lang"="fortran" {
  ret void
}
define internal void @oneshape(ptr "assumed_shape" %a, ptr %b) "zemyx-lang"="fortran" {
  ret void
}
define void @calls(ptr %p) {
  call void @plain(ptr %p)
  call void @plain(ptr %p) "prefer-inline-mrc-split"
  call void @plain(ptr %p) "prefer-inline-aggressive"
  call void @plain(ptr %p) "prefer-inline-dtrans"
  call void @recpro(ptr %p)
  call void @clone(ptr %p)
  call void @tile(ptr %p)
  call void @once(ptr %p) "prefer-inline-scdynalloca"
  call void @shape(ptr %p, ptr %p)
  call void @oneshape(ptr %p, ptr %p)
  ret void
}
)");
  ASSERT_TRUE(M);
  // Nth counts the calls of one callee inside @calls: for "plain", 0 is the unmarked call and 1 to
  // 3 carry the three different marks. Some marks stand on the call and others on the callee's
  // definition; both kinds are covered.
  const struct {
    StringRef Callee;
    unsigned Nth;
    bool LTO;
    int Bonus;
    unsigned Reason;
  } Rows[] = {
      {"plain", 0, false, 0, 0},
      {"plain", 1, false, InlineBonusAlways, 32},
      {"plain", 2, false, InlineBonusAlways, 22},
      {"plain", 3, false, InlineBonusAlways, 23},
      {"recpro", 0, false, InlineBonusAlways, 12},
      {"clone", 0, false, InlineBonusAlways, 28},
      // Tiling comes before the data-layout preference.
      {"tile", 0, false, InlineBonusAlways, 31},
      // A marked single call of a local callee, at link time only.
      {"once", 0, true, InlineBonusAlways, 14},
      {"once", 0, false, 0, 0},
      // Two assumed-shape parameters at link time; one is not enough.
      {"shape", 0, true, -900, 36},
      {"shape", 0, false, 0, 0},
      {"oneshape", 0, true, 0, 0},
  };
  for (const auto &Row : Rows) {
    SCOPED_TRACE((Row.Callee + " " + Twine(Row.Nth) + (Row.LTO ? " LTO" : "")).str());
    // A new run per row keeps one row's facts from answering the next. The module is shared, so
    // the rows rely on these questions leaving its attributes alone.
    BonusRun Run(*M, false, Row.LTO);
    const Answer A = Run.ask(findCall(*M, "calls", Row.Callee, Row.Nth));
    EXPECT_EQ(A.Bonus, Row.Bonus);
    EXPECT_EQ(A.Reason, Row.Reason);
  }
  // The option holds a positive amount and the hook returns it negated: 50 becomes -50, just as
  // the row above sees -900 with the option untouched.
  OptionOverride<int> Bonus("inline-assumed-shape-bonus", 50);
  BonusRun Run(*M, false, true);
  EXPECT_EQ(Run.ask(findCall(*M, "calls", "shape")).Bonus, -50);
}

/// An internal callee whose one loop has ten blocks and `Edges` successor
/// edges in total (20, plus one per switch of three successors), called
/// `Calls` times from one caller.
std::string loopCallee(unsigned Edges, unsigned Calls) {
  std::string IR;
  raw_string_ostream OS(IR);
  OS << "define internal void @f(i32 %n, i1 %c) {\nentry:\n  br label %b0\n";
  // Ten blocks, each with one edge onward and one back to b0, give 20 edges; the edge from b9 to
  // the exit is among them. The back edges put all ten blocks into one loop.
  for (unsigned I = 0; I < 10; ++I) {
    std::string Next = "exit";
    if (I != 9)
      Next = (Twine("b") + Twine(I + 1)).str();
    OS << "b" << I << ":\n";
    // Starting at b1, Edges - 20 blocks get a switch in place of the branch. It has three
    // successors (default, case 1, case 2), one more than the branch: for 22 these are b1 and b2.
    // Edges is unsigned and must be at least 20, or the subtraction wraps; b9 is the last block,
    // so 29 is the most that can be reached.
    if (I >= 1 && I <= Edges - 20)
      OS << "  switch i32 %n, label %" << Next << " [ i32 1, label %b0\n    i32 2, label %"
         << Next << " ]\n";
    else
      OS << "  br i1 %c, label %" << Next << ", label %b0\n";
  }
  OS << "exit:\n  ret void\n}\ndefine void @g(i32 %n, i1 %c) {\n";
  for (unsigned I = 0; I < Calls; ++I)
    OS << "  call void @f(i32 %n, i1 %c)\n";
  OS << "  ret void\n}\n";
  return IR;
}

TEST(InlineBonuses, InternalDoubleCallsNeedABranchyLoop) {
  // One edge decides: 21 edges over the ten blocks give nothing, 22 give -410. The last row keeps
  // the 22 edges and adds only a call.
  const struct {
    unsigned Edges;
    unsigned Calls;
    int Bonus;
  } Rows[] = {
      {21, 2, 0},
      {22, 2, -410},
      // A third call site skips the double-call rules entirely.
      {22, 3, 0},
  };
  for (const auto &Row : Rows) {
    SCOPED_TRACE((Twine(Row.Edges) + " edges, " + Twine(Row.Calls) + " calls").str());
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, Header + loopCallee(Row.Edges, Row.Calls));
    ASSERT_TRUE(M);
    BonusRun Run(*M, false, false);
    const Answer A = Run.ask(findCall(*M, "g", "f"));
    EXPECT_EQ(A.Bonus, Row.Bonus);
    EXPECT_EQ(A.Reason, Row.Bonus ? 19u : 0u);
  }
}

/// A callee of `Blocks` blocks called twice from a single-block caller
/// with three shared inputs, three loaded-and-incremented inputs and three
/// zeroed outputs; the caller is called from two small parallel regions.
std::string externalDoubleCall(unsigned Blocks) {
  std::string IR;
  raw_string_ostream OS(IR);
  OS << "define void @f(ptr %a, ptr %b, ptr %c, double %x, double %y, double %z, "
        "ptr %o1, ptr %o2, ptr %o3) {\n";
  // Writes all blocks but the last, each a plain jump to the next; the last one returns. Testing I
  // + 1 < Blocks avoids subtracting from an unsigned count.
  for (unsigned I = 0; I + 1 < Blocks; ++I)
    OS << "b" << I << ":\n  br label %b" << I + 1 << "\n";
  OS << "b" << Blocks - 1 << ":\n  ret void\n}\n";
  // The two calls match argument by argument: %a, %b and %c are the same, %x to %z are replaced by
  // the same values plus 1.0, and each call has three zeroed stack slots of its own. @g1 and @g2
  // each call @C once and carry the directive mark.
  OS << R"(
define internal void @C(ptr %a, ptr %b, ptr %c, ptr %px, ptr %py, ptr %pz) {
  %x = load double, ptr %px
  %y = load double, ptr %py
  %z = load double, ptr %pz
  %x1 = fadd double %x, 1.0
  %y1 = fadd double %y, 1.0
  %z1 = fadd double %z, 1.0
  %o1 = alloca double
  %o2 = alloca double
  %o3 = alloca double
  %o4 = alloca double
  %o5 = alloca double
  %o6 = alloca double
  store double 0.0, ptr %o1
  store double 0.0, ptr %o2
  store double 0.0, ptr %o3
  store double 0.0, ptr %o4
  store double 0.0, ptr %o5
  store double 0.0, ptr %o6
  call void @f(ptr %a, ptr %b, ptr %c, double %x, double %y, double %z, ptr %o1, ptr %o2, ptr %o3)
  call void @f(ptr %a, ptr %b, ptr %c, double %x1, double %y1, double %z1, ptr %o4, ptr %o5, ptr %o6)
  %r = load double, ptr %o1
  ret void
}
define void @g1(ptr %p) "may-have-openmp-directive"="true" {
  call void @C(ptr %p, ptr %p, ptr %p, ptr %p, ptr %p, ptr %p)
  ret void
}
define void @g2(ptr %p) "may-have-openmp-directive"="true" {
  call void @C(ptr %p, ptr %p, ptr %p, ptr %p, ptr %p, ptr %p)
  ret void
}
)";
  return IR;
}

unsigned countMarked(Module &M, StringRef Kind) {
  unsigned Count = 0;
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      if (auto *CB = dyn_cast<CallBase>(&I))
        Count += CB->getAttributes().hasFnAttr(Kind);
  return Count;
}

TEST(InlineBonuses, ExternalDoubleCallMarksFourCallSitesBeforeTheLink) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, Header + externalDoubleCall(10));
  ASSERT_TRUE(M);
  {
    // Asked first, while no call is marked yet: at link time the rule does not start by itself.
    // After the marking below, the same question would be answered by the marks.
    BonusRun Link(*M, false, true);
    EXPECT_EQ(Link.ask(findCall(*M, "C", "f")).Bonus, 0);
  }
  BonusRun Run(*M, true, false);
  const Answer A = Run.ask(findCall(*M, "C", "f"));
  EXPECT_EQ(A.Bonus, InlineBonusAlways);
  EXPECT_EQ(A.Reason, 20u);
  // One question marks the whole group: both calls of @f in @C, and the calls of @C in @g1 and
  // @g2.
  EXPECT_EQ(countMarked(*M, "inline-doubleext2"), 4u);
  // The marks decide later questions at once, also at link time.
  BonusRun Later(*M, false, true);
  // These are the three marked calls not asked about yet; position 1 is the second call of @f.
  for (auto [Caller, Callee, Nth] : {std::tuple{"C", "f", 1u}, {"g1", "C", 0u}, {"g2", "C", 0u}}) {
    SCOPED_TRACE(Caller);
    const Answer B = Later.ask(findCall(*M, Caller, Callee, Nth));
    EXPECT_EQ(B.Bonus, InlineBonusAlways);
    EXPECT_EQ(B.Reason, 20u);
  }

  LLVMContext Other;
  // One block more than the accepted ten. The missing marks matter as much as the missing bonus,
  // since a partly marked group would decide later questions.
  std::unique_ptr<Module> Big = parse(Other, Header + externalDoubleCall(11));
  ASSERT_TRUE(Big);
  BonusRun BigRun(*Big, true, false);
  EXPECT_EQ(BigRun.ask(findCall(*Big, "C", "f")).Bonus, 0);
  EXPECT_EQ(countMarked(*Big, "inline-doubleext2"), 0u);
}

TEST(InlineBonuses, QueuedCallersAreInlinedAtLinkTime) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, std::string(Header) + R"(
define internal void @guard(ptr %p) {
  ret void
}
define void @user(ptr %p) {
  call void @guard(ptr %p)
  ret void
}
)");
  ASSERT_TRUE(M);
  OptionOverride<bool> DTrans("dtrans-inline-heuristics", true);
  for (bool PreLTO : {false, true}) {
    BonusRun Run(*M, PreLTO, !PreLTO, /*LibVHQ=*/true);
    // The set holds the function being called. It is filled in both stages, so the link stage
    // alone makes the difference between reason 17 and none.
    Run.Queued.insert(M->getFunction("guard"));
    const Answer A = Run.ask(findCall(*M, "user", "guard"));
    EXPECT_EQ(A.Bonus, PreLTO ? 0 : InlineBonusAlways) << PreLTO;
    EXPECT_EQ(A.Reason, PreLTO ? 0u : 17u) << PreLTO;
  }
}

// Each of the three calls involves a mark that earns a bonus elsewhere: the first on the call, the
// others on the callee. The hook must turn them down before it looks at marks.
TEST(InlineBonuses, IndirectMistypedAndUndefinedCalleesHaveNoOpinion) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, std::string(Header) + R"(
declare void @decl(ptr) "prefer-inline-rec-pro-clone"
define internal void @recpro(ptr %p) "prefer-inline-rec-pro-clone" {
  ret void
}
define void @calls(ptr %p, ptr %fp) {
  call void %fp(ptr %p) "prefer-inline-aggressive"
  call void @recpro(i64 7)
  call void @decl(ptr %p)
  ret void
}
)");
  ASSERT_TRUE(M);
  BonusRun Run(*M, false, true);
  Function *Calls = M->getFunction("calls");
  // Walks the instructions because findCall compares getCalledFunction, which is null both for the
  // call through %fp and for the call of @recpro with an i64, whose type differs from the
  // definition.
  for (Instruction &I : instructions(*Calls))
    if (auto *CB = dyn_cast<CallBase>(&I)) {
      // The called operand has a name even where there is no called function, so the trace can say
      // "fp".
      SCOPED_TRACE(std::string(CB->getCalledOperand()->getName()));
      EXPECT_EQ(Run.ask(CB).Bonus, 0);
    }
}

TEST(InlineBonuses, ProgramScansAtLinkTime) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, std::string(Header) + R"(
; outlined -> clone -> rec -> outlined: a cycle of partial inlining.
define internal void @outlined(ptr %p) "prefer-partial-inline-outlined-func" {
  call void @rec(ptr %p)
  ret void
}
define internal void @clone(ptr %p) "prefer-partial-inline-inlined-clone" {
  call void @outlined(ptr %p)
  ret void
}
define internal void @rec(ptr %p) {
  call void @clone(ptr %p)
  ret void
}
define void @user(ptr %p) {
  call void @rec(ptr %p)
  ret void
}
)");
  ASSERT_TRUE(M);
  OptionOverride<bool> DTrans("dtrans-inline-heuristics", true);
  BonusRun Run(*M, false, true, /*LibVHQ=*/true);
  // @rec has no mark itself. It is recognized because the chain from @outlined leads through @rec
  // and @clone back to @outlined.
  const Answer A = Run.ask(findCall(*M, "user", "rec"));
  EXPECT_EQ(A.Bonus, InlineBonusAlways);
  EXPECT_EQ(A.Reason, 13u);
  EXPECT_TRUE(Run.Facts.ScannedExtractedRecursion);
  // Scanned once: an outlined function added later is not seen.
  M->getFunction("outlined")->removeFnAttr("prefer-partial-inline-outlined-func");
  // The attribute that made the cycle recognizable is gone by now, so reason 13 can only come from
  // the facts of the first scan.
  EXPECT_EQ(Run.ask(findCall(*M, "user", "rec")).Reason, 13u);
  BonusRun PreLink(*M, true, false, true);
  EXPECT_EQ(PreLink.ask(findCall(*M, "clone", "outlined")).Bonus, 0);
}

/// A callee of `Params` parameters whose parameters from `Start` on are
/// five integer pointers, called five times with one value for all of them;
/// the last call's result picks a switch case.
std::string dummyArgs(unsigned Params, unsigned Start) {
  std::string IR;
  raw_string_ostream OS(IR);
  OS << "define internal i32 @f(";
  // For nine parameters from 2 this gives i32 0 and 1, pointers 2 to 6, then i32 7 and 8. Start +
  // 5 must not exceed Params, or the loads below name parameters that do not exist.
  for (unsigned I = 0; I < Params; ++I)
    OS << (I ? ", " : "") << (I >= Start && I < Start + 5 ? "ptr %p" : "i32 %a") << I;
  OS << ") {\n";
  for (unsigned I = Start; I < Start + 5; ++I)
    OS << "  %v" << I << " = load i32, ptr %p" << I << "\n";
  OS << "  ret i32 %v" << Start << "\n}\ndefine void @g(ptr %q, i32 %x) {\n";
  // Every call passes %q for all five pointers, so the series repeats one value. The results are
  // numbered %r0 to %r4.
  for (unsigned Call = 0; Call < 5; ++Call) {
    OS << "  %r" << Call << " = call i32 @f(";
    for (unsigned I = 0; I < Params; ++I)
      OS << (I ? ", " : "") << (I >= Start && I < Start + 5 ? "ptr %q" : "i32 %x");
    OS << ")\n";
  }
  // Only %r4 is used, as the switch condition. Default and case go to the same block; the use
  // itself is what matters, not the branching.
  OS << "  switch i32 %r4, label %d [ i32 1, label %d ]\nd:\n  ret void\n}\n";
  return IR;
}

TEST(InlineBonuses, DummyArgumentSeries) {
  OptionOverride<bool> DTrans("dtrans-inline-heuristics", true);
  // Eight parameters from 3 put the pointers at 3 to 7, the very end. Nine from 2 leave two
  // arguments behind them.
  const struct {
    unsigned Params;
    unsigned Start;
    bool Fires;
  } Rows[] = {
      {9, 2, true},
      // The series ends at the last parameter: no argument after it.
      {8, 3, false},
  };
  for (const auto &Row : Rows) {
    SCOPED_TRACE((Twine(Row.Params) + " parameters from " + Twine(Row.Start)).str());
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, Header + dummyArgs(Row.Params, Row.Start));
    ASSERT_TRUE(M);
    BonusRun Run(*M, false, true, /*LibVHQ=*/true);
    // Only the call whose result is switched on.
    EXPECT_EQ(Run.ask(findCall(*M, "g", "f", 4)).Reason, Row.Fires ? 29u : 0u);
    EXPECT_EQ(Run.ask(findCall(*M, "g", "f", 0)).Bonus, 0);
  }
}

TEST(InlineBonuses, ParallelLoopBodiesNeedAHugeProgram) {
  for (unsigned Functions : {74999u, 75000u}) {
    SCOPED_TRACE(Functions);
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, std::string(Header) + R"(
define void @_ZN3tbb6detail2d19start_forIiiiE7executeERNS1_14execution_dataE(ptr %p) {
  call void @body(ptr %p)
  ret void
}
define internal void @body(ptr %p) {
  ret void
}
)");
    ASSERT_TRUE(M);
    FunctionType *Ty = FunctionType::get(Type::getVoidTy(Context), false);
    // Fills the module with empty declarations up to the exact total. Starting at size() counts
    // the two functions already parsed; one function fewer than 75000 must change the outcome.
    for (unsigned I = M->size(); I < Functions; ++I)
      Function::Create(Ty, GlobalValue::ExternalLinkage, "d" + Twine(I), *M);
    BonusRun Run(*M, false, true);
    // The answer is ignored; the question is asked to start the scan. The first flag says it ran,
    // in both rounds, and the second says whether it found the program large enough.
    Run.ask(findCall(*M, "_ZN3tbb6detail2d19start_forIiiiE7executeERNS1_14execution_dataE",
                     "body"));
    EXPECT_TRUE(Run.Facts.MarkedTBBParallelFor);
    EXPECT_EQ(Run.Facts.DoesHaveTBBParallelFor, Functions == 75000);
    EXPECT_EQ(M->getFunction("_ZN3tbb6detail2d19start_forIiiiE7executeERNS1_14execution_dataE")
                  ->hasFnAttribute("tbb-parallel-for"),
              Functions == 75000);
  }
}

TEST(InlineBonuses, SmallApplicationBudget) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, std::string(Header) + R"(
define internal void @f(ptr %a, double %x) "zemyx-lang"="fortran" {
  ret void
}
declare void @other()
define void @c(ptr %a, double %x, i32 %n) "zemyx-lang"="fortran" {
entry:
  %buf = alloca double
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  call void @f(ptr %buf, double %x)
  call void @f(ptr %buf, double %x)
  %i1 = add i32 %i, 1
  %t = icmp slt i32 %i1, %n
  br i1 %t, label %loop, label %exit
exit:
  call void @other()
  call void @other()
  call void @other()
  call void @other()
  call void @other()
  call void @other()
  call void @other()
  call void @other()
  call void @other()
  ret void
}
)");
  ASSERT_TRUE(M);
  OptionOverride<bool> Read("whole-program-assume-read", true);
  // Declared before the whole-program result, whose callbacks return references to TLI and
  // Settings; all of them must live as long as Info is used.
  TargetLibraryInfoImpl TLII(M->getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  TargetSettings Settings;
  // The override above is already in place when this is built, and one result serves both rounds
  // because the module does not change between them.
  WholeProgramInfo Info(
      *M, [&TLI](Function &) -> const TargetLibraryInfo & { return TLI; },
      [&Settings](Function &) -> const TargetSettings & { return Settings; },
      WholeProgramUtils());
  OptionOverride<unsigned> Level("forced-inline-opt-level", 3);
  // The set admits calls while it holds at most 8 entries.
  for (unsigned Held : {8u, 9u}) {
    SCOPED_TRACE(Held);
    BonusRun Run(*M, false, true);
    Run.WPI = &Info;
    Run.Advanced2 = true;
    // Fills the set with unrelated calls. The function @c contains nine calls of @other, just
    // enough distinct entries for the larger case.
    for (unsigned I = 0; I < Held; ++I)
      Run.Facts.QualifiedCallBases.insert(findCall(*M, "c", "other", I));
    const Answer A = Run.ask(findCall(*M, "c", "f"));
    EXPECT_EQ(A.Reason, Held == 8 ? 33u : 0u);
    if (Held == 8) {
      // Both alike calls were granted the budget.
      EXPECT_EQ(Run.Facts.QualifiedCallBases.size(), 10u);
      EXPECT_EQ(Run.ask(findCall(*M, "c", "f", 1)).Reason, 33u);
    }
  }
}

/// A structure of four-element arrays behind `@g`'s parameter, used
/// `Uses` times; a caller of `CallerArgs` parameters calls `@g`.
std::string arrayStruct(unsigned Uses, unsigned CallerArgs) {
  std::string IR;
  raw_string_ostream OS(IR);
  OS << "%S = type { [4 x i32], [4 x float] }\ndefine internal void @g(ptr %s, i64 %i) {\n";
  // U % 2 alternates between the integer and the float array, so 16 uses give eight addresses into
  // each. All go through the parameter %s with the variable index %i.
  for (unsigned U = 0; U < Uses; ++U)
    OS << "  %e" << U << " = getelementptr %S, ptr %s, i64 0, i32 " << U % 2 << ", i64 %i\n";
  OS << "  ret void\n}\ndefine void @c(ptr %s";
  // The pointer is the first parameter and the loop adds the others: CallerArgs of 6 means %s and
  // %a1 to %a5.
  for (unsigned A = 1; A < CallerArgs; ++A)
    OS << ", i64 %a" << A;
  OS << ") {\n  call void @g(ptr %s, i64 0)\n  ret void\n}\n";
  return IR;
}

TEST(InlineBonuses, StructureOfArraysArguments) {
  OptionOverride<bool> DTrans("dtrans-inline-heuristics", true);
  const struct {
    unsigned Uses;
    unsigned CallerArgs;
    bool Fires;
  } Rows[] = {{16, 6, true}, {15, 6, false}, {16, 5, false}};
  for (const auto &Row : Rows) {
    SCOPED_TRACE((Twine(Row.Uses) + " uses, " + Twine(Row.CallerArgs) + " caller args").str());
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, Header + arrayStruct(Row.Uses, Row.CallerArgs));
    ASSERT_TRUE(M);
    BonusRun Run(*M, false, true, /*LibVHQ=*/true);
    EXPECT_EQ(Run.ask(findCall(*M, "c", "g")).Reason, Row.Fires ? 30u : 0u);
    // The scan is recorded even where it finds nothing, so a negative result is remembered as
    // well.
    EXPECT_TRUE(Run.Facts.ScannedArrayStructArgs);
  }
}

/// `Count` Fortran functions of ten parameters whose first two are read
/// through three subscript levels, each called six times with local arrays.
std::string localArrays(unsigned Count) {
  std::string IR;
  raw_string_ostream OS(IR);
  OS << "declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8, i64, i64, ptr, i64)\n";
  for (unsigned G = 0; G < Count; ++G) {
    OS << "define internal void @g" << G << "(ptr %p0, ptr %p1";
    for (unsigned A = 2; A < 10; ++A)
      OS << ", i64 %a" << A;
    OS << ") \"zemyx-lang\"=\"fortran\" {\n";
    // Builds a chain for each of the two pointers: %x from the parameter, %y from %x, %z from %y,
    // then a load. The leading operand falls from 2 to 0 along the chain, which makes three
    // dimensions.
    for (unsigned P = 0; P < 2; ++P) {
      OS << "  %x" << P << " = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 2, i64 0, "
         << "i64 64, ptr elementtype(double) %p" << P << ", i64 1)\n";
      OS << "  %y" << P << " = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, "
         << "i64 8, ptr elementtype(double) %x" << P << ", i64 1)\n";
      OS << "  %z" << P << " = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, "
         << "i64 8, ptr elementtype(double) %y" << P << ", i64 1)\n";
      OS << "  %v" << P << " = load double, ptr %z" << P << "\n";
    }
    OS << "  ret void\n}\n";
  }
  OS << "define void @main() \"zemyx-lang\"=\"fortran\" {\n"
        "  %l0 = alloca [64 x double]\n  %l1 = alloca [64 x double]\n";
  // Six calls for every generated function, all from @main and all with the same two local arrays.
  for (unsigned G = 0; G < Count; ++G)
    for (unsigned Call = 0; Call < 6; ++Call) {
      OS << "  call void @g" << G << "(ptr %l0, ptr %l1";
      for (unsigned A = 2; A < 10; ++A)
        OS << ", i64 0";
      OS << ")\n";
    }
  OS << "  ret void\n}\n";
  return IR;
}

TEST(InlineBonuses, LocalArraysOfOneFunctionOnly) {
  OptionOverride<bool> DTrans("dtrans-inline-heuristics", true);
  OptionOverride<bool> Read("whole-program-assume-read", true);
  for (unsigned Count : {1u, 2u}) {
    SCOPED_TRACE(Count);
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, Header + localArrays(Count));
    ASSERT_TRUE(M);
    // Checks the generator before the rule: if the chain were not seen as three dimensions, the
    // expected reasons below would mean nothing.
    EXPECT_EQ(ArrayDimCount(*M->getFunction("g0")->getArg(0)), 3u);
    TargetLibraryInfoImpl TLII(M->getTargetTriple());
    TargetLibraryInfo TLI(TLII);
    TargetSettings Settings;
    WholeProgramInfo Info(
        *M, [&TLI](Function &) -> const TargetLibraryInfo & { return TLI; },
        [&Settings](Function &) -> const TargetSettings & { return Settings; },
        WholeProgramUtils());
    BonusRun Run(*M, false, true, /*LibVHQ=*/true);
    Run.WPI = &Info;
    const Answer A = Run.ask(findCall(*M, "main", "g0"));
    // With two equal candidates neither is chosen: the reason disappears and no function is
    // marked. With one, that function alone gets the attribute.
    EXPECT_EQ(A.Reason, Count == 1 ? 34u : 0u);
    unsigned Marked = 0;
    for (Function &F : *M)
      Marked += F.hasFnAttribute("prefer-expose-local-arrays");
    EXPECT_EQ(Marked, Count == 1 ? 1u : 0u);
  }
}

/// A callee whose loop counts to 4 and computes ten addresses from its
/// parameters, called `Calls` times from one block of `Instructions`
/// instructions.
std::string fusionCandidates(unsigned Calls, unsigned Instructions) {
  std::string IR;
  raw_string_ostream OS(IR);
  OS << "define internal void @f(ptr %a, ptr %b) {\nentry:\n  br label %loop\nloop:\n"
        "  %i = phi i64 [ 0, %entry ], [ %i1, %loop ]\n";
  // Even numbers index %a and odd ones %b, five addresses each, all with the loop counter. The
  // counter is compared after the increment, so the body runs for 0 to 3, four times.
  for (unsigned G = 0; G < 10; ++G)
    OS << "  %g" << G << " = getelementptr double, ptr " << (G % 2 ? "%b" : "%a") << ", i64 %i\n";
  OS << "  %i1 = add i64 %i, 1\n  %c = icmp ult i64 %i1, 4\n"
        "  br i1 %c, label %loop, label %exit\nexit:\n  ret void\n}\n"
        "define void @c(ptr %a, ptr %b, i64 %x) {\n";
  for (unsigned I = 0; I < Calls; ++I)
    OS << "  call void @f(ptr %a, ptr %b)\n";
  // Pads the caller to the exact size. Calls, additions and the return add up to Instructions: 8 +
  // 31 + 1 = 40. The loop starts at Calls + 1 to leave room for the return, so Instructions must
  // be greater than Calls.
  for (unsigned I = Calls + 1; I < Instructions; ++I)
    OS << "  %y" << I << " = add i64 %x, " << I << "\n";
  OS << "  ret void\n}\n";
  return IR;
}

TEST(InlineBonuses, LoopFusionBeforeTheLink) {
  // The template argument has to be the option's own value type, because OptionOverride casts the
  // registered option without checking it.
  OptionOverride<cl::boolOrDefault> On("inlining-for-fusion-heuristics", cl::BOU_TRUE);
  const struct {
    unsigned Calls;
    unsigned Instructions;
    bool Fires;
  } Rows[] = {{8, 40, true}, {7, 40, false}, {8, 39, false}};
  for (const auto &Row : Rows) {
    SCOPED_TRACE((Twine(Row.Calls) + " calls in " + Twine(Row.Instructions)).str());
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, Header + fusionCandidates(Row.Calls, Row.Instructions));
    ASSERT_TRUE(M);
    // The thresholds are one call and one instruction apart, so the size is confirmed before the
    // rule is tested.
    ASSERT_EQ(M->getFunction("c")->getInstructionCount(), Row.Instructions);
    BonusRun Run(*M, true, false);
    EXPECT_EQ(Run.ask(findCall(*M, "c", "f")).Reason, Row.Fires ? 24u : 0u);
    if (!Row.Fires)
      continue;
    // Every candidate is marked; the mark decides its own question once.
    EXPECT_EQ(countMarked(*M, "inline-fusion"), Row.Calls);
    // The first question marked all eight calls. Asking about the second uses up its mark: the
    // reason is the same and the attribute is gone afterwards.
    CallBase *Second = findCall(*M, "c", "f", 1);
    EXPECT_EQ(Run.ask(Second).Reason, 24u);
    EXPECT_FALSE(Second->getAttributes().hasFnAttr("inline-fusion"));
  }
}

/// A ladder of eleven switches with `Cases` cases in all, all ending in one
/// return of a PHI, called twice from a loop.
std::string earlyFusion(unsigned Cases) {
  std::string IR;
  raw_string_ostream OS(IR);
  OS << "define internal i32 @f(i32 %x) {\n";
  unsigned Incoming = 0;
  // The PHI is collected in a second string while the switches are written, because its entries
  // are known only after the last switch but it stands in one line of its own.
  std::string Phi;
  raw_string_ostream PhiOS(Phi);
  for (unsigned S = 0; S < 11; ++S) {
    // Eleven switches with two cases make 22; the excess is spread one by one over the first
    // switches. For 25, three have three cases and eight have two: 9 + 16 = 25. Cases must be at
    // least 22, as the subtraction is unsigned.
    const unsigned Here = S < Cases - 22 ? 3 : 2;
    OS << "s" << S << ":\n  switch i32 %x, label %";
    if (S == 10)
      OS << "r";
    else
      OS << "s" << S + 1;
    OS << " [";
    for (unsigned C = 0; C < Here; ++C) {
      // Adding 100 * S keeps the values of different switches apart, for example 100, 101 and 102
      // in s1. Each case is an edge of its own into %r and so needs its own PHI entry.
      OS << " i32 " << C + 100 * S << ", label %r";
      PhiOS << (Incoming++ ? ", " : "") << "[ " << S << ", %s" << S << " ]";
    }
    if (S == 10)
      PhiOS << ", [ 99, %s10 ]";
    OS << " ]\n";
  }
  OS << "r:\n  %v = phi i32 " << Phi << "\n  ret i32 %v\n}\n";
  OS << R"(define void @c(i32 %x, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %a = call i32 @f(i32 %x)
  %b = call i32 @f(i32 %i)
  %i1 = add i32 %i, 1
  %t = icmp slt i32 %i1, %n
  br i1 %t, label %loop, label %exit
exit:
  ret void
}
)";
  return IR;
}

TEST(InlineBonuses, EarlyFusionOfASwitchLadder) {
  for (unsigned Cases : {25u, 24u}) {
    SCOPED_TRACE(Cases);
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, Header + earlyFusion(Cases));
    ASSERT_TRUE(M);
    BonusRun Run(*M, true, false);
    // 25 cases are the least that fires. Both calls in the loop are then marked by the one
    // question, and with 24 cases neither is.
    EXPECT_EQ(Run.ask(findCall(*M, "c", "f")).Reason, Cases == 25 ? 24u : 0u);
    EXPECT_EQ(countMarked(*M, "inline-fusion"), Cases == 25 ? 2u : 0u);
  }
}

} // namespace
