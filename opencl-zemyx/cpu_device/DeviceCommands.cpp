#include "DeviceCommands.h"

#include "CPUDevice.h"
#include "CPUDeviceConfig.h"
#include "DeviceLimits.h"
#include "SystemInfo.h"
#include "TaskDispatcher.h"
#include "ThreadUtils.h"

#include <immintrin.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>

namespace Zemyx::OpenCL::DeviceCommands
{

namespace
{
constexpr uint64_t VALIDITY_MARKER = 0x5A4D58445643'4D44ull;

// OpenCL codes the device-side enqueue built-ins answer.
constexpr int ENQUEUE_SUCCESS = 0;
constexpr int ENQUEUE_OUT_OF_RESOURCES = -5;
constexpr int ENQUEUE_INVALID_VALUE = -30;
constexpr int ENQUEUE_INVALID_KERNEL = -48;
constexpr int ENQUEUE_INVALID_EVENT = -58;
constexpr int ENQUEUE_INVALID_OPERATION = -59;
constexpr int ENQUEUE_FAILURE = -101;
constexpr int ENQUEUE_EVENT_ALLOCATION_FAILURE = -100;
constexpr int ENQUEUE_DEVICE_QUEUE_FULL = -161;

/// The private-memory budget (bytes) a work-group's size is bounded by, the
/// one the device's kernel queries use.
constexpr size_t PRIVATE_MEMORY_BUDGET = Utils::kWorkGroupPrivateMemoryBudget;

/// A range a child can run over: no dimension's offset plus size wraps past
/// the largest size, and a given work-group is no larger than the kernel
/// takes on this device.
bool IsRunnableRange(const _ndrange_t& ndrange,
                     const DeviceBackend::ICLDevBackendKernelProporties* properties)
{
    constexpr size_t largest = std::numeric_limits<size_t>::max();
    for (cl_uint d = 0; d < ndrange.workDimension; ++d)
        if (ndrange.globalWorkOffset[d] > largest - ndrange.globalWorkSize[d])
            return false;
    // No local size: the device chooses one that fits.
    size_t groupItems = 1;
    for (cl_uint d = 0; d < ndrange.workDimension; ++d)
    {
        const size_t local = ndrange.localWorkSize[d];
        if (local == 0)
            return true;
        if (local > largest / groupItems)
            return false;
        groupItems *= local;
    }
    const size_t deviceLimit = CPUDevice::GetCPUDeviceConfig().GetDeviceMaxWGSize();
    const size_t limit =
        properties ? properties->GetMaxWorkGroupSize(deviceLimit, PRIVATE_MEMORY_BUDGET) : deviceLimit;
    return groupItems <= limit;
}

/// Commands kernels hold handles to. Only device-side enqueue touches it.
struct Registry
{
    std::mutex lock;
    std::unordered_set<const void*> live;
};
Registry& GetRegistry()
{
    // Never destroyed: commands may outlive static destruction order.
    static Registry* registry = new Registry;
    return *registry;
}
} // namespace

/// A parent waiting for its children runs them on its own thread, one level
/// deeper for each link of a chain of children enqueuing children: a chain
/// that would run the stack out is refused at the link that leaves less than
/// a sixteenth of it (at least 256 KiB) free. The stack is the one that holds
/// this frame: after a group waited at a barrier it may go on on a stack the
/// task scheduler switched to, or on another thread. A frame on no stack
/// found is not judged.
bool StackHasRoomForAChild()
{
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    const ThreadStackBounds stack = clStackBoundsAt(here);
    if (!stack.Holds(here))
        return true;
    // A mapping found for another stack may have merged with a writable one
    // above it: its size counts for no more than a thread's stack.
    size_t size = stack.high - stack.low;
    const ThreadStackBounds& own = clMyStackBounds();
    if (own.low != 0)
        size = std::min(size, own.high - own.low);
    const size_t reserve = std::max<size_t>(size_t(256) << 10, size / 16);
    return here - stack.low >= reserve;
}

void CommandLock::WaitAndLock()
{
    for (unsigned int round = 0;; ++round)
    {
        if (!m_held.load(std::memory_order_relaxed) && !m_held.exchange(true, std::memory_order_acquire))
            return;
        if (round < 64)
            _mm_pause();
        else
            std::this_thread::yield();
    }
}

DeviceCommand::DeviceCommand(ITaskList* list, ITaskBase* task, bool holdList)
    : m_list(list), m_task(task), m_validityMarker(VALIDITY_MARKER), m_holdsList(holdList && list),
      m_profiling(list ? list->IsProfilingEnabled() : false)
{
    if (m_holdsList)
        m_list->IncRefCnt();
}

DeviceCommand::~DeviceCommand()
{
    ReturnQueuePlaces();
    if (m_registered)
    {
        Registry& registry = GetRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.live.erase(ToHandle());
    }
    m_validityMarker = 0;
    if (m_holdsList && m_list->DecRefCnt() == 0)
        m_list->Cleanup(false);
}

bool DeviceCommand::Register()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (registry.live.size() >= MAX_DEVICE_EVENTS)
        return false;
    try
    {
        registry.live.insert(ToHandle());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    m_registered = true;
    return true;
}

bool DeviceCommand::TakeQueuePlace()
{
    m_holdsQueuePlace = m_list && m_list->TakeDeviceCommandPlace();
    return m_holdsQueuePlace;
}

void DeviceCommand::ReturnQueuePlaces()
{
    if (m_holdsQueuePlace)
        m_list->ReturnDeviceCommandPlace();
    m_holdsQueuePlace = false;
    for (; m_foldedQueuePlaces != 0; --m_foldedQueuePlaces)
        m_list->ReturnDeviceCommandPlace();
}

bool DeviceCommand::TakeQueuePlaceForFoldedChild()
{
    if (!m_list || !m_list->TakeDeviceCommandPlace())
        return false;
    ++m_foldedQueuePlaces;
    return true;
}

bool DeviceCommand::IsLive(const void* handle)
{
    if (!handle)
        return false;
    Registry& registry = GetRegistry();
    // Held while the command is read: its destructor takes the same lock
    // before the storage goes.
    std::lock_guard<std::mutex> guard(registry.lock);
    if (!registry.live.count(handle))
        return false;
    const auto* command = static_cast<const DeviceCommand*>(handle);
    return command->m_validityMarker == VALIDITY_MARKER && command->GetRefCnt() > 0;
}

void DeviceCommand::SetError(cl_int error)
{
    cl_int current = m_error.load();
    while (current >= 0 && !m_error.compare_exchange_weak(current, error))
    {
    }
}

bool DeviceCommand::AddWaitListDependencies(void* const* events, cl_uint count)
{
    bool allComplete = true;
    for (cl_uint i = 0; i < count; ++i)
    {
        DeviceCommand* event = FromHandle(events[i]);
        std::lock_guard<CommandLock> guard(event->m_lock);
        if (event->m_completed)
        {
            if (event->GetError() < 0)
                SetError(event->GetError());
            continue;
        }
        allComplete = false;
        m_dependencies.fetch_add(1);
        event->m_waiters.emplace_back(this);
        m_waitedFor.emplace_back(event);
    }
    return allComplete;
}

void DeviceCommand::NotifyCommandFinished(cl_int error)
{
    int64_t current = m_dependencies.load();
    do
    {
        if (current <= 0)
            return;
    } while (!m_dependencies.compare_exchange_weak(current, current - 1));
    if (error < 0)
        SetError(error);
    if (current == 1)
        DependenciesDone();
}

void DeviceCommand::EndRegistration()
{
    if (GetError() < 0)
    {
        // Whoever takes the count from positive to 0 completes the command.
        if (m_dependencies.exchange(0) > 0)
            DependenciesDone();
        return;
    }
    NotifyCommandFinished(0);
}

void DeviceCommand::DependenciesDone()
{
    m_waitedFor.clear();
    if (GetError() < 0)
        SignalComplete(GetError());
    else
        Launch();
}

void DeviceCommand::SignalComplete(cl_int error) { CompleteOnce(error); }

bool DeviceCommand::CompleteOnce(cl_int error)
{
    if (error < 0)
        SetError(error);
    std::vector<SharedPtr<DeviceCommand>> waiters;
    bool signal = false;
    {
        std::lock_guard<CommandLock> guard(m_lock);
        if (m_completed)
            return false;
        if (m_profiling)
        {
            const uint64_t now = Utils::AccurateHostTime();
            m_completionTime = now > m_startTime ? now - m_startTime : 1;
            if (m_timeSink)
            {
                m_timeSink[0] = m_execTime;
                m_timeSink[1] = m_completionTime;
            }
        }
        m_completed = true;
        signal = m_completionEvent != nullptr;
        waiters.swap(m_waiters);
        ReturnQueuePlaces();
    }
    // Walked outside this command's lock: a waiter may launch from here.
    const cl_int ownError = GetError();
    for (SharedPtr<DeviceCommand>& waiter : waiters)
        waiter->NotifyCommandFinished(ownError < 0 ? ownError : 0);
    if (signal)
        m_completionEvent->Signal();
    return true;
}

bool DeviceCommand::IsCommandCompleted() const
{
    std::lock_guard<CommandLock> guard(m_lock);
    return m_completed;
}

bool DeviceCommand::Wait()
{
    {
        std::lock_guard<CommandLock> guard(m_lock);
        if (m_completed)
            return true;
        // Made before the completion reads the flag, under the same lock: the
        // signal cannot be missed.
        if (!m_completionEvent)
        {
            std::unique_ptr<Utils::OclOsDependentEvent> made(new (std::nothrow) Utils::OclOsDependentEvent);
            if (!made || !made->Init(false))
                return false;
            m_completionEvent = std::move(made);
        }
    }
    // Never replaced once made, and freed only with the command.
    return m_completionEvent->Wait();
}

void DeviceCommand::StartExecutionProfiling()
{
    if (m_profiling)
        m_startTime = Utils::AccurateHostTime();
}

void DeviceCommand::StopExecutionProfiling()
{
    if (!m_profiling)
        return;
    const uint64_t now = Utils::AccurateHostTime();
    std::lock_guard<CommandLock> guard(m_lock);
    m_execTime = now > m_startTime ? now - m_startTime : 1;
    if (m_timeSink)
        m_timeSink[0] = m_execTime;
}

void DeviceCommand::CaptureProfilingInfo(volatile uint64_t* sink)
{
    if (IsUserCommand() || !m_profiling)
        return;
    std::lock_guard<CommandLock> guard(m_lock);
    if (!m_completed)
    {
        m_timeSink = sink;
        return;
    }
    sink[0] = m_execTime;
    sink[1] = m_completionTime;
}

// KernelCommand.

KernelCommand::KernelCommand(ITaskList* list, ITaskBase* task, KernelCommand* parent, bool holdList)
    : DeviceCommand(list, task, holdList), m_parent(parent)
{
}

bool KernelCommand::HoldsListForChildren(ITaskList* list)
{
    ITaskList* held = m_childrenList.load(std::memory_order_acquire);
    if (held || !list)
        return held == list;
    // The caller's list is alive (a kernel holds it), so this reference is
    // never the last one.
    list->IncRefCnt();
    if (m_childrenList.compare_exchange_strong(held, list, std::memory_order_acq_rel))
        return true;
    list->DecRefCnt();
    return held == list;
}

KernelCommand::ChildSlot* KernelCommand::SlotForCallingThread()
{
    ChildSlot* slots = m_childSlots.load(std::memory_order_acquire);
    if (!slots)
    {
        // One slot per worker and one for threads outside the arena.
        const unsigned int count = (m_list ? std::max(m_list->GetDeviceConcurency(), 1u) : 1u) + 1;
        auto* made = new (std::nothrow) ChildSlot[count];
        if (!made)
            return nullptr;
        m_childSlotCount.store(count, std::memory_order_relaxed);
        if (m_childSlots.compare_exchange_strong(slots, made, std::memory_order_acq_rel))
            slots = made;
        else
            delete[] made;
    }
    return &slots[TaskExecutor::CallingThreadSlot(m_childSlotCount.load(std::memory_order_relaxed))];
}

IThreadLibTaskGroup* KernelCommand::GetChildrenTaskGroup(ChildSlot& slot)
{
    IThreadLibTaskGroup* group = slot.group.load(std::memory_order_acquire);
    if (group)
        return group;
    SharedPtr<IThreadLibTaskGroup> made;
    try
    {
        made = TaskExecutor::GetTaskExecutor()->CreateTaskGroup(nullptr);
    }
    catch (const std::bad_alloc&)
    {
        // Reached from compiled kernels, which nothing may unwind into.
        return nullptr;
    }
    if (!made)
        return nullptr;
    // The slot owns one reference, dropped with the slots.
    made->IncRefCnt();
    if (slot.group.compare_exchange_strong(group, made.GetPtr(), std::memory_order_acq_rel))
        return made.GetPtr();
    made->DecRefCnt();
    return group;
}

int64_t KernelCommand::LiveChildren() const
{
    const ChildSlot* slots = m_childSlots.load(std::memory_order_acquire);
    if (!slots)
        return 0;
    int64_t live = 0;
    const unsigned int count = m_childSlotCount.load(std::memory_order_relaxed);
    for (unsigned int i = 0; i < count; ++i)
        live += slots[i].live.load();
    return live;
}

KernelCommand::~KernelCommand()
{
    ChildNode* node = m_pendingChildren.exchange(nullptr);
    while (node)
    {
        ChildNode* next = node->next;
        node->next = nullptr;
        node->TakeChild();
        node = next;
    }
    if (ChildSlot* slots = m_childSlots.exchange(nullptr))
    {
        const unsigned int count = m_childSlotCount.load(std::memory_order_relaxed);
        for (unsigned int i = 0; i < count; ++i)
            if (IThreadLibTaskGroup* group = slots[i].group.load())
                // The last reference: the group's destructor waits for its tasks.
                if (group->DecRefCnt() == 0)
                    group->Cleanup(false);
        delete[] slots;
    }
    // After the groups: a child's task may still be ending.
    if (ITaskList* list = m_childrenList.exchange(nullptr))
        if (list->DecRefCnt() == 0)
            list->Cleanup(false);
}

void KernelCommand::Launch()
{
    // Spawned, never run on the enqueuing thread; the children of a batch
    // behind this one run after it in the same task.
    IThreadLibTaskGroup* group = m_parent && m_slot ? m_parent->GetChildrenTaskGroup(*m_slot) : nullptr;
    if (!group)
    {
        SharedPtr<KernelCommand> next = TakeNextInBatch();
        SignalComplete(CL_DEV_OUT_OF_MEMORY);
        while (next)
        {
            SharedPtr<KernelCommand> after = next->TakeNextInBatch();
            next->SignalComplete(CL_DEV_OUT_OF_MEMORY);
            next = std::move(after);
        }
        return;
    }
    m_list->Spawn(SharedPtr<ITaskBase>(m_task), *group);
}

SharedPtr<KernelCommand> KernelCommand::TakeNextInBatch()
{
    ChildNode* next = m_listNode.next;
    if (!next)
        return nullptr;
    m_listNode.next = nullptr;
    return next->TakeChild();
}

bool KernelCommand::AddChildToBatch(SharedPtr<KernelCommand>& child, CommandSubmitionLists& lists)
{
    if (lists.batchHead && lists.batchList != child->m_list)
        return false;
    // Only the registration left: no event can finish a dependency any more,
    // so nothing else touches the count, which ends at 0 here as when the
    // registration ends and the child launches.
    int64_t registrationOnly = 1;
    if (child->GetError() < 0 || !child->m_dependencies.compare_exchange_strong(registrationOnly, 0))
        return false;
    ChildNode* node = &child->m_listNode;
    node->next = nullptr;
    node->child = std::move(child);
    if (lists.batchTail)
        lists.batchTail->next = node;
    else
    {
        lists.batchHead = node;
        lists.batchList = node->child->m_list;
    }
    lists.batchTail = node;
    ++lists.batchCount;
    return true;
}

void KernelCommand::LaunchBatch(CommandSubmitionLists& lists)
{
    ChildNode* node = lists.batchHead;
    size_t perTask = MAX_BATCH_CHILDREN_PER_TASK;
    if (!FillsWorkers())
    {
        // Workers may be idle: spread the batch over them.
        const size_t workers = m_list ? std::max(m_list->GetDeviceConcurency(), 1u) : 1;
        perTask = std::clamp<size_t>(lists.batchCount / workers, 1, MAX_BATCH_CHILDREN_PER_TASK);
    }
    lists.batchHead = lists.batchTail = nullptr;
    lists.batchCount = 0;
    lists.batchList = nullptr;
    while (node)
    {
        ChildNode* last = node;
        for (size_t i = 1; i < perTask && last->next; ++i)
            last = last->next;
        ChildNode* rest = last->next;
        last->next = nullptr;
        // The lead gives up the reference its node held; the children behind
        // it keep theirs until the task takes them (TakeNextInBatch).
        SharedPtr<KernelCommand> lead = node->TakeChild();
        node = rest;
        lead->Launch();
    }
}

void KernelCommand::SignalComplete(cl_int error)
{
    if (!CompleteOnce(error) || !m_parent)
        return;
    if (GetError() < 0)
        m_parent->SetError(GetError());
    // The last touch of the parent: once its count reaches 0 it may complete
    // and go.
    if (m_slot)
        m_slot->live.fetch_sub(1);
}

cl_dev_err_code KernelCommand::AddChildKernelToLists(ChildNode* node, int flags, CommandSubmitionLists& lists)
{
    if (flags > 2 || flags < 0)
        return CL_DEV_ERROR_FAIL;
    if (flags == 0)
        return CL_DEV_INVALID_VALUE;
    node->child->AddDependency();
    if (flags == 2)
    {
        node->next = lists.workGroupHead;
        lists.workGroupHead = node;
        return CL_DEV_SUCCESS;
    }
    node->next = lists.wholeKernelHead;
    lists.wholeKernelHead = node;
    if (!lists.wholeKernelTail)
        lists.wholeKernelTail = node;
    return CL_DEV_SUCCESS;
}

void KernelCommand::SubmitCommands(CommandSubmitionLists& lists)
{
    if (lists.batchHead)
        LaunchBatch(lists);
    for (ChildNode* node = lists.workGroupHead; node;)
    {
        ChildNode* next = node->next;
        // Off the list before the child may start: a started child reads
        // its node's next as the child run after it.
        node->next = nullptr;
        node->TakeChild()->NotifyCommandFinished(GetError());
        node = next;
    }
    lists.workGroupHead = nullptr;
    if (lists.wholeKernelHead)
    {
        ChildNode* old = m_pendingChildren.load();
        do
        {
            lists.wholeKernelTail->next = old;
        } while (!m_pendingChildren.compare_exchange_weak(old, lists.wholeKernelHead));
        lists.wholeKernelHead = lists.wholeKernelTail = nullptr;
    }
}

void KernelCommand::StartPendingChildren(cl_int error)
{
    ChildNode* node = m_pendingChildren.exchange(nullptr);
    while (node)
    {
        ChildNode* next = node->next;
        node->next = nullptr;
        node->TakeChild()->NotifyCommandFinished(error);
        node = next;
    }
}

void KernelCommand::WaitForChildrenCompletion()
{
    StartPendingChildren(GetError());
    // Children that complete unrun, or that another thread's event starts
    // after their slot's group was waited for, are waited for again; such
    // children are rare, so after a while a sleeping poll is enough.
    for (unsigned int round = 0; LiveChildren() != 0; ++round)
    {
        if (ChildSlot* slots = m_childSlots.load(std::memory_order_acquire))
        {
            const unsigned int count = m_childSlotCount.load(std::memory_order_relaxed);
            for (unsigned int i = 0; i < count; ++i)
                if (IThreadLibTaskGroup* group = slots[i].group.load(std::memory_order_acquire))
                    group->Wait();
        }
        if (LiveChildren() == 0)
            break;
        if (round < 64)
            std::this_thread::yield();
        else
            clSleep(1);
    }
}

int KernelCommand::EnqueueKernel(void* queue, int flags, cl_uint numEvents, void* const* waitList, void** retEvent,
                                 const DeviceBackend::ICLDevBackendKernel_* kernel, const void* blockLiteral,
                                 size_t blockLiteralSize, const size_t* localSizes, size_t numLocalSizes,
                                 const _ndrange_t* ndrange, const void* runtimeHandle)
{
    if (!kernel)
        return ENQUEUE_INVALID_KERNEL;
    if (!queue)
        return ENQUEUE_FAILURE;
    if ((waitList && numEvents == 0) || (!waitList && numEvents != 0))
        return ENQUEUE_FAILURE;
    if (flags < 0 || flags > 2)
        return ENQUEUE_FAILURE;
    auto* list = static_cast<ITaskList*>(queue);
    if (!list->DoesSupportDeviceSideCommandEnqueue())
        return ENQUEUE_INVALID_OPERATION;
    if (!ndrange || ndrange->workDimension < 1 || ndrange->workDimension > 3)
        return ENQUEUE_FAILURE;
    const DeviceBackend::ICLDevBackendKernelProporties* properties = kernel->GetKernelProporties();
    if (!IsRunnableRange(*ndrange, properties))
        return ENQUEUE_FAILURE;
    if (properties && !properties->IsNonUniformWGSizeSupported())
        for (cl_uint d = 0; d < ndrange->workDimension; ++d)
            if (ndrange->localWorkSize[d] != 0 && ndrange->globalWorkSize[d] % ndrange->localWorkSize[d] != 0)
                return ENQUEUE_FAILURE;
    // Work-group children need the enqueuing group's record.
    auto* lists = static_cast<CommandSubmitionLists*>(const_cast<void*>(runtimeHandle));
    if (flags != 0 && !lists)
        return ENQUEUE_FAILURE;
    for (cl_uint i = 0; i < numEvents; ++i)
        if (!IsLive(waitList[i]))
            return ENQUEUE_FAILURE;
    if ((numLocalSizes && !localSizes) || (blockLiteralSize && !blockLiteral))
        return ENQUEUE_FAILURE;

    // Like the child enqueued before it in this group's batch: it runs as
    // part of that one.
    if (flags == 0 && numEvents == 0 && !retEvent && lists && lists->batchTail && lists->batchList == list)
        switch (lists->batchTail->child->FoldLikeChild(list, kernel, blockLiteral, blockLiteralSize, localSizes,
                                                       numLocalSizes, *ndrange))
        {
        case FoldResult::Folded: return ENQUEUE_SUCCESS;
        case FoldResult::QueueFull: return ENQUEUE_DEVICE_QUEUE_FULL;
        case FoldResult::NotFolded: break;
        }

    if (!StackHasRoomForAChild())
        return ENQUEUE_OUT_OF_RESOURCES;
    ChildSlot* slot = SlotForCallingThread();
    if (!slot)
        return ENQUEUE_OUT_OF_RESOURCES;
    int result = ENQUEUE_SUCCESS;
    SharedPtr<KernelCommand> child = AllocateChildCommand(list, kernel, blockLiteral, blockLiteralSize, localSizes,
                                                          numLocalSizes, ndrange, &result);
    if (!child)
        return result;
    if (!child->TakeQueuePlace())
        return ENQUEUE_DEVICE_QUEUE_FULL;
    if (retEvent && !child->Register())
        return ENQUEUE_EVENT_ALLOCATION_FAILURE;
    child->m_slot = slot;
    slot->live.fetch_add(1);
    if (flags != 0)
    {
        ChildNode* node = &child->m_listNode;
        node->child = child;
        AddChildKernelToLists(node, flags, *lists);
    }
    child->AddWaitListDependencies(waitList, numEvents);
    if (retEvent)
    {
        child->IncRefCnt();
        *retEvent = child->ToHandle();
    }
    // A child that waits for nothing starts with its group's batch when the
    // group ends, which a child that need not wait for its parent allows.
    if (flags == 0 && lists && AddChildToBatch(child, *lists))
        return ENQUEUE_SUCCESS;
    child->EndRegistration();
    return ENQUEUE_SUCCESS;
}

int KernelCommand::EnqueueMarker(void* queue, cl_uint numEvents, void* const* waitList, void** retEvent)
{
    if (!queue || !waitList || numEvents == 0)
        return ENQUEUE_FAILURE;
    auto* list = static_cast<ITaskList*>(queue);
    if (!list->DoesSupportDeviceSideCommandEnqueue())
        return ENQUEUE_INVALID_OPERATION;
    for (cl_uint i = 0; i < numEvents; ++i)
        if (!IsLive(waitList[i]))
            return ENQUEUE_FAILURE;
    SharedPtr<Marker> marker(new (std::nothrow) Marker(list));
    if (!marker)
        return ENQUEUE_OUT_OF_RESOURCES;
    if (!marker->TakeQueuePlace())
        return ENQUEUE_DEVICE_QUEUE_FULL;
    if (retEvent && !marker->Register())
        return ENQUEUE_EVENT_ALLOCATION_FAILURE;
    marker->AddWaitListDependencies(waitList, numEvents);
    if (retEvent)
    {
        marker->IncRefCnt();
        *retEvent = marker->ToHandle();
    }
    marker->EndRegistration();
    return ENQUEUE_SUCCESS;
}

int KernelCommand::RetainEvent(void* event)
{
    if (!IsLive(event))
        return ENQUEUE_INVALID_EVENT;
    FromHandle(event)->IncRefCnt();
    return ENQUEUE_SUCCESS;
}

int KernelCommand::ReleaseEvent(void* event)
{
    if (!IsLive(event))
        return ENQUEUE_INVALID_EVENT;
    DeviceCommand* command = FromHandle(event);
    if (command->DecRefCnt() == 0)
        command->Cleanup(false);
    return ENQUEUE_SUCCESS;
}

bool KernelCommand::IsValidEvent(void* event) { return IsLive(event); }

void* KernelCommand::CreateUserEvent(int* errcode)
{
    auto* event = new (std::nothrow) UserEvent;
    if (!event || !event->Register())
    {
        delete event;
        if (errcode)
            *errcode = ENQUEUE_OUT_OF_RESOURCES;
        return nullptr;
    }
    event->IncRefCnt();
    if (errcode)
        *errcode = ENQUEUE_SUCCESS;
    return event->ToHandle();
}

int KernelCommand::SetEventStatus(void* event, int status)
{
    if (!IsLive(event) || !FromHandle(event)->IsUserCommand())
        return ENQUEUE_INVALID_EVENT;
    if (status > 0)
        return ENQUEUE_INVALID_VALUE;
    DeviceCommand* command = FromHandle(event);
    if (status < 0)
        command->SetError(CL_DEV_ERROR_FAIL);
    command->SignalComplete(command->GetError());
    return ENQUEUE_SUCCESS;
}

int KernelCommand::WaitForEvents(cl_uint numEvents, void* const* eventList)
{
    if (!eventList || numEvents == 0)
        return ENQUEUE_INVALID_VALUE;
    for (cl_uint i = 0; i < numEvents; ++i)
        if (!IsLive(eventList[i]))
            return ENQUEUE_INVALID_EVENT;
    for (cl_uint i = 0; i < numEvents; ++i)
        FromHandle(eventList[i])->Wait();
    return ENQUEUE_SUCCESS;
}

void KernelCommand::CaptureEventProfilingInfo(void* event, clk_profiling_info name, volatile void* value)
{
    if (!value || name != 1 || !IsLive(event))
        return;
    FromHandle(event)->CaptureProfilingInfo(static_cast<volatile uint64_t*>(value));
}

void* KernelCommand::GetDefaultQueueForDevice() { return m_parent ? m_parent->GetDefaultQueueForDevice() : nullptr; }

void* KernelCommand::GetTaskSeqQueueForDevice() { return m_parent ? m_parent->GetTaskSeqQueueForDevice() : nullptr; }

// Marker.

bool Marker::Execute()
{
    StartExecutionProfiling();
    StopExecutionProfiling();
    SignalComplete(0);
    return true;
}

bool Marker::IsCompleted() const { return IsCommandCompleted(); }

} // namespace Zemyx::OpenCL::DeviceCommands
