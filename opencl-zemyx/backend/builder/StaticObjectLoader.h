#pragma once

#include <llvm/ExecutionEngine/ObjectCache.h>
#include <llvm/Support/MemoryBuffer.h>

#include <map>
#include <memory>
#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

/// An object cache that serves precompiled objects, one per module, each
/// handed out once; it keeps nothing the JIT compiles.
class StaticObjectLoader : public llvm::ObjectCache {
public:
  StaticObjectLoader();
  ~StaticObjectLoader() override;

  void notifyObjectCompiled(const llvm::Module*, llvm::MemoryBufferRef) override {}
  /// The module's precompiled object, removed from the loader; null when
  /// there is none.
  std::unique_ptr<llvm::MemoryBuffer> getObject(const llvm::Module* module) override;
  /// Records `path` for the module and, when it can be read and the module
  /// has no object yet, the file as its object.
  void addLocation(const llvm::Module* module, const std::string& path);
  /// The module's object unless it has one already (then `buffer` is
  /// dropped).
  void addPreCompiled(const llvm::Module* module, std::unique_ptr<llvm::MemoryBuffer> buffer);

private:
  std::map<const llvm::Module*, std::unique_ptr<llvm::MemoryBuffer>> m_objects;
  std::map<const llvm::Module*, std::string> m_locations;
};

} // namespace Zemyx::OpenCL::DeviceBackend
