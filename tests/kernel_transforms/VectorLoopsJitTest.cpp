//===- VectorLoopsJitTest.cpp - Vector variants in the work-group loops ---===//
//
// Hand-made vector clones of a kernel (lit/Inputs/vector_clones.ll): the
// scalar body adds 1 to its work-item's cell, the vector body 2 to the
// cells of its 8 work-items, the masked body 3 to those of its lanes that
// are on. After the work-group loops every cell must hold the marker of the
// one body that ran its work-item: vector iterations over the largest
// multiple of 8 ids, the rest in the scalar or masked remainder.
//
//===----------------------------------------------------------------------===//

#include "WorkGroupGeometry.h"
#include "WorkGroupLaunch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace geometry;

namespace {

const std::string Fixture = std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/vector_clones.ll";

std::string chainFor(bool Optimised) {
  std::string pipeline = "always-inline,sycl-kernel-wgloop-creator,";
  if (Optimised)
    pipeline += "function(loop-mssa(licm,sycl-kernel-loop-strided-code-motion)),";
  pipeline += "sycl-kernel-add-implicit-args,sycl-kernel-resolve-wi-call,sycl-kernel-local-buffers,"
              "sycl-kernel-prepare-args";
  return Optimised ? pipeline + ",default<O2>" : pipeline;
}

constexpr size_t Cells = 4096 * 4;

size_t cellOf(const WorkItem &WI) {
  return WI.globalId(0) + 64 * WI.globalId(1) + 4096 * WI.globalId(2);
}

struct Case {
  const char *Kernel;
  NDRange Range;
  /// The marker the cell of a work-item must hold.
  std::function<float(const WorkItem &)> Marker;
};

/// Dimension v's local id below the vector part of its group: 2, else `Rest`.
std::function<float(const WorkItem &)> vectorThen(unsigned V, float Rest) {
  return [V, Rest](const WorkItem &WI) {
    return WI.Local[V] < WI.LocalSize[V] / 8 * 8 ? 2.0f : Rest;
  };
}

const Case Cases[] = {
    // Local 20: 0-15 vector, 16-19 scalar, or one masked iteration with
    // lanes 0-3 on.
    {"k_v", {1, {40, 1, 1}, {20, 1, 1}, {0, 0, 0}}, vectorThen(0, 1.0f)},
    {"k_vm", {1, {40, 1, 1}, {20, 1, 1}, {0, 0, 0}}, vectorThen(0, 3.0f)},
    // Local 8: no remainder; local 5: the remainder only.
    {"k_v", {1, {16, 1, 1}, {8, 1, 1}, {0, 0, 0}}, vectorThen(0, 1.0f)},
    {"k_vm", {1, {16, 1, 1}, {8, 1, 1}, {0, 0, 0}}, vectorThen(0, 3.0f)},
    {"k_v", {1, {15, 1, 1}, {5, 1, 1}, {0, 0, 0}}, vectorThen(0, 1.0f)},
    {"k_vm", {1, {15, 1, 1}, {5, 1, 1}, {0, 0, 0}}, vectorThen(0, 3.0f)},
    // With an offset and a partial last group.
    {"k_vm", {1, {45, 1, 1}, {20, 1, 1}, {3, 0, 0}}, vectorThen(0, 3.0f)},
    {"k_v", {2, {22, 3, 1}, {11, 3, 1}, {1, 2, 0}}, vectorThen(0, 1.0f)},
    // The masked variant alone, local 10: two masked iterations, the second
    // with lanes 2-7 off.
    {"k_m", {1, {20, 1, 1}, {10, 1, 1}, {0, 0, 0}}, [](const WorkItem &) { return 3.0f; }},
    // Vectorised along dimension 1 in 3-D: dimensions 0 and 2 run in full
    // in both nests.
    {"k_dim1", {3, {3, 20, 2}, {3, 10, 2}, {0, 0, 1}}, vectorThen(1, 3.0f)},
    {"k_dim1", {3, {2, 16, 3}, {1, 16, 3}, {5, 0, 0}}, vectorThen(1, 3.0f)},
    // A width the loops cannot step by: the scalar kernel alone.
    {"k_width6", {1, {40, 1, 1}, {20, 1, 1}, {0, 0, 0}}, [](const WorkItem &) { return 1.0f; }},
};

class VectorLoops : public ::testing::TestWithParam<bool> {};

TEST_P(VectorLoops, EveryWorkItemRunsOnceInTheBodyItsPositionCallsFor) {
  launch::CompiledModule &compiled = launch::compileOnce(Fixture, chainFor(GetParam()));
  ASSERT_EQ(compiled.Error, "");
  for (const Case &c : Cases) {
    SCOPED_TRACE(std::string(c.Kernel) + ", " + rangeName(c.Range));
    const launch::CompiledKernel &k = compiled.Kernels.at(c.Kernel);
    std::vector<float> expected(Cells, 0.0f);
    forEachGroup(c.Range, [&](const std::vector<WorkItem> &items) {
      for (const WorkItem &wi : items)
        expected[cellOf(wi)] = c.Marker(wi);
    });
    for (launch::LaunchMode mode : {launch::LaunchMode{true, false}, {false, true}}) {
      std::vector<float> out(Cells, 0.0f);
      EXPECT_EQ(launch::runGroups(k.Code, k.Layout, c.Range,
                                  {reinterpret_cast<uint64_t>(out.data())}, mode),
                0u);
      // The first wrong cell says which body ran its work-item (0: none).
      for (size_t i = 0; i < Cells; ++i)
        if (out[i] != expected[i]) {
          ADD_FAILURE() << "cell " << i << ": " << out[i] << ", not " << expected[i] << ", "
                        << launch::modeName(mode);
          break;
        }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Chain, VectorLoops, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "StridedMotionAndO2" : "chain");
                         });

// Groups whose ids of dimension 0 pass a multiple of 2^31 (where a 32-bit
// id wraps) at a lane other than the first of a vector step: no vector
// iterations, the scalar body for every id, or the masked body once per id
// with its first lane alone. A group that passes it at a first lane, or
// does not pass it, keeps its vector iterations.
TEST_P(VectorLoops, GroupsWhoseIdsWrapBetweenTwoLanesRunOneIdAtATime) {
  launch::CompiledModule &compiled = launch::compileOnce(Fixture, chainFor(GetParam()));
  ASSERT_EQ(compiled.Error, "");
  const uint64_t int31 = uint64_t(1) << 31, int32 = uint64_t(1) << 32;
  struct WrapCase {
    const char *Kernel;
    uint64_t Offset;
    uint64_t Global, Local;
    /// Marker of the ids of a group that wraps between two lanes.
    float Wrapped;
    /// Marker of the ids after the vector iterations in the other groups.
    float Rest;
  };
  const WrapCase cases[] = {
      {"k_v", int31 - 3, 40, 20, 1.0f, 1.0f},  {"k_vm", int31 - 3, 40, 20, 3.0f, 3.0f},
      {"k_v", int32 - 5, 40, 20, 1.0f, 1.0f},  {"k_vm", int32 - 5, 45, 20, 3.0f, 3.0f},
      {"k_v", int31 - 13, 60, 17, 1.0f, 1.0f}, {"k_vm", int31 - 9, 60, 24, 3.0f, 3.0f},
      {"k_m", int31 - 3, 40, 20, 3.0f, 3.0f},  {"k_m", 3 * int31 - 1, 40, 20, 3.0f, 3.0f},
      // At a first lane: the vector iterations stay.
      {"k_v", int31 - 16, 40, 20, 2.0f, 1.0f}, {"k_vm", int32 - 8, 40, 20, 2.0f, 3.0f},
  };
  for (const WrapCase &c : cases) {
    const NDRange range{1, {c.Global, 1, 1}, {c.Local, 1, 1}, {c.Offset, 0, 0}};
    SCOPED_TRACE(std::string(c.Kernel) + ", " + rangeName(range));
    const launch::CompiledKernel &k = compiled.Kernels.at(c.Kernel);
    std::vector<float> expected(Cells, 0.0f);
    forEachGroup(range, [&](const std::vector<WorkItem> &items) {
      const uint64_t first = items.front().globalId(0), last = items.back().globalId(0);
      const bool wraps = ((first ^ last) >> 31) != 0 && first % 8 != 0;
      for (const WorkItem &wi : items) {
        const bool vector = std::string(c.Kernel) != "k_m" &&
                            wi.Local[0] < wi.LocalSize[0] / 8 * 8;
        expected[wi.globalId(0) - c.Offset] = wraps ? c.Wrapped : vector ? 2.0f : c.Rest;
      }
    });
    for (launch::LaunchMode mode : {launch::LaunchMode{true, false}, {false, true}}) {
      std::vector<float> out(Cells, 0.0f);
      // The cell of id g is at out + g - offset.
      const uint64_t base = reinterpret_cast<uint64_t>(out.data()) - c.Offset * sizeof(float);
      EXPECT_EQ(launch::runGroups(k.Code, k.Layout, range, {base}, mode), 0u);
      for (size_t i = 0; i < Cells; ++i)
        if (out[i] != expected[i]) {
          ADD_FAILURE() << "cell " << i << ": " << out[i] << ", not " << expected[i] << ", "
                        << launch::modeName(mode);
          break;
        }
    }
  }
}

//===----------------------------------------------------------------------===//
// Peeling for the preferred alignment (lit/Inputs/peel_clones.ll): the
// remainder body runs the ids before the first aligned vector access, then
// the vector body from there; its marker is 2 on an aligned access and 20 on
// a misaligned one.
//===----------------------------------------------------------------------===//

const std::string PeelFixture = std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/peel_clones.ll";

std::string peelChainFor(bool Optimised) {
  const std::string chain = chainFor(Optimised);
  const std::string first = "always-inline,";
  return first + "sycl-kernel-wg-loop-bound," + chain.substr(first.size());
}

struct PeelCase {
  const char *Kernel;
  NDRange Range;
  /// Floats between a 128-byte aligned address and the buffer passed.
  unsigned BufferOffset;
  /// The second argument, for kernels that take one.
  uint64_t Argument;
  /// Marker of the remainder body: 1 scalar, 3 masked.
  float Remainder;
  /// Ids of dimension 0 the boundaries leave out at the start of a group.
  unsigned Skipped;
  /// Ids peeled in each group along dimension 0.
  std::vector<unsigned> Peeled;
  /// The work-item's cell.
  std::function<size_t(const WorkItem &)> Cell;
  /// Marker of the vector body: 20 where it runs misaligned.
  float Vector = 2.0f;
};

size_t globalCell(const WorkItem &WI) { return WI.globalId(0); }

/// The marker the cell of `WI` must hold: the peeled ids and those after the
/// vector iterations in the remainder body, the others in the vector body.
float peeledMarker(const PeelCase &C, const WorkItem &WI) {
  const uint64_t group = WI.Group[0] + WI.Group[1] * numGroups(C.Range, 0);
  if (WI.Local[0] < C.Skipped)
    return 0.0f;
  const uint64_t id = WI.Local[0] - C.Skipped, size = WI.LocalSize[0] - C.Skipped;
  const uint64_t peeled = C.Peeled.at(group);
  if (id < peeled)
    return C.Remainder;
  return id - peeled < (size - peeled) / 8 * 8 ? C.Vector : C.Remainder;
}

std::vector<PeelCase> peelCases() {
  std::vector<PeelCase> cases;
  // A buffer k floats past an aligned address: (8 - k) mod 8 ids first, 0
  // going straight to the vector loop.
  for (unsigned k = 0; k < 8; ++k) {
    cases.push_back({"p_v", {1, {20, 1, 1}, {20, 1, 1}, {0, 0, 0}}, k, 0, 1.0f, 0,
                     {(8 - k) % 8}, globalCell});
    cases.push_back({"p_vm", {1, {21, 1, 1}, {21, 1, 1}, {0, 0, 0}}, k, 0, 3.0f, 0,
                     {(8 - k) % 8}, globalCell});
  }
  // Without the mark nothing is peeled and the vector iterations of a buffer
  // that is not aligned are misaligned: the marker tells.
  cases.push_back({"p_plain", {1, {20, 1, 1}, {20, 1, 1}, {0, 0, 0}}, 1, 0, 1.0f, 0, {0},
                   globalCell, 20.0f});
  // Each group peels for its own first address.
  cases.push_back({"p_v", {1, {60, 1, 1}, {20, 1, 1}, {0, 0, 0}}, 3, 0, 1.0f, 0, {5, 1, 5},
                   globalCell});
  cases.push_back({"p_vm", {1, {44, 1, 1}, {22, 1, 1}, {1, 0, 0}}, 0, 0, 3.0f, 0, {7, 1},
                   globalCell});
  // Fewer ids than the count: the whole group is peeled.
  cases.push_back({"p_v", {1, {5, 1, 1}, {5, 1, 1}, {0, 0, 0}}, 1, 0, 1.0f, 0, {5}, globalCell});
  // Preferred alignment 64 from 2 floats past it: 14 ids, two masked
  // iterations of which the second has 6 lanes on; then 3 vector iterations.
  cases.push_back({"p_a64", {1, {40, 1, 1}, {40, 1, 1}, {0, 0, 0}}, 2, 0, 3.0f, 0, {14},
                   globalCell});
  cases.push_back({"p_a64", {1, {10, 1, 1}, {10, 1, 1}, {0, 0, 0}}, 2, 0, 3.0f, 0, {10},
                   globalCell});
  // An address of the id and an argument.
  cases.push_back({"p_arg", {1, {24, 1, 1}, {24, 1, 1}, {0, 0, 0}}, 0, 5, 1.0f, 0, {3},
                   [](const WorkItem &WI) { return size_t(WI.globalId(0) + 5); }});
  // Local ids after a lower-bound guard start at 3.
  for (unsigned k : {0u, 6u})
    cases.push_back({"p_lid", {1, {40, 1, 1}, {40, 1, 1}, {0, 0, 0}}, k, 0, 1.0f, 3,
                     {(16 - 3 - k) % 8},
                     [](const WorkItem &WI) { return size_t(WI.Local[0]); }});
  // Rows of 1001 floats: nothing is peeled on any row.
  cases.push_back({"p_rows", {2, {20, 3, 1}, {20, 3, 1}, {0, 0, 0}}, 1, 0, 1.0f, 0, {0},
                   [](const WorkItem &WI) { return size_t(WI.globalId(0) + 1001 * WI.globalId(1)); }});
  return cases;
}

class Peeling : public ::testing::TestWithParam<bool> {};

TEST_P(Peeling, VectorIterationsStartAlignedAndEveryIdRunsOnce) {
  launch::CompiledModule &compiled = launch::compileOnce(PeelFixture, peelChainFor(GetParam()));
  ASSERT_EQ(compiled.Error, "");
  constexpr size_t PeelCells = 4096;
  for (const PeelCase &c : peelCases()) {
    SCOPED_TRACE(std::string(c.Kernel) + ", " + rangeName(c.Range) + ", buffer offset " +
                 std::to_string(c.BufferOffset));
    const launch::CompiledKernel &k = compiled.Kernels.at(c.Kernel);
    std::vector<float> expected(PeelCells, 0.0f);
    forEachGroup(c.Range, [&](const std::vector<WorkItem> &items) {
      for (const WorkItem &wi : items)
        expected[c.Cell(wi)] = peeledMarker(c, wi);
    });
    for (launch::LaunchMode mode : {launch::LaunchMode{true, false}, {false, true}}) {
      launch::AlignedBytes buffer((PeelCells + 8) * sizeof(float));
      float *out = reinterpret_cast<float *>(buffer.data()) + c.BufferOffset;
      std::fill(out, out + PeelCells, 0.0f);
      std::vector<uint64_t> arguments{reinterpret_cast<uint64_t>(out)};
      if (std::string(c.Kernel) == "p_arg")
        arguments.push_back(c.Argument);
      EXPECT_EQ(launch::runGroups(k.Code, k.Layout, c.Range, arguments, mode), 0u);
      for (size_t i = 0; i < PeelCells; ++i)
        if (out[i] != expected[i]) {
          ADD_FAILURE() << "cell " << i << ": " << out[i] << ", not " << expected[i] << ", "
                        << launch::modeName(mode);
          break;
        }
    }
  }
}

// A group whose ids wrap in 32 bits between two lanes of the vector loop
// (which starts past the peeled ids), or, with a masked body, of the peel
// run (which starts at the group's first id) runs every id in the
// remainder body.
TEST_P(Peeling, GroupsWhoseIdsWrapBetweenTwoLanesRunEveryIdInTheRemainder) {
  launch::CompiledModule &compiled = launch::compileOnce(PeelFixture, peelChainFor(GetParam()));
  ASSERT_EQ(compiled.Error, "");
  constexpr size_t PeelCells = 4096;
  const uint64_t int31 = uint64_t(1) << 31, int32 = uint64_t(1) << 32;
  for (const char *kernel : {"p_v", "p_vm"})
    for (uint64_t offset : {int31 - 3, int31 - 8, int31 - 5, int32 - 13, int32 - 16})
      for (unsigned k : {0u, 3u}) {
        const bool masked = std::string(kernel) == "p_vm";
        // The peel count follows the address of the group's first id,
        // which is the buffer's: as many ids as at offset 0.
        PeelCase c{kernel, {1, {40, 1, 1}, {40, 1, 1}, {offset, 0, 0}}, k, 0,
                   masked ? 3.0f : 1.0f, 0, {(8 - k) % 8}, globalCell};
        SCOPED_TRACE(std::string(kernel) + ", " + rangeName(c.Range) + ", buffer offset " +
                     std::to_string(k));
        const uint64_t first = offset, last = offset + 39, start = first + c.Peeled[0];
        const bool wraps = ((first ^ last) >> 31) != 0 && ((masked ? first | start : start) % 8);
        std::vector<float> expected(PeelCells, 0.0f);
        forEachGroup(c.Range, [&](const std::vector<WorkItem> &items) {
          for (const WorkItem &wi : items)
            expected[wi.globalId(0) - offset] = wraps ? c.Remainder : peeledMarker(c, wi);
        });
        for (launch::LaunchMode mode : {launch::LaunchMode{true, false}, {false, true}}) {
          launch::AlignedBytes buffer((PeelCells + 8) * sizeof(float));
          float *out = reinterpret_cast<float *>(buffer.data()) + k;
          std::fill(out, out + PeelCells, 0.0f);
          const uint64_t base = reinterpret_cast<uint64_t>(out) - offset * sizeof(float);
          EXPECT_EQ(launch::runGroups(compiled.Kernels.at(kernel).Code,
                                      compiled.Kernels.at(kernel).Layout, c.Range, {base}, mode),
                    0u);
          for (size_t i = 0; i < PeelCells; ++i)
            if (out[i] != expected[i]) {
              ADD_FAILURE() << "cell " << i << ": " << out[i] << ", not " << expected[i] << ", "
                            << launch::modeName(mode);
              break;
            }
        }
      }
}

INSTANTIATE_TEST_SUITE_P(Chain, Peeling, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "StridedMotionAndO2" : "chain");
                         });

} // namespace
