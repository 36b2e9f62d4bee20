// Hostile program input: corrupted binaries and bitcode, SPIR-V modules that
// make the translator spin, and the child processes that read them.
#include "FeTestUtils.h"
#include "ForkedChild.h"

#include "ClangFECompilerLinkTask.h"
#include "ClangFECompilerMaterializeSPIRTask.h"
#include "ClangFECompilerParseSPIRVTask.h"
#include "ForeignBitcodeGate.h"
#include "IsolatedProcess.h"
#include "NoFreeDescriptors.h"
#include "ProgramContainer.h"
#include "elf/CElfWriter.h"

#include <gtest/gtest.h>
#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/Support/raw_ostream.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <thread>
#include <time.h>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::ClangFE;
using namespace Zemyx::OpenCL::ClangFE::Test;

namespace {

/// A module of our own compile, a few kilobytes of bitcode.
const std::string& CompiledModule()
{
  static const std::string ir = [] {
    std::string bitcode, log;
    EXPECT_EQ(0, CompileSource("typedef struct { float x; int n[4]; } rec;\n"
                               "float helper(global const rec* r, int i) { return r[i].x * r[i].n[i & 3]; }\n"
                               "kernel void scale(global float* out, global const rec* in, float s) {\n"
                               "  size_t i = get_global_id(0);\n"
                               "  out[i] = helper(in, (int)i) * s + sqrt(fabs(out[i]));\n"
                               "}\n"
                               "kernel void fill(global int* out, int v) { out[get_global_id(0)] = v; }\n",
                               "", bitcode, log))
        << log;
    return bitcode;
  }();
  return ir;
}


struct Outcome {
  int code = 0;
  std::string log;
  bool hasIR = false;
};

Outcome Link(const std::string& input, const Utils::IsolationLimits& limits = {})
{
  const void* binaries[] = {input.data()};
  size_t sizes[] = {input.size()};
  OCLFELinkKernelNames* names = nullptr;
  FECompilerAPI::FELinkProgramsDescriptor descriptor{binaries, 1, sizes, "", &names};
  IOCLFEBinaryResult* result = nullptr;
  Outcome outcome;
  outcome.code = ClangFECompilerLinkTask(&descriptor, limits).Link(&result);
  outcome.log = result->GetErrorLog();
  outcome.hasIR = result->GetIRSize() != 0;
  result->Release();
  names->Release();
  return outcome;
}

Outcome Materialize(const std::string& bytes)
{
  FECompilerAPI::FESPIRProgramDescriptor descriptor{bytes.data(), static_cast<uint32_t>(bytes.size())};
  IOCLFEBinaryResult* result = nullptr;
  Outcome outcome;
  outcome.code = ClangFECompilerMaterializeSPIRTask(&descriptor).MaterializeSPIR(&result);
  outcome.log = result->GetErrorLog();
  outcome.hasIR = result->GetIRSize() != 0;
  result->Release();
  return outcome;
}

Outcome ParseSpirv(const std::string& spirv, const Utils::IsolationLimits& limits)
{
  FECompilerAPI::FESPIRVProgramDescriptor request{spirv.data(), spirv.size(), "", 0, nullptr, nullptr};
  IOCLFEBinaryResult* result = nullptr;
  Outcome outcome;
  outcome.code = ClangFECompilerParseSPIRVTask(&request, CpuDeviceInfo(), limits).ParseSPIRV(&result);
  outcome.log = result->GetErrorLog();
  outcome.hasIR = result->GetIRSize() != 0;
  result->Release();
  return outcome;
}

std::string Flipped(std::string bytes, size_t offset, unsigned char mask)
{
  bytes[offset] = static_cast<char>(bytes[offset] ^ mask);
  return bytes;
}

} // namespace

// A binary this platform wrote is refused on its checksum, before any parse,
// whichever byte changed.
TEST(UntrustedInput, EveryFlippedByteOfOurBinaryIsRefused)
{
  const std::string good = ProgramContainer(CLElfLib::EH_TYPE_OPENCL_OBJECTS, CompiledModule());
  ASSERT_EQ(0, Link(good).code);
  for (size_t offset = 0; offset < good.size(); ++offset) {
    SCOPED_TRACE(offset);
    Outcome outcome = Link(Flipped(good, offset, 0xFF));
    // A change of the ELF magic leaves bytes that are no container at all;
    // they fail as foreign bitcode instead.
    EXPECT_EQ(offset < 4 ? -17 : -42, outcome.code);
    EXPECT_FALSE(outcome.log.empty());
    EXPECT_FALSE(outcome.hasIR);
  }
  EXPECT_NE(std::string::npos, Link(Flipped(good, good.size() - 200, 0x49 ^ 0xB2)).log.find("checksum"));
}

// Bitcode of another producer reaches this process's reader only after a
// child process parsed and verified it: flipped bytes and truncations end in
// a clear error, never in a crash of the caller.
TEST(UntrustedInput, MutatedForeignBitcodeEndsInAClearError)
{
  const std::string good = CompiledModule();
  ASSERT_GT(good.size(), 1000u);
  ASSERT_EQ(0, Link(good).code);
  // Each check starts a child process: flips at about 60 offsets spread over
  // the module (the checksummed form above covers every byte in-process).
  std::vector<std::string> mutations;
  const size_t stride = std::max<size_t>(13, good.size() / 60) | 1;
  for (size_t offset = 0; offset < good.size(); offset += stride)
    mutations.push_back(Flipped(good, offset, 0xFF));
  mutations.push_back(Flipped(good, std::min<size_t>(3127, good.size() - 1), 0x49 ^ 0xB2));
  for (size_t cut = 0; cut < good.size(); cut += 64)
    mutations.push_back(good.substr(0, cut));
  for (size_t i = 0; i < mutations.size(); ++i) {
    SCOPED_TRACE(i);
    Outcome linked = Link(mutations[i]);
    if (linked.code != 0) {
      EXPECT_EQ(-17, linked.code);
      EXPECT_NE(std::string::npos, linked.log.find("was refused")) << linked.log;
      EXPECT_FALSE(linked.hasIR);
    }
    if (i % 8 == 0) {
      Outcome materialized = Materialize(mutations[i]);
      EXPECT_TRUE(materialized.code == 0 || materialized.code == -44) << materialized.log;
      EXPECT_EQ(materialized.code == 0, materialized.hasIR);
    }
  }
}

TEST(UntrustedInput, ForeignBitcodeGateNamesWhatItRefused)
{
  std::string error;
  EXPECT_TRUE(CheckForeignBitcode(CompiledModule(), {}, error)) << error;
  EXPECT_FALSE(CheckForeignBitcode("", {}, error));
  EXPECT_NE(std::string::npos, error.find("no LLVM bitcode"));
  EXPECT_FALSE(CheckForeignBitcode("BC\xC0\xDE garbage", {}, error));
  EXPECT_NE(std::string::npos, error.find("invalid LLVM bitcode")) << error;
  // Parses, but the verifier refuses it: a block without a terminator.
  llvm::LLVMContext context;
  auto module = ParseAssembly("define void @f() {\n  ret void\n}\n", context);
  ASSERT_TRUE(module);
  module->getFunction("f")->getEntryBlock().getTerminator()->eraseFromParent();
  EXPECT_FALSE(CheckForeignBitcode(WriteBitcode(*module), {}, error));
  EXPECT_NE(std::string::npos, error.find("not valid")) << error;
}

// A module whose OpReturn became an OpFunctionCall of one word makes the
// translator spin and grow; the child's CPU-time limit stops it.
TEST(UntrustedInput, SpinningTranslationIsStoppedByItsLimit)
{
  std::string spirv = ReadFixture("specialization_kernel.spv");
  bool changed = false;
  for (size_t i = 5; i < spirv.size() / 4 && !changed; ++i) {
    uint32_t word;
    std::memcpy(&word, spirv.data() + 4 * i, 4);
    if (word == 0x000100FD) { // OpReturn
      const uint32_t call = 0x00010039; // OpFunctionCall, one word
      std::memcpy(spirv.data() + 4 * i, &call, 4);
      changed = true;
    }
  }
  ASSERT_TRUE(changed);
  Utils::IsolationLimits limits;
  limits.cpuSeconds = 2;
  // The CPU or memory limit decides; the wall clock is a hang guard (and
  // what stops a child whose sanitizer hangs in its out-of-memory report).
  limits.wallSeconds = 60;
  Outcome outcome = ParseSpirv(spirv, limits);
  EXPECT_EQ(-44, outcome.code);
  EXPECT_NE(std::string::npos, outcome.log.find("limit")) << outcome.log;
  EXPECT_EQ(std::string::npos, outcome.log.find(".cpp")) << outcome.log;
  EXPECT_FALSE(outcome.hasIR);
}

// Each limit stops the child it is meant for, and the message names it: a
// spinning child runs out of CPU time, a waiting one out of wall-clock time,
// a growing one out of address space.
TEST(UntrustedInput, EachLimitStopsItsChildAndIsNamed)
{
  const struct {
    const char* name;
    Utils::IsolationLimits limits;
    std::function<bool(const Utils::MemoryFile&)> work;
    const char* expected;
  } cases[] = {
      {"spins", {1, uint64_t(1) << 30, 600},
       [](const Utils::MemoryFile&) {
         for (volatile uint64_t i = 0;;)
           i = i + 1;
         return true;
       },
       "CPU-time limit of 1 s"},
      {"waits", {600, uint64_t(1) << 30, 1},
       [](const Utils::MemoryFile&) {
         pause();
         return true;
       },
       "wall-clock limit of 1 s"},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      // A sanitizer's allocator reports running out of memory, and its
      // report needs memory too: under a sanitizer only the wall clock
      // stops such a child.
      {"grows", {600, uint64_t(64) << 20, 600},
       [](const Utils::MemoryFile&) {
         std::vector<std::unique_ptr<char[]>> blocks;
         for (;;)
           blocks.emplace_back(new char[1 << 20]);
         return true;
       },
       "memory limit of 64 MiB"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string output, message;
    EXPECT_FALSE(Utils::RunIsolated(c.limits, "the test reader", c.work, output, message));
    EXPECT_NE(std::string::npos, message.find(c.expected)) << message;
  }
}

namespace {

/// Spins until the calling process has used `seconds` of CPU time.
void SpinForCpuSeconds(double seconds)
{
  for (;;) {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    if (used.tv_sec + used.tv_nsec * 1e-9 >= seconds)
      return;
  }
}

} // namespace

// Whether the input was judged depends on whether a child read it, not on
// how long a busy host took to let it: the wall-clock limit stops only a
// child that does not run, and what stops a child for causes outside the
// input (it never began its work, stopped running after it began, was
// killed from outside, or could not be made) is told apart from a verdict,
// after a second child had its chance. Each case marks every child whose
// work starts on a pipe.
TEST(UntrustedInput, OnlyAChildThatRanJudgesTheInput)
{
  int started[2];
  ASSERT_EQ(0, pipe2(started, O_NONBLOCK | O_CLOEXEC));
  auto mark = [&] { (void)!write(started[1], "x", 1); };
  auto children = [&] {
    int count = 0;
    char byte;
    while (read(started[0], &byte, 1) == 1)
      ++count;
    return count;
  };
  const struct {
    const char* name;
    uint64_t cpuSeconds;
    std::function<bool(const Utils::MemoryFile&)> work;
    bool answered;
    uint32_t code;
    int children;
    const char* expected;
    uint64_t stackBytes = 0;
  } cases[] = {
      // A loaded host: the child runs longer than the wall-clock limit and
      // still answers.
      {"slowed past the wall clock", 30,
       [&](const Utils::MemoryFile& answer) {
         mark();
         SpinForCpuSeconds(2.5);
         return Utils::WriteIsolatedAnswer(answer, 0, "read", 4, nullptr);
       },
       true, 0, 1, ""},
      // Input that makes the reader spin is refused by the CPU-time limit,
      // however long the wall clock ran meanwhile: judged, not retried.
      {"spins", 2,
       [&](const Utils::MemoryFile&) {
         mark();
         for (volatile uint64_t i = 0;;)
           i = i + 1;
         return true;
       },
       false, Utils::kNoIsolatedAnswer, 1, "CPU-time limit of 2 s"},
      {"crashes", 30,
       [&](const Utils::MemoryFile&) {
         mark();
         raise(SIGSEGV);
         return false;
       },
       false, Utils::kNoIsolatedAnswer, 1, "(signal 11)"},
      // A child stuck without running (a lock its parent's other threads
      // held at the fork, a stop) says nothing about the input; the message
      // says that it had begun its work.
      {"stops running after it started", 30,
       [&](const Utils::MemoryFile&) {
         mark();
         pause();
         return true;
       },
       false, Utils::kIsolatedHostFailure, 2,
       "the test reader started, then stopped running: it did not run for its wall-clock limit of 1 s in all "
       "(CL_CONFIG_FE_CHILD_TIMEOUT); it was last seen sleeping"},
      // A host short of memory: the reader runs in short bursts between
      // reads of its pages back in, and its CPU time grows slowly. The times
      // it could not run add up to the wall-clock limit long before the
      // longest wait (21 s here) ends it.
      {"runs in short bursts between stalls", 2,
       [&](const Utils::MemoryFile&) {
         mark();
         for (;;) {
           usleep(20000);
           timespec used{};
           clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
           SpinForCpuSeconds(used.tv_sec + used.tv_nsec * 1e-9 + 0.001);
         }
         return true;
       },
       false, Utils::kIsolatedHostFailure, 2,
       "the test reader started, then stopped running: it did not run for its wall-clock limit of 1 s in all"},
      // A loaded host: the reader shares its processor with two others, runs
      // a third of the time and waits, ready, the rest. It is slowed, not
      // stopped.
      {"shares its processor with two spinners", 30,
       [&](const Utils::MemoryFile& answer) {
         mark();
         cpu_set_t one;
         CPU_ZERO(&one);
         CPU_SET(sched_getcpu(), &one);
         if (sched_setaffinity(0, sizeof(one), &one) != 0)
           return false;
         pid_t spinners[2];
         for (pid_t& spinner : spinners) {
           spinner = fork();
           if (spinner == 0) {
             prctl(PR_SET_PDEATHSIG, SIGKILL);
             for (volatile uint64_t i = 0;;)
               i = i + 1;
           }
         }
         // Three times the wall-clock limit: counting the waits for the
         // processor would stop it after half of that.
         SpinForCpuSeconds(1.0);
         for (pid_t spinner : spinners)
           if (spinner > 0) {
             kill(spinner, SIGKILL);
             waitpid(spinner, nullptr, 0);
           }
         return Utils::WriteIsolatedAnswer(answer, 0, "read", 4, nullptr);
       },
       true, 0, 1, ""},
      // A child that ends before its work (here: no room for the work's
      // stack under its address-space limit) judged nothing either.
      {"ends before its work", 30,
       [&](const Utils::MemoryFile&) {
         mark();
         return true;
       },
       false, Utils::kIsolatedHostFailure, 0, "the test reader could not be started: its stack of 67108864 MiB could not be made",
       uint64_t(1) << 46},
      // The system's out-of-memory killer, or an operator.
      {"killed from outside", 30,
       [&](const Utils::MemoryFile&) {
         mark();
         raise(SIGKILL);
         return true;
       },
       false, Utils::kIsolatedHostFailure, 2, "killed from outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Utils::IsolationLimits limits;
    limits.cpuSeconds = c.cpuSeconds;
    limits.wallSeconds = 1;
    limits.stackBytes = c.stackBytes;
#if defined(__SANITIZE_THREAD__)
    if (c.stackBytes != 0)
      continue; // the work runs on the thread's own stack there
#endif
    std::string output, message;
    uint32_t code = 1;
    EXPECT_EQ(c.answered, Utils::RunIsolated(limits, "the test reader", c.work, output, message, &code))
        << message;
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(c.children, children());
    EXPECT_NE(std::string::npos, message.find(c.expected)) << message;
  }
  close(started[0]);
  close(started[1]);
}

// A limit judges the input only where the child was given it. In a process
// that inherited a lower hard limit (a shell's ulimit, a batch system's), a
// child that meets that one has not shown that its input spins or grows:
// the host failed, the message names the limit the child met, and no second
// child is tried (it would inherit the same). With our limit set as low, the
// same work is judged. Each case runs in a process of its own, whose hard
// limit it lowers for good, and reports on a pipe.
TEST(UntrustedInput, ALimitTheHostLoweredJudgesNothing)
{
  int started[2];
  ASSERT_EQ(0, pipe2(started, O_NONBLOCK | O_CLOEXEC));
  auto mark = [&] { (void)!write(started[1], "x", 1); };
  // Past a CPU limit of 1 s, which stops a child at 1 to 2 s of CPU time.
  auto spin = [&](const Utils::MemoryFile& answer) {
    mark();
    SpinForCpuSeconds(2.5);
    return Utils::WriteIsolatedAnswer(answer, 0, nullptr, 0, nullptr);
  };
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  auto grow = [&](const Utils::MemoryFile&) {
    mark();
    std::vector<std::unique_ptr<char[]>> blocks;
    for (;;)
      blocks.emplace_back(new char[1 << 20]);
    return true;
  };
#endif
  auto writeLarge = [&](const Utils::MemoryFile& answer) {
    mark();
    const std::string output(size_t(2) << 20, 'x');
    return Utils::WriteIsolatedAnswer(answer, 0, output.data(), output.size(), nullptr);
  };
  constexpr uint64_t kGiB = uint64_t(1) << 30;
  constexpr int kNone = -1;
  const struct {
    const char* name;
    int resource; // the hard limit lowered, or kNone
    uint64_t hardLimit; // for the address space: above what the process maps
    Utils::IsolationLimits limits;
    std::function<bool(const Utils::MemoryFile&)> work;
    bool answered;
    uint32_t code;
    const char* expected;
  } cases[] = {
      {"hard CPU limit of 1 s", RLIMIT_CPU, 1, {30, kGiB, 60}, spin, false, Utils::kIsolatedHostFailure,
       "the test reader was stopped at a CPU-time limit of 1 s that the host set, below its own of 30 s "
       "(CL_CONFIG_FE_CHILD_CPU_TIME): the input was not judged"},
      // Within a second of ours: the child's CPU time alone does not tell
      // the two apart.
      {"hard CPU limit of 1 s under ours of 2 s", RLIMIT_CPU, 1, {2, kGiB, 60}, spin, false,
       Utils::kIsolatedHostFailure,
       "the test reader was stopped at a CPU-time limit of 1 s that the host set, below its own of 2 s"},
      // A hard limit of our own seconds leaves the child all of them.
      {"hard CPU limit of 1 s, ours 1 s", RLIMIT_CPU, 1, {1, kGiB, 60}, spin, false, Utils::kNoIsolatedAnswer,
       "the test reader exceeded its CPU-time limit of 1 s (CL_CONFIG_FE_CHILD_CPU_TIME)"},
      {"our CPU limit of 1 s", kNone, 0, {1, kGiB, 60}, spin, false, Utils::kNoIsolatedAnswer,
       "the test reader exceeded its CPU-time limit of 1 s (CL_CONFIG_FE_CHILD_CPU_TIME)"},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      // See EachLimitStopsItsChildAndIsNamed: a sanitizer's allocator
      // reports running out of memory in a way of its own.
      {"hard address-space limit", RLIMIT_AS, uint64_t(256) << 20, {600, kGiB, 60}, grow, false,
       Utils::kIsolatedHostFailure,
       "MiB that the host set, below its own of 1024 MiB (CL_CONFIG_FE_CHILD_MEMORY): the input was not judged"},
#endif
      {"hard file-size limit of 1 MiB", RLIMIT_FSIZE, uint64_t(1) << 20, {600, kGiB, 60}, writeLarge, false,
       Utils::kIsolatedHostFailure,
       "the test reader could not write its output under a file-size limit of 1 MiB that the host set, below "
       "its own of 1024 MiB (CL_CONFIG_FE_CHILD_MEMORY)"},
      {"no file-size limit", kNone, 0, {600, kGiB, 60}, writeLarge, true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [exitCode, text] = ZemyxTest::ExitCodeAndReportOfChild([&](int report) {
      if (c.resource != kNone && !ZemyxTest::LowerHardLimitForGood(c.resource, c.hardLimit))
        return 2;
      std::string output, message;
      uint32_t code = 1;
      const bool answered = Utils::RunIsolated(c.limits, "the test reader", c.work, output, message, &code);
      return ZemyxTest::WriteIsolatedOutcome(report, answered, code, message);
    });
    ASSERT_EQ(0, exitCode) << text;
    const auto outcome = ZemyxTest::ReadIsolatedOutcome(text);
    EXPECT_EQ(c.answered, outcome.answered) << text;
    EXPECT_EQ(c.code, outcome.code) << text;
    int children = 0;
    for (char byte; read(started[0], &byte, 1) == 1;)
      ++children;
    EXPECT_EQ(1, children);
    EXPECT_NE(std::string::npos, text.find(c.expected)) << text;
  }
  close(started[0]);
  close(started[1]);
}

// No descriptor left for the child's output: nothing was read, and the
// answer says the host failed, not the input.
TEST(UntrustedInput, AChildThatCannotBeMadeJudgesNothing)
{
  const std::string& module = CompiledModule();
  NoFreeDescriptors noDescriptors;
  ASSERT_TRUE(noDescriptors.Lowered());
  std::string output, message, refusal;
  uint32_t code = 1;
  const bool answered = Utils::RunIsolated({}, "the test reader", [](const Utils::MemoryFile& answer) {
    return Utils::WriteIsolatedAnswer(answer, 0, nullptr, 0, nullptr);
  }, output, message, &code);
  bool unjudged = false;
  const bool sound = CheckForeignBitcode(module, {}, refusal, &unjudged);
  ASSERT_TRUE(noDescriptors.Restore());
  EXPECT_FALSE(answered);
  EXPECT_EQ(Utils::kIsolatedHostFailure, code);
  EXPECT_NE(std::string::npos, message.find("cannot create the output of the test reader")) << message;
  EXPECT_FALSE(sound);
  EXPECT_TRUE(unjudged) << refusal;
  // With descriptors back, the same bitcode passes.
  EXPECT_TRUE(CheckForeignBitcode(module, {}, refusal, &unjudged)) << refusal;
  EXPECT_FALSE(unjudged);
}

namespace {

/// Write end of the pipe the application's crash handler reports to.
int g_crashReport = -1;

void ApplicationCrashHandler(int signal)
{
  const char byte = static_cast<char>(signal);
  (void)!write(g_crashReport, &byte, 1);
  _exit(99);
}

/// Installs ApplicationCrashHandler for the test's signals and takes it back.
class ApplicationCrashHandlers {
public:
  explicit ApplicationCrashHandlers(std::initializer_list<int> signals) : m_signals(signals)
  {
    EXPECT_EQ(0, pipe2(m_report, O_NONBLOCK | O_CLOEXEC));
    g_crashReport = m_report[1];
    struct sigaction action {};
    action.sa_handler = ApplicationCrashHandler;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < m_signals.size(); ++i)
      sigaction(m_signals[i], &action, &m_previous[i]);
  }
  ~ApplicationCrashHandlers()
  {
    for (size_t i = 0; i < m_signals.size(); ++i)
      sigaction(m_signals[i], &m_previous[i], nullptr);
    g_crashReport = -1;
    close(m_report[0]);
    close(m_report[1]);
  }
  /// Signals the handler saw, in any process, since the last call.
  std::string Reports() const
  {
    std::string seen;
    char byte;
    while (read(m_report[0], &byte, 1) == 1)
      seen += std::to_string(static_cast<unsigned char>(byte)) + " ";
    return seen;
  }

private:
  std::vector<int> m_signals;
  struct sigaction m_previous[16] = {};
  int m_report[2] = {-1, -1};
};

} // namespace

// A reader that crashes ends its child with the signal it raised; the crash
// handlers of the application that forked it never run in the child.
TEST(UntrustedInput, CrashingChildSkipsTheApplicationsCrashHandlers)
{
  const int signals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
  ApplicationCrashHandlers handlers({SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP});
  Utils::IsolationLimits limits;
  limits.wallSeconds = 60; // a hang guard
  for (int signal : signals) {
    SCOPED_TRACE(signal);
    std::string output, message;
    EXPECT_FALSE(Utils::RunIsolated(limits, "the test reader", [signal](const Utils::MemoryFile&) {
      raise(signal);
      return false;
    }, output, message));
    EXPECT_NE(std::string::npos, message.find("(signal " + std::to_string(signal) + ")")) << message;
    EXPECT_EQ("", handlers.Reports());
  }
}

// A module on which the translator fails an assertion: an error for the
// caller, with no crash handler of the application run on the way.
TEST(UntrustedInput, TranslatorAssertionIsAnErrorOnly)
{
  // A valid header, then an instruction whose opcode the translator has no
  // class for.
  const uint32_t words[] = {0x07230203, 0x00010000, 0, 16, 0, 0x00020511, 4, 0x00020011, 6,
                            0x0003000e, 0x2c000002, 2};
  const std::string spirv(reinterpret_cast<const char*>(words), sizeof(words));
  ApplicationCrashHandlers handlers({SIGABRT, SIGSEGV, SIGBUS, SIGILL});
  Utils::IsolationLimits limits;
  limits.wallSeconds = 60;
  Outcome outcome = ParseSpirv(spirv, limits);
  EXPECT_EQ(-44, outcome.code);
  EXPECT_FALSE(outcome.hasIR);
  EXPECT_FALSE(outcome.log.empty());
  EXPECT_EQ(std::string::npos, outcome.log.find(".cpp")) << outcome.log;
  // The log says why, not only that the child failed.
  EXPECT_NE(std::string::npos, outcome.log.find("(signal 6): Aborted: check failed in ")) << outcome.log;
  EXPECT_EQ("", handlers.Reports());
}

// A reader that fails an assertion ends with SIGABRT; the message names the
// signal and the check that failed, in the reader's own words, without the
// host paths of the report.
TEST(UntrustedInput, AbortedChildSaysWhichCheckFailed)
{
  struct Case {
    const char* report;
    const char* expected;
  } cases[] = {
      {"reader: ./lib/SPIRV/libSPIRV/SPIRVValue.h:272: virtual void SPIRV::SPIRVConstantNull::validate() const: "
       "Assertion `(Type->isTypeComposite() || Type->isTypePointer()) && \"Invalid type\"' failed.\n",
       "(signal 6): Aborted: check failed in SPIRV::SPIRVConstantNull::validate: Invalid type"},
      {"reader: /build/src/Reader.cpp:17: int Read(int): Assertion `count < limit' failed.\n",
       "(signal 6): Aborted: check failed in Read: count < limit"},
      // No signature, a source kind the host-detail check does not list.
      {"reader: /build/src/reader.c:17: Assertion `count < limit' failed.\n",
       "(signal 6): Aborted: check failed: count < limit"},
      {"LLVM ERROR: unsupported operand\n", "(signal 6): Aborted: LLVM ERROR: unsupported operand"},
  };
  Utils::IsolationLimits limits;
  limits.wallSeconds = 60; // a hang guard
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    std::string output, message;
    EXPECT_FALSE(Utils::RunIsolated(limits, "the test reader", [&c](const Utils::MemoryFile&) {
      std::fputs(c.report, stderr);
      std::fflush(stderr);
      std::abort();
      return false;
    }, output, message));
    EXPECT_NE(std::string::npos, message.find(c.expected)) << message;
    for (const char* hostDetail : {".cpp:", ".h:", "Assertion", "/build/"})
      EXPECT_EQ(std::string::npos, message.find(hostDetail)) << message;
  }
}

// Children run side by side: one that waits does not hold back another.
TEST(UntrustedInput, ChildrenRunConcurrently)
{
  int gate[2];
  ASSERT_EQ(0, pipe(gate));
  Utils::IsolationLimits limits;
  limits.wallSeconds = 60; // a hang guard: serialised children would reach it
  auto blocked = std::async(std::launch::async, [&] {
    std::string output, message;
    bool answered = Utils::RunIsolated(limits, "the blocked reader", [&](const Utils::MemoryFile& answer) {
      char byte;
      while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
      }
      return Utils::WriteIsolatedAnswer(answer, 0, "late", 4, nullptr);
    }, output, message);
    return answered ? output : message;
  });
  std::string output, message;
  EXPECT_TRUE(Utils::RunIsolated(limits, "the free reader", [](const Utils::MemoryFile& answer) {
    return Utils::WriteIsolatedAnswer(answer, 0, "early", 5, nullptr);
  }, output, message)) << message;
  EXPECT_EQ("early", output);
  ASSERT_EQ(1, write(gate[1], "x", 1));
  EXPECT_EQ("late", blocked.get());
  close(gate[0]);
  close(gate[1]);
}

// A child whose parent dies is killed with it, not left running under init.
TEST(UntrustedInput, ChildDiesWithItsParent)
{
  int report[2];
  ASSERT_EQ(0, pipe(report));
  pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    close(report[0]);
    Utils::IsolationLimits limits;
    limits.wallSeconds = 600;
    std::string output, message;
    Utils::RunIsolated(limits, "the orphan", [&](const Utils::MemoryFile&) {
      pid_t self = getpid();
      (void)!write(report[1], &self, sizeof(self));
      pause();
      return true;
    }, output, message);
    _exit(0);
  }
  close(report[1]);
  pid_t child = 0;
  ASSERT_EQ(static_cast<ssize_t>(sizeof(child)), read(report[0], &child, sizeof(child)));
  close(report[0]);
  kill(parent, SIGKILL);
  waitpid(parent, nullptr, 0);
  // The orphan is reaped by init once killed; a hang guard of 30 s only.
  bool gone = false;
  for (int i = 0; i < 3000 && !gone; ++i) {
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string pid, name, state;
    gone = !(stat >> pid >> name >> state) || state == "Z" || state == "X";
    if (!gone)
      usleep(10000);
  }
  EXPECT_TRUE(gone);
}

// Data-layout type metadata is written by our own passes only: in bitcode an
// application hands over it is never trusted, so linking such bitcode, or
// materializing it as SPIR, leaves none of it; the rest of the module stays.
TEST(UntrustedInput, ForeignDataLayoutTypeMetadataIsRemoved)
{
  llvm::LLVMContext context;
  auto module = ParseAssembly(
      "target triple = \"x86_64-pc-linux\"\n"
      "%struct.N = type { ptr, i32 }\n"
      "@g = global ptr null, !zemyx_dtrans_type !1\n"
      "define spir_kernel void @k(ptr \"zemyx_dtrans_func_index\"=\"1\" %p) !zemyx.dtrans.func.type !2 {\n"
      "  %s = alloca %struct.N, !zemyx_dtrans_type !3, !dtrans-type !4\n"
      "  call void @use(ptr \"zemyx_dtrans_func_index\"=\"1\" %s)\n"
      "  ret void\n"
      "}\n"
      "declare void @use(ptr)\n"
      "!zemyx.dtrans.types = !{!0}\n"
      "!0 = !{!\"S\", %struct.N zeroinitializer, i32 2, !1, !5}\n"
      "!1 = !{%struct.N zeroinitializer, i32 1}\n"
      "!2 = distinct !{!1}\n"
      "!3 = !{%struct.N zeroinitializer, i32 0}\n"
      "!4 = !{%struct.N zeroinitializer, i32 0}\n"
      "!5 = !{i32 0, i32 0}\n",
      context);
  ASSERT_TRUE(module);
  const std::string bitcode = WriteBitcode(*module);
  auto text = [](llvm::StringRef bytes) {
    llvm::LLVMContext readContext;
    auto parsed = llvm::parseBitcodeFile(llvm::MemoryBufferRef(bytes, ""), readContext);
    if (!parsed) {
      llvm::consumeError(parsed.takeError());
      return std::string("<unreadable>");
    }
    std::string out;
    llvm::raw_string_ostream stream(out);
    (*parsed)->print(stream, nullptr);
    return out;
  };
  ASSERT_NE(std::string::npos, text(bitcode).find("zemyx_dtrans_func_index"));

  auto check = [&text](IOCLFEBinaryResult* result, const char* road) {
    ASSERT_NE(0u, result->GetIRSize()) << road << ": " << result->GetErrorLog();
    const std::string ir = text(llvm::StringRef(result->GetIR(), result->GetIRSize()));
    for (const char* name : {"zemyx.dtrans.types", "zemyx_dtrans_type", "zemyx.dtrans.func.type",
                             "zemyx_dtrans_func_index", "dtrans-type"})
      EXPECT_EQ(std::string::npos, ir.find(name)) << road << " kept " << name;
    EXPECT_NE(std::string::npos, ir.find("struct.N")) << road;
    result->Release();
  };

  const void* binaries[] = {bitcode.data()};
  size_t sizes[] = {bitcode.size()};
  OCLFELinkKernelNames* names = nullptr;
  FECompilerAPI::FELinkProgramsDescriptor link{binaries, 1, sizes, "", &names};
  IOCLFEBinaryResult* linked = nullptr;
  EXPECT_EQ(0, ClangFECompilerLinkTask(&link, {}).Link(&linked));
  check(linked, "link");
  names->Release();

  FECompilerAPI::FESPIRProgramDescriptor spir{bitcode.data(), static_cast<uint32_t>(bitcode.size())};
  IOCLFEBinaryResult* materialized = nullptr;
  ClangFECompilerMaterializeSPIRTask(&spir).MaterializeSPIR(&materialized);
  check(materialized, "SPIR");
}
