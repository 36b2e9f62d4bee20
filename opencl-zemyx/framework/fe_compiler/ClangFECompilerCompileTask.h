#pragma once

#include "FECompilerAPI.h"
#include "IsolatedWorker.h"

#include <set>
#include <string>

namespace Zemyx::OpenCL::ClangFE {

class FEConfigWrapper;

/// One OpenCL C compile request: builds the application's and the driver's
/// option strings and has the front end's Compile run in `worker`, under the
/// build limits.
class ClangFECompilerCompileTask {
public:
  ClangFECompilerCompileTask(FECompilerAPI::FECompileProgramDescriptor* request,
                             const FECompilerAPI::CLANG_DEV_INFO* deviceInfo, const FEConfigWrapper* config,
                             Utils::IsolatedWorker& worker);

  /// The front end's code (0 for success; -15 when the worker gave no
  /// answer, with the reason in the log). `*out` receives the result, or it
  /// is released when `out` is null.
  int Compile(IOCLFEBinaryResult** out);

  /// The worker's side of Compile: runs the front end on a request Compile
  /// made.
  static uint32_t ServeCompile(std::string_view request, std::string& ir, std::string& log);

  /// The application's options, with " -profiling" and
  /// " -cl-fast-relaxed-math" appended when asked for and not given.
  static std::string BuildUserOptions(const char* options, bool sourceProfiling, bool relaxedMathConfigured);
  /// The device's description as options for the front end. The working
  /// directory is not among them: it goes to the front end as data.
  static std::string BuildInternalOptions(const FECompilerAPI::CLANG_DEV_INFO& deviceInfo, unsigned cpuKind);
  /// The architecture name of a CPU kind; tiers beyond the table get
  /// "CPU_TARVO<n>".
  static std::string CPUArchName(unsigned cpuKind);

private:
  FECompilerAPI::FECompileProgramDescriptor* m_request;
  const FECompilerAPI::CLANG_DEV_INFO* m_deviceInfo;
  const FEConfigWrapper* m_config;
  Utils::IsolatedWorker& m_worker;
};

/// The working directory as it is, whatever characters it holds; empty when
/// getcwd fails.
std::string GetCurrentDir();

/// The three OpenCL C features given to the front end as macros rather than
/// as -cl-ext entries.
const std::set<std::string>& DefineFeatures();

/// The OpenCL version string of a configuration version value; empty for
/// values without one.
const char* OpenCLVersionString(int version);

} // namespace Zemyx::OpenCL::ClangFE
