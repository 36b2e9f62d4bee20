// Many threads on one in-order queue while the fake device completes commands
// on a thread of its own. Meant to run under ThreadSanitizer as well.

#include "ExecutionTestSupport.h"

namespace ExecutionTests
{
namespace
{

/// Completes whatever the fake agent received until stopped.
class DeviceThread
{
public:
    explicit DeviceThread(FakeAgent& agent)
        : m_thread([this, &agent] {
              while (!m_stop.load())
              {
                  std::vector<cl_dev_cmd_desc*> pending = agent.TakePending();
                  for (cl_dev_cmd_desc* desc : pending)
                      FakeAgent::Complete(desc);
                  if (pending.empty())
                      std::this_thread::yield();
              }
              for (cl_dev_cmd_desc* desc : agent.TakePending())
                  FakeAgent::Complete(desc);
          })
    {
    }
    ~DeviceThread()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class ConcurrencyTest : public ExecutionFixture
{
};

TEST_F(ConcurrencyTest, MixedEnqueuesFromFourThreadsAllComplete)
{
    cl_command_queue queue = CreateQueue();
    ASSERT_NE(nullptr, queue);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1000;
    std::atomic<int> done{0};
    std::atomic<int> failures{0};
    {
        DeviceThread deviceThread(device->agent);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back([&, t] {
                cl_event previous = nullptr;
                for (int i = 0; i < kPerThread; ++i)
                {
                    cl_event event = nullptr;
                    cl_int result = CL_SUCCESS;
                    switch ((i + t) % 4)
                    {
                    case 0:
                    case 1:
                    {
                        TestDeviceCommand* command = NewDeviceCommand(queue);
                        command->doneCounter = &done;
                        result = command->EnqueueSelf(CL_FALSE, previous ? 1 : 0,
                                                      previous ? &previous : nullptr, &event,
                                                      nullptr);
                        break;
                    }
                    case 2:
                        result = module->EnqueueMarkerWithWaitList(
                            queue, previous ? 1 : 0, previous ? &previous : nullptr, &event,
                            nullptr);
                        break;
                    default:
                        result = module->EnqueueBarrierWithWaitList(queue, 0, nullptr, &event,
                                                                    nullptr);
                        break;
                    }
                    if (result != CL_SUCCESS)
                        ++failures;
                    if (previous != nullptr)
                        module->ReleaseEvent(previous);
                    previous = event;
                    if (i % 250 == 0)
                        module->Finish(queue);
                }
                if (previous != nullptr)
                {
                    if (module->WaitForEvents(1, &previous) != CL_SUCCESS)
                        ++failures;
                    module->ReleaseEvent(previous);
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(CL_SUCCESS, module->Finish(queue));
    }
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(kThreads * kPerThread / 2, done.load());
}

TEST_F(ConcurrencyTest, ConcurrentFinishAndReleaseWithCommandsPending)
{
    cl_command_queue queue = CreateQueue();
    cl_event gate = NewUserEvent();
    std::atomic<int> done{0};
    for (int i = 0; i < 50; ++i)
    {
        TestDeviceCommand* command = NewDeviceCommand(queue);
        command->doneCounter = &done;
        ASSERT_EQ(CL_SUCCESS, command->EnqueueSelf(CL_FALSE, i == 0 ? 1 : 0,
                                                   i == 0 ? &gate : nullptr, nullptr, nullptr));
    }
    DeviceThread deviceThread(device->agent);
    SharedPtr<IOclCommandQueueBase> host = module->GetHostCommandQueue(queue);
    std::vector<std::thread> finishers;
    for (int t = 0; t < 3; ++t)
        finishers.emplace_back([&] { EXPECT_EQ(CL_SUCCESS, module->Finish(host)); });
    // The application lets go of the queue while its commands still wait.
    EXPECT_EQ(CL_SUCCESS, module->ReleaseCommandQueue(queue));
    EXPECT_FALSE(module->IsValidQueueHandle(queue));
    ASSERT_EQ(CL_SUCCESS, module->SetUserEventStatus(gate, CL_COMPLETE));
    for (std::thread& finisher : finishers)
        finisher.join();
    EXPECT_EQ(50, done.load());
    host.Reset();
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(gate));
}

} // namespace
} // namespace ExecutionTests
