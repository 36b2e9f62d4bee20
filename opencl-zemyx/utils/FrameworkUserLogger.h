#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace Zemyx::OpenCL::Utils
{

/// The process-wide destination and switch of the user API log, configured once
/// from CL_CONFIG_USER_LOGGER by the first GetInstance call:
///   "<dest>"          error lines only;
///   "E,<dest>"        error lines only;  "I,<dest>" API-call lines only;
///   "EI,<dest>", "IE,<dest>"  both.
/// <dest> is "stdout", "stderr" or a file-name prefix; the file is
/// "<prefix>_PID<pid>_<month>.<day>.<year>_<hour>:<MM>:<SS>.txt".
class FrameworkUserLogger
{
public:
    /// The one user logger, configured on first call and kept for the life of
    /// the process; never null. Buffered lines are flushed at exit and when the
    /// library is unloaded.
    static FrameworkUserLogger* GetInstance();

    ~FrameworkUserLogger();

    FrameworkUserLogger(const FrameworkUserLogger&) = delete;
    FrameworkUserLogger& operator=(const FrameworkUserLogger&) = delete;

    /// Letter E: error lines are written. Set once, before any concurrent use.
    bool IsErrorLoggingEnabled() const { return m_bLogErrors; }
    /// Letter I: API-call lines and the other runtime lines are written.
    bool IsApiLoggingEnabled() const { return m_bLogApis; }

    /// Writes `text` unchanged (callers add their own newline); no flush. Call
    /// only while API-call lines are on.
    void PrintStringInternal(const std::string& text);
    /// While error lines are on, writes "ERROR: ", the text and a newline, and
    /// flushes.
    void PrintError(const std::string& text);
    /// Writes the work-group sizes the device chose for an NDRange command, as
    /// "... uniform work group size = [16,4,1] ...", and flushes.
    void SetWGSizeCount(unsigned long long commandId, unsigned dimensions,
                        const size_t* uniformSizes, const size_t* nonUniformSizes,
                        const size_t* groupCounts);
    /// "[", the first `count` values in decimal separated by ",", "]".
    static std::string FormatLocalWorkSize(unsigned count, const size_t* values);

    /// Flushes the destination; lines of API calls are buffered otherwise.
    void Flush();

private:
    FrameworkUserLogger();
    void Configure();
    bool OpenLogFile(const std::string& prefix);
    /// Writes `text` in one piece (a line made in pieces could take in
    /// another thread's output; workers write lines too), flushing after it
    /// when `flush` is set.
    void Write(const std::string& text, bool flush);

    friend struct FrameworkUserLoggerCreator;

    bool m_bLogErrors = false;
    bool m_bLogApis = false;
    /// The log file, when the destination is a file; created 0600 and never
    /// through a symbolic link.
    std::unique_ptr<std::streambuf> m_fileBuf;
    std::unique_ptr<std::ostream> m_fileStream;
    /// std::cout, std::cerr or *m_fileStream; null while the logger is off.
    std::ostream* m_output = nullptr;
    std::recursive_mutex m_lock;
};

} // namespace Zemyx::OpenCL::Utils
