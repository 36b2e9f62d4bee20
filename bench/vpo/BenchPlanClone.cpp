//===- BenchPlanClone.cpp - Copies of whole plans -------------------------===//
//
// clone() of plans of about 10 000 and 100 000 instructions, copying the
// divergence data (UpdateDA 1) or recomputing it (UpdateDA 0). Goals: time
// per instruction at 100 000 at most 1.3x that at 10 000; copying shapes
// faster than recomputing them; heap bytes a copy keeps per instruction
// ("B/inst", malloc's in-use bytes, which operator new feeds) at most 2x
// those of the plan built fresh by the import ("fresh B/inst").
//
//===----------------------------------------------------------------------===//

#include "Vectorizer/Analysis/VPlanAnalysesFactory.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/Twine.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

std::string name(const char *Prefix, unsigned N) { return (Twine(Prefix) + Twine(N)).str(); }

/// A loop of about `Size` instructions: lane arithmetic, addresses, loads
/// and stores.
std::string simdLoop(unsigned Size) {
  std::string IR = R"(
declare i16 @llvm.vplan.laneid()
define void @f(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %x0 = sext i16 %lane to i64
)";
  for (unsigned G = 0; G < Size / 5; ++G) {
    std::string X = name("%x", G);
    IR += "  " + name("%m", G) + " = mul i64 " + X + ", 3\n";
    IR += "  " + name("%p", G) + " = getelementptr i32, ptr %a, i64 " + name("%m", G) + "\n";
    IR += "  " + name("%v", G) + " = load i32, ptr " + name("%p", G) + "\n";
    IR += "  store i32 " + name("%v", G) + ", ptr %a\n";
    IR += "  " + name("%x", G + 1) + " = add i64 " + X + ", 1\n";
  }
  IR += R"(  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";
  return IR;
}

size_t heapInUse() { return mallinfo2().uordblks; }

struct Fixture {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<TargetLibraryInfoImpl> TLII;
  std::unique_ptr<TargetLibraryInfo> TLI;
  std::unique_ptr<AssumptionCache> AC;
  std::unique_ptr<ScalarEvolution> SE;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  std::unique_ptr<VPlanLoopCFGBuilder> Builder;
  std::unique_ptr<VPAnalysesFactory> Factory;
  size_t Instructions = 0;
  size_t FreshBytes = 0;

  explicit Fixture(unsigned Size) {
    SMDiagnostic Err;
    M = parseAssemblyString(simdLoop(Size), Err, Ctx);
    if (!M)
      return;
    Function &F = *M->getFunction("f");
    DT = std::make_unique<DominatorTree>(F);
    LI = std::make_unique<LoopInfo>(*DT);
    TLII = std::make_unique<TargetLibraryInfoImpl>(M->getTargetTriple());
    TLI = std::make_unique<TargetLibraryInfo>(*TLII);
    AC = std::make_unique<AssumptionCache>(F);
    SE = std::make_unique<ScalarEvolution>(F, *TLI, *AC, *DT, *LI);
    Externals = std::make_unique<VPExternalValues>(M.get());
    size_t Before = heapInUse();
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    Builder = std::make_unique<VPlanLoopCFGBuilder>(Plan.get(), *LI->begin(), LI.get(), nullptr);
    Builder->buildCFG();
    Factory = std::make_unique<VPAnalysesFactory>(*SE, *LI->begin(), DT.get(),
                                                  M->getDataLayout());
    Factory->populateVPlanAnalyses(*Plan);
    Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(16));
    Plan->computeDA();
    FreshBytes = heapInUse() - Before;
    for (VPBasicBlock &BB : *Plan)
      Instructions += BB.size();
  }
  ~Fixture() {
    Builder.reset();
    Plan.reset();
  }
};

void BM_ClonePlan(benchmark::State &State) {
  auto UpdateDA = static_cast<VPlanVector::UpdateDAKind>(State.range(0));
  Fixture Fx(static_cast<unsigned>(State.range(1)));
  if (!Fx.M) {
    State.SkipWithError("fixture does not parse");
    return;
  }
  size_t Bytes = 0;
  for (auto _ : State) {
    // mallinfo2() walks malloc's free lists, which grow with the plans
    // freed before: it stays out of the timed copy.
    State.PauseTiming();
    size_t Before = heapInUse();
    State.ResumeTiming();
    std::unique_ptr<VPlanVector> Copy = Fx.Plan->clone(*Fx.Factory, UpdateDA);
    State.PauseTiming();
    Bytes = heapInUse() - Before;
    Copy.reset();
    State.ResumeTiming();
  }
  auto Insts = static_cast<double>(Fx.Instructions);
  State.counters["insts"] = Insts;
  State.counters["B/inst"] = static_cast<double>(Bytes) / Insts;
  State.counters["fresh B/inst"] = static_cast<double>(Fx.FreshBytes) / Insts;
  State.counters["s/inst"] = benchmark::Counter(
      Insts, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ClonePlan)
    ->ArgNames({"update-da", "size"})
    ->ArgsProduct({{VPlanVector::RecomputeDA, VPlanVector::CloneDA}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond);
