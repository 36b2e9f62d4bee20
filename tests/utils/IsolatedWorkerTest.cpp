// The bounded worker process that builds run in: one child serves request
// after request and keeps its state, each limit ends it with a message that
// names the limit, a stop the host caused (a limit it lowered, a kill, a
// child gone before the request's work) is a host failure, the next request
// starts a new child, requests carry the environment and the working
// directory, and the child neither outlives the application nor holds the
// application's pipes open.

#include "ForkedChild.h"
#include "IsolatedWorker.h"

#include <gtest/gtest.h>

#include <cxxabi.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Zemyx::OpenCL;
using Utils::IsolatedWorker;
using Utils::IsolationLimits;

namespace {

IsolationLimits Limits(uint64_t cpuSeconds = 600, uint64_t memoryBytes = uint64_t(1) << 30, uint64_t wallSeconds = 600,
                       uint64_t stackBytes = 0)
{
  IsolationLimits limits;
  limits.cpuSeconds = cpuSeconds;
  limits.addressSpaceBytes = memoryBytes;
  limits.wallSeconds = wallSeconds;
  limits.stackBytes = stackBytes;
  return limits;
}

/// Recurses `depth` times with a kilobyte of stack in each frame. The frame
/// is handed to the assembler, or the compiler may keep only its one used
/// byte (Clang does).
[[gnu::noinline]] int Recurse(int depth)
{
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  asm volatile("" : : "r"(frame) : "memory");
  return depth == 0 ? frame[0] : Recurse(depth - 1) + frame[0];
}

/// CPU time of the calling process, seconds.
double CpuSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// The requests of the tests: "pid", "count", "env X", "cwd", "echo ...",
/// "fail", "spin for S" (S seconds of CPU time, then an answer), and the
/// ways of meeting a limit or being stopped.
uint32_t Serve(std::string_view request, std::string& output, std::string& message)
{
  static int served = 0;
  ++served;
  if (request == "pid") {
    output = std::to_string(getpid());
  } else if (request == "count") {
    output = std::to_string(served);
  } else if (request.substr(0, 4) == "env ") {
    const char* value = std::getenv(std::string(request.substr(4)).c_str());
    output = value ? value : "(unset)";
  } else if (request == "cwd") {
    output = std::filesystem::current_path().string();
  } else if (request.substr(0, 5) == "echo ") {
    output = request.substr(5);
    message = "echoed";
  } else if (request == "fail") {
    message = "refused";
    return 7;
  } else if (request == "spin") {
    for (uint64_t i = 0;; ++i)
      asm volatile("" : : "r"(i));
  } else if (request.substr(0, 9) == "spin for ") {
    const double end = CpuSeconds() + std::stod(std::string(request.substr(9)));
    for (uint64_t i = 0; CpuSeconds() < end; ++i)
      asm volatile("" : : "r"(i));
  } else if (request == "print") {
    // Two MiB of diagnostics, which the child writes into a memory file.
    const std::string line(1023, 'x');
    for (int i = 0; i < 2048; ++i)
      std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  } else if (request == "killed") {
    raise(SIGKILL);
  } else if (request == "wait") {
    for (;;)
      pause();
  } else if (request == "grow") {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (;;) {
      blocks.emplace_back(new char[1 << 20]);
      std::memset(blocks.back().get(), 1, 1 << 20);
    }
  } else if (request == "deep") {
    output = std::to_string(Recurse(16 * 1024));
  } else if (request == "crash") {
    raise(SIGSEGV);
  } else if (request == "exit") {
    std::exit(0);
  }
  return 0;
}

std::string Ask(IsolatedWorker& worker, const std::string& request, const IsolationLimits& limits = Limits())
{
  std::string output, message;
  EXPECT_TRUE(worker.Run(limits, request, output, message)) << request << ": " << message;
  return output;
}

/// Waits until process `pid` has ended, at most `seconds`; false when it
/// still runs then.
bool EndsWithin(pid_t pid, int seconds)
{
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0)
    return errno == ESRCH;
  pollfd entry{fd, POLLIN, 0};
  const bool ended = poll(&entry, 1, seconds * 1000) == 1;
  close(fd);
  return ended;
}

} // namespace

TEST(IsolatedWorker, OneChildServesRequestAfterRequestAndKeepsItsState)
{
  IsolatedWorker worker("the test worker", Serve);
  const std::string pid = Ask(worker, "pid");
  EXPECT_NE(pid, std::to_string(getpid()));
  EXPECT_EQ("2", Ask(worker, "count"));
  EXPECT_EQ(pid, Ask(worker, "pid"));
  std::string output, message;
  uint32_t code = 1;
  // Texts of any bytes come back as they went.
  const std::string bytes("echo \0\x01\xff end", 12);
  EXPECT_TRUE(worker.Run(Limits(), bytes, output, message, &code));
  EXPECT_EQ(0u, code);
  EXPECT_EQ(bytes.substr(5), output);
  EXPECT_EQ("echoed", message);
}

TEST(IsolatedWorker, AFailedRequestEndsTheChildAndTheNextStartsAnother)
{
  IsolatedWorker worker("the test worker", Serve);
  const std::string first = Ask(worker, "pid");
  std::string output, message;
  uint32_t code = 0;
  EXPECT_FALSE(worker.Run(Limits(), "fail", output, message, &code));
  EXPECT_EQ(7u, code);
  EXPECT_EQ("refused", message);
  EXPECT_TRUE(EndsWithin(std::stoi(first), 30));
  const std::string second = Ask(worker, "pid");
  EXPECT_NE(first, second);
  // The new child starts from the application's state, not the old child's.
  EXPECT_EQ("2", Ask(worker, "count"));
}

// Each limit ends the child and the message names it; a crash and an exit
// end it too. Each time the next request is served by a new child.
TEST(IsolatedWorker, EachLimitEndsTheChildAndIsNamed)
{
  const struct {
    const char* request;
    IsolationLimits limits;
    const char* expected;
  } cases[] = {
      {"spin", Limits(1), "the test worker exceeded its CPU-time limit of 1 s (CL_CONFIG_FE_CHILD_CPU_TIME)"},
      {"wait", Limits(600, uint64_t(1) << 30, 1),
       "the test worker did not finish within its wall-clock limit of 1 s (CL_CONFIG_FE_CHILD_TIMEOUT)"},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      // A sanitizer's allocator reports running out of memory, and its
      // report needs memory too.
      {"grow", Limits(600, uint64_t(64) << 20), "exceeded its memory limit of 64 MiB (CL_CONFIG_FE_CHILD_MEMORY)"},
#endif
#if !defined(__SANITIZE_ADDRESS__)
      // Sixteen thousand kilobyte frames do not fit a stack of 4 MiB.
      {"deep", Limits(600, uint64_t(1) << 30, 600, uint64_t(4) << 20),
       "the test worker ran out of its stack of 4 MiB: the program nests too deeply"},
      // A fault signal raised, not caused by an access, on the work's own
      // stack, whose handler tells a full stack from other faults.
      {"crash", Limits(600, uint64_t(1) << 30, 600, uint64_t(4) << 20),
       "the test worker failed on the module (signal 11)"},
#endif
      {"crash", Limits(), "the test worker failed on the module (signal 11)"},
      {"exit", Limits(), "the test worker gave up on the module"},
  };
  IsolatedWorker worker("the test worker", Serve);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string before = Ask(worker, "pid");
    std::string output, message;
    uint32_t code = 0;
    EXPECT_FALSE(worker.Run(c.limits, c.request, output, message, &code));
    EXPECT_EQ(Utils::kNoIsolatedAnswer, code);
    EXPECT_NE(std::string::npos, message.find(c.expected)) << message;
    EXPECT_TRUE(output.empty());
    EXPECT_TRUE(EndsWithin(std::stoi(before), 30));
    EXPECT_NE(before, Ask(worker, "pid"));
  }
}

// A limit judges the request only where the child was given it. In a
// process that inherited a lower hard limit (a shell's ulimit, a batch
// system's), a child that meets that one has not shown that the build spins
// or grows: the host failed, and the message names the limit met and ours.
// The hard CPU limit counts all the CPU time of a child that served earlier
// requests. With our limit as low, the same request is judged. Each case
// runs in a process of its own, whose hard limit it lowers for good, and
// reports on a pipe.
TEST(IsolatedWorker, ALimitTheHostLoweredJudgesNothing)
{
  constexpr uint64_t kGiB = uint64_t(1) << 30;
  constexpr int kNone = -1;
  const struct {
    const char* name;
    int resource;       // the hard limit lowered, or kNone
    uint64_t hardLimit; // for the address space: above what the process maps
    std::vector<std::string> earlier; // requests the same child serves first
    const char* request;
    IsolationLimits limits;
    bool answered;
    uint32_t code;
    const char* expected;
  } cases[] = {
      {"hard CPU limit of 1 s", RLIMIT_CPU, 1, {}, "spin", Limits(30), false, Utils::kIsolatedHostFailure,
       "the test worker was stopped at a CPU-time limit of 1 s that the host set, below its own of 30 s "
       "(CL_CONFIG_FE_CHILD_CPU_TIME): the input was not judged"},
      // An earlier request used 1.2 s of the child's 3; the limit counts
      // whole seconds.
      {"hard CPU limit of 3 s after 1.2 s", RLIMIT_CPU, 3, {"spin for 1.2"}, "spin", Limits(30), false,
       Utils::kIsolatedHostFailure,
       "the test worker was stopped at a CPU-time limit of 2 s that the host set, below its own of 30 s"},
      // A hard limit of our own seconds leaves the child all of them.
      {"hard CPU limit of 1 s, ours 1 s", RLIMIT_CPU, 1, {}, "spin", Limits(1), false, Utils::kNoIsolatedAnswer,
       "the test worker exceeded its CPU-time limit of 1 s (CL_CONFIG_FE_CHILD_CPU_TIME)"},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      // See EachLimitEndsTheChildAndIsNamed.
      {"hard address-space limit", RLIMIT_AS, uint64_t(256) << 20, {}, "grow", Limits(600, kGiB), false,
       Utils::kIsolatedHostFailure,
       "MiB that the host set, below its own of 1024 MiB (CL_CONFIG_FE_CHILD_MEMORY): the input was not judged"},
#endif
      {"hard file-size limit of 1 MiB", RLIMIT_FSIZE, uint64_t(1) << 20, {}, "print", Limits(600, kGiB), false,
       Utils::kIsolatedHostFailure,
       "the test worker could not write its output under a file-size limit of 1 MiB that the host set, below "
       "its own of 1024 MiB (CL_CONFIG_FE_CHILD_MEMORY)"},
      {"no file-size limit", kNone, 0, {}, "print", Limits(600, kGiB), true, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [exitCode, text] = ZemyxTest::ExitCodeAndReportOfChild([&](int report) {
      // The diagnostics the child printed go to this process's standard
      // error when it answers; not into the test's output.
      if (std::freopen("/dev/null", "w", stderr) == nullptr)
        return 4;
      if (c.resource != kNone && !ZemyxTest::LowerHardLimitForGood(c.resource, c.hardLimit))
        return 2;
      IsolatedWorker worker("the test worker", Serve);
      std::string output, message;
      uint32_t code = 1;
      for (const std::string& earlier : c.earlier)
        if (!worker.Run(c.limits, earlier, output, message, &code))
          return 5;
      const bool answered = worker.Run(c.limits, c.request, output, message, &code);
      return ZemyxTest::WriteIsolatedOutcome(report, answered, code, message);
    });
    ASSERT_EQ(0, exitCode) << text;
    const auto outcome = ZemyxTest::ReadIsolatedOutcome(text);
    EXPECT_EQ(c.answered, outcome.answered) << text;
    EXPECT_EQ(c.code, outcome.code) << text;
    EXPECT_NE(std::string::npos, text.find(c.expected)) << text;
  }
}

// Stops that say nothing about the request either: a kill from outside, and
// a child that ended before the request's work. A child gone while it waited
// between requests is replaced and the request served; one that cannot set
// the work up is tried once more, then the host failed.
TEST(IsolatedWorker, AStopFromOutsideIsAHostFailure)
{
  IsolatedWorker worker("the test worker", Serve);
  std::string output, message;
  uint32_t code = 0;
  EXPECT_FALSE(worker.Run(Limits(), "killed", output, message, &code));
  EXPECT_EQ(Utils::kIsolatedHostFailure, code);
  EXPECT_EQ("the test worker was killed from outside (signal 9) before its CPU-time limit", message);

  const std::string gone = Ask(worker, "pid");
  ASSERT_EQ(0, kill(std::stoi(gone), SIGKILL));
  EXPECT_TRUE(EndsWithin(std::stoi(gone), 30));
  const std::string next = Ask(worker, "pid");
  EXPECT_NE(gone, next);
  EXPECT_FALSE(next.empty());

#if !defined(__SANITIZE_THREAD__)
  // No stack of 64 TiB under an address-space limit of 1 GiB.
  EXPECT_FALSE(worker.Run(Limits(600, uint64_t(1) << 30, 600, uint64_t(1) << 46), "pid", output, message, &code));
  EXPECT_EQ(Utils::kIsolatedHostFailure, code);
  EXPECT_EQ("the test worker could not be started: its stack of 67108864 MiB could not be made", message);
#endif
  // A new child serves the next request.
  EXPECT_FALSE(Ask(worker, "pid").empty());
}

TEST(IsolatedWorker, DeepWorkFitsAStackOfItsSize)
{
  IsolatedWorker worker("the test worker", Serve);
  // Sixteen thousand kilobyte frames, on a stack of 64 MiB.
  EXPECT_FALSE(Ask(worker, "deep", Limits(600, uint64_t(1) << 30, 600, uint64_t(64) << 20)).empty());
}

TEST(IsolatedWorker, RequestsCarryTheEnvironmentAndTheWorkingDirectory)
{
  ZemyxTest::ForkedChild child;
  std::filesystem::create_directory(child.Dir() / "a");
  std::filesystem::create_directory(child.Dir() / "b");
  const int code = child.Run([&] {
    IsolatedWorker worker("the test worker", Serve);
    setenv("ZEMYX_WORKER_TEST", "first", 1);
    if (chdir("a") != 0)
      return 1;
    const std::string firstDirectory = std::filesystem::current_path().string();
    if (Ask(worker, "env ZEMYX_WORKER_TEST") != "first" || Ask(worker, "cwd") != firstDirectory)
      return 2;
    setenv("ZEMYX_WORKER_TEST", "second", 1);
    if (chdir("../b") != 0)
      return 3;
    const std::string secondDirectory = std::filesystem::current_path().string();
    if (Ask(worker, "env ZEMYX_WORKER_TEST") != "second" || Ask(worker, "cwd") != secondDirectory)
      return 4;
    unsetenv("ZEMYX_WORKER_TEST");
    return Ask(worker, "env ZEMYX_WORKER_TEST") == "(unset)" ? 0 : 5;
  });
  EXPECT_EQ(0, code) << child.Stderr();
}

// The application's process ends without a word to the child, which then
// leaves on its own.
TEST(IsolatedWorker, TheChildLeavesWhenTheApplicationEnds)
{
  int report[2];
  ASSERT_EQ(0, pipe(report));
  const pid_t application = fork();
  ASSERT_GE(application, 0);
  if (application == 0) {
    close(report[0]);
    auto* worker = new IsolatedWorker("the test worker", Serve);
    std::string output, message;
    if (!worker->Run(Limits(), "pid", output, message))
      _exit(1);
    const pid_t child = static_cast<pid_t>(std::stoi(output));
    if (write(report[1], &child, sizeof(child)) != static_cast<ssize_t>(sizeof(child)))
      _exit(2);
    _exit(0);
  }
  close(report[1]);
  pid_t child = 0;
  ASSERT_EQ(static_cast<ssize_t>(sizeof(child)), read(report[0], &child, sizeof(child)));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(application, waitpid(application, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(EndsWithin(child, 30)) << "the worker " << child << " outlived its application";
}

// A reader of the application's pipe sees its end once the application
// closed it, also while the child runs.
TEST(IsolatedWorker, TheChildHoldsNoPipeOfTheApplication)
{
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  IsolatedWorker worker("the test worker", Serve);
  const std::string pid = Ask(worker, "pid");
  close(fds[1]);
  pollfd entry{fds[0], POLLIN, 0};
  ASSERT_EQ(1, poll(&entry, 1, 30000)) << "the pipe's end did not come";
  char byte;
  EXPECT_EQ(0, read(fds[0], &byte, 1));
  close(fds[0]);
  EXPECT_EQ(pid, Ask(worker, "pid"));
}

// A fork of the application holds a copy of the worker, not its child: it
// starts a child of its own, and the application's child serves on.
TEST(IsolatedWorker, AForkOfTheApplicationStartsAChildOfItsOwn)
{
  IsolatedWorker worker("the test worker", Serve);
  const std::string parentChild = Ask(worker, "pid");
  const int code = ZemyxTest::ExitCodeOfChild([&] {
    std::string output, message;
    if (!worker.Run(Limits(), "pid", output, message))
      return 1;
    return output != parentChild ? 0 : 2;
  });
  EXPECT_EQ(0, code);
  EXPECT_EQ(parentChild, Ask(worker, "pid"));
  // Its third request: the fork's went to a child of the fork.
  EXPECT_EQ("3", Ask(worker, "count"));
}

TEST(IsolatedWorker, RequestTextsPackAndUnpack)
{
  const std::string large(70000, 'x');
  const std::vector<std::string_view> texts = {"", std::string_view("\0a", 2), "options", large};
  const std::string request = IsolatedWorker::PackTexts(texts);
  std::vector<std::string_view> back;
  ASSERT_TRUE(IsolatedWorker::UnpackTexts(request, back));
  EXPECT_EQ(texts, back);
  // Cut short, a count beyond the bytes, one byte too many: refused.
  EXPECT_FALSE(IsolatedWorker::UnpackTexts(std::string_view(request).substr(0, request.size() - 1), back));
  std::string huge = request;
  huge[7] = '\x7f';
  EXPECT_FALSE(IsolatedWorker::UnpackTexts(huge, back));
  EXPECT_FALSE(IsolatedWorker::UnpackTexts(request + "x", back));
  EXPECT_FALSE(IsolatedWorker::UnpackTexts("", back));
}

// Another thread of the application registers exit handlers (as the first
// use of a static with a destructor does) while children are forked: the
// list's lock is copied held into some of them, and a child that took it
// would wait for ever. Every child answers, and one whose work calls exit()
// still leaves at once.
TEST(IsolatedWorker, ChildrenForkedWhileExitHandlersAreRegisteredAnswer)
{
  // Its handlers are its own, called and dropped at once: the list does
  // not grow.
  struct Registrar {
    std::atomic<bool> stop{false};
    std::thread thread{[this] {
      static int owner;
      while (!stop.load(std::memory_order_relaxed)) {
        __cxxabiv1::__cxa_atexit([](void*) {}, nullptr, &owner);
        __cxxabiv1::__cxa_finalize(&owner);
      }
    }};
    ~Registrar()
    {
      stop = true;
      thread.join();
    }
  } registrar;
  const IsolationLimits limits = Limits(600, uint64_t(1) << 30, 20);
  const struct {
    const char* way;
    std::function<bool(std::string&, std::string&)> run;
    bool answers;
    const char* expected;
  } cases[] = {
      {"RunIsolated",
       [&](std::string& output, std::string& message) {
         return Utils::RunIsolated(
             limits, "the test reader",
             [](const Utils::MemoryFile& answer) { return Utils::WriteIsolatedAnswer(answer, 0, "ok", 2, nullptr); },
             output, message);
       },
       true, ""},
      {"RunIsolated exit",
       [&](std::string& output, std::string& message) {
         return Utils::RunIsolated(
             limits, "the test reader", [](const Utils::MemoryFile&) -> bool { std::exit(0); }, output, message);
       },
       false, "the test reader gave up on the module"},
      {"IsolatedWorker",
       [&](std::string& output, std::string& message) {
         IsolatedWorker worker("the test worker", Serve);
         return worker.Run(limits, "echo ok", output, message);
       },
       true, "echoed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    // Before the mend about one child in two waited for the lock.
    for (int round = 0; round < 16; ++round) {
      std::string output, message;
      const bool answered = c.run(output, message);
      ASSERT_EQ(c.answers, answered) << "round " << round << ": " << message;
      ASSERT_NE(std::string::npos, message.find(c.expected)) << "round " << round << ": " << message;
      if (c.answers) {
        ASSERT_EQ("ok", output);
      }
    }
  }
}
