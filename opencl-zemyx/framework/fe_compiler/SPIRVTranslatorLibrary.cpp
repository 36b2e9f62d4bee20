#include "SPIRVTranslatorLibrary.h"

#include "SystemInfo.h"
#include "ZemyxSpirvTranslator.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdio_ext.h>

#include <cerrno>
#include <functional>
#include <cstring>
#include <mutex>

namespace Zemyx::OpenCL::ClangFE {

namespace {

std::string& DirectoryOverride()
{
  static std::string directory;
  return directory;
}

std::string LibraryDirectory()
{
  if (!DirectoryOverride().empty()) {
    std::string directory = DirectoryOverride();
    if (directory.back() != '/')
      directory += '/';
    return directory;
  }
  char buffer[PATH_MAX] = {};
  Utils::GetModuleDirectoryImp(reinterpret_cast<const void*>(&LibraryDirectory), buffer, sizeof(buffer));
  return buffer;
}

/// An anonymous in-memory file; closed on destruction.
class MemoryFile {
public:
  explicit MemoryFile(const char* name) : m_fd(memfd_create(name, MFD_CLOEXEC)) {}
  ~MemoryFile()
  {
    if (m_fd >= 0)
      close(m_fd);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  int fd() const { return m_fd; }
  bool Write(const void* data, size_t size) const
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
  std::string ReadAll() const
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

private:
  int m_fd;
};

/// Layout of a child's answer: a 32-bit code, then for each of the two
/// texts (output, message) a 64-bit size and the bytes, then the marker.
constexpr uint32_t kAnswerMarker = 0x5a53504eu;
/// Exit code of a child in which the translator called exit().
constexpr int kTranslatorExited = 125;

bool WriteAnswer(const MemoryFile& file, uint32_t code, const char* output, uint64_t outputSize,
                 const char* message)
{
  uint64_t messageSize = message ? std::strlen(message) : 0;
  return file.Write(&code, sizeof(code)) && file.Write(&outputSize, sizeof(outputSize)) &&
         file.Write(output, outputSize) && file.Write(&messageSize, sizeof(messageSize)) &&
         file.Write(message, messageSize) && file.Write(&kAnswerMarker, sizeof(kAnswerMarker));
}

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

/// Runs `work` in a child process. The translator asserts, or exits the
/// process, on malformed modules that pass the header check, and the
/// modules come from applications: only a child may die of them. The child
/// writes its answer to one memory file and its standard error (where the
/// translator prints why it stopped) to another.
bool RunIsolated(const std::function<bool(const MemoryFile&)>& work, std::string& output, std::string& message)
{
  // One child at a time: no other thread is inside the translator's LLVM
  // when a child is forked.
  static std::mutex forkMutex;
  std::lock_guard<std::mutex> lock(forkMutex);

  MemoryFile answer("zemyx-spirv-answer");
  MemoryFile diagnostics("zemyx-spirv-stderr");
  if (answer.fd() < 0 || diagnostics.fd() < 0) {
    message = std::string("cannot create the translator's output: ") + std::strerror(errno);
    return false;
  }
  pid_t child = fork();
  if (child < 0) {
    message = std::string("cannot start the translator: ") + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    // The parent's unwritten stdio buffers are not the child's to write, and
    // when the translator calls exit() the parent's exit handlers and static
    // destructors must not run here: the first handler leaves at once.
    __fpurge(stdout);
    __fpurge(stderr);
    atexit([] { _exit(kTranslatorExited); });
    dup2(diagnostics.fd(), STDERR_FILENO);
    _exit(work(answer) ? 0 : 1);
  }
  int status = 0;
  pid_t waited;
  do
    waited = waitpid(child, &status, 0);
  while (waited < 0 && errno == EINTR);

  uint32_t code = 1;
  // A complete answer counts even when the status is lost (SIGCHLD ignored).
  if (ReadAnswer(answer.ReadAll(), code, output, message))
    return code == 0;
  output.clear();
  message = diagnostics.ReadAll();
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
    message.pop_back();
  if (message.empty()) {
    if (waited == child && WIFSIGNALED(status))
      message = "the SPIR-V translator stopped with signal " + std::to_string(WTERMSIG(status));
    else if (waited == child && WIFEXITED(status) && WEXITSTATUS(status) == kTranslatorExited)
      message = "the SPIR-V translator gave up on the module";
    else if (waited == child && WIFEXITED(status))
      message = "the SPIR-V translator stopped with exit code " + std::to_string(WEXITSTATUS(status));
    else
      message = "the SPIR-V translator stopped";
  }
  return false;
}

} // namespace

void SPIRVTranslatorLibrary::SetDirectoryForTesting(const std::string& directory) { DirectoryOverride() = directory; }

SPIRVTranslatorLibrary& SPIRVTranslatorLibrary::Get()
{
  // Never destroyed: a request may still run on another thread at exit.
  static SPIRVTranslatorLibrary* instance = new SPIRVTranslatorLibrary(LibraryDirectory() + kFileName);
  return *instance;
}

SPIRVTranslatorLibrary::SPIRVTranslatorLibrary(const std::string& path)
{
  m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    const char* reason = dlerror();
    m_loadError = reason ? reason : "cannot open " + path;
    return;
  }
  m_translate = dlsym(m_handle, "zemyx_spirv_translate");
  m_specConstInfo = dlsym(m_handle, "zemyx_spirv_spec_const_info");
  m_free = dlsym(m_handle, "zemyx_spirv_free");
  if (!m_translate || !m_specConstInfo || !m_free) {
    m_loadError = path + " lacks the translator's entry points";
    dlclose(m_handle);
    m_handle = nullptr;
  }
}

SPIRVTranslatorLibrary::~SPIRVTranslatorLibrary()
{
  if (m_handle)
    dlclose(m_handle);
}

bool SPIRVTranslatorLibrary::Translate(const void* spirv, size_t size, const TranslateOptions& options,
                                       std::string& bitcode, std::string& error) const
{
  bitcode.clear();
  if (!m_handle) {
    error = m_loadError;
    return false;
  }
  ZemyxSpirvTranslateRequest request{};
  request.spirv = spirv;
  request.spirvSize = size;
  request.maxVersion = options.maxVersion;
  request.enableAllExtensions = options.enableAllExtensions ? 1 : 0;
  request.specConstCount = std::min(options.specConstIds.size(), options.specConstValues.size());
  request.specConstIds = options.specConstIds.data();
  request.specConstValues = options.specConstValues.data();
  request.builtinForm = options.builtinForm;

  auto translate = reinterpret_cast<ZemyxSpirvTranslateFn>(m_translate);
  auto release = reinterpret_cast<ZemyxSpirvFreeFn>(m_free);
  return RunIsolated(
      [&](const MemoryFile& answer) {
        char* output = nullptr;
        size_t outputSize = 0;
        char* message = nullptr;
        int code = translate(&request, &output, &outputSize, &message);
        bool written = WriteAnswer(answer, static_cast<uint32_t>(code), output, code == 0 ? outputSize : 0, message);
        release(output);
        release(message);
        return written;
      },
      bitcode, error);
}

bool SPIRVTranslatorLibrary::GetSpecConstInfo(const void* spirv, size_t size,
                                              std::vector<std::pair<uint32_t, uint32_t>>& info,
                                              std::string& error) const
{
  if (!m_handle) {
    error = m_loadError;
    return false;
  }
  auto specConstInfo = reinterpret_cast<ZemyxSpirvSpecConstInfoFn>(m_specConstInfo);
  auto release = reinterpret_cast<ZemyxSpirvFreeFn>(m_free);
  std::string packed;
  bool listed = RunIsolated(
      [&](const MemoryFile& answer) {
        uint32_t* pairs = nullptr;
        size_t count = 0;
        char* message = nullptr;
        int code = specConstInfo(spirv, size, &pairs, &count, &message);
        bool written = WriteAnswer(answer, static_cast<uint32_t>(code), reinterpret_cast<const char*>(pairs),
                                   code == 0 ? 2 * sizeof(uint32_t) * count : 0, message);
        release(pairs);
        release(message);
        return written;
      },
      packed, error);
  if (!listed)
    return false;
  for (size_t offset = 0; offset + 2 * sizeof(uint32_t) <= packed.size(); offset += 2 * sizeof(uint32_t)) {
    uint32_t pair[2];
    std::memcpy(pair, packed.data() + offset, sizeof(pair));
    info.emplace_back(pair[0], pair[1]);
  }
  return true;
}

} // namespace Zemyx::OpenCL::ClangFE
