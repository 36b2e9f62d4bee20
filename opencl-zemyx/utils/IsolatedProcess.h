#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Zemyx::OpenCL::Utils {

/// Bounds of a child process that reads untrusted program input or builds
/// a program from it. The defaults are those of the readers (the SPIR-V
/// translator, the bitcode check); builds start from DefaultBuildLimits().
struct IsolationLimits {
  /// CPU time of the child, seconds.
  uint64_t cpuSeconds = 60;
  /// Address space the child may add to what it has, bytes.
  uint64_t addressSpaceBytes = uint64_t(4) << 30;
  /// Wall-clock bound, seconds: the longest a child of RunIsolated may go
  /// without running, summed over its life, and the longest an
  /// IsolatedWorker's request may take.
  uint64_t wallSeconds = 120;
  /// Stack of the work in the child, bytes; 0 runs it on the stack of the
  /// thread that forked. Deep input (nested brackets, long chains of
  /// statements) recurses in the compiler: past this stack the work fails
  /// with a message that says so.
  uint64_t stackBytes = 0;
  /// The configuration keys that set the three limits, named in messages.
  const char* cpuKey = "CL_CONFIG_FE_CHILD_CPU_TIME";
  const char* memoryKey = "CL_CONFIG_FE_CHILD_MEMORY";
  const char* timeoutKey = "CL_CONFIG_FE_CHILD_TIMEOUT";
};

/// The default bounds of a build step (an OpenCL C compile, a device build),
/// set by "CL_CONFIG_BUILD_CPU_TIME", "CL_CONFIG_BUILD_MEMORY" and
/// "CL_CONFIG_BUILD_TIMEOUT": large enough for real programs, so that only a
/// runaway build meets them, with a stack that holds the front end's own
/// nesting limits.
IsolationLimits DefaultBuildLimits();

/// An anonymous in-memory file; closed on destruction.
class MemoryFile {
public:
  explicit MemoryFile(const char* name);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  int fd() const { return m_fd; }
  bool Write(const void* data, size_t size) const;
  std::string ReadAll() const;

private:
  int m_fd;
};

/// Runs `work` in a forked child process and collects its answer. The input
/// that the child reads comes from applications, and the readers it uses
/// (the SPIR-V translator, LLVM's bitcode reader) are not hardened against
/// malformed input: only the child may crash, spin or grow on it. The child
/// runs under a CPU-time and an address-space limit, dies with the thread
/// that forked it, and is killed when the times it could not run (it slept,
/// waited on a device, was stopped, or got no processor at all) add up to
/// the wall-clock limit: a child that spins on its input meets its CPU-time
/// limit however slowly a loaded host lets it run (it is given at most ten
/// times that limit more), and one held in many short stalls (its pages
/// read back in, one by one, on a host short of memory) is stopped as one
/// held at once. A crash ends the child with its signal: the
/// application's signal handlers do not run there.
///
/// `work` writes its answer with WriteIsolatedAnswer and returns whether it
/// could. Returns true when the answer arrived with code 0; `output` and
/// `message` then hold its texts. Otherwise `message` says why: the answer's
/// message, the child's own diagnostics (standard error), or which limit
/// stopped it. `component` names the reader in messages ("the SPIR-V
/// translator"). `answerCode`, when given, receives the answer's code,
/// kNoIsolatedAnswer when none arrived, or kIsolatedHostFailure when the
/// cause lay outside the input. Only a child that began its work judges the
/// input, and only at the limits it was given: one that met a limit the host
/// set below these (an inherited hard limit) judged nothing, and the message
/// names the limit it met. A child that could not be started, that stopped
/// running, or that was killed from outside is tried once more before that.
/// Only the fork itself is serialised between threads.
bool RunIsolated(const IsolationLimits& limits, const char* component,
                 const std::function<bool(const MemoryFile&)>& work, std::string& output,
                 std::string& message, uint32_t* answerCode = nullptr);

/// Writes a child's answer: a code, an output text and a message text.
bool WriteIsolatedAnswer(const MemoryFile& file, uint32_t code, const char* output,
                         uint64_t outputSize, const char* message);

/// The answer code reported when the child gave none.
constexpr uint32_t kNoIsolatedAnswer = 0xffffffffu;
/// The answer code reported when no child could read the input, for causes
/// outside it: none could be started (no process, no descriptor, or it
/// ended or stood still before its work), none ran within the wall-clock
/// limit, or one was killed from outside, met a limit the host set below
/// the configured one, or ran too slowly to finish. The input was not judged.
constexpr uint32_t kIsolatedHostFailure = 0xfffffffeu;

} // namespace Zemyx::OpenCL::Utils
