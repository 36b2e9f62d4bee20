#include "CPUDevice.h"

#include "BuiltInKernelRegistry.h"
#include "CPUDetect.h"
#include "DeviceCommands.h"
#include "DeviceHostInfo.h"
#include "DeviceLimits.h"
#include "SystemInfo.h"

#include <CL/cl_ext.h>
#include <CL/cl_ext_zemyx.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Device queries of the CPU device. They need no device instance: the
// framework asks while it builds its device list.

namespace Zemyx::OpenCL::CPUDevice
{

namespace
{
/// Native vector widths: char, short, int, long, float, double, half.
constexpr cl_uint CPU_DEVICE_NATIVE_VECTOR_WIDTH_SSE42[7] = {16, 8, 4, 2, 4, 2, 4};
constexpr cl_uint CPU_DEVICE_NATIVE_VECTOR_WIDTH_AVX[7] = {16, 8, 4, 2, 8, 4, 8};
constexpr cl_uint CPU_DEVICE_NATIVE_VECTOR_WIDTH_AVX2[7] = {32, 16, 8, 4, 8, 4, 8};
constexpr cl_uint CPU_DEVICE_NATIVE_VECTOR_WIDTH_AVX512[7] = {64, 32, 16, 8, 16, 8, 32};

constexpr cl_device_partition_property CPU_SUPPORTED_FISSION_MODES[4] = {
    0x1087, 0x1086, 0x4052, 0x1088};

/// PCI vendor id reported for the platform vendor; a neutral placeholder.
constexpr cl_uint kPlatformVendorId = 0xFFFF;
// Kernels enqueue kernels on device queues, and the default device queue can
// be replaced; every on-device queue answer agrees with that.
constexpr cl_device_device_enqueue_capabilities kDeviceEnqueueCapabilities =
    CL_DEVICE_QUEUE_SUPPORTED | CL_DEVICE_QUEUE_REPLACEABLE_DEFAULT;
constexpr bool kOnDeviceQueues = (kDeviceEnqueueCapabilities & CL_DEVICE_QUEUE_SUPPORTED) != 0;

const char* const kOpenCLVersions[7] = {"OpenCL 1.0 ", nullptr, "OpenCL 1.2 ", "OpenCL 2.0 ",
                                        "OpenCL 2.1 ", "OpenCL 2.2 ", "OpenCL 3.0 "};

const cl_uint* NativeWidths(const IDeviceHostInfo& host)
{
    const Utils::CPUDetect& detect = host.Detect();
    if (detect.IsFeatureSupportedOnHost(Utils::CFS_AVX512F))
        return CPU_DEVICE_NATIVE_VECTOR_WIDTH_AVX512;
    if (detect.IsFeatureSupportedOnHost(Utils::CFS_AVX2))
        return CPU_DEVICE_NATIVE_VECTOR_WIDTH_AVX2;
    if (detect.IsFeatureSupportedOnHost(Utils::CFS_AVX))
        return CPU_DEVICE_NATIVE_VECTOR_WIDTH_AVX;
    return CPU_DEVICE_NATIVE_VECTOR_WIDTH_SSE42;
}

cl_uint ThreadsPerCore()
{
    static const cl_uint value = Utils::IsHyperThreadingEnabled() ? 2 : 1;
    return value;
}

cl_uint NumPhysicalCores()
{
    static const cl_uint value =
        static_cast<cl_uint>(Utils::GetNumberOfProcessors()) / ThreadsPerCore();
    return value;
}

int PhysicalCoresPerNode()
{
    static const int value = [] {
        const unsigned nodes = Utils::GetMaxNumaNode();
        return static_cast<int>(NumPhysicalCores() / (nodes ? nodes : 1));
    }();
    return value;
}

int VersionCode()
{
    static const int value = GetCPUDeviceConfig().GetOpenCLVersion();
    return value;
}

cl_name_version NameVersion(const char* name, unsigned major, unsigned minor, unsigned patch)
{
    cl_name_version entry{};
    entry.version = (major << 22) + (minor << 12) + patch;
    std::strncpy(entry.name, name, sizeof(entry.name) - 1);
    return entry;
}

/// One answer: the bytes to copy. Scalars and other short answers stay in the
/// object itself, so the frequent queries allocate nothing.
class Answer
{
public:
    template <class T> void Scalar(T value) { Bytes(&value, sizeof(T)); }
    void Bytes(const void* data, size_t size)
    {
        m_size = size;
        if (size <= sizeof(m_inline))
        {
            if (size)
                std::memcpy(m_inline, data, size);
            return;
        }
        m_large.assign(static_cast<const unsigned char*>(data),
                       static_cast<const unsigned char*>(data) + size);
    }
    void String(const std::string& text) { Bytes(text.c_str(), text.size() + 1); }
    const unsigned char* Data() const { return m_size <= sizeof(m_inline) ? m_inline : m_large.data(); }
    size_t Size() const { return m_size; }

private:
    unsigned char m_inline[64];
    size_t m_size = 0;
    std::vector<unsigned char> m_large;
};

/// Fills `answer` for `param` on the processor `host` describes; false for a
/// parameter the device does not answer.
bool Compute(const IDeviceHostInfo& host, cl_uint devId, cl_uint param, Answer& answer)
{
    // Values read from the configuration are fetched only by the queries that
    // need them, so the frequent scalar queries allocate nothing.
    auto maxWG = [] { return GetCPUDeviceConfig().GetDeviceMaxWGSize(); };
    const cl_uint n = static_cast<cl_uint>(Utils::GetNumberOfProcessors());
    auto doubles = [] { return CPUDeviceConfig::IsDoubleSupported(); };
    auto halves = [] { return GetCPUDeviceConfig().IsHalfSupported(); };
    auto cacheRegs = [&] {
        unsigned long long regs[4] = {0x80000006ull, 0, 0, 0};
        host.Cpuid(regs);
        return regs[2];
    };
    auto cacheLine = [&] { return static_cast<cl_uint>(cacheRegs() & 0xFF); };
    auto leaf1 = [&](unsigned long long regs[4]) {
        regs[0] = 1;
        regs[1] = regs[2] = regs[3] = 0;
        host.Cpuid(regs);
    };

    switch (param)
    {
    case CL_DEVICE_TYPE: answer.Scalar<cl_device_type>(CL_DEVICE_TYPE_CPU); return true;
    case CL_DEVICE_VENDOR_ID: answer.Scalar<cl_uint>(kPlatformVendorId); return true;
    case CL_DEVICE_MAX_COMPUTE_UNITS:
    {
        // A worker count the configuration caps (all bits set when it does
        // not) caps the compute units the device offers.
        const uint32_t workers = GetCPUDeviceConfig().GetNumTBBWorkers();
        answer.Scalar<cl_uint>(std::max<cl_uint>(1, std::min<cl_uint>(n, workers)));
        return true;
    }
    case CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS: answer.Scalar<cl_uint>(3); return true;
    case CL_DEVICE_MAX_WORK_GROUP_SIZE: answer.Scalar<size_t>(maxWG()); return true;
    case CL_DEVICE_MAX_WORK_ITEM_SIZES:
    {
        const size_t sizes[3] = {maxWG(), maxWG(), maxWG()};
        answer.Bytes(sizes, sizeof(sizes));
        return true;
    }
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_CHAR:
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_SHORT:
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_INT:
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_LONG:
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_FLOAT: answer.Scalar<cl_uint>(1); return true;
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_DOUBLE: answer.Scalar<cl_uint>(doubles() ? 1 : 0); return true;
    case CL_DEVICE_MAX_CLOCK_FREQUENCY:
        answer.Scalar<cl_uint>(static_cast<cl_uint>(Utils::MaxClockFrequency()));
        return true;
    case CL_DEVICE_ADDRESS_BITS: answer.Scalar<cl_uint>(64); return true;
    case CL_DEVICE_MAX_READ_IMAGE_ARGS:
    case CL_DEVICE_MAX_WRITE_IMAGE_ARGS:
    case CL_DEVICE_MAX_SAMPLERS:
    case CL_DEVICE_MAX_CONSTANT_ARGS:
    case CL_DEVICE_MAX_READ_WRITE_IMAGE_ARGS: answer.Scalar<cl_uint>(480); return true;
    case CL_DEVICE_MAX_MEM_ALLOC_SIZE:
    case 0x1185: answer.Scalar<cl_ulong>(GetMaxMemAllocSize()); return true;
    case CL_DEVICE_IMAGE2D_MAX_WIDTH:
    case CL_DEVICE_IMAGE2D_MAX_HEIGHT: answer.Scalar<size_t>(16384); return true;
    case CL_DEVICE_IMAGE3D_MAX_WIDTH:
    case CL_DEVICE_IMAGE3D_MAX_HEIGHT:
    case CL_DEVICE_IMAGE3D_MAX_DEPTH:
    case CL_DEVICE_IMAGE_MAX_ARRAY_SIZE: answer.Scalar<size_t>(2048); return true;
    case CL_DEVICE_IMAGE_SUPPORT: answer.Scalar<cl_uint>(1); return true;
    case CL_DEVICE_MAX_PARAMETER_SIZE: answer.Scalar<size_t>(3840); return true;
    case CL_DEVICE_MEM_BASE_ADDR_ALIGN: answer.Scalar<cl_uint>(1024); return true;
    case CL_DEVICE_MIN_DATA_TYPE_ALIGN_SIZE: answer.Scalar<cl_uint>(128); return true;
    case CL_DEVICE_SINGLE_FP_CONFIG: answer.Scalar<cl_device_fp_config>(7); return true;
    case CL_DEVICE_GLOBAL_MEM_CACHE_TYPE: answer.Scalar<cl_uint>(CL_READ_WRITE_CACHE); return true;
    case CL_DEVICE_GLOBAL_MEM_CACHELINE_SIZE:
    case CL_DEVICE_IMAGE_PITCH_ALIGNMENT:
    case CL_DEVICE_IMAGE_BASE_ADDRESS_ALIGNMENT:
    case CL_DEVICE_PREFERRED_PLATFORM_ATOMIC_ALIGNMENT:
    case CL_DEVICE_PREFERRED_GLOBAL_ATOMIC_ALIGNMENT: answer.Scalar<cl_uint>(cacheLine()); return true;
    case CL_DEVICE_GLOBAL_MEM_CACHE_SIZE:
        answer.Scalar<cl_ulong>(((cacheRegs() >> 16) & 0xFFFF) * 1024ull);
        return true;
    case CL_DEVICE_GLOBAL_MEM_SIZE: answer.Scalar<cl_ulong>(GetGlobalMemorySize()); return true;
    case CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE: answer.Scalar<cl_ulong>(Utils::kMaxConstantBufferSize); return true;
    case CL_DEVICE_LOCAL_MEM_TYPE: answer.Scalar<cl_uint>(CL_GLOBAL); return true;
    case CL_DEVICE_LOCAL_MEM_SIZE: answer.Scalar<cl_ulong>(GetLocalMemorySize()); return true;
    case CL_DEVICE_ERROR_CORRECTION_SUPPORT: answer.Scalar<cl_uint>(0); return true;
    case CL_DEVICE_PROFILING_TIMER_RESOLUTION:
        answer.Scalar<size_t>(static_cast<size_t>(Utils::ProfilingTimerResolution()));
        return true;
    case CL_DEVICE_ENDIAN_LITTLE:
    case CL_DEVICE_AVAILABLE: answer.Scalar<cl_uint>(1); return true;
    case CL_DEVICE_EXECUTION_CAPABILITIES: answer.Scalar<cl_ulong>(3); return true;
    case CL_DEVICE_QUEUE_ON_HOST_PROPERTIES: answer.Scalar<cl_ulong>(3); return true;
    case CL_DEVICE_NAME:
    {
        // Processors pad the brand string with blanks on either side.
        const std::string& brand = host.Detect().GetCPUBrandString();
        const size_t first = brand.find_first_not_of(' ');
        answer.String(first == std::string::npos ? std::string("Unknown CPU")
                                                 : brand.substr(first, brand.find_last_not_of(' ') - first + 1));
        return true;
    }
    case CL_DEVICE_VENDOR: answer.String(VENDOR_STRING); return true;
    case CL_DRIVER_VERSION: answer.String(Utils::GetModuleProductVersion()); return true;
    case CL_DEVICE_PROFILE: answer.String("FULL_PROFILE"); return true;
    case CL_DEVICE_VERSION:
    {
        const int code = VersionCode();
        const char* version = code >= 1 && code <= 7 ? kOpenCLVersions[code - 1] : nullptr;
        answer.String(std::string(version ? version : "OpenCL 1.0 ") + "(Build 0)");
        return true;
    }
    case CL_DEVICE_EXTENSIONS: answer.String(CPUDeviceConfig::GetExtensions()); return true;
    case CL_DEVICE_DOUBLE_FP_CONFIG: answer.Scalar<cl_device_fp_config>(doubles() ? 63 : 0); return true;
    case CL_DEVICE_HALF_FP_CONFIG: answer.Scalar<cl_device_fp_config>(6); return true;
    case CL_DEVICE_PREFERRED_VECTOR_WIDTH_HALF: answer.Scalar<cl_uint>(halves() ? 1 : 0); return true;
    case CL_DEVICE_HOST_UNIFIED_MEMORY: answer.Scalar<cl_uint>(1); return true;
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_CHAR:
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_SHORT:
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_INT:
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_LONG:
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_FLOAT:
        answer.Scalar<cl_uint>(NativeWidths(host)[param - CL_DEVICE_NATIVE_VECTOR_WIDTH_CHAR]);
        return true;
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_DOUBLE: answer.Scalar<cl_uint>(doubles() ? NativeWidths(host)[5] : 0); return true;
    case CL_DEVICE_NATIVE_VECTOR_WIDTH_HALF: answer.Scalar<cl_uint>(halves() ? NativeWidths(host)[6] : 0); return true;
    case CL_DEVICE_OPENCL_C_VERSION: answer.String("OpenCL C 3.0 "); return true;
    case CL_DEVICE_BUILT_IN_KERNELS:
    {
        const auto* registry = BuiltInKernels::BuiltInKernelRegistry::GetInstance();
        std::string names(registry->GetBuiltInKernelListLength() + 1, '\0');
        registry->GetBuiltInKernelList(names.data(), names.size());
        answer.String(names.c_str());
        return true;
    }
    case CL_DEVICE_IMAGE_MAX_BUFFER_SIZE: answer.Scalar<size_t>(0x40000000); return true;
    case CL_DEVICE_PARTITION_MAX_SUB_DEVICES: answer.Scalar<cl_uint>(n); return true;
    case CL_DEVICE_PARTITION_PROPERTIES:
        answer.Bytes(CPU_SUPPORTED_FISSION_MODES,
                     (Utils::GetMaxNumaNode() < 2 ? 3 : 4) * sizeof(cl_device_partition_property));
        return true;
    case CL_DEVICE_PARTITION_AFFINITY_DOMAIN:
        answer.Scalar<cl_device_affinity_domain>(Utils::GetMaxNumaNode() < 2 ? 0 : 33);
        return true;
    case CL_DEVICE_PRINTF_BUFFER_SIZE: answer.Scalar<size_t>(0x100000); return true;
    case CL_DEVICE_MAX_GLOBAL_VARIABLE_SIZE:
    case CL_DEVICE_GLOBAL_VARIABLE_PREFERRED_TOTAL_SIZE: answer.Scalar<size_t>(65536); return true;
    case CL_DEVICE_QUEUE_ON_DEVICE_PROPERTIES:
        answer.Scalar<cl_ulong>(kOnDeviceQueues ? 3 : 0);
        return true;
    case CL_DEVICE_QUEUE_ON_DEVICE_PREFERRED_SIZE:
        answer.Scalar<cl_uint>(kOnDeviceQueues ? DeviceCommands::DEVICE_QUEUE_PREFERRED_SIZE : 0);
        return true;
    case CL_DEVICE_QUEUE_ON_DEVICE_MAX_SIZE:
        answer.Scalar<cl_uint>(kOnDeviceQueues ? DeviceCommands::DEVICE_QUEUE_MAX_SIZE : 0);
        return true;
    // Device queues are bounded by memory only.
    case CL_DEVICE_MAX_ON_DEVICE_QUEUES:
        answer.Scalar<cl_uint>(kOnDeviceQueues ? 0xFFFFFFFFu : 0);
        return true;
    case CL_DEVICE_MAX_ON_DEVICE_EVENTS:
        answer.Scalar<cl_uint>(kOnDeviceQueues ? DeviceCommands::MAX_DEVICE_EVENTS : 0);
        return true;
    case CL_DEVICE_SVM_CAPABILITIES: answer.Scalar<cl_ulong>(15); return true;
    case CL_DEVICE_MAX_PIPE_ARGS: answer.Scalar<cl_uint>(16); return true;
    case CL_DEVICE_PIPE_MAX_ACTIVE_RESERVATIONS:
    {
        const uint64_t divisor = maxWG() * (n ? n : 1);
        answer.Scalar<cl_uint>(static_cast<cl_uint>(0x7FFFFFFEull / divisor));
        return true;
    }
    case CL_DEVICE_PIPE_MAX_PACKET_SIZE: answer.Scalar<cl_uint>(1024); return true;
    case CL_DEVICE_PREFERRED_LOCAL_ATOMIC_ALIGNMENT: answer.Scalar<cl_uint>(0); return true;
    case CL_DEVICE_IL_VERSION: answer.String("SPIR-V_1.0 SPIR-V_1.1 SPIR-V_1.2 SPIR-V_1.3 SPIR-V_1.4"); return true;
    case CL_DEVICE_MAX_NUM_SUB_GROUPS: answer.Scalar<cl_uint>(static_cast<cl_uint>(maxWG() >> 2)); return true;
    case CL_DEVICE_SUB_GROUP_INDEPENDENT_FORWARD_PROGRESS: answer.Scalar<cl_uint>(0); return true;
    case CL_DEVICE_NUMERIC_VERSION: answer.Scalar<cl_uint>(0xC00000); return true;
    case CL_DEVICE_EXTENSIONS_WITH_VERSION:
    {
        const auto& list = CPUDeviceConfig::GetExtensionsWithVersion();
        answer.Bytes(list.data(), list.size() * sizeof(cl_name_version));
        return true;
    }
    case CL_DEVICE_ILS_WITH_VERSION:
    {
        const cl_name_version ils[5] = {NameVersion("SPIR-V", 1, 0, 0), NameVersion("SPIR-V", 1, 1, 0),
                                        NameVersion("SPIR-V", 1, 2, 0), NameVersion("SPIR-V", 1, 3, 0),
                                        NameVersion("SPIR-V", 1, 4, 0)};
        answer.Bytes(ils, sizeof(ils));
        return true;
    }
    case CL_DEVICE_BUILT_IN_KERNELS_WITH_VERSION: answer.Bytes(nullptr, 0); return true;
    case CL_DEVICE_ATOMIC_MEMORY_CAPABILITIES: answer.Scalar<cl_ulong>(0x77); return true;
    case CL_DEVICE_ATOMIC_FENCE_CAPABILITIES: answer.Scalar<cl_ulong>(0x7F); return true;
    case CL_DEVICE_NON_UNIFORM_WORK_GROUP_SUPPORT:
    case CL_DEVICE_WORK_GROUP_COLLECTIVE_FUNCTIONS_SUPPORT:
    case CL_DEVICE_GENERIC_ADDRESS_SPACE_SUPPORT:
    case CL_DEVICE_PIPE_SUPPORT: answer.Scalar<cl_uint>(1); return true;
    case CL_DEVICE_OPENCL_C_ALL_VERSIONS:
    {
        const cl_name_version versions[5] = {
            NameVersion("OpenCL C", 3, 0, 0), NameVersion("OpenCL C", 2, 0, 0),
            NameVersion("OpenCL C", 1, 2, 0), NameVersion("OpenCL C", 1, 1, 0),
            NameVersion("OpenCL C", 1, 0, 0)};
        answer.Bytes(versions, sizeof(versions));
        return true;
    }
    case CL_DEVICE_PREFERRED_WORK_GROUP_SIZE_MULTIPLE: answer.Scalar<size_t>(128); return true;
    case CL_DEVICE_UUID_KHR:
    {
        unsigned long long regs[4];
        leaf1(regs);
        const unsigned vendor = Utils::CPUDetect::GetVendor();
        const uint16_t vendorId = vendor == 0 ? static_cast<uint16_t>(kPlatformVendorId) : 0;
        unsigned char uuid[16];
        const uint32_t eax = static_cast<uint32_t>(regs[0]), ecx = static_cast<uint32_t>(regs[2]),
                       edx = static_cast<uint32_t>(regs[3]);
        const uint16_t id = static_cast<uint16_t>(devId);
        std::memcpy(uuid + 0, &vendorId, 2);
        std::memcpy(uuid + 2, &eax, 4);
        std::memcpy(uuid + 6, &ecx, 4);
        std::memcpy(uuid + 10, &edx, 4);
        std::memcpy(uuid + 14, &id, 2);
        answer.Bytes(uuid, sizeof(uuid));
        return true;
    }
    case CL_DRIVER_UUID_KHR:
    {
        unsigned char uuid[16] = {};
        const char* version = Utils::GetModuleProductVersion();
        std::strncpy(reinterpret_cast<char*>(uuid), version ? version : "", sizeof(uuid));
        answer.Bytes(uuid, sizeof(uuid));
        return true;
    }
    case CL_DEVICE_LUID_VALID_KHR: answer.Scalar<cl_uint>(0); return true;
    case CL_DEVICE_LUID_KHR: answer.Scalar<cl_ulong>(0); return true;
    case CL_DEVICE_NODE_MASK_KHR: answer.Scalar<cl_uint>(0); return true;
    case CL_DEVICE_OPENCL_C_FEATURES:
    {
        const auto& list = CPUDeviceConfig::GetOpenCLCFeaturesWithVersion();
        answer.Bytes(list.data(), list.size() * sizeof(cl_name_version));
        return true;
    }
    case CL_DEVICE_DEVICE_ENQUEUE_CAPABILITIES:
        answer.Scalar<cl_device_device_enqueue_capabilities>(kDeviceEnqueueCapabilities);
        return true;
    case CL_DEVICE_LATEST_CONFORMANCE_VERSION_PASSED: answer.String("v2024-08-08-00"); return true;
    case CL_DEVICE_INTEGER_DOT_PRODUCT_CAPABILITIES_KHR: answer.Scalar<cl_ulong>(3); return true;
    case CL_DEVICE_INTEGER_DOT_PRODUCT_ACCELERATION_PROPERTIES_8BIT_KHR:
    case CL_DEVICE_INTEGER_DOT_PRODUCT_ACCELERATION_PROPERTIES_4x8BIT_PACKED_KHR:
    {
        const cl_uint ones[6] = {1, 1, 1, 1, 1, 1};
        answer.Bytes(ones, sizeof(ones));
        return true;
    }
    // Printf in recorded kernels, simultaneous use and out-of-order queues;
    // device-side enqueue joins once kernels that enqueue kernels build.
    case CL_DEVICE_COMMAND_BUFFER_CAPABILITIES_KHR:
        // Kernel printf, device-side enqueue, simultaneous use, out-of-order.
        answer.Scalar<cl_ulong>(kOnDeviceQueues ? 15 : 13);
        return true;
    case CL_DEVICE_COMMAND_BUFFER_REQUIRED_QUEUE_PROPERTIES_KHR: answer.Scalar<cl_ulong>(0); return true;
    case CL_DEVICE_SUB_GROUP_SIZES_ZEMYX:
    {
        const size_t sizes[5] = {4, 8, 16, 32, 64};
        answer.Bytes(sizes, sizeof(sizes));
        return true;
    }
    case CL_DEVICE_HOST_MEM_CAPABILITIES_ZEMYX:
    case CL_DEVICE_DEVICE_MEM_CAPABILITIES_ZEMYX:
    case CL_DEVICE_SINGLE_DEVICE_SHARED_MEM_CAPABILITIES_ZEMYX:
    case CL_DEVICE_CROSS_DEVICE_SHARED_MEM_CAPABILITIES_ZEMYX:
    case CL_DEVICE_SHARED_SYSTEM_MEM_CAPABILITIES_ZEMYX: answer.Scalar<cl_ulong>(15); return true;
    case CL_DEVICE_SINGLE_FP_ATOMIC_CAPABILITIES_ZEMYX: answer.Scalar<cl_ulong>(0x70007); return true;
    case CL_DEVICE_DOUBLE_FP_ATOMIC_CAPABILITIES_ZEMYX: answer.Scalar<cl_ulong>(doubles() ? 0x70007 : 0); return true;
    case CL_DEVICE_HALF_FP_ATOMIC_CAPABILITIES_ZEMYX: answer.Scalar<cl_ulong>(halves() ? 0x70007 : 0); return true;
    case CL_DEVICE_IP_VERSION_ZEMYX:
        answer.Scalar<cl_uint>(static_cast<cl_uint>(host.Detect().GetCPU()));
        return true;
    case CL_DEVICE_ID_ZEMYX:
    {
        unsigned long long regs[4];
        leaf1(regs);
        answer.Scalar<cl_uint>(static_cast<cl_uint>(regs[0]));
        return true;
    }
    case CL_DEVICE_NUM_SLICES_ZEMYX: answer.Scalar<cl_uint>(Utils::GetMaxNumaNode()); return true;
    case CL_DEVICE_NUM_SUB_SLICES_PER_SLICE_ZEMYX: answer.Scalar<cl_uint>(1); return true;
    case CL_DEVICE_NUM_EUS_PER_SUB_SLICE_ZEMYX: answer.Scalar<cl_uint>(PhysicalCoresPerNode()); return true;
    case CL_DEVICE_NUM_THREADS_PER_EU_ZEMYX: answer.Scalar<cl_uint>(ThreadsPerCore()); return true;
    case CL_DEVICE_FEATURE_CAPABILITIES_ZEMYX: answer.Scalar<cl_ulong>(0); return true;
    default:
        return false;
    }
}
} // namespace

cl_dev_err_code CPUDevice::clDevGetDeviceInfo(cl_uint devId, cl_uint param, size_t valueSize,
                                              void* value, size_t* valueSizeRet)
{
    return GetDeviceInfo(RunningHost(), devId, param, valueSize, value, valueSizeRet);
}

cl_dev_err_code CPUDevice::GetDeviceInfo(const IDeviceHostInfo& host, cl_uint devId, cl_uint param,
                                         size_t valueSize, void* value, size_t* valueSizeRet)
{
    Answer answer;
    if (!Compute(host, devId, param, answer))
        return CL_DEV_INVALID_VALUE;
    const size_t size = answer.Size();
    if (valueSizeRet)
        *valueSizeRet = size;
    if (!value)
        return CL_DEV_SUCCESS;
    if (valueSize < size)
        return CL_DEV_INVALID_VALUE;
    if (size)
        std::memcpy(value, answer.Data(), size);
    return CL_DEV_SUCCESS;
}

} // namespace Zemyx::OpenCL::CPUDevice
