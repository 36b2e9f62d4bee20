// The local-size choice runs on every enqueue without a local size: this
// measures it over a table of range shapes so that a regression shows.
#include "UniformKernelArgs.h"
#include "kernel/KernelProperties.h"
#include "kernel/WorkDescription.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

// One row is one benchmark case; width serves as both the vectorisation width and the minimum
// group size factor, and dimensions beyond dims hold a global size of 1.
struct Shape {
  unsigned width;
  size_t dims;
  size_t global[3];
  size_t concurrency;
  bool unite;
  // Zero means the caller gave no local size; only the row with unite set passes one, 4.
  size_t local0;
};

// 999983 and the row 7, 13, 17 are primes, so no group size but 1 or the full range divides them
// evenly.
const Shape Shapes[] = {
    {1, 1, {1024, 1, 1}, 8, false, 0},       {16, 1, {1 << 20, 1, 1}, 8, false, 0},
    {8, 2, {1920, 1080, 1}, 16, false, 0},   {16, 3, {256, 256, 64}, 64, false, 0},
    {4, 1, {999983, 1, 1}, 8, false, 0},     {16, 1, {1 << 16, 1, 1}, 8, true, 4},
    {16, 2, {8192, 8192, 1}, 2, false, 0},   {1, 3, {7, 13, 17}, 4, false, 0},
};

void BM_CreateWorkDescription(benchmark::State& state) {
  const Shape& shape = Shapes[state.range(0)];
  KernelProperties props;
  props.SetVectorizationWidth(shape.width);
  props.SetMinGroupSizeFactorial(shape.width);
  props.SetDeviceMaxWGSize(8192);
  props.SetMaxPrivateMemorySize(7602176);
  props.SetPrivateMemorySize(256);
  props.SetBarrierBufferSize(64);
  props.SetCanUniteWG(shape.unite);
  UniformKernelArgs args;
  for (auto _ : state) {
    // Cleared on each pass, inside the timing, so that a local size left by the previous call is
    // not taken as input.
    std::memset(&args, 0, sizeof(args));
    args.WorkDim = shape.dims;
    for (size_t i = 0; i < 3; ++i)
      args.GlobalSize_[i] = shape.global[i];
    args.LocalSize_[0][0] = shape.local0;
    args.DeviceConcurrency = shape.concurrency;
    CreateWorkDescription(props, &args, shape.concurrency);
    benchmark::DoNotOptimize(args.LocalSize_[0][0]);
  }
}
// DenseRange includes its upper bound, hence the minus 1: eight rows give arguments 0 to 7, and an
// added row is run without a change here.
BENCHMARK(BM_CreateWorkDescription)->DenseRange(0, sizeof(Shapes) / sizeof(Shapes[0]) - 1);

} // namespace
