/*
 * Checks call tracing from the control functions down to the callbacks. A test creates a handle
 * around a callback, switches on tracing points, enables the handle and makes API calls, mostly
 * clGetPlatformIDs because it needs no context; the callback runs inside that call and leaves its
 * result in user data the test then reads. The list of enabled handles, the state word and the
 * correlation counter are shared by the whole process, so a test must leave no handle enabled.
 * Points are set before enabling, and handles left to the fixture are destroyed when the test
 * ends.
 */
#include "ApiFunctionTable.h"
#include "HostSideTracing.h"
#include "TracingControl.h"

#include <gtest/gtest.h>

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <immintrin.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Framework;
namespace Tracing = Zemyx::OpenCL::Framework::HostSideTracing;

namespace
{

// What one callback run saw, copied out of the record so the test can read it after the traced
// call has returned. The slot pointer is kept only for comparison.
struct Seen
{
    std::string tag;
    cl_uint functionId;
    cl_uint site;
    cl_uint callId;
    cl_ulong* clientSlot;
    std::string apiName;
};

// User data for the recording callback. Several recorders can share one log, so the tags show the
// order in which handles ran.
struct Recorder
{
    std::string tag;
    std::vector<Seen>* log;
};

// Appends without a lock, so it suits only tests that make their traced calls from one thread. It
// reads the user data unchecked: a handle made with null user data must not have a point switched
// on.
void CL_CALLBACK Record(cl_uint functionId, Tracing::TracingCallRecord* record, void* userData)
{
    auto* recorder = static_cast<Recorder*>(userData);
    recorder->log->push_back(Seen{recorder->tag, functionId, record->site, record->callId,
                                  record->clientSlot, record->apiName});
}

/// Handles made, enabled and destroyed by one test; destroying them also
/// disables them.
class TracingTest : public ::testing::Test
{
protected:
    // Runs before a test enables any handle, so this call does not appear in the log.
    void SetUp() override
    {
        cl_platform_id platform = nullptr;
        ASSERT_EQ(CL_SUCCESS, clGetPlatformIDs(1, &platform, nullptr));
        m_platform = platform;
    }
    // The state word has to be 0 at the end: no handle enabled and no traced call still counted
    // in.
    void TearDown() override
    {
        for (cl_tracing_handle_zemyx handle : m_handles)
            EXPECT_EQ(CL_SUCCESS, clDestroyTracingHandleZEMYX(handle));
        EXPECT_EQ(0u, Tracing::tracingState.load());
    }

    // Returns a handle with its points set but not yet enabled. The recorder is passed on by
    // address, so it has to stay in place while the handle can be called.
    cl_tracing_handle_zemyx Make(Recorder& recorder, std::initializer_list<cl_uint> points)
    {
        cl_tracing_handle_zemyx handle = nullptr;
        EXPECT_EQ(CL_SUCCESS, clCreateTracingHandleZEMYX(this, Record, &recorder, &handle));
        for (cl_uint point : points)
            EXPECT_EQ(CL_SUCCESS, clSetTracingPointZEMYX(handle, point, CL_TRUE));
        // The handle is destroyed at the end of the test. A test that destroys its handle itself
        // must not create it here, because the second destroy would be refused and fail the test.
        m_handles.push_back(handle);
        return handle;
    }

    cl_platform_id m_platform = nullptr;
    std::vector<cl_tracing_handle_zemyx> m_handles;
    std::vector<Seen> m_log;
};

} // namespace

TEST_F(TracingTest, HandleSeesEnterAndExitOfItsFunctionOnly)
{
    Recorder recorder{"A", &m_log};
    cl_tracing_handle_zemyx handle = Make(recorder, {ApiTracingId::clGetPlatformIDs});
    ASSERT_EQ(CL_SUCCESS, clEnableTracingZEMYX(handle));

    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, clGetPlatformIDs(0, nullptr, &count));
    char name[64];
    // No point is switched on for this function, so the log stays at two entries; with it traced
    // there would be four.
    EXPECT_EQ(CL_SUCCESS, clGetPlatformInfo(m_platform, CL_PLATFORM_NAME, sizeof(name), name, nullptr));

    ASSERT_EQ(2u, m_log.size());
    // Checks the number itself and not the enumerator, so a shift in the numbering is noticed.
    EXPECT_EQ(82u, m_log[0].functionId);
    EXPECT_EQ(Tracing::TRACING_SITE_ENTER, m_log[0].site);
    EXPECT_EQ(Tracing::TRACING_SITE_EXIT, m_log[1].site);
    // Enter and exit of one call share the call id and the client slot, which lets a client match
    // the two and carry a value between them.
    EXPECT_EQ(m_log[0].callId, m_log[1].callId);
    EXPECT_EQ(m_log[0].clientSlot, m_log[1].clientSlot);
    EXPECT_EQ("clGetPlatformIDs", m_log[0].apiName);
}

TEST_F(TracingTest, HandlesRunInListOrderAndDisableMovesTheLast)
{
    Recorder a{"A", &m_log}, b{"B", &m_log}, c{"C", &m_log};
    const cl_uint point = ApiTracingId::clGetPlatformIDs;
    cl_tracing_handle_zemyx ha = Make(a, {point}), hb = Make(b, {point}), hc = Make(c, {point});
    for (auto handle : {ha, hb, hc})
        ASSERT_EQ(CL_SUCCESS, clEnableTracingZEMYX(handle));
    // The list is A, B, C. Removing A moves the last handle into its place, giving C, B. Enter and
    // exit both walk the list forwards, so one call logs "CB" twice.
    ASSERT_EQ(CL_SUCCESS, clDisableTracingZEMYX(ha));

    cl_uint count = 0;
    ASSERT_EQ(CL_SUCCESS, clGetPlatformIDs(0, nullptr, &count));
    std::string order;
    for (const Seen& seen : m_log)
        order += seen.tag;
    EXPECT_EQ("CBCB", order);
    // Starts as the opposite of the expected answer, and the first answer is in turn the opposite
    // of the second, so both queries have to write.
    cl_bool enabled = CL_TRUE;
    EXPECT_EQ(CL_SUCCESS, clGetTracingStateZEMYX(ha, &enabled));
    EXPECT_EQ(CL_FALSE, enabled);
    EXPECT_EQ(CL_SUCCESS, clGetTracingStateZEMYX(hb, &enabled));
    EXPECT_EQ(CL_TRUE, enabled);
}

TEST_F(TracingTest, ControlFunctionsRejectBadArguments)
{
    Recorder recorder{"A", &m_log};
    cl_tracing_handle_zemyx handle = Make(recorder, {});
    cl_tracing_handle_zemyx out = nullptr;
    // Its address serves only as a first argument that is not null.
    int owner = 0;
    EXPECT_EQ(CL_INVALID_VALUE, clCreateTracingHandleZEMYX(nullptr, Record, nullptr, &out));
    EXPECT_EQ(CL_INVALID_VALUE, clCreateTracingHandleZEMYX(&owner, nullptr, nullptr, &out));
    EXPECT_EQ(CL_INVALID_VALUE, clCreateTracingHandleZEMYX(&owner, Record, nullptr, nullptr));
    // Points run from 0 to 120: 120 is the last one accepted and 121 the first one refused.
    EXPECT_EQ(CL_SUCCESS, clSetTracingPointZEMYX(handle, 120, CL_TRUE));
    EXPECT_EQ(CL_INVALID_VALUE, clSetTracingPointZEMYX(handle, 121, CL_TRUE));
    EXPECT_EQ(CL_INVALID_VALUE, clSetTracingPointZEMYX(nullptr, 1, CL_TRUE));
    EXPECT_EQ(CL_INVALID_VALUE, clEnableTracingZEMYX(nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, clDisableTracingZEMYX(nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, clDestroyTracingHandleZEMYX(nullptr));
    EXPECT_EQ(CL_INVALID_VALUE, clGetTracingStateZEMYX(handle, nullptr));
    // Disabling a handle that is not enabled; enabling twice.
    EXPECT_EQ(CL_INVALID_VALUE, clDisableTracingZEMYX(handle));
    EXPECT_EQ(CL_SUCCESS, clEnableTracingZEMYX(handle));
    EXPECT_EQ(CL_INVALID_VALUE, clEnableTracingZEMYX(handle));
    // The refused second enable must not have listed the handle twice.
    EXPECT_EQ(1u, Tracing::tracingHandleCount.load());
}

TEST_F(TracingTest, SeventeenthEnableIsOutOfResources)
{
    // Made at full size at once: the handles keep the addresses of the elements, which would move
    // if the vector grew.
    std::vector<Recorder> recorders(17, Recorder{"x", &m_log});
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(CL_SUCCESS, clEnableTracingZEMYX(Make(recorders[i], {})));
    EXPECT_EQ(CL_OUT_OF_RESOURCES, clEnableTracingZEMYX(Make(recorders[16], {})));
    // The refused enable leaves the count at its limit of 16. The seventeenth handle still exists
    // and is destroyed with the others.
    EXPECT_EQ(Tracing::MAX_TRACING_HANDLES, Tracing::tracingHandleCount.load());
}

TEST_F(TracingTest, NoEnabledHandleLeavesTheCorrelationCounter)
{
    Recorder recorder{"A", &m_log};
    cl_tracing_handle_zemyx handle = Make(recorder, {ApiTracingId::clGetPlatformIDs});
    ASSERT_EQ(CL_SUCCESS, clEnableTracingZEMYX(handle));
    ASSERT_EQ(CL_SUCCESS, clDisableTracingZEMYX(handle));
    // Read after the handle is disabled, so a difference could only come from the call that
    // follows. With no handle enabled, that call has to skip the counter as well as the callback.
    const cl_uint before = Tracing::tracingCorrelationId.load();
    cl_uint count = 0;
    ASSERT_EQ(CL_SUCCESS, clGetPlatformIDs(0, nullptr, &count));
    EXPECT_EQ(before, Tracing::tracingCorrelationId.load());
    EXPECT_TRUE(m_log.empty());
}

TEST_F(TracingTest, DestroyingAnEnabledHandleDisablesIt)
{
    Recorder recorder{"A", &m_log};
    cl_tracing_handle_zemyx handle = nullptr;
    // Created directly and not through the fixture's helper, because this test destroys the handle
    // itself.
    ASSERT_EQ(CL_SUCCESS, clCreateTracingHandleZEMYX(this, Record, &recorder, &handle));
    ASSERT_EQ(CL_SUCCESS, clSetTracingPointZEMYX(handle, ApiTracingId::clGetPlatformIDs, CL_TRUE));
    ASSERT_EQ(CL_SUCCESS, clEnableTracingZEMYX(handle));
    ASSERT_EQ(CL_SUCCESS, clDestroyTracingHandleZEMYX(handle));
    EXPECT_EQ(0u, Tracing::tracingHandleCount.load());
    // With the last enabled handle gone, the enabled flag has to be cleared too, so that later
    // calls take the untraced path.
    EXPECT_EQ(0u, Tracing::tracingState.load() & Tracing::TRACING_ENABLED);
    cl_uint count = 0;
    ASSERT_EQ(CL_SUCCESS, clGetPlatformIDs(0, nullptr, &count));
    EXPECT_TRUE(m_log.empty());
}

namespace
{

// User data for the callback below. The results start as CL_SUCCESS, so a callback that never ran
// fails the checks for CL_INVALID_OPERATION.
struct Reentry
{
    cl_tracing_handle_zemyx handle;
    cl_int enableResult = CL_SUCCESS;
    cl_int stateResult = CL_SUCCESS;
};

// Makes its control calls on enter only, so the exit callback cannot overwrite the results.
void CL_CALLBACK CallControlFromCallback(cl_uint, Tracing::TracingCallRecord* record, void* userData)
{
    auto* reentry = static_cast<Reentry*>(userData);
    if (record->site != Tracing::TRACING_SITE_ENTER)
        return;
    cl_bool enabled = CL_FALSE;
    reentry->enableResult = clDisableTracingZEMYX(reentry->handle);
    reentry->stateResult = clGetTracingStateZEMYX(reentry->handle, &enabled);
}

} // namespace

TEST_F(TracingTest, ControlCallInsideACallbackIsRefused)
{
    Reentry reentry{};
    cl_tracing_handle_zemyx handle = nullptr;
    ASSERT_EQ(CL_SUCCESS, clCreateTracingHandleZEMYX(this, CallControlFromCallback, &reentry, &handle));
    m_handles.push_back(handle);
    // The handle exists only after the user data was passed to its creation, so it is filled in
    // here, before enabling lets the callback run.
    reentry.handle = handle;
    ASSERT_EQ(CL_SUCCESS, clSetTracingPointZEMYX(handle, ApiTracingId::clGetPlatformIDs, CL_TRUE));
    ASSERT_EQ(CL_SUCCESS, clEnableTracingZEMYX(handle));
    cl_uint count = 0;
    ASSERT_EQ(CL_SUCCESS, clGetPlatformIDs(0, nullptr, &count));
    // A control call waits for traced calls in progress. Made from inside one it would wait for
    // itself, so it has to be refused at once.
    EXPECT_EQ(CL_INVALID_OPERATION, reentry.enableResult);
    EXPECT_EQ(CL_INVALID_OPERATION, reentry.stateResult);
}

namespace
{

// Two one-shot signals: the callback reports that it is inside the call, then waits for the test
// to let it go. Each latch may be counted down only once, so the handle may see only one traced
// call.
struct Blocker
{
    std::latch entered{1};
    std::latch release{1};
};

void CL_CALLBACK BlockOnEnter(cl_uint, Tracing::TracingCallRecord* record, void* userData)
{
    auto* blocker = static_cast<Blocker*>(userData);
    // Exit passes straight through; counting down again there would take the latch below zero.
    if (record->site != Tracing::TRACING_SITE_ENTER)
        return;
    blocker->entered.count_down();
    blocker->release.wait();
}

} // namespace

TEST_F(TracingTest, ControlCallWaitsForTracedCallInProgress)
{
    Blocker blocker;
    cl_tracing_handle_zemyx handle = nullptr;
    ASSERT_EQ(CL_SUCCESS, clCreateTracingHandleZEMYX(this, BlockOnEnter, &blocker, &handle));
    m_handles.push_back(handle);
    ASSERT_EQ(CL_SUCCESS, clSetTracingPointZEMYX(handle, ApiTracingId::clGetPlatformIDs, CL_TRUE));
    ASSERT_EQ(CL_SUCCESS, clEnableTracingZEMYX(handle));

    // Runs on its own thread, because the call stays blocked in its callback until the test
    // releases it.
    std::thread traced([] {
        cl_uint count = 0;
        clGetPlatformIDs(0, nullptr, &count);
    });
    // Without this wait the control call could start before the traced call and return at once.
    blocker.entered.wait();
    auto control = std::async(std::launch::async, [handle] {
        cl_bool enabled = CL_FALSE;
        return clGetTracingStateZEMYX(handle, &enabled);
    });
    // Shows only that the control call has not returned within 50 ms. A slow thread start also
    // ends in a timeout, so a busy machine cannot make this check fail.
    EXPECT_EQ(std::future_status::timeout, control.wait_for(std::chrono::milliseconds(50)));
    // Has to come before the result is fetched: the control call waits for the traced call, which
    // waits for this latch.
    blocker.release.count_down();
    EXPECT_EQ(CL_SUCCESS, control.get());
    traced.join();
}

TEST_F(TracingTest, TracedCallsOnSeveralThreadsWhileHandlesChange)
{
    // Atomic, because callbacks run on four threads at once.
    std::atomic<unsigned> calls{0};
    struct Counter
    {
        static void CL_CALLBACK Count(cl_uint, Tracing::TracingCallRecord*, void* userData)
        {
            static_cast<std::atomic<unsigned>*>(userData)->fetch_add(1);
        }
    };
    cl_tracing_handle_zemyx handle = nullptr;
    ASSERT_EQ(CL_SUCCESS, clCreateTracingHandleZEMYX(this, Counter::Count, &calls, &handle));
    m_handles.push_back(handle);
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            while (!stop.load())
            {
                cl_uint count = 0;
                clGetPlatformIDs(0, nullptr, &count);
            }
        });
    for (int round = 0; round < 200; ++round)
    {
        // The point is off in rounds 0, 3, 6 and so on, and on in the other rounds, so callers
        // also meet an enabled handle that does not want their call. It is changed only while the
        // handle is disabled.
        clSetTracingPointZEMYX(handle, ApiTracingId::clGetPlatformIDs, round % 3 != 0);
        EXPECT_EQ(CL_SUCCESS, clEnableTracingZEMYX(handle));
        EXPECT_EQ(CL_SUCCESS, clDisableTracingZEMYX(handle));
    }
    stop.store(true);
    for (std::thread& caller : callers)
        caller.join();
    // Checked after the joins, since a caller still inside a call could be counted in the state
    // word.
    EXPECT_EQ(0u, Tracing::tracingState.load());
}

TEST_F(TracingTest, StaleAndForeignHandlesAreRefused)
{
    cl_tracing_handle_zemyx handle = nullptr;
    // Null user data is fine here: no point is switched on, so the callback is never called.
    ASSERT_EQ(CL_SUCCESS, clCreateTracingHandleZEMYX(this, Record, nullptr, &handle));
    ASSERT_EQ(CL_SUCCESS, clEnableTracingZEMYX(handle));
    ASSERT_EQ(CL_SUCCESS, clDestroyTracingHandleZEMYX(handle));
    // Never dereferenced: the handle is looked up among the live ones first.
    ApiTracingHandle foreign{this, nullptr};
    // Two kinds of unknown handle: one that was live until its destruction, and one that was never
    // created by the control functions.
    for (cl_tracing_handle_zemyx stale : {handle, &foreign})
    {
        cl_bool enabled = CL_TRUE;
        EXPECT_EQ(CL_INVALID_VALUE, clDestroyTracingHandleZEMYX(stale));
        EXPECT_EQ(CL_INVALID_VALUE, clEnableTracingZEMYX(stale));
        EXPECT_EQ(CL_INVALID_VALUE, clDisableTracingZEMYX(stale));
        EXPECT_EQ(CL_INVALID_VALUE, clGetTracingStateZEMYX(stale, &enabled));
        EXPECT_EQ(CL_INVALID_VALUE,
                  clSetTracingPointZEMYX(stale, ApiTracingId::clGetPlatformIDs, CL_TRUE));
    }
    EXPECT_EQ(0u, Tracing::tracingHandleCount.load());
}

TEST_F(TracingTest, ControlCallsReturnUnderContinuousTracedLoadFromEightThreads)
{
    // Calls on eight threads overlap, so that some traced call is nearly
    // always in progress: a control call may wait only for the calls already
    // in progress, not for a moment without any.
    struct Busy
    {
        // The pauses stretch each traced call so that calls on different threads overlap.
        static void CL_CALLBACK Spin(cl_uint, Tracing::TracingCallRecord*, void*)
        {
            for (int i = 0; i < 200; ++i)
                _mm_pause();
        }
    };
    cl_tracing_handle_zemyx load = nullptr;
    ASSERT_EQ(CL_SUCCESS, clCreateTracingHandleZEMYX(this, Busy::Spin, nullptr, &load));
    m_handles.push_back(load);
    ASSERT_EQ(CL_SUCCESS, clSetTracingPointZEMYX(load, ApiTracingId::clGetPlatformIDs, CL_TRUE));
    ASSERT_EQ(CL_SUCCESS, clEnableTracingZEMYX(load));
    // Has no points, so switching it on and off changes the handle list without adding callbacks
    // to the load.
    cl_tracing_handle_zemyx toggled = nullptr;
    ASSERT_EQ(CL_SUCCESS, clCreateTracingHandleZEMYX(this, Busy::Spin, nullptr, &toggled));
    m_handles.push_back(toggled);

    constexpr int kThreads = 8;
    std::atomic<bool> stop{false};
    std::latch started(kThreads);
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t)
        callers.emplace_back([&] {
            started.count_down();
            while (!stop.load())
            {
                cl_uint count = 0;
                clGetPlatformIDs(0, nullptr, &count);
            }
        });
    // The control calls start only once all eight threads are running.
    started.wait();
    // Runs on its own thread so that the test can stop waiting. It makes 100 control calls, gives
    // up at the first refusal, and then checks that the handle ended up disabled.
    auto control = std::async(std::launch::async, [toggled] {
        for (int i = 0; i < 50; ++i)
        {
            if (clEnableTracingZEMYX(toggled) != CL_SUCCESS ||
                clDisableTracingZEMYX(toggled) != CL_SUCCESS)
                return false;
        }
        cl_bool enabled = CL_TRUE;
        return clGetTracingStateZEMYX(toggled, &enabled) == CL_SUCCESS && enabled == CL_FALSE;
    });
    // A hang guard only: starved control calls never return under the load.
    const bool returned = control.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // The load ends before the result is judged: starved control calls can then finish, so
    // fetching the result does not hang.
    stop.store(true);
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_TRUE(returned) << "control calls starved by traced calls";
    EXPECT_TRUE(control.get());
}

TEST_F(TracingTest, CommandBufferCallsRunNoCallback)
{
    // Every tracing point on: the command-buffer functions still call no
    // handle, while a traced function next to them does.
    Recorder recorder{"A", &m_log};
    cl_tracing_handle_zemyx handle = Make(recorder, {});
    for (cl_uint point = 0; point <= 120; ++point)
        clSetTracingPointZEMYX(handle, point, CL_TRUE);
    ASSERT_EQ(CL_SUCCESS, clEnableTracingZEMYX(handle));
    auto create = reinterpret_cast<clCreateCommandBufferKHRZEMYX_fn>(
        clGetExtensionFunctionAddressForPlatform(m_platform, "clCreateCommandBufferKHR"));
    auto info = reinterpret_cast<clGetCommandBufferInfoKHRZEMYX_fn>(
        clGetExtensionFunctionAddressForPlatform(m_platform, "clGetCommandBufferInfoKHR"));
    auto finalize = reinterpret_cast<clFinalizeCommandBufferKHRZEMYX_fn>(
        clGetExtensionFunctionAddressForPlatform(m_platform, "clFinalizeCommandBufferKHR"));
    auto release = reinterpret_cast<clReleaseCommandBufferKHRZEMYX_fn>(
        clGetExtensionFunctionAddressForPlatform(m_platform, "clReleaseCommandBufferKHR"));
    // Fatal, because the calls below go through these pointers.
    ASSERT_TRUE(create && info && finalize && release);
    cl_int error = 1;
    // Null arguments are enough: a traced function reports its enter even for a call it refuses,
    // so tracing here would still show in the log.
    EXPECT_EQ(nullptr, create(0, nullptr, nullptr, &error));
    EXPECT_EQ(CL_INVALID_VALUE, error);
    cl_uint state = 0;
    EXPECT_EQ(CL_INVALID_COMMAND_BUFFER_KHR,
              info(nullptr, CL_COMMAND_BUFFER_STATE_KHR, sizeof(state), &state, nullptr));
    EXPECT_EQ(CL_INVALID_COMMAND_BUFFER_KHR, finalize(nullptr));
    EXPECT_EQ(CL_INVALID_COMMAND_BUFFER_KHR, release(nullptr));
    cl_uint count = 0;
    EXPECT_EQ(CL_SUCCESS, clGetPlatformIDs(0, nullptr, &count));
    // With every point on, the look-ups above may be in the log too, so the test searches it by
    // name instead of counting entries.
    bool sawPlatformIds = false;
    for (const Seen& seen : m_log)
    {
        EXPECT_EQ(std::string::npos, seen.apiName.find("CommandBuffer")) << seen.apiName;
        sawPlatformIds = sawPlatformIds || seen.apiName == "clGetPlatformIDs";
    }
    EXPECT_TRUE(sawPlatformIds);
}

TEST_F(TracingTest, TheKhrSubGroupQueryRunsNoCallbackWhileThePlainOneRunsBoth)
{
    Recorder recorder{"A", &m_log};
    cl_tracing_handle_zemyx handle = Make(recorder, {});
    for (cl_uint point = 0; point <= 120; ++point)
        clSetTracingPointZEMYX(handle, point, CL_TRUE);
    ASSERT_EQ(CL_SUCCESS, clEnableTracingZEMYX(handle));
    auto khr = reinterpret_cast<decltype(&clGetKernelSubGroupInfoKHR)>(
        clGetExtensionFunctionAddressForPlatform(m_platform, "clGetKernelSubGroupInfoKHR"));
    ASSERT_NE(nullptr, khr);
    // Drops whatever the look-up logged, so the log holds only what the two queries add.
    m_log.clear();
    size_t value = 0;
    const size_t local = 8;
    EXPECT_EQ(CL_INVALID_KERNEL, khr(nullptr, nullptr, CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE,
                                     sizeof(local), &local, sizeof(value), &value, nullptr));
    // Has to be checked before the plain query runs, since both share the log.
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(CL_INVALID_KERNEL,
              clGetKernelSubGroupInfo(nullptr, nullptr, CL_KERNEL_MAX_SUB_GROUP_SIZE_FOR_NDRANGE,
                                      sizeof(local), &local, sizeof(value), &value, nullptr));
    // The plain query refuses the same null kernel and still reports enter and exit, so the empty
    // log before it is not due to the refusal.
    ASSERT_EQ(2u, m_log.size());
    EXPECT_EQ(static_cast<cl_uint>(ApiTracingId::clGetKernelSubGroupInfo), m_log[0].functionId);
    EXPECT_EQ(Tracing::TRACING_SITE_ENTER, m_log[0].site);
    EXPECT_EQ(Tracing::TRACING_SITE_EXIT, m_log[1].site);
    EXPECT_EQ("clGetKernelSubGroupInfo", m_log[1].apiName);
}
