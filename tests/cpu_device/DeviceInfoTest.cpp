#include "CPUDevice.h"
#include "SystemInfo.h"
#include "CPUDetect.h"
#include "DeviceHostInfo.h"
#include "SubdeviceDesc.h"
#include "TestDoubles.h"
#include "TopologyProvider.h"

#include <CL/cl_ext.h>
#include <CL/cl_ext_zemyx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::CPUDevice;

namespace
{

/// A processor described by its features and brand.
class FakeCPUSource : public Utils::ICPUInfoSource
{
public:
    explicit FakeCPUSource(std::vector<std::string> features, std::string brand = "Test CPU @ 3.00GHz")
        : m_features(std::move(features)), m_brand(std::move(brand))
    {
    }
    std::string GetHostCPUName() override { return "x86-64"; }
    llvm::StringMap<bool> GetHostCPUFeatures() override
    {
        llvm::StringMap<bool> map;
        for (const std::string& name : m_features)
            map[name] = true;
        return map;
    }
    std::string GetBrandString() override { return m_brand; }
    std::string GetVendorString() override { return "GenuineZemyx"; }

private:
    std::vector<std::string> m_features;
    std::string m_brand;
};

/// A processor described by its features and brand, with fixed CPUID leaves.
class InjectedHost : public IDeviceHostInfo
{
public:
    explicit InjectedHost(std::vector<std::string> features, std::string brand = "Test CPU @ 3.00GHz")
        : m_source(std::move(features), std::move(brand)), m_detect(m_source)
    {
    }
    const Utils::CPUDetect& Detect() const override { return m_detect; }
    void Cpuid(unsigned long long regs[4]) const override
    {
        if (regs[0] == 1)
        {
            regs[0] = 0x000A0671;
            regs[1] = 0;
            regs[2] = 0x7FFAFBFF;
            regs[3] = 0xBFEBFBFF;
        }
        else if (regs[0] == 0x80000006)
        {
            regs[0] = regs[1] = regs[3] = 0;
            regs[2] = (512ull << 16) | 64; // 512 KiB cache, 64-byte lines
        }
    }

private:
    FakeCPUSource m_source;
    Utils::CPUDetect m_detect;
};

/// A machine of `nodes` NUMA nodes over the processors the process may use.
class FakeTopology : public Utils::ITopologyProvider
{
public:
    explicit FakeTopology(unsigned nodes) : m_nodes(nodes) {}
    Utils::TopologyDescription Load() override
    {
        Utils::TopologyDescription d;
        cpu_set_t mask;
        CPU_ZERO(&mask);
        sched_getaffinity(0, sizeof(mask), &mask);
        std::vector<unsigned> cpus;
        for (unsigned i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &mask))
                cpus.push_back(i);
        d.processCpuSet = cpus;
        d.packages.push_back({0, cpus});
        d.coreCount = static_cast<int>(cpus.size());
        d.hardwareThreadCount = static_cast<int>(cpus.size());
        for (unsigned k = 0; k < m_nodes; ++k)
        {
            Utils::TopologyDescription::Object node{k, {}};
            for (size_t i = k; i < cpus.size(); i += m_nodes)
                node.processors.push_back(cpus[i]);
            if (node.processors.empty())
                node.processors.push_back(cpus[0]);
            d.numaNodes.push_back(node);
        }
        return d;
    }
    unsigned long long GetNumberOfProcessors() override
    {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        sched_getaffinity(0, sizeof(mask), &mask);
        return static_cast<unsigned long long>(CPU_COUNT(&mask));
    }

private:
    unsigned m_nodes;
};

struct InstalledTopology
{
    explicit InstalledTopology(unsigned nodes)
    {
        Utils::SetTopologyProvider(std::make_unique<FakeTopology>(nodes));
    }
    ~InstalledTopology() { Utils::SetTopologyProvider(nullptr); }
};

/// The device's answer on the processor `host` describes, or through the
/// exported query on the running host.
cl_dev_err_code Info(const IDeviceHostInfo* host, cl_uint devId, cl_uint param, size_t size,
                     void* value, size_t* sizeRet)
{
    return host ? Zemyx::OpenCL::CPUDevice::CPUDevice::GetDeviceInfo(*host, devId, param, size, value, sizeRet)
                : clDevGetDeviceInfo(devId, param, size, value, sizeRet);
}

template <class T> T Query(cl_uint param, const IDeviceHostInfo* host = nullptr)
{
    T value{};
    size_t size = 0;
    EXPECT_EQ(Info(host, 0, param, sizeof(T), &value, &size), CL_DEV_SUCCESS) << std::hex << param;
    EXPECT_EQ(size, sizeof(T)) << std::hex << param;
    return value;
}

std::string QueryString(cl_uint param, const IDeviceHostInfo* host = nullptr)
{
    size_t size = 0;
    EXPECT_EQ(Info(host, 0, param, 0, nullptr, &size), CL_DEV_SUCCESS);
    std::string text(size, '\0');
    EXPECT_EQ(Info(host, 0, param, size, text.data(), nullptr), CL_DEV_SUCCESS);
    EXPECT_EQ(text.back(), '\0');
    text.pop_back();
    return text;
}

TEST(DeviceInfo, ConstantAnswers)
{
    InjectedHost host({"sse2", "avx", "avx2"});
    const uint64_t maxWG = GetCPUDeviceConfig().GetDeviceMaxWGSize();
    struct Case
    {
        cl_uint code;
        size_t size;
        uint64_t value;
    } cases[] = {
        {0x1000, 8, 2}, {0x1001, 4, 0xFFFF}, {0x1003, 4, 3}, {0x1004, 8, maxWG},
        {0x1006, 4, 1}, {0x100A, 4, 1}, {0x100B, 4, 1}, {0x100D, 4, 64}, {0x100E, 4, 480},
        {0x100F, 4, 480}, {0x1011, 8, 16384}, {0x1012, 8, 16384}, {0x1013, 8, 2048},
        {0x1015, 8, 2048}, {0x1016, 4, 1}, {0x1017, 8, 3840}, {0x1018, 4, 480},
        {0x1019, 4, 1024}, {0x101A, 4, 128}, {0x101B, 8, 7}, {0x101C, 4, 2},
        {0x101D, 4, 64}, {0x101E, 8, 512 * 1024}, {0x1020, 8, 131072}, {0x1021, 4, 480},
        {0x1022, 4, 2}, {0x1024, 4, 0}, {0x1026, 4, 1}, {0x1027, 4, 1}, {0x1029, 8, 3},
        {0x102A, 8, 3}, {0x1032, 8, 63}, {0x1033, 8, 6}, {0x1034, 4, 1}, {0x1035, 4, 1},
        {0x1036, 4, 32}, {0x1037, 4, 16}, {0x1038, 4, 8}, {0x1039, 4, 4}, {0x103A, 4, 8},
        {0x103B, 4, 4}, {0x103C, 4, 8}, {0x1040, 8, 0x40000000}, {0x1041, 8, 2048},
        {0x1049, 8, 0x100000}, {0x104A, 4, 64}, {0x104B, 4, 64}, {0x104C, 4, 480},
        {0x104D, 8, 65536}, {0x104E, 8, 3}, {0x104F, 4, 1024 * 1024}, {0x1050, 4, 16 * 1024 * 1024}, {0x1051, 4, 0xFFFFFFFF},
        {0x1052, 4, 4096},
        {0x1053, 8, 15}, {0x1054, 8, 65536}, {0x1055, 4, 16}, {0x1057, 4, 1024},
        {0x1058, 4, 64}, {0x1059, 4, 64}, {0x105A, 4, 0}, {0x105C, 4, maxWG >> 2},
        {0x105D, 4, 0}, {0x105E, 4, 0xC00000}, {0x1063, 8, 0x77}, {0x1064, 8, 0x7F},
        {0x1065, 4, 1}, {0x1067, 8, 128}, {0x1068, 4, 1}, {0x1069, 4, 1}, {0x106C, 4, 0},
        {0x106D, 8, 0}, {0x106E, 4, 0}, {0x1070, 8, 3}, {0x1071, 4, 1}, {0x1073, 8, 3},
        {0x12A9, 8, 15}, {0x12AA, 8, 0}, {0x4190, 8, 15}, {0x4194, 8, 15},
        {0x4231, 8, 0x70007}, {0x4232, 8, 0x70007}, {0x4233, 8, 0x70007},
        {0x4250, 4, static_cast<uint64_t>(host.Detect().GetCPU())}, {0x4251, 4, 0x000A0671},
        {0x4253, 4, 1}, {0x4256, 8, 0},
    };
    for (const Case& c : cases)
    {
        uint64_t value = 0;
        size_t size = 0;
        ASSERT_EQ(Info(&host, 0, c.code, sizeof(value), &value, &size), CL_DEV_SUCCESS)
            << std::hex << c.code;
        EXPECT_EQ(size, c.size) << std::hex << c.code;
        EXPECT_EQ(value, c.value) << std::hex << c.code;
    }
    EXPECT_EQ(Query<cl_ulong>(0x1185, &host), Query<cl_ulong>(0x1010, &host));

    EXPECT_EQ(QueryString(CL_DEVICE_NAME, &host), "Test CPU @ 3.00GHz");
    EXPECT_EQ(QueryString(CL_DEVICE_VENDOR, &host), "Zemyx(R) Corporation");
    EXPECT_EQ(QueryString(CL_DEVICE_PROFILE, &host), "FULL_PROFILE");
    EXPECT_EQ(QueryString(CL_DEVICE_VERSION, &host), "OpenCL 3.0 (Build 0)");
    EXPECT_EQ(QueryString(CL_DEVICE_OPENCL_C_VERSION, &host), "OpenCL C 3.0 ");
    EXPECT_EQ(QueryString(CL_DEVICE_BUILT_IN_KERNELS, &host), "");
    EXPECT_EQ(QueryString(0x105B, &host), "SPIR-V_1.0 SPIR-V_1.1 SPIR-V_1.2 SPIR-V_1.3 SPIR-V_1.4");
    EXPECT_EQ(QueryString(0x1072, &host), "v2024-08-08-00");
}

/// Sets an environment variable for the scope, restoring it after.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(DeviceInfo, NameComputeUnitsAndClockAsApplicationsSeeThem)
{
    {
        InjectedHost host({"sse2"}, "   Padded CPU @ 2.00GHz    ");
        EXPECT_EQ(QueryString(CL_DEVICE_NAME, &host), "Padded CPU @ 2.00GHz");
    }
    {
        InjectedHost host({"sse2"}, "     ");
        EXPECT_EQ(QueryString(CL_DEVICE_NAME, &host), "Unknown CPU");
    }

    const cl_uint n = static_cast<cl_uint>(Utils::GetNumberOfProcessors());
    ScopedEnv noCus("SYCL_CPU_NUM_CUS", nullptr);
    ScopedEnv noAlias("MORVA_CPU_NUM_CUS", nullptr);
    struct Case
    {
        const char* cus;
        const char* workers;
        cl_uint expected;
    };
    for (const Case& c : {Case{nullptr, nullptr, n}, Case{"1", nullptr, 1}, Case{"100000", nullptr, n},
                          Case{nullptr, "2", std::min<cl_uint>(2, n)}, Case{nullptr, "0", 1},
                          Case{"1", "100000", 1}})
    {
        ScopedEnv cus("SYCL_CPU_NUM_CUS", c.cus);
        ScopedEnv workers("CL_CONFIG_CPU_TBB_NUM_WORKERS", c.workers);
        EXPECT_EQ(Query<cl_uint>(CL_DEVICE_MAX_COMPUTE_UNITS), c.expected)
            << (c.cus ? c.cus : "-") << " " << (c.workers ? c.workers : "-");
    }

    // From the brand string, or else from the kernel: known on every host.
    EXPECT_GT(Query<cl_uint>(CL_DEVICE_MAX_CLOCK_FREQUENCY), 0u);
}

TEST(DeviceInfo, ListsAndRecords)
{
    InjectedHost host({"sse2", "sse3", "ssse3", "sse4.1", "sse4.2"});
    cl_name_version versions[5];
    size_t size = 0;
    ASSERT_EQ(Info(&host, 0, 0x1066, sizeof(versions), versions, &size), CL_DEV_SUCCESS);
    EXPECT_EQ(size, 340u);
    EXPECT_STREQ(versions[0].name, "OpenCL C");
    EXPECT_EQ(versions[0].version, 3u << 22);
    EXPECT_EQ(versions[4].version, 1u << 22);
    ASSERT_EQ(Info(&host, 0, 0x1061, sizeof(versions), versions, &size), CL_DEV_SUCCESS);
    EXPECT_EQ(size, 340u);
    EXPECT_EQ(versions[4].version, (1u << 22) + (4u << 12));
    EXPECT_EQ(Info(&host, 0, 0x1062, 0, nullptr, &size), CL_DEV_SUCCESS);
    EXPECT_EQ(size, 0u);

    size_t sizes[5];
    ASSERT_EQ(Info(&host, 0, 0x4108, sizeof(sizes), sizes, &size), CL_DEV_SUCCESS);
    EXPECT_EQ(size, 40u);
    EXPECT_EQ(sizes[4], 64u);

    unsigned char uuid[16];
    ASSERT_EQ(Info(&host, 7, 0x106A, sizeof(uuid), uuid, &size), CL_DEV_SUCCESS);
    uint32_t eax = 0;
    uint16_t id = 0;
    std::memcpy(&eax, uuid + 2, 4);
    std::memcpy(&id, uuid + 14, 2);
    EXPECT_EQ(eax, 0x000A0671u);
    EXPECT_EQ(id, 7u);

    const auto& extensions = CPUDeviceConfig::GetExtensionsWithVersion();
    ASSERT_EQ(Info(&host, 0, 0x1060, 0, nullptr, &size), CL_DEV_SUCCESS);
    EXPECT_EQ(size, extensions.size() * 68);
    const auto& features = CPUDeviceConfig::GetOpenCLCFeaturesWithVersion();
    ASSERT_EQ(Info(&host, 0, 0x106F, 0, nullptr, &size), CL_DEV_SUCCESS);
    EXPECT_EQ(size, features.size() * 68);
}

TEST(DeviceInfo, AnsweringRule)
{
    char buffer[64] = {};
    size_t size = 0;
    EXPECT_EQ(clDevGetDeviceInfo(0, CL_DEVICE_VERSION, 20, buffer, &size), CL_DEV_INVALID_VALUE);
    EXPECT_EQ(size, 21u);
    EXPECT_EQ(buffer[0], '\0');
    size = 0;
    EXPECT_EQ(clDevGetDeviceInfo(0, CL_DEVICE_VERSION, 0, nullptr, &size), CL_DEV_SUCCESS);
    EXPECT_EQ(size, 21u);

    for (cl_uint code : {0x1028u, 0x1031u, 0x103Eu, 0x1042u, 0x1046u, 0x1047u, 0x1048u, 0x105Fu,
                         0x0FFFu, 0x4257u, 0xFFFFFFFFu})
    {
        size = 12345;
        uint64_t value = 99;
        EXPECT_EQ(clDevGetDeviceInfo(0, code, sizeof(value), &value, &size), CL_DEV_INVALID_VALUE)
            << std::hex << code;
        EXPECT_EQ(size, 12345u) << std::hex << code;
        EXPECT_EQ(value, 99u) << std::hex << code;
    }
}

TEST(DeviceInfo, NativeWidthsFollowTheInjectedFeatures)
{
    struct Case
    {
        std::vector<std::string> features;
        cl_uint intWidth, floatWidth;
    } cases[] = {
        {{"sse2", "avx", "avx2", "avx512f"}, 16, 16},
        {{"sse2", "avx", "avx2"}, 8, 8},
        {{"sse2", "avx"}, 4, 8},
        {{"sse2", "sse3", "ssse3", "sse4.1", "sse4.2"}, 4, 4},
    };
    for (const Case& c : cases)
    {
        InjectedHost host(c.features);
        EXPECT_EQ(Query<cl_uint>(CL_DEVICE_NATIVE_VECTOR_WIDTH_INT, &host), c.intWidth);
        EXPECT_EQ(Query<cl_uint>(CL_DEVICE_NATIVE_VECTOR_WIDTH_FLOAT, &host), c.floatWidth);
    }
}

TEST(DeviceInfo, PartitionAnswersFollowTheNumaNodes)
{
    {
        InstalledTopology topology(1);
        size_t size = 0;
        cl_device_partition_property props[4];
        ASSERT_EQ(clDevGetDeviceInfo(0, 0x1044, sizeof(props), props, &size), CL_DEV_SUCCESS);
        EXPECT_EQ(size, 24u);
        EXPECT_EQ(props[0], 0x1087);
        EXPECT_EQ(props[2], 0x4052);
        EXPECT_EQ(Query<cl_ulong>(0x1045), 0u);
        EXPECT_EQ(Query<cl_uint>(0x4252), 1u);
    }
    {
        InstalledTopology topology(2);
        size_t size = 0;
        cl_device_partition_property props[4];
        ASSERT_EQ(clDevGetDeviceInfo(0, 0x1044, sizeof(props), props, &size), CL_DEV_SUCCESS);
        EXPECT_EQ(size, 32u);
        EXPECT_EQ(props[3], 0x1088);
        EXPECT_EQ(Query<cl_ulong>(0x1045), 33u);
        EXPECT_EQ(Query<cl_uint>(0x4252), 2u);
    }
}

TEST(DeviceInfo, DoublePrecisionAnswersAgree)
{
    const bool doubles = CPUDeviceConfig::IsDoubleSupported();
    EXPECT_TRUE(doubles) << "every x86-64 processor has IEEE doubles";
    EXPECT_EQ(Query<cl_uint>(0x100B), doubles ? 1u : 0u);
    EXPECT_EQ(Query<cl_ulong>(0x1032), doubles ? 63u : 0u);
    EXPECT_EQ(Query<cl_uint>(0x103B) != 0, doubles);
    EXPECT_EQ(Query<cl_ulong>(0x4232) != 0, doubles);
    const std::string extensions = QueryString(CL_DEVICE_EXTENSIONS);
    EXPECT_EQ(extensions.find("cl_khr_fp64 ") != std::string::npos, doubles);
    EXPECT_EQ(CPUDeviceConfig::GetOpenCLCFeatures().find("__opencl_c_fp64") != std::string::npos,
              doubles);
    EXPECT_EQ(GetCPUDevInfo().bDoubleSupport, doubles);
}

TEST(DeviceInfo, ExtensionTextShape)
{
    const std::string text = QueryString(CL_DEVICE_EXTENSIONS);
    EXPECT_EQ(text.rfind("cl_khr_spirv_linkonce_odr cl_khr_fp64 cl_khr_fp16", 0), 0u) << text;
    EXPECT_NE(text.front(), ' ');
    EXPECT_NE(text.back(), ' ');
    EXPECT_EQ(text.find("  "), std::string::npos);
    const auto& list = CPUDeviceConfig::GetExtensionsWithVersion();
    EXPECT_EQ(list.size(), 43u);
    EXPECT_STREQ(list.back().name, "cl_zemyx_subgroup_local_block_io");
    bool sawCommandBuffer = false;
    for (const cl_name_version& entry : list)
        if (std::string(entry.name) == "cl_khr_command_buffer")
        {
            sawCommandBuffer = true;
            EXPECT_EQ(entry.version, (9u << 12) + 5u);
        }
    EXPECT_TRUE(sawCommandBuffer);
    EXPECT_EQ(GetCPUDevInfo().sExtensionStrings, CPUDeviceConfig::GetExtensions().c_str());
}

TEST(FrontEndRecordVariant, SourceProfilingFlagFollowsTheLatestInit)
{
    if (!std::getenv("ZEMYX_TEST_EXPECT_TESKO"))
        GTEST_SKIP() << "configuration variant only";
    CPUDeviceTests::FakeCallbacks callbacks;
    IOCLDeviceAgent* device = nullptr;
    ASSERT_EQ(clDevCreateDeviceInstance(0, &callbacks, nullptr, &device), CL_DEV_SUCCESS);
    auto* info = static_cast<const ClangFE::CLANG_DEV_INFO*>(
        device->clDevGetFECompilerDecription().clDevFEDeviceInfo());
    EXPECT_TRUE(info->bEnableSourceLevelProfiling);
    EXPECT_TRUE(info->bImageSupport);
    device->clDevCloseDevice();
}

} // namespace

namespace
{

/// Fills `count` slices of 64 bytes of a buffer through a list, each with its
/// own byte, and waits for their completion reports.
void FillThroughList(IOCLDeviceAgent* device, cl_dev_cmd_list list, IOCLDevMemoryObject* buffer,
                     unsigned char seed, size_t count, CPUDeviceTests::FakeCallbacks& callbacks)
{
    std::vector<cl_dev_cmd_param_fill> params(count);
    std::vector<cl_dev_cmd_desc> descs(count);
    std::vector<cl_dev_cmd_desc*> pointers;
    for (size_t i = 0; i < count; ++i)
    {
        params[i].memObj = buffer;
        params[i].dim_count = 1;
        params[i].offset[0] = 64 * i;
        params[i].region[0] = 64;
        params[i].pattern[0] = static_cast<cl_uchar>(seed + i);
        params[i].pattern_size = 1;
        descs[i].type = CL_DEV_CMD_FILL_BUFFER;
        descs[i].data = &params[i];
        descs[i].params = &params[i];
        pointers.push_back(&descs[i]);
    }
    // Earlier calls may have used the same addresses: only reports from now
    // on count.
    const size_t firstReport = callbacks.Reports().size();
    ASSERT_EQ(device->clDevCommandListExecute(list, pointers.data(), static_cast<cl_uint>(count)), CL_DEV_SUCCESS);
    device->clDevFlushCommandList(list);
    // Lists of a device that refuses joining answer without waiting: the
    // reports tell when the commands ended.
    auto completed = [&] {
        const std::vector<CPUDeviceTests::StatusReport> reports = callbacks.Reports();
        size_t done = 0;
        for (size_t r = firstReport; r < reports.size(); ++r)
            for (const cl_dev_cmd_param_fill& p : params)
                done += reports[r].data == &p && reports[r].status == CL_DEV_CMD_COMPLETE ? 1 : 0;
        return done;
    };
    CPUDeviceTests::WaitFor([&] { return completed() == count; });
    EXPECT_EQ(completed(), count);
    for (cl_dev_cmd_desc* desc : pointers)
        device->clDevReleaseCommand(desc);
}

// Workers entering named and NUMA-node sub-devices pin themselves through
// the device's thread-to-core table; several application threads keep such
// sub-devices busy at once (ThreadSanitizer runs). Pinning moves the
// process's workers for good, so this runs in a process of its own.
TEST(SubDeviceWorkVariant, NamedAndNodeSubDevicesRunWorkFromSeveralThreads)
{
    if (!std::getenv("ZEMYX_TEST_SUBDEVICE_WORK"))
        GTEST_SKIP() << "runs in its own process";
    const size_t processors = static_cast<size_t>(Utils::GetNumberOfProcessors());
    if (processors < 2)
        GTEST_SKIP() << "needs two processors for two nodes";
    CPUDeviceTests::ResetBackendDouble();
    InstalledTopology topology(2);
    CPUDeviceTests::FakeCallbacks callbacks;
    IOCLDeviceAgent* device = nullptr;
    ASSERT_EQ(clDevCreateDeviceInstance(0, &callbacks, nullptr, &device), CL_DEV_SUCCESS);

    std::vector<cl_dev_subdevice_id> subdevices(2);
    size_t perNode[2] = {};
    cl_uint count = 2;
    ASSERT_EQ(device->clDevPartition(CL_DEV_PARTITION_AFFINITY_NUMA, 2, nullptr, &count, perNode, subdevices.data()),
              CL_DEV_SUCCESS);
    const cl_uint* map = nullptr;
    size_t units = 0;
    device->clDevGetComputeUnitMap(&map, &units);
    std::vector<size_t> names = {map[0], map[1]};
    cl_dev_subdevice_id named = nullptr;
    count = 1;
    ASSERT_EQ(device->clDevPartition(CL_DEV_PARTITION_BY_NAMES, 1, nullptr, &count, names.data(), &named),
              CL_DEV_SUCCESS);
    subdevices.push_back(named);

    constexpr int kThreadsPerSubDevice = 3;
    constexpr size_t kSlices = 16;
    std::vector<std::unique_ptr<CPUDeviceTests::FakeMemObject>> stores;
    std::vector<IOCLDevMemoryObject*> buffers;
    for (size_t i = 0; i < subdevices.size() * kThreadsPerSubDevice; ++i)
    {
        stores.push_back(std::make_unique<CPUDeviceTests::FakeMemObject>(CL_MEM_OBJECT_BUFFER, 1, 64 * kSlices));
        const size_t dims[1] = {64 * kSlices};
        IOCLDevMemoryObject* buffer = nullptr;
        ASSERT_EQ(device->clDevCreateMemoryObject(nullptr, CL_MEM_READ_WRITE, nullptr, 1, dims, stores.back().get(),
                                                  &buffer),
                  CL_DEV_SUCCESS);
        buffers.push_back(buffer);
    }
    std::vector<std::thread> threads;
    for (size_t s = 0; s < subdevices.size(); ++s)
        for (int t = 0; t < kThreadsPerSubDevice; ++t)
            threads.emplace_back([&, s, t] {
                const size_t index = s * kThreadsPerSubDevice + t;
                cl_dev_cmd_list list = nullptr;
                ASSERT_EQ(device->clDevCreateCommandList(CL_DEV_LIST_OUT_OF_ORDER, subdevices[s], &list),
                          CL_DEV_SUCCESS);
                for (int round = 0; round < 4; ++round)
                    FillThroughList(device, list, buffers[index], static_cast<unsigned char>(16 * index + round),
                                    kSlices, callbacks);
                device->clDevReleaseCommandList(list);
            });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t index = 0; index < stores.size(); ++index)
    {
        const auto* bytes = static_cast<const unsigned char*>(stores[index]->GetRawData());
        for (size_t i = 0; i < 64 * kSlices; ++i)
            ASSERT_EQ(bytes[i], static_cast<unsigned char>(16 * index + 3 + i / 64)) << index << " " << i;
    }
    for (IOCLDevMemoryObject* buffer : buffers)
        buffer->clDevMemObjRelease();
    for (cl_dev_subdevice_id id : subdevices)
    {
        static_cast<SubdeviceDesc*>(id)->teDevice->ShutDown();
        delete static_cast<SubdeviceDesc*>(id);
    }
    device->clDevCloseDevice();
}

TEST(NumaPartition, OnePerNodeAndNeverPastTheCallersArrays)
{
    CPUDeviceTests::ResetBackendDouble();
    InstalledTopology topology(2);
    CPUDeviceTests::FakeCallbacks callbacks;
    IOCLDeviceAgent* device = nullptr;
    ASSERT_EQ(clDevCreateDeviceInstance(0, &callbacks, nullptr, &device), CL_DEV_SUCCESS);

    cl_uint count = 0;
    ASSERT_EQ(device->clDevPartition(CL_DEV_PARTITION_AFFINITY_NUMA, 0, nullptr, &count, nullptr, nullptr),
              CL_DEV_SUCCESS);
    EXPECT_EQ(count, 2u);

    size_t perNode[2] = {77, 77};
    cl_dev_subdevice_id out[2] = {};
    count = 1;
    EXPECT_EQ(device->clDevPartition(CL_DEV_PARTITION_AFFINITY_NUMA, 1, nullptr, &count, perNode, out),
              CL_DEV_INVALID_VALUE);
    EXPECT_EQ(perNode[0], 77u);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(device->clDevPartition(CL_DEV_PARTITION_AFFINITY_NUMA, 2, nullptr, &count, nullptr, out),
              CL_DEV_INVALID_VALUE);

    const size_t processors = static_cast<size_t>(Utils::GetNumberOfProcessors());
    if (processors >= 2)
    {
        ASSERT_EQ(device->clDevPartition(CL_DEV_PARTITION_AFFINITY_NUMA, 2, nullptr, &count, perNode, out),
                  CL_DEV_SUCCESS);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(perNode[0] + perNode[1], processors);
        auto* node = static_cast<SubdeviceDesc*>(out[1]);
        EXPECT_TRUE(node->bNamed);
        EXPECT_TRUE(node->bNuma);
        EXPECT_EQ(node->uiNumComputeUnits, perNode[1]);
        EXPECT_TRUE(static_cast<Zemyx::OpenCL::CPUDevice::CPUDevice*>(device)->IsPinMasterAllowed());
        // Further partitioning of a node is not possible.
        size_t one = 1;
        cl_dev_subdevice_id nested[4] = {};
        cl_uint nestedCount = 1;
        EXPECT_EQ(device->clDevPartition(CL_DEV_PARTITION_BY_COUNTS, 4, out[0], &nestedCount, &one, nested),
                  CL_DEV_NOT_POSSIBLE_IN_STATE);
        // Lists on a node sub-device reserve nothing.
        cl_dev_cmd_list a = nullptr, b = nullptr;
        ASSERT_EQ(device->clDevCreateCommandList(0, out[0], &a), CL_DEV_SUCCESS);
        ASSERT_EQ(device->clDevCreateCommandList(0, out[0], &b), CL_DEV_SUCCESS);
        device->clDevReleaseCommandList(a);
        device->clDevReleaseCommandList(b);
        for (cl_dev_subdevice_id id : out)
        {
            static_cast<SubdeviceDesc*>(id)->teDevice->ShutDown();
            delete static_cast<SubdeviceDesc*>(id);
        }
    }
    device->clDevCloseDevice();
}

} // namespace
