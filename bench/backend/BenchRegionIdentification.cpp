// Region identification of the loop optimiser. BM_LoopOptO3 optimises the
// loop-nest kernels (bench/support/loopnests/loopnests.cl) and the twenty
// pipeline-corpus kernels at O3 with -loopopt, once with SSA deconstruction
// and the region identification it starts with (Arg 1) and once with
// nothing in its place (Arg 0); goal: the difference at most 3% of the
// optimiser's time. BM_SiblingLoops identifies the regions of a function of
// 1,000 sibling loops plus a nine-deep nest (Arg 1) and of one twice that
// size (Arg 2: 2,000 loops and two nests), the function's LLVM analyses made outside the timing; goal:
// the doubled function at most 2.2x the time.

#include "PipelineCorpusModules.h"

#include "IPORegistry.h"
#include "LoopOptRegistry.h"
#include "compiler/ExtendedPassBuilder.h"
#include "compiler/Optimizer.h"
#include "compiler/PipelinePassRegistry.h"
#include "framework/HIRRegionIdentification.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/AssumptionCache.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/PostDominators.h>
#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Dominators.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void BM_LoopOptO3(benchmark::State& state) {
  llvm::PipelineOptions options;
  options.EnableVecClone = false;
  options.LoopOpt = llvm::LoopOptMode::Full;
  // SSA deconstruction is built: without it, nothing takes its place.
  BenchSupport::OptimiseLoopNestsAndCorpusO3(
      state, options,
      state.range(0) != 0 ? llvm::PipelinePassRegistry::getDefault()
                          : BenchSupport::WithoutSSADeconstruction());
}

/// `nests` nine-deep nests of n iterations a level, then `siblings` sibling
/// loops of 100 iterations. The stock analysis gathers the exits of every
/// loop before a loop as guards of its count; constant counts, and nests
/// ahead of the siblings, keep that out of the figures.
std::string SiblingLoops(unsigned siblings, unsigned nests) {
  std::string ir;
  llvm::raw_string_ostream os(ir);
  os << "define void @f(ptr %a, i64 %n) {\nentry:\n  br label %n0.pre\n";
  for (unsigned nest = 0; nest != nests; ++nest) {
    os << "n" << nest << ".pre:\n  br label %n" << nest << ".h0\n";
    for (unsigned d = 0; d != 9; ++d) {
      os << "n" << nest << ".h" << d << ":\n  %n" << nest << ".i" << d << " = phi i64 [ 0, %n"
         << nest;
      if (d == 0)
        os << ".pre";
      else
        os << ".h" << d - 1;
      os << " ], [ %n" << nest << ".i" << d << ".n, %n" << nest << ".l" << d << " ]\n";
      if (d + 1 == 9)
        os << "  store i32 2, ptr %a\n  br label %n" << nest << ".l8\n";
      else
        os << "  br label %n" << nest << ".h" << d + 1 << "\n";
    }
    for (unsigned d = 9; d-- > 0;) {
      os << "n" << nest << ".l" << d << ":\n  %n" << nest << ".i" << d << ".n = add nuw nsw i64 %n"
         << nest << ".i" << d << ", 1\n  %n" << nest << ".c" << d << " = icmp ult i64 %n" << nest
         << ".i" << d << ".n, %n\n  br i1 %n" << nest << ".c" << d << ", label %n" << nest << ".h"
         << d << ", label %";
      if (d > 0)
        os << "n" << nest << ".l" << d - 1 << "\n";
      else if (nest + 1 == nests)
        os << "p0\n";
      else
        os << "n" << nest + 1 << ".pre\n";
    }
  }
  for (unsigned k = 0; k != siblings; ++k) {
    os << "p" << k << ":\n  br label %s" << k << "\ns" << k << ":\n  %i" << k
       << " = phi i64 [ 0, %p" << k << " ], [ %i" << k << ".n, %s" << k << " ]\n  %q" << k
       << " = getelementptr inbounds i32, ptr %a, i64 %i" << k << "\n  store i32 1, ptr %q" << k
       << "\n  %i" << k << ".n = add nuw nsw i64 %i" << k << ", 1\n  %c" << k
       << " = icmp ne i64 %i" << k << ".n, 100\n  br i1 %c" << k << ", label %s" << k
       << ", label %";
    if (k + 1 == siblings)
      os << "exit\n";
    else
      os << "p" << k + 1 << "\n";
  }
  os << "exit:\n  ret void\n}\n";
  return os.str();
}

void BM_SiblingLoops(benchmark::State& state) {
  const unsigned scale = static_cast<unsigned>(state.range(0));
  llvm::LLVMContext context;
  llvm::SMDiagnostic diagnostic;
  std::unique_ptr<llvm::Module> module =
      llvm::parseAssemblyString(SiblingLoops(1000 * scale, scale), diagnostic, context);
  if (!module) {
    state.SkipWithError(diagnostic.getMessage().str().c_str());
    return;
  }
  llvm::Function& f = *module->getFunction("f");
  llvm::TargetLibraryInfoImpl tlii(module->getTargetTriple());
  llvm::TargetLibraryInfo tli(tlii);
  size_t regions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto dt = std::make_unique<llvm::DominatorTree>(f);
    auto pdt = std::make_unique<llvm::PostDominatorTree>(f);
    auto li = std::make_unique<llvm::LoopInfo>(*dt);
    auto ac = std::make_unique<llvm::AssumptionCache>(f);
    auto se = std::make_unique<llvm::ScalarEvolution>(f, tli, *ac, *dt, *li);
    state.ResumeTiming();
    {
      llvm::loopopt::HIRRegionIdentification identification(f, *li, *dt, *pdt, *ac, *se, tli, 3);
      regions = identification.getNumRegions();
      benchmark::DoNotOptimize(regions);
      state.PauseTiming();
    }
    se.reset();
    state.ResumeTiming();
  }
  state.counters["regions"] = static_cast<double>(regions);
}

} // namespace

BENCHMARK(BM_LoopOptO3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(5.0);
BENCHMARK(BM_SiblingLoops)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
