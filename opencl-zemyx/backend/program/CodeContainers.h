#pragma once

// The two code containers of a back-end program: its IR and its cached
// executable.

#include "cl_dev_backend_api.h"

#include <llvm/ExecutionEngine/Orc/ThreadSafeModule.h>
#include <llvm/Support/MemoryBuffer.h>

#include <cstddef>
#include <memory>

namespace llvm {
class Module;
}

namespace Zemyx::OpenCL::DeviceBackend {

/// A program's bitcode and, while it is built, its module: owned directly,
/// or as a thread-safe module once the JIT has compiled it.
class BitCodeContainer : public ICLDevBackendCodeContainer {
public:
  /// Copies the bytes into a buffer named `name` (may be null or empty).
  BitCodeContainer(const void* data, size_t size, const char* name);
  explicit BitCodeContainer(std::unique_ptr<llvm::MemoryBuffer> buffer);
  ~BitCodeContainer() override;

  const void* GetCode() const override;
  size_t GetCodeSize() const override;

  /// The thread-safe module's module when there is one, else the owned one.
  llvm::Module* GetModule() const;
  void SetModule(std::unique_ptr<llvm::Module> module);
  /// Frees the modules held and takes `module`.
  void SetModule(llvm::orc::ThreadSafeModule module);
  /// Hands the owned module over; the container keeps none.
  std::unique_ptr<llvm::Module> GetModuleOwner() { return std::move(m_pModule); }
  const llvm::MemoryBuffer* GetMemoryBuffer() const { return m_pBuffer.get(); }

private:
  std::unique_ptr<llvm::Module> m_pModule;
  llvm::orc::ThreadSafeModule m_threadSafeModule;
  std::unique_ptr<llvm::MemoryBuffer> m_pBuffer;
};

/// A cached executable: a copy of its bytes.
class ObjectCodeContainer : public ICLDevBackendCodeContainer {
public:
  ObjectCodeContainer(const void* data, size_t size);
  ~ObjectCodeContainer() override;
  ObjectCodeContainer(const ObjectCodeContainer&) = delete;
  ObjectCodeContainer& operator=(const ObjectCodeContainer&) = delete;

  const void* GetCode() const override { return m_pBinary.get(); }
  size_t GetCodeSize() const override { return m_size; }

private:
  std::unique_ptr<char[]> m_pBinary;
  size_t m_size;
};

} // namespace Zemyx::OpenCL::DeviceBackend
