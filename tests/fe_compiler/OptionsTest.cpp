// Compile-option checks, the driver's option strings and the link options.
#include "ClangFECompilerCompileTask.h"
#include "FeTestUtils.h"
#include "ForkedChild.h"
#include "ClangLinkOptions.h"
#include "Krestfe.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::ClangFE;

namespace {

// One row of the table; the rejected text is compared only in rows that are not accepted.
struct CheckCase {
  const char* options;
  bool accepted;
  const char* rejected;
};

// The rows pin down how words are split and matched. A value may be joined or separate ("-Idir",
// "-I dir"), and a separate value may itself look like an option, as in "-D -ffast-math". An
// option that lacks its value, or has one outside the known set, is reported by name. With several
// bad words the first is reported: "-foo -bar" gives "-foo". An unclosed quote is reported with
// the quote still in the text.
const CheckCase kCompileOptionCases[] = {
    {"", true, ""},
    {"-cl-single-precision-constant -cl-denorms-are-zero -cl-fp32-correctly-rounded-divide-sqrt", true, ""},
    {"-cl-opt-disable -cl-mad-enable -cl-no-signed-zeros -cl-unsafe-math-optimizations", true, ""},
    {"-cl-finite-math-only -cl-fast-relaxed-math -cl-uniform-work-group-size -cl-kernel-arg-info", true, ""},
    {"-w -Werror -cl-std=CL1.1 -cl-std=CL1.2 -cl-std=CL2.0 -cl-std=CL3.0", true, ""},
    {"-g -profiling -coverage -x spir -spir-std=1.2 -cl-no-subgroup-ifp", true, ""},
    {"-I dir -Idir -I\"a b\" -D X -DX=1 -D X=\"a b\"   ", true, ""},
    {"-DSCALE=1 -D -triple=x86_64-unknown-linux-gnu", true, ""},
    {"-D -ffast-math -I -Weverything", true, ""},
    {"-include header.h", false, "-include"},
    {"-I", false, "-I"},
    {"-cl-fast-relaxed-math -foo", false, "-foo"},
    {"-foo -bar", false, "-foo"},
    {"-cl-std=CL9.9", false, "-cl-std=CL9.9"},
    {"-cl-std=", false, "-cl-std="},
    {"-x cl", false, "-x"},
    {"-D", false, "-D"},
    {"-I \"unterminated", false, "\"unterminated"},
    {"-D'X", false, "'X"},
    {"-mllvm -x", false, "-mllvm"},
    {"-cl-fast-relaxed-math=1", false, "-cl-fast-relaxed-math=1"},
    {"stray", false, "stray"},
};

// Shared by the plain test and the threaded one, so it keeps its state in locals and only reads
// the table.
void RunCompileOptionTable()
{
  for (const CheckCase& c : kCompileOptionCases) {
    // Filled anew for each row, so text left by an earlier rejection cannot satisfy the comparison
    // of a later one.
    char rejected[64] = "untouched";
    EXPECT_EQ(c.accepted, Krestfe::CheckCompileOptions(c.options, rejected, sizeof(rejected))) << c.options;
    if (!c.accepted) {
      EXPECT_STREQ(c.rejected, rejected) << c.options;
    }
  }
}

} // namespace

TEST(CompileOptionsTest, Table) { RunCompileOptionTable(); }

// Four threads make 20 passes each, 80 in all, over the same table at the same time; state shared
// between calls of the checker would show up as a wrong verdict or a wrong rejected text.
TEST(CompileOptionsTest, ConcurrentChecks)
{
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([] {
      for (int round = 0; round < 20; ++round)
        RunCompileOptionTable();
    });
  for (std::thread& thread : threads)
    thread.join();
}

TEST(CompileOptionsTest, RejectedTextIsCutToTheBuffer)
{
  // Room for three characters and the terminator, so "-unknown" comes back as "-un", cut but still
  // terminated.
  char rejected[4];
  EXPECT_FALSE(Krestfe::CheckCompileOptions("-unknown", rejected, sizeof(rejected)));
  EXPECT_STREQ("-un", rejected);
  // A null option string is accepted just like an empty one.
  EXPECT_TRUE(Krestfe::CheckCompileOptions(nullptr, rejected, sizeof(rejected)));
}

TEST(DriverOptionsTest, UserOptions)
{
  // A flag adds its option unless the user's text already has it as a whole word: "-profiling" is
  // not repeated, while "-profilingx" does not count and gets " -profiling" after it. The user's
  // text is kept as written, double spaces included. With null options the separating space still
  // comes first.
  struct Case {
    const char* options;
    bool profiling;
    bool relaxed;
    const char* expected;
  } cases[] = {
      {"", false, false, ""},
      {"-profiling", true, false, "-profiling"},
      {"-profilingx", true, false, "-profilingx -profiling"},
      {"-cl-fast-relaxed-math", false, true, "-cl-fast-relaxed-math"},
      {"-g", true, true, "-g -profiling -cl-fast-relaxed-math"},
      {"-g  -profiling", true, false, "-g  -profiling"},
      {nullptr, false, true, " -cl-fast-relaxed-math"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, ClangFECompilerCompileTask::BuildUserOptions(c.options, c.profiling, c.relaxed))
        << (c.options ? c.options : "(null)");
}

TEST(DriverOptionsTest, InternalOptions)
{
  // The leading, trailing and doubled spaces are deliberate input: they must not produce empty
  // entries in the -cl-ext list.
  FECompilerAPI::CLANG_DEV_INFO info{" cl_khr_fp64  cl_khr_icd ",
                                     "__opencl_c_fp64 __opencl_c_atomic_scope_device __opencl_c_images", true,
                                     true, true, false};
  std::string options = ClangFECompilerCompileTask::BuildInternalOptions(info, 4);
  // Builds the expected defines from DefineFeatures itself, so order and names follow it; the
  // count is pinned separately below.
  std::string defines;
  for (const std::string& name : DefineFeatures())
    defines += " -D" + name + "=1";
  // Each extension and feature becomes a "+name" after "-all", extensions first.
  // __opencl_c_atomic_scope_device is in the input but has to be absent from the list.
  EXPECT_EQ(" -mstackrealign -D__ZEMYX_OPENCL_CPU_CPU_TARVO4__=1"
            " -cl-ext=-all,+cl_khr_fp64,+cl_khr_icd,+__opencl_c_fp64,+__opencl_c_images" +
                defines + " -include OPENCL_CTH_PRE_RELEASE_H",
            options);

  // Null lists are allowed and leave "-all" alone, while the feature defines are added all the
  // same. The second argument ends up in the CPU define: 4 gives TARVO4 above and 10 gives TARVO10
  // here.
  FECompilerAPI::CLANG_DEV_INFO empty{nullptr, nullptr, false, false, false, false};
  options = ClangFECompilerCompileTask::BuildInternalOptions(empty, 10);
  EXPECT_EQ(" -mstackrealign -D__ZEMYX_OPENCL_CPU_CPU_TARVO10__=1 -cl-ext=-all" + defines +
                " -include OPENCL_CTH_PRE_RELEASE_H",
            options);
  EXPECT_EQ(3u, DefineFeatures().size());
  EXPECT_EQ("CPU_UNKNOWN", ClangFECompilerCompileTask::CPUArchName(0));
  EXPECT_STREQ("300", OpenCLVersionString(7));
  // A version value without a string of its own gives an empty string, not a null pointer.
  EXPECT_STREQ("", OpenCLVersionString(2));
}

// A build that another application thread runs while the process exits
// makes its internal options after the exit destructors ran: what it reads
// must outlive them. The check runs as an exit handler registered before
// the options are first made, so it runs after every destructor that making
// them registered; freed memory is filled, so a read of it goes astray.
namespace {

// At namespace scope because an exit handler takes no arguments and has to find its input here.
const FECompilerAPI::CLANG_DEV_INFO kExitInfo{"cl_khr_fp64", "__opencl_c_fp64 __opencl_c_atomic_scope_device",
                                              true, true, true, false};
// Allocated with new and not deleted, so no exit destructor frees the string before the handler
// compares against it.
std::string* g_optionsBeforeExit = nullptr;

// Leaves through _exit so that its verdict replaces the status given to std::exit: 0 when the
// options made now equal the earlier ones, 3 when they differ.
void MakeOptionsAfterTheExitDestructors()
{
  _exit(ClangFECompilerCompileTask::BuildInternalOptions(kExitInfo, 4) == *g_optionsBeforeExit ? 0 : 3);
}

} // namespace

TEST(DriverOptionsTest, InternalOptionsOutliveTheExitDestructors)
{
  // A fresh process: nothing of the options is made before the handler.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The order of the steps matters. Freed memory is set to be overwritten first; the handler is
  // registered before the options are made, since exit handlers and destructors run in reverse
  // order of registration. The alarm ends a child that hangs. The status 1 is seen only if the
  // handler did not run to its end.
  EXPECT_EXIT(
      {
        mallopt(M_PERTURB, 165);
        alarm(60);
        std::atexit(MakeOptionsAfterTheExitDestructors);
        g_optionsBeforeExit = new std::string(ClangFECompilerCompileTask::BuildInternalOptions(kExitInfo, 4));
        std::exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The working directory reaches Clang as data: whatever its name holds, a
// header there is found, and a compile never fails on the name itself.
TEST(DriverOptionsTest, WorkingDirectoryNamesAreData)
{
  // mkdtemp replaces the six X characters in place, so the template has to be a writable string
  // that ends with them.
  std::string base = (std::filesystem::temp_directory_path() / "zemyx-fe-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(base.data()));
  for (const char* name : {"quote\"dir", "back\\slash", "with space", "new\nline", "-Ilike-an-option"}) {
    SCOPED_TRACE(name);
    std::filesystem::path directory = std::filesystem::path(base) / name;
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    {
      // The enclosing block closes the stream, which puts the header on disk before the child
      // compiles.
      std::ofstream header(directory / "scale.h");
      header << "#define SCALE 3\n";
    }
    // The working directory belongs to the whole process, so it is changed in a child and the test
    // process stays where it is.
    ZemyxTest::ForkedChild child;
    // Codes 10 and 11 mean that the directory could not be entered or is reported differently; 1
    // means that the compile itself failed.
    int code = child.Run([&] {
      if (chdir(directory.c_str()) != 0)
        return 10;
      if (GetCurrentDir() != directory.string())
        return 11;
      std::string ir, log;
      int compiled = ClangFE::Test::CompileSource(
          "#include \"scale.h\"\nkernel void k(global int* a) { a[0] = SCALE; }", "", ir, log);
      // Sent to stderr because the parent prints the child's stderr when the code is not 0.
      std::fputs(log.c_str(), stderr);
      return compiled == 0 && !ir.empty() ? 0 : 1;
    });
    EXPECT_EQ(0, code) << child.Stderr();
  }
  std::filesystem::remove_all(base);
}

TEST(LinkOptionsTest, CheckOptionsTable)
{
  // Unlike the compile-option check, this one reports the last bad word: "-foo -bar" gives "-bar".
  // A stray input word is refused as well, matching is case-sensitive, and quotes group words and
  // are removed before the match, so "\"-foo bar\"" is reported as "-foo bar".
  struct Case {
    const char* options;
    bool accepted;
    const char* reported;
  } cases[] = {
      {nullptr, true, ""},
      {"", true, ""},
      {"-create-library -cl-fast-relaxed-math -enable-link-options", true, ""},
      {"-cl-denorms-are-zero -cl-finite-math-only -cl-no-signed-zeroes -cl-unsafe-math-optimizations", true, ""},
      {"-cl-no-signed-zeros -cl-no-subgroup-ifp", true, ""},
      {"-create-library=1", false, "-create-library=1"},
      {"-foo -bar", false, "-bar"},
      {"input -foo", false, "-foo"},
      {"a b", false, "b"},
      {"-CREATE-LIBRARY", false, "-CREATE-LIBRARY"},
      {"'-create-library'", true, ""},
      {"\"-foo bar\"", false, "-foo bar"},
  };
  for (const auto& c : cases) {
    // Starts empty because the text is compared for accepted rows too, where nothing may be
    // reported.
    char reported[64] = "";
    EXPECT_EQ(c.accepted, ClangLinkOptions(c.options).checkOptions(reported, sizeof(reported)))
        << (c.options ? c.options : "(null)");
    EXPECT_STREQ(c.reported, reported) << (c.options ? c.options : "(null)");
  }
  // Two characters and the terminator fit, so "-foo" is reported as "-f".
  char small[3];
  EXPECT_FALSE(ClangLinkOptions("-foo").checkOptions(small, sizeof(small)));
  EXPECT_STREQ("-f", small);
  EXPECT_TRUE(ClangLinkOptions("-create-library -cl-fast-relaxed-math").hasArg(OPT_create_library));
  EXPECT_FALSE(ClangLinkOptions("-cl-fast-relaxed-math").hasArg(OPT_create_library));
}

TEST(DriverOptionsTest, LongWorkingDirectoryIsSearched)
{
  std::string base = (std::filesystem::temp_directory_path() / "zemyx-fe-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(base.data()));
  int code = ZemyxTest::ExitCodeOfChild([&] {
    if (chdir(base.c_str()) != 0)
      return 10;
    std::string level(200, 'd');
    // Each level is made and entered by its relative name, so no single system call is given the
    // long path. Six levels of 200 characters with their slashes add 1206 to the length of the
    // base.
    for (int i = 0; i < 6; ++i)
      if (mkdir(level.c_str(), 0700) != 0 || chdir(level.c_str()) != 0)
        return 11;
    // A path cut to a fixed buffer would come out shorter than the levels alone and ends the child
    // with 1.
    if (GetCurrentDir().size() < 1200)
      return 1;
    // The temporary stream is destroyed at the end of the statement, so the header is written
    // before the compile.
    std::ofstream("scale.h") << "#define SCALE 3\n";
    std::string ir, log;
    return ClangFE::Test::CompileSource("#include \"scale.h\"\nkernel void k(global int* a) { a[0] = SCALE; }",
                                        "", ir, log) == 0
               ? 0
               : 2;
  });
  // Removed before the check, so a failing expectation leaves no deep tree behind.
  std::filesystem::remove_all(base);
  EXPECT_EQ(0, code);
}

TEST(DriverOptionsTest, RelaxedMathFromTheConfiguration)
{
  ZemyxTest::ForkedChild child;
  // Set for the child alone, so other tests in this process do not see the variable. The child
  // also makes its own front end instead of using the shared one.
  child.Env("CL_CONFIG_USE_FAST_RELAXED_MATH", std::string("1"));
  int code = child.Run([] {
    FECompilerAPI::IOCLFECompiler* compiler = nullptr;
    if (CreateFrontEndInstance(&ClangFE::Test::CpuDeviceInfo(), sizeof(FECompilerAPI::CLANG_DEV_INFO), &compiler))
      return 10;
    // The source turns the setting into a compile result: without the macro the #error fails the
    // build.
    const char* source = "#ifndef __FAST_RELAXED_MATH__\n#error not relaxed\n#endif\nkernel void k() {}";
    // The options are empty, so relaxed math can come only from the environment.
    FECompilerAPI::FECompileProgramDescriptor descriptor{source, 0, nullptr, nullptr, ""};
    IOCLFEBinaryResult* result = nullptr;
    int compiled = compiler->CompileProgram(&descriptor, &result);
    if (result) {
      std::fputs(result->GetErrorLog(), stderr);
      result->Release();
    }
    compiler->Release();
    return compiled == 0 ? 0 : 1;
  });
  EXPECT_EQ(0, code) << child.Stderr();
}
