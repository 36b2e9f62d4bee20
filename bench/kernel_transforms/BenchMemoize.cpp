//===- BenchMemoize.cpp - Memoised against plain tree recursion -----------===//
//
// Goal:
//   BM_MemoizedFib30: fib(30) of the memoised function runs at least 100x
//     faster than the plain recursion ("vs_plain", the plain time over the
//     memoised one).
//
//===----------------------------------------------------------------------===//

#include "KernelPassHarness.h"
#include "RecursionIR.h"

#include "IPORegistry.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Module.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

using namespace llvm;

namespace {

using Fib = int32_t(int32_t);

// Function points into code that Jit owns, so a copy of the pointer must not outlive this struct.
// Test Function for failure, not Jit: Jit is already set when adding the module or the lookup
// fails.
struct CompiledFib {
  std::unique_ptr<harness::KernelJit> Jit;
  Fib *Function = nullptr;
};

CompiledFib compile(bool Memoize) {
  CompiledFib Out;
  auto Context = std::make_unique<LLVMContext>();
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M = parseAssemblyString(recursion_ir::Fib, Diagnostic, *Context);
  if (!M)
    return Out;
  harness::setHostTarget(*M);
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;
  registerIPOPasses(PB, nullptr);
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  // The memoisation first, as the O3 pipeline runs it before the inliner.
  ModulePassManager Memoization, Optimization;
  // The plain build runs just the verifier here, which leaves the IR alone, so the two builds
  // differ in this step and share the rest.
  if (Error E = PB.parsePassPipeline(Memoization,
                                     Memoize ? "recursive-function-memoize" : "verify")) {
    // An llvm::Error has to be consumed before it is destroyed; checked LLVM builds abort
    // otherwise.
    consumeError(std::move(E));
    return Out;
  }
  if (Error E = PB.parsePassPipeline(Optimization, "default<O2>")) {
    consumeError(std::move(E));
    return Out;
  }
  Memoization.run(*M, MAM);
  Optimization.run(*M, MAM);
  Out.Jit = std::make_unique<harness::KernelJit>();
  if (!Out.Jit->addModule(std::move(M), std::move(Context)).empty())
    return Out;
  Out.Function = Out.Jit->lookupFunction<Fib>("fib");
  return Out;
}

double secondsPerCall(Fib *F, int Calls) {
  const auto Start = std::chrono::steady_clock::now();
  int32_t Sink = 0;
  // The masked term is zero, so the argument is 30 on each call. Equal results cancel in pairs
  // under the xor: 1000 calls leave 0, which does no harm, as Sink just keeps the results in use.
  for (int I = 0; I < Calls; ++I)
    Sink ^= F(30 + (Sink & 0));
  benchmark::DoNotOptimize(Sink);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count() / Calls;
}

void BM_MemoizedFib30(benchmark::State &State) {
  // Static, so when the library calls this function again to settle the iteration count, nothing
  // is recompiled.
  static CompiledFib Plain = compile(/*Memoize=*/false);
  static CompiledFib Cached = compile(/*Memoize=*/true);
  if (!Plain.Function || !Cached.Function) {
    State.SkipWithError("the module does not build");
    return;
  }
  for (auto _ : State)
    benchmark::DoNotOptimize(Cached.Function(30));
  // Both times are per call, so the differing call counts do not skew the ratio: 6 ms over 3 calls
  // against 20 us over 1000 is 2 ms against 20 ns, or 100000.
  const double PlainTime = secondsPerCall(Plain.Function, 3);
  const double CachedTime = secondsPerCall(Cached.Function, 1000);
  State.counters["vs_plain"] = PlainTime / CachedTime;
}
BENCHMARK(BM_MemoizedFib30);

} // namespace
