/*
 * Drives the CPU device through its clDev entry points, with a doubled back end whose counters and
 * forced results the tests read and set. Creation hands out one shared instance, so the base
 * fixture checks that none exists before and after its tests, and each test must balance its
 * creates with closes. The partition fixture adds an open device and a copy of its map from
 * compute units to processors. On top of it, tests split the device into sub-devices, open command
 * lists that reserve units, and pin threads. Some size and entry-point tests use no fixture,
 * because those calls answer without an instance.
 */
#include "CPUDevice.h"
#include "ProgramService.h"
#include "TaskDispatcher.h"
#include "TestDoubles.h"

#include "ClUtils.h"
#include "SystemInfo.h"
#include "ThreadUtils.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <thread>

using namespace Zemyx::OpenCL::CPUDevice;
using namespace CPUDeviceTests;

namespace
{

// The instance is process-wide, so one test's forgotten close would otherwise show up as a wrong
// count in a later test. Checking at both ends makes the test that leaked fail in its own
// TearDown.
class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Forced results can outlive a test: FailingBackEndLeavesNoInstance ends with
        // imageServiceResult still set to a failure. Without this reset the next Create would
        // fail.
        ResetBackendDouble();
        ASSERT_EQ(CPUDevice::GetInstance(), nullptr);
    }
    void TearDown() override { EXPECT_EQ(CPUDevice::GetInstance(), nullptr); }

    // Uses EXPECT because the fatal ASSERT macros need a function that returns void. On failure
    // the caller therefore gets whatever the entry point left in the pointer, null at the start,
    // and has to check it before use.
    IOCLDeviceAgent* Create(IOCLDevLogDescriptor* log = nullptr)
    {
        IOCLDeviceAgent* device = nullptr;
        EXPECT_EQ(clDevCreateDeviceInstance(0, &m_callbacks, log, &device), CL_DEV_SUCCESS);
        return device;
    }

    // Handed to the device by address. As a fixture member it is destroyed only after TearDown, so
    // it outlives a device that the test closes.
    FakeCallbacks m_callbacks;
};

// Counters are compared with values read at the start, so the test does not depend on them
// beginning at zero.
TEST_F(DeviceTest, TwoCreatesShareOneDeviceAndTwoClosesTearItDown)
{
    BackendDouble::State* state = BackendDoubleGetState();
    const int inits = state->initCalls.load();
    const int terminates = state->terminateCalls.load();
    FakeLog log;

    IOCLDeviceAgent* first = Create(&log);
    IOCLDeviceAgent* second = Create(&log);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Two creates but one initialisation: the second call only joins the existing device.
    EXPECT_EQ(state->initCalls.load(), inits + 1);

    // Closes are counted against creates. After one of two the instance must still exist and the
    // back end must not have been terminated; the second close does both.
    first->clDevCloseDevice();
    EXPECT_NE(CPUDevice::GetInstance(), nullptr);
    EXPECT_EQ(state->terminateCalls.load(), terminates);
    second->clDevCloseDevice();
    EXPECT_EQ(CPUDevice::GetInstance(), nullptr);
    EXPECT_EQ(state->terminateCalls.load(), terminates + 1);
    EXPECT_EQ(state->liveServices.load(), 0);

    // Order matters here: the device registers its own log client before those of its parts. Both
    // creates passed the same log, so four entries rather than eight also show that joining
    // registers nothing. For the releases only the number is compared, not the order.
    const std::vector<std::string> expected = {"CPU Device", "CPU Device: Program Service",
                                               "CPU Device: Memory Allocator",
                                               "CPU Device: TaskDispatcher"};
    EXPECT_EQ(log.created, expected);
    EXPECT_EQ(log.released.size(), expected.size());
}

TEST_F(DeviceTest, ANewInstanceAfterTheLastCloseWorksFully)
{
    // The second round is the real test: it fails if the first teardown left something behind that
    // a new instance trips over. The round number in the message below tells the two apart.
    for (int round = 0; round < 2; ++round)
    {
        IOCLDeviceAgent* device = Create();
        ASSERT_NE(device, nullptr);
        cl_dev_cmd_list list = nullptr;
        ASSERT_EQ(device->clDevCreateCommandList(0, nullptr, &list), CL_DEV_SUCCESS);
        EXPECT_EQ(device->clDevFlushCommandList(list), CL_DEV_SUCCESS);
        // Nothing was enqueued, so the wait has to return at once with 0 instead of blocking.
        EXPECT_EQ(device->clDevCommandListWaitCompletion(list, nullptr), 0);
        EXPECT_EQ(device->clDevReleaseCommandList(list), CL_DEV_SUCCESS);
        auto* dispatcher = static_cast<CPUDevice*>(device)->GetTaskDispatcher();
        EXPECT_TRUE(dispatcher->GetTaskSeqQueue()) << "round " << round;
        device->clDevCloseDevice();
    }
}

// Every refusal must leave the output pointer as it was and create no instance, or TearDown would
// find a device that nobody can close.
TEST_F(DeviceTest, RefusesMissingArgumentsAndRefusedLogClient)
{
    IOCLDeviceAgent* device = nullptr;
    EXPECT_EQ(clDevCreateDeviceInstance(0, nullptr, nullptr, &device), CL_DEV_INVALID_OPERATION);
    EXPECT_EQ(clDevCreateDeviceInstance(0, &m_callbacks, nullptr, nullptr), CL_DEV_INVALID_OPERATION);
    EXPECT_EQ(device, nullptr);

    const int terminates = BackendDoubleGetState()->terminateCalls.load();
    // The name is that of the first log client a device registers, so creation stops at its first
    // registration, before the back end is touched.
    FakeLog refusing("CPU Device");
    EXPECT_EQ(clDevCreateDeviceInstance(0, &m_callbacks, &refusing, &device), CL_DEV_ERROR_FAIL);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(CPUDevice::GetInstance(), nullptr);
    // The back end was never initialised, so it is not terminated either.
    EXPECT_EQ(BackendDoubleGetState()->terminateCalls.load(), terminates);
}

// Covers two failure points, one in back-end initialisation and one later, when a service is
// requested. No close follows, since the caller got no device; creation has to undo its own work.
TEST_F(DeviceTest, FailingBackEndLeavesNoInstance)
{
    BackendDouble::State* state = BackendDoubleGetState();
    const int inits = state->initCalls.load(), terminates = state->terminateCalls.load();
    state->initResult = CL_DEV_ERROR_FAIL;
    IOCLDeviceAgent* device = nullptr;
    EXPECT_EQ(clDevCreateDeviceInstance(0, &m_callbacks, nullptr, &device), CL_DEV_ERROR_FAIL);
    EXPECT_EQ(device, nullptr);
    // A failed initialisation still counts and is ended.
    EXPECT_EQ(state->initCalls.load() - inits, state->terminateCalls.load() - terminates);
    BackendDoubleGetState()->initResult = CL_DEV_SUCCESS;
    // Initialisation now succeeds and the failure comes from the image service, so services
    // obtained earlier in the same create must be given back: the live count has to return to 0.
    BackendDoubleGetState()->imageServiceResult = CL_DEV_ERROR_FAIL;
    EXPECT_EQ(clDevCreateDeviceInstance(0, &m_callbacks, nullptr, &device), CL_DEV_ERROR_FAIL);
    EXPECT_EQ(BackendDoubleGetState()->liveServices.load(), 0);
}

TEST(DeviceEntryPoints, AvailableDeviceList)
{
    // Filled with 7 so that the expected id 0 can only come from the call. The array has two slots
    // although one device is reported.
    cl_uint ids[2] = {7, 7};
    size_t count = 0;
    EXPECT_EQ(clDevGetAvailableDeviceList(2, ids, &count), CL_DEV_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(ids[0], 0u);
    // An array with zero slots is refused, and so is a call with neither array nor count. A count
    // pointer alone is the valid way to ask for the number.
    EXPECT_EQ(clDevGetAvailableDeviceList(0, ids, &count), CL_DEV_ERROR_FAIL);
    EXPECT_EQ(clDevGetAvailableDeviceList(0, nullptr, nullptr), CL_DEV_ERROR_FAIL);
    count = 0;
    EXPECT_EQ(clDevGetAvailableDeviceList(0, nullptr, &count), CL_DEV_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(clDevInitDeviceAgent(), CL_DEV_SUCCESS);
}

// The derived size is half the global memory, raised to at least 128 MiB and then capped at the
// global memory. With 200 MiB, half is 100, so 128 is used; with 64 MiB, the 128 is cut back to
// 64.
TEST(MemorySizes, LargestAllocationFromGlobalSize)
{
    constexpr uint64_t MiB = 1024 * 1024;
    struct Case
    {
        // Sizes are in bytes, and a forced size of 0 means that nothing is forced.
        uint64_t forced, global, expected;
    } cases[] = {
        {0, 512 * MiB, 256 * MiB},
        {0, 200 * MiB, 128 * MiB},
        {0, 256 * MiB, 128 * MiB},
        {0, 256 * MiB + 1, (256 * MiB + 1) >> 1},
        // Never more than the global memory, derived or forced.
        {0, 64 * MiB, 64 * MiB},
        {0, 0, 0},
        {1024 * MiB, 512 * MiB, 512 * MiB},
        {100 * MiB, 512 * MiB, 100 * MiB},
    };
    for (const Case& c : cases)
    {
        // A forced size bypasses the derivation, so those rows only make sense for the choosing
        // function. Forcing 1024 MiB on 512 MiB of memory gives 512.
        if (!c.forced)
        {
            EXPECT_EQ(DeriveMaxMemAllocSize(c.global), c.expected) << c.global;
        }
        EXPECT_EQ(ChooseMaxMemAllocSize(c.forced, c.global), c.expected) << c.forced << " " << c.global;
    }
}

/// Runs in separate processes with forced sizes (see CMakeLists.txt).
TEST(MemorySizesVariant, SizesFollowTheConfiguration)
{
    const char* maxAlloc = std::getenv("ZEMYX_TEST_EXPECT_MAX_ALLOC");
    const char* local = std::getenv("ZEMYX_TEST_EXPECT_LOCAL");
    // In an ordinary run neither variable is set and the test skips. Either one may be set alone,
    // so each value below is checked separately.
    if (!maxAlloc && !local)
        GTEST_SKIP() << "configuration variant only";
    cl_ulong value = 0;
    if (maxAlloc)
    {
        ASSERT_EQ(clDevGetDeviceInfo(0, CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof(value), &value, nullptr),
                  CL_DEV_SUCCESS);
        // The variable holds a decimal number of bytes, with no unit suffix.
        EXPECT_EQ(value, std::strtoull(maxAlloc, nullptr, 10));
    }
    if (local)
    {
        ASSERT_EQ(clDevGetDeviceInfo(0, CL_DEVICE_LOCAL_MEM_SIZE, sizeof(value), &value, nullptr),
                  CL_DEV_SUCCESS);
        EXPECT_EQ(value, std::strtoull(local, nullptr, 10));
    }
}

TEST(MemorySizes, LocalMemoryDefaultsTo256KiB)
{
    // A forced size in the environment replaces the default, so the fixed number below would not
    // hold.
    if (std::getenv("CL_CONFIG_CPU_FORCE_LOCAL_MEM_SIZE"))
        GTEST_SKIP();
    cl_ulong value = 0;
    ASSERT_EQ(clDevGetDeviceInfo(0, CL_DEVICE_LOCAL_MEM_SIZE, sizeof(value), &value, nullptr),
              CL_DEV_SUCCESS);
    // 256 * 1024 = 262144 bytes.
    EXPECT_EQ(value, 262144u);
}

// --- Partitioning ---------------------------------------------------------

class PartitionTest : public DeviceTest
{
protected:
    // The base part has to run first: it resets the double and checks that no instance exists,
    // which would fail once Create has run.
    void SetUp() override
    {
        DeviceTest::SetUp();
        m_device = static_cast<CPUDevice*>(Create());
        ASSERT_NE(m_device, nullptr);
        const cl_uint* map = nullptr;
        m_device->clDevGetComputeUnitMap(&map, &m_units);
        // Copied so that tests can index it freely. The index is a compute unit and the value is
        // the processor id it stands for; the two may differ when the process has a restricted or
        // reordered set of processors.
        m_map.assign(map, map + m_units);
    }
    // The device is closed before the base check, which expects no instance. Sub-devices and lists
    // belong to the tests and must be gone by then.
    void TearDown() override
    {
        m_device->clDevCloseDevice();
        DeviceTest::TearDown();
    }
    CPUDevice* m_device = nullptr;
    size_t m_units = 0;
    std::vector<cl_uint> m_map;
};

// Each row is one call. In the refused rows the expected count equals the count passed in, so a
// failing call must not write it.
TEST_F(PartitionTest, CountingAndRefusals)
{
    // Parents are built by hand with a fixed size, so the arithmetic does not depend on how many
    // processors the machine has.
    SubdeviceDesc eight;
    eight.uiNumComputeUnits = 8;
    SubdeviceDesc named;
    named.uiNumComputeUnits = 4;
    named.bNamed = 1;

    struct Case
    {
        const char* what;
        cl_dev_partition_prop kind;
        SubdeviceDesc* parent;
        cl_uint count;
        // The meaning depends on the kind: one size for an equal split, a list of sizes for a
        // split by counts, or a list of ids for a split by names.
        std::vector<size_t> param;
        // False passes a null output array, which asks only for the count. Eight units by 3 then
        // give 2 sub-devices, and the two spare units are dropped.
        bool withArray;
        // Kinds 4, 7 and 9 are known but unsupported and give INVALID_PROPERTIES, while 0 and 10
        // lie outside the enumeration's use and give INVALID_VALUE. A named parent cannot be split
        // again, whatever the kind.
        cl_dev_err_code expected;
        cl_uint expectedCount;
    } cases[] = {
        {"equally 8 by 3, no array", CL_DEV_PARTITION_EQUALLY, &eight, 0, {3}, false, CL_DEV_SUCCESS, 2},
        {"equally by 0", CL_DEV_PARTITION_EQUALLY, &eight, 0, {0}, false, CL_DEV_INVALID_VALUE, 0},
        {"equally by all", CL_DEV_PARTITION_EQUALLY, &eight, 0, {8}, false, CL_DEV_INVALID_VALUE, 0},
        {"equally, more than asked", CL_DEV_PARTITION_EQUALLY, &eight, 1, {2}, true, CL_DEV_INVALID_VALUE, 1},
        {"counts over avail", CL_DEV_PARTITION_BY_COUNTS, &eight, 2, {5, 4}, false, CL_DEV_INVALID_VALUE, 2},
        {"counts with a zero", CL_DEV_PARTITION_BY_COUNTS, &eight, 2, {0, 4}, false, CL_DEV_INVALID_VALUE, 2},
        {"counts fit", CL_DEV_PARTITION_BY_COUNTS, &eight, 2, {4, 4}, false, CL_DEV_SUCCESS, 2},
        {"names as many as avail", CL_DEV_PARTITION_BY_NAMES, &eight, 8, {0, 1, 2, 3, 4, 5, 6, 7}, false, CL_DEV_INVALID_VALUE, 8},
        {"kind 4", CL_DEV_PARTITION_AFFINITY_L4, nullptr, 0, {0}, false, CL_DEV_INVALID_PROPERTIES, 0},
        {"kind 7", CL_DEV_PARTITION_AFFINITY_L1, nullptr, 0, {0}, false, CL_DEV_INVALID_PROPERTIES, 0},
        {"kind 9", CL_DEV_PARTITION_AFFINITY_NEXT, nullptr, 0, {0}, false, CL_DEV_INVALID_PROPERTIES, 0},
        {"kind 0", static_cast<cl_dev_partition_prop>(0), nullptr, 0, {0}, false, CL_DEV_INVALID_VALUE, 0},
        {"kind 10", static_cast<cl_dev_partition_prop>(10), nullptr, 0, {0}, false, CL_DEV_INVALID_VALUE, 0},
        {"equally of a named parent", CL_DEV_PARTITION_EQUALLY, &named, 2, {2}, true, CL_DEV_NOT_POSSIBLE_IN_STATE, 2},
        {"counts of a named parent", CL_DEV_PARTITION_BY_COUNTS, &named, 1, {2}, true, CL_DEV_NOT_POSSIBLE_IN_STATE, 1},
        {"names of a parent", CL_DEV_PARTITION_BY_NAMES, &named, 1, {0}, true, CL_DEV_NOT_POSSIBLE_IN_STATE, 1},
        {"numa of a parent", CL_DEV_PARTITION_AFFINITY_NUMA, &named, 1, {0, 0}, true, CL_DEV_NOT_POSSIBLE_IN_STATE, 1},
    };
    for (Case& c : cases)
    {
        // A copy, because the call may write it. In the row "more than asked", 8 / 2 gives 4
        // sub-devices, which would fit the 8 passed as second argument but not the count of 1.
        cl_uint count = c.count;
        cl_dev_subdevice_id out[8] = {};
        EXPECT_EQ(m_device->clDevPartition(c.kind, 8, c.parent, &count, c.param.data(),
                                           c.withArray ? out : nullptr),
                  c.expected)
            << c.what;
        EXPECT_EQ(count, c.expectedCount) << c.what;
        // Holds for the successful rows too, since those pass no array.
        EXPECT_EQ(out[0], nullptr) << c.what;
    }
    EXPECT_EQ(m_device->clDevPartition(CL_DEV_PARTITION_EQUALLY, 8, nullptr, nullptr, nullptr, nullptr),
              CL_DEV_INVALID_VALUE);
}

TEST_F(PartitionTest, ByNamesRefusesUnknownAndRepeatedIds)
{
    // Two names must be fewer than the available units, because naming as many as there are is
    // refused by itself. With only two processors the calls would fail for that reason and prove
    // nothing about the ids.
    if (m_units < 3)
        GTEST_SKIP() << "needs three processors";
    cl_dev_subdevice_id out[1] = {};
    cl_uint count = 2;
    // Names are processor ids, so they are taken from the map and not written as unit indexes.
    std::vector<size_t> repeated = {m_map[0], m_map[0]};
    EXPECT_EQ(m_device->clDevPartition(CL_DEV_PARTITION_BY_NAMES, 1, nullptr, &count,
                                       repeated.data(), out),
              CL_DEV_INVALID_VALUE);
    std::vector<size_t> unknown = {m_map[0], 5000};
    // Set again so that the second call does not depend on what the first left in it.
    count = 2;
    EXPECT_EQ(m_device->clDevPartition(CL_DEV_PARTITION_BY_NAMES, 1, nullptr, &count,
                                       unknown.data(), out),
              CL_DEV_INVALID_VALUE);
    EXPECT_EQ(out[0], nullptr);
}

TEST_F(PartitionTest, NumaOnOneNodeIsNotPossible)
{
    // With two or more nodes the split could succeed, so the refusal below holds only on a
    // single-node machine.
    if (Zemyx::OpenCL::Utils::GetMaxNumaNode() >= 2)
        GTEST_SKIP() << "machine has several NUMA nodes";
    cl_uint count = 0;
    // Asking for the count alone succeeds even where the split itself is impossible; the second
    // call, with an output array, is the one refused.
    EXPECT_EQ(m_device->clDevPartition(CL_DEV_PARTITION_AFFINITY_NUMA, 4, nullptr, &count, nullptr, nullptr),
              CL_DEV_SUCCESS);
    EXPECT_EQ(count, Zemyx::OpenCL::Utils::GetMaxNumaNode());
    size_t perNode[4] = {};
    cl_dev_subdevice_id out[4] = {};
    EXPECT_EQ(m_device->clDevPartition(CL_DEV_PARTITION_AFFINITY_NUMA, 4, nullptr, &count, perNode, out),
              CL_DEV_NOT_POSSIBLE_IN_STATE);
    EXPECT_EQ(m_device->clDevReleaseSubdevice(nullptr), CL_DEV_INVALID_VALUE);
}

// Creating a named sub-device does not reserve its units; its first command list does, and
// releasing its last one frees them. Two sub-devices can therefore name the same unit but cannot
// both have lists at once.
TEST_F(PartitionTest, NamedSubDevicesSharingAUnitTakeTurns)
{
    if (m_units < 2)
        GTEST_SKIP() << "needs two processors";
    std::vector<size_t> ids = {m_map[m_units - 1]};
    cl_dev_subdevice_id first = nullptr, second = nullptr;
    cl_uint count = 1;
    ASSERT_EQ(m_device->clDevPartition(CL_DEV_PARTITION_BY_NAMES, 1, nullptr, &count, ids.data(), &first),
              CL_DEV_SUCCESS);
    count = 1;
    ASSERT_EQ(m_device->clDevPartition(CL_DEV_PARTITION_BY_NAMES, 1, nullptr, &count, ids.data(), &second),
              CL_DEV_SUCCESS);
    EXPECT_EQ(count, 1u);
    auto* desc = static_cast<SubdeviceDesc*>(first);
    EXPECT_TRUE(desc->bNamed);
    // The name given was a processor id, while the record stores the unit's index in the map.
    EXPECT_EQ(desc->pComputeUnits[0], m_units - 1);

    cl_dev_cmd_list a = nullptr, b = nullptr, a2 = nullptr;
    ASSERT_EQ(m_device->clDevCreateCommandList(0, first, &a), CL_DEV_SUCCESS);
    // A second list on the same sub-device shares the reservation that the first one made.
    ASSERT_EQ(m_device->clDevCreateCommandList(0, first, &a2), CL_DEV_SUCCESS);
    EXPECT_EQ(m_device->clDevCreateCommandList(0, second, &b), CL_DEV_ERROR_FAIL);
    // A failed create must take back its user count. If it stayed at 1, a later list would look
    // like a second user and skip the reservation.
    EXPECT_EQ(static_cast<SubdeviceDesc*>(second)->userCount.load(), 0);
    EXPECT_EQ(m_device->clDevReleaseCommandList(a), CL_DEV_SUCCESS);
    // Still refused: one of the first sub-device's two lists remains, so the unit is not free yet.
    EXPECT_EQ(m_device->clDevCreateCommandList(0, second, &b), CL_DEV_ERROR_FAIL);
    EXPECT_EQ(m_device->clDevReleaseCommandList(a2), CL_DEV_SUCCESS);
    ASSERT_EQ(m_device->clDevCreateCommandList(0, second, &b), CL_DEV_SUCCESS);
    EXPECT_EQ(m_device->clDevReleaseCommandList(b), CL_DEV_SUCCESS);
    EXPECT_EQ(m_device->clDevReleaseSubdevice(first), CL_DEV_SUCCESS);
    EXPECT_EQ(m_device->clDevReleaseSubdevice(second), CL_DEV_SUCCESS);
}

// A released sub-device gives back its executor device (arenas, observers)
// and its record at once; one with a live command list keeps both until the
// list goes.
TEST_F(PartitionTest, ReleasedSubDevicesGiveTheirExecutorDevicesBack)
{
    if (m_units < 2)
        GTEST_SKIP() << "needs two processors";
    cl_uint count = 2;
    cl_dev_subdevice_id out[2] = {};
    ASSERT_EQ(m_device->clDevPartition(CL_DEV_PARTITION_BY_COUNTS, 2, nullptr, &count,
                                       std::vector<size_t>{1, 1}.data(), out),
              CL_DEV_SUCCESS);
    // Holding a reference keeps the executor device alive past the release, so its count can still
    // be read; 1 then means that nobody else holds it.
    Zemyx::OpenCL::Utils::SharedPtr<Zemyx::OpenCL::TaskExecutor::ITEDevice> first =
        static_cast<SubdeviceDesc*>(out[0])->teDevice;
    Zemyx::OpenCL::Utils::SharedPtr<Zemyx::OpenCL::TaskExecutor::ITEDevice> second =
        static_cast<SubdeviceDesc*>(out[1])->teDevice;
    ASSERT_TRUE(first && second);

    EXPECT_EQ(m_device->clDevReleaseSubdevice(out[0]), CL_DEV_SUCCESS);
    // Only this test's reference is left: neither the record nor the executor
    // holds the device.
    EXPECT_EQ(first->GetRefCnt(), 1);

    cl_dev_cmd_list list = nullptr;
    ASSERT_EQ(m_device->clDevCreateCommandList(0, out[1], &list), CL_DEV_SUCCESS);
    // The refusal leaves the record valid, so the same handle can be released again once the list
    // is gone.
    EXPECT_EQ(m_device->clDevReleaseSubdevice(out[1]), CL_DEV_NOT_POSSIBLE_IN_STATE);
    EXPECT_GT(second->GetRefCnt(), 1);
    EXPECT_EQ(m_device->clDevReleaseCommandList(list), CL_DEV_SUCCESS);
    EXPECT_EQ(m_device->clDevReleaseSubdevice(out[1]), CL_DEV_SUCCESS);
    EXPECT_EQ(second->GetRefCnt(), 1);
}

// The holder's list keeps the unit reserved while four threads race to open the contender's first
// list. Whatever the interleaving, each try must fail and undo its count.
TEST_F(PartitionTest, ConcurrentFirstListsOnAReservedUnitAllFailAndALaterOneSucceeds)
{
    if (m_units < 2)
        GTEST_SKIP() << "needs two processors";
    std::vector<size_t> ids = {m_map[0]};
    cl_dev_subdevice_id holder = nullptr, contender = nullptr;
    cl_uint count = 1;
    ASSERT_EQ(m_device->clDevPartition(CL_DEV_PARTITION_BY_NAMES, 1, nullptr, &count, ids.data(), &holder),
              CL_DEV_SUCCESS);
    count = 1;
    ASSERT_EQ(m_device->clDevPartition(CL_DEV_PARTITION_BY_NAMES, 1, nullptr, &count, ids.data(), &contender),
              CL_DEV_SUCCESS);
    cl_dev_cmd_list held = nullptr;
    ASSERT_EQ(m_device->clDevCreateCommandList(0, holder, &held), CL_DEV_SUCCESS);

    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            cl_dev_cmd_list list = nullptr;
            if (m_device->clDevCreateCommandList(0, contender, &list) == CL_DEV_ERROR_FAIL)
                failures.fetch_add(1);
            else
                m_device->clDevReleaseCommandList(list);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 4);
    EXPECT_EQ(static_cast<SubdeviceDesc*>(contender)->userCount.load(), 0);

    // The unit must be freed first. The later create then shows that the failed tries left no
    // count or reservation behind.
    m_device->clDevReleaseCommandList(held);
    cl_dev_cmd_list later = nullptr;
    EXPECT_EQ(m_device->clDevCreateCommandList(0, contender, &later), CL_DEV_SUCCESS);
    m_device->clDevReleaseCommandList(later);
    delete static_cast<SubdeviceDesc*>(holder);
    delete static_cast<SubdeviceDesc*>(contender);
}

TEST_F(PartitionTest, EqualSubDevicesRunWork)
{
    if (m_units < 2)
        GTEST_SKIP() << "needs two processors";
    size_t one = 1;
    // The count goes in as the room in the output array and comes back as the number made: one
    // unit each gives as many sub-devices as units.
    cl_uint count = static_cast<cl_uint>(m_units);
    std::vector<cl_dev_subdevice_id> out(m_units);
    ASSERT_EQ(m_device->clDevPartition(CL_DEV_PARTITION_EQUALLY, static_cast<cl_uint>(m_units), nullptr,
                                       &count, &one, out.data()),
              CL_DEV_SUCCESS);
    EXPECT_EQ(count, m_units);
    auto* desc = static_cast<SubdeviceDesc*>(out[0]);
    // An equal split is described by its size alone; the list of units belongs to named
    // sub-devices.
    EXPECT_EQ(desc->pComputeUnits, nullptr);
    EXPECT_FALSE(desc->bNamed);
    cl_dev_cmd_list list = nullptr;
    ASSERT_EQ(m_device->clDevCreateCommandList(0, out[0], &list), CL_DEV_SUCCESS);
    EXPECT_EQ(m_device->clDevCommandListWaitCompletion(list, nullptr), 0);
    // Comes before the sub-devices are released, since one with a live list refuses to go.
    m_device->clDevReleaseCommandList(list);
    for (cl_dev_subdevice_id id : out)
        EXPECT_EQ(m_device->clDevReleaseSubdevice(id), CL_DEV_SUCCESS);
}

// --- Command lists and pinning ------------------------------------------------

TEST_F(PartitionTest, CommandListArgumentsAndWaits)
{
    // A null list is an error for each of these calls, whereas releasing a null command counts as
    // success.
    EXPECT_EQ(m_device->clDevFlushCommandList(nullptr), CL_DEV_INVALID_VALUE);
    EXPECT_EQ(m_device->clDevReleaseCommandList(nullptr), CL_DEV_INVALID_VALUE);
    EXPECT_EQ(m_device->clDevCommandListCancel(nullptr), CL_DEV_INVALID_VALUE);
    EXPECT_EQ(m_device->clDevCommandListWaitCompletion(nullptr, nullptr), CL_DEV_INVALID_VALUE);
    EXPECT_EQ(m_device->clDevReleaseCommand(nullptr), CL_DEV_SUCCESS);
    cl_dev_cmd_list list = nullptr;
    ASSERT_EQ(m_device->clDevCreateCommandList(0, nullptr, &list), CL_DEV_SUCCESS);
    EXPECT_NE(m_device->clDevGetCommandListPtr(list), nullptr);
    // A zeroed descriptor was never executed and has no task to wait for, so the wait must refuse
    // instead of blocking.
    cl_dev_cmd_desc noTask{};
    EXPECT_EQ(m_device->clDevCommandListWaitCompletion(list, &noTask), CL_DEV_NOT_POSSIBLE_IN_STATE);
    EXPECT_EQ(m_device->clDevSetDefaultCommandList(list), CL_DEV_SUCCESS);
    EXPECT_EQ(m_device->GetTaskDispatcher()->GetDefaultQueue().GetPtr(), m_device->clDevGetCommandListPtr(list));
    // Clears the default before the list is released, so the dispatcher no longer refers to it.
    EXPECT_EQ(m_device->clDevSetDefaultCommandList(nullptr), CL_DEV_SUCCESS);
    EXPECT_EQ(m_device->clDevCommandListCancel(list), CL_DEV_SUCCESS);
    EXPECT_EQ(m_device->clDevReleaseCommandList(list), CL_DEV_SUCCESS);
    EXPECT_EQ(m_device->clDevGetRawMemoryAllocator(), nullptr);
    EXPECT_EQ(m_device->clDevFEDeviceInfoSize(), 24u);
}

TEST_F(PartitionTest, PinningBindsAThreadToItsUnitOnce)
{
    if (m_units < 2)
        GTEST_SKIP() << "needs two processors";
    // A unit that is not the master's processor, so pinning happens whatever
    // the master flag says. The device recorded that processor when it was
    // created; the test thread may have moved since.
    const cl_uint master = m_device->GetMasterCpuId();
    uint32_t unit = 0;
    // Stops at unit 0 or 1 when the processors are distinct, since at most one of them is the
    // master's.
    while (unit < m_units && m_map[unit] == master)
        ++unit;
    ASSERT_LT(unit, m_units);

    // Runs in a thread of its own because pinning narrows the calling thread's mask, which would
    // otherwise stay narrow for the tests that follow.
    std::thread worker([&] {
        const int tid = clMyThreadId();
        m_device->NotifyAffinity(tid, unit, false, true);
        cpu_set_t mask;
        CPU_ZERO(&mask);
        ASSERT_EQ(sched_getaffinity(0, sizeof(mask), &mask), 0);
        EXPECT_EQ(CPU_COUNT(&mask), 1);
        // The mask holds processor ids, so the unit has to go through the map.
        EXPECT_TRUE(CPU_ISSET(m_map[unit], &mask));
        EXPECT_EQ(m_device->GetComputeUnitOfThread(tid), static_cast<int>(unit));

        // A repeated entry for the same unit does not pin again: widen the
        // mask by hand and see it stay wide.
        clResetThreadAffinityMask(0);
        m_device->NotifyAffinity(tid, unit, false, true);
        CPU_ZERO(&mask);
        sched_getaffinity(0, sizeof(mask), &mask);
        EXPECT_GT(CPU_COUNT(&mask), 1);
        // Out-of-range units are ignored.
        m_device->NotifyAffinity(tid, static_cast<uint32_t>(m_units), false, true);
        EXPECT_EQ(m_device->GetComputeUnitOfThread(tid), static_cast<int>(unit));
    });
    worker.join();
}

} // namespace
