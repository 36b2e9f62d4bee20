// Build-option strings: the compile-option check, and for every text it
// accepts, the compile job reads the same arguments; the link-option check.
#include "ClangCompileJob.h"
#include "ClangLinkOptions.h"
#include "Krestfe.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Zemyx::OpenCL;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string options(reinterpret_cast<const char*>(data), size);
  if (options.find('\0') != std::string::npos)
    return 0;
  char rejected[64];
  ClangFE::ClangLinkOptions(options.c_str()).checkOptions(rejected, sizeof(rejected));
  if (!Krestfe::CheckCompileOptions(options.c_str(), rejected, sizeof(rejected)))
    return 0;
  Krestfe::ClangCompileJob job("kernel void k(global int* a) { a[0] = 1; }", {}, options, " -mstackrealign", "300");
  std::string ir, log;
  job.Run(ir, log);
  // Whatever was accepted, Clang compiles for the device's triple only.
  const auto& arguments = job.ClangArguments();
  for (size_t i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i] == "-triple" && arguments[i + 1] != "spir64-unknown-unknown")
      __builtin_trap();
  return 0;
}
