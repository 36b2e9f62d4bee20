#pragma once

// Early end of a work-group. A kernel's call of exit ends its work-group
// without unwinding: compiled OpenCL code is nounwind, so an exception through
// it would terminate the process. The runner of a group keeps a jump context;
// exit jumps back to it. Kernel frames hold nothing to release, so skipping
// them is sound.

#include <stdexcept>

namespace Zemyx::OpenCL::DeviceBackend
{

enum class GroupRunStatus
{
    Completed, ///< the entry returned 0
    Exited,    ///< the group called exit; counts as completion
    Failed     ///< the entry returned non-zero
};

struct GroupExitContext;

/// Runs one work-group's compiled entry, so that exit inside it ends only this
/// group. May be nested; the outer context is restored on return.
GroupRunStatus runGroupWithExitContext(int (*entry)(void* argument), void* argument);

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

/// The calling thread's current group context (null outside a group run).
/// Code that may resume on another thread (the device barrier) takes it before
/// suspending and installs it again afterwards.
GroupExitContext* currentGroupExitContext();
void setCurrentGroupExitContext(GroupExitContext* context);

} // namespace Zemyx::OpenCL::DeviceBackend
