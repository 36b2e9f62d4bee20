/*
 * Presents one device of the device agent to the framework. Enumeration asks the agent for its ids
 * and makes a Device for each, caching the limits and capabilities that later queries read.
 * Commands need an instance: CreateInstance opens the agent's on first use and counts users, and
 * CloseDeviceInstance only hides it when the count reaches zero. The agent calls back into the
 * same object to report command status, fetch the task executor and write log lines.
 */
#include "Device.h"

#include "ClErrorCodes.h"
#include "DeviceAgentEntryPoints.h"
#include "FrameworkUserLogger.h"
#include "ICommandStatusTarget.h"
#include "InfoAnswer.h"
#include "framework_proxy.h"

#include <CL/cl_ext_zemyx.h>

namespace Zemyx::OpenCL::Framework
{

Device::Device(const _cl_platform_id_int* platform)
    : FissionableDevice(platform->entryPoints, const_cast<_cl_platform_id_int*>(platform))
{
    if (Utils::IsAnyLoggingEnabled())
        m_pLoggerClient = std::make_shared<Utils::LoggerClient>("Device", Utils::LL_DEBUG);
    // Id 0 is the device's own client. The entry exists even when logging is off, holding null, so
    // a line logged under id 0 is dropped without an error.
    m_mapLogClients[0] = m_pLoggerClient;
}

Device::~Device()
{
    // The agent's instance is closed once, by the device that opened it; at
    // process termination the agent may already be gone. Teardown (the
    // keep-storage mark) leaves it open too: the executor's workers may still
    // be entering the agent's arenas while the process goes away.
    if (m_pOpenedAgent != nullptr && !IsTerminating() && !IsKeepMemory())
        m_pOpenedAgent->clDevCloseDevice();
}

cl_int Device::CreateAndInitAllDevicesOfDeviceType(const char* /*libraryName*/,
                                                   const _cl_platform_id_int* platform,
                                                   std::vector<SharedPtr<Device>>& devices)
{
    const DeviceAgentEntryPoints& agent = GetDeviceAgentEntryPoints();
    if (CL_DEV_FAILED(agent.InitDeviceAgent()))
        return CL_ERR_DEVICE_INIT_FAIL;
    // The first call asks only for the count, the second fills the ids. A count that differs
    // between the two fails the whole enumeration.
    size_t count = 0;
    if (CL_DEV_FAILED(agent.GetAvailableDeviceList(0, nullptr, &count)) || count == 0)
        return CL_ERR_DEVICE_INIT_FAIL;
    std::vector<cl_uint> ids(count);
    size_t actual = 0;
    if (CL_DEV_FAILED(agent.GetAvailableDeviceList(count, ids.data(), &actual)) || actual != count)
        return CL_ERR_DEVICE_INIT_FAIL;

    cl_int result = CL_SUCCESS;
    for (cl_uint id : ids)
    {
        SharedPtr<Device> device(new Device(platform));
        // One failing device does not stop the others. With three ids of which the second fails,
        // two devices are appended and the error is still returned, so a negative result does not
        // mean an empty list.
        cl_int initResult = device->InitDevice(id);
        if (initResult < 0)
            result = initResult;
        else
            devices.push_back(device);
    }
    return result;
}

cl_int Device::InitDevice(cl_uint agentDeviceId)
{
    m_uiDevId = agentDeviceId;
    const DeviceAgentEntryPoints& agent = GetDeviceAgentEntryPoints();
    // The sizes passed below are the byte widths the agent writes, so each must match its member;
    // 24 covers three 8-byte work-item sizes.
    auto query = [&](cl_uint name, size_t size, void* value) {
        return agent.GetDeviceInfo(m_uiDevId, name, size, value, nullptr) >= 0;
    };
    m_ulMaxLocalMemSize = 0;
    if (!query(CL_DEVICE_LOCAL_MEM_SIZE, 8, &m_ulMaxLocalMemSize) ||
        !query(CL_DEVICE_TYPE, 8, &m_deviceType) ||
        !query(CL_DEVICE_MAX_WORK_GROUP_SIZE, 8, &m_szMaxWorkGroupSize) ||
        !query(CL_DEVICE_MAX_WORK_ITEM_DIMENSIONS, 4, &m_uiMaxWorkItemDimensions) ||
        !query(CL_DEVICE_MAX_WORK_ITEM_SIZES, 24, m_szMaxWorkItemSizes))
        return CL_ERR_DEVICE_INIT_FAIL;
    m_bSvmCapabilitiesValid = query(CL_DEVICE_SVM_CAPABILITIES, 8, &m_svmCapabilities);
    if (!m_bSvmCapabilitiesValid)
        return CL_ERR_DEVICE_INIT_FAIL;
    // The five capability names are consecutive, and the offset from the host name is also the
    // array index GetUSMCapabilities uses.
    for (cl_uint i = 0; i < 5; ++i)
        if (!query(CL_DEVICE_HOST_MEM_CAPABILITIES_ZEMYX + i, 8, &m_usmCapabilities[i]))
            return CL_ERR_DEVICE_INIT_FAIL;
    return CL_SUCCESS;
}

const SharedPtr<FrontEndCompiler>& Device::GetFrontEndCompiler() const
{
    // The attempt is made once per device, whatever its outcome. An instance must be open by the
    // first call, because a null compiler is kept from then on.
    std::call_once(m_feCompilerOnce, [this] { InitFECompiler(); });
    return m_pFrontEndCompiler;
}

void Device::InitFECompiler() const
{
    const IOCLDeviceAgent* agent = m_pDevice.load();
    if (agent == nullptr)
        return;
    const IOCLDeviceFECompilerDescription& description = agent->clDevGetFECompilerDecription();
    SharedPtr<FrontEndCompiler> compiler(new (std::nothrow) FrontEndCompiler());
    if (!compiler)
        return;
    if (compiler->Initialize(description.clDevFEDeviceInfo(), description.clDevFEDeviceInfoSize()) < 0)
        return;
    // Published only after Initialize succeeds, so callers see either null or a usable compiler.
    m_pFrontEndCompiler = compiler;
}

cl_int Device::CreateInstance()
{
    std::lock_guard<std::recursive_mutex> lock(m_instanceMutex);
    // Later users only raise the count. Create, create, close, close gives 1, 2, 1, 0, and just
    // the last step clears m_pDevice.
    if (m_lInstanceCount.load() != 0)
    {
        m_lInstanceCount.fetch_add(1);
        return CL_SUCCESS;
    }
    // An agent opened earlier is still held after the count fell to zero, so reopening reuses it
    // instead of creating a second one.
    if (m_pOpenedAgent == nullptr)
    {
        IOCLDeviceAgent* opened = nullptr;
        if (GetDeviceAgentEntryPoints().CreateDeviceInstance(m_uiDevId, this, this, &opened) != 0 ||
            opened == nullptr)
            return CL_DEVICE_NOT_AVAILABLE;
        m_pOpenedAgent = opened;
    }
    m_pDevice.store(m_pOpenedAgent);
    m_lInstanceCount.fetch_add(1);
    return CL_SUCCESS;
}

cl_int Device::CloseDeviceInstance()
{
    std::lock_guard<std::recursive_mutex> lock(m_instanceMutex);
    // fetch_sub returns the value before the subtraction, so 1 marks the last user. The test for a
    // positive count makes a surplus close harmless to the counter.
    if (m_lInstanceCount.load() > 0 && m_lInstanceCount.fetch_sub(1) == 1)
        m_pDevice.store(nullptr);
    return CL_SUCCESS;
}

cl_int Device::GetInfo(cl_int name, size_t size, void* value, size_t* sizeRet) const
{
    switch (name)
    {
    case CL_DEVICE_PARENT_DEVICE:
    {
        cl_device_id parent = nullptr;
        return AnswerInfoValue(&parent, sizeof(parent), size, value, sizeRet);
    }
    // The answer is zero bytes long: a device made here is a root device, not the product of a
    // partition.
    case CL_DEVICE_PARTITION_TYPE:
        return AnswerInfoValue(nullptr, 0, size, value, sizeRet);
    case CL_DEVICE_REFERENCE_COUNT:
    {
        // Root devices report a constant 1, not the object's internal count.
        cl_uint one = 1;
        return AnswerInfoValue(&one, sizeof(one), size, value, sizeRet);
    }
    case CL_DEVICE_PREFERRED_INTEROP_USER_SYNC:
    {
        cl_uint zero = 0;
        return AnswerInfoValue(&zero, sizeof(zero), size, value, sizeRet);
    }
    case 0x2008: // CL_GL_CONTEXT_KHR
        return AnswerInfoValue(&m_glContext, sizeof(m_glContext), size, value, sizeRet);
    case 0x200B: // CL_WGL_HDC_KHR
        return AnswerInfoValue(&m_glDC, sizeof(m_glDC), size, value, sizeRet);
    default:
        break;
    }
    // Names not handled above go to the agent under this device's id.
    return AgentInfoAnswer(m_uiDevId, static_cast<cl_uint>(name), size, value, sizeRet);
}

bool Device::GetSVMCapabilities(cl_ulong* capabilities) const
{
    if (capabilities != nullptr)
        *capabilities = m_svmCapabilities;
    return m_bSvmCapabilitiesValid;
}

cl_ulong Device::GetUSMCapabilities(cl_uint name) const
{
    if (name < CL_DEVICE_HOST_MEM_CAPABILITIES_ZEMYX ||
        name > CL_DEVICE_SHARED_SYSTEM_MEM_CAPABILITIES_ZEMYX)
        return 0;
    // The range check above keeps the index in bounds; the host name plus 2 reads element 2.
    return m_usmCapabilities[name - CL_DEVICE_HOST_MEM_CAPABILITIES_ZEMYX];
}

cl_ulong Device::GetDeviceTimer() const { return GetDeviceAgentEntryPoints().GetDeviceTimer(); }

void Device::clDevCmdStatusChanged(cl_dev_cmd_id /*id*/, void* data, cl_uint status,
                                   cl_int result, cl_ulong timestamp)
{
    if (data == nullptr)
        return;
    // Cancellation is an agent-only code, so it is translated to an OpenCL error before the
    // command sees it.
    cl_int commandResult = result == CL_DEV_COMMAND_CANCELLED ? CL_DEVICE_NOT_AVAILABLE : result;
    // The void pointer must have been made from an ICommandStatusTarget pointer, as this cast
    // cannot adjust the address of another base.
    static_cast<ICommandStatusTarget*>(data)->NotifyCmdStatusChanged(status, commandResult,
                                                                     timestamp);
}

TaskExecutor::ITaskExecutor* Device::clDevGetTaskExecutor()
{
    return FrameworkProxy::Instance()->GetTaskExecutor();
}

cl_int Device::clLogCreateClient(cl_uint /*deviceId*/, const char* clientName, cl_uint* clientId)
{
    if (clientId == nullptr)
        return CL_INVALID_VALUE;
    // With the logger inactive the caller shares id 0, which clLogReleaseClient never erases.
    if (!Utils::Logger::GetInstance().IsActive())
    {
        *clientId = 0;
        return CL_SUCCESS;
    }
    auto client = std::make_shared<Utils::LoggerClient>(clientName != nullptr ? clientName : "",
                                                        Utils::LL_DEBUG);
    std::lock_guard<std::mutex> lock(m_logClientsMutex);
    cl_uint id = m_iNextLogClientId++;
    m_mapLogClients[id] = std::move(client);
    *clientId = id;
    return CL_SUCCESS;
}

cl_int Device::clLogReleaseClient(cl_uint clientId)
{
    // Declared before the lock, so it is destroyed after the unlock and a client's destructor does
    // not run under the mutex.
    std::shared_ptr<Utils::LoggerClient> released;
    std::lock_guard<std::mutex> lock(m_logClientsMutex);
    auto found = m_mapLogClients.find(clientId);
    if (found != m_mapLogClients.end() && clientId != 0)
    {
        released = std::move(found->second);
        m_mapLogClients.erase(found);
    }
    return CL_SUCCESS;
}

cl_int Device::clLogAddLine(cl_uint clientId, cl_int logLevel, const char* sourceFile,
                            const char* functionName, cl_int sourceLine, const char* format, ...)
{
    std::shared_ptr<Utils::LoggerClient> client;
    {
        std::lock_guard<std::mutex> lock(m_logClientsMutex);
        auto found = m_mapLogClients.find(clientId);
        if (found == m_mapLogClients.end())
            return CL_ERR_KEY_NOT_FOUND;
        // The copied pointer keeps the client alive if another thread releases the id meanwhile,
        // and lets the line be written without holding the mutex.
        client = found->second;
    }
    if (client)
    {
        va_list args;
        va_start(args, format);
        client->LogArgList(static_cast<Utils::ELogLevel>(logLevel), sourceFile, functionName,
                           sourceLine, format, args);
        va_end(args);
    }
    return CL_SUCCESS;
}

} // namespace Zemyx::OpenCL::Framework
