#include "services/DumpFile.h"

#include <cerrno>
#include <fcntl.h>

namespace Zemyx::OpenCL::DeviceBackend {

std::unique_ptr<llvm::raw_fd_ostream> OpenDumpFile(const std::string& path,
                                                   std::error_code& error) {
  int fd;
  do
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category());
    return nullptr;
  }
  error.clear();
  return std::make_unique<llvm::raw_fd_ostream>(fd, /*shouldClose=*/true);
}

} // namespace Zemyx::OpenCL::DeviceBackend
