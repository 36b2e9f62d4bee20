//===- LaneLoopsJitTest.cpp - Kernel SIMD clones before the vectoriser ----===//
//
// Kernels cloned into SIMD variants whose bodies stay loops over the lanes
// (lit/Inputs/lane_loops.ll at a forced width, through the vector road's
// passes before the vectoriser: widths, variants, the vectorisation
// dimension, the clones, the call attributes, then the rebinding), then put
// into the work-group loops: vector iterations run the clone, the rest the
// scalar kernel, or the masked clone for a kernel with sub-groups. Every
// work-item must see its own ids and write what the host computes, whatever
// the offsets and however the local sizes divide by the width, along
// dimension 0 and along dimension 1; the same kernels without clones are the
// reference road.
//
//===----------------------------------------------------------------------===//

#include "VPORegistry.h"
#include "WorkGroupGeometry.h"
#include "WorkGroupLaunch.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/CommandLine.h"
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

const std::string Chain = "always-inline,sycl-kernel-resolve-sub-group-wi-call,"
                          "sycl-kernel-wgloop-creator,sycl-kernel-add-implicit-args,"
                          "sycl-kernel-resolve-wi-call,sycl-kernel-local-buffers,"
                          "sycl-kernel-prepare-args";

/// The vector road up to the vectoriser, whose place the directive clean-up
/// takes (the clones stay lane loops), then the rebinding after it.
const std::string VectorRoad =
    "always-inline,sycl-kernel-reqd-sub-group-size,sycl-kernel-set-vf,"
    "sycl-kernel-vector-variant-lowering,sycl-kernel-create-simd-variant-propagation,"
    "sycl-kernel-sg-size-collector,sycl-kernel-sg-size-collector-indirect,"
    "require<sycl-kernel-builtin-info-analysis>,require<sycl-kernel-vec-dim-analysis>,"
    "sycl-kernel-vec-clone,sycl-kernel-vector-variant-fillin,sycl-kernel-update-call-attrs,"
    "function(vpo-directive-cleanup),sycl-kernel-postvec";

/// Forces the width the vectorisation factor pass gives every kernel while
/// the object lives.
class ForcedWidth {
public:
  explicit ForcedWidth(unsigned VF) { set(std::to_string(VF)); }
  ~ForcedWidth() { set("0"); }

private:
  static void set(const std::string &Value) {
    llvm::cl::getRegisteredOptions()["sycl-force-vf"]->addOccurrence(0, "sycl-force-vf", Value);
  }
};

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
  if (!Clone) {
    // Its sub-groups need the clones (nothing here emulates them); its
    // entry in the kernel list becomes empty.
    M->getFunction("sub_groups")->eraseFromParent();
  } else {
    ForcedWidth width(VF);
    if (llvm::Error failed = llvm::runKernelPassPipeline(
            *M, VectorRoad, {}, nullptr, false,
            [](llvm::PassBuilder &PB) { llvm::registerVPOPasses(PB, nullptr); })) {
      Error = llvm::toString(std::move(failed));
      return "";
    }
    // The clones must be there, at the width and along the dimension the
    // test means, or the test would only compare the scalar road with
    // itself.
    using llvm::SYCLKernelMetadataAPI::KernelInternalMetadataAPI;
    for (const char *name : {"ids", "vadd", "columns", "sub_groups"}) {
      KernelInternalMetadataAPI kernel(M->getFunction(name));
      const bool masked = std::string(name) == "sub_groups";
      auto &link = masked ? kernel.VectorizedMaskedKernel : kernel.VectorizedKernel;
      if (!link.hasValue() || !link.get()) {
        Error = std::string(name) + " was not cloned";
        return "";
      }
      KernelInternalMetadataAPI clone(link.get());
      const unsigned dimension = std::string(name) == "columns" ? 1 : 0;
      if (!clone.VectorizedWidth.hasValue() ||
          static_cast<unsigned>(clone.VectorizedWidth.get()) != VF ||
          !clone.VectorizationDimension.hasValue() ||
          static_cast<unsigned>(clone.VectorizationDimension.get()) != dimension) {
        Error = std::string(name) + "'s clone has another width or dimension";
        return "";
      }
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
    // Along dimension 1: local sizes above the width and no multiple of it,
    // partial groups, offsets.
    {2, {6, 37, 1}, {3, 20, 1}, {1, 4, 0}},
    {2, {2, 64, 1}, {2, 32, 1}, {0, 0, 0}},
    {3, {2, 19, 2}, {1, 19, 2}, {0, 3, 1}},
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

/// Runs `columns` over `Range`: three planes of global ids, each item at
/// its index along dimension 1 first.
void checkColumns(launch::CompiledModule &Compiled, const NDRange &Range) {
  const size_t items = Range.Global[0] * Range.Global[1] * Range.Global[2];
  std::vector<int64_t> expected(items * 3 + 64, -1);
  forEachGroup(Range, [&](const std::vector<WorkItem> &group) {
    for (const WorkItem &wi : group) {
      const uint64_t x = wi.globalId(0) - Range.Offset[0], y = wi.globalId(1) - Range.Offset[1],
                     z = wi.globalId(2) - Range.Offset[2];
      const size_t at = (z * Range.Global[0] + x) * Range.Global[1] + y;
      for (unsigned d = 0; d < 3; ++d)
        expected[d * items + at] = static_cast<int64_t>(wi.globalId(d));
    }
  });
  std::vector<int64_t> out(expected.size(), -1);
  EXPECT_EQ(launch::runGroups(Compiled.Kernels.at("columns").Code,
                              Compiled.Kernels.at("columns").Layout, Range,
                              {reinterpret_cast<uint64_t>(out.data())}, {}),
            0u);
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] != expected[i]) {
      ADD_FAILURE() << "columns plane " << i / items << " cell " << i % items << ": " << out[i]
                    << ", not " << expected[i];
      break;
    }
}

/// Runs `sub_groups` over `Range`: sub-groups are runs of `VF` items along
/// dimension 0 of a group's row, the last run of a row partial.
void checkSubGroups(launch::CompiledModule &Compiled, const NDRange &Range, unsigned VF) {
  const size_t items = Range.Global[0] * Range.Global[1] * Range.Global[2];
  std::vector<int64_t> expected((items + 64) * 4, -1);
  forEachGroup(Range, [&](const std::vector<WorkItem> &group) {
    for (const WorkItem &wi : group) {
      Dims size;
      for (unsigned d = 0; d < 3; ++d)
        size[d] = groupLocalSize(Range, d, wi.Group[d]);
      const uint64_t run = wi.Local[0] / VF, runs = (size[0] + VF - 1) / VF;
      const int64_t cells[4] = {static_cast<int64_t>(wi.Local[0] % VF),
                                static_cast<int64_t>(std::min<uint64_t>(VF, size[0] - run * VF)),
                                static_cast<int64_t>((wi.Local[2] * size[1] + wi.Local[1]) * runs + run),
                                static_cast<int64_t>(wi.globalId(0))};
      std::copy(cells, cells + 4, expected.begin() + wi.globalLinear() * 4);
    }
  });
  std::vector<int64_t> out(expected.size(), -1);
  EXPECT_EQ(launch::runGroups(Compiled.Kernels.at("sub_groups").Code,
                              Compiled.Kernels.at("sub_groups").Layout, Range,
                              {reinterpret_cast<uint64_t>(out.data())}, {}),
            0u);
  static const char *const names[] = {"local id", "size", "id", "global id 0"};
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] != expected[i]) {
      ADD_FAILURE() << "sub_groups work-item " << i / 4 << " " << names[i % 4] << ": " << out[i]
                    << ", not " << expected[i];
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
      checkColumns(compiled, range);
      // Without clones the kernel's sub-groups are not emulated here: only
      // the clone road has sub-groups of the width.
      if (clone)
        checkSubGroups(compiled, range, VF);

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
