// Images through the exported functions with the library's real back end:
//  - a 2048x2048 CL_RGBA/CL_UNORM_INT8 copy kernel (sampler-less read_imagef,
//    write_imagef) against the same copy of a uchar4 buffer, all workers; the
//    counter "pixels_per_second" of the image copy is held to at least 0.25x
//    the buffer copy's, and BM_ImageCopyVsBufferCopy times both in every
//    iteration ("vs_buffer", with "vectorised" 1 when the build log says
//    both kernels are vector code); its read alone and its write alone (each
//    against a buffer) show what each half costs;
//  - a fill of the inner region of an RGBA8 image (rows that are not one
//    span) beside a buffer fill of the same bytes;
//  - fills, copies, reads and writes of a whole 1D image over a buffer
//    beside the same transfers of the buffers beneath (op 0 to 3: fill,
//    copy, read, write);
//  - a 4096x4096 RGBA8 blocking clEnqueueReadImage and a non-blocking
//    clEnqueueWriteImage + clFinish against memcpy of the same bytes; each is
//    held to at least 0.8x memcpy's "bytes_per_second".
// Every call is checked, the untimed ones too: a failed call ends its row
// with an error and the bench's exit status is 1.

#include "ApiBenchSession.h"

#include <benchmark/benchmark.h>

#include <CL/cl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace
{

/// Set by the first failed row.
bool g_failed = false;

/// Ends the row with `what` unless `ok`; returns `ok`.
bool Require(benchmark::State& state, bool ok, const char* what)
{
    if (!ok && !state.error_occurred())
    {
        g_failed = true;
        state.SkipWithError(what);
    }
    return ok;
}

bool Done(cl_command_queue queue, cl_int status) { return status == CL_SUCCESS && clFinish(queue) == CL_SUCCESS; }

/// Ends the row with `setUpFailure` unless `setUp`; otherwise runs `step`
/// once per iteration, ending the row with `failure` at its first failure.
template <class Step>
void RepeatTimed(benchmark::State& state, bool setUp, const char* setUpFailure, Step step, const char* failure)
{
    if (Require(state, setUp, setUpFailure))
        for (auto _ : state)
            if (!Require(state, step(), failure))
                break;
}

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
    const size_t global[2] = {kCopySide, kCopySide};
    // One untimed run: the images' storage and the kernel's first call are
    // one-time costs, not the copy rate.
    auto copy = [&] {
        return Done(f.queue, clEnqueueNDRangeKernel(f.queue, kernel, 2, nullptr, global, nullptr, 0, nullptr, nullptr));
    };
    RepeatTimed(state,
                kernel && src && dst && clSetKernelArg(kernel, 0, sizeof(cl_mem), &src) == CL_SUCCESS &&
                    clSetKernelArg(kernel, 1, sizeof(cl_mem), &dst) == CL_SUCCESS && copy(),
                "the copy's set-up failed", copy, "the copy failed");
    state.counters["pixels_per_second"] = benchmark::Counter(
        static_cast<double>(kCopySide * kCopySide) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (dst)
        clReleaseMemObject(dst);
    if (src)
        clReleaseMemObject(src);
    if (kernel)
        clReleaseKernel(kernel);
}

void BM_ImageCopyKernel(benchmark::State& state) { RunCopy(state, "copy_image", true, true); }
void BM_BufferCopyKernel(benchmark::State& state) { RunCopy(state, "copy_buffer", false, false); }
// The image copy's two halves: its read_imagef alone and its write_imagef
// alone, each with a buffer on the other side.
void BM_ImageReadKernel(benchmark::State& state) { RunCopy(state, "image_to_buffer", true, false); }
void BM_ImageWriteKernel(benchmark::State& state) { RunCopy(state, "buffer_to_image", false, true); }

/// Runs `timed(true)` (the image side) and `timed(false)` (the buffer side)
/// once untimed, then once each per iteration, and reports the best GB/s of
/// each and their ratio. `timed` returns seconds, or a negative number when
/// the operation failed, which ends the row with `failure`.
template <class Timed>
void CompareImageWithBuffer(benchmark::State& state, size_t bytes, Timed timed, const char* failure)
{
    if (!Require(state, timed(true) >= 0 && timed(false) >= 0, failure))
        return;
    double bestImage = 1e9, bestBuffer = 1e9;
    for (auto _ : state)
    {
        const double inImage = timed(true), inBuffer = timed(false);
        if (!Require(state, inImage >= 0 && inBuffer >= 0, failure))
            break;
        bestImage = std::min(bestImage, inImage);
        bestBuffer = std::min(bestBuffer, inBuffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["image_GBps"] = double(bytes) / bestImage / 1e9;
    state.counters["buffer_GBps"] = double(bytes) / bestBuffer / 1e9;
    state.counters["vs_buffer"] = bestBuffer / bestImage;
}

/// The 2048x2048 image copy and the uchar4 buffer copy, one after the other
/// in every iteration (the same load on both): "vs_buffer" is the image
/// copy's pixel rate over the buffer copy's, held to at least 0.25 with both
/// kernels vectorised ("vectorised" 1: the build log says so of both).
void BM_ImageCopyVsBufferCopy(benchmark::State& state)
{
    Fixture& f = Shared();
    std::string log(1 << 16, '\0');
    clGetProgramBuildInfo(f.program, f.device, CL_PROGRAM_BUILD_LOG, log.size() - 1, log.data(), nullptr);
    bool vectorised = true;
    for (const char* name : {"copy_image", "copy_buffer"})
        vectorised &= log.find(std::string("Kernel \"") + name + "\" was successfully vectorized") != std::string::npos;
    cl_kernel kernels[2] = {clCreateKernel(f.program, "copy_image", nullptr),
                            clCreateKernel(f.program, "copy_buffer", nullptr)};
    cl_mem images[2] = {f.Image(kCopySide), f.Image(kCopySide)};
    cl_mem buffers[2];
    for (cl_mem& buffer : buffers)
        buffer = clCreateBuffer(f.context, CL_MEM_READ_WRITE, kCopySide * kCopySide * 4, nullptr, nullptr);
    for (int k = 0; k < 2; ++k)
    {
        cl_mem* pair = k == 0 ? images : buffers;
        clSetKernelArg(kernels[k], 0, sizeof(cl_mem), &pair[0]);
        clSetKernelArg(kernels[k], 1, sizeof(cl_mem), &pair[1]);
    }
    const size_t global[2] = {kCopySide, kCopySide};
    auto timed = [&](bool image) {
        const auto start = std::chrono::steady_clock::now();
        if (clEnqueueNDRangeKernel(f.queue, kernels[image ? 0 : 1], 2, nullptr, global, nullptr, 0, nullptr,
                                   nullptr) != CL_SUCCESS ||
            clFinish(f.queue) != CL_SUCCESS)
            return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    CompareImageWithBuffer(state, kCopySide * kCopySide * 4, timed, "a copy failed");
    state.counters["vectorised"] = vectorised ? 1 : 0;
    for (int i = 0; i < 2; ++i)
    {
        clReleaseMemObject(images[i]);
        clReleaseMemObject(buffers[i]);
        clReleaseKernel(kernels[i]);
    }
}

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
    RepeatTimed(
        state,
        Done(f.queue, clEnqueueWriteImage(f.queue, image, CL_TRUE, origin, region, 0, 0, host.data(), 0, nullptr,
                                          nullptr)),
        "the untimed write failed",
        [&] {
            return clEnqueueReadImage(f.queue, image, CL_TRUE, origin, region, 0, 0, host.data(), 0, nullptr,
                                      nullptr) == CL_SUCCESS;
        },
        "the read failed");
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
    RepeatTimed(
        state,
        Done(f.queue, clEnqueueWriteImage(f.queue, image, CL_TRUE, origin, region, 0, 0, host.data(), 0, nullptr,
                                          nullptr)),
        "the untimed write failed",
        [&] {
            return Done(f.queue, clEnqueueWriteImage(f.queue, image, CL_FALSE, origin, region, 0, 0, host.data(), 0,
                                                     nullptr, nullptr));
        },
        "the write failed");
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

// clEnqueueCopyImage and clEnqueueFillImage of a 4096x4096 RGBA8 image (one
// format) against clEnqueueCopyBuffer and clEnqueueFillBuffer of the same
// 64 MiB, each waited for; the image rows carry "vs_buffer", their rate over
// the buffer row's (floor 0.8). Both objects are filled untimed first, so a
// copy reads pages of its own rather than the zero page of memory never
// written.
double& BufferSeconds(bool fill)
{
    static double seconds[2] = {0, 0};
    return seconds[fill ? 1 : 0];
}

void RunTransfer(benchmark::State& state, bool image, bool fill)
{
    Fixture& f = Shared();
    const size_t bytes = kTransferSide * kTransferSide * 4;
    cl_mem src = image ? f.Image(kTransferSide) : clCreateBuffer(f.context, CL_MEM_READ_WRITE, bytes, nullptr, nullptr);
    cl_mem dst = image ? f.Image(kTransferSide) : clCreateBuffer(f.context, CL_MEM_READ_WRITE, bytes, nullptr, nullptr);
    const size_t origin[3] = {0, 0, 0}, region[3] = {kTransferSide, kTransferSide, 1};
    const cl_float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const cl_uint pattern = 0x40BFFF80u;
    auto fillObject = [&](cl_mem target) {
        return Done(f.queue, image ? clEnqueueFillImage(f.queue, target, colour, origin, region, 0, nullptr, nullptr)
                                   : clEnqueueFillBuffer(f.queue, target, &pattern, 4, 0, bytes, 0, nullptr, nullptr));
    };
    auto run = [&] {
        if (fill)
            return fillObject(dst);
        return Done(f.queue, image ? clEnqueueCopyImage(f.queue, src, dst, origin, origin, region, 0, nullptr, nullptr)
                                   : clEnqueueCopyBuffer(f.queue, src, dst, 0, 0, bytes, 0, nullptr, nullptr));
    };
    // Untimed: both objects' storage is made and written, then one run.
    double best = 1e9;
    if (Require(state, src && dst && fillObject(src) && fillObject(dst) && run(), "the untimed set-up failed"))
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            if (!Require(state, run(), "the transfer failed"))
                break;
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    if (!state.error_occurred())
    {
        if (!image)
            BufferSeconds(fill) = best;
        else if (BufferSeconds(fill) > 0)
            state.counters["vs_buffer"] = BufferSeconds(fill) / best;
    }
    if (dst)
        clReleaseMemObject(dst);
    if (src)
        clReleaseMemObject(src);
}

// clEnqueueFillImage of the inner region of a side x side RGBA8 image (one
// pixel left at each edge, so the rows are not one span) against
// clEnqueueFillBuffer of the same bytes, interleaved, each waited for:
// "vs_buffer" is the image fill's rate over the buffer fill's (floor 0.8).
// Side 4096 is shared by the workers; side 512 is filled on one thread.
void BM_FillImageInnerRegion(benchmark::State& state)
{
    Fixture& f = Shared();
    const size_t side = static_cast<size_t>(state.range(0));
    const size_t origin[3] = {1, 1, 0}, region[3] = {side - 2, side - 2, 1};
    const size_t bytes = region[0] * region[1] * 4;
    cl_mem image = f.Image(side);
    cl_mem buffer = clCreateBuffer(f.context, CL_MEM_READ_WRITE, bytes, nullptr, nullptr);
    const cl_float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const cl_uint pattern = 0x40BFFF80u;
    auto timed = [&](bool toImage) {
        const auto start = std::chrono::steady_clock::now();
        const cl_int status =
            toImage ? clEnqueueFillImage(f.queue, image, colour, origin, region, 0, nullptr, nullptr)
                    : clEnqueueFillBuffer(f.queue, buffer, &pattern, 4, 0, bytes, 0, nullptr, nullptr);
        if (!Done(f.queue, status))
            return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Untimed: both objects' storage is made and its pages touched.
    CompareImageWithBuffer(state, bytes, timed, "the fill failed");
    clReleaseMemObject(buffer);
    clReleaseMemObject(image);
}

// A 1D image over a buffer (CL_RGBA/CL_UNORM_INT8, `pixels` wide): its
// clEnqueueFillImage, clEnqueueCopyImage to another such image, blocking
// clEnqueueReadImage and clEnqueueWriteImage of the whole image against
// clEnqueueFillBuffer, clEnqueueCopyBuffer, clEnqueueReadBuffer and
// clEnqueueWriteBuffer of the same bytes of the buffers beneath, interleaved,
// each waited for: "vs_buffer" is the image row's rate over the buffer's
// (floor 0.8).
enum class Transfer1D { Fill, Copy, Read, Write };

void BM_Image1DBuffer(benchmark::State& state)
{
    Fixture& f = Shared();
    const auto op = static_cast<Transfer1D>(state.range(0));
    const size_t pixels = static_cast<size_t>(state.range(1)), bytes = pixels * 4;
    const cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
    cl_mem buffers[2], images[2];
    for (int i = 0; i < 2; ++i)
    {
        buffers[i] = clCreateBuffer(f.context, CL_MEM_READ_WRITE, bytes, nullptr, nullptr);
        cl_image_desc desc{};
        desc.image_type = CL_MEM_OBJECT_IMAGE1D_BUFFER;
        desc.image_width = pixels;
        desc.buffer = buffers[i];
        images[i] = clCreateImage(f.context, CL_MEM_READ_WRITE, &format, &desc, nullptr, nullptr);
    }
    std::vector<unsigned char> host(bytes, 7);
    const size_t origin[3] = {0, 0, 0}, region[3] = {pixels, 1, 1};
    const cl_float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    const cl_uint pattern = 0xFFBF8040u;
    auto timed = [&](bool image) {
        const auto start = std::chrono::steady_clock::now();
        cl_int status = CL_SUCCESS;
        switch (op)
        {
        case Transfer1D::Fill:
            status = image ? clEnqueueFillImage(f.queue, images[1], colour, origin, region, 0, nullptr, nullptr)
                           : clEnqueueFillBuffer(f.queue, buffers[1], &pattern, 4, 0, bytes, 0, nullptr, nullptr);
            break;
        case Transfer1D::Copy:
            status = image ? clEnqueueCopyImage(f.queue, images[0], images[1], origin, origin, region, 0, nullptr,
                                                nullptr)
                           : clEnqueueCopyBuffer(f.queue, buffers[0], buffers[1], 0, 0, bytes, 0, nullptr, nullptr);
            break;
        case Transfer1D::Read:
            status = image ? clEnqueueReadImage(f.queue, images[1], CL_TRUE, origin, region, 0, 0, host.data(), 0,
                                                nullptr, nullptr)
                           : clEnqueueReadBuffer(f.queue, buffers[1], CL_TRUE, 0, bytes, host.data(), 0, nullptr,
                                                 nullptr);
            break;
        case Transfer1D::Write:
            status = image ? clEnqueueWriteImage(f.queue, images[1], CL_TRUE, origin, region, 0, 0, host.data(), 0,
                                                 nullptr, nullptr)
                           : clEnqueueWriteBuffer(f.queue, buffers[1], CL_TRUE, 0, bytes, host.data(), 0, nullptr,
                                                  nullptr);
            break;
        }
        if (!Done(f.queue, status))
            return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Untimed: the storage of both pairs is made and its pages touched.
    bool made = true;
    for (int i = 0; i < 2; ++i)
        made = made && images[i] && Done(f.queue, clEnqueueFillBuffer(f.queue, buffers[i], &pattern, 4, 0, bytes, 0,
                                                                      nullptr, nullptr));
    if (Require(state, made, "the untimed fill failed"))
        CompareImageWithBuffer(state, bytes, timed, "the transfer failed");
    for (int i = 0; i < 2; ++i)
    {
        clReleaseMemObject(images[i]);
        clReleaseMemObject(buffers[i]);
    }
}

void BM_CopyBuffer(benchmark::State& state) { RunTransfer(state, false, false); }
void BM_CopyImage(benchmark::State& state) { RunTransfer(state, true, false); }
void BM_FillBuffer(benchmark::State& state) { RunTransfer(state, false, true); }
void BM_FillImage(benchmark::State& state) { RunTransfer(state, true, true); }

} // namespace

BENCHMARK(BM_CopyBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillImageInnerRegion)->Arg(4096)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Image1DBuffer)
    ->ArgsProduct({{0, 1, 2, 3}, {1 << 24, 1 << 16}})
    ->ArgNames({"op", "pixels"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ImageCopyKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BufferCopyKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageCopyVsBufferCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageReadKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageWriteKernel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadImageBlocking)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteImageThenFinish)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
