#include "UniformKernelArgs.h"
#include "kernel/KernelProperties.h"
#include "kernel/WorkDescription.h"

#include <gtest/gtest.h>

#include <cstdint>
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

// A launch whose groups all run in turn on one thread (a child sized for one
// worker) runs its whole range as one group where the kernel allows it: the
// largest group holds it, every dimension of more than one item keeps the
// vector width, no group may wait for another and no size is fixed or
// hinted at; else the sizes a host launch sized for one worker gets.
TEST(WorkDescription, InTurnLaunchTakesTheWholeRangeOnlyWhereItFits) {
  enum Kind { Plain, GlobalSync, RootBarrier, Required, Hint };
  const struct {
    const char* what;
    size_t dims;
    size_t global[2];
    unsigned width;
    size_t maxGroup;
    Kind kind;
    bool whole;
  } cases[] = {
      {"fits, width divides", 1, {64, 1}, 8, 8192, Plain, true},
      {"width does not divide", 1, {60, 1}, 8, 8192, Plain, false},
      {"above the kernel's largest group", 1, {64, 1}, 8, 32, Plain, false},
      {"exactly the kernel's largest group", 1, {32, 1}, 8, 32, Plain, true},
      {"groups may wait for one another", 1, {64, 1}, 8, 8192, GlobalSync, false},
      {"a root-group barrier", 1, {64, 1}, 8, 8192, RootBarrier, false},
      {"2-D, a dimension of one item", 2, {16, 1}, 8, 8192, Plain, true},
      {"2-D, width does not divide the second", 2, {16, 3}, 8, 8192, Plain, false},
      {"2-D, the product exactly the largest group", 2, {32, 32}, 8, 1024, Plain, true},
      {"2-D, each fits but not the product", 2, {64, 64}, 8, 1024, Plain, false},
      {"a required size", 1, {64, 1}, 8, 8192, Required, false},
      {"a size hint", 1, {64, 1}, 8, 8192, Hint, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KernelProperties props = kernel(c.width);
    props.SetDeviceMaxWGSize(c.maxGroup);
    props.SetHasGlobalSync(c.kind == GlobalSync);
    props.SetHasRootGroupBarrier(c.kind == RootBarrier);
    const size_t eight[3] = {8, 1, 1};
    if (c.kind == Required)
      props.SetReqdWGSize(eight);
    if (c.kind == Hint)
      props.SetHintWGSize(eight);
    // In turn, then as a host launch sized for one worker: where the rule
    // does not apply, both choose alike.
    size_t chosen[2][3] = {};
    for (int inTurn = 1; inTurn >= 0; --inTurn) {
      SCOPED_TRACE(inTurn);
      UniformKernelArgs args = range(c.dims, {c.global[0], c.global[1]}, {}, 1);
      CreateWorkDescription(props, &args, 1, inTurn == 1);
      size_t items = 1;
      for (size_t d = 0; d < c.dims; ++d) {
        const size_t local = args.LocalSize_[0][d];
        ASSERT_NE(0u, local);
        EXPECT_EQ(local, args.LocalSize_[1][d]);
        EXPECT_EQ(0u, c.global[d] % local);
        chosen[inTurn][d] = local;
        items *= local;
      }
      EXPECT_LE(items, c.maxGroup);
    }
    bool whole = true;
    for (size_t d = 0; d < c.dims; ++d)
      whole = whole && chosen[1][d] == c.global[d];
    if (c.whole)
      EXPECT_TRUE(whole);
    else
      for (size_t d = 0; d < 3; ++d)
        EXPECT_EQ(chosen[0][d], chosen[1][d]) << d;
  }
}

// Without a local size, a kernel that requires a number of sub-groups gets
// groups of exactly that many (along its vectorised dimension), for host
// launches and launches run in turn alike, whenever its largest group holds
// them and the range does too (dividing it unless the kernel takes a
// smaller last group); else the usual sizes.
TEST(WorkDescription, RequiredNumberOfSubGroupsSetsTheGroupWhereItFits) {
  const struct {
    const char* what;
    unsigned width;
    unsigned vectorDim;
    size_t dims;
    size_t global[2];
    size_t required;
    size_t maxGroup;
    bool nonUniform;
    size_t expected; // along the vectorised dimension; 0: not honoured
  } cases[] = {
      {"two sub-groups of 8", 8, 0, 1, {64, 1}, 2, 8192, false, 16},
      {"one sub-group of 16", 16, 0, 1, {1024, 1}, 1, 8192, false, 16},
      {"along the second dimension", 4, 1, 2, {6, 48}, 3, 8192, false, 12},
      {"a smaller last group where allowed", 8, 0, 1, {40, 1}, 3, 8192, true, 24},
      {"no smaller last group: does not divide", 8, 0, 1, {40, 1}, 3, 8192, false, 0},
      {"above the largest group", 8, 0, 1, {4096, 1}, 8, 32, false, 0},
      {"more than the range", 8, 0, 1, {8, 1}, 2, 8192, true, 0},
      {"a count whose items overflow", 8, 0, 1, {64, 1}, SIZE_MAX / 4, 8192, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KernelProperties props = kernel(c.width, c.vectorDim);
    props.SetDeviceMaxWGSize(c.maxGroup);
    props.SetReqdNumSG(c.required);
    props.SetIsNonUniformWGSizeSupported(c.nonUniform);
    for (bool inTurn : {false, true}) {
      SCOPED_TRACE(inTurn);
      UniformKernelArgs args = range(c.dims, {c.global[0], c.global[1]}, {}, inTurn ? 1 : 4);
      CreateWorkDescription(props, &args, inTurn ? 1 : 4, inTurn);
      const size_t* local = args.LocalSize_[0];
      if (c.expected) {
        EXPECT_EQ(c.expected, local[c.vectorDim]);
        EXPECT_EQ(c.required, props.GetNumberOfSubGroups(c.dims, local));
        // The last group ends the range, never past it.
        const size_t rest = c.global[c.vectorDim] % c.expected;
        EXPECT_EQ(rest ? rest : c.expected, args.LocalSize_[1][c.vectorDim]);
        for (size_t d = 0; d < c.dims; ++d)
          if (d != c.vectorDim) {
            EXPECT_EQ(1u, local[d]);
          }
      } else {
        ASSERT_NE(0u, local[c.vectorDim]);
        EXPECT_LE(local[c.vectorDim], c.maxGroup);
      }
    }
  }
}
