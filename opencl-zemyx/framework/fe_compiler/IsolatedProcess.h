#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Zemyx::OpenCL::ClangFE {

/// Bounds of a child process that reads untrusted program input.
struct IsolationLimits {
  /// CPU time of the child, seconds ("CL_CONFIG_FE_CHILD_CPU_TIME").
  uint64_t cpuSeconds = 60;
  /// Address space the child may add to what it inherits, bytes
  /// ("CL_CONFIG_FE_CHILD_MEMORY", a size with unit such as 4G).
  uint64_t addressSpaceBytes = uint64_t(4) << 30;
  /// Wall-clock time the parent waits before it kills the child, seconds
  /// ("CL_CONFIG_FE_CHILD_TIMEOUT").
  uint64_t wallSeconds = 120;
};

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
/// that forked it, and is killed when it outlives the wall-clock limit. A
/// crash ends the child with its signal: the application's signal handlers
/// for crashes do not run there.
///
/// `work` writes its answer with WriteIsolatedAnswer and returns whether it
/// could. Returns true when the answer arrived with code 0; `output` and
/// `message` then hold its texts. Otherwise `message` says why: the answer's
/// message, the child's own diagnostics (standard error), or which limit
/// stopped it. `component` names the reader in messages ("the SPIR-V
/// translator"). Only the fork itself is serialised between threads.
bool RunIsolated(const IsolationLimits& limits, const char* component,
                 const std::function<bool(const MemoryFile&)>& work, std::string& output,
                 std::string& message);

/// Writes a child's answer: a code, an output text and a message text.
bool WriteIsolatedAnswer(const MemoryFile& file, uint32_t code, const char* output,
                         uint64_t outputSize, const char* message);

} // namespace Zemyx::OpenCL::ClangFE
