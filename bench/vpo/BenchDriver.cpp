//===- BenchDriver.cpp - The vectoriser pass over many SIMD loops ---------===//
//
// One function with 1, 16 and 64 SIMD loops goes through "vplan-vec" for an
// x86-64-v3 target: every loop rejected by the structural checks (a switch
// in its body), or every loop vectorised ("vectorised_per_run" counts the
// vector loops). Each vectorising run gets a fresh copy of the function and
// fresh analysis managers (made outside the timing; the analyses the pass
// asks for are timed with it). Goals: the driver's time at most linear in
// the loops (64 loops at most 80x one), and the heap in use after a run
// with 64 loops within 1 MiB of the heap after one loop: the per-loop state
// lives for one loop only. The heap figure is the allocator's bytes in use
// after the run minus before (mallinfo2); for the vectorising runs it holds
// the vector code the run adds to the function.
//
//===----------------------------------------------------------------------===//

#include "Analysis/WRegionInfo.h"
#include "VPORegistry.h"
#include "Vectorizer/DriverLLVM.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"
#include "llvm/TargetParser/Triple.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

using namespace llvm;

namespace {

/// `Loops` SIMD loops one after the other; with `Rejected` each body holds
/// a switch.
std::string simdLoops(unsigned Loops, bool Rejected) {
  std::string IR;
  raw_string_ostream OS(IR);
  OS << R"(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @f(ptr %a, i64 %n) "target-cpu"="x86-64-v3" {
entry:
  br label %r0
)";
  for (unsigned N = 0; N < Loops; ++N) {
    OS << "r" << N << ":\n  %t" << N
       << " = call token @llvm.directive.region.entry() [ \"DIR.OMP.SIMD\"() ]\n"
       << "  br label %loop" << N << "\nloop" << N << ":\n  %i" << N << " = phi i64 [ 0, %r" << N
       << " ], [ %i" << N << ".next, %latch" << N << " ]\n  %p" << N
       << " = getelementptr i32, ptr %a, i64 %i" << N << "\n";
    if (Rejected)
      OS << "  %v" << N << " = load i32, ptr %p" << N << "\n  switch i32 %v" << N
         << ", label %latch" << N << " [ i32 1, label %one" << N << " ]\none" << N
         << ":\n  store i32 0, ptr %p" << N << "\n  br label %latch" << N << "\n";
    else
      OS << "  store i32 0, ptr %p" << N << "\n  br label %latch" << N << "\n";
    OS << "latch" << N << ":\n  %i" << N << ".next = add nuw nsw i64 %i" << N << ", 1\n  %c" << N
       << " = icmp ult i64 %i" << N << ".next, %n\n  br i1 %c" << N << ", label %loop" << N
       << ", label %exit" << N << "\nexit" << N
       << ":\n  call void @llvm.directive.region.exit(token %t" << N
       << ") [ \"DIR.OMP.END.SIMD\"() ]\n  br label %r" << N + 1 << "\n";
  }
  OS << "r" << Loops << ":\n  ret void\n}\n";
  return IR;
}

/// The x86-64-v3 target the loops are vectorised for.
TargetMachine &x86Machine() {
  static std::unique_ptr<TargetMachine> TM = [] {
    InitializeAllTargets();
    InitializeAllTargetMCs();
    Triple T("x86_64-unknown-linux-gnu");
    std::string Error;
    const Target *X86 = TargetRegistry::lookupTarget(T, Error);
    if (!X86)
      report_fatal_error("no x86 target");
    return std::unique_ptr<TargetMachine>(
        X86->createTargetMachine(T, "x86-64-v3", "", TargetOptions(), std::nullopt));
  }();
  return *TM;
}

struct DriverSetup {
  std::unique_ptr<Module> M;
  PassBuilder PB;
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;

  explicit DriverSetup(std::unique_ptr<Module> Source)
      : M(std::move(Source)), PB(&x86Machine()) {
    registerVPOPasses(PB, &x86Machine());
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  }
};

std::unique_ptr<Module> parseLoops(LLVMContext &Ctx, unsigned Loops, bool Rejected) {
  SMDiagnostic Err;
  std::unique_ptr<Module> M = parseAssemblyString(simdLoops(Loops, Rejected), Err, Ctx);
  if (!M)
    report_fatal_error("benchmark function does not parse");
  return M;
}

unsigned vectorLoops(const Function &F) {
  unsigned N = 0;
  for (const Instruction &I : instructions(F))
    if (const auto *S = dyn_cast<StoreInst>(&I); S && S->getValueOperand()->getType()->isVectorTy())
      ++N;
  return N;
}

void BM_VPlanDriver(benchmark::State &State) {
  const unsigned Loops = static_cast<unsigned>(State.range(0));
  const bool Rejected = State.range(1) != 0;
  LLVMContext Ctx;
  std::unique_ptr<Module> Source = parseLoops(Ctx, Loops, Rejected);
  unsigned Refusals = 0, Vectorised = 0;
  vpo::VPlanDriverLLVMPass Pass(false, false,
                                [&Refusals](Function *, vpo::VecErrorKind) { ++Refusals; });
  double Retained = 0;
  if (Rejected) {
    // The function's analyses are made once; the timed runs change nothing.
    DriverSetup S(CloneModule(*Source));
    Function &F = *S.M->getFunction("f");
    Pass.run(F, S.FAM);
    Refusals = 0;
    const size_t Before = mallinfo2().uordblks;
    size_t After = Before;
    for (auto _ : State) {
      benchmark::DoNotOptimize(Pass.run(F, S.FAM));
      After = mallinfo2().uordblks;
    }
    Retained = double(After) - double(Before);
  } else {
    for (auto _ : State) {
      State.PauseTiming();
      auto S = std::make_unique<DriverSetup>(CloneModule(*Source));
      Function &F = *S->M->getFunction("f");
      const size_t Before = mallinfo2().uordblks;
      State.ResumeTiming();
      benchmark::DoNotOptimize(Pass.run(F, S->FAM));
      State.PauseTiming();
      Retained = double(mallinfo2().uordblks) - double(Before);
      Vectorised += vectorLoops(F);
      S.reset();
      State.ResumeTiming();
    }
  }
  State.counters["loops"] = Loops;
  State.counters["refusals_per_run"] =
      benchmark::Counter(Refusals, benchmark::Counter::kAvgIterations);
  State.counters["vectorised_per_run"] =
      benchmark::Counter(Vectorised, benchmark::Counter::kAvgIterations);
  State.counters["retained_heap_bytes"] = Retained;
  State.counters["time_per_loop"] = benchmark::Counter(
      Loops, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VPlanDriver)
    ->ArgsProduct({{1, 16, 64}, {1, 0}})
    ->ArgNames({"loops", "rejected"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
