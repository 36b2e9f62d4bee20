/*
 * Turns an OpenCL C compile request into a packed list of texts, has a worker process run the
 * front end on it, and wraps the answer as a binary result. Compile works on the caller's side: it
 * builds the option strings, packs the request and interprets the answer. ServeCompile is the
 * worker's side: it unpacks the same list and calls Krestfe::Compile. The two sides agree only
 * through the order of the texts and the encoding of absent ones, so a change to either has to be
 * made in both.
 */
#include "ClangFECompilerCompileTask.h"

#include "CPUDetect.h"
#include "EmbeddedHeaders.h"
#include "FEConfigWrapper.h"
#include "IsolatedWorker.h"
#include "Krestfe.h"
#include "OCLFEBinaryResult.h"

#include <llvm/ADT/StringRef.h>

#include <unistd.h>

#include <cstdlib>

#include <vector>

namespace Zemyx::OpenCL::ClangFE {

namespace {

// The value of CL_COMPILE_PROGRAM_FAILURE.
constexpr int kCompileProgramFailure = -15;

/// Pieces of a space-separated name list, empty pieces dropped.
std::vector<std::string> SplitNames(const char* text)
{
  // For example, "a  b " gives "a" and "b"; a null list gives no names.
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
  // Never destroyed: a build another thread runs while the process exits
  // reads it after the exit destructors ran.
  static const auto* const features = new std::set<std::string>{"__opencl_c_atomic_scope_device",
                                                                "__opencl_c_atomic_scope_all_devices",
                                                                "__opencl_c_work_group_collective_functions"};
  return *features;
}

const char* OpenCLVersionString(int version)
{
  // Values without a case, such as 2, give the empty string rather than a neighbouring version.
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
  // With a null buffer, getcwd allocates one of the needed size, which the caller has to free.
  if (char* path = getcwd(nullptr, 0)) {
    directory = path;
    free(path);
  }
  return directory;
}

ClangFECompilerCompileTask::ClangFECompilerCompileTask(FECompilerAPI::FECompileProgramDescriptor* request,
                                                       const FECompilerAPI::CLANG_DEV_INFO* deviceInfo,
                                                       const FEConfigWrapper* config, Utils::IsolatedWorker& worker)
    : m_request(request), m_deviceInfo(deviceInfo), m_config(config), m_worker(worker)
{
}

std::string ClangFECompilerCompileTask::BuildUserOptions(const char* options, bool sourceProfiling,
                                                         bool relaxedMathConfigured)
{
  // With sourceProfiling set, "-w" becomes "-w -profiling", while "-w -profiling" stays as it is.
  // Null options count as empty text.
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
  // Each option brings its own leading space, so the pieces can be joined without separators.
  std::string text = " -mstackrealign";
  text += " -D__ZEMYX_OPENCL_CPU_" + CPUArchName(cpuKind) + "__=1";
  // Everything is switched off first and the device's names are switched on again. The two loops
  // below extend this same argument, so no other option may come between: extensions "a b" give "
  // -cl-ext=-all,+a,+b".
  text += " -cl-ext=-all";
  for (const std::string& name : SplitNames(deviceInfo.extensions))
    text += ",+" + name;
  for (const std::string& name : SplitNames(deviceInfo.openclCFeatures))
    if (!DefineFeatures().count(name))
      text += ",+" + name;
  // These macros are defined whether or not the device's feature list names them; the loop above
  // only keeps them out of -cl-ext.
  for (const std::string& name : DefineFeatures())
    text += " -D" + name + "=1";
  // The name is resolved through the header that Compile appends last to the request.
  text += " -include ";
  text += Krestfe::kPreReleaseHeaderName;
  return text;
}

namespace {

/// A text that may be absent, as one text of a request: empty when absent,
/// else a mark and the text.
std::string_view kPresent("\x01", 1);

void AppendNullable(std::vector<std::string>& texts, const char* text)
{
  // Keeps null apart from empty text: null is packed as zero bytes, "" as the mark alone, and "x"
  // as two bytes.
  texts.push_back(text ? std::string(kPresent) + text : std::string());
}

const char* ReadNullable(std::string_view text, std::string& storage)
{
  if (text.empty())
    return nullptr;
  // Drops the mark. The returned pointer is into `storage`, which must stay alive and unchanged
  // while the pointer is in use.
  storage.assign(text.substr(1));
  return storage.c_str();
}

} // namespace

uint32_t ClangFECompilerCompileTask::ServeCompile(std::string_view request, std::string& ir, std::string& log)
{
  // A well-formed request holds 5 + 2n texts, so two headers make 9. The test for fewer than 5
  // comes before the subtraction, which would otherwise wrap around.
  std::vector<std::string_view> texts;
  // Source, options, internal options, version, working directory, then
  // text and name of each header.
  if (!Utils::IsolatedWorker::UnpackTexts(request, texts) || texts.size() < 5 || (texts.size() - 5) % 2 != 0) {
    log = "error: malformed compile request\n";
    return static_cast<uint32_t>(kCompileProgramFailure);
  }
  // Sized once and never grown: reallocation would move the strings and leave the pointers taken
  // from them dangling.
  std::vector<std::string> storage(texts.size());
  const char* source = ReadNullable(texts[0], storage[0]);
  // These four are packed without a mark, so they are taken whole; ReadNullable would cut off
  // their first character.
  const std::string options(texts[1]), internalOptions(texts[2]), version(texts[3]), directory(texts[4]);
  std::vector<const char*> headers, names;
  // The even remainder checked above guarantees that i + 1 is in range.
  for (size_t i = 5; i < texts.size(); i += 2) {
    headers.push_back(ReadNullable(texts[i], storage[i]));
    names.push_back(ReadNullable(texts[i + 1], storage[i + 1]));
  }
  IOCLFEBinaryResult* compiled = nullptr;
  const int code = Krestfe::Compile(source, headers.data(), static_cast<unsigned>(headers.size()), names.data(),
                                    nullptr, 0, options.c_str(), internalOptions.c_str(), version.c_str(), &compiled,
                                    directory.empty() ? nullptr : directory.c_str());
  if (compiled) {
    // IR and log are copied out before the release, since both belong to the result.
    ir.assign(compiled->GetIR() ? compiled->GetIR() : "", compiled->GetIRSize());
    log = compiled->GetErrorLog() ? compiled->GetErrorLog() : "";
    compiled->Release();
  }
  // A negative code survives the unsigned trip: -15 travels as 4294967281, and Compile casts it
  // back to -15.
  return static_cast<uint32_t>(code);
}

int ClangFECompilerCompileTask::Compile(IOCLFEBinaryResult** out)
{
  const std::string userOptions = BuildUserOptions(m_request->options, m_deviceInfo->sourceProfiling,
                                                   m_config && m_config->UseRelaxedMath());
  const std::string internalOptions =
      BuildInternalOptions(*m_deviceInfo, Utils::CPUDetect::GetInstance()->GetCPU());
  // Without a configuration the version value is 7, which OpenCLVersionString maps to "300".
  const int version = m_config ? m_config->GetOpenCLVersion() : 7;

  // The order here is the one ServeCompile reads by index. With one application header the list
  // has 5 + 2 + 2 = 9 texts, the last pair being the built-in header.
  std::vector<std::string> texts;
  AppendNullable(texts, m_request->programSource);
  texts.push_back(userOptions);
  texts.push_back(internalOptions);
  texts.push_back(OpenCLVersionString(version));
  texts.push_back(GetCurrentDir());
  // Missing arrays give nameless headers, which the front end reports.
  for (uint32_t i = 0; i < m_request->inputHeaderCount; ++i) {
    AppendNullable(texts, m_request->inputHeaders ? m_request->inputHeaders[i] : nullptr);
    AppendNullable(texts, m_request->inputHeaderNames ? m_request->inputHeaderNames[i] : nullptr);
  }
  // This header is sent on every compile, because the internal options include it by name.
  AppendNullable(texts, Krestfe::kPreReleaseHeader);
  AppendNullable(texts, Krestfe::kPreReleaseHeaderName);
  const std::string request = Utils::IsolatedWorker::PackTexts({texts.begin(), texts.end()});

  // Clang is not hardened against its input: a deep or explosive source
  // (nested brackets, macros that expand without end, an include of a
  // device) must not take the application down with it.
  const Utils::IsolationLimits limits = m_config ? m_config->BuildLimits() : Utils::DefaultBuildLimits();
  auto* result = new OCLFEBinaryResult();
  std::string ir;
  // Starts as "no answer", so a run that never writes a code is treated as a failure.
  uint32_t answered = Utils::kNoIsolatedAnswer;
  // The log goes straight into the result, where it holds either the front end's messages or the
  // reason for a missing answer.
  m_worker.Run(limits, request, ir, result->errorLog, &answered);
  int code = kCompileProgramFailure;
  // Without an answer (the compile met a limit, or the host stopped it) the
  // log says why, and the compile fails.
  if (answered != Utils::kNoIsolatedAnswer && answered != Utils::kIsolatedHostFailure)
    code = static_cast<int>(answered);
  else
    result->errorLog = "error: " + result->errorLog + "\n";
  result->irBytes.assign(ir.begin(), ir.end());
  if (out)
    *out = result;
  else
    result->Release();
  return code;
}

} // namespace Zemyx::OpenCL::ClangFE
