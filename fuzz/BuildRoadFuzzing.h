#pragma once

// What the two whole-road targets share: a compile service of the back end
// whose builds run in this process, so that a fault of the optimiser, the
// code generator or the JIT is the fuzzer's to see, and the build of one
// module through it to finalised kernels.

#include "cl_dev_backend_api.h"
#include "config/BackendConfiguration.h"
#include "services/CPUCompileService.h"

#include <string>

namespace ZemyxFuzz {

/// The back end, started once, and its in-process compile service.
inline Zemyx::OpenCL::DeviceBackend::CPUCompileService& InProcessService()
{
  using namespace Zemyx::OpenCL::DeviceBackend;
  static CPUCompileService* const service = [] {
    if (InitDeviceBackend(nullptr) != CL_DEV_SUCCESS)
      __builtin_trap();
    return new CPUCompileService(BackendConfiguration::GetInstance()->GetCPUCompilerConfig(nullptr, false),
                                 std::string(), BuildRoad::InProcess);
  }();
  return *service;
}

/// Creates, builds and finalises a program of `bitcode`; every kernel it has
/// is looked up. A failure is an answer, never a fault.
inline void BuildAndFinalise(const std::string& bitcode)
{
  using namespace Zemyx::OpenCL::DeviceBackend;
  CPUCompileService& service = InProcessService();
  ICLDevBackendProgram_* program = nullptr;
  if (service.CreateProgram(bitcode.data(), bitcode.size(), &program) != CL_DEV_SUCCESS)
    return;
  if (service.BuildProgram(program, nullptr, "") == CL_DEV_SUCCESS &&
      service.FinalizeProgram(program) == CL_DEV_SUCCESS) {
    for (int i = 0; i < program->GetKernelsCount(); ++i) {
      const ICLDevBackendKernel_* kernel = nullptr;
      if (program->GetKernel(i, &kernel) != CL_DEV_SUCCESS || !kernel)
        __builtin_trap();
    }
  }
  service.ReleaseProgram(program);
}

} // namespace ZemyxFuzz
