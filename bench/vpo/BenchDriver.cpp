//===- BenchDriver.cpp - The vectoriser pass over many SIMD loops ---------===//
//
// One function with 1, 16 and 64 SIMD loops goes through "vplan-vec": every
// loop rejected by the structural checks (a switch in its body), or every
// loop taken through legality and planning. Goals: the driver's time at
// most linear in the loops (64 loops at most 80x one), and the heap in use
// after a run with 64 loops within 1 MiB of the heap after one loop: the
// per-loop state lives for one loop only. The heap figure is the allocator's
// bytes in use after the run minus before (mallinfo2).
//
//===----------------------------------------------------------------------===//

#include "Analysis/WRegionInfo.h"
#include "VPORegistry.h"
#include "Vectorizer/DriverLLVM.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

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
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @f(ptr %a, i64 %n) {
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

struct DriverSetup {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  PassBuilder PB;
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;

  DriverSetup(unsigned Loops, bool Rejected) {
    SMDiagnostic Err;
    M = parseAssemblyString(simdLoops(Loops, Rejected), Err, Ctx);
    if (!M)
      report_fatal_error("benchmark function does not parse");
    registerVPOPasses(PB, nullptr);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  }
};

void BM_VPlanDriver(benchmark::State &State) {
  const unsigned Loops = static_cast<unsigned>(State.range(0));
  const bool Rejected = State.range(1) != 0;
  DriverSetup S(Loops, Rejected);
  Function &F = *S.M->getFunction("f");
  unsigned Refusals = 0;
  vpo::VPlanDriverLLVMPass Pass(false, false,
                                [&Refusals](Function *, vpo::VecErrorKind) { ++Refusals; });
  // The function's analyses are made once; the timed runs change nothing.
  Pass.run(F, S.FAM);
  size_t Before = mallinfo2().uordblks;
  size_t After = Before;
  for (auto _ : State) {
    benchmark::DoNotOptimize(Pass.run(F, S.FAM));
    After = mallinfo2().uordblks;
  }
  State.counters["loops"] = Loops;
  State.counters["refusals_per_run"] =
      benchmark::Counter(Refusals, benchmark::Counter::kAvgIterations);
  State.counters["retained_heap_bytes"] = double(After) - double(Before);
  State.counters["time_per_loop"] = benchmark::Counter(
      Loops, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VPlanDriver)
    ->ArgsProduct({{1, 16, 64}, {1, 0}})
    ->ArgNames({"loops", "rejected"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
