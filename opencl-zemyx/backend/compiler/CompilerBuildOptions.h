#pragma once

namespace Zemyx::OpenCL::DeviceBackend {

/// The build-option flags the back end acts on. Parsed from an option string
/// split at every single blank; a piece sets a flag only when it equals the
/// flag's token exactly.
class CompilerBuildOptions {
public:
  CompilerBuildOptions() = default;
  explicit CompilerBuildOptions(const char* options);

  bool GetDebugInfoFlag() const { return m_debugInfo; }           ///< "-g"
  bool GetProfilingFlag() const { return m_profiling; }           ///< "-profiling"
  bool GetDisableOpt() const { return m_disableOpt; }             ///< "-cl-opt-disable"
  bool GetRelaxedMath() const { return m_relaxedMath; }           ///< "-cl-fast-relaxed-math"
  bool GetDenormalsZero() const { return m_denormalsZero; }       ///< "-cl-denorms-are-zero"
  bool GetCoverage() const { return m_coverage; }                 ///< "-coverage"

private:
  bool m_debugInfo = false;
  bool m_profiling = false;
  bool m_disableOpt = false;
  bool m_relaxedMath = false;
  bool m_denormalsZero = false;
  bool m_coverage = false;
};

} // namespace Zemyx::OpenCL::DeviceBackend
