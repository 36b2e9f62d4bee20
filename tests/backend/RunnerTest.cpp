#include "BackendTestSupport.h"

#include "GroupExit.h"
#include "TsanAnnotations.h"
#include "compiler/CPUCompiler.h"
#include "program/CPUProgram.h"
#include "kernel/Kernel.h"
#include "kernel/KernelProperties.h"

#include <gtest/gtest.h>
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::ArgumentBuffer;
using BackendTest::MakeKernelOver;
using BackendTest::MakeRunnerKernel;
using BackendTest::RunAllGroups;
using BackendTest::RunnerEntry;
using State = ICLDevBackendKernelRunner::ICLDevExecutionState;

namespace {

llvm::KernelArgument pointerAt(uint32_t offset) {
  return llvm::KernelArgument{9, 8, offset, true};
}
llvm::KernelArgument localAt(uint32_t offset) { return llvm::KernelArgument{8, 8, offset, false}; }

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
  for (cl_dev_err_code result : RunAllGroups(*kernel, buffer, 4))
    EXPECT_EQ(result, CL_DEV_SUCCESS);
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(out[i], i + 1) << i;
  EXPECT_EQ(out[100], -7) << "the tail group ran past the range";
}

/// Properties of a kernel whose private memory (32 MiB) no thread's stack
/// holds: each of its groups runs on a heap block.
KernelProperties* HeapBlockProperties() {
  auto* properties = new KernelProperties();
  properties->SetPrivateMemorySize(size_t(32) << 20);
  return properties;
}

TEST(Runner, HeapGroupsOnManyWorkersReuseOneBlockPerThread) {
  constexpr int kWorkers = 8;
  constexpr size_t kGroups = 512;
  auto kernel = MakeRunnerKernel("heap", {pointerAt(0)}, HeapBlockProperties());
  std::vector<uint64_t> blocks(kGroups, 0);
  ArgumentBuffer buffer(*kernel);
  buffer.Set(0, blocks.data());
  buffer.SetRange({kGroups}, {1}, kWorkers);
  kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, kWorkers, false);
  for (cl_dev_err_code result : RunAllGroups(*kernel, buffer, kWorkers))
    ASSERT_EQ(result, CL_DEV_SUCCESS);
  // Again as chunks' groups, through each worker's record.
  std::vector<uint64_t> alone = blocks;
  for (cl_dev_err_code result : RunAllGroups(*kernel, buffer, kWorkers, true))
    ASSERT_EQ(result, CL_DEV_SUCCESS);
  blocks.insert(blocks.end(), alone.begin(), alone.end());
  std::set<uint64_t> distinct(blocks.begin(), blocks.end());
  EXPECT_EQ(distinct.count(0), 0u);
  // The arena runs at most kWorkers threads at a time, but the thread
  // library's workers may leave it and others join over the run: the
  // bound is every thread it could ever give the arena.
  const size_t threads =
      tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  EXPECT_LE(distinct.size(), threads + 1) << "a block per group instead of per thread";
  EXPECT_LT(distinct.size(), kGroups / 4) << "a block per group instead of per thread";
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

TEST(Runner, PluginsHearOfEveryPreparedRange) {
  BackendTest::PluginLog log;
  constexpr int kThreads = 8;
  {
    auto* properties = new KernelProperties();
    properties->SetSubGroupConstructionMode(1);
    auto kernel = MakeRunnerKernel("empty", {}, properties);
    std::vector<std::unique_ptr<ArgumentBuffer>> buffers;
    for (int i = 0; i < kThreads; ++i) {
      buffers.push_back(std::make_unique<ArgumentBuffer>(*kernel));
      buffers.back()->SetRange({100, 6}, {8, 3}, 4);
      const_cast<UniformKernelArgs&>(buffers.back()->Uniform()).GlobalOffset_[1] = 5;
    }
    const _cl_mem_obj_descriptor* objects[2] = {};
    std::atomic<int> arrived{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        // Every thread's first event comes at about the same time.
        arrived.fetch_add(1);
        while (arrived.load() < kThreads)
          std::this_thread::yield();
        EXPECT_EQ(kernel->PrepareKernelArguments(buffers[i]->Data(), objects, 2, 4, false),
                  CL_DEV_SUCCESS);
      });
    for (std::thread& thread : threads)
      thread.join();
  }
  log.Stop();
  const std::vector<std::string>& lines = log.Lines();
  // Loaded once however many threads met the first event, released with
  // the kernel.
  EXPECT_EQ(log.Count("A created"), 1);
  EXPECT_EQ(log.Count("A released"), 1);
  // Each range: the memory objects, then what it runs in the order of
  // construction mode 1 (dimension 1 first).
  EXPECT_EQ(log.Count("A binary ", " 2"), kThreads);
  EXPECT_EQ(log.Count("A work 2 offset 0 5 0 global 6 100 1 local 3 8 1 threads 4"), kThreads);
  EXPECT_EQ(lines.size(), 2u + 2u * kThreads);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("A created", 0), 0u);
  EXPECT_EQ(lines.back().rfind("A released", 0), 0u);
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
    ASSERT_EQ(kernel->RunGroup(smallRange.Data(), id, nullptr, nullptr), CL_DEV_SUCCESS);
    ASSERT_EQ(kernel->RunGroup(largeRange.Data(), id, nullptr, nullptr), CL_DEV_SUCCESS);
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
      const_cast<void*>(buffer.Uniform().pUniformJITEntryPoint))(buffer.Data(), record, nullptr);
  for (size_t i = 0; i < required; ++i)
    ASSERT_EQ(block[i], 0xAB) << "local byte " << i << " not written";
  for (size_t i = 0; i < kCanary; ++i)
    ASSERT_EQ(block[required + i], 0x5A) << "canary byte " << i << " overwritten";
  std::free(block);

  // Through the runner: a kernel with local memory always gets a block.
  const size_t id[3] = {0, 0, 0};
  EXPECT_EQ(kernel->RunGroup(buffer.Data(), id, nullptr, nullptr), CL_DEV_SUCCESS);
}

// The barrier buffers of a group cover its vectorised dimension rounded up
// to whole vectors, saturating where that rounding or the product wraps;
// widths that are not powers of two round the same way.
TEST(Runner, BarrierBuffersCoverWholeVectorsWithoutWrapping) {
  const size_t max = std::numeric_limits<size_t>::max();
  struct Case {
    size_t width, local, barrierBytes, expected;
  } cases[] = {
      {1, 7, 16, 7 * 16},          {8, 1, 16, 8 * 16},           {8, 8, 16, 8 * 16},
      {8, 9, 16, 16 * 16},         {8, 17, 16, 24 * 16},         {16, 17, 4, 32 * 4},
      {4, 255, 2, 256 * 2},        {6, 7, 10, 12 * 10},          {6, 12, 10, 12 * 10},
      {8, max - 3, 1, max},        {8, max - 7, 1, max - 7},     {6, max, 1, max},
      {8, max - 7, 2, max},
  };
  for (const Case& c : cases) {
    GroupBudget budget;
    budget.BarrierBufferSize = c.barrierBytes;
    budget.VectorizationWidth = c.width;
    budget.VectorizedDimension = 0;
    budget.StackExtraSize = 0;
    UniformKernelArgs args{};
    args.InternalLocalSize_[0][0] = c.local;
    args.InternalLocalSize_[0][1] = 1;
    args.InternalLocalSize_[0][2] = 1;
    EXPECT_EQ(GetGroupRequiredSize(budget, args, 0, 1), c.expected)
        << "width " << c.width << ", local size " << c.local;
  }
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
    EXPECT_EQ(kernel->RunGroup(buffer.Data(), id, nullptr, nullptr), CL_DEV_OUT_OF_MEMORY);
  }
}

void throwFromHost() { throw std::runtime_error("from the host"); }

TEST(Runner, AnEntryThatThrowsFailsOnlyItsGroup) {
  // Groups run alone, and as a chunk's (through their worker's record).
  for (const bool asChunk : {false, true}) {
    SCOPED_TRACE(asChunk ? "as a chunk" : "alone");
    auto kernel = MakeRunnerKernel("throws", {pointerAt(0), pointerAt(8)});
    std::vector<int32_t> out(4, 0);
    ArgumentBuffer buffer(*kernel);
    buffer.Set(0, out.data());
    buffer.Set(8, &throwFromHost);
    buffer.SetRange({4}, {1});
    kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
    const std::vector<cl_dev_err_code> results = RunAllGroups(*kernel, buffer, 2, asChunk);
    EXPECT_EQ(results, (std::vector<cl_dev_err_code>{0, CL_DEV_ERROR_FAIL, 0, 0}));
    EXPECT_EQ(out, (std::vector<int32_t>{2, 1, 2, 2}));
    EXPECT_EQ(__zemyx_address_space_ranges(), nullptr) << "no group run is left current";
  }
}

TEST(Runner, ExitEndsOnlyItsGroupAndCountsAsRun) {
  auto kernel = MakeRunnerKernel("exits", {pointerAt(0)});
  std::vector<int32_t> out(4, 0);
  ArgumentBuffer buffer(*kernel);
  buffer.Set(0, out.data());
  buffer.SetRange({4}, {1});
  kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
  for (const bool asChunk : {false, true}) {
    SCOPED_TRACE(asChunk ? "as a chunk" : "alone");
    out.assign(4, 0);
    const std::vector<cl_dev_err_code> results = RunAllGroups(*kernel, buffer, 2, asChunk);
    EXPECT_EQ(results, (std::vector<cl_dev_err_code>(4, CL_DEV_SUCCESS)));
    EXPECT_EQ(out, (std::vector<int32_t>{2, 1, 2, 2}));
    EXPECT_EQ(__zemyx_address_space_ranges(), nullptr) << "no group run is left current";
  }

  // Entered without a group run, the exit can only unwind to the caller of
  // the compiled code.
  const size_t record[4] = {1, 0, 0, 0};
  try {
    reinterpret_cast<void (*)(const void*, const size_t*, void*)>(RunnerEntry("exits"))(
        buffer.Data(), record, nullptr);
    ADD_FAILURE() << "exit returned";
  } catch (const GroupExitWithoutRun& error) {
    EXPECT_STREQ(error.what(), "Kernel exit called outside a work-group run");
  }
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
  kernel->RunGroup(buffer.Data(), id, nullptr, nullptr);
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
  EXPECT_EQ(t_nested.kernel->RunGroup(t_nested.buffer, id, nullptr, nullptr), CL_DEV_SUCCESS);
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
  ASSERT_EQ(outer->RunGroup(outerBuffer.Data(), id, nullptr, nullptr), CL_DEV_SUCCESS);
  ASSERT_NE(outerOut[0], 0u);
  ASSERT_NE(innerOut[0], 0u);
  EXPECT_NE(innerOut[0], outerOut[0]);
}

TEST(Runner, GroupsPublishWhereTheirMemoryLies) {
  EXPECT_EQ(__zemyx_address_space_ranges(), nullptr) << "no group runs here";
  struct Seen {
    GroupMemoryRanges ranges;
    uintptr_t stackSlot;
  };
  const size_t id[3] = {0, 0, 0};

  // Local memory: the group runs on a heap block, local memory first, its
  // private memory after it.
  auto onBlock = MakeRunnerKernel("ranges", {pointerAt(0), localAt(8)});
  Seen seen{};
  ArgumentBuffer buffer(*onBlock);
  buffer.Set(0, &seen);
  buffer.Set<uint64_t>(8, 300);
  buffer.SetRange({1}, {1});
  onBlock->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
  ASSERT_EQ(onBlock->RunGroup(buffer.Data(), id, nullptr, nullptr), CL_DEV_SUCCESS);
  EXPECT_EQ(seen.ranges.LocalEnd - seen.ranges.LocalBegin, 256u + 384u);
  EXPECT_EQ(seen.ranges.LocalBegin % 128, 0u);
  EXPECT_EQ(seen.ranges.PrivateBegin, seen.ranges.LocalEnd);
  EXPECT_EQ(seen.ranges.PrivateEnd - seen.ranges.LocalBegin,
            onBlock->GetRequiredPrivateSize(buffer.Data()));
  EXPECT_TRUE(seen.ranges.StackBegin < seen.stackSlot && seen.stackSlot < seen.ranges.StackEnd)
      << "the group's own frame stays on the worker's stack, private too";

  // None: private memory is the worker's stack, which holds the group's slot.
  auto onStack = MakeRunnerKernel("ranges", {pointerAt(0)});
  Seen plain{};
  ArgumentBuffer stackBuffer(*onStack);
  stackBuffer.Set(0, &plain);
  stackBuffer.SetRange({1}, {1});
  onStack->PrepareKernelArguments(stackBuffer.Data(), nullptr, 0, 1, false);
  ASSERT_EQ(onStack->RunGroup(stackBuffer.Data(), id, nullptr, nullptr), CL_DEV_SUCCESS);
  EXPECT_EQ(plain.ranges.LocalBegin, plain.ranges.LocalEnd);
  EXPECT_TRUE(plain.ranges.PrivateBegin < plain.stackSlot && plain.stackSlot < plain.ranges.PrivateEnd)
      << "the group's own stack slot lies in its private range";
  EXPECT_EQ(plain.ranges.StackBegin, plain.ranges.PrivateBegin);
  EXPECT_EQ(plain.ranges.StackEnd, plain.ranges.PrivateEnd);
  EXPECT_EQ(__zemyx_address_space_ranges(), nullptr);
}

struct ForeignStackRun {
  const Kernel* kernel;
  const void* buffer;
  cl_dev_err_code result;
};
ForeignStackRun* g_foreignRun = nullptr;
ucontext_t g_foreignReturn;

void runGroupOnForeignStack() {
  const size_t id[3] = {0, 0, 0};
  g_foreignRun->result = g_foreignRun->kernel->RunGroup(g_foreignRun->buffer, id, nullptr, nullptr);
}

// A group that goes on on a stack the task scheduler switched to (a mapping
// of its own, smaller than the default stack) has its stack range within it.
TEST(Runner, AGroupOnAStackTheThreadLibraryDoesNotKnowHasItsRangeWithinIt) {
  constexpr size_t size = size_t(1) << 20;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* at = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(at, MAP_FAILED);
  ASSERT_EQ(mprotect(at, page, PROT_NONE), 0);
  const uintptr_t low = reinterpret_cast<uintptr_t>(at) + page;

  struct Seen {
    GroupMemoryRanges ranges;
    uintptr_t stackSlot;
  };
  auto onStack = MakeRunnerKernel("ranges", {pointerAt(0)});
  Seen seen{};
  ArgumentBuffer buffer(*onStack);
  buffer.Set(0, &seen);
  buffer.SetRange({1}, {1});
  onStack->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
  ForeignStackRun run{onStack.get(), buffer.Data(), CL_DEV_ERROR_FAIL};
  g_foreignRun = &run;
  ucontext_t context;
  ASSERT_EQ(getcontext(&context), 0);
  context.uc_stack.ss_sp = reinterpret_cast<void*>(low);
  context.uc_stack.ss_size = size;
  context.uc_link = &g_foreignReturn;
  makecontext(&context, &runGroupOnForeignStack, 0);
  ASSERT_EQ(swapcontext(&g_foreignReturn, &context), 0);
  g_foreignRun = nullptr;
  munmap(at, size + page);

  ASSERT_EQ(run.result, CL_DEV_SUCCESS);
  EXPECT_TRUE(seen.ranges.StackBegin < seen.stackSlot && seen.stackSlot < seen.ranges.StackEnd);
  EXPECT_EQ(seen.ranges.StackBegin, low) << "the range ends at the stack's guard page, not a default size below";
  EXPECT_LE(seen.ranges.StackEnd, low + size);
  // Private memory is that range, or, where what the group needs does not
  // fit in it, a heap block.
  const bool onTheStack =
      seen.ranges.PrivateBegin == seen.ranges.StackBegin && seen.ranges.PrivateEnd == seen.ranges.StackEnd;
  EXPECT_TRUE(onTheStack || seen.ranges.PrivateEnd <= low || seen.ranges.PrivateBegin >= low + size)
      << std::hex << seen.ranges.PrivateBegin << " " << seen.ranges.PrivateEnd << " " << low;
}

struct ChunkOnForeignStack {
  const Kernel* kernel;
  const void* buffer;
  const GroupMemoryRanges* seen;
  uintptr_t low;
  size_t split;
  const Kernel::ICLDevExecutionState* elsewhere;
  Kernel::ICLDevExecutionState chunk;
  uintptr_t inChunk[3];
  uintptr_t alone;
  uintptr_t withAnotherStacksRecord;
  bool ran;
};
ChunkOnForeignStack* g_chunkRun = nullptr;

void runChunkOnForeignStack() {
  ChunkOnForeignStack& run = *g_chunkRun;
  const size_t id[3] = {0, 0, 0};
  run.kernel->PrepareThreadState(run.chunk);
  // The stack's lowest pages become a mapping of their own (unwritable): a
  // look-up from here on finds a stack that begins above them.
  if (mprotect(reinterpret_cast<void*>(run.low), run.split, PROT_READ) != 0)
    return;
  bool ran = true;
  for (uintptr_t& begin : run.inChunk) {
    ran &= run.kernel->RunGroup(run.buffer, id, nullptr, &run.chunk) == CL_DEV_SUCCESS;
    begin = run.seen->StackBegin;
  }
  ran &= run.kernel->RunGroup(run.buffer, id, nullptr, nullptr) == CL_DEV_SUCCESS;
  run.alone = run.seen->StackBegin;
  ran &= run.kernel->RunGroup(run.buffer, id, nullptr, run.elsewhere) == CL_DEV_SUCCESS;
  run.withAnotherStacksRecord = run.seen->StackBegin;
  run.kernel->RestoreThreadState(run.chunk);
  run.ran = ran && mprotect(reinterpret_cast<void*>(run.low), run.split, PROT_READ | PROT_WRITE) == 0;
}

// The groups of a chunk run on the stack its frame found once, in
// PrepareThreadState: none looks it up again. A group run alone, or handed
// the record of a chunk on another stack, looks up the stack that holds it.
TEST(Runner, TheGroupsOfAChunkTakeTheStackItFoundOnce) {
  constexpr size_t size = size_t(1) << 20;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* at = mmap(nullptr, size + 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(at, MAP_FAILED);
  ASSERT_EQ(mprotect(at, page, PROT_NONE), 0);
  const uintptr_t low = reinterpret_cast<uintptr_t>(at) + page;
  // An unwritable page above too, so that no writable mapping there merges
  // with the stack's.
  ASSERT_EQ(mprotect(reinterpret_cast<void*>(low + size), page, PROT_NONE), 0);

  struct Seen {
    GroupMemoryRanges ranges;
    uintptr_t stackSlot;
  };
  auto onStack = MakeRunnerKernel("ranges", {pointerAt(0)});
  Seen seen{};
  ArgumentBuffer buffer(*onStack);
  buffer.Set(0, &seen);
  buffer.SetRange({1}, {1});
  onStack->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
  Kernel::ICLDevExecutionState ownStack;
  onStack->PrepareThreadState(ownStack);
  onStack->RestoreThreadState(ownStack);
  ChunkOnForeignStack run{};
  run.kernel = onStack.get();
  run.buffer = buffer.Data();
  run.seen = &seen.ranges;
  run.low = low;
  run.split = 16 * page;
  run.elsewhere = &ownStack;
  g_chunkRun = &run;
  ucontext_t context;
  ASSERT_EQ(getcontext(&context), 0);
  context.uc_stack.ss_sp = reinterpret_cast<void*>(low);
  context.uc_stack.ss_size = size;
  context.uc_link = &g_foreignReturn;
  makecontext(&context, &runChunkOnForeignStack, 0);
  ASSERT_EQ(swapcontext(&g_foreignReturn, &context), 0);
  g_chunkRun = nullptr;
  munmap(at, size + 2 * page);

  ASSERT_TRUE(run.ran);
  EXPECT_EQ(run.chunk.stackLow, low);
  EXPECT_EQ(run.chunk.stackHigh, low + size);
  for (const uintptr_t begin : run.inChunk)
    EXPECT_EQ(begin, low) << "a group of the chunk looked its stack up again";
  EXPECT_EQ(run.alone, low + run.split);
  EXPECT_EQ(run.withAnotherStacksRecord, low + run.split);
  EXPECT_NE(ownStack.stackLow, 0u) << "the thread's own stack, from the thread library";
}

// A chunk's record names the thread that filled it; a group that runs
// elsewhere with it (a chunk that went on on another worker) takes the records
// of the thread it is on: its exit ends it there, and its heap block is that
// thread's, never one the other thread may hand to its own next group.
TEST(Runner, AGroupHandedAnotherThreadsChunkRecordUsesItsOwnThreads) {
  auto exits = MakeRunnerKernel("exits", {pointerAt(0)});
  std::vector<int32_t> out(4, 0);
  ArgumentBuffer exitsBuffer(*exits);
  exitsBuffer.Set(0, out.data());
  exitsBuffer.SetRange({4}, {1});
  exits->PrepareKernelArguments(exitsBuffer.Data(), nullptr, 0, 1, false);

  auto heap = MakeRunnerKernel("heap", {pointerAt(0)}, HeapBlockProperties());
  uint64_t block = 0;
  ArgumentBuffer heapBuffer(*heap);
  heapBuffer.Set(0, &block);
  heapBuffer.SetRange({1}, {1});
  heap->PrepareKernelArguments(heapBuffer.Data(), nullptr, 0, 1, false);

  const size_t first[3] = {0, 0, 0};
  State exitsChunk, heapChunk;
  exits->PrepareThreadState(exitsChunk);
  exits->RestoreThreadState(exitsChunk);
  heap->PrepareThreadState(heapChunk);
  heap->RestoreThreadState(heapChunk);
  ASSERT_EQ(heap->RunGroup(heapBuffer.Data(), first, nullptr, &heapChunk), CL_DEV_SUCCESS);
  const uint64_t ownBlock = block;
  ASSERT_NE(ownBlock, 0u);

  std::vector<cl_dev_err_code> results;
  uint64_t elsewhereBlock = 0;
  std::thread elsewhere([&] {
    for (size_t g = 0; g < 4; ++g) {
      const size_t id[3] = {g, 0, 0};
      results.push_back(exits->RunGroup(exitsBuffer.Data(), id, nullptr, &exitsChunk));
    }
    results.push_back(heap->RunGroup(heapBuffer.Data(), first, nullptr, &heapChunk));
    elsewhereBlock = block;
  });
  elsewhere.join();
  EXPECT_EQ(results, (std::vector<cl_dev_err_code>(5, CL_DEV_SUCCESS)));
  EXPECT_EQ(out, (std::vector<int32_t>{2, 1, 2, 2})) << "group 1's exit ended it on its own thread";
  EXPECT_NE(elsewhereBlock, 0u);
  EXPECT_NE(elsewhereBlock, ownBlock) << "the other thread's group took the first thread's block";

  // Back on the thread that filled it, the record serves again.
  ASSERT_EQ(heap->RunGroup(heapBuffer.Data(), first, nullptr, &heapChunk), CL_DEV_SUCCESS);
  EXPECT_EQ(block, ownBlock);
}

// What a group of a scripted run does; host code stands for the compiled
// entry, so a group can fail, exit, leave work in its run-time handle or go on
// on another thread.
enum class GroupAct { Runs, Throws, Exits, LeavesWork, MovesThread };
using GroupId = std::array<size_t, 3>;
struct GroupScript {
  std::map<GroupId, GroupAct> acts;
  std::vector<GroupId> ran;
  std::vector<std::thread::id> threads;
  /// Set when a group ran with no exit context of its own current.
  bool ranWithoutContext = false;
  /// For MovesThread: where the group suspends to, and its own context.
  ucontext_t* suspendTo = nullptr;
  ucontext_t* suspended = nullptr;
};
GroupScript* g_script = nullptr;

void scriptedGroup(const void*, const size_t* record, void* handle) {
  GroupScript& script = *g_script;
  const GroupId id{record[0], record[1], record[2]};
  script.ran.push_back(id);
  script.threads.push_back(std::this_thread::get_id());
  if (currentGroupExitContext() == nullptr)
    script.ranWithoutContext = true;
  const auto act = script.acts.find(id);
  switch (act == script.acts.end() ? GroupAct::Runs : act->second) {
  case GroupAct::Runs:
    return;
  case GroupAct::Throws:
    throw std::runtime_error("group fails");
  case GroupAct::Exits:
    exitCurrentGroup();
  case GroupAct::LeavesWork:
    *static_cast<void**>(handle) = handle;
    return;
  case GroupAct::MovesThread: {
    // As the device barrier: the group's context goes with its stack.
    GroupExitContext* context = currentGroupExitContext();
    setCurrentGroupExitContext(nullptr);
    swapcontext(script.suspended, script.suspendTo);
    setCurrentGroupExitContext(context);
    return;
  }
  }
}

std::vector<GroupId> groupsOf(std::initializer_list<GroupId> ids) { return ids; }

// A chunk's groups run in one call: in order from the range's next group, x
// innermost and wrapping to the box's first x; the call ends after a group
// that fails or leaves work in its run-time handle, saying where to go on, and
// an exit ends only its own group.
TEST(Runner, AChunksRunStopsAfterAGroupThatFailsOrLeavesWorkAndGoesOnFromThere) {
  auto kernel = MakeKernelOver("scripted", reinterpret_cast<const void*>(&scriptedGroup), {});
  ArgumentBuffer buffer(*kernel);
  buffer.SetRange({4, 2, 2}, {1, 1, 1});
  ASSERT_EQ(kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false), CL_DEV_SUCCESS);
  const std::vector<GroupId> all = groupsOf({{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0},
                                             {1, 0, 1}, {2, 0, 1}, {1, 1, 1}, {2, 1, 1}});
  struct Case {
    const char* name;
    std::map<GroupId, GroupAct> acts;
    /// Groups the first call runs, its answer and the group it stops before.
    size_t firstCallRuns;
    cl_dev_err_code firstAnswer;
    GroupId next;
  };
  const Case cases[] = {
      {"every group runs", {}, 8, CL_DEV_SUCCESS, {1, 0, 2}},
      {"a failed group ends the call", {{{2, 1, 0}, GroupAct::Throws}}, 4, CL_DEV_ERROR_FAIL, {1, 0, 1}},
      {"an exit ends its group alone", {{{1, 1, 0}, GroupAct::Exits}}, 8, CL_DEV_SUCCESS, {1, 0, 2}},
      {"work left in the handle ends the call", {{{2, 0, 1}, GroupAct::LeavesWork}}, 6, CL_DEV_SUCCESS,
       {1, 1, 1}},
      {"work left by the last group", {{{2, 1, 1}, GroupAct::LeavesWork}}, 8, CL_DEV_SUCCESS, {1, 0, 2}},
  };
  for (const bool asChunk : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (asChunk ? ", as a chunk" : ", alone"));
      GroupScript script;
      script.acts = c.acts;
      g_script = &script;
      State state;
      kernel->PrepareThreadState(state);
      void* work = nullptr;
      ICLDevBackendKernelRunner::ICLDevGroupRange range;
      range.first[0] = range.next[0] = 1;
      range.end[0] = 3;
      range.end[1] = 2;
      range.end[2] = 2;
      range.runtimeHandle = &work;
      range.watched = const_cast<const void* const*>(&work);
      range.watchedCount = 1;
      EXPECT_EQ(kernel->RunGroups(buffer.Data(), range, asChunk ? &state : nullptr), c.firstAnswer);
      EXPECT_EQ(script.ran, std::vector<GroupId>(all.begin(), all.begin() + c.firstCallRuns));
      EXPECT_EQ((GroupId{range.next[0], range.next[1], range.next[2]}), c.next);
      EXPECT_EQ(__zemyx_address_space_ranges(), nullptr) << "no group run is left current";
      // The caller deals with what the group left, and goes on.
      work = nullptr;
      script.acts.clear();
      EXPECT_EQ(kernel->RunGroups(buffer.Data(), range, asChunk ? &state : nullptr), CL_DEV_SUCCESS);
      EXPECT_EQ(script.ran, all);
      EXPECT_EQ(range.next[2], 2u);
      EXPECT_FALSE(script.ranWithoutContext) << "a group ran without its own exit context";
      kernel->RestoreThreadState(state);
      g_script = nullptr;
    }
}

struct MovingRun {
  const Kernel* kernel;
  const void* buffer;
  State chunk;
  cl_dev_err_code result = CL_DEV_ERROR_FAIL;
};
MovingRun* g_movingRun = nullptr;

void runMovingChunk() {
  MovingRun& run = *g_movingRun;
  run.kernel->PrepareThreadState(run.chunk);
  ICLDevBackendKernelRunner::ICLDevGroupRange range;
  range.end[0] = 3;
  run.result = run.kernel->RunGroups(run.buffer, range, &run.chunk);
  run.kernel->RestoreThreadState(run.chunk);
}

// A group of a chunk's run that waits and goes on on another thread (a
// device barrier) takes the rest of the run with it: the later groups exit
// through that thread's context, and neither thread is left with a group run
// current.
TEST(Runner, TheGroupsAfterOneThatWentOnElsewhereRunOnThatThread) {
#if defined(__SANITIZE_THREAD__)
  // The thread checker keeps each thread's call stack and cannot follow one
  // stack from thread to thread: the test program faults in the checker.
  GTEST_SKIP() << "a stack that goes on on another thread";
#endif
  auto kernel = MakeKernelOver("scripted", reinterpret_cast<const void*>(&scriptedGroup), {});
  ArgumentBuffer buffer(*kernel);
  buffer.SetRange({3}, {1});
  ASSERT_EQ(kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false), CL_DEV_SUCCESS);
  constexpr size_t size = size_t(1) << 20;
  std::vector<char> stack(size);
  ucontext_t runContext, firstThread, secondThread;
  GroupScript script;
  script.acts = {{{0, 0, 0}, GroupAct::MovesThread}, {{1, 0, 0}, GroupAct::Exits}};
  script.suspendTo = &firstThread;
  script.suspended = &runContext;
  g_script = &script;
  MovingRun run{kernel.get(), buffer.Data(), {}};
  g_movingRun = &run;
  ASSERT_EQ(getcontext(&runContext), 0);
  runContext.uc_stack.ss_sp = stack.data();
  runContext.uc_stack.ss_size = size;
  runContext.uc_link = &secondThread;
  makecontext(&runContext, &runMovingChunk, 0);
  ASSERT_EQ(swapcontext(&firstThread, &runContext), 0);
  // Group 0 waits; its run goes on on another thread, to the end.
  ASSERT_EQ(script.ran.size(), 1u);
  const GroupExitContext* secondsContext = reinterpret_cast<const GroupExitContext*>(1);
  std::thread([&] {
    swapcontext(&secondThread, &runContext);
    secondsContext = currentGroupExitContext();
  }).join();
  g_movingRun = nullptr;
  g_script = nullptr;
  EXPECT_EQ(run.result, CL_DEV_SUCCESS);
  EXPECT_EQ(script.ran, groupsOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
  ASSERT_EQ(script.threads.size(), 3u);
  EXPECT_NE(script.threads[1], script.threads[0]);
  EXPECT_EQ(script.threads[2], script.threads[1]) << "group 1's exit ended it on the thread it ran on";
  EXPECT_EQ(secondsContext, nullptr);
  EXPECT_EQ(currentGroupExitContext(), nullptr);
  EXPECT_FALSE(script.ranWithoutContext);
}

TEST(Runner, AChunkRecordOutlivesTheThreadThatFilledIt) {
  // A group suspended at a device barrier may go on after the thread that
  // began its chunk ended; a thread made later may even have that thread's
  // own pointer. The chunk's groups must run on the state of the thread they
  // are on, a state nobody else uses meanwhile.
  auto exits = MakeRunnerKernel("exits", {pointerAt(0)});
  auto heap = MakeRunnerKernel("heap", {pointerAt(0)}, HeapBlockProperties());
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    std::vector<int32_t> out(4, 0);
    ArgumentBuffer exitsBuffer(*exits);
    exitsBuffer.Set(0, out.data());
    exitsBuffer.SetRange({4}, {1});
    exits->PrepareKernelArguments(exitsBuffer.Data(), nullptr, 0, 1, false);
    uint64_t block = 0;
    ArgumentBuffer heapBuffer(*heap);
    heapBuffer.Set(0, &block);
    heapBuffer.SetRange({1}, {1});
    heap->PrepareKernelArguments(heapBuffer.Data(), nullptr, 0, 1, false);
    const size_t first[3] = {0, 0, 0};
    State exitsChunk, heapChunk;
    uint64_t fillersBlock = 0;
    std::thread([&] {
      exits->PrepareThreadState(exitsChunk);
      heap->PrepareThreadState(heapChunk);
      EXPECT_EQ(heap->RunGroup(heapBuffer.Data(), first, nullptr, &heapChunk), CL_DEV_SUCCESS);
      fillersBlock = block;
      heap->RestoreThreadState(heapChunk);
      exits->RestoreThreadState(exitsChunk);
    }).join();
    ASSERT_NE(fillersBlock, 0u);
    std::vector<cl_dev_err_code> results;
    std::atomic<int> otherUsers{0};
    std::thread([&] {
      for (size_t g = 0; g < 4; ++g) {
        const size_t id[3] = {g, 0, 0};
        results.push_back(exits->RunGroup(exitsBuffer.Data(), id, nullptr, &exitsChunk));
      }
      results.push_back(heap->RunGroup(heapBuffer.Data(), first, nullptr, &heapChunk));
      const uint64_t mine = block;
      // Another thread alive beside this one never gets this one's block.
      std::thread([&] {
        uint64_t theirs = 0;
        ArgumentBuffer buffer(*heap);
        buffer.Set(0, &theirs);
        buffer.SetRange({1}, {1});
        heap->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);
        EXPECT_EQ(heap->RunGroup(buffer.Data(), first, nullptr, &heapChunk), CL_DEV_SUCCESS);
        if (theirs == mine)
          otherUsers.fetch_add(1);
      }).join();
    }).join();
    EXPECT_EQ(results, (std::vector<cl_dev_err_code>(5, CL_DEV_SUCCESS)));
    EXPECT_EQ(out, (std::vector<int32_t>{2, 1, 2, 2})) << "group 1's exit ended it on its own thread";
    EXPECT_EQ(otherUsers.load(), 0);
  }
}

/// A group that waits as the device barrier makes it wait: its context
/// leaves the thread, the group's stack is switched away from, and whichever
/// thread switches back to it installs the context again.
struct MigratingGroup {
  ucontext_t group;
  ucontext_t firstThread;
  ucontext_t resumingThread;
  const Kernel* kernel;
  const void* buffer;
  bool exitAfterResume;
  cl_dev_err_code result;
  bool ran;
};
MigratingGroup* g_migrating = nullptr;

void waitsAsAtADeviceBarrier(const void*, const size_t*, void*) {
  GroupExitContext* context = currentGroupExitContext();
  setCurrentGroupExitContext(nullptr);
  swapcontext(&g_migrating->group, &g_migrating->firstThread);
  setCurrentGroupExitContext(context);
  if (g_migrating->exitAfterResume)
    exitCurrentGroup();
}

void runMigratingGroup() {
  const size_t id[3] = {0, 0, 0};
  g_migrating->result = g_migrating->kernel->RunGroup(g_migrating->buffer, id, nullptr, nullptr);
  g_migrating->ran = true;
}

void* startMigratingGroup(void*) {
  State chunk;
  g_migrating->kernel->PrepareThreadState(chunk);
  g_migrating->kernel->RestoreThreadState(chunk);
  swapcontext(&g_migrating->firstThread, &g_migrating->group);
  return chunk.runnerThread;
}

// A group that waits may go on after the thread it began on ended, on a
// thread that meanwhile took that thread's state. When the group ends there
// (returning, or through exit), the thread it ended on has its own context
// back, not the group's: the ended thread's place of it is gone.
TEST(Runner, AGroupThatResumesOnTheThreadThatTookItsFirstThreadsStatePutsThatThreadsContextBack) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
  // Both checkers keep per-thread records of the frames on a stack (the
  // thread checker its call stack, the address checker the frames it moved
  // off the stack), and neither follows one stack from thread to thread:
  // with the thread checker's fiber annotations the whole test program
  // faults later on, and the address checker's frames of the first thread
  // are gone when the group returns on the later one.
  GTEST_SKIP() << "a stack that goes on on another thread";
#endif
  struct Case {
    const char* name;
    bool exitAfterResume;
    size_t privateSize;
  };
  const Case cases[] = {
      {"returns", false, 0},
      {"exits", true, 0},
      {"returns from a heap block", false, size_t(32) << 20},
  };
  constexpr size_t kStack = size_t(1) << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* properties = new KernelProperties();
    if (c.privateSize)
      properties->SetPrivateMemorySize(c.privateSize);
    auto kernel = MakeKernelOver("waits", reinterpret_cast<const void*>(&waitsAsAtADeviceBarrier),
                                 {}, properties);
    ArgumentBuffer buffer(*kernel);
    buffer.SetRange({1}, {1});
    kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false);

    void* groupStack = mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(groupStack, MAP_FAILED);
    MigratingGroup run{};
    run.kernel = kernel.get();
    run.buffer = buffer.Data();
    run.exitAfterResume = c.exitAfterResume;
    run.result = CL_DEV_ERROR_FAIL;
    g_migrating = &run;
    ASSERT_EQ(getcontext(&run.group), 0);
    run.group.uc_stack.ss_sp = groupStack;
    run.group.uc_stack.ss_size = kStack;
    run.group.uc_link = &run.resumingThread;
    makecontext(&run.group, &runMigratingGroup, 0);

    pthread_t first;
    ASSERT_EQ(pthread_create(&first, nullptr, &startMigratingGroup, nullptr), 0);
    void* firstState = nullptr;
    ASSERT_EQ(pthread_join(first, &firstState), 0);
    ASSERT_FALSE(run.ran) << "the group did not wait";

    // The later thread's stack is larger than the first's, so the thread
    // library cannot give it the first one's again: its places are its own.
    void* takenState = nullptr;
    const GroupExitContext* left = reinterpret_cast<const GroupExitContext*>(1);
    const GroupMemoryRanges* ranges = nullptr;
    auto resume = [&] {
      // A group of its own takes the state the first thread left.
      State chunk;
      kernel->PrepareThreadState(chunk);
      kernel->RestoreThreadState(chunk);
      takenState = chunk.runnerThread;
      swapcontext(&run.resumingThread, &run.group);
      left = currentGroupExitContext();
      ranges = __zemyx_address_space_ranges();
    };
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    size_t firstSize = 0;
    ASSERT_EQ(pthread_attr_getstacksize(&attributes, &firstSize), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 2 * firstSize + kStack), 0);
    pthread_t later;
    ASSERT_EQ(pthread_create(&later, &attributes,
                             [](void* call) -> void* {
                               (*static_cast<decltype(resume)*>(call))();
                               return nullptr;
                             },
                             &resume),
              0);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(pthread_join(later, nullptr), 0);
    g_migrating = nullptr;
    munmap(groupStack, kStack);

    ASSERT_EQ(takenState, firstState) << "the later thread took another state";
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.result, CL_DEV_SUCCESS);
    EXPECT_EQ(left, nullptr) << "the group's context stayed current on the thread it ended on";
    EXPECT_EQ(ranges, nullptr);
  }
}

/// Threads that fill chunk records and end while workers run groups with
/// those records. The worker tasks capture nothing and read this after the
/// stated hand-off.
struct EndingFillers {
  const Kernel* kernel;
  const void* buffer;
  std::vector<State> records;
  std::unique_ptr<std::atomic<bool>[]> filled;
  std::atomic<bool> fillersDone{false};
  std::atomic<int> failed{0};
  std::atomic<int> shared{0};
  std::atomic<uint64_t> tokens{1};
};
EndingFillers* g_fillers = nullptr;
constexpr size_t kFillerGroups = 256;
int g_fillersStarted = 0;
int g_fillersDone = 0;

/// Marks the group's heap block as its own and checks, a while later, that
/// no other group wrote it meanwhile; every seventh group then exits.
void ownsItsBlock(const void*, const size_t* record, void*) {
  auto* block = reinterpret_cast<volatile uint64_t*>(record[3]);
  if (!block) {
    g_fillers->shared.fetch_add(1);
    return;
  }
  const uint64_t token = g_fillers->tokens.fetch_add(1);
  block[0] = token;
  for (int i = 0; i < 64; ++i) {
    if (block[0] != token) {
      g_fillers->shared.fetch_add(1);
      break;
    }
    _mm_pause();
  }
  if (record[0] % 7 == 3)
    exitCurrentGroup();
}

// Host threads run chunks while they wait and then end, while workers go on
// with chunk records those threads filled: every group runs once on a block
// no group running beside it uses, whether its record's thread is alive, has
// ended, or has been followed by a thread that took its state.
TEST(Runner, ThreadsThatEndWhileWorkersReadTheirChunkRecordsLeaveEveryGroupItsOwnBlock) {
  constexpr int kWaves = 6;
  constexpr int kFillersPerWave = 12;
  auto kernel = MakeKernelOver("ownsItsBlock", reinterpret_cast<const void*>(&ownsItsBlock), {},
                               HeapBlockProperties());
  ArgumentBuffer buffer(*kernel);
  buffer.SetRange({kFillerGroups}, {1}, 4);
  kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 4, false);

  EndingFillers run;
  run.kernel = kernel.get();
  run.buffer = buffer.Data();
  run.records.resize(kWaves * kFillersPerWave);
  run.filled.reset(new std::atomic<bool>[run.records.size()]);
  for (size_t i = 0; i < run.records.size(); ++i)
    run.filled[i].store(false);
  g_fillers = &run;
  ZEMYX_TSAN_RELEASE(&g_fillersStarted);

  std::thread workers([] {
    tbb::task_arena arena(4);
    // Bounded: a few rounds past the fillers' end.
    for (int round = 0, after = 0; round < 4000 && after < 3; ++round) {
      if (g_fillers->fillersDone.load())
        ++after;
      arena.execute([] {
        tbb::parallel_for(size_t(0), kFillerGroups, [](size_t g) {
          ZEMYX_TSAN_ACQUIRE(&g_fillersStarted);
          EndingFillers& r = *g_fillers;
          const size_t index = (g * 2654435761u) % r.records.size();
          const State* record = r.filled[index].load(std::memory_order_acquire) ? &r.records[index] : nullptr;
          const size_t id[3] = {g, 0, 0};
          if (r.kernel->RunGroup(r.buffer, id, nullptr, record) != CL_DEV_SUCCESS)
            r.failed.fetch_add(1);
          ZEMYX_TSAN_RELEASE(&g_fillersDone);
        });
      });
    }
  });
  for (int wave = 0; wave < kWaves; ++wave) {
    std::vector<std::thread> fillers;
    for (int f = 0; f < kFillersPerWave; ++f)
      fillers.emplace_back([index = size_t(wave * kFillersPerWave + f)] {
        EndingFillers& r = *g_fillers;
        State& record = r.records[index];
        r.kernel->PrepareThreadState(record);
        r.filled[index].store(true, std::memory_order_release);
        for (size_t g = 0; g < 16; ++g) {
          const size_t id[3] = {g, 0, 0};
          if (r.kernel->RunGroup(r.buffer, id, nullptr, &record) != CL_DEV_SUCCESS)
            r.failed.fetch_add(1);
        }
        r.kernel->RestoreThreadState(record);
      });
    for (std::thread& filler : fillers)
      filler.join();
  }
  run.fillersDone.store(true);
  workers.join();
  ZEMYX_TSAN_ACQUIRE(&g_fillersDone);
  g_fillers = nullptr;
  EXPECT_EQ(run.failed.load(), 0);
  EXPECT_EQ(run.shared.load(), 0) << "a group ran on a block another group used meanwhile, or on none";
  EXPECT_EQ(__zemyx_address_space_ranges(), nullptr);
}

// The library's address-space casts and get_fence, linked into a kernel by
// the compiler, read the ranges its group's runner published.
const char* const kAddressSpaceKernels = R"(
target triple = "spir64-unknown-unknown"
declare spir_func ptr addrspace(1) @__to_global(ptr addrspace(4))
declare spir_func ptr addrspace(3) @__to_local(ptr addrspace(4))
declare spir_func ptr @__to_private(ptr addrspace(4))
declare spir_func i32 @_Z9get_fencePU3AS4v(ptr addrspace(4))

; r[0..3] = to_global(p) != null, to_local(p) != null, to_private(p) != null,
; get_fence(p).
define internal void @classify(ptr %r, ptr %p) {
  %g = addrspacecast ptr %p to ptr addrspace(4)
  %a = call spir_func ptr addrspace(1) @__to_global(ptr addrspace(4) %g)
  %an = icmp ne ptr addrspace(1) %a, null
  %ai = zext i1 %an to i32
  store i32 %ai, ptr %r
  %b = call spir_func ptr addrspace(3) @__to_local(ptr addrspace(4) %g)
  %bn = icmp ne ptr addrspace(3) %b, null
  %bi = zext i1 %bn to i32
  %r1 = getelementptr i32, ptr %r, i64 1
  store i32 %bi, ptr %r1
  %c = call spir_func ptr @__to_private(ptr addrspace(4) %g)
  %cn = icmp ne ptr %c, null
  %ci = zext i1 %cn to i32
  %r2 = getelementptr i32, ptr %r, i64 2
  store i32 %ci, ptr %r2
  %f = call spir_func i32 @_Z9get_fencePU3AS4v(ptr addrspace(4) %g)
  %r3 = getelementptr i32, ptr %r, i64 3
  store i32 %f, ptr %r3
  ret void
}

; Explicit: ptr out, a local buffer. out[0] holds the offset of private
; memory in the heap block; the verdicts on the group's local memory, its
; private memory, `out` and a stack slot of the group follow it.
define void @onBlock(ptr %args, ptr %wg, ptr %rt) {
  %slot = alloca i64
  store volatile i64 0, ptr %slot
  %out = load ptr, ptr %args
  %hp = getelementptr i64, ptr %wg, i64 3
  %h = load ptr, ptr %hp
  %off = load i64, ptr %out
  %priv = getelementptr i8, ptr %h, i64 %off
  %r0 = getelementptr i8, ptr %out, i64 8
  call void @classify(ptr %r0, ptr %h)
  %r1 = getelementptr i8, ptr %out, i64 24
  call void @classify(ptr %r1, ptr %priv)
  %r2 = getelementptr i8, ptr %out, i64 40
  call void @classify(ptr %r2, ptr %out)
  %r3 = getelementptr i8, ptr %out, i64 56
  call void @classify(ptr %r3, ptr %slot)
  ret void
}

; Explicit: ptr out. Verdicts on a stack slot of the group and on `out`.
define void @onStack(ptr %args, ptr %wg, ptr %rt) {
  %slot = alloca i64
  store volatile i64 0, ptr %slot
  %out = load ptr, ptr %args
  %r0 = getelementptr i8, ptr %out, i64 8
  call void @classify(ptr %r0, ptr %slot)
  %r1 = getelementptr i8, ptr %out, i64 24
  call void @classify(ptr %r1, ptr %out)
  ret void
}
)";

TEST(Runner, TheLibrarysAddressSpaceCastsSeeTheGroupsRanges) {
  BackendTest::StartBackend();
  BackendTest::TestCompilerConfig config;
  CPUCompiler compiler(config);
  auto jit = BackendTest::BuildAndJit(compiler, kAddressSpaceKernels);
  ASSERT_TRUE(jit);
  auto onBlockEntry = jit->lookup("onBlock");
  auto onStackEntry = jit->lookup("onStack");
  ASSERT_TRUE(onBlockEntry && onStackEntry) << "the library's casts were not linked";
  struct Verdicts {
    uint64_t privateOffset;
    int32_t v[4][4];
  };
  constexpr int32_t kGlobal[4] = {1, 0, 0, 2}, kLocal[4] = {0, 1, 0, 1},
                    kPrivate[4] = {0, 0, 1, 0};
  auto expect = [](const int32_t (&seen)[4], const int32_t (&wanted)[4], const char* what) {
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(seen[i], wanted[i]) << what << ", verdict " << i;
  };
  const size_t id[3] = {0, 0, 0};

  auto onBlock = MakeKernelOver("onBlock", onBlockEntry->toPtr<void*>(), {pointerAt(0), localAt(8)});
  Verdicts block{};
  block.privateOffset = 256 + 128; // the implicit local area and one buffer
  ArgumentBuffer blockBuffer(*onBlock);
  blockBuffer.Set(0, &block);
  blockBuffer.Set<uint64_t>(8, 100);
  blockBuffer.SetRange({1}, {1});
  onBlock->PrepareKernelArguments(blockBuffer.Data(), nullptr, 0, 1, false);
  ASSERT_GT(onBlock->GetRequiredPrivateSize(blockBuffer.Data()), block.privateOffset);
  ASSERT_EQ(onBlock->RunGroup(blockBuffer.Data(), id, nullptr, nullptr), CL_DEV_SUCCESS);
  expect(block.v[0], kLocal, "local memory");
  expect(block.v[1], kPrivate, "private memory on the block");
  expect(block.v[2], kGlobal, "a buffer");
  // The group's own variables stay on the worker's stack while it runs on a
  // heap block.
  expect(block.v[3], kPrivate, "a stack slot of a group on a heap block");

  auto onStack = MakeKernelOver("onStack", onStackEntry->toPtr<void*>(), {pointerAt(0)});
  Verdicts stack{};
  ArgumentBuffer stackBuffer(*onStack);
  stackBuffer.Set(0, &stack);
  stackBuffer.SetRange({1}, {1});
  onStack->PrepareKernelArguments(stackBuffer.Data(), nullptr, 0, 1, false);
  ASSERT_EQ(onStack->RunGroup(stackBuffer.Data(), id, nullptr, nullptr), CL_DEV_SUCCESS);
  expect(stack.v[0], kPrivate, "a stack slot");
  expect(stack.v[1], kGlobal, "a buffer");

  // Outside a group nothing is published: every pointer counts as global.
  const size_t record[4] = {0, 0, 0, 0};
  onStackEntry->toPtr<void (*)(const void*, const size_t*, void*)>()(stackBuffer.Data(), record,
                                                                      nullptr);
  expect(stack.v[0], kGlobal, "a stack slot outside a group");
  expect(stack.v[1], kGlobal, "a buffer outside a group");
}

// Calls a math built-in and the library's to_local in every work-item; the
// group's local memory is its heap block.
const char* const kWorkerKernel = R"(
target triple = "spir64-unknown-unknown"
declare spir_func float @_Z3sinf(float)
declare spir_func ptr addrspace(3) @__to_local(ptr addrspace(4))

; Explicit: ptr out, i64 task, a local buffer. 8 work-items per group:
; out[gid] = sin(gid) + task, plus 1000 when the block did not count as the
; group's local memory.
define void @work(ptr %args, ptr %wg, ptr %rt) {
entry:
  %out = load ptr, ptr %args
  %tp = getelementptr i8, ptr %args, i64 8
  %task = load i64, ptr %tp
  %tf = uitofp i64 %task to float
  %hp = getelementptr i64, ptr %wg, i64 3
  %h = load ptr, ptr %hp
  %hg = addrspacecast ptr %h to ptr addrspace(4)
  %l = call spir_func ptr addrspace(3) @__to_local(ptr addrspace(4) %hg)
  %isLocal = icmp ne ptr addrspace(3) %l, null
  %mark = select i1 %isLocal, float 0.0, float 1000.0
  %g = load i64, ptr %wg
  %base = mul i64 %g, 8
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %next, %loop ]
  %gid = add i64 %base, %i
  %x = uitofp i64 %gid to float
  %s = call spir_func float @_Z3sinf(float %x)
  %v0 = fadd float %s, %tf
  %v = fadd float %v0, %mark
  %p = getelementptr float, ptr %out, i64 %gid
  store float %v, ptr %p
  %next = add i64 %i, 1
  %done = icmp eq i64 %next, 8
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
)";

/// What the tasks of WorkersBuildJitAndRunAtOnce share; published before the
/// arena runs them (TBB's hand-off is invisible to ThreadSanitizer).
struct SharedCompiler {
  CPUCompiler* compiler;
  std::atomic<int> good{0};
};
SharedCompiler* g_shared = nullptr;
int g_sharedPublished = 0;

/// Builds, JIT-compiles and finalises its own program on the calling worker,
/// then runs its 8 groups there; true when every result is right.
bool buildAndRunOnThisWorker(CPUCompiler& compiler, uint64_t task) {
  auto jit = BackendTest::BuildAndJit(compiler, kWorkerKernel);
  if (!jit)
    return false;
  CPUProgram program;
  program.SetLLJIT(std::move(jit));
  if (program.Finalize() != CL_DEV_SUCCESS)
    return false;
  auto kernel =
      MakeKernelOver("work", program.GetPointerToFunction("work"),
                     {pointerAt(0), pointerAt(8), localAt(16)});
  constexpr size_t kItems = 64;
  std::vector<float> out(kItems, -1.0f);
  ArgumentBuffer buffer(*kernel);
  buffer.Set(0, out.data());
  buffer.Set(8, task);
  buffer.Set<uint64_t>(16, 64);
  buffer.SetRange({kItems}, {8});
  if (kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false) != CL_DEV_SUCCESS)
    return false;
  State state;
  kernel->PrepareThreadState(state);
  bool ran = true;
  for (size_t group = 0; group < kItems / 8; ++group) {
    const size_t id[3] = {group, 0, 0};
    ran &= kernel->RunGroup(buffer.Data(), id, nullptr, nullptr) == CL_DEV_SUCCESS;
  }
  kernel->RestoreThreadState(state);
  for (size_t i = 0; i < kItems && ran; ++i) {
    const float wanted = std::sin(static_cast<float>(i)) + static_cast<float>(task);
    ran = std::fabs(out[i] - wanted) <= 1e-4f;
  }
  return ran;
}

// Workers of one arena build, JIT-compile and finalise programs with one
// compiler while the others run their kernels' groups: per-thread contexts
// and built-in modules, the JIT's process-wide registrations, the heap-block
// registry and the published ranges all at once.
TEST(Runner, WorkersBuildJitAndRunAtOnce) {
  BackendTest::StartBackend();
  constexpr int kWorkers = 8;
  constexpr uint64_t kTasks = 24;
  BackendTest::TestCompilerConfig config;
  CPUCompiler compiler(config);
  SharedCompiler shared{&compiler};
  g_shared = &shared;
  ZEMYX_TSAN_RELEASE(&g_sharedPublished);
  tbb::task_arena arena(kWorkers);
  arena.execute([] {
    tbb::parallel_for(uint64_t(0), kTasks, [](uint64_t task) {
      ZEMYX_TSAN_ACQUIRE(&g_sharedPublished);
      if (buildAndRunOnThisWorker(*g_shared->compiler, task))
        g_shared->good.fetch_add(1);
      ZEMYX_TSAN_RELEASE(&g_sharedPublished);
    });
  });
  ZEMYX_TSAN_ACQUIRE(&g_sharedPublished);
  g_shared = nullptr;
  EXPECT_EQ(shared.good.load(), static_cast<int>(kTasks));
}

// A kernel in thread-local implicit-argument mode, as the work-group chain
// leaves it: the entry stores its argument buffer and group record in
// thread-local variables (general dynamic, internal; volatile here, so that
// the optimiser keeps every access) and the body reads them back after
// giving up its processor.
const char* const kThreadLocalKernel = R"(
target triple = "spir64-unknown-unknown"
@__pWorkGroupInfo = internal thread_local global ptr undef, align 8
@__pWGId = internal thread_local global ptr undef, align 8
declare i32 @sched_yield()

; Explicit: ptr out. out[g] = 2g + 1 for group g.
define internal void @body() noinline {
  %args = load volatile ptr, ptr @__pWorkGroupInfo
  %wg = load volatile ptr, ptr @__pWGId
  %out = load ptr, ptr %args
  %g = load i64, ptr %wg
  %twice = shl i64 %g, 1
  %v = add i64 %twice, 1
  %p = getelementptr i64, ptr %out, i64 %g
  store i64 %v, ptr %p
  ret void
}

define void @tls(ptr %args, ptr %wg, ptr %rt) {
  store volatile ptr %args, ptr @__pWorkGroupInfo
  store volatile ptr %wg, ptr @__pWGId
  call i32 @sched_yield()
  call void @body()
  ret void
}
)";

// The JIT of the back end links thread-local variables per thread: groups on
// four workers at once each see their own.
TEST(Runner, ThreadLocalModeKernelsRunThroughTheJIT) {
  BackendTest::StartBackend();
  BackendTest::TestCompilerConfig config;
  config.loadBuiltins = false;
  CPUCompiler compiler(config);
  auto jit = BackendTest::BuildAndJit(compiler, kThreadLocalKernel);
  ASSERT_TRUE(jit);
  auto entry = jit->lookup("tls");
  ASSERT_TRUE(!!entry) << llvm::toString(entry.takeError());
  auto kernel = MakeKernelOver("tls", entry->toPtr<void*>(), {pointerAt(0)});
  constexpr size_t kGroups = 4096;
  std::vector<uint64_t> out(kGroups, 0);
  ArgumentBuffer buffer(*kernel);
  buffer.Set(0, out.data());
  buffer.SetRange({kGroups}, {1}, 4);
  ASSERT_EQ(kernel->PrepareKernelArguments(buffer.Data(), nullptr, 0, 4, false), CL_DEV_SUCCESS);
  for (cl_dev_err_code result : RunAllGroups(*kernel, buffer, 4))
    ASSERT_EQ(result, CL_DEV_SUCCESS);
  for (size_t g = 0; g < kGroups; ++g)
    ASSERT_EQ(out[g], 2 * g + 1) << "group " << g;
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
    ASSERT_EQ(first->RunGroup(bufferA.Data(), id, nullptr, nullptr), CL_DEV_SUCCESS);
    ASSERT_EQ(second->RunGroup(bufferB.Data(), id, nullptr, nullptr), CL_DEV_SUCCESS);
  }
  ASSERT_NE(a[0], 0u);
  EXPECT_EQ(a[0] % 128, 0u);
  EXPECT_EQ(a[1], a[0]);
  EXPECT_EQ(b[0], a[0]) << "the next kernel on the thread reuses the block";
  EXPECT_EQ(b[1], a[0]);
}

} // namespace
