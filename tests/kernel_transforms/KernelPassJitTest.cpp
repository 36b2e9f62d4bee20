//===- KernelPassJitTest.cpp - Kernel passes run, compiled and called -----===//
//
// The strongest checks of the passes: their output compiled by the JIT and
// called, with the work-item geometry supplied by host functions.
//
//===----------------------------------------------------------------------===//

#include "IRFixtures.h"
#include "KernelPassHarness.h"

#include "SYCLEqualizerPass.h"
#include "Utils/ImplicitArgsUtils.h"
#include "Utils/LoopUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/IR/IRBuilder.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <latch>
#include <thread>
#include <vector>

using namespace llvm;

namespace {

/// Work-item geometry the host functions answer: ids, sizes and offsets per
/// dimension. One test at a time sets it.
struct Geometry {
  std::array<uint64_t, 3> GlobalId{};
  std::array<uint64_t, 3> GlobalOffset{};
  // Sizes start at 1, not 0, so a test that sets one dimension leaves the others neutral in
  // products.
  std::array<uint64_t, 3> GlobalSize{1, 1, 1};
  std::array<uint64_t, 3> LocalId{};
  std::array<uint64_t, 3> LocalSize{1, 1, 1};
  std::array<uint64_t, 3> EnqueuedLocalSize{1, 1, 1};
  /// A query with a dimension of 3 or more: the passes must not leave one.
  bool SawBadDimension = false;
};
// A global because the compiled code calls plain functions that carry no context. It is read at
// call time, so a test can change it between two calls of the same compiled kernel.
Geometry geometry;

// A dimension of 3 or more is recorded instead of reading past the array. The answer 12345 differs
// from the 0 that resolved queries give for such a dimension, so a leftover query shows up in the
// value too.
uint64_t answer(const std::array<uint64_t, 3> &values, uint32_t dim) {
  if (dim >= 3) {
    geometry.SawBadDimension = true;
    return 12345;
  }
  return values[dim];
}
uint64_t hostGlobalId(uint32_t dim) { return answer(geometry.GlobalId, dim); }
uint64_t hostGlobalOffset(uint32_t dim) { return answer(geometry.GlobalOffset, dim); }
uint64_t hostGlobalSize(uint32_t dim) { return answer(geometry.GlobalSize, dim); }
uint64_t hostLocalId(uint32_t dim) { return answer(geometry.LocalId, dim); }
uint64_t hostLocalSize(uint32_t dim) { return answer(geometry.LocalSize, dim); }
uint64_t hostEnqueuedLocalSize(uint32_t dim) { return answer(geometry.EnqueuedLocalSize, dim); }

std::vector<uint64_t> seen;
void hostRecord(uint64_t value) { seen.push_back(value); }

/// A JIT with the geometry functions bound to the standard names.
void bindGeometry(harness::KernelJit &jit) {
  // The keys are Itanium-mangled names: length, identifier, then j for an unsigned int parameter.
  // A wrong length would leave the symbol unresolved when the module is linked.
  const std::pair<const char *, const void *> symbols[] = {
      {"_Z13get_global_idj", reinterpret_cast<const void *>(&hostGlobalId)},
      {"_Z17get_global_offsetj", reinterpret_cast<const void *>(&hostGlobalOffset)},
      {"_Z15get_global_sizej", reinterpret_cast<const void *>(&hostGlobalSize)},
      {"_Z12get_local_idj", reinterpret_cast<const void *>(&hostLocalId)},
      {"_Z14get_local_sizej", reinterpret_cast<const void *>(&hostLocalSize)},
      {"_Z23get_enqueued_local_sizej", reinterpret_cast<const void *>(&hostEnqueuedLocalSize)},
  };
  for (auto [name, address] : symbols)
    ASSERT_EQ(jit.defineSymbol(name, address), "");
}

// Builds a loop around one block and runs it. The test has to complete what createLoop leaves
// open: the call in the body, the jump into the pre-header and a return in the exit block.
TEST(KernelPassJit, CreateLoopRunsTheBodyForEveryValue) {
  auto context = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M = parseIR(*context, std::string(X86Layout) + R"(
declare void @record(i64)
define void @run(i64 %end) {
entry:
  br label %body
body:
  unreachable
}
)");
  ASSERT_TRUE(M);
  Function *F = M->getFunction("run");
  BasicBlock *body = &*std::next(F->begin());
  // The unreachable is there only because parsed blocks need a terminator; it goes away so that
  // the loop can supply its own.
  body->getTerminator()->eraseFromParent();
  Type *i64 = Type::getInt64Ty(*context);
  LoopUtils::LoopRegion region =
      LoopUtils::createLoop(body, body, ConstantInt::get(i64, 0), ConstantInt::get(i64, 1),
                            F->getArg(0), CmpInst::ICMP_EQ, "", *context);
  // After the phis, which must stay first in a block, and ahead of the terminator.
  IRBuilder<> builder(body, body->getFirstNonPHIIt());
  builder.CreateCall(M->getFunction("record"), {region.IndVar});
  // entry still jumps straight to the body. Redirected, it passes through the pre-header, where
  // the loop is entered.
  cast<BranchInst>(F->getEntryBlock().getTerminator())->setSuccessor(0, region.PreHeader);
  ReturnInst::Create(*context, region.Exit);
  ASSERT_EQ(verifierErrors(*M), "");

  harness::KernelJit jit;
  ASSERT_EQ(jit.error(), "");
  ASSERT_EQ(jit.defineSymbol("record", reinterpret_cast<const void *>(&hostRecord)), "");
  ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");
  auto *run = jit.lookupFunction<void(uint64_t)>("run");
  ASSERT_NE(run, nullptr);
  seen.clear();
  run(4);
  // The end value is excluded: with start 0, step 1 and end 4 the body sees 0 to 3.
  EXPECT_EQ(seen, (std::vector<uint64_t>{0, 1, 2, 3}));
}

// Linear ids become arithmetic over per-dimension queries. The linear names are not among those
// bindGeometry defines, so a call left in place would fail to link as well as fail the use count
// below.
TEST(KernelPassJit, LinearIdsFromTheGeometry) {
  auto context = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M = parseIR(*context, std::string(X86Layout) + R"(
declare i64 @_Z19get_local_linear_idv()
declare i64 @_Z20get_global_linear_idv()
define i64 @local_linear() {
  %id = call i64 @_Z19get_local_linear_idv()
  ret i64 %id
}
define i64 @global_linear() {
  %id = call i64 @_Z20get_global_linear_idv()
  ret i64 %id
}
)");
  ASSERT_TRUE(M);
  harness::PassRun run = harness::runPasses(*M, "sycl-kernel-linear-id-resolver");
  ASSERT_EQ(run.PipelineError, "");
  ASSERT_EQ(verifierErrors(*M), "");
  EXPECT_EQ(M->getFunction("_Z19get_local_linear_idv")->getNumUses(), 0u);

  harness::KernelJit jit;
  ASSERT_EQ(jit.error(), "");
  bindGeometry(jit);
  ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");
  auto *localLinear = jit.lookupFunction<uint64_t()>("local_linear");
  auto *globalLinear = jit.lookupFunction<uint64_t()>("global_linear");
  ASSERT_TRUE(localLinear && globalLinear);

  geometry = {};
  geometry.LocalId = {1, 2, 0};
  geometry.LocalSize = {4, 4, 4};
  // (0 * 4 + 2) * 4 + 1: dimension 0 varies fastest.
  EXPECT_EQ(localLinear(), 9u);
  // A 1-D run: only dimension 0 contributes.
  geometry = {};
  geometry.GlobalId = {7, 0, 0};
  geometry.GlobalOffset = {2, 0, 0};
  geometry.GlobalSize = {16, 1, 1};
  // 7 - 2: the global linear id is counted from the offset.
  EXPECT_EQ(globalLinear(), 5u);
  // 3-D: ((2 - 1) * 5 + (3 - 0)) * 8 + (6 - 4).
  geometry.GlobalId = {6, 3, 2};
  geometry.GlobalOffset = {4, 0, 1};
  geometry.GlobalSize = {8, 5, 3};
  EXPECT_EQ(globalLinear(), 66u);
  EXPECT_FALSE(geometry.SawBadDimension);
}

// A query whose dimension is known only at run time must still not reach the host with a value of
// 3 or more. The pass has to answer 0 itself, for the constant 7 as for a variable 5.
TEST(KernelPassJit, VariableDimensionsChooseAmongConstantOnes) {
  auto context = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M = parseIR(*context, std::string(X86Layout) + R"(
declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)
define i64 @global_id(i32 %d) {
  %id = call i64 @_Z13get_global_idj(i32 %d)
  ret i64 %id
}
define i64 @local_id_7() {
  %id = call i64 @_Z12get_local_idj(i32 7)
  ret i64 %id
}
)");
  ASSERT_TRUE(M);
  harness::PassRun run = harness::runPasses(*M, "sycl-kernel-resolve-var-tid-call");
  ASSERT_EQ(run.PipelineError, "");
  ASSERT_EQ(verifierErrors(*M), "");

  harness::KernelJit jit;
  ASSERT_EQ(jit.error(), "");
  bindGeometry(jit);
  ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");
  auto *globalId = jit.lookupFunction<uint64_t(uint32_t)>("global_id");
  auto *localId7 = jit.lookupFunction<uint64_t()>("local_id_7");
  ASSERT_TRUE(globalId && localId7);

  geometry = {};
  geometry.GlobalId = {10, 11, 12};
  // No id is 0, so the zeros expected below cannot come from the geometry.
  geometry.LocalId = {3, 4, 5};
  EXPECT_EQ(globalId(0), 10u);
  EXPECT_EQ(globalId(1), 11u);
  EXPECT_EQ(globalId(2), 12u);
  EXPECT_EQ(globalId(5), 0u);
  // The dimension is unsigned; taken as signed this would be -1 and slip under a less-than-3 test.
  EXPECT_EQ(globalId(0xFFFFFFFFu), 0u);
  EXPECT_EQ(localId7(), 0u);
  EXPECT_FALSE(geometry.SawBadDimension);
}

/// Sub-group answers of one work-item: count, id, size (through a helper
/// every kernel calls), maximum, enqueued count.
using SubGroupAnswers = std::array<uint32_t, 5>;

/// Sub-groups cut each row of the group (dimension 0) into runs of `VF`,
/// numbered row by row.
SubGroupAnswers subGroupModel(uint64_t VF, const std::array<uint64_t, 3> &local,
                              const std::array<uint64_t, 3> &enqueued,
                              const std::array<uint64_t, 3> &id) {
  // Rounds up: 20 items in runs of 8 make 3 runs, the last of 4.
  auto runs = [VF](uint64_t n) { return (n + VF - 1) / VF; };
  const uint64_t row = id[2] * local[1] + id[1];
  // First item of the run that holds id[0]; integer division drops the remainder, so 17 with VF 8
  // gives 16, and 20 - 16 = 4 items are left.
  const uint64_t first = id[0] / VF * VF;
  // A smaller last run changes the size but not the maximum, which stays VF. The last entry counts
  // over the enqueued sizes, so it does not shrink with a smaller last group.
  return {static_cast<uint32_t>(runs(local[0]) * local[1] * local[2]),
          static_cast<uint32_t>(row * runs(local[0]) + id[0] / VF),
          static_cast<uint32_t>(std::min(VF, local[0] - first)), static_cast<uint32_t>(VF),
          static_cast<uint32_t>(runs(enqueued[0]) * enqueued[1] * enqueued[2])};
}

// The sub-group queries become arithmetic over the local ids and sizes with
// the kernel's width; compiled and asked for every work-item of a group,
// they answer as the row-by-row model does, in full and smaller last groups.
// A helper shared by kernels of several widths answers with its caller's.
TEST(KernelPassJit, SubGroupQueriesFollowTheKernelWidth) {
  auto context = std::make_unique<LLVMContext>();
  std::string text = std::string(X86Layout) + R"(
declare i32 @_Z18get_num_sub_groupsv()
declare i32 @_Z16get_sub_group_idv()
declare i32 @_Z18get_sub_group_sizev()
declare i32 @_Z22get_max_sub_group_sizev()
declare i32 @_Z27get_enqueued_num_sub_groupsv()
define i32 @size_helper() {
  %s = call i32 @_Z18get_sub_group_sizev()
  ret i32 %s
}
!sycl.kernels = !{!0}
!0 = !{ptr @vf1, ptr @vf4, ptr @vf8, ptr @vf16}
!4 = !{i32 4}
!8 = !{i32 8}
!16 = !{i32 16}
)";
  // vf1 has no width metadata and is expected to behave as width 1.
  const std::pair<const char *, const char *> kernels[] = {
      {"vf1", ""},
      {"vf4", " !vectorized_width !4"},
      {"vf8", " !vectorized_width !8"},
      {"vf16", " !vectorized_width !16"}};
  // Appends one definition per kernel; they differ in name and width only. Slots 0 to 4 of %out
  // follow the order of SubGroupAnswers, and the size goes through the shared helper so that the
  // width has to travel through a call.
  for (auto [name, width] : kernels)
    text += std::string("define void @") + name + "(ptr %out)" + width + R"( {
  %n = call i32 @_Z18get_num_sub_groupsv()
  store i32 %n, ptr %out
  %i = call i32 @_Z16get_sub_group_idv()
  %p1 = getelementptr i32, ptr %out, i64 1
  store i32 %i, ptr %p1
  %s = call i32 @size_helper()
  %p2 = getelementptr i32, ptr %out, i64 2
  store i32 %s, ptr %p2
  %m = call i32 @_Z22get_max_sub_group_sizev()
  %p3 = getelementptr i32, ptr %out, i64 3
  store i32 %m, ptr %p3
  %e = call i32 @_Z27get_enqueued_num_sub_groupsv()
  %p4 = getelementptr i32, ptr %out, i64 4
  store i32 %e, ptr %p4
  ret void
}
)";
  std::unique_ptr<Module> M = parseIR(*context, text);
  ASSERT_TRUE(M);
  harness::PassRun run = harness::runPasses(*M, "sycl-kernel-resolve-sub-group-wi-call");
  ASSERT_EQ(run.PipelineError, "");
  EXPECT_FALSE(run.SawError);
  ASSERT_EQ(verifierErrors(*M), "");
  // One "vf" parameter, whichever kernels call the helper.
  ASSERT_TRUE(M->getFunction("size_helper"));
  // The width reaches the helper as an added argument; with four callers of different widths there
  // must still be only one.
  EXPECT_EQ(M->getFunction("size_helper")->arg_size(), 1u);

  harness::KernelJit jit;
  ASSERT_EQ(jit.error(), "");
  bindGeometry(jit);
  ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");

  struct Case {
    const char *kernel;
    uint64_t VF;
    std::array<uint64_t, 3> local, enqueued;
  };
  // The widths here must match the kernels' metadata. With local size 6 and width 4, a row of
  // items splits into 4 and 2, giving 2 * 2 * 3 = 12 sub-groups; with local size 8 and width 16
  // the only run of a row has 8 items.
  const Case cases[] = {
      {"vf8", 8, {20, 3, 1}, {20, 3, 1}},
      // A smaller last group: the enqueued count stays that of (32, 2, 1).
      {"vf16", 16, {20, 2, 1}, {32, 2, 1}},
      {"vf16", 16, {8, 2, 1}, {32, 2, 1}},
      {"vf4", 4, {6, 2, 3}, {8, 2, 3}},
      {"vf1", 1, {4, 3, 2}, {4, 3, 2}},
      {"vf8", 8, {1, 1, 1}, {8, 1, 1}},
  };
  for (const Case &c : cases) {
    auto *kernel = jit.lookupFunction<void(uint32_t *)>(c.kernel);
    ASSERT_NE(kernel, nullptr) << c.kernel;
    geometry = {};
    geometry.LocalSize = c.local;
    geometry.EnqueuedLocalSize = c.enqueued;
    for (uint64_t z = 0; z < c.local[2]; ++z)
      for (uint64_t y = 0; y < c.local[1]; ++y)
        for (uint64_t x = 0; x < c.local[0]; ++x) {
          // One call stands for one work-item: its local id is set first, then the kernel is run.
          geometry.LocalId = {x, y, z};
          SubGroupAnswers got{};
          kernel(got.data());
          EXPECT_EQ(got, subGroupModel(c.VF, c.local, c.enqueued, geometry.LocalId))
              << c.kernel << " local " << c.local[0] << "," << c.local[1] << "," << c.local[2]
              << " item " << x << "," << y << "," << z;
        }
  }
  EXPECT_FALSE(geometry.SawBadDimension);

  // The rows worked out by hand, against the model as well.
  auto at = [](uint64_t VF, std::array<uint64_t, 3> local, std::array<uint64_t, 3> id) {
    return subGroupModel(VF, local, local, id);
  };
  // Count 3 * 3 * 1 = 9; the item is in row 2, so its id is 2 * 3 + 17 / 8 = 8; the run starting
  // at 16 has 4 items.
  EXPECT_EQ(at(8, {20, 3, 1}, {17, 2, 0}), (SubGroupAnswers{9, 8, 4, 8, 9}));
  EXPECT_EQ(at(8, {20, 3, 1}, {5, 2, 0})[2], 8u);
  EXPECT_EQ(subGroupModel(16, {20, 2, 1}, {32, 2, 1}, {0, 0, 0})[4], 4u);
  // Width 1 makes sub-groups and items the same: row 1 * 3 + 2 = 5, id 5 * 4 + 1 = 21.
  EXPECT_EQ(at(1, {4, 3, 2}, {1, 2, 1}), (SubGroupAnswers{24, 21, 1, 1, 24}));
}

// A read error becomes a test failure here with its message; the null returned still has to be
// checked by the caller.
std::unique_ptr<Module> loadLazy(LLVMContext &context, const std::string &path) {
  SMDiagnostic error;
  std::unique_ptr<Module> M = getLazyIRFileModule(path, error, context);
  if (!M)
    ADD_FAILURE() << path << ": " << error.getMessage().str();
  return M;
}

// Library bodies are SPIR functions while the program calls in the C
// convention; the import gives its bodies the program's convention, or the
// optimiser would drop the calls as undefined behaviour.
TEST(KernelPassJit, ImportedBuiltinsSurviveTheOptimiser) {
  auto context = std::make_unique<LLVMContext>();
  std::unique_ptr<Module> M = parseIR(*context, std::string(X86Layout) + R"(
declare i32 @_Z3fooi(i32)
declare i32 @_Z3dupi(i32)
define i32 @k(i32 %x) {
  %a = call i32 @_Z3fooi(i32 %x)
  %b = call i32 @_Z3dupi(i32 %x)
  %s = add i32 %a, %b
  ret i32 %s
}
)");
  ASSERT_TRUE(M);
  std::string inputs = std::string(ZEMYX_KT_LIT_DIR) + "/BuiltinImport/Inputs/";
  // Read into the program's own context, since LLVM cannot move IR between modules of different
  // contexts.
  std::unique_ptr<Module> libA = loadLazy(*context, inputs + "lib-a.ll");
  std::unique_ptr<Module> libB = loadLazy(*context, inputs + "lib-b.ll");
  ASSERT_TRUE(libA && libB);
  KernelTransformsOptions options;
  // Plain pointers, so the libraries must live until the run is over.
  options.BuiltinModules = {libA.get(), libB.get()};
  harness::PassRun run =
      harness::runPasses(*M, "sycl-kernel-builtin-import,default<O2>", options);
  ASSERT_EQ(run.PipelineError, "");
  EXPECT_FALSE(run.SawError);
  ASSERT_EQ(verifierErrors(*M), "");
  // The lazily read libraries share the program's context; they go first.
  libA.reset();
  libB.reset();

  harness::KernelJit jit;
  ASSERT_EQ(jit.error(), "");
  ASSERT_EQ(jit.addModule(std::move(M), std::move(context)), "");
  auto *k = jit.lookupFunction<int32_t(int32_t)>("k");
  ASSERT_NE(k, nullptr);
  // foo(x) = bar(x) = x + 1; dup comes from the first library: 1.
  EXPECT_EQ(k(41), 43);
}

// Pipelines of two program builds at once share the process-wide tables
// (alias map, implicit-argument properties) and the options; run under
// ThreadSanitizer this shows any race on them.
TEST(KernelPassJit, TwoPipelinesOnTwoThreads) {
  const char *source = R"(
declare i64 @_Z20get_global_linear_idv()
declare i64 @_Z13get_global_idj(i32)
declare void @_Z7barrierj(i32)
define spir_kernel void @k(ptr addrspace(1) %out, i32 %d) {
  %a = call spir_func i64 @_Z20get_global_linear_idv()
  %b = call spir_func i64 @_Z13get_global_idj(i32 %d)
  %s = add i64 %a, %b
  store i64 %s, ptr addrspace(1) %out
  ret void
}
define spir_kernel void @with_barrier() {
  call spir_func void @_Z7barrierj(i32 1)
  ret void
}
)";
  const char *pipeline =
      "sycl-kernel-equalizer,sycl-kernel-linear-id-resolver,sycl-kernel-resolve-var-tid-call,"
      "sycl-kernel-detect-recursion,sycl-kernel-analysis,sycl-kernel-deduce-max-dim,"
      "require<sycl-kernel-implicit-args-analysis>,sycl-kernel-builtin-import";
  constexpr int Threads = 2;
  // Both threads parse first and are released together, so their pipelines overlap.
  std::latch start(Threads);
  // One slot per thread, so no lock is needed; the main thread reads them only after the joins.
  std::array<std::string, Threads> failures;
  std::array<unsigned, Threads> implicitArgs{};
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t)
    threads.emplace_back([&, t] {
      // An LLVMContext is not thread-safe. With one per thread, what remains shared is
      // process-wide state.
      LLVMContext context;
      SMDiagnostic error;
      std::unique_ptr<Module> M =
          parseAssemblyString(std::string(X86Layout) + source, error, context);
      if (!M) {
        failures[t] = "parse";
        return;
      }
      start.arrive_and_wait();
      ImplicitArgsUtils::initImplicitArgProps(8);
      // Later rounds run on the output of the first, so the pipeline must also accept a module it
      // has already changed.
      for (int round = 0; round < 3; ++round) {
        harness::PassRun run = harness::runPasses(*M, pipeline);
        if (!run.PipelineError.empty() || run.SawError)
          failures[t] = run.PipelineError + " diagnostics";
      }
      implicitArgs[t] = ImplicitArgsUtils::getNumImplicitArgs(M.get());
      if (!verifierErrors(*M).empty())
        failures[t] = verifierErrors(*M);
      SYCLKernelMetadataAPI::KernelInternalMetadataAPI k(M->getFunction("k"));
      SYCLKernelMetadataAPI::KernelInternalMetadataAPI b(M->getFunction("with_barrier"));
      // k calls no barrier and with_barrier does, so the two flags must come out opposite.
      if (!k.NoBarrierPath.get() || b.NoBarrierPath.get())
        failures[t] = "barrier paths";
    });
  for (std::thread &thread : threads)
    thread.join();
  for (int t = 0; t < Threads; ++t) {
    EXPECT_EQ(failures[t], "") << t;
    // Indices 0 to 5; neither kernel brings in the private heap argument, which would be the
    // seventh.
    EXPECT_EQ(implicitArgs[t], 6u) << t;
  }
  EXPECT_EQ(ImplicitArgsUtils::getImplicitArgProps(ImplicitArgsUtils::IA_WORK_GROUP_INFO).Size,
            264u);
}

// Runs in a process of its own: the first equalizer of a process decides
// the alias map.
TEST(EqualizerAliases, FromTheListOfTheFirstEqualizer) {
  // ArrayRef does not own the pairs; static storage keeps both lists alive beyond the loop.
  static const SYCLEqualizerPass::AliasPair first[] = {
      {"sub_group_non_uniform_all", "sub_group_all"}};
  static const SYCLEqualizerPass::AliasPair second[] = {
      {"sub_group_non_uniform_any", "sub_group_any"}};
  const char *source = R"(
declare i32 @_Z25sub_group_non_uniform_alli(i32)
declare i32 @_Z25sub_group_non_uniform_anyi(i32)
define spir_kernel void @k() {
  %a = call i32 @_Z25sub_group_non_uniform_alli(i32 1)
  %b = call i32 @_Z25sub_group_non_uniform_anyi(i32 1)
  ret void
}
)";
  // The expectations are the same in both rounds although the second passes another list. That
  // sub_group_non_uniform_all is still renamed in round two shows the first list in use, and the
  // length in the mangled name changes with it, from 25 to 13.
  for (ArrayRef<SYCLEqualizerPass::AliasPair> aliases :
       {ArrayRef<SYCLEqualizerPass::AliasPair>(first),
        ArrayRef<SYCLEqualizerPass::AliasPair>(second)}) {
    // A fresh module for each round, so a renamed function is the work of that round's pass.
    LLVMContext context;
    std::unique_ptr<Module> M = parseIR(context, std::string(X86Layout) + source);
    ASSERT_TRUE(M);
    KernelTransformsOptions options;
    options.BuiltinAliases = aliases;
    harness::PassRun run = harness::runPasses(*M, "sycl-kernel-equalizer", options);
    ASSERT_EQ(run.PipelineError, "");
    EXPECT_NE(M->getFunction("_Z13sub_group_alli"), nullptr);
    EXPECT_EQ(M->getFunction("_Z25sub_group_non_uniform_alli"), nullptr);
    // The second list is never read.
    EXPECT_NE(M->getFunction("_Z25sub_group_non_uniform_anyi"), nullptr);
    EXPECT_MODULE_VALID(*M);
  }
}

} // namespace
