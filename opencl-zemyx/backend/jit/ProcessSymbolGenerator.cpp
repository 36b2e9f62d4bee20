#include "jit/ProcessSymbolGenerator.h"

#include <llvm/ExecutionEngine/Orc/AbsoluteSymbols.h>

#include <dlfcn.h>

#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

llvm::Error ProcessSymbolGenerator::tryToGenerate(llvm::orc::LookupState&, llvm::orc::LookupKind,
                                                  llvm::orc::JITDylib& library,
                                                  llvm::orc::JITDylibLookupFlags,
                                                  const llvm::orc::SymbolLookupSet& names) {
  llvm::orc::SymbolMap found;
  std::string name;
  for (const auto& [interned, lookupFlags] : names) {
    llvm::StringRef mangled = *interned;
    if (m_globalPrefix != '\0') {
      if (!mangled.consume_front(llvm::StringRef(&m_globalPrefix, 1)))
        continue;
    }
    if (m_wanted && !m_wanted(mangled))
      continue;
    name.assign(mangled.data(), mangled.size());
    // A name that is absent is no error here: another generator or a weak
    // reference may still answer for it.
    if (void* address = dlsym(m_handle, name.c_str()))
      found[interned] = llvm::orc::ExecutorSymbolDef(llvm::orc::ExecutorAddr::fromPtr(address),
                                                     llvm::JITSymbolFlags::Exported);
  }
  if (found.empty())
    return llvm::Error::success();
  return library.define(llvm::orc::absoluteSymbols(std::move(found)));
}

void* ProcessSymbolGenerator::ProcessHandle() {
  // The main program's handle is never freed by the loader; the one
  // reference taken here is never given back.
  static void* const handle = dlopen(nullptr, RTLD_LAZY);
  return handle;
}

} // namespace Zemyx::OpenCL::DeviceBackend
