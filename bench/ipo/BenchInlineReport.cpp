// The inline report on a generated module of 2,000 external calls in 200
// internal functions, each inlined into one caller (200 inlinings), run as
// setup, inliner and emitter. BM_InlineReport/<level> times the whole run;
// the report's share is the difference to level 0. Goals: the object form
// (0x40F859) adds at most 10% of the level-0 time; the metadata form with
// compaction (0x40F8D9 | 0x20000) takes at most 2x the object form's report
// time. BM_InlineReportPassesAtLevelZero runs the setup and emitter passes
// alone at level 0: goal, no allocation ("allocations" counter) and no
// metadata made (checked).

#include "AllocationCounter.h"

#include "IPORegistry.h"
#include "inline_report/InlineReport.h"
#include "inline_report/InlineReportBuilder.h"
#include "inline_report/InlineReportEmitterPass.h"
#include "inline_report/InlineReportSetupPass.h"

#include <benchmark/benchmark.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <memory>
#include <string>

using namespace llvm;

namespace {

constexpr int Callees = 200;
constexpr int CallsPerCallee = 10;

std::string generatedModule() {
  std::string Text = "source_filename = \"gen.c\"\ndeclare void @ext(i32)\n";
  for (int F = 0; F < Callees; ++F) {
    Text += "define internal void @m" + std::to_string(F) + "() {\n";
    for (int C = 0; C < CallsPerCallee; ++C)
      Text += "  call void @ext(i32 " + std::to_string(C) + ")\n";
    Text += "  ret void\n}\n";
  }
  Text += "define void @top() {\n";
  for (int F = 0; F < Callees; ++F)
    Text += "  call void @m" + std::to_string(F) + "()\n";
  Text += "  ret void\n}\n";
  return Text;
}

void setLevel(unsigned Level) {
  static_cast<cl::opt<unsigned> *>(cl::getRegisteredOptions()["inline-report"])->setValue(Level);
  resetInlineReport();
  resetMDInlineReport();
}

void BM_InlineReport(benchmark::State &State) {
  const unsigned Level = static_cast<unsigned>(State.range(0));
  const std::string Text = generatedModule();
  std::string Sink;
  raw_string_ostream Out(Sink);
  for (auto _ : State) {
    State.PauseTiming();
    LLVMContext Context;
    SMDiagnostic Error;
    std::unique_ptr<Module> M = parseAssemblyString(Text, Error, Context);
    setLevel(Level);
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
    ModulePassManager MPM;
    if (PB.parsePassPipeline(MPM, "inlinereportsetup,inliner-wrapper,inlinereportemitter")) {
      State.SkipWithError("no pipeline");
      return;
    }
    State.ResumeTiming();
    MPM.run(*M, MAM);
    State.PauseTiming();
    M.reset();
    State.ResumeTiming();
  }
  setLevel(0);
}
BENCHMARK(BM_InlineReport)
    ->Arg(0)
    ->Arg(0x40F859)
    ->Arg(0x40F8D9)
    ->Arg(0x40F8D9 | 0x20000)
    ->Unit(benchmark::kMillisecond);

void BM_InlineReportPassesAtLevelZero(benchmark::State &State) {
  const std::string Text = generatedModule();
  LLVMContext Context;
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseAssemblyString(Text, Error, Context);
  setLevel(0);
  ModuleAnalysisManager MAM;
  // The thread's builder exists before counting, as it does for a build.
  getMDInlineReport();
  const uint64_t Before = BenchSupport::AllocationCount();
  for (auto _ : State) {
    InlineReportSetupPass().run(*M, MAM);
    InlineReportEmitterPass().run(*M, MAM);
  }
  State.counters["allocations"] =
      static_cast<double>(BenchSupport::AllocationCount() - Before);
  if (M->getNamedMetadata("zemyx.module.inlining.report"))
    State.SkipWithError("the report was made at level 0");
}
BENCHMARK(BM_InlineReportPassesAtLevelZero)->Iterations(100000);

} // namespace
