/*
 * Hands the JIT precompiled objects keyed by module address; register them before the module is
 * compiled, since on null LLVM compiles it itself.
 */
#include "builder/StaticObjectLoader.h"

namespace Zemyx::OpenCL::DeviceBackend {

StaticObjectLoader::StaticObjectLoader() = default;
StaticObjectLoader::~StaticObjectLoader() = default;

std::unique_ptr<llvm::MemoryBuffer> StaticObjectLoader::getObject(const llvm::Module* module) {
  auto found = m_objects.find(module);
  if (found == m_objects.end())
    return nullptr;
  std::unique_ptr<llvm::MemoryBuffer> object = std::move(found->second);
  // Left in place, the emptied entry would make addPreCompiled ignore a later object for this
  // module.
  m_objects.erase(found);
  return object;
}

void StaticObjectLoader::addLocation(const llvm::Module* module, const std::string& path) {
  // The last path wins but the first object stays: after readable a.o then b.o, b.o is recorded,
  // a.o served.
  m_locations[module] = path;
  auto file = llvm::MemoryBuffer::getFile(path, /*IsText=*/false,
                                          /*RequiresNullTerminator=*/false);
  if (file)
    addPreCompiled(module, std::move(*file));
}

void StaticObjectLoader::addPreCompiled(const llvm::Module* module,
                                        std::unique_ptr<llvm::MemoryBuffer> buffer) {
  m_objects.try_emplace(module, std::move(buffer));
}

} // namespace Zemyx::OpenCL::DeviceBackend
