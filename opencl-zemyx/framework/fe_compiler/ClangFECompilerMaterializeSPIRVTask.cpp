#include "ClangFECompilerMaterializeSPIRVTask.h"

#include "Utils/NameMangleAPI.h"

#include <llvm/IR/Module.h>

namespace Zemyx::OpenCL::ClangFE {

bool IsBuiltinFunctionName(const char* name)
{
  llvm::StringRef text(name);
  return llvm::NameMangleAPI::isMangledName(text) && !llvm::NameMangleAPI::demangle(text).isNull();
}

bool ClangFECompilerMaterializeSPIRVTask::MaterializeSPIRV(llvm::Module*& module)
{
  if (m_builtinForm != 2 || !module)
    return true;
  for (llvm::Function& function : *module)
    if (!function.isDeclaration() && IsBuiltinFunctionName(function.getName().str().c_str()))
      function.setName("__userlib" + function.getName());
  return true;
}

} // namespace Zemyx::OpenCL::ClangFE
