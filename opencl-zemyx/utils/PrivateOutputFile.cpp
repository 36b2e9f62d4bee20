#include "PrivateOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Zemyx::OpenCL::Utils {

namespace {

int OpenRetrying(const char* path, int flags, mode_t mode = 0)
{
  int fd;
  do
    fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int CreateNew(const std::string& path)
{
  return OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

/// The existing file at `path` when it is ours to reuse, emptied; -1 else.
int ReuseOwn(const std::string& path)
{
  const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat info {};
  const bool own = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
                   info.st_uid == geteuid();
  const int flags = own ? fcntl(fd, F_GETFL) : -1;
  if (!own || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ftruncate(fd, 0) != 0 ||
      fchmod(fd, 0600) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

} // namespace

int OpenPrivateOutputFile(const std::string& path, std::string& error)
{
  error.clear();
  int fd = CreateNew(path);
  if (fd >= 0)
    return fd;
  if (errno != EEXIST) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return -1;
  }
  fd = ReuseOwn(path);
  if (fd < 0)
    error = path + " exists and is no regular file of this user with one link";
  return fd;
}

} // namespace Zemyx::OpenCL::Utils
