// The refusal hook of the inline advisor: which call each test refuses, with
// which reason and message, under the gates it needs; and the inliner's mark
// that stops a self-call's recursion from being inlined further.

#include "analyses/TargetSettings.h"
#include "analyses/WholeProgramAnalysis.h"
#include "inline_heuristics/InlineHeuristicsUtils.h"
#include "inline_heuristics/InliningLoopInfoCache.h"
#include "inline_heuristics/ZemyxInlineAdvisor.h"
#include "inline_heuristics/ZemyxInlineHooks.h"
#include "inline_heuristics/ZemyxInlineParams.h"

#include "IPOTestSupport.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/ProfileSummaryInfo.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/Analysis/TargetTransformInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Transforms/Utils/Cloning.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <string>

using namespace llvm;
using IPOTest::OptionOverride;
using IPOTest::findCall;
using IPOTest::parse;

namespace {

/// The gates of one question.
struct Gates {
  // This gate is not handed over in the hook's context. The constructor sets it through the
  // dtrans-inline-heuristics option instead, so it holds for as long as the run that set it lives.
  bool DTrans = false;
  bool LibVHQ = false;
  // This gate and LTO are folded into the inline parameters by the constructor. No set of gates in
  // these tests turns both on.
  bool PreLTO = false;
  bool LTO = false;
  bool Advanced2 = false;
};

// The presets are filled by position, and every field is a bool, so reordering or inserting a
// field in Gates changes their meaning without a compile error. LinkTime reads as DTrans, LibVHQ
// and LTO on, PreLTO off, Advanced2 on; PreLink differs from it just by swapping PreLTO and LTO.
constexpr Gates Default{};
constexpr Gates LinkTime{true, true, false, true, true};
constexpr Gates PreLink{true, true, true, false, true};

/// One module's refusal questions, with the module's heuristic memory.
class RefusalRun {
public:
  // Members are initialised in the order they are declared, not in the order of this list. TLI is
  // built from TLII, so TLII has to stay declared above it.
  RefusalRun(Module &M, Gates G)
      : G(G), DTrans("dtrans-inline-heuristics", G.DTrans), TLII(M.getTargetTriple()),
        TLI(TLII), TTI(M.getDataLayout()), PSI(M) {
    // Built in the body, after the option override is in place, so that anything the parameters
    // take from the options is taken under this run's gates.
    Params = extendInlineParams(getZemyxInlineParams(), G.PreLTO, G.LTO);
  }

  // The default value stands for "no opinion": not refused, no message, no reasons. Reasons can be
  // filled while Refused is false, because the hook may note a reason and still let the call
  // through.
  struct Answer {
    bool Refused = false;
    std::string Message;
    InlineReasonList Reasons;
  };

  // Puts one call to the hook under this run's gates. Queued, Facts and ILIC outlive the question,
  // so an earlier answer can influence a later one, and the order of questions on one run matters.
  Answer ask(CallBase *CB) {
    Answer A;
    // ASSERT_NE cannot be used in a function that returns a value. A null call is therefore
    // recorded as a failure, and an empty answer is returned before the call would be dereferenced
    // below.
    EXPECT_NE(CB, nullptr);
    if (!CB)
      return A;
    ZemyxInlineHookContext Ctx{Params, &TLI,   TTI,     &PSI,     &ILIC,
                               &Queued, &Facts, nullptr, G.LibVHQ, G.Advanced2, {}};
    // There are three outcomes: no result is no opinion, a successful result also leaves the call
    // unrefused, and a failed result is the refusal. Reasons are written through the reference in
    // any of these cases.
    if (std::optional<InlineResult> R = zemyxWorthNotInlining(*CB, Ctx, A.Reasons)) {
      A.Refused = !R->isSuccess();
      // An InlineResult has a failure reason only when it failed; LLVM asserts if it is asked for
      // one after a success, hence the test first.
      A.Message = A.Refused ? R->getFailureReason() : "";
    }
    return A;
  }

  // Public so that tests can look at what the hook left behind: here the functions it queued,
  // below the facts it remembers about callees and callers.
  SmallPtrSet<Function *, 16> Queued;
  InlineModuleFacts Facts;

private:
  Gates G;
  // A command-line option is shared by the whole process. Where a test creates several runs with
  // different gates, it finishes asking the first run before it constructs the next one.
  OptionOverride<bool> DTrans;
  ZemyxInlineParams Params;
  TargetLibraryInfoImpl TLII;
  TargetLibraryInfo TLI;
  TargetTransformInfo TTI;
  ProfileSummaryInfo PSI;
  InliningLoopInfoCache ILIC;
};

// Goes in front of every module text. RefusalRun builds its library info from the triple and its
// target cost info from the data layout, so both must be present.
const char *const Header = R"(
source_filename = "t.c"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"
)";

/// Calls the attribute tests read, a self-call, a cold profile count.
const char *const AttributeModule = R"(
declare void @sink(ptr)
define internal void @plain(ptr %p) {
  call void @sink(ptr %p)
  ret void
}
define internal void @pred(ptr %p) "ippredopt-callsite" {
  ret void
}
define internal void @recpro(ptr %p) "prefer-noinline-rec-pro-clone" {
  ret void
}
define internal void @outlined(ptr %p) "prefer-partial-inline-outlined-func" {
  ret void
}
define internal void @soa(ptr %p) "noinline-dtrans" {
  ret void
}
define internal void @round(ptr %p) "is-round-helper" {
  ret void
}
define linkonce_odr void @odr(ptr %p) {
  ret void
}
define void @calls(ptr %p) {
  call void @plain(ptr %p) "ippredopt-callsite"
  call void @plain(ptr %p)
  call void @pred(ptr %p)
  call void @recpro(ptr %p)
  call void @outlined(ptr %p)
  call void @soa(ptr %p)
  call void @round(ptr %p)
  call void @plain(ptr %p), !zemyx-profx !20
  call void @odr(ptr %p), !zemyx-profx !20
  call void @plain(ptr %p), !zemyx-profx !21
  ret void
}
define void @self(ptr %p, i32 %n) "no-more-recursive-inlining" {
  %z = icmp eq i32 %n, 0
  br i1 %z, label %done, label %more
more:
  call void @self(ptr %p, i32 0)
  call void @plain(ptr %p)
  br label %done
done:
  ret void
}
define void @self_free(ptr %p, i32 %n) {
  %z = icmp eq i32 %n, 0
  br i1 %z, label %done, label %more
more:
  call void @self_free(ptr %p, i32 0)
  br label %done
done:
  ret void
}
!llvm.module.flags = !{!0}
!0 = !{i32 1, !"ProfileSummary", !1}
!1 = !{!2, !3, !4, !5, !6, !7, !8, !9}
!2 = !{!"ProfileFormat", !"InstrProf"}
!3 = !{!"TotalCount", i64 10000}
!4 = !{!"MaxCount", i64 10}
!5 = !{!"MaxInternalCount", i64 1}
!6 = !{!"MaxFunctionCount", i64 1000}
!7 = !{!"NumCounts", i64 3}
!8 = !{!"NumFunctions", i64 3}
!9 = !{!"DetailedSummary", !10}
!10 = !{!11}
!11 = !{i32 999999, i64 1, i32 1}
!20 = !{!"zemyx-profx", i64 0}
!21 = !{!"zemyx-profx", i64 5}
)";

struct Row {
  const char *Label;
  const char *Caller;
  const char *Callee;
  // Counts from 0 among the calls from Caller to Callee. In AttributeModule, the calls of plain
  // made by calls are 0 with the attribute, 1 bare, 2 with a count of 0 and 3 with a count of 5.
  unsigned Nth;
  Gates G;
  int Reason; // 0: no opinion
  const char *Message;
};

// The same call is asked about under several gates where the gates decide. For example, soa is
// refused with 89 before the link but draws no refusal by default or at link time, while outlined
// is refused with 93 both by default and at link time.
TEST(InlineRefusals, AttributesProfilesAndSelfCalls) {
  const Row Rows[] = {
      {"ippredopt on the call", "calls", "plain", 0, Default, 88, "not profitable"},
      {"no attribute", "calls", "plain", 1, Default, 0, ""},
      {"ippredopt on the callee", "calls", "pred", 0, Default, 88, "not profitable"},
      {"recursive clone", "calls", "recpro", 0, Default, 62, "recursive"},
      {"partial-inline outlined", "calls", "outlined", 0, Default, 93, "not profitable"},
      {"outlined at link time", "calls", "outlined", 0, LinkTime, 93, "not profitable"},
      {"structure layout, default", "calls", "soa", 0, Default, 0, ""},
      {"structure layout, link time", "calls", "soa", 0, LinkTime, 0, ""},
      {"structure layout, pre-link", "calls", "soa", 0, PreLink, 89, "not profitable"},
      {"round helper, default", "calls", "round", 0, Default, 0, ""},
      {"round helper, link time", "calls", "round", 0, LinkTime, 0, ""},
      {"round helper, pre-link", "calls", "round", 0, PreLink, 92, "not profitable"},
      {"cold count, default", "calls", "plain", 2, Default, 0, ""},
      {"cold count", "calls", "plain", 2, LinkTime, 47, "not profitable"},
      {"warm count", "calls", "plain", 3, LinkTime, 0, ""},
      {"self-call marked", "self", "self", 0, Default, 62, "recursive"},
      {"other call of a marked function", "self", "plain", 0, Default, 0, ""},
      {"self-call unmarked", "self_free", "self_free", 0, Default, 0, ""},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Label);
    LLVMContext Context;
    // Every row parses a fresh module, and Context is declared first because the module must be
    // destroyed before its context.
    std::unique_ptr<Module> M = parse(Context, std::string(Header) + AttributeModule);
    RefusalRun Run(*M, R.G);
    RefusalRun::Answer A = Run.ask(findCall(*M, R.Caller, R.Callee, R.Nth));
    EXPECT_EQ(A.Refused, R.Reason != 0);
    // Rows without a refusal do not look at the reasons, as a reason may be noted without refusing
    // the call.
    if (R.Reason) {
      EXPECT_EQ(A.Message, R.Message);
      ASSERT_FALSE(A.Reasons.empty());
      // The deciding reason is the last one in the list; notes made on the way may stand before
      // it.
      EXPECT_EQ(unsigned(A.Reasons.back()), unsigned(R.Reason));
    }
  }
}

// The call of odr carries the same count of 0 that gets a call of plain refused with 47. The
// callee is linkonce_odr here, so 47 is still recorded but the call is let through.
TEST(InlineRefusals, ColdLinkOnceODRCalleeIsOnlyNoted) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, std::string(Header) + AttributeModule);
  RefusalRun Run(*M, LinkTime);
  RefusalRun::Answer A = Run.ask(findCall(*M, "calls", "odr"));
  EXPECT_FALSE(A.Refused);
  ASSERT_EQ(A.Reasons.size(), 1u);
  EXPECT_EQ(unsigned(A.Reasons[0]), 47u);
  // Without the support library the count is not read.
  RefusalRun Without(*M, Gates{true, false, false, true, true});
  // The gates differ from LinkTime just in LibVHQ. This is the call that the table above expects
  // to be refused with 47 under the full set.
  EXPECT_FALSE(Without.ask(findCall(*M, "calls", "plain", 2)).Refused);
}

// Both calls involve the ippredopt-callsite attribute, which elsewhere leads to a refusal with 88.
// The first goes through a pointer, and the second passes an extra i32, so its function type
// differs from that of pred. LLVM reports no called function for either, and the attribute alone
// must not produce a reason.
TEST(InlineRefusals, IndirectAndMistypedCallsHaveNoOpinion) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, std::string(Header) + R"(
define internal void @pred(ptr %p) "ippredopt-callsite" {
  ret void
}
define void @k(ptr %p, ptr %f) {
  call void %f(ptr %p) "ippredopt-callsite"
  call void @pred(ptr %p, i32 1)
  ret void
}
)");
  RefusalRun Run(*M, LinkTime);
  // The calls are visited directly, since the indirect one has no callee name to look up.
  for (Instruction &I : instructions(*M->getFunction("k")))
    if (auto *CB = dyn_cast<CallBase>(&I)) {
      RefusalRun::Answer A = Run.ask(CB);
      EXPECT_FALSE(A.Refused);
      EXPECT_TRUE(A.Reasons.empty());
    }
}

/// A leaf callee with two `and … 7` and `Bounded` of its two loops bound by
/// parameters.
std::string multiversioningModule(bool Bounded) {
  std::string Text = R"(
define internal void @mv(ptr %p, i32 %n, i32 %m) {
entry:
  %a = and i32 %n, 7
  %b = and i32 %a, 7
  store i32 %b, ptr %p
  br label %l1
l1:
  %i = phi i32 [ 0, %entry ], [ %i1, %l1 ]
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %l1, label %l2
l2:
  %j = phi i32 [ 0, %l1 ], [ %j1, %l2 ]
  %j1 = add i32 %j, 1
  %d = icmp slt i32 %j1, BOUND
  br i1 %d, label %l2, label %done
done:
  ret void
}
define void @k(ptr %p, i32 %n, i32 %m) {
  call void @mv(ptr %p, i32 %n, i32 %m)
  call void @mv(ptr %p, i32 %m, i32 %n)
  ret void
}
)";
  // The placeholder must occur in the text, otherwise find returns npos and replace throws. With
  // %m both loops end at a parameter; with 100 just the first one does, as it compares with %n.
  Text.replace(Text.find("BOUND"), 5, Bounded ? "%m" : "100");
  return Text;
}

// The two forms of the module differ in a single operand, the bound of the second loop, so the
// change in the answer can come from nothing else.
TEST(InlineRefusals, Multiversioning) {
  for (bool Bounded : {true, false}) {
    SCOPED_TRACE(Bounded ? "two bounded loops" : "one bounded loop");
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, Header + multiversioningModule(Bounded));
    RefusalRun Run(*M, LinkTime);
    RefusalRun::Answer First = Run.ask(findCall(*M, "k", "mv", 0));
    EXPECT_EQ(First.Refused, Bounded);
    if (Bounded) {
      EXPECT_EQ(unsigned(First.Reasons.back()), 87u);
      // The refusal is also kept per callee, so that the second call of mv, which passes its
      // integers in the other order, gets the same answer.
      EXPECT_TRUE(Run.Facts.MultiversioningCallees.count(M->getFunction("mv")));
      EXPECT_EQ(unsigned(Run.ask(findCall(*M, "k", "mv", 1)).Reasons.back()), 87u);
    }
    // Only at link time, with the advanced level.
    RefusalRun PreLinkRun(*M, PreLink);
    EXPECT_FALSE(PreLinkRun.ask(findCall(*M, "k", "mv", 0)).Refused);
    // LinkTime with just Advanced2 switched off.
    RefusalRun NoLevel(*M, Gates{true, true, false, true, false});
    EXPECT_FALSE(NoLevel.ask(findCall(*M, "k", "mv", 0)).Refused);
  }
}

/// A caller whose entry switches, over `Cases` cases, on a call that returns
/// an indirect call's result; every case joins one returning block.
std::string switchModule(unsigned Cases) {
  std::string Text;
  raw_string_ostream OS(Text);
  OS << R"(
declare void @sink(ptr)
define internal void @work(ptr %o) {
  call void @sink(ptr %o)
  ret void
}
define i32 @key(ptr %o) {
  %f = load ptr, ptr %o
  %r = call i32 %f(ptr %o)
  ret i32 %r
}
define i32 @sw(ptr %o, i32 %x) {
entry:
  %k = call i32 @key(ptr %o)
  switch i32 %k, label %join [
)";
  // The labels written here must match the blocks written by the second loop. For two cases the
  // switch lists "i32 0, label %c0" and "i32 1, label %c1", and the blocks c0 and c1 follow, each
  // with one call of work.
  for (unsigned I = 0; I < Cases; ++I)
    OS << "    i32 " << I << ", label %c" << I << "\n";
  OS << "  ]\n";
  for (unsigned I = 0; I < Cases; ++I)
    OS << "c" << I << ":\n  call void @work(ptr %o)\n  br label %join\n";
  OS << "join:\n  ret i32 0\n}\n";
  return Text;
}

// Eleven and ten cases sit on the two sides of the limit: eleven are refused with 91, ten are not.
// Changing the limit in the heuristic means changing this pair.
TEST(InlineRefusals, SwitchComputations) {
  for (unsigned Cases : {11u, 10u}) {
    SCOPED_TRACE(Cases);
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, Header + switchModule(Cases));
    RefusalRun Run(*M, LinkTime);
    RefusalRun::Answer A = Run.ask(findCall(*M, "sw", "work"));
    EXPECT_EQ(A.Refused, Cases == 11);
    if (Cases == 11) {
      EXPECT_EQ(unsigned(A.Reasons.back()), 91u);
      // Remembered: the next call of the same caller is refused at once.
      EXPECT_EQ(Run.Facts.SwitchWorthyFunction, M->getFunction("sw"));
      // Index 5 is the sixth call of work, the one in block c5. It is asked on the same run,
      // because the remembered function lives in that run's Facts.
      EXPECT_TRUE(Run.ask(findCall(*M, "sw", "work", 5)).Refused);
    } else {
      // A caller that fails the test is remembered too, in a separate set.
      EXPECT_TRUE(Run.Facts.SwitchTestedFail.count(M->getFunction("sw")));
    }
    // A new run starts with empty facts, so this answer owes nothing to what the first run
    // remembered.
    RefusalRun Off(*M, Default);
    EXPECT_FALSE(Off.ask(findCall(*M, "sw", "work")).Refused);
  }
}

/// A caller that tests a field of its parameter, in `Blocks` (3 or 4) blocks.
std::string guardedModule(unsigned Blocks) {
  std::string Text = R"(
declare void @sink(ptr)
define internal i32 @work(ptr %s) {
  call void @sink(ptr %s)
  ret i32 1
}
define i32 @guard(ptr %s) {
entry:
  %g = getelementptr inbounds i8, ptr %s, i64 8
  %v = load i32, ptr %g
  %c = icmp sgt i32 %v, 0
  br i1 %c, label %then, label %else
)";
  // Four blocks are entry, then, else and out, where a PHI joins the two results. Any other value
  // gives the three-block form, in which then and else each return on their own.
  if (Blocks == 4)
    Text += R"(then:
  %r = call i32 @work(ptr %s)
  br label %out
else:
  br label %out
out:
  %p = phi i32 [ %r, %then ], [ 0, %else ]
  ret i32 %p
}
)";
  else
    Text += R"(then:
  %r = call i32 @work(ptr %s)
  ret i32 %r
else:
  ret i32 0
}
)";
  return Text;
}

// Before the link both shapes are refused with 92. At link time just the three-block caller is,
// with 100, and with the default gates it is not refused at all.
TEST(InlineRefusals, SmallGuardedCallersWait) {
  struct {
    unsigned Blocks;
    Gates G;
    int Reason;
  } Cases[] = {
      {4, PreLink, 92}, {4, LinkTime, 0}, {3, PreLink, 92}, {3, LinkTime, 100}, {3, Default, 0},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(std::to_string(C.Blocks) + (C.G.PreLTO ? " pre-link" : " link"));
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, Header + guardedModule(C.Blocks));
    RefusalRun Run(*M, C.G);
    RefusalRun::Answer A = Run.ask(findCall(*M, "guard", "work"));
    EXPECT_EQ(A.Refused, C.Reason != 0);
    if (C.Reason) {
      EXPECT_EQ(unsigned(A.Reasons.back()), unsigned(C.Reason));
    }
    // Reason 100 comes with an effect: the caller itself is put in Queued. The other refusal, 92,
    // must leave the set without it, as must the rows with no refusal.
    EXPECT_EQ(Run.Queued.count(M->getFunction("guard")), C.Reason == 100 ? 1u : 0u);
  }
}

/// A callee of seven parameters that copies `Fields` fields of its first
/// parameter's structure within its loop, called from a doubly nested loop.
std::string fieldCopyModule(unsigned Fields) {
  std::string Text;
  raw_string_ostream OS(Text);
  OS << R"(
%S = type { i32, i32, i32, i32, i32, i32, i32, i32, i32, i32 }
define internal void @copy(ptr %d, i32 %a, i32 %b, i32 %c, i32 %e, i32 %f, i32 %g) {
entry:
  %f0 = getelementptr inbounds %S, ptr %d, i64 0, i32 0
  store i32 %a, ptr %f0
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %src = getelementptr inbounds %S, ptr %d, i64 0, i32 9
  %v = load i32, ptr %src
)";
  // Fields start at 1 because entry already stores field 0, and field 9 is the source of the
  // copies. Values up to 8 therefore keep source and targets apart; above 9 the index would fall
  // outside %S and the text would not parse.
  for (unsigned I = 1; I <= Fields; ++I)
    OS << "  %t" << I << " = getelementptr inbounds %S, ptr %d, i64 0, i32 " << I
       << "\n  store i32 %v, ptr %t" << I << "\n";
  OS << R"(  %i1 = add i32 %i, 1
  %cc = icmp slt i32 %i1, %a
  br i1 %cc, label %loop, label %done
done:
  ret void
}
define void @nest(ptr %d, i32 %n) {
entry:
  br label %outer
outer:
  %i = phi i32 [ 0, %entry ], [ %i1, %latch ]
  br label %inner
inner:
  %j = phi i32 [ 0, %outer ], [ %j1, %inner ]
  call void @copy(ptr %d, i32 %n, i32 0, i32 0, i32 0, i32 0, i32 0)
  %j1 = add i32 %j, 1
  %cj = icmp slt i32 %j1, %n
  br i1 %cj, label %inner, label %latch
latch:
  %i1 = add i32 %i, 1
  %ci = icmp slt i32 %i1, %n
  br i1 %ci, label %outer, label %exit
exit:
  ret void
}
)";
  return Text;
}

// Six copied fields are refused with 92 and five are not, which pins the limit from both sides.
// The caller and the rest of the callee stay the same.
TEST(InlineRefusals, FieldCopiesDelayBeforeLink) {
  for (unsigned Fields : {6u, 5u}) {
    SCOPED_TRACE(Fields);
    LLVMContext Context;
    std::unique_ptr<Module> M = parse(Context, Header + fieldCopyModule(Fields));
    RefusalRun Run(*M, PreLink);
    RefusalRun::Answer A = Run.ask(findCall(*M, "nest", "copy"));
    EXPECT_EQ(A.Refused, Fields == 6);
    if (Fields == 6) {
      EXPECT_EQ(unsigned(A.Reasons.back()), 92u);
    }
    // At link time neither count is refused: the wait applies before the link.
    RefusalRun Link(*M, LinkTime);
    EXPECT_FALSE(Link.ask(findCall(*M, "nest", "copy")).Refused);
  }
}

// In grow, a counter is advanced by arithmetic and then sizes a realloc. With @top at 5 it becomes
// (5 + 1) * 2 + 3 = 15, and 15 shifted left by 3 asks for 120 bytes. The eh callees hold an invoke
// with a landing pad and differ just in nounwind.
TEST(InlineRefusals, StackAndExceptionShapes) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, std::string(Header) + R"(
@top = global i32 0
@stk = global ptr null
declare ptr @realloc(ptr, i64)
declare void @sink(ptr)
declare void @may_throw(ptr)
declare i32 @pers(...)
define internal void @helper(ptr %p) {
  call void @sink(ptr %p)
  ret void
}
define void @grow() {
  %t = load i32, ptr @top
  %a = add i32 %t, 1
  %b = mul i32 %a, 2
  %c = add i32 %b, 3
  store i32 %c, ptr @top
  %old = load ptr, ptr @stk
  %e = sext i32 %c to i64
  %sz = shl i64 %e, 3
  %new = call ptr @realloc(ptr %old, i64 %sz)
  store ptr %new, ptr @stk
  call void @helper(ptr null)
  ret void
}
define internal void @eh(ptr %p) personality ptr @pers {
entry:
  invoke void @may_throw(ptr %p) to label %ok unwind label %lp
ok:
  ret void
lp:
  %l = landingpad { ptr, i32 } cleanup
  resume { ptr, i32 } %l
}
define internal void @eh_nounwind(ptr %p) nounwind personality ptr @pers {
entry:
  invoke void @may_throw(ptr %p) to label %ok unwind label %lp
ok:
  ret void
lp:
  %l = landingpad { ptr, i32 } cleanup
  resume { ptr, i32 } %l
}
define void @looping(ptr %p, i32 %n) {
entry:
  call void @eh(ptr %p)
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  call void @eh(ptr %p)
  call void @eh_nounwind(ptr %p)
  call void @eh(ptr %p) "prefer-inline-dtrans"
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %done
done:
  ret void
}
)");
  // The calls of eh in looping are 0 in the entry block, 1 in the loop and 2 in the loop with
  // prefer-inline-dtrans. Only number 1 at link time is refused, so the loop, the gates and the
  // missing preference are all needed.
  const Row Rows[] = {
      {"stack computation caller", "grow", "helper", 0, LinkTime, 90, "not profitable"},
      {"stack computation, default", "grow", "helper", 0, Default, 0, ""},
      {"EH callee outside a loop", "looping", "eh", 0, LinkTime, 0, ""},
      {"EH callee in a loop", "looping", "eh", 1, LinkTime, 94, "not profitable"},
      {"EH callee in a loop, default", "looping", "eh", 1, Default, 0, ""},
      {"nounwind EH callee", "looping", "eh_nounwind", 0, LinkTime, 0, ""},
      {"preferred for the data layout", "looping", "eh", 2, LinkTime, 0, ""},
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.Label);
    // The rows share one module, but each has its own run, so nothing remembered about a function
    // carries over to the next row.
    RefusalRun Run(*M, R.G);
    RefusalRun::Answer A = Run.ask(findCall(*M, R.Caller, R.Callee, R.Nth));
    EXPECT_EQ(A.Refused, R.Reason != 0);
    if (R.Reason) {
      ASSERT_FALSE(A.Reasons.empty());
      EXPECT_EQ(unsigned(A.Reasons.back()), unsigned(R.Reason));
    }
  }
}

} // namespace

namespace {

/// The inliner's side of the self-call rule: inlining a self-call that
/// leaves more self-calls behind (two in the copied body) marks the function, and the marked
/// function's next self-call is refused.
TEST(InlineRefusals, InliningASelfCallMarksItsFunction) {
  // The body of rec holds two self-calls. Inlining one replaces it with a copy of the body, so 1 +
  // 2 = 3 remain. In chain the single call is replaced by a single copy, and the number stays at
  // 1.
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, std::string(Header) + R"(
define void @rec(ptr %p, i32 %n) {
entry:
  %z = icmp eq i32 %n, 0
  br i1 %z, label %done, label %more
more:
  %m = sub i32 %n, 1
  call void @rec(ptr %p, i32 %m)
  call void @rec(ptr %p, i32 %m)
  br label %done
done:
  ret void
}
define void @chain(ptr %p, i32 %n) {
entry:
  %z = icmp eq i32 %n, 0
  br i1 %z, label %done, label %more
more:
  %m = sub i32 %n, 1
  call void @chain(ptr %p, i32 %m)
  br label %done
done:
  ret void
}
)");
  // Declared from the inner manager to the outer one, so that they are destroyed in reverse. The
  // proxies make the managers refer to each other, and this is the order LLVM expects.
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;
  // The advisor reads these through the module proxy.
  MAM.registerPass([] { return TargetSettingsAnalysis(); });
  MAM.registerPass([] { return WholeProgramAnalysis(); });
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  // Connects the four managers. It has to come before the advisor is used, which is given just FAM
  // and reaches module results through the proxies.
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  ZemyxInlineAdvisor Advisor(*M, FAM, getZemyxInlineParams(),
                             InlineContext{ThinOrFullLTOPhase::None, InlinePass::CGSCCInliner});
  Function &Rec = *M->getFunction("rec");
  CallBase *Self = findCall(*M, "rec", "rec");
  // The advice must be taken while the call still exists. InlineFunction erases the call on
  // success, so Self must not be used after it.
  std::unique_ptr<InlineAdvice> Advice = Advisor.getAdvice(*Self);
  InlineFunctionInfo IFI;
  ASSERT_TRUE(InlineFunction(*Self, IFI).isSuccess());
  // The mark is checked after this step. LLVM also requires that advice is told the outcome before
  // it is destroyed.
  Advice->recordInlining();
  EXPECT_TRUE(Rec.hasFnAttribute("no-more-recursive-inlining"));
  RefusalRun Run(*M, Default);
  // The self-call is looked up again because the first one is gone. The fresh run shows that the
  // refusal rests on the function's attribute, not on anything the advisor remembers.
  RefusalRun::Answer A = Run.ask(findCall(*M, "rec", "rec"));
  EXPECT_EQ(A.Message, "recursive");
  ASSERT_FALSE(A.Reasons.empty());
  EXPECT_EQ(unsigned(A.Reasons.back()), 62u);
  // The advisor reaches the same end by its own path: its decision on the marked function's
  // self-call carries no cost.
  EXPECT_FALSE(Advisor.decide(*findCall(*M, "rec", "rec")).Cost);

  // One self-call in place of one: no mark.
  CallBase *Chain = findCall(*M, "chain", "chain");
  // Same order as above: advice, inlining, record. The advisor is the one that has just marked
  // rec, so this also checks that the mark stays with that function.
  std::unique_ptr<InlineAdvice> ChainAdvice = Advisor.getAdvice(*Chain);
  InlineFunctionInfo ChainIFI;
  ASSERT_TRUE(InlineFunction(*Chain, ChainIFI).isSuccess());
  ChainAdvice->recordInlining();
  EXPECT_FALSE(M->getFunction("chain")->hasFnAttribute("no-more-recursive-inlining"));
}

} // namespace

namespace {

// The callee tests its list for null and returns false early, ahead of a loop that follows the
// next pointers. Such a callee is refused with 92 before the link.
TEST(InlineRefusals, PartialInlineCandidatesWaitBeforeLink) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, std::string(Header) + R"(
define internal i1 @walk(ptr %list) {
entry:
  br label %test
test:
  %null = icmp eq ptr %list, null
  br i1 %null, label %no, label %loop
loop:
  %node = phi ptr [ %list, %test ], [ %next, %loop ]
  %next = load ptr, ptr %node
  %end = icmp eq ptr %next, null
  br i1 %end, label %no, label %loop
no:
  ret i1 false
}
define i1 @user(ptr %p) {
  %a = call i1 @walk(ptr %p)
  ret i1 %a
}
)");
  // The refusal lets the entry block's successor hold the early test.
  RefusalRun PreLinkRun(*M, PreLink);
  RefusalRun::Answer A = PreLinkRun.ask(findCall(*M, "user", "walk"));
  EXPECT_TRUE(A.Refused);
  ASSERT_FALSE(A.Reasons.empty());
  EXPECT_EQ(unsigned(A.Reasons.back()), 92u);
  RefusalRun Link(*M, LinkTime);
  EXPECT_FALSE(Link.ask(findCall(*M, "user", "walk")).Refused);
  // PreLink with just DTrans switched off, which is enough to lift the refusal.
  RefusalRun Off(*M, Gates{false, true, true, false, true});
  EXPECT_FALSE(Off.ask(findCall(*M, "user", "walk")).Refused);
}

// The loop in bound runs up to its parameter. The first call passes a PHI of the constants 4 and
// 8, the second passes 16 directly.
TEST(InlineRefusals, CallsWorthCloningWaitBeforeLink) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parse(Context, std::string(Header) + R"(
define internal void @bound(i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
define void @user(i1 %s) {
entry:
  br i1 %s, label %l, label %join
l:
  br label %join
join:
  %n = phi i32 [ 4, %entry ], [ 8, %l ]
  call void @bound(i32 %n)
  call void @bound(i32 16)
  ret void
}
)");
  // Before the link, with no other gate: the PHI-bound loop is refused.
  RefusalRun PreLinkOnly(*M, Gates{false, false, true, false, false});
  RefusalRun::Answer A = PreLinkOnly.ask(findCall(*M, "user", "bound"));
  EXPECT_TRUE(A.Refused);
  EXPECT_EQ(A.Message, "not profitable");
  ASSERT_FALSE(A.Reasons.empty());
  EXPECT_EQ(unsigned(A.Reasons.back()), 85u);
  // A constant argument has nothing to specialise.
  EXPECT_FALSE(PreLinkOnly.ask(findCall(*M, "user", "bound", 1)).Refused);
  RefusalRun Link(*M, LinkTime);
  EXPECT_FALSE(Link.ask(findCall(*M, "user", "bound")).Refused);
  // Without the pre-link gate there is no refusal, so PreLTO is both enough and needed among the
  // gates tried here.
  RefusalRun Off(*M, Default);
  EXPECT_FALSE(Off.ask(findCall(*M, "user", "bound")).Refused);
}

} // namespace
