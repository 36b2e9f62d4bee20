// The context module's shutdown order over the execution module: unset user
// events fail, queues finish, then every queue gets one release and keeps its
// storage. Storage kept on purpose is not freed, so the sequence runs in a
// forked child that leaves with _exit.

#include "ExecutionTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

namespace ExecutionTests
{
namespace
{

#define CHILD_CHECK(condition)                                                                    \
    do                                                                                            \
    {                                                                                             \
        if (!(condition))                                                                         \
            _exit(__LINE__ % 250 + 1);                                                            \
    } while (0)

class ShutdownTest : public ExecutionFixture
{
};

TEST_F(ShutdownTest, UnsetUserEventsFailTheirWaitersAndEveryQueueIsReleased)
{
    cl_command_queue queue = CreateQueue();
    cl_event user = NewUserEvent();
    cl_event waiting = nullptr;
    TestDeviceCommand* command = NewDeviceCommand(queue);
    ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 1, &user, &waiting, nullptr));
    ASSERT_EQ(CL_SUCCESS, module->RetainCommandQueue(queue));

    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        module->ReleaseAllUserEvents(true);
        module->FinishAllActiveQueues();
        CHILD_CHECK(CompletedWith(waiting, CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST));
        module->DeleteAllActiveQueues(true);
        // One release each, whatever the count: the handle is gone.
        CHILD_CHECK(!module->IsValidQueueHandle(queue));
        CHILD_CHECK(module->Finish(queue) == CL_INVALID_COMMAND_QUEUE);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "failed check near line " << WEXITSTATUS(status);
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(user, CL_COMPLETE));
    FakeAgent::CompleteOnThread(device->agent.TakePending());
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(waiting));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(user));
}

TEST_F(ShutdownTest, TeardownDestroysQueuesButKeepsTheirHandleRecords)
{
    cl_command_queue queue = CreateQueue();
    auto* record = reinterpret_cast<const _cl_command_queue_int*>(queue);
    const void* object = record->object;
    const ocl_entry_points tables = context->GetEntryPoints();

    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0)
    {
        module->DeleteAllActiveQueues(true);
        CHILD_CHECK(device->agent.releasedLists.load() == 1); // the destructor ran
        // Freed storage here is what AddressSanitizer would report.
        CHILD_CHECK(record->object == object);
        CHILD_CHECK(record->entryPoints.icdDispatch == tables.icdDispatch);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "failed check near line " << WEXITSTATUS(status);
    EXPECT_EQ(0, device->agent.releasedLists.load());
}

} // namespace
} // namespace ExecutionTests
