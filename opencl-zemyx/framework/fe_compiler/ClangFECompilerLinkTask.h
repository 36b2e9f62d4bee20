#pragma once

#include "FECompilerAPI.h"
#include "IsolatedProcess.h"

namespace Zemyx::OpenCL::ClangFE {

/// Links the bitcode of compiled objects and libraries into one module,
/// checks the calls between them and lists the kernels.
class ClangFECompilerLinkTask {
public:
  explicit ClangFECompilerLinkTask(FECompilerAPI::FELinkProgramsDescriptor* request,
                                   const Utils::IsolationLimits& limits = {})
      : m_request(request), m_limits(limits)
  {
  }

  /// 0; -42 (CL_INVALID_BINARY) when an input this platform wrote fails its
  /// checksum; or -17 (CL_LINK_PROGRAM_FAILURE) with the reason as log.
  /// Inputs without a checksum pass the foreign-bitcode check first.
  int Link(IOCLFEBinaryResult** out);

private:
  FECompilerAPI::FELinkProgramsDescriptor* m_request;
  Utils::IsolationLimits m_limits;
};

} // namespace Zemyx::OpenCL::ClangFE
