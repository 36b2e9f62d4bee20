// SPIR-V modules through the whole road: the header and body scans,
// translation and verification in the translator's bounded child, then the
// checks before any pass, the optimiser, the code generator and the JIT in
// this process (the worker road would hide their faults in its child).
#include "BuildRoadFuzzing.h"
#include "ClangFECompilerParseSPIRVTask.h"
#include "OCLFEBinaryResult.h"
#include "SPIRVTranslatorLibrary.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::ClangFE;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  SPIRVTranslatorLibrary::SetDirectoryForTesting(ZEMYX_FUZZ_TRANSLATOR_DIR);
  ZemyxFuzz::InProcessService();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const FECompilerAPI::CLANG_DEV_INFO info{"cl_khr_fp64 cl_khr_fp16", "__opencl_c_fp64 __opencl_c_images",
                                                  true, true, true, false};
  FECompilerAPI::FESPIRVProgramDescriptor request{data, size, "", 0, nullptr, nullptr};
  Utils::IsolationLimits limits;
  limits.cpuSeconds = 5;
  limits.addressSpaceBytes = uint64_t(1) << 30;
  limits.wallSeconds = 30;
  IOCLFEBinaryResult* result = nullptr;
  const int code = ClangFECompilerParseSPIRVTask(&request, info, limits).ParseSPIRV(&result);
  if ((code == 0) != (result->GetIRSize() != 0))
    __builtin_trap();
  const std::string bitcode(result->GetIR() ? result->GetIR() : "", result->GetIRSize());
  result->Release();
  if (code == 0)
    ZemyxFuzz::BuildAndFinalise(bitcode);
  return 0;
}
