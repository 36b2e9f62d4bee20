// Compute kernels through the ICD loader with the library's real back end,
// beside the peer implementation (PoCL) when it is installed, in the same
// process on the same cores (run pinned: taskset -c 0-3 api_peer_kernels_bench):
//  - chains of mad of half and float, widths 1 to 16, 2^17 work-items of
//    2048 dependent-in-pairs mads each: "GFLOPs" (two per mad and lane); the
//    half rows of ours carry "vs_float", their rate over the float row of the
//    same width (floor 0.5); the chains of half mad are kept in float
//    ("-sycl-kernel-promote-half-mad-chains=false" in CL_CONFIG_LLVM_OPTIONS
//    rounds every mad to half instead); the same chains of fma (rounded
//    once, so half goes through double) at widths 1, 4 and 16;
//  - an n-body step (4096 bodies, rsqrt of dot(d, d) + eps, local size 64):
//    "interactions_per_second";
//  - 10,000 pipelined launches of an empty kernel: "us_per_launch".
// Every row of ours carries "vs_peer", its rate over the peer's same row.

#include "BestOfRuns.h"
#include "PeerPlatforms.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr size_t kChainItems = size_t(1) << 17;
constexpr int kChainMads = 2048; // per work-item and lane
constexpr size_t kBodies = 4096;

std::string ChainSource(const std::string& op, const std::string& scalar, int width)
{
    const std::string type = scalar + (width == 1 ? "" : std::to_string(width));
    std::string s;
    if (scalar == "half")
        s += "#pragma OPENCL EXTENSION cl_khr_fp16 : enable\n";
    s += "#define OP " + op + "\n"
         "#define M4(x, y) x = OP(y, x, y); y = OP(x, y, x); x = OP(y, x, y); y = OP(x, y, x);\n"
         "#define M16(x, y) M4(x, y) M4(x, y) M4(x, y) M4(x, y)\n"
         "#define M64(x, y) M16(x, y) M16(x, y) M16(x, y) M16(x, y)\n";
    s += "kernel void chain(global " + type + "* out, float a) {\n";
    s += "  " + type + " x = (" + type + ")(a);\n";
    s += "  " + type + " y = (" + type + ")((" + scalar + ")get_local_id(0));\n";
    s += "  for (int i = 0; i < " + std::to_string(kChainMads / 128) + "; ++i) { M64(x, y) M64(x, y) }\n";
    s += "  out[get_global_id(0)] = y;\n}\n";
    return s;
}

const char* kNbodySource = R"(
kernel void nbody(global const float4* pos, global float4* acc, float eps) {
  size_t i = get_global_id(0);
  float4 p = pos[i];
  float3 a = (float3)(0.0f);
  local float4 tile[64];
  for (size_t base = 0; base < get_global_size(0); base += 64) {
    tile[get_local_id(0)] = pos[base + get_local_id(0)];
    barrier(CLK_LOCAL_MEM_FENCE);
    for (int j = 0; j < 64; ++j) {
      float4 q = tile[j];
      float3 d = q.xyz - p.xyz;
      float inv = rsqrt(dot(d, d) + eps);
      a += d * (q.w * inv * inv * inv);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  acc[i] = (float4)(a, 0.0f);
}
)";

/// Best rate per row key, for the ratios of later rows.
std::map<std::string, double>& BestRates()
{
    static std::map<std::string, double> rates;
    return rates;
}

bool HasHalf(cl_device_id device)
{
    size_t size = 0;
    clGetDeviceInfo(device, CL_DEVICE_EXTENSIONS, 0, nullptr, &size);
    std::string extensions(size, '\0');
    clGetDeviceInfo(device, CL_DEVICE_EXTENSIONS, size, extensions.data(), nullptr);
    return extensions.find("cl_khr_fp16") != std::string::npos;
}

void Record(benchmark::State& state, const PeerDevice& device, const std::string& row,
            const char* counter, double rate)
{
    state.counters[counter] = rate;
    BestRates()[device.label + row] = rate;
    if (device.label == "ours")
    {
        auto peer = BestRates().find("peer" + row);
        if (peer != BestRates().end() && peer->second > 0)
            state.counters["vs_peer"] = rate / peer->second;
    }
}

void BM_Chain(benchmark::State& state, PeerDevice device, std::string op, std::string scalar,
              int width)
{
    if (scalar == "half" && !HasHalf(device.device))
    {
        state.SkipWithError("no cl_khr_fp16");
        return;
    }
    PeerSession session(device);
    cl_program program = nullptr;
    cl_kernel kernel =
        BuildPeerKernel(device, session.context, ChainSource(op, scalar, width), "chain", program);
    if (kernel == nullptr)
    {
        state.SkipWithError("build failed");
        return;
    }
    const size_t elementBytes = (scalar == "half" ? 2 : 4) * size_t(width == 3 ? 4 : width);
    cl_mem out = clCreateBuffer(session.context, CL_MEM_READ_WRITE, kChainItems * elementBytes,
                                nullptr, nullptr);
    const float a = 1.3f;
    clSetKernelArg(kernel, 0, sizeof(out), &out);
    clSetKernelArg(kernel, 1, sizeof(a), &a);
    const size_t global = kChainItems, local = 64;
    const double best = TimeRuns(state, [&] {
        return clEnqueueNDRangeKernel(session.queue, kernel, 1, nullptr, &global, &local, 0,
                                      nullptr, nullptr) == CL_SUCCESS &&
               clFinish(session.queue) == CL_SUCCESS;
    });
    if (best > 0)
    {
        const double gflops = 2.0 * kChainMads * width * double(kChainItems) / best / 1e9;
        const std::string row = op + "_" + scalar + std::to_string(width);
        Record(state, device, row, "GFLOPs", gflops);
        auto flt = BestRates().find(device.label + op + "_float" + std::to_string(width));
        if (scalar == "half" && flt != BestRates().end())
            state.counters["vs_float"] = gflops / flt->second;
    }
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
}

void BM_Nbody(benchmark::State& state, PeerDevice device)
{
    PeerSession session(device);
    cl_program program = nullptr;
    cl_kernel kernel = BuildPeerKernel(device, session.context, kNbodySource, "nbody", program);
    if (kernel == nullptr)
    {
        state.SkipWithError("build failed");
        return;
    }
    std::vector<float> bodies(kBodies * 4);
    for (size_t i = 0; i < bodies.size(); ++i)
        bodies[i] = float((i * 2654435761u) % 1000) / 100.0f + 0.5f;
    cl_mem pos = clCreateBuffer(session.context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                                bodies.size() * 4, bodies.data(), nullptr);
    cl_mem acc = clCreateBuffer(session.context, CL_MEM_WRITE_ONLY, bodies.size() * 4, nullptr,
                                nullptr);
    const float eps = 0.01f;
    clSetKernelArg(kernel, 0, sizeof(pos), &pos);
    clSetKernelArg(kernel, 1, sizeof(acc), &acc);
    clSetKernelArg(kernel, 2, sizeof(eps), &eps);
    const size_t global = kBodies, local = 64;
    const double best = TimeRuns(state, [&] {
        return clEnqueueNDRangeKernel(session.queue, kernel, 1, nullptr, &global, &local, 0,
                                      nullptr, nullptr) == CL_SUCCESS &&
               clFinish(session.queue) == CL_SUCCESS;
    });
    if (best > 0)
        Record(state, device, "nbody", "interactions_per_second",
               double(kBodies) * double(kBodies) / best);
    clReleaseMemObject(pos);
    clReleaseMemObject(acc);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
}

// 10,000 launches of an empty kernel (64 work-items, one group) without
// waiting, then clFinish: "us_per_launch", the median over the iterations.
void BM_PipelinedLaunch(benchmark::State& state, PeerDevice device)
{
    PeerSession session(device);
    cl_program program = nullptr;
    cl_kernel kernel = BuildPeerKernel(device, session.context,
                                       "kernel void empty(global int* p) {}", "empty", program);
    if (kernel == nullptr)
    {
        state.SkipWithError("build failed");
        return;
    }
    cl_mem buffer = clCreateBuffer(session.context, CL_MEM_READ_WRITE, 64, nullptr, nullptr);
    clSetKernelArg(kernel, 0, sizeof(buffer), &buffer);
    constexpr int kLaunches = 10000;
    const size_t global = 64, local = 64;
    std::vector<double> runs;
    auto batch = [&] {
        for (int i = 0; i < kLaunches; ++i)
            if (clEnqueueNDRangeKernel(session.queue, kernel, 1, nullptr, &global, &local, 0,
                                       nullptr, nullptr) != CL_SUCCESS)
                return false;
        return clFinish(session.queue) == CL_SUCCESS;
    };
    batch(); // warm-up
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!batch())
        {
            state.SkipWithError("launch failed");
            break;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        runs.push_back(seconds / kLaunches * 1e6);
    }
    if (!runs.empty())
    {
        std::sort(runs.begin(), runs.end());
        const double median = runs[runs.size() / 2];
        state.counters["us_per_launch"] = median;
        // A rate, so that "vs_peer" above 1 means faster, as in the other rows.
        Record(state, device, "pipelined", "launches_per_us", 1.0 / median);
    }
    clReleaseMemObject(buffer);
    clReleaseKernel(kernel);
    clReleaseProgram(program);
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
    // The peer's rows first, so that ours can show the ratio; float before
    // half of each width.
    for (auto it = devices.rbegin(); it != devices.rend(); ++it)
    {
        auto chain = [&](const char* op, const char* scalar, int width) {
            std::string name = op[0] == 'm' ? "BM_Mad/" : "BM_Fma/";
            name += scalar;
            name += std::to_string(width);
            name += "/";
            name += it->label;
            benchmark::RegisterBenchmark(name.c_str(), BM_Chain, *it, std::string(op),
                                         std::string(scalar), width)
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
        };
        for (int width : {1, 2, 4, 8, 16})
            for (const char* scalar : {"float", "half"})
                chain("mad", scalar, width);
        for (int width : {1, 4, 16})
            for (const char* scalar : {"float", "half"})
                chain("fma", scalar, width);
        std::string name = "BM_Nbody/";
        name += it->label;
        benchmark::RegisterBenchmark(name.c_str(), BM_Nbody, *it)
            ->UseManualTime()
            ->Iterations(10)
            ->Unit(benchmark::kMillisecond);
        name = "BM_PipelinedLaunch/";
        name += it->label;
        benchmark::RegisterBenchmark(name.c_str(), BM_PipelinedLaunch, *it)
            ->UseManualTime()
            ->Iterations(9)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
