// Device references and partitions through the entry points.

#include "EntryPointSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace EntryPointTests
{
namespace
{

using DeviceEntryPointTest = ContextFixture;

// Uses EXPECT and not ASSERT because ASSERT cannot leave a function that returns a value. If the
// query fails, the answer is the initial 0.
cl_uint ReferenceCount(cl_device_id device)
{
    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS,
              clGetDeviceInfo(device, CL_DEVICE_REFERENCE_COUNT, sizeof(count), &count, nullptr));
    return count;
}

// The root device keeps its count; a sub-device lives until its last
// release, after which its handle names no device; a count-only partition
// makes nothing.
TEST_F(DeviceEntryPointTest, ReferencesAndPartitions)
{
    // Followed by one retain and two releases, so the count would end one lower if the root device
    // were counted like a sub-device.
    const cl_uint rootCount = ReferenceCount(device);
    EXPECT_EQ(CL_SUCCESS, clRetainDevice(device));
    EXPECT_EQ(CL_SUCCESS, clReleaseDevice(device));
    EXPECT_EQ(CL_SUCCESS, clReleaseDevice(device));
    EXPECT_EQ(rootCount, ReferenceCount(device));

    cl_uint units = 0;
    ASSERT_EQ(CL_SUCCESS, clGetDeviceInfo(device, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units),
                                          &units, nullptr));
    // One compute unit per sub-device, so the count-only call must answer the number of units:
    // with 8 units, 8 sub-devices.
    const cl_device_partition_property equally[] = {CL_DEVICE_PARTITION_EQUALLY, 1, 0};
    cl_uint count = 0;
    if (units < 2)
    {
        // A sub-device must be smaller than its parent.
        EXPECT_EQ(CL_DEVICE_PARTITION_FAILED,
                  clCreateSubDevices(device, equally, 0, nullptr, &count));
        GTEST_SKIP() << "the partition rows need two compute units (this process sees " << units
                     << ")";
    }
    ASSERT_EQ(CL_SUCCESS, clCreateSubDevices(device, equally, 0, nullptr, &count));
    EXPECT_EQ(units, count);
    std::vector<cl_device_id> subs(count);
    cl_uint made = 0;
    ASSERT_EQ(CL_SUCCESS, clCreateSubDevices(device, equally, count, subs.data(), &made));
    ASSERT_EQ(count, made);
    EXPECT_EQ(CL_INVALID_VALUE, clCreateSubDevices(device, equally, count - 1, subs.data(), &made))
        << "fewer entries than sub-devices";
    // subs[0] now has two references and the others one. The loop below releases each once, which
    // leaves subs[0] with one and ends the rest; that is why subs[1] is refused further down.
    EXPECT_EQ(CL_SUCCESS, clRetainDevice(subs[0]));
    EXPECT_EQ(2u, ReferenceCount(subs[0]));
    for (cl_device_id sub : subs)
        EXPECT_EQ(CL_SUCCESS, clReleaseDevice(sub));
    EXPECT_EQ(1u, ReferenceCount(subs[0]));
    EXPECT_EQ(CL_SUCCESS, clReleaseDevice(subs[0]));
    EXPECT_EQ(CL_INVALID_DEVICE, clReleaseDevice(subs[0]));
    EXPECT_EQ(CL_INVALID_DEVICE, clRetainDevice(subs[1]));
    EXPECT_EQ(CL_INVALID_DEVICE, clRetainDevice(nullptr));
    // A live handle of another kind: the entry point has to tell a context from a device, not just
    // null from non-null.
    EXPECT_EQ(CL_INVALID_DEVICE, clReleaseDevice(reinterpret_cast<cl_device_id>(context)));
    EXPECT_EQ(CL_INVALID_DEVICE, clCreateSubDevices(nullptr, equally, 0, nullptr, &count));
}

// Threads releasing one sub-device at once: exactly as many releases succeed
// as it had references, every other one answers CL_INVALID_DEVICE.
TEST_F(DeviceEntryPointTest, ConcurrentReleasesCountEachReferenceOnce)
{
    // Creation gives the first reference and the loop below adds seven, starting at 1. With 16
    // threads releasing once each, 8 releases must succeed and 8 must be refused.
    constexpr int kReferences = 8;
    constexpr int kThreads = 16;
    const cl_device_partition_property one[] = {CL_DEVICE_PARTITION_BY_COUNTS, 1,
                                                CL_DEVICE_PARTITION_BY_COUNTS_LIST_END, 0};
    // Repeated because a wrong count depends on how the threads happen to interleave.
    for (int round = 0; round < 50; ++round)
    {
        cl_device_id sub = nullptr;
        ASSERT_EQ(CL_SUCCESS, clCreateSubDevices(device, one, 1, &sub, nullptr));
        for (int i = 1; i < kReferences; ++i)
            ASSERT_EQ(CL_SUCCESS, clRetainDevice(sub));
        std::atomic<int> succeeded{0};
        std::atomic<int> refused{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                // The threads wait here until go is set, so that the releases fall together
                // instead of following the order in which the threads were started.
                while (!go.load())
                    std::this_thread::yield();
                const cl_int result = clReleaseDevice(sub);
                (result == CL_SUCCESS ? succeeded : refused).fetch_add(1);
                // A third answer would be counted as refused and could leave both totals looking
                // right, so it is reported by itself.
                if (result != CL_SUCCESS && result != CL_INVALID_DEVICE)
                    ADD_FAILURE() << "release answered " << result;
            });
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(kReferences, succeeded.load()) << "round " << round;
        EXPECT_EQ(kThreads - kReferences, refused.load()) << "round " << round;
    }
}

} // namespace
} // namespace EntryPointTests
