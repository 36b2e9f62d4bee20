/*
 * Implements the platform and device part of the API on top of one platform record and a map from
 * device handles to device objects. Initialize loads the device agents and enters their root
 * devices in a list and in the map; partitioning adds sub-devices to the map alone. API calls turn
 * a handle into an owning pointer through GetDevice and then work without the map's mutex. Removal
 * paths take entries out under the mutex and let the references go after it is unlocked, because
 * device destructors call into the agent.
 */
#include "platform_module.h"

#include "ClErrorCodes.h"
#include "InfoAnswer.h"
#include "SubDevice.h"
#include "SystemInfo.h"

#include <CL/cl_ext.h>
#include <CL/cl_ext_zemyx.h>

#include <atomic>
#include <cstring>
#include <string_view>

namespace Zemyx::OpenCL::Framework
{

std::string PlatformModule::m_vPlatformVersionStr;
cl_uint PlatformModule::m_vPlatformVersionNum = 0;

namespace
{
// These are arrays, not pointers, so sizeof counts the terminating NUL: "1.2" is reported as 4
// bytes.
constexpr char PLATFORM_PROFILE[] = "FULL_PROFILE";
constexpr char PLATFORM_NAME[] = "Zemyx(R) OpenCL";
constexpr char PLATFORM_VENDOR[] = "Zemyx(R) Corporation";
constexpr char PLATFORM_ICD_SUFFIX[] = "ZEMYX";
constexpr char SPIR_VERSIONS[] = "1.2";
constexpr size_t EXTENSIONS_BUFFER_SIZE = 8192;
constexpr size_t MAX_EXTENSION_RECORDS = 64;

/// Object ids of the device map: process-wide, the first device gets 1.
std::atomic<uint64_t> m_iNextGenKey{1};

/// Answers an info query from a buffer of the framework's own: a null value
/// only reports the size; a short buffer gives -30 and writes nothing.
cl_int AnswerPlatformValue(const void* answer, size_t answerSize, size_t size, void* value,
                           size_t* sizeRet)
{
    if (value != nullptr)
    {
        // Returns before sizeRet is touched, so a short buffer leaves both outputs unchanged.
        if (size < answerSize)
            return CL_INVALID_VALUE;
        // Clears the whole buffer of the caller: a 4-byte answer in a 10-byte buffer leaves bytes
        // 4 to 9 zero.
        std::memset(value, 0, size);
        std::memcpy(value, answer, answerSize);
    }
    if (sizeRet != nullptr)
        *sizeRet = answerSize;
    return CL_SUCCESS;
}


/// Holds the parent of a partition call and closes the root device's
/// instance reference the call took.
struct ParentDeviceWrapper
{
    // Set only after CreateInstance has succeeded, so a failed open is not followed by a close.
    bool m_bOpenedInstance = false;
    SharedPtr<FissionableDevice> m_pParent;

    // Runs on every way out of the partition call, early error returns included.
    ~ParentDeviceWrapper()
    {
        if (m_bOpenedInstance)
            m_pParent->GetRootDevice()->CloseDeviceInstance();
    }
};
} // namespace

PlatformModule::PlatformModule() : OCLObjectBase("PlatformModule") {}

PlatformModule::~PlatformModule()
{
    m_pDefaultDevice = nullptr;
    // Declared outside the locked block, so the devices are destroyed after the mutex is free.
    std::map<cl_device_id, SharedPtr<FissionableDevice>> devices;
    {
        std::lock_guard<std::mutex> lock(m_devicesMutex);
        devices.swap(m_mapDevices);
    }
}

cl_int PlatformModule::Initialize(ocl_entry_points* entryPoints, OCLConfig* config,
                                  ocl_prof_data* profData)
{
    m_pOclEntryPoints = entryPoints;
    m_pProfData = profData;
    m_clPlatformId.entryPoints = *entryPoints;
    // A non-null object is what GetPlatformIDs takes as the sign that the platform is initialised.
    m_clPlatformId.object = &m_clPlatformId;
    m_pDefaultDevice = nullptr;

    std::string defaultName = config->GetDefaultDevice();
    std::vector<std::string> names = config->GetDevices();
    if (names.empty())
        return CL_ERR_DEVICE_INIT_FAIL;

    // The result is held back until the end, so the version strings below are set even when no
    // device could be started.
    cl_int result = InitDevices(names, defaultName);
    m_uiOpenCLVersion = config->GetOpenCLVersion();
    // The number packs the major version from bit 22 and the minor from bit 12: 1.2 is 0x400000 +
    // 0x2000 = 0x402000, and 3.0 is 3 << 22 = 0xC00000. The text and the number in a case must
    // agree.
    switch (m_uiOpenCLVersion)
    {
    case 3: m_vPlatformVersionStr = "OpenCL 1.2"; m_vPlatformVersionNum = 0x402000; break;
    case 4: m_vPlatformVersionStr = "OpenCL 2.0"; m_vPlatformVersionNum = 0x800000; break;
    case 5: m_vPlatformVersionStr = "OpenCL 2.1"; m_vPlatformVersionNum = 0x801000; break;
    case 6: m_vPlatformVersionStr = "OpenCL 2.2"; m_vPlatformVersionNum = 0x802000; break;
    case 7: m_vPlatformVersionStr = "OpenCL 3.0"; m_vPlatformVersionNum = 0xC00000; break;
    default: m_vPlatformVersionStr = "OpenCL 1.0"; m_vPlatformVersionNum = 0x400000; break;
    }
    // Completes the text to, for example, "OpenCL 3.0 LINUX".
    m_vPlatformVersionStr += " LINUX";
    return result;
}

cl_int PlatformModule::InitDevices(const std::vector<std::string>& names,
                                   const std::string& defaultName)
{
    if (names.empty())
        return CL_INVALID_DEVICE;
    m_pDefaultDevice = nullptr;
    m_ppRootDevices.clear();

    std::vector<SharedPtr<Device>> collected;
    std::vector<std::string> creators;
    cl_int lastResult = CL_SUCCESS;
    for (const std::string& name : names)
    {
        // "cpu_device" gives "libcpu_device.so".
        std::string libraryName = "lib" + name + ".so";
        size_t before = collected.size();
        lastResult =
            Device::CreateAndInitAllDevicesOfDeviceType(libraryName.c_str(), &m_clPlatformId,
                                                        collected);
        // Keeps creators parallel to collected by filling the new slots with this agent's name. If
        // an agent adds two devices, two entries are appended; if it adds none, nothing changes.
        creators.resize(collected.size(), name);
        // Running out of host memory abandons the devices of all agents. After any other error the
        // loop goes on with the next name.
        if (lastResult == CL_OUT_OF_HOST_MEMORY)
        {
            collected.clear();
            creators.clear();
            break;
        }
        (void)before;
    }
    // An agent's error is reported only when no device was found at all; one working device makes
    // the call succeed.
    if (collected.empty())
        return lastResult;

    for (size_t i = 0; i < collected.size(); ++i)
    {
        // A root device is referenced twice, by this list and by the map that AddDevices fills, so
        // both must let go before it can be destroyed.
        m_ppRootDevices.push_back(collected[i]);
        SharedPtr<FissionableDevice> device(collected[i]);
        AddDevices(&device, 1);
        // The first device created by the default agent wins; later ones do not replace it.
        if (!defaultName.empty() && creators[i] == defaultName && !m_pDefaultDevice)
            m_pDefaultDevice = collected[i];
    }
    return CL_SUCCESS;
}

cl_int PlatformModule::GetPlatformIDs(cl_uint numEntries, cl_platform_id* platforms,
                                      cl_uint* numPlatforms)
{
    // Rejects an array with no room, and a call that offers no place for any answer.
    if ((numEntries == 0 && platforms != nullptr) || (platforms == nullptr && numPlatforms == nullptr))
        return CL_INVALID_VALUE;
    bool initialised = m_clPlatformId.object != nullptr;
    if (numEntries != 0 && platforms != nullptr)
        platforms[0] = initialised ? GetPlatformHandle() : nullptr;
    // An uninitialised platform is reported as a count of 0 with CL_SUCCESS, not as an error.
    if (numPlatforms != nullptr)
        *numPlatforms = initialised ? 1 : 0;
    return CL_SUCCESS;
}

cl_int PlatformModule::GetPlatformInfo(cl_platform_id platform, cl_platform_info name,
                                       size_t size, void* value, size_t* sizeRet)
{
    // A null platform is accepted and means this one.
    if (platform != nullptr && !IsThisPlatform(platform))
        return CL_INVALID_PLATFORM;

    switch (name)
    {
    case CL_PLATFORM_PROFILE:
        return AnswerPlatformValue(PLATFORM_PROFILE, sizeof(PLATFORM_PROFILE), size, value, sizeRet);
    case CL_PLATFORM_VERSION:
        return AnswerPlatformValue(m_vPlatformVersionStr.c_str(), m_vPlatformVersionStr.size() + 1,
                                   size, value, sizeRet);
    case CL_PLATFORM_NAME:
        return AnswerPlatformValue(PLATFORM_NAME, sizeof(PLATFORM_NAME), size, value, sizeRet);
    case CL_PLATFORM_VENDOR:
        return AnswerPlatformValue(PLATFORM_VENDOR, sizeof(PLATFORM_VENDOR), size, value, sizeRet);
    case CL_PLATFORM_EXTENSIONS:
    {
        char extensions[EXTENSIONS_BUFFER_SIZE];
        size_t length = 0;
        cl_int result = BuildPlatformExtensions(extensions, sizeof(extensions), &length);
        if (result != CL_SUCCESS)
            return result;
        // The built length leaves out the terminating NUL, so one byte is added.
        return AnswerPlatformValue(extensions, length + 1, size, value, sizeRet);
    }
    case CL_PLATFORM_HOST_TIMER_RESOLUTION:
    {
        // Version code 5 is OpenCL 2.1; below it this query is treated as unknown.
        if (m_uiOpenCLVersion < 5)
            return CL_INVALID_VALUE;
        cl_ulong resolution = Utils::ProfilingTimerResolution();
        return AnswerPlatformValue(&resolution, sizeof(resolution), size, value, sizeRet);
    }
    case CL_PLATFORM_NUMERIC_VERSION:
        return AnswerPlatformValue(&m_vPlatformVersionNum, sizeof(m_vPlatformVersionNum), size,
                                   value, sizeRet);
    case CL_PLATFORM_EXTENSIONS_WITH_VERSION:
    {
        cl_name_version records[MAX_EXTENSION_RECORDS];
        size_t count = 0;
        cl_int result = BuildPlatformExtensionsWithVersion(records, MAX_EXTENSION_RECORDS, &count);
        if (result != CL_SUCCESS)
            return result;
        return AnswerPlatformValue(records, count * sizeof(cl_name_version), size, value, sizeRet);
    }
    case CL_PLATFORM_ICD_SUFFIX_KHR:
        return AnswerPlatformValue(PLATFORM_ICD_SUFFIX, sizeof(PLATFORM_ICD_SUFFIX), size, value,
                                   sizeRet);
    default:
        return CL_INVALID_VALUE;
    }
}

// Keeps the extensions of the first root device that the other root devices report too, in the
// first device's order. With "a b c" on the first and "c a" on the second, the result is "a c".
cl_int PlatformModule::BuildPlatformExtensions(char* out, size_t outSize, size_t* length)
{
    if (m_ppRootDevices.empty())
        return CL_INVALID_VALUE;
    // Zero-filled and queried with one byte less than its size, so the text is terminated whatever
    // the device writes.
    char first[EXTENSIONS_BUFFER_SIZE] = {};
    if (m_ppRootDevices[0]->GetInfo(CL_DEVICE_EXTENSIONS, sizeof(first) - 1, first, nullptr) !=
        CL_SUCCESS)
        return CL_INVALID_VALUE;
    char other[EXTENSIONS_BUFFER_SIZE];
    size_t used = 0;
    out[0] = '\0';
    const char* cursor = first;
    while (*cursor != '\0')
    {
        while (*cursor == ' ')
            ++cursor;
        const char* end = cursor;
        while (*end != '\0' && *end != ' ')
            ++end;
        size_t tokenLength = static_cast<size_t>(end - cursor);
        // Reached with length 0 when only trailing spaces were left.
        if (tokenLength == 0)
            break;
        bool everywhere = true;
        // The other devices are queried again for every name, and the loop stops at the first one
        // that lacks it. With a single root device it never runs and every name is kept.
        for (size_t i = 1; i < m_ppRootDevices.size() && everywhere; ++i)
        {
            std::memset(other, 0, sizeof(other));
            if (m_ppRootDevices[i]->GetInfo(CL_DEVICE_EXTENSIONS, sizeof(other) - 1, other,
                                            nullptr) != CL_SUCCESS)
                return CL_INVALID_VALUE;
            std::string_view haystack(other);
            everywhere = haystack.find(std::string_view(cursor, tokenLength)) !=
                         std::string_view::npos;
        }
        if (everywhere)
        {
            size_t separator = used == 0 ? 0 : 1;
            // Counts the separator, the name and the NUL before writing, so the output ends at a
            // whole name and stays terminated.
            if (used + separator + tokenLength + 1 > outSize)
                break;
            if (separator)
                out[used++] = ' ';
            std::memcpy(out + used, cursor, tokenLength);
            used += tokenLength;
            out[used] = '\0';
        }
        cursor = end;
    }
    *length = used;
    return CL_SUCCESS;
}

cl_int PlatformModule::BuildPlatformExtensionsWithVersion(cl_name_version* out, size_t capacity,
                                                          size_t* count)
{
    if (m_ppRootDevices.empty())
        return CL_INVALID_VALUE;
    size_t bytes = 0;
    // The first device writes straight into the caller's array, and the byte count tells how much
    // of it is filled.
    if (m_ppRootDevices[0]->GetInfo(CL_DEVICE_EXTENSIONS_WITH_VERSION,
                                    capacity * sizeof(cl_name_version), out, &bytes) != CL_SUCCESS)
        return CL_INVALID_VALUE;
    // A record is 68 bytes, a 4-byte version and a 64-byte name, so 204 bytes are 3 records.
    size_t kept = bytes / sizeof(cl_name_version);
    cl_name_version other[MAX_EXTENSION_RECORDS];
    for (size_t i = 1; i < m_ppRootDevices.size(); ++i)
    {
        size_t otherBytes = 0;
        if (m_ppRootDevices[i]->GetInfo(CL_DEVICE_EXTENSIONS_WITH_VERSION, sizeof(other), other,
                                        &otherBytes) != CL_SUCCESS)
            return CL_INVALID_VALUE;
        size_t otherCount = otherBytes / sizeof(cl_name_version);
        size_t next = 0;
        for (size_t j = 0; j < otherCount; ++j)
            for (size_t k = 0; k < kept; ++k)
                if (std::strncmp(other[j].name, out[k].name, CL_NAME_VERSION_MAX_NAME_SIZE) == 0)
                {
                    out[next++] = other[j];
                    break;
                }
        kept = next;
    }
    *count = kept;
    return CL_SUCCESS;
}

cl_int PlatformModule::GetDeviceIDs(cl_platform_id platform, cl_device_type type,
                                    cl_uint numEntries, cl_device_id* devices, cl_uint* numDevices)
{
    // Called directly (not through a loader) the platform may be anyone's.
    if (platform != nullptr && !IsThisPlatform(platform))
        return CL_INVALID_PLATFORM;
    constexpr cl_device_type kKnownTypes = CL_DEVICE_TYPE_DEFAULT | CL_DEVICE_TYPE_CPU |
                                           CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_ACCELERATOR |
                                           CL_DEVICE_TYPE_CUSTOM;
    // ALL is let through first because it also has bits outside the known types. Any other value
    // needs at least one known bit and no unknown one.
    if (type != CL_DEVICE_TYPE_ALL && ((type & kKnownTypes) == 0 || (type & ~kKnownTypes) != 0))
        return CL_INVALID_DEVICE_TYPE;
    if ((devices != nullptr && numEntries == 0) || (devices == nullptr && numDevices == nullptr))
        return CL_INVALID_VALUE;
    if (m_ppRootDevices.empty())
        return CL_DEVICE_NOT_FOUND;
    // Applies to a request for DEFAULT alone; combined with other type bits, a missing default
    // device is no error yet.
    if (type == CL_DEVICE_TYPE_DEFAULT && !m_pDefaultDevice)
        return CL_DEVICE_NOT_FOUND;

    cl_uint selected = 0;
    for (const SharedPtr<FissionableDevice>& device : m_ppRootDevices)
    {
        bool take = false;
        if (type == CL_DEVICE_TYPE_ALL)
            take = true;
        else if ((type & CL_DEVICE_TYPE_DEFAULT) && m_pDefaultDevice &&
                 device->GetId() == m_pDefaultDevice->GetId())
            take = true;
        else
        {
            cl_device_type deviceType = 0;
            // Every type bit of the device must be in the request. A CPU device (2) matches CPU |
            // GPU (6), as 2 & ~6 is 0, but not GPU (4), as 2 & ~4 is 2.
            take = device->GetInfo(CL_DEVICE_TYPE, sizeof(deviceType), &deviceType, nullptr) ==
                       CL_SUCCESS &&
                   (deviceType & ~type) == 0;
        }
        if (!take)
            continue;
        // Counting goes on after the array is full: with two matches and numEntries 1, one handle
        // is written and numDevices receives 2.
        if (devices != nullptr && selected < numEntries)
            devices[selected] = device->GetHandle();
        ++selected;
    }
    if (selected == 0)
        return CL_DEVICE_NOT_FOUND;
    if (numDevices != nullptr)
        *numDevices = selected;
    return CL_SUCCESS;
}

SharedPtr<FissionableDevice> PlatformModule::GetDevice(cl_device_id device)
{
    // The owning pointer is copied under the mutex, so the device outlives a removal by another
    // thread while the caller uses it. The handle serves only as a map key, so an unknown value
    // gives an empty pointer and is not dereferenced.
    std::lock_guard<std::mutex> lock(m_devicesMutex);
    auto found = m_mapDevices.find(device);
    return found != m_mapDevices.end() ? found->second : SharedPtr<FissionableDevice>();
}

cl_int PlatformModule::GetDeviceInfo(cl_device_id device, cl_device_info name, size_t size,
                                     void* value, size_t* sizeRet)
{
    SharedPtr<FissionableDevice> object = GetDevice(device);
    if (!object)
        return CL_INVALID_DEVICE;
    // These few queries have the same answer for root devices and sub-devices and are settled
    // here; the rest go to the device object.
    switch (name)
    {
    case CL_DEVICE_COMPILER_AVAILABLE:
    case CL_DEVICE_LINKER_AVAILABLE:
    {
        cl_bool yes = CL_TRUE;
        return AnswerInfoValue(&yes, sizeof(yes), size, value, sizeRet);
    }
    case CL_DEVICE_PLATFORM:
    {
        cl_platform_id platform = GetPlatformHandle();
        return AnswerInfoValue(&platform, sizeof(platform), size, value, sizeRet);
    }
    case 0x40E0: // CL_DEVICE_SPIR_VERSIONS
        return AnswerInfoValue(SPIR_VERSIONS, sizeof(SPIR_VERSIONS), size, value,
                                           sizeRet);
    default:
        return object->GetInfo(static_cast<cl_int>(name), size, value, sizeRet);
    }
}

cl_int PlatformModule::GetHostTimer(cl_device_id device, cl_ulong* hostTimestamp)
{
    // The device is only checked for existence; the time itself comes from the host clock.
    if (!GetDevice(device))
        return CL_INVALID_DEVICE;
    if (hostTimestamp == nullptr)
        return CL_INVALID_VALUE;
    *hostTimestamp = Utils::HostTime();
    return CL_SUCCESS;
}

cl_int PlatformModule::GetDeviceAndHostTimer(cl_device_id device, cl_ulong* deviceTimestamp,
                                             cl_ulong* hostTimestamp)
{
    SharedPtr<FissionableDevice> object = GetDevice(device);
    if (!object)
        return CL_INVALID_DEVICE;
    // Both pointers are checked before either clock is read. The readings then follow each other
    // directly, so the pair describes nearly the same moment.
    if (deviceTimestamp == nullptr || hostTimestamp == nullptr)
        return CL_INVALID_VALUE;
    *hostTimestamp = Utils::HostTime();
    *deviceTimestamp = object->GetDeviceTimer();
    return CL_SUCCESS;
}

cl_int PlatformModule::UnloadCompiler()
{
    // Walks the map by position, because an iterator could be invalidated while the mutex is free.
    // The size is tested anew in each round, so a map that shrinks meanwhile ends the loop instead
    // of being overrun.
    for (size_t position = 0;; ++position)
    {
        SharedPtr<FissionableDevice> device;
        {
            std::lock_guard<std::mutex> lock(m_devicesMutex);
            if (position >= m_mapDevices.size())
                break;
            device = std::next(m_mapDevices.begin(), static_cast<long>(position))->second;
        }
        // Called without the mutex; the local pointer keeps the device alive during the agent's
        // work.
        if (IOCLDeviceAgent* agent = device->GetDeviceAgent())
            agent->clDevUnloadCompiler();
    }
    return CL_SUCCESS;
}

cl_int PlatformModule::UnloadPlatformCompiler(cl_platform_id platform)
{
    return platform == nullptr || IsThisPlatform(platform) ? CL_SUCCESS : CL_INVALID_PLATFORM;
}

cl_int PlatformModule::clCreateSubDevices(cl_device_id inDevice,
                                          const cl_device_partition_property* properties,
                                          cl_uint numDevices, cl_device_id* outDevices,
                                          cl_uint* numDevicesRet)
{
    // Held for the whole call, so the counting pass and the creating pass are not interleaved with
    // another partition request.
    std::lock_guard<std::mutex> fissionLock(m_fissionMutex);
    SharedPtr<FissionableDevice> parentDevice = GetDevice(inDevice);
    if (!parentDevice)
        return CL_INVALID_DEVICE;
    if (properties == nullptr || (numDevices == 0 && outDevices != nullptr))
        return CL_INVALID_VALUE;

    // An instance reference of the call's own, taken whether or not one is
    // open: a sub-device released on another thread meanwhile may close the
    // last other one.
    ParentDeviceWrapper parent;
    // Set before the instance is opened, since the wrapper's destructor needs the parent to reach
    // the root device.
    parent.m_pParent = parentDevice;
    cl_int opened = parentDevice->GetRootDevice()->CreateInstance();
    if (opened != CL_SUCCESS)
        return opened;
    parent.m_bOpenedInstance = true;

    cl_uint count = 0;
    // The first pass only asks how many sub-devices the properties give: 8 units split equally by
    // 2 make 4. Nothing has to be undone if a check below fails.
    cl_int result = parentDevice->FissionDevice(properties, 0, nullptr, &count, nullptr);
    if (result != CL_SUCCESS)
        return result;
    if (outDevices == nullptr)
    {
        // Without an output array the count is the only result, so there must be a place to store
        // it.
        if (numDevicesRet == nullptr)
            return CL_INVALID_VALUE;
        *numDevicesRet = count;
        return CL_SUCCESS;
    }
    // The caller's array must hold every sub-device of the partition: a partial
    // partition would silently drop compute units.
    if (numDevices < count)
        return CL_INVALID_VALUE;

    std::vector<cl_dev_subdevice_id> handles(count, nullptr);
    std::vector<size_t> computeUnits(count, 0);
    cl_uint created = count;
    // The second pass creates the partitions and fills in the agent's ids and the unit counts.
    result = parentDevice->FissionDevice(properties, count, handles.data(), &created,
                                         computeUnits.data());
    if (result != CL_SUCCESS)
        return result;
    // The loop below indexes vectors of count elements, so a larger number from the second pass
    // must not get through.
    if (created > count)
        created = count;

    std::vector<SharedPtr<FissionableDevice>> subDevices;
    subDevices.reserve(created);
    for (cl_uint i = 0; i < created; ++i)
    {
        // Each sub-device opens an instance of its own, so the root stays in use after the wrapper
        // closes the one taken by this call.
        subDevices.emplace_back(new SubDevice(parentDevice, computeUnits[i], handles[i], properties));
        outDevices[i] = subDevices.back()->GetHandle();
    }
    // Only now can GetDevice find the new handles. The map's references keep the sub-devices alive
    // once the local vector is gone.
    AddDevices(subDevices.data(), created);
    if (numDevicesRet != nullptr)
        *numDevicesRet = created;
    return CL_SUCCESS;
}

cl_int PlatformModule::clRetainDevice(cl_device_id device)
{
    SharedPtr<FissionableDevice> object = GetDevice(device);
    if (!object)
        return CL_INVALID_DEVICE;
    // The API leaves root devices uncounted: retaining or releasing one succeeds without effect.
    if (object->IsRootLevelDevice())
        return CL_SUCCESS;
    object->Retain();
    return CL_SUCCESS;
}

cl_int PlatformModule::clReleaseDevice(cl_device_id device)
{
    SharedPtr<FissionableDevice> object = GetDevice(device);
    if (!object)
        return CL_INVALID_DEVICE;
    if (object->IsRootLevelDevice())
        return CL_SUCCESS;

    // Takes over the map's reference and is declared outside the locked block, so it is dropped
    // after the mutex is released.
    SharedPtr<FissionableDevice> removed;
    {
        std::lock_guard<std::mutex> lock(m_devicesMutex);
        auto found = m_mapDevices.find(device);
        // Another thread's last release came between the look-up and here.
        if (found == m_mapDevices.end())
            return CL_INVALID_DEVICE;
        // Must be marked before the count drops, because the sub-device's destructor reads the
        // mark to decide whether to call the agent.
        if (m_bKeepMemoryOfReleased)
            found->second->SetKeepMemory(true);
        long count = found->second->Release();
        if (count < 0)
            return CL_ERR_FAILURE;
        // Only the last API reference removes the entry. After one clRetainDevice, the first
        // release keeps the handle valid and the second one erases it.
        if (count == 0)
        {
            removed = std::move(found->second);
            m_mapDevices.erase(found);
        }
    }
    // The map's reference goes after the mutex is released: the sub-device's
    // destructor talks to the agent.
    return CL_SUCCESS;
}

cl_int PlatformModule::AddDevices(const SharedPtr<FissionableDevice>* devices, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
    {
        // fetch_add returns the value before the increment, so ids are not reused even when
        // several threads add devices.
        devices[i]->SetId(static_cast<uint32_t>(m_iNextGenKey.fetch_add(1)));
        std::lock_guard<std::mutex> lock(m_devicesMutex);
        // Once RemoveAllDevices has run, a device still gets an id but is not entered, so its
        // handle stays unknown to GetDevice.
        if (!m_bAddDisabled)
            m_mapDevices.emplace(devices[i]->GetHandle(), devices[i]);
    }
    return CL_SUCCESS;
}

cl_int PlatformModule::Release(bool terminate)
{
    std::map<cl_device_id, SharedPtr<FissionableDevice>> devices;
    {
        std::lock_guard<std::mutex> lock(m_devicesMutex);
        for (auto& [handle, device] : m_mapDevices)
        {
            // The marks are set before any reference is dropped; a terminating sub-device then
            // skips the agent call in its destructor.
            device->SetTerminate(terminate);
            if (m_bKeepMemoryOfReleased)
                device->SetKeepMemory(true);
            device->Release();
        }
        // Empties the shared map under the mutex and moves the references to the local map, which
        // is cleared after unlocking.
        devices.swap(m_mapDevices);
    }
    devices.clear();
    m_pDefaultDevice = nullptr;
    // Root devices go after the map's references, and from the last one to the first.
    while (!m_ppRootDevices.empty())
        m_ppRootDevices.pop_back();
    return CL_SUCCESS;
}

void PlatformModule::RemoveAllDevices(bool keepMemory)
{
    std::map<cl_device_id, SharedPtr<FissionableDevice>> devices;
    {
        std::lock_guard<std::mutex> lock(m_devicesMutex);
        // Set under the mutex that AddDevices takes for its test, so no device can slip into the
        // map after it has been emptied.
        m_bAddDisabled = true;
        // The flag is only ever raised here, so a later call with keepMemory false still keeps
        // memory, and clReleaseDevice follows it too.
        if (keepMemory)
            m_bKeepMemoryOfReleased = true;
        for (auto& [handle, device] : m_mapDevices)
        {
            // Unlike Release with terminate set, sub-devices may still be given back to the agent
            // here, unless the keep-memory mark prevents it.
            device->SetTerminate(false);
            if (m_bKeepMemoryOfReleased)
                device->SetKeepMemory(true);
            device->Release();
        }
        devices.swap(m_mapDevices);
    }
    devices.clear();
    m_pDefaultDevice = nullptr;
    m_ppRootDevices.clear();
}

} // namespace Zemyx::OpenCL::Framework
