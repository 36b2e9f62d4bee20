#include "ServiceTestSupport.h"

#include "FrontEndBitcode.h"
#include "PipelineCorpus.h"

#include "CPUDetect.h"
#include "builder/CPUProgramBuilder.h"
#include "kernel/Kernel.h"
#include "program/Program.h"

#include <gtest/gtest.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/raw_ostream.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::BitcodeOf;
using BackendTest::FillKernel;
using BackendTest::FillVariant;
using BackendTest::ServiceSession;
using BackendTest::SpirModule;

namespace {

const Kernel* kernelAt(const ICLDevBackendProgram_* program, int index) {
  const ICLDevBackendKernel_* kernel = nullptr;
  EXPECT_EQ(program->GetKernel(index, &kernel), CL_DEV_SUCCESS);
  return static_cast<const Kernel*>(kernel);
}

TEST(BuildRoad, BitcodeBuildsFinalisesAndRuns) {
  ServiceSession session;
  auto built = session.Build(BitcodeOf(BackendTest::ReadFixture("build_road.ll")));
  ASSERT_EQ(built.created, CL_DEV_SUCCESS);
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
  EXPECT_EQ(built.program->GetKernelsCount(), 1);
  // The vectoriser widens the store to the host tier's 32-bit lanes. The
  // work-group loops of the one entry step by that width, which the log
  // names, and the 100 items (no multiple of it) end in the scalar body.
  const Kernel* kernel = kernelAt(built.program, 0);
  EXPECT_EQ(kernel->GetKernelJITCount(), 1u);
  const unsigned width = kernel->GetKernelProperties()->GetMinGroupSizeFactorial();
  EXPECT_TRUE(width == 4 || width == 8 || width == 16) << width;
  EXPECT_EQ(built.log,
            "Kernel \"k\" was successfully vectorized (" + std::to_string(width) + ")\nDone.");
  EXPECT_EQ(ServiceSession::RunFill(built.program, "k"), BackendTest::OneUpTo(100));
}

// The scalar road (vectoriser mode 1) builds one entry and says so.
TEST(BuildRoad, TheScalarRoadBuildsOneEntry) {
  BackendTest::TestOptions options;
  options.ints[CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE] = 1;
  ServiceSession session(options);
  auto built = session.Build(BitcodeOf(BackendTest::ReadFixture("build_road.ll")));
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  EXPECT_EQ(built.log, "Kernel \"k\" was not vectorized\nDone.");
  ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
  EXPECT_EQ(kernelAt(built.program, 0)->GetKernelJITCount(), 1u);
  EXPECT_EQ(ServiceSession::RunFill(built.program, "k"), BackendTest::OneUpTo(100));
}

// The vector entry and width come from the kernel's attributes. A vector
// variant named by the kernel's metadata is the kernel pipeline's to use: its
// work-group loops run the scalar kernel, the build says so, and the road
// makes one entry. The vectoriser's scalar road (mode 1) builds these, so
// that no vector kernel of the pipeline's own takes the markers' place.
TEST(BuildRoad, VectorEntriesAndWidthsFromMetadataOrAttributes) {
  const char* const unused =
      "warning: Function \"k\": its vector variant is not used; the kernel runs scalar\n";
  const std::string scalar = std::string(unused) + "Kernel \"k\" was not vectorized\nDone.";
  struct Case {
    const char* what;
    std::string body;
    unsigned containers;
    unsigned factor;
    std::string log;
  } cases[] = {
      {"metadata naming a width-16 variant",
       FillKernel("k", "!vectorized_kernel !1") +
           FillVariant("k_v16", "!vectorized_width !2") + "!1 = !{ptr @k_v16}\n!2 = !{i32 16}\n",
       1, 1, scalar},
      {"metadata naming a variant without a width",
       FillKernel("k", "!vectorized_kernel !1") + FillVariant("k_v", "") + "!1 = !{ptr @k_v}\n",
       1, 1, scalar},
      {"metadata naming no function",
       FillKernel("k", "!vectorized_kernel !1") + "!1 = !{i32 3}\n", 1, 1,
       "Kernel \"k\" was not vectorized\nDone."},
      {"attributes with a hexadecimal width",
       FillKernel("k", "#0") + FillVariant("k_v", "") +
           "attributes #0 = { \"vectorized_kernel\"=\"k_v\" \"vectorized_width\"=\"0x10\" }\n",
       2, 16, "Kernel \"k\" was successfully vectorized (16)\nDone."},
      {"attributes with a width that is no number",
       FillKernel("k", "#0") + FillVariant("k_v", "") +
           "attributes #0 = { \"vectorized_kernel\"=\"k_v\" \"vectorized_width\"=\"wide\" }\n",
       2, 1, "Kernel \"k\" was not vectorized\nDone."},
      {"attributes naming no function",
       FillKernel("k", "#0") +
           "attributes #0 = { \"vectorized_kernel\"=\"nowhere\" \"vectorized_width\"=\"8\" }\n",
       1, 1, "Kernel \"k\" was not vectorized\nDone."},
  };
  BackendTest::TestOptions scalarRoad;
  scalarRoad.ints[CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE] = 1;
  ServiceSession session(scalarRoad);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto built = session.Build(BitcodeOf(SpirModule(c.body, {"k"})));
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    EXPECT_EQ(built.log, c.log);
    const Kernel* kernel = kernelAt(built.program, 0);
    ASSERT_TRUE(kernel);
    ASSERT_EQ(kernel->GetKernelJITCount(), c.containers);
    EXPECT_EQ(kernel->GetKernelProperties()->GetMinGroupSizeFactorial(), c.factor);
    if (c.containers == 2) {
      EXPECT_EQ(kernel->GetKernelJIT(1)->GetProps()->GetVectorSize(), c.factor);
    }
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
    EXPECT_EQ(ServiceSession::RunFill(built.program, "k", 100, 16), BackendTest::OneUpTo(100));
  }
}

// A module from OpenCL C++ brings its device library's assert fallback (a
// body that would report nowhere): the build drops it, and a failing
// assertion reaches the run-time's report, which prints one line and aborts.
TEST(BuildRoad, AssertFallbackGivesWayToTheRuntimeReport) {
  const std::string body = R"(
@expr = private unnamed_addr constant [6 x i8] c"x < 3\00"
@file = private unnamed_addr constant [5 x i8] c"k.cl\00"
@func = private unnamed_addr constant [6 x i8] c"check\00"

define spir_kernel void @check(ptr addrspace(1) %out) {
entry:
  %gid = call spir_func i64 @_Z13get_global_idj(i32 0)
  %lid = call spir_func i64 @_Z12get_local_idj(i32 0)
  %ok = icmp ult i64 %gid, 3
  br i1 %ok, label %store, label %fail
fail:
  call spir_func void @__devicelib_assert_fail(ptr @expr, ptr @file, i32 12, ptr @func,
      i64 %gid, i64 0, i64 0, i64 %lid, i64 0, i64 0)
  br label %store
store:
  %p = getelementptr i32, ptr addrspace(1) %out, i64 %gid
  store i32 1, ptr addrspace(1) %p
  ret void
}

define weak spir_func void @__devicelib_assert_fail(ptr %expr, ptr %file, i32 %line, ptr %func,
    i64 %gx, i64 %gy, i64 %gz, i64 %lx, i64 %ly, i64 %lz) {
  ret void
}

declare spir_func i64 @_Z12get_local_idj(i32)
!spirv.Source = !{!700}
!700 = !{i32 4, i32 100000}
)";
  for (const char* options : {"", "-cl-opt-disable"}) {
    SCOPED_TRACE(*options ? options : "default");
    ServiceSession session;
    auto built = session.Build(BitcodeOf(SpirModule(body, {"check"})), options);
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
    const Kernel* check = kernelAt(built.program, 0);
    ASSERT_TRUE(check);

    char path[] = "/tmp/zemyx-assert-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
      // The parent's workers do not exist here: the child runs the groups
      // on its one thread, in order, so work-item 3 fails first.
      dup2(file, STDERR_FILENO);
      std::vector<int32_t> out(8, 0);
      BackendTest::ArgumentBuffer buffer(*check);
      buffer.Set(0, out.data());
      buffer.SetRange({8}, {4});
      bool ran = check->PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false) ==
                 CL_DEV_SUCCESS;
      for (size_t group = 0; ran && group < 2; ++group) {
        const size_t id[3] = {group, 0, 0};
        ran = check->RunGroup(buffer.Data(), id, nullptr, nullptr) == CL_DEV_SUCCESS;
      }
      _exit(ran ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string err = BackendTest::ReadFile(path);
    close(file);
    unlink(path);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "status " << status;
    EXPECT_EQ(err,
              "k.cl:12: check: global id: [3,0,0], local id: [3,0,0] Assertion `x < 3` failed.\n");
  }
}

TEST(BuildRoad, AnEmptyKernelListCompilesTheWholeModule) {
  ServiceSession session;
  auto built = session.Build(BitcodeOf(
      "target triple = \"spir64-unknown-unknown\"\n"
      "define i32 @helper(i32 %x) { %y = mul i32 %x, 3\n ret i32 %y }\n"
      "!sycl.kernels = !{!0}\n!0 = !{}\n"));
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  EXPECT_EQ(built.log, "Done.");
  EXPECT_EQ(built.program->GetKernelsCount(), 0);
  ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
  auto* helper = reinterpret_cast<int (*)(int)>(built.program->GetFunctionPointerFor("helper"));
  ASSERT_TRUE(helper);
  EXPECT_EQ(helper(14), 42);
  EXPECT_FALSE(ServiceSession::Binary(built.program).empty());
}

TEST(BuildRoad, AFailingStepAppendsItsTextAndReturnsItsCode) {
  ServiceSession session;
  // The run-time built-ins already define this name in every program's JIT;
  // "referenced-indirectly" keeps the module's own definition external.
  auto built = session.Build(BitcodeOf(SpirModule(
      FillKernel("k", "") +
          "define ptr @__zemyx_address_space_ranges() \"referenced-indirectly\" {\n"
          "  ret ptr null\n}\n",
      {"k"})));
  EXPECT_EQ(built.built, CL_DEV_ERROR_FAIL);
  const std::string tail = "CompilerException Failed to add IR Module\n";
  ASSERT_GE(built.log.size(), tail.size());
  EXPECT_EQ(built.log.substr(built.log.size() - tail.size()), tail);
}

TEST(BuildRoad, ProgramScopeVariablesAreRecordedAfterOptimisation) {
  ServiceSession session;
  auto built = session.Build(BitcodeOf(SpirModule(
      FillKernel("k", "") + R"(
@visible = addrspace(1) global [4 x i32] zeroinitializer, !spirv.Decorations.HostAccess !1
@pointers = addrspace(1) global [2 x ptr addrspace(1)] zeroinitializer, !spirv.Decorations.HostAccess !2
@hidden = internal addrspace(1) global [3 x i64] zeroinitializer
@table = addrspace(2) constant i32 7
@host = global i32 0
@llvm.compiler.used = appending global [1 x ptr] [ptr addrspacecast (ptr addrspace(1) @hidden to ptr)], section "llvm.metadata"
!1 = !{i32 6188, i32 1, !"visible_on_host"}
!2 = !{i32 6188, i32 2, !"pointers_on_host"}
)",
      {"k"})));
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  // 16 + 16 + 24 (internal, counted without a record) + 4; the variable in
  // the private space does not count.
  EXPECT_EQ(built.program->GetGlobalVariableTotalSize(), 60u);
  ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
  const cl_prog_gv* records = nullptr;
  size_t count = 0;
  built.program->GetGlobalVariablePointers(&records, &count);
  ASSERT_EQ(count, 3u);
  struct Expected {
    const char* name;
    const char* hostName;
    cl_uint mode;
    uint8_t flags;
    size_t size;
  } expected[] = {{"visible", "visible_on_host", 1, 1, 16},
                  {"pointers", "pointers_on_host", 2, 0, 16},
                  {"table", "", 3, 0, 4}};
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(records[i].name, expected[i].name);
    EXPECT_STREQ(records[i].host_access_name, expected[i].hostName);
    EXPECT_EQ(records[i].host_access_mode, expected[i].mode);
    EXPECT_EQ(records[i].flags, expected[i].flags);
    EXPECT_EQ(records[i].size, expected[i].size);
    EXPECT_NE(records[i].pointer, nullptr);
  }
}

TEST(BuildRoad, CoverageCountersMakeTheProgramProfiled) {
  ServiceSession session;
  // The counter is used, as instrumented code uses it: an unused one is
  // internalised and dropped by the pipeline.
  auto built = session.Build(BitcodeOf(SpirModule(
      FillKernel("k", "") + R"(@__llvm_gcov_ctr.1 = internal global [2 x i64] zeroinitializer
define spir_kernel void @count(ptr addrspace(1) %out) {
  %c = load i64, ptr @__llvm_gcov_ctr.1
  %n = add i64 %c, 1
  store i64 %n, ptr @__llvm_gcov_ctr.1
  ret void
}
)",
      {"k", "count"})));
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  EXPECT_EQ(static_cast<Program*>(built.program)->GetProfilingKind(), 2u);
}

TEST(CachedExecutable, TheContainerHoldsIRProgramObjectAndVersionForThisProcessor) {
  ServiceSession session;
  const std::string bitcode = BitcodeOf(BackendTest::ReadFixture("build_road.ll"));
  auto built = session.Build(bitcode);
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  auto container = BackendTest::ReadContainer(ServiceSession::Binary(built.program));
  ASSERT_TRUE(container);
  EXPECT_EQ(container->type, 0xFF04);
  EXPECT_EQ(container->machine, 62);
  EXPECT_EQ(container->flags, GetCachedExecutableTier(*Zemyx::OpenCL::Utils::CPUDetect::GetInstance()));
  std::vector<std::string> names;
  for (const auto& section : container->sections)
    names.push_back(section.first);
  EXPECT_EQ(names, (std::vector<std::string>{".ocl.ir", ".ocl.meta", ".ocl.obj", ".ocl.ver"}));
  EXPECT_EQ(*container->Section(".ocl.ir"), bitcode);
  EXPECT_EQ(container->Section(".ocl.obj")->substr(0, 4), "\x7f" "ELF");
  uint32_t version = 0;
  ASSERT_EQ(container->Section(".ocl.ver")->size(), 4u);
  std::memcpy(&version, container->Section(".ocl.ver")->data(), 4);
  EXPECT_EQ(version, 22u);
}

TEST(CachedExecutable, AReloadBuildsNothingAndRunsTheSameKernels) {
  ServiceSession session;
  auto built = session.Build(BitcodeOf(SpirModule(
      FillKernel("first", "") +
          FillKernel("second", "#0") + FillVariant("second_v8", "") +
          "attributes #0 = { \"vectorized_kernel\"=\"second_v8\" \"vectorized_width\"=\"8\" }\n",
      {"first", "second"})));
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  const std::string binary = ServiceSession::Binary(built.program);
  ASSERT_FALSE(binary.empty());
  ASSERT_EQ(session->CheckProgramBinary(binary.data(), binary.size()), CL_DEV_SUCCESS);

  auto reloaded = session.Build(binary);
  ASSERT_EQ(reloaded.built, CL_DEV_SUCCESS) << reloaded.log;
  EXPECT_EQ(reloaded.log, "Reload Program Binary Object.");

  ASSERT_EQ(reloaded.program->GetKernelsCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const Kernel* fresh = kernelAt(built.program, i);
    const Kernel* again = kernelAt(reloaded.program, i);
    EXPECT_EQ(fresh->GetName(), again->GetName());
    EXPECT_EQ(fresh->GetKernelJITCount(), again->GetKernelJITCount());
    EXPECT_EQ(fresh->GetExplicitArgumentBufferSize(), again->GetExplicitArgumentBufferSize());
    EXPECT_EQ(fresh->GetKernelProperties()->GetMinGroupSizeFactorial(),
              again->GetKernelProperties()->GetMinGroupSizeFactorial());
  }
  ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
  ASSERT_EQ(session->FinalizeProgram(reloaded.program), CL_DEV_SUCCESS);
  for (const char* name : {"first", "second"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ServiceSession::RunFill(reloaded.program, name, 100, 8),
              ServiceSession::RunFill(built.program, name, 100, 8));
  }
  // The reloaded program is a program binary in turn.
  EXPECT_EQ(ServiceSession::Binary(reloaded.program), binary);
}

TEST(CachedExecutable, AGlobalConstructorRunsOnceFreshAndReloaded) {
  ServiceSession session;
  auto built = session.Build(BitcodeOf(SpirModule(FillKernel("k", "") + R"(
@runs = addrspace(1) global i32 0
@llvm.global_ctors = appending global [1 x { i32, ptr, ptr }] [{ i32, ptr, ptr } { i32 65535, ptr @count, ptr null }]
define internal void @count() {
  %old = atomicrmw add ptr addrspace(1) @runs, i32 1 seq_cst
  ret void
}
)",
                                                  {"k"})));
  ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
  auto reloaded = session.Build(ServiceSession::Binary(built.program));
  ASSERT_EQ(reloaded.built, CL_DEV_SUCCESS) << reloaded.log;
  for (const BackendTest::BuiltProgram* program : {&built, &reloaded}) {
    ASSERT_EQ(session->FinalizeProgram(program->program), CL_DEV_SUCCESS);
    const cl_prog_gv* records = nullptr;
    size_t count = 0;
    program->program->GetGlobalVariablePointers(&records, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(*static_cast<const int32_t*>(records[0].pointer), 1);
  }
}

} // namespace

namespace {

// A kernel with two returns runs every work-item of its group: at O0 (no
// clean-up merges the returns before the work-group loops are made) and when
// all kernels carry optnone (optional passes skip them).
TEST(MultiReturnKernels, EveryWorkItemRunsAtO0AndUnderOptNone) {
  struct Case {
    const char* name;
    const char* attributes;
    const char* options;
  } cases[] = {{"-cl-opt-disable", "noinline", "-cl-opt-disable"},
               {"optnone", "noinline optnone", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceSession session;
    auto built = session.Build(BitcodeOf(SpirModule(std::string(R"(
define spir_kernel void @k(ptr addrspace(1) %out) #0 {
entry:
  %gid = call spir_func i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr i32, ptr addrspace(1) %out, i64 %gid
  %v64 = add i64 %gid, 1
  %v = trunc i64 %v64 to i32
  %odd = trunc i64 %gid to i1
  br i1 %odd, label %a, label %b
a:
  store i32 %v, ptr addrspace(1) %p
  ret void
b:
  store i32 %v, ptr addrspace(1) %p
  ret void
}
attributes #0 = { )") + c.attributes + " }\n",
                                                    {"k"})),
                               c.options);
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
    EXPECT_EQ(ServiceSession::RunFill(built.program, "k"), BackendTest::OneUpTo(100));
  }
}

} // namespace

namespace {

// Inputs the passes were not written for, through the whole build at the
// default level and with -cl-opt-disable: a cycle with two entries holding a
// barrier and a collective, the same kernel optnone, and vectors of 1024 and
// 4096 lanes (divisions, conversions, a value across a barrier) build and
// give the host model's results; mutual recursion through a barrier fails
// the build with its message. Nothing crashes.
const char* const kAdversarialKernels = R"(
declare spir_func i64 @_Z12get_local_idj(i32)
declare spir_func i64 @_Z14get_local_sizej(i32)
declare spir_func void @_Z7barrierj(i32)
declare spir_func i32 @_Z21work_group_reduce_addi(i32)
declare i32 @llvm.vector.reduce.add.v1024i32(<1024 x i32>)

; Entered at b (even local sizes): j = 0 adds the group's sum of zeros and
; goes to a; a passes the barrier and goes to b with 1, which adds the
; group's size: 1 + L leaves the cycle.
define spir_kernel void @irreducible(ptr addrspace(1) %out) #0 {
entry:
  %gid = call spir_func i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr i32, ptr addrspace(1) %out, i64 %gid
  %size = call spir_func i64 @_Z14get_local_sizej(i32 0)
  %odd = trunc i64 %size to i1
  br i1 %odd, label %a, label %b
a:
  %i = phi i32 [ 0, %entry ], [ %j1, %b ]
  store i32 %i, ptr addrspace(1) %p
  call spir_func void @_Z7barrierj(i32 1)
  %i1 = add i32 %i, 1
  %done = icmp sge i32 %i1, 5
  br i1 %done, label %exit, label %b
b:
  %j = phi i32 [ 0, %entry ], [ %i1, %a ]
  %r = call spir_func i32 @_Z21work_group_reduce_addi(i32 %j)
  %j1 = add i32 %j, %r
  %again = icmp slt i32 %j1, 5
  br i1 %again, label %a, label %exit
exit:
  %v = phi i32 [ %i1, %a ], [ %j1, %b ]
  store i32 %v, ptr addrspace(1) %p
  ret void
}

define spir_kernel void @huge(ptr addrspace(1) %out) #0 {
  %gid = call spir_func i64 @_Z13get_global_idj(i32 0)
  %g = trunc i64 %gid to i32
  %x = add i32 %g, 10
  %ins = insertelement <1024 x i32> poison, i32 %x, i64 0
  %v = shufflevector <1024 x i32> %ins, <1024 x i32> poison, <1024 x i32> zeroinitializer
  %q = sdiv <1024 x i32> %v, splat (i32 3)
  %r = urem <1024 x i32> %v, splat (i32 7)
  %f = sitofp <1024 x i32> %q to <1024 x float>
  %back = fptosi <1024 x float> %f to <1024 x i32>
  %wide = zext <1024 x i32> %r to <1024 x i64>
  %cells = alloca <4096 x i64>
  %big = shufflevector <1024 x i64> %wide, <1024 x i64> %wide, <2048 x i32> <ARANGE2048>
  %bigger = shufflevector <2048 x i64> %big, <2048 x i64> %big, <4096 x i32> <ARANGE4096>
  store <4096 x i64> %bigger, ptr %cells
  call spir_func void @_Z7barrierj(i32 1)
  %kept = load <4096 x i64>, ptr %cells
  %s1 = call i32 @llvm.vector.reduce.add.v1024i32(<1024 x i32> %back)
  %e1 = extractelement <4096 x i64> %kept, i64 5
  %e2 = extractelement <4096 x i64> %kept, i64 4000
  %s2 = add i64 %e1, %e2
  %s2t = trunc i64 %s2 to i32
  %s = add i32 %s1, %s2t
  %p = getelementptr i32, ptr addrspace(1) %out, i64 %gid
  store i32 %s, ptr addrspace(1) %p
  ret void
}
)";

const char* const kRecursiveKernel = R"(
declare spir_func void @_Z7barrierj(i32)
define spir_func i32 @ping(i32 %x) {
  %stop = icmp sle i32 %x, 0
  br i1 %stop, label %done, label %more
more:
  call spir_func void @_Z7barrierj(i32 1)
  %y = sub i32 %x, 1
  %r = call spir_func i32 @pong(i32 %y)
  call spir_func void @_Z7barrierj(i32 1)
  %t = mul i32 %r, 3
  %u = sub i32 %t, %x
  ret i32 %u
done:
  ret i32 0
}
define spir_func i32 @pong(i32 %x) {
  %r = call spir_func i32 @ping(i32 %x)
  ret i32 %r
}
define spir_kernel void @recursive(ptr addrspace(1) %out) {
  %gid = call spir_func i64 @_Z13get_global_idj(i32 0)
  %depth = load i32, ptr addrspace(1) %out
  %r = call spir_func i32 @ping(i32 %depth)
  %p = getelementptr i32, ptr addrspace(1) %out, i64 %gid
  store i32 %r, ptr addrspace(1) %p
  ret void
}
)";

std::string Arange(unsigned count) {
  std::string list;
  for (unsigned i = 0; i < count; ++i)
    list += (i ? ", i32 " : "i32 ") + std::to_string(i);
  return list;
}

TEST(AdversarialModules, BuildAndRunOrFailWithTheirMessage) {
  std::string body = kAdversarialKernels;
  for (auto [mark, count] : {std::pair{"<ARANGE2048>", 2048u}, std::pair{"<ARANGE4096>", 4096u}})
    body.replace(body.find(mark), std::strlen(mark),
                 std::string("<").append(Arange(count)).append(">"));
  std::vector<int32_t> irreducible(100), huge(100);
  for (size_t g = 0; g < 100; ++g) {
    irreducible[g] = 1 + static_cast<int32_t>(g < 96 ? 8 : 4);
    const int32_t x = static_cast<int32_t>(g) + 10;
    huge[g] = 1024 * (x / 3) + 2 * (x % 7);
  }
  for (const char* attributes : {"nounwind", "noinline nounwind optnone"})
    for (const char* options : {"", "-cl-opt-disable"}) {
      SCOPED_TRACE(std::string(attributes) + ", " +
                   (*options ? options : "default level"));
      ServiceSession session;
      auto built = session.Build(
          BitcodeOf(SpirModule(body + "attributes #0 = { " + attributes + " }\n",
                               {"irreducible", "huge"})),
          options);
      ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
      ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
      EXPECT_EQ(ServiceSession::RunFill(built.program, "irreducible"), irreducible);
      EXPECT_EQ(ServiceSession::RunFill(built.program, "huge"), huge);
    }
  for (const char* options : {"", "-cl-opt-disable"}) {
    SCOPED_TRACE(*options ? options : "default level");
    ServiceSession session;
    auto built = session.Build(BitcodeOf(SpirModule(kRecursiveKernel, {"recursive"})), options);
    EXPECT_NE(built.built, CL_DEV_SUCCESS);
    EXPECT_NE(built.log.find("Unsupported recursive call in function"), std::string::npos)
        << built.log;
  }
}

} // namespace

namespace {

/// Runs kernel `name` of a finalised corpus program over `in` and `words`
/// (one element per work-item, groups of `local`); returns out, then words.
std::pair<std::vector<float>, std::vector<uint32_t>> RunCorpusKernel(const ICLDevBackendProgram_* program,
                                                                     const std::string& name,
                                                                     const std::vector<float>& in,
                                                                     std::vector<uint32_t> words, size_t local) {
  std::vector<float> out(in.size(), 0.0f);
  const ICLDevBackendKernel_* found = nullptr;
  EXPECT_EQ(program->GetKernelByName(name.c_str(), &found), CL_DEV_SUCCESS) << name;
  if (!found)
    return {out, words};
  const Kernel& kernel = *static_cast<const Kernel*>(found);
  BackendTest::ArgumentBuffer buffer(kernel);
  buffer.Set(0, in.data());
  buffer.Set(8, out.data());
  buffer.Set(16, words.data());
  buffer.SetRange({in.size()}, {local});
  EXPECT_EQ(kernel.PrepareKernelArguments(buffer.Data(), nullptr, 0, 2, false), CL_DEV_SUCCESS);
  for (cl_dev_err_code result : BackendTest::RunAllGroups(kernel, buffer, 2))
    EXPECT_EQ(result, CL_DEV_SUCCESS);
  return {out, words};
}

} // namespace

// The worker road builds in a child process and this process loads the
// cached executable it answers: on the benchmark corpus (barriers, math,
// integer and branchy kernels) it computes bit for bit what the build in
// this process computes.
TEST(BuildRoad, TheWorkerRoadComputesWhatTheInProcessRoadComputes) {
  ServiceSession worker(BackendTest::TestOptions(), BuildRoad::Worker);
  ServiceSession inProcess(BackendTest::TestOptions(), BuildRoad::InProcess);
  std::vector<float> in(512);
  std::vector<uint32_t> words(512);
  for (size_t i = 0; i < in.size(); ++i) {
    in[i] = static_cast<float>(static_cast<int>(i * 37 % 101) - 50) * 0.37f;
    words[i] = static_cast<uint32_t>(i * 2654435761u);
  }
  for (int index = 0; index < BenchSupport::kPipelineCorpusKernels; ++index) {
    SCOPED_TRACE("kernel " + std::to_string(index));
    std::string error;
    const std::string bitcode =
        BenchSupport::FrontEndBitcode(BenchSupport::PipelineCorpusKernel(index), error);
    ASSERT_FALSE(bitcode.empty()) << error;
    auto fromWorker = worker.Build(bitcode);
    auto fromThisProcess = inProcess.Build(bitcode);
    ASSERT_EQ(fromWorker.built, CL_DEV_SUCCESS) << fromWorker.log;
    ASSERT_EQ(fromThisProcess.built, CL_DEV_SUCCESS) << fromThisProcess.log;
    EXPECT_EQ(fromWorker.log, fromThisProcess.log);
    ASSERT_EQ(worker->FinalizeProgram(fromWorker.program), CL_DEV_SUCCESS);
    ASSERT_EQ(inProcess->FinalizeProgram(fromThisProcess.program), CL_DEV_SUCCESS);
    const std::string name = "k" + std::to_string(index);
    const size_t local = index % 2 ? 64 : 128;
    const auto a = RunCorpusKernel(fromWorker.program, name, in, words, local);
    const auto b = RunCorpusKernel(fromThisProcess.program, name, in, words, local);
    EXPECT_EQ(0, std::memcmp(a.first.data(), b.first.data(), a.first.size() * sizeof(float)));
    EXPECT_EQ(a.second, b.second);
    EXPECT_NE(a.second, words);
  }
}

namespace {

// Kernels that call, through a table of function pointers, a helper whose
// vector form the vectoriser gives up on (a vector read at an index that
// differs by lane). With SUB_GROUPS its result is a reduction and a scan
// over the sub-group, otherwise its lane's own value and id. "k" reaches it
// only through the table; "direct" calls it, so that it is emulated. Without
// sub-group calls in the helper, "emulated" adds a sub-group sum to the
// table call's result and reads a vector at an index that differs by lane
// itself: its vector kernels fail and it emulates its sub-groups.
std::string tableCallModule(bool subGroups, bool withDirect) {
  std::string body = R"(
@T = addrspace(1) global [1 x ptr] [ptr @bail]

declare spir_func i32 @_Z22get_sub_group_local_idv()
declare spir_func i32 @_Z20sub_group_reduce_addi(i32)
declare spir_func i32 @_Z28sub_group_scan_inclusive_addi(i32)
declare spir_func i32 @__zemyx_indirect_call_i32(ptr addrspace(1), i32)

define spir_func i32 @bail(i32 %l) #0 {
entry:
  %a = alloca [4 x <4 x i32>], align 16
  br label %fill
fill:
  %i = phi i32 [ 0, %entry ], [ %i.next, %fill ]
  %l4 = mul i32 %l, 4
  %x = add i32 %l4, %i
  %v0 = insertelement <4 x i32> splat (i32 7), i32 %x, i32 0
  %v1 = insertelement <4 x i32> %v0, i32 %i, i32 1
  %i64 = zext i32 %i to i64
  %slot = getelementptr inbounds [4 x <4 x i32>], ptr %a, i64 0, i64 %i64
  store <4 x i32> %v1, ptr %slot, align 16
  %i.next = add nuw nsw i32 %i, 1
  %done = icmp eq i32 %i.next, 4
  br i1 %done, label %read, label %fill
read:
  %l3 = mul i32 %l, 3
  %idx = and i32 %l3, 3
  %idx64 = zext i32 %idx to i64
  %p = getelementptr inbounds [4 x <4 x i32>], ptr %a, i64 0, i64 %idx64
  %v = load <4 x i32>, ptr %p, align 16
  %vx = extractelement <4 x i32> %v, i32 0
)";
  body += subGroups ? R"(
  %red = call spir_func i32 @_Z20sub_group_reduce_addi(i32 %vx)
  %scan = call spir_func i32 @_Z28sub_group_scan_inclusive_addi(i32 %l)
)"
                    : R"(
  %red = add i32 %vx, 0
  %scan = add i32 %l, 0
)";
  body += R"(
  %m = mul i32 %red, 1000
  %r = add i32 %m, %scan
  ret i32 %r
}

define spir_kernel void @k(ptr addrspace(1) %out) {
  %g = call spir_func i64 @_Z13get_global_idj(i32 0)
  %l = call spir_func i32 @_Z22get_sub_group_local_idv()
  %r = call spir_func i32 @__zemyx_indirect_call_i32(ptr addrspace(1) @T, i32 %l)
  %q = getelementptr inbounds i32, ptr addrspace(1) %out, i64 %g
  store i32 %r, ptr addrspace(1) %q, align 4
  ret void
}
)";
  if (!subGroups)
    body += R"(
define spir_kernel void @emulated(ptr addrspace(1) %out) {
  %g = call spir_func i64 @_Z13get_global_idj(i32 0)
  %l = call spir_func i32 @_Z22get_sub_group_local_idv()
  %a = alloca [2 x <4 x i32>], align 16
  %l1 = add i32 %l, 1
  %v = insertelement <4 x i32> splat (i32 0), i32 %l1, i32 0
  store <4 x i32> %v, ptr %a, align 16
  %a1 = getelementptr inbounds [2 x <4 x i32>], ptr %a, i64 0, i64 1
  store <4 x i32> %v, ptr %a1, align 16
  %odd = and i32 %l, 1
  %odd64 = zext i32 %odd to i64
  %at = getelementptr inbounds [2 x <4 x i32>], ptr %a, i64 0, i64 %odd64
  %w = load <4 x i32>, ptr %at, align 16
  %wx = extractelement <4 x i32> %w, i32 0
  %sum = call spir_func i32 @_Z20sub_group_reduce_addi(i32 %wx)
  %c = call spir_func i32 @__zemyx_indirect_call_i32(ptr addrspace(1) @T, i32 %l)
  %r = add i32 %c, %sum
  %q = getelementptr inbounds i32, ptr addrspace(1) %out, i64 %g
  store i32 %r, ptr addrspace(1) %q, align 4
  ret void
}
)";
  if (withDirect)
    body += R"(
define spir_kernel void @direct(ptr addrspace(1) %out) {
  %g = call spir_func i64 @_Z13get_global_idj(i32 0)
  %l = call spir_func i32 @_Z22get_sub_group_local_idv()
  %r = call spir_func i32 @bail(i32 %l)
  %q = getelementptr inbounds i32, ptr addrspace(1) %out, i64 %g
  store i32 %r, ptr addrspace(1) %q, align 4
  ret void
}
)";
  body += "attributes #0 = { noinline \"vector_function_ptrs\"=\"T\" }\n";
  std::vector<std::string> kernels{"k"};
  if (!subGroups)
    kernels.push_back("emulated");
  if (withDirect)
    kernels.push_back("direct");
  return SpirModule(body, kernels);
}

} // namespace

// A helper reached through a table of function pointers: without sub-group
// calls, every lane gets its own value with the vectoriser and without it,
// from a vectorised kernel and from one that emulates its sub-groups.
// With them, the call through the pointer would see a sub-group of one lane
// (the emulation serves direct callers only, and the helper's vector form
// failed), so the build fails with its message on both roads, whether or not
// a kernel also calls the helper directly; it never crashes.
TEST(BuildRoad, CallsThroughFunctionPointerTablesComputeTheSameOnBothRoads) {
  const std::string refused =
      "sub-group calls in a function reached through a function pointer are not supported yet";
  for (int transpose : {-1, 1})
    for (bool subGroups : {false, true})
      for (bool withDirect : {false, true}) {
        SCOPED_TRACE("transpose size " + std::to_string(transpose) +
                     (subGroups ? ", sub-group calls" : ", plain helper") +
                     (withDirect ? ", also called directly" : ""));
        BackendTest::TestOptions options;
        options.ints[CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE] = transpose;
        ServiceSession session(options, BuildRoad::InProcess);
        auto built = session.Build(BitcodeOf(tableCallModule(subGroups, withDirect)));
        if (subGroups) {
          EXPECT_NE(built.built, CL_DEV_SUCCESS);
          EXPECT_NE(built.log.find(refused), std::string::npos) << built.log;
          continue;
        }
        ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
        ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
        const Kernel* kernel = kernelAt(built.program, 0);
        ASSERT_TRUE(kernel);
        const unsigned lanes = kernel->GetKernelProperties()->GetMinGroupSizeFactorial();
        std::vector<int32_t> expected(40);
        for (size_t i = 0; i < expected.size(); ++i) {
          // Groups of 20: the last sub-group of each is partial.
          const int32_t l = static_cast<int32_t>(i % 20 % lanes);
          expected[i] = (4 * l + ((3 * l) & 3)) * 1000 + l;
        }
        for (const char* name : {"k", "direct"}) {
          if (withDirect || std::strcmp(name, "k") == 0) {
            EXPECT_EQ(ServiceSession::RunFill(built.program, name, 40, 20), expected) << name;
          }
        }
        // The sum of lane + 1 over each work-item's sub-group.
        for (size_t i = 0; i < expected.size(); ++i) {
          const size_t first = i % 20 / lanes * lanes;
          const size_t size = std::min<size_t>(lanes, 20 - first);
          expected[i] += static_cast<int32_t>(size * (size + 1) / 2);
        }
        EXPECT_EQ(ServiceSession::RunFill(built.program, "emulated", 40, 20), expected);
      }
}

// The same kernels with a table that no "vector_function_ptrs" names: the
// table keeps the scalar helper only, so the calls through it are made lane
// by lane with scalar arguments, and every lane gets its own value with the
// vectoriser and without it.
TEST(BuildRoad, CallsThroughUnlistedFunctionPointerTablesAreMadeLaneByLane) {
  std::string source = tableCallModule(false, true);
  const std::string listed = " \"vector_function_ptrs\"=\"T\"";
  const size_t at = source.find(listed);
  ASSERT_NE(at, std::string::npos);
  source.erase(at, listed.size());
  for (int transpose : {-1, 1}) {
    SCOPED_TRACE("transpose size " + std::to_string(transpose));
    BackendTest::TestOptions options;
    options.ints[CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE] = transpose;
    ServiceSession session(options, BuildRoad::InProcess);
    auto built = session.Build(BitcodeOf(source));
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
    const Kernel* kernel = kernelAt(built.program, 0);
    ASSERT_TRUE(kernel);
    const unsigned lanes = kernel->GetKernelProperties()->GetMinGroupSizeFactorial();
    std::vector<int32_t> expected(40);
    for (size_t i = 0; i < expected.size(); ++i) {
      const int32_t l = static_cast<int32_t>(i % 20 % lanes);
      expected[i] = (4 * l + ((3 * l) & 3)) * 1000 + l;
    }
    EXPECT_EQ(ServiceSession::RunFill(built.program, "k", 40, 20), expected);
    EXPECT_EQ(ServiceSession::RunFill(built.program, "direct", 40, 20), expected);
    for (size_t i = 0; i < expected.size(); ++i) {
      const size_t first = i % 20 / lanes * lanes;
      const size_t size = std::min<size_t>(lanes, 20 - first);
      expected[i] += static_cast<int32_t>(size * (size + 1) / 2);
    }
    EXPECT_EQ(ServiceSession::RunFill(built.program, "emulated", 40, 20), expected);
  }
}

namespace {

/// The module a program built in this process handed the JIT, printed.
std::string FinalModuleText(const ICLDevBackendProgram_* program) {
  const llvm::Module* module = static_cast<const Program*>(program)->GetModule();
  std::string text;
  if (module) {
    llvm::raw_string_ostream stream(text);
    module->print(stream, nullptr);
  }
  return text;
}

} // namespace

// The last loop vectoriser takes only loops whose metadata forces it: it and
// its clean-up go only through functions with such a loop. An emulated
// kernel's lane loop still becomes a vector loop, and on both roads the
// kernel builds to the same module, with the same results, as when every
// function goes through them.
TEST(BuildRoad, OnlyFunctionsWithForcedLoopsGoThroughTheLastLoopVectoriser) {
  // Butterfly rounds over the sub-group, then a reduction and a scan.
  const std::string bitcode = BitcodeOf(SpirModule(R"(
declare spir_func i32 @_Z18get_sub_group_sizev()
declare spir_func i32 @_Z22get_sub_group_local_idv()
declare spir_func i32 @_Z20sub_group_reduce_addi(i32)
declare spir_func i32 @_Z28sub_group_scan_inclusive_addi(i32)
declare spir_func i32 @_Z21sub_group_shuffle_xorij(i32, i32)

define spir_kernel void @k(ptr addrspace(1) %out) {
entry:
  %g = call spir_func i64 @_Z13get_global_idj(i32 0)
  %g32 = trunc i64 %g to i32
  %x0 = mul i32 %g32, 7
  %n = call spir_func i32 @_Z18get_sub_group_sizev()
  br label %round
round:
  %m = phi i32 [ 1, %entry ], [ %m.next, %round ]
  %x = phi i32 [ %x0, %entry ], [ %x.next, %round ]
  %other = call spir_func i32 @_Z21sub_group_shuffle_xorij(i32 %x, i32 %m)
  %x.next = add i32 %x, %other
  %m.next = shl i32 %m, 1
  %more = icmp ult i32 %m.next, %n
  br i1 %more, label %round, label %done
done:
  %l = call spir_func i32 @_Z22get_sub_group_local_idv()
  %red = call spir_func i32 @_Z20sub_group_reduce_addi(i32 %x.next)
  %scan = call spir_func i32 @_Z28sub_group_scan_inclusive_addi(i32 %l)
  %hi = mul i32 %red, 1000
  %r = add i32 %hi, %scan
  %q = getelementptr inbounds i32, ptr addrspace(1) %out, i64 %g
  store i32 %r, ptr addrspace(1) %q, align 4
  ret void
}
)",
                                                   {"k"}));
  auto& options = llvm::cl::getRegisteredOptions();
  auto it = options.find("late-loop-vectorize-forced-loops-only");
  ASSERT_NE(it, options.end());
  auto* forcedOnly = static_cast<llvm::cl::opt<bool>*>(it->second);
  for (int transpose : {-1, 1}) {
    SCOPED_TRACE("transpose size " + std::to_string(transpose));
    BackendTest::TestOptions buildOptions;
    buildOptions.ints[CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE] = transpose;
    std::string text[2];
    std::vector<int32_t> values[2];
    for (bool only : {true, false}) {
      forcedOnly->setValue(only);
      ServiceSession session(buildOptions, BuildRoad::InProcess);
      auto built = session.Build(bitcode);
      forcedOnly->setValue(true);
      ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
      text[only] = FinalModuleText(built.program);
      ASSERT_FALSE(text[only].empty());
      ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
      values[only] = ServiceSession::RunFill(built.program, "k", 64, 32);
    }
    EXPECT_EQ(text[true], text[false]);
    EXPECT_EQ(values[true], values[false]);
    // The emulated lane loop asked for vectorisation and got it.
    if (transpose == 1) {
      EXPECT_NE(text[true].find("\"llvm.loop.isvectorized\""), std::string::npos) << text[true];
    }
  }
}
