#pragma once

// Runs a piece of test code in a forked child process. Process-wide singletons
// (the logger, the user API logger) and redirections of standard error must
// never be created in the test process itself: every test that needs a fresh
// one runs its logging here and inspects the results after the child exited.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ZemyxTest
{

/// A fresh temporary directory that becomes the child's working directory;
/// the child's standard output and error are captured into files in it.
class ForkedChild
{
public:
    ForkedChild()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zemyx-test-XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr)
            m_dir = pattern;
        // Whatever the machine's environment says, the user API log starts off.
        Env("CL_CONFIG_USER_LOGGER", std::nullopt);
    }
    ~ForkedChild()
    {
        std::error_code ignored;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ignored);
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    const std::filesystem::path& Dir() const { return m_dir; }

    void WriteFile(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_dir / name) << text;
    }
    std::string ReadFile(const std::filesystem::path& path) const
    {
        std::ifstream in(path.is_absolute() ? path : m_dir / path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /// Sets (or, with nullopt, unsets) an environment variable in the child.
    ForkedChild& Env(const std::string& name, std::optional<std::string> value)
    {
        m_env.emplace_back(name, std::move(value));
        return *this;
    }

    /// Runs body in the child and waits for it. The child ends through exit()
    /// with body's result, so static destructors and stream flushes run as at
    /// a normal process end. Returns the child's exit code (-1 if it crashed).
    int Run(const std::function<int()>& body)
    {
        std::cout.flush();
        std::cerr.flush();
        fflush(nullptr);
        pid_t pid = fork();
        if (pid < 0)
            return -1;
        if (pid == 0)
        {
            if (chdir(m_dir.c_str()) != 0)
                _exit(90);
            for (const auto& [name, value] : m_env)
            {
                if (value)
                    setenv(name.c_str(), value->c_str(), 1);
                else
                    unsetenv(name.c_str());
            }
            if (!freopen("stdout.txt", "w", stdout) || !freopen("stderr.txt", "w", stderr))
                _exit(91);
            int result = body();
            std::cout.flush();
            std::cerr.flush();
            fflush(nullptr);
            exit(result);
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    std::string Stdout() const { return ReadFile("stdout.txt"); }
    std::string Stderr() const { return ReadFile("stderr.txt"); }

private:
    std::filesystem::path m_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_env;
};

/// Runs body in a forked child that ends with _exit(body()), and returns the
/// child's exit code, or -1 when it did not exit normally. For checks that only
/// need a fresh process (a changed affinity, a resource limit, a process-wide
/// flag) and nothing captured.
inline int ExitCodeOfChild(const std::function<int()>& body)
{
    std::cout.flush();
    std::cerr.flush();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        _exit(body());
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

/// Runs body in a forked child, giving it the write end of a pipe, and
/// returns the child's exit code (-1 if it did not exit normally) with what it
/// wrote there. The pipe is read once the child has ended, so a report must
/// fit in what a pipe holds.
inline std::pair<int, std::string> ExitCodeAndReportOfChild(const std::function<int(int)>& body)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return {-1, "no pipe for the child's report"};
    const int exitCode = ExitCodeOfChild(
        [&]
        {
            close(report[0]);
            return body(report[1]);
        });
    close(report[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(report[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<size_t>(count));
    close(report[0]);
    return {exitCode, std::move(text)};
}

/// Lowers the calling process's limit of resource, soft and hard, to hard
/// for good (a forked child's stand-in for a host that set it lower). An
/// address-space limit counts above what the process maps already. False if
/// it could not.
inline bool LowerHardLimitForGood(int resource, uint64_t hard)
{
    if (resource == RLIMIT_AS)
    {
        std::ifstream statm("/proc/self/statm");
        uint64_t pages = 0;
        statm >> pages;
        hard += pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    }
    const rlimit lowered{hard, hard};
    return setrlimit(static_cast<__rlimit_resource_t>(resource), &lowered) == 0;
}

/// An isolated run's outcome as a child writes it on its report pipe and the
/// test reads it back: "<answered> <code> <message>".
inline int WriteIsolatedOutcome(int report, bool answered, uint32_t code, const std::string& message)
{
    // Within what the pipe holds before the child ends: a message that
    // quotes a child's diagnostics can be long.
    const std::string text = (std::to_string(answered) + " " + std::to_string(code) + " " + message).substr(0, 4096);
    return write(report, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3;
}

struct IsolatedOutcome
{
    bool answered = false;
    uint32_t code = 1;
};

inline IsolatedOutcome ReadIsolatedOutcome(const std::string& text)
{
    IsolatedOutcome outcome;
    std::istringstream fields(text);
    fields >> outcome.answered >> outcome.code;
    return outcome;
}

} // namespace ZemyxTest
