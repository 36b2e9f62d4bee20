#pragma once

#include "Context.h"
#include "FissionableDevice.h"
#include "Logger.h"
#include "OCLObject.h"
#include "OCLObjectsMap.h"
#include "SharedPtr.h"
#include "cl_device_api.h"
#include "ocl_entry_points.h"
#include "ocl_prof_data.h"

#include <CL/cl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/// The API handle record of a command queue; the cl_command_queue given to
/// applications is the address of this record inside the queue.
struct _cl_command_queue_int
{
    ocl_entry_points entryPoints;
    void* object;
};

namespace Zemyx::OpenCL::Framework
{

class EventsManager;
class OclCommandQueue;

template <> struct OCLObjectClass<_cl_command_queue_int>
{
    using type = OclCommandQueue;
};

/// The API object of every command queue: properties, device, the device
/// command list and the information queries. Host queues add scheduling
/// (IOclCommandQueueBase); device queues only exist for the device.
///
/// Two counts: the API reference count belongs to the application; the
/// internal count (SharedPtr holders: the module's map, commands, events)
/// destroys the queue. The API count's last release notifies nothing: a
/// queue has no NotifyInvisible of its own.
class OclCommandQueue : public OCLObject<_cl_command_queue_int, _cl_context_int>
{
public:
    OclCommandQueue(const SharedPtr<Context>& context, cl_device_id device,
                    cl_command_queue_properties properties, EventsManager* eventsManager);

    /// Answers a queue query; a failing query still reports its size.
    cl_int GetInfo(cl_int name, size_t valueSize, void* value, size_t* sizeRet) const override;

    /// Creates the device command list.
    virtual cl_int Initialize();
    /// From now on started commands are cancelled; cancels the device list.
    virtual cl_int CancelAll();
    virtual const ocl_prof_data* GetProfData() const { return m_pProfData; }
    /// Answers into a caller buffer of bufferSize bytes; sizeOut receives the
    /// answer's size when the name is known.
    virtual cl_int GetInfoInternal(cl_int name, void* buffer, size_t bufferSize,
                                   size_t* sizeOut) const;

    /// Swaps a non-empty list in (the caller gets the previous list back).
    void SetProperties(std::vector<cl_queue_properties>& properties);
    bool IsPropertiesSupported(cl_command_queue_properties properties) const;
    uint32_t GetContextId() const { return m_pContext ? m_pContext->GetId() : 0; }
    cl_int PROF_InitializeQueue() { return CL_SUCCESS; }
    TaskExecutor::ITaskList* GetDeviceCommandListPtr() const;

    cl_command_queue GetHandle() const
    {
        return reinterpret_cast<cl_command_queue>(GetHandleRecord());
    }

    const SharedPtr<Context>& GetContext() const { return m_pContext; }
    const SharedPtr<FissionableDevice>& GetDevice() const { return m_pDevice; }
    cl_device_id GetDeviceHandle() const { return m_clDeviceHandle; }
    bool IsProfilingEnabled() const { return m_bProfilingEnabled != 0; }
    bool IsOutOfOrderEnabled() const { return m_bOutOfOrderEnabled != 0; }
    cl_dev_cmd_list GetDevCommandList() const { return m_devCommandList; }
    EventsManager* GetEventsManager() const { return m_pEventsManager; }
    /// The device's agent, or null when the device instance is closed.
    IOCLDeviceAgent* GetDeviceAgent() const;

protected:
    ~OclCommandQueue() override;

    SharedPtr<Context> m_pContext;
    SharedPtr<FissionableDevice> m_pDevice;
    EventsManager* m_pEventsManager;
    cl_device_id m_clDeviceHandle;
    cl_uint m_bProfilingEnabled;
    cl_uint m_bOutOfOrderEnabled;
    /// The property bits the queue was created with; CL_QUEUE_PROPERTIES
    /// answers them.
    cl_command_queue_properties m_queueProperties;
    cl_dev_cmd_list m_devCommandList = nullptr;
    std::vector<cl_queue_properties> m_vProperties;
    const ocl_prof_data* m_pProfData = nullptr;
    std::atomic<bool> m_bCancelAll{false};
};

} // namespace Zemyx::OpenCL::Framework
