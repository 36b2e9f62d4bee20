#include "GroupExit.h"

#include <csetjmp>

namespace Zemyx::OpenCL::DeviceBackend
{

// The compiler's own jump saves three words and no signal state, which keeps
// the cost of a group run low; the sanitizers only follow the library's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZEMYX_GROUP_SETJMP(buffer) setjmp(buffer)
#define ZEMYX_GROUP_LONGJMP(buffer) longjmp(buffer, 1)
using GroupJumpBuffer = jmp_buf;
#else
#define ZEMYX_GROUP_SETJMP(buffer) __builtin_setjmp(buffer)
#define ZEMYX_GROUP_LONGJMP(buffer) __builtin_longjmp(buffer, 1)
using GroupJumpBuffer = void* [5];
#endif

struct GroupExitContext
{
    GroupJumpBuffer jump;
    const GroupMemoryRanges* ranges;
    /// Set before the jump of a group that failed; read after it.
    volatile bool failed = false;
};

namespace
{
thread_local GroupExitContext* t_currentGroup = nullptr;
} // namespace

// Not inlined: a group may suspend on one worker and resume on another, and a
// thread-local address computed before a call must not be reused after it.
__attribute__((noinline)) GroupExitContext* currentGroupExitContext()
{
    return t_currentGroup;
}

__attribute__((noinline)) void setCurrentGroupExitContext(GroupExitContext* context)
{
    t_currentGroup = context;
}

namespace
{
/// Runs `call` (0 when the group completed) with a group context of its own
/// current in `*place`, the calling thread's, and the outer one back after
/// it: through `*place` where the run ends on the thread `*owner` names (no
/// owner: always looked up), else through a look-up, as the group may have
/// resumed on another thread.
template <typename Call>
GroupRunStatus runInGroupContext(GroupExitContext** place, const uintptr_t* owner, const GroupMemoryRanges* ranges,
                                 const Call& call)
{
    GroupExitContext context;
    context.ranges = ranges;
    // Read before the entry, on the thread the run starts on.
    GroupExitContext* const outer = *place;
    if (ZEMYX_GROUP_SETJMP(context.jump) != 0)
    {
        setCurrentGroupExitContext(outer);
        return context.failed ? GroupRunStatus::Failed : GroupRunStatus::Exited;
    }
    *place = &context;
    const int result = call();
    // The slot may be another thread's (a group that resumed elsewhere): its
    // thread field is read as its owner changes it.
    if (owner && __atomic_load_n(owner, __ATOMIC_ACQUIRE) == currentThreadPointer())
        *place = outer;
    else
        setCurrentGroupExitContext(outer);
    return result == 0 ? GroupRunStatus::Completed : GroupRunStatus::Failed;
}
} // namespace

GroupRunStatus runGroupWithExitContext(int (*entry)(void* argument), void* argument,
                                       const GroupMemoryRanges* ranges)
{
    return runInGroupContext(&t_currentGroup, nullptr, ranges, [&] { return entry(argument); });
}

__attribute__((noipa)) GroupExitSlot currentGroupExitSlot()
{
    return GroupExitSlot{&t_currentGroup, currentThreadPointer()};
}

namespace
{
struct EntryCall
{
    GroupEntry entry;
    const void* argumentBuffer;
    const size_t* groupRecord;
    void* runtimeHandle;
};

int callGroupEntry(void* argument)
{
    const EntryCall* call = static_cast<const EntryCall*>(argument);
    try
    {
        call->entry(call->argumentBuffer, call->groupRecord, call->runtimeHandle);
        return 0;
    }
    catch (...)
    {
        return 1;
    }
}
} // namespace

GroupRunStatus runGroupWithExitContext(const GroupExitSlot& slot, GroupEntry entry,
                                       const void* argumentBuffer, const size_t* groupRecord,
                                       void* runtimeHandle, const GroupMemoryRanges* ranges)
{
    EntryCall call{entry, argumentBuffer, groupRecord, runtimeHandle};
    // The slot may be another thread's (a chunk's record, a group that
    // resumed elsewhere): its thread field is read as its owner changes it.
    if (slot.current == nullptr || __atomic_load_n(&slot.thread, __ATOMIC_ACQUIRE) != currentThreadPointer())
        return runGroupWithExitContext(&callGroupEntry, &call, ranges);
    return runInGroupContext(slot.current, &slot.thread, ranges, [&] { return callGroupEntry(&call); });
}

void exitCurrentGroup()
{
    GroupExitContext* context = currentGroupExitContext();
    if (context == nullptr)
        throw GroupExitWithoutRun();
    ZEMYX_GROUP_LONGJMP(context->jump);
}

void failCurrentGroup()
{
    GroupExitContext* context = currentGroupExitContext();
    if (context == nullptr)
        return;
    context->failed = true;
    ZEMYX_GROUP_LONGJMP(context->jump);
}

} // namespace Zemyx::OpenCL::DeviceBackend

extern "C" const Zemyx::OpenCL::DeviceBackend::GroupMemoryRanges* __zemyx_address_space_ranges()
{
    const Zemyx::OpenCL::DeviceBackend::GroupExitContext* context =
        Zemyx::OpenCL::DeviceBackend::currentGroupExitContext();
    return context != nullptr ? context->ranges : nullptr;
}
