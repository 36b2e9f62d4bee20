#include "UniformKernelArgs.h"
#include "kernel/KernelProperties.h"
#include "kernel/WorkDescription.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

KernelProperties kernel(unsigned width, unsigned vectorDim = 0) {
  KernelProperties props;
  props.SetVectorizationWidth(width);
  props.SetMinGroupSizeFactorial(width);
  props.SetVectorizedDimention(vectorDim);
  props.SetDeviceMaxWGSize(8192);
  props.SetMaxPrivateMemorySize(7602176);
  return props;
}

UniformKernelArgs range(size_t dims, std::initializer_list<size_t> global,
                        std::initializer_list<size_t> local = {}, size_t concurrency = 4) {
  UniformKernelArgs args;
  std::memset(&args, 0, sizeof(args));
  args.WorkDim = dims;
  size_t i = 0;
  for (size_t g : global)
    args.GlobalSize_[i++] = g;
  for (; i < 3; ++i)
    args.GlobalSize_[i] = 1;
  i = 0;
  for (size_t l : local)
    args.LocalSize_[0][i] = args.LocalSize_[1][i] = l, ++i;
  args.DeviceConcurrency = concurrency;
  return args;
}

} // namespace

TEST(WorkDescription, UnitedKernelGrowsTheGivenLocalSize) {
  KernelProperties props = kernel(16);
  props.SetCanUniteWG(true);
  const struct {
    size_t global, local, threads, expected;
  } cases[] = {
      {1024, 4, 4, 16},  // 4 to 60 scored, 16 first reaches the best score
      {1024, 16, 4, 16}, // not below the limit
      {1000, 3, 4, 3},   // 3 does not divide 1000: nothing changes
      {96, 2, 4, 16},    // limit = 96 / 4 = 24
      {1024, 4, 0, 16},  // zero threads count as one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.global << "/" << c.local << "/" << c.threads);
    UniformKernelArgs args = range(1, {c.global}, {c.local});
    CreateWorkDescription(props, &args, c.threads);
    EXPECT_EQ(c.expected, args.LocalSize_[0][0]);
    EXPECT_EQ(c.expected, args.LocalSize_[1][0]);
  }
  // A zero local size in the vectorised dimension while another is given.
  UniformKernelArgs args = range(2, {64, 64}, {0, 4});
  CreateWorkDescription(props, &args, 4);
  EXPECT_EQ(0u, args.LocalSize_[0][0]);
  EXPECT_EQ(4u, args.LocalSize_[0][1]);
}

TEST(WorkDescription, GivenLocalSizeIsUntouchedWithoutUniting) {
  KernelProperties props = kernel(16);
  UniformKernelArgs args = range(2, {1024, 8}, {4, 2});
  CreateWorkDescription(props, &args, 4);
  EXPECT_EQ(4u, args.LocalSize_[0][0]);
  EXPECT_EQ(2u, args.LocalSize_[0][1]);
  EXPECT_EQ(4u, args.LocalSize_[1][0]);
}

TEST(WorkDescription, HintGivesGreatestCommonDivisors) {
  KernelProperties props = kernel(1);
  const size_t hint[3] = {16, 1, 1};
  props.SetHintWGSize(hint);
  UniformKernelArgs args = range(1, {24});
  CreateWorkDescription(props, &args, 4);
  EXPECT_EQ(8u, args.LocalSize_[0][0]);
  EXPECT_EQ(8u, args.LocalSize_[1][0]);

  const size_t hint2[3] = {8, 6, 5};
  props.SetHintWGSize(hint2);
  args = range(3, {100, 9, 7});
  CreateWorkDescription(props, &args, 4);
  EXPECT_EQ(4u, args.LocalSize_[0][0]);
  EXPECT_EQ(3u, args.LocalSize_[0][1]);
  EXPECT_EQ(1u, args.LocalSize_[0][2]);
}

TEST(WorkDescription, OneThreadAndSmallRangeTakeTheWholeRange) {
  // With a global barrier the target is the whole per-lane share, so a range
  // no larger than it runs as one group.
  KernelProperties props = kernel(1);
  props.SetHasGlobalSync(true);
  UniformKernelArgs args = range(1, {6}, {}, 1);
  CreateWorkDescription(props, &args, 1);
  EXPECT_EQ(6u, args.LocalSize_[0][0]);
  EXPECT_EQ(6u, args.LocalSize_[1][0]);

  KernelProperties plain = kernel(1);
  args = range(2, {1, 1}, {}, 1);
  CreateWorkDescription(plain, &args, 1);
  EXPECT_EQ(1u, args.LocalSize_[0][0]);
  EXPECT_EQ(1u, args.LocalSize_[0][1]);
}

// Over many shapes: the vectorised dimension's size divides its global size,
// stays within the largest work-group, and every other dimension gets 1.
TEST(WorkDescription, VectorisedDimensionDividesItsGlobalSize) {
  const size_t globals[][3] = {{1, 1, 1},      {7, 1, 1},     {64, 1, 1},   {1024, 1, 1},
                               {1000, 1, 1},   {4096, 4096, 1}, {17, 33, 2}, {1 << 20, 1, 1},
                               {48, 48, 48},   {3, 1024, 5},  {65536, 2, 2}, {999983, 1, 1}};
  for (unsigned width : {1u, 4u, 8u, 16u})
    for (unsigned vectorDim : {0u, 1u})
      for (size_t dims : {1u, 2u, 3u})
        for (size_t concurrency : {0u, 1u, 2u, 16u})
          for (size_t threads : {0u, 2u, 16u})
            for (const auto& g : globals) {
              if (vectorDim >= dims)
                continue;
              SCOPED_TRACE(testing::Message()
                           << "width " << width << " dim " << vectorDim << " dims " << dims
                           << " M " << concurrency << " threads " << threads << " global "
                           << g[0] << "x" << g[1] << "x" << g[2]);
              KernelProperties props = kernel(width, vectorDim);
              UniformKernelArgs args = range(dims, {g[0], g[1], g[2]}, {}, concurrency);
              CreateWorkDescription(props, &args, threads);
              const size_t chosen = args.LocalSize_[0][vectorDim];
              ASSERT_NE(0u, chosen);
              EXPECT_EQ(0u, g[vectorDim] % chosen);
              EXPECT_LE(chosen, 8192u);
              EXPECT_EQ(chosen, args.LocalSize_[1][vectorDim]);
              for (size_t i = 0; i < dims; ++i) {
                if (i != vectorDim) {
                  EXPECT_EQ(1u, args.LocalSize_[0][i]);
                }
              }
            }
}

TEST(WorkDescription, WidthMultipleWhenTheGlobalSizeAllows) {
  KernelProperties props = kernel(16);
  UniformKernelArgs args = range(1, {1 << 16}, {}, 4);
  CreateWorkDescription(props, &args, 4);
  EXPECT_EQ(0u, args.LocalSize_[0][0] % 16);
  EXPECT_EQ(0u, (1u << 16) % args.LocalSize_[0][0]);
}

// Properties that deserialisation refuses may still be set in code: work-size
// selection keeps the vectorised dimension inside the range's three and
// chooses at least one work-item.
TEST(WorkDescription, OutOfRangePropertiesAreClamped) {
  for (bool unite : {false, true}) {
    SCOPED_TRACE(unite);
    KernelProperties props = kernel(16, 40);
    props.SetDeviceMaxWGSize(0);
    props.SetCanUniteWG(unite);
    UniformKernelArgs args = range(3, {64, 8, 4}, unite ? std::initializer_list<size_t>{4, 2, 2}
                                                        : std::initializer_list<size_t>{});
    const UniformKernelArgs before = args;
    CreateWorkDescription(props, &args, 4);
    EXPECT_EQ(0, std::memcmp(&before.GlobalSize_, &args.GlobalSize_, sizeof(args.GlobalSize_)));
    for (size_t d = 0; d < 3; ++d)
      EXPECT_GE(args.LocalSize_[0][d], 1u) << d;
  }
}
