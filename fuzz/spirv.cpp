// SPIR-V modules: the header scan, and for modules it accepts the
// translation request in its bounded child process.
#include "ClangFECompilerParseSPIRVTask.h"
#include "FrontEndResults.h"
#include "OCLFEBinaryResult.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::ClangFE;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const FECompilerAPI::CLANG_DEV_INFO& info = ZemyxFuzz::SPIRVDevice();
  FECompilerAPI::FESPIRVProgramDescriptor request{data, size, "", 0, nullptr, nullptr};
  ClangFECompilerParseSPIRVTask scan(&request, info, {}, ZemyxFuzz::Translator());
  std::string error;
  if (!scan.readSPIRVHeader(error) || !scan.isSPIRVSupported(error))
    return 0;
  IOCLFEBinaryResult* result = nullptr;
  const int code =
      ClangFECompilerParseSPIRVTask(&request, info, ZemyxFuzz::ChildLimits(), ZemyxFuzz::Translator()).ParseSPIRV(&result);
  ZemyxFuzz::TakeModule(code, result);
  return 0;
}
