// Runs with the user API logger writing errors to a file (its own ctest entry
// sets CL_CONFIG_USER_LOGGER); skipped otherwise.

#include "ExecutionTestSupport.h"

#include "FrameworkUserLogger.h"

#include <fstream>
#include <glob.h>
#include <sstream>
#include <unistd.h>

namespace ExecutionTests
{
namespace
{

std::string ReadUserLog()
{
    const char* setting = std::getenv("CL_CONFIG_USER_LOGGER");
    // Keeps what follows the first comma, so "x,/tmp/log" gives "/tmp/log". Without a comma, find
    // returns npos, npos + 1 wraps to 0, and the whole setting becomes the prefix.
    std::string prefix = std::string(setting).substr(std::string(setting).find(',') + 1);
    // The process id keeps the match to files written by this process, not by another test run
    // that uses the same prefix.
    std::string pattern = prefix + "_PID" + std::to_string(getpid()) + "_*";
    glob_t found{};
    std::string text;
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0)
    {
        std::ifstream file(found.gl_pathv[0]);
        std::stringstream contents;
        contents << file.rdbuf();
        text = contents.str();
        // The text has been copied by now, so deleting the file leaves nothing behind for a later
        // match.
        std::remove(found.gl_pathv[0]);
    }
    globfree(&found);
    return text;
}

class UserLoggerTest : public ExecutionFixture
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the base fixture is not set up when there will be no
        // log to read.
        if (!Zemyx::OpenCL::Utils::FrameworkUserLogger::GetInstance()->IsErrorLoggingEnabled())
            GTEST_SKIP() << "the user logger is off in this run";
        ExecutionFixture::SetUp();
    }
};

TEST_F(UserLoggerTest, FailedCommandIsLoggedWithItsNameIdAndHandle)
{
    cl_command_queue queue = CreateQueue();
    // From here on the device refuses commands. EnqueueSelf still returns CL_SUCCESS below,
    // because the failure shows in the command's result and not in the enqueue call.
    device->agent.refuseExecute = true;
    cl_event named = nullptr;
    TestDeviceCommand* read = NewDeviceCommand(queue);
    ASSERT_EQ(CL_SUCCESS, read->EnqueueSelf(CL_FALSE, 0, nullptr, &named, nullptr));
    auto namedEvent = module->GetEventsManager()->GetEvent(named);
    ASSERT_TRUE(namedEvent);
    const uint32_t namedId = namedEvent->GetId();
    // A type without a name (command-buffer commands have none).
    TestDeviceCommand* unnamed = NewDeviceCommand(queue);
    unnamed->SetCommandType(CL_COMMAND_USER);
    ASSERT_EQ(CL_SUCCESS, unnamed->EnqueueSelf(CL_FALSE, 0, nullptr, nullptr, nullptr));
    // The file is read next, so lines the logger may still hold have to be written out first.
    Zemyx::OpenCL::Utils::FrameworkUserLogger::GetInstance()->Flush();

    const std::string log = ReadUserLog();
    char expected[256];
    // The value -5 is CL_OUT_OF_RESOURCES. The whole line is matched, including the id and the
    // event handle, so a change to the log format has to be made here too.
    std::snprintf(expected, sizeof(expected),
                  "ERROR: Command failed. command type: CL_COMMAND_READ_BUFFER, command id: %u, "
                  "result value: -5, The cl_event value associated with the command: 0x%lx\n",
                  namedId, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(named)));
    EXPECT_NE(std::string::npos, log.find(expected)) << log;
    EXPECT_NE(std::string::npos,
              log.find("Command failed. command type: UNKNOWN, command id: "))
        << log;
    // The unnamed command was enqueued without asking for an event, so its handle is logged as
    // 0x0.
    EXPECT_NE(std::string::npos, log.find("The cl_event value associated with the command: 0x0\n"))
        << log;
    EXPECT_EQ(CL_SUCCESS, module->ReleaseEvent(named));
}

} // namespace
} // namespace ExecutionTests
