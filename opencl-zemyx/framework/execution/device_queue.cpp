#include "device_queue.h"

#include <algorithm>
#include <cstring>

namespace Zemyx::OpenCL::Framework
{

DeviceQueue::DeviceQueue(const SharedPtr<Context>& context, cl_device_id device,
                         cl_command_queue_properties properties, EventsManager* eventsManager,
                         bool isDefault, cl_uint size)
    : OclCommandQueue(context, device, properties, eventsManager), m_bIsDefault(isDefault),
      m_uiSize(size)
{
}

DeviceQueue::~DeviceQueue()
{
    if (m_pDevice)
    {
        std::lock_guard<std::mutex> lock(DefaultQueueMutex());
        m_pDevice->UnsetDefaultQueueIfEqual(this);
    }
}

std::mutex& DeviceQueue::DefaultQueueMutex()
{
    static std::mutex mutex;
    return mutex;
}

cl_int DeviceQueue::Initialize()
{
    IOCLDeviceAgent* agent = GetDeviceAgent();
    cl_dev_cmd_list_props props = CL_DEV_LIST_OUT_OF_ORDER;
    if (m_bProfilingEnabled)
        props |= CL_DEV_LIST_PROFILING;
    if (m_bIsDefault)
        props |= CL_DEV_LIST_DEFAULT_QUEUE;
    // The size in KiB, rounded up; a queue holds at least one.
    const cl_uint kib = std::max<cl_uint>(1, m_uiSize / 1024 + (m_uiSize % 1024 != 0));
    props |= std::min<cl_uint>(kib, 0xFFFF) << CL_DEV_LIST_QUEUE_SIZE_SHIFT;
    if (agent == nullptr ||
        agent->clDevCreateCommandList(props, m_pDevice->GetSubdeviceId(), &m_devCommandList) < 0)
    {
        m_devCommandList = nullptr;
        return CL_OUT_OF_RESOURCES;
    }
    if (m_bIsDefault)
    {
        // Of two default queues created concurrently only the first becomes
        // the default.
        std::lock_guard<std::mutex> lock(DefaultQueueMutex());
        if (m_pDevice->GetDefaultDeviceQueue() == nullptr)
            m_pDevice->SetDefaultDeviceQueue(this, m_devCommandList);
    }
    return CL_SUCCESS;
}

long DeviceQueue::Release()
{
    std::lock_guard<std::mutex> lock(DefaultQueueMutex());
    long left = OclCommandQueue::Release();
    if (left == 0 && m_pDevice)
        m_pDevice->UnsetDefaultQueueIfEqual(this);
    return left;
}

cl_int DeviceQueue::GetInfoInternal(cl_int name, void* buffer, size_t bufferSize,
                                    size_t* sizeOut) const
{
    switch (name)
    {
    case CL_QUEUE_PROPERTIES:
    {
        cl_command_queue_properties properties = 0;
        if (OclCommandQueue::GetInfoInternal(name, &properties, sizeof(properties), nullptr) < 0)
            return CL_INVALID_VALUE;
        properties |= CL_QUEUE_ON_DEVICE;
        if (m_bIsDefault)
            properties |= CL_QUEUE_ON_DEVICE_DEFAULT;
        if (buffer != nullptr && bufferSize < sizeof(properties))
            return CL_INVALID_VALUE;
        if (buffer != nullptr)
            std::memcpy(buffer, &properties, sizeof(properties));
        if (sizeOut != nullptr)
            *sizeOut = sizeof(properties);
        return CL_SUCCESS;
    }
    case CL_QUEUE_SIZE:
        if (buffer != nullptr && bufferSize < sizeof(m_uiSize))
            return CL_INVALID_VALUE;
        if (buffer != nullptr)
            std::memcpy(buffer, &m_uiSize, sizeof(m_uiSize));
        if (sizeOut != nullptr)
            *sizeOut = sizeof(m_uiSize);
        return CL_SUCCESS;
    default:
        return OclCommandQueue::GetInfoInternal(name, buffer, bufferSize, sizeOut);
    }
}

} // namespace Zemyx::OpenCL::Framework
