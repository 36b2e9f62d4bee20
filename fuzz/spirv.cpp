// SPIR-V modules: the header scan, and for modules it accepts the
// translation request in its bounded child process.
#include "ClangFECompilerParseSPIRVTask.h"
#include "OCLFEBinaryResult.h"
#include "SPIRVTranslatorLibrary.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::ClangFE;

namespace {

FECompilerAPI::CLANG_DEV_INFO DeviceInfo()
{
  FECompilerAPI::CLANG_DEV_INFO info{"cl_khr_fp64 cl_khr_fp16", "__opencl_c_fp64 __opencl_c_images", true, true,
                                     true, false};
  return info;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  SPIRVTranslatorLibrary::SetDirectoryForTesting(ZEMYX_FUZZ_TRANSLATOR_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const FECompilerAPI::CLANG_DEV_INFO info = DeviceInfo();
  FECompilerAPI::FESPIRVProgramDescriptor request{data, size, "", 0, nullptr, nullptr};
  ClangFECompilerParseSPIRVTask scan(&request, info);
  std::string error;
  if (!scan.readSPIRVHeader(error) || !scan.isSPIRVSupported(error))
    return 0;
  Utils::IsolationLimits limits;
  limits.cpuSeconds = 5;
  limits.addressSpaceBytes = uint64_t(1) << 30;
  limits.wallSeconds = 30;
  IOCLFEBinaryResult* result = nullptr;
  const int code = ClangFECompilerParseSPIRVTask(&request, info, limits).ParseSPIRV(&result);
  if ((code == 0) != (result->GetIRSize() != 0))
    __builtin_trap();
  result->Release();
  return 0;
}
