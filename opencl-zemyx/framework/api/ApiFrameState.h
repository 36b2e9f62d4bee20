#pragma once

#include <atomic>
#include <cstdint>

namespace Zemyx::OpenCL::Framework
{

class FrameworkProxy;

/// What every API call must do beyond its operation, in one word that a call
/// reads once. Until a call has built the framework the word is
/// NOT_PUBLISHED; then it holds the framework proxy's address, with flags in
/// the low bits that the proxy's alignment leaves free. A call that finds no
/// flag it cares about runs only the shutdown test and its operation: no log,
/// no tracing callbacks, no profiler task, no allocation, no lock.
class ApiFrameState
{
public:
    /// The framework proxy when a call may skip the log, the tracing callbacks
    /// and the profiler task; null when it must run the whole frame. `traced`:
    /// the call runs tracing callbacks when a handle is enabled.
    static FrameworkProxy* FastPathProxy(bool traced)
    {
        // Acquire: the proxy's members were written before its address.
        const std::uintptr_t word = s_word.value.load(std::memory_order_acquire);
        const std::uintptr_t mask = NOT_PUBLISHED | WHOLE_FRAME | (traced ? TRACING_ENABLED : 0);
        if ((word & mask) != 0)
            return nullptr;
        // A traced call found every flag clear: the word is the address.
        auto* proxy = reinterpret_cast<FrameworkProxy*>(traced ? word : word & ~FLAG_BITS);
        // The address is stored before NOT_PUBLISHED is cleared.
        if (proxy == nullptr)
            __builtin_unreachable();
        return proxy;
    }

    static bool IsPublished()
    {
        return (s_word.value.load(std::memory_order_relaxed) & NOT_PUBLISHED) == 0;
    }

    /// Stores the built proxy and whether API-call lines or profiler tasks are
    /// on; both are fixed once the proxy exists, so publishing twice stores the
    /// same bits.
    static void Publish(FrameworkProxy& proxy, bool wholeFrame);

    /// Mirrors the enabled bit of the tracing state; called by the tracing
    /// control functions under the tracing writer bit.
    static void SetTracingEnabled(bool enabled);

private:
    static constexpr std::uintptr_t NOT_PUBLISHED = 1;
    static constexpr std::uintptr_t TRACING_ENABLED = 2;
    static constexpr std::uintptr_t WHOLE_FRAME = 4;
    static constexpr std::uintptr_t FLAG_BITS = 7;

    /// A cache line of its own: every call reads it, and a write to a
    /// neighbour would make every thread's next read miss.
    struct alignas(64) Word
    {
        std::atomic<std::uintptr_t> value;
    };
    static Word s_word;
};

} // namespace Zemyx::OpenCL::Framework
