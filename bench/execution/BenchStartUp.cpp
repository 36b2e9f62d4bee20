// A process's first clGetPlatformIDs + clGetDeviceIDs + clCreateContext +
// clCreateCommandQueueWithProperties through the ICD loader, each run in a
// fresh child process (the parent never touches OpenCL) whose loader sees
// only the platform measured, for this library
// and for the peer implementation (PoCL) when it is installed. "seconds" is
// the median over the runs (ceiling 0.1 for ours); ours carries "vs_peer",
// the peer's median over ours. Run pinned: taskset -c 0-3 startup_bench

#include "PeerPlatforms.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

/// In a child: the start-up sequence on the platform labelled `label`;
/// writes its seconds (or -1) to `fd` and exits.
[[noreturn]] void ChildStartUp(const std::string& label, int fd)
{
    const auto start = std::chrono::steady_clock::now();
    double seconds = -1;
    for (const PeerDevice& device : FindPeerDevices(ZEMYX_ICD_FILE, label))
    {
        if (device.label != label)
            continue;
        cl_context context =
            clCreateContext(nullptr, 1, &device.device, nullptr, nullptr, nullptr);
        cl_command_queue queue =
            context ? clCreateCommandQueueWithProperties(context, device.device, nullptr, nullptr)
                    : nullptr;
        if (queue != nullptr)
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        break;
    }
    if (write(fd, &seconds, sizeof(seconds)) != sizeof(seconds))
        _exit(2);
    _exit(0);
}

double RunChild(const std::string& label)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        close(fds[0]);
        ChildStartUp(label, fds[1]);
    }
    close(fds[1]);
    double seconds = -1;
    if (child < 0 || read(fds[0], &seconds, sizeof(seconds)) != sizeof(seconds))
        seconds = -1;
    close(fds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return seconds;
}

std::map<std::string, double>& Medians()
{
    static std::map<std::string, double> medians;
    return medians;
}

void BM_StartUp(benchmark::State& state, std::string label)
{
    std::vector<double> runs;
    for (auto _ : state)
    {
        const double seconds = RunChild(label);
        if (seconds < 0)
        {
            state.SkipWithError("start-up failed or platform absent");
            return;
        }
        state.SetIterationTime(seconds);
        runs.push_back(seconds);
    }
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    state.counters["seconds"] = median;
    Medians()[label] = median;
    auto peer = Medians().find("peer");
    if (label == "ours" && peer != Medians().end())
        state.counters["vs_peer"] = peer->second / median;
}

} // namespace

int main(int argc, char** argv)
{
    // The peer's row first (it is skipped with an error when absent).
    for (const char* label : {"peer", "ours"})
    {
        std::string name = "BM_StartUp/";
        name += label;
        benchmark::RegisterBenchmark(name.c_str(), BM_StartUp, std::string(label))
            ->UseManualTime()
            ->Iterations(9)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
