#pragma once

#include "TsanAnnotations.h"

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_scheduler_observer.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace Zemyx::OpenCL::TaskExecutor
{

class TEDevice;

/// One arena of a device, and the observer of that arena: keeps the thread
/// records of the threads entering and leaving it.
class ArenaHandler : public tbb::task_scheduler_observer
{
public:
    static constexpr unsigned int MAX_LEVELS = 2;

    ArenaHandler();
    ~ArenaHandler() override;
    ArenaHandler(const ArenaHandler&) = delete;
    ArenaHandler& operator=(const ArenaHandler&) = delete;

    /// Configures and initialises the arena and starts observing it. A NUMA
    /// node is bound only for nested arenas (level above 0).
    void Init(unsigned int maxConcurrency, unsigned int reservedSlots, unsigned int level,
              const unsigned int* levelPositions, TEDevice* device, int numaNode);

    /// A thread inside a nested arena that holds none of its positions.
    static constexpr unsigned int NO_POSITION = 0xFFFFFFFFu;

    /// Main arena: the thread's slot index when below the maximum concurrency,
    /// else 0. Nested arena: the next free position; blocks while none is free.
    unsigned int AllocateThreadPosition();
    /// As AllocateThreadPosition, but a nested arena without a free position
    /// answers NO_POSITION at once.
    unsigned int TryAllocateThreadPosition();
    /// Gives a position back; NO_POSITION gives nothing back.
    void FreeThreadPosition(unsigned int position);

    void on_scheduler_entry(bool isWorker) override;
    void on_scheduler_exit(bool isWorker) override;

    /// True on a TBB worker thread that has entered an arena of ours; false on
    /// application threads, which enter arenas only to run or wait for work.
    static bool IsWorkerThread();

    tbb::task_arena& GetArena() { return m_arena; }
    /// Initialises the arena when it is not yet.
    void EnsureInitialized();

    /// Runs f inside the arena and waits for it. When every slot is taken TBB
    /// hands f to a thread already inside, so f may run on another thread.
    template <class F> void Execute(F&& f)
    {
        // Whichever thread runs f, f is not the first step of any call there.
        auto body = [&]
        {
            const TokenScope none(nullptr);
            f();
        };
        ExecuteUnderToken(nullptr, body);
    }
    /// Runs f inside the arena, on the calling thread, as the first step of
    /// this call there, and answers true. When every slot is taken, TBB queues
    /// the functor for a thread inside the arena and lets the calling thread
    /// in once a slot frees, to wait there for it: the functor may then run on
    /// another thread, or on this one above tasks it took first. f is not run
    /// then, and the answer is false.
    template <class F> bool ExecuteAsCallingThreadsFirstStep(F&& f)
    {
        bool ran = false;
        auto firstStep = [&]
        {
            if (t_executeToken != &ran)
                return;
            t_executeToken = nullptr;
            f();
            ran = true;
        };
        ExecuteUnderToken(&ran, firstStep);
        return ran;
    }
    void Terminate();
    void StopObserving() { observe(false); }

    unsigned int GetMaxConcurrency() const { return m_maxConcurrency; }
    unsigned int GetReservedSlots() const { return m_reservedSlots; }
    unsigned int GetLevel() const { return m_level; }
    int GetNumaNode() const { return m_numaNode; }
    const unsigned int* GetLevelPositions() const { return m_levelPositions; }

private:
    /// Makes `token` this thread's token until the scope ends.
    class TokenScope
    {
    public:
        explicit TokenScope(const void* token) : m_outer(t_executeToken) { t_executeToken = token; }
        TokenScope(const TokenScope&) = delete;
        TokenScope& operator=(const TokenScope&) = delete;
        ~TokenScope() { t_executeToken = m_outer; }

    private:
        const void* m_outer;
    };

    /// Runs f inside the arena, `token` standing for the call on this thread
    /// until it returns. A thread takes an arena's queued work (a queued
    /// functor among it) only in a wait that entered that arena through
    /// execute, or inside a queued functor it runs. Every entry into an arena
    /// of ours from the executor's own code is a call of Execute or
    /// ExecuteAsCallingThreadsFirstStep (the schedulers' raw entries into a
    /// node's arena see that arena's queue alone), and every functor runs
    /// under one: its token (null, or that call's own) stands while it runs
    /// and is put back when it returns. So a functor finds its own call's
    /// token only when every task this thread took since, inside this call,
    /// has ended, and nothing of ours lies between the call and the functor.
    template <class F> void ExecuteUnderToken(const void* token, F& f)
    {
        EnsureInitialized();
        const TokenScope scope(token);
        ExecuteClosure<F> closure(*this, f);
        m_arena.execute(closure);
        ZEMYX_TSAN_ACQUIRE(this);
    }

    /// What Execute hands to the arena. Another thread may run it, and TBB's
    /// hand-over is invisible to ThreadSanitizer: the references it holds are
    /// stored with release and read with acquire, so whatever the calling
    /// thread did before is ordered before the run.
    template <class F> class ExecuteClosure
    {
    public:
        ExecuteClosure(ArenaHandler& handler, F& body)
        {
            m_handler.store(&handler, std::memory_order_release);
            m_body.store(&body, std::memory_order_release);
        }
        void operator()() const
        {
            [[maybe_unused]] ArenaHandler* handler = m_handler.load(std::memory_order_acquire);
            F* body = m_body.load(std::memory_order_acquire);
            (*body)();
            ZEMYX_TSAN_RELEASE(handler);
        }

    private:
        std::atomic<ArenaHandler*> m_handler{nullptr};
        std::atomic<F*> m_body{nullptr};
    };

    /// The innermost call of Execute or ExecuteAsCallingThreadsFirstStep on
    /// this thread that has not returned: that of the latter, whose functor
    /// may still run as its first step, or null.
    static inline thread_local const void* t_executeToken = nullptr;

    tbb::task_arena m_arena;
    TEDevice* m_device = nullptr;
    unsigned int m_maxConcurrency = 0;
    unsigned int m_reservedSlots = 0;
    unsigned int m_level = 0;
    int m_numaNode = tbb::task_arena::automatic;
    unsigned int m_levelPositions[MAX_LEVELS] = {0, 0};
    /// Free positions of a nested arena; position 0 on top first.
    std::vector<unsigned int> m_freePositions;
    std::recursive_mutex m_positionLock;
    std::condition_variable_any m_positionFreed;
};

} // namespace Zemyx::OpenCL::TaskExecutor
