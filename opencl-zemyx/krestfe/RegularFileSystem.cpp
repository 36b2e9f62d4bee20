/*
 * Opens files for reading by descriptor and refuses whatever is not a regular file. The type
 * check, the stored status and the later read all use the one descriptor, so replacing the path in
 * between cannot change which file is read.
 */
#include "RegularFileSystem.h"

#include <llvm/ADT/SmallString.h>
#include <llvm/Support/Errc.h>
#include <llvm/Support/FileSystem.h>
#include <llvm/Support/MemoryBuffer.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Zemyx::OpenCL::Krestfe {

namespace {

/// A regular file opened by RegularFileSystem, read through its descriptor.
class RegularFile : public llvm::vfs::File {
public:
  // Takes ownership of the descriptor, which the destructor closes if close() was not called
  // before.
  RegularFile(int fd, llvm::vfs::Status status) : m_fd(fd), m_status(std::move(status)) {}
  ~RegularFile() override { close(); }

  llvm::ErrorOr<llvm::vfs::Status> status() override { return m_status; }

  llvm::ErrorOr<std::unique_ptr<llvm::MemoryBuffer>> getBuffer(const llvm::Twine& name, int64_t size,
                                                               bool requiresNullTerminator,
                                                               bool isVolatile) override
  {
    if (m_fd < 0)
      return std::make_error_code(std::errc::bad_file_descriptor);
    return llvm::MemoryBuffer::getOpenFile(m_fd, name, size, requiresNullTerminator, isVolatile);
  }

  std::error_code close() override
  {
    // The descriptor is forgotten even when closing fails, since a second attempt could hit a
    // number already reused elsewhere.
    if (m_fd >= 0 && ::close(m_fd) != 0) {
      m_fd = -1;
      return std::error_code(errno, std::generic_category());
    }
    m_fd = -1;
    return {};
  }

private:
  int m_fd;
  llvm::vfs::Status m_status;
};

} // namespace

RegularFileSystem::RegularFileSystem(llvm::IntrusiveRefCntPtr<llvm::vfs::FileSystem> real)
    : ProxyFileSystem(std::move(real))
{
}

llvm::ErrorOr<std::unique_ptr<llvm::vfs::File>> RegularFileSystem::openFileForRead(const llvm::Twine& path)
{
  llvm::SmallString<256> name;
  path.toVector(name);
  // Relative paths resolve against this file system's working directory, which may differ from the
  // one of the process that ::open would use.
  if (std::error_code error = makeAbsolute(name))
    return error;
  // Opened before it is looked at: what is checked is what is read.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return std::error_code(errno, std::generic_category());
  llvm::sys::fs::file_status status;
  if (std::error_code error = llvm::sys::fs::status(fd, status)) {
    ::close(fd);
    return error;
  }
  // A directory or a FIFO without a writer can be opened read-only with these flags, so both get
  // this far and are turned away here.
  if (status.type() != llvm::sys::fs::file_type::regular_file) {
    ::close(fd);
    return std::make_error_code(std::errc::invalid_argument);
  }
  // The status carries the path as the caller spelled it, not the absolute name used to open it.
  return std::make_unique<RegularFile>(fd, llvm::vfs::Status::copyWithNewName(status, path.str()));
}

} // namespace Zemyx::OpenCL::Krestfe
