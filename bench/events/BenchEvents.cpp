/*
 * Times event status queries, waits, observer notifications and completions from another thread.
 * The first two benchmarks use ready-made complete events, so their loops time the manager's
 * calls, not the waiting. Where allocations are reported, the counter is read after set-up and
 * again after the loop, and the difference is averaged per iteration. The last benchmark pairs
 * threads that wait and complete, then reads the context's pool of OS events once they have all
 * been joined.
 */
#include "Context.h"
#include "events_manager.h"
#include "user_event.h"

#include "AllocationCounter.h"
#include "OSEventPool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::SharedPtr;

namespace
{

struct CompleteEvents
{
    explicit CompleteEvents(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            SharedPtr<UserEvent> event = manager.CreateEventClass<UserEvent>(context);
            // Completed before its handle is stored, so a later wait on it has nothing left to
            // wait for.
            event->SetComplete(CL_COMPLETE);
            handles.push_back(event->GetHandle());
        }
    }

    // Declared before the manager and so destroyed after it.
    SharedPtr<Context> context{new Context(nullptr, {})};
    EventsManager manager;
    std::vector<cl_event> handles;
};

// The baseline: one status query on a complete event.
void BM_GetEventInfoStatus(benchmark::State& state)
{
    CompleteEvents events(1);
    cl_int status = 0;
    for (auto _ : state)
    {
        events.manager.GetEventInfo(events.handles[0], CL_EVENT_COMMAND_EXECUTION_STATUS,
                                    sizeof(status), &status, nullptr);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_GetEventInfoStatus);

// A wait on complete events: goal at most 3x the status query for one event,
// and no allocation for up to 8 events.
void BM_WaitForCompleteEvents(benchmark::State& state)
{
    CompleteEvents events(static_cast<int>(state.range(0)));
    // Read after the events are made, so their own allocations stay out of the result.
    uint64_t before = BenchSupport::AllocationCount();
    for (auto _ : state)
    {
        cl_int result = events.manager.WaitForEvents(static_cast<cl_uint>(events.handles.size()),
                                                     events.handles.data());
        benchmark::DoNotOptimize(result);
    }
    // Divided by the iterations: 800 allocations over 100 iterations show as 8.
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchSupport::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
// 1 and 8 fall within the no-allocation goal; 16 lies beyond it.
BENCHMARK(BM_WaitForCompleteEvents)->Arg(1)->Arg(8)->Arg(16);

// Does nothing when notified, so the row measures the event's own bookkeeping.
class NullObserver : public IEventObserver
{
public:
    const char* GetTypeName() const override { return "NullObserver"; }
    cl_int ObservedEventStateChanged(const SharedPtr<OclEvent>&, cl_int) override
    {
        return CL_SUCCESS;
    }
    cl_int GetExpectedExecState() const override { return CL_SUBMITTED; }
};

class BenchEvent : public OclEvent
{
public:
    using OclEvent::OclEvent;
    const char* GetTypeName() const override { return "BenchEvent"; }
    cl_int GetInfo(cl_int, size_t, void*, size_t*) const override { return CL_INVALID_VALUE; }
};

// One observer registered and notified: observer nodes come from a pool, so
// the "allocations" counter stays 0 after warm-up.
void BM_ObserverRegisterAndNotify(benchmark::State& state)
{
    SharedPtr<BenchEvent> event(new BenchEvent(SharedPtr<Context>()));
    SharedPtr<IEventObserver> observer(new NullObserver());
    // Sixteen passes of the same steps as the timed loop, so the pool is filled before the count
    // is read.
    for (int i = 0; i < 16; ++i)
    {
        event->AddObserver(observer);
        event->SetEventState(EVT_WAITING);
        event->SetEventState(EVT_CREATED);
    }
    uint64_t before = BenchSupport::AllocationCount();
    for (auto _ : state)
    {
        event->AddObserver(observer);
        event->SetEventState(EVT_WAITING);
        // Back to the earlier state, so the next pass can make the same transition on the same
        // event.
        event->SetEventState(EVT_CREATED);
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(BenchSupport::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ObserverRegisterAndNotify);

// Waiters that each wait on a fresh event completed by a partner thread; the
// "os_events_created" counter should not exceed the number of waiters.
void BM_WaitsOnFreshEvents(benchmark::State& state)
{
    const int waiters = static_cast<int>(state.range(0));
    const int waits = static_cast<int>(state.range(1));
    SharedPtr<Context> context(new Context(nullptr, {}));
    for (auto _ : state)
    {
        std::vector<std::thread> threads;
        for (int w = 0; w < waiters; ++w)
        {
            threads.emplace_back([&] {
                // A slot for one event; null means empty.
                std::atomic<UserEvent*> handoff{nullptr};
                std::atomic<bool> released{false};
                std::thread completer([&] {
                    for (int i = 0; i < waits; ++i)
                    {
                        UserEvent* event;
                        // The exchange takes the event and empties the slot in one step, so no
                        // event is completed twice.
                        while (!(event = handoff.exchange(nullptr)))
                            std::this_thread::yield();
                        {
                            // A second owner built from the raw pointer. The inner block drops it
                            // before `released` is set.
                            SharedPtr<UserEvent> held(event);
                            held->SetComplete(CL_COMPLETE);
                        }
                        released = true;
                    }
                });
                for (int i = 0; i < waits; ++i)
                {
                    SharedPtr<UserEvent> event(new UserEvent(context));
                    // Cleared before the event is handed over. In the other order the completer
                    // could set the flag first and have it wiped here, leaving the loop below
                    // spinning forever.
                    released = false;
                    handoff = event.GetPtr();
                    event->Wait();
                    // Wait can return while the completer still holds its reference. Waiting for
                    // the flag makes this thread's reference outlast the completer's, so the event
                    // does not linger into the next pass.
                    while (!released.load())
                        std::this_thread::yield();
                }
                // The completer uses `handoff` and `released` by reference, so it must end before
                // they go out of scope.
                completer.join();
            });
        }
        for (auto& t : threads)
            t.join();
    }
    // Every OS event is back in the pool once the run's events are gone.
    state.counters["os_events_created"] = static_cast<double>(OSEventPool::PooledCount(*context));
}
// Four waiters and their four completers, 400,000 waits in one iteration. Real time is used
// because the main thread mostly sits in join.
BENCHMARK(BM_WaitsOnFreshEvents)->Args({4, 100000})->Iterations(1)->UseRealTime()->Unit(
    benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
