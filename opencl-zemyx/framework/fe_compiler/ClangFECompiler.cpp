/*
 * Serves the compile, link, SPIR-V and SPIR requests of one device by handing each to a
 * short-lived task object and returning that task's code and result. CreateFrontEndInstance runs
 * the one-time initialisation and builds the driver, whose constructor copies the device's name
 * lists and loads the configuration. The tasks work from that description and configuration, so
 * the driver has to outlive every request made on it. A compile may pass through two tasks,
 * because output that is SPIR-V goes on to the parse task.
 */
#include "ClangFECompiler.h"

#include "ClangFECompilerCompileTask.h"
#include "ClangFECompilerLinkTask.h"
#include "ClangFECompilerMaterializeSPIRTask.h"
#include "ClangFECompilerParseSPIRVTask.h"
#include "ClangLinkOptions.h"
#include "ConfigFile.h"
#include "Krestfe.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace Zemyx::OpenCL::ClangFE {

namespace {

bool LoadSuccessful = false;

/// The one-time initialisation; the front end needs no process-wide state,
/// so it always succeeds.
void ClangCompilerInitialize() { LoadSuccessful = true; }

// Null stays null, so a null result for non-null text means that memory ran out. The copy is
// released with free.
char* Duplicate(const char* text) { return text ? strdup(text) : nullptr; }

} // namespace

ClangFECompiler::ClangFECompiler(const FECompilerAPI::CLANG_DEV_INFO& deviceInfo)
    : m_deviceInfo(deviceInfo), m_compileWorker("the OpenCL C front end", ClangFECompilerCompileTask::ServeCompile)
{
  // The struct copy still shares the caller's two pointers. Both are replaced before either is
  // checked, so the failure path below frees only copies made here.
  m_deviceInfo.extensions = Duplicate(deviceInfo.extensions);
  m_deviceInfo.openclCFeatures = Duplicate(deviceInfo.openclCFeatures);
  if ((deviceInfo.extensions && !m_deviceInfo.extensions) ||
      (deviceInfo.openclCFeatures && !m_deviceInfo.openclCFeatures)) {
    // The destructor does not run for a constructor that throws, so a copy that did succeed is
    // freed here; free accepts the null one.
    free(const_cast<char*>(m_deviceInfo.extensions));
    free(const_cast<char*>(m_deviceInfo.openclCFeatures));
    throw std::bad_alloc();
  }
  m_config.Initialize(::GetConfigFilePath());
}

ClangFECompiler::~ClangFECompiler()
{
  free(const_cast<char*>(m_deviceInfo.extensions));
  free(const_cast<char*>(m_deviceInfo.openclCFeatures));
}

int ClangFECompiler::CompileProgram(FECompilerAPI::FECompileProgramDescriptor* descriptor, IOCLFEBinaryResult** out)
{
  IOCLFEBinaryResult* result = nullptr;
  int code = RunCompileTask(descriptor, &result);
  // Only a successful compile is examined; a failed one keeps its own code and log. For SPIR-V
  // output, the parse task's code and result replace the compile's.
  if (code == 0 && result && ClangFECompilerParseSPIRVTask::isSPIRV(result->GetIR(), result->GetIRSize())) {
    FECompilerAPI::FESPIRVProgramDescriptor spirv{result->GetIR(), result->GetIRSize(), descriptor->options,
                                                  0, nullptr, nullptr};
    IOCLFEBinaryResult* parsed = nullptr;
    code = ClangFECompilerParseSPIRVTask(&spirv, m_deviceInfo, m_config.ChildLimits()).ParseSPIRV(&parsed);
    // The descriptor points into this result's bytes, so it is released only after the parse has
    // finished.
    result->Release();
    result = parsed;
  }
  if (out)
    *out = result;
  else if (result)
    result->Release();
  return code;
}

int ClangFECompiler::RunCompileTask(FECompilerAPI::FECompileProgramDescriptor* descriptor,
                                    IOCLFEBinaryResult** out)
{
  return ClangFECompilerCompileTask(descriptor, &m_deviceInfo, &m_config, m_compileWorker).Compile(out);
}

int ClangFECompiler::LinkPrograms(FECompilerAPI::FELinkProgramsDescriptor* descriptor, IOCLFEBinaryResult** out)
{
  return ClangFECompilerLinkTask(descriptor, m_config.ChildLimits()).Link(out);
}

int ClangFECompiler::ParseSPIRV(FECompilerAPI::FESPIRVProgramDescriptor* descriptor, IOCLFEBinaryResult** out)
{
  return ClangFECompilerParseSPIRVTask(descriptor, m_deviceInfo, m_config.ChildLimits()).ParseSPIRV(out);
}

int ClangFECompiler::MaterializeSPIR(FECompilerAPI::FESPIRProgramDescriptor* descriptor, IOCLFEBinaryResult** out)
{
  return ClangFECompilerMaterializeSPIRTask(descriptor, m_config.ChildLimits()).MaterializeSPIR(out);
}

bool ClangFECompiler::CheckCompileOptions(const char* options, char* unknownOut, size_t unknownOutSize)
{
  return Krestfe::CheckCompileOptions(options, unknownOut, unknownOutSize);
}

bool ClangFECompiler::CheckLinkOptions(const char* options, char* unknownOut, size_t unknownOutSize)
{
  return ClangLinkOptions(options).checkOptions(unknownOut, unknownOutSize);
}

OCLFESpecConstInfo* ClangFECompiler::GetSpecConstInfo(FECompilerAPI::FESPIRVProgramDescriptor* descriptor)
{
  return ClangFECompilerParseSPIRVTask(descriptor, m_deviceInfo, m_config.ChildLimits()).getSpecConstInfo();
}

int CreateFrontEndInstance(const void* description, size_t /*size*/, FECompilerAPI::IOCLFECompiler** out)
{
  // Concurrent first callers wait in call_once until the initialisation is done, so the flag is
  // written before any of them reads it.
  static std::once_flag once;
  std::call_once(once, ClangCompilerInitialize);
  if (!LoadSuccessful)
    return -3;
  // -30 is CL_INVALID_VALUE.
  if (!description || !out)
    return -30;
  try {
    *out = new ClangFECompiler(*static_cast<const FECompilerAPI::CLANG_DEV_INFO*>(description));
  } catch (const std::bad_alloc&) {
    // Covers both the driver object itself and the bad_alloc its constructor throws; `*out` is
    // left unwritten.
    return -6;
  }
  return 0;
}

} // namespace Zemyx::OpenCL::ClangFE
