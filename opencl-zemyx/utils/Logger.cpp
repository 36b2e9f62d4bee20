#include "Logger.h"

#include "ClErrorCodes.h"
#include "FrameworkUserLogger.h"
#include "PrivateOutputFile.h"
#include "SafeString.h"
#include "ThreadUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>

namespace Zemyx::OpenCL::Utils
{

namespace detail
{
std::atomic<int> g_logLevelGate{INT_MIN};
} // namespace detail

namespace
{

/// Longest handler name or log path kept, in characters.
constexpr size_t MAX_NAME_LENGTH = 1024;

/// Marks the start of the source path printed in a record.
constexpr const char* SOURCE_PATH_MARKER = "opencl-zemyx";

const char* LevelText(ELogLevel level)
{
    switch (level)
    {
    case LL_DEBUG:
        return "DEBUG\t";
    case LL_INFO:
        return "INFO\t";
    case LL_ERROR:
        return "ERROR\t";
    case LL_CRITICAL:
        return "CRITICAL\t";
    case LL_STATISTIC:
        return "STATISTIC\t";
    default:
        return "";
    }
}

/// Appends to `buffer` (of `size` bytes) at `pos`, never past its end; `pos`
/// stays at the terminating NUL.
__attribute__((format(printf, 4, 5))) void AppendBounded(char* buffer, size_t size, size_t& pos,
                                                         const char* format, ...)
{
    if (pos + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    int written = vsnprintf(buffer + pos, size - pos, format, args);
    va_end(args);
    if (written < 0)
    {
        buffer[pos] = '\0';
        return;
    }
    pos = std::min(pos + static_cast<size_t>(written), size - 1);
}

void AppendTime(char* buffer, size_t size, size_t& pos, const char* format, const tm& brokenDown)
{
    if (pos + 1 >= size)
        return;
    // strftime writes nothing when the text does not fit.
    pos += strftime(buffer + pos, size - pos, format, &brokenDown);
}

} // namespace

struct LoggerCreator
{
    static Logger* call()
    {
        auto* logger = new Logger();
        logger->m_ownsLevelGate = true;
        return logger;
    }
};

namespace
{
/// Set once the process-wide logger exists. It is never destroyed: records may
/// be logged until the process ends.
std::atomic<Logger*> g_logger{nullptr};

/// A handler being destroyed leaves the process-wide logger first, so a record
/// logged by another thread can never reach it half-destroyed. Its owner
/// normally removed it already; then this finds nothing.
void DetachFromProcessLogger(LogHandler* handler)
{
    if (Logger* logger = g_logger.load(std::memory_order_acquire))
        logger->RemoveLogHandler(handler);
}
} // namespace

// ---------------------------------------------------------------------------
// LogMessage

LogMessage::LogMessage(ELogLevel level, int fieldMask, const char* clientName, const char* file,
                       const char* function, int line, const char* format, va_list args)
    : m_level(level), m_fieldMask(fieldMask), m_line(line), m_format(format), m_file(file),
      m_function(function), m_formattedMsg(nullptr), m_clientName(clientName)
{
    va_copy(m_args, args);
    CreateFormattedMessage();
}

LogMessage::~LogMessage()
{
    va_end(m_args);
    delete[] m_formattedMsg;
}

void LogMessage::CreateFormattedMessage()
{
    char buffer[LOG_MESSAGE_BUFFER_SIZE] = {};
    const size_t size = sizeof(buffer);
    size_t pos = 0;

    AppendBounded(buffer, size, pos, "\n%s", LevelText(m_level));
    if ((m_fieldMask & LCF_CLIENT_NAME) && m_clientName != nullptr && m_clientName[0] != '\0')
        AppendBounded(buffer, size, pos, "%s\t", m_clientName);

    time_t now = time(nullptr);
    tm utc = {};
    if (gmtime_r(&now, &utc) != nullptr)
    {
        if (m_fieldMask & LCF_DATE)
            AppendTime(buffer, size, pos, "%x\t", utc);
        if (m_fieldMask & LCF_TIME)
            AppendTime(buffer, size, pos, "%X\t", utc);
    }
    if (m_fieldMask & LCF_PROCESS_ID)
        AppendBounded(buffer, size, pos, "%d\t", static_cast<int>(getpid()));
    if (m_fieldMask & LCF_THREAD_ID)
        AppendBounded(buffer, size, pos, "%d\t", clMyThreadId());

    if (m_file != nullptr && m_file[0] != '\0')
    {
        const char* fromMarker = strstr(m_file, SOURCE_PATH_MARKER);
        AppendBounded(buffer, size, pos, "%s\t", fromMarker != nullptr ? fromMarker : "");
    }
    if (m_line >= 0)
        AppendBounded(buffer, size, pos, "(%d)\t", m_line);
    if (m_function != nullptr && m_function[0] != '\0')
        AppendBounded(buffer, size, pos, "%s\t", m_function);

    if (m_format != nullptr && pos + 1 < size)
    {
        va_list args;
        va_copy(args, m_args);
        // The text is cut where the buffer ends.
        safeVStrPrintf(buffer + pos, size - pos, m_format, args);
        va_end(args);
    }
    buffer[size - 1] = '\0';

    m_formattedMsg = new (std::nothrow) char[LOG_MESSAGE_BUFFER_SIZE];
    if (m_formattedMsg != nullptr)
        memcpy(m_formattedMsg, buffer, LOG_MESSAGE_BUFFER_SIZE);
}

// ---------------------------------------------------------------------------
// FileDescriptorLogHandler

FileDescriptorLogHandler::FileDescriptorLogHandler(const char* handlerName)
    : m_handlerName(handlerName != nullptr ? strndup(handlerName, MAX_NAME_LENGTH) : nullptr)
{
}

FileDescriptorLogHandler::~FileDescriptorLogHandler()
{
    DetachFromProcessLogger(this);
    free(m_handlerName);
    if (m_savedStderr >= 0)
    {
        fflush(stderr);
        dup2(m_savedStderr, STDERR_FILENO);
        close(m_savedStderr);
    }
}

int FileDescriptorLogHandler::Init(ELogLevel level, const char* /*fileName*/, const char* title,
                                   FILE* stream)
{
    if (m_handlerName == nullptr)
        return CL_ERR_INITILIZATION_FAILED;
    if (stream == nullptr)
        return CL_ERR_LOGGER_FAILED;

    m_fileHandler = stream;
    m_logLevel.store(level, std::memory_order_relaxed);

    fflush(stderr);
    // A second Init keeps the descriptor saved by the first, so destruction
    // still restores the process's own standard error.
    if (m_savedStderr < 0)
    {
        int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved >= 0)
        {
            m_savedStderr = saved;
            dup2(fileno(stream), STDERR_FILENO);
        }
    }

    static const std::string defaultBanner = "\n" + std::string(106, '#') + "\n";
    if (fputs(title != nullptr ? title : defaultBanner.c_str(), m_fileHandler) == EOF)
    {
        printf("fwrite failed\n");
        return CL_ERR_LOGGER_FAILED;
    }
    fflush(m_fileHandler);
    return 0;
}

void FileDescriptorLogHandler::Log(const LogMessage& message)
{
    if (message.GetLogLevel() < m_logLevel.load(std::memory_order_relaxed) ||
        m_fileHandler == nullptr)
        return;
    const char* text = message.GetFormattedMessage();
    if (text == nullptr)
        return;
    // One fputs per record: stdio's stream lock keeps records whole.
    if (fputs(text, m_fileHandler) == EOF)
        printf("fwrite failed\n");
    fflush(m_fileHandler);
}

void FileDescriptorLogHandler::Flush()
{
    if (m_fileHandler != nullptr)
        fflush(m_fileHandler);
}

// ---------------------------------------------------------------------------
// FileLogHandler

FileLogHandler::FileLogHandler(const char* handlerName) : FileDescriptorLogHandler(handlerName) {}

FileLogHandler::~FileLogHandler()
{
    DetachFromProcessLogger(this);
    if (m_fileHandler != nullptr)
        fclose(m_fileHandler);
    m_fileHandler = nullptr;
    free(m_fileName);
}

int FileLogHandler::Init(ELogLevel level, const char* fileName, const char* title,
                         FILE* /*stream*/)
{
    if (m_handlerName == nullptr)
        return CL_ERR_INITILIZATION_FAILED;
    if (fileName == nullptr)
    {
        printf("logger initialization failed, fileName must be valid pointer\n");
        return CL_ERR_LOGGER_FAILED;
    }
    if (strnlen(fileName, MAX_NAME_LENGTH + 1) > MAX_NAME_LENGTH)
        return CL_ERR_LOGGER_FAILED;
    char* path = strdup(fileName);
    if (path == nullptr)
        return CL_ERR_LOGGER_FAILED;
    free(m_fileName);
    m_fileName = path;

    if (m_fileHandler != nullptr)
    {
        fclose(m_fileHandler);
        m_fileHandler = nullptr;
    }

    // The path comes from configuration: it must not be a way to truncate
    // someone else's file, and the log stays private.
    std::string error;
    int fd = OpenPrivateOutputFile(m_fileName, error);
    FILE* stream = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (stream == nullptr)
    {
        if (fd >= 0)
            close(fd);
        printf("can't open log file for writing\n");
        return CL_ERR_LOGGER_FAILED;
    }
    m_fileHandler = stream;
    return FileDescriptorLogHandler::Init(level, fileName, title, stream);
}

// ---------------------------------------------------------------------------
// Logger

Logger& Logger::GetInstance()
{
    // A function-local static: created once, on first use, by whichever thread
    // comes first.
    static Logger* const instance = [] {
        Logger* logger = LoggerCreator::call();
        g_logger.store(logger, std::memory_order_release);
        return logger;
    }();
    return *instance;
}

void Logger::UpdateLevelGateLocked()
{
    if (!m_ownsLevelGate)
        return;
    int gate = INT_MAX;
    if (m_slotsUsed.load(std::memory_order_relaxed) > 0 ||
        !m_userErrorFlagKnown.load(std::memory_order_relaxed))
        gate = INT_MIN; // handlers apply their own levels
    else if (m_userErrorFlag)
        gate = LL_ERROR;
    detail::g_logLevelGate.store(gate, std::memory_order_relaxed);
}

void Logger::LearnUserErrorFlag(bool userErrorsOn)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_userErrorFlag = userErrorsOn;
    m_userErrorFlagKnown.store(true, std::memory_order_release);
    UpdateLevelGateLocked();
}

int Logger::AddLogHandler(LogHandler* handler)
{
    if (handler == nullptr)
        return CL_ERR_LOGGER_FAILED;
    std::lock_guard<std::mutex> guard(m_lock);
    int used = m_slotsUsed.load(std::memory_order_relaxed);
    int freeSlot = -1;
    for (int i = 0; i < used; ++i)
    {
        LogHandler* present = m_handlers[i].load(std::memory_order_relaxed);
        if (present == handler)
            return CL_ERR_LOGGER_FAILED;
        if (present == nullptr && freeSlot < 0)
            freeSlot = i;
    }
    if (freeSlot < 0)
    {
        if (used == MAX_LOG_HANDLERS)
            return CL_ERR_LOGGER_FAILED;
        freeSlot = used;
    }
    // The handler is published before the bound that makes readers look at it.
    m_handlers[freeSlot].store(handler, std::memory_order_seq_cst);
    if (freeSlot >= used)
        m_slotsUsed.store(freeSlot + 1, std::memory_order_seq_cst);
    UpdateLevelGateLocked();
    return 0;
}

int Logger::RemoveLogHandler(LogHandler* handler)
{
    std::lock_guard<std::mutex> removal(m_removeLock);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int used = m_slotsUsed.load(std::memory_order_relaxed);
        int index = -1;
        for (int i = 0; i < used && index < 0; ++i)
            if (m_handlers[i].load(std::memory_order_relaxed) == handler)
                index = i;
        if (handler == nullptr || index < 0)
            return CL_ERR_LOGGER_FAILED;
        m_handlers[index].store(nullptr, std::memory_order_seq_cst);
        while (used > 0 && m_handlers[used - 1].load(std::memory_order_relaxed) == nullptr)
            --used;
        m_slotsUsed.store(used, std::memory_order_seq_cst);
        UpdateLevelGateLocked();
    }
    // A Log call counted in the old epoch may still hold the handler; wait for
    // those. Every operation here and in Log is sequentially consistent. A call
    // counted in the old epoch had its count in place before the epoch moved,
    // so the wait below sees it; any other call loads the slot after our store
    // and finds it empty.
    const unsigned oldEpoch = m_epoch.fetch_add(1, std::memory_order_seq_cst) & 1;
    while (m_logCallsInFlight[oldEpoch].load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    return 0;
}

void Logger::Log(ELogLevel level, int fieldMask, const char* clientName, const char* file,
                 const char* function, int line, const char* format, va_list args)
{
    LogMessage message(level, fieldMask, clientName, file, function, line, format, args);

    FrameworkUserLogger* userLogger = FrameworkUserLogger::GetInstance();
    const bool userErrorsOn = userLogger->IsErrorLoggingEnabled();
    if (m_ownsLevelGate && !m_userErrorFlagKnown.load(std::memory_order_acquire))
        LearnUserErrorFlag(userErrorsOn);
    if (userErrorsOn && (level == LL_ERROR || level == LL_CRITICAL) &&
        message.GetFormattedMessage() != nullptr)
        userLogger->PrintError(message.GetFormattedMessage());

    // Count this call in the current epoch. The epoch is read again after the
    // increment: if a removal moved it on meanwhile, that removal may already
    // have seen the counter at zero, so the call counts itself again in the
    // new epoch, which the next removal will wait for.
    unsigned epoch;
    for (;;)
    {
        const unsigned seen = m_epoch.load(std::memory_order_seq_cst);
        epoch = seen & 1;
        m_logCallsInFlight[epoch].fetch_add(1, std::memory_order_seq_cst);
        if (m_epoch.load(std::memory_order_seq_cst) == seen)
            break;
        m_logCallsInFlight[epoch].fetch_sub(1, std::memory_order_seq_cst);
    }
    const int used = m_slotsUsed.load(std::memory_order_seq_cst);
    for (int i = 0; i < used; ++i)
    {
        LogHandler* handler = m_handlers[i].load(std::memory_order_seq_cst);
        if (handler != nullptr)
            handler->Log(message);
    }
    m_logCallsInFlight[epoch].fetch_sub(1, std::memory_order_seq_cst);
}

// ---------------------------------------------------------------------------
// LoggerClient

LoggerClient::LoggerClient(const char* /*name*/, ELogLevel level) : m_logLevel(level) {}

void LoggerClient::LogArgList(ELogLevel level, const char* file, const char* function, int line,
                              const char* format, va_list args)
{
    if (level < m_logLevel || !Logger::IsLevelEnabled(level))
        return;
    Logger::GetInstance().Log(level, m_fieldMask, "", file, function, line, format, args);
}

void LoggerClient::Log(ELogLevel level, const char* file, const char* function, int line,
                       const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogArgList(level, file, function, line, format, args);
    va_end(args);
}

bool IsAnyLoggingEnabled()
{
    if (Logger::GetInstance().IsActive())
        return true;
    const FrameworkUserLogger* userLogger = FrameworkUserLogger::GetInstance();
    return userLogger->IsErrorLoggingEnabled() || userLogger->IsApiLoggingEnabled();
}

} // namespace Zemyx::OpenCL::Utils
