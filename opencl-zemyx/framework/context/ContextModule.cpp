/*
 * Carries out the OpenCL calls on contexts, buffers and sub-buffers, and tears the whole framework
 * down at unload. A call turns its handle into a counted reference through one of the module's
 * maps, checks the arguments in a fixed order, lets the Context or MemoryObject do the work, and
 * files a new object in the module's map before its handle goes out. Initialize has to come before
 * the first CreateContext, because the pointers it stores are handed to the contexts made later.
 * ShutDown runs the removal steps from dependents to owners: queues, library kernels, memory
 * objects, samplers, kernels, programs, events, contexts, devices. SVM and USM allocations and
 * mapped objects lie outside the handle maps, under two mutexes of their own.
 */
#include "ContextModule.h"

#include "ClErrorCodes.h"
#include "ContextModuleResults.h"
#include "SharedBuffer.h"
#include "Kernel.h"
#include "MemoryObject.h"
#include "MemoryObjectCreators.h"
#include "Program.h"
#include "ProgramLibraries.h"
#include "ProgramService.h"
#include "Sampler.h"
#include "events_manager.h"
#include "execution_module.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include <atomic>
#include <set>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

namespace
{
/// Set once the library terminates; a plain atomic so that it stays readable
/// after the module is deleted and while static destructors run.
std::atomic<bool> g_terminating{false};

// 0x3BF is 0x3F (the access and host-pointer flags, bits 0 to 5) plus 0x380 (the three host-access
// flags, bits 7 to 9). Bit 6 and everything from bit 10 up, where the SVM flags start, is refused.
constexpr cl_mem_flags kAcceptedMemFlags = 0x3BF;
} // namespace

// The service factory is moved in and may be empty; MakeProgramService tests for that each time.
ContextModule::ContextModule(PlatformModule* platformModule,
                             ProgramServiceFactory programServiceFactory)
    : m_programServiceFactory(std::move(programServiceFactory)),
      m_pProgramLibraries(std::make_unique<ProgramLibraries>())
{
    // Keeps the registering file in executables that link the static archive.
    static_cast<void>(RegisteredMemoryObjectCreators());
    // Without logging the client pointer stays null, so any use of it needs a null test.
    if (Utils::IsAnyLoggingEnabled())
        m_pLoggerClient = std::make_shared<Utils::LoggerClient>("ContextModule", Utils::LL_DEBUG);
    // Held as a plain pointer: the module does not own the platform module, which has to stay
    // alive for as long as handles are resolved through it.
    m_pPlatformModule = platformModule;
}

// The body runs before any member is destroyed, so the logger client goes ahead of the maps and
// the program libraries instead of in declaration order.
ContextModule::~ContextModule() { m_pLoggerClient.reset(); }

std::unique_ptr<IProgramService> ContextModule::MakeProgramService(Context& context)
{
    if (m_programServiceFactory)
        return m_programServiceFactory(context);
    return std::make_unique<ProgramService>(context);
}

// Stores both pointers without taking ownership or checking them. Contexts receive the values
// current at their creation, so a later call does not reach contexts that already exist.
cl_int ContextModule::Initialize(ocl_entry_points* entryPoints, ocl_prof_data* profData)
{
    m_pOclEntryPoints = entryPoints;
    m_pProfData = profData;
    return CL_SUCCESS;
}

cl_int ContextModule::Release(bool terminating)
{
    // Passing false changes nothing: it does not clear a flag that an earlier call set.
    if (terminating)
        g_terminating.store(true);
    return CL_SUCCESS;
}

bool ContextModule::IsTerminating() { return g_terminating.load(); }

// The order of steps matters, since each one removes users of what a later one removes. With
// `wait` false the queues are neither finished nor are completions in flight waited for, but the
// queues are still deleted.
void ContextModule::ShutDown(bool wait)
{
    FrameworkProxy* proxy = FrameworkProxy::Instance();
    proxy->CancelAllTasks(wait);
    // Unset user events fail first, so no queue waits on one for ever; then
    // the queues drain and go.
    ExecutionModule* execution = proxy->GetExecutionModule();
    if (execution != nullptr)
    {
        // This has to precede FinishAllActiveQueues: a queue whose command depends on a user event
        // that nobody will set would otherwise never finish.
        execution->ReleaseAllUserEvents(true);
        if (wait)
            execution->FinishAllActiveQueues();
        execution->DeleteAllActiveQueues(true);
        // What finishing and deleting the queues set off may still complete
        // on the device's workers, and the completing thread may drop the
        // last references of a queue and its context: not while the modules
        // go (a context destroyed then is left undone).
        if (wait)
            ExecutionModule::WaitForCompletionsInFlight();
    }
    // Library programs hold references to their contexts, so they are dropped before the contexts
    // map is emptied; otherwise those contexts would outlive their release there.
    m_pProgramLibraries->clear();
    RemoveAllMemObjects(true);
    RemoveAllSamplers(true);
    RemoveAllKernels(true);
    RemoveAllPrograms(true);
    if (execution != nullptr && execution->GetEventsManager() != nullptr)
    {
        // Events go only after the queues and the objects, and adding is disabled once the
        // existing ones are released.
        EventsManager* events = execution->GetEventsManager();
        events->ReleaseAllEvents(true);
        events->DisableAdding();
    }
    // Closing the map comes first, so that no CreateContext running in parallel can slip a new
    // context in behind the final release. From here on AddObject fails and CreateContext answers
    // CL_OUT_OF_HOST_MEMORY.
    m_mapContexts.CloseForAdding();
    m_mapContexts.SetKeepStorage();
    // Destructor callbacks run here, under the contexts map's lock; the API
    // entry points return early once unloading began, so none re-enters.
    m_mapContexts.ReleaseAllObjects(false);
    // Devices go last because the contexts released above hold references to them.
    if (m_pPlatformModule != nullptr)
        m_pPlatformModule->RemoveAllDevices(true);
}

namespace
{
/// The shared steps of the teardown removals: close the map, collect its
/// objects, then with no map lock held detach each from its owner and take
/// it out of the map; whatever a concurrent creation still added is released
/// at the end.
template <class H, class T, class Detach>
void RemoveAllObjects(OCLObjectsMap<H, _cl_context_int>& map, bool keepStorage, Detach detach)
{
    // Closing before collecting bounds the work: an object is either seen by the ForEach below or
    // was added just before the closing and is caught by the final ReleaseAllObjects.
    map.CloseForAdding();
    std::vector<SharedPtr<T>> objects;
    objects.reserve(map.Count());
    map.ForEach(AllObjectsFilter<T>(objects));
    // Has to be set before the first RemoveObject, as it applies to the objects taken out from
    // then on.
    if (keepStorage)
        map.SetKeepStorage();
    for (const SharedPtr<T>& object : objects)
    {
        // `objects` still holds a reference here, so neither the detach nor the removal can
        // destroy the object while its handle is being read.
        detach(*object);
        map.RemoveObject(reinterpret_cast<H*>(object->GetHandle()));
    }
    // Drops the references one at a time from the back, in the reverse of the order in which they
    // were collected. An object whose last reference this is dies here, with no map lock held by
    // this function.
    while (!objects.empty())
        objects.pop_back();
    map.ReleaseAllObjects(false);
}
} // namespace

// Works in three stages: the registered memory objects, then the SVM and USM allocations, then the
// mappings of objects that are still registered as mapped.
void ContextModule::RemoveAllMemObjects(bool keepStorage)
{
    RemoveAllObjects<_cl_mem_int, MemoryObject>(
        m_mapMemObjects, keepStorage,
        [](MemoryObject& object)
        {
            if (SharedPtr<Context> context = object.GetContext())
                context->RemoveMemObject(object.GetHandle());
        });

    {
        // Declared outside the locked block, so the swapped-out contexts and events are released
        // after m_allocationMutex is free. The frees below also run without it, and a second call
        // finds the maps empty and frees nothing twice.
        std::map<void*, SharedPtr<Context>> svm;
        std::map<void*, SharedPtr<Context>> usm;
        std::map<const void*, std::list<std::shared_ptr<_cl_event>>> waits;
        {
            std::lock_guard<std::mutex> lock(m_allocationMutex);
            svm.swap(m_svmAllocations);
            usm.swap(m_usmAllocations);
            waits.swap(m_usmFreeWaitEvents);
        }
        for (auto& [address, context] : svm)
            context->SVMFree(address);
        for (auto& [address, context] : usm)
            context->USMFree(address);
    }

    // The mutex stays held while regions are released, in the lock order the header gives. It is
    // not recursive, so ReleaseAllMappedRegions must not lead back into
    // UnRegisterMappedMemoryObject, which would also change the map during the loop.
    std::lock_guard<std::mutex> lock(m_mappedMutex);
    for (auto& entry : m_mappedObjects)
        entry.second->ReleaseAllMappedRegions();
}

void ContextModule::RemoveAllSamplers(bool keepStorage)
{
    RemoveAllObjects<_cl_sampler_int, Sampler>(m_mapSamplers, keepStorage,
                                               [](Sampler& sampler)
                                               {
                                                   if (SharedPtr<Context> context =
                                                           sampler.GetContext())
                                                       context->RemoveSampler(sampler.GetHandle());
                                               });
}

void ContextModule::RemoveAllKernels(bool keepStorage)
{
    RemoveAllObjects<_cl_kernel_int, Kernel>(m_mapKernels, keepStorage,
                                             [](Kernel& kernel)
                                             {
                                                 // A kernel's owner is its program, not its context,
                                                 // so it is the program's kernel map that has to let
                                                 // go. This is why kernels are removed before
                                                 // programs.
                                                 if (const SharedPtr<Program>& program =
                                                         kernel.GetProgram())
                                                     program->RemoveKernel(kernel.GetHandle());
                                             });
}

void ContextModule::RemoveAllPrograms(bool keepStorage)
{
    RemoveAllObjects<_cl_program_int, Program>(m_mapPrograms, keepStorage,
                                               [](Program& program)
                                               {
                                                   if (SharedPtr<Context> context =
                                                           program.GetContext())
                                                       context->RemoveProgram(program.GetHandle());
                                               });
}

// `out` needs room for `count` entries. On failure the entries before the unknown handle are
// already filled and the one at its index is empty, so a caller must not use the array then.
cl_int ContextModule::GetDevices(cl_uint count, const cl_device_id* handles,
                                 SharedPtr<FissionableDevice>* out)
{
    for (cl_uint i = 0; i < count; ++i)
    {
        out[i] = m_pPlatformModule->GetDevice(handles[i]);
        if (!out[i])
            return CL_ERR_KEY_NOT_FOUND;
    }
    return CL_SUCCESS;
}

SharedPtr<Context> ContextModule::GetContext(cl_context context)
{
    return m_mapContexts.GetOCLObject(reinterpret_cast<_cl_context_int*>(context));
}

SharedPtr<MemoryObject> ContextModule::GetMemoryObject(cl_mem memObj)
{
    return m_mapMemObjects.GetOCLObject(reinterpret_cast<_cl_mem_int*>(memObj));
}

SharedPtr<Kernel> ContextModule::GetLibraryKernel(Context* context, const std::string& name)
{
    return m_pProgramLibraries->getLibraryKernel(context, name);
}

// Checks arguments, then devices, then properties, and builds the context only when all pass. From
// that point a failure has to drop the API reference the new context was born with before the code
// is reported.
cl_context ContextModule::CreateContext(const cl_context_properties* properties,
                                        cl_uint numDevices, const cl_device_id* devices,
                                        ContextNotifyFn notify, void* userData,
                                        cl_int* errcodeRet)
{
    // User data without a callback to receive it is refused; a callback without user data is fine.
    if (devices == nullptr || numDevices == 0 || (notify == nullptr && userData != nullptr))
        return FailWithCode<_cl_context>(errcodeRet, CL_INVALID_VALUE);
    if (errcodeRet)
        *errcodeRet = CL_SUCCESS;

    std::vector<SharedPtr<FissionableDevice>> deviceArray(numDevices);
    if (GetDevices(numDevices, devices, deviceArray.data()) != CL_SUCCESS)
        return FailWithCode<_cl_context>(errcodeRet, CL_INVALID_DEVICE);

    if (properties != nullptr)
    {
        const auto platform =
            reinterpret_cast<cl_context_properties>(m_pPlatformModule->GetPlatformHandle());
        // Keys already met, used to refuse a repeated one. The list is read in pairs up to a key
        // of 0, so every non-zero key must be followed by a value.
        std::set<cl_context_properties> seen;
        for (size_t i = 0; properties[i] != 0; i += 2)
        {
            const cl_context_properties key = properties[i];
            const cl_context_properties value = properties[i + 1];
            // A platform value of 0 is accepted as well as the real handle. This test runs before
            // the one for duplicates, so a second CL_CONTEXT_PLATFORM with a foreign value gives
            // CL_INVALID_PLATFORM, and with the right value CL_INVALID_PROPERTY.
            if (key == CL_CONTEXT_PLATFORM && value != platform && value != 0)
                return FailWithCode<_cl_context>(errcodeRet, CL_INVALID_PLATFORM);
            if (!seen.insert(key).second)
                return FailWithCode<_cl_context>(errcodeRet, CL_INVALID_PROPERTY);
            if (key != CL_CONTEXT_PLATFORM && key != CL_CONTEXT_INTEROP_USER_SYNC)
                return FailWithCode<_cl_context>(errcodeRet, CL_INVALID_PROPERTY);
            if (key == CL_CONTEXT_INTEROP_USER_SYNC && value != CL_TRUE && value != CL_FALSE)
                return FailWithCode<_cl_context>(errcodeRet, CL_INVALID_PROPERTY);
        }
    }

    // Starts as a failure, so a constructor that returns without reporting an outcome is not taken
    // for a success.
    cl_int outcome = CL_OUT_OF_HOST_MEMORY;
    SharedPtr<Context> context(new Context(properties, numDevices, deviceArray.data(), notify,
                                           userData, &outcome, m_pOclEntryPoints, m_pProfData,
                                           *this));
    deviceArray.clear();
    if (outcome < 0)
    {
        // Gives up the API reference; the local SharedPtr then drops the remaining one on return.
        context->Release();
        return FailWithCode<_cl_context>(errcodeRet, outcome);
    }
    _cl_context_int* handle = m_mapContexts.AddObject(context);
    if (handle == nullptr)
    {
        // Shutting down: the context closes its instances when dropped.
        context->Release();
        return FailWithCode<_cl_context>(errcodeRet, CL_OUT_OF_HOST_MEMORY);
    }
    // Library kernels run large copies and fills as kernels; a context
    // whose library cannot be made copies and fills without them.
    OCLConfig* config = FrameworkProxy::Instance()->GetConfig();
    // Parallel copies are on unless the configuration turns them off: a missing configuration and
    // a missing key both count as true.
    if (config == nullptr ||
        config->GetConfigFile().Read<bool>("CL_CONFIG_ENABLE_PARALLEL_COPY", true))
    {
        cl_uint count = 0;
        SharedPtr<FissionableDevice>* contextDevices = context->GetDevices(&count);
        // The result is not looked at, since the context is already registered and usable without
        // its library.
        m_pProgramLibraries->create(context, count, contextDevices);
    }
    return reinterpret_cast<cl_context>(handle);
}

cl_context ContextModule::CreateContextFromType(const cl_context_properties* properties,
                                                cl_device_type deviceType, ContextNotifyFn notify,
                                                void* userData, cl_int* errcodeRet)
{
    // Asks twice: first for the number of matching devices, then for the handles into an array of
    // exactly that size. An error from either query, such as no device of the type, reaches the
    // caller unchanged.
    cl_uint count = 0;
    cl_int result = m_pPlatformModule->GetDeviceIDs(nullptr, deviceType, 0, nullptr, &count);
    if (result < 0)
        return FailWithCode<_cl_context>(errcodeRet, result);
    std::vector<cl_device_id> devices(count);
    result = m_pPlatformModule->GetDeviceIDs(nullptr, deviceType, count, devices.data(), nullptr);
    if (result < 0)
        return FailWithCode<_cl_context>(errcodeRet, result);
    return CreateContext(properties, count, devices.data(), notify, userData, errcodeRet);
}

cl_int ContextModule::RetainContext(cl_context context)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return CL_INVALID_CONTEXT;
    found->Retain();
    // The library's count moves in step with the context's API count: each retain here is matched
    // by the release in ReleaseContext. Leaving this out would drop the library while the
    // application still holds the context.
    m_pProgramLibraries->retain(found.GetPtr());
    return CL_SUCCESS;
}

cl_int ContextModule::ReleaseContext(cl_context context)
{
    // The library goes with the context's last API reference; it holds the
    // context, so it goes first.
    if (SharedPtr<Context> found = GetContext(context))
        m_pProgramLibraries->release(found.GetPtr());
    // `found` was local to the if above, so its reference is already gone and cannot keep the
    // context alive past this release.
    cl_int result = m_mapContexts.ReleaseObject(reinterpret_cast<_cl_context_int*>(context));
    if (result == CL_ERR_KEY_NOT_FOUND)
        return CL_INVALID_CONTEXT;
    return result;
}

cl_int ContextModule::GetContextInfo(cl_context context, cl_context_info name, size_t valueSize,
                                     void* value, size_t* sizeRet)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return CL_INVALID_CONTEXT;
    cl_int result = found->GetInfo(name, valueSize, value, sizeRet);
    // Only errors of the query itself are notified; an unknown handle leaves no context to notify.
    if (result < 0)
        found->NotifyError("clGetContextInfo failed", &result, sizeof(result));
    return result;
}

cl_int ContextModule::SetContextDestructorCallback(cl_context context, ContextDestructorFn fn,
                                                   void* userData)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return CL_INVALID_CONTEXT;
    // The handle is checked first, so an unknown context with a null function gives
    // CL_INVALID_CONTEXT. A null function is refused without notifying the context.
    if (fn == nullptr)
        return CL_INVALID_VALUE;
    cl_int result = found->setDestructorCallback(context, fn, userData);
    if (result < 0)
        found->NotifyError("clSetContextDestructorCallback failed", &result, sizeof(result));
    return result;
}

// Refuses unknown bits and contradictory pairs; a value of 0 passes. For example CL_MEM_READ_ONLY
// with CL_MEM_WRITE_ONLY (4 | 2 = 6) fails, while CL_MEM_ALLOC_HOST_PTR with CL_MEM_COPY_HOST_PTR
// (16 | 32 = 48) passes, because only CL_MEM_USE_HOST_PTR excludes the other two.
cl_int ContextModule::CheckMemFlags(cl_mem_flags flags)
{
    if ((flags & ~kAcceptedMemFlags) != 0)
        return CL_INVALID_VALUE;
    if ((flags & CL_MEM_READ_ONLY) != 0)
    {
        if ((flags & (CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY)) != 0)
            return CL_INVALID_VALUE;
    }
    else if ((flags & CL_MEM_READ_WRITE) != 0 && (flags & CL_MEM_WRITE_ONLY) != 0)
        return CL_INVALID_VALUE;
    if ((flags & CL_MEM_USE_HOST_PTR) != 0 &&
        (flags & (CL_MEM_ALLOC_HOST_PTR | CL_MEM_COPY_HOST_PTR)) != 0)
        return CL_INVALID_VALUE;
    if ((flags & CL_MEM_HOST_WRITE_ONLY) != 0 &&
        (flags & (CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS)) != 0)
        return CL_INVALID_VALUE;
    if ((flags & CL_MEM_HOST_READ_ONLY) != 0 && (flags & CL_MEM_HOST_NO_ACCESS) != 0)
        return CL_INVALID_VALUE;
    return CL_SUCCESS;
}

cl_mem ContextModule::CreateBuffer(cl_context context, cl_mem_flags flags, size_t size,
                                   void* hostPtr, cl_int* errcodeRet)
{
    return CreateBufferImpl(context, flags, size, hostPtr, errcodeRet);
}

cl_mem ContextModule::CreateBufferImpl(cl_context context, cl_mem_flags flags, size_t size,
                                       void* hostPtr, cl_int* errcodeRet)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_CONTEXT);
    if (CheckMemFlags(flags) != CL_SUCCESS)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_VALUE);
    const bool wantsHostPtr = (flags & (CL_MEM_USE_HOST_PTR | CL_MEM_COPY_HOST_PTR)) != 0;
    // Both directions are errors: a flag that needs a pointer without one, and a pointer that no
    // flag asks for.
    if (wantsHostPtr != (hostPtr != nullptr))
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_HOST_PTR);

    // A host pointer inside an SVM allocation: the whole range must lie in
    // it, and a buffer that uses the pointer is a window into the allocation.
    SharedPtr<MemoryObject> object;
    cl_int result = CL_SUCCESS;
    SharedPtr<SVMBuffer> svm = hostPtr ? found->GetSVMBufferContainingAddr(hostPtr)
                                       : SharedPtr<SVMBuffer>();
    if (svm && wantsHostPtr && !svm->Holds(hostPtr, size))
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_BUFFER_SIZE);
    if (svm && (flags & CL_MEM_USE_HOST_PTR))
    {
        // The origin is the byte distance from the allocation's start: for an allocation at 0x1000
        // and a host pointer of 0x1100 it is 0x100, or 256. With CL_MEM_COPY_HOST_PTR the pointer
        // is only a source, so that case takes the ordinary creation below.
        const cl_buffer_region region = {
            static_cast<size_t>(static_cast<char*>(hostPtr) - static_cast<char*>(svm->GetAddress())),
            size};
        result = found->CreateSubBuffer(SharedPtr<MemoryObject>(svm.GetPtr()), flags,
                                        CL_BUFFER_CREATE_TYPE_REGION, &region, &object, false);
        if (result >= 0)
            object->UpdateHostPtr(object->GetFlags(), hostPtr);
    }
    else
        result = found->CreateBuffer(flags, size, hostPtr, &object);
    if (result < 0)
        return FailWithCode<_cl_mem>(errcodeRet, NarrowFrameworkCode(result));
    result = m_mapMemObjects.AddObject(object, false);
    if (result < 0)
        return FailWithCode<_cl_mem>(errcodeRet, NarrowFrameworkCode(result));
    if (errcodeRet)
        *errcodeRet = CL_SUCCESS;
    return object->GetHandle();
}

// Keeps "no list" and "an empty list" apart: null leaves `list` empty, a list of just the
// terminator stores a single 0, and any name is refused with `list` empty.
cl_int ContextModule::CopyMemProperties(const cl_mem_properties* properties,
                                        std::vector<cl_mem_properties>& list)
{
    list.clear();
    if (properties == nullptr)
        return CL_SUCCESS;
    // No memory-object property name is supported: only the empty list passes.
    if (properties[0] != 0)
        return CL_INVALID_PROPERTY;
    list.push_back(0);
    return CL_SUCCESS;
}

cl_mem ContextModule::CreateBufferWithProperties(cl_context context,
                                                 const cl_mem_properties* properties,
                                                 cl_mem_flags flags, size_t size, void* hostPtr,
                                                 cl_int* errcodeRet)
{
    std::vector<cl_mem_properties> list;
    // Checked before the buffer is made, so a refused list leaves nothing to undo.
    if (const cl_int refused = CopyMemProperties(properties, list); refused != CL_SUCCESS)
        return FailWithCode<_cl_mem>(errcodeRet, refused);
    cl_mem handle = CreateBufferImpl(context, flags, size, hostPtr, errcodeRet);
    if (handle == nullptr)
        return nullptr;
    if (SharedPtr<MemoryObject> object = GetMemoryObject(handle))
        object->SetProperties(list);
    return handle;
}

cl_mem ContextModule::CreateSubBuffer(cl_mem buffer, cl_mem_flags flags,
                                      cl_buffer_create_type createType, const void* createInfo,
                                      cl_int* errcodeRet)
{
    SharedPtr<MemoryObject> object = GetMemoryObject(buffer);
    if (!object)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_MEM_OBJECT);
    SharedPtr<Context> context = object->GetContext();

    cl_int result = CheckMemFlags(flags);
    // A sub-buffer lives in its parent's storage: it takes no host memory of
    // its own.
    if (result == CL_SUCCESS &&
        (flags & (CL_MEM_USE_HOST_PTR | CL_MEM_ALLOC_HOST_PTR | CL_MEM_COPY_HOST_PTR)) != 0)
        result = CL_INVALID_VALUE;
    // Flag errors are reported before the object's type is looked at. A success written here is
    // provisional: the failures below overwrite it.
    if (errcodeRet)
        *errcodeRet = result;
    if (result < 0)
        return nullptr;
    if (object->GetType() != CL_MEM_OBJECT_BUFFER || !context)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_MEM_OBJECT);
    // A buffer with a parent is a sub-buffer; only buffers over SVM memory,
    // which carry their allocation as parent, may be divided. Their
    // sub-buffers are windows into the allocation too, with the region
    // counted from the buffer's own start and held within its size.
    SharedPtr<MemoryObject> sub;
    cl_mem parentHandle = nullptr;
    // The query tells a plain buffer (null parent) from one that already lives inside another
    // object; the second kind goes on only if that parent is an SVM allocation.
    if (object->GetInfo(CL_MEM_ASSOCIATED_MEMOBJECT, sizeof(parentHandle), &parentHandle,
                        nullptr) != CL_SUCCESS)
        return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_MEM_OBJECT);
    if (parentHandle != nullptr)
    {
        const SharedPtr<MemoryObject>& parent = object->GetParent();
        auto* svm = dynamic_cast<SVMBuffer*>(parent.GetPtr());
        if (!svm)
            return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_MEM_OBJECT);
        if (createType != CL_BUFFER_CREATE_TYPE_REGION || createInfo == nullptr)
            return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_VALUE);
        const auto* region = static_cast<const cl_buffer_region*>(createInfo);
        if (region->size == 0)
            return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_BUFFER_SIZE);
        const size_t ownSize = object->GetSize();
        // Written as a subtraction so that a huge origin or size cannot wrap around. With a buffer
        // of 1024 bytes and an origin of 512, a size of 512 passes and 513 fails; the first test
        // keeps the subtraction from going below zero.
        if (region->origin > ownSize || region->size > ownSize - region->origin)
            return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_VALUE);
        if (object->ValidateChildFlags(flags) != CL_SUCCESS)
            return FailWithCode<_cl_mem>(errcodeRet, CL_INVALID_VALUE);
        constexpr cl_mem_flags kAccess = CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY | CL_MEM_READ_ONLY;
        constexpr cl_mem_flags kHostAccess =
            CL_MEM_HOST_WRITE_ONLY | CL_MEM_HOST_READ_ONLY | CL_MEM_HOST_NO_ACCESS;
        // The window is created on the allocation, not on the buffer the caller named, so what the
        // caller left out is copied from that buffer here. For example flags of 0 on a buffer with
        // CL_MEM_READ_ONLY | CL_MEM_USE_HOST_PTR (4 | 8) become 12. An access or host-access flag
        // the caller did give replaces inheritance for its group.
        cl_mem_flags subFlags = flags | (object->GetFlags() & CL_MEM_USE_HOST_PTR);
        if ((flags & kAccess) == 0)
            subFlags |= object->GetFlags() & kAccess;
        if ((flags & kHostAccess) == 0)
            subFlags |= object->GetFlags() & kHostAccess;
        // Turns the offset within the buffer into one within the allocation: a buffer that starts
        // at 256 and a region with origin 512 give 768.
        const cl_buffer_region inAllocation = {object->GetParentOffset() + region->origin,
                                               region->size};
        result = context->CreateSubBuffer(parent, subFlags, CL_BUFFER_CREATE_TYPE_REGION,
                                          &inAllocation, &sub, true);
        if (result >= 0)
            sub->UpdateHostPtr(sub->GetFlags(),
                               static_cast<char*>(svm->GetAddress()) + inAllocation.origin);
    }
    else
        result = context->CreateSubBuffer(object, flags, createType, createInfo, &sub, true);
    if (result < 0)
        return FailWithCode<_cl_mem>(errcodeRet, NarrowFrameworkCode(result));
    result = m_mapMemObjects.AddObject(sub, false);
    if (result < 0)
        return FailWithCode<_cl_mem>(errcodeRet, NarrowFrameworkCode(result));
    if (errcodeRet)
        *errcodeRet = CL_SUCCESS;
    return sub->GetHandle();
}

cl_int ContextModule::RetainMemObject(cl_mem memObj)
{
    SharedPtr<MemoryObject> object = GetMemoryObject(memObj);
    if (!object)
        return CL_INVALID_MEM_OBJECT;
    object->Retain();
    return CL_SUCCESS;
}

// Drops one API reference and, at 0, removes both registrations. `object` holds its own reference
// throughout, so the memory object survives until both maps have let go.
cl_int ContextModule::ReleaseMemObject(cl_mem memObj)
{
    SharedPtr<MemoryObject> object = GetMemoryObject(memObj);
    if (!object)
        return CL_INVALID_MEM_OBJECT;
    SharedPtr<Context> context = object->GetContext();
    if (!context)
        return CL_INVALID_MEM_OBJECT;
    long left = object->Release();
    // A negative count means that the application had no reference left to give, even though the
    // object could still be found.
    if (left < 0)
        return CL_INVALID_MEM_OBJECT;
    if (left > 0)
        return CL_SUCCESS;
    // Both removals are carried out before either result is examined, so an error from the context
    // does not leave the handle in the module's map. If both fail, the module's code is the one
    // returned.
    const cl_int contextResult = context->RemoveMemObject(memObj);
    const cl_int moduleResult =
        m_mapMemObjects.RemoveObject(reinterpret_cast<_cl_mem_int*>(memObj));
    if (moduleResult < 0)
        return NarrowFrameworkCode(moduleResult);
    if (contextResult < 0)
        return NarrowFrameworkCode(contextResult);
    return CL_SUCCESS;
}

cl_int ContextModule::GetMemObjectInfo(cl_mem memObj, cl_mem_info name, size_t valueSize,
                                       void* value, size_t* sizeRet)
{
    SharedPtr<MemoryObject> object = GetMemoryObject(memObj);
    if (!object)
        return CL_INVALID_MEM_OBJECT;
    return object->GetInfo(name, valueSize, value, sizeRet);
}

cl_int ContextModule::SetMemObjectDestructorCallback(cl_mem memObj,
                                                     void(CL_CALLBACK* fn)(cl_mem, void*),
                                                     void* userData)
{
    SharedPtr<MemoryObject> object = GetMemoryObject(memObj);
    if (!object)
        return CL_INVALID_MEM_OBJECT;
    return object->registerDtorNotifierCallback(fn, userData);
}

void ContextModule::RegisterMappedMemoryObject(MemoryObject* memObj)
{
    std::lock_guard<std::mutex> lock(m_mappedMutex);
    // The entry holds a reference, which keeps a mapped object alive until it is unregistered. For
    // an object already present emplace keeps the old entry and the extra reference is dropped
    // again.
    m_mappedObjects.emplace(memObj, SharedPtr<MemoryObject>(memObj));
}

void ContextModule::UnRegisterMappedMemoryObject(MemoryObject* memObj)
{
    // Declared before the lock so that it is destroyed after the unlock: if this was the last
    // reference, the object's destructor runs without m_mappedMutex held. An object that is not
    // registered is ignored.
    SharedPtr<MemoryObject> dropped;
    std::lock_guard<std::mutex> lock(m_mappedMutex);
    auto it = m_mappedObjects.find(memObj);
    if (it == m_mappedObjects.end())
        return;
    dropped = std::move(it->second);
    m_mappedObjects.erase(it);
}

bool ContextModule::IsMappedMemoryObjectRegistered(const MemoryObject* memObj)
{
    std::lock_guard<std::mutex> lock(m_mappedMutex);
    // The answer is a snapshot: another thread may register or unregister the object as soon as
    // the lock is released.
    return m_mappedObjects.count(memObj) != 0;
}

} // namespace Zemyx::OpenCL::Framework
