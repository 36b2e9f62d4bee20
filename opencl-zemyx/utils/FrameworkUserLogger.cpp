#include "FrameworkUserLogger.h"

#include "ConfigFile.h"
#include "PrivateOutputFile.h"

#include <atomic>
#include <ctime>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace Zemyx::OpenCL::Utils
{

namespace
{
constexpr const char* USER_LOGGER_KEY = "CL_CONFIG_USER_LOGGER";
} // namespace

struct FrameworkUserLoggerCreator
{
    static FrameworkUserLogger* call()
    {
        auto* logger = new FrameworkUserLogger();
        logger->Configure();
        return logger;
    }
};

namespace
{
/// Set once the singleton exists; read by the flush at exit.
std::atomic<FrameworkUserLogger*> g_userLogger{nullptr};

/// API-call lines are buffered, and the singleton is never destroyed (the
/// library's own teardown may still write error lines). Flushing at static
/// destruction, which also runs when the library is unloaded, keeps the last
/// lines of a file destination.
struct UserLogFlushAtExit
{
    ~UserLogFlushAtExit()
    {
        if (FrameworkUserLogger* logger = g_userLogger.load(std::memory_order_acquire))
            logger->Flush();
    }
} g_flushAtExit;
} // namespace

FrameworkUserLogger* FrameworkUserLogger::GetInstance()
{
    // A function-local static: created once, on first use, by whichever thread
    // comes first, and kept for the life of the process.
    static FrameworkUserLogger* const instance = [] {
        FrameworkUserLogger* logger = FrameworkUserLoggerCreator::call();
        g_userLogger.store(logger, std::memory_order_release);
        return logger;
    }();
    return instance;
}

FrameworkUserLogger::FrameworkUserLogger() = default;

FrameworkUserLogger::~FrameworkUserLogger()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_output != nullptr)
        m_output->flush();
    m_output = nullptr;
    m_fileStream.reset();
    m_fileBuf.reset();
}

void FrameworkUserLogger::Configure()
{
    std::string value;
    if (!getEnvVar(value, USER_LOGGER_KEY))
    {
        ConfigFile config(GetConfigFilePath(), "=", "#", "EndConfigFile");
        value = config.Read<std::string>(USER_LOGGER_KEY, "", /*allowEnv=*/false);
    }
    if (value.empty())
        return;

    bool logErrors = true;
    bool logApis = false;
    std::string destination = value;
    const size_t comma = value.find(',');
    if (comma != std::string::npos)
    {
        const std::string letters = value.substr(0, comma);
        if (letters == "E")
        {
            logErrors = true;
            logApis = false;
        }
        else if (letters == "I")
        {
            logErrors = false;
            logApis = true;
        }
        else if (letters == "EI" || letters == "IE")
        {
            logErrors = true;
            logApis = true;
        }
        else
        {
            std::cerr << '"' << value << '"' << " is an invalid value for " << USER_LOGGER_KEY
                      << "\n";
            std::cerr.flush();
            return;
        }
        destination = value.substr(comma + 1);
        if (destination.empty())
            return;
    }

    if (destination == "stdout")
        m_output = &std::cout;
    else if (destination == "stderr")
        m_output = &std::cerr;
    else if (!OpenLogFile(destination))
        return;

    m_bLogErrors = logErrors;
    m_bLogApis = logApis;
}

bool FrameworkUserLogger::OpenLogFile(const std::string& prefix)
{
    time_t now = time(nullptr);
    tm local = {};
    localtime_r(&now, &local);
    char stamp[64];
    snprintf(stamp, sizeof(stamp), "%d.%d.%d_%d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
             local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string fileName =
        prefix + "_PID" + std::to_string(getpid()) + "_" + stamp + ".txt";

    // The name comes from configuration: the open cannot be turned into
    // truncating some other file, and the log is readable by its owner only.
    std::string error;
    int fd = OpenPrivateOutputFile(fileName, error);
    if (fd < 0)
    {
        std::cerr << "cannot open log file " << fileName << " for writing\n";
        std::cerr.flush();
        return false;
    }
    // The buffer owns the descriptor and closes it.
    m_fileBuf = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out);
    m_fileStream = std::make_unique<std::ostream>(m_fileBuf.get());
    m_output = m_fileStream.get();
    return true;
}

void FrameworkUserLogger::Write(const std::string& text, bool flush)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    *m_output << text;
    if (flush)
        m_output->flush();
}

void FrameworkUserLogger::PrintStringInternal(const std::string& text)
{
    if (m_bLogApis)
        Write(text, /*flush=*/false);
}

void FrameworkUserLogger::PrintError(const std::string& text)
{
    if (m_bLogErrors)
        Write("ERROR: " + text + "\n", /*flush=*/true);
}

std::string FrameworkUserLogger::FormatLocalWorkSize(unsigned count, const size_t* values)
{
    std::string text = "[";
    for (unsigned i = 0; i < count && values != nullptr; ++i)
    {
        if (i > 0)
            text += ",";
        text += std::to_string(values[i]);
    }
    return text + "]";
}

void FrameworkUserLogger::SetWGSizeCount(unsigned long long commandId, unsigned dimensions,
                                         const size_t* uniformSizes,
                                         const size_t* nonUniformSizes,
                                         const size_t* groupCounts)
{
    if (!m_bLogApis)
        return;
    Write("Internally calculated WG info for NDRangeKernel command with ID " +
              std::to_string(commandId) + ": work dimension = " + std::to_string(dimensions) +
              ", uniform work group size = " + FormatLocalWorkSize(dimensions, uniformSizes) +
              ", non-uniform work group size = " +
              FormatLocalWorkSize(dimensions, nonUniformSizes) +
              ", work group count = " + FormatLocalWorkSize(dimensions, groupCounts) + "\n",
          /*flush=*/true);
}

void FrameworkUserLogger::Flush()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_output != nullptr)
        m_output->flush();
}

} // namespace Zemyx::OpenCL::Utils
