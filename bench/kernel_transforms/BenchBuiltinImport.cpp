//===- BenchBuiltinImport.cpp - Importing one built-in against all --------===//
//
// The import materialises only the bodies a program uses: importing sin of
// float4 from the real tier library should cost far less than materialising
// the whole tier library. Both runs read the library lazily into a fresh
// context each time, as the back end does once per thread and tier; that
// reading, and tearing the context down, are not timed.
//
//===----------------------------------------------------------------------===//

#include "KernelTransformsRegistry.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/SourceMgr.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace llvm;

namespace {

const std::string TierLibrary = std::string(ZEMYX_BENCH_LIBRARY_DIR) + "/vexabifa3.rtl";

constexpr const char *Program = R"(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare <4 x float> @_Z3sinDv4_f(<4 x float>)
define <4 x float> @k(<4 x float> %x) {
  %y = call <4 x float> @_Z3sinDv4_f(<4 x float> %x)
  ret <4 x float> %y
}
)";

/// Diagnostics of a benchmark run are counted, never printed or fatal.
struct Quiet : DiagnosticHandler {
  bool handleDiagnostics(const DiagnosticInfo &) override { return true; }
};

std::unique_ptr<Module> lazy(const std::string &path, LLVMContext &context) {
  SMDiagnostic error;
  return getLazyIRFileModule(path, error, context);
}

void BM_ImportOneMathBuiltin(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto context = std::make_unique<LLVMContext>();
    context->setDiagnosticHandler(std::make_unique<Quiet>());
    SMDiagnostic error;
    std::unique_ptr<Module> program = parseAssemblyString(Program, error, *context);
    std::unique_ptr<Module> tier = lazy(TierLibrary, *context);
    if (!program || !tier) {
      state.SkipWithError("built-in library not built");
      return;
    }
    KernelTransformsOptions options;
    options.BuiltinModules = {tier.get()};
    options.CPUPrefix = "a3";
    state.ResumeTiming();
    if (Error error = runKernelPassPipeline(*program, "sycl-kernel-builtin-import", options)) {
      consumeError(std::move(error));
      state.SkipWithError("pipeline");
      return;
    }
    benchmark::DoNotOptimize(program->getFunction("_Z3sinDv4_f"));
    state.PauseTiming();
    program.reset();
    tier.reset();
    context.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportOneMathBuiltin)->Unit(benchmark::kMillisecond);

void BM_MaterializeWholeTierLibrary(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto context = std::make_unique<LLVMContext>();
    std::unique_ptr<Module> tier = lazy(TierLibrary, *context);
    if (!tier) {
      state.SkipWithError("built-in library not built");
      return;
    }
    state.ResumeTiming();
    if (Error error = tier->materializeAll()) {
      consumeError(std::move(error));
      state.SkipWithError("materialise");
      return;
    }
    benchmark::DoNotOptimize(tier.get());
    state.PauseTiming();
    tier.reset();
    context.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MaterializeWholeTierLibrary)->Unit(benchmark::kMillisecond);

} // namespace

