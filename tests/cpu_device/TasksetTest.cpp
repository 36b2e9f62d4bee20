/*
 * Checks the device under a restricted processor mask by running the test program a second time.
 * Taskset.RestrictedMask picks a processor, forks, binds the child to it and starts the same
 * binary again with a filter for TasksetChild. That process creates a device and expects one
 * compute unit on the chosen processor; its exit code carries the result back.
 */
#include "CPUDevice.h"
#include "TestDoubles.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL::CPUDevice;
using namespace CPUDeviceTests;

namespace
{

/// Runs in a process started on one processor (see Taskset.RestrictedMask).
TEST(TasksetChild, MapIsTheMaskAndTheDeviceWorks)
{
    const char* expected = std::getenv("ZEMYX_TEST_TASKSET_CPU");
    if (!expected)
        GTEST_SKIP() << "started by Taskset.RestrictedMask";
    const cl_uint processor = static_cast<cl_uint>(std::atoi(expected));
    ResetBackendDouble();
    FakeCallbacks callbacks;
    testing::internal::CaptureStderr();
    IOCLDeviceAgent* device = nullptr;
    const cl_dev_err_code created = clDevCreateDeviceInstance(0, &callbacks, nullptr, &device);
    const std::string warnings = testing::internal::GetCapturedStderr();
    ASSERT_EQ(created, CL_DEV_SUCCESS);
    const cl_uint* map = nullptr;
    size_t units = 0;
    device->clDevGetComputeUnitMap(&map, &units);
    ASSERT_EQ(units, 1u);
    EXPECT_EQ(map[0], processor);
    if (processor != 0)
    {
        EXPECT_EQ(warnings,
                  "SYCL CPU RT Warning: SYCL_CPU_CU_AFFINITY: Value is ignored since CPU affinity mask is set.\n"
                  "SYCL CPU RT Warning: SYCL_CPU_PLACES: Value is ignored since CPU affinity mask is set.\n");
    }
    cl_dev_cmd_list list = nullptr;
    ASSERT_EQ(device->clDevCreateCommandList(0, nullptr, &list), CL_DEV_SUCCESS);
    EXPECT_EQ(device->clDevCommandListWaitCompletion(list, nullptr), 0);
    device->clDevReleaseCommandList(list);
    device->clDevCloseDevice();
}

TEST(Taskset, RestrictedMask)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(sched_getaffinity(0, sizeof(mask), &mask), 0);
    // Ends as the highest processor in the mask: for processors 0, 1 and 4 it is 4. Processor 0 is
    // thus chosen only when it is the sole one, and with any other the child also checks the
    // warnings.
    int last = -1;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &mask))
            last = i;
    ASSERT_GE(last, 0);
    // Everything the child needs is made before fork: between fork and exec
    // it only binds itself and starts over.
    std::vector<std::string> environment = {"ZEMYX_TEST_TASKSET_CPU=" + std::to_string(last),
                                            "SYCL_CPU_CU_AFFINITY=close", "SYCL_CPU_PLACES=cores"};
    // The inherited variables go after the three settings above, so a lookup that scans from the
    // front finds the test's values even if a name occurs twice.
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char arg0[] = "cpu_device_tests", arg1[] = "--gtest_brief=1", arg2[] = "--gtest_filter=TasksetChild.*";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(last, &one);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // A fresh process, as under taskset.
        if (sched_setaffinity(0, sizeof(one), &one) != 0)
            _exit(3);
        // The affinity mask survives execve, so the new program starts already bound to the one
        // processor.
        execve("/proc/self/exe", argv, envp.data());
        // Reached only if execve failed. Codes 3 and 4 tell the two failures apart, and _exit
        // skips the exit handlers inherited from the parent.
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
