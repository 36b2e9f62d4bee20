/*
 * Keeps a program's code in two forms: bitcode together with the module built from it, and the
 * bytes of a cached executable. Raw input is copied, and a plainly owned module gives way to a
 * thread-safe one, which GetModule prefers from then on.
 */
#include "program/CodeContainers.h"

#include <llvm/IR/Module.h>

#include <cstring>

namespace Zemyx::OpenCL::DeviceBackend {

// Null data gives an empty buffer whatever `size` says, so GetCodeSize then answers 0.
BitCodeContainer::BitCodeContainer(const void* data, size_t size, const char* name)
    : m_pBuffer(llvm::MemoryBuffer::getMemBufferCopy(
          llvm::StringRef(static_cast<const char*>(data), data ? size : 0), name ? name : "")) {}

BitCodeContainer::BitCodeContainer(std::unique_ptr<llvm::MemoryBuffer> buffer)
    : m_pBuffer(std::move(buffer)) {}

BitCodeContainer::~BitCodeContainer() {
  m_pBuffer.reset();
  m_threadSafeModule = llvm::orc::ThreadSafeModule();
  m_pModule.reset();
}

const void* BitCodeContainer::GetCode() const {
  return m_pBuffer ? m_pBuffer->getBufferStart() : nullptr;
}

size_t BitCodeContainer::GetCodeSize() const { return m_pBuffer ? m_pBuffer->getBufferSize() : 0; }

llvm::Module* BitCodeContainer::GetModule() const {
  if (m_threadSafeModule)
    return m_threadSafeModule.withModuleDo([](llvm::Module& module) { return &module; });
  return m_pModule.get();
}

void BitCodeContainer::SetModule(std::unique_ptr<llvm::Module> module) {
  m_pModule = std::move(module);
}

void BitCodeContainer::SetModule(llvm::orc::ThreadSafeModule module) {
  m_pModule.reset();
  // Destroying a thread-safe module takes its context's lock.
  m_threadSafeModule = std::move(module);
}

// Null data with size 64 allocates 64 bytes but records size 0, so nothing is copied; size 0 still
// allocates one byte.
ObjectCodeContainer::ObjectCodeContainer(const void* data, size_t size)
    : m_pBinary(new char[size ? size : 1]), m_size(data ? size : 0) {
  if (m_size)
    std::memcpy(m_pBinary.get(), data, m_size);
}

ObjectCodeContainer::~ObjectCodeContainer() = default;

} // namespace Zemyx::OpenCL::DeviceBackend
