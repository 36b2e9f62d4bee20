// Unload with work still queued: a marker waits on a user event nobody sets.
// The unload function must fail the user event, let the queue drain, release
// every queue and event, and let the process end. Process-wide, so each case
// runs in a forked child; an alarm turns a hang into a failure.

#include "ContextTestSupport.h"

#include "execution_module.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

using namespace ContextTests;

namespace
{

int g_statusPipe[2];

void CL_CALLBACK ReportStatus(cl_event, cl_int status, void*)
{
    const signed char byte = static_cast<signed char>(status);
    EXPECT_EQ(1, write(g_statusPipe[1], &byte, 1));
}

ExecutionModule& Execution() { return *FrameworkProxy::Instance()->GetExecutionModule(); }

TEST(TeardownWithQueuesTest, ExitFailsUnsetUserEventsAndDrainsQueues)
{
    ASSERT_EQ(0, pipe(g_statusPipe));
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_NE(-1, pid);
    if (pid == 0)
    {
        close(g_statusPipe[0]);
        alarm(30);
        ScopedContext scoped;
        cl_int error = 1;
        cl_command_queue queue =
            Execution().CreateCommandQueue(scoped.handle, CpuDeviceId(), nullptr, false, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        cl_event user = Execution().CreateUserEvent(scoped.handle, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        cl_event marker = nullptr;
        EXPECT_EQ(CL_SUCCESS,
                  Execution().EnqueueMarkerWithWaitList(queue, 1, &user, &marker, nullptr));
        EXPECT_EQ(CL_SUCCESS, Execution().SetEventCallback(marker, CL_COMPLETE, ReportStatus, nullptr));
        // Nothing is released and the user event stays unset: exit() runs the
        // library's unload function after the atexit handlers.
        if (::testing::Test::HasFailure())
            std::_Exit(1);
        std::exit(0);
    }
    close(g_statusPipe[1]);
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(0, WEXITSTATUS(status));
    signed char reported = 0;
    ASSERT_EQ(1, read(g_statusPipe[0], &reported, 1)) << "the marker never completed";
    EXPECT_LT(reported, 0) << "the marker fails with the user event's error";
    close(g_statusPipe[0]);
}

} // namespace
