#include "IsolatedWorker.h"

#include "IsolatedChild.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

extern char** environ;

namespace Zemyx::OpenCL::Utils {

namespace {

constexpr uint32_t kRequestMarker = 0x5a575251u;

void AppendWord(std::string& frame, uint64_t value) { frame.append(reinterpret_cast<const char*>(&value), 8); }

void AppendText(std::string& frame, std::string_view text)
{
  AppendWord(frame, text.size());
  frame.append(text);
}

/// Writes all of `data`; false when the other end is gone.
bool SendAll(int fd, const char* data, size_t size)
{
  while (size > 0) {
    const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent <= 0)
      return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

/// Reads exactly `size` bytes, waiting without end; false at the end of the
/// stream.
bool ReceiveAll(int fd, char* data, size_t size)
{
  while (size > 0) {
    const ssize_t count = read(fd, data, size);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      return false;
    data += count;
    size -= static_cast<size_t>(count);
  }
  return true;
}

int64_t NowMs()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

enum class Received { Complete, Ended, TimedOut };

/// Reads exactly `size` bytes before `deadlineMs`.
Received ReceiveBefore(int fd, char* data, size_t size, int64_t deadlineMs)
{
  while (size > 0) {
    const int64_t left = deadlineMs - NowMs();
    if (left <= 0)
      return Received::TimedOut;
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left > 1000 ? 1000 : left));
    if (ready < 0 && errno != EINTR)
      return Received::Ended;
    if (ready <= 0)
      continue;
    const ssize_t count = read(fd, data, size);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (count <= 0)
      return Received::Ended;
    data += count;
    size -= static_cast<size_t>(count);
  }
  return Received::Complete;
}

// The child's side. It has one thread.
pid_t gParent = 0;

void OnTick(int)
{
  // The application's process is gone: no one waits for the answer.
  if (getppid() != gParent)
    _exit(IsolatedChild::kParentGone);
}

/// Closes the pipes and sockets the child inherited, except its own: a
/// reader of the application's pipe sees its end only when every writer
/// closed it.
void CloseInheritedStreams(int keep)
{
  DIR* directory = opendir("/proc/self/fd");
  if (!directory)
    return;
  std::vector<int> streams;
  const int own = dirfd(directory);
  while (dirent* entry = readdir(directory)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd <= STDERR_FILENO || fd == keep || fd == own)
      continue;
    struct stat info {};
    if (fstat(static_cast<int>(fd), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)))
      streams.push_back(static_cast<int>(fd));
  }
  closedir(directory);
  for (int fd : streams)
    close(fd);
}

/// The environment a request carries, in place of the child's. Only what
/// differs changes, through setenv and unsetenv, which never free a value
/// code may still hold from getenv.
void TakeEnvironment(std::string_view block)
{
  std::vector<std::pair<std::string, std::string>> wanted;
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find('\0', start);
    if (end == std::string_view::npos)
      end = block.size();
    const std::string_view entry = block.substr(start, end - start);
    const size_t equals = entry.find('=');
    if (equals != std::string_view::npos && equals != 0)
      wanted.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    start = end + 1;
  }
  std::vector<std::string> stale;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view current(*entry);
    const std::string name(current.substr(0, current.find('=')));
    bool kept = false;
    for (const auto& [wantedName, value] : wanted)
      kept |= wantedName == name;
    if (!kept)
      stale.push_back(name);
  }
  for (const std::string& name : stale)
    unsetenv(name.c_str());
  for (const auto& [name, value] : wanted) {
    const char* current = getenv(name.c_str());
    if (!current || value != current)
      setenv(name.c_str(), value.c_str(), 1);
  }
}

[[noreturn]] void ServeRequests(int socket, int diagnostics, IsolatedChild::ChildStart* start,
                                const IsolatedWorker::Serve& serve)
{
  IsolatedChild::Prepare(diagnostics);
  close(diagnostics);
  CloseInheritedStreams(socket);
  struct sigaction tick {};
  tick.sa_handler = OnTick;
  tick.sa_flags = SA_RESTART;
  sigemptyset(&tick.sa_mask);
  sigaction(SIGALRM, &tick, nullptr);
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
  itimerval everySecond{{1, 0}, {1, 0}};
  setitimer(ITIMER_REAL, &everySecond, nullptr);

  for (;;) {
    uint64_t size = 0;
    if (!ReceiveAll(socket, reinterpret_cast<char*>(&size), sizeof(size)))
      _exit(0);
    std::string frame(size, '\0');
    if (!ReceiveAll(socket, frame.data(), frame.size()))
      _exit(0);
    size_t offset = 0;
    auto word = [&](uint64_t& value) {
      if (frame.size() - offset < 8)
        return false;
      std::memcpy(&value, frame.data() + offset, 8);
      offset += 8;
      return true;
    };
    auto text = [&](std::string_view& value) {
      uint64_t length = 0;
      if (!word(length) || length > frame.size() - offset)
        return false;
      value = std::string_view(frame.data() + offset, length);
      offset += length;
      return true;
    };
    uint64_t marker = 0;
    IsolationLimits limits;
    std::string_view environment, directory, request;
    if (!word(marker) || marker != kRequestMarker || !word(limits.cpuSeconds) || !word(limits.addressSpaceBytes) ||
        !word(limits.stackBytes) || !text(environment) || !text(directory) || !text(request))
      _exit(1);
    TakeEnvironment(environment);
    if (!directory.empty() && chdir(std::string(directory).c_str()) != 0) {
      // A working directory that is gone leaves relative paths unresolved,
      // as they would be in the application.
    }
    start->applied = IsolatedChild::ApplyLimits(limits);
    uint32_t code = 1;
    std::string output, message;
    IsolatedChild::RunOnStack(limits, [&] {
      start->started.store(1, std::memory_order_release);
      // An exception must not leave the work's own stack.
      try {
        code = serve(request, output, message);
      } catch (const std::exception& error) {
        output.clear();
        message = error.what();
        code = 1;
      } catch (...) {
        output.clear();
        message = "the work failed";
        code = 1;
      }
      return true;
    });
    const std::string answer = IsolatedChild::EncodeAnswer(code, output, message);
    const uint64_t answerSize = answer.size();
    if (!SendAll(socket, reinterpret_cast<const char*>(&answerSize), sizeof(answerSize)) ||
        !SendAll(socket, answer.data(), answer.size()))
      _exit(0);
    // What a failed request left behind serves no other.
    if (code != 0)
      _exit(0);
  }
}

std::string ReadDiagnostics(int fd)
{
  std::string text;
  char buffer[65536];
  off_t offset = 0;
  ssize_t count;
  while ((count = pread(fd, buffer, sizeof(buffer), offset)) > 0) {
    text.append(buffer, static_cast<size_t>(count));
    offset += count;
  }
  return text;
}

/// The environment of the calling process as one block of NUL-ended entries.
std::string EnvironmentBlock()
{
  std::string block;
  for (char** entry = environ; entry && *entry; ++entry) {
    block += *entry;
    block += '\0';
  }
  return block;
}

std::string WorkingDirectory()
{
  std::string directory;
  if (char* path = getcwd(nullptr, 0)) {
    directory = path;
    free(path);
  }
  return directory;
}

} // namespace

std::string IsolatedWorker::PackTexts(const std::vector<std::string_view>& texts)
{
  std::string request;
  AppendWord(request, texts.size());
  for (std::string_view text : texts)
    AppendText(request, text);
  return request;
}

bool IsolatedWorker::UnpackTexts(std::string_view request, std::vector<std::string_view>& texts)
{
  texts.clear();
  size_t offset = 0;
  auto word = [&](uint64_t& value) {
    if (request.size() - offset < 8)
      return false;
    std::memcpy(&value, request.data() + offset, 8);
    offset += 8;
    return true;
  };
  uint64_t count = 0;
  // Each text takes at least its 8-byte length.
  if (!word(count) || count > (request.size() - offset) / 8)
    return false;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t length = 0;
    if (!word(length) || length > request.size() - offset)
      return false;
    texts.emplace_back(request.data() + offset, length);
    offset += length;
  }
  return offset == request.size();
}

IsolatedWorker::IsolatedWorker(std::string component, Serve serve)
    : m_component(std::move(component)), m_serve(std::move(serve))
{
}

IsolatedWorker::~IsolatedWorker()
{
  if (m_child > 0 && m_owner == getpid()) {
    int status = 0;
    Reap(/*kill=*/true, status);
  }
  Forget();
}

void IsolatedWorker::Forget()
{
  if (m_socket >= 0)
    close(m_socket);
  if (m_diagnostics >= 0)
    close(m_diagnostics);
  m_socket = -1;
  m_diagnostics = -1;
  m_child = -1;
  m_owner = -1;
  m_start.reset();
}

bool IsolatedWorker::Reap(bool kill, int& status, rusage* usage)
{
  if (kill)
    ::kill(m_child, SIGKILL);
  pid_t waited;
  do
    waited = wait4(m_child, &status, 0, usage);
  while (waited < 0 && errno == EINTR);
  return waited == m_child;
}

bool IsolatedWorker::Start(std::string& message)
{
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    message = "cannot start " + m_component + ": " + std::strerror(errno);
    return false;
  }
  const int diagnostics = memfd_create("zemyx-worker-stderr", MFD_CLOEXEC);
  if (diagnostics < 0 || fcntl(diagnostics, F_SETFL, O_APPEND) != 0) {
    message = "cannot start " + m_component + ": " + std::strerror(errno);
    close(ends[0]);
    close(ends[1]);
    if (diagnostics >= 0)
      close(diagnostics);
    return false;
  }
  auto start = std::make_unique<IsolatedChild::SharedChildStart>();
  const pid_t parent = getpid();
  const pid_t child = start->get() ? IsolatedChild::Fork() : -1;
  if (child < 0) {
    message = "cannot start " + m_component + ": " + std::strerror(errno);
    close(ends[0]);
    close(ends[1]);
    close(diagnostics);
    return false;
  }
  if (child == 0) {
    gParent = parent;
    close(ends[0]);
    ServeRequests(ends[1], diagnostics, start->get(), m_serve);
  }
  m_start = std::move(start);
  close(ends[1]);
  m_socket = ends[0];
  m_diagnostics = diagnostics;
  m_child = child;
  m_owner = parent;
  return true;
}

bool IsolatedWorker::Run(const IsolationLimits& limits, std::string_view request, std::string& output,
                         std::string& message, uint32_t* answerCode)
{
  output.clear();
  message.clear();
  if (answerCode)
    *answerCode = kNoIsolatedAnswer;
  std::lock_guard<std::mutex> lock(m_mutex);
  // A fork of the application holds a copy of this object, not the child.
  if (m_child > 0 && m_owner != getpid())
    Forget();
  std::string frame;
  AppendWord(frame, kRequestMarker);
  AppendWord(frame, limits.cpuSeconds);
  AppendWord(frame, limits.addressSpaceBytes);
  AppendWord(frame, limits.stackBytes);
  AppendText(frame, EnvironmentBlock());
  AppendText(frame, WorkingDirectory());
  AppendText(frame, request);
  // A child that ended before the request's work (one gone while it waited
  // between requests, one that could not set the work up) judged nothing:
  // a new child gets the chance the first one lacked.
  constexpr int kAttempts = 2;
  for (int attempt = 1;; ++attempt) {
    message.clear();
    if (m_child <= 0 && !Start(message))
      return false;
    if (ftruncate(m_diagnostics, 0) != 0) {
      // Old diagnostics stay in front of the new ones.
    }
    // The child waits for the request: what it says of the last one is gone
    // before it reads this one.
    IsolatedChild::ChildStart* start = m_start->get();
    start->applied = IsolatedChild::AppliedLimits();
    start->started.store(0, std::memory_order_relaxed);

    const uint64_t frameSize = frame.size();
    const int64_t deadlineMs =
        NowMs() + static_cast<int64_t>(std::min<uint64_t>(limits.wallSeconds, 86400000)) * 1000;
    bool sent = SendAll(m_socket, reinterpret_cast<const char*>(&frameSize), sizeof(frameSize)) &&
                SendAll(m_socket, frame.data(), frame.size());

    Received received = Received::Ended;
    std::string answer;
    if (sent) {
      uint64_t answerSize = 0;
      received = ReceiveBefore(m_socket, reinterpret_cast<char*>(&answerSize), sizeof(answerSize), deadlineMs);
      if (received == Received::Complete) {
        answer.resize(answerSize);
        received = ReceiveBefore(m_socket, answer.data(), answer.size(), deadlineMs);
      }
    }
    uint32_t code = 1;
    if (received == Received::Complete && IsolatedChild::DecodeAnswer(answer, code, output, message)) {
      if (answerCode)
        *answerCode = code;
      // What the work printed (LLVM's warnings, its IR dumps on request) goes
      // where it would have gone in this process.
      const std::string printed = ReadDiagnostics(m_diagnostics);
      for (size_t done = 0; done < printed.size();) {
        const ssize_t written = write(STDERR_FILENO, printed.data() + done, printed.size() - done);
        if (written < 0 && errno == EINTR)
          continue;
        if (written <= 0)
          break;
        done += static_cast<size_t>(written);
      }
      if (code != 0) {
        // The child leaves after a failed request.
        int status = 0;
        Reap(/*kill=*/false, status);
        Forget();
      }
      return code == 0;
    }
    output.clear();
    int status = 0;
    rusage usage{};
    const bool timedOut = received == Received::TimedOut;
    const bool reaped = Reap(/*kill=*/true, status, &usage) && !timedOut;
    const std::string diagnostics = timedOut ? std::string() : ReadDiagnostics(m_diagnostics);
    // Written before the mark, so whole once the mark is seen.
    const bool started = start->started.load(std::memory_order_acquire) != 0;
    const IsolatedChild::AppliedLimits applied = start->applied;
    Forget();
    if (timedOut) {
      message = IsolatedChild::DescribeEnd(m_component, limits, timedOut, reaped, status, diagnostics);
      return false;
    }
    if (!started) {
      message = IsolatedChild::DescribeNotStarted(m_component, limits, reaped, status);
      if (attempt < kAttempts)
        continue;
      if (answerCode)
        *answerCode = kIsolatedHostFailure;
      return false;
    }
    const IsolatedChild::StopCause cause = IsolatedChild::JudgeStop(
        m_component, limits, applied, reaped, status, IsolatedChild::CpuMilliseconds(usage), diagnostics, message);
    if (cause != IsolatedChild::StopCause::Input && answerCode)
      *answerCode = kIsolatedHostFailure;
    return false;
  }
}

} // namespace Zemyx::OpenCL::Utils
