// Blocking buffer writes and reads of 64 and 256 MiB through the ICD loader
// with the library's real back end, into and out of the application's
// malloc'ed memory (a std::vector: 16-byte aligned, not line-aligned), and a
// read through a mapped pointer (map, memcpy, unmap). The read rows carry
// "vs_write": their bytes per second over the write's of the same size on the
// same platform, held to at least 0.8 for this library. The mapped read is
// the application's own memcpy out of the buffer, one thread however many
// workers the write had: BM_Memcpy copies the same bytes between two blocks
// of the application's, and the mapped rows carry "vs_memcpy", their rate
// over it. The peer's rows (PoCL, when installed) run in the same process on
// the same cores; every row of ours carries "vs_peer", its rate over the
// peer's same row. Run pinned:
//   taskset -c 0-3 api_host_transfer_bench

#include "PeerPlatforms.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

enum class Transfer
{
    Write,
    Read,
    MappedRead
};

const char* Name(Transfer transfer)
{
    return transfer == Transfer::Write ? "Write" : transfer == Transfer::Read ? "Read" : "MappedRead";
}

/// Best seconds per transfer, by platform label, transfer and size: the
/// ratios of later rows divide by earlier ones.
std::map<std::string, double>& BestSeconds()
{
    static std::map<std::string, double> best;
    return best;
}

std::string Key(const std::string& label, Transfer transfer, size_t bytes)
{
    std::string key = label;
    key += Name(transfer);
    key += std::to_string(bytes);
    return key;
}

/// memcpy of the same bytes between two touched blocks of the application's.
void BM_Memcpy(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    std::vector<unsigned char> from(bytes, 1), to(bytes, 2);
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    BestSeconds()["memcpy" + std::to_string(bytes)] = best;
}

void BM_HostTransfer(benchmark::State& state, PeerDevice device, Transfer transfer)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    PeerSession session(device);
    cl_command_queue queue = session.queue;
    cl_mem buffer = clCreateBuffer(session.context, CL_MEM_READ_WRITE, bytes, nullptr, nullptr);
    std::vector<unsigned char> host(bytes, 1);
    if (buffer == nullptr ||
        clEnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, bytes, host.data(), 0, nullptr,
                             nullptr) != CL_SUCCESS)
    {
        if (buffer != nullptr)
            clReleaseMemObject(buffer);
        state.SkipWithError("buffer set-up failed");
        return;
    }
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        cl_int status = CL_SUCCESS;
        if (transfer == Transfer::Write)
            status = clEnqueueWriteBuffer(queue, buffer, CL_TRUE, 0, bytes, host.data(), 0,
                                          nullptr, nullptr);
        else if (transfer == Transfer::Read)
            status = clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, bytes, host.data(), 0,
                                         nullptr, nullptr);
        else
        {
            void* mapped = clEnqueueMapBuffer(queue, buffer, CL_TRUE, CL_MAP_READ, 0, bytes, 0,
                                              nullptr, nullptr, &status);
            if (mapped != nullptr)
            {
                std::memcpy(host.data(), mapped, bytes);
                status = clEnqueueUnmapMemObject(queue, buffer, mapped, 0, nullptr, nullptr);
                clFinish(queue);
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != CL_SUCCESS)
        {
            state.SkipWithError("transfer failed");
            break;
        }
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    BestSeconds()[Key(device.label, transfer, bytes)] = best;
    if (transfer != Transfer::Write)
    {
        auto write = BestSeconds().find(Key(device.label, Transfer::Write, bytes));
        if (write != BestSeconds().end())
            state.counters["vs_write"] = write->second / best;
    }
    if (transfer == Transfer::MappedRead)
    {
        auto memcpyRow = BestSeconds().find("memcpy" + std::to_string(bytes));
        if (memcpyRow != BestSeconds().end())
            state.counters["vs_memcpy"] = memcpyRow->second / best;
    }
    if (device.label == "ours")
    {
        auto peer = BestSeconds().find(Key("peer", transfer, bytes));
        if (peer != BestSeconds().end())
            state.counters["vs_peer"] = peer->second / best;
    }
    clReleaseMemObject(buffer);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<PeerDevice> devices = FindPeerDevices(ZEMYX_ICD_FILE);
    if (devices.empty() || devices.front().label != "ours")
    {
        std::fprintf(stderr, "no CPU device of this library through the loader\n");
        return 1;
    }
    benchmark::RegisterBenchmark("BM_Memcpy", BM_Memcpy)
        ->Arg(64 << 20)
        ->Arg(256 << 20)
        ->UseManualTime()
        ->Iterations(20);
    // The peer's rows first, so that ours can show the ratio.
    for (auto it = devices.rbegin(); it != devices.rend(); ++it)
        for (Transfer transfer : {Transfer::Write, Transfer::Read, Transfer::MappedRead})
        {
            std::string name = "BM_";
            name += Name(transfer);
            name += "Buffer/";
            name += it->label;
            benchmark::RegisterBenchmark(name.c_str(), BM_HostTransfer, *it, transfer)
                ->Arg(64 << 20)
                ->Arg(256 << 20)
                ->UseManualTime()
                ->Iterations(20);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
