#pragma once

#include "FECompilerAPI.h"
#include "FEConfigWrapper.h"
#include "IsolatedWorker.h"

namespace Zemyx::OpenCL::ClangFE {

/// The front-end driver of one device: runs each request as one task object
/// over a private copy of the device's description. OpenCL C compiles run
/// in the driver's bounded worker process.
class ClangFECompiler : public FECompilerAPI::IOCLFECompiler {
public:
  explicit ClangFECompiler(const FECompilerAPI::CLANG_DEV_INFO& deviceInfo);

  int CompileProgram(FECompilerAPI::FECompileProgramDescriptor* descriptor, IOCLFEBinaryResult** out) override;
  int LinkPrograms(FECompilerAPI::FELinkProgramsDescriptor* descriptor, IOCLFEBinaryResult** out) override;
  int ParseSPIRV(FECompilerAPI::FESPIRVProgramDescriptor* descriptor, IOCLFEBinaryResult** out) override;
  int MaterializeSPIR(FECompilerAPI::FESPIRProgramDescriptor* descriptor, IOCLFEBinaryResult** out) override;
  bool CheckCompileOptions(const char* options, char* unknownOut, size_t unknownOutSize) override;
  bool CheckLinkOptions(const char* options, char* unknownOut, size_t unknownOutSize) override;
  OCLFESpecConstInfo* GetSpecConstInfo(FECompilerAPI::FESPIRVProgramDescriptor* descriptor) override;
  void Release() override { delete this; }

  const FECompilerAPI::CLANG_DEV_INFO& DeviceInfo() const { return m_deviceInfo; }

protected:
  ~ClangFECompiler() override;
  /// Runs the OpenCL C compile task; a test stands in for the front end
  /// here.
  virtual int RunCompileTask(FECompilerAPI::FECompileProgramDescriptor* descriptor, IOCLFEBinaryResult** out);

private:

  FECompilerAPI::CLANG_DEV_INFO m_deviceInfo;
  FEConfigWrapper m_config;
  Utils::IsolatedWorker m_compileWorker;
};

/// Creates the driver of a device: 0, -3 (CL_COMPILER_NOT_AVAILABLE) when
/// the one-time initialisation failed, -6 on memory exhaustion.
int CreateFrontEndInstance(const void* description, size_t size, FECompilerAPI::IOCLFECompiler** out);

} // namespace Zemyx::OpenCL::ClangFE
