// The bounded worker process that builds run in: one child serves request
// after request and keeps its state, each limit ends it with a message that
// names the limit, the next request starts a new one, requests carry the
// environment and the working directory, and the child neither outlives the
// application nor holds the application's pipes open.

#include "ForkedChild.h"
#include "IsolatedWorker.h"

#include <gtest/gtest.h>

#include <cxxabi.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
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

/// Recurses `depth` times with a kilobyte of stack in each frame.
[[gnu::noinline]] int Recurse(int depth)
{
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return depth == 0 ? frame[0] : Recurse(depth - 1) + frame[0];
}

/// The requests of the tests: "pid", "count", "env X", "cwd", "echo ...",
/// "fail", and the ways of meeting a limit.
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
