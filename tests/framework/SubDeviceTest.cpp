/*
 * Exercises sub-device partitioning of the first CPU device through the platform module: how many
 * sub-devices a list yields, what each reports, which lists are refused, and when the root's
 * device agent is opened and closed. The tests share one process-wide platform, so the fixture
 * notes the registered device count before each test and expects the same count afterwards. Most
 * calls go through a helper that remembers created sub-devices for teardown; tests that release by
 * hand, pass null arguments or run on several threads avoid or undo that bookkeeping. Tests that
 * need more compute units than the machine has skip themselves.
 */
#include "SubDevice.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <CL/cl_ext.h>
#include <CL/cl_ext_zemyx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Framework;

namespace
{
class SubDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fatal assertions here keep the test body from running without a valid root device and
        // unit count.
        ASSERT_EQ(CL_SUCCESS,
                  Platform().GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 1, &m_root, nullptr));
        ASSERT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(m_root, CL_DEVICE_MAX_COMPUTE_UNITS,
                                                       sizeof(m_units), &m_units, nullptr));
        m_registeredBefore = Platform().GetRegisteredDeviceCount();
    }
    void TearDown() override
    {
        // Runs even after a failed ASSERT in the body, so recorded sub-devices do not leak into
        // the next test. They must go before the count is compared.
        for (cl_device_id device : m_created)
            Platform().clReleaseDevice(device);
        EXPECT_EQ(m_registeredBefore, Platform().GetRegisteredDeviceCount());
    }

    static PlatformModule& Platform() { return *FrameworkProxy::Instance()->GetPlatformModule(); }

    // Calls clCreateSubDevices on the root and records what it created. Sub-devices are recorded
    // for teardown only on success with both outputs given. On success, *returned must not exceed
    // capacity, as it bounds the range copied from out.
    cl_int Partition(std::vector<cl_device_partition_property> properties, cl_uint capacity,
                     std::vector<cl_device_id>* out, cl_uint* returned)
    {
        // Null-filled first, so a test can tell that a refused call wrote no handles.
        if (out != nullptr)
            out->assign(capacity, nullptr);
        cl_int result = Platform().clCreateSubDevices(m_root, properties.data(), capacity,
                                                      out != nullptr ? out->data() : nullptr,
                                                      returned);
        if (result == CL_SUCCESS && out != nullptr && returned != nullptr)
            m_created.insert(m_created.end(), out->begin(), out->begin() + *returned);
        return result;
    }

    // Reads a fixed-size property. A failed query is reported without stopping the test, since
    // ASSERT cannot be used in a function that returns a value; the caller then goes on with
    // whatever value holds, zero-initialised beforehand.
    template <class T> T Info(cl_device_id device, cl_device_info name)
    {
        T value{};
        EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(device, name, sizeof(value), &value, nullptr));
        return value;
    }

    cl_device_id m_root = nullptr;
    cl_uint m_units = 0;
    size_t m_registeredBefore = 0;
    // Sub-devices that TearDown still has to release, once each.
    std::vector<cl_device_id> m_created;
};
} // namespace

TEST_F(SubDeviceTest, EquallyByOneGivesOneSubDevicePerUnitEachWithItsOwnUuid)
{
    if (m_units < 2)
        GTEST_SKIP() << "needs 2 compute units";
    std::vector<cl_device_id> out;
    cl_uint count = 0;
    ASSERT_EQ(CL_SUCCESS, Partition({CL_DEVICE_PARTITION_EQUALLY, 1, 0}, m_units, &out, &count));
    ASSERT_EQ(m_units, count);
    // A set drops duplicates, so its final size proves uniqueness: with 8 units, 8 sub-devices
    // plus the root must give 9 entries.
    std::set<std::array<cl_uchar, CL_UUID_SIZE_KHR>> uuids;
    for (cl_device_id device : out)
    {
        EXPECT_EQ(1u, Info<cl_uint>(device, CL_DEVICE_MAX_COMPUTE_UNITS));
        EXPECT_EQ(m_root, Info<cl_device_id>(device, CL_DEVICE_PARENT_DEVICE));
        uuids.insert(Info<std::array<cl_uchar, CL_UUID_SIZE_KHR>>(device, CL_DEVICE_UUID_KHR));
    }
    uuids.insert(Info<std::array<cl_uchar, CL_UUID_SIZE_KHR>>(m_root, CL_DEVICE_UUID_KHR));
    EXPECT_EQ(m_units + 1, uuids.size());
    EXPECT_EQ(m_registeredBefore + m_units, Platform().GetRegisteredDeviceCount());
}

TEST_F(SubDeviceTest, CountingCallCreatesNothing)
{
    if (m_units < 3)
        GTEST_SKIP() << "needs 3 compute units";
    cl_uint count = 0;
    // No output array and a capacity of 0 ask only for the number of sub-devices. The division
    // rounds down: 5 units split by 2 give 2, and the odd unit is left out.
    ASSERT_EQ(CL_SUCCESS, Partition({CL_DEVICE_PARTITION_EQUALLY, 2, 0}, 0, nullptr, &count));
    EXPECT_EQ(m_units / 2, count);
    EXPECT_EQ(m_registeredBefore, Platform().GetRegisteredDeviceCount());
    EXPECT_EQ(nullptr, FrameworkProxy::Instance()->GetPlatformModule()->GetDevice(m_root)->GetDeviceAgent())
        << "the counting call closes the instance it opened";
}

TEST_F(SubDeviceTest, ByCountsRecordsItsPartitionList)
{
    if (m_units < 2)
        GTEST_SKIP() << "needs 2 compute units";
    std::vector<cl_device_id> out;
    cl_uint count = 0;
    // Two counts of 1 give two sub-devices of one unit each, whatever the size of the machine
    // beyond that.
    ASSERT_EQ(CL_SUCCESS, Partition({CL_DEVICE_PARTITION_BY_COUNTS, 1, 1,
                                     CL_DEVICE_PARTITION_BY_COUNTS_LIST_END, 0},
                                    2, &out, &count));
    ASSERT_EQ(2u, count);
    for (cl_device_id device : out)
    {
        // The whole list as given, its list end and terminator included.
        std::array<cl_device_partition_property, 5> type{};
        size_t size = 0;
        ASSERT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(device, CL_DEVICE_PARTITION_TYPE,
                                                       sizeof(type), type.data(), &size));
        EXPECT_EQ(sizeof(type), size);
        EXPECT_EQ((std::array<cl_device_partition_property, 5>{0x1087, 1, 1, 0, 0}), type);
        // A sub-device of a single unit cannot be split further.
        EXPECT_EQ(0u, Info<cl_uint>(device, CL_DEVICE_PARTITION_MAX_SUB_DEVICES));
        EXPECT_EQ(1u, Info<cl_uint>(device, CL_DEVICE_REFERENCE_COUNT));
    }
}

TEST_F(SubDeviceTest, ReleaseUnregistersOnceAndRootIgnoresRetainAndRelease)
{
    if (m_units < 2)
        GTEST_SKIP() << "needs 2 compute units";
    std::vector<cl_device_id> out;
    cl_uint count = 0;
    SharedPtr<FissionableDevice> root = Platform().GetDevice(m_root);
    // Starting with no agent is what gives the later checks meaning: one seen after the partition
    // was opened by it.
    ASSERT_EQ(nullptr, root->GetDeviceAgent());
    ASSERT_EQ(CL_SUCCESS, Partition({CL_DEVICE_PARTITION_BY_COUNTS, 1, 0, 0}, 1, &out, &count));
    // This test releases the sub-device itself, so TearDown must not release the handle again.
    m_created.clear();
    // The call opened the root's instance; only the sub-device keeps it open.
    EXPECT_NE(nullptr, root->GetDeviceAgent());
    // The reference count goes 1, 2, 1, 0: the second release is the last valid one, and a third
    // finds the handle no longer registered.
    EXPECT_EQ(CL_SUCCESS, Platform().clRetainDevice(out[0]));
    EXPECT_EQ(2u, Info<cl_uint>(out[0], CL_DEVICE_REFERENCE_COUNT));
    EXPECT_EQ(CL_SUCCESS, Platform().clReleaseDevice(out[0]));
    EXPECT_EQ(CL_SUCCESS, Platform().clReleaseDevice(out[0]));
    EXPECT_EQ(CL_INVALID_DEVICE, Platform().clReleaseDevice(out[0]));
    // The last release of the sub-device also closes the root's instance.
    EXPECT_EQ(nullptr, root->GetDeviceAgent());

    // One retain against two releases would drop a counted device to zero; the root stays at 1 and
    // still answers queries.
    EXPECT_EQ(CL_SUCCESS, Platform().clRetainDevice(m_root));
    EXPECT_EQ(CL_SUCCESS, Platform().clReleaseDevice(m_root));
    EXPECT_EQ(CL_SUCCESS, Platform().clReleaseDevice(m_root));
    EXPECT_EQ(1u, Info<cl_uint>(m_root, CL_DEVICE_REFERENCE_COUNT));
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(m_root, CL_DEVICE_NAME, 0, nullptr, &size));
}

TEST_F(SubDeviceTest, DomainsTheDeviceDoesNotListAreRefused)
{
    cl_uint count = 0;
    // Checked before the skip below, so it runs on machines with several NUMA nodes too.
    EXPECT_EQ(CL_INVALID_VALUE, Partition({CL_DEVICE_PARTITION_BY_AFFINITY_DOMAIN,
                                           CL_DEVICE_AFFINITY_DOMAIN_L3_CACHE, 0},
                                          0, nullptr, &count));
    cl_uint nodes = Info<cl_uint>(m_root, CL_DEVICE_NUM_SLICES_ZEMYX);
    if (nodes > 1)
        GTEST_SKIP() << "machine has several NUMA nodes";
    std::vector<cl_device_id> out;
    EXPECT_EQ(CL_INVALID_VALUE,
              Partition({CL_DEVICE_PARTITION_BY_AFFINITY_DOMAIN, CL_DEVICE_AFFINITY_DOMAIN_NUMA, 0},
                        4, &out, &count));
    // Both domain flags are combined into one property value, so the list itself has the usual
    // shape.
    EXPECT_EQ(CL_INVALID_VALUE,
              Partition({CL_DEVICE_PARTITION_BY_AFFINITY_DOMAIN,
                         CL_DEVICE_AFFINITY_DOMAIN_NUMA | CL_DEVICE_AFFINITY_DOMAIN_NEXT_PARTITIONABLE,
                         0},
                        4, &out, &count))
        << "two domains at once";
}

TEST_F(SubDeviceTest, RejectsMalformedPartitionLists)
{
    struct Case
    {
        const char* what;
        std::vector<cl_device_partition_property> properties;
        cl_int result;
    };
    // Cast to the list's element type so that it can stand in the braced lists below.
    const cl_device_partition_property namesEnd =
        static_cast<cl_device_partition_property>(CL_PARTITION_BY_NAMES_LIST_END_ZEMYX);
    std::vector<cl_device_partition_property> tooManyCounts{CL_DEVICE_PARTITION_BY_COUNTS};
    // The bound is inclusive, giving one count more than there are units: with 4 units, five ones,
    // followed by the list end and the terminator.
    for (cl_uint i = 0; i <= m_units; ++i)
        tooManyCounts.push_back(1);
    tooManyCounts.push_back(0);
    tooManyCounts.push_back(0);
    // The expected code depends on the kind of mistake: an empty or zero-sized partition fails as
    // a partition, counts the device cannot satisfy are a bad partition count, and a list of the
    // wrong shape or with unknown values is an invalid value. The negative count needs its own
    // refusal, because 1 + -1 sums to 0, which a check of the total alone would let through.
    const Case cases[] = {
        {"equally by 0", {CL_DEVICE_PARTITION_EQUALLY, 0, 0}, CL_DEVICE_PARTITION_FAILED},
        {"equally with two values", {CL_DEVICE_PARTITION_EQUALLY, 2, 5, 0}, CL_INVALID_VALUE},
        {"counts without counts", {CL_DEVICE_PARTITION_BY_COUNTS, 0, 0}, CL_DEVICE_PARTITION_FAILED},
        {"more counts than units", tooManyCounts, CL_INVALID_DEVICE_PARTITION_COUNT},
        {"counts adding up to more than the units",
         {CL_DEVICE_PARTITION_BY_COUNTS, static_cast<cl_device_partition_property>(m_units), 1, 0, 0},
         CL_INVALID_DEVICE_PARTITION_COUNT},
        {"a negative count", {CL_DEVICE_PARTITION_BY_COUNTS, 1, -1, 0, 0},
         CL_INVALID_DEVICE_PARTITION_COUNT},
        {"unknown property", {0x1234, 1, 0}, CL_INVALID_VALUE},
        {"unknown domain", {CL_DEVICE_PARTITION_BY_AFFINITY_DOMAIN, 0x40, 0}, CL_INVALID_VALUE},
        {"negative name", {CL_DEVICE_PARTITION_BY_NAMES_ZEMYX, 1, -5, namesEnd, 0},
         CL_INVALID_VALUE},
        {"names end not followed by 0",
         {CL_DEVICE_PARTITION_BY_NAMES_ZEMYX, 1, namesEnd, 3, 0},
         CL_INVALID_VALUE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<cl_device_id> out;
        cl_uint count = 0;
        EXPECT_EQ(c.result, Partition(c.properties, 4, &out, &count));
        // Compared after each case, so a device left behind is blamed on the list that caused it.
        EXPECT_EQ(m_registeredBefore, Platform().GetRegisteredDeviceCount());
    }

    // These calls bypass the helper, which takes its list from a vector and sizes the output array
    // to the capacity, so it cannot express these argument combinations.
    cl_device_id out[2] = {};
    cl_uint count = 0;
    EXPECT_EQ(CL_INVALID_VALUE, Platform().clCreateSubDevices(m_root, nullptr, 2, out, &count));
    cl_device_partition_property equally[] = {CL_DEVICE_PARTITION_EQUALLY, 1, 0};
    EXPECT_EQ(CL_INVALID_VALUE, Platform().clCreateSubDevices(m_root, equally, 0, out, &count));
    // Both outputs null is checked after the counting step, which a by-counts
    // list passes on any machine.
    cl_device_partition_property oneCount[] = {CL_DEVICE_PARTITION_BY_COUNTS, 1, 0, 0};
    EXPECT_EQ(CL_INVALID_VALUE, Platform().clCreateSubDevices(m_root, oneCount, 2, nullptr, nullptr));
    EXPECT_EQ(CL_INVALID_DEVICE,
              Platform().clCreateSubDevices(reinterpret_cast<cl_device_id>(uintptr_t{8}), equally,
                                            2, out, &count));
}

TEST_F(SubDeviceTest, ArraySmallerThanThePartitionIsRejectedBeforeAnythingIsCreated)
{
    if (m_units < 3)
        GTEST_SKIP() << "needs 3 compute units";
    std::vector<cl_device_id> out;
    // A start value other than 0 shows that the refused call leaves the count untouched.
    cl_uint count = 77;
    // Three or more sub-devices do not fit into 2 slots; the call must refuse rather than fill the
    // array partly.
    EXPECT_EQ(CL_INVALID_VALUE, Partition({CL_DEVICE_PARTITION_EQUALLY, 1, 0}, 2, &out, &count));
    EXPECT_EQ(77u, count);
    EXPECT_EQ(nullptr, out[0]);
    EXPECT_EQ(nullptr, out[1]);
}

TEST_F(SubDeviceTest, PartitioningKeepsTheParentsDefaultDeviceQueue)
{
    if (m_units < 2)
        GTEST_SKIP() << "needs 2 compute units";
    SharedPtr<FissionableDevice> root = Platform().GetDevice(m_root);
    // A made-up address that the test only compares and never dereferences.
    auto* dummyQueue = reinterpret_cast<OclCommandQueue*>(uintptr_t{0x1000});
    ASSERT_EQ(CL_SUCCESS, root->SetDefaultDeviceQueue(dummyQueue, nullptr));
    std::vector<cl_device_id> out;
    cl_uint count = 0;
    ASSERT_EQ(CL_SUCCESS, Partition({CL_DEVICE_PARTITION_BY_COUNTS, 1, 0, 0}, 1, &out, &count));
    EXPECT_EQ(dummyQueue, root->GetDefaultDeviceQueue());
    // Unsetting a queue that is not the default succeeds and changes nothing.
    EXPECT_EQ(CL_SUCCESS, root->UnsetDefaultQueueIfEqual(reinterpret_cast<OclCommandQueue*>(uintptr_t{0x2000})));
    EXPECT_EQ(dummyQueue, root->GetDefaultDeviceQueue());
    // Also leaves the shared root without the made-up pointer once the test ends.
    EXPECT_EQ(CL_SUCCESS, root->UnsetDefaultQueueIfEqual(dummyQueue));
    EXPECT_EQ(nullptr, root->GetDefaultDeviceQueue());
}

TEST_F(SubDeviceTest, ByNamesTakesAnyProcessorOfTheDeviceIncludingZero)
{
    // Processor 0 is an ordinary name: the list ends at its -1, not at a 0.
    SharedPtr<FissionableDevice> root = Platform().GetDevice(m_root);
    // The agent is available only while an instance is open, so one is opened just to read the
    // processor map.
    ASSERT_EQ(CL_SUCCESS, root->GetRootDevice()->CreateInstance());
    const cl_uint* map = nullptr;
    size_t mapSize = 0;
    root->GetDeviceAgent()->clDevGetComputeUnitMap(&map, &mapSize);
    // Copied before the instance is closed, so the names do not depend on the agent's memory
    // afterwards.
    std::vector<cl_uint> processors(map, map + mapSize);
    root->GetRootDevice()->CloseDeviceInstance();
    if (processors.size() < 3)
        GTEST_SKIP() << "needs 3 compute units";
    if (std::find(processors.begin(), processors.end(), 0u) == processors.end())
        GTEST_SKIP() << "processor 0 is not one of the device's";
    // Any processor other than 0: a map of 0, 1, 2 gives 1, and 2, 0, 1 gives 2.
    const cl_uint other = processors[0] != 0 ? processors[0] : processors[1];
    const cl_device_partition_property end =
        static_cast<cl_device_partition_property>(CL_PARTITION_BY_NAMES_LIST_END_ZEMYX);
    // Name 0 alone, first, last and absent. The sub-devices live until TearDown, so the same
    // processor is in several of them at once.
    const std::vector<std::vector<cl_device_partition_property>> lists = {
        {CL_DEVICE_PARTITION_BY_NAMES_ZEMYX, 0, end, 0},
        {CL_DEVICE_PARTITION_BY_NAMES_ZEMYX, 0, other, end, 0},
        {CL_DEVICE_PARTITION_BY_NAMES_ZEMYX, other, 0, end, 0},
        {CL_DEVICE_PARTITION_BY_NAMES_ZEMYX, other, end, 0},
    };
    for (const auto& list : lists)
    {
        std::vector<cl_device_id> out;
        cl_uint count = 0;
        // Three entries are not names: the property, the list end and the terminator. A list of 5
        // entries thus names 2 processors and must give 2 units.
        ASSERT_EQ(CL_SUCCESS, Partition(list, 1, &out, &count)) << "names " << list.size() - 3;
        ASSERT_EQ(1u, count);
        EXPECT_EQ(list.size() - 3, Info<cl_uint>(out[0], CL_DEVICE_MAX_COMPUTE_UNITS));
    }
}

TEST_F(SubDeviceTest, PartitionsRacingReleasesOnOtherThreadsAllSucceed)
{
    // No context holds the root's instance: each call and each sub-device
    // hold their own, so a release on another thread never closes the one a
    // partition is using (run under ThreadSanitizer too).
    if (m_units < 2)
        GTEST_SKIP() << "needs 2 compute units";
    ASSERT_EQ(nullptr, Platform().GetDevice(m_root)->GetDeviceAgent());
    constexpr int kThreads = 8;
    constexpr int kRounds = 1000;
    // The threads only tally into atomics; the result is asserted once, after they have joined.
    std::atomic<int> failures{0};
    std::atomic<cl_int> lastFailure{CL_SUCCESS};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            cl_device_partition_property one[] = {CL_DEVICE_PARTITION_BY_COUNTS, 1, 0, 0};
            for (int i = 0; i < kRounds; ++i)
            {
                cl_device_id sub = nullptr;
                cl_uint count = 0;
                // Called directly because the helper appends to m_created, which has no lock.
                cl_int result = Platform().clCreateSubDevices(m_root, one, 1, &sub, &count);
                if (result != CL_SUCCESS)
                {
                    ++failures;
                    lastFailure = result;
                    continue;
                }
                // A failed release is counted without setting lastFailure, so failures reported
                // with CL_SUCCESS as the last one came from releases.
                if (Platform().clReleaseDevice(sub) != CL_SUCCESS)
                    ++failures;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures.load()) << "last failure " << lastFailure.load();
    // After 8 threads times 1000 rounds, every opened instance must have been closed again.
    EXPECT_EQ(nullptr, Platform().GetDevice(m_root)->GetDeviceAgent());
}
