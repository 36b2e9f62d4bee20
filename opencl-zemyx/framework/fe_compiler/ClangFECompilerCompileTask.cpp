#include "ClangFECompilerCompileTask.h"

#include "CPUDetect.h"
#include "EmbeddedHeaders.h"
#include "FEConfigWrapper.h"
#include "Krestfe.h"

#include <llvm/ADT/StringRef.h>

#include <unistd.h>

#include <cstdlib>

#include <vector>

namespace Zemyx::OpenCL::ClangFE {

namespace {

/// Pieces of a space-separated name list, empty pieces dropped.
std::vector<std::string> SplitNames(const char* text)
{
  std::vector<std::string> names;
  if (!text)
    return names;
  llvm::SmallVector<llvm::StringRef, 64> pieces;
  llvm::StringRef(text).split(pieces, ' ', -1, false);
  for (llvm::StringRef piece : pieces)
    names.emplace_back(piece);
  return names;
}

} // namespace

const std::set<std::string>& DefineFeatures()
{
  static const std::set<std::string> features = {"__opencl_c_atomic_scope_device",
                                                 "__opencl_c_atomic_scope_all_devices",
                                                 "__opencl_c_work_group_collective_functions"};
  return features;
}

const char* OpenCLVersionString(int version)
{
  switch (version) {
  case 1: return "100";
  case 3: return "120";
  case 4: return "200";
  case 5: return "210";
  case 6: return "220";
  case 7: return "300";
  default: return "";
  }
}

std::string GetCurrentDir()
{
  std::string directory;
  if (char* path = getcwd(nullptr, 0)) {
    directory = path;
    free(path);
  }
  return directory;
}

ClangFECompilerCompileTask::ClangFECompilerCompileTask(FECompilerAPI::FECompileProgramDescriptor* request,
                                                       const FECompilerAPI::CLANG_DEV_INFO* deviceInfo,
                                                       const FEConfigWrapper* config)
    : m_request(request), m_deviceInfo(deviceInfo), m_config(config)
{
}

std::string ClangFECompilerCompileTask::BuildUserOptions(const char* options, bool sourceProfiling,
                                                         bool relaxedMathConfigured)
{
  std::string text = options ? options : "";
  // Split at every single space, empty pieces kept: only exact pieces count.
  bool userProfiling = false;
  bool userRelaxedMath = false;
  llvm::SmallVector<llvm::StringRef, 16> pieces;
  llvm::StringRef(text).split(pieces, ' ', -1, true);
  for (llvm::StringRef piece : pieces) {
    userProfiling |= piece == "-profiling";
    userRelaxedMath |= piece == "-cl-fast-relaxed-math";
  }
  if (sourceProfiling && !userProfiling)
    text += " -profiling";
  if (relaxedMathConfigured && !userRelaxedMath)
    text += " -cl-fast-relaxed-math";
  return text;
}

std::string ClangFECompilerCompileTask::CPUArchName(unsigned cpuKind)
{
  if (const char* name = Utils::GetCPUArchString(static_cast<Utils::ECPU>(cpuKind)))
    return name;
  return "CPU_TARVO" + std::to_string(cpuKind);
}

std::string ClangFECompilerCompileTask::BuildInternalOptions(const FECompilerAPI::CLANG_DEV_INFO& deviceInfo,
                                                             unsigned cpuKind)
{
  std::string text = " -mstackrealign";
  text += " -D__ZEMYX_OPENCL_CPU_" + CPUArchName(cpuKind) + "__=1";
  text += " -cl-ext=-all";
  for (const std::string& name : SplitNames(deviceInfo.extensions))
    text += ",+" + name;
  for (const std::string& name : SplitNames(deviceInfo.openclCFeatures))
    if (!DefineFeatures().count(name))
      text += ",+" + name;
  for (const std::string& name : DefineFeatures())
    text += " -D" + name + "=1";
  text += " -include ";
  text += Krestfe::kPreReleaseHeaderName;
  return text;
}

int ClangFECompilerCompileTask::Compile(IOCLFEBinaryResult** out)
{
  std::string userOptions = BuildUserOptions(m_request->options, m_deviceInfo->sourceProfiling,
                                             m_config && m_config->UseRelaxedMath());
  std::string internalOptions = BuildInternalOptions(*m_deviceInfo, Utils::CPUDetect::GetInstance()->GetCPU());
  const std::string workingDirectory = GetCurrentDir();

  std::vector<const char*> headers;
  std::vector<const char*> names;
  // Missing arrays give nameless headers, which the front end reports.
  for (uint32_t i = 0; i < m_request->inputHeaderCount; ++i) {
    headers.push_back(m_request->inputHeaders ? m_request->inputHeaders[i] : nullptr);
    names.push_back(m_request->inputHeaderNames ? m_request->inputHeaderNames[i] : nullptr);
  }
  headers.push_back(Krestfe::kPreReleaseHeader);
  names.push_back(Krestfe::kPreReleaseHeaderName);

  int version = m_config ? m_config->GetOpenCLVersion() : 7;
  IOCLFEBinaryResult* result = nullptr;
  int code = Krestfe::Compile(m_request->programSource, headers.data(), static_cast<unsigned>(headers.size()),
                              names.data(), nullptr, 0, userOptions.c_str(), internalOptions.c_str(),
                              OpenCLVersionString(version), &result,
                              workingDirectory.empty() ? nullptr : workingDirectory.c_str());
  if (out)
    *out = result;
  else if (result)
    result->Release();
  return code;
}

} // namespace Zemyx::OpenCL::ClangFE
