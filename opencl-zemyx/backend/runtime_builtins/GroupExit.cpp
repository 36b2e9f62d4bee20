#include "GroupExit.h"

#include <csetjmp>

namespace Zemyx::OpenCL::DeviceBackend
{

struct GroupExitContext
{
    jmp_buf jump;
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

GroupRunStatus runGroupWithExitContext(int (*entry)(void* argument), void* argument)
{
    GroupExitContext context;
    GroupExitContext* const outer = currentGroupExitContext();
    if (setjmp(context.jump) != 0)
    {
        setCurrentGroupExitContext(outer);
        return GroupRunStatus::Exited;
    }
    setCurrentGroupExitContext(&context);
    int result = entry(argument);
    setCurrentGroupExitContext(outer);
    return result == 0 ? GroupRunStatus::Completed : GroupRunStatus::Failed;
}

void exitCurrentGroup()
{
    GroupExitContext* context = currentGroupExitContext();
    if (context == nullptr)
        throw GroupExitWithoutRun();
    longjmp(context->jump, 1);
}

} // namespace Zemyx::OpenCL::DeviceBackend
