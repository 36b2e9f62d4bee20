//===- BenchNonTemporalStores.cpp - Store marking on a large kernel -------===//
//
// The non-temporal store marking over one function with 2,000 stores to one
// noalias argument and 2,000 loads of another: every store is tested against
// every reader (4,000,000 alias queries, all answered "no alias", so every
// store is marked). The pass should add at most 1 s to a build of such a
// kernel.
//
//===----------------------------------------------------------------------===//

#include "KernelPassHarness.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/SourceMgr.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

constexpr int Accesses = 2000;

std::string wideKernel() {
  std::ostringstream ir;
  ir << "define void @k(ptr noalias %out, ptr noalias %in) {\n";
  for (int i = 0; i < Accesses; ++i)
    ir << "  %p" << i << " = getelementptr inbounds float, ptr %in, i64 " << i << "\n"
       << "  %l" << i << " = load float, ptr %p" << i << ", align 4\n";
  for (int i = 0; i < Accesses; ++i)
    ir << "  %q" << i << " = getelementptr inbounds float, ptr %out, i64 " << i << "\n"
       << "  store float %l" << (Accesses - 1 - i) << ", ptr %q" << i << ", align 4\n";
  ir << "  ret void\n}\n";
  return ir.str();
}

void BM_AddNTAttr2000StoresBy2000Loads(benchmark::State &state) {
  const std::string ir = wideKernel();
  for (auto _ : state) {
    state.PauseTiming();
    llvm::LLVMContext context;
    llvm::SMDiagnostic error;
    std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(ir, error, context);
    if (!M) {
      state.SkipWithError("fixture does not parse");
      return;
    }
    state.ResumeTiming();
    harness::PassRun run = harness::runPasses(*M, "function(sycl-kernel-add-nt-attr)");
    state.PauseTiming();
    if (!run.PipelineError.empty()) {
      state.SkipWithError(run.PipelineError.c_str());
      return;
    }
    size_t marked = 0;
    for (llvm::Instruction &I : M->getFunction("k")->getEntryBlock())
      if (auto *store = llvm::dyn_cast<llvm::StoreInst>(&I))
        marked += store->getMetadata(llvm::LLVMContext::MD_nontemporal) != nullptr;
    if (marked != Accesses) {
      state.SkipWithError("not every store was marked");
      return;
    }
    M.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddNTAttr2000StoresBy2000Loads)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
