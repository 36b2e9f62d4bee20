#pragma once

// Early end of a work-group. A kernel's call of exit ends its work-group
// without unwinding: compiled OpenCL code is nounwind, so an exception through
// it would terminate the process. The runner of a group keeps a jump context;
// exit jumps back to it. Kernel frames hold nothing to release, so skipping
// them is sound.

#include <stdexcept>

#include <cstddef>
#include <cstdint>

namespace Zemyx::OpenCL::DeviceBackend
{

enum class GroupRunStatus
{
    Completed, ///< the entry returned 0
    Exited,    ///< the group called exit; counts as completion
    Failed     ///< the entry returned non-zero
};

struct GroupExitContext;

/// Where the memory of the running work-group lies, so that its code can tell
/// which address space a generic pointer points into: its local memory, its
/// work-items' private memory and the worker's stack below the runner, each
/// [begin, end). Private memory is in both of the last two: on a heap block
/// the block holds what the compiled code places there, while the frames of
/// the code itself (its own variables) are still on the worker's stack. The
/// built-in library reads this layout, six 64-bit words in this order. Empty
/// ranges (begin equal to end) hold nothing.
struct GroupMemoryRanges
{
    uint64_t LocalBegin;
    uint64_t LocalEnd;
    uint64_t PrivateBegin;
    uint64_t PrivateEnd;
    uint64_t StackBegin;
    uint64_t StackEnd;
};

/// Runs one work-group's compiled entry, so that exit inside it ends only this
/// group. May be nested; the outer context is restored on return. `ranges`
/// (may be null: none published) must live until the call returns; the
/// group's code reads it through __zemyx_address_space_ranges, also after it
/// resumed on another thread.
GroupRunStatus runGroupWithExitContext(int (*entry)(void* argument), void* argument,
                                       const GroupMemoryRanges* ranges = nullptr);

/// The calling thread's place of its current group context, and the thread
/// itself: a runner that runs many groups on one thread finds it once.
struct GroupExitSlot
{
    GroupExitContext** current = nullptr;
    uintptr_t thread = 0;
};
GroupExitSlot currentGroupExitSlot();

/// Marks a function that finds the calling thread's own state, and the start
/// of its body: a group may suspend on one thread and resume on another, and
/// a thread-local address computed before a call must not be reused after it.
/// The compilers assume a function stays on one thread, so such a function is
/// neither inlined nor analysed across calls (clang, which has no `noipa`,
/// would otherwise take a function that only computes a thread-local address
/// for one without effects and merge two calls of it).
#if defined(__clang__)
#define ZEMYX_THREAD_LOOKUP __attribute__((noinline))
#define ZEMYX_THREAD_LOOKUP_BODY() asm volatile("" ::: "memory")
#else
#define ZEMYX_THREAD_LOOKUP __attribute__((noipa))
#define ZEMYX_THREAD_LOOKUP_BODY() ((void)0)
#endif

/// The calling thread's own pointer, read anew at every call: one load, no
/// look-up. Threads alive at once never share it.
inline uintptr_t currentThreadPointer()
{
    uintptr_t self;
    asm volatile("mov %%fs:0, %0" : "=r"(self));
    return self;
}

/// A compiled group entry: argument buffer, group record, runtime handle.
using GroupEntry = void (*)(const void* argumentBuffer, const size_t* groupRecord, void* runtimeHandle);

/// A word a run of groups reads as it stands, whatever pointer type its
/// owner keeps in it.
typedef const void* __attribute__((__may_alias__)) GroupWatchedWord;

/// Groups that run one after another on one thread with one exit context
/// (runGroupSequence), x innermost, in the box [first, end).
struct GroupSequence
{
    GroupEntry regularEntry = nullptr;
    /// The entry of the groups whose x is tailX.
    GroupEntry tailEntry = nullptr;
    size_t tailX = 0;
    const void* argumentBuffer = nullptr;
    /// Three words for the running group's id, then its heap pointer, set
    /// by the caller.
    size_t* groupRecord = nullptr;
    void* runtimeHandle = nullptr;
    const GroupMemoryRanges* ranges = nullptr;
    const size_t* first = nullptr;
    const size_t* end = nullptr;
    /// The group to run next; after the run, the one after the last run.
    size_t* next = nullptr;
    /// The run stops after a group that leaves one of these words non-null;
    /// read as they stand, whatever pointer type their owner keeps in them.
    const GroupWatchedWord* watched = nullptr;
    size_t watchedCount = 0;
};

/// Steps `next` to the group after it in the box [first, end), x innermost;
/// next[2] becomes end[2] after the last group.
inline void stepToNextGroup(size_t* next, const size_t* first, const size_t* end)
{
    if (++next[0] == end[0])
    {
        next[0] = first[0];
        if (++next[1] == end[1])
        {
            next[1] = first[1];
            ++next[2];
        }
    }
}

/// Runs the groups of `groups` from its next one on, each as
/// runGroupWithExitContext runs one (a null entry fails its group unrun),
/// until the box ends, a group fails or a group leaves a watched word set.
/// Answers the last group's status (Completed when none ran). `slot` is used
/// while the groups run on the thread it was found on; after a group that
/// ended on another thread, the later ones look theirs up.
GroupRunStatus runGroupSequence(const GroupExitSlot& slot, GroupSequence& groups);

/// What exit raises when no group run is current on the calling thread: the
/// kernel was entered without a jump context, so the exit can only unwind to
/// whoever called the compiled code, which fails its command. Calls of exit
/// in compiled code may unwind; nothing else in a kernel does.
class GroupExitWithoutRun : public std::runtime_error
{
public:
    GroupExitWithoutRun() : std::runtime_error("Kernel exit called outside a work-group run") {}
};

/// Ends the group whose run is current on the calling thread. Throws
/// GroupExitWithoutRun when no group run is current; never ends the process.
[[noreturn]] void exitCurrentGroup();

/// Ends the group whose run is current on the calling thread as failed, so
/// its command fails; returns only when no group run is current.
void failCurrentGroup();

/// The calling thread's current group context (null outside a group run).
/// Code that may resume on another thread (the device barrier) takes it before
/// suspending and installs it again afterwards.
GroupExitContext* currentGroupExitContext();
void setCurrentGroupExitContext(GroupExitContext* context);

} // namespace Zemyx::OpenCL::DeviceBackend

/// The memory ranges of the work-group running on the calling thread; null
/// outside a group run or when its runner published none (every pointer then
/// counts as global). Bound in every JIT under this name, beside the run-time
/// built-ins.
extern "C" const Zemyx::OpenCL::DeviceBackend::GroupMemoryRanges* __zemyx_address_space_ranges();
