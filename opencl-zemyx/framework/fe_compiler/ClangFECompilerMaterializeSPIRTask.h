#pragma once

#include "FECompilerAPI.h"
#include "IsolatedProcess.h"

namespace llvm {
class Module;
}

namespace Zemyx::OpenCL::ClangFE {

/// Rewrites a SPIR 1.2 module into the back end's form: kernel metadata on
/// the kernel functions, built-in names in the built-in library's mangling,
/// access-qualified image built-ins and renamed address-space casts.
class ClangFECompilerMaterializeSPIRTask {
public:
  explicit ClangFECompilerMaterializeSPIRTask(FECompilerAPI::FESPIRProgramDescriptor* request,
                                              const Utils::IsolationLimits& limits = {})
      : m_request(request), m_limits(limits)
  {
  }

  /// 0, or -44 (CL_INVALID_PROGRAM) when the bytes are not valid bitcode.
  /// The module comes from another producer: it is parsed and verified in
  /// a bounded child process before this process parses it.
  int MaterializeSPIR(IOCLFEBinaryResult** out);

  /// Rewrites the module in place; never fails (always 0). Names, metadata
  /// and calls outside the patterns it knows pass unchanged.
  static int MaterializeSPIR(llvm::Module& module, bool isSpir12);

  /// "opencl.spir.version" is {1, 2}.
  static bool IsSpir12(const llvm::Module& module);

private:
  FECompilerAPI::FESPIRProgramDescriptor* m_request;
  Utils::IsolationLimits m_limits;
};

} // namespace Zemyx::OpenCL::ClangFE
