#include "FissionableDevice.h"

#include "DeviceAgentEntryPoints.h"

#include <CL/cl_ext_zemyx.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

namespace
{
/// Process-wide: every device and sub-device takes the next value.
std::atomic<uint16_t> DeviceFissionCounter{0};

constexpr cl_device_partition_property PARTITION_BY_NAMES_LIST_END =
    static_cast<cl_device_partition_property>(CL_PARTITION_BY_NAMES_LIST_END_ZEMYX);
/// The most processors a partition by names can list: the processor set of
/// the affinity helpers.
constexpr size_t kMaxPartitionNames = 1024;

// The agent's partition kinds as the framework numbers them for the cache
// domains: 4 L1, 5 L2, 6 L3, 7 L4, 8 NUMA.
constexpr cl_uint AGENT_KIND_L1 = 4;
constexpr cl_uint AGENT_KIND_L2 = 5;
constexpr cl_uint AGENT_KIND_L3 = 6;
constexpr cl_uint AGENT_KIND_L4 = 7;
constexpr cl_uint AGENT_KIND_NUMA = 8;

/// Agent partition failures: its invalid-value answer is the caller's fault,
/// anything else means the partition cannot be made.
cl_int TranslatePartitionResult(cl_dev_err_code result)
{
    if (result == CL_DEV_SUCCESS)
        return CL_SUCCESS;
    if (result == CL_DEV_INVALID_PROPERTIES)
        return CL_INVALID_VALUE;
    return CL_DEVICE_PARTITION_FAILED;
}
} // namespace

FissionableDevice::FissionableDevice(const ocl_entry_points& entryPoints, void* parentHandle)
    : OCLObject(nullptr, "FissionableDevice"), m_uiFissionId(DeviceFissionCounter.fetch_add(1))
{
    // A sub-device's parent is a device, whose record has the platform's
    // layout; the field keeps the address the device queries answer.
    SetParentHandle(static_cast<_cl_platform_id_int*>(parentHandle));
    SetEntryPoints(entryPoints);
}

cl_int FissionableDevice::AgentInfoAnswer(cl_uint agentDeviceId, cl_uint name, size_t size,
                                          void* value, size_t* sizeRet)
{
    size_t needed = 0;
    if (GetDeviceAgentEntryPoints().GetDeviceInfo(agentDeviceId, name, size, value, &needed) != 0)
        return CL_INVALID_VALUE;
    if (value != nullptr && size < needed)
        return CL_INVALID_VALUE;
    if (sizeRet != nullptr)
        *sizeRet = needed;
    return CL_SUCCESS;
}

cl_int FissionableDevice::FissionDevice(const cl_device_partition_property* properties,
                                        cl_uint numEntries, cl_dev_subdevice_id* handles,
                                        cl_uint* count, size_t* computeUnits)
{
    // The parent's default device queue is left alone: the agent keeps its
    // default command list until that queue itself unsets it.
    IOCLDeviceAgent* agent = GetDeviceAgent();
    if (agent == nullptr)
        return CL_DEVICE_NOT_AVAILABLE;
    cl_dev_subdevice_id parent = GetSubdeviceId();

    switch (properties[0])
    {
    case CL_DEVICE_PARTITION_EQUALLY:
    {
        if (properties[2] != 0)
            return CL_INVALID_VALUE;
        size_t n = static_cast<size_t>(properties[1]);
        if (n == 0)
            return CL_DEVICE_PARTITION_FAILED;
        cl_dev_err_code result = agent->clDevPartition(CL_DEV_PARTITION_EQUALLY, numEntries,
                                                       parent, count, &n, handles);
        if (result == CL_DEV_SUCCESS && computeUnits != nullptr)
            std::fill_n(computeUnits, std::min<cl_uint>(*count, numEntries), n);
        return TranslatePartitionResult(result);
    }
    case CL_DEVICE_PARTITION_BY_COUNTS:
    {
        std::vector<size_t> counts;
        for (const cl_device_partition_property* p = properties + 1;
             *p != CL_DEVICE_PARTITION_BY_COUNTS_LIST_END; ++p)
            counts.push_back(static_cast<size_t>(*p));
        if (counts.empty())
            return CL_DEVICE_PARTITION_FAILED;
        cl_uint maxSubDevices = 0;
        cl_uint units = 0;
        if (GetInfo(CL_DEVICE_PARTITION_MAX_SUB_DEVICES, sizeof(maxSubDevices), &maxSubDevices,
                    nullptr) != CL_SUCCESS ||
            GetInfo(CL_DEVICE_MAX_COMPUTE_UNITS, sizeof(units), &units, nullptr) != CL_SUCCESS)
            return CL_DEVICE_PARTITION_FAILED;
        // More sub-devices than the device may be split into, or more compute
        // units than it has (a negative count among them).
        size_t total = 0;
        for (size_t n : counts)
            if (__builtin_add_overflow(total, n, &total))
                total = SIZE_MAX;
        if (counts.size() > maxSubDevices || total > units)
            return CL_INVALID_DEVICE_PARTITION_COUNT;
        if (computeUnits != nullptr)
            std::copy_n(counts.begin(), std::min<size_t>(counts.size(), numEntries),
                        computeUnits);
        if (handles == nullptr)
        {
            *count = static_cast<cl_uint>(counts.size());
            return CL_SUCCESS;
        }
        *count = static_cast<cl_uint>(counts.size());
        return TranslatePartitionResult(agent->clDevPartition(
            CL_DEV_PARTITION_BY_COUNTS, numEntries, parent, count, counts.data(), handles));
    }
    case CL_DEVICE_PARTITION_BY_AFFINITY_DOMAIN:
    {
        // Only one domain, and one the device lists.
        cl_device_affinity_domain listed = 0;
        const auto domain = static_cast<cl_device_affinity_domain>(properties[1]);
        if (GetInfo(CL_DEVICE_PARTITION_AFFINITY_DOMAIN, sizeof(listed), &listed, nullptr) !=
                CL_SUCCESS ||
            (domain & (domain - 1)) != 0 || (domain & listed) == 0)
            return CL_INVALID_VALUE;
        cl_uint kind = 0;
        switch (properties[1])
        {
        case CL_DEVICE_AFFINITY_DOMAIN_NUMA: kind = AGENT_KIND_NUMA; break;
        case CL_DEVICE_AFFINITY_DOMAIN_L4_CACHE: kind = AGENT_KIND_L4; break;
        case CL_DEVICE_AFFINITY_DOMAIN_L3_CACHE: kind = AGENT_KIND_L3; break;
        case CL_DEVICE_AFFINITY_DOMAIN_L2_CACHE: kind = AGENT_KIND_L2; break;
        case CL_DEVICE_AFFINITY_DOMAIN_L1_CACHE: kind = AGENT_KIND_L1; break;
        case CL_DEVICE_AFFINITY_DOMAIN_NEXT_PARTITIONABLE: break;
        default: return CL_INVALID_VALUE;
        }
        if (kind != 0)
        {
            // Only the NUMA kind fills per-sub-device compute units.
            void* parameter = kind == AGENT_KIND_NUMA ? computeUnits : nullptr;
            return TranslatePartitionResult(
                agent->clDevPartition(static_cast<cl_dev_partition_prop>(kind), numEntries, parent,
                                      count, parameter, handles));
        }
        cl_dev_err_code result = CL_DEV_ERROR_FAIL;
        for (cl_uint candidate : {AGENT_KIND_NUMA, AGENT_KIND_L4, AGENT_KIND_L3, AGENT_KIND_L2,
                                  AGENT_KIND_L1})
        {
            cl_uint tried = *count;
            result = agent->clDevPartition(static_cast<cl_dev_partition_prop>(candidate),
                                           numEntries, parent, &tried, computeUnits, handles);
            if (result == CL_DEV_SUCCESS)
            {
                *count = tried;
                break;
            }
        }
        return TranslatePartitionResult(result);
    }
    case CL_DEVICE_PARTITION_BY_NAMES_ZEMYX:
    {
        // Processor 0 is a name like any other; the list ends at its -1. A
        // list longer than the processors the device can have, or a negative
        // name, is malformed (a list missing its end marker runs into one or
        // the other).
        std::vector<size_t> names;
        const cl_device_partition_property* p = properties + 1;
        for (; *p != PARTITION_BY_NAMES_LIST_END; ++p)
        {
            if (*p < 0 || names.size() >= kMaxPartitionNames)
                return CL_INVALID_VALUE;
            names.push_back(static_cast<size_t>(*p));
        }
        if (p[1] != 0)
            return CL_INVALID_VALUE;
        if (computeUnits != nullptr && numEntries > 0)
            computeUnits[0] = names.size();
        if (handles == nullptr)
        {
            *count = 1;
            return CL_SUCCESS;
        }
        *count = static_cast<cl_uint>(names.size());
        return TranslatePartitionResult(agent->clDevPartition(
            CL_DEV_PARTITION_BY_NAMES, numEntries, parent, count, names.data(), handles));
    }
    default:
        return CL_INVALID_VALUE;
    }
}

cl_int FissionableDevice::SetDefaultDeviceQueue(OclCommandQueue* queue, cl_dev_cmd_list list)
{
    std::lock_guard<std::mutex> lock(m_defaultQueueMutex);
    m_pDefaultDeviceQueue.store(queue);
    IOCLDeviceAgent* agent = GetDeviceAgent();
    return agent != nullptr ? agent->clDevSetDefaultCommandList(list) : CL_SUCCESS;
}

cl_int FissionableDevice::UnsetDefaultQueueIfEqual(OclCommandQueue* queue)
{
    std::lock_guard<std::mutex> lock(m_defaultQueueMutex);
    OclCommandQueue* expected = queue;
    if (!m_pDefaultDeviceQueue.compare_exchange_strong(expected, nullptr))
        return CL_SUCCESS;
    IOCLDeviceAgent* agent = GetDeviceAgent();
    return agent != nullptr ? agent->clDevSetDefaultCommandList(nullptr) : CL_SUCCESS;
}

OclCommandQueue* FissionableDevice::GetDefaultDeviceQueue()
{
    std::lock_guard<std::mutex> lock(m_defaultQueueMutex);
    return m_pDefaultDeviceQueue.load();
}

bool FissionableDevice::IsImageFormatSupported(const cl_image_format& format, cl_mem_flags flags,
                                               cl_mem_object_type imageType) const
{
    const IOCLDeviceAgent* constAgent = GetDeviceAgent();
    if (constAgent == nullptr)
        return false;
    // Asking for the supported formats changes nothing in the agent.
    IOCLDeviceAgent* agent = const_cast<IOCLDeviceAgent*>(constAgent);

    std::lock_guard<std::mutex> lock(m_imageFormatsMutex);
    auto key = std::make_pair(flags, imageType);
    auto found = m_imageFormats.find(key);
    if (found == m_imageFormats.end())
    {
        cl_uint count = 0;
        std::vector<cl_image_format> formats;
        if (agent->clDevGetSupportedImageFormats(flags, imageType, 0, nullptr, &count) ==
                CL_DEV_SUCCESS &&
            count > 0)
        {
            formats.resize(count);
            cl_uint written = 0;
            if (agent->clDevGetSupportedImageFormats(flags, imageType, count, formats.data(),
                                                     &written) != CL_DEV_SUCCESS)
                formats.clear();
            else if (written < count)
                formats.resize(written);
        }
        found = m_imageFormats.emplace(key, std::move(formats)).first;
    }
    for (const cl_image_format& supported : found->second)
        if (supported.image_channel_order == format.image_channel_order &&
            supported.image_channel_data_type == format.image_channel_data_type)
            return true;
    return false;
}

} // namespace Zemyx::OpenCL::Framework
