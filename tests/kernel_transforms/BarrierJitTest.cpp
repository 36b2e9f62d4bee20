//===- BarrierJitTest.cpp - Kernels with barriers, run group by group -----===//
//
// Clang 22 kernels with work-group barriers go through the barrier passes,
// are compiled by the JIT and called once per work-group, as the runner
// does; every result is compared with a host reference. The pseudo
// built-ins the barrier transformation emits (the special buffer, the base
// global id) and the size queries are answered by host functions from the
// group being run; the work-item id queries are not bound, so one the passes
// left would fail the look-up.
//
//===----------------------------------------------------------------------===//

#include "BarrierGroupRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>
#include <vector>

using namespace barrier_run;

namespace {

/// The geometry table every kernel runs with. Uneven divisions give partial
/// last groups.
const NDRange Ranges[] = {
    {1, {64, 1, 1}, {16, 1, 1}, {0, 0, 0}},
    {1, {67, 1, 1}, {16, 1, 1}, {5, 0, 0}},
    {2, {10, 7, 1}, {4, 3, 1}, {2, 1, 0}},
    {3, {5, 4, 3}, {2, 2, 2}, {1, 0, 7}},
    {3, {4, 4, 4}, {1, 1, 1}, {0, 0, 0}},
    {1, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}},
};

/// Ids of one work-item, as the reference computes them.
struct WorkItem {
  Dims Local;
  Dims LocalSize;
  Dims Group;
  const NDRange *Range;

  uint64_t globalId(unsigned d) const {
    return Group[d] * Range->Local[d] + Local[d] + Range->Offset[d];
  }
  uint64_t localLinear() const {
    return (Local[2] * LocalSize[1] + Local[1]) * LocalSize[0] + Local[0];
  }
  uint64_t globalLinear() const {
    uint64_t g[3];
    for (unsigned d = 0; d < 3; ++d)
      g[d] = globalId(d) - Range->Offset[d];
    return (g[2] * Range->Global[1] + g[1]) * Range->Global[0] + g[0];
  }
  uint64_t groupSize() const { return LocalSize[0] * LocalSize[1] * LocalSize[2]; }
};

/// Calls `Body` once per group with the group's work-items in linear order.
void forEachGroup(const NDRange &R,
                  const std::function<void(const std::vector<WorkItem> &)> &Body) {
  for (uint64_t gz = 0; gz < numGroups(R, 2); ++gz)
    for (uint64_t gy = 0; gy < numGroups(R, 1); ++gy)
      for (uint64_t gx = 0; gx < numGroups(R, 0); ++gx) {
        Dims g{gx, gy, gz};
        Dims size{groupLocalSize(R, 0, gx), groupLocalSize(R, 1, gy),
                  groupLocalSize(R, 2, gz)};
        std::vector<WorkItem> items;
        for (uint64_t z = 0; z < size[2]; ++z)
          for (uint64_t y = 0; y < size[1]; ++y)
            for (uint64_t x = 0; x < size[0]; ++x)
              items.push_back({{x, y, z}, size, g, &R});
        Body(items);
      }
}

/// Elements every buffer of a launch has: enough for linear ids and for
/// global ids with their offset.
size_t bufferSize(const NDRange &R) {
  size_t n = 1;
  for (unsigned d = 0; d < 3; ++d)
    n *= R.Global[d] + R.Offset[d];
  return n;
}

std::vector<int32_t> inputFor(const NDRange &R) {
  std::vector<int32_t> a(bufferSize(R));
  for (size_t i = 0; i < a.size(); ++i)
    a[i] = static_cast<int32_t>((i * 7919 + 13) % 1000) - 500;
  return a;
}

constexpr size_t CanaryBytes = 64;
constexpr unsigned char Canary = 0xA5;

/// The two forms every kernel runs in: Clang's output as it stands (every
/// local variable an alloca; Clang's kernel stubs inlined), and LLVM's O2
/// before and after the passes.
CompiledKernels &compiled(bool Optimised) {
  static std::map<bool, std::unique_ptr<CompiledKernels>> cache;
  std::unique_ptr<CompiledKernels> &entry = cache[Optimised];
  if (!entry)
    entry = compileKernels(std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/clang22/barriers.ll",
                           Optimised);
  return *entry;
}

class BarrierKernels : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    CompiledKernels &c = compiled(GetParam());
    ASSERT_EQ(c.Error, "");
    m_compiled = &c;
  }

  template <class Signature> Signature *kernel(const std::string &Name) {
    std::string error;
    void *address = m_compiled->Jit.lookup(Name, &error);
    EXPECT_NE(address, nullptr) << Name << ": " << error;
    return reinterpret_cast<Signature *>(address);
  }

  /// Runs `Call` once per group of `R` with a special buffer of the
  /// kernel's size for the whole group, followed by canary bytes that must
  /// survive.
  void launch(const std::string &Name, const NDRange &R,
              const std::function<void()> &Call) {
    uint64_t perItem = m_compiled->BufferSize.at(Name);
    std::vector<unsigned char> buffer(perItem * R.Local[0] * R.Local[1] * R.Local[2] +
                                      CanaryBytes);
    for (uint64_t gz = 0; gz < numGroups(R, 2); ++gz)
      for (uint64_t gy = 0; gy < numGroups(R, 1); ++gy)
        for (uint64_t gx = 0; gx < numGroups(R, 0); ++gx) {
          std::fill(buffer.end() - CanaryBytes, buffer.end(), Canary);
          enterGroup(R, {gx, gy, gz}, buffer.data());
          Call();
          ASSERT_TRUE(std::all_of(buffer.end() - CanaryBytes, buffer.end(),
                                  [](unsigned char b) { return b == Canary; }))
              << Name << ": the special buffer overran its end";
        }
  }

  CompiledKernels *m_compiled = nullptr;
};

std::string rangeName(const NDRange &R) {
  std::string name = std::to_string(R.WorkDim) + "-D global";
  for (unsigned d = 0; d < R.WorkDim; ++d)
    name.append(" ").append(std::to_string(R.Global[d]));
  name += " local";
  for (unsigned d = 0; d < R.WorkDim; ++d)
    name.append(" ").append(std::to_string(R.Local[d]));
  return name;
}

TEST_P(BarrierKernels, LocalMemoryReversal) {
  auto *k = kernel<void(const int32_t *, int32_t *, int32_t *)>("reverse");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges) {
    std::vector<int32_t> a = inputFor(R), b(a.size(), 0), expected(a.size(), 0);
    std::vector<int32_t> local(R.Local[0] * R.Local[1] * R.Local[2]);
    forEachGroup(R, [&](const std::vector<WorkItem> &items) {
      for (const WorkItem &wi : items)
        expected[wi.globalLinear()] =
            a[items[wi.groupSize() - 1 - wi.localLinear()].globalLinear()];
    });
    launch("reverse", R, [&] { k(a.data(), b.data(), local.data()); });
    EXPECT_EQ(b, expected) << rangeName(R);
  }
}

TEST_P(BarrierKernels, Reductions) {
  auto *twoBarriers = kernel<void(const int32_t *, int32_t *, int32_t *)>("group_sum");
  auto *tree = kernel<void(const int32_t *, int32_t *, int32_t *)>("tree_sum");
  ASSERT_TRUE(twoBarriers && tree);
  for (const NDRange &R : Ranges) {
    std::vector<int32_t> a = inputFor(R), local(R.Local[0] * R.Local[1] * R.Local[2]);
    std::vector<int32_t> sums(a.size(), 0), sumsExpected(a.size(), 0);
    std::vector<int32_t> trees(a.size(), 0), treesExpected(a.size(), 0);
    forEachGroup(R, [&](const std::vector<WorkItem> &items) {
      // Both kernels use dimension 0 only: a group is its row of items.
      int32_t total = 0;
      for (uint64_t x = 0; x < items[0].LocalSize[0]; ++x)
        total += a[items[x].globalId(0)];
      for (uint64_t x = 0; x < items[0].LocalSize[0]; ++x) {
        uint64_t gid = items[x].globalId(0);
        sumsExpected[gid] = total - a[gid];
        treesExpected[gid] = total + static_cast<int32_t>(x);
      }
    });
    launch("group_sum", R, [&] { twoBarriers(a.data(), sums.data(), local.data()); });
    launch("tree_sum", R, [&] { tree(a.data(), trees.data(), local.data()); });
    EXPECT_EQ(sums, sumsExpected) << rangeName(R);
    EXPECT_EQ(trees, treesExpected) << rangeName(R);
  }
}

TEST_P(BarrierKernels, OneBitAndUniformValuesCrossTheBarrier) {
  auto *k = kernel<void(const int32_t *, int32_t *, int32_t)>("bool_and_uniform");
  ASSERT_NE(k, nullptr);
  const int32_t threshold = 17;
  for (const NDRange &R : Ranges) {
    std::vector<int32_t> a = inputFor(R), out(a.size(), 0), expected(a.size(), 0);
    forEachGroup(R, [&](const std::vector<WorkItem> &items) {
      for (const WorkItem &wi : items) {
        int32_t u = threshold * 3 + static_cast<int32_t>(wi.LocalSize[0]);
        uint64_t gid = wi.globalId(0);
        expected[gid] = a[gid] > threshold ? u : -u;
      }
    });
    launch("bool_and_uniform", R, [&] { k(a.data(), out.data(), threshold); });
    EXPECT_EQ(out, expected) << rangeName(R);
  }
}

TEST_P(BarrierKernels, PrivateArrayAcrossTheBarrier) {
  auto *k = kernel<void(const int32_t *, int32_t *)>("private_array");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges) {
    std::vector<int32_t> a = inputFor(R), out(a.size(), 0), expected(a.size(), 0);
    forEachGroup(R, [&](const std::vector<WorkItem> &items) {
      for (const WorkItem &wi : items) {
        uint64_t gid = wi.globalId(0);
        int32_t s = 0;
        for (uint64_t i = 0; i < 8; ++i)
          s += a[gid] * static_cast<int32_t>((i + gid) % 8) * static_cast<int32_t>(i + 1);
        expected[gid] = s;
      }
    });
    launch("private_array", R, [&] { k(a.data(), out.data()); });
    EXPECT_EQ(out, expected) << rangeName(R);
  }
}

TEST_P(BarrierKernels, SynchronisingFunctionCalledTwice) {
  auto *k = kernel<void(const int32_t *, int32_t *)>("calls_sync");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges) {
    std::vector<int32_t> a = inputFor(R), out(a.size(), 0), expected(a.size(), 0);
    forEachGroup(R, [&](const std::vector<WorkItem> &items) {
      uint64_t n = items[0].LocalSize[0];
      std::vector<int32_t> row(n);
      for (uint64_t x = 0; x < n; ++x)
        row[x] = a[items[x].globalId(0)];
      for (int32_t k : {1, 10}) {
        std::vector<int32_t> next(n);
        for (uint64_t x = 0; x < n; ++x)
          next[x] = row[(x + 1) % n] + k;
        row = next;
      }
      for (uint64_t x = 0; x < n; ++x)
        expected[items[x].globalId(0)] = row[x];
    });
    launch("calls_sync", R, [&] { k(a.data(), out.data()); });
    EXPECT_EQ(out, expected) << rangeName(R);
  }
}

TEST_P(BarrierKernels, HelperWithoutBarriersReadsTheLocalIds) {
  auto *k = kernel<void(int32_t *, int32_t *)>("helper_ids");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges) {
    std::vector<int32_t> out(bufferSize(R), 0), expected(out.size(), 0);
    std::vector<int32_t> local(R.Local[0] * R.Local[1] * R.Local[2]);
    forEachGroup(R, [&](const std::vector<WorkItem> &items) {
      for (const WorkItem &wi : items) {
        const WorkItem &other = items[wi.groupSize() - 1 - wi.localLinear()];
        expected[wi.globalLinear()] = static_cast<int32_t>(
            other.Local[0] + 100 * other.Local[1] + 10000 * other.Local[2]);
      }
    });
    launch("helper_ids", R, [&] { k(out.data(), local.data()); });
    EXPECT_EQ(out, expected) << rangeName(R);
  }
}

// A value of the whole group that crosses a barrier is computed where the
// kernel computes it: a division by zero or a load out of bounds the kernel
// guards against never runs.
TEST_P(BarrierKernels, GuardedValuesRunOnlyWhereGuarded) {
  auto *divide = kernel<void(int32_t *, int32_t, int32_t)>("guarded_div");
  auto *load = kernel<void(const int32_t *, int32_t *, int32_t)>("guarded_load");
  ASSERT_TRUE(divide && load);
  const int32_t values[] = {11, 22, 33};
  for (const NDRange &R : Ranges) {
    size_t n = bufferSize(R);
    struct Case {
      int32_t D;
      int32_t Expected;
    };
    for (Case c : {Case{0, -1}, Case{3, 33}}) {
      std::vector<int32_t> out(n, 0), expected(n, 0);
      forEachGroup(R, [&](const std::vector<WorkItem> &items) {
        for (const WorkItem &wi : items)
          expected[wi.globalId(0)] = c.Expected;
      });
      launch("guarded_div", R, [&] { divide(out.data(), 100, c.D); });
      EXPECT_EQ(out, expected) << rangeName(R) << " d = " << c.D;
    }
    struct LoadCase {
      const int32_t *P;
      int32_t N;
      int32_t Expected;
    };
    for (LoadCase c : {LoadCase{nullptr, 0, 7}, LoadCase{values, 3, 33}}) {
      std::vector<int32_t> out(n, 0), expected(n, 0);
      forEachGroup(R, [&](const std::vector<WorkItem> &items) {
        for (const WorkItem &wi : items)
          expected[wi.globalId(0)] = c.Expected;
      });
      launch("guarded_load", R, [&] { load(c.P, out.data(), c.N); });
      EXPECT_EQ(out, expected) << rangeName(R) << " n = " << c.N;
    }
  }
}

// Compilers of several programs at once share nothing: each thread reads,
// transforms and compiles its own module, then runs its own groups.
TEST(BarrierKernelsConcurrently, EachThreadCompilesAndRunsItsOwnModule) {
  constexpr unsigned Threads = 4;
  const NDRange R{1, {67, 1, 1}, {16, 1, 1}, {5, 0, 0}};
  std::vector<std::string> failures(Threads);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      std::unique_ptr<CompiledKernels> c = compileKernels(
          std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/clang22/barriers.ll", t % 2 == 1);
      if (!c->Error.empty()) {
        failures[t] = c->Error;
        return;
      }
      auto *k = reinterpret_cast<void (*)(const int32_t *, int32_t *, int32_t *)>(
          c->Jit.lookup("reverse"));
      if (!k) {
        failures[t] = "no kernel";
        return;
      }
      std::vector<int32_t> a = inputFor(R), b(a.size(), 0), expected(a.size(), 0);
      std::vector<int32_t> local(R.Local[0]);
      std::vector<unsigned char> buffer(c->BufferSize.at("reverse") * R.Local[0]);
      forEachGroup(R, [&](const std::vector<WorkItem> &items) {
        for (const WorkItem &wi : items)
          expected[wi.globalLinear()] =
              a[items[wi.groupSize() - 1 - wi.localLinear()].globalLinear()];
      });
      for (uint64_t g = 0; g < numGroups(R, 0); ++g) {
        enterGroup(R, {g, 0, 0}, buffer.data());
        k(a.data(), b.data(), local.data());
      }
      if (b != expected)
        failures[t] = "wrong result";
    });
  for (std::thread &thread : threads)
    thread.join();
  for (unsigned t = 0; t < Threads; ++t)
    EXPECT_EQ(failures[t], "") << "thread " << t;
}

INSTANTIATE_TEST_SUITE_P(Forms, BarrierKernels, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return info.param ? std::string("O2AroundThePasses")
                                             : std::string("AsClangWroteThem");
                         });

} // namespace
