#include "ShutdownState.h"

#include "ForkedChild.h"

#include <gtest/gtest.h>

using namespace Zemyx::OpenCL::Utils;

// The state is process-wide and never goes back, so it is driven in a child.
TEST(ShutdownState, MovesForwardOnly)
{
    int code = ZemyxTest::ExitCodeOfChild(
        []
        {
            bool ok = !IsShuttingDown();
            UpdateShutdownMode(PROCESS_SHUTTING_DOWN);
            ok = ok && IsShuttingDown();
            UpdateShutdownMode(PROCESS_SHUT_DOWN);
            ok = ok && IsShuttingDown();
            return ok ? 0 : 1;
        });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(IsShuttingDown());
}
