#pragma once

// What RunIsolated and IsolatedWorker share: how a bounded child is set up,
// runs its work, answers, and how its end reads in a message.

#include "IsolatedProcess.h"

#include <sys/resource.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>

#include <string>
#include <string_view>

namespace Zemyx::OpenCL::Utils::IsolatedChild {

/// fork(), one at a time between threads.
pid_t Fork();

/// What /proc/<pid>/stat says of a process: its run state ('R' running or
/// ready, 'S' sleeping, 'D' waiting on a device, 'T' stopped, 'Z' ended, ...)
/// and the CPU time it used (user and system), in clock ticks.
struct ProcessStat {
  char state = 0;
  uint64_t cpuTicks = 0;
};

/// Reads the line of a /proc/<pid>/stat file. False when the text is no such
/// line or is cut short before the CPU times end.
bool ParseProcessStat(std::string_view text, ProcessStat& stat);
/// Reads and parses the file at `path`; false also when it cannot be read
/// (the process was reaped).
bool ReadProcessStat(const char* path, ProcessStat& stat);

/// What /proc/<pid>/schedstat says of a process's first thread: the time it
/// ran on a processor and the time it was ready to run and waited for one,
/// nanoseconds. The rest of its life it could not run: it slept, waited on a
/// device (a page read back from swap), or was stopped.
struct ScheduleStat {
  uint64_t runNs = 0;
  uint64_t waitNs = 0;
};

/// Reads the line of a /proc/<pid>/schedstat file; false for anything else.
bool ParseScheduleStat(std::string_view text, ScheduleStat& stat);
/// Reads and parses the file at `path`; false also when it cannot be read
/// (the process was reaped, or the system keeps no such times).
bool ReadScheduleStat(const char* path, ScheduleStat& stat);

/// Exit codes of a child that did not answer.
enum ExitCode : int {
  kNoStack = 121,        // the work's stack could not be made
  kStackExhausted = 122, // the work ran past the end of its stack
  kOutOfMemory = 123,    // an allocation failed under the limit
  kParentGone = 124,     // the parent died
  kWorkExited = 125,     // the work called exit()
};

/// Sets up a freshly forked child: every handled signal back to its default
/// action (the application's crash and exit handlers, a fuzzer's, must not
/// run for a reader that fails on a module), standard streams into
/// `diagnostics`, exit() that leaves at once, an allocation failure that
/// ends the child, no core files.
void Prepare(int diagnostics);

/// The limits a child was given. A hard limit the process inherited caps
/// each one, and a hard limit cannot be raised: the limit applied can be
/// below the configured one.
struct AppliedLimits {
  /// CPU time the child may use from here on, whole seconds, and whether a
  /// hard limit held it below the configured one.
  uint64_t cpuSeconds = UINT64_MAX;
  bool cpuLowered = false;
  /// The hard CPU limit, seconds of the child's whole CPU time: the kernel
  /// kills the child there (SIGKILL, not SIGXCPU).
  uint64_t cpuHardSeconds = UINT64_MAX;
  /// Address space the child may add to what it holds, bytes.
  uint64_t addressSpaceBytes = UINT64_MAX;
  bool addressSpaceLowered = false;
  /// The largest file (its output, its diagnostics) the child may write.
  uint64_t fileSizeBytes = UINT64_MAX;
  bool fileSizeLowered = false;
};

/// The limits from now on: CPU time and address space on top of what the
/// child has used and holds already. Returns what was applied.
AppliedLimits ApplyLimits(const IsolationLimits& limits);

/// What a child tells its parent before each work, in memory they share: the
/// limits it was given, then that the work began. What ended or stopped a
/// child that never began says nothing about the input.
struct ChildStart {
  AppliedLimits applied;
  std::atomic<uint32_t> started{0};
};

/// A ChildStart in an anonymous page that the children forked after it share.
class SharedChildStart {
public:
  SharedChildStart();
  ~SharedChildStart();
  SharedChildStart(const SharedChildStart&) = delete;
  SharedChildStart& operator=(const SharedChildStart&) = delete;

  /// Null when the page could not be made.
  ChildStart* get() const;

private:
  void* m_page;
};

/// Runs `work` on a stack of `limits.stackBytes` (on the calling thread's
/// own stack when 0), on the calling thread. A work that runs past the end
/// of its stack ends the child with kStackExhausted.
bool RunOnStack(const IsolationLimits& limits, const std::function<bool()>& work);

/// An answer as bytes: the code, the two texts, a marker.
std::string EncodeAnswer(uint32_t code, std::string_view output, std::string_view message);
/// Reads an answer EncodeAnswer wrote; false for anything else.
bool DecodeAnswer(std::string_view answer, uint32_t& code, std::string& output, std::string& message);

/// Why a child ended without an answer, for a build log: the limit it met,
/// its signal or exit code, and its own diagnostics without host details.
/// `timedOut` when the parent killed it at the wall-clock limit; `reaped`
/// when `status` holds its wait status.
std::string DescribeEnd(const std::string& component, const IsolationLimits& limits, bool timedOut,
                        bool reaped, int status, const std::string& diagnostics);

/// Why a child ended before its work began: "could not be started" and, where
/// its status tells, the reason.
std::string DescribeNotStarted(const std::string& component, const IsolationLimits& limits, bool reaped,
                               int status);

/// The CPU time in `usage`, user and system, milliseconds.
uint64_t CpuMilliseconds(const rusage& usage);

/// Whose a stop of a child that began its work under `applied` was.
enum class StopCause {
  Input,             // its work met one of the limits it was given, crashed or left
  HostLimit,         // it met a limit the host set below the configured one
  KilledFromOutside, // SIGKILL before its CPU-time limit
};

/// Judges the end of a child that began its work under `applied` and did not
/// answer; `cpuMilliseconds` is the CPU time it used in all (its hard CPU
/// limit counts all of it). `message` says why, as DescribeEnd does for the
/// input's stops and naming both limits for a stop at one the host lowered.
StopCause JudgeStop(const std::string& component, const IsolationLimits& limits, const AppliedLimits& applied,
                    bool reaped, int status, uint64_t cpuMilliseconds, const std::string& diagnostics,
                    std::string& message);

} // namespace Zemyx::OpenCL::Utils::IsolatedChild
