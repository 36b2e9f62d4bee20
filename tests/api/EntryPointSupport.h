#pragma once

// What the entry-point tests share: a context and queue made through the
// exported functions, and a tracing client over chosen functions.

#include "ApiFunctionTable.h"
#include "HostSideTracing.h"
#include "TracingControl.h"

#include <gtest/gtest.h>

#include <CL/cl.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace EntryPointTests
{

namespace Tracing = Zemyx::OpenCL::Framework::HostSideTracing;
namespace TracingId = Zemyx::OpenCL::Framework::ApiTracingId;

/// The platform's CPU device and a context over it, made and released through
/// the exported functions.
class ContextFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CL_SUCCESS, clGetPlatformIDs(1, &platform, nullptr));
        ASSERT_EQ(CL_SUCCESS, clGetDeviceIDs(platform, CL_DEVICE_TYPE_CPU, 1, &device, nullptr));
        cl_int error = CL_INVALID_VALUE;
        context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
        ASSERT_EQ(CL_SUCCESS, error);
        ASSERT_NE(nullptr, context);
        queue = clCreateCommandQueueWithProperties(context, device, nullptr, &error);
        ASSERT_EQ(CL_SUCCESS, error);
    }
    void TearDown() override
    {
        if (queue != nullptr)
        {
            EXPECT_EQ(CL_SUCCESS, clFinish(queue));
            EXPECT_EQ(CL_SUCCESS, clReleaseCommandQueue(queue));
        }
        if (context != nullptr)
        {
            EXPECT_EQ(CL_SUCCESS, clReleaseContext(context));
        }
    }

    cl_mem NewBuffer(size_t size, cl_mem_flags flags = CL_MEM_READ_WRITE, void* host = nullptr)
    {
        cl_int error = CL_INVALID_VALUE;
        cl_mem buffer = clCreateBuffer(context, flags, size, host, &error);
        EXPECT_EQ(CL_SUCCESS, error);
        return buffer;
    }

    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
};

/// One enabled tracing handle whose callback runs `onCall` at the chosen
/// functions' tracing points.
class TracingClient
{
public:
    using OnCall = std::function<void(cl_uint id, Tracing::TracingCallRecord& record)>;

    TracingClient(const std::vector<int>& ids, OnCall onCall) : m_onCall(std::move(onCall))
    {
        static int owner;
        EXPECT_EQ(CL_SUCCESS, clCreateTracingHandleZEMYX(&owner, Callback, this, &m_handle));
        for (int id : ids)
            EXPECT_EQ(CL_SUCCESS,
                      clSetTracingPointZEMYX(m_handle, static_cast<cl_uint>(id), CL_TRUE));
        EXPECT_EQ(CL_SUCCESS, clEnableTracingZEMYX(m_handle));
    }
    /// Every tracing point.
    explicit TracingClient(OnCall onCall) : TracingClient(AllPoints(), std::move(onCall)) {}
    ~TracingClient() { clDestroyTracingHandleZEMYX(m_handle); }
    TracingClient(const TracingClient&) = delete;
    TracingClient& operator=(const TracingClient&) = delete;

    int Calls() const { return m_calls.load(); }

private:
    static std::vector<int> AllPoints()
    {
        std::vector<int> ids;
        for (cl_uint id = 0; id <= Tracing::LAST_TRACING_POINT; ++id)
            ids.push_back(static_cast<int>(id));
        return ids;
    }
    static void CL_CALLBACK Callback(cl_uint id, Tracing::TracingCallRecord* record, void* self)
    {
        auto* client = static_cast<TracingClient*>(self);
        ++client->m_calls;
        if (client->m_onCall)
            client->m_onCall(id, *record);
    }

    OnCall m_onCall;
    cl_tracing_handle_zemyx m_handle = nullptr;
    std::atomic<int> m_calls{0};
};

/// Argument i of a traced call, as the forwarding call will read it.
template <class T> T& Argument(Tracing::TracingCallRecord& record, int i)
{
    return *static_cast<T*>(static_cast<void* const*>(record.argBlock)[i]);
}

/// One setting of "OPENCL_PROGRAM_COMPILE_OPTIONS" (unset when empty), the
/// caller's options, and the option string a build is handed for them.
struct BuildOptionCase
{
    std::optional<std::string> variable;
    const char* options;
    const char* expected;
};

/// The caller's options come first, the variable's after one blank.
inline std::vector<BuildOptionCase> BuildOptionCases()
{
    return {
        {std::nullopt, nullptr, ""},
        {std::nullopt, "-cl-opt-disable", "-cl-opt-disable"},
        {"", nullptr, " "},
        {"", "-cl-opt-disable", "-cl-opt-disable "},
        {"-cl-fast-relaxed-math", nullptr, " -cl-fast-relaxed-math"},
        {"-cl-fast-relaxed-math", "-cl-opt-disable", "-cl-opt-disable -cl-fast-relaxed-math"},
    };
}

/// Runs `check` for each case with the variable set as the case asks, then
/// puts the variable back as it was.
inline void ForEachBuildOptionCase(const std::vector<BuildOptionCase>& cases,
                                   const std::function<void(const BuildOptionCase&)>& check)
{
    const char* const kVariable = "OPENCL_PROGRAM_COMPILE_OPTIONS";
    std::optional<std::string> saved;
    if (const char* value = std::getenv(kVariable))
        saved = value;
    for (const BuildOptionCase& c : cases)
    {
        if (c.variable)
            setenv(kVariable, c.variable->c_str(), 1);
        else
            unsetenv(kVariable);
        SCOPED_TRACE(std::string(c.variable ? *c.variable : "(unset)") + " / " +
                     (c.options ? c.options : "(null)"));
        check(c);
    }
    if (saved)
        setenv(kVariable, saved->c_str(), 1);
    else
        unsetenv(kVariable);
}

} // namespace EntryPointTests
