// The points-to analysis on generated modules of about 100,000 and 200,000
// constraints: groups of internal functions that keep pointers in private
// slots and the group's globals, select between them, and call each other
// directly and through a table. Goals: doubling the constraints costs at most 2.5x
// the time; at 300,000 constraints the offline optimisation leaves fewer than
// 140,000 for the solver and the solve is at least 2x faster than with
// duplicate removal only. Counters: the constraints collected and solved,
// the milliseconds of the offline phase and of the solve (medians over the
// iterations), and the heap in use at the peak of a run and after it (the
// constraint list is freed after solving; the result keeps the nodes and
// maps for the queries). The row with the phase on also prints the solve's
// and the whole run's speed-up over the row with it off, which runs first. The limits are
// lifted so that the larger module is solved, not given up. A second
// benchmark times the function mod/ref sets on generated call graphs.

#include "GeneratedPointerModule.h"
#include "andersen/AndersensAA.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/CommandLine.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<size_t> HeapInUse{0};
std::atomic<size_t> HeapPeak{0};

void *counted(void *P) {
  if (!P)
    throw std::bad_alloc();
  const size_t Now = HeapInUse.fetch_add(malloc_usable_size(P)) + malloc_usable_size(P);
  size_t Peak = HeapPeak.load();
  while (Now > Peak && !HeapPeak.compare_exchange_weak(Peak, Now)) {
  }
  return P;
}

void uncounted(void *P) {
  if (!P)
    return;
  HeapInUse.fetch_sub(malloc_usable_size(P));
  std::free(P);
}

} // namespace

// Every form the program uses goes through the counters.
void *operator new(size_t Size) { return counted(std::malloc(Size ? Size : 1)); }
void *operator new[](size_t Size) { return counted(std::malloc(Size ? Size : 1)); }
void *operator new(size_t Size, std::align_val_t Align) {
  return counted(std::aligned_alloc(static_cast<size_t>(Align),
                                    (Size + static_cast<size_t>(Align) - 1) &
                                        ~(static_cast<size_t>(Align) - 1)));
}
void *operator new[](size_t Size, std::align_val_t Align) { return operator new(Size, Align); }
void operator delete(void *P) noexcept { uncounted(P); }
void operator delete[](void *P) noexcept { uncounted(P); }
void operator delete(void *P, size_t) noexcept { uncounted(P); }
void operator delete[](void *P, size_t) noexcept { uncounted(P); }
void operator delete(void *P, std::align_val_t) noexcept { uncounted(P); }
void operator delete[](void *P, std::align_val_t) noexcept { uncounted(P); }
void operator delete(void *P, size_t, std::align_val_t) noexcept { uncounted(P); }
void operator delete[](void *P, size_t, std::align_val_t) noexcept { uncounted(P); }

namespace {

using namespace llvm;

void liftLimits() {
  auto &Options = cl::getRegisteredOptions();
  for (const char *Name : {"anders-num-constraints-before-opt-limit",
                           "anders-num-constraints-after-opt-limit",
                           "anders-indirect-calls-limit"})
    static_cast<cl::opt<int> *>(Options[Name])->setValue(-1);
}

double median(std::vector<double> Values) {
  if (Values.empty())
    return 0;
  std::sort(Values.begin(), Values.end());
  return Values[Values.size() / 2];
}

void BM_SolveGenerated(benchmark::State &State) {
  liftLimits();
  static_cast<cl::opt<bool> *>(cl::getRegisteredOptions()["anders-offline-opt"])
      ->setValue(State.range(1) != 0);
  LLVMContext Context;
  std::unique_ptr<Module> M = generatePointerModule(Context, static_cast<unsigned>(State.range(0)));
  TargetLibraryInfoImpl TLII(M->getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  const auto GetTLI = [&](Function &) -> const TargetLibraryInfo & { return TLI; };
  size_t Constraints = 0;
  size_t Solved = 0;
  size_t Peak = 0;
  size_t Kept = 0;
  std::vector<double> Offline, Solve, Whole;
  for (auto _ : State) {
    const size_t Before = HeapInUse.load();
    HeapPeak.store(Before);
    const auto Start = std::chrono::steady_clock::now();
    auto Result = std::make_unique<AndersensAAResult>(M->getDataLayout(), GetTLI, false);
    Result->RunAndersensAnalysis(*M, true);
    Whole.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
            .count());
    Peak = HeapPeak.load() - Before;
    Kept = HeapInUse.load() - Before;
    Constraints = Result->collectedConstraints();
    Solved = Result->solvedConstraints();
    Offline.push_back(Result->offlineSeconds() * 1000);
    Solve.push_back(Result->solveSeconds() * 1000);
    if (!Result->hasValueNodes())
      State.SkipWithError("the analysis gave up");
    State.PauseTiming();
    Result.reset();
    State.ResumeTiming();
  }
  State.counters["constraints"] = static_cast<double>(Constraints);
  State.counters["solved"] = static_cast<double>(Solved);
  const double OfflineMs = median(Offline), SolveMs = median(Solve), WholeMs = median(Whole);
  State.counters["offline_ms"] = OfflineMs;
  State.counters["solve_ms"] = SolveMs;
  // The ratios against the run without the phase on the same module.
  static std::map<int64_t, std::pair<double, double>> WithoutPhase;
  if (State.range(1) == 0) {
    WithoutPhase[State.range(0)] = {SolveMs, WholeMs};
  } else if (auto It = WithoutPhase.find(State.range(0)); It != WithoutPhase.end()) {
    State.counters["solve_speedup"] = It->second.first / SolveMs;
    State.counters["run_speedup"] = It->second.second / WholeMs;
  }
  State.counters["peak_MB"] = static_cast<double>(Peak) / (1 << 20);
  State.counters["kept_MB"] = static_cast<double>(Kept) / (1 << 20);
}

// About 100,000, 200,000 and 300,000 constraints, with the offline
// optimisation (second argument 1) and with duplicate removal only.
BENCHMARK(BM_SolveGenerated)
    ->Args({44, 1})
    ->Args({88, 1})
    ->Args({132, 0})
    ->Args({132, 1})
    ->Unit(benchmark::kMillisecond);

/// `Count` internal functions in cycles of 50: each writes a global of its
/// own and calls the next of its cycle; an external function calls the
/// first of every cycle. Every set of a cycle ends with the cycle's 50
/// globals, the caller's with all of them.
std::unique_ptr<Module> generateCallGraph(LLVMContext &Context, unsigned Count) {
  constexpr unsigned Cycle = 50;
  auto M = std::make_unique<Module>("callgraph", Context);
  M->setDataLayout("e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128");
  M->setTargetTriple(Triple("x86_64-unknown-linux-gnu"));
  Type *I32 = Type::getInt32Ty(Context);
  FunctionType *FT = FunctionType::get(Type::getVoidTy(Context), {I32}, false);
  std::vector<Function *> Fs;
  for (unsigned F = 0; F < Count; ++F)
    Fs.push_back(Function::Create(FT, GlobalValue::InternalLinkage, Twine("f") + Twine(F), *M));
  for (unsigned F = 0; F < Count; ++F) {
    auto *Global = new GlobalVariable(*M, I32, false, GlobalValue::InternalLinkage,
                                      ConstantInt::get(I32, 0), Twine("g") + Twine(F));
    Function *Fn = Fs[F];
    IRBuilder<> B(BasicBlock::Create(Context, "entry", Fn));
    B.CreateStore(Fn->getArg(0), Global);
    const unsigned First = F - F % Cycle;
    B.CreateCall(Fs[First + (F + 1 - First) % Cycle], {Fn->getArg(0)});
    B.CreateRetVoid();
  }
  Function *Top = Function::Create(FT, GlobalValue::ExternalLinkage, "top", *M);
  IRBuilder<> B(BasicBlock::Create(Context, "entry", Top));
  for (unsigned F = 0; F < Count; F += Cycle)
    B.CreateCall(Fs[F], {Top->getArg(0)});
  B.CreateRetVoid();
  return M;
}

/// The whole analysis with the function mod/ref sets (second argument 1)
/// and without them: the difference is the sets' cost. Goal: doubling the
/// functions costs the sets at most 2.5x the time.
void BM_ModRefCallGraph(benchmark::State &State) {
  LLVMContext Context;
  std::unique_ptr<Module> M = generateCallGraph(Context, static_cast<unsigned>(State.range(0)));
  TargetLibraryInfoImpl TLII(M->getTargetTriple());
  TargetLibraryInfo TLI(TLII);
  const auto GetTLI = [&](Function &) -> const TargetLibraryInfo & { return TLI; };
  const bool WithSets = State.range(1) != 0;
  for (auto _ : State) {
    auto Result = std::make_unique<AndersensAAResult>(M->getDataLayout(), GetTLI, false);
    Result->RunAndersensAnalysis(*M, !WithSets);
    if (WithSets && !Result->getModRef())
      State.SkipWithError("no mod/ref sets were built");
    State.PauseTiming();
    Result.reset();
    State.ResumeTiming();
  }
}

BENCHMARK(BM_ModRefCallGraph)
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Args({4000, 0})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
