//===- BenchWorkGroupLoops.cpp - Compiled kernels called group by group ----===//
//
// The guarded vector add of the work-group fixture, through the work-group
// chain and O2, run over 2^24 ints with local size 256 one group at a time as
// the kernel runner calls it, beside the same loop in C++ built without
// vectorisation. The compiled kernel should come within 1.5 times the C++
// loop. An empty kernel gives the cost of one group call.
//
//===----------------------------------------------------------------------===//

#include "KernelPassHarness.h"
#include "WorkGroupLaunch.h"

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

void referenceVectorAdd(const int32_t *a, const int32_t *b, int32_t *c, uint32_t n,
                        size_t begin, size_t end);

namespace {

constexpr size_t Items = size_t(1) << 24;
constexpr size_t LocalSize = 256;
constexpr size_t EmptyGroups = size_t(1) << 16;

const char *const Chain =
    "sycl-kernel-collapse-stubs,sycl-kernel-equalizer,sycl-kernel-linear-id-resolver,"
    "sycl-kernel-resolve-var-tid-call,sycl-kernel-analysis,sycl-kernel-deduce-max-dim,"
    "sycl-kernel-wgloop-creator,sycl-kernel-add-implicit-args,sycl-kernel-resolve-wi-call,"
    "sycl-kernel-local-buffers,sycl-kernel-prepare-args,default<O2>";

struct CompiledKernel {
  launch::Entry *Code = nullptr;
  launch::KernelLayout Layout;
};

/// The vector add and the empty kernel through the chain, compiled once; null
/// code when that fails (the reason in `Error`).
struct Compiled {
  harness::KernelJit Jit;
  CompiledKernel VectorAdd, Empty;
  std::string Error;

  Compiled() {
    if (!Jit.error().empty()) {
      Error = Jit.error();
      return;
    }
    add("work_groups.ll", "vector_add", VectorAdd);
    add("empty.ll", "empty", Empty);
  }

  void add(const std::string &File, const std::string &Kernel, CompiledKernel &Out) {
    auto context = std::make_unique<llvm::LLVMContext>();
    std::unique_ptr<llvm::Module> M = harness::runPassesOnFile(
        std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/clang22/" + File, Chain, *context, Error);
    if (!M)
      return;
    Out.Layout = launch::KernelLayout::of(M->getFunction(Kernel));
    if (std::string failed = Jit.addModule(std::move(M), std::move(context)); !failed.empty()) {
      Error = failed;
      return;
    }
    Out.Code = Jit.lookupFunction<launch::Entry>(Kernel);
    if (!Out.Code)
      Error = Kernel + " is not in the JIT";
  }
};

Compiled &compiled() {
  static Compiled instance;
  return instance;
}

struct Vectors {
  std::vector<int32_t> A, B, C;
  Vectors() : A(Items), B(Items), C(Items) {
    std::iota(A.begin(), A.end(), 0);
    std::iota(B.begin(), B.end(), 7);
  }
};

Vectors &vectors() {
  static Vectors instance;
  return instance;
}

uint64_t address(const void *P) { return reinterpret_cast<uint64_t>(P); }

void BM_CompiledVectorAddGroupByGroup(benchmark::State &state) {
  Compiled &c = compiled();
  if (!c.Error.empty()) {
    state.SkipWithError(c.Error.c_str());
    return;
  }
  Vectors &v = vectors();
  const size_t global[3] = {Items, 1, 1}, local[3] = {LocalSize, 1, 1}, offset[3] = {0, 0, 0};
  launch::ArgumentBuffer buffer(
      c.VectorAdd.Layout, 1, global, local, offset,
      {address(v.A.data()), address(v.B.data()), address(v.C.data()), uint32_t(Items)});
  for (auto _ : state) {
    for (size_t g = 0; g < Items / LocalSize; ++g) {
      const size_t record[4] = {g, 0, 0, 0};
      c.VectorAdd.Code(buffer.data(), record, nullptr);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Items);
}
BENCHMARK(BM_CompiledVectorAddGroupByGroup)->Unit(benchmark::kMillisecond);

void BM_CppVectorAddGroupByGroup(benchmark::State &state) {
  Vectors &v = vectors();
  for (auto _ : state) {
    for (size_t g = 0; g < Items / LocalSize; ++g)
      referenceVectorAdd(v.A.data(), v.B.data(), v.C.data(), uint32_t(Items), g * LocalSize,
                         (g + 1) * LocalSize);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Items);
}
BENCHMARK(BM_CppVectorAddGroupByGroup)->Unit(benchmark::kMillisecond);

/// Groups of one work-item of a kernel that does nothing: items per second
/// here are group calls per second.
void BM_EmptyKernelPerGroup(benchmark::State &state) {
  Compiled &c = compiled();
  if (!c.Error.empty()) {
    state.SkipWithError(c.Error.c_str());
    return;
  }
  const size_t global[3] = {EmptyGroups, 1, 1}, local[3] = {1, 1, 1}, offset[3] = {0, 0, 0};
  launch::ArgumentBuffer buffer(c.Empty.Layout, 1, global, local, offset, {});
  for (auto _ : state)
    for (size_t g = 0; g < EmptyGroups; ++g) {
      const size_t record[4] = {g, 0, 0, 0};
      c.Empty.Code(buffer.data(), record, nullptr);
    }
  state.SetItemsProcessed(state.iterations() * EmptyGroups);
}
BENCHMARK(BM_EmptyKernelPerGroup)->Unit(benchmark::kMicrosecond);

} // namespace
