#pragma once

#include <llvm/Support/VirtualFileSystem.h>

namespace Zemyx::OpenCL::Krestfe {

/// The real file system as a compile reads it for #include: a file opens
/// only when it is a regular file, and opening never blocks, so that an
/// include of a FIFO, a device or a terminal fails at once instead of
/// waiting for a writer or reading without end.
class RegularFileSystem : public llvm::vfs::ProxyFileSystem {
public:
  explicit RegularFileSystem(llvm::IntrusiveRefCntPtr<llvm::vfs::FileSystem> real);

  llvm::ErrorOr<std::unique_ptr<llvm::vfs::File>> openFileForRead(const llvm::Twine& path) override;
};

} // namespace Zemyx::OpenCL::Krestfe
