//===- BuiltinLibInfo.cpp - Built-in library modules of the passes --------===//

#include "Utils/BuiltinLibInfo.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {

void BuiltinLibInfo::loadBuiltinModules(Module &KernelModule,
                                        ArrayRef<StringRef> FileNames) {
  if (!m_builtinModules.empty())
    return;
  LLVMContext &context = KernelModule.getContext();
  for (StringRef file : FileNames) {
    std::unique_ptr<Module> loaded;
    if (file.empty()) {
      loaded = std::make_unique<Module>("empty", context);
    } else {
      SMDiagnostic error;
      loaded = getLazyIRFileModule(file, error, context);
      if (!loaded) {
        std::string message;
        raw_string_ostream stream(message);
        stream << file;
        if (error.getLineNo() > 0)
          stream << ":" << error.getLineNo() << ":" << error.getColumnNo() + 1;
        stream << ": " << error.getMessage();
        m_loadErrors.push_back(std::move(message));
        continue;
      }
    }
    loaded->setTargetTriple(KernelModule.getTargetTriple());
    loaded->setDataLayout(KernelModule.getDataLayout());
    m_builtinModules.push_back(loaded.get());
    m_ownedModules.push_back(std::move(loaded));
  }
  m_runtimeService.setBuiltinModules(m_builtinModules);
}

} // namespace llvm
