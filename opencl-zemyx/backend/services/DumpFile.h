#pragma once

#include <llvm/Support/raw_ostream.h>

#include <memory>
#include <string>
#include <system_error>

namespace Zemyx::OpenCL::DeviceBackend {

/// Opens a dump file for writing: created with mode 0600 or truncated, never
/// through a symbolic link. Null with `error` set when it cannot be opened.
std::unique_ptr<llvm::raw_fd_ostream> OpenDumpFile(const std::string& path, std::error_code& error);

} // namespace Zemyx::OpenCL::DeviceBackend
