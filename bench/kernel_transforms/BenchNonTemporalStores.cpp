//===- BenchNonTemporalStores.cpp - Store marking on a large kernel -------===//
//
// The non-temporal store marking over one function with 2,000 stores to one
// noalias argument and 2,000 loads of another: every store is tested against
// every reader (4,000,000 alias queries, all answered "no alias", so every
// store is marked). The pass should add at most 1 s to a build of such a
// kernel.
//
//===----------------------------------------------------------------------===//

#include "IPORegistry.h"
#include "JitSupport.h"
#include "KernelPassHarness.h"
#include "RuntimeBuiltins.h"
#include "ScalarRegistry.h"
#include "analyses/TargetSettings.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/ExecutionEngine/Orc/AbsoluteSymbols.h"
#include "llvm/ExecutionEngine/Orc/Mangling.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/SourceMgr.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <vector>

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

//===----------------------------------------------------------------------===//
// Buffered streaming loops against the loops as written
//===----------------------------------------------------------------------===//

// A loop writing 64 MB with non-temporal stores, in two forms: strided (two
// i32 stores fill each 8-byte period) and unaligned (a 16-byte vector store
// one byte past a line boundary). Each runs buffered through the drain
// routine, with its non-temporal stores as written, and with ordinary
// stores; the figure is bytes written per second.

constexpr size_t kStreamBytes = size_t(64) << 20;

const char *const kStreamingLoops = R"(
define void @strided(ptr %p, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %t = trunc i64 %i to i32
  %e = shl i64 %i, 1
  %a0 = getelementptr inbounds i32, ptr %p, i64 %e
  store i32 %t, ptr %a0, align 4, !nontemporal !0
  %a1 = getelementptr inbounds i32, ptr %a0, i64 1
  %u = xor i32 %t, -1
  store i32 %u, ptr %a1, align 4, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @unaligned(ptr %p, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %t = trunc i64 %i to i32
  %v0 = insertelement <4 x i32> <i32 0, i32 1, i32 2, i32 3>, i32 %t, i64 0
  %a = getelementptr inbounds <4 x i32>, ptr %p, i64 %i
  store <4 x i32> %v0, ptr %a, align 1, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

!0 = !{i32 1}
)";

enum class StoreForm { Buffered, AsWritten, Ordinary };

bool runBuffering(llvm::Module &M);

/// The loops of kStreamingLoops in `form`, as textual IR.
std::string streamingLoops(StoreForm form) {
  llvm::LLVMContext context;
  llvm::SMDiagnostic error;
  std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(
      std::string("target triple = \"x86_64-pc-linux-gnu\"\n") + kStreamingLoops, error, context);
  if (!M)
    return "";
  if (form == StoreForm::Ordinary) {
    for (llvm::Function &F : *M)
      for (llvm::BasicBlock &BB : F)
        for (llvm::Instruction &I : BB)
          I.setMetadata(llvm::LLVMContext::MD_nontemporal, nullptr);
  } else if (form == StoreForm::Buffered) {
    if (!runBuffering(*M))
      return "";
  }
  std::string text;
  llvm::raw_string_ostream out(text);
  M->print(out, nullptr);
  return text;
}

/// The buffering over `M` with the support library allowed at level 2.
bool runBuffering(llvm::Module &M) {
  {
    llvm::PassBuilder PB;
    llvm::TargetSettings settings;
    settings.LibVHQAllowed = true;
    settings.AdvancedOptLevels = 1u << 2;
    llvm::registerIPOPasses(PB, nullptr, settings);
    llvm::registerScalarPasses(PB, nullptr);
    llvm::LoopAnalysisManager LAM;
    llvm::FunctionAnalysisManager FAM;
    llvm::CGSCCAnalysisManager CGAM;
    llvm::ModuleAnalysisManager MAM;
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
    llvm::ModulePassManager MPM;
    if (llvm::Error parse = PB.parsePassPipeline(
            MPM, "require<zemyx-target-settings>,function(unaligned-nontemporal)")) {
      llvm::consumeError(std::move(parse));
      return false;
    }
    MPM.run(M, MAM);
  }
  return true;
}

void BM_StreamingLoop(benchmark::State &state, const char *loop, StoreForm form, size_t offset) {
  const std::string ir = streamingLoops(form);
  std::unique_ptr<llvm::orc::LLJIT> jit = createDefaultJit();
  if (ir.empty() || !jit) {
    state.SkipWithError("no JIT or no IR");
    return;
  }
  llvm::orc::MangleAndInterner mangle(jit->getExecutionSession(), jit->getDataLayout());
  const llvm::JITSymbolFlags exported = llvm::JITSymbolFlags::Exported;
  llvm::cantFail(jit->getMainJITDylib().define(llvm::orc::absoluteSymbols(
      {{mangle("__libvhq_nontemporal_store"),
        {llvm::orc::ExecutorAddr::fromPtr(&__libvhq_nontemporal_store), exported}},
       {mangle("__libvhq_nontemporal_store_256"),
        {llvm::orc::ExecutorAddr::fromPtr(&__libvhq_nontemporal_store_256), exported}}})));
  if (!addModule(*jit, ir).empty()) {
    state.SkipWithError("the loops do not compile");
    return;
  }
  using Loop = void(void *, int64_t);
  Loop *run = lookupFunction<Loop>(*jit, loop);
  if (!run) {
    state.SkipWithError("no loop");
    return;
  }
  std::vector<unsigned char> destination(kStreamBytes + 64 + offset);
  unsigned char *start = destination.data() + (64 - reinterpret_cast<uintptr_t>(destination.data()) % 64) % 64 + offset;
  if (start + kStreamBytes > destination.data() + destination.size())
    start -= 64;
  std::memset(destination.data(), 0, destination.size());
  const int64_t steps = static_cast<int64_t>(kStreamBytes / (std::strcmp(loop, "strided") == 0 ? 8 : 16));
  for (auto _ : state) {
    run(start, steps);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kStreamBytes));
}
BENCHMARK_CAPTURE(BM_StreamingLoop, strided_buffered, "strided", StoreForm::Buffered, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamingLoop, strided_nontemporal, "strided", StoreForm::AsWritten, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamingLoop, strided_ordinary, "strided", StoreForm::Ordinary, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamingLoop, unaligned_buffered, "unaligned", StoreForm::Buffered, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamingLoop, unaligned_nontemporal, "unaligned", StoreForm::AsWritten, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamingLoop, unaligned_ordinary, "unaligned", StoreForm::Ordinary, 1)
    ->Unit(benchmark::kMillisecond);

// The conflict test over one loop of 2,000 non-temporal stores that fill
// each 8,000-byte period of one array: every store is tested against every
// other access of the loop (4,000,000 pairs, all settled by their constant
// distances). The buffering should stay under a tenth of the O2 pipeline's
// time on the same loop.
std::string manyStoresLoop() {
  std::ostringstream ir;
  ir << "define void @wide(ptr noalias %p, ptr noalias %q, i64 %n) {\nentry:\n  br label %loop\n"
        "loop:\n  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]\n  %b = mul i64 %i, "
     << Accesses << "\n  %v = load i32, ptr %q\n";
  for (int k = 0; k < Accesses; ++k)
    ir << "  %o" << k << " = add i64 %b, " << k << "\n  %a" << k
       << " = getelementptr inbounds i32, ptr %p, i64 %o" << k << "\n  store i32 %v, ptr %a" << k
       << ", align 4, !nontemporal !0\n";
  ir << "  %i.next = add nuw nsw i64 %i, 1\n  %c = icmp ult i64 %i.next, %n\n"
        "  br i1 %c, label %loop, label %exit\nexit:\n  ret void\n}\n!0 = !{i32 1}\n";
  return ir.str();
}

void BM_Buffering2000StoresInOneLoop(benchmark::State &state) {
  const std::string ir = manyStoresLoop();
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
    const bool ran = runBuffering(*M);
    state.PauseTiming();
    if (!ran || !M->getFunction("__libvhq_nontemporal_store")) {
      state.SkipWithError("the loop was not buffered");
      return;
    }
    M.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Buffering2000StoresInOneLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
