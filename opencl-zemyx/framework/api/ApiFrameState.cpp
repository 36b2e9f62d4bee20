#include "ApiFrameState.h"

#include "framework_proxy.h"

namespace Zemyx::OpenCL::Framework
{

static_assert(alignof(FrameworkProxy) > 7, "the flag bits share the word with the proxy's address");

constinit ApiFrameState::Word ApiFrameState::s_word{NOT_PUBLISHED};

void ApiFrameState::Publish(FrameworkProxy& proxy, bool wholeFrame)
{
    const auto address = reinterpret_cast<std::uintptr_t>(&proxy);
    s_word.value.fetch_or(address | (wholeFrame ? WHOLE_FRAME : 0));
    // Only now may a call find the flag clear, with the address and the
    // whole-frame flag in place.
    s_word.value.fetch_and(~NOT_PUBLISHED, std::memory_order_release);
}

void ApiFrameState::SetTracingEnabled(bool enabled)
{
    if (enabled)
        s_word.value.fetch_or(TRACING_ENABLED);
    else
        s_word.value.fetch_and(~TRACING_ENABLED);
}

} // namespace Zemyx::OpenCL::Framework
