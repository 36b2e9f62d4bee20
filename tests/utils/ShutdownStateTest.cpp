#include "ShutdownState.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Zemyx::OpenCL::Utils;

// The state is process-wide and never goes back, so it is driven in a child.
TEST(ShutdownState, MovesForwardOnly)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        bool ok = !IsShuttingDown();
        UpdateShutdownMode(PROCESS_SHUTTING_DOWN);
        ok = ok && IsShuttingDown();
        UpdateShutdownMode(PROCESS_SHUT_DOWN);
        ok = ok && IsShuttingDown();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(IsShuttingDown());
}
