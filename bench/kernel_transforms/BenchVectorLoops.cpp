//===- BenchVectorLoops.cpp - Vector work-group loops of hand-made clones ---===//
//
// The hand-made vector clones of the work-group loop tests through the chain
// and O2, called group by group over 2^20 floats in groups of 256, as the
// kernel runner calls them. LLVM's loop vectoriser is held to width 1 while
// they compile, as the kernel pipelines leave it off. Goals (AVX2 hosts):
//   BM_CloneLoops/vector (vector loop, scalar remainder) >= 3x faster than
//     BM_CloneLoops/scalar (the same kernel, scalar loops only);
//   BM_AlignedPeel/marked (load marked for 32-byte alignment, buffer aligned:
//     peel 0) <= 1.05x the real time of BM_AlignedPeel/plain (no mark).
//
//===----------------------------------------------------------------------===//

#include "KernelPassHarness.h"
#include "WorkGroupLaunch.h"

#include "llvm/Analysis/LoopAccessAnalysis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

constexpr size_t Items = size_t(1) << 20;
constexpr size_t LocalSize = 256;

const char *const Chain =
    "always-inline,sycl-kernel-wgloop-creator,"
    "function(loop-mssa(licm,sycl-kernel-loop-strided-code-motion)),"
    "sycl-kernel-add-implicit-args,sycl-kernel-resolve-wi-call,sycl-kernel-local-buffers,"
    "sycl-kernel-prepare-args,default<O2>";

struct CompiledKernel {
  launch::Entry *Code = nullptr;
  launch::KernelLayout Layout;
};

/// The kernels of both fixtures, compiled once; the reason in `Error` when
/// that fails.
struct Compiled {
  harness::KernelJit Jit;
  std::map<std::string, CompiledKernel> Kernels;
  std::string Error;

  Compiled() {
    if (!Jit.error().empty()) {
      Error = Jit.error();
      return;
    }
    const unsigned width = llvm::VectorizerParams::VectorizationFactor;
    const unsigned interleave = llvm::VectorizerParams::VectorizationInterleave;
    llvm::VectorizerParams::VectorizationFactor = 1;
    llvm::VectorizerParams::VectorizationInterleave = 1;
    add("vector_clones.ll", {"k_v", "k_width6"});
    add("peel_clones.ll", {"p_v", "p_plain"});
    llvm::VectorizerParams::VectorizationFactor = width;
    llvm::VectorizerParams::VectorizationInterleave = interleave;
  }

  void add(const std::string &File, std::initializer_list<std::string> Names) {
    if (!Error.empty())
      return;
    auto context = std::make_unique<llvm::LLVMContext>();
    std::unique_ptr<llvm::Module> M = harness::runPassesOnFile(
        std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/" + File, Chain, *context, Error);
    if (!M)
      return;
    for (const std::string &name : Names)
      Kernels[name].Layout = launch::KernelLayout::of(M->getFunction(name));
    if (std::string failed = Jit.addModule(std::move(M), std::move(context)); !failed.empty()) {
      Error = failed;
      return;
    }
    for (const std::string &name : Names)
      if (!(Kernels[name].Code = Jit.lookupFunction<launch::Entry>(name)))
        Error = name + " is not in the JIT";
  }
};

Compiled &compiled() {
  static Compiled instance;
  return instance;
}

/// Every group of `Kernel` over 2^20 floats of a 128-byte aligned buffer.
void groupByGroup(benchmark::State &state, const std::string &Kernel) {
  Compiled &c = compiled();
  if (!c.Error.empty()) {
    state.SkipWithError(c.Error.c_str());
    return;
  }
  const CompiledKernel &k = c.Kernels.at(Kernel);
  launch::AlignedBytes cells(Items * sizeof(float));
  std::fill_n(reinterpret_cast<float *>(cells.data()), Items, 0.0f);
  const size_t global[3] = {Items, 1, 1}, local[3] = {LocalSize, 1, 1}, offset[3] = {0, 0, 0};
  launch::ArgumentBuffer buffer(k.Layout, 1, global, local, offset,
                                {reinterpret_cast<uint64_t>(cells.data())});
  for (auto _ : state) {
    for (size_t g = 0; g < Items / LocalSize; ++g) {
      const size_t record[4] = {g, 0, 0, 0};
      k.Code(buffer.data(), record, nullptr);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Items);
}

void BM_CloneLoops(benchmark::State &state) {
  groupByGroup(state, state.range(0) ? "k_v" : "k_width6");
  state.SetLabel(state.range(0) ? "vector" : "scalar");
}
BENCHMARK(BM_CloneLoops)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AlignedPeel(benchmark::State &state) {
  groupByGroup(state, state.range(0) ? "p_v" : "p_plain");
  state.SetLabel(state.range(0) ? "marked" : "plain");
}
BENCHMARK(BM_AlignedPeel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
