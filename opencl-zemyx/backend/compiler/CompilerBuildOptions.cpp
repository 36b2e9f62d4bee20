/*
 * Turns an option string into boolean flags in one pass; pieces it does not know are skipped
 * without a word.
 */
#include "compiler/CompilerBuildOptions.h"

#include "ClUtils.h"

#include <string>
#include <vector>

namespace Zemyx::OpenCL::DeviceBackend {

CompilerBuildOptions::CompilerBuildOptions(const char* options) {
  if (!options)
    return;
  std::vector<std::string> pieces;
  // Two blanks in a row give an empty piece, which equals no token and so sets nothing.
  SplitStringAllowEmpty(options, ' ', pieces);
  for (const std::string& piece : pieces) {
    if (piece == "-g")
      m_debugInfo = true;
    else if (piece == "-profiling")
      m_profiling = true;
    else if (piece == "-cl-opt-disable")
      m_disableOpt = true;
    else if (piece == "-cl-fast-relaxed-math")
      m_relaxedMath = true;
    else if (piece == "-cl-denorms-are-zero")
      m_denormalsZero = true;
    else if (piece == "-coverage")
      m_coverage = true;
  }
}

} // namespace Zemyx::OpenCL::DeviceBackend
