/*
 * Checks how configuration values are found, trimmed and converted, from the text of a cl.cfg and
 * environment variables up to the typed getters of the wrapper class. The lookup table runs in a
 * copy of this executable in a fresh directory, because the directory of the executable is one of
 * the places searched. The parent test copies, forks and starts the copy; the copy sees an
 * environment variable, runs the table and answers with its exit status. A second run makes the
 * copy set-user-id, where environment and working directory no longer count. Environment and
 * working directory belong to the whole process, so tests either restore them or change them in a
 * child.
 */
#include "ConfigFile.h"
#include "BasicCLConfigWrapper.h"
#include "ClErrorCodes.h"

#include "ForkedChild.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL::Utils;
namespace fs = std::filesystem;

namespace
{

// Set in a copy of this executable started by the lookup tests: "plain" or
// "secure".
constexpr const char* kChildModeVar = "ZEMYX_CONFIG_TABLE_CHILD";

// Returns a new directory that only its owner can enter, or an empty string when it cannot be
// made. The caller removes it.
std::string MakeTempDir()
{
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/zemyx-cfg-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "";
}

void WriteText(const std::string& path, const std::string& text)
{
    // Binary mode keeps line ends as given, which the case with CR LF needs. The stream closes on
    // return, so the text is in the file before anyone opens it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Sets or removes an environment variable for one scope.
class ScopedEnv
{
public:
    // A null value removes the variable, which is different from setting it to an empty string:
    // the lookups treat an empty variable as found.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied at once, because the pointer from getenv may become invalid when
        // the variable is changed below.
        if (const char* old = getenv(name))
            m_old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // An old value that was empty is put back as empty, and only a variable that did not exist
        // is removed. Objects for the same name must be destroyed in reverse order of creation, or
        // an inner value would be restored last.
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

struct Entry
{
    const char* key;
    const char* value; // nullptr: the key is not found
};

struct EnvSetting
{
    const char* name;
    const char* value;
};

// One configuration set-up and what the lookups find. cwdFile is the cl.cfg of
// the working directory, libFile the one beside the library (this executable);
// nullptr means no file. In a set-user-id process environment and working
// directory are ignored: `secure` lists what is found then, and when it is
// empty every key of `expected` is not found.
struct LookupCase
{
    // Shown in the trace of a failure, since all cases run within a single test.
    const char* name;
    const char* cwdFile;
    const char* libFile;
    std::vector<EnvSetting> env;
    std::vector<Entry> expected;
    std::vector<Entry> secure;
};

// The table is built once, on the first call, and the reference stays valid until the process
// ends. A new rule of the file format needs only a new entry.
const std::vector<LookupCase>& LookupCases()
{
    // Example "ContinuationLines": the lines after "alpha = a" have no separator, so they extend
    // its value. The blank line drops out, the leading blanks of the others stay, trailing ones
    // go, and the result is "a\n b\n  c". The next line with a separator starts a new entry, even
    // if it is indented. In "CrLfLines" the carriage return within the value likewise stays and
    // the one at its end is trimmed.
    static const std::vector<LookupCase> cases = {
        {"KeyAndValueTrimmed", "  alpha =  one  # note\n", nullptr, {}, {{"alpha", "one"}}, {}},
        {"SeparatorInValue", "KEY = a = b\n", nullptr, {}, {{"KEY", "a = b"}}, {}},
        {"CommentMarkAnywhere",
         "alpha = x#y\n#beta = 2\ngamma#= 3\nurl = http://host/#frag\n",
         nullptr,
         {},
         // "gamma" is left without a separator and continues alpha's value.
         {{"alpha", "x\ngamma"}, {"beta", nullptr}, {"gamma", nullptr}, {"url", "http://host/"}},
         {}},
        {"ContinuationLines",
         "alpha = a\n b\n\n  c  \nbeta = 2\n",
         nullptr,
         {},
         {{"alpha", "a\n b\n  c"}, {"beta", "2"}},
         {}},
        {"SeparatorInContinuationStartsEntry",
         "alpha = one\n  more\n x = y\n",
         nullptr,
         {},
         {{"alpha", "one\n  more"}, {"x", "y"}},
         {}},
        {"CommentOnlyLineInContinuation",
         "alpha = a\n# between\nb\n",
         nullptr,
         {},
         {{"alpha", "a\nb"}},
         {}},
        {"TextBeforeFirstKeyIgnored",
         "garbage line\nalpha = 1\n",
         nullptr,
         {},
         {{"alpha", "1"}, {"garbage line", nullptr}},
         {}},
        {"EndMarkerLineStops",
         "alpha = 1\nEndConfigFile\nbeta = 2\n",
         nullptr,
         {},
         {{"alpha", "1"}, {"beta", nullptr}},
         {}},
        {"EndMarkerAnywhereInLine",
         "alpha = 1\nfoo EndConfigFile bar\nbeta = 2\n",
         nullptr,
         {},
         {{"alpha", "1"}, {"beta", nullptr}},
         {}},
        {"EndMarkerInKeyLineDropsIt",
         "alpha = 1\nbeta = xEndConfigFile\n",
         nullptr,
         {},
         {{"alpha", "1"}, {"beta", nullptr}},
         {}},
        {"EndMarkerInCommentIgnored",
         "alpha = 1\n# EndConfigFile\nbeta = 2 # EndConfigFile\n",
         nullptr,
         {},
         {{"alpha", "1"}, {"beta", "2"}},
         {}},
        {"EndMarkerEndsContinuation",
         "alpha = a\n b\nEndConfigFile\n c\n",
         nullptr,
         {},
         {{"alpha", "a\n b"}},
         {}},
        {"DuplicateKeyLastWins",
         "alpha = 1\nbeta = x\nalpha = 2\n",
         nullptr,
         {},
         {{"alpha", "2"}, {"beta", "x"}},
         {}},
        {"CrLfLines",
         "alpha = 1\r\n  more\r\n\r\nbeta = 2\r\nEndConfigFile\r\ngamma = 3\r\n",
         nullptr,
         {},
         {{"alpha", "1\r\n  more"}, {"beta", "2"}, {"gamma", nullptr}},
         {}},
        {"KeysCaseSensitive", "Alpha = 1\n", nullptr, {}, {{"Alpha", "1"}, {"alpha", nullptr}}, {}},
        {"EmptyValue", "alpha =\n", nullptr, {}, {{"alpha", ""}}, {}},
        {"NoFinalLineFeed", "alpha = 1", nullptr, {}, {{"alpha", "1"}}, {}},
        {"NoFileAnywhere", nullptr, nullptr, {}, {{"alpha", nullptr}}, {}},
        {"WorkingDirFileBeforeLibraryDirFile",
         "alpha = cwd\n",
         "alpha = lib\nbeta = libonly\n",
         {},
         {{"alpha", "cwd"}, {"beta", nullptr}},
         {{"alpha", "lib"}, {"beta", "libonly"}}},
        {"LibraryDirFileWhenNoWorkingDirFile",
         nullptr,
         "alpha = lib\n",
         {},
         {{"alpha", "lib"}},
         {{"alpha", "lib"}}},
        {"EnvironmentBeforeWorkingDirFile",
         "alpha = file\nbeta = file\n",
         nullptr,
         {{"alpha", "env"}},
         {{"alpha", "env"}, {"beta", "file"}},
         {}},
        {"EnvironmentBeforeLibraryDirFile",
         nullptr,
         "alpha = lib\n",
         {{"alpha", "env"}},
         {{"alpha", "env"}},
         {{"alpha", "lib"}}},
        {"EmptyEnvironmentValueIsFound", nullptr, nullptr, {{"beta", ""}}, {{"beta", ""}}, {}},
    };
    return cases;
}

// The table itself, run in a copy of this executable whose directory stands
// for the library directory.
void RunLookupTable(bool secure)
{
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string libDir = fs::path(exe).parent_path().string() + "/";
    // Makes sure that the library directory is the directory of the copy before anything is
    // written or deleted there. The path ends in a slash, so the file name can simply be appended.
    ASSERT_EQ(getModuleDirOrOverrideFromEnvOrFallback("cl.cfg", "", ""), libDir);
    ASSERT_EQ(IsSecureExecution(), secure);
    const std::string libFile = libDir + GetConfigFilePath();

    for (const LookupCase& c : LookupCases())
    {
        SCOPED_TRACE(c.name);
        // A new working directory for each case means that no cl.cfg of an earlier case can be
        // found.
        const std::string cwd = MakeTempDir();
        ASSERT_FALSE(cwd.empty());
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        if (c.cwdFile != nullptr)
            WriteText(cwd + "/cl.cfg", c.cwdFile);
        // The library directory is the same for all cases, so a file that a case does not want has
        // to be deleted, not just left unwritten.
        if (c.libFile != nullptr)
            WriteText(libFile, c.libFile);
        else
            unlink(libFile.c_str());
        // Held by pointer because a growing vector would otherwise copy the elements and destroy
        // the originals, and each destructor would put the old environment back too early.
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const EnvSetting& setting : c.env)
            env.push_back(std::make_unique<ScopedEnv>(setting.name, setting.value));

        // Created only after the directory, the files and the environment of the case are in
        // place, so it does not matter at which point they are consulted.
        ConfigFile config(GetConfigFilePath());
        std::vector<Entry> expected = c.expected;
        // In a secure process an empty list means that nothing is found: the keys stay and their
        // values are replaced by null. A case that has a library file gives its own list, as
        // "LibraryDirFileWhenNoWorkingDirFile" does.
        if (secure && c.secure.empty())
            for (Entry& entry : expected)
                entry.value = nullptr;
        else if (secure)
            expected = c.secure;
        for (const Entry& entry : expected)
        {
            // The marker shows that a failed lookup leaves the output alone. It also separates a
            // key that was not found from one found with an empty value.
            std::string value = "untouched";
            bool found = config.ReadInto(value, entry.key);
            if (entry.value == nullptr)
            {
                EXPECT_FALSE(found) << entry.key << " = \"" << value << "\"";
                EXPECT_EQ(value, "untouched");
            }
            else
            {
                EXPECT_TRUE(found) << entry.key;
                EXPECT_EQ(value, entry.value) << entry.key;
            }
        }

        unlink(libFile.c_str());
        // The process leaves the directory before it is deleted, so that the next case does not
        // start from a working directory that no longer exists.
        ASSERT_EQ(chdir("/"), 0);
        fs::remove_all(cwd);
    }
}

// Copies this executable into a fresh directory and runs the lookup table in
// the copy. With `asNobody` the copy is set-user-id to nobody, so that it runs
// with AT_SECURE. Returns the child's exit status, or -1.
int RunTableInCopy(bool asNobody)
{
    const std::string dir = MakeTempDir();
    if (dir.empty())
        return -1;
    const std::string copy = dir + "/utils_tests";
    std::error_code error;
    // The copy follows the link and so copies the program itself. The form with an error code
    // reports failure without throwing.
    fs::copy_file("/proc/self/exe", copy, error);
    if (error)
        return -1;
    // mkdtemp allows access to the owner alone. The wider mode lets a copy that runs as another
    // user reach its own directory.
    chmod(dir.c_str(), 0755);
    chmod(copy.c_str(), 0755);
    if (asNobody)
    {
        // The directory changes owner too, since the copy, running as nobody, has to create and
        // delete a cl.cfg in it. The set-user-id bit must be set after the change of owner,
        // because Linux clears that bit when an executable gets a new owner.
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
            chown(copy.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
            chmod(copy.c_str(), 04755) != 0)
        {
            fs::remove_all(dir);
            return -1;
        }
    }

    pid_t pid = fork();
    if (pid == 0)
    {
        // Set after the fork, so only the child has it and the parent's own tests keep acting as
        // the parent.
        setenv(kChildModeVar, asNobody ? "secure" : "plain", 1);
        // Runs the same test that started the copy. There the variable set above selects the
        // branch that works through the table.
        execl(copy.c_str(), copy.c_str(), "--gtest_filter=ConfigFile.LooksUpTabledFiles",
              "--gtest_brief=1", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    int result = -1;
    // The result stays -1 when the fork failed, the wait failed or a signal ended the child, so
    // none of these can pass for a status of 0.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result = WEXITSTATUS(status);
    // Must wait until the child has ended, because its program and its library file are in this
    // directory.
    fs::remove_all(dir);
    return result;
}

// Exit status of a child that finds itself without AT_SECURE.
constexpr int kNotSecure = 77;

} // namespace

TEST(ConfigFile, LooksUpTabledFiles)
{
    // This test plays two roles. With the variable set it is the copy, and it has to leave before
    // the last line, or every copy would start another one.
    if (const char* mode = getenv(kChildModeVar))
    {
        const bool secure = strcmp(mode, "secure") == 0;
        // The system can ignore the set-user-id bit, for example on a file system mounted without
        // support for it. The special status lets the parent skip instead of reporting a failure.
        if (secure && !IsSecureExecution())
            exit(kNotSecure);
        RunLookupTable(secure);
        if (secure)
        {
            // Leave without exit handlers: a leak checker, when built in,
            // cannot run in a set-user-id process.
            fflush(stdout);
            // As the normal end of the test program is bypassed, the result of the test has to be
            // turned into an exit status by hand.
            _exit(testing::Test::HasFailure() ? 1 : 0);
        }
        return;
    }
    EXPECT_EQ(RunTableInCopy(false), 0);
}

TEST(ConfigFile, SecureProcessIgnoresEnvironmentAndWorkingDirFile)
{
    if (getenv(kChildModeVar) != nullptr)
        GTEST_SKIP();
    // Giving a file to another user takes root rights.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make a set-user-id copy";
    int status = RunTableInCopy(true);
    // Has to come before the comparison with 0, which this status would fail.
    if (status == kNotSecure)
        GTEST_SKIP() << "set-user-id is not honoured here";
    EXPECT_EQ(status, 0);
}

TEST(ConfigFile, MissingFileIsNotAnErrorButReportsNotExists)
{
    const std::string dir = MakeTempDir();
    ConfigFile config(dir + "/none.cfg");
    // A missing file behaves like an empty one for reading: the caller's default comes back. Only
    // the static ReadFile on the next line tells that the file was not there.
    EXPECT_EQ(config.Read<int>("alpha", 42), 42);
    EXPECT_EQ(ConfigFile::ReadFile(dir + "/none.cfg", config), CL_ERR_FILE_NOT_EXISTS);

    WriteText(dir + "/cl.cfg", "alpha = 7\n");
    ConfigFile found(dir + "/cl.cfg");
    EXPECT_EQ(ConfigFile::ReadFile(dir + "/cl.cfg", found), 0);
    EXPECT_EQ(found.Read<int>("alpha", 42), 7);
    fs::remove_all(dir);
}

TEST(ConfigFile, TrimRemovesTheSixWhiteSpaceCharacters)
{
    // The text is changed in place. Each kind of white space stands on both sides, and the blank
    // between the letters must survive.
    std::string text = " \n\t\v\r\fa b\f\r\v\t\n ";
    ConfigFile::trim(text);
    EXPECT_EQ(text, "a b");
    std::string blank = " \t ";
    ConfigFile::trim(blank);
    EXPECT_EQ(blank, "");
}

TEST(ConfigFile, TokenizeSplitsListValues)
{
    std::vector<std::string> pieces;
    // Comma, semicolon and bar all separate. The empty text between the two semicolons is dropped,
    // but the single blank after the bar counts as a piece and is trimmed to "" afterwards, which
    // makes 4 pieces.
    EXPECT_EQ(ConfigFile::tokenize("a, b;;c| ", pieces), 4u);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c", ""}));

    std::vector<std::string> more = {"x"};
    // Pieces are appended, and the result is the size of the whole vector, not the number added:
    // empty text adds nothing to "x" and still gives 1.
    EXPECT_EQ(ConfigFile::tokenize("", more), 1u);
    EXPECT_EQ(ConfigFile::tokenize("y", more), 2u);
    EXPECT_EQ(more, (std::vector<std::string>{"x", "y"}));
}

TEST(ConfigFile, ConvertsBooleansAndNumbers)
{
    struct BoolCase
    {
        const char* text;
        // Only the listed words for no give false, in upper or lower case. Other text is true,
        // including "off" and "disabled", and also " no", because the blank is not trimmed before
        // the comparison.
        bool value;
    } bools[] = {
        {"", false},     {"0", false},       {"n", false},     {"F", false},   {"no", false},
        {"None", false}, {"FALSE", false},   {"False", false}, {"1", true},    {"yes", true},
        {"off", true},   {"disabled", true}, {" no", true},    {"nope", true},
    };
    for (const BoolCase& c : bools)
        EXPECT_EQ(ConfigFile::ConvertStringToType<bool>(c.text), c.value) << '"' << c.text << '"';

    // The prefix selects the base: 0x4000 is 4 x 4096 = 16384, and a leading 0 means octal, so
    // "010" is 8.
    EXPECT_EQ(ConfigFile::ConvertStringToType<int>("0x4000"), 16384);
    EXPECT_EQ(ConfigFile::ConvertStringToType<int>("010"), 8);
    // Leading blanks are skipped and reading stops at the first character that is not a digit.
    // Text without digits gives 0, which looks the same as a real "0".
    EXPECT_EQ(ConfigFile::ConvertStringToType<int>("  12xyz"), 12);
    EXPECT_EQ(ConfigFile::ConvertStringToType<int>("-5"), -5);
    EXPECT_EQ(ConfigFile::ConvertStringToType<int>("abc"), 0);
    EXPECT_EQ(ConfigFile::ConvertStringToType<int>(""), 0);
    // A minus sign is accepted for unsigned types and the value wraps round.
    EXPECT_EQ(ConfigFile::ConvertStringToType<unsigned int>("-1"), 0xFFFFFFFFu);
    EXPECT_EQ(ConfigFile::ConvertStringToType<unsigned long>("0X10"), 16ul);
}

TEST(ConfigFile, EnvironmentLookups)
{
    const char* key = "ZEMYX_CFG_TEST_FLAG";
    std::string value = "stale";
    {
        ScopedEnv unset(key, nullptr);
        EXPECT_FALSE(getEnvVar(value, key));
        // Unlike ReadInto, getEnvVar empties the output when the variable is not set.
        EXPECT_EQ(value, "");
    }

    const std::string dir = MakeTempDir();
    WriteText(dir + "/cl.cfg", std::string(key) + " = yes\n");
    ConfigFile config(dir + "/cl.cfg");
    {
        ScopedEnv empty(key, "");
        EXPECT_TRUE(getEnvVar(value, key));
        EXPECT_EQ(value, "");
        // The empty variable beats both the "yes" in the file and the default true, and an empty
        // text converts to false.
        EXPECT_FALSE(config.Read<bool>(key, true)) << "an empty environment value is false";
        // The third argument turns the environment off. The default is false, so the true can only
        // come from the file.
        EXPECT_TRUE(config.Read<bool>(key, false, false)) << "the file when the environment is off";
    }
    {
        ScopedEnv number(key, "0x20");
        EXPECT_EQ(config.Read<int>(key, 1), 32);
    }
    // The scopes above have put the environment back, so the file decides again.
    EXPECT_TRUE(config.Read<bool>(key, false));
    fs::remove_all(dir);
}

namespace
{

// A wrapper over a temporary cl.cfg holding `text`.
class WrapperFile
{
public:
    explicit WrapperFile(const std::string& text) : m_dir(MakeTempDir())
    {
        WriteText(m_dir + "/cl.cfg", text);
        // EXPECT is used because the ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_EQ(m_wrapper.Initialize(m_dir + "/cl.cfg"), 0);
    }
    // The file disappears together with this object, so a test must keep it alive for as long as
    // it calls the getters.
    ~WrapperFile() { fs::remove_all(m_dir); }
    const BasicCLConfigWrapper& operator*() const { return m_wrapper; }
    const BasicCLConfigWrapper* operator->() const { return &m_wrapper; }

private:
    std::string m_dir;
    BasicCLConfigWrapper m_wrapper;
};

} // namespace

TEST(BasicCLConfigWrapper, ParsesSizesWithUnits)
{
    struct Case
    {
        const char* text;
        // 0 stands for refused text. K, M and G shift the number by 10, 20 and 30 bits.
        // 17179869183 is 2^34 - 1 and still fits after a shift by 30; one more would give 2^64,
        // which does not fit in 64 bits.
        uint64_t bytes;
    } cases[] = {
        {"32KB", 32768},
        {"2m", 2097152},
        {"8kb", 8192},
        {"64k", 65536},
        {"1g", 1ull << 30},
        {"3GB", 3ull << 30},
        {"5B", 5},
        {"32768", 0}, // no unit
        {"032KB", 0}, // leading zero
        {"-1K", 0},   // sign
        {"  -1K", 0},
        {"+1K", 0},
        {"64 KB", 0}, // blank before the unit
        {" 64KB", 0}, // blank before the digits
        {"0KB", 0},
        {"", 0},
        {"KB", 0},
        {"8KiB", 0},
        {"17179869183G", 17179869183ull << 30},
        {"17179869184G", 0}, // the shift would overflow
        {"18446744073709551615B", 18446744073709551615ull},
        {"18446744073709551616B", 0}, // the number overflows
    };
    // Needs no Initialize, since parsing depends on the text alone.
    BasicCLConfigWrapper wrapper;
    for (const Case& c : cases)
        EXPECT_EQ(wrapper.ParseStringToSize(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(BasicCLConfigWrapper, GettersReadTheirKeys)
{
    struct Case
    {
        const char* file;
        // 100 gives 8192, the same as no setting at all, and 100000000 is cut to 67108864, which
        // is 2^26. Values between those limits, such as 0x4000, are taken as they are.
        uint64_t maxWGSize;
        // A setting without a unit is refused by the size parser, so "32768" gives 0 and not the
        // 262144 of an absent setting.
        uint64_t localMemSize;
        const char* forcedWGSize;
        // 0xFFFFFFFF means that no count was set. A count of 0 in the file is raised to 1.
        uint32_t workers;
    } cases[] = {
        {"", 8192, 262144, "", 0xFFFFFFFFu},
        {"CL_CONFIG_CPU_FORCE_MAX_WORK_GROUP_SIZE = 100\n", 8192, 262144, "", 0xFFFFFFFFu},
        {"CL_CONFIG_CPU_FORCE_MAX_WORK_GROUP_SIZE = 100000000\n", 67108864, 262144, "",
         0xFFFFFFFFu},
        {"CL_CONFIG_CPU_FORCE_MAX_WORK_GROUP_SIZE = 0x4000\n", 16384, 262144, "", 0xFFFFFFFFu},
        {"CL_CONFIG_CPU_FORCE_LOCAL_MEM_SIZE = 32KB\n", 8192, 32768, "", 0xFFFFFFFFu},
        {"CL_CONFIG_CPU_FORCE_LOCAL_MEM_SIZE = 32768\n", 8192, 0, "", 0xFFFFFFFFu},
        {"CL_CONFIG_CPU_FORCE_WORK_GROUP_SIZE = 16, 4,1\n", 8192, 262144, "16, 4,1", 0xFFFFFFFFu},
        {"CL_CONFIG_CPU_TBB_NUM_WORKERS = 0\n", 8192, 262144, "", 1},
        {"CL_CONFIG_CPU_TBB_NUM_WORKERS = 6\n", 8192, 262144, "", 6},
    };
    // These variables take precedence over the file, so a value set on the test machine would
    // change the expected worker counts.
    ScopedEnv noCus("SYCL_CPU_NUM_CUS", nullptr);
    ScopedEnv noAlias("MORVA_CPU_NUM_CUS", nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        WrapperFile wrapper(c.file);
        EXPECT_EQ(wrapper->GetOpenCLVersion(), 7);
        EXPECT_EQ(wrapper->GetDeviceMaxWGSize(), c.maxWGSize);
        EXPECT_EQ(wrapper->GetForcedLocalMemSize(), c.localMemSize);
        EXPECT_EQ(wrapper->GetForcedWGSize(), c.forcedWGSize);
        EXPECT_EQ(wrapper->GetNumTBBWorkers(), c.workers);
    }

    // Without Initialize the getters still work and give the defaults.
    BasicCLConfigWrapper uninitialized;
    EXPECT_EQ(uninitialized.GetDeviceMaxWGSize(), 8192u);
    EXPECT_EQ(uninitialized.GetNumTBBWorkers(), 0xFFFFFFFFu);
}

TEST(BasicCLConfigWrapper, WorkerCountFromEnvironmentWins)
{
    WrapperFile wrapper("CL_CONFIG_CPU_TBB_NUM_WORKERS = 3\n");
    {
        // Three sources disagree here on purpose: 8, 4 and the file's 3. The following blocks
        // remove the stronger ones step by step, so each source is seen to win once.
        ScopedEnv cus("SYCL_CPU_NUM_CUS", "8");
        ScopedEnv alias("MORVA_CPU_NUM_CUS", "4");
        EXPECT_EQ(wrapper->GetNumTBBWorkers(), 8u);
    }
    {
        ScopedEnv cus("SYCL_CPU_NUM_CUS", nullptr);
        // The leading blank and the text after the number are ignored, so this is a valid 4.
        ScopedEnv alias("MORVA_CPU_NUM_CUS", " 4 cores");
        EXPECT_EQ(wrapper->GetNumTBBWorkers(), 4u);
    }
    {
        ScopedEnv cus("SYCL_CPU_NUM_CUS", nullptr);
        ScopedEnv alias("MORVA_CPU_NUM_CUS", nullptr);
        EXPECT_EQ(wrapper->GetNumTBBWorkers(), 3u);
    }
}

namespace
{

// Runs `body` in a child and returns what it wrote to standard error; fails
// the test when the child does not exit with 0.
template <class Body> std::string StderrOfChild(Body body)
{
    ZemyxTest::ForkedChild child;
    // EXPECT lets the function go on after a failure, so the caller still gets the error output to
    // compare.
    EXPECT_EQ(child.Run([&] { return body() ? 0 : 1; }), 0);
    return child.Stderr();
}

} // namespace

// The warning's once-flag is process-wide, so each case runs in a child.
TEST(BasicCLConfigWrapper, InvalidWorkerCountWarnsOnceAndIsIgnored)
{
    const std::string prefix = "SYCL CPU RT Warning: SYCL_CPU_NUM_CUS: Value is invalid; ignored. ";

    std::string zero = StderrOfChild(
        []
        {
            // Nothing needs restoring, as the environment of the child ends with it.
            unsetenv("MORVA_CPU_NUM_CUS");
            setenv("SYCL_CPU_NUM_CUS", "0", 1);
            // A valid count from a weaker source. It must not be used: an invalid SYCL_CPU_NUM_CUS
            // yields "not set" rather than falling through to this 5.
            setenv("CL_CONFIG_CPU_TBB_NUM_WORKERS", "5", 1);
            BasicCLConfigWrapper wrapper;
            wrapper.Initialize("/nonexistent/cl.cfg");
            std::vector<std::thread> threads;
            // Sized before the threads start, because each thread writes to its own element and a
            // later growth would move the elements under them.
            std::vector<uint32_t> results(4);
            // Four calls at the same time test that the once-flag also holds between threads.
            for (size_t i = 0; i < results.size(); ++i)
                threads.emplace_back([&, i] { results[i] = wrapper.GetNumTBBWorkers(); });
            for (std::thread& thread : threads)
                thread.join();
            // Changed only after the threads have been joined, since setenv must not run while
            // another thread reads the environment. This second invalid value must not bring a
            // second warning.
            setenv("SYCL_CPU_NUM_CUS", "-3", 1);
            results.push_back(wrapper.GetNumTBBWorkers());
            for (uint32_t result : results)
                if (result != 0xFFFFFFFFu)
                    return false;
            return true;
        });
    // Compares the whole error output, so a repeated warning fails as well as a wrong text.
    EXPECT_EQ(zero, prefix + "0 is used.\n");

    std::string alias = StderrOfChild(
        []
        {
            unsetenv("SYCL_CPU_NUM_CUS");
            setenv("MORVA_CPU_NUM_CUS", "many", 1);
            BasicCLConfigWrapper wrapper;
            bool ignored = wrapper.GetNumTBBWorkers() == 0xFFFFFFFFu;
            // Made of digits only, but too large for 32 bits, so it is refused as well and not cut
            // down to some other count.
            setenv("MORVA_CPU_NUM_CUS", "99999999999", 1);
            return ignored && wrapper.GetNumTBBWorkers() == 0xFFFFFFFFu;
        });
    // rfind with position 0 tests for the start of the text. The prefix names SYCL_CPU_NUM_CUS
    // even though the value came from the other variable.
    EXPECT_EQ(alias.rfind(prefix, 0), 0u) << alias;
    // Every warning ends in one line feed, so a single one means that the second invalid value
    // stayed silent.
    EXPECT_EQ(std::count(alias.begin(), alias.end(), '\n'), 1) << alias;
}
