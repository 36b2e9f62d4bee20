/*
 * Checks the library kernels a context offers to internal callers: who gets which kernel and when
 * the library lets go of it. Lookups go through the module by context and name; a thread gets the
 * same kernel again on repeated calls, and another thread gets a different one. The library lives
 * from the context's creation to its last API release, and the tests follow this through the
 * kernels' API count, 1 while the library holds a kernel and 0 once it is given back. SharedPtrs
 * kept by the tests leave that count alone, so it can still be read afterwards.
 */
#include "ProgramContextSupport.h"

#include "Kernel.h"
#include "ProgramLibraries.h"

#include <atomic>
#include <latch>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace ProgramContextTests;

namespace
{

// The back-end double's library program offers the kernels "alpha" and
// "beta".

bool ParallelCopyOn()
{
    // The feature counts as on when there is no configuration object, and true is the default
    // handed to the read.
    OCLConfig* config = FrameworkProxy::Instance()->GetConfig();
    return config == nullptr ||
           config->GetConfigFile().Read<bool>("CL_CONFIG_ENABLE_PARALLEL_COPY", true);
}

std::string NameOf(const SharedPtr<Kernel>& kernel)
{
    char name[32] = {};
    // An empty pointer and a failed query both give an empty name, so callers can compare the
    // result without checking the pointer first.
    if (!kernel || kernel->GetInfo(CL_KERNEL_FUNCTION_NAME, sizeof(name), name, nullptr) != 0)
        return "";
    return name;
}

TEST(ProgramLibrariesTest, ContextGetsPerThreadLibraryKernels)
{
    if (!ParallelCopyOn())
        GTEST_SKIP() << "runs with parallel copies on";
    NotifyingContext context;
    ContextModule& module = context.module;
    // Stays valid because `context` holds a reference until the end of the test.
    Context* raw = context.context.GetPtr();

    SharedPtr<Kernel> alpha = module.GetLibraryKernel(raw, "alpha");
    ASSERT_TRUE(alpha);
    EXPECT_EQ("alpha", NameOf(alpha));
    EXPECT_EQ(alpha, module.GetLibraryKernel(raw, "alpha"));
    EXPECT_EQ("beta", NameOf(module.GetLibraryKernel(raw, "beta")));
    EXPECT_FALSE(module.GetLibraryKernel(raw, "no_such_kernel"));
    // Not registered as the application's.
    EXPECT_EQ(0u, context.context->GetProgramsMap().Count());

    SharedPtr<Kernel> other;
    // The same name asked from another thread must give another kernel, and that one must again be
    // stable within its thread. The join makes `other` readable here.
    std::thread thread([&] {
        other = module.GetLibraryKernel(raw, "alpha");
        EXPECT_EQ(other, module.GetLibraryKernel(raw, "alpha"));
    });
    thread.join();
    ASSERT_TRUE(other);
    EXPECT_NE(alpha, other);
    EXPECT_EQ("alpha", NameOf(other));
}

TEST(ProgramLibrariesTest, LibraryLivesAsLongAsTheContextsApiReferences)
{
    if (!ParallelCopyOn())
        GTEST_SKIP() << "runs with parallel copies on";
    ContextModule& module = GlobalModule();
    cl_device_id device = CpuDevice()->GetHandle();
    cl_int error = 1;
    cl_context handle = module.CreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    // This reference keeps the Context object alive after its last API release, so its pointer can
    // still be passed to the lookup at the end.
    SharedPtr<Context> context = module.GetContext(handle);
    SharedPtr<Kernel> alpha = module.GetLibraryKernel(context.GetPtr(), "alpha");
    ASSERT_TRUE(alpha);
    // The single API reference is the library's own; `alpha` does not add to it.
    EXPECT_EQ(1, alpha->GetApiRefCount());

    // The count goes from 1 to 2 and back to 1. The library has to survive this, with the same
    // kernel and no extra reference on it.
    EXPECT_EQ(CL_SUCCESS, module.RetainContext(handle));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseContext(handle));
    EXPECT_EQ(alpha, module.GetLibraryKernel(context.GetPtr(), "alpha"));
    EXPECT_EQ(1, alpha->GetApiRefCount());

    EXPECT_EQ(CL_SUCCESS, module.ReleaseContext(handle));
    // The library released its kernels and is gone.
    EXPECT_EQ(0, alpha->GetApiRefCount());
    EXPECT_FALSE(module.GetLibraryKernel(context.GetPtr(), "alpha"));
}

TEST(ProgramLibrariesTest, ThreadsKeepTheirKernelsWhileTheLastReleaseRuns)
{
    if (!ParallelCopyOn())
        GTEST_SKIP() << "runs with parallel copies on";
    ContextModule& module = GlobalModule();
    cl_device_id device = CpuDevice()->GetHandle();
    cl_int error = 1;
    cl_context handle = module.CreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
    ASSERT_EQ(CL_SUCCESS, error);
    SharedPtr<Context> context = module.GetContext(handle);
    // Makes two API references, so the first release below must leave the library in place and the
    // second ends it.
    ASSERT_EQ(CL_SUCCESS, module.RetainContext(handle));

    // Each thread asks for its kernels over and over; the two releases run
    // meanwhile. A thread sees its own kernel until the library is gone, then
    // nothing, and never another thread's.
    constexpr int kThreads = 8;
    constexpr int kRounds = 400;
    // Counts the eight workers and this thread, so that lookups and releases start together.
    std::latch started(kThreads + 1);
    std::atomic<bool> wrong{false};
    // A worker writes just its own slot and this thread reads the slots after the joins, so no
    // lock is needed.
    std::vector<SharedPtr<Kernel>> firsts(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                started.arrive_and_wait();
                bool gone = false;
                for (int round = 0; round < kRounds; ++round)
                {
                    SharedPtr<Kernel> alpha = module.GetLibraryKernel(context.GetPtr(), "alpha");
                    if (!alpha)
                    {
                        gone = true;
                        continue;
                    }
                    // Two things are wrong: a kernel that turns up after a lookup already came
                    // back empty, and a kernel other than the one this thread got first.
                    if (gone || (firsts[t] && firsts[t] != alpha))
                        wrong = true;
                    if (!firsts[t])
                        firsts[t] = alpha;
                }
            });
    started.arrive_and_wait();
    EXPECT_EQ(CL_SUCCESS, module.ReleaseContext(handle));
    EXPECT_EQ(CL_SUCCESS, module.ReleaseContext(handle));
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_FALSE(wrong);
    std::set<Kernel*> distinct;
    for (const SharedPtr<Kernel>& kernel : firsts)
    {
        // A thread whose first lookup came after the second release never had a kernel, which is
        // allowed.
        if (!kernel)
            continue;
        // The insert fails if two threads were given the same kernel.
        EXPECT_TRUE(distinct.insert(kernel.GetPtr()).second);
        EXPECT_EQ(0, kernel->GetApiRefCount());
    }
    EXPECT_FALSE(module.GetLibraryKernel(context.GetPtr(), "alpha"));
}

TEST(ProgramLibrariesTest, KernelsOfThreadsThatEndAreGivenBack)
{
    if (!ParallelCopyOn())
        GTEST_SKIP() << "runs with parallel copies on";
    // Threads that come and go (one pool per wave) leave no kernels behind,
    // in either of two contexts; a thread that stays keeps its own.
    NotifyingContext first;
    NotifyingContext second;
    ContextModule& module = first.module;
    SharedPtr<Kernel> mine = module.GetLibraryKernel(first.context.GetPtr(), "alpha");
    ASSERT_TRUE(mine);

    constexpr int kWaves = 12;
    constexpr int kThreads = 8;
    std::mutex seenMutex;
    // Holding the kernels keeps their addresses from being reused and lets their counts be read
    // after the threads have ended.
    std::vector<SharedPtr<Kernel>> seen;
    for (int wave = 0; wave < kWaves; ++wave)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&]
                {
                    for (Context* context : {first.context.GetPtr(), second.context.GetPtr()})
                    {
                        // Asks for "alpha" twice, so a repeated lookup is covered as well as a
                        // first one.
                        for (const char* name : {"alpha", "beta", "alpha"})
                        {
                            SharedPtr<Kernel> kernel = module.GetLibraryKernel(context, name);
                            EXPECT_TRUE(kernel);
                            EXPECT_NE(mine, kernel);
                            // Guards the shared vector alone; the lookups themselves run
                            // concurrently.
                            std::lock_guard<std::mutex> lock(seenMutex);
                            seen.push_back(kernel);
                        }
                    }
                });
        for (std::thread& thread : threads)
            thread.join();
    }
    // 12 waves × 8 threads × 6 lookups, from two contexts with three names each, make 576 entries.
    ASSERT_EQ(size_t(kWaves * kThreads * 6), seen.size());
    size_t stillHeld = 0;
    for (const SharedPtr<Kernel>& kernel : seen)
        if (kernel && kernel->GetApiRefCount() != 0)
            ++stillHeld;
    EXPECT_EQ(0u, stillHeld) << "kernels of ended threads the library still holds";
    // This thread is still running, so the library keeps its kernel with the one reference.
    EXPECT_EQ(1, mine->GetApiRefCount());
    EXPECT_EQ(mine, module.GetLibraryKernel(first.context.GetPtr(), "alpha"));
}

TEST(ProgramLibrariesTest, WithoutParallelCopiesThereIsNoLibrary)
{
    // A holder separate from the module's. It knows nothing of the context until create() is
    // called, even if the module already has a library for it.
    ProgramLibraries libraries;
    NotifyingContext context;
    EXPECT_EQ(CL_INVALID_OPERATION, libraries.retain(context.context.GetPtr()));
    EXPECT_EQ(CL_INVALID_OPERATION, libraries.release(context.context.GetPtr()));
    EXPECT_FALSE(libraries.getLibraryKernel(context.context.GetPtr(), "alpha"));
    if (!ParallelCopyOn())
    {
        EXPECT_FALSE(context.module.GetLibraryKernel(context.context.GetPtr(), "alpha"));
    }

    // Made and given up through the holder alone.
    cl_uint count = 0;
    SharedPtr<FissionableDevice>* devices = context.context->GetDevices(&count);
    // There is no skip in this test: create() on the holder has to succeed whether parallel copies
    // are on or off.
    ASSERT_EQ(CL_SUCCESS, libraries.create(context.context, count, devices));
    SharedPtr<Kernel> beta = libraries.getLibraryKernel(context.context.GetPtr(), "beta");
    EXPECT_EQ("beta", NameOf(beta));
    // One release balances the one create(). The kernel loses its API reference, though `beta`
    // keeps the object readable, and a further release is refused as it was before the library was
    // made.
    EXPECT_EQ(CL_SUCCESS, libraries.release(context.context.GetPtr()));
    EXPECT_EQ(0, beta->GetApiRefCount());
    EXPECT_EQ(CL_INVALID_OPERATION, libraries.release(context.context.GetPtr()));
}

} // namespace
