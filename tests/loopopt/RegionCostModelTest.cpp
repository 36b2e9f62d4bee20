// The region cost model at levels 2 and 3, over generated loops: each row is
// one shape and the regions' outermost loops it gives at each level.

#include "LoopOptTestSupport.h"

#include <llvm/Analysis/LoopInfo.h>

#include <functional>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// IR text built piece by piece.
class IR {
public:
  template <typename T> IR &operator<<(const T &V) {
    OS << V;
    return *this;
  }
  std::string str() { return OS.str(); }

private:
  std::string Text;
  raw_string_ostream OS{Text};
};

/// A one-block innermost loop "loop" with `Body` inside, a second header phi
/// unless `OnePhi`, and the bound `Bound` (which `Body` may define).
std::string innermost(StringRef Name, StringRef Body, bool OnePhi = false, StringRef Bound = "%n") {
  IR S;
  S << "define void @" << Name << "(ptr %a, ptr %b, i64 %n, double %x) {\nentry:\n"
    << "  br label %pre\npre:\n  br label %loop\nloop:\n"
    << "  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]\n";
  if (!OnePhi)
    S << "  %acc = phi i64 [ 0, %pre ], [ %acc.next, %loop ]\n";
  S << Body;
  if (!OnePhi)
    S << "  %acc.next = add i64 %acc, 1\n";
  S << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, " << Bound
    << "\n  br i1 %c, label %loop, label %exit\nexit:\n  ret void\n}\n";
  return S.str();
}

std::string stores(unsigned N) {
  IR S;
  for (unsigned K = 0; K != N; ++K)
    S << "  store i64 %i, ptr %b\n";
  return S.str();
}

/// A run of `N` integer additions, split by a floating-point one before the
/// `FloatAt`th.
std::string intChain(unsigned N, unsigned FloatAt = ~0u) {
  IR S;
  S << "  %v0 = add i64 %i, 1\n";
  for (unsigned K = 1; K != N; ++K) {
    if (K == FloatAt)
      S << "  %f = fadd double %x, %x\n";
    S << "  %v" << K << " = add i64 %v" << K - 1 << ", " << K << "\n";
  }
  S << "  store i64 %v" << N - 1 << ", ptr %b\n";
  return S.str();
}

std::string calls(unsigned N) {
  IR S;
  for (unsigned K = 0; K != N; ++K)
    S << "  %f" << K << " = call double @llvm.fabs.f64(double %x)\n";
  return S.str();
}

const char *const LoopHead = "(ptr %a, ptr %b, i64 %n) {\nentry:\n  br label %pre\npre:\n"
                             "  br label %loop\nloop:\n"
                             "  %i = phi i64 [ 0, %pre ], [ %i.next, %latch ]\n"
                             "  %acc = phi i64 [ 0, %pre ], [ %acc.next, %latch ]\n";
const char *const LoopTail = "latch:\n  %acc.next = add i64 %acc, 1\n"
                             "  %i.next = add nuw nsw i64 %i, 1\n"
                             "  %c = icmp ult i64 %i.next, %n\n"
                             "  br i1 %c, label %loop, label %exit\nexit:\n  ret void\n}\n";

/// `N` one-sided ifs inside each other below the header; each condition is
/// loaded in the loop.
std::string nestedIfs(StringRef Name, unsigned N) {
  IR S;
  S << "define void @" << Name << LoopHead << "  br label %t0\n";
  for (unsigned K = 0; K != N; ++K) {
    S << "t" << K << ":\n  %v" << K << " = load i32, ptr %a\n  %c" << K << " = icmp eq i32 %v"
      << K << ", " << K << "\n  br i1 %c" << K << ", label %";
    if (K + 1 == N)
      S << "deep";
    else
      S << "t" << K + 1;
    S << ", label %j" << K << "\n";
  }
  S << "deep:\n  store i64 %i, ptr %b\n  br label %j" << N - 1 << "\n";
  for (unsigned K = N; K-- > 0;) {
    S << "j" << K << ":\n  br label %";
    if (K == 0)
      S << "latch\n";
    else
      S << "j" << K - 1 << "\n";
  }
  S << LoopTail;
  return S.str();
}

/// `N` ifs one after the other.
std::string sequentialIfs(StringRef Name, unsigned N) {
  IR S;
  S << "define void @" << Name << LoopHead << "  br label %s0\n";
  for (unsigned K = 0; K != N; ++K) {
    std::string Next = "latch";
    if (K + 1 != N)
      Next = (Twine("s") + Twine(K + 1)).str();
    S << "s" << K << ":\n  %v" << K << " = load i32, ptr %a\n  %c" << K << " = icmp eq i32 %v" << K
      << ", " << K << "\n  br i1 %c" << K << ", label %a" << K << ", label %" << Next << "\na" << K
      << ":\n  store i64 %i, ptr %b\n  br label %" << Next << "\n";
  }
  S << LoopTail;
  return S.str();
}

/// An outer loop "outer" around an innermost loop "inner"; `OuterBody` goes
/// into the outer loop's own block before the inner loop, `InnerBody` into
/// the inner loop, whose bound is `InnerBound`.
std::string outerInner(StringRef Name, StringRef OuterBody, StringRef InnerBody,
                       StringRef InnerBound = "%n") {
  IR S;
  S << "define void @" << Name
    << "(ptr %a, ptr %b, i64 %n, i32 %k) {\nentry:\n  br label %outer\nouter:\n"
    << "  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]\n"
    << OuterBody << "  br label %inner\ninner:\n"
    << "  %j = phi i64 [ 0, %outer ], [ %j.next, %inner.latch ]\n"
    << InnerBody << "  br label %inner.latch\ninner.latch:\n  %j.next = add nuw nsw i64 %j, 1\n"
    << "  %cj = icmp ult i64 %j.next, " << InnerBound
    << "\n  br i1 %cj, label %inner, label %outer.latch\nouter.latch:\n"
    << "  %i.next = add nuw nsw i64 %i, 1\n  %ci = icmp ult i64 %i.next, %n\n"
    << "  br i1 %ci, label %outer, label %exit\nexit:\n  ret void\n}\n";
  return S.str();
}

/// An outer loop of `Blocks` blocks in all (a straight chain of its own
/// blocks around a one-block inner loop) carrying an ivdep loop ID.
std::string ivdepOuter(StringRef Name, unsigned Blocks) {
  // The header, the chain, the inner loop and the latch.
  const unsigned Chain = Blocks - 3;
  IR S;
  S << "define void @" << Name << "(ptr %a, i64 %n) {\nentry:\n  br label %outer\nouter:\n"
    << "  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]\n  br label %c0\n";
  for (unsigned K = 0; K != Chain; ++K) {
    S << "c" << K << ":\n  br label %";
    if (K + 1 == Chain)
      S << "inner\n";
    else
      S << "c" << K + 1 << "\n";
  }
  S << "inner:\n  %j = phi i64 [ 0, %c" << Chain - 1 << " ], [ %j.next, %inner ]\n"
    << "  %p = getelementptr inbounds i32, ptr %a, i64 %j\n  store i32 0, ptr %p\n"
    << "  %j.next = add nuw nsw i64 %j, 1\n  %cj = icmp ult i64 %j.next, %n\n"
    << "  br i1 %cj, label %inner, label %outer.latch\nouter.latch:\n"
    << "  %i.next = add nuw nsw i64 %i, 1\n  %ci = icmp ult i64 %i.next, %n\n"
    << "  br i1 %ci, label %outer, label %exit, !llvm.loop !0\nexit:\n  ret void\n}\n";
  return S.str();
}

/// An outermost loop with `Subloops` one-block subloops, each after
/// `Stores` stores of the outer loop's own.
std::string hugeOuter(StringRef Name, unsigned Subloops, unsigned Stores) {
  IR S;
  S << "define void @" << Name << "(ptr %a, ptr %b, i64 %n) {\nentry:\n  br label %outer\nouter:\n"
    << "  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]\n  br label %g0\n";
  for (unsigned K = 0; K != Subloops; ++K) {
    S << "g" << K << ":\n" << stores(Stores) << "  br label %l" << K << "\nl" << K << ":\n  %j" << K
      << " = phi i64 [ 0, %g" << K << " ], [ %j" << K << ".n, %l" << K << " ]\n  %j" << K
      << ".n = add nuw nsw i64 %j" << K << ", 1\n  %cj" << K << " = icmp ult i64 %j" << K
      << ".n, %n\n  br i1 %cj" << K << ", label %l" << K << ", label %";
    if (K + 1 == Subloops)
      S << "outer.latch\n";
    else
      S << "g" << K + 1 << "\n";
  }
  S << "outer.latch:\n  %i.next = add nuw nsw i64 %i, 1\n  %ci = icmp ult i64 %i.next, %n\n"
    << "  br i1 %ci, label %outer, label %exit\nexit:\n  ret void\n}\n";
  return S.str();
}

/// One middle loop `M` of a convolution nest: its header falls into a
/// one-block innermost loop with `Reductions` double reductions, each adding
/// `Cast` of a struct field times %w; the middle latch stores them and the
/// loop's exit block goes to `Next`.
std::string convolutionMiddle(StringRef M, StringRef Pred, StringRef Next, unsigned Reductions,
                              StringRef Cast) {
  IR S;
  const std::string K = (M + ".k").str();
  S << M << ":\n  %" << M << ".j = phi i64 [ 0, %" << Pred << " ], [ %" << M << ".j.n, %" << M
    << ".latch ]\n  br label %" << K << "\n"
    << K << ":\n  %" << K << ".i = phi i64 [ 0, %" << M << " ], [ %" << K << ".n, %" << K
    << " ]\n";
  for (unsigned R = 0; R != Reductions; ++R)
    S << "  %" << K << ".r" << R << " = phi double [ 0.0, %" << M << " ], [ %" << K << ".r" << R
      << ".n, %" << K << " ]\n";
  for (unsigned R = 0; R != Reductions; ++R)
    S << "  %" << K << ".g" << R << " = getelementptr inbounds %Pixel, ptr %s, i64 %" << K
      << ".i, i32 " << R % 3 << "\n  %" << K << ".l" << R << " = load i32, ptr %" << K << ".g"
      << R << "\n  %" << K << ".c" << R << " = " << Cast << " i32 %" << K << ".l" << R
      << " to double\n  %" << K << ".m" << R << " = fmul double %" << K << ".c" << R
      << ", %w\n  %" << K << ".r" << R << ".n = fadd double %" << K << ".r" << R << ", %" << K
      << ".m" << R << "\n";
  S << "  %" << K << ".n = add nuw nsw i64 %" << K << ".i, 1\n  %" << K << ".cc = icmp ult i64 %"
    << K << ".n, %n\n  br i1 %" << K << ".cc, label %" << K << ", label %" << M << ".latch\n"
    << M << ".latch:\n";
  for (unsigned R = 0; R != Reductions; ++R)
    S << "  store double %" << K << ".r" << R << ".n, ptr %b\n";
  S << "  %" << M << ".j.n = add nuw nsw i64 %" << M << ".j, 1\n  %" << M
    << ".cc = icmp ult i64 %" << M << ".j.n, %n\n  br i1 %" << M << ".cc, label %" << M
    << ", label %" << M << ".exit\n"
    << M << ".exit:\n  br label %" << Next << "\n";
  return S.str();
}

/// A loop "outer" around two convolution middle loops "m0" and "m1", with
/// `Heavy` in its own first block; with `Outermost`, a loop "top" with the
/// same `Heavy` goes around it and "outer" has no stores of its own.
std::string convolution(StringRef Name, unsigned Reductions, StringRef Cast, StringRef Heavy,
                        bool Outermost = false) {
  IR S;
  S << "define void @" << Name << "(ptr %s, ptr %b, i64 %n, double %w) {\nentry:\n";
  StringRef OuterPred = "entry", OuterExit = "exit";
  if (Outermost) {
    std::string TopHeavy = Heavy.str();
    for (size_t At = 0; (At = TopHeavy.find("%i,", At)) != std::string::npos;)
      TopHeavy.replace(At, 3, "%t,");
    S << "  br label %top\ntop:\n  %t = phi i64 [ 0, %entry ], [ %t.next, %top.latch ]\n"
      << TopHeavy;
    OuterPred = "top";
    OuterExit = "top.latch";
  }
  S << "  br label %outer\nouter:\n  %i = phi i64 [ 0, %" << OuterPred
    << " ], [ %i.next, %outer.latch ]\n"
    << (Outermost ? StringRef() : Heavy) << "  br label %m0\n"
    << convolutionMiddle("m0", "outer", "m1", Reductions, Cast)
    << convolutionMiddle("m1", "m0.exit", "outer.latch", Reductions, Cast)
    << "outer.latch:\n  %i.next = add nuw nsw i64 %i, 1\n  %ci = icmp ult i64 %i.next, %n\n"
    << "  br i1 %ci, label %outer, label %" << OuterExit << "\n";
  if (Outermost)
    S << "top.latch:\n  %t.next = add nuw nsw i64 %t, 1\n  %ct = icmp ult i64 %t.next, %n\n"
      << "  br i1 %ct, label %top, label %exit\n";
  S << "exit:\n  ret void\n}\n";
  return S.str();
}

std::string subloopSpan(unsigned N) {
  IR S;
  for (unsigned K = 0; K != N; ++K)
    S << (K ? " l" : "l") << K;
  return S.str();
}

/// The outermost loops of each region, by header name, at `OptLevel`.
std::vector<std::string> regionRoots(zemyx_test::AnalysedModule &AM, StringRef Name,
                                     unsigned OptLevel) {
  std::vector<std::string> Roots;
  auto RI = AM.identify(Name, OptLevel);
  for (const IRRegion &R : *RI) {
    std::string Text;
    for (const Loop *L : R.getOutermostLoops()) {
      if (!Text.empty())
        Text += ' ';
      Text += L->getHeader()->getName().str();
    }
    Roots.push_back(Text);
  }
  return Roots;
}

using Roots = std::vector<std::string>;

struct Row {
  const char *what;
  std::string function;
  Roots atLevel2, atLevel3;
};

void checkRows(const std::vector<Row> &Rows, const std::string &Tail = "") {
  std::string Module = "%Pixel = type { i32, i32, i32 }\ndeclare double @llvm.fabs.f64(double)\n"
                       "declare void @unknown()\n";
  for (const Row &R : Rows)
    Module += R.function;
  Module += Tail;
  zemyx_test::AnalysedModule AM(Module);
  ASSERT_TRUE(AM.ok());
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.what);
    const std::string Name = StringRef(R.function).split('@').second.split('(').first.str();
    EXPECT_EQ(regionRoots(AM, Name, 2), R.atLevel2);
    EXPECT_EQ(regionRoots(AM, Name, 3), R.atLevel3);
  }
}

const Roots None{};
const Roots Loop{"loop"};

TEST(RegionCostModel, InstructionRunAndCallLimits) {
  checkRows({
      // The latch's two additions and compare are a run of three analysable
      // integers, which the end of the block adds.
      {"197 stores and a run of three", innermost("count197", stores(197)), Loop, Loop},
      {"198 stores and a run of three", innermost("count198", stores(198)), None, Loop},
      {"201 counted instructions", innermost("count201", stores(201)), None, Loop},
      {"401 counted instructions", innermost("count401", stores(401)), None, None},
      {"one block, one phi, 500 instructions", innermost("onephi500", stores(500), true), None,
       Loop},
      {"one block, one phi, unknown count", innermost("onephiunknown", (Twine("  %lim = load i64, ptr %a\n") + stores(500)).str(), true,
                 "%lim"),
       None, None},
      {"300 integer operations in a run", innermost("run300", intChain(300)), None, Loop},
      {"a float operation splits the run", innermost("run300split", intChain(300, 150)), Loop,
       Loop},
      {"60 calls", innermost("calls60", calls(60)), Loop, Loop},
      {"61 calls", innermost("calls61", calls(61)), None, None},
  });
}

TEST(RegionCostModel, UnknownCallsAndConditions) {
  const char *const Unknown = "  call void @unknown()\n";
  checkRows({
      // The outer loop is throttled; its inner nest stays a region.
      {"unknown call in an outer loop", outerInner("outercall", Unknown, ""), {"inner"}, {"inner"}},
      {"unknown call in an innermost loop of count 16", outerInner("innercall16", "", Unknown, "17"),
       {"outer"}, {"outer"}},
      // At level 3 any call of an innermost loop is acceptable.
      {"unknown call in an innermost loop of count 17", outerInner("innercall17", "", Unknown, "18"),
       None, {"outer"}},
      // The header's condition is not counted; the first nested one is at
      // level 2 of the nest count.
      {"ifs nested two deep below the header", nestedIfs("nest2", 2), Loop, Loop},
      {"ifs nested three deep below the header", nestedIfs("nest3", 3), None, Loop},
      {"ifs nested seven deep below the header", nestedIfs("nest7", 7), None, None},
      {"7 ifs", sequentialIfs("seq7", 7), Loop, Loop},
      {"the 8th if", sequentialIfs("seq8", 8), None, Loop},
      {"the 16th if", sequentialIfs("seq16", 16), None, None},
  });
}

TEST(RegionCostModel, ShapesThatBypassTheModel) {
  // The outer loop's own 450 stores throttle it at both levels unless a shape
  // exempts it.
  const std::string Heavy = stores(450);
  const std::string Switch = "  switch i32 %k, label %inner.latch [ i32 1, label %inner.latch ]\n"
                             "sw.dead:\n";
  checkRows(
      {
          {"ivdep outer loop of 420 blocks", ivdepOuter("ivdep420", 420), {"outer"}, {"outer"}},
          {"ivdep outer loop of 421 blocks", ivdepOuter("ivdep421", 421), {"inner"}, {"inner"}},
          {"heavy outer loop", outerInner("heavy", Heavy, ""), {"inner"}, {"inner"}},
          {"invariant switch in the innermost loop", outerInner("invswitch", Heavy, Switch),
           {"inner"}, {"outer"}},
          // Throttled, the outer loop leaves its subloops one fusion span.
          {"41 subloops", hugeOuter("huge41", 41, 10), {subloopSpan(41)}, {subloopSpan(41)}},
          {"42 subloops", hugeOuter("huge42", 42, 10), {subloopSpan(42)}, {"outer"}},
          // A convolution nest: three reductions of one weight times an
          // unsigned struct field in each innermost loop.
          {"convolution outer loop", convolution("conv", 3, "uitofp", Heavy), {"m0 m1"},
           {"outer"}},
          {"convolution outermost loop", convolution("convtop", 3, "uitofp", Heavy, true),
           {"outer"}, {"top"}},
          {"two reductions are no convolution", convolution("conv2", 2, "uitofp", Heavy),
           {"m0 m1"}, {"m0 m1"}},
          {"a signed field is no convolution", convolution("convsigned", 3, "sitofp", Heavy),
           {"m0 m1"}, {"m0 m1"}},
      },
      "!0 = distinct !{!0, !1}\n!1 = !{!\"llvm.loop.vectorize.ivdep_loop\"}\n");
}

} // namespace

namespace {

/// A loop of count 15 whose preheader holds `N` stores.
std::string preheaderOf(StringRef Name, unsigned N) {
  IR S;
  S << "define void @" << Name << "(ptr %b) {\nentry:\n  br label %pre\npre:\n";
  for (unsigned K = 0; K != N; ++K)
    S << "  store i64 0, ptr %b\n";
  S << "  br label %loop\nloop:\n  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]\n"
    << "  store i64 %i, ptr %b\n  %i.next = add nuw nsw i64 %i, 1\n"
    << "  %c = icmp ult i64 %i.next, 16\n  br i1 %c, label %loop, label %exit\n"
    << "exit:\n  ret void\n}\n";
  return S.str();
}

TEST(RegionCostModel, PreheaderInstructionLimit) {
  std::string Module;
  const struct Row {
    const char *name;
    unsigned stores;
    const char *entryAt2, *entryAt3;
  } rows[] = {
      {"pre199", 199, "pre", "pre"},
      {"pre200", 200, "loop", "pre"},
      {"pre399", 399, "loop", "pre"},
      {"pre400", 400, "loop", "loop"},
  };
  for (const Row &R : rows)
    Module += preheaderOf(R.name, R.stores);
  zemyx_test::AnalysedModule AM(Module);
  ASSERT_TRUE(AM.ok());
  for (const Row &R : rows) {
    SCOPED_TRACE(R.name);
    for (unsigned Level : {2u, 3u}) {
      auto RI = AM.identify(R.name, Level);
      ASSERT_EQ(RI->getNumRegions(), 1u);
      EXPECT_EQ(RI->begin()->getEntryBBlock()->getName(), Level == 2 ? R.entryAt2 : R.entryAt3);
    }
  }
}

} // namespace
