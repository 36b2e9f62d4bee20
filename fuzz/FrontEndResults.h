#pragma once

// What the targets that take the front end's answers share: the device the
// SPIR-V targets translate for, their translator, the bounds of its child,
// and the check that an answer's code and its module agree.

#include "FECompilerAPI.h"
#include "IOCLFEBinaryResult.h"
#include "IsolatedProcess.h"
#ifdef ZEMYX_FUZZ_TRANSLATOR_DIR
#include "SPIRVTranslatorLibrary.h"
#endif

#include <cstdint>
#include <string>

namespace ZemyxFuzz {

inline const Zemyx::OpenCL::FECompilerAPI::CLANG_DEV_INFO& SPIRVDevice()
{
  static const Zemyx::OpenCL::FECompilerAPI::CLANG_DEV_INFO info{
      "cl_khr_fp64 cl_khr_fp16", "__opencl_c_fp64 __opencl_c_images", true, true, true, false};
  return info;
}

#ifdef ZEMYX_FUZZ_TRANSLATOR_DIR
/// The translator library of the build's library folder.
inline const Zemyx::OpenCL::ClangFE::SPIRVTranslatorLibrary& Translator()
{
  static const Zemyx::OpenCL::ClangFE::SPIRVTranslatorLibrary translator(
      std::string(ZEMYX_FUZZ_TRANSLATOR_DIR) + "/" + Zemyx::OpenCL::ClangFE::SPIRVTranslatorLibrary::kFileName);
  return translator;
}
#endif

inline Zemyx::OpenCL::Utils::IsolationLimits ChildLimits()
{
  Zemyx::OpenCL::Utils::IsolationLimits limits;
  limits.cpuSeconds = 5;
  limits.addressSpaceBytes = uint64_t(1) << 30;
  limits.wallSeconds = 30;
  return limits;
}

/// The module of an answer of `code`, which it releases; empty when the
/// answer is a failure. A success without a module, or a failure with one,
/// is a fault.
inline std::string TakeModule(int code, Zemyx::OpenCL::ClangFE::IOCLFEBinaryResult* result)
{
  if (!result || (code == 0) != (result->GetIRSize() != 0))
    __builtin_trap();
  std::string bitcode;
  if (code == 0)
    bitcode.assign(result->GetIR(), result->GetIRSize());
  result->Release();
  return bitcode;
}

} // namespace ZemyxFuzz
