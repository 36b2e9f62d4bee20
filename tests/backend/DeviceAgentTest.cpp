// The CPU device agent's program service over the real back end, through the
// agent's own interface.

#include "ServiceTestSupport.h"

#include "ITaskExecutor.h"
#include "cl_device_api.h"

#include <CL/cl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

using namespace Zemyx::OpenCL;
using BackendTest::BitcodeOf;
using BackendTest::FillKernel;
using BackendTest::FillVariant;
using BackendTest::SpirModule;

namespace {

// Stands in for the framework the agent reports to. Command status changes are dropped, as these
// tests enqueue no commands; the one service offered is the task executor.
class TestCallbacks : public IOCLFrameworkCallbacks {
public:
  void clDevCmdStatusChanged(cl_dev_cmd_id, void*, cl_uint, cl_int, cl_ulong) override {}
  TaskExecutor::ITaskExecutor* clDevGetTaskExecutor() override {
    // gtest builds a new fixture, and with it a new TestCallbacks, for each test, while the
    // executor comes from a global function. The flag is therefore static and not a member, so
    // that Init runs once per process.
    static std::once_flag once;
    TaskExecutor::ITaskExecutor* executor = TaskExecutor::GetTaskExecutor();
    std::call_once(once, [executor] { executor->Init(0xFFFFFFFFu, nullptr, 0); });
    return executor;
  }
};

// Holds one device per test and the programs made on it. A test that gets a program by another way
// than Build must add it to m_programs itself, as the library test does.
class DeviceAgentOverBackend : public testing::Test {
protected:
  void SetUp() override {
    BackendTest::StartBackend();
    ASSERT_EQ(clDevCreateDeviceInstance(0, &m_callbacks, nullptr, &m_device), CL_DEV_SUCCESS);
  }
  void TearDown() override {
    // Programs are released through the device, so this has to come before the device is closed.
    for (cl_dev_program program : m_programs)
      m_device->clDevReleaseProgram(program);
    m_device->clDevCloseDevice();
  }

  /// Creates and builds a program; its build status goes to `status`.
  cl_dev_program Build(const std::string& bytes, cl_build_status* status) {
    cl_dev_program program = nullptr;
    EXPECT_EQ(m_device->clDevCreateProgram(bytes.size(), bytes.data(), 1, &program),
              CL_DEV_SUCCESS);
    if (!program)
      return nullptr;
    // Recorded before the build, so that TearDown also releases a program whose build fails. A
    // failed compilation shows in `status` and in the log only: clDevBuildProgram itself is
    // expected to succeed either way.
    m_programs.push_back(program);
    EXPECT_EQ(m_device->clDevBuildProgram(program, "", status), CL_DEV_SUCCESS);
    return program;
  }
  std::string Log(cl_dev_program program) {
    // Zeroed, because the result is taken as a C string up to the first NUL and `size` is not used
    // for it.
    char log[4096] = {};
    size_t size = 0;
    EXPECT_EQ(m_device->clDevGetBuildLog(program, sizeof(log), log, &size), CL_DEV_SUCCESS);
    return log;
  }

  // The device gets its address, so it has to live until TearDown has closed the device.
  TestCallbacks m_callbacks;
  IOCLDeviceAgent* m_device = nullptr;
  std::vector<cl_dev_program> m_programs;
};

TEST_F(DeviceAgentOverBackend, ProgramsBuildFromBitcodeAndReloadFromTheirBinary) {
  const std::string bitcode = BitcodeOf(BackendTest::ReadFixture("build_road.ll"));
  EXPECT_EQ(m_device->clDevCheckProgramBinary(bitcode.size(), bitcode.data()), CL_DEV_SUCCESS);
  // 1 is none of OpenCL's build states, so the 0 checked below must have been written by the
  // build.
  cl_build_status status = 1;
  cl_dev_program program = Build(bitcode, &status);
  ASSERT_TRUE(program);
  EXPECT_EQ(status, 0);
  // Vectorised at the host tier's width for 32-bit lanes.
  EXPECT_THAT(Log(program),
              testing::MatchesRegex("Kernel \"k\" was successfully vectorized \\((4|8|16)\\)\nDone\\."));
  EXPECT_EQ(m_device->clDevFinalizeProgram(program), CL_DEV_SUCCESS);

  cl_dev_kernel kernel = nullptr;
  EXPECT_EQ(m_device->clDevGetKernelId(program, "k", &kernel), CL_DEV_SUCCESS);
  EXPECT_EQ(m_device->clDevGetKernelId(program, "none", &kernel), CL_DEV_INVALID_KERNEL_NAME);
  cl_uint count = 0;
  EXPECT_EQ(m_device->clDevGetProgramKernels(program, 0, nullptr, &count), CL_DEV_SUCCESS);
  EXPECT_EQ(count, 1u);

  size_t size = 0;
  // The call without a buffer asks for the size; the second fills a string of exactly that size.
  ASSERT_EQ(m_device->clDevGetProgramBinary(program, 0, nullptr, &size), CL_DEV_SUCCESS);
  std::string binary(size, '\0');
  ASSERT_EQ(m_device->clDevGetProgramBinary(program, size, binary.data(), &size), CL_DEV_SUCCESS);
  auto container = BackendTest::ReadContainer(binary);
  ASSERT_TRUE(container);
  // The type value that ElfContainerTest.cpp finds at byte 16 of a cached executable.
  EXPECT_EQ(container->type, 0xFF04);
  EXPECT_EQ(m_device->clDevCheckProgramBinary(binary.size(), binary.data()), CL_DEV_SUCCESS);

  // The same helper now gets the container instead of bitcode. The log tells a reload from a fresh
  // compilation, which would report the vectorised kernel as above.
  cl_dev_program reloaded = Build(binary, &status);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Log(reloaded), "Reload Program Binary Object.");
  EXPECT_EQ(m_device->clDevFinalizeProgram(reloaded), CL_DEV_SUCCESS);
  EXPECT_EQ(m_device->clDevGetKernelId(reloaded, "k", &kernel), CL_DEV_SUCCESS);
}

TEST_F(DeviceAgentOverBackend, RefusedBinariesAndFailedBuilds) {
  const std::string x86 = BitcodeOf("target triple = \"x86_64-pc-linux\"\n");
  EXPECT_EQ(m_device->clDevCheckProgramBinary(x86.size(), x86.data()), CL_DEV_INVALID_BINARY);
  cl_dev_program program = nullptr;
  // 10 is the length of the text without its NUL. Creation already refuses it and leaves the
  // pointer null, so there is nothing to release.
  EXPECT_EQ(m_device->clDevCreateProgram(10, "plain text", 1, &program), CL_DEV_INVALID_BINARY);
  EXPECT_EQ(program, nullptr);

  cl_build_status status = 1;
  // Creation accepts this module and the failure comes only in the build, when the IR module is
  // added; hence the checks of status and log instead of a return code.
  program = Build(BitcodeOf(SpirModule(
                      FillKernel("k", "") +
                          "define ptr @__zemyx_address_space_ranges() \"referenced-indirectly\" {\n"
                          "  ret ptr null\n}\n",
                      {"k"})),
                  &status);
  ASSERT_TRUE(program);
  // -2 is OpenCL's CL_BUILD_ERROR.
  EXPECT_EQ(status, -2);
  const std::string log = Log(program);
  EXPECT_NE(log.find("CompilerException Failed to add IR Module\n"), std::string::npos) << log;
  EXPECT_EQ(m_device->clDevFinalizeProgram(program), CL_DEV_PROGRAM_NOT_BUILT);
}

TEST_F(DeviceAgentOverBackend, LibraryProgramAndImageFormats) {
  cl_dev_program library = nullptr;
  const char* names = nullptr;
  ASSERT_EQ(m_device->clDevCreateLibraryKernelProgram(&library, &names), CL_DEV_SUCCESS);
  EXPECT_STREQ(names, "copy;set;set_zero");
  m_programs.push_back(library);

  cl_uint count = 0;
  EXPECT_EQ(m_device->clDevGetSupportedImageFormats(CL_MEM_READ_ONLY, CL_MEM_OBJECT_IMAGE2D, 0,
                                                    nullptr, &count),
            CL_DEV_SUCCESS);
  EXPECT_EQ(count, 86u);
  std::vector<cl_image_format> formats(count);
  // `count` goes in as the capacity and comes back as this query's own number: the 82 formats fit
  // the 86 entries sized by the query before.
  EXPECT_EQ(m_device->clDevGetSupportedImageFormats(CL_MEM_WRITE_ONLY, CL_MEM_OBJECT_IMAGE3D,
                                                    count, formats.data(), &count),
            CL_DEV_SUCCESS);
  EXPECT_EQ(count, 82u);
}

} // namespace
