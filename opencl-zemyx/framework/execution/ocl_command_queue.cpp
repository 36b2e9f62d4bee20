/*
 * Sets up and tears down a queue's device command list through the device's agent, and answers the
 * application's queries about the queue. The constructor takes the device and profiling data from
 * the context; Initialize must then succeed before there is a command list to cancel, look up or
 * release. Calls to the device go through GetDeviceAgent, whose null result each caller handles in
 * its own way. Queries enter at GetInfo, which copies the stored property list out directly and
 * sends other names through the virtual GetInfoInternal and a local buffer.
 */
#include "ocl_command_queue.h"

#include <cstring>

namespace Zemyx::OpenCL::Framework
{

OclCommandQueue::OclCommandQueue(const SharedPtr<Context>& context, cl_device_id device,
                                 cl_command_queue_properties properties,
                                 EventsManager* eventsManager)
    : OCLObject(context ? context->GetHandleRecord() : nullptr, "OclCommandQueue"),
      m_pContext(context), m_pEventsManager(eventsManager), m_clDeviceHandle(device),
      m_bProfilingEnabled((properties & CL_QUEUE_PROFILING_ENABLE) != 0 ? 1 : 0),
      m_bOutOfOrderEnabled((properties & CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE) != 0 ? 1 : 0),
      m_queueProperties(properties)
{
    // Without a context, m_pDevice stays empty, so GetDeviceAgent returns null and Initialize
    // answers CL_OUT_OF_RESOURCES.
    if (context)
    {
        m_pDevice = context->GetDevice(device);
        m_pProfData = context->GetProfData();
    }
    if (Utils::IsAnyLoggingEnabled())
        m_pLoggerClient = std::make_shared<Utils::LoggerClient>("OclCommandQueue Logger Client",
                                                                Utils::LL_DEBUG);
}

OclCommandQueue::~OclCommandQueue()
{
    if (m_devCommandList != nullptr)
    {
        if (IOCLDeviceAgent* agent = GetDeviceAgent())
            agent->clDevReleaseCommandList(m_devCommandList);
        m_devCommandList = nullptr;
    }
}

IOCLDeviceAgent* OclCommandQueue::GetDeviceAgent() const
{
    return m_pDevice ? m_pDevice->GetDeviceAgent() : nullptr;
}

cl_int OclCommandQueue::Initialize()
{
    IOCLDeviceAgent* agent = GetDeviceAgent();
    // A non-null agent implies that m_pDevice is set, so the order of this test guards the
    // GetSubdeviceId call.
    if (agent == nullptr ||
        agent->clDevCreateCommandList(0, m_pDevice->GetSubdeviceId(), &m_devCommandList) < 0)
    {
        // Clears whatever a failed create may have written, so the destructor does not release it
        // as a list.
        m_devCommandList = nullptr;
        return CL_OUT_OF_RESOURCES;
    }
    return CL_SUCCESS;
}

cl_int OclCommandQueue::CancelAll()
{
    // Set before the agent is looked up, so the queue is marked cancelled even when no agent
    // exists; the call succeeds in that case too.
    m_bCancelAll = true;
    if (IOCLDeviceAgent* agent = GetDeviceAgent())
        agent->clDevCommandListCancel(m_devCommandList);
    return CL_SUCCESS;
}

void OclCommandQueue::SetProperties(std::vector<cl_queue_properties>& properties)
{
    if (!properties.empty())
        m_vProperties.swap(properties);
}

bool OclCommandQueue::IsPropertiesSupported(cl_command_queue_properties properties) const
{
    // A request passes only if it has no bit outside the supported mask: with supported 1 and
    // requested 3, 3 & ~1 leaves 2 and the answer is false. A missing device or a failed device
    // query counts as unsupported.
    cl_command_queue_properties supported = 0;
    if (!m_pDevice || m_pDevice->GetInfo(CL_DEVICE_QUEUE_ON_HOST_PROPERTIES, sizeof(supported),
                                         &supported, nullptr) < 0)
        return false;
    return (properties & ~supported) == 0;
}

TaskExecutor::ITaskList* OclCommandQueue::GetDeviceCommandListPtr() const
{
    IOCLDeviceAgent* agent = GetDeviceAgent();
    return agent != nullptr ? agent->clDevGetCommandListPtr(m_devCommandList) : nullptr;
}

cl_int OclCommandQueue::GetInfoInternal(cl_int name, void* buffer, size_t bufferSize,
                                        size_t* sizeOut) const
{
    // Points at a member or at one of the locals below. Those locals are declared outside the
    // switch because they must live until the memcpy after it.
    const void* answer = nullptr;
    size_t answerSize = 0;
    cl_context context = m_pContext ? m_pContext->GetHandle() : nullptr;
    cl_uint refCount = static_cast<cl_uint>(GetApiRefCount());
    cl_command_queue_properties properties = m_queueProperties;
    cl_command_queue defaultQueue = nullptr;
    switch (name)
    {
    case CL_QUEUE_CONTEXT:
        answer = &context;
        answerSize = sizeof(context);
        break;
    case CL_QUEUE_DEVICE:
        answer = &m_clDeviceHandle;
        answerSize = sizeof(m_clDeviceHandle);
        break;
    case CL_QUEUE_REFERENCE_COUNT:
        answer = &refCount;
        answerSize = sizeof(refCount);
        break;
    case CL_QUEUE_PROPERTIES:
        answer = &properties;
        answerSize = sizeof(properties);
        break;
    // Returns without writing sizeOut, so GetInfo reports its initial 0.
    case CL_QUEUE_SIZE:
        return CL_INVALID_COMMAND_QUEUE;
    case CL_QUEUE_DEVICE_DEFAULT:
    {
        OclCommandQueue* queue = m_pDevice ? m_pDevice->GetDefaultDeviceQueue() : nullptr;
        if (queue == nullptr)
            return CL_INVALID_VALUE;
        defaultQueue = queue->GetHandle();
        answer = &defaultQueue;
        answerSize = sizeof(defaultQueue);
        break;
    }
    case CL_QUEUE_PROPERTIES_ARRAY:
        answer = m_vProperties.data();
        answerSize = m_vProperties.size() * sizeof(cl_queue_properties);
        break;
    default:
        if (sizeOut != nullptr)
            *sizeOut = 0;
        return CL_INVALID_VALUE;
    }
    if (buffer != nullptr && bufferSize < answerSize)
        return CL_INVALID_VALUE;
    // An empty property vector may have a null data pointer, which memcpy must not receive even
    // for zero bytes.
    if (buffer != nullptr && answerSize != 0)
        std::memcpy(buffer, answer, answerSize);
    if (sizeOut != nullptr)
        *sizeOut = answerSize;
    return CL_SUCCESS;
}

cl_int OclCommandQueue::GetInfo(cl_int name, size_t valueSize, void* value,
                                size_t* sizeRet) const
{
    // The property list has no fixed bound (the creation list may repeat
    // names), so it is answered from the stored list itself.
    if (name == CL_QUEUE_PROPERTIES_ARRAY)
    {
        size_t size = m_vProperties.size() * sizeof(cl_queue_properties);
        if (sizeRet != nullptr)
            *sizeRet = size;
        if (value == nullptr)
            return CL_SUCCESS;
        if (valueSize < size)
            return CL_INVALID_VALUE;
        if (size != 0)
            std::memcpy(value, m_vProperties.data(), size);
        return CL_SUCCESS;
    }
    // Answers built by GetInfoInternal above are handles, a cl_uint or a 64-bit mask, so they fit
    // easily; the property list, which could outgrow the buffer, has already returned.
    alignas(8) unsigned char local[40];
    size_t reported = 0;
    cl_int result = GetInfoInternal(name, local, sizeof(local), &reported);
    // Written before the checks, so a caller with too small a buffer still learns the size: a
    // 4-byte buffer for an 8-byte handle gets CL_INVALID_VALUE and 8 here.
    if (sizeRet != nullptr)
        *sizeRet = reported;
    if (result < 0)
        return result;
    if (value == nullptr)
        return CL_SUCCESS;
    if (valueSize < reported)
        return CL_INVALID_VALUE;
    std::memcpy(value, local, reported);
    return CL_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework
