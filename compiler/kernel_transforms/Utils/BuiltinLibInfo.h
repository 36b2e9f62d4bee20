//===- BuiltinLibInfo.h - Built-in library modules of the passes -*- C++ -*-===//
//
// Holds the built-in library modules in search order and the RuntimeService
// built over them, which it hands to the kernel passes.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_BUILTINLIBINFO_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_BUILTINLIBINFO_H

#include "Utils/RuntimeService.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/IR/Module.h"

#include <memory>

namespace llvm {

class BuiltinLibInfo {
public:
  /// The modules are not owned and must outlive this object.
  explicit BuiltinLibInfo(ArrayRef<Module *> BuiltinModules)
      : m_builtinModules(BuiltinModules.begin(), BuiltinModules.end()),
        m_runtimeService(BuiltinModules) {}
  BuiltinLibInfo(const BuiltinLibInfo &) = delete;
  BuiltinLibInfo &operator=(const BuiltinLibInfo &) = delete;

  ArrayRef<Module *> getBuiltinModules() const { return m_builtinModules; }
  RuntimeService &getRuntimeService() { return m_runtimeService; }
  const RuntimeService &getRuntimeService() const { return m_runtimeService; }

  /// Takes ownership of a module loaded for the passes, appends it to the
  /// search list and gives the service the new list.
  void addOwnedModule(std::unique_ptr<Module> BuiltinModule) {
    m_builtinModules.push_back(BuiltinModule.get());
    m_ownedModules.push_back(std::move(BuiltinModule));
    m_runtimeService.setBuiltinModules(m_builtinModules);
  }

  /// When no module was given, loads `FileNames` in order, lazily, in the
  /// kernel module's context, with its triple and data layout. An empty name
  /// gives an empty module named "empty"; a file that cannot be read is
  /// skipped, so the passes see fewer built-ins rather than none at all.
  void loadBuiltinModules(Module &KernelModule, ArrayRef<StringRef> FileNames);

private:
  SmallVector<std::unique_ptr<Module>, 2> m_ownedModules;
  SmallVector<Module *, 2> m_builtinModules;
  RuntimeService m_runtimeService;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_BUILTINLIBINFO_H
