#pragma once

#include <string>

namespace Zemyx::OpenCL::Framework
{

/// The option string a build or compile request hands on: the caller's
/// options (none counts as empty), then, when OPENCL_PROGRAM_COMPILE_OPTIONS
/// is set (also to an empty value), one blank and its value unchanged. The
/// environment is read on every call.
std::string BuildOptionString(const char* options);

} // namespace Zemyx::OpenCL::Framework
