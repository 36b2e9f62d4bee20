/*
 * Carries out the queue, marker, barrier and event calls of the API by turning handles into
 * counted objects and passing the work on. Queues live in a map owned here, events in an
 * EventsManager that the queues and the context module also receive. Initialize must run before
 * other calls, because they use those objects without testing for null, and Release tears them
 * down. Enqueue calls build a runtime command and give it to the queue, and Finish is itself a
 * marker plus a wait. References are held locally during notifications, so that callbacks can
 * re-enter without a map's mutex held.
 */
#include "execution_module.h"

#include "ClErrorCodes.h"
#include "ContextModule.h"
#include "command_buffer.h"
#include "device_queue.h"
#include "enqueue_commands.h"
#include "events_manager.h"
#include "immediate_command_queue.h"
#include "in_order_command_queue.h"
#include "ocl_config.h"
#include "out_of_order_command_queue.h"

#include <limits>

namespace Zemyx::OpenCL::Framework
{

namespace
{
/// The queue-creation property bits this runtime knows: out of order,
/// profiling, on device, on-device default, and immediate execution.
constexpr cl_command_queue_properties kQueueImmediateExecution = cl_command_queue_properties(1)
                                                                 << 31;
// ParseQueueProperties refuses a value with a bit outside this mask, which works out as
// 0x8000000F: 0x10 is refused, 0x80000001 passes.
constexpr cl_command_queue_properties kKnownQueueBits =
    CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE | CL_QUEUE_PROFILING_ENABLE | CL_QUEUE_ON_DEVICE |
    CL_QUEUE_ON_DEVICE_DEFAULT | kQueueImmediateExecution;

// A failed query counts as no capabilities, so both callers refuse the request instead of acting
// on a value that was never filled in.
cl_device_device_enqueue_capabilities DeviceEnqueueCapabilities(FissionableDevice& device)
{
    cl_device_device_enqueue_capabilities capabilities = 0;
    if (device.GetInfo(CL_DEVICE_DEVICE_ENQUEUE_CAPABILITIES, sizeof(capabilities), &capabilities,
                       nullptr) < 0)
        return 0;
    return capabilities;
}
} // namespace

// The logger client is created only while some logging is enabled. Otherwise m_pLoggerClient stays
// empty, so code that uses it has to test it first.
ExecutionModule::ExecutionModule(PlatformModule* /*platformModule*/, ContextModule* contextModule)
    : m_pContextModule(contextModule)
{
    if (Utils::IsAnyLoggingEnabled())
        m_pLoggerClient = std::make_shared<Utils::LoggerClient>("ExecutionModel", Utils::LL_DEBUG);
}

ExecutionModule::~ExecutionModule() { Release(); }

// Creates the owned registries and reads the configuration. The pointers are overwritten without
// freeing what they held, so a second call needs a Release in between. A null config is accepted:
// the version falls back to 7, parallel copying is on and m_deviceMaxWGSize keeps its present
// value.
cl_int ExecutionModule::Initialize(ocl_entry_points* entryPoints, OCLConfig* config,
                                   ocl_prof_data* profData)
{
    m_pOclCommandQueueMap = new QueueMap();
    m_pOclCommandBufferMap = new CommandBufferMap();
    m_pEventsManager = new EventsManager();
    if (m_pContextModule != nullptr)
        m_pContextModule->SetFreeWaitEventsManager(m_pEventsManager);
    m_pOclEntryPoints = entryPoints;
    m_pProfData = profData;
    m_iOpenCLVersion = config != nullptr ? config->GetOpenCLVersion() : 7;
    m_bEnableParallelCopy =
        config != nullptr
            ? config->GetConfigFile().Read<bool>("CL_CONFIG_ENABLE_PARALLEL_COPY", true)
            : true;
    if (config != nullptr)
        m_deviceMaxWGSize = config->GetDeviceMaxWGSize();
    return CL_SUCCESS;
}

// Each pointer is nulled after its delete, so a repeated call, such as the destructor's after an
// explicit Release, does nothing more.
cl_int ExecutionModule::Release()
{
    // The context module was given this pointer in Initialize and must let go of it before the
    // manager is deleted, or it would be left with a dangling one.
    if (m_pContextModule != nullptr && m_pEventsManager != nullptr)
        m_pContextModule->SetFreeWaitEventsManager(nullptr, m_pEventsManager);
    delete m_pEventsManager;
    m_pEventsManager = nullptr;
    delete m_pOclCommandQueueMap;
    m_pOclCommandQueueMap = nullptr;
    delete m_pOclCommandBufferMap;
    m_pOclCommandBufferMap = nullptr;
    return CL_SUCCESS;
}

// ---------------------------------------------------------------------------
// Queue creation
// ---------------------------------------------------------------------------

cl_int ExecutionModule::ParseQueueProperties(FissionableDevice& device,
                                             const cl_queue_properties* properties,
                                             bool withProperties,
                                             std::vector<cl_queue_properties>& propertyArray,
                                             cl_command_queue_properties& queueProperties,
                                             cl_uint& queueSize)
{
    // The outputs are reset first, so a null property list yields no bits, size 0 and an untouched
    // propertyArray. That differs from a list holding only its terminator, which leaves a single 0
    // in the array.
    queueProperties = 0;
    queueSize = 0;
    if (properties == nullptr)
        return CL_SUCCESS;

    // The size used when the list names none: the device's preferred size, or the largest cl_uint
    // if the device cannot tell. Only an on-device queue makes use of it.
    cl_uint preferred = 0;
    queueSize = device.GetInfo(CL_DEVICE_QUEUE_ON_DEVICE_PREFERRED_SIZE, sizeof(preferred),
                               &preferred, nullptr) < 0
                    ? std::numeric_limits<cl_uint>::max()
                    : preferred;
    bool sizeGiven = false;
    // The list is name and value pairs closed by a zero name. {CL_QUEUE_PROPERTIES, 5,
    // CL_QUEUE_SIZE, 16, 0} gives queueProperties 5 and queueSize 16 if the device allows 16, and
    // five entries in propertyArray when withProperties is set. A name given twice is not refused:
    // the later value wins, while both pairs stay in the array.
    for (const cl_queue_properties* entry = properties; entry[0] != 0; entry += 2)
    {
        const cl_queue_properties name = entry[0];
        const cl_queue_properties value = entry[1];
        if (withProperties)
        {
            propertyArray.push_back(name);
            propertyArray.push_back(value);
        }
        switch (name)
        {
        case CL_QUEUE_SIZE:
        {
            // The limit is read from the device at this point, and a failed query ends the parse
            // with the device's own error code.
            cl_uint maximum = 0;
            cl_int result = device.GetInfo(CL_DEVICE_QUEUE_ON_DEVICE_MAX_SIZE, sizeof(maximum),
                                           &maximum, nullptr);
            if (result < 0)
                return result;
            // The whole value counts: 2^32 + 16 is not 16.
            if (value > maximum)
                return CL_INVALID_QUEUE_PROPERTIES;
            queueSize = static_cast<cl_uint>(value);
            sizeGiven = true;
            break;
        }
        case CL_QUEUE_PROPERTIES:
            // On-device queues must also be out of order, and a default must also be on-device.
            // With out-of-order 1, on-device 4 and default 8, the values 5 and 13 pass, while 4, 8
            // and 9 are refused. CreateCommandQueue relies on this when it picks a class.
            queueProperties = value;
            if ((value & ~kKnownQueueBits) != 0 ||
                ((value & CL_QUEUE_ON_DEVICE) != 0 &&
                 (value & CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE) == 0) ||
                ((value & CL_QUEUE_ON_DEVICE_DEFAULT) != 0 && (value & CL_QUEUE_ON_DEVICE) == 0))
                return CL_INVALID_VALUE;
            break;
        default:
            return CL_INVALID_VALUE;
        }
    }
    propertyArray.push_back(0);
    // Checked after the loop because the pairs may come in either order: the size can be read
    // before the bits that say whether the queue is on-device.
    if (sizeGiven && (queueProperties & CL_QUEUE_ON_DEVICE) == 0)
        return CL_INVALID_VALUE;
    // The device is asked about support only when the on-device bit is set, so host queues do not
    // depend on this query.
    if ((queueProperties & CL_QUEUE_ON_DEVICE) != 0 &&
        (DeviceEnqueueCapabilities(device) & CL_DEVICE_QUEUE_SUPPORTED) == 0)
        return CL_INVALID_QUEUE_PROPERTIES;
    return CL_SUCCESS;
}

// Resolves the context, then looks the device up inside that context, so a device that exists but
// does not belong to it is CL_INVALID_DEVICE. The outputs may be partly filled when an error is
// returned and are meaningful only on success.
cl_int ExecutionModule::CheckCreateCommandQueueParams(
    cl_context context, cl_device_id device, const cl_queue_properties* properties,
    SharedPtr<Context>& contextOut, std::vector<cl_queue_properties>& propertyArray,
    cl_command_queue_properties& queueProperties, cl_uint& queueSize, bool withProperties)
{
    contextOut = m_pContextModule->GetContext(context);
    if (!contextOut)
        return CL_INVALID_CONTEXT;
    SharedPtr<FissionableDevice> deviceObject = contextOut->GetDevice(device);
    if (!deviceObject)
        return CL_INVALID_DEVICE;
    return ParseQueueProperties(*deviceObject, properties, withProperties, propertyArray,
                                queueProperties, queueSize);
}

// Checks the arguments, picks the queue class from the property bits, initializes the queue and
// registers it last, so no handle exists for a queue whose Initialize failed. A failure returns
// null and writes its code to errcodeRet when that is given.
cl_command_queue ExecutionModule::CreateCommandQueue(cl_context context, cl_device_id device,
                                                     const cl_queue_properties* properties,
                                                     bool withProperties, cl_int* errcodeRet)
{
    auto fail = [errcodeRet](cl_int code) -> cl_command_queue {
        if (errcodeRet != nullptr)
            *errcodeRet = code;
        return nullptr;
    };

    SharedPtr<Context> contextObject;
    std::vector<cl_queue_properties> propertyArray;
    cl_command_queue_properties bits = 0;
    cl_uint queueSize = 0;
    cl_int result = CheckCreateCommandQueueParams(context, device, properties, contextObject,
                                                  propertyArray, bits, queueSize,
                                                  withProperties);
    if (result < 0)
        return fail(result);

    SharedPtr<OclCommandQueue> queue;
    // The order of the tests decides the class. Immediate execution wins over the other bits, so
    // 0x80000001 makes an ImmediateCommandQueue. An on-device request cannot fall into the
    // in-order branch, since the parser has already insisted on the out-of-order bit: 0 is
    // in-order, 1 out-of-order and 5 a DeviceQueue.
    if ((bits & kQueueImmediateExecution) != 0)
    {
        queue = SharedPtr<OclCommandQueue>(
            new ImmediateCommandQueue(contextObject, device, bits, m_pEventsManager));
    }
    else if ((bits & CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE) == 0)
    {
        queue = SharedPtr<OclCommandQueue>(
            new InOrderCommandQueue(contextObject, device, bits, m_pEventsManager));
    }
    else if ((bits & CL_QUEUE_ON_DEVICE) == 0)
    {
        queue = SharedPtr<OclCommandQueue>(
            new OutOfOrderCommandQueue(contextObject, device, bits, m_pEventsManager));
    }
    else
    {
        const bool isDefault = (bits & CL_QUEUE_ON_DEVICE_DEFAULT) != 0;
        // If the device already has a default queue, the caller gets that queue's handle with one
        // more API count, to be released like a new one. The properties and size of this request
        // are then not applied. The look-up and the Retain share one lock, so the default cannot
        // be replaced between them.
        if (isDefault)
        {
            SharedPtr<FissionableDevice> deviceObject = contextObject->GetDevice(device);
            // The default's API count is above 0 while the device points at it,
            // so the registry keeps it alive while it is retained here.
            std::lock_guard<std::mutex> lock(DeviceQueue::DefaultQueueMutex());
            if (OclCommandQueue* existing = deviceObject->GetDefaultDeviceQueue())
            {
                existing->Retain();
                if (errcodeRet != nullptr)
                    *errcodeRet = CL_SUCCESS;
                return existing->GetHandle();
            }
        }
        queue = SharedPtr<OclCommandQueue>(new DeviceQueue(contextObject, device, bits,
                                                           m_pEventsManager, isDefault,
                                                           queueSize));
    }

    result = queue->Initialize();
    if (result < 0)
    {
        // The queue is not in the map yet, so ReleaseCommandQueue could not find it. Its API life
        // is ended by hand with the same two steps: drop the API count, then notify once that is
        // done.
        queue->Release();
        queue->NotifyInvisible();
        return fail(result);
    }
    // Set before the queue enters the map, so a thread that finds it by handle already sees its
    // property list.
    if (withProperties)
        queue->SetProperties(propertyArray);
    cl_command_queue handle = reinterpret_cast<cl_command_queue>(
        m_pOclCommandQueueMap->AddObject(queue));
    if (handle == nullptr)
    {
        // The map refused the queue, so it is wound down as after a failed Initialize. The local
        // reference keeps it alive through both calls.
        queue->Release();
        queue->NotifyInvisible();
        return fail(CL_OUT_OF_RESOURCES);
    }
    if (errcodeRet != nullptr)
        *errcodeRet = queue->PROF_InitializeQueue();
    return handle;
}

// ---------------------------------------------------------------------------
// Queue look-up, counts, information, flush and finish
// ---------------------------------------------------------------------------

SharedPtr<OclCommandQueue> ExecutionModule::GetCommandQueue(cl_command_queue queue)
{
    return m_pOclCommandQueueMap->GetOCLObject(reinterpret_cast<const _cl_command_queue_int*>(queue));
}

// Empty for an unknown handle and also for a registered queue that is not an IOclCommandQueueBase.
// Callers cannot tell the two apart and answer CL_INVALID_COMMAND_QUEUE for both.
SharedPtr<IOclCommandQueueBase> ExecutionModule::GetHostCommandQueue(cl_command_queue queue)
{
    return GetCommandQueue(queue).DynamicCast<IOclCommandQueueBase>();
}

cl_int ExecutionModule::RetainCommandQueue(cl_command_queue queue)
{
    SharedPtr<OclCommandQueue> object = GetCommandQueue(queue);
    if (!object)
        return CL_INVALID_COMMAND_QUEUE;
    object->Retain();
    return CL_SUCCESS;
}

cl_int ExecutionModule::ReleaseCommandQueue(cl_command_queue queue)
{
    // Flushing first hands over pending work while the handle is still valid, and it also checks
    // the handle. If it fails, the API count is left as it was and the caller still owns its
    // reference.
    cl_int result = Flush(queue);
    if (result < 0)
        return result;
    // Only the API count changes under the map's mutex; what the last release
    // sets off (a queue's last marker completing, notifications that may call
    // back into this module) and the queue's last reference run after the
    // mutex is released.
    SharedPtr<OclCommandQueue> object = GetCommandQueue(queue);
    result = m_pOclCommandQueueMap->ReleaseObject(
        reinterpret_cast<const _cl_command_queue_int*>(queue));
    // Runs after each release, with no test here for whether it was the last one, unlike the check
    // in EventsManager::ReleaseEvent.
    if (object)
        object->NotifyInvisible();
    return result < 0 ? CL_INVALID_COMMAND_QUEUE : CL_SUCCESS;
}

cl_int ExecutionModule::GetCommandQueueInfo(cl_command_queue queue, cl_command_queue_info name,
                                            size_t valueSize, void* value, size_t* sizeRet)
{
    SharedPtr<OclCommandQueue> object = GetCommandQueue(queue);
    if (!object)
        return CL_INVALID_COMMAND_QUEUE;
    return object->GetInfo(static_cast<cl_int>(name), valueSize, value, sizeRet);
}

cl_int ExecutionModule::SetDefaultDeviceCommandQueue(cl_context context, cl_device_id device,
                                                     cl_command_queue queue)
{
    SharedPtr<Context> contextObject = m_pContextModule->GetContext(context);
    if (!contextObject)
        return CL_INVALID_CONTEXT;
    SharedPtr<FissionableDevice> deviceObject = contextObject->GetDevice(device);
    if (!deviceObject)
        return CL_INVALID_DEVICE;
    // Tested before the queue is looked up, so on a device whose default cannot be replaced even
    // an invalid queue handle gives CL_INVALID_OPERATION.
    if ((DeviceEnqueueCapabilities(*deviceObject) & CL_DEVICE_QUEUE_REPLACEABLE_DEFAULT) == 0)
        return CL_INVALID_OPERATION;
    SharedPtr<DeviceQueue> deviceQueue = GetCommandQueue(queue).DynamicCast<DeviceQueue>();
    // A queue of another device or context cannot be this device's default:
    // its destruction clears only its own device's default, so the pointer
    // left here would dangle.
    if (!deviceQueue || deviceQueue->GetContext() != contextObject ||
        deviceQueue->GetDevice() != deviceObject)
        return CL_INVALID_COMMAND_QUEUE;
    // The same mutex that CreateCommandQueue holds while it reads and retains the default, so the
    // pointer cannot change in the middle of that.
    std::lock_guard<std::mutex> lock(DeviceQueue::DefaultQueueMutex());
    cl_int result =
        deviceObject->SetDefaultDeviceQueue(deviceQueue.GetPtr(), deviceQueue->GetDevCommandList());
    return result < 0 ? result : CL_SUCCESS;
}

cl_int ExecutionModule::Flush(cl_command_queue queue)
{
    SharedPtr<OclCommandQueue> object = GetCommandQueue(queue);
    if (!object)
        return CL_INVALID_COMMAND_QUEUE;
    // A queue without the host interface has nothing to flush from here and counts as success.
    // ReleaseCommandQueue depends on this, since an error would keep such a queue from ever being
    // released.
    if (IOclCommandQueueBase* host = dynamic_cast<IOclCommandQueueBase*>(object.GetPtr()))
        return host->Flush(true);
    return CL_SUCCESS;
}

cl_int ExecutionModule::Finish(cl_command_queue queue)
{
    SharedPtr<IOclCommandQueueBase> host = GetHostCommandQueue(queue);
    if (!host)
        return CL_INVALID_COMMAND_QUEUE;
    return Finish(host);
}

// Enqueues a marker with no wait list, which stands for the commands enqueued before it, and waits
// on the marker's event. The event is requested so that there is something to wait on, and its
// handle is this method's to release.
cl_int ExecutionModule::Finish(const SharedPtr<IOclCommandQueueBase>& queue)
{
    cl_event marker = nullptr;
    cl_int result = EnqueueMarkerWithWaitList(queue, 0, nullptr, &marker, nullptr);
    if (result < 0)
        return result;
    // A counted reference beside the handle: it keeps the event usable for the wait and through
    // the release below.
    SharedPtr<QueueEvent> event = m_pEventsManager->GetEventAs<QueueEvent>(marker);
    if (!event)
        return CL_INVALID_VALUE;
    // The queue is asked first, since it can run its own work on this thread. A negative answer
    // falls back to blocking on the event.
    if (queue->WaitForCompletion(event) < 0)
        event->Wait();
    // Balances the API count that came with the marker's handle. Without it each Finish would
    // leave one event registered.
    m_pEventsManager->ReleaseEvent(marker);
    return CL_SUCCESS;
}

void ExecutionModule::FinishAllActiveQueues()
{
    // Works on a private list of references, so the waits run without the map's mutex and a queue
    // released meanwhile stays alive. Results are ignored so that one failing queue does not keep
    // the rest from being finished. Queues without the host interface are skipped.
    std::vector<SharedPtr<OclCommandQueue>> queues;
    m_pOclCommandQueueMap->GetObjects(queues);
    for (const SharedPtr<OclCommandQueue>& queue : queues)
        if (SharedPtr<IOclCommandQueueBase> host = queue.DynamicCast<IOclCommandQueueBase>())
            Finish(host);
}

void ExecutionModule::WaitForCompletionsInFlight()
{
    Command::WaitForCompletionsInFlight();
}

// Drops one API count of each registered queue. With terminate the command buffers are released
// before them, and storage is kept for objects released from then on.
void ExecutionModule::DeleteAllActiveQueues(bool terminate)
{
    if (terminate)
    {
        // Command buffers go first: they hold their queues. None is created
        // from here on.
        m_pOclCommandBufferMap->CloseForAdding();
        // Has to come before ReleaseAllObjects, since it affects only objects released after it.
        // The same holds for the queue map below.
        m_pOclCommandBufferMap->SetKeepStorage();
        m_pOclCommandBufferMap->ReleaseAllObjects(true);
        m_pOclCommandQueueMap->SetKeepStorage();
    }
    std::vector<SharedPtr<OclCommandQueue>> queues;
    // Collected before the release, because the map no longer holds the queues afterwards. These
    // references keep them alive until they are notified, outside the map's mutex.
    m_pOclCommandQueueMap->GetObjects(queues);
    m_pOclCommandQueueMap->ReleaseAllObjects(terminate);
    for (const SharedPtr<OclCommandQueue>& queue : queues)
        queue->NotifyInvisible();
}

// ---------------------------------------------------------------------------
// Markers, barriers and waits
// ---------------------------------------------------------------------------

template <class CommandClass>
cl_int ExecutionModule::EnqueueRuntimeCommand(const SharedPtr<IOclCommandQueueBase>& queue,
                                              int kind, CommandClass* command, cl_uint count,
                                              const cl_event* list, cl_event* event,
                                              Utils::ApiLogger* logger)
{
    // Takes over the command. It is attached before Init, and on success it belongs to the queue
    // and must not be touched here again. On failure it is destroyed here, so callers can pass a
    // fresh object and simply return the result.
    command->AttachToCommandQueue(queue);
    cl_int result = command->Init();
    if (result < 0)
    {
        Command::Destroy(command);
        return result;
    }
    result = queue->EnqueueRuntimeCommandWaitEvents(
        static_cast<IOclCommandQueueBase::RUNTIME_COMMAND_TYPE>(kind), command, count, list,
        event, logger);
    if (result < 0)
    {
        // The queue refused a command whose Init had succeeded, so CommandDone comes before
        // Destroy. A command that failed Init is destroyed without it.
        command->CommandDone();
        Command::Destroy(command);
    }
    return result;
}

cl_int ExecutionModule::EnqueueMarkerWithWaitList(cl_command_queue queue, cl_uint count,
                                                  const cl_event* list, cl_event* event,
                                                  Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> host = GetHostCommandQueue(queue);
    if (!host)
        return CL_INVALID_COMMAND_QUEUE;
    return EnqueueMarkerWithWaitList(host, count, list, event, logger);
}

cl_int ExecutionModule::EnqueueMarkerWithWaitList(const SharedPtr<IOclCommandQueueBase>& queue,
                                                  cl_uint count, const cl_event* list,
                                                  cl_event* event, Utils::ApiLogger* logger)
{
    // Count and list must agree: a count of 2 with a null list is refused, and so is a list with
    // count 0. Testing before the command is constructed leaves nothing to clean up.
    if ((count > 0 && list == nullptr) || (list != nullptr && count == 0))
        return CL_INVALID_EVENT_WAIT_LIST;
    // The flag tells the command whether it has a wait list. It is false for the markers made by
    // Finish and EnqueueMarker.
    return EnqueueRuntimeCommand(queue, IOclCommandQueueBase::RCT_MARKER,
                                 new MarkerCommand(count != 0), count, list, event, logger);
}

cl_int ExecutionModule::EnqueueBarrierWithWaitList(cl_command_queue queue, cl_uint count,
                                                   const cl_event* list, cl_event* event,
                                                   Utils::ApiLogger* logger)
{
    SharedPtr<IOclCommandQueueBase> host = GetHostCommandQueue(queue);
    if (!host)
        return CL_INVALID_COMMAND_QUEUE;
    // The queue was checked first, so a call with both a bad queue and a bad list reports the
    // queue.
    if ((count > 0 && list == nullptr) || (list != nullptr && count == 0))
        return CL_INVALID_EVENT_WAIT_LIST;
    return EnqueueRuntimeCommand(host, IOclCommandQueueBase::RCT_BARRIER,
                                 new BarrierCommand(count != 0), count, list, event, logger);
}

// With no event to fill, the queue is still looked up so that an invalid queue is reported ahead
// of the missing event.
cl_int ExecutionModule::EnqueueMarker(cl_command_queue queue, cl_event* event,
                                      Utils::ApiLogger* logger)
{
    // The event is this call's only answer.
    if (event == nullptr)
        return GetHostCommandQueue(queue) ? CL_INVALID_VALUE : CL_INVALID_COMMAND_QUEUE;
    return EnqueueMarkerWithWaitList(queue, 0, nullptr, event, logger);
}

cl_int ExecutionModule::EnqueueBarrier(cl_command_queue queue, Utils::ApiLogger* logger)
{
    return EnqueueBarrierWithWaitList(queue, 0, nullptr, nullptr, logger);
}

cl_int ExecutionModule::EnqueueWaitForEvents(cl_command_queue queue, cl_uint count,
                                             const cl_event* list, Utils::ApiLogger* logger)
{
    // Here the list is required and is checked before the queue, so an empty list gives
    // CL_INVALID_VALUE even for an unknown queue. The command is enqueued without an event, so the
    // caller gets nothing to release.
    if (list == nullptr || count == 0)
        return CL_INVALID_VALUE;
    SharedPtr<IOclCommandQueueBase> host = GetHostCommandQueue(queue);
    if (!host)
        return CL_INVALID_COMMAND_QUEUE;
    return EnqueueRuntimeCommand(host, IOclCommandQueueBase::RCT_WAIT_FOR_EVENTS,
                                 new WaitForEventsCommand(), count, list, nullptr, logger);
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

cl_int ExecutionModule::WaitForEvents(cl_uint count, const cl_event* list)
{
    // An empty list is CL_INVALID_VALUE here, while the manager would call it a bad wait list.
    // Catching it first also makes reading list[0] valid.
    if (count == 0 || list == nullptr)
        return CL_INVALID_VALUE;
    SharedPtr<OclEvent> first = m_pEventsManager->GetEvent(list[0]);
    if (!first)
        return CL_INVALID_EVENT;
    cl_int result = m_pEventsManager->WaitForEvents(count, list, false);
    // The manager reports an unknown handle as -57, and this call answers -58 instead. For a valid
    // handle followed by a released one, the first look-up passes, the manager returns -57 and the
    // caller sees -58. Other results, such as -14 for a failed event, pass unchanged.
    return result == CL_INVALID_EVENT_WAIT_LIST ? CL_INVALID_EVENT : result;
}

cl_int ExecutionModule::GetEventInfo(cl_event event, cl_event_info name, size_t valueSize,
                                     void* value, size_t* sizeRet)
{
    return m_pEventsManager->GetEventInfo(event, static_cast<cl_int>(name), valueSize, value,
                                          sizeRet);
}

cl_int ExecutionModule::GetEventProfilingInfo(cl_event event, cl_profiling_info name,
                                              size_t valueSize, void* value, size_t* sizeRet)
{
    return m_pEventsManager->GetEventProfilingInfo(event, name, valueSize, value, sizeRet);
}

cl_int ExecutionModule::SetEventCallback(cl_event event, cl_int type,
                                         void(CL_CALLBACK* callback)(cl_event, cl_int, void*),
                                         void* userData)
{
    return m_pEventsManager->SetEventCallBack(event, type, callback, userData);
}

cl_int ExecutionModule::RetainEvent(cl_event event)
{
    // The manager's internal -2809 for an unknown handle must not reach the application, so a
    // negative result becomes CL_INVALID_EVENT.
    cl_int result = m_pEventsManager->RetainEvent(event);
    return result < 0 ? CL_INVALID_EVENT : result;
}

cl_int ExecutionModule::ReleaseEvent(cl_event event)
{
    // Covers both an unknown handle and one whose API count was already 0.
    return m_pEventsManager->ReleaseEvent(event) < 0 ? CL_INVALID_EVENT : CL_SUCCESS;
}

cl_event ExecutionModule::CreateUserEvent(cl_context context, cl_int* errcodeRet)
{
    auto answer = [errcodeRet](cl_int code, cl_event event) {
        if (errcodeRet != nullptr)
            *errcodeRet = code;
        return event;
    };
    SharedPtr<Context> contextObject = m_pContextModule->GetContext(context);
    if (!contextObject)
        return answer(CL_INVALID_CONTEXT, nullptr);
    // While the registry refuses new events (shutdown) nothing is handed out:
    // the event would be destroyed when this call returns.
    SharedPtr<UserEvent> event = m_pEventsManager->CreateEventClass<UserEvent>(contextObject);
    if (!event)
        return answer(CL_OUT_OF_RESOURCES, nullptr);
    // The registry's reference keeps the event alive once the local one goes. The caller owns the
    // API count and gives it back through ReleaseEvent.
    return answer(CL_SUCCESS, event->GetHandle());
}

cl_int ExecutionModule::SetUserEventStatus(cl_event event, cl_int status)
{
    // The cast makes a queue event's handle as invalid as an unknown one: only user events can
    // have their status set by the application.
    SharedPtr<UserEvent> userEvent = m_pEventsManager->GetEventAs<UserEvent>(event);
    if (!userEvent)
        return CL_INVALID_EVENT;
    // Only CL_COMPLETE, which is 0, or a negative error may be set. CL_RUNNING, which is 1, is
    // refused.
    if (status > 0)
        return CL_INVALID_VALUE;
    // A status can be set once. SetComplete's answer is tested as well, because another thread may
    // set the status after IsStatusSet has been read.
    if (userEvent->IsStatusSet() || !userEvent->SetComplete(status))
        return CL_INVALID_OPERATION;
    return CL_SUCCESS;
}

void ExecutionModule::ReleaseAllUserEvents(bool terminate)
{
    // The collected list is private, so events complete and are released
    // without the registry's mutex held.
    std::vector<SharedPtr<UserEvent>> userEvents;
    m_pEventsManager->GetUserEvents(userEvents);
    // Must precede the loop, because storage is kept only for events released after this call.
    if (terminate)
        m_pEventsManager->SetTerminate();
    for (const SharedPtr<UserEvent>& event : userEvents)
    {
        // Ends unfinished events with a negative status, so that whatever waits on them sees a
        // failure instead of waiting for a status the application may never set.
        if (!event->IsComplete())
            event->SetComplete(CL_DEVICE_NOT_AVAILABLE);
        // One API release per event: an event that the application retained further keeps its
        // remaining counts and stays registered.
        m_pEventsManager->ReleaseEvent(event->GetHandle());
    }
}

} // namespace Zemyx::OpenCL::Framework
