#pragma once

#include "IsolatedProcess.h"

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Zemyx::OpenCL::Utils {

namespace IsolatedChild {
class SharedChildStart;
}

/// A child process that serves requests of one kind (an OpenCL C compile, a
/// device build), one at a time, each under the bounds of its limits: what
/// an application hands the compiler may crash it, spin or grow, and only
/// this child goes down with it. A fork for every request costs its page
/// faults again each time; the child lives on instead and keeps what one
/// request warmed (mapped code, caches, built-in modules) for the next.
///
/// The child is forked by the first request, from the thread that makes it,
/// and inherits that thread's state; the environment and the working
/// directory travel with each request. A request that fails, or a child that
/// ends (a crash, a limit), ends it: the next request forks a new one. It
/// keeps no descriptor of the application open, and leaves when the
/// application's process ends.
class IsolatedWorker {
public:
  /// Serves one request in the child: fills `output` and `message` and
  /// returns the answer's code, 0 for success.
  using Serve = std::function<uint32_t(std::string_view request, std::string& output, std::string& message)>;

  /// `component` names the worker in messages ("the device build").
  IsolatedWorker(std::string component, Serve serve);
  ~IsolatedWorker();
  IsolatedWorker(const IsolatedWorker&) = delete;
  IsolatedWorker& operator=(const IsolatedWorker&) = delete;

  /// Sends `request` and waits for the answer, at most the wall-clock limit.
  /// True when it arrived with code 0, with its texts in `output` and
  /// `message`. Otherwise `message` holds the answer's message or why the
  /// child ended (as RunIsolated says it), and `answerCode` receives the
  /// answer's code, kNoIsolatedAnswer when the request met one of its limits
  /// or failed the child, or kIsolatedHostFailure when the cause lay outside
  /// the request: the child could not be started or ended before its work,
  /// was killed from outside, or met a limit the host set below the
  /// configured one (an inherited hard limit; the message names both).
  bool Run(const IsolationLimits& limits, std::string_view request, std::string& output, std::string& message,
           uint32_t* answerCode = nullptr);

  /// A request made of texts, and the texts read back from it (views into
  /// `request`); false when `request` is not such a list.
  static std::string PackTexts(const std::vector<std::string_view>& texts);
  static bool UnpackTexts(std::string_view request, std::vector<std::string_view>& texts);

private:
  bool Start(std::string& message);
  /// Reaps an ended or ending child, killing it first when `kill` says so;
  /// `status` receives its wait status when it could be read.
  bool Reap(bool kill, int& status, rusage* usage = nullptr);
  void Forget();

  std::mutex m_mutex;
  std::string m_component;
  Serve m_serve;
  pid_t m_child = -1;
  /// The process that forked the child: a fork of the application inherits
  /// this object, never the child.
  pid_t m_owner = -1;
  int m_socket = -1;
  int m_diagnostics = -1;
  /// What the child applied for the current request, and whether its work
  /// began.
  std::unique_ptr<IsolatedChild::SharedChildStart> m_start;
};

} // namespace Zemyx::OpenCL::Utils
