#pragma once

#include "ocl_command_queue.h"

#include <mutex>

namespace Zemyx::OpenCL::Framework
{

/// A queue that kernels enqueue to on the device; it takes no host enqueues.
///
/// The device's default device queue pointer is set and cleared, and read
/// together with the API reference the creation of a second default queue
/// adds, under DefaultQueueMutex(): while the pointer is set the queue's API
/// count is above 0, so the registry still holds the queue.
class DeviceQueue : public OclCommandQueue
{
public:
    DeviceQueue(const SharedPtr<Context>& context, cl_device_id device,
                cl_command_queue_properties properties, EventsManager* eventsManager,
                bool isDefault, cl_uint size);

    const char* GetTypeName() const override { return "DeviceQueue"; }

    /// Creates the device command list; a default queue becomes the device's
    /// default when the device has none. -5 when the list cannot be created.
    cl_int Initialize() override;
    /// The last API reference also stops the queue being the device's default,
    /// so a queue kept alive only by pending work is never handed out again.
    long Release() override;
    cl_int GetInfoInternal(cl_int name, void* buffer, size_t bufferSize,
                           size_t* sizeOut) const override;

    cl_uint GetSize() const { return m_uiSize; }

    /// Guards every device's default-device-queue pointer together with the
    /// API references taken through it.
    static std::mutex& DefaultQueueMutex();

protected:
    ~DeviceQueue() override;

private:
    bool m_bIsDefault;
    cl_uint m_uiSize;
};

} // namespace Zemyx::OpenCL::Framework
