// 64 MiB pattern fills through the library itself (real back end): buffer
// fills, SVM fills and image fills whose pattern bytes differ (2 to 128
// bytes, the float 1.0f, an RGBA float colour) beside the byte-uniform fill of
// the same road, timed alternately in the same run on the same memory.
// "vs_uniform" is the fill's bytes per second over the uniform fill's, held to
// 0.8. Run twice, in processes of their own: CL_CONFIG_ENABLE_PARALLEL_COPY=0
// and =1 (a byte-uniform SVM fill then runs as the library's set kernel over
// all workers).
#include "ApiBenchSession.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace
{

constexpr size_t kBytes = size_t(64) << 20;
/// The image: 4096 × 1024 RGBA floats, 64 MiB.
constexpr size_t kImageWidth = 4096;
constexpr size_t kImageHeight = kBytes / 16 / kImageWidth;

ApiBenchSession& Shared()
{
    static ApiBenchSession session;
    return session;
}

double Seconds(const std::function<bool()>& fill, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = fill();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Times `fill` and `uniform` alternately, one of each per iteration (after
/// one untimed run of both: first touches), and reports the fill's rate and
/// its ratio to the uniform fill's.
void Compare(benchmark::State& state, const std::function<bool()>& fill,
             const std::function<bool()>& uniform)
{
    bool ok = fill() && uniform();
    double fillSeconds = 0;
    double uniformSeconds = 0;
    for (auto _ : state)
    {
        if (!ok)
            break;
        uniformSeconds += Seconds(uniform, ok);
        const double seconds = Seconds(fill, ok);
        fillSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    if (!ok)
    {
        state.SkipWithError("a fill failed");
        return;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    state.counters["vs_uniform"] = uniformSeconds / fillSeconds;
}

/// A pattern of `size` bytes; all alike for 0, else differing.
std::vector<unsigned char> Pattern(size_t size, bool uniform)
{
    std::vector<unsigned char> pattern(size);
    for (size_t i = 0; i < size; ++i)
        pattern[i] = uniform ? 0x5A : static_cast<unsigned char>(i * 13 + 1);
    return pattern;
}

const std::vector<unsigned char>& FloatOne()
{
    static const std::vector<unsigned char> bytes = []
    {
        const float one = 1.0f;
        std::vector<unsigned char> b(sizeof(one));
        std::memcpy(b.data(), &one, sizeof(one));
        return b;
    }();
    return bytes;
}

/// Pattern sizes 2 … 128 as the range argument; 0 is the float 1.0f.
std::vector<unsigned char> PatternOf(const benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    return size == 0 ? FloatOne() : Pattern(size, false);
}

void BM_BufferFill(benchmark::State& state)
{
    ApiBenchSession& f = Shared();
    cl_mem buffer = f.Buffer(kBytes);
    const std::vector<unsigned char> pattern = PatternOf(state);
    const std::vector<unsigned char> uniform = Pattern(pattern.size(), true);
    auto fillWith = [&](const std::vector<unsigned char>& bytes)
    {
        return clEnqueueFillBuffer(f.queue, buffer, bytes.data(), bytes.size(), 0, kBytes, 0,
                                   nullptr, nullptr) == CL_SUCCESS &&
               clFinish(f.queue) == CL_SUCCESS;
    };
    Compare(
        state, [&] { return fillWith(pattern); }, [&] { return fillWith(uniform); });
    clReleaseMemObject(buffer);
}

void BM_SvmFill(benchmark::State& state)
{
    ApiBenchSession& f = Shared();
    void* memory = clSVMAlloc(f.context, CL_MEM_READ_WRITE, kBytes, 128);
    const std::vector<unsigned char> pattern = PatternOf(state);
    const std::vector<unsigned char> uniform = Pattern(pattern.size(), true);
    auto fillWith = [&](const std::vector<unsigned char>& bytes)
    {
        return memory != nullptr &&
               clEnqueueSVMMemFill(f.queue, memory, bytes.data(), bytes.size(), kBytes, 0, nullptr,
                                   nullptr) == CL_SUCCESS &&
               clFinish(f.queue) == CL_SUCCESS;
    };
    Compare(
        state, [&] { return fillWith(pattern); }, [&] { return fillWith(uniform); });
    if (memory != nullptr)
        clSVMFree(f.context, memory);
}

void BM_ImageFill(benchmark::State& state)
{
    ApiBenchSession& f = Shared();
    const cl_image_format format = {CL_RGBA, CL_FLOAT};
    cl_image_desc desc{};
    desc.image_type = CL_MEM_OBJECT_IMAGE2D;
    desc.image_width = kImageWidth;
    desc.image_height = kImageHeight;
    cl_mem image = clCreateImage(f.context, CL_MEM_READ_WRITE, &format, &desc, nullptr, nullptr);
    const size_t origin[3] = {0, 0, 0};
    const size_t region[3] = {kImageWidth, kImageHeight, 1};
    auto fillWith = [&](const cl_float4& colour)
    {
        return image != nullptr &&
               clEnqueueFillImage(f.queue, image, &colour, origin, region, 0, nullptr, nullptr) ==
                   CL_SUCCESS &&
               clFinish(f.queue) == CL_SUCCESS;
    };
    const cl_float4 colour = {{0.25f, 0.5f, 0.75f, 1.0f}};
    const cl_float4 zero = {{0.0f, 0.0f, 0.0f, 0.0f}};
    Compare(
        state, [&] { return fillWith(colour); }, [&] { return fillWith(zero); });
    if (image != nullptr)
        clReleaseMemObject(image);
}

void PatternSizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("pattern_bytes");
    for (int size : {0, 2, 4, 8, 16, 32, 64, 128})
        bench->Arg(size);
}

} // namespace

BENCHMARK(BM_BufferFill)
    ->Apply(PatternSizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_SvmFill)
    ->Apply(PatternSizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_ImageFill)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

BENCHMARK_MAIN();
