// Long chains of commands, each waiting on the one before, behind a user event:
// failure and completion travel the whole chain without growing the stack of
// the thread that sets the user event, be it the main thread or a TBB worker
// (whose stack is smaller).

#include "ExecutionTestSupport.h"

#include "TsanAnnotations.h"

#include <oneapi/tbb/task_arena.h>

#include <future>

namespace ExecutionTests
{
namespace
{

constexpr int kLinks = 200000;

enum class LinkKind
{
    Marker,
    DeviceCommand,
};

enum class SetOn
{
    MainThread,
    TbbWorker,
};

struct ChainCase
{
    const char* name;
    LinkKind kind;
    /// The status the head user event is set to; the chain ends with it.
    cl_int headStatus;
    /// Links alternate between two queues, so the queues do not fold the
    /// chain into one drain.
    bool twoQueues;
    SetOn setOn;
};

class DependencyChainTest : public ExecutionFixture,
                            public ::testing::WithParamInterface<ChainCase>
{
protected:
    /// Runs `set` on a worker of a TBB arena (never on this thread) and waits
    /// for it.
    static void OnTbbWorker(const std::function<void()>& set)
    {
        tbb::task_arena arena(2);
        std::promise<void> done;
        auto body = [&] {
            set();
            done.set_value();
        };
        int handOff = 0;
        arena.enqueue(TaskExecutor::tsan_handoff<decltype(body)>(std::move(body), &handOff));
        done.get_future().wait();
    }
};

TEST_P(DependencyChainTest, TravelsTheWholeChain)
{
    const ChainCase& c = GetParam();
    // The out-of-order bit makes same-queue wait-list entries real
    // dependencies.
    cl_command_queue queues[2] = {CreateQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE),
                                  CreateQueue(CL_QUEUE_OUT_OF_ORDER_EXEC_MODE_ENABLE)};
    ASSERT_NE(nullptr, queues[0]);
    ASSERT_NE(nullptr, queues[1]);
    cl_event head = NewUserEvent();
    cl_event previous = head;
    std::atomic<int> done{0};
    for (int i = 0; i < kLinks; ++i)
    {
        cl_command_queue queue = queues[c.twoQueues ? i % 2 : 0];
        cl_event link = nullptr;
        if (c.kind == LinkKind::Marker)
        {
            ASSERT_EQ(CL_SUCCESS,
                      module->EnqueueMarkerWithWaitList(queue, 1, &previous, &link, nullptr));
        }
        else
        {
            TestDeviceCommand* command = NewDeviceCommand(queue);
            command->doneCounter = &done;
            ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, 1, &previous, &link, nullptr));
        }
        if (previous != head)
        {
            ASSERT_EQ(CL_SUCCESS, module->ReleaseEvent(previous));
        }
        previous = link;
    }

    auto set = [&] { EXPECT_EQ(CL_SUCCESS, module->SetUserEventStatus(head, c.headStatus)); };
    if (c.setOn == SetOn::MainThread)
        set();
    else
        OnTbbWorker(set);

    // A link that did not run because the head failed says so.
    EXPECT_TRUE(CompletedWith(
        previous, c.headStatus < 0 ? CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST : c.headStatus));
    if (c.kind == LinkKind::DeviceCommand)
    {
        EXPECT_EQ(kLinks, done.load());
    }
    EXPECT_EQ(0u, device->agent.PendingCount());
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(previous));
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(head));
}

const ChainCase kChains[] = {
    {"MarkersFailOnTheMainThread", LinkKind::Marker, -1, false, SetOn::MainThread},
    {"DeviceCommandsFailOnATbbWorker", LinkKind::DeviceCommand, -1, false, SetOn::TbbWorker},
    {"MarkersOfTwoQueuesCompleteOnTheMainThread", LinkKind::Marker, CL_COMPLETE, true,
     SetOn::MainThread},
    {"MarkersOfTwoQueuesCompleteOnATbbWorker", LinkKind::Marker, CL_COMPLETE, true,
     SetOn::TbbWorker},
};

INSTANTIATE_TEST_SUITE_P(Chains, DependencyChainTest, ::testing::ValuesIn(kChains),
                         [](const ::testing::TestParamInfo<ChainCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace ExecutionTests
