#include "IsolatedProcess.h"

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
#include <unistd.h>

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace Zemyx::OpenCL::ClangFE {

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

namespace {

/// Layout of a child's answer: a 32-bit code, then for each of the two
/// texts (output, message) a 64-bit size and the bytes, then the marker.
constexpr uint32_t kAnswerMarker = 0x5a53504eu;
/// Exit codes of a child that did not answer.
constexpr int kReaderExited = 125;   // the reader called exit()
constexpr int kParentGone = 124;     // the parent died before the child started
constexpr int kOutOfMemory = 123;    // an allocation failed under the limit

bool ReadAnswer(const std::string& answer, uint32_t& code, std::string& output, std::string& message)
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

[[noreturn]] void ExitOutOfMemory() { _exit(kOutOfMemory); }

/// Gives the signals a crashing reader raises, and those of the child's
/// limits, their default action, unblocked. The handlers the child inherits
/// are the application's (crash reporters, its own clean-up): they must not
/// run for a reader that fails on a module, and a limit must end the child.
void RestoreDefaultFatalSignals()
{
  sigset_t fatal;
  sigemptyset(&fatal);
  for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ}) {
    ::signal(signal, SIG_DFL);
    sigaddset(&fatal, signal);
  }
  pthread_sigmask(SIG_UNBLOCK, &fatal, nullptr);
}

/// Sets up the child: standard streams to the diagnostics file, no exit or
/// crash handlers of the parent, the limits, and death with the parent.
void PrepareChild(const IsolationLimits& limits, pid_t parent, int diagnostics)
{
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
    _exit(kParentGone);
  RestoreDefaultFatalSignals();
  // The parent's unwritten stdio buffers are not the child's to write, and
  // when the reader calls exit() the parent's exit handlers and static
  // destructors must not run here: the first handler leaves at once.
  __fpurge(stdout);
  __fpurge(stderr);
  atexit([] { _exit(kReaderExited); });
  dup2(diagnostics, STDOUT_FILENO);
  dup2(diagnostics, STDERR_FILENO);
  std::set_new_handler(ExitOutOfMemory);

  // The soft CPU limit sends SIGXCPU, the hard one a second later SIGKILL.
  SetLimit(RLIMIT_CPU, limits.cpuSeconds, limits.cpuSeconds + 1);
  // Address space on top of what the child inherits (which is large under
  // a sanitizer's shadow mappings), and no file or core larger than that.
  const uint64_t inherited = CurrentAddressSpace();
  uint64_t addressSpace = RLIM_INFINITY;
  if (inherited != 0 && limits.addressSpaceBytes < RLIM_INFINITY - inherited)
    addressSpace = inherited + limits.addressSpaceBytes;
  SetLimit(RLIMIT_AS, addressSpace, addressSpace);
  SetLimit(RLIMIT_FSIZE, limits.addressSpaceBytes, limits.addressSpaceBytes);
  SetLimit(RLIMIT_CORE, 0, 0);
}

/// Waits for the child, at most `seconds` of wall-clock time. False when the
/// time ran out: the child is then killed and reaped.
bool WaitWithTimeout(pid_t child, uint64_t seconds, int& status, bool& reaped)
{
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const int64_t deadlineMs = static_cast<int64_t>(start.tv_sec) * 1000 + start.tv_nsec / 1000000 +
                             static_cast<int64_t>(seconds > 86400000 ? 86400000 : seconds) * 1000;
  auto remainingMs = [&] {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t nowMs = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return deadlineMs - nowMs;
  };

  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  bool finished = false;
  for (;;) {
    pid_t waited = waitpid(child, &status, WNOHANG);
    if (waited == child || (waited < 0 && errno == ECHILD)) {
      // ECHILD: SIGCHLD is ignored and the child was reaped by the system.
      reaped = waited == child;
      finished = true;
      break;
    }
    int64_t left = remainingMs();
    if (left <= 0)
      break;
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
  if (finished)
    return true;
  kill(child, SIGKILL);
  pid_t waited;
  do
    waited = waitpid(child, &status, 0);
  while (waited < 0 && errno == EINTR);
  reaped = false;
  return false;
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

/// The child's diagnostics without host details, one line each.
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
    if (!line.empty() && !IsHostDetail(line)) {
      if (!kept.empty())
        kept += '\n';
      kept += line;
    }
    start = end + 1;
  }
  return kept;
}

} // namespace

bool WriteIsolatedAnswer(const MemoryFile& file, uint32_t code, const char* output, uint64_t outputSize,
                         const char* message)
{
  uint64_t messageSize = message ? std::strlen(message) : 0;
  return file.Write(&code, sizeof(code)) && file.Write(&outputSize, sizeof(outputSize)) &&
         file.Write(output, outputSize) && file.Write(&messageSize, sizeof(messageSize)) &&
         file.Write(message, messageSize) && file.Write(&kAnswerMarker, sizeof(kAnswerMarker));
}

bool RunIsolated(const IsolationLimits& limits, const char* component,
                 const std::function<bool(const MemoryFile&)>& work, std::string& output, std::string& message)
{
  output.clear();
  message.clear();
  MemoryFile answer("zemyx-isolated-answer");
  MemoryFile diagnostics("zemyx-isolated-stderr");
  if (answer.fd() < 0 || diagnostics.fd() < 0) {
    message = std::string("cannot create the output of ") + component + ": " + std::strerror(errno);
    return false;
  }
  const pid_t parent = getpid();
  pid_t child;
  {
    static std::mutex forkMutex;
    std::lock_guard<std::mutex> lock(forkMutex);
    child = fork();
  }
  if (child < 0) {
    message = std::string("cannot start ") + component + ": " + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    PrepareChild(limits, parent, diagnostics.fd());
    _exit(work(answer) ? 0 : 1);
  }

  int status = 0;
  bool reaped = false;
  const bool inTime = WaitWithTimeout(child, limits.wallSeconds, status, reaped);

  uint32_t code = 1;
  // A complete answer counts even when the status is lost (SIGCHLD ignored).
  if (inTime && ReadAnswer(answer.ReadAll(), code, output, message))
    return code == 0;
  output.clear();
  const std::string name(component);
  if (!inTime) {
    message = name + " did not finish within its wall-clock limit of " + std::to_string(limits.wallSeconds) +
              " s (CL_CONFIG_FE_CHILD_TIMEOUT)";
    return false;
  }
  const std::string diagnosticsText = diagnostics.ReadAll();
  const bool signaled = reaped && WIFSIGNALED(status);
  const int exitCode = reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (signaled && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)) {
    message = name + " exceeded its CPU-time limit of " + std::to_string(limits.cpuSeconds) +
              " s (CL_CONFIG_FE_CHILD_CPU_TIME)";
    return false;
  }
  if (exitCode == kOutOfMemory || diagnosticsText.find("out of memory") != std::string::npos) {
    message = name + " exceeded its memory limit of " + std::to_string(limits.addressSpaceBytes >> 20) +
              " MiB (CL_CONFIG_FE_CHILD_MEMORY)";
    return false;
  }
  const std::string own = CleanDiagnostics(diagnosticsText);
  if (signaled)
    message = name + " failed on the module (signal " + std::to_string(WTERMSIG(status)) + ")";
  else if (exitCode == kReaderExited)
    message = name + " gave up on the module";
  else if (exitCode == kParentGone)
    message = name + " could not start";
  else if (exitCode >= 0)
    message = name + " failed on the module (exit code " + std::to_string(exitCode) + ")";
  else
    message = name + " failed on the module";
  if (!own.empty())
    message += ": " + own;
  return false;
}

} // namespace Zemyx::OpenCL::ClangFE
