#pragma once

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace Zemyx::OpenCL::Utils
{

/// Severity of a log record. A record names its level with the text
/// "DEBUG", "INFO", "ERROR", "CRITICAL" or "STATISTIC"; any other value prints
/// no level field.
enum ELogLevel
{
    LL_DEBUG = 100,
    LL_INFO = 200,
    LL_ERROR = 300,
    LL_CRITICAL = 400,
    LL_STATISTIC = 500,
    /// Above every level: a handler at this level writes nothing.
    LL_OFF = 1000,
};

/// Bit mask choosing the optional fields of a record.
enum ELogConfigField
{
    LCF_PROCESS_ID = 1,
    LCF_THREAD_ID = 2,
    LCF_DATE = 4,
    LCF_TIME = 8,
    LCF_CLIENT_NAME = 16,
    /// Carried in the clients' mask; no field depends on it.
    LCF_CLIENT_MARK = 32,
};

/// Size of a formatted record including its terminating NUL; a record holds
/// at most 1023 characters.
constexpr size_t LOG_MESSAGE_BUFFER_SIZE = 1024;

/// One record, formatted once by the constructor. It borrows every string it is
/// given and owns only the formatted text.
class LogMessage
{
public:
    /// `args` is copied; the caller's list stays usable.
    LogMessage(ELogLevel level, int fieldMask, const char* clientName, const char* file,
               const char* function, int line, const char* format, va_list args);
    virtual ~LogMessage();

    LogMessage(const LogMessage&) = delete;
    LogMessage& operator=(const LogMessage&) = delete;

    ELogLevel GetLogLevel() const { return m_level; }
    /// The record: a leading line feed, the fields and the text, NUL-terminated.
    const char* GetFormattedMessage() const { return m_formattedMsg; }

private:
    void CreateFormattedMessage();

    ELogLevel m_level;
    int m_fieldMask;
    int m_line;
    va_list m_args;
    const char* m_format;
    const char* m_file;
    const char* m_function;
    char* m_formattedMsg;
    const char* m_clientName;
};

/// A destination of log records.
class LogHandler
{
public:
    virtual ~LogHandler() = default;
    /// Writes the record unless its level is below the handler's level.
    virtual void Log(const LogMessage& message) = 0;
    /// Result: 0 or a CL_ERR_* code.
    virtual int Init(ELogLevel level, const char* fileName, const char* title, FILE* stream) = 0;
    virtual void Flush() = 0;
};

/// Writes records to a stream it does not own. While initialised, the process's
/// standard error descriptor refers to that stream's file, so whatever the
/// process writes to standard error lands in the log as well. Destruction takes
/// the handler out of the process-wide logger (if it is still there) and
/// restores standard error.
class FileDescriptorLogHandler : public LogHandler
{
public:
    /// The name is copied and cut to 1024 characters.
    explicit FileDescriptorLogHandler(const char* handlerName);
    ~FileDescriptorLogHandler() override;

    FileDescriptorLogHandler(const FileDescriptorLogHandler&) = delete;
    FileDescriptorLogHandler& operator=(const FileDescriptorLogHandler&) = delete;

    void Log(const LogMessage& message) override;
    /// `fileName` is not used. Writes `title`, or a banner of 106 "#" when it
    /// is null, and redirects standard error to `stream`.
    int Init(ELogLevel level, const char* fileName, const char* title, FILE* stream) override;
    void Flush() override;

    ELogLevel GetLogLevel() const { return m_logLevel.load(std::memory_order_relaxed); }

protected:
    char* m_handlerName;
    std::atomic<ELogLevel> m_logLevel{LL_OFF};
    FILE* m_fileHandler = nullptr;
    /// Duplicate of the standard error descriptor taken by Init; -1 when none.
    int m_savedStderr = -1;
};

/// Writes records to a file it creates (mode 0600, truncated, never through a
/// symbolic link) and owns.
class FileLogHandler : public FileDescriptorLogHandler
{
public:
    explicit FileLogHandler(const char* handlerName);
    ~FileLogHandler() override;

    /// `stream` is not used; the handler opens `fileName` itself.
    int Init(ELogLevel level, const char* fileName, const char* title, FILE* stream) override;

private:
    char* m_fileName = nullptr;
};

namespace detail
{
/// Lowest level that may reach any sink of the process-wide logger. INT_MIN
/// until the first record has been handled (nothing is known yet), INT_MAX
/// while no handler is installed and the user logger takes no error lines.
extern std::atomic<int> g_logLevelGate;
} // namespace detail

/// The process-wide list of log handlers.
class Logger
{
public:
    static constexpr int MAX_LOG_HANDLERS = 128;

    /// The one logger, created on first use and kept until the process ends.
    static Logger& GetInstance();

    /// The test that guards every call site: one relaxed load. False means no
    /// sink of the process-wide logger takes a record of this level.
    static bool IsLevelEnabled(int level)
    {
        return level >= detail::g_logLevelGate.load(std::memory_order_relaxed);
    }

    Logger() = default;
    virtual ~Logger() = default;

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    /// Result: 0, or CL_ERR_LOGGER_FAILED when the handler is already present
    /// or all 128 slots are taken.
    int AddLogHandler(LogHandler* handler);
    /// Takes the handler out of the list. When this returns no thread is inside
    /// the handler any more, so its owner may delete it. Must not be called from
    /// inside a handler's Log. Result: 0, or CL_ERR_LOGGER_FAILED when absent.
    int RemoveLogHandler(LogHandler* handler);

    /// Formats one record, hands ERROR and CRITICAL text to the user API logger
    /// when its error lines are on, then to every handler.
    void Log(ELogLevel level, int fieldMask, const char* clientName, const char* file,
             const char* function, int line, const char* format, va_list args);

    /// Set by the framework once it has installed its file handler.
    bool IsActive() const { return m_active.load(std::memory_order_relaxed); }
    void SetActive(bool active) { m_active.store(active, std::memory_order_relaxed); }

private:
    /// Recomputes detail::g_logLevelGate from the handler list and the user
    /// logger's error flag; caller holds m_lock. Only the process-wide logger
    /// owns the gate.
    void UpdateLevelGateLocked();
    void LearnUserErrorFlag(bool userErrorsOn);

    /// Filled under m_lock; read without it. A slot may be cleared by
    /// RemoveLogHandler, so readers skip null slots up to m_slotsUsed.
    std::atomic<LogHandler*> m_handlers[MAX_LOG_HANDLERS] = {};
    std::atomic<int> m_slotsUsed{0};
    /// Log calls walking the handler list, counted per epoch. RemoveLogHandler
    /// clears the slot, moves new calls to the other counter and waits for the
    /// old one to drain, so a steady stream of records cannot starve it.
    std::atomic<unsigned> m_epoch{0};
    std::atomic<int> m_logCallsInFlight[2] = {};
    /// Serialises removals, so only one epoch drains at a time. Taken before
    /// m_lock, never while holding it.
    std::mutex m_removeLock;
    std::atomic<bool> m_active{false};
    /// Whether the user API logger takes error lines; known after the first
    /// record (its singleton is not created before it is needed).
    std::atomic<bool> m_userErrorFlagKnown{false};
    bool m_userErrorFlag = false;
    bool m_ownsLevelGate = false;
    std::mutex m_lock;

    friend struct LoggerCreator;
};

/// A named producer of records with a minimum level. Records from clients carry
/// level, time, thread id, path, line, function and text, never a client name.
class LoggerClient
{
public:
    /// The name is not kept.
    LoggerClient(const char* name, ELogLevel level);
    virtual ~LoggerClient() = default;

    void LogArgList(ELogLevel level, const char* file, const char* function, int line,
                    const char* format, va_list args);
    void Log(ELogLevel level, const char* file, const char* function, int line,
             const char* format, ...) __attribute__((format(printf, 6, 7)));

    ELogLevel GetLogLevel() const { return m_logLevel; }

private:
    /// Always null: a place the client's layout keeps.
    [[maybe_unused]] void* m_reserved = nullptr;
    ELogLevel m_logLevel;
    int m_fieldMask = LCF_THREAD_ID | LCF_TIME | LCF_CLIENT_NAME | LCF_CLIENT_MARK;
};

/// Components make their LoggerClient only when this holds: the framework's
/// log file is installed, or the user API logger writes errors or calls.
bool IsAnyLoggingEnabled();

} // namespace Zemyx::OpenCL::Utils

/// Logs through a `LoggerClient*` (may be null). With no sink taking the level
/// the call site costs one relaxed load and the arguments are not evaluated.
#define ZEMYX_LOG(client, level, ...)                                                             \
    do                                                                                             \
    {                                                                                              \
        if (::Zemyx::OpenCL::Utils::Logger::IsLevelEnabled(level) && (client) != nullptr)        \
            (client)->Log((level), __FILE__, __func__, __LINE__, __VA_ARGS__);                     \
    } while (0)

#define ZEMYX_LOG_DEBUG(client, ...) ZEMYX_LOG(client, ::Zemyx::OpenCL::Utils::LL_DEBUG, __VA_ARGS__)
#define ZEMYX_LOG_INFO(client, ...) ZEMYX_LOG(client, ::Zemyx::OpenCL::Utils::LL_INFO, __VA_ARGS__)
#define ZEMYX_LOG_ERROR(client, ...) ZEMYX_LOG(client, ::Zemyx::OpenCL::Utils::LL_ERROR, __VA_ARGS__)
#define ZEMYX_LOG_CRITICAL(client, ...)                                                           \
    ZEMYX_LOG(client, ::Zemyx::OpenCL::Utils::LL_CRITICAL, __VA_ARGS__)
#define ZEMYX_LOG_STATISTIC(client, ...)                                                          \
    ZEMYX_LOG(client, ::Zemyx::OpenCL::Utils::LL_STATISTIC, __VA_ARGS__)
