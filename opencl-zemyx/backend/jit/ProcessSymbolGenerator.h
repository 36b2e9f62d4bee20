#pragma once

#include <llvm/ADT/StringRef.h>
#include <llvm/ExecutionEngine/Orc/Core.h>

namespace Zemyx::OpenCL::DeviceBackend {

/// Defines the names a JIT's lookup leaves unresolved as absolute symbols of
/// what the dynamic loader finds under them in `handle` (a handle from
/// dlopen, the main program's included), asking the loader directly. LLVM's
/// own generators go through its process-wide table of libraries, a static
/// the exit destructors free while other threads may still make JITs; this
/// one reads nothing but the loader's own state, which lives as long as the
/// process.
class ProcessSymbolGenerator : public llvm::orc::DefinitionGenerator {
public:
  /// Which names the loader is asked for, without the global prefix.
  using NameFilter = bool (*)(llvm::StringRef);

  /// `globalPrefix` is the data layout's ('\0' for none): a name without it
  /// is no symbol of the loader's. `wanted` null asks for every name.
  ProcessSymbolGenerator(void* handle, char globalPrefix, NameFilter wanted = nullptr)
      : m_handle(handle), m_globalPrefix(globalPrefix), m_wanted(wanted) {}

  llvm::Error tryToGenerate(llvm::orc::LookupState& state, llvm::orc::LookupKind kind,
                            llvm::orc::JITDylib& library, llvm::orc::JITDylibLookupFlags flags,
                            const llvm::orc::SymbolLookupSet& names) override;

  /// The handle of the main program and every library it loaded or loaded
  /// for good with its names visible to all (RTLD_GLOBAL): what the process's
  /// own symbols are looked up in. Opened once, never closed.
  static void* ProcessHandle();

private:
  void* m_handle;
  char m_globalPrefix;
  NameFilter m_wanted;
};

} // namespace Zemyx::OpenCL::DeviceBackend
