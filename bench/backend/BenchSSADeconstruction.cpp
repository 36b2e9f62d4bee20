// SSA deconstruction of the loop optimiser with the analyses it asks for
// (region identification, SCC formation). BM_SSADeconstructionO3 optimises
// the loop-nest kernels (bench/support/loopnests/loopnests.cl) and the twenty
// pipeline-corpus kernels at O3 with -loopopt-framework-only, once with the
// pass (Arg 1) and once with nothing in its place (Arg 0); goal: the
// difference at most 3% of the optimiser's time. BM_ReductionLoops runs the
// pass alone over a function of 200 reduction loops (Arg 1) and of one twice
// that size (Arg 2), the function's LLVM analyses made outside the timing;
// goal: the doubled function at most 2.2x the time. Its "allocations"
// counter is the number of operator new calls per run.

#include "PipelineCorpusModules.h"

#include "AllocationCounter.h"
#include "IPORegistry.h"
#include "LoopOptRegistry.h"
#include "compiler/ExtendedPassBuilder.h"
#include "compiler/Optimizer.h"
#include "compiler/PipelinePassRegistry.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/HIRSCCFormation.h"
#include "framework/HIRSSADeconstruction.h"

#include <benchmark/benchmark.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/PostDominators.h>
#include <llvm/Analysis/ScalarEvolution.h>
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

void BM_SSADeconstructionO3(benchmark::State& state) {
  llvm::PipelineOptions options;
  options.EnableVecClone = false;
  options.LoopOptFrameworkOnly = true;
  BenchSupport::OptimiseLoopNestsAndCorpusO3(
      state, options,
      state.range(0) != 0 ? llvm::PipelinePassRegistry::getDefault()
                          : BenchSupport::WithoutSSADeconstruction());
}

/// `count` loops in a row, each summing a[i] * a[i] into a phi that starts
/// from the previous loop's sum, with a preheader and a constant count.
std::string ReductionLoops(unsigned count) {
  std::string ir;
  llvm::raw_string_ostream os(ir);
  os << "define i32 @f(ptr %a) {\nentry:\n  br label %p0\n";
  std::string start = "0";
  for (unsigned k = 0; k != count; ++k) {
    os << "p" << k << ":\n  br label %l" << k << "\nl" << k << ":\n  %i" << k
       << " = phi i64 [ 0, %p" << k << " ], [ %i" << k << ".n, %l" << k << " ]\n  %s" << k
       << " = phi i32 [ " << start << ", %p" << k << " ], [ %s" << k << ".n, %l" << k
       << " ]\n  %q" << k << " = getelementptr inbounds i32, ptr %a, i64 %i" << k << "\n  %v" << k
       << " = load i32, ptr %q" << k << "\n  %m" << k << " = mul i32 %v" << k << ", %v" << k
       << "\n  %s" << k << ".n = add i32 %s" << k << ", %m" << k << "\n  %i" << k
       << ".n = add nuw nsw i64 %i" << k << ", 1\n  %c" << k << " = icmp ult i64 %i" << k
       << ".n, " << 100 + 8 * k << "\n  br i1 %c" << k << ", label %l" << k << ", label %";
    if (k + 1 == count)
      os << "exit\n";
    else
      os << "p" << k + 1 << "\n";
    start = "%s" + std::to_string(k) + ".n";
  }
  os << "exit:\n  ret i32 " << start << "\n}\n";
  return os.str();
}

void BM_ReductionLoops(benchmark::State& state) {
  const unsigned scale = static_cast<unsigned>(state.range(0));
  const std::string text = ReductionLoops(200 * scale);
  uint64_t allocations = 0;
  size_t regions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    llvm::LLVMContext context;
    llvm::SMDiagnostic diagnostic;
    std::unique_ptr<llvm::Module> module = llvm::parseAssemblyString(text, diagnostic, context);
    if (!module) {
      state.SkipWithError(diagnostic.getMessage().str().c_str());
      return;
    }
    llvm::Function& f = *module->getFunction("f");
    llvm::LoopAnalysisManager loops;
    llvm::FunctionAnalysisManager functions;
    llvm::CGSCCAnalysisManager cgscc;
    llvm::ModuleAnalysisManager modules;
    llvm::PassBuilder builder;
    llvm::registerLoopOptPasses(builder, nullptr);
    builder.registerModuleAnalyses(modules);
    builder.registerCGSCCAnalyses(cgscc);
    builder.registerFunctionAnalyses(functions);
    builder.registerLoopAnalyses(loops);
    builder.crossRegisterProxies(loops, functions, cgscc, modules);
    // The LLVM analyses the pass asks for, made outside the timing.
    (void)functions.getResult<llvm::DominatorTreeAnalysis>(f);
    (void)functions.getResult<llvm::LoopAnalysis>(f);
    (void)functions.getResult<llvm::ScalarEvolutionAnalysis>(f);
    (void)functions.getResult<llvm::PostDominatorTreeAnalysis>(f);
    const uint64_t before = BenchSupport::AllocationCount();
    state.ResumeTiming();
    llvm::loopopt::HIRSSADeconstructionPass().run(f, functions);
    state.PauseTiming();
    allocations = BenchSupport::AllocationCount() - before;
    regions = functions.getResult<llvm::loopopt::HIRRegionIdentificationAnalysis>(f).getNumRegions();
    state.ResumeTiming();
  }
  state.counters["regions"] = static_cast<double>(regions);
  state.counters["allocations"] = static_cast<double>(allocations);
}

} // namespace

BENCHMARK(BM_SSADeconstructionO3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReductionLoops)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
