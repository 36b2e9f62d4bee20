#pragma once

// The frame every API entry point runs around its one module operation:
// user-log line, tracing enter callbacks, shutdown test, profiler task, the
// operation, log end, tracing exit callbacks, output values. Entry points go
// through ApiCall, which skips every step but the shutdown test while nothing
// is logged, traced or profiled.
//
// While the library shuts down a status result is CL_OUT_OF_RESOURCES and a
// handle result is null with CL_OUT_OF_RESOURCES in errcode_ret; the module is
// not called. Exceptions stop at this C boundary: std::bad_alloc becomes
// CL_OUT_OF_HOST_MEMORY, anything else CL_OUT_OF_RESOURCES, and the exit
// callbacks and the log end still run. That holds for the frame's own work
// too (the log line and the printing of the arguments before the operation;
// after it, a log line that cannot be finished is dropped).

#include "ApiFrameState.h"
#include "ApiFunctionTable.h"
#include "ApiLogger.h"
#include "FrameworkUserLogger.h"
#include "HostSideTracing.h"
#include "OutputParamsValueProvider.h"
#include "ShutdownState.h"
#include "TracingApi.h"
#include "framework_proxy.h"

#include <array>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>

namespace Zemyx::OpenCL::Framework
{

/// Steps of the frame a function leaves out.
enum class ApiFrameVariant
{
    /// Every step.
    Full,
    /// No tracing callbacks.
    NoTracing,
    /// Extension lookups: no profiler task, and the log line ends after the
    /// exit callbacks with the address they leave.
    Lookup,
};

class ApiCallFrame
{
public:
    /// Gives the calling thread's profiler name of the function (a
    /// thread_local of the entry point, made on first use); asked only on the
    /// profiler road, so other calls never touch thread-local storage.
    using StringHandleCache = __tvq_string_handle*& (*)();

    ApiCallFrame(const char* name, int tracingId, ApiFrameVariant variant,
                 StringHandleCache stringHandleCache)
        : m_name(name), m_tracingId(tracingId), m_variant(variant),
          m_stringHandleCache(stringHandleCache)
    {
        if (Utils::FrameworkUserLogger::GetInstance()->IsApiLoggingEnabled())
            m_logger.emplace(name);
    }
    ~ApiCallFrame()
    {
        // Reached on every way out, so the caller count always goes back.
        if (m_traced)
            LeaveTracing();
    }
    ApiCallFrame(const ApiCallFrame&) = delete;
    ApiCallFrame& operator=(const ApiCallFrame&) = delete;

    /// The call's log line, null while API-call lines are off.
    Utils::ApiLogger* Logger() { return m_logger ? &*m_logger : nullptr; }
    /// The output values printed after the result; null while API-call lines are off.
    OutputParamsValueProvider* Outputs();

    /// Runs the call. `argBlock` points at the entry point's argument
    /// variables (its parameters), which `operation` reads after the enter
    /// callbacks; `errcodeRet` points at the errcode_ret parameter of handle
    /// results that have one.
    template <class Result, class Operation>
    Result Run(const void* argBlock, Operation&& operation, cl_int* const* errcodeRet = nullptr);

    /// The code of the exception being handled: CL_OUT_OF_HOST_MEMORY for
    /// std::bad_alloc, CL_OUT_OF_RESOURCES for anything else. Call only inside
    /// a catch block.
    static cl_int CurrentExceptionCode() noexcept;

    /// What a call answers when the frame itself fails with `code`: the code as
    /// the status, or a null handle with the code in errcode_ret.
    template <class Result> static Result Failure(cl_int code, cl_int* errcodeRet)
    {
        if constexpr (std::is_same_v<Result, cl_int>)
        {
            return code;
        }
        else
        {
            if (errcodeRet != nullptr)
                *errcodeRet = code;
            if constexpr (!std::is_void_v<Result>)
                return Result{};
        }
    }

private:
    /// Tracing is off: one load of the state word.
    void EnterTracing(const void* argBlock)
    {
        if (m_tracingId >= 0 && (HostSideTracing::tracingState.load(std::memory_order_relaxed) &
                                 HostSideTracing::TRACING_ENABLED) != 0)
            EnterTracingSlow(argBlock);
    }
    void EnterTracingSlow(const void* argBlock);
    void ExitTracing(void* resultPtr)
    {
        if (m_traced)
            ExitTracingSlow(resultPtr);
    }
    void ExitTracingSlow(void* resultPtr);
    void LeaveTracing();
    template <class Result> void EndLog(const Result& result);
    /// The profiler task around the operation, when the configuration asks for one.
    bool BeginProfilerTask(FrameworkProxy& proxy)
    {
        const ocl_prof_data& profData = proxy.GetProfData();
        if (!profData.bUseTracingApi || !profData.bEnableApiTracing)
            return false;
        BeginProfilerTaskSlow(profData);
        return true;
    }
    void BeginProfilerTaskSlow(const ocl_prof_data& profData);
    void EndProfilerTask();
    /// Lets later calls take the fast road once the proxy exists.
    static void PublishFrameState(FrameworkProxy& proxy);

    const char* m_name;
    int m_tracingId;
    ApiFrameVariant m_variant;
    StringHandleCache m_stringHandleCache;

    // Destroyed in reverse order: the output values before the line they print into.
    std::optional<Utils::ApiLogger> m_logger;
    std::optional<OutputParamsValueProvider> m_outputs;

    bool m_traced = false;
    // Filled only when the call is traced or profiled.
    HostSideTracing::TracingCallRecord m_record;
    cl_ulong m_clientSlots[HostSideTracing::MAX_TRACING_HANDLES];

    const __tvq_domain* m_profilerDomain = nullptr;
    __tvq_id m_taskId;
};

template <class Result> void ApiCallFrame::EndLog(const Result& result)
{
    if (!m_logger || !m_logger->IsActive())
        return;
    if constexpr (std::is_same_v<Result, cl_int>)
        m_logger->EndApiFuncInternal(static_cast<int>(result));
    else
        m_logger->EndApiFuncInternal(static_cast<const void*>(result));
}

template <class Result, class Operation>
Result ApiCallFrame::Run(const void* argBlock, Operation&& operation, cl_int* const* errcodeRet)
{
    constexpr bool hasResult = !std::is_void_v<Result>;
    using Stored = std::conditional_t<hasResult, Result, int>;

    if (m_variant != ApiFrameVariant::NoTracing)
        EnterTracing(argBlock);

    Stored result{};
    // A failure of the frame itself: the code goes to the status or to errcode_ret.
    auto fail = [&](cl_int code) {
        if constexpr (hasResult)
            result = Failure<Result>(code, errcodeRet != nullptr ? *errcodeRet : nullptr);
        else
            Failure<Result>(code, errcodeRet != nullptr ? *errcodeRet : nullptr);
    };

    try
    {
        if (Utils::IsShuttingDown())
        {
            if (m_variant != ApiFrameVariant::Lookup)
                fail(CL_OUT_OF_RESOURCES);
        }
        else
        {
            FrameworkProxy* proxy = FrameworkProxy::Instance();
            if (proxy == nullptr || Utils::IsShuttingDown())
            {
                if (m_variant != ApiFrameVariant::Lookup)
                    fail(CL_OUT_OF_RESOURCES);
            }
            else
            {
                if (!ApiFrameState::IsPublished())
                    PublishFrameState(*proxy);
                const bool profiled =
                    m_variant != ApiFrameVariant::Lookup && BeginProfilerTask(*proxy);
                struct ProfilerTaskEnd
                {
                    ApiCallFrame* frame;
                    bool active;
                    ~ProfilerTaskEnd()
                    {
                        if (active)
                            frame->EndProfilerTask();
                    }
                } taskEnd{this, profiled};
                if constexpr (hasResult)
                    result = operation(*proxy);
                else
                    operation(*proxy);
            }
        }
    }
    catch (...)
    {
        fail(CurrentExceptionCode());
    }

    // The operation ran: a log line that cannot be finished is dropped, the
    // result stands.
    try
    {
        if (m_variant != ApiFrameVariant::Lookup)
        {
            if constexpr (hasResult)
                EndLog(result);
            else if (m_logger && m_logger->IsActive())
                m_logger->EndApiFuncInternal();
        }
    }
    catch (...)
    {
    }

    if constexpr (hasResult)
        ExitTracing(&result);
    else
        ExitTracing(nullptr);

    try
    {
        if (m_variant == ApiFrameVariant::Lookup)
            EndLog(result);
        if (m_outputs)
            m_outputs->Print2Logger();
    }
    catch (...)
    {
    }

    if constexpr (hasResult)
        return result;
}

/// An enqueue operation: besides the proxy and the arguments it receives the
/// call's log line, in which the command queue notes the id of the command the
/// call made; null while API-call lines are off.
template <class Operation> struct WithApiLogger
{
    Operation operation;
};
template <class Operation> WithApiLogger(Operation) -> WithApiLogger<Operation>;

namespace ApiCallDetail
{

template <class Operation> struct TakesLogger : std::false_type
{
};
template <class Operation> struct TakesLogger<WithApiLogger<Operation>> : std::true_type
{
};

/// Calls the module operation, handing an enqueue operation the log line.
template <class Operation, class... Args>
decltype(auto) Invoke(Operation& operation, FrameworkProxy& proxy, Utils::ApiLogger* logger,
                      Args&... args)
{
    if constexpr (TakesLogger<Operation>::value)
        return operation.operation(proxy, logger, args...);
    else
        return operation(proxy, args...);
}

template <class Operation, class... Args>
using ResultOf = decltype(Invoke(std::declval<Operation&>(), std::declval<FrameworkProxy&>(),
                                 static_cast<Utils::ApiLogger*>(nullptr),
                                 std::declval<Args&>()...));

/// The errcode_ret argument at the 1-based `Position` (0: none).
template <int Position, class... Args> cl_int* ErrcodeRet(Args&... args)
{
    if constexpr (Position == 0)
    {
        return nullptr;
    }
    else
    {
        auto& errcodeRet = std::get<Position - 1>(std::tie(args...));
        static_assert(std::is_same_v<std::remove_reference_t<decltype(errcodeRet)>, cl_int*>);
        return errcodeRet;
    }
}

/// The whole frame, off the fast road: its code sits apart from the entry
/// point's, which keeps the entry point small.
template <ApiFunction Function, ApiFrameVariant Variant, class Operation, class LogArguments,
          class... Args>
[[gnu::noinline, gnu::cold]] auto CallInFrame(Operation& operation, LogArguments& logArguments,
                                              Args... args)
{
    using Result = ResultOf<Operation, Args...>;
    constexpr const ApiFunctionRow& row = RowOf(Function);
    // The log line is made and the arguments printed before the operation
    // runs; failing there (out of memory while the user log is on) fails the
    // call without running it, and nothing is thrown past the C boundary.
    try
    {
        ApiCallFrame frame(row.name, row.tracingId, Variant, []() -> __tvq_string_handle*& {
            thread_local __tvq_string_handle* stringHandle = nullptr;
            return stringHandle;
        });
        if (Utils::ApiLogger* log = frame.Logger())
            logArguments(frame, *log, args...);
        // The callbacks see, and may change, the variables the operation reads.
        const std::array<const void*, sizeof...(Args)> argBlock{&args...};
        cl_int* const* errcodeRetArgument = nullptr;
        if constexpr (row.errcodePosition != 0)
            errcodeRetArgument = &std::get<row.errcodePosition - 1>(std::tie(args...));
        return frame.template Run<Result>(
            argBlock.data(),
            [&](FrameworkProxy& proxy) { return Invoke(operation, proxy, frame.Logger(), args...); },
            errcodeRetArgument);
    }
    catch (...)
    {
        return ApiCallFrame::Failure<Result>(ApiCallFrame::CurrentExceptionCode(),
                                             ErrcodeRet<row.errcodePosition>(args...));
    }
}

} // namespace ApiCallDetail

/// Runs one call of the entry point `Function` (its row of ApiFunctions.def
/// gives the name, tracing point and errcode_ret position):
/// `operation(proxy, args...)` is the module operation (an enqueue operation,
/// wrapped in WithApiLogger, is called as `operation(proxy, logger, args...)`);
/// `logArguments(frame, log, args...)` writes the arguments to the call's log
/// line and, through frame.Outputs(), the output values, while API-call lines
/// are on. While nothing is logged, traced or profiled the call is one load,
/// the shutdown test and the operation; otherwise the whole ApiCallFrame.
template <ApiFunction Function, ApiFrameVariant Variant = ApiFrameVariant::Full, class Operation,
          class LogArguments, class... Args>
inline auto ApiCall(Operation operation, LogArguments logArguments, Args... args)
{
    using Result = ApiCallDetail::ResultOf<Operation, Args...>;
    constexpr const ApiFunctionRow& row = RowOf(Function);
    constexpr bool traced = Variant != ApiFrameVariant::NoTracing && row.tracingId >= 0;
    // The shutdown test comes first: the word is read after it, so the proxy
    // need not outlive the test's call.
    if (!Utils::IsShuttingDown()) [[likely]]
    {
        if (FrameworkProxy* proxy = ApiFrameState::FastPathProxy(traced)) [[likely]]
        {
            try
            {
                return ApiCallDetail::Invoke(operation, *proxy, nullptr, args...);
            }
            catch (...)
            {
                cl_int* errcodeRet = ApiCallDetail::ErrcodeRet<row.errcodePosition>(args...);
                return ApiCallFrame::Failure<Result>(ApiCallFrame::CurrentExceptionCode(), errcodeRet);
            }
        }
    }
    return ApiCallDetail::CallInFrame<Function, Variant>(operation, logArguments, args...);
}

} // namespace Zemyx::OpenCL::Framework
