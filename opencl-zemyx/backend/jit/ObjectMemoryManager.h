#pragma once

#include <llvm/ExecutionEngine/SectionMemoryManager.h>
#include <llvm/Support/MemoryBuffer.h>

#include <cstdint>

namespace Zemyx::OpenCL::DeviceBackend {

/// The memory of one object the JIT links: its code, read-only and writable
/// data in one reservation, so that the 32-bit displacements of small-model
/// code reach everything the object holds. The linker sizes that reservation
/// without the entries of the global offset table its call stubs jump
/// through and adds them once the sections are placed; a table mapped apart
/// can land beyond a stub's reach, and the linker truncates the displacement
/// without an error. The writable part is therefore made larger by one table
/// entry per relocation of the object, a bound on the entries it can need.
class ObjectMemoryManager : public llvm::SectionMemoryManager {
public:
  /// `object` is the object about to be linked with this memory. `mapper`
  /// (null: the process's pages) maps the reservation.
  explicit ObjectMemoryManager(const llvm::MemoryBuffer& object, MemoryMapper* mapper = nullptr);

  void reserveAllocationSpace(uintptr_t codeSize, llvm::Align codeAlign, uintptr_t roDataSize,
                              llvm::Align roDataAlign, uintptr_t rwDataSize,
                              llvm::Align rwDataAlign) override;

  /// Bytes added to the writable part for the global offset table.
  uint64_t GetOffsetTableReserve() const { return m_offsetTableReserve; }

private:
  uint64_t m_offsetTableReserve;
};

} // namespace Zemyx::OpenCL::DeviceBackend
