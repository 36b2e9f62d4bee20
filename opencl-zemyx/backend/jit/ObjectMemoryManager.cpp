#include "jit/ObjectMemoryManager.h"

#include <llvm/Object/ObjectFile.h>
#include <llvm/Support/Error.h>

namespace Zemyx::OpenCL::DeviceBackend {

namespace {

/// One table entry per relocation of `object` (a table entry is a 64-bit
/// address), plus one entry of alignment slack; none for bytes that are no
/// object, which the linker refuses anyway.
uint64_t offsetTableBound(const llvm::MemoryBuffer& object) {
  auto file = llvm::object::ObjectFile::createObjectFile(object.getMemBufferRef());
  if (!file) {
    llvm::consumeError(file.takeError());
    return 0;
  }
  uint64_t relocations = 0;
  for (const llvm::object::SectionRef& section : (*file)->sections())
    relocations += static_cast<uint64_t>(
        std::distance(section.relocation_begin(), section.relocation_end()));
  return relocations == 0 ? 0 : (relocations + 1) * sizeof(uint64_t);
}

} // namespace

ObjectMemoryManager::ObjectMemoryManager(const llvm::MemoryBuffer& object, MemoryMapper* mapper)
    : SectionMemoryManager(mapper, /*ReserveAlloc=*/true),
      m_offsetTableReserve(offsetTableBound(object)) {}

void ObjectMemoryManager::reserveAllocationSpace(uintptr_t codeSize, llvm::Align codeAlign,
                                                 uintptr_t roDataSize, llvm::Align roDataAlign,
                                                 uintptr_t rwDataSize, llvm::Align rwDataAlign) {
  SectionMemoryManager::reserveAllocationSpace(codeSize, codeAlign, roDataSize, roDataAlign,
                                               rwDataSize + m_offsetTableReserve, rwDataAlign);
}

} // namespace Zemyx::OpenCL::DeviceBackend
