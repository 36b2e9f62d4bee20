// The context module's shared-virtual-memory and unified-shared-memory
// operations: allocation, free, the allocation query, the free-wait registry
// and the kernel calls that take raw pointers.

#include "ContextModule.h"

#include "ContextModuleResults.h"
#include "Kernel.h"
#include "SharedBuffer.h"
#include "events_manager.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Zemyx::OpenCL::Framework
{

namespace
{
// Allocates and frees SVM and USM memory for a context and passes raw pointers to kernels. Each
// successful allocation is recorded by address in m_svmAllocations or m_usmAllocations together
// with a reference to its context, and a free takes the record out again. m_usmFreeWaitEvents
// lists, per address, the events that a blocking free waits for before it releases the memory.
// m_allocationMutex guards these maps and the events manager pointer; it is not held during the
// wait, and references taken out of the maps are dropped after it is unlocked.
constexpr cl_svm_mem_flags kSvmAcceptedFlags = CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY |
                                               CL_MEM_READ_ONLY | CL_MEM_SVM_FINE_GRAIN_BUFFER |
                                               CL_MEM_SVM_ATOMICS;

// The error pointer is optional, so a null one is skipped.
void StoreCode(cl_int* errcodeRet, cl_int code)
{
    if (errcodeRet)
        *errcodeRet = code;
}
} // namespace

// Reports failure by null alone, since the call has no error code. The flags, size and alignment
// are checked before the context is asked for memory.
void* ContextModule::SVMAlloc(cl_context context, cl_svm_mem_flags flags, size_t size,
                              cl_uint alignment)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return nullptr;
    // Atomics are accepted only together with fine-grain buffer sharing.
    if ((flags & CL_MEM_SVM_ATOMICS) && !(flags & CL_MEM_SVM_FINE_GRAIN_BUFFER))
        return nullptr;
    if ((flags & ~kSvmAcceptedFlags) != 0 || size == 0)
        return nullptr;
    // A power of two shares no bit with its predecessor: 64 & 63 is 0 and passes, 96 & 95 is 64
    // and fails. 256 passes that test but exceeds 128. An alignment of 0 skips the check and goes
    // to the context as it is.
    if (alignment != 0 && ((alignment & (alignment - 1)) != 0 || alignment > 128))
        return nullptr;
    void* address = found->SVMAlloc(flags, size, alignment);
    if (address == nullptr)
        return nullptr;
    try
    {
        std::lock_guard<std::mutex> lock(m_allocationMutex);
        // The stored reference keeps the context alive for as long as the allocation is
        // registered.
        m_svmAllocations[address] = found;
    }
    catch (const std::bad_alloc&)
    {
        // Adding the map entry can run out of memory. The address is then given back, because the
        // caller receives null and could never free it. The lock has already been released when
        // this handler runs.
        found->SVMFree(address);
        return nullptr;
    }
    return address;
}

void ContextModule::SVMFree(cl_context context, void* address)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found || address == nullptr)
        return;
    FreeSVMOfContext(*found, address);
}

void ContextModule::FreeSVMOfContext(Context& context, void* address)
{
    context.SVMFree(address);
    // Declared before the lock, so it is destroyed after it: if this is the last reference to the
    // context, the teardown runs with the mutex free.
    SharedPtr<Context> owner;
    std::lock_guard<std::mutex> lock(m_allocationMutex);
    auto it = m_svmAllocations.find(address);
    // Only the context that owns the address gives up its entry.
    if (it != m_svmAllocations.end() && it->second.GetPtr() == &context)
    {
        owner = std::move(it->second);
        m_svmAllocations.erase(it);
    }
}

namespace
{
// Common path of the three USM allocations: find the context, run `alloc` on it, then register the
// address. `alloc` reports its own failure through the error pointer it captured, so a null
// address is returned here without storing a code.
template <class Alloc>
void* AllocateUSM(ContextModule& module, cl_context context, std::mutex& mutex,
                  std::map<void*, SharedPtr<Context>>& registry, cl_int* errcodeRet,
                  Alloc alloc)
{
    SharedPtr<Context> found = module.GetContext(context);
    if (!found)
    {
        StoreCode(errcodeRet, CL_INVALID_CONTEXT);
        return nullptr;
    }
    void* address = alloc(*found);
    if (address == nullptr)
        return nullptr;
    try
    {
        std::lock_guard<std::mutex> lock(mutex);
        registry[address] = found;
    }
    catch (const std::bad_alloc&)
    {
        // Undoes the allocation when it cannot be registered, and replaces the success code
        // `alloc` may have stored.
        found->USMFree(address);
        StoreCode(errcodeRet, CL_OUT_OF_HOST_MEMORY);
        return nullptr;
    }
    return address;
}
} // namespace

void* ContextModule::USMHostAlloc(cl_context context, const cl_mem_properties_zemyx* properties,
                                  size_t size, cl_uint alignment, cl_int* errcodeRet)
{
    return AllocateUSM(*this, context, m_allocationMutex, m_usmAllocations, errcodeRet,
                       [&](Context& found)
                       { return found.USMHostAlloc(properties, size, alignment, errcodeRet); });
}

void* ContextModule::USMDeviceAlloc(cl_context context, cl_device_id device,
                                    const cl_mem_properties_zemyx* properties, size_t size,
                                    cl_uint alignment, cl_int* errcodeRet)
{
    return AllocateUSM(*this, context, m_allocationMutex, m_usmAllocations, errcodeRet,
                       [&](Context& found) {
                           return found.USMDeviceAlloc(device, properties, size, alignment,
                                                       errcodeRet);
                       });
}

void* ContextModule::USMSharedAlloc(cl_context context, cl_device_id device,
                                    const cl_mem_properties_zemyx* properties, size_t size,
                                    cl_uint alignment, cl_int* errcodeRet)
{
    return AllocateUSM(*this, context, m_allocationMutex, m_usmAllocations, errcodeRet,
                       [&](Context& found) {
                           return found.USMSharedAlloc(device, properties, size, alignment,
                                                       errcodeRet);
                       });
}

// Frees at once, without looking at the registered wait events. A null address is a successful
// no-op, but only after the context has proved valid.
cl_int ContextModule::USMFree(cl_context context, void* address)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return CL_INVALID_CONTEXT;
    if (address == nullptr)
        return CL_SUCCESS;
    SharedPtr<Context> owner;
    // Held across both the free and the erase. Once the memory is freed, another thread may be
    // handed the same address; its registration has to wait for this lock, so the erase cannot
    // remove the newer entry.
    std::lock_guard<std::mutex> lock(m_allocationMutex);
    const cl_int result = found->USMFree(address);
    if (result == CL_SUCCESS)
    {
        auto it = m_usmAllocations.find(address);
        if (it != m_usmAllocations.end() && it->second == found)
        {
            owner = std::move(it->second);
            m_usmAllocations.erase(it);
        }
    }
    return result;
}

// Works in three stages: copy the events registered for the address under the lock, wait for them
// without it, then lock again to free the memory and drop the records.
cl_int ContextModule::USMBlockingFree(cl_context context, void* address)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return CL_INVALID_CONTEXT;
    if (address == nullptr)
        return CL_SUCCESS;

    // The references keep the events alive while this thread waits, whatever
    // their commands do meanwhile.
    std::vector<std::shared_ptr<_cl_event>> pending;
    EventsManager* events = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_allocationMutex);
        events = m_pFreeWaitEventsManager;
        auto it = m_usmAllocations.find(address);
        // An address that is not registered, or that belongs to another context, is refused before
        // any waiting.
        if (it == m_usmAllocations.end() || it->second != found)
            return CL_INVALID_VALUE;
        auto waits = m_usmFreeWaitEvents.find(address);
        if (waits != m_usmFreeWaitEvents.end())
            pending.assign(waits->second.begin(), waits->second.end());
    }
    if (!pending.empty())
    {
        // The wait call takes an array of plain handles; `pending` holds the references behind
        // them and must outlive the call.
        std::vector<cl_event> handles;
        handles.reserve(pending.size());
        for (const auto& event : pending)
            handles.push_back(event.get());
        if (events != nullptr)
        {
            // Runs with the mutex released, because a command that ends calls
            // UnregisterUSMFreeWaitEvent, which needs the same mutex. Holding it here could block
            // the very commands being waited for.
            const cl_int result = events->WaitForEvents(static_cast<cl_uint>(handles.size()),
                                                        handles.data(), true);
            // A failed wait frees nothing: the allocation and its wait events stay registered.
            if (result < 0)
                return result;
        }
    }

    // `owner` and `dropped` come before the lock so that they are released after it. Dropping an
    // event may end a command that unregisters itself, which would deadlock on a mutex this thread
    // still held.
    SharedPtr<Context> owner;
    std::list<std::shared_ptr<_cl_event>> dropped;
    std::lock_guard<std::mutex> lock(m_allocationMutex);
    const cl_int result = found->USMFree(address);
    if (result == CL_SUCCESS)
    {
        auto it = m_usmAllocations.find(address);
        if (it != m_usmAllocations.end())
        {
            owner = std::move(it->second);
            m_usmAllocations.erase(it);
        }
        auto waits = m_usmFreeWaitEvents.find(address);
        if (waits != m_usmFreeWaitEvents.end())
        {
            // Swapping empties the list inside the map, so the erase below destroys no event under
            // the lock.
            dropped.swap(waits->second);
            m_usmFreeWaitEvents.erase(waits);
        }
    }
    return result;
}

cl_int ContextModule::GetMemAllocInfoZEMYX(cl_context context, const void* address,
                                           cl_mem_info_zemyx name, size_t valueSize, void* value,
                                           size_t* sizeRet)
{
    SharedPtr<Context> found = GetContext(context);
    if (!found)
        return CL_INVALID_CONTEXT;
    return found->GetMemAllocInfoZEMYX(address, name, valueSize, value, sizeRet);
}

// Adds an event that a blocking free of `address` must wait for. The address is not checked
// against the allocations, and an event registered twice is listed twice.
void ContextModule::RegisterUSMFreeWaitEvent(const void* address, std::shared_ptr<_cl_event> event)
{
    std::lock_guard<std::mutex> lock(m_allocationMutex);
    m_usmFreeWaitEvents[address].push_back(std::move(event));
}

// Removes one registration of the event, the first match. An unknown address or event is ignored,
// as a blocking free may already have dropped the whole list.
void ContextModule::UnregisterUSMFreeWaitEvent(const void* address, cl_event event)
{
    // Takes over the reference so that it is released after the lock, not while the list is being
    // edited.
    std::shared_ptr<_cl_event> dropped;
    std::lock_guard<std::mutex> lock(m_allocationMutex);
    auto it = m_usmFreeWaitEvents.find(address);
    if (it == m_usmFreeWaitEvents.end())
        return;
    auto& list = it->second;
    auto entry = std::find_if(list.begin(), list.end(),
                              [&](const std::shared_ptr<_cl_event>& each)
                              { return each.get() == event; });
    if (entry == list.end())
        return;
    dropped = std::move(*entry);
    list.erase(entry);
    // An address nobody waits on leaves the registry.
    if (list.empty())
        m_usmFreeWaitEvents.erase(it);
}

void ContextModule::SetFreeWaitEventsManager(EventsManager* manager, EventsManager* leaving)
{
    // The registrations hold their events through the leaving manager: they
    // go with it, released after the lock (a release may end a command, which
    // unregisters), while the manager still exists. A command completing on a
    // worker meanwhile finds nothing left to unregister.
    std::map<const void*, std::list<std::shared_ptr<_cl_event>>> dropped;
    std::lock_guard<std::mutex> lock(m_allocationMutex);
    // With `leaving` null the manager is simply installed and registrations stay. With `leaving`
    // set, the change happens only if that manager is still the current one, so a late departure
    // cannot displace a successor or discard its registrations.
    if (leaving == nullptr || m_pFreeWaitEventsManager == leaving)
    {
        m_pFreeWaitEventsManager = manager;
        if (leaving != nullptr)
            dropped.swap(m_usmFreeWaitEvents);
    }
}

cl_int ContextModule::SetKernelExecInfo(cl_kernel kernel, cl_kernel_exec_info name,
                                        size_t valueSize, const void* value)
{
    SharedPtr<Kernel> found = GetKernel(kernel);
    if (!found)
        return CL_INVALID_KERNEL;
    // An empty SVM pointer list (size 0, no value) unsets the one set before.
    const bool unsetsSvmPointers =
        name == CL_KERNEL_EXEC_INFO_SVM_PTRS && valueSize == 0 && value == nullptr;
    // Any other call without a value is refused here, including an SVM pointer list with a null
    // value and a nonzero size.
    if (value == nullptr && !unsetsSvmPointers)
        return CL_INVALID_VALUE;
    SharedPtr<Context> context = found->GetContext();
    if (!context)
        return CL_INVALID_KERNEL;
    return context->SetKernelExecInfo(found, name, valueSize, value);
}

// Passes the pointer as an argument of pointer size; the two trailing flags mark it as SVM (true,
// false) here and as USM (false, true) in SetKernelArgUSMPointer.
cl_int ContextModule::SetKernelArgSVMPointer(cl_kernel kernel, cl_uint argIndex,
                                             const void* argValue)
{
    SharedPtr<Kernel> found = GetKernel(kernel);
    if (!found)
        return CL_INVALID_KERNEL;
    return NarrowFrameworkCode(
        found->SetKernelArg(argIndex, sizeof(void*), argValue, true, false));
}

cl_int ContextModule::SetKernelArgUSMPointer(cl_kernel kernel, cl_uint argIndex,
                                             const void* argValue)
{
    SharedPtr<Kernel> found = GetKernel(kernel);
    if (!found)
        return CL_INVALID_KERNEL;
    return NarrowFrameworkCode(
        found->SetKernelArg(argIndex, sizeof(void*), argValue, false, true));
}

} // namespace Zemyx::OpenCL::Framework
