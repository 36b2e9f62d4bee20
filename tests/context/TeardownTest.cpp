/*
 * Checks what remains usable while the OpenCL module shuts down, and after it. Every test forks,
 * tears something down in the child, and judges the result by the child's exit status. Where
 * teardown runs too late for the child to check it, destructor callbacks send one byte each
 * through a pipe that the parent reads once the child has ended. The pipe therefore has to be
 * created before the fork, and each process closes the end it does not use.
 */
#include "ContextTestSupport.h"

#include "ShutdownState.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

using namespace ContextTests;

namespace
{

/// Runs `body` in a forked child and returns its exit status; the child's
/// failed expectations make it exit with 1. Teardown is process-wide, so it
/// never runs in the test process itself.
int RunInChild(const std::function<void()>& body)
{
    // The child inherits a copy of unwritten stdio buffers, and a child that leaves through
    // std::exit would print that text a second time.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        body();
        // A failed ASSERT inside `body` only returns from the lambda, so the failure is picked up
        // here. std::_Exit skips exit handlers and static destructors, which keeps the library's
        // unload from running on top of what the body already tore down.
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives a nonzero result too: an abort, signal 6, becomes 134.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int g_callbackPipe[2];

// The data pointer is not dereferenced: its value is the character to send, which tells the parent
// whose callback ran.
void CL_CALLBACK WriteToPipe(cl_context, void* data)
{
    const char byte = static_cast<char>(reinterpret_cast<intptr_t>(data));
    EXPECT_EQ(1, write(g_callbackPipe[1], &byte, 1));
}

int g_bytesWritten = 0;

// Writes nothing; it only counts its calls within the child.
void CL_CALLBACK WriteByte(cl_mem, void*) { ++g_bytesWritten; }

// Collects all bytes until end of file. The parent's own write end must be closed first, because
// read reports the end only when no process holds one open; otherwise the loop would block
// forever. Both ends are closed afterwards, so each call needs a new pipe.
std::string DrainPipe()
{
    close(g_callbackPipe[1]);
    std::string bytes;
    char byte;
    while (read(g_callbackPipe[0], &byte, 1) == 1)
        bytes += byte;
    close(g_callbackPipe[0]);
    return bytes;
}

TEST(TeardownTest, ShutDownClosesMapsAndKeepsStorage)
{
    EXPECT_EQ(0, RunInChild([] {
        ContextModule& module = Module();
        ScopedContext scoped;
        cl_context context = scoped.handle;
        // Emptying the wrapper leaves the context to the shutdown, with no second release when the
        // wrapper goes out of scope.
        scoped.handle = nullptr;
        ScopedBuffer scopedBuffer(context, 64);
        cl_mem buffer = scopedBuffer.handle;
        scopedBuffer.handle = nullptr;
        const ocl_entry_points entryPoints = reinterpret_cast<_cl_context_int*>(context)->entryPoints;
        // A copy by value, taken while the buffer is alive, to compare with the same record after
        // shutdown.
        const _cl_mem_int bufferRecord = *reinterpret_cast<_cl_mem_int*>(buffer);
        ASSERT_EQ(CL_SUCCESS, module.SetMemObjectDestructorCallback(buffer, WriteByte, nullptr));
        g_bytesWritten = 0;

        module.ShutDown(true);
        EXPECT_FALSE(module.GetContext(context));
        EXPECT_FALSE(module.GetMemoryObject(buffer));
        cl_uint devices = 0;
        EXPECT_EQ(CL_DEVICE_NOT_FOUND,
                  Platform().GetDeviceIDs(nullptr, CL_DEVICE_TYPE_ALL, 0, nullptr, &devices))
            << "the platform's devices are released";
        // Removed objects keep their storage: the handle records are readable
        // (AddressSanitizer reports a read of freed storage here), though the
        // buffer was destroyed.
        EXPECT_EQ(entryPoints.icdDispatch,
                  reinterpret_cast<_cl_context_int*>(context)->entryPoints.icdDispatch);
        EXPECT_EQ(1, g_bytesWritten) << "the buffer's destructor ran";
        const _cl_mem_int* record = reinterpret_cast<_cl_mem_int*>(buffer);
        EXPECT_EQ(bufferRecord.entryPoints.icdDispatch, record->entryPoints.icdDispatch);
        EXPECT_EQ(bufferRecord.entryPoints.crtDispatch, record->entryPoints.crtDispatch);
        EXPECT_EQ(bufferRecord.object, record->object);

        cl_int error = 1;
        // The address of a local gives a non-null handle that the platform does not know as a
        // device.
        cl_device_id device = reinterpret_cast<cl_device_id>(&error);
        EXPECT_EQ(nullptr, module.CreateContext(nullptr, 1, &device, nullptr, nullptr, &error));
        EXPECT_EQ(CL_INVALID_DEVICE, error);
        EXPECT_EQ(nullptr, module.CreateBuffer(context, 0, 16, nullptr, &error));
        EXPECT_EQ(CL_INVALID_CONTEXT, error);
    }));
}

TEST(TeardownTest, ContextCreationDuringShutdownFailsWithACode)
{
    EXPECT_EQ(0, RunInChild([] {
        // A module of its own, so that the platform keeps its devices.
        ContextModule module(&Platform());
        module.Initialize(&FrameworkProxy::OclEntryPoints, nullptr);
        cl_device_id device = CpuDeviceId();
        cl_int error = 1;
        cl_context before = module.CreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
        ASSERT_EQ(CL_SUCCESS, error);
        module.GetContextsMap().CloseForAdding();
        EXPECT_EQ(nullptr, module.CreateContext(nullptr, 1, &device, nullptr, nullptr, &error));
        EXPECT_EQ(CL_OUT_OF_HOST_MEMORY, error);
        EXPECT_EQ(CL_SUCCESS, module.ReleaseContext(before));
        // Meaningful only after `before` is released, since that context would itself keep the
        // device in use. An agent still present now would have been left by the refused attempt.
        EXPECT_EQ(nullptr, CpuRootDevice()->GetDeviceAgent())
            << "the refused context closed the instance it opened";
    }));
}

TEST(TeardownTest, BufferCreationDuringShutdownFailsWithACode)
{
    EXPECT_EQ(0, RunInChild([] {
        ContextModule module(&Platform());
        module.Initialize(&FrameworkProxy::OclEntryPoints, nullptr);
        cl_device_id device = CpuDeviceId();
        cl_int error = 1;
        cl_context context = module.CreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
        ASSERT_EQ(CL_SUCCESS, error);
        // Closes the memory objects but leaves the context registered. The creation below thus
        // gets past the context check and fails at the map, not with CL_INVALID_CONTEXT.
        module.RemoveAllMemObjects(true);
        EXPECT_EQ(nullptr, module.CreateBuffer(context, 0, 16, nullptr, &error));
        EXPECT_EQ(CL_ERR_FAILURE, error) << "the module's map refuses new objects";
    }));
}

TEST(TeardownTest, UnloadAtExitRunsTheContextTeardown)
{
    ASSERT_EQ(0, pipe(g_callbackPipe));
    EXPECT_EQ(0, RunInChild([] {
        close(g_callbackPipe[0]);
        ScopedContext first;
        ScopedContext second;
        ScopedBuffer buffer(second.handle, 128);
        EXPECT_EQ(CL_SUCCESS, Module().SetContextDestructorCallback(first.handle, WriteToPipe,
                                                                    reinterpret_cast<void*>('a')));
        EXPECT_EQ(CL_SUCCESS, Module().SetContextDestructorCallback(second.handle, WriteToPipe,
                                                                    reinterpret_cast<void*>('b')));
        first.handle = second.handle = nullptr;
        buffer.handle = nullptr;
        // exit() runs the library's unload function after the atexit handlers.
        if (::testing::Test::HasFailure())
            std::_Exit(1);
        // Returning instead would end in std::_Exit and skip the unload under test. The status is
        // fixed at 0, so from here on the callbacks' bytes are the evidence.
        std::exit(0);
    }));
    const std::string ran = DrainPipe();
    // Two bytes with both letters present means each callback ran exactly once; the order is left
    // open.
    EXPECT_EQ(2u, ran.size());
    EXPECT_NE(std::string::npos, ran.find('a'));
    EXPECT_NE(std::string::npos, ran.find('b'));
}

TEST(TeardownTest, ContextsReleasedAfterTerminationAreLeftAlone)
{
    ASSERT_EQ(0, pipe(g_callbackPipe));
    EXPECT_EQ(0, RunInChild([] {
        close(g_callbackPipe[0]);
        ScopedContext scoped;
        ScopedBuffer buffer(scoped.handle, 64);
        EXPECT_EQ(CL_SUCCESS, Module().SetContextDestructorCallback(scoped.handle, WriteToPipe,
                                                                    reinterpret_cast<void*>('x')));
        SharedPtr<MemoryObject> held = Module().GetMemoryObject(buffer.handle);
        // The buffer's holder outlives the module: its context is only let go
        // after termination, and then left as it is.
        Zemyx::OpenCL::Utils::UpdateShutdownMode(Zemyx::OpenCL::Utils::PROCESS_SHUTTING_DOWN);
        FrameworkProxy::Destroy();
        EXPECT_TRUE(ContextModule::IsTerminating());
        scoped.handle = nullptr;
        buffer.handle = nullptr;
        // Drops the reference taken before termination, so the buffer and its hold on the context
        // are let go only now.
        held = nullptr;
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }));
    // An 'x' here would mean the context's destructor callback ran despite the termination.
    EXPECT_EQ("", DrainPipe());
}

#ifdef ZEMYXOCL_LIBRARY_PATH
TEST(TeardownTest, UnloadAtDlcloseCompletes)
{
    // A process of its own: this one already holds the library's code, and
    // a second copy would register its LLVM options twice.
    EXPECT_EQ(0, RunInChild([] {
        // On success execl does not return and the probe's exit status becomes the child's. Status
        // 127 therefore means the probe could not be started. The cast gives the variadic call a
        // terminator of pointer type.
        execl(ZEMYX_UNLOAD_PROBE, ZEMYX_UNLOAD_PROBE, ZEMYXOCL_LIBRARY_PATH, static_cast<char*>(nullptr));
        std::_Exit(127);
    }));
}
#endif

} // namespace
