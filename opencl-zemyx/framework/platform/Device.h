#pragma once

#include "FissionableDevice.h"
#include "FrontEndCompiler.h"
#include "Logger.h"

#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

/// A root device: owns the connection to one device of the device agent, and
/// is the agent's framework callbacks and log descriptor. Its API reference
/// count is fixed: it lives until the platform releases it.
class Device : public FissionableDevice, public IOCLDevLogDescriptor, public IOCLFrameworkCallbacks
{
public:
    explicit Device(const _cl_platform_id_int* platform);
    ~Device() override;

    /// Discovers the agent's devices, creating and initialising one Device
    /// each and appending them to `devices`. `libraryName` is for the record.
    static cl_int CreateAndInitAllDevicesOfDeviceType(const char* libraryName,
                                                      const _cl_platform_id_int* platform,
                                                      std::vector<SharedPtr<Device>>& devices);

    /// Reads and caches the device limits; -2850 on the first failing query.
    cl_int InitDevice(cl_uint agentDeviceId);
    /// Opens, or shares, the agent's device instance; -2 when refused.
    cl_int CreateInstance();
    /// Drops one instance reference; at 0 the device no longer hands out the
    /// agent. The agent instance itself stays open for the next CreateInstance
    /// and is closed once when the device is destroyed.
    cl_int CloseDeviceInstance();

    long Release() override { return 1; }
    long Retain() override { return 0; }
    cl_int GetInfo(cl_int name, size_t size, void* value, size_t* sizeRet) const override;
    const char* GetTypeName() const override { return "Device"; }

    SharedPtr<Device> GetRootDevice() override { return SharedPtr<Device>(this); }
    ConstSharedPtr<Device> GetRootDevice() const override { return ConstSharedPtr<Device>(this); }
    bool IsRootLevelDevice() const override { return true; }
    cl_dev_subdevice_id GetSubdeviceId() override { return nullptr; }
    cl_dev_subdevice_id GetSubdeviceId() const override { return nullptr; }
    IOCLDeviceAgent* GetDeviceAgent() override { return m_pDevice.load(); }
    const IOCLDeviceAgent* GetDeviceAgent() const override { return m_pDevice.load(); }
    cl_ulong GetMaxLocalMemorySize() const override { return m_ulMaxLocalMemSize; }
    size_t GetMaxWorkGroupSize() const override { return m_szMaxWorkGroupSize; }
    cl_uint GetMaxWorkItemDimensions() const override { return m_uiMaxWorkItemDimensions; }
    const size_t* GetMaxWorkItemSizes() const override { return m_szMaxWorkItemSizes; }
    bool GetSVMCapabilities(cl_ulong* capabilities) const override;
    cl_ulong GetUSMCapabilities(cl_uint name) const override;
    cl_ulong GetDeviceTimer() const override;

    /// The device's OpenCL C front end, made on the first call from the agent's
    /// front-end description; null when the agent has none or it failed to
    /// initialise (never retried). The device instance must be open.
    const SharedPtr<FrontEndCompiler>& GetFrontEndCompiler() const;

    // IOCLFrameworkCallbacks
    void clDevCmdStatusChanged(cl_dev_cmd_id id, void* data, cl_uint status, cl_int result,
                               cl_ulong timestamp) override;
    TaskExecutor::ITaskExecutor* clDevGetTaskExecutor() override;

    // IOCLDevLogDescriptor
    cl_int clLogCreateClient(cl_uint deviceId, const char* clientName, cl_uint* clientId) override;
    cl_int clLogReleaseClient(cl_uint clientId) override;
    cl_int clLogAddLine(cl_uint clientId, cl_int logLevel, const char* sourceFile,
                        const char* functionName, cl_int sourceLine, const char* format,
                        ...) override;

private:
    /// Guards m_mapLogClients and m_iNextLogClientId: the agent logs from its
    /// workers while clients come and go.
    std::mutex m_logClientsMutex;
    cl_uint m_iNextLogClientId = 1;
    std::atomic<long> m_lInstanceCount{0};
    std::recursive_mutex m_instanceMutex;
    std::map<cl_uint, std::shared_ptr<Utils::LoggerClient>> m_mapLogClients;
    cl_uint m_uiDevId = 0;
    /// Handed out while an instance reference is open.
    std::atomic<IOCLDeviceAgent*> m_pDevice{nullptr};
    /// The agent's instance, kept across instance counts of 0 and closed once
    /// in the destructor.
    IOCLDeviceAgent* m_pOpenedAgent = nullptr;
    mutable SharedPtr<FrontEndCompiler> m_pFrontEndCompiler;
    mutable std::once_flag m_feCompilerOnce;

    void InitFECompiler() const;

    cl_ulong m_ulMaxLocalMemSize = 0;
    size_t m_szMaxWorkGroupSize = 0;
    cl_uint m_uiMaxWorkItemDimensions = 0;
    size_t m_szMaxWorkItemSizes[3] = {};
    cl_ulong m_svmCapabilities = 0;
    bool m_bSvmCapabilitiesValid = false;
    cl_ulong m_usmCapabilities[5] = {};
    cl_device_type m_deviceType = 0;
    cl_ulong m_glContext = 0;
    cl_ulong m_glDC = 0;
};

} // namespace Zemyx::OpenCL::Framework
