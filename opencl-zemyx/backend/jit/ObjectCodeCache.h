#pragma once

#include <llvm/ExecutionEngine/ObjectCache.h>
#include <llvm/Support/MemoryBuffer.h>

#include <cstddef>
#include <memory>

namespace Zemyx::OpenCL::DeviceBackend {

/// Holds at most one object, whichever module asks: the object of a cached
/// executable to hand to the JIT instead of compiling, or the object the JIT
/// has just compiled. Used by one compilation at a time.
class ObjectCodeCache : public llvm::ObjectCache {
public:
  /// Starts with a copy of `object` when both `module` and `object` are
  /// given, else empty and unavailable.
  ObjectCodeCache(llvm::Module* module, const char* object, size_t size);
  ~ObjectCodeCache() override;

  /// Keeps a copy of the compiled object.
  void notifyObjectCompiled(const llvm::Module* module, llvm::MemoryBufferRef object) override;
  /// Hands the object over once; the cache stays marked available.
  std::unique_ptr<llvm::MemoryBuffer> getObject(const llvm::Module* module) override;
  bool isObjectAvailable() const { return m_isObjectAvailable; }

  /// The object still held, or null.
  const llvm::MemoryBuffer* GetObjectBuffer() const { return m_pObjectBuffer.get(); }

private:
  std::unique_ptr<llvm::MemoryBuffer> m_pObjectBuffer;
  bool m_isObjectAvailable = false;
};

} // namespace Zemyx::OpenCL::DeviceBackend
