/*
 * Checks the size arithmetic of KernelProperties and its text dump on plain objects, with no
 * kernel built. The larger tests are table-driven: setters store a row's inputs in an object, and
 * a getter's result is compared with the row's expected value. The sub-group size links several of
 * them, since it follows from the vectorization width and the required size, and both the
 * sub-group counts and the local size for a wanted count are worked out from it.
 */
#include "kernel/KernelProperties.h"

#include <gtest/gtest.h>
#include <llvm/Support/raw_ostream.h>

#include <string>

using Zemyx::OpenCL::DeviceBackend::KernelProperties;

// A width above 1 decides alone, so 8 with a required 16 stays 8. At width 0 or 1 the required
// size is taken when it is usable, as 4, 8, 16 and 64 are here; 0, 12 and 128 fall back to 64.
TEST(KernelProperties, MaterializedSubGroupSize) {
  const struct {
    size_t width, required, expected;
  } cases[] = {
      {8, 0, 8}, {8, 16, 8}, {16, 4, 16}, {1, 16, 16}, {1, 4, 4},
      {1, 64, 64}, {1, 0, 64}, {1, 12, 64}, {1, 128, 64},
      {0, 0, 64}, {0, 8, 8}, // width 0 counts as scalar, never a zero divisor
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "/" << c.required);
    KernelProperties props;
    props.SetVectorizationWidth(c.width);
    props.SetReqdSubGroupSize(c.required);
    EXPECT_EQ(c.expected, props.getMaterializedSubGroupSize());
    // Both getters must agree on every row, so a change to the fallback has to reach the two of
    // them.
    EXPECT_EQ(c.expected, props.GetMaxSubGroupSize());
  }
}

// A group size must keep its private memory and barrier buffer within the budget. In the row with
// factorial 4, private size 256 and barrier size 128, (100000 - 512) / 128 gives 777, which rounds
// down to 776. With the two sizes swapped, 100512 / 256 gives 392, already a multiple of 4.
TEST(KernelProperties, MaxWorkGroupSizeFitsTheStackBudget) {
  // The first row needs 8 * 1024 = 8192 bytes against a budget of 8191, so the answer is 1 and not
  // 0. An upper bound below the factorial, 10 against 16, is kept as it is, because rounding down
  // would leave 0. In the last row 16 * 2^62 would wrap to 0 in 64 bits and seem to fit.
  const struct {
    size_t factorial, privateSize, barrierSize, upperBound, budget, expected;
  } cases[] = {
      // Budget below one pack's private memory.
      {8, 1024, 0, 8192, 8191, 1},
      // No barrier buffer: the upper bound, rounded to the factorial.
      {8, 1024, 0, 8192, 1 << 20, 8192},
      {8, 0, 0, 1001, 1 << 20, 1000},
      {16, 0, 0, 10, 1 << 20, 10},
      // (budget + (b - p) * f) / b, rounded down to the factorial.
      {1, 100, 100, 8192, 10000, 100},
      {4, 256, 128, 8192, 100000, (100000 + (128 - 256) * 4) / 128 / 4 * 4},
      {4, 128, 256, 8192, 100000, (100000 + (256 - 128) * 4) / 256 / 4 * 4},
      {1, 0, 16, 64, 1 << 20, 64},
      // Private size times factorial beyond 64 bits counts as not fitting.
      {16, size_t(1) << 62, 0, 64, ~size_t(0), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.factorial << "," << c.privateSize << ","
                                    << c.barrierSize << "," << c.budget);
    KernelProperties props;
    props.SetMinGroupSizeFactorial(static_cast<unsigned>(c.factorial));
    props.SetPrivateMemorySize(c.privateSize);
    props.SetBarrierBufferSize(c.barrierSize);
    // The upper bound also caps the barrier formula: (1048576 + 16) / 16 is 65537 in the row with
    // barrier size 16, yet 64 is expected.
    EXPECT_EQ(c.expected, props.GetMaxWorkGroupSize(c.upperBound, c.budget));
  }
}

// The vectorized dimension is divided by the sub-group size and rounded up, then multiplied by the
// other local sizes. For {5, 17} vectorized on dimension 1 at width 8, 17 / 8 rounds up to 3, and
// 3 * 5 gives 15.
TEST(KernelProperties, SubGroupCounts) {
  const struct {
    size_t width, vectorDim, dims;
    size_t local[3];
    size_t expected;
  } cases[] = {
      {8, 0, 1, {8, 1, 1}, 1},
      {8, 0, 1, {9, 1, 1}, 2},
      {8, 0, 3, {16, 3, 2}, 12},
      {8, 1, 2, {5, 17, 1}, 15},
      {1, 0, 1, {64, 1, 1}, 1}, // scalar kernels use 64-wide sub-groups
      {1, 0, 2, {65, 2, 1}, 4},
  };
  for (const auto& c : cases) {
    KernelProperties props;
    props.SetVectorizationWidth(c.width);
    props.SetVectorizedDimention(static_cast<unsigned>(c.vectorDim));
    EXPECT_EQ(c.expected, props.GetNumberOfSubGroups(c.dims, c.local));
  }
  KernelProperties props;
  props.SetVectorizationWidth(16);
  // The largest count comes from the work-group limit alone: 8192 / 16 = 512.
  EXPECT_EQ(512u, props.GetMaxNumSubGroups(8192));
}

// The wanted count times the sub-group size goes into the first dimension, and the other requested
// dimensions become 1. The limit is inclusive: 1024 * 8 = 8192 is accepted, while 1025 * 8 = 8200
// zeroes the requested dimensions. A count of 0 gives zeros too.
TEST(KernelProperties, LocalSizeForSubGroupCount) {
  KernelProperties props;
  props.SetVectorizationWidth(8);
  const struct {
    size_t count, dims;
    size_t expected[3];
  } cases[] = {
      {0, 3, {0, 0, 0}},
      {4, 3, {32, 1, 1}},
      {4, 1, {32, 7, 7}},
      {1024, 3, {8192, 1, 1}},
      {1025, 2, {0, 0, 7}},      // above the largest work-group
      {~size_t(0), 3, {0, 0, 0}}, // count times size overflows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // The 7s mark entries past dims, which the call must leave alone, as in the rows with one or
    // two dimensions.
    size_t out[3] = {7, 7, 7};
    props.GetLocalSizeForSubGroupCount(c.count, 8192, size_t(1) << 30, out, c.dims);
    EXPECT_EQ(c.expected[0], out[0]);
    EXPECT_EQ(c.expected[1], out[1]);
    EXPECT_EQ(c.expected[2], out[2]);
  }
}

TEST(KernelProperties, RequiredWorkGroupSizeIsNullWithoutOne) {
  KernelProperties props;
  EXPECT_EQ(nullptr, props.GetRequiredWorkGroupSize());
  const size_t reqd[3] = {16, 2, 1};
  props.SetReqdWGSize(reqd);
  // An assertion that ends the test on failure, because the next line reads through the pointer.
  ASSERT_NE(nullptr, props.GetRequiredWorkGroupSize());
  EXPECT_EQ(2u, props.GetRequiredWorkGroupSize()[1]);
  EXPECT_FALSE(props.HasPrintOperation());
  EXPECT_FALSE(props.HasKernelCallOperation());
}

// Comparing the whole string pins the order, spelling and indentation of the dump along with each
// default, so a new or renamed property has to be changed here as well.
TEST(KernelProperties, PrintOfDefaults) {
  KernelProperties props;
  std::string text;
  llvm::raw_string_ostream out(text);
  props.Print(out);
  EXPECT_EQ("[Kernel properties]\n"
            "    hasNoBarrierPath: 0\n"
            "    hasMatrixCall: 0\n"
            "    hasGlobalSync: 0\n"
            "    DAZ: 0\n"
            "    CPUId: CPU: 0, CPUFeatures: 0, m_is64BitOS: 0\n"
            "    optWGSize: 0\n"
            "    reqdWGSize: {0, 0, 0}\n"
            "    hintWGSize: {0, 0, 0}\n"
            "    totalImplSize: 0\n"
            "    barrierBufferSize: 0\n"
            "    privateMemorySize: 0\n"
            "    maxPrivateMemorySize: 0\n"
            "    reqdNumSG: 0\n"
            "    kernelExecutionLength: 0\n"
            "    vectorizationWidth: 1\n"
            "    Materialized subgroup size: 64\n"
            "    reqdSubGroupSize: 0\n"
            "    kernelAttributes: \n"
            "    minGroupSizeFactorial: 1\n"
            "    isVectorizedWithTail: 0\n"
            "    sizeT: 8\n"
            "    isBlock: 0\n"
            "    needSerializeWGs: 0\n"
            "    isTask: 0\n"
            "    canUseGlobalWorkOffset: 1\n"
            "    isNonUniformWGSizeSupported: 0\n"
            "    canUniteWG: 0\n"
            "    verctorizeOnDimention: 0\n"
            "    debugInfo: 0\n"
            "    deviceMaxWGSize: 0\n"
            "    subGroupConstructionMode: 0\n"
            "    hasRootGroupBarrier: 0\n",
            text);

  // A negative mode must print as -1, not as a large unsigned number.
  props.SetSubGroupConstructionMode(-1);
  props.SetKernelAttributes("reqd_work_group_size(1,1,1)");
  // The stream appends to text, so clearing it leaves just the second dump to search.
  text.clear();
  props.Print(out);
  EXPECT_NE(std::string::npos, text.find("    subGroupConstructionMode: -1\n"));
  EXPECT_NE(std::string::npos, text.find("    kernelAttributes: reqd_work_group_size(1,1,1)\n"));
}
