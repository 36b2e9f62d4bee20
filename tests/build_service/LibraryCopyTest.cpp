// Buffer writes, copies and reads that the execution module runs as the
// context's library kernel "copy", with the real back end's library program:
// every byte arrives, nothing past the range changes, and several
// application threads copy at once with kernels of their own.

#include "BuildServiceSupport.h"

#include "Kernel.h"
#include "SharedPointerArg.h"
#include "execution_module.h"

#include <CL/cl_ext_zemyx.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using namespace BuildServiceTests;

namespace
{

ExecutionModule& Execution() { return *FrameworkProxy::Instance()->GetExecutionModule(); }

/// The buffer the calling thread's library copy kernel was last given as
/// destination; null when it has none.
cl_mem LastCopyDestination(Context* context)
{
    SharedPtr<Kernel> copy = Module().GetLibraryKernel(context, "copy");
    cl_mem destination = nullptr;
    if (copy && copy->GetKernelArgsCount() == 2)
        copy->GetKernelArg(0).GetValue(sizeof(destination), &destination);
    return destination;
}

/// Writes a pattern into one buffer, copies it to a second and reads the
/// second back into a host range with guard bytes, which must stay.
void RoundTrip(CpuContext& context, cl_command_queue queue, size_t size, uint8_t seed)
{
    SCOPED_TRACE(size);
    cl_int error = 1;
    cl_mem from = Module().CreateBuffer(context.handle, CL_MEM_READ_WRITE, size, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    cl_mem to = Module().CreateBuffer(context.handle, CL_MEM_READ_WRITE, size, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    std::vector<uint8_t> pattern(size);
    for (size_t i = 0; i < size; ++i)
        pattern[i] = uint8_t(i * 31 + seed);
    constexpr size_t kGuard = 32;
    std::vector<uint8_t> back(kGuard + size + kGuard, 0xEE);

    EXPECT_EQ(CL_SUCCESS, Execution().EnqueueWriteBuffer(queue, from, CL_FALSE, 0, size,
                                                         pattern.data(), 0, nullptr, nullptr,
                                                         nullptr));
    EXPECT_EQ(CL_SUCCESS, Execution().EnqueueCopyBuffer(queue, from, to, 0, 0, size, 0, nullptr,
                                                        nullptr, nullptr));
    EXPECT_EQ(to, LastCopyDestination(context.context.GetPtr()))
        << "the copy did not run as the library kernel";
    EXPECT_EQ(CL_SUCCESS, Execution().EnqueueReadBuffer(queue, to, CL_TRUE, 0, size,
                                                        back.data() + kGuard, 0, nullptr,
                                                        nullptr, nullptr));
    size_t wrong = 0;
    for (size_t i = 0; i < back.size(); ++i)
    {
        const bool inside = i >= kGuard && i < kGuard + size;
        wrong += back[i] != (inside ? pattern[i - kGuard] : uint8_t(0xEE));
    }
    EXPECT_EQ(0u, wrong);
    Module().ReleaseMemObject(from);
    Module().ReleaseMemObject(to);
}

TEST(LibraryCopyTest, TransfersRunAsTheLibraryKernelAndMoveExactlyTheirBytes)
{
    CpuContext context;
    if (!Module().GetLibraryKernel(context.context.GetPtr(), "copy"))
        GTEST_SKIP() << "the back end's library program has no \"copy\"";
    cl_int error = 1;
    cl_command_queue queue = Execution().CreateCommandQueue(context.handle, CpuDeviceId(),
                                                            nullptr, false, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // The smallest copy that runs as a kernel, an odd size whose last group
    // is short, and a large one.
    for (size_t size : {size_t(512), size_t(4099), size_t(3) << 20})
        RoundTrip(context, queue, size, uint8_t(size));
    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandQueue(queue));
}

TEST(LibraryCopyTest, ThreadsCopyAtOnceWithTheirOwnKernels)
{
    CpuContext context;
    if (!Module().GetLibraryKernel(context.context.GetPtr(), "copy"))
        GTEST_SKIP() << "the back end's library program has no \"copy\"";
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&context, t]
            {
                cl_int error = 1;
                cl_command_queue queue = Execution().CreateCommandQueue(
                    context.handle, CpuDeviceId(), nullptr, false, &error);
                ASSERT_EQ(CL_SUCCESS, error);
                for (int round = 0; round < 6; ++round)
                    RoundTrip(context, queue, 4096 + size_t(t) * 977 + size_t(round),
                              uint8_t(t * 16 + round));
                EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandQueue(queue));
            });
    for (std::thread& thread : threads)
        thread.join();
}

/// The pointer the calling thread's library kernel `name` was last given;
/// null when it has none.
const void* LastFillPointer(Context* context, const char* name)
{
    SharedPtr<Kernel> kernel = Module().GetLibraryKernel(context, name);
    if (!kernel || kernel->GetKernelArgsCount() == 0)
        return nullptr;
    SharedPointerArg* pointer = kernel->GetKernelArg(0).GetPointerArg();
    return pointer != nullptr ? pointer->GetBackingStoreData(nullptr) : nullptr;
}

// A fill of at least 512 bytes whose pattern is one repeated byte runs as the
// library kernel "set_zero" (byte 0) or "set" (any other) and still reports
// the fill's command type; a shorter fill, or a pattern of differing bytes,
// takes the ordinary fill. Every road fills exactly its bytes.
TEST(LibraryCopyTest, ByteUniformFillsRunAsTheLibrarySetKernels)
{
    CpuContext context;
    Context* owner = context.context.GetPtr();
    if (!Module().GetLibraryKernel(owner, "set_zero") || !Module().GetLibraryKernel(owner, "set"))
        GTEST_SKIP() << "the back end's library program has no \"set\" or \"set_zero\"";
    cl_int error = 1;
    cl_command_queue queue =
        Execution().CreateCommandQueue(context.handle, CpuDeviceId(), nullptr, false, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    constexpr size_t kSlot = 8192;
    auto* svm = static_cast<uint8_t*>(Module().SVMAlloc(context.handle, 0, 8 * kSlot, 0));
    auto* usm = static_cast<uint8_t*>(
        Module().USMSharedAlloc(context.handle, nullptr, nullptr, 8 * kSlot, 0, &error));
    ASSERT_NE(nullptr, svm);
    ASSERT_NE(nullptr, usm);
    std::vector<uint8_t> system(8 * kSlot);
    struct Case
    {
        const char* what;
        uint8_t* base;
        bool usmCall;
        uint8_t pattern[4];
        size_t patternSize;
        size_t size;
        const char* kernel;
    } cases[] = {
        {"4096 zero bytes", svm, false, {0, 0, 0, 0}, 4, 4096, "set_zero"},
        {"512 bytes of 0xAB", svm, false, {0xAB, 0xAB}, 2, 512, "set"},
        {"two different bytes", svm, false, {0x01, 0x02}, 2, 4096, nullptr},
        {"511 zero bytes", svm, false, {0}, 1, 511, nullptr},
        {"system memory, 4096 zero bytes", system.data(), false, {0, 0, 0, 0}, 4, 4096, "set_zero"},
        {"USM, 4096 bytes of 0x5A", usm, true, {0x5A}, 1, 4096, "set"},
        {"USM, 100 zero bytes", usm, true, {0}, 1, 100, nullptr},
    };
    size_t slot = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case fills a slot of its own, 16 bytes in, between guards.
        uint8_t* at = c.base + kSlot * slot++ + 16;
        std::memset(at - 16, 0xEE, c.size + 32);
        cl_event event = nullptr;
        if (c.usmCall)
            ASSERT_EQ(CL_SUCCESS,
                      Execution().EnqueueUSMMemFill(queue, at, c.pattern, c.patternSize, c.size, 0,
                                                    nullptr, &event, nullptr));
        else
            ASSERT_EQ(CL_SUCCESS,
                      Execution().EnqueueSVMMemFill(queue, at, c.pattern, c.patternSize, c.size, 0,
                                                    nullptr, &event, nullptr));
        ASSERT_EQ(CL_SUCCESS, Execution().WaitForEvents(1, &event));
        cl_command_type type = 0;
        EXPECT_EQ(CL_SUCCESS, Execution().GetEventInfo(event, CL_EVENT_COMMAND_TYPE, sizeof(type),
                                                       &type, nullptr));
        EXPECT_EQ(cl_command_type(c.usmCall ? CL_COMMAND_MEMFILL_ZEMYX : CL_COMMAND_SVM_MEMFILL),
                  type);
        Execution().ReleaseEvent(event);
        for (const char* name : {"set", "set_zero"})
            EXPECT_EQ(c.kernel != nullptr && std::strcmp(c.kernel, name) == 0,
                      LastFillPointer(owner, name) == at)
                << name;
        size_t wrong = 0;
        for (size_t i = 0; i < c.size + 32; ++i)
        {
            const bool inside = i >= 16 && i < 16 + c.size;
            wrong += (at - 16)[i] != (inside ? c.pattern[(i - 16) % c.patternSize] : 0xEE);
        }
        EXPECT_EQ(0u, wrong);
    }
    Module().SVMFree(context.handle, svm);
    EXPECT_EQ(CL_SUCCESS, Module().USMFree(context.handle, usm));
    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandQueue(queue));
}

} // namespace

namespace
{

TEST(BuiltKernelRunTest, ABuiltKernelRunsAndARebuildWaitsForItsKernels)
{
    SKIP_WITHOUT_KERNELS();
    CpuContext context;
    cl_program program = nullptr;
    cl_kernel kernel = context.BuiltVadd(&program);
    ASSERT_NE(nullptr, kernel);
    cl_command_queue queue = context.InOrderQueue();
    ASSERT_NE(nullptr, queue);
    cl_int error = 1;

    // An odd size: the last work-group is short.
    constexpr size_t kItems = 1001;
    std::vector<cl_int> a(kItems), b(kItems), c(kItems + 8, -1);
    for (size_t i = 0; i < kItems; ++i)
    {
        a[i] = cl_int(i * 3);
        b[i] = cl_int(1000 - i);
    }
    cl_mem buffers[3];
    const cl_mem_flags flags[3] = {CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                                   CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, CL_MEM_WRITE_ONLY};
    void* hosts[3] = {a.data(), b.data(), nullptr};
    for (int i = 0; i < 3; ++i)
    {
        buffers[i] = Module().CreateBuffer(context.handle, flags[i], kItems * sizeof(cl_int),
                                           hosts[i], &error);
        ASSERT_EQ(CL_SUCCESS, error);
        ASSERT_EQ(CL_SUCCESS, Module().SetKernelArg(kernel, i, sizeof(cl_mem), &buffers[i]));
    }
    // The program cannot be rebuilt while its kernel exists.
    EXPECT_EQ(CL_INVALID_OPERATION,
              Module().BuildProgram(program, 0, nullptr, "-DX=1", nullptr, nullptr));
    const size_t global = kItems;
    ASSERT_EQ(CL_SUCCESS, Execution().EnqueueNDRangeKernel(queue, kernel, 1, nullptr, &global,
                                                           nullptr, 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(CL_SUCCESS, Execution().EnqueueReadBuffer(queue, buffers[2], CL_TRUE, 0,
                                                        kItems * sizeof(cl_int), c.data(), 0,
                                                        nullptr, nullptr, nullptr));
    size_t wrong = 0;
    for (size_t i = 0; i < c.size(); ++i)
        wrong += c[i] != (i < kItems ? a[i] + b[i] : -1);
    EXPECT_EQ(0u, wrong);

    EXPECT_EQ(CL_SUCCESS, Execution().ReleaseCommandQueue(queue));
    EXPECT_EQ(CL_SUCCESS, Module().ReleaseKernel(kernel));
    for (cl_mem buffer : buffers)
        Module().ReleaseMemObject(buffer);
    // With the kernel gone the rebuild runs.
    EXPECT_EQ(CL_SUCCESS, Module().BuildProgram(program, 0, nullptr, "-DX=1", nullptr, nullptr));
    EXPECT_KERNEL(program, "vadd");
}

} // namespace
