#include "IsolatedProcess.h"

#include "IsolatedChild.h"
#include "LLVMFatalErrorRecovery.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <stdio_ext.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// The sanitizers follow a switch of stacks only when told of it.
#if defined(__SANITIZE_ADDRESS__)
#define ZEMYX_ASAN_STACKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEMYX_ASAN_STACKS 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ZEMYX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEMYX_TSAN 1
#endif
#endif
#ifdef ZEMYX_ASAN_STACKS
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef ZEMYX_TSAN
#include <sanitizer/tsan_interface.h>
#endif

// Present when a sanitizer runtime is linked in.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace Zemyx::OpenCL::Utils {

MemoryFile::MemoryFile(const char* name) : m_fd(memfd_create(name, MFD_CLOEXEC)) {}

MemoryFile::~MemoryFile()
{
  if (m_fd >= 0)
    close(m_fd);
}

bool MemoryFile::Write(const void* data, size_t size) const
{
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = write(m_fd, bytes, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

std::string MemoryFile::ReadAll() const
{
  std::string text;
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    ssize_t count = pread(m_fd, buffer, sizeof(buffer), offset);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;
    text.append(buffer, static_cast<size_t>(count));
    offset += count;
  }
  return text;
}

namespace IsolatedChild {

namespace {

constexpr uint32_t kAnswerMarker = 0x5a53504eu;

/// Size of the calling process's address space, bytes (0 when unknown).
uint64_t CurrentAddressSpace()
{
  int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return 0;
  char text[64] = {};
  ssize_t count = read(fd, text, sizeof(text) - 1);
  close(fd);
  if (count <= 0)
    return 0;
  return std::strtoull(text, nullptr, 10) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

void SetLimit(int resource, uint64_t soft, uint64_t hard)
{
  rlimit limit{static_cast<rlim_t>(soft), static_cast<rlim_t>(hard)};
  setrlimit(resource, &limit);
}

/// A soft limit under the hard one the child inherited, which stays: a
/// worker raises the soft limits again for each work, and a hard limit once
/// lowered cannot be raised. Returns the soft limit now in force, which is
/// the hard one where that is lower than `soft`, and the hard one in `hard`.
rlim_t SetSoftLimit(int resource, uint64_t soft, rlim_t* hard = nullptr)
{
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0)
    return static_cast<rlim_t>(soft);
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || soft < limit.rlim_max ? static_cast<rlim_t>(soft)
                                                                           : limit.rlim_max;
  setrlimit(resource, &limit);
  rlimit now{};
  if (getrlimit(resource, &now) != 0)
    now = limit;
  if (hard)
    *hard = now.rlim_max;
  return now.rlim_cur;
}

[[noreturn]] void ExitOutOfMemory() { _exit(kOutOfMemory); }

/// Made in the child only: its destructor runs when the work calls exit().
struct LeaveAtExit {
  ~LeaveAtExit() { _exit(kWorkExited); }
};

// The work on a stack of its own. A child has one thread, so there is one.
struct StackedWork {
  const std::function<bool()>* work = nullptr;
  bool result = false;
  const char* guardBegin = nullptr;
  const char* guardEnd = nullptr;
  ucontext_t workContext{};
  ucontext_t returnContext{};
  /// ThreadSanitizer's fibers of the two stacks; null without it.
  void* workFiber = nullptr;
  void* returnFiber = nullptr;
};
StackedWork gStackedWork;

/// A frame can be larger than a page: the guard is wide enough that no frame
/// steps over it.
constexpr size_t kStackGuardBytes = size_t(1) << 20;
constexpr size_t kAlternateStackBytes = size_t(64) << 10;

void StartStackSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                      [[maybe_unused]] size_t size)
{
#ifdef ZEMYX_ASAN_STACKS
  __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

void FinishStackSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** bottom,
                       [[maybe_unused]] size_t* size)
{
#ifdef ZEMYX_ASAN_STACKS
  __sanitizer_finish_switch_fiber(fakeStack, bottom, size);
#endif
}

void OnFault(int signal, siginfo_t* info, void*)
{
  const char* address = static_cast<const char*>(info->si_addr);
  if (address >= gStackedWork.guardBegin && address < gStackedWork.guardEnd)
    _exit(kStackExhausted);
  // Any other fault ends the child with its signal once the handler returns:
  // an access faults again, and a signal that was sent rather than caused
  // (raised by the work, or from outside) is sent again, pending until then.
  ::signal(signal, SIG_DFL);
  if (info->si_code <= 0)
    raise(signal);
}

void RunStackedWork()
{
  const void* returnBottom = nullptr;
  size_t returnSize = 0;
  FinishStackSwitch(nullptr, &returnBottom, &returnSize);
  gStackedWork.result = (*gStackedWork.work)();
  StartStackSwitch(nullptr, returnBottom, returnSize);
#ifdef ZEMYX_TSAN
  __tsan_switch_to_fiber(gStackedWork.returnFiber, 0);
#endif
  swapcontext(&gStackedWork.workContext, &gStackedWork.returnContext);
}

/// The work's stack with its guard, made once per child (a worker runs many
/// works on it), with the handler that tells a full stack from other faults
/// on a stack of its own.
[[gnu::noinline]] char* WorkStack(size_t stackBytes)
{
  static char* stack = nullptr;
  static size_t madeBytes = 0;
  if (stack && madeBytes == stackBytes)
    return stack;
  const size_t total = kStackGuardBytes + stackBytes + kAlternateStackBytes;
  char* region = static_cast<char*>(
      mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  if (region == MAP_FAILED)
    return nullptr;
  char* usable = region + kStackGuardBytes;
  if (mprotect(usable, stackBytes + kAlternateStackBytes, PROT_READ | PROT_WRITE) != 0)
    return nullptr;
  stack_t alternate{};
  alternate.ss_sp = usable + stackBytes;
  alternate.ss_size = kAlternateStackBytes;
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (sigaltstack(&alternate, nullptr) == 0) {
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
  }
  gStackedWork.guardBegin = region;
  gStackedWork.guardEnd = usable;
  stack = usable;
  madeBytes = stackBytes;
  return stack;
}

bool IsHostDetail(const std::string& line)
{
  // Assertion reports and source positions of the reader's own code say
  // nothing about the module and expose host paths.
  if (line.find("Assertion `") != std::string::npos || line.find("Assertion failed") != std::string::npos)
    return true;
  for (const char* suffix : {".cpp:", ".h:", ".hpp:", ".cc:", ".def:"})
    if (line.find(suffix) != std::string::npos)
      return true;
  return line.find("PLEASE submit a bug report") != std::string::npos ||
         line.find("Stack dump") != std::string::npos || line.rfind(" #", 0) == 0;
}

/// What a failed assertion of the reader says about the module, without the
/// host paths around it: the check's own text (or its condition) and the
/// function that made it. Empty when `line` is no assertion report.
std::string AssertionReason(const std::string& line)
{
  static constexpr std::string_view kMarker = ": Assertion `";
  const size_t marker = line.find(kMarker);
  if (marker == std::string::npos)
    return std::string();
  const size_t begin = marker + kMarker.size();
  const size_t end = line.rfind("' failed");
  if (end == std::string::npos || end < begin)
    return std::string();
  std::string condition = line.substr(begin, end - begin);
  // `condition && "text"`: the text says it in words.
  const size_t quote = condition.rfind("&& \"");
  if (!condition.empty() && condition.back() == '"' && quote != std::string::npos)
    condition = condition.substr(quote + 4, condition.size() - quote - 5);
  constexpr size_t kLongestCondition = 240;
  if (condition.size() > kLongestCondition)
    condition = condition.substr(0, kLongestCondition) + "...";
  // "<program>: <file>:<line>: <signature>": the signature's qualified name.
  std::string function = line.substr(0, marker);
  const size_t lastField = function.rfind(": ");
  if (lastField != std::string::npos)
    function = function.substr(lastField + 2);
  function = function.substr(0, function.find('('));
  const size_t space = function.rfind(' ');
  if (space != std::string::npos)
    function = function.substr(space + 1);
  std::string reason = "check failed";
  // A report without a signature leaves a source position here: a name
  // never holds a path separator or a dot.
  if (!function.empty() && !IsHostDetail(function) &&
      function.find_first_of("/\\.") == std::string::npos) {
    reason += " in ";
    reason += function;
  }
  reason += ": ";
  reason += condition;
  return reason;
}

/// The child's diagnostics without host details, one line each; a failed
/// assertion reads as the check that failed.
std::string CleanDiagnostics(const std::string& text)
{
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
      line.pop_back();
    if (IsHostDetail(line))
      line = AssertionReason(line);
    if (!line.empty()) {
      if (!kept.empty())
        kept += '\n';
      kept += line;
    }
    start = end + 1;
  }
  return kept;
}

} // namespace

void Prepare(int diagnostics)
{
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_DFL &&
        current.sa_handler != SIG_IGN)
      ::signal(signal, SIG_DFL);
  }
  // Those a crashing reader raises and those of the limits end the child,
  // also where the application ignores or blocks them.
  sigset_t fatal;
  sigemptyset(&fatal);
  for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ}) {
    ::signal(signal, SIG_DFL);
    sigaddset(&fatal, signal);
  }
  pthread_sigmask(SIG_UNBLOCK, &fatal, nullptr);
  // A sanitizer's report ends the child without the application's callback
  // for its own death (a fuzzer's writes the input it ran as a crash).
  if (&__sanitizer_set_death_callback)
    __sanitizer_set_death_callback(nullptr);
  // The parent's unwritten stdio buffers are not the child's to write, and
  // when the work calls exit() the parent's exit handlers and static
  // destructors must not run here: the first destructor of this thread's
  // objects, which exit() runs before any exit handler, leaves at once. Not
  // an exit handler of its own: the lock of that list is not made anew in
  // a forked child, and another thread of the application may have held it
  // (registering a static's destructor) when this one forked.
  __fpurge(stdout);
  __fpurge(stderr);
  static thread_local LeaveAtExit leaveAtExit;
  (void)&leaveAtExit;
  dup2(diagnostics, STDOUT_FILENO);
  dup2(diagnostics, STDERR_FILENO);
  std::set_new_handler(ExitOutOfMemory);
  EndProcessOnLLVMAllocationFailure(kOutOfMemory);
  SetLimit(RLIMIT_CORE, 0, 0);
}

AppliedLimits ApplyLimits(const IsolationLimits& limits)
{
  AppliedLimits applied;
  // Past the soft CPU limit the child gets SIGXCPU, whose default action
  // ends it; at the hard one SIGKILL.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The limit counts user and system time together.
  const uint64_t usedWhole = CpuMilliseconds(usage) / 1000;
  const uint64_t used = usedWhole + 1;
  const uint64_t cpuWanted =
      limits.cpuSeconds < RLIM_INFINITY - used ? used + limits.cpuSeconds : RLIM_INFINITY;
  rlim_t cpuHard = RLIM_INFINITY;
  const rlim_t cpu = SetSoftLimit(RLIMIT_CPU, cpuWanted, &cpuHard);
  applied.cpuHardSeconds = cpuHard == RLIM_INFINITY ? UINT64_MAX : static_cast<uint64_t>(cpuHard);
  // The limit counts whole seconds: a hard limit that leaves the child the
  // configured seconds (less the part of one it used already) is no lower.
  applied.cpuLowered = cpu < cpuWanted && (cpu < usedWhole || cpu - usedWhole < limits.cpuSeconds);
  applied.cpuSeconds = !applied.cpuLowered ? limits.cpuSeconds : cpu > usedWhole ? cpu - usedWhole : 0;
  // Address space on top of what the child holds (which is large under a
  // sanitizer's shadow mappings), and no file larger than that.
  const uint64_t held = CurrentAddressSpace();
  uint64_t addressSpace = RLIM_INFINITY;
  if (held != 0 && limits.addressSpaceBytes < RLIM_INFINITY - held)
    addressSpace = held + limits.addressSpaceBytes;
  const rlim_t space = SetSoftLimit(RLIMIT_AS, addressSpace);
  applied.addressSpaceLowered = space < addressSpace;
  applied.addressSpaceBytes = !applied.addressSpaceLowered ? limits.addressSpaceBytes
                              : space > held                ? space - held
                                                            : 0;
  const rlim_t fileSize = SetSoftLimit(RLIMIT_FSIZE, limits.addressSpaceBytes);
  applied.fileSizeLowered = fileSize < limits.addressSpaceBytes;
  applied.fileSizeBytes = fileSize;
  return applied;
}

bool RunOnStack(const IsolationLimits& limits, const std::function<bool()>& work)
{
  if (limits.stackBytes == 0)
    return work();
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t stackBytes = (static_cast<size_t>(limits.stackBytes) + page - 1) / page * page;
  char* stack = WorkStack(stackBytes);
  if (!stack || getcontext(&gStackedWork.workContext) != 0)
    _exit(kNoStack);
  // The work stays on this thread: the compiler keeps state per thread, and
  // what the parent prepared for this thread serves the child as it is.
  gStackedWork.work = &work;
  gStackedWork.result = false;
  gStackedWork.workContext.uc_stack.ss_sp = stack;
  gStackedWork.workContext.uc_stack.ss_size = stackBytes;
  gStackedWork.workContext.uc_link = nullptr;
  makecontext(&gStackedWork.workContext, RunStackedWork, 0);
  void* fakeStack = nullptr;
  StartStackSwitch(&fakeStack, stack, stackBytes);
#ifdef ZEMYX_TSAN
  // ThreadSanitizer keeps one call stack per thread for its reports, and the
  // work's first frame never returns on it: the work runs as a fiber of its
  // own, and each switch orders what one side did before the other.
  gStackedWork.returnFiber = __tsan_get_current_fiber();
  gStackedWork.workFiber = __tsan_create_fiber(0);
  __tsan_switch_to_fiber(gStackedWork.workFiber, 0);
#endif
  if (swapcontext(&gStackedWork.returnContext, &gStackedWork.workContext) != 0)
    _exit(kNoStack);
  FinishStackSwitch(fakeStack, nullptr, nullptr);
#ifdef ZEMYX_TSAN
  __tsan_destroy_fiber(gStackedWork.workFiber);
  gStackedWork.workFiber = nullptr;
#endif
  return gStackedWork.result;
}

std::string EncodeAnswer(uint32_t code, std::string_view output, std::string_view message)
{
  std::string answer;
  const uint64_t outputSize = output.size();
  const uint64_t messageSize = message.size();
  answer.reserve(sizeof(code) + 2 * sizeof(uint64_t) + output.size() + message.size() + sizeof(kAnswerMarker));
  answer.append(reinterpret_cast<const char*>(&code), sizeof(code));
  answer.append(reinterpret_cast<const char*>(&outputSize), sizeof(outputSize));
  answer.append(output);
  answer.append(reinterpret_cast<const char*>(&messageSize), sizeof(messageSize));
  answer.append(message);
  answer.append(reinterpret_cast<const char*>(&kAnswerMarker), sizeof(kAnswerMarker));
  return answer;
}

bool DecodeAnswer(std::string_view answer, uint32_t& code, std::string& output, std::string& message)
{
  size_t offset = 0;
  auto take = [&](void* value, size_t size) {
    if (size > answer.size() - offset)
      return false;
    std::memcpy(value, answer.data() + offset, size);
    offset += size;
    return true;
  };
  auto takeText = [&](std::string& text) {
    uint64_t size = 0;
    if (!take(&size, sizeof(size)) || size > answer.size() - offset)
      return false;
    text.assign(answer.data() + offset, static_cast<size_t>(size));
    offset += static_cast<size_t>(size);
    return true;
  };
  uint32_t marker = 0;
  return take(&code, sizeof(code)) && takeText(output) && takeText(message) && take(&marker, sizeof(marker)) &&
         marker == kAnswerMarker && offset == answer.size();
}

namespace {

bool RanOutOfMemory(int exitCode, const std::string& diagnostics)
{
  return exitCode == kOutOfMemory || diagnostics.find("out of memory") != std::string::npos;
}

} // namespace

std::string DescribeEnd(const std::string& name, const IsolationLimits& limits, bool timedOut, bool reaped,
                        int status, const std::string& diagnostics)
{
  if (timedOut)
    return name + " did not finish within its wall-clock limit of " + std::to_string(limits.wallSeconds) + " s (" +
           limits.timeoutKey + ")";
  const bool signaled = reaped && WIFSIGNALED(status);
  const int exitCode = reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (signaled && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
    return name + " exceeded its CPU-time limit of " + std::to_string(limits.cpuSeconds) + " s (" + limits.cpuKey +
           ")";
  if (RanOutOfMemory(exitCode, diagnostics))
    return name + " exceeded its memory limit of " + std::to_string(limits.addressSpaceBytes >> 20) + " MiB (" +
           limits.memoryKey + ")";
  if (exitCode == kStackExhausted)
    return name + " ran out of its stack of " + std::to_string(limits.stackBytes >> 20) +
           " MiB: the program nests too deeply";
  std::string message;
  if (signaled) {
    message = name + " failed on the module (signal " + std::to_string(WTERMSIG(status)) + ")";
    if (const char* description = sigdescr_np(WTERMSIG(status))) {
      message += ": ";
      message += description;
    }
  }
  else if (exitCode == kWorkExited)
    message = name + " gave up on the module";
  else if (exitCode == kParentGone || exitCode == kNoStack)
    message = name + " could not start";
  else if (exitCode >= 0)
    message = name + " failed on the module (exit code " + std::to_string(exitCode) + ")";
  else
    message = name + " failed on the module";
  const std::string own = CleanDiagnostics(diagnostics);
  if (!own.empty())
    message += ": " + own;
  return message;
}

uint64_t CpuMilliseconds(const rusage& usage)
{
  return static_cast<uint64_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
         static_cast<uint64_t>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

StopCause JudgeStop(const std::string& name, const IsolationLimits& limits, const AppliedLimits& applied,
                    bool reaped, int status, uint64_t cpuMilliseconds, const std::string& diagnostics,
                    std::string& message)
{
  message = DescribeEnd(name, limits, false, reaped, status, diagnostics);
  const int signal = reaped && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  const int exitCode = reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The kernel sends SIGXCPU at the soft CPU limit and SIGKILL at the hard
  // one; a SIGKILL before that came from outside (the system's out-of-memory
  // killer, an operator).
  const bool atCpuLimit = signal == SIGXCPU || (signal == SIGKILL && applied.cpuHardSeconds != UINT64_MAX &&
                                                cpuMilliseconds / 1000 + 1 >= applied.cpuHardSeconds);
  auto belowOurs = [&](const char* what, const std::string& metLimit, const std::string& ourLimit,
                       const char* key) {
    message = name + " " + what + " " + metLimit + " that the host set, below its own of " + ourLimit + " (" +
              key + "): the input was not judged";
    return StopCause::HostLimit;
  };
  if (atCpuLimit && applied.cpuLowered)
    return belowOurs("was stopped at a CPU-time limit of", std::to_string(applied.cpuSeconds) + " s",
                     std::to_string(limits.cpuSeconds) + " s", limits.cpuKey);
  if (signal == SIGKILL && !atCpuLimit) {
    message = name + " was killed from outside (signal 9) before its CPU-time limit";
    return StopCause::KilledFromOutside;
  }
  if (applied.addressSpaceLowered && RanOutOfMemory(exitCode, diagnostics))
    return belowOurs("ran out of memory at an address-space limit of",
                     std::to_string(applied.addressSpaceBytes >> 20) + " MiB",
                     std::to_string(limits.addressSpaceBytes >> 20) + " MiB", limits.memoryKey);
  if (signal == SIGXFSZ && applied.fileSizeLowered)
    return belowOurs("could not write its output under a file-size limit of",
                     std::to_string(applied.fileSizeBytes >> 20) + " MiB",
                     std::to_string(limits.addressSpaceBytes >> 20) + " MiB", limits.memoryKey);
  return StopCause::Input;
}

std::string DescribeNotStarted(const std::string& name, const IsolationLimits& limits, bool reaped, int status)
{
  std::string message = name + " could not be started";
  const int signal = reaped && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  const int exitCode = reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (exitCode == kNoStack)
    message += ": its stack of " + std::to_string(limits.stackBytes >> 20) + " MiB could not be made";
  else if (exitCode == kParentGone)
    message += ": the thread that started it was gone";
  else if (signal != 0)
    message += " (signal " + std::to_string(signal) + ")";
  else if (exitCode >= 0)
    message += " (exit code " + std::to_string(exitCode) + ")";
  return message;
}

SharedChildStart::SharedChildStart()
    : m_page(mmap(nullptr, sizeof(ChildStart), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
{
  if (m_page != MAP_FAILED)
    new (m_page) ChildStart();
}

SharedChildStart::~SharedChildStart()
{
  if (m_page != MAP_FAILED)
    munmap(m_page, sizeof(ChildStart));
}

ChildStart* SharedChildStart::get() const
{
  return m_page == MAP_FAILED ? nullptr : static_cast<ChildStart*>(m_page);
}

pid_t Fork()
{
  static std::mutex forkMutex;
  std::lock_guard<std::mutex> lock(forkMutex);
  return fork();
}

bool ParseProcessStat(std::string_view text, ProcessStat& stat)
{
  // "pid (name) state ppid ...": the name may hold anything, spaces and ')'
  // too, so the fields are counted from its last ')'. Each field needed is
  // followed by another: one that runs to the end of the text may be cut.
  const size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string_view::npos)
    return false;
  size_t at = nameEnd + 1;
  auto next = [&](std::string_view& field) {
    if (at >= text.size() || text[at] != ' ')
      return false;
    ++at;
    const size_t end = text.find_first_of(" \n", at);
    if (end == std::string_view::npos || end == at)
      return false;
    field = text.substr(at, end - at);
    at = end;
    return true;
  };
  std::string_view field;
  if (!next(field) || field.size() != 1)
    return false;
  const char state = field[0];
  // Then ppid, pgrp, session, tty, tpgid, flags, four fault counts, and the
  // user and system times.
  constexpr int kUserTimeField = 11;
  constexpr int kSystemTimeField = 12;
  uint64_t ticks = 0;
  for (int index = 1; index <= kSystemTimeField; ++index) {
    if (!next(field))
      return false;
    if (index < kUserTimeField)
      continue;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || value > UINT64_MAX - ticks)
      return false;
    ticks += value;
  }
  stat.state = state;
  stat.cpuTicks = ticks;
  return true;
}

namespace {

/// The text of a small /proc file, at most `capacity` bytes of it; false
/// when it cannot be read.
bool readProcFile(const char* path, char* text, size_t capacity, size_t& size)
{
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  size = 0;
  for (;;) {
    const ssize_t count = read(fd, text + size, capacity - size);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;
    size += static_cast<size_t>(count);
    if (size == capacity)
      break;
  }
  close(fd);
  return true;
}

} // namespace

bool ReadProcessStat(const char* path, ProcessStat& stat)
{
  // The line is about 300 characters; the name in it at most 64.
  char text[1024];
  size_t size = 0;
  return readProcFile(path, text, sizeof(text), size) && ParseProcessStat(std::string_view(text, size), stat);
}

bool ParseScheduleStat(std::string_view text, ScheduleStat& stat)
{
  // "run wait slices\n": three numbers, of which the first two are read.
  uint64_t values[2] = {};
  size_t at = 0;
  for (uint64_t& value : values) {
    const char* first = text.data() + at;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc() || end == first || end == text.data() + text.size() || *end != ' ')
      return false;
    at = static_cast<size_t>(end - text.data()) + 1;
  }
  stat.runNs = values[0];
  stat.waitNs = values[1];
  return true;
}

bool ReadScheduleStat(const char* path, ScheduleStat& stat)
{
  char text[128];
  size_t size = 0;
  return readProcFile(path, text, sizeof(text), size) && ParseScheduleStat(std::string_view(text, size), stat);
}

} // namespace IsolatedChild

namespace {

int64_t NowMs()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

/// How a wait for a child ended.
enum class WaitEnd {
  Ended,   // the child ended by itself
  Stalled, // it did not run for a whole wall-clock limit in all, and was killed
  Overdue, // it ran, slowly, past the longest wait, and was killed
};

/// A busy host slows a child that runs: the longest wait gives it this many
/// times its CPU-time limit on top of its wall-clock limit.
constexpr uint64_t kSlowHostFactor = 10;

/// What the wait has seen of a child: how long it could not run, summed
/// over the whole wait, and what it read last.
class RunWatch {
public:
  explicit RunWatch(pid_t child, int64_t startMs) : m_lastMs(startMs)
  {
    std::snprintf(m_statPath, sizeof(m_statPath), "/proc/%d/stat", static_cast<int>(child));
    std::snprintf(m_schedulePath, sizeof(m_schedulePath), "/proc/%d/schedstat", static_cast<int>(child));
  }

  /// Adds the time since the last look that the child could not run. Where
  /// the system keeps scheduling times that is the time it spent neither on
  /// a processor nor waiting, ready, for one: a host that shares its
  /// processors among many slows a child, it does not stop it. A child that
  /// got no processor time at all in the interval did not run either. Where
  /// it keeps none, an interval without a new clock tick counts, or one at
  /// whose end the child sleeps or waits on a device: a reader never waits
  /// on its input, so it sleeps only where something outside holds it, and
  /// it waits on a device when its pages are read back in (a host short of
  /// memory, where it runs in bursts between the reads). Unreadable times
  /// count as no run.
  void Look(int64_t nowMs)
  {
    const int64_t intervalMs = nowMs - m_lastMs;
    m_lastMs = nowMs;
    IsolatedChild::ProcessStat stat;
    const bool statRead = IsolatedChild::ReadProcessStat(m_statPath, stat);
    if (statRead)
      m_lastState = stat.state;
    IsolatedChild::ScheduleStat schedule;
    int64_t notRunMs = intervalMs;
    if (IsolatedChild::ReadScheduleStat(m_schedulePath, schedule) && schedule.runNs >= m_schedule.runNs &&
        schedule.waitNs >= m_schedule.waitNs) {
      const uint64_t ranNs = schedule.runNs - m_schedule.runNs;
      const uint64_t waitedNs = schedule.waitNs - m_schedule.waitNs;
      m_schedule = schedule;
      if (ranNs != 0) {
        const uint64_t accountedMs = (ranNs + waitedNs) / 1000000;
        notRunMs = accountedMs < static_cast<uint64_t>(intervalMs) ? intervalMs - static_cast<int64_t>(accountedMs) : 0;
      }
    } else if (statRead && stat.cpuTicks > m_ticks && stat.state != 'S' && stat.state != 'D') {
      notRunMs = 0;
    }
    if (statRead)
      m_ticks = std::max(m_ticks, stat.cpuTicks);
    m_notRunMs += notRunMs;
  }

  int64_t NotRunMs() const { return m_notRunMs; }
  /// The run state when last read (0 when never).
  char LastState() const { return m_lastState; }

private:
  char m_statPath[48];
  char m_schedulePath[48];
  int64_t m_lastMs;
  int64_t m_notRunMs = 0;
  uint64_t m_ticks = 0;
  // A child's times start at zero at the fork.
  IsolatedChild::ScheduleStat m_schedule;
  char m_lastState = 0;
};

/// Waits for the child. The wall-clock limit bounds the time the child did
/// not run, summed over the whole wait (RunWatch): a child that spins on its
/// input is stopped by its CPU-time limit, however slowly a loaded host lets
/// it run, so the wall clock only stops one that does not run, at once or
/// in many short stalls. The child is killed and reaped when that happens,
/// or when it outlives the longest wait. `lastState` is its run state when
/// last read (0 when never).
WaitEnd WaitForChild(pid_t child, const IsolationLimits& limits, int& status, bool& reaped, rusage& usage,
                     char& lastState)
{
  auto cappedMs = [](uint64_t seconds) {
    return static_cast<int64_t>(seconds > 86400000 ? 86400000 : seconds) * 1000;
  };
  const int64_t startMs = NowMs();
  const int64_t wallMs = cappedMs(limits.wallSeconds);
  const uint64_t cpuSeconds = std::min<uint64_t>(limits.cpuSeconds, 86400000 / kSlowHostFactor);
  const int64_t longestMs = wallMs + cappedMs(cpuSeconds * kSlowHostFactor);
  RunWatch watch(child, startMs);

  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  WaitEnd end = WaitEnd::Ended;
  for (;;) {
    pid_t waited = wait4(child, &status, WNOHANG, &usage);
    if (waited == child || (waited < 0 && errno == ECHILD)) {
      // ECHILD: SIGCHLD is ignored and the child was reaped by the system.
      reaped = waited == child;
      break;
    }
    const int64_t nowMs = NowMs();
    watch.Look(nowMs);
    if (nowMs - startMs >= longestMs) {
      end = WaitEnd::Overdue;
      break;
    }
    if (watch.NotRunMs() >= wallMs) {
      end = WaitEnd::Stalled;
      break;
    }
    const int64_t left = std::min(wallMs - watch.NotRunMs(), startMs + longestMs - nowMs);
    if (pidfd >= 0) {
      pollfd entry{pidfd, POLLIN, 0};
      poll(&entry, 1, static_cast<int>(left > 1000 ? 1000 : left));
    } else {
      timespec pause{0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  if (pidfd >= 0)
    close(pidfd);
  lastState = watch.LastState();
  if (end == WaitEnd::Ended)
    return end;
  kill(child, SIGKILL);
  pid_t waited;
  do
    waited = waitpid(child, &status, 0);
  while (waited < 0 && errno == EINTR);
  reaped = false;
  return end;
}

/// Why a child gave no answer, as far as the input is concerned.
enum class Failure {
  Input,      // the input's: it crashed, met a limit, or answered badly
  NotStarted, // the host's: the child ended or stood still before its work
  Stopped,    // the host's: the child started its work, then did not run
  Host,       // the host's: the child could not be made, or was killed
  HostLimit,  // the host's: the child met a limit the host set below ours
  SlowHost,   // the host's: the child ran, too slowly to finish
};

/// The run state of /proc/<pid>/stat in words; null for one that says
/// nothing more.
const char* DescribeRunState(char state)
{
  switch (state) {
  case 'R':
    return "ready to run, but given no processor time";
  case 'S':
    return "sleeping";
  case 'D':
    return "waiting on a device";
  case 'T':
  case 't':
    return "stopped";
  default:
    return nullptr;
  }
}

/// One child: forks it, runs `work` there and waits for it. True when the
/// answer arrived (its code in `code`); otherwise `message` says why not, and
/// `failure` whose fault it was.
bool RunChild(const IsolationLimits& limits, const char* component,
              const std::function<bool(const MemoryFile&)>& work, uint32_t& code, std::string& output,
              std::string& message, Failure& failure)
{
  failure = Failure::Host;
  MemoryFile answer("zemyx-isolated-answer");
  MemoryFile diagnostics("zemyx-isolated-stderr");
  if (answer.fd() < 0 || diagnostics.fd() < 0) {
    message = std::string("cannot create the output of ") + component + ": " + std::strerror(errno);
    return false;
  }
  IsolatedChild::SharedChildStart shared;
  IsolatedChild::ChildStart* start = shared.get();
  if (!start) {
    message = std::string("cannot create the output of ") + component + ": " + std::strerror(errno);
    return false;
  }
  const pid_t parent = getpid();
  const pid_t child = IsolatedChild::Fork();
  if (child < 0) {
    message = std::string("cannot start ") + component + ": " + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    // The thread that forked waits for this child: it dies with that thread.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
      _exit(IsolatedChild::kParentGone);
    IsolatedChild::Prepare(diagnostics.fd());
    start->applied = IsolatedChild::ApplyLimits(limits);
    _exit(IsolatedChild::RunOnStack(limits, [&] {
      start->started.store(1, std::memory_order_release);
      return work(answer);
    }) ? 0 : 1);
  }

  int status = 0;
  bool reaped = false;
  rusage usage{};
  char lastState = 0;
  const WaitEnd end = WaitForChild(child, limits, status, reaped, usage, lastState);
  const bool inTime = end == WaitEnd::Ended;

  // A complete answer counts even when the status is lost (SIGCHLD ignored).
  if (inTime && IsolatedChild::DecodeAnswer(answer.ReadAll(), code, output, message))
    return true;
  output.clear();
  const std::string name(component);
  // Written before the mark, so whole once the mark is seen.
  const bool started = start->started.load(std::memory_order_acquire) != 0;
  const IsolatedChild::AppliedLimits applied = start->applied;

  if (end == WaitEnd::Overdue) {
    message = name + " ran too slowly to finish: the host is too busy (limits " + limits.cpuKey + ", " +
              limits.timeoutKey + ")";
    failure = Failure::SlowHost;
    return false;
  }
  const std::string wallLimit =
      "its wall-clock limit of " + std::to_string(limits.wallSeconds) + " s (" + limits.timeoutKey + ")";
  if (end == WaitEnd::Stalled) {
    if (started) {
      // The reader does not wait on its input: a lock another thread held
      // at the fork, or a stop from outside, holds it.
      message = name + " started, then stopped running: it did not run for its wall-clock limit of " +
                std::to_string(limits.wallSeconds) + " s in all (" + limits.timeoutKey + ")";
      if (const char* state = DescribeRunState(lastState))
        message += std::string("; it was last seen ") + state;
      failure = Failure::Stopped;
    } else {
      message = name + " could not be started: it did not reach its work within " + wallLimit;
      failure = Failure::NotStarted;
    }
    return false;
  }
  if (!started) {
    message = IsolatedChild::DescribeNotStarted(name, limits, reaped, status);
    failure = Failure::NotStarted;
    return false;
  }

  const uint64_t cpuMilliseconds = IsolatedChild::CpuMilliseconds(usage);
  switch (IsolatedChild::JudgeStop(component, limits, applied, reaped, status, cpuMilliseconds,
                                   diagnostics.ReadAll(), message)) {
  case IsolatedChild::StopCause::Input:
    failure = Failure::Input;
    break;
  case IsolatedChild::StopCause::HostLimit:
    failure = Failure::HostLimit;
    break;
  case IsolatedChild::StopCause::KilledFromOutside:
    failure = Failure::Host;
    break;
  }
  return false;
}

} // namespace

bool WriteIsolatedAnswer(const MemoryFile& file, uint32_t code, const char* output, uint64_t outputSize,
                         const char* message)
{
  const std::string answer = IsolatedChild::EncodeAnswer(
      code, std::string_view(output ? output : "", output ? outputSize : 0), message ? message : "");
  return file.Write(answer.data(), answer.size());
}

IsolationLimits DefaultBuildLimits()
{
  IsolationLimits limits;
  limits.cpuSeconds = 600;
  limits.wallSeconds = 1200;
  limits.addressSpaceBytes = uint64_t(8) << 30;
  limits.stackBytes = uint64_t(256) << 20;
  limits.cpuKey = "CL_CONFIG_BUILD_CPU_TIME";
  limits.memoryKey = "CL_CONFIG_BUILD_MEMORY";
  limits.timeoutKey = "CL_CONFIG_BUILD_TIMEOUT";
  return limits;
}

bool RunIsolated(const IsolationLimits& limits, const char* component,
                 const std::function<bool(const MemoryFile&)>& work, std::string& output, std::string& message,
                 uint32_t* answerCode)
{
  output.clear();
  message.clear();
  if (answerCode)
    *answerCode = kNoIsolatedAnswer;
  // What the host denied a child (a process, a descriptor, time to run) says
  // nothing about the input: a second child gets the chance the first one
  // lacked.
  constexpr int kAttempts = 2;
  for (int attempt = 1;; ++attempt) {
    uint32_t code = 1;
    Failure failure = Failure::Input;
    if (RunChild(limits, component, work, code, output, message, failure)) {
      if (answerCode)
        *answerCode = code;
      return code == 0;
    }
    if (failure == Failure::Input)
      return false;
    // A second child inherits the same limits, and a slow host stays slow
    // for as long again.
    if (failure == Failure::HostLimit || failure == Failure::SlowHost || attempt == kAttempts) {
      if (answerCode)
        *answerCode = kIsolatedHostFailure;
      return false;
    }
    timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

} // namespace Zemyx::OpenCL::Utils
