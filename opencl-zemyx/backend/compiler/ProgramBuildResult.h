#pragma once

#include "ICLDevBackendOptions.h"

#include <llvm/Support/raw_ostream.h>

#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

/// The outcome of one build: its result code and its build log. Every step
/// of a build writes its log text through LogS().
class ProgramBuildResult {
public:
  ProgramBuildResult() = default;
  ProgramBuildResult(const ProgramBuildResult&) = delete;
  ProgramBuildResult& operator=(const ProgramBuildResult&) = delete;

  llvm::raw_ostream& LogS() { return m_logStream; }
  /// A copy of everything written so far.
  std::string GetBuildLog() const { return m_log; }
  void SetBuildResult(cl_dev_err_code result) { m_result = result; }
  cl_dev_err_code GetBuildResult() const { return m_result; }

private:
  cl_dev_err_code m_result = CL_DEV_SUCCESS;
  std::string m_log;
  // Unbuffered: the log string is always complete.
  llvm::raw_string_ostream m_logStream{m_log};
};

} // namespace Zemyx::OpenCL::DeviceBackend
