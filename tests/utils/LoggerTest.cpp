/*
 * Checks the logger from the outside: which records reach a handler, how a record is laid out in
 * the log file, and what happens as handlers come and go. Tests that use the process-wide logger
 * or redirect standard error do their work in a forked child, so that state stays out of the test
 * process. The child's lambda returns 0 for success or a small number naming the step that failed,
 * and the parent then reads the child's files and streams to judge the result. Within a child the
 * usual order is to initialise a handler, add it, log through a client, remove the handler, and
 * then delete it.
 */
#include "ClErrorCodes.h"
#include "ForkedChild.h"
#include "Logger.h"
#include "ThreadUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Utils;
using ZemyxTest::ForkedChild;

namespace
{

/// Logs through a client with a fixed source position, as the call-site macro
/// would.
void ClientLog(LoggerClient& client, ELogLevel level, const char* file, const char* function,
               int line, const char* text)
{
    // The text goes in as an argument rather than as the format, so a percent sign in it is
    // printed and not interpreted.
    client.Log(level, file, function, line, "%s", text);
}

// Goes to the logger directly instead of through a client, which lets a test choose the field
// mask, the client name and even a level outside the named ones. The logger takes a va_list, so
// the variadic arguments are packed here.
void LoggerLog(Logger& logger, ELogLevel level, int mask, const char* client, const char* file,
               const char* function, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logger.Log(level, mask, client, file, function, line, format, args);
    va_end(args);
}

/// Records what reaches it; remembers whether it was called after removal.
class RecordingHandler : public LogHandler
{
public:
    // Looks at m_removed twice, because a removal can go wrong in two ways: a call may start after
    // it, or one already running may outlast it.
    void Log(const LogMessage&) override
    {
        if (m_removed.load())
            m_calledAfterRemoval.store(true);
        m_records.fetch_add(1);
        // Linger, so that a removal that does not wait for calls in flight
        // is caught here. A spin rather than yields: on a busy core every
        // yield may hand a whole time slice to another process.
        for (int i = 0; i < m_lingerSpins; ++i)
            __builtin_ia32_pause();
        // Catches a call that began while the handler was still listed and was left running when
        // the removal returned.
        if (m_removed.load())
            m_calledAfterRemoval.store(true);
    }
    int Init(ELogLevel, const char*, const char*, FILE*) override { return 0; }
    void Flush() override {}

    // Set by the test once RemoveLogHandler has returned; the handler itself just reads it. From
    // then on, being inside Log at all counts as a failure.
    std::atomic<bool> m_removed{false};
    std::atomic<bool> m_calledAfterRemoval{false};
    std::atomic<int> m_records{0};
    // A plain int read by the logging threads, so it has to be set before the handler is added.
    // Zero means no lingering.
    int m_lingerSpins = 0;
};

} // namespace

TEST(LoggerTest, HandlerListRefusesDuplicatesAndA129thHandler)
{
    // A private logger: the process-wide one is never touched here.
    Logger logger;
    // Built at full size in one go: the atomic members make a handler impossible to copy or move,
    // and the logger is given the elements' addresses, which must not change.
    std::vector<RecordingHandler> handlers(Logger::MAX_LOG_HANDLERS + 1);
    for (int i = 0; i < Logger::MAX_LOG_HANDLERS; ++i)
        ASSERT_EQ(0, logger.AddLogHandler(&handlers[i])) << i;
    EXPECT_EQ(CL_ERR_LOGGER_FAILED, logger.AddLogHandler(&handlers[Logger::MAX_LOG_HANDLERS]));
    EXPECT_EQ(CL_ERR_LOGGER_FAILED, logger.AddLogHandler(&handlers[5]));
    EXPECT_EQ(CL_ERR_LOGGER_FAILED, logger.AddLogHandler(nullptr));

    // Removal frees the slot for a new handler; removing twice is refused.
    EXPECT_EQ(0, logger.RemoveLogHandler(&handlers[5]));
    EXPECT_EQ(CL_ERR_LOGGER_FAILED, logger.RemoveLogHandler(&handlers[5]));
    // The spare handler takes the slot that number 5 left, so the list is full again and number 5
    // cannot return.
    EXPECT_EQ(0, logger.AddLogHandler(&handlers[Logger::MAX_LOG_HANDLERS]));
    EXPECT_EQ(CL_ERR_LOGGER_FAILED, logger.AddLogHandler(&handlers[5]));
    // The handlers are declared after the logger and so are destroyed before it; taking them out
    // first keeps it from holding pointers to dead objects. Number 5 is no longer listed, and its
    // refusal is ignored.
    for (auto& handler : handlers)
        logger.RemoveLogHandler(&handler);
}

TEST(LoggerTest, HandlerInitRejectsMissingNameAndFileName)
{
    // A missing name has its own error code, reported even though the file name is good. A missing
    // stream or file name gives CL_ERR_LOGGER_FAILED instead.
    FileLogHandler unnamed(nullptr);
    EXPECT_EQ(CL_ERR_INITILIZATION_FAILED, unnamed.Init(LL_DEBUG, "x.log", nullptr, nullptr));
    FileDescriptorLogHandler unnamedFd(nullptr);
    EXPECT_EQ(CL_ERR_INITILIZATION_FAILED, unnamedFd.Init(LL_DEBUG, nullptr, nullptr, stdout));
    FileDescriptorLogHandler noStream("fd");
    EXPECT_EQ(CL_ERR_LOGGER_FAILED, noStream.Init(LL_DEBUG, nullptr, nullptr, nullptr));

    FileLogHandler named("file");
    // The capture spans both of the following calls, yet the message is expected once, so one of
    // the two refusals must be silent.
    testing::internal::CaptureStdout();
    EXPECT_EQ(CL_ERR_LOGGER_FAILED, named.Init(LL_DEBUG, nullptr, nullptr, nullptr));
    EXPECT_EQ(CL_ERR_LOGGER_FAILED,
              named.Init(LL_DEBUG, std::string(1025, 'a').c_str(), nullptr, nullptr));
    EXPECT_EQ("logger initialization failed, fileName must be valid pointer\n",
              testing::internal::GetCapturedStdout());
}

TEST(LoggerTest, LogFileHoldsTabSeparatedRecords)
{
    ForkedChild child;
    int code = child.Run([] {
        auto* handler = new FileLogHandler("file");
        if (handler->Init(LL_DEBUG, "test.log", "title line\n", nullptr) != 0)
            return 1;
        Logger& logger = Logger::GetInstance();
        if (logger.AddLogHandler(handler) != 0)
            return 2;
        // The ids exist only in the child, so it writes them down for the parent to build its
        // pattern from. The temporary stream is closed at the end of this statement, which puts
        // the text on disk.
        std::ofstream("tid.txt") << clMyThreadId() << " " << getpid();

        LoggerClient client("ClientName", LL_DEBUG);
        // The path is cut to start at "opencl-zemyx/". The next record's path has no such part, so
        // its file field stays empty and two tabs follow each other; its line of -1 drops the line
        // field altogether.
        ClientLog(client, LL_INFO, "/src/opencl-zemyx/utils/Foo.cpp", "Func", 42, "value 7");
        ClientLog(client, LL_DEBUG, "/elsewhere/Bar.cpp", "Bar", -1, "no line");
        ClientLog(client, LL_STATISTIC, "", "", 0, "bare");
        // Every field, a client name, and a level without a name.
        LoggerLog(logger, LL_STATISTIC, 31, "cname", "opencl-zemyx/x.cpp", "F", 3, "all %s",
                  "fields");
        // With mask 0 even the time and thread id are left out, and level 150 has no name to
        // print, so the whole record is a newline and "odd". Mask 31 in the call above turns on
        // the client name, date and process id as well.
        LoggerLog(logger, static_cast<ELogLevel>(150), 0, "", nullptr, nullptr, -1, "odd");

        logger.RemoveLogHandler(handler);
        delete handler;
        return 0;
    });
    ASSERT_EQ(0, code) << child.Stderr();

    std::istringstream ids(child.ReadFile("tid.txt"));
    std::string tid, pid;
    ids >> tid >> pid;
    const std::string time = R"(\d\d:\d\d:\d\d\t)";
    // A record starts with its newline instead of ending with one. The title brings its own, so a
    // blank line separates it from the first record, and the file ends right after "odd".
    const std::string expected =
        "title line\n"
        "\nINFO\t" + time + tid + "\topencl-zemyx/utils/Foo\\.cpp\t\\(42\\)\tFunc\tvalue 7"
        "\nDEBUG\t" + time + tid + "\t\tBar\tno line"
        "\nSTATISTIC\t" + time + tid + "\t\\(0\\)\tbare"
        "\nSTATISTIC\tcname\t\\d\\d/\\d\\d/\\d\\d\t" + time + pid + "\t" + tid +
        "\topencl-zemyx/x\\.cpp\t\\(3\\)\tF\tall fields"
        "\nodd";
    const std::string log = child.ReadFile("test.log");
    // regex_match has to cover the whole file, so an extra record or a stray trailing character
    // fails the test too.
    EXPECT_TRUE(std::regex_match(log, std::regex(expected))) << log;

    struct stat info = {};
    ASSERT_EQ(0, stat((child.Dir() / "test.log").c_str(), &info));
    // The log may hold details of the user's work, so group and others get no access bits.
    EXPECT_EQ(0600u, info.st_mode & 0777);
}

TEST(LoggerTest, LongTextIsCutSoTheRecordHas1023Characters)
{
    ForkedChild child;
    int code = child.Run([] {
        auto* handler = new FileLogHandler("file");
        handler->Init(LL_DEBUG, "test.log", "", nullptr);
        Logger::GetInstance().AddLogHandler(handler);
        LoggerClient client("c", LL_DEBUG);
        const std::string text(5000, 'x');
        ClientLog(client, LL_INFO, "opencl-zemyx/a.cpp", "f", 1, text.c_str());
        Logger::GetInstance().RemoveLogHandler(handler);
        delete handler;
        return 0;
    });
    ASSERT_EQ(0, code);
    const std::string log = child.ReadFile("test.log");
    // The limit covers the entire record, including the leading newline and the fields before the
    // text. Of the 5000 characters just what fits after those remains.
    EXPECT_EQ(1023u, log.size());
    EXPECT_EQ('\n', log.front());
    EXPECT_EQ('x', log.back());
}

TEST(LoggerTest, HandlerLevelFiltersAndUninitialisedHandlerWritesNothing)
{
    ForkedChild child;
    int code = child.Run([] {
        auto* errorsOnly = new FileLogHandler("errors");
        errorsOnly->Init(LL_ERROR, "errors.log", "", nullptr);
        // Added without Init on purpose: the logger will still pass records to it, and it has to
        // take them without crashing.
        auto* never = new FileDescriptorLogHandler("never");
        Logger& logger = Logger::GetInstance();
        logger.AddLogHandler(errorsOnly);
        logger.AddLogHandler(never);
        LoggerClient client("c", LL_DEBUG);
        ClientLog(client, LL_INFO, "", "", -1, "info");
        ClientLog(client, LL_CRITICAL, "", "", -1, "critical");
        // The client's own minimum drops lower levels before the logger.
        LoggerClient quiet("q", LL_CRITICAL);
        // LL_ERROR would pass the file handler's own threshold, so if this text is missing from
        // the log, the client's minimum was what stopped it.
        ClientLog(quiet, LL_ERROR, "", "", -1, "quiet error");
        logger.RemoveLogHandler(never);
        logger.RemoveLogHandler(errorsOnly);
        delete never;
        delete errorsOnly;
        return 0;
    });
    ASSERT_EQ(0, code);
    const std::string log = child.ReadFile("errors.log");
    EXPECT_EQ(std::string::npos, log.find("info"));
    EXPECT_EQ(std::string::npos, log.find("quiet"));
    EXPECT_NE(std::string::npos, log.find("\tcritical"));
}

TEST(LoggerTest, StandardErrorGoesToTheLogUntilTheHandlerIsDeleted)
{
    ForkedChild child;
    int code = child.Run([] {
        fprintf(stderr, "before\n");
        // The handler is not added to the logger here: Init alone redirects standard error into
        // the file, and the destructor puts it back.
        auto* handler = new FileLogHandler("file");
        if (handler->Init(LL_DEBUG, "test.log", nullptr, nullptr) != 0)
            return 1;
        fprintf(stderr, "during\n");
        delete handler;
        fprintf(stderr, "after\n");
        return 0;
    });
    ASSERT_EQ(0, code);
    EXPECT_EQ("before\nafter\n", child.Stderr());
    // No title: the default banner of 106 "#".
    EXPECT_EQ("\n" + std::string(106, '#') + "\n" + "during\n", child.ReadFile("test.log"));
}

TEST(LoggerTest, LogFileIsNeverOpenedThroughASymbolicLink)
{
    ForkedChild child;
    child.WriteFile("victim.txt", "precious");
    std::filesystem::create_symlink(child.Dir() / "victim.txt", child.Dir() / "test.log");
    int code = child.Run([] {
        FileLogHandler handler("file");
        return handler.Init(LL_DEBUG, "test.log", "title", nullptr) == CL_ERR_LOGGER_FAILED ? 0
                                                                                            : 1;
    });
    EXPECT_EQ(0, code) << child.Stderr();
    // The refusal must come before any truncation; an error code returned after emptying the
    // target would still have destroyed its content.
    EXPECT_EQ("precious", child.ReadFile("victim.txt"));
    EXPECT_EQ("can't open log file for writing\n", child.Stdout());
}

// A hard link at the log's name is another name of someone's file: the log
// stays off and the file as it was.
TEST(LoggerTest, LogFileIsNeverAnotherNameOfAFile)
{
    ForkedChild child;
    child.WriteFile("victim.txt", "precious");
    std::filesystem::create_hard_link(child.Dir() / "victim.txt", child.Dir() / "test.log");
    int code = child.Run([] {
        FileLogHandler handler("file");
        return handler.Init(LL_DEBUG, "test.log", "title", nullptr) == CL_ERR_LOGGER_FAILED ? 0
                                                                                            : 1;
    });
    EXPECT_EQ(0, code) << child.Stderr();
    EXPECT_EQ("precious", child.ReadFile("victim.txt"));
    EXPECT_EQ("can't open log file for writing\n", child.Stdout());
}

// The log's own file of an earlier run is reused, emptied, and stays private.
TEST(LoggerTest, AnEarlierLogOfTheUserIsReused)
{
    ForkedChild child;
    child.WriteFile("test.log", "an earlier run");
    // Owner read and write is the mode the logger gives its own files, so this one looks like a
    // leftover of an earlier run.
    std::filesystem::permissions(child.Dir() / "test.log", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write);
    int code = child.Run([] {
        auto* handler = new FileLogHandler("file");
        if (handler->Init(LL_DEBUG, "test.log", "title", nullptr) != 0)
            return 1;
        delete handler;
        return 0;
    });
    EXPECT_EQ(0, code) << child.Stdout();
    EXPECT_EQ(std::string::npos, child.ReadFile("test.log").find("an earlier run"));
    EXPECT_NE(std::string::npos, child.ReadFile("test.log").find("title"));
}

// Cases of CL_CONFIG_USER_LOGGER for the general logger's error lines.
struct ErrorForwardingCase
{
    // Null leaves the variable unset by the test, which must behave like "I,stdout": no extra
    // lines for errors.
    const char* userLogger;
    // A regular expression in which "<T>" stands for the time and thread id, filled in by the
    // test.
    const char* expectedStdout;
};

class LoggerErrorForwardingTest : public testing::TestWithParam<ErrorForwardingCase>
{
};

TEST_P(LoggerErrorForwardingTest, ErrorAndCriticalReachTheUserLoggerBeforeAnyHandler)
{
    const ErrorForwardingCase& param = GetParam();
    ForkedChild child;
    if (param.userLogger != nullptr)
        child.Env("CL_CONFIG_USER_LOGGER", param.userLogger);
    int code = child.Run([] {
        // A handler that writes to the same stream shows the order.
        struct EchoHandler : RecordingHandler
        {
            // The formatted message begins with a newline, so each record shows up as a "handler"
            // line followed by the record's own line.
            void Log(const LogMessage& message) override
            {
                std::cout << "handler" << message.GetFormattedMessage() << "\n";
            }
        } echo;
        Logger::GetInstance().AddLogHandler(&echo);
        LoggerClient client("c", LL_DEBUG);
        ClientLog(client, LL_INFO, "", "", -1, "i");
        ClientLog(client, LL_ERROR, "", "", -1, "e");
        ClientLog(client, LL_CRITICAL, "", "", -1, "c");
        Logger::GetInstance().RemoveLogHandler(&echo);
        return 0;
    });
    ASSERT_EQ(0, code);
    const std::string time = R"(\d\d:\d\d:\d\d\t\d+\t)";
    std::string expected = param.expectedStdout;
    // The search restarts from the beginning after each replacement. It ends because the inserted
    // pattern does not itself contain "<T>".
    for (size_t at; (at = expected.find("<T>")) != std::string::npos;)
        expected.replace(at, 3, time);
    EXPECT_TRUE(std::regex_match(child.Stdout(), std::regex(expected))) << child.Stdout();
}

// With "E,stdout" an error appears twice: first as "ERROR: " plus the record from the user logger,
// then from the handler. The info record comes from the handler alone, as in the other two cases.
INSTANTIATE_TEST_SUITE_P(
    Logger, LoggerErrorForwardingTest,
    testing::Values(
        ErrorForwardingCase{nullptr, "handler\nINFO\t<T>i\nhandler\nERROR\t<T>e\n"
                                     "handler\nCRITICAL\t<T>c\n"},
        ErrorForwardingCase{"I,stdout", "handler\nINFO\t<T>i\nhandler\nERROR\t<T>e\n"
                                        "handler\nCRITICAL\t<T>c\n"},
        ErrorForwardingCase{"E,stdout", "handler\nINFO\t<T>i\n"
                                        "ERROR: \nERROR\t<T>e\nhandler\nERROR\t<T>e\n"
                                        "ERROR: \nCRITICAL\t<T>c\nhandler\nCRITICAL\t<T>c\n"}));

TEST(LoggerTest, DisabledCallSitesAreGatedByOneFlag)
{
    ForkedChild child;
    int code = child.Run([] {
        // Nothing is known before the first record: call sites take the slow way.
        if (!Logger::IsLevelEnabled(LL_CRITICAL))
            return 1;
        LoggerClient client("c", LL_DEBUG);
        ClientLog(client, LL_DEBUG, "", "", -1, "learn");
        // No handler and no user logger: every level is off.
        if (Logger::IsLevelEnabled(LL_CRITICAL))
            return 2;
        RecordingHandler handler;
        Logger::GetInstance().AddLogHandler(&handler);
        // Adding a handler has to switch the levels back on by itself, with no further record
        // logged in between.
        if (!Logger::IsLevelEnabled(LL_DEBUG))
            return 3;
        int evaluated = 0;
        LoggerClient* clientPtr = &client;
        // The increment shows whether the macro evaluates its arguments. It runs once here, while
        // the handler is listed, and must not run for the critical call after the removal, so the
        // count stays at 1.
        ZEMYX_LOG_INFO(clientPtr, "%d", ++evaluated);
        if (handler.m_records.load() != 1 || evaluated != 1)
            return 4;
        Logger::GetInstance().RemoveLogHandler(&handler);
        ZEMYX_LOG_CRITICAL(clientPtr, "%d", ++evaluated);
        return evaluated == 1 && handler.m_records.load() == 1 ? 0 : 5;
    });
    EXPECT_EQ(0, code) << child.Stderr();
}

TEST(LoggerTest, ErrorLinesOfTheUserLoggerKeepErrorLevelsOn)
{
    ForkedChild child;
    child.Env("CL_CONFIG_USER_LOGGER", "E,stdout");
    int code = child.Run([] {
        LoggerClient client("c", LL_DEBUG);
        ClientLog(client, LL_DEBUG, "", "", -1, "learn");
        // No handler is added, so the user logger alone keeps LL_ERROR on, and LL_INFO has no one
        // left to receive it.
        return Logger::IsLevelEnabled(LL_ERROR) && !Logger::IsLevelEnabled(LL_INFO) ? 0 : 1;
    });
    EXPECT_EQ(0, code) << child.Stderr();
}

TEST(LoggerTest, DeletedFileHandlerLeavesTheLoggerItself)
{
    ForkedChild child;
    int code = child.Run([] {
        auto* handler = new FileLogHandler("file");
        handler->Init(LL_DEBUG, "test.log", "", nullptr);
        Logger& logger = Logger::GetInstance();
        logger.AddLogHandler(handler);
        LoggerClient client("c", LL_DEBUG);
        ClientLog(client, LL_INFO, "", "", -1, "kept");
        // The owner forgets RemoveLogHandler: the next record must not reach
        // the deleted handler, and its slot is free again.
        delete handler;
        ClientLog(client, LL_INFO, "", "", -1, "dropped");
        // With the deleted handler gone from the list nobody listens any more, so even the highest
        // level used here must read as off.
        return Logger::IsLevelEnabled(LL_CRITICAL) ? 1 : 0;
    });
    EXPECT_EQ(0, code) << child.Stderr();
    EXPECT_NE(std::string::npos, child.ReadFile("test.log").find("kept"));
}

TEST(LoggerTest, RemovedHandlerIsNeverCalledWhileOtherThreadsLog)
{
    // The values double as the child's return code, so their order has to match the numbers in the
    // failure message at the end.
    enum Outcome { Passed, Refused, CalledAfterRemoval, WritersNeverLogged };
    ForkedChild child;
    int code = child.Run([] {
        Logger& logger = Logger::GetInstance();
        // Stays listed through all rounds, so the writers have a receiver between rounds too, and
        // its count proves at the end that records really arrived.
        RecordingHandler permanent;
        logger.AddLogHandler(&permanent);
        std::atomic<bool> stop{false};
        // Calls each writer has completed.
        std::atomic<int> calls[2] = {0, 0};
        // Returns once both writers have completed at least the given number of calls. It yields
        // while waiting so that they get processor time.
        auto waitForCalls = [&](const int (&atLeast)[2]) {
            for (int t = 0; t < 2; ++t)
                while (calls[t].load() < atLeast[t])
                    std::this_thread::yield();
        };
        std::vector<std::thread> writers;
        for (int t = 0; t < 2; ++t)
            writers.emplace_back([&, t] {
                LoggerClient client("c", LL_DEBUG);
                while (!stop.load())
                {
                    ClientLog(client, LL_DEBUG, "", "", -1, "x");
                    calls[t].fetch_add(1);
                }
            });
        // The rounds race the writers only once both are logging; on a busy
        // machine they may take a while to be scheduled.
        waitForCalls({1, 1});
        int outcome = Passed;
        for (int round = 0; round < 100 && outcome == Passed; ++round)
        {
            auto* handler = new RecordingHandler();
            // Set before the handler is added, since the writers read it without synchronisation.
            // The long spin makes it likely that a removal meets a call in flight.
            handler->m_lingerSpins = 20000;
            if (logger.AddLogHandler(handler) != 0)
                outcome = Refused;
            std::this_thread::yield();
            if (logger.RemoveLogHandler(handler) != 0)
                outcome = Refused;
            // Marked only after the removal has returned, so a call seen from here on is a real
            // violation. Waiting for two more calls per writer is the least that covers it: if 10
            // are counted, the 11th may have begun before the mark, but the 12th surely begins
            // after it.
            handler->m_removed.store(true);
            // Every writer goes through the handler list once more: a call in
            // flight ends and a whole new one runs.
            waitForCalls({calls[0].load() + 2, calls[1].load() + 2});
            if (outcome == Passed && handler->m_calledAfterRemoval.load())
                outcome = CalledAfterRemoval;
            // Deleted after the wait and the check, so a call that came too late is found through
            // the flag instead of touching freed memory.
            delete handler;
        }
        // The writers use locals of this lambda by reference, so they must be joined before it
        // returns. Joining them first also means the permanent handler is removed with no one
        // logging.
        stop.store(true);
        for (auto& writer : writers)
            writer.join();
        logger.RemoveLogHandler(&permanent);
        if (outcome == Passed && permanent.m_records.load() == 0)
            outcome = WritersNeverLogged;
        return outcome;
    });
    EXPECT_EQ(Passed, code) << "1: adding or removing refused, 2: a removed handler was called, "
                               "3: no record reached the permanent handler, -1: the child crashed\n"
                            << child.Stderr();
}
