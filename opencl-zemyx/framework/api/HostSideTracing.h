#pragma once

// Host-side tracing: tools register callbacks that the call frame runs on entry
// to and exit from the API functions they select.
//
// `tracingState` is a reader-writer lock in one word. Bit 31: at least one
// handle is enabled. Bit 30: a control function holds the writer bit. Bit 29:
// a control function waits for the writer bit. Bits 0 to 28: traced calls in
// progress. Traced calls are readers; the control functions are writers and
// take the bit only when no call is in progress, so while a traced call holds
// its count the handle list cannot change. A waiting writer stops new readers
// (except calls made on a thread already inside a traced call, whose outer
// call holds a count the writer waits for), so traced calls that keep
// overlapping cannot starve a control function.

#include <CL/cl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Zemyx::OpenCL::Framework::HostSideTracing
{

/// What a callback receives; 40 bytes, native byte order.
struct TracingCallRecord
{
    /// 0 before the operation, 1 after it.
    cl_uint site;
    /// The correlation counter before this call advanced it; equal on entry and exit.
    cl_uint callId;
    /// A word owned by this handle for this call, the same on entry and exit.
    cl_ulong* clientSlot;
    const char* apiName;
    /// One pointer per parameter, in prototype order, at the frame's argument variables.
    const void* argBlock;
    /// Null on entry; on exit the frame's result variable (null without result).
    void* resultPtr;
};
static_assert(sizeof(TracingCallRecord) == 40);

enum TracingSite : cl_uint
{
    TRACING_SITE_ENTER = 0,
    TRACING_SITE_EXIT = 1,
};

using TracingCallback = void(CL_CALLBACK*)(cl_uint functionId, TracingCallRecord* record,
                                           void* userData);

/// One application handle. The point mask may change while calls read it, so
/// its words are atomics; callback and user data change only while the handle
/// is not enabled.
struct TracingHandle
{
    TracingCallback callback;
    void* userData;
    /// Bit n of word n / 64: tracing point n is selected.
    std::atomic<std::uint64_t> pointMask[2];

    bool Selects(cl_uint functionId) const
    {
        return (pointMask[functionId / 64].load(std::memory_order_relaxed) >>
                (functionId % 64)) & 1u;
    }
};
static_assert(sizeof(TracingHandle) == 32);

inline constexpr std::uint32_t TRACING_ENABLED = 1u << 31;
inline constexpr std::uint32_t TRACING_WRITER = 1u << 30;
inline constexpr std::uint32_t TRACING_WRITER_WAITING = 1u << 29;
inline constexpr std::uint32_t TRACING_CALLERS = TRACING_WRITER_WAITING - 1;

/// At most this many handles are enabled at once.
inline constexpr std::size_t MAX_TRACING_HANDLES = 16;
/// Tracing points are 0 to this value.
inline constexpr cl_uint LAST_TRACING_POINT = 120;

extern std::atomic<std::uint32_t> tracingState;
/// The enabled handles, in enabling order except that a disable moves the last
/// entry into the freed place. Fixed storage: nothing to free at unload.
/// Written only under the writer bit; read by traced calls holding a count.
extern std::atomic<TracingHandle*> tracingHandle[MAX_TRACING_HANDLES];
extern std::atomic<std::size_t> tracingHandleCount;
extern std::atomic<std::uint32_t> tracingCorrelationId;

/// Adds one caller while tracing is enabled; false (nothing added) once the
/// enabled bit is seen clear. Waits while a writer holds its bit or waits for
/// it, unless this thread is already inside a traced call.
bool addTracingClient();
/// Gives the caller count back.
void removeTracingClient();

/// Announces the writer, so that no new traced call starts, then waits until
/// no traced call is in progress and takes the bit. Writers take it one at a
/// time.
void AcquireWriter();
void ReleaseWriter();

/// Depth of traced calls on this thread (inside one, its callbacks run): a
/// control function called there would wait for its own caller forever.
int& TracedCallDepth();

/// The pause-then-yield back-off shared by readers and writers.
class Backoff
{
public:
    void Wait();

private:
    unsigned m_count = 1;
};

/// Runs the callbacks of the enabled handles that select `functionId`, in list
/// order; the bounds are read again after each callback.
void Dispatch(cl_uint functionId, TracingCallRecord& record,
              cl_ulong (&clientSlots)[MAX_TRACING_HANDLES]);

} // namespace Zemyx::OpenCL::Framework::HostSideTracing
