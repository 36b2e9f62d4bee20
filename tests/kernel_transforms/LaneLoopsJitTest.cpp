//===- LaneLoopsJitTest.cpp - Kernel SIMD clones before the vectoriser ----===//
//
// Kernels cloned into SIMD variants whose bodies stay loops over the lanes
// (lit/Inputs/lane_loops.ll at a forced width), then put into the
// work-group loops: vector iterations run the clone, the rest the scalar
// kernel. Every work-item must see its own ids and write what the host
// computes, whatever the offsets and however the local sizes divide by the
// width; the same kernels without clones are the reference road.
//
//===----------------------------------------------------------------------===//

#include "VPORegistry.h"
#include "WorkGroupGeometry.h"
#include "WorkGroupLaunch.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace geometry;

namespace {

const std::string Fixture = std::string(ZEMYX_KT_LIT_DIR) + "/Inputs/lane_loops.ll";

const std::string Chain = "always-inline,sycl-kernel-wgloop-creator,sycl-kernel-add-implicit-args,"
                          "sycl-kernel-resolve-wi-call,sycl-kernel-local-buffers,"
                          "sycl-kernel-prepare-args";

/// The fixture at width `VF`, cloned (`Clone`) or not, written where the
/// launch helper reads it; empty with the reason in `Error` on failure.
std::string prepare(unsigned VF, bool Clone, std::string &Error) {
  std::ifstream in(Fixture);
  std::stringstream text;
  text << in.rdbuf();
  std::string source = text.str();
  for (size_t at; (at = source.find("@VF@")) != std::string::npos;)
    source.replace(at, 4, std::to_string(VF));
  const std::string path = ::testing::TempDir() + "lane_loops_" + std::to_string(VF) +
                           (Clone ? "_cloned.ll" : "_scalar.ll");
  llvm::LLVMContext context;
  llvm::SMDiagnostic diagnostic;
  std::unique_ptr<llvm::Module> M =
      llvm::parseIR(llvm::MemoryBufferRef(source, "lane_loops"), diagnostic, context);
  if (!M) {
    Error = diagnostic.getMessage().str();
    return "";
  }
  if (Clone) {
    if (llvm::Error failed = llvm::runKernelPassPipeline(
            *M, "always-inline,sycl-kernel-vec-clone,function(vpo-directive-cleanup),sycl-kernel-postvec",
            {},
            nullptr, false,
            [](llvm::PassBuilder &PB) { llvm::registerVPOPasses(PB, nullptr); })) {
      Error = llvm::toString(std::move(failed));
      return "";
    }
    // The clones must be there, or the test would only compare the scalar
    // road with itself.
    llvm::SYCLKernelMetadataAPI::KernelInternalMetadataAPI ids(M->getFunction("ids"));
    if (!ids.VectorizedKernel.hasValue() || !ids.VectorizedKernel.get()) {
      Error = "ids was not cloned";
      return "";
    }
  }
  std::error_code failed;
  llvm::raw_fd_ostream out(path, failed);
  if (failed) {
    Error = failed.message();
    return "";
  }
  M->print(out, nullptr);
  return path;
}

/// The eight cells of `ids` for one work-item.
std::vector<int64_t> idsOf(const WorkItem &WI) {
  return {static_cast<int64_t>(WI.globalId(0)), static_cast<int64_t>(WI.Local[0]),
          static_cast<int64_t>(WI.Group[0]),    static_cast<int64_t>(WI.globalId(1)),
          static_cast<int64_t>(WI.Local[1]),    static_cast<int64_t>(WI.Group[1]),
          static_cast<int64_t>(WI.Range->Global[0]), static_cast<int64_t>(WI.globalId(2))};
}

const NDRange ExtraRanges[] = {
    // Local sizes that are no multiple of the width, and a partial group.
    {1, {45, 1, 1}, {20, 1, 1}, {3, 0, 0}},
    {2, {22, 3, 1}, {11, 3, 1}, {1, 2, 0}},
    {1, {37, 1, 1}, {37, 1, 1}, {0, 0, 0}},
};

/// Runs `ids` over `Range` and compares every cell with the host's ids; a
/// work-item beyond the range would write the cells after them.
void checkIds(launch::CompiledModule &Compiled, const NDRange &Range) {
  const size_t items = Range.Global[0] * Range.Global[1] * Range.Global[2];
  std::vector<int64_t> expected((items + 64) * 8, -1);
  forEachGroup(Range, [&](const std::vector<WorkItem> &group) {
    for (const WorkItem &wi : group) {
      const std::vector<int64_t> cells = idsOf(wi);
      std::copy(cells.begin(), cells.end(), expected.begin() + wi.globalLinear() * 8);
    }
  });
  std::vector<int64_t> out(expected.size(), -1);
  EXPECT_EQ(launch::runGroups(Compiled.Kernels.at("ids").Code, Compiled.Kernels.at("ids").Layout,
                              Range, {reinterpret_cast<uint64_t>(out.data())}, {}),
            0u);
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] != expected[i]) {
      ADD_FAILURE() << "work-item " << i / 8 << " cell " << i % 8 << ": " << out[i] << ", not "
                    << expected[i];
      break;
    }
}

class LaneLoops : public ::testing::TestWithParam<unsigned> {};

TEST_P(LaneLoops, IdsAndGuardedAddMatchTheHostOnBothRoads) {
  const unsigned VF = GetParam();
  for (bool clone : {false, true}) {
    SCOPED_TRACE(clone ? "lane-loop clones" : "scalar kernels");
    std::string error;
    const std::string path = prepare(VF, clone, error);
    ASSERT_EQ(error, "");
    launch::CompiledModule &compiled = launch::compileOnce(path, Chain);
    ASSERT_EQ(compiled.Error, "");
    std::vector<NDRange> ranges(std::begin(Ranges), std::end(Ranges));
    ranges.insert(ranges.end(), std::begin(ExtraRanges), std::end(ExtraRanges));
    for (const NDRange &range : ranges) {
      SCOPED_TRACE(rangeName(range));
      const size_t items = range.Global[0] * range.Global[1] * range.Global[2];
      checkIds(compiled, range);

      // The guard stops short of the last work-items.
      const uint64_t n = items > 3 ? items - 3 : items;
      std::vector<int32_t> a = inputFor(range), b(a.size()), sum(items, 7);
      for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<int32_t>(i * 3) - 40;
      EXPECT_EQ(launch::runGroups(compiled.Kernels.at("vadd").Code,
                                  compiled.Kernels.at("vadd").Layout, range,
                                  {reinterpret_cast<uint64_t>(a.data()),
                                   reinterpret_cast<uint64_t>(b.data()),
                                   reinterpret_cast<uint64_t>(sum.data()), n},
                                  {}),
                0u);
      for (size_t i = 0; i < items; ++i) {
        const int32_t want = i < n ? a[i] + b[i] : 7;
        if (sum[i] != want) {
          ADD_FAILURE() << "vadd " << i << ": " << sum[i] << ", not " << want;
          break;
        }
      }
    }
  }
}

// Ids that cross 2^31 within a vector iteration: the clone's per-lane ids
// reach stores and compares, so they keep 64 bits.
TEST_P(LaneLoops, IdsAcrossTwoToThe31) {
  std::string error;
  const std::string path = prepare(GetParam(), /*Clone=*/true, error);
  ASSERT_EQ(error, "");
  launch::CompiledModule &compiled = launch::compileOnce(path, Chain);
  ASSERT_EQ(compiled.Error, "");
  checkIds(compiled, {1, {64, 1, 1}, {16, 1, 1}, {(uint64_t(1) << 31) - 8, 0, 0}});
  checkIds(compiled, {2, {8, 40, 1}, {8, 20, 1}, {(uint64_t(1) << 32) - 3, 0, 0}});
}

INSTANTIATE_TEST_SUITE_P(Width, LaneLoops, ::testing::Values(4u, 8u, 16u),
                         [](const ::testing::TestParamInfo<unsigned> &info) {
                           return "VF" + std::to_string(info.param);
                         });

} // namespace
