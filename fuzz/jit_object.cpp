// The object of a cached executable: the check that stands before the JIT's
// linker, and the linker itself on every object the check lets through (it
// places the sections, applies every relocation and registers the unwind
// records; nothing is run).
#include "builder/JITObjectCheck.h"

#include <llvm/ExecutionEngine/RuntimeDyld.h>
#include <llvm/ExecutionEngine/SectionMemoryManager.h>
#include <llvm/Object/ObjectFile.h>
#include <llvm/Support/MemoryBuffer.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

/// Every symbol the object needs resolves to one harmless address.
class AnyAddress : public llvm::LegacyJITSymbolResolver {
public:
  llvm::JITSymbol findSymbol(const std::string&) override {
    return llvm::JITSymbol(reinterpret_cast<uintptr_t>(&m_target), llvm::JITSymbolFlags::Exported);
  }
  llvm::JITSymbol findSymbolInLogicalDylib(const std::string&) override { return nullptr; }

private:
  uint64_t m_target[8] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const char* bytes = reinterpret_cast<const char*>(data);
  std::string why;
  if (!Zemyx::OpenCL::DeviceBackend::CheckJITObject(bytes, size, why)) {
    if (why.empty())
      __builtin_trap(); // a refusal without its reason
    return 0;
  }
  auto buffer = llvm::MemoryBuffer::getMemBuffer(llvm::StringRef(bytes, size), "object",
                                                 /*RequiresNullTerminator=*/false);
  auto object = llvm::object::ObjectFile::createObjectFile(buffer->getMemBufferRef());
  if (!object) {
    llvm::consumeError(object.takeError());
    return 0;
  }
  llvm::SectionMemoryManager memory(nullptr, /*ReserveAlloc=*/true);
  AnyAddress resolver;
  llvm::RuntimeDyld linker(memory, resolver);
  linker.setProcessAllSections(false);
  auto loaded = linker.loadObject(**object);
  if (linker.hasError() || !loaded)
    return 0;
  linker.resolveRelocations();
  // The unwinder reads the registered records at the next unwind anywhere in
  // the process and again when they are taken back.
  linker.registerEHFrames();
  try {
    throw 0;
  } catch (int) {
  }
  memory.deregisterEHFrames();
  return 0;
}
