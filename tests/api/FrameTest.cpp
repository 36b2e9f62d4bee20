/*
 * Checks the call frame that wraps each OpenCL entry point: argument logging, host-side tracing
 * callbacks, profiler tasks, and turning exceptions into error codes. The fake calls borrow the
 * table rows of real functions, so a test controls what the module does while the frame treats the
 * call as genuine. Tracing handles and shutdown mode are process-wide state, so handles are scoped
 * by TracedHandle. Cases that change configuration or shutdown mode run in a forked child, whose
 * environment is set before Run, and they report through its exit code and standard output.
 */
#include "ApiCallFrame.h"
#include "ApiFrameState.h"
#include "CountdownAllocation.h"
#include "ApiFunctionTable.h"
#include "ForkedChild.h"
#include "HostSideTracing.h"
#include "ShutdownState.h"
#include "TracingApi.h"
#include "TracingControl.h"

#include <gtest/gtest.h>

#include <CL/cl.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

using namespace Zemyx::OpenCL::Framework;
namespace Tracing = Zemyx::OpenCL::Framework::HostSideTracing;
using ZemyxTest::ForkedChild;

namespace
{

/// What the fake module operation throws.
enum class Throw
{
    Nothing,
    BadAlloc,
    Other,
};

/// A status entry point over a fake module: it stores the value it receives.
/// It takes the row of clGetPlatformIDs so that tests can select its point.
cl_int FakeStatusCall(cl_uint value, cl_uint* received, Throw what = Throw::Nothing)
{
    // Both throws come before the store, so a `received` still at its initial value proves the
    // operation did not finish.
    return ApiCall<ApiFunction::clGetPlatformIDs>(
        [what](FrameworkProxy&, cl_uint value, cl_uint* received) -> cl_int {
            if (what == Throw::BadAlloc)
                throw std::bad_alloc();
            if (what == Throw::Other)
                throw std::runtime_error("module failure");
            *received = value;
            // 7 is the value RewriteArgumentAndResult puts in, so a rewritten argument also
            // changes the module's answer, and the log can show which result was printed.
            return value == 7 ? CL_INVALID_VALUE : CL_SUCCESS;
        },
        [](ApiCallFrame&, Zemyx::OpenCL::Utils::ApiLogger& log, cl_uint value, cl_uint*) {
            // The output pointer is left unprinted, which keeps the expected log line free of
            // addresses: "clGetPlatformIDs(cl_uint value = 3)".
            log.PrintParamTypeAndName("cl_uint value") << value;
        },
        value, received);
}

/// FakeStatusCall whose argument printing throws.
cl_int FakeStatusCallLogThrows(cl_uint value, cl_uint* received)
{
    return ApiCall<ApiFunction::clGetPlatformIDs>(
        [](FrameworkProxy&, cl_uint value, cl_uint* received) -> cl_int {
            *received = value;
            return CL_SUCCESS;
        },
        [](ApiCallFrame&, Zemyx::OpenCL::Utils::ApiLogger&, cl_uint, cl_uint*) {
            // Runs only if the frame prints arguments, so the test that uses it turns the user
            // logger on first.
            throw std::bad_alloc();
        },
        value, received);
}

/// A handle entry point over a fake module, with errcode_ret second as in
/// clCreateUserEvent, whose row it takes.
void* FakeHandleCall(void* handle, cl_int* errcode_ret, Throw what = Throw::Nothing)
{
    // Failures have two channels here: a null return, and a code in `errcode_ret` if the caller
    // gave one. The lambda writes CL_SUCCESS itself, while after a throw the code has to come from
    // the frame.
    return ApiCall<ApiFunction::clCreateUserEvent>(
        [what](FrameworkProxy&, void* handle, cl_int* errcode_ret) -> void* {
            if (what == Throw::BadAlloc)
                throw std::bad_alloc();
            if (what == Throw::Other)
                throw std::runtime_error("module failure");
            if (errcode_ret != nullptr)
                *errcode_ret = CL_SUCCESS;
            return handle;
        },
        [](ApiCallFrame&, Zemyx::OpenCL::Utils::ApiLogger&, void*, cl_int*) {}, handle, errcode_ret);
}

// Fits calls whose first argument is a cl_uint and whose result is a cl_int, as in FakeStatusCall.
// FakeHandleCall has pointers in both places, so tests with this callback must not make that call.
void CL_CALLBACK RewriteArgumentAndResult(cl_uint, Tracing::TracingCallRecord* record, void*)
{
    // argBlock holds pointers to the arguments, not their values, so writing through args[0]
    // changes what the module receives.
    auto* const* args = static_cast<void* const*>(record->argBlock);
    if (record->site == Tracing::TRACING_SITE_ENTER)
        *static_cast<cl_uint*>(args[0]) = 7;
    else
        *static_cast<cl_int*>(record->resultPtr) = 99;
}

/// Enables one handle running `callback` on the fake functions' points.
class TracedHandle
{
public:
    explicit TracedHandle(Tracing::TracingCallback callback)
    {
        // Static, so the address handed to the create call stays valid for as long as any handle
        // lives.
        static int owner;
        EXPECT_EQ(CL_SUCCESS, clCreateTracingHandleZEMYX(&owner, callback, nullptr, &m_handle));
        // Both points are chosen before the handle is enabled. A function left out here would keep
        // the fast road.
        clSetTracingPointZEMYX(m_handle, ApiTracingId::clGetPlatformIDs, CL_TRUE);
        clSetTracingPointZEMYX(m_handle, ApiTracingId::clCreateUserEvent, CL_TRUE);
        EXPECT_EQ(CL_SUCCESS, clEnableTracingZEMYX(m_handle));
    }
    // Destroys the handle while it is still enabled; the tests rely on this alone to end its
    // tracing.
    ~TracedHandle() { clDestroyTracingHandleZEMYX(m_handle); }

private:
    cl_tracing_handle_zemyx m_handle = nullptr;
};

// Changes nothing, so a test can force the whole frame without altering arguments or results.
void CL_CALLBACK Ignore(cl_uint, Tracing::TracingCallRecord*, void*) {}

} // namespace

TEST(ApiFrameTest, CallbacksChangeArgumentsAndResult)
{
    // Trace: the caller passes 3, the enter callback makes it 7, the module stores 7 and answers
    // CL_INVALID_VALUE, and the exit callback replaces that with 99.
    TracedHandle handle(RewriteArgumentAndResult);
    cl_uint received = 0;
    EXPECT_EQ(99, FakeStatusCall(3, &received));
    EXPECT_EQ(7u, received);
}

TEST(ApiFrameTest, ExceptionsStopAtTheCBoundary)
{
    // Once without tracing (the fast road), once with a handle enabled (the
    // whole frame, whose caller count must come back on the exception road too).
    cl_uint count = 0;
    ASSERT_EQ(CL_SUCCESS, clGetPlatformIDs(0, nullptr, &count));
    for (bool traced : {false, true})
    {
        SCOPED_TRACE(traced ? "traced" : "fast road");
        // Optional, so that the handle lives for one round of the loop and its destructor switches
        // tracing off again.
        std::optional<TracedHandle> handle;
        if (traced)
            handle.emplace(Ignore);
        // Confirms that the round takes the road it is named for; a null proxy means the whole
        // frame is needed.
        ASSERT_EQ(traced, ApiFrameState::FastPathProxy(true) == nullptr);
        struct Case
        {
            Throw what;
            cl_int code;
        };
        // std::bad_alloc has its own code; the runtime_error stands for the remaining exceptions,
        // which become CL_OUT_OF_RESOURCES.
        for (Case c : {Case{Throw::BadAlloc, CL_OUT_OF_HOST_MEMORY}, Case{Throw::Other, CL_OUT_OF_RESOURCES}})
        {
            cl_uint received = 0;
            EXPECT_EQ(c.code, FakeStatusCall(1, &received, c.what));
            EXPECT_EQ(0u, received);
            // Starts as success, so a frame that forgot to write the code would be noticed.
            cl_int error = CL_SUCCESS;
            int object = 0;
            EXPECT_EQ(nullptr, FakeHandleCall(&object, &error, c.what));
            EXPECT_EQ(c.code, error);
            // Without an errcode_ret the null handle is the sole sign of failure, and the frame
            // must not write through the null pointer.
            EXPECT_EQ(nullptr, FakeHandleCall(&object, nullptr, c.what));
            // The whole state word is compared, so a caller still counted after an exception would
            // show up as a different value.
            EXPECT_EQ(traced ? Tracing::TRACING_ENABLED : 0u, Tracing::tracingState.load());
        }
        // Ordinary calls must still work after the failures, and a module's own error must pass
        // through unchanged with its output kept.
        cl_uint received = 0;
        EXPECT_EQ(CL_INVALID_VALUE, FakeStatusCall(7, &received));
        EXPECT_EQ(7u, received);
        int object = 0;
        cl_int error = CL_INVALID_VALUE;
        EXPECT_EQ(&object, FakeHandleCall(&object, &error));
        EXPECT_EQ(CL_SUCCESS, error);
    }
}

TEST(ApiFrameTest, FastRoadOnlyWhileNoHandleSelectsTheCall)
{
    cl_uint count = 0;
    ASSERT_EQ(CL_SUCCESS, clGetPlatformIDs(0, nullptr, &count));
    ASSERT_NE(nullptr, ApiFrameState::FastPathProxy(true));
    {
        TracedHandle first(Ignore);
        // Functions without a tracing point keep the fast road.
        EXPECT_EQ(nullptr, ApiFrameState::FastPathProxy(true));
        EXPECT_NE(nullptr, ApiFrameState::FastPathProxy(false));
        {
            // Created and destroyed inside the inner scope, so the check after it sees `first`
            // alone.
            TracedHandle second(Ignore);
        }
        // Disabling one of two handles leaves tracing on.
        EXPECT_EQ(nullptr, ApiFrameState::FastPathProxy(true));
    }
    // Destroying the last enabled handle gives the fast road back.
    EXPECT_NE(nullptr, ApiFrameState::FastPathProxy(true));
}

TEST(ApiFrameTest, PlatformQueriesReachTheModule)
{
    cl_uint count = 0;
    cl_platform_id platform = nullptr;
    EXPECT_EQ(CL_SUCCESS, clGetPlatformIDs(1, &platform, &count));
    EXPECT_EQ(1u, count);
    // An array with zero entries is refused, and so is a query that asks for neither output.
    EXPECT_EQ(CL_INVALID_VALUE, clGetPlatformIDs(0, &platform, nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, clGetPlatformIDs(0, nullptr, nullptr));
    cl_device_id device = nullptr;
    EXPECT_EQ(CL_DEVICE_NOT_FOUND, clGetDeviceIDs(platform, CL_DEVICE_TYPE_GPU, 1, &device, nullptr));
    ASSERT_EQ(CL_SUCCESS, clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr));
    cl_ulong host = 0, deviceTime = 0;
    EXPECT_EQ(CL_SUCCESS, clGetHostTimer(device, &host));
    EXPECT_NE(0u, host);
    EXPECT_EQ(CL_INVALID_VALUE, clGetHostTimer(device, nullptr));
    EXPECT_EQ(CL_SUCCESS, clGetDeviceAndHostTimer(device, &deviceTime, &host));
    // The address of a local int is no platform, so the call must reject it by its value and leave
    // `name` unused.
    int foreign = 0;
    char name[8];
    EXPECT_EQ(CL_INVALID_PLATFORM, clGetPlatformInfo(reinterpret_cast<cl_platform_id>(&foreign),
                                                     CL_PLATFORM_NAME, sizeof(name), name, nullptr));
}

// Cases that need a process whose framework, user logger and tracing
// configuration are made by the case itself; they run in their own ctest entry.
class ApiFrameFreshProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests for the variable's presence, not its value. Skipping in SetUp keeps the test body
        // from running.
        if (std::getenv("ZEMYX_API_FRESH_PROCESS") == nullptr)
            GTEST_SKIP() << "runs in the api_tests_fresh_process entry";
    }
};

TEST_F(ApiFrameFreshProcessTest, ShutdownAnswersOutOfResources)
{
    ForkedChild child;
    child.Env("CL_CONFIG_USER_LOGGER", "I,stdout");
    // Each step returns its own number, so the exit code tells which check failed.
    int code = child.Run([] {
        cl_platform_id platform = nullptr;
        if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS)
            return 1;
        // Stays set for the rest of the process, which is why this happens in the child.
        Zemyx::OpenCL::Utils::UpdateShutdownMode(Zemyx::OpenCL::Utils::PROCESS_SHUTTING_DOWN);
        // A sentinel: the refused call must leave the output at 5.
        cl_uint count = 5;
        if (clGetPlatformIDs(0, nullptr, &count) != CL_OUT_OF_RESOURCES || count != 5)
            return 2;
        int object = 0;
        cl_int error = CL_SUCCESS;
        if (FakeHandleCall(&object, &error) != nullptr || error != CL_OUT_OF_RESOURCES)
            return 3;
        // The lookup has no error code to give, so null is its answer during shutdown.
        if (clGetExtensionFunctionAddress("clHostMemAllocZEMYX") != nullptr)
            return 4;
        return 0;
    });
    EXPECT_EQ(0, code) << child.Stdout();
    // A refused call is still logged with its arguments. The pattern stops before the first
    // pointer value.
    EXPECT_NE(std::string::npos,
              child.Stdout().find("clGetPlatformIDs(cl_uint num_entries = 0, cl_platform_id * platforms = "))
        << child.Stdout();
    EXPECT_NE(std::string::npos, child.Stdout().find(") = CL_OUT_OF_RESOURCES")) << child.Stdout();
}

TEST_F(ApiFrameFreshProcessTest, LogShowsCallerArgumentsAndModuleResult)
{
    ForkedChild child;
    child.Env("CL_CONFIG_USER_LOGGER", "I,stdout");
    int code = child.Run([] {
        TracedHandle handle(RewriteArgumentAndResult);
        cl_uint received = 0;
        return FakeStatusCall(3, &received) == 99 && received == 7 ? 0 : 1;
    });
    EXPECT_EQ(0, code);
    const std::string out = child.Stdout();
    // The caller passed 3 and received 99; the module saw 7 and answered
    // CL_INVALID_VALUE.
    EXPECT_NE(std::string::npos, out.find("clGetPlatformIDs(cl_uint value = 3) = CL_INVALID_VALUE\n"))
        << out;
}

TEST_F(ApiFrameFreshProcessTest, QueriesPrintTheirOutputs)
{
    ForkedChild child;
    child.Env("CL_CONFIG_USER_LOGGER", "I,stdout");
    int code = child.Run([] {
        cl_platform_id platform = nullptr;
        cl_uint count = 0;
        if (clGetPlatformIDs(1, &platform, &count) != CL_SUCCESS)
            return 1;
        // Prints the address the module returned, so that the parent can look for the same text in
        // the log.
        printf("PLATFORM %p\n", static_cast<void*>(platform));
        clGetPlatformIDs(0, nullptr, &count);
        cl_device_id device = nullptr;
        if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_GPU, 1, &device, &count) != CL_DEVICE_NOT_FOUND)
            return 2;
        if (clGetExtensionFunctionAddress(nullptr) != nullptr)
            return 3;
        return 0;
    });
    EXPECT_EQ(0, code);
    const std::string out = child.Stdout();
    const size_t mark = out.find("PLATFORM ");
    ASSERT_NE(std::string::npos, mark) << out;
    // 9 is the length of "PLATFORM ". With the mark at 100 and the newline at 123, the pointer is
    // the 14 characters from 109.
    const std::string pointer = out.substr(mark + 9, out.find('\n', mark) - mark - 9);
    EXPECT_NE(std::string::npos, out.find(") = CL_SUCCESS, platforms: " + pointer + "\n")) << out;
    EXPECT_NE(std::string::npos, out.find("num_entries = 0, cl_platform_id * platforms = 0, cl_uint * num_platforms = ")) << out;
    // The count-only query has no array, so its line must not end in an empty list.
    EXPECT_EQ(std::string::npos, out.find("platforms: \n")) << out;
    EXPECT_NE(std::string::npos, out.find(") = CL_DEVICE_NOT_FOUND\n")) << out;
    EXPECT_NE(std::string::npos, out.find("clGetExtensionFunctionAddress(const char *funcname = NULL)"))
        << out;
}

namespace
{

// Counters and objects behind the fake profiler functions. They are global because captureless
// lambdas serve as the callbacks and hand out the addresses of `domain` and `name`.
struct TvqCounts
{
    int idCreate = 0;
    int stringCreate = 0;
    int taskBegin = 0;
    int taskEnd = 0;
    int idDestroy = 0;
    __tvq_domain domain{1, "OpenCL.API", {}};
    __tvq_string_handle name{"clGetPlatformIDs", {}};
} tvq;

void InstallTvq(bool withStringCreate)
{
    __tvq_domain_create_ptr__3_0 = [](const char*) { return &tvq.domain; };
    // The unary plus turns the lambda into a function pointer, giving both branches of the
    // conditional a common type.
    __tvq_string_handle_create_ptr__3_0 =
        withStringCreate ? +[](const char*) {
            ++tvq.stringCreate;
            return &tvq.name;
        }
                         : nullptr;
    __tvq_id_create = [](const __tvq_domain*, __tvq_id) { ++tvq.idCreate; };
    __tvq_id_destroy = [](const __tvq_domain*, __tvq_id) { ++tvq.idDestroy; };
    __tvq_task_begin = [](const __tvq_domain*, __tvq_id, __tvq_id, __tvq_string_handle*) {
        ++tvq.taskBegin;
    };
    __tvq_task_end = [](const __tvq_domain*) { ++tvq.taskEnd; };
}

} // namespace

TEST_F(ApiFrameFreshProcessTest, ProfilerTaskAroundEveryCall)
{
    ForkedChild child;
    child.Env("CL_CONFIG_USE_TVQ_API", "True").Env("CL_TVQ_CONFIG_ENABLE_API_TRACING", "True");
    int code = child.Run([] {
        // Installed before the first API call, so that the framework finds the fake functions when
        // it starts.
        InstallTvq(true);
        cl_uint count = 0;
        for (int i = 0; i < 3; ++i)
            clGetPlatformIDs(0, nullptr, &count);
        // One string per thread and function (the framework's own handles
        // were made at start-up, before the first count).
        const int stringsBefore = tvq.stringCreate;
        clGetPlatformIDs(0, nullptr, &count);
        if (tvq.stringCreate != stringsBefore)
            return 1;
        // Three calls in the loop and one after it make four, each with one id created and
        // destroyed and one task begun and ended.
        if (tvq.taskBegin != 4 || tvq.taskEnd != 4 || tvq.idCreate != 4 || tvq.idDestroy != 4)
            return 2;
        // A disabled domain leaves only the name creation.
        tvq.domain.flags = 0;
        clGetPlatformIDs(0, nullptr, &count);
        return tvq.taskBegin == 4 && tvq.idCreate == 4 ? 0 : 3;
    });
    EXPECT_EQ(0, code);
}

TEST_F(ApiFrameFreshProcessTest, MissingStringCreatorIsRetriedEveryCall)
{
    ForkedChild child;
    child.Env("CL_CONFIG_USE_TVQ_API", "True").Env("CL_TVQ_CONFIG_ENABLE_API_TRACING", "True");
    int code = child.Run([] {
        InstallTvq(false);
        cl_uint count = 0;
        clGetPlatformIDs(0, nullptr, &count);
        // The creator appears later: the next call makes the name once.
        __tvq_string_handle_create_ptr__3_0 = [](const char*) {
            ++tvq.stringCreate;
            return &tvq.name;
        };
        clGetPlatformIDs(0, nullptr, &count);
        clGetPlatformIDs(0, nullptr, &count);
        // Three calls begin three tasks, so the first was wrapped even without a name, while the
        // name is made once.
        return tvq.stringCreate == 1 && tvq.taskBegin == 3 ? 0 : 1;
    });
    EXPECT_EQ(0, code);
}

namespace
{

void CL_CALLBACK ReplaceAddress(cl_uint, Tracing::TracingCallRecord* record, void*)
{
    // The result here is itself a pointer, hence void**. The made-up address is compared and
    // printed, never followed.
    if (record->site == Tracing::TRACING_SITE_EXIT)
        *static_cast<void**>(record->resultPtr) = reinterpret_cast<void*>(0x1234);
}

} // namespace

// Unlike the status call's line, which keeps the module's result, the lookup's line shows the
// address the exit callback put in.
TEST_F(ApiFrameFreshProcessTest, LookupExitCallbackChangesAddressAndLog)
{
    ForkedChild child;
    child.Env("CL_CONFIG_USER_LOGGER", "I,stdout");
    int code = child.Run([] {
        static int owner;
        cl_tracing_handle_zemyx handle = nullptr;
        clCreateTracingHandleZEMYX(&owner, ReplaceAddress, nullptr, &handle);
        // TracedHandle selects other functions, so this handle is built by hand.
        clSetTracingPointZEMYX(handle, ApiTracingId::clGetExtensionFunctionAddress, CL_TRUE);
        clEnableTracingZEMYX(handle);
        void* address = clGetExtensionFunctionAddress("clHostMemAllocZEMYX");
        clDestroyTracingHandleZEMYX(handle);
        return address == reinterpret_cast<void*>(0x1234) ? 0 : 1;
    });
    EXPECT_EQ(0, code);
    EXPECT_NE(std::string::npos,
              child.Stdout().find("clGetExtensionFunctionAddress(const char *funcname = "
                                  "clHostMemAllocZEMYX) = 0x1234"))
        << child.Stdout();
}

TEST_F(ApiFrameFreshProcessTest, FailuresOfTheLogLineStopAtTheCBoundary)
{
    ForkedChild child;
    child.Env("CL_CONFIG_USER_LOGGER", "I,stdout");
    int code = child.Run([] {
        cl_uint count = 0;
        // Gets the framework started first, so that its start-up allocations are not among those
        // made to fail below.
        if (clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS)
            return 1;
        // Printing the arguments fails: the operation does not run.
        cl_uint received = 0;
        if (FakeStatusCallLogThrows(5, &received) != CL_OUT_OF_HOST_MEMORY || received != 0)
            return 2;
        // Each allocation of the frame fails in turn: before the operation the
        // call answers CL_OUT_OF_HOST_MEMORY without running it, after it the
        // result stands; nothing is thrown.
        bool sawFailure = false;
        // Each round moves the failure one allocation further into the call, until a round ends
        // with the failure unused.
        for (int n = 1; n < 200; ++n)
        {
            received = 0;
            ZemyxTest::FailAllocationAfter(n);
            const cl_int result = FakeStatusCall(3, &received);
            // Disarmed right after the call, so that no later allocation in the child is hit.
            const bool consumed = ZemyxTest::DisarmAllocationFailure();
            // Two outcomes are allowed: out of memory with `received` at 0, or success with 3. Out
            // of memory with 3 would mean the operation ran and its result was lost, and gives
            // exit code 3.
            if (result == CL_OUT_OF_HOST_MEMORY && received == 0)
                sawFailure = true;
            else if (result != CL_SUCCESS || received != 3)
                return 3;
            // An unused failure means the call has no allocations left to test. Code 4 reports
            // that no round ever failed, in which case the loop would have proved nothing.
            if (!consumed)
                return sawFailure ? 0 : 4;
        }
        return 5;
    });
    EXPECT_EQ(0, code) << child.Stdout() << child.Stderr();
}
