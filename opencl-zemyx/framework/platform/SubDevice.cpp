/*
 * Represents one partition of a device and keeps both its parent and the root device alive. The
 * constructor copies the partition list and opens an instance on the root; the destructor gives
 * the agent's sub-device back and closes that instance. Info queries are answered here when the
 * partition changes the answer, and go to the root device otherwise.
 */
#include "SubDevice.h"

#include "DeviceAgentEntryPoints.h"
#include "InfoAnswer.h"

#include <CL/cl_ext.h>
#include <CL/cl_ext_zemyx.h>

namespace Zemyx::OpenCL::Framework
{

SubDevice::SubDevice(const SharedPtr<FissionableDevice>& parent, size_t computeUnits,
                     cl_dev_subdevice_id subdeviceId,
                     const cl_device_partition_property* properties)
    : FissionableDevice(parent->GetEntryPoints(), parent->GetHandle()),
      m_pRootDevice(parent->GetRootDevice()), m_pParentDevice(parent),
      m_pSubdeviceId(subdeviceId), m_numComputeUnits(computeUnits)
{
    if (properties != nullptr)
    {
        m_partitionType = static_cast<cl_uint>(properties[0]);
        // A by-names list carries a -1 end before its terminating 0, a
        // by-counts list its list end; every other list ends at its first 0.
        const cl_device_partition_property* p = properties;
        if (properties[0] == CL_DEVICE_PARTITION_BY_NAMES_ZEMYX)
        {
            // Copies the type, the names and then the end mark: {BY_NAMES, 0, 1, -1, 0} is stored
            // unchanged, since a name of 0 does not stop the loop.
            while (*p != CL_PARTITION_BY_NAMES_LIST_END_ZEMYX)
                m_pProperties.push_back(*p++);
            m_pProperties.push_back(*p++);
        }
        else if (properties[0] == CL_DEVICE_PARTITION_BY_COUNTS)
        {
            m_pProperties.push_back(*p++);
            // The list end is itself 0, so {BY_COUNTS, 2, 2, 0} is stored as {BY_COUNTS, 2, 2, 0,
            // 0}.
            while (*p != CL_DEVICE_PARTITION_BY_COUNTS_LIST_END)
                m_pProperties.push_back(*p++);
            m_pProperties.push_back(CL_DEVICE_PARTITION_BY_COUNTS_LIST_END);
        }
        else
        {
            while (*p != 0)
                m_pProperties.push_back(*p++);
        }
        m_pProperties.push_back(0);
    }
    // Paired with CloseDeviceInstance in the destructor.
    m_pRootDevice->CreateInstance();
}

SubDevice::~SubDevice()
{
    // The sub-device must be released before the instance is closed, because this may be the
    // root's last open instance.
    IOCLDeviceAgent* agent = m_pRootDevice->GetDeviceAgent();
    // Teardown (the keep-storage mark) leaves the agent alone, as the root
    // device does.
    if (!IsTerminating() && !IsKeepMemory() && agent != nullptr)
        agent->clDevReleaseSubdevice(m_pSubdeviceId);
    m_pRootDevice->CloseDeviceInstance();
}

cl_int SubDevice::GetInfo(cl_int name, size_t size, void* value, size_t* sizeRet) const
{
    switch (name)
    {
    case CL_DEVICE_MAX_COMPUTE_UNITS:
    {
        cl_uint units = static_cast<cl_uint>(m_numComputeUnits);
        return AnswerInfoValue(&units, sizeof(units), size, value, sizeRet);
    }
    case CL_DEVICE_PARENT_DEVICE:
    {
        const void* parent = GetParentHandle();
        return AnswerInfoValue(&parent, sizeof(parent), size, value, sizeRet);
    }
    case CL_DEVICE_PARTITION_MAX_SUB_DEVICES:
    {
        // A by-names partition or a single unit cannot be split again and answers 0; 4 units
        // answer 4.
        cl_uint maxSubDevices = (m_partitionType == CL_DEVICE_PARTITION_BY_NAMES_ZEMYX ||
                                 m_numComputeUnits < 2)
                                    ? 0
                                    : static_cast<cl_uint>(m_numComputeUnits);
        return AnswerInfoValue(&maxSubDevices, sizeof(maxSubDevices), size, value, sizeRet);
    }
    case CL_DEVICE_PARTITION_PROPERTIES:
        // A lone 0 says that no further partitioning is supported; other partition types get the
        // root's list.
        if (m_partitionType == CL_DEVICE_PARTITION_BY_AFFINITY_DOMAIN)
        {
            cl_device_partition_property none = 0;
            return AnswerInfoValue(&none, sizeof(none), size, value, sizeRet);
        }
        break;
    case CL_DEVICE_PARTITION_AFFINITY_DOMAIN:
    {
        cl_device_affinity_domain none = 0;
        return AnswerInfoValue(&none, sizeof(none), size, value, sizeRet);
    }
    case CL_DEVICE_PARTITION_TYPE:
        return AnswerInfoValue(m_pProperties.data(),
                              m_pProperties.size() * sizeof(cl_device_partition_property), size,
                              value, sizeRet);
    case CL_DEVICE_REFERENCE_COUNT:
    {
        cl_uint count = static_cast<cl_uint>(GetApiRefCount());
        return AnswerInfoValue(&count, sizeof(count), size, value, sizeRet);
    }
    case CL_DEVICE_UUID_KHR:
    {
        // Asked with the fission id in place of the agent's device id, so every
        // sub-device has an identifier of its own.
        return AgentInfoAnswer(GetFissionId(), CL_DEVICE_UUID_KHR, size, value, sizeRet);
    }
    case CL_DEVICE_NUM_SLICES_ZEMYX:
        // True for {EQUALLY, 1, 0}, for example. The size test covers a sub-device built with null
        // properties, whose list is empty.
        if (m_pProperties.size() >= 2 && m_pProperties[1] == 1)
        {
            cl_uint one = 1;
            return AnswerInfoValue(&one, sizeof(one), size, value, sizeRet);
        }
        break;
    default:
        break;
    }
    // Asks the root rather than the parent, so a partition of a partition skips the levels
    // between.
    return m_pRootDevice->GetInfo(name, size, value, sizeRet);
}

} // namespace Zemyx::OpenCL::Framework
