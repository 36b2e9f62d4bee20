#pragma once

#include "Device.h"
#include "OCLObjectBase.h"
#include "ocl_config.h"
#include "ocl_entry_points.h"
#include "ocl_prof_data.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

/// The platform and device entry points of the API.
class IPlatform
{
public:
    virtual ~IPlatform() = default;
    virtual cl_int GetPlatformIDs(cl_uint numEntries, cl_platform_id* platforms,
                                  cl_uint* numPlatforms) = 0;
    virtual cl_int GetPlatformInfo(cl_platform_id platform, cl_platform_info name, size_t size,
                                   void* value, size_t* sizeRet) = 0;
    virtual cl_int GetDeviceIDs(cl_platform_id platform, cl_device_type type, cl_uint numEntries,
                                cl_device_id* devices, cl_uint* numDevices) = 0;
    virtual cl_int GetDeviceInfo(cl_device_id device, cl_device_info name, size_t size,
                                 void* value, size_t* sizeRet) = 0;
    virtual cl_int UnloadCompiler() = 0;
};

/// The one platform of the library: discovers the device agents, owns the map
/// that resolves every cl_device_id and answers the platform and device
/// queries, the timers and sub-device partitioning.
class PlatformModule : public OCLObjectBase, public IPlatform
{
public:
    PlatformModule();
    ~PlatformModule() override;

    cl_int Initialize(ocl_entry_points* entryPoints, OCLConfig* config, ocl_prof_data* profData);
    cl_int InitDevices(const std::vector<std::string>& names, const std::string& defaultName);

    cl_int GetPlatformIDs(cl_uint numEntries, cl_platform_id* platforms,
                          cl_uint* numPlatforms) override;
    cl_int GetPlatformInfo(cl_platform_id platform, cl_platform_info name, size_t size,
                           void* value, size_t* sizeRet) override;
    cl_int GetDeviceIDs(cl_platform_id platform, cl_device_type type, cl_uint numEntries,
                        cl_device_id* devices, cl_uint* numDevices) override;
    cl_int GetDeviceInfo(cl_device_id device, cl_device_info name, size_t size, void* value,
                         size_t* sizeRet) override;
    cl_int UnloadCompiler() override;
    virtual cl_int UnloadPlatformCompiler(cl_platform_id platform);

    /// The device behind a handle, or null when it is not registered.
    SharedPtr<FissionableDevice> GetDevice(cl_device_id device);
    cl_int GetHostTimer(cl_device_id device, cl_ulong* hostTimestamp);
    cl_int GetDeviceAndHostTimer(cl_device_id device, cl_ulong* deviceTimestamp,
                                 cl_ulong* hostTimestamp);

    cl_int clCreateSubDevices(cl_device_id inDevice, const cl_device_partition_property* properties,
                              cl_uint numDevices, cl_device_id* outDevices,
                              cl_uint* numDevicesRet);
    cl_int clRetainDevice(cl_device_id device);
    cl_int clReleaseDevice(cl_device_id device);
    cl_int AddDevices(const SharedPtr<FissionableDevice>* devices, unsigned count);

    cl_int Release(bool terminate);
    void RemoveAllDevices(bool keepMemory);

    cl_platform_id GetPlatformHandle()
    {
        return reinterpret_cast<cl_platform_id>(&m_clPlatformId);
    }
    const ocl_prof_data* GetProfData() const { return m_pProfData; }
    /// Root devices and sub-devices currently registered.
    size_t GetRegisteredDeviceCount()
    {
        std::lock_guard<std::mutex> lock(m_devicesMutex);
        return m_mapDevices.size();
    }

private:
    bool IsThisPlatform(cl_platform_id platform) const
    {
        return platform == reinterpret_cast<cl_platform_id>(
                               const_cast<_cl_platform_id_int*>(&m_clPlatformId));
    }
    cl_int BuildPlatformExtensions(char* out, size_t outSize, size_t* length);
    cl_int BuildPlatformExtensionsWithVersion(cl_name_version* out, size_t capacity,
                                              size_t* count);

    _cl_platform_id_int m_clPlatformId{};

    /// Every root device and sub-device by handle; the mutex is held only to
    /// find an entry and take a reference.
    std::mutex m_devicesMutex;
    std::map<cl_device_id, SharedPtr<FissionableDevice>> m_mapDevices;
    bool m_bAddDisabled = false;
    bool m_bKeepMemoryOfReleased = false;

    std::vector<SharedPtr<FissionableDevice>> m_ppRootDevices;
    SharedPtr<Device> m_pDefaultDevice;
    std::mutex m_fissionMutex;
    ocl_entry_points* m_pOclEntryPoints = nullptr;
    ocl_prof_data* m_pProfData = nullptr;
    int m_uiOpenCLVersion = 0;

    static std::string m_vPlatformVersionStr;
    static cl_uint m_vPlatformVersionNum;
};

} // namespace Zemyx::OpenCL::Framework
