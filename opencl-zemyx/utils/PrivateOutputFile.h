#pragma once

#include <string>

namespace Zemyx::OpenCL::Utils {

/// Opens a file that configuration names (a log, a dump) for writing, so
/// that the name cannot be aimed at another file: a new file is created
/// with O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600; an existing one is
/// reused (emptied, and made private) only when it is a regular file with
/// one link, owned by the process's user, opened without following a link
/// or blocking.
/// Returns the descriptor (close-on-exec), or -1 with `error` saying why.
int OpenPrivateOutputFile(const std::string& path, std::string& error);

} // namespace Zemyx::OpenCL::Utils
