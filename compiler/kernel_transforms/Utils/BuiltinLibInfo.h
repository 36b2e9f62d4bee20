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
#include "llvm/IR/PassManager.h"

#include <memory>
#include <string>

namespace llvm {

class BuiltinLibInfo {
public:
  /// The modules are not owned and must outlive this object.
  explicit BuiltinLibInfo(ArrayRef<Module *> BuiltinModules)
      : m_builtinModules(BuiltinModules.begin(), BuiltinModules.end()),
        m_runtimeService(BuiltinModules) {}
  BuiltinLibInfo(const BuiltinLibInfo &) = delete;
  BuiltinLibInfo &operator=(const BuiltinLibInfo &) = delete;
  BuiltinLibInfo(BuiltinLibInfo &&) = default;
  BuiltinLibInfo &operator=(BuiltinLibInfo &&) = default;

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
  /// gives an empty module named "empty"; a file that cannot be read or
  /// parsed is skipped and its parser message kept in getLoadErrors().
  void loadBuiltinModules(Module &KernelModule, ArrayRef<StringRef> FileNames);

  /// One message per library file that could not be loaded.
  ArrayRef<std::string> getLoadErrors() const { return m_loadErrors; }

  /// The result survives every pass that does not abandon it explicitly
  /// (defined with BuiltinLibInfoAnalysis).
  bool invalidate(Module &, const PreservedAnalyses &PA,
                  ModuleAnalysisManager::Invalidator &);

private:
  SmallVector<std::unique_ptr<Module>, 2> m_ownedModules;
  SmallVector<Module *, 2> m_builtinModules;
  RuntimeService m_runtimeService;
  SmallVector<std::string, 0> m_loadErrors;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_BUILTINLIBINFO_H
