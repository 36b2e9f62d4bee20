#pragma once

#include <llvm/Support/raw_ostream.h>

#include <memory>
#include <string>
#include <system_error>

namespace Zemyx::OpenCL::DeviceBackend {

/// Opens a dump file for writing as Utils::OpenPrivateOutputFile does: never
/// a way to another file (a link, a file of another user), mode 0600. Null
/// with `error` set when it cannot be opened.
std::unique_ptr<llvm::raw_fd_ostream> OpenDumpFile(const std::string& path, std::error_code& error);

} // namespace Zemyx::OpenCL::DeviceBackend
