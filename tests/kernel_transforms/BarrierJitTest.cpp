//===- BarrierJitTest.cpp - Kernels with barriers, run group by group -----===//
//
// Clang 22 kernels with work-group barriers go through the barrier passes,
// are compiled by the JIT and called once per work-group; every result is
// compared with a host reference.
//
// Two roads. The short one stops after the barrier transformation: the pseudo
// built-ins it emits (the special buffer, the base global id) and the size
// queries are answered by host functions from the group being run, the
// special buffer comes from the test; the work-item id queries are not bound,
// so one the passes left would fail the look-up. The whole one goes on
// through the implicit arguments (argument or thread-local mode), the
// work-item queries, the local buffers and the entry wrapper, and is called
// as the runner calls it: an argument buffer, the group record, and a block of
// the runner's size holding local memory and the special buffer, or none (the
// wrapper then takes both from its own stack); one group after another or at
// once on TBB workers.
//
//===----------------------------------------------------------------------===//

#include "BarrierGroupRunner.h"
#include "KernelPassHarness.h"
#include "WorkGroupGeometry.h"
#include "WorkGroupLaunch.h"

#include "metadata/KernelMetadataAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>
#include <vector>

using namespace geometry;
using barrier_run::CompiledKernels;
using barrier_run::compileKernels;
using barrier_run::enterGroup;

namespace {

std::string fixture(const std::string &Name) {
  return std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/clang22/" + Name;
}

//===----------------------------------------------------------------------===//
// Host references, one per kernel of barriers.cl
//===----------------------------------------------------------------------===//

using Ints = std::vector<int32_t>;

Ints expectedReverse(const NDRange &R, const Ints &A) {
  Ints expected(A.size(), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    for (const WorkItem &wi : items)
      expected[wi.globalLinear()] =
          A[items[wi.groupSize() - 1 - wi.localLinear()].globalLinear()];
  });
  return expected;
}

/// group_sum (`Tree` false) or tree_sum: the sum of the group's inputs.
Ints expectedSums(const NDRange &R, const Ints &A, bool Tree) {
  Ints expected(A.size(), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    int32_t total = 0;
    for (const WorkItem &wi : items)
      total += A[wi.globalLinear()];
    for (const WorkItem &wi : items) {
      uint64_t gid = wi.globalLinear();
      expected[gid] = Tree ? total + static_cast<int32_t>(wi.localLinear()) : total - A[gid];
    }
  });
  return expected;
}

Ints expectedBoolAndUniform(const NDRange &R, const Ints &A, int32_t Threshold) {
  Ints expected(A.size(), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    for (const WorkItem &wi : items) {
      int32_t u = Threshold * 3 + static_cast<int32_t>(wi.LocalSize[0]);
      uint64_t gid = wi.globalId(0);
      expected[gid] = A[gid] > Threshold ? u : -u;
    }
  });
  return expected;
}

Ints expectedPrivateArray(const NDRange &R, const Ints &A) {
  Ints expected(A.size(), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    for (const WorkItem &wi : items) {
      uint64_t gid = wi.globalId(0);
      int32_t s = 0;
      for (uint64_t i = 0; i < 8; ++i)
        s += A[gid] * static_cast<int32_t>((i + gid) % 8) * static_cast<int32_t>(i + 1);
      expected[gid] = s;
    }
  });
  return expected;
}

Ints expectedCallsSync(const NDRange &R, const Ints &A) {
  Ints expected(A.size(), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    uint64_t n = items[0].LocalSize[0];
    Ints row(n);
    for (uint64_t x = 0; x < n; ++x)
      row[x] = A[items[x].globalId(0)];
    for (int32_t k : {1, 10}) {
      Ints next(n);
      for (uint64_t x = 0; x < n; ++x)
        next[x] = row[(x + 1) % n] + k;
      row = next;
    }
    for (uint64_t x = 0; x < n; ++x)
      expected[items[x].globalId(0)] = row[x];
  });
  return expected;
}

Ints expectedHelperIds(const NDRange &R) {
  Ints expected(bufferSize(R), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    for (const WorkItem &wi : items) {
      const WorkItem &other = items[wi.groupSize() - 1 - wi.localLinear()];
      expected[wi.globalLinear()] =
          static_cast<int32_t>(other.Local[0] + 100 * other.Local[1] + 10000 * other.Local[2]);
    }
  });
  return expected;
}

/// guarded_div and guarded_load write one value to every work-item.
Ints expectedEverywhere(const NDRange &R, int32_t Value) {
  Ints expected(bufferSize(R), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    for (const WorkItem &wi : items)
      expected[wi.globalId(0)] = Value;
  });
  return expected;
}

/// The neighbour sums of barrier_calls.cl: each work-item's value plus that
/// of the next work-item of its group in linear order.
Ints neighbourSums(const NDRange &R, const Ints &Values) {
  Ints sums(Values.size(), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    for (const WorkItem &wi : items)
      sums[wi.globalLinear()] =
          Values[wi.globalLinear()] +
          Values[items[(wi.localLinear() + 1) % wi.groupSize()].globalLinear()];
  });
  return sums;
}

Ints expectedCallValues(const NDRange &R, const Ints &A) {
  Ints doubled = neighbourSums(R, A);
  for (int32_t &x : doubled)
    x *= 2;
  Ints expected = neighbourSums(R, doubled);
  // Elements no work-item writes stay 0.
  Ints written(A.size(), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    for (const WorkItem &wi : items)
      written[wi.globalLinear()] = expected[wi.globalLinear()];
  });
  return written;
}

Ints expectedCallResults(const NDRange &R, const Ints &A) {
  Ints sums = neighbourSums(R, A), expected(A.size(), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    for (const WorkItem &wi : items) {
      uint64_t gid = wi.globalLinear();
      expected[gid] = sums[gid] + 42 * 1000 + static_cast<int32_t>(gid) * 7;
    }
  });
  return expected;
}

/// irreducible of barrier_cfgs.cl, stepped through group by group.
Ints expectedIrreducible(const NDRange &R, const Ints &A, int32_t N) {
  Ints expected(A.size(), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    const size_t size = items.size();
    std::vector<uint32_t> s(size);
    for (size_t x = 0; x < size; ++x)
      s[x] = static_cast<uint32_t>(A[items[x].globalLinear()]);
    bool atA = N > 0;
    for (int32_t i = 0;;) {
      if (atA) {
        std::vector<uint32_t> next(size);
        for (size_t x = 0; x < size; ++x)
          next[x] = s[x] + s[(x + 1) % size];
        s = next;
        if (++i >= N)
          break;
      }
      for (size_t x = 0; x < size; ++x)
        s[x] = s[x] * 3 - static_cast<uint32_t>(x);
      i += 2;
      if (i >= N)
        break;
      atA = true;
    }
    for (size_t x = 0; x < size; ++x)
      expected[items[x].globalLinear()] = static_cast<int32_t>(s[x]);
  });
  return expected;
}

Ints expectedSwitch(const NDRange &R, const Ints &A, int32_t Mode) {
  Ints expected(A.size(), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    for (const WorkItem &wi : items) {
      int32_t v = A[wi.globalLinear()];
      if (Mode == 0)
        v = A[items[wi.groupSize() - 1 - wi.localLinear()].globalLinear()];
      else if (Mode == 1)
        v += static_cast<int32_t>(wi.localLinear());
      else
        v = -v;
      expected[wi.globalLinear()] = v;
    }
  });
  return expected;
}

Ints expectedAdjacent(const NDRange &R, const Ints &A) {
  Ints expected(A.size(), 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    for (const WorkItem &wi : items)
      expected[wi.globalLinear()] = A[wi.globalLinear()] * 2 + 1;
  });
  return expected;
}

uint64_t groupItems(const NDRange &R) { return R.Local[0] * R.Local[1] * R.Local[2]; }

/// calls_sync keeps its rows in a program-scope array of 256 ints.
constexpr uint64_t ScratchItems = 256;

//===----------------------------------------------------------------------===//
// The short road: the barrier chain alone
//===----------------------------------------------------------------------===//

/// How a fixture is compiled on the short road.
struct Form {
  const char *Fixture;
  bool Optimised; ///< LLVM's O2 before and after the passes
  const char *Name;
};

/// Clang's output as it stands (every local variable an alloca), the same
/// with O2 around the chain, and raw -O0 output (optnone and noinline on
/// every function: helpers and Clang's kernel bodies stay calls).
const Form Forms[] = {
    {"barriers.ll", false, "AsClangWroteThem"},
    {"barriers.ll", true, "O2AroundThePasses"},
    {"barriers-O0.ll", false, "OptDisabled"},
};

CompiledKernels &compiled(const Form &F) {
  static std::map<std::string, std::unique_ptr<CompiledKernels>> cache;
  std::unique_ptr<CompiledKernels> &entry =
      cache[std::string(F.Fixture) + (F.Optimised ? "|O2" : "")];
  if (!entry)
    entry = compileKernels(fixture(F.Fixture), F.Optimised);
  return *entry;
}

class BarrierKernels : public ::testing::TestWithParam<Form> {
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
  void launch(const std::string &Name, const NDRange &R, const std::function<void()> &Call) {
    uint64_t perItem = m_compiled->BufferSize.at(Name);
    std::vector<unsigned char> buffer(perItem * groupItems(R) + launch::CanaryBytes);
    for (uint64_t gz = 0; gz < numGroups(R, 2); ++gz)
      for (uint64_t gy = 0; gy < numGroups(R, 1); ++gy)
        for (uint64_t gx = 0; gx < numGroups(R, 0); ++gx) {
          std::fill(buffer.end() - launch::CanaryBytes, buffer.end(), launch::Canary);
          enterGroup(R, {gx, gy, gz}, buffer.data());
          Call();
          ASSERT_TRUE(std::all_of(buffer.end() - launch::CanaryBytes, buffer.end(),
                                  [](unsigned char b) { return b == launch::Canary; }))
              << Name << ": the special buffer overran its end";
        }
  }

  CompiledKernels *m_compiled = nullptr;
};

TEST_P(BarrierKernels, LocalMemoryReversal) {
  auto *k = kernel<void(const int32_t *, int32_t *, int32_t *)>("reverse");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges) {
    Ints a = inputFor(R), b(a.size(), 0), local(groupItems(R));
    launch("reverse", R, [&] { k(a.data(), b.data(), local.data()); });
    EXPECT_EQ(b, expectedReverse(R, a)) << rangeName(R);
  }
}

TEST_P(BarrierKernels, Reductions) {
  auto *twoBarriers = kernel<void(const int32_t *, int32_t *, int32_t *)>("group_sum");
  auto *tree = kernel<void(const int32_t *, int32_t *, int32_t *)>("tree_sum");
  ASSERT_TRUE(twoBarriers && tree);
  for (const NDRange &R : Ranges) {
    Ints a = inputFor(R), local(groupItems(R)), sums(a.size(), 0), trees(a.size(), 0);
    launch("group_sum", R, [&] { twoBarriers(a.data(), sums.data(), local.data()); });
    launch("tree_sum", R, [&] { tree(a.data(), trees.data(), local.data()); });
    EXPECT_EQ(sums, expectedSums(R, a, false)) << rangeName(R);
    EXPECT_EQ(trees, expectedSums(R, a, true)) << rangeName(R);
  }
}

TEST_P(BarrierKernels, OneBitAndUniformValuesCrossTheBarrier) {
  auto *k = kernel<void(const int32_t *, int32_t *, int32_t)>("bool_and_uniform");
  ASSERT_NE(k, nullptr);
  const int32_t threshold = 17;
  for (const NDRange &R : Ranges) {
    Ints a = inputFor(R), out(a.size(), 0);
    launch("bool_and_uniform", R, [&] { k(a.data(), out.data(), threshold); });
    EXPECT_EQ(out, expectedBoolAndUniform(R, a, threshold)) << rangeName(R);
  }
}

TEST_P(BarrierKernels, PrivateArrayAcrossTheBarrier) {
  auto *k = kernel<void(const int32_t *, int32_t *)>("private_array");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges) {
    Ints a = inputFor(R), out(a.size(), 0);
    launch("private_array", R, [&] { k(a.data(), out.data()); });
    EXPECT_EQ(out, expectedPrivateArray(R, a)) << rangeName(R);
  }
}

TEST_P(BarrierKernels, SynchronisingFunctionCalledTwice) {
  auto *k = kernel<void(const int32_t *, int32_t *)>("calls_sync");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges) {
    Ints a = inputFor(R), out(a.size(), 0);
    launch("calls_sync", R, [&] { k(a.data(), out.data()); });
    EXPECT_EQ(out, expectedCallsSync(R, a)) << rangeName(R);
  }
}

TEST_P(BarrierKernels, HelperWithoutBarriersReadsTheLocalIds) {
  auto *k = kernel<void(int32_t *, int32_t *)>("helper_ids");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges) {
    Ints out(bufferSize(R), 0), local(groupItems(R));
    launch("helper_ids", R, [&] { k(out.data(), local.data()); });
    EXPECT_EQ(out, expectedHelperIds(R)) << rangeName(R);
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
    struct Case {
      int32_t D;
      int32_t Expected;
    };
    for (Case c : {Case{0, -1}, Case{3, 33}}) {
      Ints out(bufferSize(R), 0);
      launch("guarded_div", R, [&] { divide(out.data(), 100, c.D); });
      EXPECT_EQ(out, expectedEverywhere(R, c.Expected)) << rangeName(R) << " d = " << c.D;
    }
    struct LoadCase {
      const int32_t *P;
      int32_t N;
      int32_t Expected;
    };
    for (LoadCase c : {LoadCase{nullptr, 0, 7}, LoadCase{values, 3, 33}}) {
      Ints out(bufferSize(R), 0);
      launch("guarded_load", R, [&] { load(c.P, out.data(), c.N); });
      EXPECT_EQ(out, expectedEverywhere(R, c.Expected)) << rangeName(R) << " n = " << c.N;
    }
  }
}

std::string formName(const ::testing::TestParamInfo<Form> &info) {
  return std::string(info.param.Name);
}

INSTANTIATE_TEST_SUITE_P(Forms, BarrierKernels, ::testing::ValuesIn(Forms), formName);

// Functions with barriers that are not inlined take and return values of
// each work-item through the special buffer.
class BarrierCalls : public BarrierKernels {};

TEST_P(BarrierCalls, ArgumentsAndResultsOfEachWorkItem) {
  auto *k = kernel<void(const int32_t *, int32_t *, int32_t *)>("call_values");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges) {
    Ints a = inputFor(R), out(a.size(), 0), local(groupItems(R));
    launch("call_values", R, [&] { k(a.data(), out.data(), local.data()); });
    EXPECT_EQ(out, expectedCallValues(R, a)) << rangeName(R);
  }
}

// A result that crosses another barrier of the caller, one that is not used,
// a constant result and an argument returned as it came.
TEST_P(BarrierCalls, ResultsKeptUnusedConstantAndPassedThrough) {
  auto *k = kernel<void(const int32_t *, int32_t *, int32_t *)>("call_results");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges) {
    Ints a = inputFor(R), out(a.size(), 0), local(groupItems(R));
    launch("call_results", R, [&] { k(a.data(), out.data(), local.data()); });
    Ints expected = expectedCallResults(R, a);
    EXPECT_EQ(out, expected) << rangeName(R);
  }
}

const Form CallForms[] = {
    {"barrier_calls.ll", false, "AsClangWroteThem"},
    {"barrier_calls.ll", true, "O2AroundThePasses"},
    {"barrier_calls-O0.ll", false, "OptDisabled"},
};

INSTANTIATE_TEST_SUITE_P(Forms, BarrierCalls, ::testing::ValuesIn(CallForms), formName);

// Compilers of several programs at once share nothing: each thread reads,
// transforms and compiles its own module, then runs its own groups.
TEST(BarrierKernelsConcurrently, EachThreadCompilesAndRunsItsOwnModule) {
  constexpr unsigned Threads = 4;
  const NDRange R{1, {67, 1, 1}, {16, 1, 1}, {5, 0, 0}};
  std::vector<std::string> failures(Threads);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      std::unique_ptr<CompiledKernels> c = compileKernels(fixture("barriers.ll"), t % 2 == 1);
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
      Ints a = inputFor(R), b(a.size(), 0), local(R.Local[0]);
      std::vector<unsigned char> buffer(c->BufferSize.at("reverse") * R.Local[0]);
      for (uint64_t g = 0; g < numGroups(R, 0); ++g) {
        enterGroup(R, {g, 0, 0}, buffer.data());
        k(a.data(), b.data(), local.data());
      }
      if (b != expectedReverse(R, a))
        failures[t] = "wrong result";
    });
  for (std::thread &thread : threads)
    thread.join();
  for (unsigned t = 0; t < Threads; ++t)
    EXPECT_EQ(failures[t], "") << "thread " << t;
}

// Barriers on a cycle with two entries, in the cases of a switch, one after
// another and first in the kernel.
class BarrierControlFlow : public BarrierKernels {};

TEST_P(BarrierControlFlow, CycleWithTwoEntries) {
  auto *k = kernel<void(const int32_t *, int32_t *, int32_t *, int32_t)>("irreducible");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges)
    for (int32_t n : {0, 1, 5, 6}) {
      Ints a = inputFor(R), out(a.size(), 0), local(groupItems(R));
      launch("irreducible", R, [&] { k(a.data(), out.data(), local.data(), n); });
      EXPECT_EQ(out, expectedIrreducible(R, a, n)) << rangeName(R) << ", n = " << n;
    }
}

TEST_P(BarrierControlFlow, BarriersInSwitchCases) {
  auto *k = kernel<void(const int32_t *, int32_t *, int32_t *, int32_t)>("switch_barrier");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges)
    for (int32_t mode : {0, 1, 2}) {
      Ints a = inputFor(R), out(a.size(), 0), local(groupItems(R));
      launch("switch_barrier", R, [&] { k(a.data(), out.data(), local.data(), mode); });
      EXPECT_EQ(out, expectedSwitch(R, a, mode)) << rangeName(R) << ", mode " << mode;
    }
}

TEST_P(BarrierControlFlow, AdjacentBarriersAndOneFirstInTheKernel) {
  auto *k = kernel<void(const int32_t *, int32_t *)>("adjacent_barriers");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges) {
    Ints a = inputFor(R), out(a.size(), 0);
    launch("adjacent_barriers", R, [&] { k(a.data(), out.data()); });
    EXPECT_EQ(out, expectedAdjacent(R, a)) << rangeName(R);
  }
}

const Form ControlFlowForms[] = {
    {"barrier_cfgs.ll", false, "AsClangWroteThem"},
    {"barrier_cfgs.ll", true, "O2AroundThePasses"},
    {"barrier_cfgs-O0.ll", false, "OptDisabled"},
};

INSTANTIATE_TEST_SUITE_P(Forms, BarrierControlFlow, ::testing::ValuesIn(ControlFlowForms),
                         formName);

// An indirect call that may reach a function with a barrier and one
// without: whichever the kernel picks runs for every work-item, with its own
// argument and result.
class BarrierIndirectCalls : public BarrierKernels {};

TEST_P(BarrierIndirectCalls, EitherCalleeRunsForEveryWorkItem) {
  auto *k = kernel<void(const int32_t *, int32_t *, int32_t *, int32_t)>("indirect");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : Ranges)
    for (int32_t which : {0, 1}) {
      Ints a = inputFor(R), out(a.size(), 0), local(groupItems(R));
      launch("indirect", R, [&] { k(a.data(), out.data(), local.data(), which); });
      Ints expected(a.size(), 0);
      forEachGroup(R, [&](const std::vector<WorkItem> &items) {
        for (const WorkItem &wi : items) {
          const WorkItem &next = items[(wi.localLinear() + 1) % wi.groupSize()];
          expected[wi.globalLinear()] =
              2 * (which == 0 ? a[next.globalLinear()] : a[wi.globalLinear()] + 1);
        }
      });
      EXPECT_EQ(out, expected) << rangeName(R) << ", callee " << which;
    }
}

const Form IndirectForms[] = {
    {"../indirect_calls.ll", false, "AsWritten"},
    {"../indirect_calls.ll", true, "O2AroundThePasses"},
};

INSTANTIATE_TEST_SUITE_P(Forms, BarrierIndirectCalls, ::testing::ValuesIn(IndirectForms),
                         formName);

//===----------------------------------------------------------------------===//
// The whole road: entry wrapper, argument buffer, group block
//===----------------------------------------------------------------------===//

const char *const EntryChainHead =
    "sycl-kernel-collapse-stubs,sycl-kernel-equalizer,sycl-kernel-linear-id-resolver,"
    "sycl-kernel-resolve-var-tid-call,sycl-kernel-analysis,sycl-kernel-deduce-max-dim,"
    "sycl-kernel-wgloop-creator,sycl-kernel-barrier-in-function,"
    "sycl-kernel-remove-duplicated-barrier,sycl-kernel-split-on-barrier,"
    "sycl-kernel-reduce-cross-barrier-values,sycl-kernel-barrier";
const char *const EntryChainTail =
    "sycl-kernel-resolve-wi-call,sycl-kernel-local-buffers,sycl-kernel-prepare-args";

struct EntryVariant {
  const char *Fixture;
  bool ThreadLocal; ///< implicit arguments in thread-local globals
  bool Optimised;   ///< LLVM's O2 after the chain
};

std::string entryVariantName(const ::testing::TestParamInfo<EntryVariant> &info) {
  std::string name = info.param.Fixture;
  for (char &c : name)
    if (!isalnum(static_cast<unsigned char>(c)))
      c = '_';
  return name + (info.param.ThreadLocal ? "_tls" : "_args") +
         (info.param.Optimised ? "_O2" : "_chain");
}

launch::CompiledModule &compiledEntries(const EntryVariant &V) {
  std::string pipeline = std::string(EntryChainHead) + "," +
                         (V.ThreadLocal ? "sycl-kernel-add-tls-globals"
                                        : "sycl-kernel-add-implicit-args") +
                         "," + EntryChainTail + (V.Optimised ? ",default<O2>" : "");
  return launch::compileOnce(fixture(V.Fixture), pipeline);
}

uint64_t address(const void *P) { return reinterpret_cast<uint64_t>(P); }

/// One kernel of the fixtures on the whole road: its argument values for a
/// range (buffers it owns), and the reference of its output.
struct EntryRun {
  Ints A, Out;
  std::vector<uint64_t> Values;
  Ints Expected;
};

struct EntryCase {
  const char *Kernel;
  /// Uses program-scope memory: its groups run one after another, at most
  /// `ScratchItems` work-items each.
  bool SharesProgramMemory;
  std::function<void(const NDRange &, EntryRun &)> Make;
};

const EntryCase EntryCases[] = {
    {"reverse", false,
     [](const NDRange &R, EntryRun &run) {
       run.A = inputFor(R);
       run.Out.assign(run.A.size(), 0);
       run.Values = {address(run.A.data()), address(run.Out.data()), groupItems(R) * 4};
       run.Expected = expectedReverse(R, run.A);
     }},
    {"group_sum", false,
     [](const NDRange &R, EntryRun &run) {
       run.A = inputFor(R);
       run.Out.assign(run.A.size(), 0);
       run.Values = {address(run.A.data()), address(run.Out.data()), groupItems(R) * 4};
       run.Expected = expectedSums(R, run.A, false);
     }},
    {"tree_sum", false,
     [](const NDRange &R, EntryRun &run) {
       run.A = inputFor(R);
       run.Out.assign(run.A.size(), 0);
       run.Values = {address(run.A.data()), address(run.Out.data()), groupItems(R) * 4};
       run.Expected = expectedSums(R, run.A, true);
     }},
    {"bool_and_uniform", false,
     [](const NDRange &R, EntryRun &run) {
       run.A = inputFor(R);
       run.Out.assign(run.A.size(), 0);
       run.Values = {address(run.A.data()), address(run.Out.data()), 17};
       run.Expected = expectedBoolAndUniform(R, run.A, 17);
     }},
    {"private_array", false,
     [](const NDRange &R, EntryRun &run) {
       run.A = inputFor(R);
       run.Out.assign(run.A.size(), 0);
       run.Values = {address(run.A.data()), address(run.Out.data())};
       run.Expected = expectedPrivateArray(R, run.A);
     }},
    {"calls_sync", true,
     [](const NDRange &R, EntryRun &run) {
       run.A = inputFor(R);
       run.Out.assign(run.A.size(), 0);
       run.Values = {address(run.A.data()), address(run.Out.data())};
       run.Expected = expectedCallsSync(R, run.A);
     }},
    {"helper_ids", false,
     [](const NDRange &R, EntryRun &run) {
       run.Out.assign(bufferSize(R), 0);
       run.Values = {address(run.Out.data()), groupItems(R) * 4};
       run.Expected = expectedHelperIds(R);
     }},
    {"guarded_div", false,
     [](const NDRange &R, EntryRun &run) {
       run.Out.assign(bufferSize(R), 0);
       run.Values = {address(run.Out.data()), 100, 0};
       run.Expected = expectedEverywhere(R, -1);
     }},
    {"guarded_load", false,
     [](const NDRange &R, EntryRun &run) {
       run.Out.assign(bufferSize(R), 0);
       run.Values = {0, address(run.Out.data()), 0};
       run.Expected = expectedEverywhere(R, 7);
     }},
    {"call_values", false,
     [](const NDRange &R, EntryRun &run) {
       run.A = inputFor(R);
       run.Out.assign(run.A.size(), 0);
       run.Values = {address(run.A.data()), address(run.Out.data()), groupItems(R) * 4};
       run.Expected = expectedCallValues(R, run.A);
     }},
    {"call_results", false,
     [](const NDRange &R, EntryRun &run) {
       run.A = inputFor(R);
       run.Out.assign(run.A.size(), 0);
       run.Values = {address(run.A.data()), address(run.Out.data()), groupItems(R) * 4};
       run.Expected = expectedCallResults(R, run.A);
     }},
    {"irreducible", false,
     [](const NDRange &R, EntryRun &run) {
       run.A = inputFor(R);
       run.Out.assign(run.A.size(), 0);
       run.Values = {address(run.A.data()), address(run.Out.data()), groupItems(R) * 4, 5};
       run.Expected = expectedIrreducible(R, run.A, 5);
     }},
    {"switch_barrier", false,
     [](const NDRange &R, EntryRun &run) {
       run.A = inputFor(R);
       run.Out.assign(run.A.size(), 0);
       run.Values = {address(run.A.data()), address(run.Out.data()), groupItems(R) * 4, 0};
       run.Expected = expectedSwitch(R, run.A, 0);
     }},
    {"adjacent_barriers", false,
     [](const NDRange &R, EntryRun &run) {
       run.A = inputFor(R);
       run.Out.assign(run.A.size(), 0);
       run.Values = {address(run.A.data()), address(run.Out.data())};
       run.Expected = expectedAdjacent(R, run.A);
     }},
};

/// Beyond the table every kernel runs with: many groups of the largest local
/// size, and two- and three-dimensional groups of hundreds of work-items.
const NDRange LargeRanges[] = {
    {1, {1 << 15, 1, 1}, {1024, 1, 1}, {0, 0, 0}},
    {1, {5000, 1, 1}, {4096, 1, 1}, {3, 0, 0}},
    {2, {70, 33, 1}, {32, 16, 1}, {0, 2, 0}},
    {3, {17, 16, 9}, {8, 8, 8}, {1, 1, 1}},
};

class BarrierEntries : public ::testing::TestWithParam<EntryVariant> {
protected:
  void SetUp() override {
    launch::CompiledModule &c = compiledEntries(GetParam());
    ASSERT_EQ(c.Error, "");
    m_compiled = &c;
  }

  /// Runs every case over `Table` on the four roads; the special buffer of
  /// a supplied block is checked to end where the block ends.
  void runTable(const std::vector<NDRange> &Table) {
    const launch::LaunchMode modes[] = {{true, false}, {false, false}, {true, true},
                                        {false, true}};
    unsigned kernels = 0;
    for (const EntryCase &c : EntryCases) {
      auto found = m_compiled->Kernels.find(c.Kernel);
      if (found == m_compiled->Kernels.end())
        continue;
      ++kernels;
      const launch::CompiledKernel &k = found->second;
      EXPECT_GT(k.Layout.BarrierBufferSize, 0u) << c.Kernel;
      for (const NDRange &R : Table) {
        if (c.SharesProgramMemory && groupItems(R) > ScratchItems)
          continue;
        for (launch::LaunchMode mode : modes) {
          if (c.SharesProgramMemory && mode.Parallel)
            continue;
          EntryRun run;
          c.Make(R, run);
          ASSERT_EQ(run.Values.size(), k.Layout.Arguments.size()) << c.Kernel;
          EXPECT_EQ(launch::runGroups(k.Code, k.Layout, R, run.Values, mode), 0u)
              << c.Kernel << ", " << rangeName(R) << ", " << launch::modeName(mode)
              << ": groups overran the end of their block";
          EXPECT_EQ(run.Out, run.Expected)
              << c.Kernel << ", " << rangeName(R) << ", " << launch::modeName(mode);
        }
      }
    }
    EXPECT_EQ(kernels, m_compiled->Kernels.size()) << "kernels of the fixture without a case";
  }

  launch::CompiledModule *m_compiled = nullptr;
};

TEST_P(BarrierEntries, EveryKernelOnBothMemoryRoads) {
  runTable(std::vector<NDRange>(std::begin(Ranges), std::end(Ranges)));
}

TEST_P(BarrierEntries, ManyGroupsAndLargeGroups) {
  runTable(std::vector<NDRange>(std::begin(LargeRanges), std::end(LargeRanges)));
}

const EntryVariant EntryVariants[] = {
    {"barriers.ll", false, false},    {"barriers.ll", false, true},
    {"barriers.ll", true, false},     {"barriers.ll", true, true},
    {"barriers-O0.ll", false, false}, {"barriers-O0.ll", true, true},
    {"barrier_calls.ll", false, true}, {"barrier_calls.ll", true, false},
    {"barrier_calls-O0.ll", false, false},
    {"barrier_cfgs.ll", false, true}, {"barrier_cfgs.ll", true, false},
    {"barrier_cfgs-O0.ll", true, false},
};

INSTANTIATE_TEST_SUITE_P(Chain, BarrierEntries, ::testing::ValuesIn(EntryVariants),
                         entryVariantName);

} // namespace
