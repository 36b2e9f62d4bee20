// Bitcode acceptance: a link input is refused on its checksum, or parsed and
// verified in the bounded child before this process parses it.
#include "ClangFECompilerLinkTask.h"
#include "OCLFEBinaryResult.h"

#include <cstddef>
#include <cstdint>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::ClangFE;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const void* binaries[] = {data};
  size_t sizes[] = {size};
  OCLFELinkKernelNames* names = nullptr;
  FECompilerAPI::FELinkProgramsDescriptor descriptor{binaries, 1, sizes, "", &names};
  IOCLFEBinaryResult* result = nullptr;
  Utils::IsolationLimits limits;
  limits.cpuSeconds = 5;
  limits.addressSpaceBytes = uint64_t(1) << 30;
  limits.wallSeconds = 30;
  const int code = ClangFECompilerLinkTask(&descriptor, limits).Link(&result);
  if (code != 0 && (result->GetIRSize() != 0 || result->GetErrorLog()[0] == '\0'))
    __builtin_trap();
  result->Release();
  names->Release();
  return 0;
}
