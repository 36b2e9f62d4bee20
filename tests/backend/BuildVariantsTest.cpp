// The build road under process-wide conditions: a retargeted processor, an
// LLVM fatal error, replaced IR and assembly dumps. Each suite runs in a
// process of its own (an entry of its own in CMakeLists.txt).

#include "ServiceTestSupport.h"

#include "CPUDetect.h"
#include "builder/CPUProgramBuilder.h"
#include "kernel/Kernel.h"
#include "program/Program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <sys/wait.h>
#include <unistd.h>

using namespace Zemyx::OpenCL::DeviceBackend;
using BackendTest::BitcodeOf;
using BackendTest::FillKernel;
using BackendTest::FillVariant;
using BackendTest::ScopedEnv;
using BackendTest::ServiceSession;
using BackendTest::SpirModule;
using BackendTest::TempDir;
using BackendTest::TestOptions;

namespace {

// Builds kernels through ServiceSession after changing something process-wide, such as the
// processor name or an environment variable, then checks the result codes, logs, container
// contents and output of the kernels. An ordinary build of the shared fixture serves as the
// yardstick: it shows that a failure, a reload or a dump has left the process able to build as
// before. The position in the replacement list and the dump number move on with the builds of the
// process, so the order and number of Build calls are part of what is expected.
TestOptions forcedProcessor(const char* name) {
  TestOptions options;
  options.strings[CL_DEV_BACKEND_OPTION_CPU_ARCH] = name;
  return options;
}

std::string buildRoadBitcode() { return BitcodeOf(BackendTest::ReadFixture("build_road.ll")); }

// An instruction selection that LLVM cannot do ends in its fatal-error
// handler: the build fails with the reason, and the thread builds again.
TEST(FatalErrorVariant, AFatalErrorFailsTheBuildAndTheThreadBuildsAgain) {
  ServiceSession session(forcedProcessor("tarvo2"));
  // The module itself is valid, so the program is created and the failure comes later, in the
  // build. The intrinsic needs AVX-512, and the mask of -1 sets all 16 lanes.
  auto failed = session.Build(BitcodeOf(SpirModule(R"(
declare <16 x float> @llvm.x86.avx512.rsqrt14.ps.512(<16 x float>, <16 x float>, i16)
define spir_kernel void @k(ptr addrspace(1) %out) {
  %x = load <16 x float>, ptr addrspace(1) %out
  %y = call <16 x float> @llvm.x86.avx512.rsqrt14.ps.512(<16 x float> %x, <16 x float> %x, i16 -1)
  store <16 x float> %y, ptr addrspace(1) %out
  ret void
}
)",
                                                   {"k"})));
  ASSERT_EQ(failed.created, CL_DEV_SUCCESS);
  EXPECT_EQ(failed.built, CL_DEV_ERROR_FAIL);
  // The marker, then LLVM's reason.
  const std::string marker = "**Internal compiler error** ";
  const size_t at = failed.log.find(marker);
  ASSERT_NE(at, std::string::npos) << failed.log;
  // The search starts just past the marker and skips blanks and newlines, so a log that ends with
  // the marker alone gives npos and fails the test.
  EXPECT_NE(failed.log.find_first_not_of(" \n", at + marker.size()), std::string::npos)
      << failed.log;

  // This reuses the session and thread of the failed build. Running the kernel also shows that the
  // code generated after the error is usable, not merely that the build reports success.
  auto next = session.Build(buildRoadBitcode());
  ASSERT_EQ(next.built, CL_DEV_SUCCESS) << next.log;
  ASSERT_EQ(session->FinalizeProgram(next.program), CL_DEV_SUCCESS);
  EXPECT_EQ(ServiceSession::RunFill(next.program, "k"), BackendTest::OneUpTo(100));
}

TEST(CachedExecutableTierVariant, TheContainerRecordsTheTierBuiltFor) {
  // Spelling out std::pair in the first element lets the type of the list be deduced. The tiers go
  // 4, 10, 2, so a tier that could rise but not fall again would show as 10 in the last round.
  for (auto [name, tier] : {std::pair{"tarvo4", 4u}, {"tarvo10", 10u}, {"tarvo2", 2u}}) {
    SCOPED_TRACE(name);
    ServiceSession session(forcedProcessor(name));
    auto built = session.Build(buildRoadBitcode());
    ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
    auto container = BackendTest::ReadContainer(ServiceSession::Binary(built.program));
    ASSERT_TRUE(container);
    EXPECT_EQ(container->flags, tier);
  }
}

// The loads and stores state align 4 because the caller passes a plain float array; without it
// LLVM would assume the larger natural alignment of the vector. The offset of 8 floats puts the
// results 32 bytes after the inputs.
const char* const kSineKernel = R"(
declare spir_func <8 x float> @_Z3sinDv8_f(<8 x float>)
; Explicit: ptr data. data[8..15] = sin(data[0..7]), once per group.
define spir_kernel void @sine(ptr addrspace(1) %data) {
  %x = load <8 x float>, ptr addrspace(1) %data, align 4
  %y = call spir_func <8 x float> @_Z3sinDv8_f(<8 x float> %x)
  %out = getelementptr float, ptr addrspace(1) %data, i64 8
  store <8 x float> %y, ptr addrspace(1) %out, align 4
  ret void
}
)";

/// A tier-3 executable of the sine kernel, built in a child process whose
/// processor is retargeted; empty when the child failed.
std::string tierThreeExecutableFromAChild(const TempDir& directory) {
  const std::string path = directory.Path() + "/sine.bin";
  const pid_t child = fork();
  if (child == 0) {
    // The code stays 1 unless the build succeeds, the binary is not empty and the file lands at
    // the path the parent will read.
    int code = 1;
    {
      // The inner block ends the session before _exit, which runs no destructors.
      ServiceSession session(forcedProcessor("tarvo3"));
      auto built = session.Build(BitcodeOf(SpirModule(kSineKernel, {"sine"})));
      const std::string binary = ServiceSession::Binary(built.program);
      if (built.built == CL_DEV_SUCCESS && !binary.empty() &&
          directory.Write("sine.bin", binary) == path)
        code = 0;
    }
    // Leaving by _exit keeps the child from returning into the test runner, and from running the
    // destructor of the caller's TempDir while the parent still needs the file.
    _exit(code);
  }
  int status = 0;
  // Waiting here ensures the file is complete before it is read. WIFEXITED comes first because the
  // exit status means something only after a normal exit; a child killed by a signal counts as
  // failed.
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return BackendTest::ReadFile(path);
}

// An executable of a lower tier reloads and runs with its tier's vector-math
// library, and neither the check nor the reload retargets the process.
TEST(ReloadOtherTierVariant, ALowerTierExecutableRunsAndLaterBuildsKeepTheHostTier) {
  TempDir directory;
  // The fork happens before this process opens a session of its own, so the tier-3 retargeting
  // stays in the child.
  const std::string binary = tierThreeExecutableFromAChild(directory);
  ASSERT_FALSE(binary.empty());
  auto container = BackendTest::ReadContainer(binary);
  ASSERT_TRUE(container);
  EXPECT_EQ(container->flags, 3u);
  EXPECT_NE(container->Section(".ocl.obj")->find("__ocl_kvlm_a3"), std::string::npos);

  ServiceSession session;
  auto* cpu = Zemyx::OpenCL::Utils::CPUDetect::GetInstance();
  const unsigned hostTier = GetCachedExecutableTier(*cpu);
  // The checks above only inspect bytes and hold on any host, but from here the code is executed.
  if (hostTier < 3)
    GTEST_SKIP() << "this processor does not run tier-3 code";
  const auto selected = cpu->GetCPU();
  ASSERT_EQ(session->CheckProgramBinary(binary.data(), binary.size()), CL_DEV_SUCCESS);
  auto reloaded = session.Build(binary);
  ASSERT_EQ(reloaded.built, CL_DEV_SUCCESS) << reloaded.log;
  // The whole log must equal this line, so any further build message fails the test.
  EXPECT_EQ(reloaded.log, "Reload Program Binary Object.");
  EXPECT_EQ(cpu->GetCPU(), selected);
  ASSERT_EQ(session->FinalizeProgram(reloaded.program), CL_DEV_SUCCESS);

  const ICLDevBackendKernel_* found = nullptr;
  ASSERT_EQ(reloaded.program->GetKernelByName("sine", &found), CL_DEV_SUCCESS);
  const Kernel& kernel = *static_cast<const Kernel*>(found);
  // The eight unnamed elements start at zero and receive the results: data[1] = 0.5 should give
  // about 0.4794 in data[9].
  float data[16] = {0.0f, 0.5f, 1.0f, -1.0f, 2.0f, 3.0f, -3.5f, 100.0f};
  BackendTest::ArgumentBuffer buffer(kernel);
  buffer.Set(0, static_cast<float*>(data));
  // One item in one group is enough, since a single call handles all eight floats.
  buffer.SetRange({1}, {1});
  ASSERT_EQ(kernel.PrepareKernelArguments(buffer.Data(), nullptr, 0, 1, false), CL_DEV_SUCCESS);
  for (cl_dev_err_code result : BackendTest::RunAllGroups(kernel, buffer, 1))
    EXPECT_EQ(result, CL_DEV_SUCCESS);
  // A sine is at most 1 in size, so for correct results the tolerance is 1e-6 throughout.
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(data[8 + i], std::sin(data[i]), 1e-6f * std::max(1.0f, std::fabs(data[8 + i])))
        << i;

  auto later = session.Build(buildRoadBitcode());
  ASSERT_EQ(later.built, CL_DEV_SUCCESS) << later.log;
  EXPECT_EQ(BackendTest::ReadContainer(ServiceSession::Binary(later.program))->flags, hostTier);
}

// The n-th build of the process takes the n-th file of the list.
TEST(ReplaceIRVariant, BuildsTakeTheListedModulesInTurn) {
  TempDir directory;
  // One replacement is textual IR and the other bitcode, so both forms are covered. The third path
  // is not written at all.
  const std::string first = directory.Write(
      "a.ll", SpirModule(FillKernel("from_a", ""), {"from_a"}));
  const std::string second = directory.Write(
      "b.bc", BitcodeOf(SpirModule(FillKernel("from_b", ""), {"from_b"})));
  const std::string missing = directory.Path() + "/missing.ll";
  ScopedEnv env;
  env.Set("CL_CONFIG_REPLACE_IR_BEFORE_OPTIMIZER", (first + "," + second + "," + missing).c_str());

  ServiceSession session;
  // A null kernel marks a build that must fail and so has nothing to run.
  struct Expected {
    std::string logStart;
    cl_dev_err_code result;
    const char* kernel;
  } builds[] = {
      {"WARNING: replace module IR before optimizer : " + first + "\n", CL_DEV_SUCCESS, "from_a"},
      {"WARNING: replace module IR before optimizer : " + second + "\n", CL_DEV_SUCCESS, "from_b"},
      {"WARNING: replace module IR before optimizer : " + missing + "\n", CL_DEV_ERROR_FAIL,
       nullptr},
      {"WARNING: replace module IR before optimizer : no file for build 3, the module is kept\n",
       CL_DEV_SUCCESS, "k"},
  };
  // The missing file still uses up its turn. Builds count from 0 in the log, so the fourth one,
  // past the three entries, is reported as build 3.
  for (const Expected& expected : builds) {
    auto built = session.Build(buildRoadBitcode());
    SCOPED_TRACE(built.log);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(built.log.rfind(expected.logStart, 0), 0u);
    ASSERT_EQ(built.built, expected.result);
    if (!expected.kernel) {
      EXPECT_NE(built.log.find("Failed to load module IR to replace"), std::string::npos);
      continue;
    }
    ASSERT_EQ(session->FinalizeProgram(built.program), CL_DEV_SUCCESS);
    // The submitted bitcode is the same each time, so finding from_a or from_b shows that the
    // module really was replaced.
    EXPECT_EQ(ServiceSession::RunFill(built.program, expected.kernel, 10, 2), BackendTest::OneUpTo(10));
  }
}

/// The files of `directory`, by name.
std::vector<std::string> filesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order, so the names are sorted for comparison with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DumpVariant, AssemblyDumpsAreNumberedPerProcessAndChangeNoCode) {
  TempDir directory;
  ScopedEnv env;
  // The trailing slash makes the prefix a directory, and the dump names then begin with the name
  // of the executable.
  env.Set("CL_CONFIG_DUMP_FILE_NAME_PREFIX", (directory.Path() + "/").c_str());
  const std::string bitcode = buildRoadBitcode();
  std::string hash;
  std::string dumpedObject;
  {
    ServiceSession session;
    ScopedEnv dump;
    dump.Set("CL_CONFIG_DUMP_ASM", "1");
    for (int i = 0; i < 2; ++i) {
      auto built = session.Build(bitcode);
      ASSERT_EQ(built.built, CL_DEV_SUCCESS) << built.log;
      // Both builds use the same bitcode, and the last hash is expected in both file names.
      hash = static_cast<Program*>(built.program)->GenerateHash();
      dumpedObject =
          *BackendTest::ReadContainer(ServiceSession::Binary(built.program))->Section(".ocl.obj");
    }
  }
  // This must match the file name of the test executable, so renaming that target means changing
  // it here too.
  const std::string executable = "backend_tests";
  EXPECT_EQ(filesIn(directory.Path()),
            (std::vector<std::string>{executable + "_1_" + hash + ".s",
                                      executable + "_2_" + hash + ".s"}));
  const std::string assembly =
      BackendTest::ReadFile(directory.Path() + "/" + executable + "_1_" + hash + ".s");
  EXPECT_NE(assembly.find("k:"), std::string::npos);

  // A prefix that names no directory is used as it is; "no" dumps nothing,
  // and the code is the same with or without the dump.
  env.Set("CL_CONFIG_DUMP_FILE_NAME_PREFIX", (directory.Path() + "/run").c_str());
  ServiceSession session;
  {
    // The variable is set after the session was opened and changed again below, so the setting has
    // to take effect per build.
    ScopedEnv dump;
    dump.Set("CL_CONFIG_DUMP_ASM", "1");
    ASSERT_EQ(session.Build(bitcode).built, CL_DEV_SUCCESS);
  }
  // The number carries on from the two earlier dumps, although the session and the prefix are new.
  EXPECT_TRUE(std::filesystem::exists(directory.Path() + "/run_3_" + hash + ".s"));
  ScopedEnv dump;
  dump.Set("CL_CONFIG_DUMP_ASM", "no");
  auto quiet = session.Build(bitcode);
  ASSERT_EQ(quiet.built, CL_DEV_SUCCESS);
  // Two files from the first block plus run_3 make three, so the quiet build added none.
  EXPECT_EQ(filesIn(directory.Path()).size(), 3u);
  EXPECT_EQ(*BackendTest::ReadContainer(ServiceSession::Binary(quiet.program))->Section(".ocl.obj"),
            dumpedObject);
}

} // namespace
