// Loop rewrites over HIR the framework built from small kernels: the HIR
// before and after each rewrite, and the kernels' results with the rewrite
// against without it, both lowered by the HIR code generator and run.

#include "DDRefUtils.h"
#include "HIRLoopStatistics.h"
#include "HLIf.h"
#include "HLInst.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLNodeVisitor.h"
#include "HLRegion.h"
#include "LoopNestBuiltins.h"
#include "LoopOptRegistry.h"
#include "OptRemark.h"
#include "OptReport.h"
#include "OptReportOptions.h"
#include "framework/HIRFramework.h"
#include "framework/HIRFrameworkAnalysis.h"
#include "framework/HIRPrinter.h"
#include "framework/HIRVerifier.h"

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/DiagnosticInfo.h>
#include <llvm/IR/DiagnosticPrinter.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/FormattedStream.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/ADT/SmallString.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

const char *const Header = R"(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"
)";

/// for (i = 0; i < n; ++i) a[i] = 3 * a[i] + i;
const char *const Fill = R"(
define void @k(ptr %a, i64 %n, i64 %m) "pre_loopopt" {
entry:
  %c = icmp sgt i64 %n, 0
  br i1 %c, label %loop, label %exit
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p, align 8
  %v3 = mul i64 %v, 3
  %s = add i64 %v3, %i
  store i64 %s, ptr %p, align 8
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)";

/// for (i = 0; i < n; ++i) for (j = 0; j < m; ++j) a[m * i + j] += i + 2 * j;
const char *const Nest = R"(
define void @k(ptr %a, i64 %n, i64 %m) "pre_loopopt" {
entry:
  %c = icmp sgt i64 %n, 0
  %cm = icmp sgt i64 %m, 0
  %both = and i1 %c, %cm
  br i1 %both, label %outer, label %exit
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %olatch ]
  %row = mul nsw i64 %i, %m
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %ij = add nsw i64 %row, %j
  %p = getelementptr inbounds i64, ptr %a, i64 %ij
  %v = load i64, ptr %p, align 8
  %j2 = shl nsw i64 %j, 1
  %w = add nsw i64 %i, %j2
  %s = add i64 %v, %w
  store i64 %s, ptr %p, align 8
  %j.next = add nuw nsw i64 %j, 1
  %jdone = icmp eq i64 %j.next, %m
  br i1 %jdone, label %olatch, label %inner
olatch:
  %i.next = add nuw nsw i64 %i, 1
  %idone = icmp eq i64 %i.next, %n
  br i1 %idone, label %exit, label %outer
exit:
  ret void
}
)";

/// A kernel's HIR, rewritten by a test and lowered again.
struct Kernel {
  LLVMContext Context;
  std::unique_ptr<Module> M;
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;

  explicit Kernel(const char *Body) {
    SMDiagnostic Error;
    M = parseAssemblyString(std::string(Header) + Body, Error, Context);
    EXPECT_TRUE(M) << Error.getMessage().str();
    registerLoopOptPasses(PB, nullptr);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    run("loop-simplify,lcssa,hir-ssa-deconstruction");
  }
  void run(StringRef Pipeline) {
    FunctionPassManager FPM;
    ASSERT_FALSE(bool(PB.parsePassPipeline(FPM, Pipeline)));
    FPM.run(fn(), FAM);
  }
  Function &fn() { return *M->getFunction("k"); }
  HIRFramework &hir() { return FAM.getResult<HIRFrameworkAnalysis>(fn()).get(); }
  HLNodeUtils &hnu() { return *hir().getHLNodeUtilsPtr(); }
  DDRefUtils &ddru() { return hir().getDDRefUtils(); }
  HLRegion *region() {
    EXPECT_EQ(hir().getRegions().size(), 1u);
    return hir().getRegions().front();
  }
  std::vector<HLLoop *> loops() {
    struct List : HLNodeVisitor<List> {
      using HLNodeVisitor<List>::visit;
      void visit(HLLoop *L) { Loops.push_back(L); }
      std::vector<HLLoop *> Loops;
    } L;
    hnu().visitAll(L);
    return L.Loops;
  }
  /// The printed region.
  std::string dump() {
    std::string Text;
    raw_string_ostream OS(Text);
    formatted_raw_ostream FOS(OS);
    HIRPrinter(nullptr).print(FOS, region(), 0);
    FOS.flush();
    return Text;
  }
  /// Lowers the region as changed and returns the module's text.
  std::string lower() {
    hnu().initTopSortNum();
    region()->setModified();
    run("hir-cg");
    EXPECT_FALSE(verifyModule(*M, &errs()));
    std::string Text;
    raw_string_ostream(Text) << *M;
    return Text;
  }
};

/// Runs @k of `ModuleText` over a copy of `Data`.
std::vector<int64_t> execute(const std::string &ModuleText, std::vector<int64_t> Data, int64_t N,
                             int64_t Mm = 0, size_t Offset = 0) {
  static bool Ready = [] {
    InitializeNativeTarget();
    InitializeNativeTargetAsmPrinter();
    return true;
  }();
  (void)Ready;
  auto Ctx = std::make_unique<LLVMContext>();
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseAssemblyString(ModuleText, Error, *Ctx);
  if (!M) {
    ADD_FAILURE() << Error.getMessage().str();
    return {};
  }
  auto J = orc::LLJITBuilder().create();
  if (!J) {
    ADD_FAILURE() << toString(J.takeError());
    return {};
  }
  M->setDataLayout((*J)->getDataLayout());
  cantFail((*J)->addIRModule(orc::ThreadSafeModule(std::move(M), std::move(Ctx))));
  auto Sym = (*J)->lookup("k");
  if (!Sym) {
    ADD_FAILURE() << toString(Sym.takeError());
    return {};
  }
  auto *F = Sym->toPtr<void (*)(int64_t *, int64_t, int64_t)>();
  F(Data.data() + Offset, N, Mm);
  return Data;
}

std::vector<int64_t> iota(size_t Size) {
  std::vector<int64_t> V(Size);
  for (size_t I = 0; I != Size; ++I)
    V[I] = int64_t(I * 7 % 13) - 4;
  return V;
}

/// The kernel lowered with `Rewrite` applied and without it compute the
/// same for every (n, m) and start offset.
void expectSameResults(const char *Body, std::function<void(Kernel &)> Prepare,
                       std::function<void(Kernel &)> Rewrite,
                       std::vector<std::pair<int64_t, int64_t>> Sizes,
                       std::vector<size_t> Offsets = {0}) {
  Kernel Off(Body), On(Body);
  ASSERT_TRUE(Off.M && On.M);
  Prepare(Off);
  Prepare(On);
  Rewrite(On);
  std::string OffText = Off.lower(), OnText = On.lower();
  for (auto [N, Mm] : Sizes)
    for (size_t Offset : Offsets) {
      std::vector<int64_t> Data = iota(512);
      EXPECT_EQ(execute(OffText, Data, N, Mm, Offset), execute(OnText, Data, N, Mm, Offset))
          << "n = " << N << ", m = " << Mm << ", offset " << Offset << "\n"
          << OnText;
    }
}

/// Makes the loop DO i = 3, U + 6, 2 over the same body: the body sees the
/// new IV values, which the test's reference accounts for.
void stretch(Kernel &K) {
  HLLoop *L = K.loops().front();
  L->getLowerDDRef()->getSingleCanonExpr()->setConstant(3);
  L->getStrideDDRef()->getSingleCanonExpr()->setConstant(2);
  CanonExpr *U = L->getUpperDDRef()->getSingleCanonExpr();
  U->setConstant(U->getConstant() + 6);
  L->removeZtt();
  L->createZtt(false, true);
}

TEST(LoopRewrites, NormalizeRewritesTheBodyAndKeepsResults) {
  Kernel K(Fill);
  ASSERT_TRUE(K.M);
  stretch(K);
  HLLoop *L = K.loops().front();
  std::string Before = K.dump();
  EXPECT_NE(Before.find("loop i1 = 3 to %n + 5 step 2"), std::string::npos) << Before;
  ASSERT_TRUE(L->normalize());
  std::string After = K.dump();
  EXPECT_NE(After.find("loop i1 = 0 to (%n + 2) /u 2 step 1"), std::string::npos) << After;
  EXPECT_NE(After.find("%a[2*i1 + 3]"), std::string::npos) << After;
  EXPECT_TRUE(L->isNormalized());
  // A second call changes nothing.
  ASSERT_TRUE(L->normalize());
  EXPECT_EQ(K.dump(), After);

  // Against the stretched loop lowered as it is, and against the loop's
  // meaning computed here.
  expectSameResults(Fill, stretch, [](Kernel &K) { ASSERT_TRUE(K.loops().front()->normalize()); },
                    {{1, 0}, {2, 0}, {5, 0}, {6, 0}, {100, 0}});
  Kernel Ref(Fill);
  stretch(Ref);
  ASSERT_TRUE(Ref.loops().front()->normalize());
  std::string Text = Ref.lower();
  // The region sits under the source's guard n > 0.
  for (int64_t N : {1, 2, 4, 51}) {
    std::vector<int64_t> Want = iota(512);
    for (int64_t I = 3; I <= N + 5; I += 2)
      Want[I] = 3 * Want[I] + I;
    EXPECT_EQ(execute(Text, iota(512), N), Want) << "n = " << N;
  }
}

TEST(LoopRewrites, NegativeLowerBoundsKeepTheSignedMarkOnlyWhenBounded) {
  // DO i = -10, n - 1: the new IV 0 .. n + 9 passes the signed maximum for
  // a large n, so the loop loses its no-signed-wrap mark; with n bounded by
  // a constant upper bound it keeps it.
  for (bool Bounded : {false, true}) {
    Kernel K(Fill);
    ASSERT_TRUE(K.M);
    HLLoop *L = K.loops().front();
    L->getLowerDDRef()->getSingleCanonExpr()->setConstant(-10);
    if (Bounded) {
      L->getUpperDDRef()->clear(false);
      L->getUpperDDRef()->getSingleCanonExpr()->setConstant(90);
    }
    ASSERT_TRUE(L->isNSW());
    ASSERT_TRUE(L->normalize());
    EXPECT_EQ(L->isNSW(), Bounded) << K.dump();
  }
  auto Shift = [](Kernel &K) {
    HLLoop *L = K.loops().front();
    L->getLowerDDRef()->getSingleCanonExpr()->setConstant(-2);
    L->shiftLoopBodyRegDDRefs(2);
  };
  expectSameResults(Fill, Shift, [](Kernel &K) { ASSERT_TRUE(K.loops().front()->normalize()); },
                    {{1, 0}, {7, 0}}, {2});
}

TEST(LoopRewrites, ExplicitLowerBoundsFollowTheOption) {
  // DO i2 = i1, m - 1 needs a copy of the lower bound: the IV of the outer
  // loop does not merge into a subscript of another type.
  for (bool Allowed : {true, false}) {
    Kernel K(Nest);
    ASSERT_TRUE(K.M);
    HLLoop *Inner = K.loops()[1];
    ASSERT_EQ(Inner->getNestingLevel(), 2u);
    CanonExpr *Lower = Inner->getLowerDDRef()->getSingleCanonExpr();
    Lower->addIV(1, 0, 1);
    auto *Opt = static_cast<cl::opt<bool> *>(
        cl::getRegisteredOptions().lookup("hir-loop-normalize-allow-explicit-lower-bound"));
    ASSERT_NE(Opt, nullptr);
    bool Saved = *Opt;
    Opt->setValue(Allowed);
    HLInst *LB = nullptr;
    std::string Before = K.dump();
    bool Done = Inner->normalize(true, &LB);
    Opt->setValue(Saved);
    std::string After = K.dump();
    if (!Allowed) {
      // Without the copy the lower bound i1 merges into the body's i1
      // terms, so the loop normalizes in place; no instruction appears.
      EXPECT_EQ(LB, nullptr);
      if (!Done) {
        EXPECT_EQ(After, Before);
      }
      continue;
    }
    ASSERT_TRUE(Done) << Before;
    ASSERT_NE(LB, nullptr);
    EXPECT_TRUE(Inner->isNormalized());
    EXPECT_EQ(LB->getParent(), Inner);
    EXPECT_TRUE(LB->isInPreheader(Inner));
    EXPECT_NE(After.find("pre: %lb ="), std::string::npos) << After;
    EXPECT_NE(After.find("loop i2 = 0 to -i1 + %m - 1"), std::string::npos) << After;
    EXPECT_NE(After.find("%a[%m*i1 + i2 + %lb]"), std::string::npos) << After;
  }
}

TEST(LoopRewrites, NormalizeDeclinesWithoutAChange) {
  Kernel K(Fill);
  ASSERT_TRUE(K.M);
  HLLoop *L = K.loops().front();
  // A divided lower bound: the distance of the bounds is not a quotient.
  L->getLowerDDRef()->getSingleCanonExpr()->setConstant(3);
  L->getLowerDDRef()->getSingleCanonExpr()->setDenominator(2);
  std::string Before = K.dump();
  EXPECT_FALSE(L->normalize());
  EXPECT_EQ(K.dump(), Before);
  // A negative stride.
  L->getLowerDDRef()->getSingleCanonExpr()->setDenominator(1);
  L->getStrideDDRef()->getSingleCanonExpr()->setConstant(-1);
  Before = K.dump();
  EXPECT_FALSE(L->normalize());
  EXPECT_EQ(K.dump(), Before);
}

TEST(LoopRewrites, FirstIterationPeelingKeepsResults) {
  Kernel K(Fill);
  ASSERT_TRUE(K.M);
  HLLoop *L = K.loops().front();
  ASSERT_TRUE(L->canPeelFirstIteration());
  HLLoop *Peel = L->peelFirstIteration(true);
  ASSERT_NE(Peel, nullptr);
  std::string After = K.dump();
  // The peel loop runs i1 = 0 alone; the main loop the others, shifted.
  EXPECT_NE(After.find("loop i1 = 0 to 0 step 1"), std::string::npos) << After;
  EXPECT_NE(After.find("loop i1 = 0 to %n - 2 step 1 [nsw] [ztt: 0 slt %n - 1]"), std::string::npos) << After;
  EXPECT_NE(After.find("%a[i1 + 1]"), std::string::npos) << After;
  EXPECT_EQ(Peel->getNextNode(), L) << After;

  expectSameResults(Fill, [](Kernel &) {},
                    [](Kernel &K) { ASSERT_NE(K.loops().front()->peelFirstIteration(true), nullptr); },
                    {{1, 0}, {2, 0}, {3, 0}, {64, 0}});
  // The inner loop of a nest.
  expectSameResults(Nest, [](Kernel &) {},
                    [](Kernel &K) { ASSERT_NE(K.loops()[1]->peelFirstIteration(true), nullptr); },
                    {{1, 1}, {3, 1}, {3, 2}, {5, 7}});
}

TEST(LoopRewrites, FirstIterationPeelingDeclinesOutsideTheNormalForm) {
  Kernel K(Fill);
  ASSERT_TRUE(K.M);
  stretch(K);
  HLLoop *L = K.loops().front();
  std::string Before = K.dump();
  EXPECT_FALSE(L->canPeelFirstIteration());
  EXPECT_EQ(L->peelFirstIteration(true), nullptr);
  EXPECT_EQ(K.dump(), Before);
}

/// The outer loop runs once: its upper bound becomes 0.
void outerOnce(Kernel &K) {
  HLLoop *Outer = K.loops().front();
  Outer->getUpperDDRef()->clear(false);
  Outer->removeZtt();
}

TEST(LoopRewrites, SingleIterationLoopsGiveWayToTheirBodies) {
  Kernel K(Nest);
  ASSERT_TRUE(K.M);
  outerOnce(K);
  HLLoop *Outer = K.loops().front();
  std::string Before = K.dump();
  Outer->replaceByFirstIteration(false, false);
  std::string After = K.dump();
  ASSERT_EQ(K.loops().size(), 1u) << After;
  HLLoop *Inner = K.loops().front();
  EXPECT_EQ(Inner->getNestingLevel(), 1u);
  // i2 became i1 and i1 became the lower bound 0.
  EXPECT_EQ(After.find("i2"), std::string::npos) << After;
  EXPECT_NE(After.find("%a[i1]"), std::string::npos) << Before << After;

  expectSameResults(Nest, outerOnce,
                    [](Kernel &K) { K.loops().front()->replaceByFirstIteration(true, false); },
                    {{1, 1}, {1, 5}, {9, 3}});
}

TEST(LoopRewrites, SingleIterationReplacementReportsAtMediumVerbosity) {
  auto *Verbosity = static_cast<cl::opt<OptReportVerbosity::Level> *>(
      cl::getRegisteredOptions().lookup("zemyx-opt-report"));
  ASSERT_NE(Verbosity, nullptr);
  OptReportVerbosity::Level Saved = *Verbosity;
  for (auto [Level, Expected] :
       {std::pair(OptReportVerbosity::Low, false), std::pair(OptReportVerbosity::Medium, true)}) {
    Verbosity->setValue(Level);
    Kernel K(Nest);
    ASSERT_TRUE(K.M);
    outerOnce(K);
    HLLoop *Outer = K.loops().front();
    HLLoop *Inner = K.loops()[1];
    Outer->replaceByFirstIteration(false, true);
    // The lost loop's report is the first child of the region's report.
    OptReport RegionReport = K.region()->getOptReport();
    bool Found = false;
    for (OptReport R = RegionReport ? RegionReport.firstChild() : OptReport(); R;
         R = R.nextSibling())
      for (OptRemark Remark : R.remarks())
        Found |= Remark.getRemarkID() == unsigned(OptRemarkID::Remark25261);
    EXPECT_EQ(Found, Expected) << "verbosity " << int(Level);
    EXPECT_EQ(Outer->getOptReport(), OptReport());
    (void)Inner;
  }
  Verbosity->setValue(Saved);
}

TEST(LoopRewrites, LevelShifts) {
  Kernel K(Nest);
  ASSERT_TRUE(K.M);
  HLLoop *Outer = K.loops().front();
  HLLoop *Inner = K.loops()[1];
  Inner->shiftLoopBodyRegDDRefs(2);
  std::string Shifted = K.dump();
  EXPECT_NE(Shifted.find("%m*i1 + i2 + 2]"), std::string::npos) << Shifted;
  Inner->shiftLoopBodyRegDDRefs(-2);
  // The outer body one level deeper: i1 and i2 of the body become i2, i3.
  ASSERT_TRUE(Outer->promoteNestingLevel(1));
  std::string Promoted = K.dump();
  EXPECT_NE(Promoted.find("%m*i2 + i3]"), std::string::npos) << Promoted;
  EXPECT_EQ(Promoted.find("i1]"), std::string::npos) << Promoted;
  EXPECT_FALSE(Outer->promoteNestingLevel(9));
  EXPECT_FALSE(Outer->promoteNestingLevel(0));
}

TEST(LoopRewrites, AlignmentPeelingKeepsResults) {
  Kernel K(Fill);
  ASSERT_TRUE(K.M);
  HLLoop *L = K.loops().front();
  const RegDDRef *Store = nullptr;
  for (auto It = L->child_begin(); It != L->child_end(); ++It)
    if (auto *I = dyn_cast<HLInst>(&*It); I && I->getLvalDDRef() && I->getLvalDDRef()->isMemRef())
      Store = I->getLvalDDRef();
  ASSERT_NE(Store, nullptr);
  HLLoop *Peel = L->generatePeelLoop(Store, 4);
  ASSERT_NE(Peel, nullptr) << K.dump();
  std::string After = K.dump();
  EXPECT_EQ(Peel->getMaxTripCountEstimate(), 31u);
  EXPECT_NE(After.find("if ("), std::string::npos) << After;
  EXPECT_TRUE(L->isNormalized());

  auto Rewrite = [](Kernel &K) {
    HLLoop *L = K.loops().front();
    for (auto It = L->child_begin(); It != L->child_end(); ++It)
      if (auto *I = dyn_cast<HLInst>(&*It); I && I->getLvalDDRef() && I->getLvalDDRef()->isMemRef()) {
        ASSERT_NE(L->generatePeelLoop(I->getLvalDDRef(), 4), nullptr);
        return;
      }
  };
  // Every start offset within a 32-byte line, counts below, at and above
  // the peel count.
  expectSameResults(Fill, [](Kernel &) {}, Rewrite, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {37, 0}},
                    {0, 1, 2, 3, 4});
}

/// for (i = 0; i < n; ++i) { a[i] += prev; prev = old a[i]; }: `prev` is
/// live into the loop and defined in it, but not live out of it.
const char *const Carried = R"(
define void @k(ptr %a, i64 %n, i64 %m) "pre_loopopt" {
entry:
  %c = icmp sgt i64 %n, 0
  br i1 %c, label %loop, label %exit
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %prev = phi i64 [ %m, %entry ], [ %v, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p, align 8
  %s = add i64 %v, %prev
  store i64 %s, ptr %p, align 8
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)";

// A temp the loop carries from one iteration to the next is live out of
// the peel loop, whose last iteration hands it to the loop: the HIR
// verifies, and the results are those without the peel loop.
TEST(LoopRewrites, AlignmentPeelLoopHandsOnCarriedTemps) {
  auto Rewrite = [](Kernel &K) {
    HLLoop *L = K.loops().front();
    for (auto It = L->child_begin(); It != L->child_end(); ++It)
      if (auto *I = dyn_cast<HLInst>(&*It); I && I->getLvalDDRef() && I->getLvalDDRef()->isMemRef()) {
        ASSERT_NE(L->generatePeelLoop(I->getLvalDDRef(), 4), nullptr);
        return;
      }
    ADD_FAILURE() << "no store";
  };
  Kernel K(Carried);
  ASSERT_TRUE(K.M);
  Rewrite(K);
  std::string Errors;
  raw_string_ostream ES(Errors);
  EXPECT_TRUE(HIRVerifier::verifyAll(K.hir(), ES)) << Errors << K.dump();
  expectSameResults(Carried, [](Kernel &) {}, Rewrite, {{1, 5}, {3, 5}, {4, 5}, {9, 5}},
                    {0, 1, 2, 3});
}

TEST(LoopRewrites, AlignmentPeelingDeclines) {
  Kernel K(Fill);
  ASSERT_TRUE(K.M);
  HLLoop *L = K.loops().front();
  const RegDDRef *Store = nullptr;
  for (auto It = L->child_begin(); It != L->child_end(); ++It)
    if (auto *I = dyn_cast<HLInst>(&*It); I && I->getLvalDDRef() && I->getLvalDDRef()->isMemRef())
      Store = I->getLvalDDRef();
  ASSERT_NE(Store, nullptr);
  std::string Before = K.dump();
  // VF 0, an alignment that is not a power of two (VF 3) or too large, and
  // a loop that is not in the normal form leave the loop alone.
  EXPECT_EQ(L->generatePeelLoop(Store, 0), nullptr);
  EXPECT_EQ(L->generatePeelLoop(Store, 3), nullptr);
  // An alignment of 2^34 bytes does not fit the 32-bit alignment.
  EXPECT_EQ(L->generatePeelLoop(Store, 1u << 31), nullptr);
  EXPECT_EQ(K.dump(), Before);
  stretch(K);
  Before = K.dump();
  EXPECT_EQ(L->generatePeelLoop(Store, 4), nullptr);
  EXPECT_EQ(K.dump(), Before);
}

TEST(LoopRewrites, RedundantNodeRemovalKeepsResults) {
  // Dead code added to a kernel: a loop whose zero-trip test is false and
  // an if (true) around the store's loop.
  auto AddDead = [](Kernel &K) {
    HLLoop *L = K.loops().front();
    HLLoop *Dead = cast<HLLoop>(L->clone());
    K.hnu().insertAfter(L, Dead);
    Dead->removeZtt();
    Type *I64 = Type::getInt64Ty(K.Context);
    Dead->createZtt(K.ddru().createConstDDRef(I64, 1), CmpInst::ICMP_SLT,
                    K.ddru().createConstDDRef(I64, 0), false);
  };
  expectSameResults(Fill, AddDead,
                    [](Kernel &K) {
                      EXPECT_TRUE(K.hnu().removeRedundantNodes(K.region(), true));
                      EXPECT_EQ(K.loops().size(), 1u);
                    },
                    {{1, 0}, {10, 0}});
}

TEST(LoopRewrites, DeadLoopRemarkIsHandedOn) {
  auto *Verbosity = static_cast<cl::opt<OptReportVerbosity::Level> *>(
      cl::getRegisteredOptions().lookup("zemyx-opt-report"));
  ASSERT_NE(Verbosity, nullptr);
  OptReportVerbosity::Level Saved = *Verbosity;
  Verbosity->setValue(OptReportVerbosity::Low);
  Kernel K(Fill);
  ASSERT_TRUE(K.M);
  HLLoop *L = K.loops().front();
  HLLoop *Dead = cast<HLLoop>(L->clone());
  K.hnu().insertAfter(L, Dead);
  Dead->removeZtt();
  Type *I64 = Type::getInt64Ty(K.Context);
  Dead->createZtt(K.ddru().createConstDDRef(I64, 1), CmpInst::ICMP_SLT,
                  K.ddru().createConstDDRef(I64, 0), false);
  K.hnu().initTopSortNum();
  EXPECT_TRUE(K.hnu().removeRedundantNodes(K.region(), true));
  // The loop before the dead one carries its report as a sibling.
  OptReport Kept = L->getOptReport();
  ASSERT_TRUE(Kept);
  bool Found = false;
  for (OptReport R = Kept.nextSibling(); R; R = R.nextSibling())
    for (OptRemark Remark : R.remarks())
      Found |= Remark.getRemarkID() == unsigned(OptRemarkID::Remark25260);
  EXPECT_TRUE(Found);
  Verbosity->setValue(Saved);
}

TEST(LoopRewrites, OneIterationLeavesNothingToPeel) {
  Kernel K(Fill);
  ASSERT_TRUE(K.M);
  HLLoop *L = K.loops().front();
  L->getUpperDDRef()->clear(false);
  L->removeZtt();
  std::string Before = K.dump();
  EXPECT_FALSE(L->canPeelFirstIteration());
  EXPECT_EQ(L->peelFirstIteration(true), nullptr);
  EXPECT_EQ(K.dump(), Before);
}

/// for (i = 0; i < n; ++i) { t = a[i] + 1; a[i] = t; } a[0] = t;
const char *const LiveOut = R"(
define void @k(ptr %a, i64 %n, i64 %m) "pre_loopopt" {
entry:
  %c = icmp sgt i64 %n, 0
  br i1 %c, label %loop, label %exit
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p, align 8
  %t = add i64 %v, 1
  store i64 %t, ptr %p, align 8
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %last, label %loop
last:
  %t.lcssa = phi i64 [ %t, %loop ]
  store i64 %t.lcssa, ptr %a, align 8
  br label %exit
exit:
  ret void
}
)";

TEST(LoopRewrites, LiveOutTempsGetAnUndefStart) {
  Kernel K(LiveOut);
  ASSERT_TRUE(K.M);
  HLLoop *L = K.loops().front();
  ASSERT_FALSE(L->live_out().empty()) << K.dump();
  unsigned Out = L->live_out().front();
  ASSERT_FALSE(L->isLiveIn(Out));
  L->extractZttPreheaderAndPostexit();
  L->undefInitializeUnconditionalLiveoutTemps();
  auto *Init = dyn_cast_or_null<HLInst>(L->getPrevNode());
  ASSERT_NE(Init, nullptr) << K.dump();
  EXPECT_EQ(Init->getLvalDDRef()->getSymbase(), Out);
  EXPECT_TRUE(Init->getRvalDDRef()->isStandAloneUndefBlob()) << K.dump();
  // A temp also live into the loop keeps its value from before.
  Kernel K2(LiveOut);
  HLLoop *L2 = K2.loops().front();
  L2->addLiveInTemp(L2->live_out().front());
  L2->extractZttPreheaderAndPostexit();
  HLNode *Prev = L2->getPrevNode();
  L2->undefInitializeUnconditionalLiveoutTemps();
  EXPECT_EQ(L2->getPrevNode(), Prev);
}

/// The fill kernel with locations, compiled for sample profiles.
const char *const Located = R"(
define void @k(ptr %a, i64 %n, i64 %m) "pre_loopopt" !dbg !3 {
entry:
  %c = icmp sgt i64 %n, 0, !dbg !5
  br i1 %c, label %loop, label %exit, !dbg !5
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i, !dbg !6
  %v = load i64, ptr %p, align 8, !dbg !6
  %s = add i64 %v, %i, !dbg !6
  store i64 %s, ptr %p, align 8, !dbg !6
  %i.next = add nuw nsw i64 %i, 1, !dbg !7
  %done = icmp eq i64 %i.next, %n, !dbg !7
  br i1 %done, label %exit, label %loop, !dbg !7
exit:
  ret void
}
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug, debugInfoForProfiling: true)
!1 = !DIFile(filename: "k.c", directory: "/")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!3 = distinct !DISubprogram(name: "k", scope: !1, file: !1, line: 1, type: !4, unit: !0, spFlags: DISPFlagDefinition)
!4 = !DISubroutineType(types: !{})
!5 = !DILocation(line: 2, column: 3, scope: !3)
!6 = !DILocation(line: 3, column: 5, scope: !3)
!7 = !DILocation(line: 2, column: 9, scope: !3)
)";

TEST(LoopRewrites, DuplicationFactorsMultiplyTheVaryingLocations) {
  Kernel K(Located);
  ASSERT_TRUE(K.M);
  HLLoop *L = K.loops().front();
  const RegDDRef *Store = nullptr;
  for (auto It = L->child_begin(); It != L->child_end(); ++It)
    if (auto *I = dyn_cast<HLInst>(&*It); I && I->getLvalDDRef() && I->getLvalDDRef()->isMemRef())
      Store = I->getLvalDDRef();
  ASSERT_NE(Store, nullptr);
  ASSERT_TRUE(Store->getMemDebugLoc());
  auto Factor = [](const DebugLoc &Loc) { return Loc ? Loc->getDuplicationFactor() : 0u; };
  EXPECT_EQ(Factor(Store->getMemDebugLoc()), 1u);
  L->encodeDuplicationFactor(4);
  EXPECT_EQ(Factor(Store->getMemDebugLoc()), 4u);
  if (L->getBranchDebugLoc()) {
    EXPECT_EQ(Factor(L->getBranchDebugLoc()), 4u);
  }
  L->encodeDuplicationFactor(2);
  EXPECT_EQ(Factor(Store->getMemDebugLoc()), 8u);

  // Without profile-directed locations nothing changes.
  std::string Plain = Located;
  Plain.replace(Plain.find(", debugInfoForProfiling: true"), 29, "");
  Kernel P(Plain.c_str());
  ASSERT_TRUE(P.M);
  HLLoop *PL = P.loops().front();
  DebugLoc Before = PL->getBranchDebugLoc();
  PL->encodeDuplicationFactor(4);
  EXPECT_EQ(PL->getBranchDebugLoc(), Before);
}

TEST(LoopRewrites, TripCountsThatMayEqualTheIVRange) {
  // A loop of the framework: NSW, so its count never wraps.
  Kernel K(Fill);
  ASSERT_TRUE(K.M);
  HLLoop *L = K.loops().front();
  EXPECT_FALSE(L->canTripCountEqualIVTypeRangeSize());
  L->setNSW(false);
  // Its zero-trip test proves the first iteration.
  EXPECT_FALSE(L->canTripCountEqualIVTypeRangeSize());
  L->removeZtt();
  // The source loop's guard does too, and its IV does not wrap.
  EXPECT_FALSE(L->canTripCountEqualIVTypeRangeSize());
  L->setLegalMaxTripCount(100);
  EXPECT_FALSE(L->canTripCountEqualIVTypeRangeSize());
  // A constant trip count never equals the range.
  L->getUpperDDRef()->clear(false);
  EXPECT_FALSE(L->canTripCountEqualIVTypeRangeSize());
}

/// for (i = n; i != 0; --i) a[0] = i with a 32-bit IV that wraps: no
/// guard, no no-wrap flag; 2^32 iterations when n is 0.
const char *const Wrapping = R"(
define void @k(ptr %a, i64 %n, i64 %m) "pre_loopopt" {
entry:
  %n32 = trunc i64 %n to i32
  br label %loop
loop:
  %i = phi i32 [ %n32, %entry ], [ %i.next, %loop ]
  %ie = zext i32 %i to i64
  store i64 %ie, ptr %a, align 8
  %i.next = add i32 %i, -1
  %done = icmp eq i32 %i.next, 0
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)";

TEST(LoopRewrites, WrappingCountsAreNotRuledOut) {
  Kernel K(Wrapping);
  ASSERT_TRUE(K.M);
  std::vector<HLLoop *> Loops = K.loops();
  if (Loops.empty())
    GTEST_SKIP() << "the loop is not taken into a region";
  HLLoop *L = Loops.front();
  L->setNSW(false);
  L->removeZtt();
  L->setLegalMaxTripCount(0);
  EXPECT_TRUE(L->canTripCountEqualIVTypeRangeSize()) << K.dump();
}

TEST(LoopRewrites, PragmaAndScopeWriters) {
  Kernel K(Fill);
  ASSERT_TRUE(K.M);
  HLLoop *L = K.loops().front();
  // The source loop's ID: unrolling disabled there, not in HIR.
  L->markLLVMLoopDoNotUnroll();
  MDNode *ID = L->getOrigLoop()->getLoopID();
  ASSERT_NE(ID, nullptr);
  EXPECT_EQ(ID->getOperand(0).get(), ID);
  bool Disabled = false;
  for (unsigned I = 1; I < ID->getNumOperands(); ++I)
    if (auto *N = dyn_cast<MDNode>(ID->getOperand(I).get()))
      if (auto *S = dyn_cast<MDString>(N->getOperand(0).get()))
        Disabled |= S->getString() == "llvm.loop.unroll.disable";
  EXPECT_TRUE(Disabled);
  EXPECT_FALSE(L->hasGeneralUnrollDisablingPragma());

  L->addBlockingPragmaLevelAndFactor(2, K.ddru().createConstDDRef(Type::getInt32Ty(K.Context), 8));
  L->markDoNotBlock();
  const BlockingPragmaInfo *B = L->getBlockingPragmaInfo();
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->LevelsAndFactors.size(), 1u);
  EXPECT_EQ(B->LevelsAndFactors[0].first, 1);
  EXPECT_TRUE(B->LevelsAndFactors[0].second->isZero());

  LLVMContext &C = K.Context;
  MDNode *Domain = MDNode::getDistinct(C, {});
  MDNode *S1 = MDNode::getDistinct(C, {Domain});
  MDNode *S2 = MDNode::getDistinct(C, {Domain});
  MDNode *Mapped = MDNode::getDistinct(C, {Domain});
  DenseMap<MDNode *, MDNode *> Map{{S1, Mapped}, {S2, nullptr}};
  L->addMappedNoAliasScopes({MDNode::get(C, {S1}), MDNode::get(C, {S2}),
                             MDNode::get(C, {Domain})},
                            Map);
  ASSERT_EQ(L->getNoAliasScopeDecls().size(), 1u);
  EXPECT_EQ(L->getNoAliasScopeDecls()[0], MDNode::get(C, {Mapped}));
}

// Every loop of the loop-nest kernels peeled and normalised, or replaced
// when it runs once; the regions lower to IR that verifies.
/// The loop-nest kernels lowered by the HIR code generator. With Rewrite,
/// every loop of a region is first peeled and normalised (or replaced when
/// it runs once), innermost first, and the clean-up runs; without it the
/// same regions are lowered unchanged. Returns the module's text.
std::string lowerLoopNests(bool Rewrite, unsigned &Rewritten) {
  SmallString<256> Path(ZEMYX_LOOPOPT_KERNELS_DIR);
  Path += "/loopnests.ll";
  LLVMContext Context;
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M = parseAssemblyFile(Path, Diagnostic, Context);
  EXPECT_TRUE(M) << Diagnostic.getMessage().str();
  if (!M)
    return "";
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;
  registerLoopOptPasses(PB, nullptr);
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  ModulePassManager Build;
  EXPECT_FALSE(
      bool(PB.parsePassPipeline(Build, "function(loop-simplify,lcssa,hir-ssa-deconstruction)")));
  Build.run(*M, MAM);
  auto &Functions = MAM.getResult<FunctionAnalysisManagerModuleProxy>(*M).getManager();
  Rewritten = 0;
  for (Function &F : *M) {
    if (F.isDeclaration())
      continue;
    HIRFramework &HIR = Functions.getResult<HIRFrameworkAnalysis>(F).get();
    for (HLRegion *Reg : HIR.getRegions()) {
      std::vector<HLLoop *> Loops;
      HLNodeUtils::walkRange(Reg, Reg->getChildren().begin(), Reg->getChildren().end(),
                             [&](HLNode *N) {
                               if (auto *L = dyn_cast<HLLoop>(N))
                                 Loops.push_back(L);
                               return true;
                             });
      // Regions with an unknown loop are not lowered back yet.
      if (any_of(Loops, [](HLLoop *L) { return L->isUnknown(); }))
        continue;
      // Innermost first: a rewrite of an outer loop clones its body.
      for (auto It = Loops.rbegin(); Rewrite && It != Loops.rend(); ++It) {
        HLLoop *L = *It;
        uint64_t TC;
        if (!L->isUnknown() && L->isConstTripLoop(&TC) && TC == 1) {
          L->replaceByFirstIteration(true, false);
        } else {
          if (L->peelFirstIteration(true))
            ++Rewritten;
          EXPECT_TRUE(L->normalize()) << F.getName().str();
        }
      }
      HIR.getHLNodeUtilsPtr()->initTopSortNum();
      if (Rewrite)
        HIR.getHLNodeUtilsPtr()->removeRedundantNodes(Reg, true);
      Reg->setModified();
    }
  }
  std::string Errors;
  Context.setDiagnosticHandlerCallBack(
      [](const DiagnosticInfo *DI, void *Out) {
        if (DI->getSeverity() != DS_Error)
          return;
        raw_string_ostream OS(*static_cast<std::string *>(Out));
        DiagnosticPrinterRawOStream Printer(OS);
        DI->print(Printer);
        OS << "\n";
      },
      &Errors);
  ModulePassManager Lower;
  EXPECT_FALSE(bool(PB.parsePassPipeline(Lower, "function(hir-cg)")));
  Lower.run(*M, MAM);
  EXPECT_EQ(Errors, "");
  EXPECT_FALSE(verifyModule(*M, &errs()));
  std::string Text;
  raw_string_ostream(Text) << *M;
  return Text;
}

TEST(LoopRewritesKernels, RewrittenNestsLowerToValidIR) {
  unsigned Rewritten = 0;
  EXPECT_NE(lowerLoopNests(true, Rewritten), "");
  EXPECT_GT(Rewritten, 0u);
}

// The work-item functions the kernels call, for one work-item at a time.
uint64_t CurrentGlobalId = 0;
extern "C" uint64_t testGlobalId(uint32_t Dim) { return Dim == 0 ? CurrentGlobalId : 0; }
extern "C" uint64_t testLocalSize(uint32_t Dim) { return Dim == 0 ? 4 : 1; }
extern "C" uint64_t testBaseGlobalId(uint32_t) { return 0; }
extern "C" void testBarrier(uint32_t) {}

/// Runs every kernel of the loop-nest module (but those with barriers or
/// pointer chasing) for work-items 0..3 over fixed buffers, and returns each
/// kernel's buffers after the run.
std::map<std::string, std::vector<std::vector<int32_t>>> runLoopNests(const std::string &Text,
                                                                     int32_t Size) {
  static bool Ready = [] {
    InitializeNativeTarget();
    InitializeNativeTargetAsmPrinter();
    return true;
  }();
  (void)Ready;
  std::map<std::string, std::vector<std::vector<int32_t>>> Results;
  auto Ctx = std::make_unique<LLVMContext>();
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseAssemblyString(Text, Error, *Ctx);
  if (!M) {
    ADD_FAILURE() << Error.getMessage().str();
    return Results;
  }
  // A driver per kernel: @run.K(ptr Slots) loads each argument from its
  // 8-byte slot and calls K.
  // Argument kinds are kept as letters: the JIT frees the module's types.
  std::vector<std::pair<std::string, std::string>> Kernels;
  for (Function &F : make_early_inc_range(*M)) {
    if (F.isDeclaration() || F.getName().contains('.') ||
        F.getName() == "barrier_loop" || F.getName() == "walk" || !F.getReturnType()->isVoidTy())
      continue;
    Function *Run = Function::Create(
        FunctionType::get(Type::getVoidTy(*Ctx), {PointerType::get(*Ctx, 0)}, false),
        GlobalValue::ExternalLinkage, "run." + F.getName(), *M);
    IRBuilder<> B(BasicBlock::Create(*Ctx, "entry", Run));
    std::vector<Value *> Args;
    std::string Types;
    for (Argument &A : F.args()) {
      Value *Slot = B.CreateConstGEP1_64(B.getInt64Ty(), Run->getArg(0), A.getArgNo());
      Args.push_back(B.CreateLoad(A.getType(), Slot));
      Types += A.getType()->isPointerTy() ? 'p' : A.getType()->isFloatTy() ? 'f' : 'i';
    }
    B.CreateCall(&F, Args);
    B.CreateRetVoid();
    Kernels.push_back({F.getName().str(), Types});
  }
  auto J = orc::LLJITBuilder().create();
  if (!J) {
    ADD_FAILURE() << toString(J.takeError());
    return Results;
  }
  M->setDataLayout((*J)->getDataLayout());
  auto Symbol = [&](void *Address) {
    return orc::ExecutorSymbolDef(orc::ExecutorAddr::fromPtr(Address),
                                  JITSymbolFlags::Exported | JITSymbolFlags::Callable);
  };
  cantFail((*J)->getMainJITDylib().define(orc::absoluteSymbols({
      {(*J)->mangleAndIntern("_Z13get_global_idj"), Symbol((void *)&testGlobalId)},
      {(*J)->mangleAndIntern("_Z12get_local_idj"), Symbol((void *)&testGlobalId)},
      {(*J)->mangleAndIntern("_Z14get_local_sizej"), Symbol((void *)&testLocalSize)},
      {(*J)->mangleAndIntern("get_base_global_id."), Symbol((void *)&testBaseGlobalId)},
      {(*J)->mangleAndIntern("_Z7barrierj"), Symbol((void *)&testBarrier)},
  })));
  for (const auto &[Name, Address] : LoopNestBuiltins::Symbols())
    cantFail((*J)->getMainJITDylib().define(orc::absoluteSymbols(
        {{(*J)->mangleAndIntern(Name), Symbol(const_cast<void *>(Address))}})));
  cantFail((*J)->addIRModule(orc::ThreadSafeModule(std::move(M), std::move(Ctx))));
  for (auto &[Name, Types] : Kernels) {
    auto Sym = (*J)->lookup("run." + Name);
    if (!Sym) {
      ADD_FAILURE() << toString(Sym.takeError());
      continue;
    }
    auto *Run = Sym->toPtr<void (*)(uint64_t *)>();
    std::vector<std::vector<int32_t>> Buffers;
    for (char T : Types)
      if (T == 'p') {
        // Small positive values, also as the pointees of a search key.
        std::vector<int32_t> Buffer(1 << 14);
        for (size_t K = 0; K != Buffer.size(); ++K)
          Buffer[K] = int32_t(1 + (K * 7 + Buffers.size()) % 17);
        Buffers.push_back(std::move(Buffer));
      }
    for (uint64_t Id = 0; Id != 4; ++Id) {
      CurrentGlobalId = Id;
      std::vector<uint64_t> Slots;
      size_t Next = 0;
      for (char T : Types) {
        uint64_t Slot = 0;
        if (T == 'p') {
          void *P = Buffers[Next++].data();
          std::memcpy(&Slot, &P, sizeof(P));
        } else if (T == 'f') {
          float Half = 0.5f;
          std::memcpy(&Slot, &Half, sizeof(Half));
        } else {
          Slot = uint64_t(Size);
        }
        Slots.push_back(Slot);
      }
      Run(Slots.data());
    }
    Results[Name] = std::move(Buffers);
  }
  return Results;
}

// Differential on the loop-nest kernels: lowered with every loop peeled and
// normalised and the clean-up run, they compute what they compute lowered
// unchanged, over several sizes.
TEST(LoopRewritesKernels, RewrittenNestsComputeTheSame) {
  unsigned Rewritten = 0, Unchanged = 0;
  std::string On = lowerLoopNests(true, Rewritten);
  std::string Off = lowerLoopNests(false, Unchanged);
  ASSERT_NE(On, "");
  ASSERT_NE(Off, On);
  unsigned Kernels = 0;
  // The kernels' front-end code enters its loops without a test, so every
  // size keeps each loop running at least once (the stencil needs 3).
  for (int32_t Size : {3, 4, 5, 9}) {
    auto OffResults = runLoopNests(Off, Size), OnResults = runLoopNests(On, Size);
    ASSERT_EQ(OnResults.size(), OffResults.size());
    for (auto &[Name, Buffers] : OffResults) {
      ++Kernels;
      EXPECT_TRUE(Buffers == OnResults[Name]) << Name << " at size " << Size;
    }
  }
  EXPECT_GE(Kernels, 4 * 8u);
}

/// Four lanes read at a[4i + m] and four written at a[4i + 256]: each lane
/// one i64 of a contiguous vector.
const char *const LanesKernel = R"(
define void @k(ptr %a, i64 %n, i64 %m) "pre_loopopt" {
entry:
  %c = icmp sgt i64 %n, 0
  br i1 %c, label %loop, label %exit
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %i4 = shl nsw i64 %i, 2
  %src = add nsw i64 %i4, %m
  %p = getelementptr inbounds i64, ptr %a, i64 %src
  %v = load <4 x i64>, ptr %p, align 8
  %w = add <4 x i64> %v, <i64 1, i64 2, i64 3, i64 4>
  %dst = add nsw i64 %i4, 256
  %q = getelementptr inbounds i64, ptr %a, i64 %dst
  store <4 x i64> %w, ptr %q, align 8
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)";

/// The vector load and store of `Lanes`, as a vectoriser widening their
/// scalar lanes would leave them: an index of one address per lane.
struct LaneRefs {
  HLInst *Load = nullptr, *Store = nullptr;
  RegDDRef *Read = nullptr, *Written = nullptr;
  Kernel &K;
  explicit LaneRefs(Kernel &K) : K(K) {
    struct List : HLNodeVisitor<List> {
      using HLNodeVisitor<List>::visit;
      void visit(HLInst *I) { Insts.push_back(I); }
      std::vector<HLInst *> Insts;
    } L;
    K.hnu().visitAll(L);
    for (HLInst *I : L.Insts) {
      if (isa<LoadInst>(I->getLLVMInstruction()))
        Load = I, Read = I->getOperandDDRef(1);
      if (isa<StoreInst>(I->getLLVMInstruction()))
        Store = I, Written = I->getOperandDDRef(0);
    }
    EXPECT_TRUE(Read && Written && Read->isMemRef() && Written->isMemRef());
  }
  LLVMContext &ctx() { return K.Context; }
  Type *vec(unsigned Bits) { return FixedVectorType::get(IntegerType::get(ctx(), Bits), 4); }
  /// The blob of a constant vector of `Bits`-bit lanes.
  unsigned constant(std::vector<int64_t> Lanes, unsigned Bits = 64) {
    SmallVector<Constant *, 4> Elements;
    for (int64_t V : Lanes)
      Elements.push_back(ConstantInt::get(IntegerType::get(ctx(), Bits), V, true));
    unsigned Index = 0;
    K.hir().getBlobUtils().createConstantBlob(ConstantVector::get(Elements), true, &Index);
    return Index;
  }
  /// 4*i1 + %m + <0, 1, 2, 3>: lane k of the read at a[4i + m + k].
  void gatherLanes() {
    CanonExpr *Index = Read->getDimensionIndex(1);
    Index->setSrcAndDestType(vec(64));
    Index->addBlob(constant({0, 1, 2, 3}), 1);
  }
  /// (8*i1 + 2*<0, 1, 2, 3> + 512) / 2: lane k of the write at a[4i + 256 + k].
  void scatterLanes(bool Signed) {
    CanonExpr *Index = Written->getDimensionIndex(1);
    Index->setSrcAndDestType(vec(64));
    Index->setIVConstCoeff(1, 8);
    Index->setConstant(512);
    Index->addBlob(constant({0, 1, 2, 3}), 2);
    Index->setDenominator(2);
    Index->setDivisionType(Signed);
  }
  void mask(HLInst *I, std::vector<bool> Bits) {
    SmallVector<Constant *, 4> Elements;
    for (bool B : Bits)
      Elements.push_back(ConstantInt::getBool(ctx(), B));
    I->setMaskDDRef(K.ddru().createConstDDRef(ConstantVector::get(Elements)));
  }
};

/// Sets a boolean option for the scope of one row.
struct ScopedBoolOption {
  cl::opt<bool> *Opt;
  bool Saved;
  ScopedBoolOption(StringRef Name, bool Value)
      : Opt(static_cast<cl::opt<bool> *>(cl::getRegisteredOptions().lookup(Name))) {
    EXPECT_NE(Opt, nullptr) << Name.str();
    Saved = Opt ? Opt->getValue() : false;
    if (Opt)
      Opt->setValue(Value);
  }
  ~ScopedBoolOption() {
    if (Opt)
      Opt->setValue(Saved);
  }
};

/// The module's text lowered, with the build errors the lowering reported.
std::string lowerCollectingErrors(Kernel &K, std::string &Errors) {
  K.Context.setDiagnosticHandlerCallBack(
      [](const DiagnosticInfo *DI, void *Out) {
        if (DI->getSeverity() != DS_Error)
          return;
        raw_string_ostream OS(*static_cast<std::string *>(Out));
        DiagnosticPrinterRawOStream Printer(OS);
        DI->print(Printer);
      },
      &Errors);
  return K.lower();
}

// References whose index holds one address per lane: vector expressions
// (an IV and scalar blobs splat to meet vector blobs, vector blob
// coefficients, denominators, a narrow index widened, a vector lower
// bound) give vectors of pointers, read by gathers and written by
// scatters, masked or not. Each computes what the contiguous vector load
// and store computed.
TEST(LoopRewritesVectorForms, PerLaneAddressesComputeWhatContiguousLanesDo) {
  struct Row {
    const char *What;
    std::function<void(LaneRefs &)> Rewrite;
    std::vector<const char *> Expected; // in the lowered module
    bool SplatBase = false;
  };
  const Row Rows[] = {
      {"gather: IV and scalar blob splat to a vector constant",
       [](LaneRefs &R) { R.gatherLanes(); },
       {"call <4 x i64> @llvm.masked.gather.v4i64.v4p0(<4 x ptr> align 8 %",
        "add <4 x i64> %{{splat}}, <i64 0, i64 1, i64 2, i64 3>",
        "store <4 x i64> %w"}},
      {"scatter: vector blob times 2 over a signed denominator",
       [](LaneRefs &R) { R.scatterLanes(true); },
       {"add <4 x i64> <i64 0, i64 2, i64 4, i64 6>, %", "sdiv <4 x i64> %{{sum}}, splat (i64 2)",
        "call void @llvm.masked.scatter.v4i64.v4p0(<4 x i64> %", "gepload"}},
      {"gather and scatter, unsigned denominator",
       [](LaneRefs &R) {
         R.gatherLanes();
         R.scatterLanes(false);
       },
       {"udiv <4 x i64>", "@llvm.masked.gather.v4i64", "@llvm.masked.scatter.v4i64"}},
      {"narrow lanes sign-extended; scalar lower bound splat",
       [](LaneRefs &R) {
         // (i32 lanes) 4*i1 + <0, 1, 2, 3>, sign-extended, less the lower
         // bound -%m.
         CanonExpr *Index = R.Read->getDimensionIndex(1);
         const unsigned M = Index->getBlobIndex(Index->blob_begin());
         Index->removeBlob(M);
         Index->setSrcType(R.vec(32));
         Index->setDestType(R.vec(64));
         Index->setExtType(true);
         Index->addBlob(R.constant({0, 1, 2, 3}, 32), 1);
         R.Read->getDimensionLower(1)->addBlob(M, -1);
       },
       {"trunc i64 %{{iv}} to i32", "sext <4 x i32>", "@llvm.masked.gather.v4i64"}},
      {"scalar terms splat once; vector lower bound",
       [](LaneRefs &R) {
         R.Read->getDimensionIndex(1)->setSrcAndDestType(R.vec(64));
         CanonExpr *Lower = R.Read->getDimensionLower(1);
         Lower->setSrcAndDestType(R.vec(64));
         Lower->addBlob(R.constant({0, -1, -2, -3}), 1);
       },
       {"mul i64 4, %", "sub nsw <4 x i64> %{{splat}}, <i64 0, i64 -1, i64 -2, i64 -3>",
        "@llvm.masked.gather.v4i64"}},
      {"vector blob as the IV's coefficient",
       [](LaneRefs &R) {
         CanonExpr *Index = R.Read->getDimensionIndex(1);
         Index->setSrcAndDestType(R.vec(64));
         Index->setIVCoeff(1, R.constant({4, 4, 4, 4}), 1);
         Index->addBlob(R.constant({0, 1, 2, 3}), 1);
       },
       {"mul <4 x i64> splat (i64 4), %", "@llvm.masked.gather.v4i64"}},
      {"base pointer splat first",
       [](LaneRefs &R) {
         R.gatherLanes();
         R.scatterLanes(true);
       },
       {"insertelement <4 x ptr> poison, ptr %a, i64 0", "@llvm.masked.scatter.v4i64"},
       true},
      {"a field after the per-lane subscript, in its getelementptr",
       [](LaneRefs &R) {
         R.gatherLanes();
         R.scatterLanes(true);
         Type *Field = StructType::get(IntegerType::get(R.ctx(), 64));
         for (RegDDRef *Ref : {R.Read, R.Written}) {
           Ref->setDimensionElementType(1, Field);
           Ref->setTrailingStructOffsets(1, {0});
         }
       },
       {"getelementptr inbounds { i64 }, <4 x ptr> %{{splat}}, <4 x i64> %{{lanes}}, i32 0\n",
        "@llvm.masked.gather.v4i64", "@llvm.masked.scatter.v4i64"}},
      {"masked, every lane on",
       [](LaneRefs &R) {
         R.gatherLanes();
         R.scatterLanes(true);
         R.mask(R.Load, {true, true, true, true});
         R.mask(R.Store, {true, true, true, true});
       },
       {"@llvm.masked.gather.v4i64.v4p0(<4 x ptr> align 8 %{{ptrs}}, <4 x i1> splat (i1 true), "
        "<4 x i64> poison)",
        "%mload = load <4 x i64>", "@llvm.masked.scatter.v4i64.v4p0(<4 x i64> %",
        "<4 x ptr> align 8 %"}},
  };
  // Matches `Pattern` in `Text`, where "{{...}}" stands for any name.
  auto Contains = [](StringRef Text, StringRef Pattern) {
    SmallVector<StringRef, 4> Pieces;
    size_t Open;
    while ((Open = Pattern.find("{{")) != StringRef::npos) {
      Pieces.push_back(Pattern.take_front(Open));
      Pattern = Pattern.drop_front(Pattern.find("}}", Open) + 2);
    }
    Pieces.push_back(Pattern);
    for (size_t At = Text.find(Pieces.front()); At != StringRef::npos;
         At = Text.find(Pieces.front(), At + 1)) {
      StringRef Rest = Text.drop_front(At + Pieces.front().size());
      bool All = true;
      for (StringRef P : ArrayRef(Pieces).drop_front()) {
        // Any name, then the next piece on the same line.
        const size_t Name = Rest.find_first_of(" ,)\n");
        if (Name == StringRef::npos || !Rest.drop_front(Name).starts_with(P)) {
          All = false;
          break;
        }
        Rest = Rest.drop_front(Name + P.size());
      }
      if (All)
        return true;
    }
    return false;
  };
  for (const Row &R : Rows) {
    SCOPED_TRACE(R.What);
    ScopedBoolOption Splat("hir-cg-force-baseptr-splat", R.SplatBase);
    Kernel Off(LanesKernel), On(LanesKernel);
    ASSERT_TRUE(Off.M && On.M);
    LaneRefs Refs(On);
    ASSERT_TRUE(Refs.Read && Refs.Written);
    R.Rewrite(Refs);
    std::string Errors;
    const std::string OffText = Off.lower();
    const std::string OnText = lowerCollectingErrors(On, Errors);
    ASSERT_EQ(Errors, "") << On.dump();
    for (const char *E : R.Expected)
      EXPECT_TRUE(Contains(OnText, E)) << E << "\n" << OnText;
    for (auto [N, M] : std::vector<std::pair<int64_t, int64_t>>{{1, 0}, {5, 3}, {60, 16}})
      EXPECT_EQ(execute(OffText, iota(512), N, M), execute(OnText, iota(512), N, M))
          << "n = " << N << ", m = " << M << "\n"
          << OnText;
  }
}

// A base splat where the reference is read stays there, and so do the
// subscripts computed from it, even when the index does not vary in the
// loop: lane k of every iteration's gather reads a[m + k].
TEST(LoopRewritesVectorForms, SubscriptsOverABaseSplatInTheLoopStayWithIt) {
  ScopedBoolOption Splat("hir-cg-force-baseptr-splat", true);
  Kernel K(LanesKernel);
  LaneRefs Refs(K);
  ASSERT_TRUE(Refs.Read && Refs.Written);
  Refs.gatherLanes();
  Refs.Read->getDimensionIndex(1)->removeIV(1);
  const std::string Text = K.lower();
  ASSERT_NE(Text.find("@llvm.masked.gather.v4i64"), std::string::npos) << Text;
  for (auto [N, M] : std::vector<std::pair<int64_t, int64_t>>{{1, 0}, {7, 2}, {60, 16}}) {
    const std::vector<int64_t> Old = iota(512);
    std::vector<int64_t> Want = Old;
    for (int64_t I = 0; I < N; ++I)
      for (int64_t Lane = 0; Lane < 4; ++Lane)
        Want[256 + 4 * I + Lane] = Old[M + Lane] + Lane + 1;
    EXPECT_EQ(execute(Text, Old, N, M), Want) << "n = " << N << ", m = " << M << "\n" << Text;
  }
}

// Lanes a mask leaves off: a scatter does not write them (memory keeps its
// old values there), a gather does not read them (its temp keeps its old
// lanes); a mask of the wrong lane count, or a vector of pointers that
// does not match the value's lanes, refuses the region with the build
// error and keeps the old code.
TEST(LoopRewritesVectorForms, MaskedScattersWriteOnlyTheirLanesAndMismatchesAreRefused) {
  {
    Kernel Off(LanesKernel), On(LanesKernel);
    LaneRefs Refs(On);
    Refs.scatterLanes(true);
    Refs.mask(Refs.Store, {true, false, true, false});
    std::string Errors;
    const std::string OffText = Off.lower();
    const std::string OnText = lowerCollectingErrors(On, Errors);
    ASSERT_EQ(Errors, "");
    EXPECT_NE(OnText.find("<4 x i1> <i1 true, i1 false, i1 true, i1 false>)"), std::string::npos)
        << OnText;
    for (auto [N, M] : std::vector<std::pair<int64_t, int64_t>>{{1, 0}, {7, 2}, {60, 16}}) {
      std::vector<int64_t> Want = execute(OffText, iota(512), N, M);
      const std::vector<int64_t> Old = iota(512);
      for (int64_t I = 0; I < N; ++I)
        for (int64_t Lane : {1, 3})
          Want[256 + 4 * I + Lane] = Old[256 + 4 * I + Lane];
      EXPECT_EQ(execute(OnText, iota(512), N, M), Want) << "n = " << N << ", m = " << M;
    }
  }
  {
    // Masked-off lanes of a gather keep the temp's old lanes: the select
    // between the gathered and the reloaded value takes the mask.
    Kernel K(LanesKernel);
    LaneRefs Refs(K);
    Refs.gatherLanes();
    Refs.mask(Refs.Load, {false, true, true, false});
    std::string Errors;
    const std::string Text = lowerCollectingErrors(K, Errors);
    ASSERT_EQ(Errors, "");
    const std::string Mask = "<4 x i1> <i1 false, i1 true, i1 true, i1 false>";
    EXPECT_NE(Text.find("align 8 %"), std::string::npos);
    EXPECT_NE(Text.find(", " + Mask + ", <4 x i64> poison)"), std::string::npos) << Text;
    EXPECT_NE(Text.find("select " + Mask + ", <4 x i64> %"), std::string::npos) << Text;
  }
  struct Bad {
    const char *What;
    std::function<void(LaneRefs &)> Rewrite;
  };
  const Bad Rows[] = {
      {"two-lane mask on a gather",
       [](LaneRefs &R) {
         R.gatherLanes();
         R.mask(R.Load, {true, true});
       }},
      {"two-lane mask on a scatter",
       [](LaneRefs &R) {
         R.scatterLanes(true);
         R.mask(R.Store, {true, false});
       }},
      {"eight addresses for four lanes",
       [](LaneRefs &R) {
         CanonExpr *Index = R.Read->getDimensionIndex(1);
         Index->setSrcAndDestType(FixedVectorType::get(IntegerType::get(R.ctx(), 64), 8));
         Index->addBlob(R.constant({0, 1, 2, 3, 4, 5, 6, 7}), 1);
       }},
      {"eight addresses for four stored lanes",
       [](LaneRefs &R) {
         CanonExpr *Index = R.Written->getDimensionIndex(1);
         Index->setSrcAndDestType(FixedVectorType::get(IntegerType::get(R.ctx(), 64), 8));
         Index->addBlob(R.constant({0, 1, 2, 3, 4, 5, 6, 7}), 1);
       }},
      {"lanes computed into a scalar",
       [](LaneRefs &R) {
         CanonExpr *Index = R.Read->getDimensionIndex(1);
         Index->setSrcType(R.vec(64));
         Index->addBlob(R.constant({0, 1, 2, 3}), 1);
       }},
      {"index and lower bound of different lanes",
       [](LaneRefs &R) {
         R.gatherLanes();
         CanonExpr *Lower = R.Read->getDimensionLower(1);
         Lower->setSrcAndDestType(FixedVectorType::get(IntegerType::get(R.ctx(), 64), 2));
         Lower->addBlob(R.constant({0, 0}), 1);
       }},
      {"an if on a lane-wise compare",
       [](LaneRefs &R) {
         auto *Lanes = cast<FixedVectorType>(R.vec(64));
         Constant *C = ConstantVector::getSplat(Lanes->getElementCount(),
                                                ConstantInt::get(Lanes->getElementType(), 1));
         HLIf *If = R.K.hnu().createHLIf(HLPredicate(CmpInst::ICMP_EQ),
                                         R.K.ddru().createConstDDRef(C),
                                         R.K.ddru().createConstDDRef(C));
         R.K.hnu().insertBefore(R.Load, If);
       }},
  };
  for (const Bad &B : Rows) {
    SCOPED_TRACE(B.What);
    Kernel K(LanesKernel);
    LaneRefs Refs(K);
    B.Rewrite(Refs);
    std::string Errors;
    const std::string Text = lowerCollectingErrors(K, Errors);
    EXPECT_EQ(Errors, "Function \"k\": lowering HIR region 1 back to IR is not supported yet");
    EXPECT_EQ(Text.find("region.1:"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("@llvm.masked."), std::string::npos) << Text;
  }
}

} // namespace
