/*
 * Compares copies through a memory object's ReadData and WriteData with plain memcpy of the same
 * byte counts, and counts the heap allocations of a lock/unlock pair and of a map/release pair.
 * The object benchmarks share one CPU device and one context, both built on first use and kept for
 * the rest of the process. Each of them makes its own object, whose pages are touched before
 * timing starts. The copy benchmarks report bytes per second, the last two operator new calls per
 * iteration.
 */
#include "Context.h"
#include "ContextModule.h"
#include "Device.h"
#include "GenericMemObj.h"
#include "framework_proxy.h"
#include "platform_module.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>


using namespace Zemyx::OpenCL::Framework;

namespace
{

SharedPtr<FissionableDevice> CpuDevice()
{
    // The initialiser of this static runs once, so the device is looked up and given
    // CreateInstance a single time, before any context is built on it. Later calls only convert
    // the stored pointer.
    static SharedPtr<Device> device = [] {
        cl_device_id handle = nullptr;
        PlatformModule& platform = *FrameworkProxy::Instance()->GetPlatformModule();
        platform.GetDeviceIDs(nullptr, CL_DEVICE_TYPE_CPU, 1, &handle, nullptr);
        SharedPtr<Device> root = platform.GetDevice(handle).DynamicCast<Device>();
        root->CreateInstance();
        return root;
    }();
    return SharedPtr<FissionableDevice>(device);
}

struct Fixture
{
    // Must stay above context: members are initialised in declaration order, and context is built
    // with the address of module.
    ContextModule module{FrameworkProxy::Instance()->GetPlatformModule()};
    SharedPtr<Context> context{new Context(&module, {CpuDevice()})};
};

Fixture& TheFixture()
{
    // Allocated and never deleted, so the context is not torn down among the static destructors at
    // exit, whose order against the platform's own objects would matter.
    static Fixture* fixture = new Fixture;
    return *fixture;
}

// dims holds dimCount entries: bytes for a buffer, which passes a null format, and width and
// height in pixels for a 2-D image.
SharedPtr<GenericMemObject> MakeObject(cl_mem_object_type type, const cl_image_format* format,
                                       cl_uint dimCount, const size_t* dims)
{
    SharedPtr<GenericMemObject> object(new GenericMemObject(TheFixture().context, type));
    object->Initialize(CL_MEM_READ_WRITE, format, dimCount, dims, nullptr, nullptr, 0, 0);
    // Fault the pages in once, as memcpy's buffers are.
    std::memset(object->GetBackingStoreData(nullptr), 1, object->GetSize());
    return object;
}

constexpr size_t kBufferBytes = size_t(64) << 20;

void BM_Memcpy64MiB(benchmark::State& state)
{
    // Both vectors are filled on construction, so the first timed copy does not pay for page
    // faults in dst either.
    std::vector<char> src(kBufferBytes, 1), dst(kBufferBytes);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), kBufferBytes);
        // Makes the compiler assume that memory is read here; otherwise it could drop or merge the
        // identical copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBufferBytes));
}

void BM_ReadData64MiB(benchmark::State& state)
{
    SharedPtr<GenericMemObject> buffer = MakeObject(CL_MEM_OBJECT_BUFFER, nullptr, 1, &kBufferBytes);
    std::vector<char> host(kBufferBytes, 1);
    // A buffer transfer is one row of bytes, so the unused dimensions of the region are 1, not 0;
    // a zero there would make the volume zero.
    const size_t origin[3] = {0, 0, 0}, region[3] = {kBufferBytes, 1, 1};
    for (auto _ : state)
    {
        buffer->ReadData(host.data(), origin, region, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBufferBytes));
}

void BM_WriteData64MiB(benchmark::State& state)
{
    SharedPtr<GenericMemObject> buffer = MakeObject(CL_MEM_OBJECT_BUFFER, nullptr, 1, &kBufferBytes);
    std::vector<char> host(kBufferBytes, 1);
    const size_t origin[3] = {0, 0, 0}, region[3] = {kBufferBytes, 1, 1};
    for (auto _ : state)
    {
        buffer->WriteData(host.data(), origin, region, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBufferBytes));
}

// A 2-D region of 4 KiB rows out of an 8 KiB-wide image, against memcpy of the
// same rows.
constexpr size_t kRowBytes = 4096;
// 4096 rows of 4096 bytes make 16 MiB copied per iteration, out of a 32 MiB source.
constexpr size_t kRows = 4096;

void BM_MemcpyRows4KiB(benchmark::State& state)
{
    std::vector<char> src(kRowBytes * 2 * kRows, 1), dst(kRowBytes * kRows);
    for (auto _ : state)
    {
        // The source advances 8192 bytes a row and the destination 4096: row 2 is read at offset
        // 16384 and written at 8192.
        for (size_t y = 0; y < kRows; ++y)
            std::memcpy(dst.data() + y * kRowBytes, src.data() + y * 2 * kRowBytes, kRowBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRowBytes * kRows));
}

void BM_ReadData2DRows4KiB(benchmark::State& state)
{
    // One 8-bit channel makes a pixel one byte, so widths in pixels equal widths in bytes and the
    // region matches the memcpy rows exactly.
    const cl_image_format r8 = {CL_R, CL_UNSIGNED_INT8};
    const size_t dims[2] = {kRowBytes * 2, kRows};
    SharedPtr<GenericMemObject> image = MakeObject(CL_MEM_OBJECT_IMAGE2D, &r8, 2, dims);
    std::vector<char> host(kRowBytes * kRows, 1);
    const size_t origin[3] = {0, 0, 0}, region[3] = {kRowBytes, kRows, 1};
    for (auto _ : state)
    {
        // The host rows are packed 4096 bytes apart, as in the destination of the memcpy version.
        image->ReadData(host.data(), origin, region, kRowBytes, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kRowBytes * kRows));
}

void BM_LockUnlockPair(benchmark::State& state)
{
    const size_t size = 4096;
    SharedPtr<GenericMemObject> buffer = MakeObject(CL_MEM_OBJECT_BUFFER, nullptr, 1, &size);
    SharedPtr<FissionableDevice> device = CpuDevice();
    SharedPtr<OclEvent> event;
    // Taken after the object and device exist, so their set-up stays out of the figure. The count
    // covers the whole process, including other threads that allocate during the loop.
    const uint64_t before = BenchSupport::AllocationCount();
    for (auto _ : state)
    {
        MemoryObject::MemObjUsage granted;
        buffer->LockOnDevice(device, MemoryObject::MEMOBJ_READ_WRITE, &granted, event);
        // Unlocks with the usage the lock reported through granted, not with the one requested.
        buffer->UnLockOnDevice(device, granted);
    }
    state.counters["allocations"] = benchmark::Counter(
        double(BenchSupport::AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_MapReuse(benchmark::State& state)
{
    const size_t size = 4096;
    SharedPtr<GenericMemObject> buffer = MakeObject(CL_MEM_OBJECT_BUFFER, nullptr, 1, &size);
    SharedPtr<FissionableDevice> device = CpuDevice();
    const size_t origin[3] = {0, 0, 0}, region[3] = {64, 1, 1};
    cl_dev_cmd_param_map* held = nullptr;
    void* heldPtr = nullptr;
    // This mapping stays open across the loop, so each timed pair maps a region that is already
    // mapped with the same flags. Without it every iteration would make the first mapping and
    // release the last.
    buffer->CreateMappedRegion(device, CL_MAP_READ, origin, region, nullptr, nullptr, &held,
                               &heldPtr, nullptr);
    const uint64_t before = BenchSupport::AllocationCount();
    for (auto _ : state)
    {
        cl_dev_cmd_param_map* record = nullptr;
        void* ptr = nullptr;
        buffer->CreateMappedRegion(device, CL_MAP_READ, origin, region, nullptr, nullptr, &record,
                                   &ptr, nullptr);
        buffer->ReleaseMappedRegion(record, ptr, false);
    }
    state.counters["allocations"] = benchmark::Counter(
        double(BenchSupport::AllocationCount() - before), benchmark::Counter::kAvgIterations);
    // Released only after the counter is read, which keeps this call out of the average and leaves
    // no mapping open when the buffer goes.
    buffer->ReleaseMappedRegion(held, heldPtr, false);
}

} // namespace

// Wall-clock time is used for the copies because CPU time of the main thread would miss any work
// done on other threads and overstate the rate.
BENCHMARK(BM_Memcpy64MiB)->UseRealTime();
BENCHMARK(BM_ReadData64MiB)->UseRealTime();
BENCHMARK(BM_WriteData64MiB)->UseRealTime();
BENCHMARK(BM_MemcpyRows4KiB)->UseRealTime();
BENCHMARK(BM_ReadData2DRows4KiB)->UseRealTime();
BENCHMARK(BM_LockUnlockPair);
BENCHMARK(BM_MapReuse);

BENCHMARK_MAIN();
