// Images through the exported functions with the library's real back end:
//  - a 2048x2048 CL_RGBA/CL_UNORM_INT8 copy kernel (sampler-less read_imagef,
//    write_imagef) against the same copy of a uchar4 buffer, all workers; the
//    counter "pixels_per_second" of the image copy is held to at least 0.25x
//    the buffer copy's; its read alone and its write alone (each against a
//    buffer) show what each half costs;
//  - a 4096x4096 RGBA8 blocking clEnqueueReadImage and a non-blocking
//    clEnqueueWriteImage + clFinish against memcpy of the same bytes; each is
//    held to at least 0.8x memcpy's "bytes_per_second".

#include "ApiBenchSession.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <cstring>
#include <vector>

namespace
{

const char* kSource = R"(
kernel void copy_image(read_only image2d_t src, write_only image2d_t dst) {
  int2 c = (int2)(get_global_id(0), get_global_id(1));
  write_imagef(dst, c, read_imagef(src, c));
}
kernel void copy_buffer(global const uchar4* src, global uchar4* dst) {
  size_t i = get_global_id(1) * get_global_size(0) + get_global_id(0);
  dst[i] = src[i];
}
kernel void image_to_buffer(read_only image2d_t src, global uchar4* dst) {
  int2 c = (int2)(get_global_id(0), get_global_id(1));
  dst[get_global_id(1) * get_global_size(0) + get_global_id(0)] = convert_uchar4(read_imagef(src, c) * 255.0f);
}
kernel void buffer_to_image(global const uchar4* src, write_only image2d_t dst) {
  int2 c = (int2)(get_global_id(0), get_global_id(1));
  write_imagef(dst, c, convert_float4(src[get_global_id(1) * get_global_size(0) + get_global_id(0)]) * (1.0f / 255.0f));
}
)";

struct Fixture : ApiBenchSession
{
    Fixture() : program(Build(kSource, "")) {}

    cl_mem Image(size_t side)
    {
        const cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
        cl_image_desc desc{};
        desc.image_type = CL_MEM_OBJECT_IMAGE2D;
        desc.image_width = desc.image_height = side;
        return clCreateImage(context, CL_MEM_READ_WRITE, &format, &desc, nullptr, nullptr);
    }

    cl_program program;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

constexpr size_t kCopySide = 2048;
constexpr size_t kTransferSide = 4096;

/// Runs kernel `name` over 2048x2048 pixels, from an image or a buffer to an
/// image or a buffer.
void RunCopy(benchmark::State& state, const char* name, bool fromImage, bool toImage)
{
    Fixture& f = Shared();
    cl_kernel kernel = clCreateKernel(f.program, name, nullptr);
    cl_mem src = fromImage ? f.Image(kCopySide)
                           : clCreateBuffer(f.context, CL_MEM_READ_WRITE, kCopySide * kCopySide * 4, nullptr, nullptr);
    cl_mem dst = toImage ? f.Image(kCopySide)
                         : clCreateBuffer(f.context, CL_MEM_READ_WRITE, kCopySide * kCopySide * 4, nullptr, nullptr);
    clSetKernelArg(kernel, 0, sizeof(cl_mem), &src);
    clSetKernelArg(kernel, 1, sizeof(cl_mem), &dst);
    const size_t global[2] = {kCopySide, kCopySide};
    // One untimed run: the images' storage and the kernel's first call are
    // one-time costs, not the copy rate.
    clEnqueueNDRangeKernel(f.queue, kernel, 2, nullptr, global, nullptr, 0, nullptr, nullptr);
    clFinish(f.queue);
    for (auto _ : state)
    {
        if (clEnqueueNDRangeKernel(f.queue, kernel, 2, nullptr, global, nullptr, 0, nullptr, nullptr) != CL_SUCCESS ||
            clFinish(f.queue) != CL_SUCCESS)
            state.SkipWithError("the copy failed");
    }
    state.counters["pixels_per_second"] = benchmark::Counter(
        static_cast<double>(kCopySide * kCopySide) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    clReleaseMemObject(dst);
    clReleaseMemObject(src);
    clReleaseKernel(kernel);
}

void BM_ImageCopyKernel(benchmark::State& state) { RunCopy(state, "copy_image", true, true); }
void BM_BufferCopyKernel(benchmark::State& state) { RunCopy(state, "copy_buffer", false, false); }
// The image copy's two halves: its read_imagef alone and its write_imagef
// alone, each with a buffer on the other side.
void BM_ImageReadKernel(benchmark::State& state) { RunCopy(state, "image_to_buffer", true, false); }
void BM_ImageWriteKernel(benchmark::State& state) { RunCopy(state, "buffer_to_image", false, true); }

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kTransferSide * kTransferSide * 4));
}

void BM_ReadImageBlocking(benchmark::State& state)
{
    Fixture& f = Shared();
    cl_mem image = f.Image(kTransferSide);
    std::vector<unsigned char> host(kTransferSide * kTransferSide * 4, 1);
    const size_t origin[3] = {0, 0, 0}, region[3] = {kTransferSide, kTransferSide, 1};
    // One untimed write: the image's storage is made and its pages are
    // touched here, so the reads copy real pages, as memcpy does.
    clEnqueueWriteImage(f.queue, image, CL_TRUE, origin, region, 0, 0, host.data(), 0, nullptr, nullptr);
    clFinish(f.queue);
    for (auto _ : state)
        if (clEnqueueReadImage(f.queue, image, CL_TRUE, origin, region, 0, 0, host.data(), 0, nullptr, nullptr) !=
            CL_SUCCESS)
            state.SkipWithError("the read failed");
    SetBytes(state);
    clReleaseMemObject(image);
}

void BM_WriteImageThenFinish(benchmark::State& state)
{
    Fixture& f = Shared();
    cl_mem image = f.Image(kTransferSide);
    std::vector<unsigned char> host(kTransferSide * kTransferSide * 4, 1);
    const size_t origin[3] = {0, 0, 0}, region[3] = {kTransferSide, kTransferSide, 1};
    // One untimed write: the image's storage is made and its pages touched.
    clEnqueueWriteImage(f.queue, image, CL_TRUE, origin, region, 0, 0, host.data(), 0, nullptr, nullptr);
    clFinish(f.queue);
    for (auto _ : state)
        if (clEnqueueWriteImage(f.queue, image, CL_FALSE, origin, region, 0, 0, host.data(), 0, nullptr, nullptr) !=
                CL_SUCCESS ||
            clFinish(f.queue) != CL_SUCCESS)
            state.SkipWithError("the write failed");
    SetBytes(state);
    clReleaseMemObject(image);
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<unsigned char> from(kTransferSide * kTransferSide * 4, 1), to(from.size(), 0);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state);
}

} // namespace

BENCHMARK(BM_ImageCopyKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BufferCopyKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageReadKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageWriteKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadImageBlocking)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteImageThenFinish)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
