//===- BenchBarrierReversal.cpp - A kernel with a barrier, group by group -===//
//
// Local-memory reversal (each work-item writes its element to local memory,
// waits at the barrier, and reads its mirror image) over 2^24 ints in groups
// of 256, called once per group as the runner calls it:
// - through the whole chain (implicit arguments, entry wrapper) with O2
//   around it, as the pipeline simplifies functions before the barrier
//   passes, with one block for local memory and the special buffer reused by
//   every group;
// - through the barrier passes alone with O2 around them, the geometry
//   queries answered by host functions.
// The work-item loops and the special buffer should cost at most three times
// a plain C++ loop that reverses each block. On the short road every size
// query is a call to the host, which the whole road does not pay.
//
//===----------------------------------------------------------------------===//

#include "BarrierGroupRunner.h"
#include "KernelPassHarness.h"
#include "WorkGroupLaunch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace barrier_run;

namespace {

constexpr uint64_t Elements = uint64_t(1) << 24;
constexpr uint64_t GroupSize = 256;

using ReverseKernel = void(const int32_t *, int32_t *, int32_t *);

struct Data {
  std::vector<int32_t> In, Out;
  Data() : In(Elements), Out(Elements, 0) { std::iota(In.begin(), In.end(), 0); }
  bool reversed() const {
    return Out[0] == static_cast<int32_t>(GroupSize - 1) &&
           Out[Elements - 1] == static_cast<int32_t>(Elements - GroupSize);
  }
};

struct ShortRoad {
  std::unique_ptr<CompiledKernels> Kernels;
  ReverseKernel *Kernel = nullptr;
  std::vector<int32_t> Local;
  std::vector<unsigned char> SpecialBuffer;
};

ShortRoad &shortRoad() {
  static ShortRoad r = [] {
    ShortRoad made;
    made.Kernels = compileKernels(ZEMYX_BENCH_BARRIER_KERNELS, /*Optimised=*/true);
    if (!made.Kernels->Error.empty())
      return made;
    made.Kernel = reinterpret_cast<ReverseKernel *>(made.Kernels->Jit.lookup("reverse"));
    made.Local.assign(GroupSize, 0);
    made.SpecialBuffer.assign(made.Kernels->BufferSize["reverse"] * GroupSize, 0);
    return made;
  }();
  return r;
}

const char *const WholeChain =
    "default<O2>,sycl-kernel-collapse-stubs,sycl-kernel-equalizer,sycl-kernel-linear-id-resolver,"
    "sycl-kernel-resolve-var-tid-call,sycl-kernel-analysis,sycl-kernel-deduce-max-dim,"
    "sycl-kernel-wgloop-creator,sycl-kernel-barrier-in-function,"
    "sycl-kernel-remove-duplicated-barrier,sycl-kernel-split-on-barrier,"
    "sycl-kernel-reduce-cross-barrier-values,sycl-kernel-barrier,"
    "sycl-kernel-add-implicit-args,sycl-kernel-resolve-wi-call,sycl-kernel-local-buffers,"
    "sycl-kernel-prepare-args,default<O2>";

struct WholeRoad {
  harness::KernelJit Jit;
  launch::Entry *Code = nullptr;
  launch::KernelLayout Layout;
  std::string Error;
};

WholeRoad &wholeRoad() {
  static WholeRoad r;
  static bool made = [] {
    if (!r.Jit.error().empty()) {
      r.Error = r.Jit.error();
      return false;
    }
    auto context = std::make_unique<llvm::LLVMContext>();
    std::unique_ptr<llvm::Module> M =
        harness::runPassesOnFile(ZEMYX_BENCH_BARRIER_KERNELS, WholeChain, *context, r.Error);
    if (!M)
      return false;
    r.Layout = launch::KernelLayout::of(M->getFunction("reverse"));
    if (std::string failed = r.Jit.addModule(std::move(M), std::move(context));
        !failed.empty()) {
      r.Error = failed;
      return false;
    }
    r.Code = r.Jit.lookupFunction<launch::Entry>("reverse");
    if (!r.Code)
      r.Error = "reverse is not in the JIT";
    return r.Code != nullptr;
  }();
  (void)made;
  return r;
}

uint64_t address(const void *P) { return reinterpret_cast<uint64_t>(P); }

void BM_BarrierReversal_WholeRoad(benchmark::State &state) {
  WholeRoad &r = wholeRoad();
  if (!r.Code) {
    state.SkipWithError(r.Error.c_str());
    return;
  }
  Data data;
  const size_t global[3] = {Elements, 1, 1}, local[3] = {GroupSize, 1, 1},
               offset[3] = {0, 0, 0};
  launch::ArgumentBuffer buffer(r.Layout, 1, global, local, offset,
                                {address(data.In.data()), address(data.Out.data()),
                                 GroupSize * sizeof(int32_t)});
  launch::AlignedBytes block(buffer.blockSize());
  for (auto _ : state) {
    for (uint64_t g = 0; g < Elements / GroupSize; ++g) {
      const size_t record[4] = {g, 0, 0, reinterpret_cast<size_t>(block.data())};
      r.Code(buffer.data(), record, nullptr);
    }
    benchmark::DoNotOptimize(data.Out.data());
    benchmark::ClobberMemory();
  }
  if (!data.reversed())
    state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * Elements);
}

void BM_BarrierReversal_Kernel(benchmark::State &state) {
  ShortRoad &r = shortRoad();
  if (!r.Kernel) {
    state.SkipWithError(r.Kernels->Error.empty() ? "no kernel" : r.Kernels->Error.c_str());
    return;
  }
  Data data;
  const NDRange range{1, {Elements, 1, 1}, {GroupSize, 1, 1}, {0, 0, 0}};
  for (auto _ : state) {
    for (uint64_t g = 0; g < Elements / GroupSize; ++g) {
      enterGroup(range, {g, 0, 0}, r.SpecialBuffer.data());
      r.Kernel(data.In.data(), data.Out.data(), r.Local.data());
    }
    benchmark::DoNotOptimize(data.Out.data());
    benchmark::ClobberMemory();
  }
  if (!data.reversed())
    state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * Elements);
}

void BM_BarrierReversal_CppLoop(benchmark::State &state) {
  Data data;
  for (auto _ : state) {
    for (uint64_t base = 0; base < Elements; base += GroupSize)
      std::reverse_copy(data.In.begin() + base, data.In.begin() + base + GroupSize,
                        data.Out.begin() + base);
    benchmark::DoNotOptimize(data.Out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Elements);
}

} // namespace

BENCHMARK(BM_BarrierReversal_WholeRoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarrierReversal_Kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarrierReversal_CppLoop)->Unit(benchmark::kMillisecond);
