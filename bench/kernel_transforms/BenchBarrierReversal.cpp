//===- BenchBarrierReversal.cpp - A kernel with a barrier, group by group -===//
//
// Local-memory reversal (each work-item writes its element to local memory,
// waits at the barrier, and reads its mirror image) over 2^24 ints in groups
// of 256, compiled through the barrier passes with O2 around them and called
// once per group, as the runner does. The work-item loops and the special
// buffer should cost at most a few times a plain C++ loop that reverses each
// block.
//
//===----------------------------------------------------------------------===//

#include "BarrierGroupRunner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace barrier_run;

namespace {

constexpr uint64_t Elements = uint64_t(1) << 24;
constexpr uint64_t GroupSize = 256;

using ReverseKernel = void(const int32_t *, int32_t *, int32_t *);

struct Reversal {
  std::unique_ptr<CompiledKernels> Kernels;
  ReverseKernel *Kernel = nullptr;
  std::vector<int32_t> In, Out, Local;
  std::vector<unsigned char> SpecialBuffer;
};

Reversal &reversal() {
  static Reversal r = [] {
    Reversal made;
    made.Kernels = compileKernels(ZEMYX_BENCH_BARRIER_KERNELS, /*Optimised=*/true);
    if (!made.Kernels->Error.empty())
      return made;
    made.Kernel = reinterpret_cast<ReverseKernel *>(made.Kernels->Jit.lookup("reverse"));
    made.In.resize(Elements);
    std::iota(made.In.begin(), made.In.end(), 0);
    made.Out.assign(Elements, 0);
    made.Local.assign(GroupSize, 0);
    made.SpecialBuffer.assign(made.Kernels->BufferSize["reverse"] * GroupSize, 0);
    return made;
  }();
  return r;
}

void BM_BarrierReversal_Kernel(benchmark::State &state) {
  Reversal &r = reversal();
  if (!r.Kernel) {
    state.SkipWithError(r.Kernels->Error.empty() ? "no kernel" : r.Kernels->Error.c_str());
    return;
  }
  const NDRange range{1, {Elements, 1, 1}, {GroupSize, 1, 1}, {0, 0, 0}};
  for (auto _ : state) {
    for (uint64_t g = 0; g < Elements / GroupSize; ++g) {
      enterGroup(range, {g, 0, 0}, r.SpecialBuffer.data());
      r.Kernel(r.In.data(), r.Out.data(), r.Local.data());
    }
    benchmark::DoNotOptimize(r.Out.data());
    benchmark::ClobberMemory();
  }
  if (r.Out[0] != static_cast<int32_t>(GroupSize - 1) ||
      r.Out[Elements - 1] != static_cast<int32_t>(Elements - GroupSize))
    state.SkipWithError("wrong result");
  state.SetItemsProcessed(state.iterations() * Elements);
}

void BM_BarrierReversal_CppLoop(benchmark::State &state) {
  std::vector<int32_t> in(Elements), out(Elements);
  std::iota(in.begin(), in.end(), 0);
  for (auto _ : state) {
    for (uint64_t base = 0; base < Elements; base += GroupSize)
      std::reverse_copy(in.begin() + base, in.begin() + base + GroupSize,
                        out.begin() + base);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Elements);
}

} // namespace

BENCHMARK(BM_BarrierReversal_Kernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarrierReversal_CppLoop)->Unit(benchmark::kMillisecond);
