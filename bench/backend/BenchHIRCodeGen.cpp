// The loop optimiser's round trip IR -> HIR -> IR at O3. BM_LoopOptRoundTrip
// optimises the twenty pipeline-corpus kernels (first Arg 0) or the
// loop-nest kernels (bench/support/loopnests/loopnests.cl, first Arg 1) with
// the loop optimiser off (second Arg 0), with "loopopt-framework-only"
// (second Arg 1) and with it and "force-hir-cg", every region lowered back to
// IR (second Arg 2). Goals against off: at most 10% over it on the corpus,
// which forms no region, and at most 30% on the loop-nest kernels.
// BM_LoopOptCleanupShare runs the same roads (first Arg as above, second
// Arg 1 or 2) and times, per function, the scalar clean-up that follows
// "hir-cg" (from the first pass after it through "addsub-reassoc"): its
// counters give the clean-up's time per iteration ("cleanup_ms") and its
// share of the timed run ("cleanup_share"), which is the part of the
// road's overhead over off that the clean-up alone accounts for.
// BM_LoopOptPassShare runs the loop-nest kernels on the same two roads and
// times the loop optimiser's own passes instead: SSA deconstruction with
// the region identification and SCC formation it asks for ("ssa_ms"),
// "hir-temp-cleanup" with the HIR build ("build_ms"), the report emitter
// and "hir-cg" with the tear-down of the analyses it invalidates
// ("cg_ms"), their sum per iteration ("hir_ms") and its share of the
// timed run ("hir_share"). What the road costs beyond these and the
// clean-up is the later passes' work on the code the round trip leaves.
// The largest part of that is the loop unroller's, timed the same way
// ("unroll_ms", every "loop-unroll" run): the IV simplification after
// unrolling tries to prove no-wrap flags for each flagless add, subtract
// and multiply of the unrolled copies, which the lowered code has more of.

#include "PipelineCorpusModules.h"

#include "compiler/PipelinePassRegistry.h"

#include <benchmark/benchmark.h>
#include <llvm/IR/PassInstrumentation.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

/// Sets "force-hir-cg" for the life of the object.
class ForcedCodeGen {
public:
  explicit ForcedCodeGen(bool value) {
    auto it = llvm::cl::getRegisteredOptions().find("force-hir-cg");
    if (it == llvm::cl::getRegisteredOptions().end())
      return;
    option = static_cast<llvm::cl::opt<bool>*>(it->second);
    saved = option->getValue();
    option->setValue(value);
  }
  ~ForcedCodeGen() {
    if (option)
      option->setValue(saved);
  }
  ForcedCodeGen(const ForcedCodeGen&) = delete;
  ForcedCodeGen& operator=(const ForcedCodeGen&) = delete;

private:
  llvm::cl::opt<bool>* option = nullptr;
  bool saved = false;
};

/// Fresh copies of the loop-nest module, or of the corpus's modules.
std::vector<std::unique_ptr<llvm::Module>> copyModules(const BenchSupport::LoopNestModules& set,
                                                       bool loopNests) {
  std::vector<std::unique_ptr<llvm::Module>> copies;
  if (loopNests)
    copies.push_back(llvm::CloneModule(*set.loopNests));
  else
    for (const auto& module : set.corpus.modules)
      copies.push_back(llvm::CloneModule(*module));
  return copies;
}

void BM_LoopOptRoundTrip(benchmark::State& state) {
  BenchSupport::LoopNestModules& set = BenchSupport::LoopNestModules::get();
  if (!set.error.empty()) {
    state.SkipWithError(set.error.c_str());
    return;
  }
  const bool loopNests = state.range(0) != 0;
  const int64_t mode = state.range(1);
  llvm::PipelineOptions options;
  options.EnableVecClone = false;
  options.LoopOptFrameworkOnly = mode != 0;
  ForcedCodeGen force(mode == 2);
  const llvm::PipelinePassRegistry& registry = llvm::PipelinePassRegistry::getDefault();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<llvm::Module>> copies = copyModules(set, loopNests);
    state.ResumeTiming();
    for (auto& copy : copies)
      BenchSupport::OptimiseO3(*copy, set.corpus.machine.get(), options, registry);
    state.PauseTiming();
    copies.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoopOptRoundTrip)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

/// Times the passes that run on a function between "hir-cg" and the end of
/// the clean-up after it. The vectoriser road's restructuring and renaming
/// passes, when present, are not part of the clean-up.
class CleanupTimer {
public:
  explicit CleanupTimer(llvm::PassInstrumentationCallbacks& callbacks) {
    callbacks.registerBeforeNonSkippedPassCallback([this](llvm::StringRef name, llvm::Any ir) {
      if (!inCleanup(ir) || name.contains("VPOCFGRestructuring") ||
          name.contains("VPORenameOperands"))
        return;
      ++depth;
      if (depth == 1)
        start = std::chrono::steady_clock::now();
    });
    auto after = [this](llvm::StringRef name, llvm::Any ir) {
      // Pass names carry their namespace below llvm (loopopt::, vpo::).
      if (name.ends_with("HIRCodeGenPass")) {
        if (const auto* function = llvm::any_cast<const llvm::Function*>(&ir))
          current = *function;
        return;
      }
      if (!inCleanup(ir) || depth == 0)
        return;
      if (--depth == 0)
        total += std::chrono::steady_clock::now() - start;
      if (name.ends_with("AddSubReassociatePass"))
        current = nullptr;
    };
    callbacks.registerAfterPassCallback(
        [after](llvm::StringRef name, llvm::Any ir, const llvm::PreservedAnalyses&) {
          after(name, ir);
        });
    callbacks.registerAfterPassInvalidatedCallback(
        [after](llvm::StringRef name, const llvm::PreservedAnalyses&) {
          after(name, llvm::Any());
        });
  }
  double milliseconds() const {
    return std::chrono::duration<double, std::milli>(total).count();
  }

private:
  bool inCleanup(const llvm::Any& ir) const {
    if (!current)
      return false;
    const auto* function = llvm::any_cast<const llvm::Function*>(&ir);
    return function && *function == current;
  }

  const llvm::Function* current = nullptr;
  unsigned depth = 0;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::duration total{};
};

/// Optimises fresh copies of the modules once per iteration with the
/// callbacks' timers attached; returns the wall time of the optimisation
/// alone, in milliseconds, over all iterations.
double timeRoad(benchmark::State& state, const BenchSupport::LoopNestModules& set, bool loopNests,
                const llvm::PipelineOptions& options, const llvm::PipelinePassRegistry& registry,
                llvm::PassInstrumentationCallbacks& callbacks) {
  double whole = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<llvm::Module>> copies = copyModules(set, loopNests);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (auto& copy : copies)
      BenchSupport::OptimiseO3(*copy, set.corpus.machine.get(), options, registry, &callbacks);
    whole += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
    state.PauseTiming();
    copies.clear();
    state.ResumeTiming();
  }
  return whole;
}

void BM_LoopOptCleanupShare(benchmark::State& state) {
  BenchSupport::LoopNestModules& set = BenchSupport::LoopNestModules::get();
  if (!set.error.empty()) {
    state.SkipWithError(set.error.c_str());
    return;
  }
  const bool loopNests = state.range(0) != 0;
  llvm::PipelineOptions options;
  options.EnableVecClone = false;
  options.LoopOptFrameworkOnly = true;
  ForcedCodeGen force(state.range(1) == 2);
  const llvm::PipelinePassRegistry& registry = llvm::PipelinePassRegistry::getDefault();
  llvm::PassInstrumentationCallbacks callbacks;
  CleanupTimer timer(callbacks);
  const double whole = timeRoad(state, set, loopNests, options, registry, callbacks);
  const double iterations = static_cast<double>(state.iterations());
  state.counters["cleanup_ms"] = timer.milliseconds() / iterations;
  state.counters["cleanup_share"] = whole > 0 ? timer.milliseconds() / whole : 0;
}
BENCHMARK(BM_LoopOptCleanupShare)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

/// Times the loop optimiser's own function passes and the loop unroller,
/// each from its start until the analyses it invalidated are gone (the
/// after-pass callbacks run once the analysis manager has dropped them), so
/// that a pass is charged with the analyses it computes and with the
/// tear-down it causes.
class LoopOptPassTimer {
public:
  enum Group { SSADeconstruction, Build, CodeGen, Unroll, NumGroups };

  explicit LoopOptPassTimer(llvm::PassInstrumentationCallbacks& callbacks) {
    callbacks.registerBeforeNonSkippedPassCallback([this](llvm::StringRef name, llvm::Any) {
      if (const int group = groupOf(name); group != NumGroups) {
        current = group;
        start = std::chrono::steady_clock::now();
      }
    });
    auto after = [this](llvm::StringRef name) {
      if (current == NumGroups || groupOf(name) != current)
        return;
      totals[current] += std::chrono::steady_clock::now() - start;
      current = NumGroups;
    };
    callbacks.registerAfterPassCallback(
        [after](llvm::StringRef name, llvm::Any, const llvm::PreservedAnalyses&) { after(name); });
    callbacks.registerAfterPassInvalidatedCallback(
        [after](llvm::StringRef name, const llvm::PreservedAnalyses&) { after(name); });
  }
  double milliseconds(Group group) const {
    return std::chrono::duration<double, std::milli>(totals[group]).count();
  }

private:
  // Pass names carry their namespace below llvm (loopopt::).
  static int groupOf(llvm::StringRef name) {
    if (name.ends_with("HIRSSADeconstructionPass"))
      return SSADeconstruction;
    if (name.ends_with("HIRTempCleanupPass"))
      return Build;
    if (name.ends_with("HIROptReportEmitterPass") || name.ends_with("HIRCodeGenPass"))
      return CodeGen;
    if (name == "LoopUnrollPass")
      return Unroll;
    return NumGroups;
  }

  int current = NumGroups;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::duration totals[NumGroups]{};
};

void BM_LoopOptPassShare(benchmark::State& state) {
  BenchSupport::LoopNestModules& set = BenchSupport::LoopNestModules::get();
  if (!set.error.empty()) {
    state.SkipWithError(set.error.c_str());
    return;
  }
  llvm::PipelineOptions options;
  options.EnableVecClone = false;
  options.LoopOptFrameworkOnly = true;
  ForcedCodeGen force(state.range(0) == 2);
  const llvm::PipelinePassRegistry& registry = llvm::PipelinePassRegistry::getDefault();
  llvm::PassInstrumentationCallbacks callbacks;
  LoopOptPassTimer timer(callbacks);
  const double whole = timeRoad(state, set, true, options, registry, callbacks);
  const double iterations = static_cast<double>(state.iterations());
  const double ssa = timer.milliseconds(LoopOptPassTimer::SSADeconstruction);
  const double build = timer.milliseconds(LoopOptPassTimer::Build);
  const double cg = timer.milliseconds(LoopOptPassTimer::CodeGen);
  state.counters["ssa_ms"] = ssa / iterations;
  state.counters["build_ms"] = build / iterations;
  state.counters["cg_ms"] = cg / iterations;
  state.counters["hir_ms"] = (ssa + build + cg) / iterations;
  state.counters["hir_share"] = whole > 0 ? (ssa + build + cg) / whole : 0;
  state.counters["unroll_ms"] = timer.milliseconds(LoopOptPassTimer::Unroll) / iterations;
}
BENCHMARK(BM_LoopOptPassShare)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
