#include "ServiceTestSupport.h"

#include "CPUDetect.h"
#include "builder/CPUProgramBuilder.h"
#include "kernel/Kernel.h"
#include "program/Program.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>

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
  EXPECT_EQ(built.log, "Kernel \"k\" was not vectorized\nDone.");
  ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
  EXPECT_EQ(built.program->GetKernelsCount(), 1);
  EXPECT_EQ(kernelAt(built.program, 0)->GetKernelJITCount(), 1u);
  EXPECT_EQ(ServiceSession::RunFill(built.program, "k"), BackendTest::OneUpTo(100));
}

// The vector entry and width come from the kernel's attributes. A vector
// variant named by the kernel's metadata is the kernel pipeline's to use: its
// work-group loops run the scalar kernel, the build says so, and the road
// makes one entry.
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
  ServiceSession session;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto built = session.Build(BitcodeOf(SpirModule(c.body, {"k"})));
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    EXPECT_EQ(built.log, c.log);
    const Kernel* kernel = kernelAt(built.program, 0);
    ASSERT_TRUE(kernel);
    ASSERT_EQ(kernel->GetKernelJITCount(), c.containers);
    EXPECT_EQ(kernel->GetKernelProperties()->GetMinGroupSizeFactorial(), c.factor);
    if (c.containers == 2)
      EXPECT_EQ(kernel->GetKernelJIT(1)->GetProps()->GetVectorSize(), c.factor);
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
        ran = check->RunGroup(buffer.Data(), id, nullptr) == CL_DEV_SUCCESS;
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
