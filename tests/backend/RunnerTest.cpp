#include "BackendTestSupport.h"

#include "GroupExit.h"
#include "TsanAnnotations.h"
#include "kernel/Kernel.h"
#include "kernel/KernelProperties.h"

#include <gtest/gtest.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <xmmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::ArgumentBuffer;
using BackendTest::MakeRunnerKernel;
using BackendTest::RunnerEntry;
using State = ICLDevBackendKernelRunner::ICLDevExecutionState;

namespace {

llvm::KernelArgument pointerAt(uint32_t offset) {
  return llvm::KernelArgument{9, 8, offset, true};
}
llvm::KernelArgument localAt(uint32_t offset) { return llvm::KernelArgument{8, 8, offset, false}; }

/// One ND-range run by runAllGroups. The worker tasks capture nothing and
/// read this after the stated hand-off: TBB passes work between threads in a
/// library ThreadSanitizer does not see.
struct GroupRun {
  const Kernel* kernel;
  const ArgumentBuffer* buffer;
  size_t counts[3];
  std::vector<cl_dev_err_code> results;
};
GroupRun* g_run = nullptr;
int g_runStarted = 0;
int g_runDone = 0;

/// Runs every group of the prepared ND-range on a TBB arena of `workers`,
/// each worker setting and restoring its floating-point state; returns each
/// group's result in linear order.
std::vector<cl_dev_err_code> runAllGroups(const Kernel& kernel, const ArgumentBuffer& buffer,
                                          int workers) {
  const UniformKernelArgs& args = buffer.Uniform();
  GroupRun run{&kernel,
               &buffer,
               {args.InternalNumGroups_[0], args.InternalNumGroups_[1],
                args.InternalNumGroups_[2]},
               {}};
  const size_t total = run.counts[0] * run.counts[1] * run.counts[2];
  run.results.assign(total, 1);
  g_run = &run;
  ZEMYX_TSAN_RELEASE(&g_runStarted);
  tbb::task_arena arena(workers);
  arena.execute([total] {
    tbb::parallel_for(size_t(0), total, [](size_t index) {
      ZEMYX_TSAN_ACQUIRE(&g_runStarted);
      GroupRun& r = *g_run;
      State state;
      r.kernel->PrepareThreadState(state);
      const size_t id[3] = {index % r.counts[0], index / r.counts[0] % r.counts[1],
                            index / (r.counts[0] * r.counts[1])};
      r.results[index] = r.kernel->RunGroup(r.buffer->Data(), id, nullptr);
      r.kernel->RestoreThreadState(state);
      ZEMYX_TSAN_RELEASE(&g_runDone);
    });
  });
  ZEMYX_TSAN_ACQUIRE(&g_runDone);
  g_run = nullptr;
  return run.results;
}

TEST(Runner, LinearModeRunsThirteenGroupsWithATailOfFourOnEveryWorker) {
  auto* properties = new KernelProperties();
  properties->SetSubGroupConstructionMode(-1);
  auto kernel = MakeRunnerKernel("fill", {pointerAt(0)}, properties);
  std::vector<int32_t> out(101, -7);
  ArgumentBuffer buffer(*kernel);
  buffer.Set(0, out.data());
  buffer.SetRange({100}, {8}, 4);
  ASSERT_EQ(kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 4, false), CL_DEV_SUCCESS);
  const UniformKernelArgs& args = buffer.Uniform();
  EXPECT_EQ(args.NumGroups_[0], 13u);
  EXPECT_EQ(args.InternalNumGroups_[0], 13u);
  EXPECT_EQ(args.InternalLocalSize_[0][0], 8u);
  EXPECT_EQ(args.InternalLocalSize_[1][0], 4u);
  for (size_t d = 1; d < 3; ++d) {
    EXPECT_EQ(args.GlobalOffset_[d], 0u);
    EXPECT_EQ(args.GlobalSize_[d], 1u);
    EXPECT_EQ(args.LocalSize_[0][d], 1u);
    EXPECT_EQ(args.LocalSize_[1][d], 1u);
    EXPECT_EQ(args.NumGroups_[d], 1u);
    EXPECT_EQ(args.InternalNumGroups_[d], 1u);
  }
  for (cl_dev_err_code result : runAllGroups(*kernel, buffer, 4))
    EXPECT_EQ(result, CL_DEV_SUCCESS);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(out[i], i + 1) << i;
  EXPECT_EQ(out[100], -7) << "the tail group ran past the range";
}

TEST(Runner, HeapGroupsOnManyWorkersReuseOneBlockPerThread) {
  constexpr int kWorkers = 8;
  constexpr size_t kGroups = 512;
  auto* properties = new KernelProperties();
  properties->SetPrivateMemorySize(size_t(32) << 20);
  auto kernel = MakeRunnerKernel("heap", {pointerAt(0)}, properties);
  std::vector<uint64_t> blocks(kGroups, 0);
  ArgumentBuffer buffer(*kernel);
  buffer.Set(0, blocks.data());
  buffer.SetRange({kGroups}, {1}, kWorkers);
  kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, kWorkers, false);
  for (cl_dev_err_code result : runAllGroups(*kernel, buffer, kWorkers))
    ASSERT_EQ(result, CL_DEV_SUCCESS);
  std::set<uint64_t> distinct(blocks.begin(), blocks.end());
  EXPECT_EQ(distinct.count(0), 0u);
  EXPECT_LE(distinct.size(), size_t(kWorkers) + 1) << "a block per group instead of per thread";
  for (uint64_t block : distinct)
    EXPECT_EQ(block % 128, 0u);
}

TEST(Runner, ExecutionOrderFollowsTheSubGroupConstructionMode) {
  struct Case {
    int mode;
    size_t internalGlobal[3];
    size_t internalLocal[3];
  } cases[] = {
      {0, {6, 10, 14}, {2, 5, 7}},
      {1, {10, 6, 14}, {5, 2, 7}},
      {2, {14, 10, 6}, {7, 5, 2}},
      {-1, {840, 1, 1}, {70, 1, 1}},
  };
  for (const Case& c : cases) {
    auto* properties = new KernelProperties();
    properties->SetSubGroupConstructionMode(c.mode);
    auto kernel = MakeRunnerKernel("empty", {}, properties);
    ArgumentBuffer buffer(*kernel);
    buffer.SetRange({6, 10, 14}, {2, 5, 7});
    kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
    const UniformKernelArgs& args = buffer.Uniform();
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(args.InternalGlobalSize_[k], c.internalGlobal[k]) << c.mode << " " << k;
      EXPECT_EQ(args.InternalLocalSize_[0][k], c.internalLocal[k]) << c.mode << " " << k;
      EXPECT_EQ(args.InternalNumGroups_[k], c.internalGlobal[k] / c.internalLocal[k]);
    }
  }
}

void scalarEntry() {}
void vectorEntry() {}

TEST(Runner, RegularAndTailGroupsTakeTheVectorEntryOnlyForWholeVectors) {
  const void* scalar = RunnerEntry("empty");
  const void* vector = reinterpret_cast<const void*>(&vectorEntry);
  struct Case {
    const char* what;
    size_t global, local;
    bool withVector, withTail;
    const void* regular;
    const void* tail;
  } cases[] = {
      {"local 12", 24, 12, true, false, scalar, scalar},
      {"local 16", 32, 16, true, false, vector, vector},
      {"local 16, tail 4", 36, 16, true, false, vector, scalar},
      {"vectorised with tail", 32, 16, true, true, scalar, scalar},
      {"one container", 32, 16, false, false, scalar, scalar},
  };
  for (const Case& c : cases) {
    auto* properties = new KernelProperties();
    properties->SetIsVectorizedWithTail(c.withTail);
    auto kernel = MakeRunnerKernel("empty", {}, properties, c.withVector ? vector : nullptr, 8);
    ArgumentBuffer buffer(*kernel);
    buffer.SetRange({c.global}, {c.local});
    kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
    EXPECT_EQ(buffer.Uniform().pUniformJITEntryPoint, c.regular) << c.what;
    EXPECT_EQ(buffer.Uniform().pNonUniformJITEntryPoint, c.tail) << c.what;
  }
  (void)&scalarEntry;
}

// Two ND-ranges of one kernel prepared at once: each group is sized by its
// own range's work-group, whichever range was prepared last.
TEST(Runner, InterleavedRangesOfOneKernelKeepTheirOwnBudgets) {
  auto* properties = new KernelProperties();
  properties->SetBarrierBufferSize(1000);
  properties->SetPrivateMemorySize(1000);
  auto kernel = MakeRunnerKernel("heap", {pointerAt(0)}, properties);
  std::vector<uint64_t> small(4, 99), large(4, 99);
  ArgumentBuffer smallRange(*kernel), largeRange(*kernel);
  smallRange.Set(0, small.data());
  largeRange.Set(0, large.data());
  smallRange.SetRange({32}, {8});
  largeRange.SetRange({80000}, {20000});
  kernel->PrepareKernelArguments(smallRange.Data(), nullptr, 0, 1, false);
  kernel->PrepareKernelArguments(largeRange.Data(), nullptr, 0, 1, false);
  EXPECT_LT(kernel->GetRequiredPrivateSize(smallRange.Data()), size_t(2) << 20);
  EXPECT_GT(kernel->GetRequiredPrivateSize(largeRange.Data()), size_t(16) << 20);
  for (size_t group = 0; group < 4; ++group) {
    const size_t id[3] = {group, 0, 0};
    ASSERT_EQ(kernel->RunGroup(smallRange.Data(), id, nullptr), CL_DEV_SUCCESS);
    ASSERT_EQ(kernel->RunGroup(largeRange.Data(), id, nullptr), CL_DEV_SUCCESS);
  }
  for (size_t group = 0; group < 4; ++group) {
    EXPECT_EQ(small[group], 0u) << "a small group left the stack";
    EXPECT_NE(large[group], 0u) << "a large group stayed on the stack";
    EXPECT_EQ(large[group] % 128, 0u);
  }
}

// The runner's budget and the kernel's layout of local buffers agree: the
// kernel writes its whole local area and nothing beyond.
TEST(Runner, LocalBuffersFillTheirBlockExactly) {
  BackendTest::ScopedEnv env;
  env.Set("CL_CONFIG_STACK_EXTRA_SIZE", "0B");
  auto kernel = MakeRunnerKernel("locals", {localAt(0), localAt(8)});
  ArgumentBuffer buffer(*kernel);
  buffer.Set<uint64_t>(0, 100);
  buffer.Set<uint64_t>(8, 129);
  buffer.SetRange({1}, {1});
  kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
  const size_t required = kernel->GetRequiredPrivateSize(buffer.Data());
  EXPECT_EQ(required, 256u + 128u + 256u);

  constexpr size_t kCanary = 256;
  auto* block = static_cast<uint8_t*>(std::aligned_alloc(128, required + kCanary));
  std::memset(block, 0, required);
  std::memset(block + required, 0x5A, kCanary);
  const size_t record[4] = {0, 0, 0, reinterpret_cast<size_t>(block)};
  reinterpret_cast<void (*)(const void*, const size_t*, void*)>(
      buffer.Uniform().pUniformJITEntryPoint)(buffer.Data(), record, nullptr);
  for (size_t i = 0; i < required; ++i)
    ASSERT_EQ(block[i], 0xAB) << "local byte " << i << " not written";
  for (size_t i = 0; i < kCanary; ++i)
    ASSERT_EQ(block[required + i], 0x5A) << "canary byte " << i << " overwritten";
  std::free(block);

  // Through the runner: a kernel with local memory always gets a block.
  const size_t id[3] = {0, 0, 0};
  EXPECT_EQ(kernel->RunGroup(buffer.Data(), id, nullptr), CL_DEV_SUCCESS);
}

TEST(Runner, LocalSizesThatWrapFailTheGroupWithoutRunningIt) {
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  const uint64_t half = uint64_t(1) << 63;
  struct Case {
    uint64_t a, b;
  } cases[] = {{max, 1}, {half, half}, {max - 100, 0}};
  for (const Case& c : cases) {
    auto kernel = MakeRunnerKernel("locals", {localAt(0), localAt(8)});
    ArgumentBuffer buffer(*kernel);
    buffer.Set(0, c.a);
    buffer.Set(8, c.b);
    buffer.SetRange({1}, {1});
    kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
    EXPECT_EQ(kernel->GetRequiredPrivateSize(buffer.Data()), SIZE_MAX);
    const size_t id[3] = {0, 0, 0};
    EXPECT_EQ(kernel->RunGroup(buffer.Data(), id, nullptr), CL_DEV_OUT_OF_MEMORY);
  }
}

void throwFromHost() { throw std::runtime_error("from the host"); }

TEST(Runner, AnEntryThatThrowsFailsOnlyItsGroup) {
  auto kernel = MakeRunnerKernel("throws", {pointerAt(0), pointerAt(8)});
  std::vector<int32_t> out(4, 0);
  ArgumentBuffer buffer(*kernel);
  buffer.Set(0, out.data());
  buffer.Set(8, &throwFromHost);
  buffer.SetRange({4}, {1});
  kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
  const std::vector<cl_dev_err_code> results = runAllGroups(*kernel, buffer, 2);
  EXPECT_EQ(results, (std::vector<cl_dev_err_code>{0, CL_DEV_ERROR_FAIL, 0, 0}));
  EXPECT_EQ(out, (std::vector<int32_t>{2, 1, 2, 2}));
}

TEST(Runner, ExitEndsOnlyItsGroupAndCountsAsRun) {
  auto kernel = MakeRunnerKernel("exits", {pointerAt(0)});
  std::vector<int32_t> out(4, 0);
  ArgumentBuffer buffer(*kernel);
  buffer.Set(0, out.data());
  buffer.SetRange({4}, {1});
  kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
  const std::vector<cl_dev_err_code> results = runAllGroups(*kernel, buffer, 2);
  EXPECT_EQ(results, (std::vector<cl_dev_err_code>(4, CL_DEV_SUCCESS)));
  EXPECT_EQ(out, (std::vector<int32_t>{2, 1, 2, 2}));
}

/// Runs the arith fixture once on this thread with `mxcsr` set beforehand;
/// returns {in0 * in1, in2 / in3} and the MXCSR after RestoreThreadState.
std::pair<std::vector<float>, uint32_t> arith(bool daz, uint32_t mxcsr, std::vector<float> in) {
  auto* properties = new KernelProperties();
  properties->SetDAZ(daz);
  auto kernel = MakeRunnerKernel("arith", {pointerAt(0), pointerAt(8)}, properties);
  std::vector<float> out(2, -1.0f);
  ArgumentBuffer buffer(*kernel);
  buffer.Set(0, in.data());
  buffer.Set(8, out.data());
  buffer.SetRange({1}, {1});
  kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
  const uint32_t saved = _mm_getcsr();
  _mm_setcsr(mxcsr);
  State state;
  kernel->PrepareThreadState(state);
  const size_t id[3] = {0, 0, 0};
  kernel->RunGroup(buffer.Data(), id, nullptr);
  kernel->RestoreThreadState(state);
  const uint32_t after = _mm_getcsr();
  _mm_setcsr(saved);
  return {out, after};
}

TEST(Runner, FloatingPointStateIsTheKernelsDuringTheGroupAndTheWorkersAfter) {
  const float denormal = FLT_MIN / 4;
  // Round toward zero, zero-divide unmasked: what an application may leave on
  // a thread that joins the arena.
  const uint32_t worker = (0x1F80 & ~0x0200u) | 0x6000;

  auto [plain, plainAfter] = arith(false, worker, {denormal, 1.0f, 1.0f, 0.0f});
  EXPECT_EQ(plain[0], denormal) << "a plain kernel keeps denormals";
  EXPECT_TRUE(std::isinf(plain[1])) << "zero divide is masked during the group";
  EXPECT_EQ(plainAfter, worker) << "the worker's exact control word comes back";

  auto [daz, dazAfter] = arith(true, worker, {denormal, 1.0f, 1.0f, 0.0f});
  EXPECT_EQ(daz[0], 0.0f) << "a DAZ kernel reads denormals as 0";
  EXPECT_EQ(dazAfter, worker);
}

TEST(Runner, RootGroupBarrierKernelsRestoreTheFirstWorkersControlWord) {
  auto* properties = new KernelProperties();
  properties->SetHasRootGroupBarrier(true);
  auto kernel = MakeRunnerKernel("empty", {}, properties);
  const uint32_t saved = _mm_getcsr();
  _mm_setcsr(0x1F80 | 0x6000);
  State state;
  kernel->PrepareThreadState(state);
  EXPECT_EQ(_mm_getcsr() & 0xFFC0, 0x1F80u);
  _mm_setcsr(_mm_getcsr() | 0x1); // an invalid-operation flag raised meanwhile
  kernel->RestoreThreadState(state);
  EXPECT_EQ(_mm_getcsr(), (0x1F80u | 0x6000u | 0x1u));
  _mm_setcsr(saved);
}

struct NestedRun {
  const Kernel* kernel;
  const void* buffer;
};
thread_local NestedRun t_nested;

void runNestedGroup() {
  const size_t id[3] = {0, 0, 0};
  EXPECT_EQ(t_nested.kernel->RunGroup(t_nested.buffer, id, nullptr), CL_DEV_SUCCESS);
}

// A group that waits (here: calls back into the runner on its thread) keeps
// its block; the next group on the thread gets another one.
TEST(Runner, AGroupThatWaitsKeepsItsHeapBlock) {
  auto* outerProperties = new KernelProperties();
  outerProperties->SetPrivateMemorySize(size_t(64) << 20);
  auto outer = MakeRunnerKernel("nested", {pointerAt(0), pointerAt(8)}, outerProperties);
  auto* innerProperties = new KernelProperties();
  innerProperties->SetPrivateMemorySize(size_t(64) << 20);
  auto inner = MakeRunnerKernel("heap", {pointerAt(0)}, innerProperties);

  std::vector<uint64_t> outerOut(2, 0), innerOut(1, 0);
  ArgumentBuffer outerBuffer(*outer), innerBuffer(*inner);
  outerBuffer.Set(0, outerOut.data());
  outerBuffer.Set(8, &runNestedGroup);
  innerBuffer.Set(0, innerOut.data());
  outerBuffer.SetRange({1}, {1});
  innerBuffer.SetRange({1}, {1});
  outer->PrepareKernelArguments(outerBuffer.Data(), nullptr, 0, 1, false);
  inner->PrepareKernelArguments(innerBuffer.Data(), nullptr, 0, 1, false);
  t_nested = {inner.get(), innerBuffer.Data()};
  const size_t id[3] = {0, 0, 0};
  ASSERT_EQ(outer->RunGroup(outerBuffer.Data(), id, nullptr), CL_DEV_SUCCESS);
  ASSERT_NE(outerOut[0], 0u);
  ASSERT_NE(innerOut[0], 0u);
  EXPECT_NE(innerOut[0], outerOut[0]);
}

TEST(Runner, GroupsPublishWhereTheirMemoryLies) {
  EXPECT_EQ(__zemyx_group_memory_ranges()->LocalEnd, 0u) << "no group runs here";
  auto kernel = MakeRunnerKernel("ranges", {pointerAt(0), localAt(8)});
  struct {
    GroupMemoryRanges ranges;
    uintptr_t stackSlot;
  } seen{};
  ArgumentBuffer buffer(*kernel);
  buffer.Set(0, &seen);
  buffer.Set<uint64_t>(8, 300);
  buffer.SetRange({1}, {1});
  kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
  const size_t id[3] = {0, 0, 0};
  ASSERT_EQ(kernel->RunGroup(buffer.Data(), id, nullptr), CL_DEV_SUCCESS);
  const GroupMemoryRanges& ranges = seen.ranges;
  EXPECT_EQ(ranges.LocalEnd - ranges.LocalBegin, 256u + 384u);
  EXPECT_EQ(ranges.LocalBegin % 128, 0u);
  EXPECT_EQ(ranges.PrivateHeapBegin, ranges.LocalEnd);
  EXPECT_TRUE(ranges.StackBegin < seen.stackSlot && seen.stackSlot < ranges.StackEnd)
      << "the group's own stack slot lies in its stack range";
  EXPECT_EQ(__zemyx_group_memory_ranges()->LocalEnd, 0u);
}

// Runs with CL_CONFIG_STACK_DEFAULT_SIZE=4KB in a process of its own.
TEST(SmallStack, GroupsRunOnOneAlignedHeapBlockPerThread) {
  auto first = MakeRunnerKernel("heap", {pointerAt(0)});
  auto second = MakeRunnerKernel("heap", {pointerAt(0)});
  std::vector<uint64_t> a(2, 0), b(2, 0);
  ArgumentBuffer bufferA(*first), bufferB(*second);
  bufferA.Set(0, a.data());
  bufferB.Set(0, b.data());
  bufferA.SetRange({2}, {1});
  bufferB.SetRange({2}, {1});
  first->PrepareKernelArguments(bufferA.Data(), nullptr, 0, 1, false);
  second->PrepareKernelArguments(bufferB.Data(), nullptr, 0, 1, false);
  for (size_t group = 0; group < 2; ++group) {
    const size_t id[3] = {group, 0, 0};
    ASSERT_EQ(first->RunGroup(bufferA.Data(), id, nullptr), CL_DEV_SUCCESS);
    ASSERT_EQ(second->RunGroup(bufferB.Data(), id, nullptr), CL_DEV_SUCCESS);
  }
  ASSERT_NE(a[0], 0u);
  EXPECT_EQ(a[0] % 128, 0u);
  EXPECT_EQ(a[1], a[0]);
  EXPECT_EQ(b[0], a[0]) << "the next kernel on the thread reuses the block";
  EXPECT_EQ(b[1], a[0]);
}

} // namespace
