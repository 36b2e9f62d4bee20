/*
 * Runs the user logger and the API line writer in forked children and compares what they leave
 * behind with exact text or patterns. A test first sets the environment variable and any files,
 * then calls Run, and only then reads output, files and exit code. The parent does not see the
 * child's memory, so a body reports through its return value, its output streams or small files in
 * the child's directory. The prefix helpers describe the columns before an API call's text, and
 * the tests rely on that text starting at column 102.
 */
#include "ApiLogger.h"
#include "ForkedChild.h"
#include "FrameworkUserLogger.h"
#include "ThreadUtils.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zemyx::OpenCL::Utils;
using ZemyxTest::ForkedChild;

namespace
{

/// Writes one error line and one API line, and records the flags beside the
/// captured output.
int WriteOneOfEach()
{
    // The logger is first asked for inside the body, so the environment and files set up
    // beforehand are in place by then.
    FrameworkUserLogger* logger = FrameworkUserLogger::GetInstance();
    // Booleans stream as 0 or 1, errors first, so "10" means errors on and API lines off. The
    // stream is a temporary that closes at the end of the statement, so the file is complete
    // before anything is logged.
    std::ofstream("flags.txt") << logger->IsErrorLoggingEnabled() << logger->IsApiLoggingEnabled();
    // Called whatever the flags say: the logger itself must drop the message when errors are off.
    // It also adds the "ERROR: " in front and the line end.
    logger->PrintError("boom");
    // For API lines the check is made here by the caller, unlike for errors above.
    if (logger->IsApiLoggingEnabled())
        logger->PrintStringInternal("api line\n");
    return 0;
}

/// Files in dir whose name starts with prefix.
std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& dir,
                                                     const std::string& prefix)
{
    // Directory iteration has no defined order, so a caller may rely on the number of matches but
    // not on their sequence.
    std::vector<std::filesystem::path> found;
    // Searching backwards from position 0 can only match at the very start of the name, which
    // makes this a "starts with" test.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

/// The prefix columns of an API line: "TID", the thread id right-aligned in 9,
/// the time-stamp counter and the duration as 16 hexadecimal digits, and 21
/// characters of command id.
std::string LinePrefix(const std::string& tid, const std::string& commandColumn)
{
    // The minimum keeps the unsigned subtraction from wrapping: a tid of 4 digits gets 5 blanks,
    // one of 12 digits gets none and simply overflows the column.
    std::string paddedTid = std::string(9 - std::min<size_t>(9, tid.size()), ' ') + tid;
    // The result is regular expression source, not plain text, and both arguments go in unescaped.
    // Its width is 13 for the TID part, 33 for the start time, 31 for the duration, 21 for the
    // command and 4 blanks, 102 in all.
    return "TID " + paddedTid + "    START TIME 0x[0-9a-f]{16}    DURATION 0x[0-9a-f]{16}" +
           commandColumn + "    ";
}

// Puts a backslash before every character with a meaning in a regular expression, so that literal
// call text can be joined to LinePrefix. For example "f(x)" becomes "f\(x\)".
std::string RegexEscape(const std::string& text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    // In the replacement, $& stands for the matched character and the backslash before it is
    // literal.
    return std::regex_replace(text, special, R"(\$&)");
}

} // namespace

// One row of the configuration table: what the child is given and exactly what it must produce.
struct UserLoggerConfigCase
{
    // Becomes part of the gtest name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    /// Environment value; null leaves the variable unset.
    const char* env;
    /// Contents of cl.cfg in the working directory; null for no file.
    const char* configFile;
    // Contents of flags.txt as WriteOneOfEach writes them: the error digit, then the API digit.
    const char* flags;
    // The whole stream is compared, so an empty string demands that nothing at all was written
    // there.
    const char* expectedStdout;
    const char* expectedStderr;
};

class UserLoggerConfigTest : public testing::TestWithParam<UserLoggerConfigCase>
{
};

// Runs the same body under each configuration; only the environment value and cl.cfg differ
// between rows.
TEST_P(UserLoggerConfigTest, ConfigurationSelectsLinesAndDestination)
{
    const UserLoggerConfigCase& param = GetParam();
    ForkedChild child;
    // Null and "" are different inputs: null skips the call, while "" sets the variable to an
    // empty value, which hides the file's setting.
    if (param.env != nullptr)
        child.Env("CL_CONFIG_USER_LOGGER", param.env);
    if (param.configFile != nullptr)
        child.WriteFile("cl.cfg", param.configFile);
    // The later checks read what the body wrote, so a failed child ends the test here.
    ASSERT_EQ(0, child.Run(WriteOneOfEach));
    EXPECT_EQ(param.flags, child.ReadFile("flags.txt"));
    EXPECT_EQ(param.expectedStdout, child.Stdout());
    EXPECT_EQ(param.expectedStderr, child.Stderr());
}

INSTANTIATE_TEST_SUITE_P(
    UserLogger, UserLoggerConfigTest,
    testing::Values(
        UserLoggerConfigCase{"Unset", nullptr, nullptr, "00", "", ""},
        UserLoggerConfigCase{"Empty", "", nullptr, "00", "", ""},
        UserLoggerConfigCase{"StdoutAloneMeansErrors", "stdout", nullptr, "10", "ERROR: boom\n", ""},
        UserLoggerConfigCase{"ApiCallsToStderr", "I,stderr", nullptr, "01", "", "api line\n"},
        UserLoggerConfigCase{"ErrorsOnly", "E,stderr", nullptr, "10", "", "ERROR: boom\n"},
        UserLoggerConfigCase{"Both", "EI,stdout", nullptr, "11", "ERROR: boom\napi line\n", ""},
        UserLoggerConfigCase{"BothReversed", "IE,stdout", nullptr, "11",
                             "ERROR: boom\napi line\n", ""},
        UserLoggerConfigCase{"BadLetter", "X,stdout", nullptr, "00", "",
                             "\"X,stdout\" is an invalid value for CL_CONFIG_USER_LOGGER\n"},
        UserLoggerConfigCase{"NoLetters", ",stdout", nullptr, "00", "",
                             "\",stdout\" is an invalid value for CL_CONFIG_USER_LOGGER\n"},
        UserLoggerConfigCase{"EmptyDestinationIsSilent", "EI,", nullptr, "00", "", ""},
        UserLoggerConfigCase{"FromConfigFile", nullptr, "CL_CONFIG_USER_LOGGER = EI,stdout\n", "11",
                             "ERROR: boom\napi line\n", ""},
        UserLoggerConfigCase{"EnvironmentBeforeFile", "I,stderr",
                             "CL_CONFIG_USER_LOGGER = E,stdout\n", "01", "", "api line\n"},
        UserLoggerConfigCase{"EmptyEnvironmentHidesFile", "", "CL_CONFIG_USER_LOGGER = E,stdout\n",
                             "00", "", ""}),
    [](const testing::TestParamInfo<UserLoggerConfigCase>& info) { return info.param.name; });

// A destination other than stdout and stderr is taken as the prefix of a file name, here "log".
TEST(UserLoggerTest, FilePrefixNamesAPrivateFileWithPidAndLocalTime)
{
    ForkedChild child;
    child.Env("CL_CONFIG_USER_LOGGER", "EI,log");
    // The two clock readings bracket the run, because the parent cannot know in which second the
    // child made the name.
    time_t before = time(nullptr);
    ASSERT_EQ(0, child.Run(WriteOneOfEach));
    time_t after = time(nullptr);

    auto files = FilesStartingWith(child.Dir(), "log_PID");
    ASSERT_EQ(1u, files.size());
    const std::string name = files[0].filename().string();
    std::smatch parts;
    // The pattern must match the whole name, so extra text or a different extension fails too.
    ASSERT_TRUE(std::regex_match(name, parts,
                                 std::regex(R"(log_PID(\d+)_(\d+)\.(\d+)\.(\d{4})_(\d+):(\d\d):(\d\d)\.txt)")))
        << name;
    // The stamp is local time, month from 1, no leading zeros but minutes and
    // seconds.
    bool matchesASecond = false;
    // Tries each second of the bracket: if the child ran from second 100 to 101, a name stamped
    // with either is accepted.
    for (time_t t = before; t <= after; ++t)
    {
        tm local = {};
        localtime_r(&t, &local);
        char stamp[64];
        // tm_mon counts from 0 and tm_year from 1900, hence the two additions. 5 March 2024 at
        // 14:07:09 gives "3.5.2024_14:07:09".
        snprintf(stamp, sizeof(stamp), "%d.%d.%d_%d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                 local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
        matchesASecond |= name.find(stamp) != std::string::npos;
    }
    EXPECT_TRUE(matchesASecond) << name;
    // API lines are not flushed one by one, yet the last one reaches the file
    // when the process ends.
    EXPECT_EQ("ERROR: boom\napi line\n", child.ReadFile(files[0]));
    // The mode field also carries the file type, so it is masked to the permission bits. 0600
    // means the owner may read and write and nobody else has access.
    struct stat info = {};
    ASSERT_EQ(0, stat(files[0].c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
}

// Places symbolic links where the log file would be created and checks that the logger refuses
// them, leaves the target alone and turns itself off.
TEST(UserLoggerTest, LogFileIsNeverOpenedThroughASymbolicLink)
{
    ForkedChild child;
    child.WriteFile("victim.txt", "precious");
    child.Env("CL_CONFIG_USER_LOGGER", "EI,log");
    const std::filesystem::path victim = child.Dir() / "victim.txt";
    // The links are made inside the child because their names contain its process id, which exists
    // only after the fork.
    int code = child.Run([&] {
        // Links under every name the logger could pick in the next seconds.
        time_t now = time(nullptr);
        // Four names are covered, from now to three seconds later; the logger must pick its name
        // within that span to meet a link.
        for (time_t t = now; t <= now + 3; ++t)
        {
            tm local = {};
            localtime_r(&t, &local);
            char name[128];
            // This format must stay the same as the logger's own naming, or the links would miss
            // the name it opens.
            snprintf(name, sizeof(name), "log_PID%d_%d.%d.%d_%d:%02d:%02d.txt", getpid(),
                     local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour,
                     local.tm_min, local.tm_sec);
            // A link that cannot be made turns into exit code 1, so the test cannot pass without
            // its setup.
            if (symlink(victim.c_str(), name) != 0)
                return 1;
        }
        // Comes after the loop so that the logger opens its file only once the links exist.
        return WriteOneOfEach();
    });
    ASSERT_EQ(0, code);
    // Unchanged contents show that the target was neither truncated nor appended to.
    EXPECT_EQ("precious", child.ReadFile("victim.txt"));
    // Both kinds were asked for with "EI", yet a log file that cannot be opened switches both off.
    EXPECT_EQ("00", child.ReadFile("flags.txt"));
    // The match covers all of stderr, so the message must appear exactly once and the "boom" error
    // must not turn up there instead.
    EXPECT_TRUE(std::regex_match(child.Stderr(),
                                 std::regex(R"(cannot open log file log_PID\d+_\S+\.txt for writing\n)")))
        << child.Stderr();
}

// Hard links under every name the logger could pick are other names of a
// file: the log stays off, with one message, and the file as it was.
TEST(UserLoggerTest, LogFileIsNeverAnotherNameOfAFile)
{
    // A hard link is an ordinary directory entry, so refusing symbolic links when opening does not
    // catch it; this case needs a check of its own.
    ForkedChild child;
    child.WriteFile("victim.txt", "precious");
    child.Env("CL_CONFIG_USER_LOGGER", "EI,log");
    const std::filesystem::path victim = child.Dir() / "victim.txt";
    int code = child.Run([&] {
        time_t now = time(nullptr);
        for (time_t t = now; t <= now + 3; ++t)
        {
            tm local = {};
            localtime_r(&t, &local);
            char name[128];
            snprintf(name, sizeof(name), "log_PID%d_%d.%d.%d_%d:%02d:%02d.txt", getpid(),
                     local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour,
                     local.tm_min, local.tm_sec);
            // Hard links work only within one file system, which holds here because the victim and
            // the links share the child's directory.
            if (link(victim.c_str(), name) != 0)
                return 1;
        }
        return WriteOneOfEach();
    });
    ASSERT_EQ(0, code);
    // The victim shares its data with every link, so a write through any of the names would show
    // here.
    EXPECT_EQ("precious", child.ReadFile("victim.txt"));
    EXPECT_EQ("00", child.ReadFile("flags.txt"));
    EXPECT_TRUE(std::regex_match(child.Stderr(),
                                 std::regex(R"(cannot open log file log_PID\d+_\S+\.txt for writing\n)")))
        << child.Stderr();
}

TEST(UserLoggerTest, WorkGroupSizesAreWrittenOnlyWithApiLines)
{
    // The three arrays differ from each other, so arguments passed on in the wrong order would
    // change the text.
    const size_t uniform[] = {16, 4, 1};
    const size_t nonUniform[] = {1, 2, 1};
    const size_t groups[] = {4, 8, 2};
    // The arrays are captured by reference, which works across the fork because the child starts
    // with a copy of the parent's memory.
    auto body = [&] {
        // 5 is the command id and 3 the number of dimensions printed from each array.
        FrameworkUserLogger::GetInstance()->SetWGSizeCount(5, 3, uniform, nonUniform, groups);
        return 0;
    };
    ForkedChild withApi;
    withApi.Env("CL_CONFIG_USER_LOGGER", "I,stdout");
    ASSERT_EQ(0, withApi.Run(body));
    EXPECT_EQ("Internally calculated WG info for NDRangeKernel command with ID 5: work dimension "
              "= 3, uniform work group size = [16,4,1], non-uniform work group size = [1,2,1], "
              "work group count = [4,8,2]\n",
              withApi.Stdout());

    ForkedChild errorsOnly;
    errorsOnly.Env("CL_CONFIG_USER_LOGGER", "E,stdout");
    ASSERT_EQ(0, errorsOnly.Run(body));
    EXPECT_EQ("", errorsOnly.Stdout());

    // The formatter is static and is called in the parent without a logger. Its first argument
    // limits how many sizes are printed, so 1 gives "[16]" and 0 gives "[]" for the same array.
    EXPECT_EQ("[16,4,1]", FrameworkUserLogger::FormatLocalWorkSize(3, uniform));
    EXPECT_EQ("[16]", FrameworkUserLogger::FormatLocalWorkSize(1, uniform));
    EXPECT_EQ("[]", FrameworkUserLogger::FormatLocalWorkSize(0, uniform));
}

// ---------------------------------------------------------------------------
// API call lines

class ApiLoggerTest : public testing::Test
{
protected:
    /// Runs body with API lines on standard output; returns the output and the
    /// child's kernel thread id.
    std::string RunLines(const std::function<void()>& body, std::string* tid = nullptr)
    {
        ForkedChild child;
        child.Env("CL_CONFIG_USER_LOGGER", "I,stdout");
        int code = child.Run([&] {
            // Written by the thread that goes on to run the body, so the id is the one its lines
            // carry. The temporary stream is closed before the body starts.
            std::ofstream("tid.txt") << clMyThreadId();
            body();
            return 0;
        });
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a string.
        EXPECT_EQ(0, code);
        if (tid != nullptr)
            *tid = child.ReadFile("tid.txt");
        return child.Stdout();
    }
};

TEST_F(ApiLoggerTest, LineHasFixedWidthColumnsAndTheCallText)
{
    std::string tid;
    const std::string out = RunLines(
        [] {
            {
                // Each logger has its own block: the line is completed when the object is
                // destroyed, so the scopes keep the four lines apart and in order.
                ApiLogger line("clRetainContext");
                line.PrintParamTypeAndName("cl_context context") << (const void*)0x2000;
                line.EndApiFuncInternal(CL_INVALID_CONTEXT);
            }
            {
                ApiLogger line("clEnqueueBarrier");
                line.PrintParamTypeAndName("cl_command_queue command_queue") << (const void*)0x3000;
                // The id is set after a parameter was printed, yet it appears in the column before
                // the call text.
                line.SetCommandId(17);
                line.EndApiFuncInternal(CL_SUCCESS);
            }
            {
                ApiLogger line("clCreateBuffer");
                line.PrintParamTypeAndName("cl_context context") << (const void*)0x2000;
                line.PrintParamTypeAndName("size_t size") << size_t(4096);
                line.PrintParamTypeAndName("cl_int x") << -5;
                // A pointer result prints as hexadecimal, whereas the status codes above print by
                // name.
                line.EndApiFuncInternal((const void*)0xbeef0);
            }
            {
                ApiLogger line("clSVMFree");
                // Without a result the line ends at the closing parenthesis, with no " = ".
                line.EndApiFuncInternal();
            }
        },
        &tid);
    // Calls without a command id keep the column as 21 blanks, the same width as 4 blanks, "CMD ID
    // 17" and 8 blanks.
    const std::string noCommand = LinePrefix(tid, std::string(21, ' '));
    const std::string expected =
        noCommand +
        RegexEscape("clRetainContext(cl_context context = 0x2000) = CL_INVALID_CONTEXT\n") +
        LinePrefix(tid, "    CMD ID 17        ") +
        RegexEscape("clEnqueueBarrier(cl_command_queue command_queue = 0x3000) = CL_SUCCESS\n") +
        noCommand +
        RegexEscape("clCreateBuffer(cl_context context = 0x2000, size_t size = 4096, "
                    "cl_int x = -5) = 0xbeef0\n") +
        noCommand + RegexEscape("clSVMFree()\n");
    EXPECT_TRUE(std::regex_match(out, std::regex(expected))) << out;
    // The call text starts in the same column on every line.
    std::istringstream lines(out);
    // The letter l is no hexadecimal digit and the prefix words hold no "cl", so the first "cl"
    // found is the start of the function name.
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(102u, line.find("cl")) << line;
}

TEST_F(ApiLoggerTest, ValuePrintersWriteTheirForms)
{
    // Pairs a printing step with a pattern for what it puts between "f(" and ")".
    struct Case
    {
        // Regular expression source, so brackets and stars are escaped by hand; array addresses
        // vary and are matched as any hexadecimal number.
        const char* expected;
        std::function<void(ApiLogger&)> print;
    };
    // Made-up handles that are printed as values. The data here is static so that the lambdas
    // below can use it without capturing.
    static cl_event events[2] = {reinterpret_cast<cl_event>(0x10), reinterpret_cast<cl_event>(0x20)};
    static const cl_context_properties properties[] = {CL_CONTEXT_PLATFORM, 0xabc0, 0};
    static const unsigned char one = 65;
    static const cl_uint word = 0xdeadbeef;
    static const cl_uint uint4[4] = {1, 2, 3, 4};
    // Holds 0 to 15, so the vector cases of 32, 64 and 128 bytes show the first 4, 8 and 16
    // numbers and any wrong order is visible.
    static cl_ulong ulong16[16];
    for (int i = 0; i < 16; ++i)
        ulong16[i] = i;
    // The argument-value printer follows the argument's pointer on the line, so
    // it starts with a blank of its own.
    const std::vector<Case> cases = {
        {"cl_uint num_events_in_wait_list = 2, const cl_event\\* event_wait_list = 0x[0-9a-f]+ "
         "\\[0x10, 0x20\\]",
         [](ApiLogger& l) {
             // The count printed under this name decides how many events the following list shows:
             // 2 gives both handles, and 0 in the next case gives the address alone.
             l.PrintParamTypeAndName("cl_uint num_events_in_wait_list") << 2u;
             l.PrintParamTypeAndName("const cl_event* event_wait_list") << events;
         }},
        {"cl_uint num_events = 0, const cl_event\\* list = 0x[0-9a-f]+",
         [](ApiLogger& l) {
             l.PrintParamTypeAndName("cl_uint num_events") << 0u;
             l.PrintParamTypeAndName("const cl_event* list") << events;
         }},
        // The bare name is not an event count.
        {"num_events = 2, l = 0x[0-9a-f]+",
         [](ApiLogger& l) {
             l.PrintParamTypeAndName("num_events") << 2u;
             l.PrintParamTypeAndName("l") << events;
         }},
        {"a = 0x1030, b = 0x0002, c = 15",
         [](ApiLogger& l) {
             // Codes are padded to at least four hexadecimal digits, so 2 becomes 0x0002, while a
             // plain integer stays decimal.
             l.PrintParamTypeAndName("a").PrintMacroCode(0x1030);
             l.PrintParamTypeAndName("b").PrintMacroCode(2);
             l.PrintParamTypeAndName("c") << 15;
         }},
        {"p = \\[0x1084, 0xabc0, 0\\], q = nullptr, n = 16",
         [](ApiLogger& l) {
             // The list ends at its zero entry, which is itself printed.
             l.PrintParamTypeAndName("p").PrintProperties(properties);
             // The type is spelled out because nullptr gives the compiler nothing to deduce it
             // from.
             l.PrintParamTypeAndName("q").PrintProperties<cl_context_properties>(nullptr);
             l.PrintParamTypeAndName("n") << 16u;
         }},
        {"s = text, t = NULL",
         [](ApiLogger& l) {
             l.PrintParamTypeAndName("s").PrintCStringValInternal("text");
             l.PrintParamTypeAndName("t").PrintCStringValInternal(nullptr);
         }},
        {"v =  \\[0x41\\], w =  \\[0xdeadbeef\\], n = , odd =  \\[\\]",
         [](ApiLogger& l) {
             // The byte size selects the form: 1, 4 and 8 print one number, larger sizes a named
             // vector. Null prints nothing, and size 3 fits no form and leaves empty brackets.
             l.PrintParamTypeAndName("v").PrintPtrValue(1, &one);
             l.PrintParamTypeAndName("w").PrintPtrValue(4, &word);
             l.PrintParamTypeAndName("n").PrintPtrValue(4, nullptr);
             l.PrintParamTypeAndName("odd").PrintPtrValue(3, &word);
         }},
        {"v =  \\[as_uint4: X = 0x1, Y = 0x2, Z = 0x3, W = 0x4\\]",
         [](ApiLogger& l) { l.PrintParamTypeAndName("v").PrintPtrValue(16, uint4); }},
        {"v =  \\[as_ulong4: X = 0x0, Y = 0x1, Z = 0x2, W = 0x3\\]",
         [](ApiLogger& l) { l.PrintParamTypeAndName("v").PrintPtrValue(32, ulong16); }},
        {"v =  \\[as_ulong8: s0 = 0x0, s1 = 0x1, s2 = 0x2, s3 = 0x3, s4 = 0x4, s5 = 0x5, "
         "s6 = 0x6, s7 = 0x7\\]",
         [](ApiLogger& l) { l.PrintParamTypeAndName("v").PrintPtrValue(64, ulong16); }},
        {"v =  \\[as_ulong16: s0 = 0x0, s1 = 0x1, s2 = 0x2, s3 = 0x3, s4 = 0x4, s5 = 0x5, "
         "s6 = 0x6, s7 = 0x7, s8 = 0x8, s9 = 0x9, sa = 0xa, sb = 0xb, sc = 0xc, sd = 0xd, "
         "se = 0xe, sf = 0xf\\]",
         [](ApiLogger& l) { l.PrintParamTypeAndName("v").PrintPtrValue(128, ulong16); }},
        {"v =  \\[0x1234\\]",
         [](ApiLogger& l) {
             static const cl_ulong value = 0x1234;
             l.PrintParamTypeAndName("v").PrintPtrValue(8, &value);
         }},
    };
    const std::string out = RunLines([&] {
        // One line per case, in table order, which lets the parent pair lines and cases by
        // position.
        for (const Case& c : cases)
        {
            ApiLogger line("f");
            c.print(line);
            line.EndApiFuncInternal();
        }
    });
    std::istringstream lines(out);
    for (const Case& c : cases)
    {
        std::string line;
        // A missing line would shift every later pairing, so the test stops here.
        ASSERT_TRUE(std::getline(lines, line)) << c.expected;
        // Drops the 102 prefix columns. A shorter line is kept whole, since substr throws past the
        // end, and it then shows up in the failure text.
        const std::string text = line.size() > 102 ? line.substr(102) : line;
        EXPECT_TRUE(std::regex_match(text, std::regex("f\\(" + std::string(c.expected) + "\\)")))
            << text;
    }
}

// Output values are appended after the result, so they are printed once the call has ended but
// before the logger is destroyed.
TEST_F(ApiLoggerTest, OutputParamsFollowTheResult)
{
    const std::string out = RunLines([] {
        ApiLogger line("clGetDeviceInfo");
        line.EndApiFuncInternal(CL_SUCCESS);
        const char name[64] = "CPU device";
        const size_t sizeRet = 11;
        const unsigned char byte = 65;
        const void* handle = reinterpret_cast<const void*>(0x40);
        const cl_ulong wide[3] = {1, 2, 3};
        // Has no terminating zero, so only the size of 4 passed with it can stop the printer.
        const char unterminated[4] = {'a', 'b', 'c', 'd'};
        // The key marks the value as a string, which gives quotes; printing stops at the
        // terminator after 10 characters, not at the 64 bytes passed.
        line.PrintOutputParam("param_value", CL_DEVICE_NAME, name, sizeof(name), false, false);
        line.PrintOutputParam("param_value_size_ret", 0, &sizeRet, sizeof(sizeRet), false, true);
        line.PrintOutputParam("b", 0, &byte, 1, false, true);
        line.PrintOutputParam("h", 0, &handle, sizeof(handle), true, false);
        // A null value prints as NULL with the first flag set and as nil without it.
        line.PrintOutputParam("hn", 0, nullptr, sizeof(handle), true, false);
        line.PrintOutputParam("n", 0, nullptr, 4, false, false);
        // 24 bytes are three 8-byte numbers. 20 bytes hold two whole ones and a rest, shown as
        // "...", and 3 bytes print no value.
        line.PrintOutputParam("w", 0, wide, sizeof(wide), false, true);
        line.PrintOutputParam("w2", 0, wide, 20, false, true);
        line.PrintOutputParam("three", 0, wide, 3, false, true);
        line.PrintOutputParam("s", CL_PROGRAM_BUILD_LOG, unterminated, 4, false, false);
    });
    // Cuts off the prefix and the call name, whose times differ from run to run.
    const std::string suffix = out.substr(out.find(" = CL_SUCCESS"));
    EXPECT_EQ(" = CL_SUCCESS, *param_value = \"CPU device\", *param_value_size_ret = 0xb, "
              "*b = 0x41, *h = 0x40, *hn = NULL, *n = nil, *w = [0x1, 0x2, 0x3], "
              "*w2 = [0x1, 0x2, ...], *three = , *s = \"abcd\"\n",
              suffix);
}

TEST_F(ApiLoggerTest, UnfinishedLineIsWrittenAsItStands)
{
    // The object is destroyed without EndApiFuncInternal, so neither prefix nor call text appears,
    // only the line end.
    const std::string out = RunLines([] { ApiLogger line("clFoo"); });
    EXPECT_EQ("\n", out);
}

TEST(ApiLoggerOffTest, NothingIsWrittenWithoutApiLines)
{
    ForkedChild child;
    child.Env("CL_CONFIG_USER_LOGGER", "E,stdout");
    int code = child.Run([] {
        ApiLogger line("clRetainContext");
        line.PrintParamTypeAndName("cl_context context") << (const void*)0x2000;
        line.EndApiFuncInternal(CL_INVALID_CONTEXT);
        // The state is known only in the child, so it travels back as the exit code.
        return line.IsActive() ? 1 : 0;
    });
    EXPECT_EQ(0, code);
    EXPECT_EQ("", child.Stdout());
}

TEST(StringParamsTest, HoldTheTwentyFourStringKeys)
{
    // The loop names 18 keys; the total also notices when one of the other six is lost or a new
    // one added.
    EXPECT_EQ(24u, stringParams.size());
    for (cl_uint key : {0x900u, 0x904u, 0x920u, 0x105Bu, 0x103Fu, 0x102Bu, 0x102Fu, 0x103Du,
                        0x1030u, 0x1164u, 0x1169u, 0x1168u, 0x1182u, 0x1183u, 0x1190u, 0x1195u,
                        0x1198u, 0x119Au})
        EXPECT_EQ(1u, stringParams.count(key)) << std::hex << key;
    EXPECT_EQ(0u, stringParams.count(CL_DEVICE_TYPE));
}
