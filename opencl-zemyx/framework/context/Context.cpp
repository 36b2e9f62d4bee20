/*
 * Holds what one OpenCL context shares: its devices, a heap, handle maps for memory objects,
 * programs and samplers, address registries for SVM and USM allocations, and a pool of OS events.
 * Construction files the devices, opens their instances and gathers the capability flags that
 * later kernel calls test against. Creation calls check their arguments, build an object that
 * refers back to the context, file it and hand it out; calls that take a handle resolve it through
 * the same maps. Compile, link and build requests are resolved here and carried out by the program
 * service. Cleanup closes the device instances, and the destructor runs the application's
 * callbacks before it deletes the heap.
 */
#include "Context.h"

#include "ClErrorCodes.h"
#include "ClUtils.h"
#include "ContextModule.h"
#include "Device.h"
#include "FrameworkUserLogger.h"
#include "InfoAnswer.h"
#include "Kernel.h"
#include "MemoryObject.h"
#include "MemoryObjectFactory.h"
#include "Program.h"
#include "ProgramForLink.h"
#include "ProgramService.h"
#include "ProgramWithBinary.h"
#include "ProgramWithBuiltInKernels.h"
#include "ProgramWithIL.h"
#include "ProgramWithSource.h"
#include "Sampler.h"
#include "SharedBuffer.h"
#include "pipe.h"
#include "framework_proxy.h"

#include <CL/cl_ext_zemyx.h>

#include <llvm/ADT/StringRef.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <sstream>

namespace Zemyx::OpenCL::Framework
{

namespace
{
// Masks for groups of memory flags. CreateSubBuffer uses them to see which group the child left
// blank, and SVMAlloc uses the access mask to accept at most one access mode.
constexpr cl_mem_flags kAccessFlags = CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY | CL_MEM_READ_ONLY;
constexpr cl_mem_flags kHostPtrFlags =
    CL_MEM_USE_HOST_PTR | CL_MEM_ALLOC_HOST_PTR | CL_MEM_COPY_HOST_PTR;
constexpr cl_mem_flags kHostAccessFlags =
    CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS;

/// The pad of a forced work-group size that did not parse: no launch fits it.
constexpr uint64_t kUnsatisfiableWGSize = 0xFFFFFFFFu;

/// The device queries of the image limits, in the order of m_imageLimits.
constexpr cl_device_info kImageLimitQueries[7] = {
    CL_DEVICE_IMAGE_MAX_BUFFER_SIZE, CL_DEVICE_IMAGE2D_MAX_WIDTH, CL_DEVICE_IMAGE2D_MAX_HEIGHT,
    CL_DEVICE_IMAGE3D_MAX_WIDTH,     CL_DEVICE_IMAGE3D_MAX_HEIGHT, CL_DEVICE_IMAGE3D_MAX_DEPTH,
    CL_DEVICE_IMAGE_MAX_ARRAY_SIZE};

/// The USM capability queries, in the order of m_usmCapabilities.
constexpr cl_device_info kUsmQueries[5] = {
    CL_DEVICE_HOST_MEM_CAPABILITIES_ZEMYX, CL_DEVICE_DEVICE_MEM_CAPABILITIES_ZEMYX,
    CL_DEVICE_SINGLE_DEVICE_SHARED_MEM_CAPABILITIES_ZEMYX,
    CL_DEVICE_CROSS_DEVICE_SHARED_MEM_CAPABILITIES_ZEMYX,
    CL_DEVICE_SHARED_SYSTEM_MEM_CAPABILITIES_ZEMYX};
} // namespace

// Reports through outcome, which must not be null, because a constructor returns nothing. An early
// return leaves a partly built object, so the creator has to look at outcome before using it. The
// order is fixed by what each step needs: devices are filed first, their instances opened next,
// and limits and capabilities queried last.
Context::Context(const cl_context_properties* properties, cl_uint deviceCount,
                 SharedPtr<FissionableDevice>* devices, ContextNotifyFn notify, void* userData,
                 cl_int* outcome, const ocl_entry_points* entryPoints, ocl_prof_data* profData,
                 ContextModule& module)
    : OCLObject(nullptr, "Context"), m_pModule(&module)
{
    if (Utils::IsAnyLoggingEnabled())
        m_pLoggerClient = std::make_shared<Utils::LoggerClient>("Context", Utils::LL_DEBUG);
    m_pProgramService = module.MakeProgramService(*this);

    // This step and the heap come before any device is filed, so a failure in either has no device
    // to close or unfile.
    if (!FrameworkProxy::Instance()->ActivateTaskExecutor())
    {
        *outcome = CL_OUT_OF_HOST_MEMORY;
        return;
    }
    m_pProfData = profData;
    if (Utils::clCreateHeap(0, 0, &m_heap) != 0 || m_heap == nullptr)
    {
        *outcome = CL_OUT_OF_HOST_MEMORY;
        return;
    }

    m_devices.reserve(deviceCount);
    m_deviceIds.reserve(deviceCount);
    for (cl_uint i = 0; i < deviceCount; ++i)
    {
        const SharedPtr<FissionableDevice>& device = devices[i];
        // The map doubles as the duplicate filter: a list of {A, A, B} leaves A and B in m_devices
        // and m_deviceIds, at matching indexes. Without it the loop below would call
        // CreateInstance twice for a root device that is listed twice.
        if (m_mapDevices.AddObject(device, false) == CL_ERR_KEY_ALLREADY_EXISTS)
            continue;
        m_devices.push_back(device);
        m_deviceIds.push_back(device->GetHandle());
        // Capabilities are asked of root devices, so a sub-device contributes its root. The type
        // bits are combined: a context over a CPU and a GPU ends up with both bits in
        // m_deviceTypes, which goes to the memory object factory later.
        SharedPtr<Device> root = device->GetRootDevice();
        if (!root)
            continue;
        m_rootDevices.insert(root);
        cl_device_type type = 0;
        if (root->GetInfo(CL_DEVICE_TYPE, sizeof(type), &type, nullptr) == CL_SUCCESS)
            m_deviceTypes |= type;
    }
    m_reportedDeviceIds = m_deviceIds;
    m_uiNumDevices = static_cast<cl_uint>(m_mapDevices.Count());

    if (properties == nullptr)
    {
        // A missing list is stored as a single 0 with a count of 0, so CL_CONTEXT_PROPERTIES later
        // answers with 0 bytes and not with a lone terminator.
        m_properties.assign(1, 0);
        m_uiPropertyCount = 0;
    }
    else
    {
        size_t count = 0;
        // Names and values alternate, so the end is looked for at every second entry and a value
        // of 0 does not stop the walk. For {CL_CONTEXT_PLATFORM, p, 0} count ends at 2 and three
        // entries are stored, the terminator included.
        while (properties[count] != 0)
            count += 2;
        m_properties.assign(properties, properties + count + 1);
        m_uiPropertyCount = static_cast<cl_uint>(count + 1);
    }
    m_notify = notify;
    m_userData = userData;

    // Must be set before the loop: CloseDevices closes an instance only when this is true, and the
    // failure path inside the loop relies on that.
    m_bOwnsInstances = true;
    for (size_t i = 0; i < m_devices.size(); ++i)
    {
        SharedPtr<Device> root = m_devices[i]->GetRootDevice();
        // Only root-level devices get an instance here; a sub-device in the list is passed over.
        if (!m_devices[i]->IsRootLevelDevice() || !root)
            continue;
        cl_int result = root->CreateInstance();
        if (result < 0)
        {
            // Undoes exactly what was done. If the device at index 2 fails, CloseDevices(2) closes
            // and unfiles devices 0 and 1, and the loop then unfiles 2 and those after it without
            // closing them. With the map empty, a later Cleanup finds nothing to close a second
            // time.
            CloseDevices(i);
            for (size_t rest = i; rest < m_devices.size(); ++rest)
                m_mapDevices.RemoveObject(
                    reinterpret_cast<_cl_device_id_int*>(m_devices[rest]->GetHandle()));
            *outcome = result;
            return;
        }
    }

    // The buffer size limit is the last parameter but sits at index 0 of m_imageLimits, to match
    // the order of kImageLimitQueries.
    GetMaxImageDimensions(&m_imageLimits[1], &m_imageLimits[2], &m_imageLimits[3],
                          &m_imageLimits[4], &m_imageLimits[5], &m_imageLimits[6],
                          &m_imageLimits[0]);

    // One root device with fine-grain system SVM is enough to set the flag, so the search stops at
    // the first. A device whose query fails counts as not having it.
    for (const SharedPtr<Device>& root : m_rootDevices)
    {
        cl_device_svm_capabilities svm = 0;
        if (root->GetInfo(CL_DEVICE_SVM_CAPABILITIES, sizeof(svm), &svm, nullptr) == CL_SUCCESS &&
            (svm & CL_DEVICE_SVM_FINE_GRAIN_SYSTEM) != 0)
        {
            m_bFineGrainSystemSVM = true;
            break;
        }
    }
    // A capability is set when any root device reports plain access for it, so the flags say what
    // some device of the context can do. USMAlloc does not rely on them and asks the devices
    // again.
    for (const SharedPtr<Device>& root : m_rootDevices)
    {
        for (size_t q = 0; q < std::size(kUsmQueries); ++q)
        {
            cl_ulong access = 0;
            if (root->GetInfo(kUsmQueries[q], sizeof(access), &access, nullptr) == CL_SUCCESS &&
                (access & CL_UNIFIED_SHARED_MEMORY_ACCESS_ZEMYX) != 0)
                m_usmCapabilities[q] = true;
        }
    }

    if (entryPoints != nullptr)
        SetEntryPoints(*entryPoints);

    if (OCLConfig* config = FrameworkProxy::Instance()->GetConfig())
    {
        // The result of the parse can be ignored: the vector is filled either way, and text that
        // does not parse leaves sizes that no launch fits.
        std::string text = config->GetForcedWGSize();
        if (!text.empty())
            ParseForcedWGSize(text, m_forcedWGSize);
    }
    *outcome = CL_SUCCESS;
}

// Builds a context straight from resolved devices, with a chosen heap limit and possibly no
// module. It opens no device instances and leaves the root device set, image limits and capability
// flags unfilled, so code that loops over m_rootDevices has nothing to visit.
Context::Context(ContextModule* module, std::vector<SharedPtr<FissionableDevice>> devices,
                 size_t heapLimit)
    : OCLObject(nullptr, "Context"), m_devices(std::move(devices)), m_pModule(module)
{
    // Reads m_devices and not the parameter, which was moved from in the initializer list and no
    // longer holds the devices.
    if (!m_devices.empty())
        SetEntryPoints(m_devices.front()->GetEntryPoints());
    for (const SharedPtr<FissionableDevice>& device : m_devices)
    {
        m_deviceIds.push_back(device->GetHandle());
        m_mapDevices.AddObject(device, false);
    }
    m_reportedDeviceIds = m_deviceIds;
    m_uiNumDevices = static_cast<cl_uint>(m_devices.size());
    m_properties.assign(1, 0);
    Utils::clCreateHeap(0, heapLimit, &m_heap);
    if (module != nullptr)
        m_pProgramService = module->MakeProgramService(*this);
    else
        m_pProgramService = std::make_unique<ProgramService>(*this);
}

// Takes the parts down in a fixed order: application callbacks while the context is still whole,
// then the heap, then the device references, then the pooled events.
Context::~Context()
{
    {
        std::vector<DestructorCallback> callbacks;
        {
            // The callbacks are moved out under the lock and run without it, so application code
            // is never called with the mutex held. They run from the back, the last registered
            // first: with A, B and C registered in that order, C runs first.
            std::lock_guard<std::mutex> lock(m_destructorCallbacksMutex);
            callbacks.swap(m_destructorCallbacks);
        }
        for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it)
            it->fn(it->handle, it->userData);
    }
    // Memory objects hold this context, so none is left whose backing store
    // lives in the heap.
    if (m_heap != nullptr)
        Utils::clDeleteHeap(m_heap);
    m_devices.clear();
    m_rootDevices.clear();
    // Takes one event at a time and deletes it after the lock is released. The break leaves the
    // loop from inside the locked block, where the guard's destructor still unlocks the mutex.
    while (true)
    {
        Utils::OclOsDependentEvent* event = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_osEventPoolMutex);
            if (m_osEventPool.empty())
                break;
            event = m_osEventPool.front();
            m_osEventPool.pop_front();
        }
        delete event;
    }
}

// Closes the first count devices and takes them out of the map; a count above the number of
// devices is cut off there. Removal from the map serves as the mark that a device is done, so a
// repeated call skips it and no instance is closed twice. m_devices itself keeps its entries until
// the destructor.
void Context::CloseDevices(size_t count)
{
    for (size_t i = 0; i < count && i < m_devices.size(); ++i)
    {
        const SharedPtr<FissionableDevice>& device = m_devices[i];
        // A device already out of the map had no instance opened for it (or it
        // was closed by a failed construction).
        if (m_mapDevices.RemoveObject(reinterpret_cast<_cl_device_id_int*>(device->GetHandle())) !=
            CL_SUCCESS)
            continue;
        if (m_bOwnsInstances && device->IsRootLevelDevice())
            if (SharedPtr<Device> root = device->GetRootDevice())
                root->CloseDeviceInstance();
    }
}

// The ordinary end of a context's use: device instances are closed, then the object is marked
// destroyed. During process termination it does nothing, which leaves the device instances to go
// with the process.
void Context::Cleanup(bool bIsTerminate)
{
    if (bIsTerminate || ContextModule::IsTerminating())
        return;
    CloseDevices(m_devices.size());
    // Marked by teardown, the storage stays valid for handles the application
    // still holds (the loader reads their dispatch word).
    DestroyObject();
}

// Picks a source address and a byte count for the query and leaves the size checks and the copying
// to AnswerInfoValue. Scalars are staged in the union, while lists are answered straight from the
// member vectors.
cl_int Context::GetInfo(cl_int name, size_t valueSize, void* value,
                        size_t* sizeRet) const
{
    union
    {
        cl_uint u32;
    } answer{};
    const void* source = &answer;
    size_t size = 0;
    switch (name)
    {
    case CL_CONTEXT_REFERENCE_COUNT:
        answer.u32 = static_cast<cl_uint>(GetApiRefCount());
        size = sizeof(cl_uint);
        break;
    case CL_CONTEXT_DEVICES:
        source = m_reportedDeviceIds.data();
        size = sizeof(cl_device_id) * m_reportedDeviceIds.size();
        break;
    // The size follows m_uiPropertyCount and not the length of the vector, because the two differ
    // when the context was created without properties.
    case CL_CONTEXT_PROPERTIES:
        source = m_properties.data();
        size = sizeof(cl_context_properties) * m_uiPropertyCount;
        break;
    // Counts the entries of the device map, so a device that was named twice at creation counts
    // once.
    case CL_CONTEXT_NUM_DEVICES:
        answer.u32 = static_cast<cl_uint>(m_mapDevices.Count());
        size = sizeof(cl_uint);
        break;
    default:
        return CL_INVALID_VALUE;
    }
    return AnswerInfoValue(source, size, valueSize, value, sizeRet);
}

// Returns a pointer into the member vector, not a copy: it stays valid only while the context
// lives and must not be freed by the caller. count may be null.
SharedPtr<FissionableDevice>* Context::GetDevices(cl_uint* count)
{
    if (count)
        *count = static_cast<cl_uint>(m_devices.size());
    return m_devices.data();
}

cl_device_id* Context::GetDeviceIds(cl_uint* count)
{
    if (count)
        *count = static_cast<cl_uint>(m_deviceIds.size());
    return m_deviceIds.data();
}

SharedPtr<FissionableDevice> Context::GetDevice(cl_device_id device)
{
    return m_mapDevices.GetOCLObject(reinterpret_cast<_cl_device_id_int*>(device));
}

// Resolves handles in order and stops at the first one that is not a device of this context. out
// must have room for count entries, and after a false return it may be partly filled. An empty or
// null list is refused, so callers need not test for it first.
bool Context::GetDevicesFromList(cl_uint count, const cl_device_id* handles,
                                 SharedPtr<FissionableDevice>* out)
{
    if (count == 0 || handles == nullptr)
        return false;
    for (cl_uint i = 0; i < count; ++i)
    {
        out[i] = GetDevice(handles[i]);
        if (!out[i])
            return false;
    }
    return true;
}

// Null stands for two cases, a device that is not in this context and a root-level device, which
// has no sub-device id.
cl_dev_subdevice_id Context::GetSubdeviceId(cl_device_id device)
{
    SharedPtr<FissionableDevice> found = GetDevice(device);
    if (!found || found->IsRootLevelDevice())
        return nullptr;
    return found->GetSubdeviceId();
}

// Finds, for each limit, the value that all answering devices can meet. With 2D widths of 16384
// and 8192 the result is 8192. Any output pointer may be null.
void Context::GetMaxImageDimensions(size_t* image2dMaxWidth, size_t* image2dMaxHeight,
                                    size_t* image3dMaxWidth, size_t* image3dMaxHeight,
                                    size_t* image3dMaxDepth, size_t* imageMaxArraySize,
                                    size_t* imageMaxBufferSize)
{
    // The parameters are rearranged into the order of kImageLimitQueries, so that one index q
    // serves the query, the running limit and the output. A change to either order has to be made
    // in both places.
    size_t* outputs[7] = {imageMaxBufferSize, image2dMaxWidth,  image2dMaxHeight, image3dMaxWidth,
                          image3dMaxHeight,   image3dMaxDepth, imageMaxArraySize};
    size_t limits[7] = {};
    bool known[7] = {};
    for (const SharedPtr<FissionableDevice>& device : m_devices)
    {
        for (size_t q = 0; q < 7; ++q)
        {
            size_t answer = 0;
            if (device->GetInfo(kImageLimitQueries[q], sizeof(answer), &answer, nullptr) !=
                CL_SUCCESS)
                continue;
            // The first answer is taken as it is, since the initial 0 would win every comparison.
            // A device whose query fails is left out, and a limit that no device answers stays 0.
            limits[q] = known[q] ? std::min(limits[q], answer) : answer;
            known[q] = true;
        }
    }
    for (size_t q = 0; q < 7; ++q)
        if (outputs[q] != nullptr)
            *outputs[q] = limits[q];
}

// Finds the smallest allocation limit among the root devices and keeps it, with 0 meaning not yet
// known. With limits of 4 GiB and 1 GiB the context allows 1 GiB. The creation calls run this
// before they compare a size with m_maxMemAllocSize.
cl_int Context::QueryMaxMemAllocSize()
{
    if (m_maxMemAllocSize.load() != 0)
        return CL_SUCCESS;
    cl_ulong smallest = 0;
    for (const SharedPtr<FissionableDevice>& device : m_devices)
    {
        SharedPtr<Device> root = device->GetRootDevice();
        if (!root)
            continue;
        cl_ulong answer = 0;
        cl_int result =
            root->GetInfo(CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof(answer), &answer, nullptr);
        if (result < 0)
        {
            if (smallest != 0)
                m_maxMemAllocSize.store(smallest);
            return result;
        }
        // The running 0 means no answer yet, so the first answer replaces it and is not compared
        // with it.
        smallest = smallest == 0 ? answer : std::min(smallest, answer);
    }
    m_maxMemAllocSize.store(smallest);
    return CL_SUCCESS;
}

// Passes an error to the application's callback and does nothing when none was given. The call is
// logged first, so the line is already there if the callback does not return. The callback runs on
// the calling thread.
void Context::NotifyError(const char* text, const void* privateInfo, size_t size)
{
    if (m_notify == nullptr)
        return;
    Utils::FrameworkUserLogger* userLogger = Utils::FrameworkUserLogger::GetInstance();
    if (userLogger->IsApiLoggingEnabled())
    {
        std::ostringstream line;
        line << "clCreateContext callback(" << text << ", " << privateInfo << ", " << size
             << ")\n";
        userLogger->PrintStringInternal(line.str());
    }
    m_notify(text, privateInfo, size, m_userData);
}

// Only stores the entry; the destructor calls it. The handle is kept along with the function
// because the callback receives it as its first argument.
cl_int Context::setDestructorCallback(cl_context handle, ContextDestructorFn fn, void* userData)
{
    std::lock_guard<std::mutex> lock(m_destructorCallbacksMutex);
    m_destructorCallbacks.push_back({handle, fn, userData});
    return CL_SUCCESS;
}

// Turns a comma-separated list into at least three sizes and returns whether the text parsed.
// "64,8" gives {64, 8, 1}, while "64,x" gives three entries of 0xFFFFFFFF, so a mistyped setting
// makes launches fail visibly instead of being ignored. More than three pieces are all kept.
bool Context::ParseForcedWGSize(const std::string& text, std::vector<uint64_t>& sizes)
{
    std::vector<std::string> pieces;
    SplitString(text, ',', pieces);
    bool parsed = !pieces.empty();
    if (parsed)
    {
        sizes.assign(pieces.size(), 0);
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            // Radix 0 lets the prefix decide: "0x10" reads as 16, and "010" reads as octal 8. An
            // empty piece, as in "8,,1", does not parse.
            unsigned long long value = 0;
            // True means the whole piece is not a number in the radix its
            // prefix names.
            if (llvm::getAsUnsignedInteger(pieces[i], 0, value))
            {
                // Sizes read so far are thrown away, so that a half-parsed list cannot be padded
                // into one that looks usable.
                sizes.clear();
                parsed = false;
                break;
            }
            sizes[i] = value;
        }
    }
    while (sizes.size() < 3)
        sizes.push_back(parsed ? 1 : kUnsatisfiableWGSize);
    return parsed;
}

// Creates a one-dimensional memory object in two steps, construction by the factory and then
// Initialize, and files it only after both succeed. out is written only on success.
cl_int Context::CreateBuffer(cl_mem_flags flags, size_t size, void* hostPtr,
                             SharedPtr<MemoryObject>* out)
{
    cl_int result = QueryMaxMemAllocSize();
    if (result < 0)
        return result;
    // The limit must be queried first, since a value not yet known is 0 and would reject every
    // size.
    if (size == 0 || size > m_maxMemAllocSize.load())
        return CL_INVALID_BUFFER_SIZE;

    SharedPtr<MemoryObject> object;
    result = MemoryObjectFactory::GetInstance()->CreateMemoryObject(
        m_deviceTypes, CL_MEM_OBJECT_BUFFER, 0, SharedPtr<Context>(this), &object, 0);
    if (result < 0)
        return result;
    result = object->Initialize(flags, nullptr, 1, &size, nullptr, hostPtr, 0, 0);
    if (result < 0)
    {
        object->Release();
        return result;
    }
    // A closed map (shutdown) leaves the object out; the caller still gets it.
    m_mapMemObjects.AddObject(object);
    *out = object;
    return CL_SUCCESS;
}

// Follows CreateBuffer, but the size to compare with the limit is derived from the packet size and
// the packet count.
cl_int Context::CreatePipe(cl_mem_flags flags, cl_uint packetSize, cl_uint maxPackets,
                           SharedPtr<MemoryObject>* out, void* hostPtr)
{
    cl_int result = QueryMaxMemAllocSize();
    if (result < 0)
        return result;
    // An oversized pipe is reported as an allocation failure, whereas CreateBuffer answers
    // CL_INVALID_BUFFER_SIZE for the same condition.
    if (Pipe::StorageSize(packetSize, maxPackets) > m_maxMemAllocSize.load())
        return CL_MEM_OBJECT_ALLOCATION_FAILURE;

    SharedPtr<MemoryObject> object;
    result = MemoryObjectFactory::GetInstance()->CreateMemoryObject(
        m_deviceTypes, CL_MEM_OBJECT_PIPE, 0, SharedPtr<Context>(this), &object, 0);
    if (result < 0)
        return result;
    // The factory returns the base type, and the pipe needs its own Initialize with packet
    // arguments. If the factory made something else, the cast gives null and the call ends with
    // CL_OUT_OF_RESOURCES.
    auto* pipe = dynamic_cast<Pipe*>(object.GetPtr());
    result = pipe != nullptr ? pipe->Initialize(flags, packetSize, maxPackets, hostPtr)
                             : CL_OUT_OF_RESOURCES;
    if (result < 0)
    {
        object->Release();
        return result;
    }
    m_mapMemObjects.AddObject(object);
    *out = object;
    return CL_SUCCESS;
}

// Checks the region against the parent, completes the flags and lets the parent build the child.
// For a parent of 1024 bytes, origin 1000 with size 100 is refused, because only 24 bytes remain
// after the origin. An origin of 1024 is refused as well, since size is at least 1 by then.
cl_int Context::CreateSubBuffer(const SharedPtr<MemoryObject>& parent, cl_mem_flags flags,
                                cl_buffer_create_type createType, const void* createInfo,
                                SharedPtr<MemoryObject>* out, bool checkAlignment)
{
    if (createType != CL_BUFFER_CREATE_TYPE_REGION || createInfo == nullptr)
        return CL_INVALID_VALUE;
    const auto* region = static_cast<const cl_buffer_region*>(createInfo);
    if (region->size == 0)
        return CL_INVALID_BUFFER_SIZE;
    // Compared without wrap-around: an origin or size near 2^64 must not pass.
    const size_t parentSize = parent->GetSize();
    if (region->origin > parentSize || region->size > parentSize - region->origin)
        return CL_INVALID_VALUE;
    if (parent->ValidateChildFlags(flags) != CL_SUCCESS)
        return CL_INVALID_VALUE;

    const cl_mem_flags parentFlags = parent->GetFlags();
    // The host pointer flags always come from the parent. The access and host access groups are
    // inherited only when the child names none of their flags: flags of 0 under a CL_MEM_READ_ONLY
    // parent give a read-only child, while an explicit choice is left as it is.
    cl_mem_flags subFlags = flags | (parentFlags & kHostPtrFlags);
    if ((flags & kAccessFlags) == 0)
        subFlags |= parentFlags & kAccessFlags;
    if ((flags & kHostAccessFlags) == 0)
        subFlags |= parentFlags & kHostAccessFlags;

    SharedPtr<MemoryObject> sub;
    cl_int result =
        parent->CreateSubBuffer(subFlags, CL_BUFFER_CREATE_TYPE_REGION, region, &sub, checkAlignment);
    if (result < 0)
        return result;
    // Guards against a parent that reports success but hands back no object, so the map and the
    // caller never receive an empty reference.
    if (!sub)
        return CL_OUT_OF_HOST_MEMORY;
    m_mapMemObjects.AddObject(sub);
    *out = sub;
    return result;
}

cl_int Context::RemoveMemObject(cl_mem handle)
{
    return m_mapMemObjects.RemoveObject(reinterpret_cast<_cl_mem_int*>(handle));
}

SharedPtr<MemoryObject> Context::GetMemObject(cl_mem handle)
{
    return m_mapMemObjects.GetOCLObject(reinterpret_cast<_cl_mem_int*>(handle));
}

// Common frame of all program creation: make builds the program and writes its code into result,
// and the program is filed and handed out. The caller has to go by the returned code, as a filled
// out does not by itself mean success. Running out of memory becomes a return code, so
// std::bad_alloc does not pass on to the caller.
template <class Make> cl_int Context::ConstructProgram(SharedPtr<Program>* out, Make make)
{
    try
    {
        cl_int result = CL_SUCCESS;
        SharedPtr<Program> program(make(SharedPtr<Context>(this), &result));
        m_mapPrograms.AddObject(program);
        *out = std::move(program);
        return result;
    }
    catch (const std::bad_alloc&)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
}

// Resolves the device handles before anything is built, so an unknown device ends the call with
// CL_INVALID_DEVICE and no program is filed. make gets a raw pointer into resolved, which is valid
// only until ConstructProgram returns.
template <class Make>
cl_int Context::ConstructProgramForDevices(cl_uint count, const cl_device_id* devices,
                                           SharedPtr<Program>* out, Make make)
{
    try
    {
        std::vector<SharedPtr<FissionableDevice>> resolved(count);
        if (!GetDevicesFromList(count, devices, resolved.data()))
            return CL_INVALID_DEVICE;
        return ConstructProgram(out, [&](const SharedPtr<Context>& self, cl_int* result)
                                { return make(self, resolved.data(), result); });
    }
    catch (const std::bad_alloc&)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
}

cl_int Context::CreateProgramWithSource(cl_uint count, const char** strings, const size_t* lengths,
                                        SharedPtr<Program>* out)
{
    if (out == nullptr)
        return CL_INVALID_VALUE;
    return ConstructProgram(out,
                            [&](const SharedPtr<Context>& self, cl_int* result) {
                                return new ProgramWithSource(self, count, strings, lengths, result);
                            });
}

cl_int Context::CreateProgramWithIL(const void* il, size_t length, SharedPtr<Program>* out)
{
    if (out == nullptr)
        return CL_INVALID_VALUE;
    return ConstructProgram(out, [&](const SharedPtr<Context>& self, cl_int* result)
                            { return new ProgramWithIL(self, il, length, result); });
}

cl_int Context::CreateProgramWithBinary(cl_uint count, const cl_device_id* devices,
                                        const size_t* lengths, const unsigned char** binaries,
                                        cl_int* binaryStatus, SharedPtr<Program>* out)
{
    if (devices == nullptr || count == 0 || lengths == nullptr || binaries == nullptr ||
        out == nullptr)
        return CL_INVALID_VALUE;
    // All binaries are checked before the first object is made. The first empty or null one ends
    // the call, and only its own status entry is written; the others keep what the caller had in
    // them.
    for (cl_uint i = 0; i < count; ++i)
    {
        if (lengths[i] == 0 || binaries[i] == nullptr)
        {
            if (binaryStatus != nullptr)
                binaryStatus[i] = CL_INVALID_VALUE;
            return CL_INVALID_VALUE;
        }
    }
    return ConstructProgramForDevices(
        count, devices, out,
        [&](const SharedPtr<Context>& self, const SharedPtr<FissionableDevice>* resolved,
            cl_int* result) {
            return new ProgramWithBinary(self, count, resolved, lengths, binaries, binaryStatus,
                                         result);
        });
}

cl_int Context::CreateProgramWithBuiltInKernels(cl_uint count, const cl_device_id* devices,
                                                const char* names, SharedPtr<Program>* out)
{
    // A missing name list is refused here; whether the names are known is for the program's
    // constructor to say through result.
    if (devices == nullptr || count == 0 || names == nullptr || out == nullptr)
        return CL_INVALID_VALUE;
    return ConstructProgramForDevices(
        count, devices, out,
        [&](const SharedPtr<Context>& self, const SharedPtr<FissionableDevice>* resolved,
            cl_int* result)
        { return new ProgramWithBuiltInKernels(self, count, resolved, names, result); });
}

cl_int Context::CreateProgramForLink(cl_uint count, const cl_device_id* devices,
                                     SharedPtr<Program>* out)
{
    if (out == nullptr || devices == nullptr || count == 0)
        return CL_INVALID_VALUE;
    return ConstructProgramForDevices(
        count, devices, out,
        [&](const SharedPtr<Context>& self, const SharedPtr<FissionableDevice>* resolved,
            cl_int* result) { return new ProgramForLink(self, count, resolved, result); });
}

cl_int Context::RemoveProgram(cl_program handle)
{
    return m_mapPrograms.RemoveObject(reinterpret_cast<_cl_program_int*>(handle));
}

SharedPtr<Program> Context::GetProgram(cl_program handle)
{
    return m_mapPrograms.GetOCLObject(reinterpret_cast<_cl_program_int*>(handle));
}

namespace
{
/// Finds every handle in the context's program map, in order; false at the
/// first that is not there.
bool ResolvePrograms(Context& context, cl_uint count, const cl_program* handles,
                     std::vector<SharedPtr<Program>>& out)
{
    out.resize(count);
    for (cl_uint i = 0; i < count; ++i)
    {
        out[i] = context.GetProgram(handles[i]);
        if (!out[i])
            return false;
    }
    return true;
}
} // namespace

// Turns every handle into a reference before calling the service, so the service never sees a raw
// handle. An unknown target or header gives CL_INVALID_PROGRAM.
cl_int Context::CompileProgram(cl_program program, cl_uint numDevices,
                               const cl_device_id* deviceList, cl_uint numInputHeaders,
                               const cl_program* headers, const char** headerIncludeNames,
                               const char* options, ProgramNotifyFn notify, void* userData)
{
    SharedPtr<Program> target = GetProgram(program);
    if (!target)
        return CL_INVALID_PROGRAM;
    if (numInputHeaders != 0 && headers == nullptr)
        return CL_INVALID_VALUE;
    try
    {
        std::vector<SharedPtr<Program>> resolved;
        if (!ResolvePrograms(*this, numInputHeaders, headers, resolved))
            return CL_INVALID_PROGRAM;
        // The references in resolved last until the service call returns. With no headers the
        // service gets a null pointer, because data() of an empty vector need not be null.
        return m_pProgramService->CompileProgram(target, numDevices, deviceList, numInputHeaders,
                                                 resolved.empty() ? nullptr : resolved.data(),
                                                 headerIncludeNames, options, notify, userData);
    }
    catch (const std::bad_alloc&)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
}

// Has the same shape as CompileProgram, with input programs in place of headers. The target must
// already be in the program map, as those made by CreateProgramForLink are.
cl_int Context::LinkProgram(cl_program program, cl_uint numDevices, const cl_device_id* deviceList,
                            cl_uint numInputPrograms, const cl_program* inputs, const char* options,
                            ProgramNotifyFn notify, void* userData)
{
    SharedPtr<Program> target = GetProgram(program);
    if (!target)
        return CL_INVALID_PROGRAM;
    if (numInputPrograms != 0 && inputs == nullptr)
        return CL_INVALID_VALUE;
    try
    {
        std::vector<SharedPtr<Program>> resolved;
        if (!ResolvePrograms(*this, numInputPrograms, inputs, resolved))
            return CL_INVALID_PROGRAM;
        return m_pProgramService->LinkProgram(target, numDevices, deviceList, numInputPrograms,
                                              resolved.empty() ? nullptr : resolved.data(), options,
                                              notify, userData);
    }
    catch (const std::bad_alloc&)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
}

cl_int Context::BuildProgram(cl_program program, cl_uint numDevices, const cl_device_id* deviceList,
                             const char* options, ProgramNotifyFn notify, void* userData)
{
    SharedPtr<Program> target = GetProgram(program);
    if (!target)
        return CL_INVALID_PROGRAM;
    // No program list has to be resolved for a build, so only the target is looked up. The device
    // list, notify and userData go to the service unexamined.
    return m_pProgramService->BuildProgram(target, numDevices, deviceList, options, notify,
                                           userData);
}

cl_int Context::SetSpecializationConstant(const SharedPtr<Program>& program, cl_uint specId,
                                          size_t specSize, const void* specValue)
{
    return m_pProgramService->SetSpecializationConstant(program, specId, specSize, specValue);
}

// Builds the sampler and then initializes it. On a failed Initialize the local reference is the
// only one held here, and it is dropped on return without the sampler having been filed.
cl_int Context::CreateSampler(cl_bool normalizedCoords, cl_addressing_mode addressingMode,
                              cl_filter_mode filterMode, SharedPtr<Sampler>* out)
{
    if (out == nullptr)
        return CL_INVALID_VALUE;
    SharedPtr<Sampler> sampler;
    try
    {
        sampler = new Sampler(GetHandleRecord());
    }
    catch (const std::bad_alloc&)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
    const cl_int result =
        sampler->Initialize(SharedPtr<Context>(this), normalizedCoords, addressingMode, filterMode);
    if (result < 0)
        return result;
    // A closed map (shutdown) leaves the sampler out; the caller still gets it.
    m_mapSamplers.AddObject(sampler);
    *out = std::move(sampler);
    return CL_SUCCESS;
}

cl_int Context::RemoveSampler(cl_sampler handle)
{
    return m_mapSamplers.RemoveObject(reinterpret_cast<_cl_sampler_int*>(handle));
}

SharedPtr<Sampler> Context::GetSampler(cl_sampler handle)
{
    return m_mapSamplers.GetOCLObject(reinterpret_cast<_cl_sampler_int*>(handle));
}

namespace
{
// Subtracting 1 flips the lowest set bit and those below it, so a single bit leaves nothing in
// common: 64 & 63 is 0, while 48 & 47 is 32. Zero is excluded because it would pass the test.
bool IsPowerOfTwo(uint64_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Lets callers leave out the error pointer, so USMAlloc can report at every exit without testing
// it each time.
void StoreCode(cl_int* errcodeRet, cl_int code)
{
    if (errcodeRet)
        *errcodeRet = code;
}
} // namespace

// Allocates a shared buffer and files it by start address, so that interior pointers can be traced
// back to it. Every failure is a null return with no code, and nothing stays filed then.
void* Context::SVMAlloc(cl_svm_mem_flags flags, size_t size, cl_uint alignment)
{
    // At most one access mode may be given: CL_MEM_READ_WRITE together with CL_MEM_READ_ONLY
    // equals none of the accepted values and is refused. No mode at all is allowed and becomes
    // read-write further down.
    const cl_svm_mem_flags access = flags & kAccessFlags;
    if (access != 0 && access != CL_MEM_READ_WRITE && access != CL_MEM_WRITE_ONLY &&
        access != CL_MEM_READ_ONLY)
        return nullptr;
    if (QueryMaxMemAllocSize() < 0 || size == 0 || size > m_maxMemAllocSize.load())
        return nullptr;

    const bool fineGrain = (flags & CL_MEM_SVM_FINE_GRAIN_BUFFER) != 0;
    const bool atomics = (flags & CL_MEM_SVM_ATOMICS) != 0;
    // Every root device has to offer the requested sharing, since the allocation belongs to the
    // whole context. This is stricter than the constructor's flags, for which one device is
    // enough.
    for (const SharedPtr<Device>& root : m_rootDevices)
    {
        cl_device_svm_capabilities caps = 0;
        if (root->GetInfo(CL_DEVICE_SVM_CAPABILITIES, sizeof(caps), &caps, nullptr) < 0)
            return nullptr;
        if (fineGrain && !(caps & CL_DEVICE_SVM_FINE_GRAIN_BUFFER))
            return nullptr;
        if (fineGrain && atomics && !(caps & CL_DEVICE_SVM_ATOMICS))
            return nullptr;
    }
    // Keeps the alignment that the result is tested against, while Initialize is asked for at
    // least 128. A request for 64 is allocated at 128 and tested against 64; a request for 4096
    // uses 4096 for both.
    const size_t effective = alignment != 0 ? alignment : 128;

    SharedPtr<SVMBuffer> buffer;
    try
    {
        buffer = new SVMBuffer(SharedPtr<Context>(this));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    // The two SVM-only bits have done their work in the capability test and are removed, so the
    // memory object receives ordinary memory flags.
    cl_mem_flags memFlags = flags & ~cl_mem_flags(CL_MEM_SVM_FINE_GRAIN_BUFFER | CL_MEM_SVM_ATOMICS);
    if (access == 0)
        memFlags |= CL_MEM_READ_WRITE;
    const size_t dims[1] = {size};
    // Never below the memory object's own default of 128 bytes.
    if (buffer->Initialize(memFlags, nullptr, 1, dims, nullptr, nullptr, 0,
                           std::max<size_t>(effective, 128)) < 0)
        return nullptr;

    try
    {
        // The lock covers only the filing, since the allocation above touches no shared registry.
        // buffer is declared outside this block, so on a failure its memory is released after the
        // lock.
        Utils::OclAutoWriter lock(&m_svmLock);
        void* address = buffer->GetAddress();
        if (reinterpret_cast<uintptr_t>(address) % effective != 0)
            return nullptr;
        m_svmBuffers.Insert(address, buffer->GetSize(), buffer);
        return address;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void Context::SVMFree(void* address)
{
    // Declared before the lock and therefore destroyed after it, so freeing the memory does not
    // hold up other threads. An address that starts no allocation leaves this empty and the call
    // has no effect.
    SharedPtr<SVMBuffer> dropped;
    Utils::OclAutoWriter lock(&m_svmLock);
    // The last reference may go after the lock is left.
    dropped = m_svmBuffers.Remove(address);
}

// Accepts any address inside an allocation, not just its start. The reference is taken while the
// read lock is held, so an SVMFree on another thread cannot destroy the buffer under the caller.
SharedPtr<SVMBuffer> Context::GetSVMBufferContainingAddr(const void* address) const
{
    Utils::OclAutoReader lock(&m_svmLock);
    return m_svmBuffers.FindContaining(address);
}

SharedPtr<USMBuffer> Context::GetUSMBufferContainingAddr(const void* address) const
{
    Utils::OclAutoReader lock(&m_usmLock);
    return m_usmBuffers.FindContaining(address);
}

bool Context::IsSVMPointer(const void* ptr) const
{
    return ptr != nullptr && GetSVMBufferContainingAddr(ptr);
}

std::vector<void*> Context::GetSVMAddresses() const
{
    Utils::OclAutoReader lock(&m_svmLock);
    return m_svmBuffers.Starts();
}

std::vector<void*> Context::GetUSMAddresses() const
{
    Utils::OclAutoReader lock(&m_usmLock);
    return m_usmBuffers.Starts();
}

// Accepts either no properties or exactly one flags entry. Here errcodeRet must not be null,
// unlike in the public allocation calls; USMAlloc passes its own variable.
cl_mem_alloc_flags_zemyx Context::ParseUSMAllocProperties(
    const cl_mem_properties_zemyx* properties, cl_int* errcodeRet)
{
    *errcodeRet = CL_SUCCESS;
    if (properties == nullptr || properties[0] == 0)
        return 0;
    bool seen = false;
    cl_mem_properties_zemyx value = 0;
    for (size_t i = 0; properties[i] != 0; i += 2)
    {
        // Names sit at even positions, so the walk goes by pairs. An unknown name or a second
        // flags entry ends the parse.
        if (properties[i] != CL_MEM_ALLOC_FLAGS_ZEMYX || seen)
        {
            *errcodeRet = CL_INVALID_PROPERTY;
            return 0;
        }
        seen = true;
        value = properties[i + 1];
    }
    // The value must be write-combined and nothing else: a list that names the flags with a value
    // of 0 is an error, while leaving the list out means no flags.
    if (value != CL_MEM_ALLOC_WRITE_COMBINED_ZEMYX)
    {
        *errcodeRet = CL_INVALID_PROPERTY;
        return 0;
    }
    return CL_MEM_ALLOC_WRITE_COMBINED_ZEMYX;
}

// Common path of the host, device and shared allocations. With adopt set, existing memory is
// registered in place and no new memory is asked for. The write lock is held from the first lookup
// to the insertion, so two threads that adopt the same address cannot both register it. errcodeRet
// may be null.
void* Context::USMAlloc(cl_unified_shared_memory_type_zemyx type, cl_device_id device,
                        const cl_mem_properties_zemyx* properties, size_t size, void* adopt,
                        cl_uint alignment, cl_int* errcodeRet)
{
    try
    {
        Utils::OclAutoWriter lock(&m_usmLock);
        // Adopting an address that already starts a registered allocation succeeds at once, before
        // size, type or device are looked at, so repeating a registration does no harm.
        if (adopt != nullptr && m_usmBuffers.Contains(adopt))
        {
            StoreCode(errcodeRet, CL_SUCCESS);
            return adopt;
        }
        if (alignment != 0 && !IsPowerOfTwo(alignment))
        {
            StoreCode(errcodeRet, CL_INVALID_VALUE);
            return nullptr;
        }
        cl_int result = QueryMaxMemAllocSize();
        if (result < 0)
        {
            StoreCode(errcodeRet, result);
            return nullptr;
        }
        if (size == 0 || size > m_maxMemAllocSize.load())
        {
            StoreCode(errcodeRet, CL_INVALID_BUFFER_SIZE);
            return nullptr;
        }
        const cl_mem_alloc_flags_zemyx allocFlags = ParseUSMAllocProperties(properties, &result);
        if (result < 0)
        {
            StoreCode(errcodeRet, result);
            return nullptr;
        }

        std::vector<SharedPtr<FissionableDevice>> devices;
        // A named device narrows the capability check to that one and must belong to the context.
        // Without one, a device allocation is refused, while host and shared allocations consider
        // all devices of the context.
        if (device != nullptr)
        {
            devices.resize(1);
            if (!GetDevicesFromList(1, &device, devices.data()))
            {
                StoreCode(errcodeRet, CL_INVALID_DEVICE);
                return nullptr;
            }
        }
        else if (type == CL_MEM_TYPE_DEVICE_ZEMYX)
        {
            StoreCode(errcodeRet, CL_INVALID_DEVICE);
            return nullptr;
        }
        else
            devices = m_devices;
        if (devices.empty())
        {
            StoreCode(errcodeRet, CL_INVALID_OPERATION);
            return nullptr;
        }

        // One device with the right capability is enough for support, but all five queries must
        // succeed on every device considered, even those that do not concern the requested type.
        bool supported = false;
        for (const SharedPtr<FissionableDevice>& each : devices)
        {
            SharedPtr<Device> root = each->GetRootDevice();
            cl_ulong caps[5] = {};
            for (size_t q = 0; q < std::size(kUsmQueries); ++q)
            {
                result = root ? root->GetInfo(kUsmQueries[q], sizeof(caps[q]), &caps[q], nullptr)
                              : CL_INVALID_DEVICE;
                if (result < 0)
                {
                    StoreCode(errcodeRet, result);
                    return nullptr;
                }
            }
            // The indexes follow kUsmQueries: 0 host, 1 device, 2 and 3 the two shared kinds, 4
            // shared system memory. Any nonzero value counts here, whereas the constructor looks
            // for the access bit.
            if ((type == CL_MEM_TYPE_HOST_ZEMYX && caps[0] != 0) ||
                (type == CL_MEM_TYPE_DEVICE_ZEMYX && caps[1] != 0) ||
                (type == CL_MEM_TYPE_SHARED_ZEMYX && (caps[2] != 0 || caps[3] != 0)))
                supported = true;
            // Adopted shared memory was not allocated by this call, so each device considered must
            // support shared system memory; one that lacks it ends the call.
            if (type == CL_MEM_TYPE_SHARED_ZEMYX && adopt != nullptr && caps[4] == 0)
            {
                StoreCode(errcodeRet, CL_INVALID_OPERATION);
                return nullptr;
            }
        }
        if (!supported)
        {
            StoreCode(errcodeRet, CL_INVALID_OPERATION);
            return nullptr;
        }

        SharedPtr<USMBuffer> buffer(new USMBuffer(SharedPtr<Context>(this)));
        buffer->SetAllocType(type);
        buffer->SetDevice(device);
        buffer->SetAllocFlags(allocFlags);
        // The host pointer flag makes the buffer use the adopted memory, and the second flag marks
        // that memory as a USM allocation. Without adoption no flags are given.
        const cl_mem_flags memFlags =
            adopt != nullptr ? (CL_MEM_USE_HOST_PTR | CL_MEM_USM_ALLOCATION_ZEMYX) : 0;
        const size_t dims[1] = {size};
        result = buffer->Initialize(memFlags, nullptr, 1, dims, nullptr, adopt, 0, alignment);
        if (result < 0)
        {
            StoreCode(errcodeRet, result);
            return nullptr;
        }
        void* address = buffer->GetAddress();
        // Adopted memory must stay exactly where it is, or the application's pointer would not
        // match the registry. New memory is tested against the requested alignment instead, and 0
        // skips that test.
        if ((adopt != nullptr && address != adopt) ||
            (adopt == nullptr && alignment != 0 &&
             reinterpret_cast<uintptr_t>(address) % alignment != 0))
        {
            StoreCode(errcodeRet, CL_OUT_OF_RESOURCES);
            return nullptr;
        }
        // Read before the move on purpose: the order in which arguments are evaluated is not
        // fixed, so inside the call buffer could already be empty when its size is asked for.
        const size_t bytes = buffer->GetSize();
        m_usmBuffers.Insert(address, bytes, std::move(buffer));
        StoreCode(errcodeRet, CL_SUCCESS);
        return address;
    }
    catch (const std::bad_alloc&)
    {
        StoreCode(errcodeRet, CL_OUT_OF_HOST_MEMORY);
        return nullptr;
    }
}

void* Context::USMHostAlloc(const cl_mem_properties_zemyx* properties, size_t size,
                            cl_uint alignment, cl_int* errcodeRet)
{
    return USMAlloc(CL_MEM_TYPE_HOST_ZEMYX, nullptr, properties, size, nullptr, alignment,
                    errcodeRet);
}

void* Context::USMDeviceAlloc(cl_device_id device, const cl_mem_properties_zemyx* properties,
                              size_t size, cl_uint alignment, cl_int* errcodeRet)
{
    return USMAlloc(CL_MEM_TYPE_DEVICE_ZEMYX, device, properties, size, nullptr, alignment,
                    errcodeRet);
}

void* Context::USMSharedAlloc(cl_device_id device, const cl_mem_properties_zemyx* properties,
                              size_t size, cl_uint alignment, cl_int* errcodeRet)
{
    return USMAlloc(CL_MEM_TYPE_SHARED_ZEMYX, device, properties, size, nullptr, alignment,
                    errcodeRet);
}

// Registers existing device memory by adopting its address, with no properties and no alignment
// demand. The returned pointer is dropped because the code in result tells the outcome, and a
// repeated registration gives CL_SUCCESS.
cl_int Context::USMDeviceAllocGlobalVariable(cl_device_id device, size_t size, void* address)
{
    cl_int result = CL_SUCCESS;
    USMAlloc(CL_MEM_TYPE_DEVICE_ZEMYX, device, nullptr, size, address, 0, &result);
    return result;
}

// Only the start address of an allocation is accepted: a pointer into its middle, a null or an
// address freed before gives CL_INVALID_VALUE, provided nothing is registered to start there.
cl_int Context::USMFree(void* address)
{
    SharedPtr<USMBuffer> dropped;
    Utils::OclAutoWriter lock(&m_usmLock);
    // The last reference may go after the lock is left.
    dropped = m_usmBuffers.Remove(address);
    return dropped ? CL_SUCCESS : CL_INVALID_VALUE;
}

// Answers for any address. One outside all USM allocations is not an error: it reports type
// unknown, a null base, size 0 and no device, which lets an application find out what kind of
// pointer it holds. The reference taken first keeps the buffer alive while its fields are read.
cl_int Context::GetMemAllocInfoZEMYX(const void* address, cl_mem_info_zemyx name,
                                     size_t valueSize, void* value, size_t* sizeRet) const
{
    const SharedPtr<USMBuffer> buffer = GetUSMBufferContainingAddr(address);
    union
    {
        cl_uint u32;
        cl_ulong u64;
        void* pointer;
    } answer{};
    size_t size = 0;
    switch (name)
    {
    case CL_MEM_ALLOC_FLAGS_ZEMYX:
        answer.u64 = buffer ? buffer->GetAllocFlags() : 0;
        size = sizeof(cl_mem_alloc_flags_zemyx);
        break;
    case CL_MEM_ALLOC_TYPE_ZEMYX:
        answer.u32 = buffer ? buffer->GetAllocType() : CL_MEM_TYPE_UNKNOWN_ZEMYX;
        size = sizeof(cl_unified_shared_memory_type_zemyx);
        break;
    case CL_MEM_ALLOC_BASE_PTR_ZEMYX:
        answer.pointer = buffer ? buffer->GetAddress() : nullptr;
        size = sizeof(void*);
        break;
    case CL_MEM_ALLOC_SIZE_ZEMYX:
        answer.u64 = buffer ? buffer->GetSize() : 0;
        size = sizeof(size_t);
        break;
    case CL_MEM_ALLOC_DEVICE_ZEMYX:
        // Host allocations report no device. For the other types this is the device given at
        // allocation, which may be null for shared memory.
        answer.pointer = buffer && buffer->GetAllocType() != CL_MEM_TYPE_HOST_ZEMYX
                             ? static_cast<void*>(buffer->GetDevice())
                             : nullptr;
        size = sizeof(cl_device_id);
        break;
    default:
        return CL_INVALID_VALUE;
    }
    if (value != nullptr)
    {
        // A buffer that is too small ends the call before anything is written, sizeRet included.
        // To learn the size, call with a null value.
        if (valueSize < size)
            return CL_INVALID_VALUE;
        std::memcpy(value, &answer, size);
    }
    if (sizeRet)
        *sizeRet = size;
    return CL_SUCCESS;
}

// Applies one setting to a kernel after checking it against what the context found at
// construction. A refused setting leaves the kernel as it was, since each case stores only after
// its last check.
cl_int Context::SetKernelExecInfo(const SharedPtr<Kernel>& kernel, cl_kernel_exec_info name,
                                  size_t valueSize, const void* value)
{
    // Shared by the on/off settings. Only 1 turns a setting on; any other number is stored as off.
    // Turning on needs device support, while turning off is accepted without it. The value is
    // copied out with memcpy, so the caller's pointer need not be aligned.
    auto readBoolean = [&](bool supported, auto store) -> cl_int
    {
        if (valueSize < sizeof(cl_uint))
            return CL_INVALID_VALUE;
        cl_uint flag = 0;
        std::memcpy(&flag, value, sizeof(flag));
        if (flag == 1 && !supported)
            return CL_INVALID_OPERATION;
        store(flag == 1);
        return CL_SUCCESS;
    };
    switch (name)
    {
    case CL_KERNEL_EXEC_INFO_SVM_FINE_GRAIN_SYSTEM:
        return readBoolean(m_bFineGrainSystemSVM,
                           [&](bool on) { kernel->SetSvmFineGrainSystem(on); });
    case CL_KERNEL_EXEC_INFO_INDIRECT_HOST_ACCESS_ZEMYX:
        return readBoolean(m_usmCapabilities[0],
                           [&](bool on)
                           {
                               // The setter takes all three USM flags together, so the other two
                               // are read back from the kernel and passed again. Leaving that out
                               // would reset them whenever one is changed.
                               kernel->SetUsmIndirectAccess(on, kernel->IsUsmIndirectDevice(),
                                                            kernel->IsUsmIndirectShared());
                           });
    case CL_KERNEL_EXEC_INFO_INDIRECT_DEVICE_ACCESS_ZEMYX:
        return readBoolean(m_usmCapabilities[1],
                           [&](bool on)
                           {
                               kernel->SetUsmIndirectAccess(kernel->IsUsmIndirectHost(), on,
                                                            kernel->IsUsmIndirectShared());
                           });
    case CL_KERNEL_EXEC_INFO_INDIRECT_SHARED_ACCESS_ZEMYX:
        // Any of the three shared kinds is enough: single-device, cross-device or shared system
        // memory.
        return readBoolean(
            m_usmCapabilities[2] || m_usmCapabilities[3] || m_usmCapabilities[4],
            [&](bool on)
            {
                kernel->SetUsmIndirectAccess(kernel->IsUsmIndirectHost(),
                                             kernel->IsUsmIndirectDevice(), on);
            });
    case CL_KERNEL_EXEC_INFO_DISPATCH_TYPE_ZEMYX:
    {
        if (valueSize < sizeof(cl_uint))
            return CL_INVALID_VALUE;
        cl_uint type = 0;
        std::memcpy(&type, value, sizeof(type));
        if (type > CL_KERNEL_EXEC_INFO_DISPATCH_TYPE_CONCURRENT_ZEMYX)
            return CL_INVALID_OPERATION;
        kernel->SetDispatchType(type);
        return CL_SUCCESS;
    }
    case CL_KERNEL_EXEC_INFO_SVM_PTRS:
    {
        // An empty list given as null clears the earlier one. A zero size with a non-null pointer
        // falls through to the next test and is refused.
        if (valueSize == 0 && value == nullptr)
        {
            kernel->SetNonArgSvmBuffers({});
            return CL_SUCCESS;
        }
        // With 8-byte pointers a size of 24 gives three entries, and a size of 20 is refused
        // instead of being cut down to two.
        if (valueSize == 0 || valueSize % sizeof(void*) != 0)
            return CL_INVALID_VALUE;
        const size_t count = valueSize / sizeof(void*);
        std::vector<SharedPtr<SVMBuffer>> buffers;
        buffers.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            const void* pointer = nullptr;
            std::memcpy(&pointer, static_cast<const char*>(value) + i * sizeof(void*),
                        sizeof(pointer));
            // An interior pointer stands for its whole allocation. One unknown pointer refuses the
            // entire list, and the buffers found so far are released on return.
            SharedPtr<SVMBuffer> buffer = GetSVMBufferContainingAddr(pointer);
            if (!buffer)
                return CL_INVALID_VALUE;
            buffers.push_back(std::move(buffer));
        }
        // Replaces the earlier list as a whole, and only after every pointer was resolved. The
        // kernel receives references, not bare addresses.
        kernel->SetNonArgSvmBuffers(buffers);
        return CL_SUCCESS;
    }
    case CL_KERNEL_EXEC_INFO_USM_PTRS_ZEMYX:
    {
        // Unlike the SVM list, this one has no clearing form: a size of 0 is refused whatever the
        // pointer is.
        if (valueSize == 0 || valueSize % sizeof(void*) != 0)
            return CL_INVALID_VALUE;
        const size_t count = valueSize / sizeof(void*);
        std::vector<SharedPtr<USMBuffer>> buffers;
        buffers.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            const void* pointer = nullptr;
            std::memcpy(&pointer, static_cast<const char*>(value) + i * sizeof(void*),
                        sizeof(pointer));
            if (SharedPtr<USMBuffer> buffer = GetUSMBufferContainingAddr(pointer))
                buffers.push_back(std::move(buffer));
            // System memory stays what it is: with shared-system support a
            // kernel may reach it anyway, and nothing is registered for it.
            else if (!m_usmCapabilities[4])
                return CL_INVALID_OPERATION;
        }
        kernel->SetNonArgUsmBuffers(buffers);
        return CL_SUCCESS;
    }
    default:
        return CL_INVALID_VALUE;
    }
}

// Hands out a pooled event when there is one and makes a new one otherwise, so it returns null in
// neither case. The caller gives it back through RecycleOSEvent; events in the pool are deleted
// with the context.
Utils::OclOsDependentEvent* Context::GetOSEvent()
{
    {
        std::lock_guard<std::mutex> lock(m_osEventPoolMutex);
        if (!m_osEventPool.empty())
        {
            Utils::OclOsDependentEvent* event = m_osEventPool.front();
            m_osEventPool.pop_front();
            return event;
        }
    }
    // Made after the lock is released, so other threads can use the pool during the allocation.
    auto* event = new Utils::OclOsDependentEvent();
    event->Init(false);
    return event;
}

void Context::RecycleOSEvent(Utils::OclOsDependentEvent* event)
{
    if (!event)
        return;
    // Reset comes before the event is back in the pool. In the other order another thread could
    // take it while it still carries the signal of its last use, or have its own signal wiped.
    event->Reset();
    std::lock_guard<std::mutex> lock(m_osEventPoolMutex);
    m_osEventPool.push_back(event);
}

} // namespace Zemyx::OpenCL::Framework
