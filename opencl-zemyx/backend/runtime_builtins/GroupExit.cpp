#include "GroupExit.h"

#include <csetjmp>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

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
#if defined(__SANITIZE_ADDRESS__)
    /// The stack pointer of the frame that arms the jump: every frame below
    /// it is left by the jump.
    uintptr_t armedStack = 0;
#endif
};

namespace
{
thread_local GroupExitContext* t_currentGroup = nullptr;

#if defined(__SANITIZE_ADDRESS__)
/// The calling frame's stack pointer, on the thread's real stack (the
/// sanitizer may keep the frame's variables apart, on a stack of its own).
[[gnu::always_inline]] inline uintptr_t stackPointer()
{
    uintptr_t pointer;
    asm volatile("mov %%rsp, %0" : "=r"(pointer));
    return pointer;
}

/// The most stack a jump clears: the sanitizer's own limit for one clean-up.
constexpr uintptr_t kMostStackLeftByAJump = uintptr_t(64) << 20;

/// Clears the sanitizer's marks on the frames the jump to `context` leaves.
/// The sanitizer's own clean-up before a jump reaches only the stack it knows
/// as the thread's; a group that resumed from a device barrier runs on a stack
/// the task library made, and the redzones of the frames left there would
/// stay for the code that runs next on that stack. The frames lie between
/// here and the armed frame, on one stack; anything else is left alone.
[[gnu::always_inline]] inline void clearStackLeftByJump(const GroupExitContext& context)
{
    const uintptr_t here = stackPointer();
    if (context.armedStack > here && context.armedStack - here <= kMostStackLeftByAJump)
        __asan_unpoison_memory_region(reinterpret_cast<void*>(here), context.armedStack - here);
}
#define ZEMYX_ARM_GROUP_STACK(context) ((context).armedStack = stackPointer())
#define ZEMYX_CLEAR_STACK_LEFT_BY_JUMP(context) clearStackLeftByJump(context)
#else
#define ZEMYX_ARM_GROUP_STACK(context) ((void)0)
#define ZEMYX_CLEAR_STACK_LEFT_BY_JUMP(context) ((void)0)
#endif
} // namespace

ZEMYX_THREAD_LOOKUP GroupExitContext* currentGroupExitContext()
{
    ZEMYX_THREAD_LOOKUP_BODY();
    return t_currentGroup;
}

ZEMYX_THREAD_LOOKUP void setCurrentGroupExitContext(GroupExitContext* context)
{
    ZEMYX_THREAD_LOOKUP_BODY();
    t_currentGroup = context;
}

GroupRunStatus runGroupWithExitContext(int (*entry)(void* argument), void* argument,
                                       const GroupMemoryRanges* ranges)
{
    GroupExitContext context;
    context.ranges = ranges;
    ZEMYX_ARM_GROUP_STACK(context);
    // Read before the entry, on the thread the run starts on; put back
    // through a look-up, as the group may have resumed on another thread.
    GroupExitContext* const outer = currentGroupExitContext();
    if (ZEMYX_GROUP_SETJMP(context.jump) != 0)
    {
        setCurrentGroupExitContext(outer);
        return context.failed ? GroupRunStatus::Failed : GroupRunStatus::Exited;
    }
    setCurrentGroupExitContext(&context);
    const int result = entry(argument);
    setCurrentGroupExitContext(outer);
    return result == 0 ? GroupRunStatus::Completed : GroupRunStatus::Failed;
}

ZEMYX_THREAD_LOOKUP GroupExitSlot currentGroupExitSlot()
{
    ZEMYX_THREAD_LOOKUP_BODY();
    return GroupExitSlot{&t_currentGroup, currentThreadPointer()};
}

namespace
{
/// 0 when the compiled entry returned, 1 when it threw.
int callGroupEntry(GroupEntry entry, const void* argumentBuffer, const size_t* groupRecord, void* runtimeHandle)
{
    try
    {
        entry(argumentBuffer, groupRecord, runtimeHandle);
        return 0;
    }
    catch (...)
    {
        return 1;
    }
}

/// Whether the calling thread owns `slot`: its thread field is read as its
/// owner changes it (a chunk's record, a group that resumed elsewhere).
bool ownsSlot(const GroupExitSlot& slot)
{
    return slot.current != nullptr && __atomic_load_n(&slot.thread, __ATOMIC_ACQUIRE) == currentThreadPointer();
}
} // namespace

GroupRunStatus runGroupSequence(const GroupExitSlot& firstSlot, GroupSequence& groups)
{
    // One context for every group of the sequence: each group arms it anew
    // before its entry, and the outer one is current between groups.
    GroupExitContext context;
    context.ranges = groups.ranges;
    ZEMYX_ARM_GROUP_STACK(context);
    GroupExitSlot slot = ownsSlot(firstSlot) ? firstSlot : currentGroupExitSlot();
    GroupExitContext* const outer = *slot.current;
    size_t* const next = groups.next;
    size_t* const record = groups.groupRecord;
    if (groups.first[0] >= groups.end[0] || groups.first[1] >= groups.end[1])
        return GroupRunStatus::Completed;
    GroupRunStatus status = GroupRunStatus::Completed;
    while (next[2] < groups.end[2])
    {
        record[0] = next[0];
        record[1] = next[1];
        record[2] = next[2];
        const GroupEntry entry = next[0] == groups.tailX ? groups.tailEntry : groups.regularEntry;
        stepToNextGroup(next, groups.first, groups.end);
        if (entry == nullptr)
            return GroupRunStatus::Failed;
        context.failed = false;
        if (ZEMYX_GROUP_SETJMP(context.jump) == 0)
        {
            *slot.current = &context;
            const int result = callGroupEntry(entry, groups.argumentBuffer, record, groups.runtimeHandle);
            status = result == 0 ? GroupRunStatus::Completed : GroupRunStatus::Failed;
        }
        else
            status = context.failed ? GroupRunStatus::Failed : GroupRunStatus::Exited;
        // The group may have ended on another thread (it waited at a device
        // barrier): the outer context goes back there, and the groups after
        // it use that thread's place.
        if (ownsSlot(slot))
            *slot.current = outer;
        else
        {
            setCurrentGroupExitContext(outer);
            slot = currentGroupExitSlot();
        }
        if (status == GroupRunStatus::Failed)
            return status;
        for (size_t i = 0; i < groups.watchedCount; ++i)
            if (groups.watched[i] != nullptr)
                return status;
    }
    return status;
}

void exitCurrentGroup()
{
    GroupExitContext* context = currentGroupExitContext();
    if (context == nullptr)
        throw GroupExitWithoutRun();
    ZEMYX_CLEAR_STACK_LEFT_BY_JUMP(*context);
    ZEMYX_GROUP_LONGJMP(context->jump);
}

void failCurrentGroup()
{
    GroupExitContext* context = currentGroupExitContext();
    if (context == nullptr)
        return;
    context->failed = true;
    ZEMYX_CLEAR_STACK_LEFT_BY_JUMP(*context);
    ZEMYX_GROUP_LONGJMP(context->jump);
}

} // namespace Zemyx::OpenCL::DeviceBackend

extern "C" const Zemyx::OpenCL::DeviceBackend::GroupMemoryRanges* __zemyx_address_space_ranges()
{
    const Zemyx::OpenCL::DeviceBackend::GroupExitContext* context =
        Zemyx::OpenCL::DeviceBackend::currentGroupExitContext();
    return context != nullptr ? context->ranges : nullptr;
}
