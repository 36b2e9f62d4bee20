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

} // namespace
