// How the parent of a bounded child reads the child's run state and CPU time
// from /proc/<pid>/stat: a name that holds spaces and ')', a line cut short
// and a file that is gone (the child was reaped) never give a wrong answer.

#include "IsolatedChild.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

using namespace Zemyx::OpenCL::Utils;

namespace {

// Fields 3 to 15 of a real line, then the rest of it, after "<pid> (<name>)".
constexpr const char* kSleeping = " S 1 4242 4242 0 -1 4194560 1520 0 3 0 15 7 0 0 20 0 1 0 123456 10485760 256 "
                                  "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";

} // namespace

TEST(IsolatedChildProcessStat, ReadsStateAndTicksFromTheFieldsAfterTheName)
{
  const struct {
    const char* name;
    std::string text;
    bool parsed;
    char state;
    uint64_t ticks;
  } cases[] = {
      {"plain name", std::string("4242 (reader)") + kSleeping, true, 'S', 22},
      {"name with spaces and ')'", std::string("4242 (a) b (c))") + kSleeping, true, 'S', 22},
      // What a parser that stops at the first ')' would take for the fields.
      {"name that looks like fields", std::string("4242 (x) Z 1 2 3 4 5 6 7 8 9 10 900 900)") + kSleeping, true,
       'S', 22},
      {"no trailing newline", std::string("4242 (reader) R 1 4242 4242 0 -1 4194560 1 0 0 0 300 45 0"), true, 'R',
       345},
      // Cut inside the system time: "7" could be the start of "70".
      {"cut in the system time", std::string("4242 (reader) S 1 4242 4242 0 -1 4194560 1520 0 3 0 15 7"), false, 0,
       0},
      {"cut before the user time", std::string("4242 (reader) S 1 4242 4242 0 -1 4194560 1520 0"), false, 0, 0},
      {"cut in the name", std::string("4242 (read"), false, 0, 0},
      {"empty", std::string(), false, 0, 0},
      {"state of two letters", std::string("4242 (reader) SS 1 4242 4242 0 -1 4194560 1520 0 3 0 15 7 0\n"), false,
       0, 0},
      {"time that is no number", std::string("4242 (reader) S 1 4242 4242 0 -1 4194560 1520 0 3 0 1x5 7 0\n"),
       false, 0, 0},
      {"two spaces between fields", std::string("4242 (reader) S 1 4242 4242 0 -1 4194560 1520 0 3 0  15 7 0\n"),
       false, 0, 0},
      {"times that overflow together",
       std::string("4242 (reader) S 1 4242 4242 0 -1 4194560 1520 0 3 0 18446744073709551615 1 0\n"), false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IsolatedChild::ProcessStat stat;
    stat.state = '?';
    stat.cpuTicks = 77;
    ASSERT_EQ(c.parsed, IsolatedChild::ParseProcessStat(c.text, stat));
    // A line that does not parse leaves what was read before.
    EXPECT_EQ(c.parsed ? c.state : '?', stat.state);
    EXPECT_EQ(c.parsed ? c.ticks : 77u, stat.cpuTicks);
  }
}

// The kernel's own lines: a child renamed to hold spaces and ')' reads as
// sleeping, and once reaped its file is gone.
TEST(IsolatedChildProcessStat, ReadsALiveChildAndNothingOnceItIsReaped)
{
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    prctl(PR_SET_NAME, "r) S 1 2 (x)");
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char byte;
  ASSERT_EQ(1, read(ready[0], &byte, 1));
  close(ready[0]);
  close(ready[1]);
  const std::string path = "/proc/" + std::to_string(child) + "/stat";
  IsolatedChild::ProcessStat stat;
  bool sleeping = false;
  // Until the child has gone to sleep in pause(), a hang guard of 10 s only.
  for (int i = 0; i < 1000 && !sleeping; ++i) {
    ASSERT_TRUE(IsolatedChild::ReadProcessStat(path.c_str(), stat));
    sleeping = stat.state == 'S';
    if (!sleeping)
      usleep(10000);
  }
  EXPECT_TRUE(sleeping) << stat.state;
  EXPECT_LT(stat.cpuTicks, 100u);
  kill(child, SIGKILL);
  ASSERT_EQ(child, waitpid(child, nullptr, 0));
  EXPECT_FALSE(IsolatedChild::ReadProcessStat(path.c_str(), stat));
  EXPECT_TRUE(IsolatedChild::ReadProcessStat("/proc/self/stat", stat));
  EXPECT_EQ('R', stat.state);
}

// /proc/<pid>/schedstat: the time run and the time waited for a processor;
// a line cut short or a number that does not fit is refused.
TEST(IsolatedChildScheduleStat, ReadsRunAndWaitTimes)
{
  const struct {
    const char* name;
    const char* text;
    bool parsed;
    uint64_t runNs;
    uint64_t waitNs;
  } cases[] = {
      {"line", "347111116 207148 24\n", true, 347111116, 207148},
      {"never ran", "0 0 0\n", true, 0, 0},
      {"no trailing newline", "5 6 7", true, 5, 6},
      // "6" could be the start of "60".
      {"cut in the wait time", "5 6", false, 0, 0},
      {"cut after the run time", "5 ", false, 0, 0},
      {"empty", "", false, 0, 0},
      {"no number", "x 6 7\n", false, 0, 0},
      {"negative", "-5 6 7\n", false, 0, 0},
      {"does not fit", "18446744073709551616 6 7\n", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IsolatedChild::ScheduleStat stat;
    stat.runNs = 77;
    stat.waitNs = 78;
    ASSERT_EQ(c.parsed, IsolatedChild::ParseScheduleStat(c.text, stat));
    EXPECT_EQ(c.parsed ? c.runNs : 77u, stat.runNs);
    EXPECT_EQ(c.parsed ? c.waitNs : 78u, stat.waitNs);
  }
}
