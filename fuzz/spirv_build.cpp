// SPIR-V modules through the whole road: the header and body scans,
// translation and verification in the translator's bounded child, then the
// checks before any pass, the optimiser, the code generator and the JIT in
// this process (the worker road would hide their faults in its child).
#include "BuildRoadFuzzing.h"
#include "ClangFECompilerParseSPIRVTask.h"
#include "FrontEndResults.h"
#include "OCLFEBinaryResult.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Zemyx::OpenCL;
using namespace Zemyx::OpenCL::ClangFE;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  ZemyxFuzz::InProcessService();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  FECompilerAPI::FESPIRVProgramDescriptor request{data, size, "", 0, nullptr, nullptr};
  IOCLFEBinaryResult* result = nullptr;
  const int code =
      ClangFECompilerParseSPIRVTask(&request, ZemyxFuzz::SPIRVDevice(), ZemyxFuzz::ChildLimits(), ZemyxFuzz::Translator())
          .ParseSPIRV(&result);
  const std::string bitcode = ZemyxFuzz::TakeModule(code, result);
  if (!bitcode.empty())
    ZemyxFuzz::BuildAndFinalise(bitcode);
  return 0;
}
