#include "services/DumpFile.h"

#include "PrivateOutputFile.h"

namespace Zemyx::OpenCL::DeviceBackend {

std::unique_ptr<llvm::raw_fd_ostream> OpenDumpFile(const std::string& path,
                                                   std::error_code& error) {
  std::string reason;
  const int fd = Utils::OpenPrivateOutputFile(path, reason);
  if (fd < 0) {
    error = std::make_error_code(std::errc::permission_denied);
    return nullptr;
  }
  error.clear();
  return std::make_unique<llvm::raw_fd_ostream>(fd, /*shouldClose=*/true);
}

} // namespace Zemyx::OpenCL::DeviceBackend
