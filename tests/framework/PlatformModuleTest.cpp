/*
 * Exercises the platform module's queries, checking status codes and also which output arguments
 * get written. The tests share the process-wide module behind Platform(); they take a device
 * handle from GetDeviceIDs and pass it on to GetDeviceInfo or the timer calls. Several outputs are
 * preset to a recognisable value, so that one left alone can be told from one that was written.
 * The last test also builds a module of its own over counting devices, to see a call arrive at
 * each agent.
 */
#include "FakeFrameworkDevice.h"
#include "ForwardingAgent.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <CL/cl_ext.h>

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL::Framework;

namespace
{
PlatformModule& Platform() { return *FrameworkProxy::Instance()->GetPlatformModule(); }

// Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
// function that returns one. Callers that need a usable handle have to check for null themselves.
cl_device_id RootDevice()
{
    cl_device_id device = nullptr;
    EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 1, &device, nullptr));
    return device;
}

// Asks for the size first, then fetches exactly that many bytes. The size includes the terminating
// null, and returning through c_str() drops it; otherwise the string would carry an extra null
// character and compare unequal to the plain text.
std::string DeviceString(cl_device_id device, cl_device_info name)
{
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(device, name, 0, nullptr, &size));
    std::string text(size, '\0');
    EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(device, name, size, text.data(), nullptr));
    return text.c_str();
}

// A non-null handle that matches no device. The module has to reject it by looking it up, since
// reading through this address would be invalid.
cl_device_id BogusDevice() { return reinterpret_cast<cl_device_id>(uintptr_t{0x1234}); }

/// Counts clDevUnloadCompiler; nothing else of it is called.
class UnloadCountingAgent : public ForwardingAgent
{
public:
    std::atomic<int> unloads{0};
    cl_dev_err_code clDevUnloadCompiler() override
    {
        ++unloads;
        return CL_DEV_SUCCESS;
    }
};

// Gives the module a device whose agent is the counting one; the tests read the count through the
// device's agent member.
class UnloadCountingDevice : public FakeFrameworkDevice<UnloadCountingAgent>
{
public:
    UnloadCountingDevice() : FakeFrameworkDevice(FrameworkProxy::OclEntryPoints) {}
};
} // namespace

TEST(PlatformModuleTest, AnswersPlatformIdsAndRejectsUselessArguments)
{
    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, Platform().GetPlatformIDs(0, nullptr, &count));
    EXPECT_EQ(1u, count);
    cl_platform_id platform = nullptr;
    // An array with room for zero entries is refused, and so is a call with neither output, since
    // neither could hand anything back.
    EXPECT_EQ(CL_INVALID_VALUE, Platform().GetPlatformIDs(0, &platform, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, Platform().GetPlatformIDs(0, nullptr, nullptr));
    EXPECT_EQ(CL_SUCCESS, Platform().GetPlatformIDs(1, &platform, nullptr));
    EXPECT_EQ(Platform().GetPlatformHandle(), platform);
}

TEST(PlatformModuleTest, AnswersTheTableOfPlatformStrings)
{
    struct Case
    {
        cl_platform_info name;
        const char* text;
    };
    const Case cases[] = {{CL_PLATFORM_PROFILE, "FULL_PROFILE"},
                          {CL_PLATFORM_VERSION, "OpenCL 3.0 LINUX"},
                          {CL_PLATFORM_NAME, "Zemyx(R) OpenCL"},
                          {CL_PLATFORM_VENDOR, "Zemyx(R) Corporation"},
                          {CL_PLATFORM_ICD_SUFFIX_KHR, "ZEMYX"}};
    // A null platform has to answer exactly like the module's own handle, so the whole table runs
    // once for each.
    for (cl_platform_id platform : {static_cast<cl_platform_id>(nullptr), Platform().GetPlatformHandle()})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            size_t size = 0;
            ASSERT_EQ(CL_SUCCESS, Platform().GetPlatformInfo(platform, c.name, 0, nullptr, &size));
            // The reported size counts the terminating null: "FULL_PROFILE" has 12 characters and
            // reports 13.
            EXPECT_EQ(std::strlen(c.text) + 1, size);
            char value[64];
            ASSERT_EQ(CL_SUCCESS, Platform().GetPlatformInfo(platform, c.name, sizeof(value), value,
                                                             nullptr));
            EXPECT_STREQ(c.text, value);
        }

    cl_version version = 0;
    EXPECT_EQ(CL_SUCCESS, Platform().GetPlatformInfo(nullptr, CL_PLATFORM_NUMERIC_VERSION,
                                                     sizeof(version), &version, nullptr));
    // OpenCL packs the major version from bit 22 upwards, so 3.0.0 is 3 << 22 = 0xC00000.
    EXPECT_EQ(0xC00000u, version);
    size_t size = 0;
    EXPECT_EQ(CL_SUCCESS, Platform().GetPlatformInfo(nullptr, CL_PLATFORM_HOST_TIMER_RESOLUTION, 0,
                                                     nullptr, &size));
    // The timer resolution is a cl_ulong, hence 8 bytes.
    EXPECT_EQ(8u, size);
    EXPECT_EQ(CL_INVALID_VALUE, Platform().GetPlatformInfo(nullptr, 0x0999, 0, nullptr, &size));
}

TEST(PlatformModuleTest, ShortBufferLeavesSizeReturnUntouchedAndLongBufferIsZeroFilled)
{
    // The platform name needs 16 bytes, 15 characters and the null, so 10 are too few. The preset
    // 77 then shows that a failed query does not report the needed size either.
    char small[10];
    size_t size = 77;
    EXPECT_EQ(CL_INVALID_VALUE,
              Platform().GetPlatformInfo(nullptr, CL_PLATFORM_NAME, sizeof(small), small, &size));
    EXPECT_EQ(77u, size);

    char large[64];
    // Filled with a non-zero byte, so that zeros found after the name can only have been written
    // by the query.
    std::memset(large, 0x5A, sizeof(large));
    ASSERT_EQ(CL_SUCCESS,
              Platform().GetPlatformInfo(nullptr, CL_PLATFORM_NAME, sizeof(large), large, &size));
    EXPECT_EQ(16u, size);
    // Index 15 holds the terminator, so the check for zero fill starts at 16 and runs to the end
    // of the buffer.
    for (size_t i = 16; i < sizeof(large); ++i)
        EXPECT_EQ(0, large[i]) << i;
}

TEST(PlatformModuleTest, ForeignPlatformHandleIsRejected)
{
    // Neither null nor the module's handle, the two values that are accepted.
    cl_platform_id foreign = reinterpret_cast<cl_platform_id>(uintptr_t{0x40});
    size_t size = 0;
    EXPECT_EQ(CL_INVALID_PLATFORM,
              Platform().GetPlatformInfo(foreign, CL_PLATFORM_NAME, 0, nullptr, &size));
    EXPECT_EQ(CL_INVALID_PLATFORM, Platform().UnloadPlatformCompiler(foreign));
    // Null stands for the module's own platform here too, so only a non-null foreign handle is an
    // error.
    EXPECT_EQ(CL_SUCCESS, Platform().UnloadPlatformCompiler(nullptr));
    cl_device_id device = nullptr;
    cl_uint count = 0;
    EXPECT_EQ(CL_INVALID_PLATFORM,
              Platform().GetDeviceIDs(foreign, CL_DEVICE_TYPE_ALL, 1, &device, &count));
    // The rejected call must leave the device output untouched.
    EXPECT_EQ(nullptr, device);
    EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceIDs(Platform().GetPlatformHandle(),
                                                  CL_DEVICE_TYPE_ALL, 1, &device, &count));
}

TEST(PlatformModuleTest, PlatformExtensionsAreTheDevicesListWithSingleSpaces)
{
    std::string deviceList = DeviceString(RootDevice(), CL_DEVICE_EXTENSIONS);
    std::string expected;
    // Rebuilds the device's list with one space between words and none at the ends. For "a  b "
    // the word "a" ends at 1, the empty stretch at 2 is skipped, "b" is added with one space
    // before it, and the result is "a b".
    for (size_t i = 0; i < deviceList.size();)
    {
        size_t end = deviceList.find(' ', i);
        if (end == std::string::npos)
            end = deviceList.size();
        if (end > i)
        {
            if (!expected.empty())
                expected += ' ';
            expected.append(deviceList, i, end - i);
        }
        // Steps over the space. After a final word without a trailing space, end is size(), so i
        // becomes size() + 1 and the loop stops.
        i = end + 1;
    }
    // Must hold the whole list, because a short buffer makes the query fail instead of cutting the
    // text.
    char platformList[8192];
    ASSERT_EQ(CL_SUCCESS, Platform().GetPlatformInfo(nullptr, CL_PLATFORM_EXTENSIONS,
                                                     sizeof(platformList), platformList, nullptr));
    EXPECT_EQ(expected, platformList);

    size_t deviceBytes = 0;
    ASSERT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(RootDevice(), CL_DEVICE_EXTENSIONS_WITH_VERSION,
                                                   0, nullptr, &deviceBytes));
    std::vector<cl_name_version> deviceRecords(deviceBytes / sizeof(cl_name_version));
    ASSERT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(RootDevice(), CL_DEVICE_EXTENSIONS_WITH_VERSION,
                                                   deviceBytes, deviceRecords.data(), nullptr));
    size_t platformBytes = 0;
    ASSERT_EQ(CL_SUCCESS, Platform().GetPlatformInfo(nullptr, CL_PLATFORM_EXTENSIONS_WITH_VERSION,
                                                     0, nullptr, &platformBytes));
    // Checked before the fetch and the memcmp, both of which rely on the two byte counts being
    // equal.
    ASSERT_EQ(deviceBytes, platformBytes);
    std::vector<cl_name_version> platformRecords(deviceRecords.size());
    ASSERT_EQ(CL_SUCCESS, Platform().GetPlatformInfo(nullptr, CL_PLATFORM_EXTENSIONS_WITH_VERSION,
                                                     platformBytes, platformRecords.data(), nullptr));
    // Compares whole records, including the bytes after each name's terminator, and so also
    // requires the same order of extensions.
    EXPECT_EQ(0, std::memcmp(deviceRecords.data(), platformRecords.data(), deviceBytes));
}

TEST(PlatformModuleTest, SelectsTheCpuDeviceByType)
{
    struct Case
    {
        cl_device_type type;
        cl_int result;
    };
    // A valid type that matches no device gives CL_DEVICE_NOT_FOUND, while zero or an undefined
    // bit gives CL_INVALID_DEVICE_TYPE, even when the CPU bit is set beside it. Bit 40 lies
    // outside even CL_DEVICE_TYPE_ALL, which is 0xFFFFFFFF. In a mix of valid bits, one match is
    // enough: CPU | GPU finds the CPU device.
    const Case cases[] = {{CL_DEVICE_TYPE_GPU, CL_DEVICE_NOT_FOUND},
                          {0, CL_INVALID_DEVICE_TYPE},
                          {CL_DEVICE_TYPE_CPU | 0x100, CL_INVALID_DEVICE_TYPE},
                          {cl_device_type(1) << 40, CL_INVALID_DEVICE_TYPE},
                          {CL_DEVICE_TYPE_ALL, CL_SUCCESS},
                          {CL_DEVICE_TYPE_CPU, CL_SUCCESS},
                          {CL_DEVICE_TYPE_DEFAULT, CL_SUCCESS},
                          {CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_GPU, CL_SUCCESS}};
    cl_device_id root = RootDevice();
    ASSERT_NE(nullptr, root);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        cl_device_id device = nullptr;
        cl_uint count = 0;
        EXPECT_EQ(c.result, Platform().GetDeviceIDs(nullptr, c.type, 1, &device, &count));
        if (c.result == CL_SUCCESS)
        {
            EXPECT_EQ(1u, count);
            // Each successful selection must give the same handle, not a new one per call.
            EXPECT_EQ(root, device);
        }
    }
    cl_device_id device = nullptr;
    // Zero entries with an array, or one entry without an array or count, is an argument error
    // although the type itself would match.
    EXPECT_EQ(CL_INVALID_VALUE, Platform().GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 0, &device, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, Platform().GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 1, nullptr, nullptr));
}

TEST(PlatformModuleTest, RootDeviceAnswersFrameworkValues)
{
    cl_device_id root = RootDevice();
    // Starts as a non-null handle, so that the null checked below must have been written by the
    // query.
    cl_device_id parent = BogusDevice();
    EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(root, CL_DEVICE_PARENT_DEVICE, sizeof(parent),
                                                   &parent, nullptr));
    EXPECT_EQ(nullptr, parent);
    size_t size = 99;
    // A root device was not made by partitioning, so its partition type is an empty value: the
    // query succeeds and changes the preset 99 to 0.
    EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(root, CL_DEVICE_PARTITION_TYPE, 0, nullptr, &size));
    EXPECT_EQ(0u, size);
    cl_uint refCount = 0;
    EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(root, CL_DEVICE_REFERENCE_COUNT,
                                                   sizeof(refCount), &refCount, nullptr));
    EXPECT_EQ(1u, refCount);
    cl_platform_id platform = nullptr;
    EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(root, CL_DEVICE_PLATFORM, sizeof(platform),
                                                   &platform, nullptr));
    EXPECT_EQ(Platform().GetPlatformHandle(), platform);

    // The compute units must equal the CPUs this thread may run on, not those installed: a process
    // confined to 4 of 16 CPUs expects 4.
    cpu_set_t affinity;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(affinity), &affinity));
    cl_uint units = 0;
    EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(root, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units),
                                                   &units, nullptr));
    EXPECT_EQ(static_cast<cl_uint>(CPU_COUNT(&affinity)), units);

    cl_bool available = CL_FALSE;
    EXPECT_EQ(CL_SUCCESS, Platform().GetDeviceInfo(root, CL_DEVICE_COMPILER_AVAILABLE,
                                                   sizeof(available), &available, nullptr));
    EXPECT_EQ(CL_TRUE, available);
    // Four bytes cannot hold a platform handle on a 64-bit system, where a pointer takes eight.
    EXPECT_EQ(CL_INVALID_VALUE, Platform().GetDeviceInfo(root, CL_DEVICE_PLATFORM, 4, &platform, nullptr));
}

TEST(PlatformModuleTest, UnknownDeviceHandleIsRejectedForEveryQuery)
{
    // The device has to be checked before the query name, whichever name is asked for; otherwise
    // some of these would return an answer or another error for a device that does not exist.
    for (cl_device_info name : std::initializer_list<cl_device_info>{CL_DEVICE_NAME, CL_DEVICE_PLATFORM, CL_DEVICE_COMPILER_AVAILABLE,
                                CL_DEVICE_LINKER_AVAILABLE, cl_device_info{0x40E0}})
    {
        size_t size = 0;
        EXPECT_EQ(CL_INVALID_DEVICE, Platform().GetDeviceInfo(BogusDevice(), name, 0, nullptr, &size))
            << name;
    }
    cl_ulong host = 0;
    EXPECT_EQ(CL_INVALID_DEVICE, Platform().GetHostTimer(BogusDevice(), &host));
}

TEST(PlatformModuleTest, TimersRejectNullPointersBeforeReadingAnyClock)
{
    cl_device_id root = RootDevice();
    // The presets 17 and 19 show that when one pointer is null, the valid one is not written
    // either.
    cl_ulong device = 17;
    cl_ulong host = 19;
    EXPECT_EQ(CL_INVALID_VALUE, Platform().GetDeviceAndHostTimer(root, &device, nullptr));
    EXPECT_EQ(17u, device);
    EXPECT_EQ(CL_INVALID_VALUE, Platform().GetDeviceAndHostTimer(root, nullptr, &host));
    EXPECT_EQ(19u, host);
    EXPECT_EQ(CL_INVALID_VALUE, Platform().GetHostTimer(root, nullptr));
    ASSERT_EQ(CL_SUCCESS, Platform().GetDeviceAndHostTimer(root, &device, &host));
    EXPECT_NE(0u, host);
    EXPECT_NE(0u, device);
    cl_ulong later = 0;
    ASSERT_EQ(CL_SUCCESS, Platform().GetHostTimer(root, &later));
    // The host clock must not run backwards between the two calls; equal readings are allowed, as
    // the clock may be too coarse to tell them apart.
    EXPECT_GE(later, host);
}

TEST(PlatformModuleTest, UnloadCompilerReachesOpenAgentsAndAnswersSuccess)
{
    // A module of its own, over two devices whose agents count the call, and
    // the CPU device, whose agent is not open.
    PlatformModule module;
    // Kept as the concrete type so that the counters can be read at the end; the array below
    // refers to the same objects through their base type.
    SharedPtr<UnloadCountingDevice> counting[2] = {new UnloadCountingDevice(),
                                                   new UnloadCountingDevice()};
    SharedPtr<FissionableDevice> devices[3] = {counting[0], counting[1],
                                               Platform().GetDevice(RootDevice())};
    // Checks the premise that this device has no open agent. The unload must pass over it without
    // calling through the null pointer, and must still succeed.
    ASSERT_EQ(nullptr, devices[2]->GetDeviceAgent());
    module.AddDevices(devices, 3);
    EXPECT_EQ(CL_SUCCESS, module.UnloadCompiler());
    // Exactly one call per open agent: neither skipped because of the closed device nor repeated.
    EXPECT_EQ(1, counting[0]->agent.unloads.load());
    EXPECT_EQ(1, counting[1]->agent.unloads.load());
}
