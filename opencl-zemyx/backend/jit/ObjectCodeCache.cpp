/*
 * Copies the object's bytes on the way in and moves them out on request, so the source memory need
 * not outlive the call that filled the cache.
 */
#include "jit/ObjectCodeCache.h"

namespace Zemyx::OpenCL::DeviceBackend {

ObjectCodeCache::ObjectCodeCache(llvm::Module* module, const char* object, size_t size) {
  if (module && object) {
    m_pObjectBuffer = llvm::MemoryBuffer::getMemBufferCopy(llvm::StringRef(object, size));
    m_isObjectAvailable = true;
  }
}

ObjectCodeCache::~ObjectCodeCache() = default;

void ObjectCodeCache::notifyObjectCompiled(const llvm::Module*, llvm::MemoryBufferRef object) {
  m_pObjectBuffer =
      llvm::MemoryBuffer::getMemBufferCopy(object.getBuffer(), object.getBufferIdentifier());
  m_isObjectAvailable = true;
}

std::unique_ptr<llvm::MemoryBuffer> ObjectCodeCache::getObject(const llvm::Module*) {
  if (!m_isObjectAvailable)
    return nullptr;
  // The move empties the buffer, so a second request gets null until notifyObjectCompiled fills it
  // again.
  return std::move(m_pObjectBuffer);
}

} // namespace Zemyx::OpenCL::DeviceBackend
