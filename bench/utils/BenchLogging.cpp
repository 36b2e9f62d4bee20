#include "Logger.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace Zemyx::OpenCL::Utils;

namespace
{

/// With no handler installed and the user API log off, the process-wide logger
/// learns after its first record that no level is wanted.
LoggerClient* QuietClient()
{
    static LoggerClient* client = [] {
        unsetenv("CL_CONFIG_USER_LOGGER");
        auto* c = new LoggerClient("bench", LL_DEBUG);
        c->Log(LL_DEBUG, __FILE__, __func__, __LINE__, "learn");
        return c;
    }();
    return client;
}

// A call site with every sink off: one relaxed load, arguments not evaluated.
void BM_DisabledLogCall(benchmark::State& state)
{
    LoggerClient* client = QuietClient();
    int value = 0;
    for (auto _ : state)
    {
        ZEMYX_LOG_ERROR(client, "value %d", ++value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_DisabledLogCall);

// The same record formatted in full, as an enabled call pays before any handler.
void BM_LogRecordFormatting(benchmark::State& state)
{
    auto format = [](const char* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        LogMessage message(LL_ERROR, LCF_THREAD_ID | LCF_TIME, "", __FILE__, "bench", 1, fmt,
                           args);
        va_end(args);
        benchmark::DoNotOptimize(message.GetFormattedMessage());
    };
    int value = 0;
    for (auto _ : state)
        format("value %d", ++value);
}
BENCHMARK(BM_LogRecordFormatting);

} // namespace
