//===- GroupCollectivesJitTest.cpp - Work-group collectives, run group by group ===//
//
// Clang 22 kernels calling work-group reductions, scans, broadcasts, all and
// any go through the collective rewrite and the barrier chain, with the
// per-item forms taken from a small library written to the rewrite's
// contract, and are called once per work-group. The per-item calls run in
// linear local-id order, so the host folds in that order and every result,
// float and half included, must match bit for bit.
//
//===----------------------------------------------------------------------===//

#include "BarrierGroupRunner.h"
#include "WorkGroupGeometry.h"
#include "WorkGroupLaunch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <vector>

using namespace geometry;
using barrier_run::CompiledKernels;
using barrier_run::compileKernels;
using barrier_run::enterGroup;

namespace {

std::string fixture(const std::string &Name) {
  return std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/clang22/" + Name;
}

/// A partial last group (1000 = 15 × 64 + 40), 2-D and 3-D groups with
/// partial groups and offsets, and a single work-item.
const NDRange CollectiveRanges[] = {
    {1, {1000, 1, 1}, {64, 1, 1}, {0, 0, 0}},
    {2, {10, 7, 1}, {4, 3, 1}, {2, 1, 0}},
    {3, {5, 4, 3}, {2, 2, 2}, {1, 0, 7}},
    {1, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}},
};

struct Form {
  const char *Fixture;
  bool Optimised;
  const char *Name;
};

const Form Forms[] = {
    {"collectives.ll", false, "AsClangWroteThem"},
    {"collectives.ll", true, "O2AroundThePasses"},
    {"collectives-O0.ll", false, "OptDisabled"},
};

std::string formName(const ::testing::TestParamInfo<Form> &Info) { return Info.param.Name; }

CompiledKernels &compiled(const Form &F) {
  static std::map<std::string, std::unique_ptr<CompiledKernels>> cache;
  std::unique_ptr<CompiledKernels> &entry =
      cache[std::string(F.Fixture) + (F.Optimised ? "|O2" : "")];
  if (!entry)
    entry = compileKernels(fixture(F.Fixture), F.Optimised, fixture("group_library.ll"));
  return *entry;
}

//===----------------------------------------------------------------------===//
// Element types: the value the host computes with and the bits it stores
//===----------------------------------------------------------------------===//

template <class Value, class Bits> struct Element {
  using V = Value;
  using B = Bits;
  static B bits(V v) {
    B b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  }
  static V value(B b) {
    V v;
    std::memcpy(&v, &b, sizeof v);
    return v;
  }
  // Each operation rounds to the element type, as the kernel's does.
  static V add(V a, V x) {
    if constexpr (std::is_same_v<V, _Float16>)
      return static_cast<V>(static_cast<float>(a) + static_cast<float>(x));
    else
      return static_cast<V>(a + x);
  }
  static V min(V a, V x) { return x < a ? x : a; }
  static V max(V a, V x) { return x > a ? x : a; }
  static V lowest() {
    if constexpr (std::is_floating_point_v<V> || std::is_same_v<V, _Float16>)
      return static_cast<V>(-std::numeric_limits<float>::infinity());
    else
      return std::numeric_limits<V>::lowest();
  }
  static V highest() {
    if constexpr (std::is_floating_point_v<V> || std::is_same_v<V, _Float16>)
      return static_cast<V>(std::numeric_limits<float>::infinity());
    else
      return std::numeric_limits<V>::max();
  }
};

using IntElement = Element<int32_t, int32_t>;
using UIntElement = Element<uint32_t, uint32_t>;
using LongElement = Element<int64_t, int64_t>;
using ULongElement = Element<uint64_t, uint64_t>;
using FloatElement = Element<float, uint32_t>;
using DoubleElement = Element<double, uint64_t>;
using HalfElement = Element<_Float16, uint16_t>;

/// Inputs whose sums depend on the order of the fold where the type rounds
/// or wraps.
template <class E> typename E::V inputValue(uint64_t i) {
  using V = typename E::V;
  int64_t spread = static_cast<int64_t>((i * 7919 + 13) % 1000) - 500;
  if constexpr (std::is_same_v<V, int32_t>)
    return static_cast<V>(spread);
  else if constexpr (std::is_same_v<V, int64_t>)
    return spread * 10000000007LL;
  else if constexpr (std::is_same_v<V, uint32_t>)
    return static_cast<V>(i * 2654435761u + 17);
  else if constexpr (std::is_same_v<V, uint64_t>)
    return i * 0x9E3779B97F4A7C15ull + 3;
  else if constexpr (std::is_same_v<V, float>)
    return static_cast<float>(spread) / 7.0f;
  else if constexpr (std::is_same_v<V, double>)
    return static_cast<double>(spread) / 7.0 + 1e-9 * static_cast<double>(i);
  else
    return static_cast<V>(static_cast<float>(static_cast<int64_t>((i * 37) % 200) - 100) / 8.0f);
}

constexpr unsigned Results = 10;

/// collectives_<T>: reduce add/min/max, inclusive then exclusive scans of
/// the same, and the broadcast of the group's last work-item.
template <class E>
std::vector<typename E::B> expectedCollectives(const NDRange &R,
                                               const std::vector<typename E::B> &In) {
  using V = typename E::V;
  std::vector<typename E::B> out(In.size() * Results, 0);
  forEachGroup(R, [&](const std::vector<WorkItem> &items) {
    V sum = 0, low = E::highest(), high = E::lowest();
    std::vector<V> incAdd, incMin, incMax, excAdd, excMin, excMax;
    for (const WorkItem &wi : items) {
      V x = E::value(In[wi.globalLinear()]);
      excAdd.push_back(sum);
      excMin.push_back(low);
      excMax.push_back(high);
      sum = E::add(sum, x);
      low = E::min(low, x);
      high = E::max(high, x);
      incAdd.push_back(sum);
      incMin.push_back(low);
      incMax.push_back(high);
    }
    V last = E::value(In[items.back().globalLinear()]);
    for (size_t k = 0; k < items.size(); ++k) {
      typename E::B *o = &out[items[k].globalLinear() * Results];
      const V row[Results] = {sum,       low,       high,      incAdd[k], incMin[k],
                              incMax[k], excAdd[k], excMin[k], excMax[k], last};
      for (unsigned j = 0; j < Results; ++j)
        o[j] = E::bits(row[j]);
    }
  });
  return out;
}

class GroupCollectives : public ::testing::TestWithParam<Form> {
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

  /// Calls `Call` once per group of `R` with a special buffer of the
  /// kernel's size, followed by canary bytes that must survive.
  void launch(const std::string &Name, const NDRange &R, const std::function<void()> &Call) {
    uint64_t perItem = m_compiled->BufferSize.at(Name);
    std::vector<unsigned char> buffer(perItem * R.Local[0] * R.Local[1] * R.Local[2] +
                                      launch::CanaryBytes);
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

  template <class E> void checkType(const std::string &Type) {
    using B = typename E::B;
    std::string name = "collectives_" + Type;
    auto *k = kernel<void(const B *, B *)>(name);
    ASSERT_NE(k, nullptr);
    for (const NDRange &R : CollectiveRanges) {
      std::vector<B> in(bufferSize(R)), out(in.size() * Results, 0);
      for (size_t i = 0; i < in.size(); ++i)
        in[i] = E::bits(inputValue<E>(i));
      launch(name, R, [&] { k(in.data(), out.data()); });
      std::vector<B> expected = expectedCollectives<E>(R, in);
      ASSERT_EQ(out.size(), expected.size());
      for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], expected[i])
            << name << ", " << rangeName(R) << ": work-item " << i / Results << ", result "
            << i % Results << " (0-2 reduce add/min/max, 3-5 inclusive, 6-8 exclusive, 9 broadcast)";
    }
  }

  CompiledKernels *m_compiled = nullptr;
};

TEST_P(GroupCollectives, ReductionsScansAndBroadcastsOfEveryElementType) {
  checkType<IntElement>("int");
  checkType<UIntElement>("uint");
  checkType<LongElement>("long");
  checkType<ULongElement>("ulong");
  checkType<FloatElement>("float");
  checkType<DoubleElement>("double");
  checkType<HalfElement>("half");
}

// all and any over a threshold that every, some or no work-item passes, and
// a broadcast from a work-item outside the group, which gives the identity.
TEST_P(GroupCollectives, VotesAndBroadcastFromOutsideTheGroup) {
  auto *k = kernel<void(const int32_t *, int32_t *, int32_t)>("votes");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : CollectiveRanges)
    for (int32_t threshold : {-600, 0, 600}) {
      std::vector<int32_t> in = inputFor(R), out(in.size() * 3, -1), expected(out.size(), -1);
      forEachGroup(R, [&](const std::vector<WorkItem> &items) {
        bool all = true, any = false;
        for (const WorkItem &wi : items) {
          all = all && in[wi.globalLinear()] > threshold;
          any = any || in[wi.globalLinear()] > threshold;
        }
        for (const WorkItem &wi : items) {
          expected[wi.globalLinear() * 3] = all;
          expected[wi.globalLinear() * 3 + 1] = any;
          expected[wi.globalLinear() * 3 + 2] = 0;
        }
      });
      launch("votes", R, [&] { k(in.data(), out.data(), threshold); });
      EXPECT_EQ(out, expected) << rangeName(R) << ", threshold " << threshold;
    }
}

// The accumulator starts afresh on each of three passes of a loop, also when
// odd groups leave the loop after the first pass.
TEST_P(GroupCollectives, ReductionInALoopIsResetEachPass) {
  auto *k = kernel<void(const int32_t *, int32_t *, int32_t)>("reduce_in_loop");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : CollectiveRanges)
    for (int32_t stop : {0, 1}) {
      std::vector<int32_t> in = inputFor(R), out(in.size(), 0), expected(in.size(), 0);
      forEachGroup(R, [&](const std::vector<WorkItem> &items) {
        int32_t sum = 0;
        for (const WorkItem &wi : items)
          sum += in[wi.globalLinear()];
        bool once = stop && (items[0].Group[0] & 1);
        for (const WorkItem &wi : items)
          expected[wi.globalLinear()] = once ? sum : 6 * sum;
      });
      launch("reduce_in_loop", R, [&] { k(in.data(), out.data(), stop); });
      EXPECT_EQ(out, expected) << rangeName(R) << ", stop " << stop;
    }
}

// A collective in a helper that is not inlined, called twice, beside a scan
// in the kernel.
TEST_P(GroupCollectives, CollectiveInAHelperThatIsNotInlined) {
  auto *k = kernel<void(const int32_t *, int32_t *)>("reduce_in_helper");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : CollectiveRanges) {
    std::vector<int32_t> in = inputFor(R), out(in.size(), 0), expected(in.size(), 0);
    forEachGroup(R, [&](const std::vector<WorkItem> &items) {
      int32_t sum = 0, scan = 0;
      for (const WorkItem &wi : items)
        sum += in[wi.globalLinear()];
      for (const WorkItem &wi : items) {
        expected[wi.globalLinear()] = sum * 1000 + scan + static_cast<int32_t>(items.size());
        scan += in[wi.globalLinear()] & 7;
      }
    });
    launch("reduce_in_helper", R, [&] { k(in.data(), out.data()); });
    EXPECT_EQ(out, expected) << rangeName(R);
  }
}

// Only the work-items below a cut reach the barrier and the collective (the
// program breaks OpenCL's rule; their results are undefined): every group
// still runs to its end, without a hang or a write past the special buffer,
// and the work-items past the cut store their own value. With the cut past
// the group every work-item takes part and the results are defined.
TEST_P(GroupCollectives, WorkItemsThatSkipTheBarrierStillEndTheirGroup) {
  auto *k = kernel<void(const int32_t *, int32_t *, int32_t *, uint32_t)>("divergent");
  ASSERT_NE(k, nullptr);
  for (const NDRange &R : CollectiveRanges)
    for (uint32_t cut : {0u, 1u, 3u, std::numeric_limits<uint32_t>::max()}) {
      std::vector<int32_t> in = inputFor(R), out(in.size(), std::numeric_limits<int32_t>::min());
      std::vector<int32_t> local(R.Local[0] * R.Local[1] * R.Local[2], 0);
      std::future<void> run = std::async(std::launch::async, [&] {
        launch("divergent", R, [&] { k(in.data(), out.data(), local.data(), cut); });
      });
      if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << rangeName(R) << ", cut " << cut << ": a group never ended";
        std::abort();
      }
      run.get();
      forEachGroup(R, [&](const std::vector<WorkItem> &items) {
        int32_t sum = 0;
        for (const WorkItem &wi : items)
          sum += in[wi.globalLinear()];
        const int32_t first = in[items.front().globalLinear()];
        for (const WorkItem &wi : items) {
          const uint64_t g = wi.globalLinear();
          if (cut == std::numeric_limits<uint32_t>::max()) {
            EXPECT_EQ(out[g], in[g] + first + sum + 1) << rangeName(R) << ", work-item " << g;
          } else if (wi.localLinear() >= cut) {
            EXPECT_EQ(out[g], in[g] + 1) << rangeName(R) << ", cut " << cut << ", work-item " << g;
          }
        }
      });
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, GroupCollectives, ::testing::ValuesIn(Forms), formName);

} // namespace
