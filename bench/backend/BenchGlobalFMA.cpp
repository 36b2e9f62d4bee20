// The multiply-add rewriting of fast-math code ("do-x86-global-fma").
// Compile time: the twenty kernels of the pipeline corpus built with
// -cl-fast-relaxed-math, after O2, through code generation with the machine
// registered as the JIT registers it, the rewriting on and off in turn
// (BM_FastMathCodeGen/<kernel>/<on>); goal, at most 10% more with it.
// Run time: a degree-8 Horner polynomial, an 8-term dot product and a 3x3
// stencil over 2^24 items, written as OpenCL C loops with
// -cl-fast-relaxed-math and JIT-compiled for tier a3 (x86-64-v3), the
// rewriting on against off in alternation over the same data
// (BM_FastMathKernel/<kernel>; "speedup" = time off / time on); goal, never
// below 0.98 ("rewritten" says whether the code differs at all).
// The pattern table (BM_PatternTable): its read-only bytes, the packed DAG
// words and the set bounds ("table_bytes"; goal, at most 512 KB), and the
// cost of the table object each optimised function builds (time and
// "allocations" per construction; goal, no start-up work).
// Cyclic cracking: a per-item accumulation loop with a run-time trip count,
// the advanced optimisations on against off, the rewriting on in both
// (BM_CyclicCracking; "speedup" printed, no goal).

#include "AllocationCounter.h"
#include "FrontEndBitcode.h"
#include "PipelineCorpus.h"
#include "X86FMAPatterns.h"

#include "ZemyxCodeGenExtension.h"
#include "codegen/ZemyxCodeGenOptions.h"

#include <benchmark/benchmark.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/LegacyPassManager.h>
#include <llvm/IR/Module.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/TargetParser/Host.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kFastMath = "-cl-std=CL3.0 -cl-fast-relaxed-math";

void RunO2(llvm::Module& module, llvm::TargetMachine* machine) {
  llvm::LoopAnalysisManager loops;
  llvm::FunctionAnalysisManager functions;
  llvm::CGSCCAnalysisManager cgscc;
  llvm::ModuleAnalysisManager modules;
  llvm::PassBuilder builder(machine);
  builder.registerModuleAnalyses(modules);
  builder.registerCGSCCAnalyses(cgscc);
  builder.registerFunctionAnalyses(functions);
  builder.registerLoopAnalyses(loops);
  builder.crossRegisterProxies(loops, functions, cgscc, modules);
  builder.buildPerModuleDefaultPipeline(llvm::OptimizationLevel::O2).run(module, modules);
}

std::unique_ptr<llvm::TargetMachine> Machine(const char* cpu, std::string& error) {
  llvm::InitializeNativeTarget();
  llvm::InitializeNativeTargetAsmPrinter();
  const llvm::Triple triple(llvm::sys::getProcessTriple());
  const llvm::Target* target = llvm::TargetRegistry::lookupTarget(triple, error);
  if (!target)
    return nullptr;
  return std::unique_ptr<llvm::TargetMachine>(target->createTargetMachine(
      triple, cpu, "", llvm::TargetOptions(), llvm::Reloc::PIC_, std::nullopt,
      llvm::CodeGenOptLevel::Default));
}

/// `source` through the front end under `options` and O2 for `machine`.
std::unique_ptr<llvm::Module> FastMathModule(const std::string& source, llvm::LLVMContext& context,
                                             llvm::TargetMachine& machine, std::string& error) {
  const std::string bitcode = BenchSupport::FrontEndBitcode(source, error, kFastMath);
  if (bitcode.empty())
    return nullptr;
  auto module = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bitcode, "kernel"), context);
  if (!module) {
    error = llvm::toString(module.takeError());
    return nullptr;
  }
  (*module)->setTargetTriple(machine.getTargetTriple());
  (*module)->setDataLayout(machine.createDataLayout());
  RunO2(**module, &machine);
  return std::move(*module);
}

/// Code generation of `module` to an object under our passes, the rewriting
/// on or off.
bool EmitObject(llvm::Module& module, llvm::TargetMachine& machine, bool globalFMA,
                llvm::SmallVectorImpl<char>& object, bool advanced = false) {
  llvm::ZemyxCodeGenOptions options = llvm::ZemyxCodeGenOptions::fromCommandLine();
  options.GlobalFMA = globalFMA;
  options.AdvancedOptimization = advanced;
  llvm::ZemyxCodeGenMachines::Scope scope(machine, options);
  llvm::raw_svector_ostream out(object);
  llvm::legacy::PassManager passes;
  if (machine.addPassesToEmitFile(passes, out, nullptr, llvm::CodeGenFileType::ObjectFile))
    return false;
  passes.run(module);
  return true;
}

struct FastMathCorpus {
  llvm::LLVMContext context;
  std::unique_ptr<llvm::TargetMachine> machine;
  std::vector<std::unique_ptr<llvm::Module>> modules;
  std::string error;

  FastMathCorpus() {
    llvm::installZemyxCodeGenExtension();
    machine = Machine("x86-64-v3", error);
    for (int index = 0; machine && index < BenchSupport::kPipelineCorpusKernels; ++index) {
      auto module = FastMathModule(BenchSupport::PipelineCorpusKernel(index), context, *machine,
                                   error);
      if (!module)
        return;
      modules.push_back(std::move(module));
    }
  }
  static FastMathCorpus& get() {
    static FastMathCorpus corpus;
    return corpus;
  }
};

void BM_FastMathCodeGen(benchmark::State& state) {
  FastMathCorpus& corpus = FastMathCorpus::get();
  if (!corpus.error.empty() || corpus.modules.size() <= size_t(state.range(0))) {
    state.SkipWithError(corpus.error.empty() ? "no corpus" : corpus.error.c_str());
    return;
  }
  const llvm::Module& original = *corpus.modules[state.range(0)];
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<llvm::Module> copy = llvm::CloneModule(original);
    llvm::SmallVector<char, 0> object;
    state.ResumeTiming();
    if (!EmitObject(*copy, *corpus.machine, state.range(1) != 0, object)) {
      state.SkipWithError("no object emission");
      return;
    }
    benchmark::DoNotOptimize(object.data());
    state.PauseTiming();
    copy.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FastMathCodeGen)
    ->ArgsProduct({benchmark::CreateDenseRange(0, BenchSupport::kPipelineCorpusKernels - 1, 1),
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_PatternTable(benchmark::State& state) {
  size_t bytes = 0, sets = 0, dags = 0;
  const uint64_t allocationsBefore = BenchSupport::AllocationCount();
  for (auto _ : state) {
    llvm::X86FMAPatterns table;
    benchmark::DoNotOptimize(table.getMaxShape());
    bytes = table.getTableBytes();
    sets = table.getNumSets();
  }
  const uint64_t allocations = BenchSupport::AllocationCount() - allocationsBefore;
  llvm::X86FMAPatterns table;
  for (unsigned i = 0; i < table.getNumSets(); ++i) {
    dags += table.getSet(i).size();
  }
  state.counters["table_bytes"] = double(bytes);
  state.counters["sets"] = double(sets);
  state.counters["dags"] = double(dags);
  state.counters["allocations"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_PatternTable)->Unit(benchmark::kMicrosecond);

// The kernels' bodies as loops over all items, one function each.
const char* const kLoops = R"(
void horner(global const float* x, constant float* c, global float* out, int n) {
  for (int i = 0; i < n; ++i) {
    float v = x[i], r = c[8];
    for (int k = 7; k >= 0; --k)
      r = r * v + c[k];
    out[i] = r;
  }
}
void dot8(global const float* a, constant float* b, global float* out, int n) {
  for (int i = 0; i < n; ++i) {
    float s = 0.0f;
    for (int k = 0; k < 8; ++k)
      s += a[8 * i + k] * b[k];
    out[i] = s;
  }
}
void stencil(global const float* in, constant float* w, global float* out, int n) {
  const int width = 4096, height = n / width;
  for (int y = 1; y < height - 1; ++y)
    for (int x = 1; x < width - 1; ++x) {
      float s = 0.0f;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          s += w[(dy + 1) * 3 + dx + 1] * in[(y + dy) * width + x + dx];
      out[y * width + x] = s;
    }
}
void accumulate(global const float* a, constant float* b, global float* out, int n) {
  for (int i = 0; i < n / 64; ++i) {
    float s = 0.0f;
    for (int k = 0; k < 40 + (i & 7); ++k)
      s += a[(64 * i + k) & (n - 1)] * b[k & 7];
    out[i] = s;
  }
}
)";

using LoopFunction = void(const float*, const float*, float*, int);

/// The loops JIT-compiled for tier a3 with the rewriting on or off.
class CompiledLoops {
public:
  explicit CompiledLoops(bool globalFMA, bool advanced = false) {
    llvm::installZemyxCodeGenExtension();
    auto context = std::make_unique<llvm::LLVMContext>();
    std::unique_ptr<llvm::TargetMachine> machine = Machine("x86-64-v3", m_error);
    if (!machine)
      return;
    std::unique_ptr<llvm::Module> module = FastMathModule(kLoops, *context, *machine, m_error);
    if (!module)
      return;
    llvm::SmallVector<char, 0> object;
    if (!EmitObject(*module, *machine, globalFMA, object, advanced)) {
      m_error = "no object emission";
      return;
    }
    auto jit = llvm::orc::LLJITBuilder().create();
    if (!jit) {
      m_error = llvm::toString(jit.takeError());
      return;
    }
    m_jit = std::move(*jit);
    m_object.assign(object.begin(), object.end());
    if (llvm::Error error = m_jit->addObjectFile(
            llvm::MemoryBuffer::getMemBufferCopy(llvm::StringRef(object.data(), object.size())))) {
      m_error = llvm::toString(std::move(error));
      return;
    }
    // OpenCL C names its functions as they are written.
    for (const char* name : {"horner", "dot8", "stencil", "accumulate"}) {
      auto address = m_jit->lookup(name);
      if (!address) {
        m_error = llvm::toString(address.takeError());
        return;
      }
      m_functions.push_back(reinterpret_cast<LoopFunction*>(address->getValue()));
    }
  }
  LoopFunction* get(size_t index) const { return m_functions[index]; }
  const std::string& error() const { return m_error; }
  const std::vector<char>& object() const { return m_object; }

private:
  std::unique_ptr<llvm::orc::LLJIT> m_jit;
  std::vector<char> m_object;
  std::vector<LoopFunction*> m_functions;
  std::string m_error;
};

/// Runs kernel `index` of `off` and `on` in alternation over the same data.
void CompareLoops(benchmark::State& state, const CompiledLoops& off, const CompiledLoops& on,
                  size_t index) {
  const llvm::StringMap<bool> features = llvm::sys::getHostCPUFeatures();
  if (!features.lookup("avx2") || !features.lookup("fma")) {
    state.SkipWithError("the host has no AVX2 and FMA");
    return;
  }
  if (!off.error().empty() || !on.error().empty()) {
    state.SkipWithError((off.error() + on.error()).c_str());
    return;
  }
  constexpr int n = 1 << 24;
  const size_t kernel = index;
  static std::vector<float> input = [] {
    std::vector<float> values(8 * size_t(n));
    uint32_t seed = 12345;
    for (float& v : values) {
      seed = seed * 1664525u + 1013904223u;
      v = float(double(seed >> 8) / double(1u << 23) - 1.0);
    }
    return values;
  }();
  const float constants[9] = {0.5f, -0.25f, 0.125f, 0.75f, -0.5f, 0.3f, -0.2f, 0.1f, 0.05f};
  std::vector<float> outOff(n), outOn(n);
  LoopFunction* a = off.get(kernel);
  LoopFunction* b = on.get(kernel);
  double secondsOff = 0, secondsOn = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    a(input.data(), constants, outOff.data(), n);
    auto middle = std::chrono::steady_clock::now();
    b(input.data(), constants, outOn.data(), n);
    auto end = std::chrono::steady_clock::now();
    secondsOff += std::chrono::duration<double>(middle - start).count();
    secondsOn += std::chrono::duration<double>(end - middle).count();
  }
  state.counters["off_ms"] = benchmark::Counter(secondsOff * 1e3 / state.iterations());
  state.counters["on_ms"] = benchmark::Counter(secondsOn * 1e3 / state.iterations());
  state.counters["speedup"] = benchmark::Counter(secondsOn > 0 ? secondsOff / secondsOn : 0);
  // Whether the rewriting changed the loops' code at all.
  state.counters["rewritten"] = benchmark::Counter(off.object() != on.object() ? 1 : 0);
  for (int i = 0; i < n; ++i)
    if (std::fabs(outOff[i] - outOn[i]) > 1e-4f * (1 + std::fabs(outOff[i]))) {
      state.SkipWithError("the rewritten kernel computed other values");
      return;
    }
}
void BM_FastMathKernel(benchmark::State& state) {
  static const CompiledLoops off(false), on(true);
  CompareLoops(state, off, on, state.range(0));
}
BENCHMARK(BM_FastMathKernel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CyclicCracking(benchmark::State& state) {
  static const CompiledLoops off(true, false), on(true, true);
  CompareLoops(state, off, on, 3);
}
BENCHMARK(BM_CyclicCracking)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
