/*
 * Renames user definitions whose mangled names match a built-in, asking the built-in keeper, and
 * does so only for built-in form 2.
 */
#include "ClangFECompilerMaterializeSPIRVTask.h"

#include "reflection/BuiltinKeeper.h"

#include <llvm/IR/Module.h>

namespace Zemyx::OpenCL::ClangFE {

bool IsBuiltinFunctionName(const char* name)
{
  return name && Reflection::BuiltinKeeper::instance()->isBuiltin(name);
}

bool ClangFECompilerMaterializeSPIRVTask::MaterializeSPIRV(llvm::Module*& module)
{
  if (m_builtinForm != 2 || !module)
    return true;
  // Declarations stay as they are, since calls to the real built-ins go through them.
  for (llvm::Function& function : *module)
    if (!function.isDeclaration() && IsBuiltinFunctionName(function.getName().str().c_str()))
      function.setName("__userlib" + function.getName());
  return true;
}

} // namespace Zemyx::OpenCL::ClangFE
