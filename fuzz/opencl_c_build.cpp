// OpenCL C sources through the whole road in this process: the front end
// (with its type checks and its file system of regular files), the checks
// before any pass, the optimiser, the code generator and the JIT.
#include "BuildRoadFuzzing.h"
#include "FrontEndResults.h"
#include "IOCLFEBinaryResult.h"
#include "Krestfe.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Zemyx::OpenCL;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  ZemyxFuzz::InProcessService();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string source(reinterpret_cast<const char*>(data), size);
  ClangFE::IOCLFEBinaryResult* result = nullptr;
  const int code = Krestfe::Compile(source.c_str(), nullptr, 0, nullptr, nullptr, 0, "-cl-std=CL3.0", "",
                                    "300", &result);
  const std::string bitcode = ZemyxFuzz::TakeModule(code, result);
  if (!bitcode.empty())
    ZemyxFuzz::BuildAndFinalise(bitcode);
  return 0;
}
