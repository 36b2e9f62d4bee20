/*
 * Tests Device from discovery through opening and closing its agent, command notifications, log
 * clients, image formats and the front-end compiler. Failures are provoked by copying the CPU
 * agent's entry points, replacing one function and installing the copy for the length of a scope.
 * The replacement functions read globals that a test sets before the device makes its calls. Tests
 * of opening and discovery work on fresh devices, while the others use the shared root device and
 * close each instance they open on it.
 */
#include "ClErrorCodes.h"
#include "Context.h"
#include "ContextModule.h"
#include "Device.h"
#include "ForwardingAgent.h"
#include "DeviceAgentEntryPoints.h"
#include "ICommandStatusTarget.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Framework;

namespace
{
/// Replaces the agent entry points for one test and restores the CPU agent's.
class ScopedAgentEntryPoints
{
public:
    explicit ScopedAgentEntryPoints(const DeviceAgentEntryPoints& entryPoints)
    {
        SetDeviceAgentEntryPoints(entryPoints);
    }
    // Puts back the CPU agent's table, not the one found at construction, so nested scopes would
    // not restore the outer one.
    ~ScopedAgentEntryPoints() { SetDeviceAgentEntryPoints(CpuDeviceAgentEntryPoints()); }
};

std::atomic<int> g_instanceCreations{0};
// The query name that FailingOneQuery refuses. The function's parameters leave no room for test
// data, so a test sets this before it starts discovery.
cl_uint g_failingQuery = 0;
/// The device whose instance FakeInstance refuses.
std::atomic<IOCLFrameworkCallbacks*> g_refusedDevice{nullptr};

/// An agent instance that does nothing, so that fresh devices can open one
/// without touching the CPU agent's.
ForwardingAgent g_fakeInstance;

// Refuses one chosen device and gives the others the same static instance, so two devices cannot
// be told apart by their agent pointer. Refused attempts are not counted.
cl_dev_err_code FakeInstance(cl_uint, IOCLFrameworkCallbacks* callbacks, IOCLDevLogDescriptor*,
                             IOCLDeviceAgent** device)
{
    if (callbacks == g_refusedDevice.load())
        return CL_DEV_ERROR_FAIL;
    ++g_instanceCreations;
    *device = &g_fakeInstance;
    return CL_DEV_SUCCESS;
}

cl_dev_err_code RefusingCreateInstance(cl_uint, IOCLFrameworkCallbacks*, IOCLDevLogDescriptor*,
                                       IOCLDeviceAgent**)
{
    return CL_DEV_ERROR_FAIL;
}

// Fails just the chosen query and passes the rest to the real CPU agent, so discovery runs
// normally up to that point.
cl_dev_err_code FailingOneQuery(cl_uint id, cl_uint name, size_t size, void* value, size_t* ret)
{
    if (name == g_failingQuery)
        return CL_DEV_INVALID_VALUE;
    return CpuDeviceAgentEntryPoints().GetDeviceInfo(id, name, size, value, ret);
}

cl_dev_err_code FailingInit() { return CL_DEV_ERROR_FAIL; }

// Reports success with a count of zero, which tests an empty list separately from a failing call.
cl_dev_err_code NoDevices(size_t, cl_uint*, size_t* count)
{
    if (count != nullptr)
        *count = 0;
    return CL_DEV_SUCCESS;
}

// Instance() is called for its effect alone, before the entry points are used. Callers keep the
// record in a local declared before the devices that receive its address, so the record outlives
// them.
_cl_platform_id_int TestPlatformRecord()
{
    FrameworkProxy::Instance();
    return _cl_platform_id_int{FrameworkProxy::OclEntryPoints, nullptr};
}

// GetDevice returns the more general device type, while these tests need members of Device, hence
// the cast.
SharedPtr<Device> RootDevice()
{
    cl_device_id handle = nullptr;
    PlatformModule& platform = *FrameworkProxy::Instance()->GetPlatformModule();
    EXPECT_EQ(CL_SUCCESS, platform.GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 1, &handle, nullptr));
    return platform.GetDevice(handle).DynamicCast<Device>();
}

// Stores the last notification. The fields start at values the tests do not expect, so a
// notification that never arrives fails the comparison.
class RecordingCommand : public ICommandStatusTarget
{
public:
    void NotifyCmdStatusChanged(cl_uint status, cl_int result, cl_ulong timestamp) override
    {
        m_status = status;
        m_result = result;
        m_timestamp = timestamp;
    }
    cl_uint m_status = 99;
    cl_int m_result = 99;
    cl_ulong m_timestamp = 0;
};
} // namespace

TEST(DeviceTest, InstancesAreSharedAndTheAgentIsOpenedOnce)
{
    // A fresh device, so the count starts before its first instance.
    _cl_platform_id_int platform = TestPlatformRecord();
    SharedPtr<Device> device(new Device(&platform));
    ASSERT_EQ(CL_SUCCESS, device->InitDevice(0));
    g_instanceCreations = 0;
    DeviceAgentEntryPoints counting = CpuDeviceAgentEntryPoints();
    // Only the creation function is replaced; the other entry points remain the CPU agent's.
    counting.CreateDeviceInstance = &FakeInstance;
    ScopedAgentEntryPoints scoped(counting);

    ASSERT_EQ(CL_SUCCESS, device->CreateInstance());
    IOCLDeviceAgent* first = device->GetDeviceAgent();
    ASSERT_NE(nullptr, first);
    // Opens and closes are counted: two opens need two closes. The first close leaves the agent in
    // place, and the second makes GetDeviceAgent return null.
    ASSERT_EQ(CL_SUCCESS, device->CreateInstance());
    EXPECT_EQ(first, device->GetDeviceAgent());
    device->CloseDeviceInstance();
    EXPECT_EQ(first, device->GetDeviceAgent());
    device->CloseDeviceInstance();
    EXPECT_EQ(nullptr, device->GetDeviceAgent());

    // The next context reuses the agent's instance instead of opening another.
    ASSERT_EQ(CL_SUCCESS, device->CreateInstance());
    EXPECT_EQ(first, device->GetDeviceAgent());
    device->CloseDeviceInstance();
    // Three successful CreateInstance calls, one of them after a full close, led to a single
    // creation by the agent.
    EXPECT_EQ(1, g_instanceCreations.load());
}

TEST(DeviceTest, ContextWhoseDeviceCannotOpenClosesTheOnesItOpened)
{
    _cl_platform_id_int platform = TestPlatformRecord();
    SharedPtr<Device> opens(new Device(&platform));
    SharedPtr<Device> refuses(new Device(&platform));
    ASSERT_EQ(CL_SUCCESS, opens->InitDevice(0));
    ASSERT_EQ(CL_SUCCESS, refuses->InitDevice(0));
    DeviceAgentEntryPoints entryPoints = CpuDeviceAgentEntryPoints();
    entryPoints.CreateDeviceInstance = &FakeInstance;
    ScopedAgentEntryPoints scoped(entryPoints);
    // FakeInstance compares against the callbacks pointer it is given, so the device must be
    // converted to that base; with several bases its address can differ from the device's own.
    g_refusedDevice = static_cast<IOCLFrameworkCallbacks*>(refuses.GetPtr());

    ContextModule module(FrameworkProxy::Instance()->GetPlatformModule());
    // The device that opens is listed before the one that refuses, so that with opening in array
    // order there is an instance to undo.
    SharedPtr<FissionableDevice> devices[2] = {opens, refuses};
    cl_int outcome = CL_SUCCESS;
    SharedPtr<Context> context(new Context(nullptr, 2, devices, nullptr, nullptr, &outcome,
                                           &FrameworkProxy::OclEntryPoints, nullptr, module));
    EXPECT_EQ(CL_DEVICE_NOT_AVAILABLE, outcome);
    EXPECT_EQ(nullptr, opens->GetDeviceAgent()) << "the instance the context opened is closed";
    EXPECT_EQ(nullptr, refuses->GetDeviceAgent());
    // Destroying the failed context closes nothing a second time.
    ASSERT_EQ(CL_SUCCESS, opens->CreateInstance());
    context.Reset();
    EXPECT_NE(nullptr, opens->GetDeviceAgent());
    opens->CloseDeviceInstance();
    // Cleared so that a later device that happens to get the same address is not refused.
    g_refusedDevice = nullptr;
}

TEST(DeviceTest, RefusedInstanceIsDeviceNotAvailable)
{
    _cl_platform_id_int platform = TestPlatformRecord();
    SharedPtr<Device> device(new Device(&platform));
    ASSERT_EQ(CL_SUCCESS, device->InitDevice(0));
    DeviceAgentEntryPoints refusing = CpuDeviceAgentEntryPoints();
    refusing.CreateDeviceInstance = &RefusingCreateInstance;
    ScopedAgentEntryPoints scoped(refusing);
    // The agent's own error code is not passed on: CL_DEV_ERROR_FAIL comes back as
    // CL_DEVICE_NOT_AVAILABLE.
    EXPECT_EQ(CL_DEVICE_NOT_AVAILABLE, device->CreateInstance());
    EXPECT_EQ(nullptr, device->GetDeviceAgent());
}

TEST(DeviceTest, DiscoveryFailuresCreateNoDevice)
{
    _cl_platform_id_int platform = TestPlatformRecord();
    struct Case
    {
        const char* what;
        DeviceAgentEntryPoints entryPoints;
        cl_uint failingQuery;
    };
    DeviceAgentEntryPoints failingInit = CpuDeviceAgentEntryPoints();
    failingInit.InitDeviceAgent = &FailingInit;
    DeviceAgentEntryPoints noDevices = CpuDeviceAgentEntryPoints();
    noDevices.GetAvailableDeviceList = &NoDevices;
    DeviceAgentEntryPoints failingQuery = CpuDeviceAgentEntryPoints();
    failingQuery.GetDeviceInfo = &FailingOneQuery;
    // Each case breaks one step of discovery. The query name matters only in the last three, whose
    // table contains FailingOneQuery; the first two leave it at 0.
    const Case cases[] = {{"agent init", failingInit, 0},
                          {"no devices", noDevices, 0},
                          {"SVM capabilities", failingQuery, CL_DEVICE_SVM_CAPABILITIES},
                          {"local memory", failingQuery, CL_DEVICE_LOCAL_MEM_SIZE},
                          {"USM shared system", failingQuery, 0x4194}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        g_failingQuery = c.failingQuery;
        // Lives for one iteration, so the CPU agent's table is back before the next case starts.
        ScopedAgentEntryPoints scoped(c.entryPoints);
        std::vector<SharedPtr<Device>> devices;
        // Whatever step fails, the caller sees the same error and an empty vector, with no
        // half-initialised device in it.
        EXPECT_EQ(CL_ERR_DEVICE_INIT_FAIL,
                  Device::CreateAndInitAllDevicesOfDeviceType("libcpu_device.so", &platform, devices));
        EXPECT_TRUE(devices.empty());
    }
}

TEST(DeviceTest, CachesLimitsAndCapabilities)
{
    SharedPtr<Device> device = RootDevice();
    cl_ulong svm = 0;
    EXPECT_TRUE(device->GetSVMCapabilities(&svm));
    EXPECT_EQ(0u, device->GetUSMCapabilities(0x4195));
    EXPECT_EQ(3u, device->GetMaxWorkItemDimensions());
    // The group size limit must match the item limit of the first dimension.
    EXPECT_EQ(device->GetMaxWorkGroupSize(), device->GetMaxWorkItemSizes()[0]);
    EXPECT_NE(0u, device->GetMaxLocalMemorySize());
    EXPECT_TRUE(device->IsRootLevelDevice());
    // A root device has no subdevice id, so null is the proper answer here and not an error.
    EXPECT_EQ(nullptr, device->GetSubdeviceId());
}

TEST(DeviceTest, CancelledCommandReachesTheCommandAsDeviceNotAvailable)
{
    SharedPtr<Device> device = RootDevice();
    struct Case
    {
        cl_int agentResult;
        cl_int commandResult;
    };
    // Only the cancelled code is translated. The others arrive unchanged: 0 stays 0, -5 stays -5,
    // and CL_DEV_ERROR_FAIL is not turned into an OpenCL code.
    for (const Case& c : {Case{CL_DEV_COMMAND_CANCELLED, CL_DEVICE_NOT_AVAILABLE}, Case{0, 0},
                          Case{CL_DEV_ERROR_FAIL, CL_DEV_ERROR_FAIL}, Case{-5, -5}})
    {
        RecordingCommand command;
        // Passes the command as its ICommandStatusTarget base, the interface through which the
        // notification comes back.
        device->clDevCmdStatusChanged(7, static_cast<ICommandStatusTarget*>(&command), 0,
                                      c.agentResult, 1234);
        EXPECT_EQ(0u, command.m_status);
        EXPECT_EQ(c.commandResult, command.m_result);
        EXPECT_EQ(1234u, command.m_timestamp);
    }
    // A notification without a command has to be ignored; the check is that the call returns at
    // all.
    device->clDevCmdStatusChanged(7, nullptr, 0, 0, 0);
}

// Relies on the logger being inactive. Creating a client then succeeds with id 0, and lines for id
// 0 are accepted. An unknown id is an error when adding a line, but releasing it still succeeds.
TEST(DeviceTest, LogClientsWithLoggingOff)
{
    SharedPtr<Device> device = RootDevice();
    EXPECT_EQ(CL_INVALID_VALUE, device->clLogCreateClient(0, "agent", nullptr));
    cl_uint id = 55;
    EXPECT_EQ(CL_SUCCESS, device->clLogCreateClient(0, "agent", &id));
    EXPECT_EQ(0u, id);
    EXPECT_EQ(CL_SUCCESS, device->clLogAddLine(0, 100, __FILE__, "f", 1, "line %d", 1));
    EXPECT_EQ(CL_ERR_KEY_NOT_FOUND, device->clLogAddLine(12345, 100, __FILE__, "f", 1, "x"));
    EXPECT_EQ(CL_SUCCESS, device->clLogReleaseClient(12345));
}

TEST(DeviceTest, AgentLogLinesFromWorkersWhileClientsComeAndGo)
{
    SharedPtr<Device> device = RootDevice();
    Zemyx::OpenCL::Utils::Logger& logger = Zemyx::OpenCL::Utils::Logger::GetInstance();
    // The logger is shared by the whole process, so its state is saved here and put back at the
    // end; the test for logging off depends on that.
    bool wasActive = logger.IsActive();
    logger.SetActive(true);

    cl_uint stable = 0;
    ASSERT_EQ(CL_SUCCESS, device->clLogCreateClient(0, "stable", &stable));
    // With logging on, a real client gets a non-zero id, since 0 is what callers receive when
    // logging is off.
    ASSERT_NE(0u, stable);
    std::atomic<bool> stop{false};
    // The workers only count failures, and the main thread checks the total after joining them.
    std::atomic<int> unexpected{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back([&] {
            while (!stop.load())
                if (device->clLogAddLine(stable, 100, __FILE__, "worker", __LINE__, "line") !=
                    CL_SUCCESS)
                    ++unexpected;
        });
    std::vector<cl_uint> seen;
    // Each round adds and removes a client while the workers log through the stable one. Changes
    // to the set of clients must not make a worker's lookup fail, and a released id must stop
    // working at once.
    for (int round = 0; round < 200; ++round)
    {
        cl_uint id = 0;
        ASSERT_EQ(CL_SUCCESS, device->clLogCreateClient(0, "transient", &id));
        seen.push_back(id);
        EXPECT_EQ(CL_SUCCESS, device->clLogAddLine(id, 100, __FILE__, "main", __LINE__, "x"));
        EXPECT_EQ(CL_SUCCESS, device->clLogReleaseClient(id));
        EXPECT_EQ(CL_ERR_KEY_NOT_FOUND, device->clLogAddLine(id, 100, __FILE__, "main", 1, "x"));
    }
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(0, unexpected.load());
    // Released only after the workers have ended; earlier, their lines would fail with
    // CL_ERR_KEY_NOT_FOUND and be counted as unexpected.
    EXPECT_EQ(CL_SUCCESS, device->clLogReleaseClient(stable));
    // Sorting puts equal ids side by side, where adjacent_find can see them: 5, 7, 5 becomes 5, 5,
    // 7. Reaching the end means that all 200 ids differ.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen.end(), std::adjacent_find(seen.begin(), seen.end())) << "ids are never reused";
    logger.SetActive(wasActive);
}

TEST(DeviceTest, ImageFormatSupportFollowsTheAgentsList)
{
    SharedPtr<Device> device = RootDevice();
    ASSERT_EQ(CL_SUCCESS, device->CreateInstance());
    cl_image_format rgba{CL_RGBA, CL_UNORM_INT8};
    // Only the channel order is invalid; the data type is the supported one, so the format has to
    // be matched as a pair.
    cl_image_format bogus{0x7777, CL_UNORM_INT8};
    // The second round repeats the questions, so an answer that was remembered must agree with the
    // first.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_TRUE(device->IsImageFormatSupported(rgba, CL_MEM_READ_WRITE, CL_MEM_OBJECT_IMAGE2D));
        EXPECT_FALSE(device->IsImageFormatSupported(bogus, CL_MEM_READ_WRITE, CL_MEM_OBJECT_IMAGE2D));
    }
    // Balances CreateInstance. The root device is shared, and an instance left open would keep its
    // agent non-null for later tests.
    device->CloseDeviceInstance();
}

// The device's front end comes from the agent's description, once: a second
// call hands out the same compiler, which compiles OpenCL C.
TEST(DeviceTest, FrontEndCompilerIsMadeOnceFromTheAgent)
{
    SharedPtr<Device> device = RootDevice();
    ASSERT_EQ(CL_SUCCESS, device->CreateInstance());
    const SharedPtr<FrontEndCompiler>& compiler = device->GetFrontEndCompiler();
    ASSERT_TRUE(compiler);
    // Compares the object addresses, since a second, equivalent compiler would also pass a test
    // for non-null.
    EXPECT_EQ(compiler.GetPtr(), device->GetFrontEndCompiler().GetPtr());

    char* binary = nullptr;
    size_t binarySize = 0;
    char* log = nullptr;
    EXPECT_EQ(CL_SUCCESS, compiler->CompileProgram("kernel void k(global int* p) { p[0] = 1; }", 0,
                                                   nullptr, nullptr, "", &binary, &binarySize, &log));
    EXPECT_NE(binary, nullptr);
    EXPECT_GT(binarySize, 0u);
    // The caller owns both buffers and frees them with delete[]; a log that is still null needs no
    // check, as delete[] accepts null.
    delete[] binary;
    delete[] log;
    device->CloseDeviceInstance();
}
