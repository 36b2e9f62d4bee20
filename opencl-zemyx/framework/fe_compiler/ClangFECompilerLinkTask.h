#pragma once

#include "FECompilerAPI.h"

namespace Zemyx::OpenCL::ClangFE {

/// Links the bitcode of compiled objects and libraries into one module,
/// checks the calls between them and lists the kernels.
class ClangFECompilerLinkTask {
public:
  explicit ClangFECompilerLinkTask(FECompilerAPI::FELinkProgramsDescriptor* request) : m_request(request) {}

  /// 0, or -17 (CL_LINK_PROGRAM_FAILURE) with the reason as log.
  int Link(IOCLFEBinaryResult** out);

private:
  FECompilerAPI::FELinkProgramsDescriptor* m_request;
};

} // namespace Zemyx::OpenCL::ClangFE
