#include "config/GlobalCompilerConfig.h"

#include "ClUtils.h"
#include "ConfigFile.h"
#include "ICLDevBackendOptions.h"

#include <llvm/ADT/StringRef.h>

namespace Zemyx::OpenCL::DeviceBackend {

using Utils::ConfigFile;
using Utils::getEnvVar;

namespace {
// Name of the sub-group pass option holding per-kernel required sub-group
// sizes ("name(size),name(size)").
constexpr const char* ReqdSubGroupSizeOption = "sycl-reqd-sub-group-size";
// Stack budget of one work-group's private memory, in bytes.
// Private allocations past this many bytes per work-item move to the
// runner's heap block (or a stack fallback when the runner gives none). It
// stays below a worker's stack: a kernel whose arrays stayed on the stack
// could not run on a thread whose stack is smaller than them.
constexpr unsigned KernelMaxPrivateMemSize = 262144;
} // namespace

int parseTransposeSize(int size) {
  switch (size) {
  case -1:
  case 0:
  case 1:
  case 4:
  case 8:
  case 16:
  case 32:
  case 64:
    return size;
  default:
    return TRANSPOSE_SIZE_INVALID;
  }
}

void GlobalCompilerConfig::LoadConfig() {
  std::string value;
  if (getEnvVar(value, "CL_DISABLE_STACK_TRACE"))
    m_disableStackDump = ConfigFile::ConvertStringToType<bool>(value);

  m_LLVMOptions.push_back("-vector-library=KVLM");

  if (getEnvVar(value, "CL_CONFIG_CPU_REQD_SUB_GROUP_SIZE"))
    m_LLVMOptions.push_back("-" + std::string(ReqdSubGroupSizeOption) + "=" + value);

  // "off" turns it off too, though it is not among the configuration's
  // false texts.
  if (getEnvVar(value, "CL_CONFIG_CPU_O0_VECTORIZATION") &&
      ConfigFile::ConvertStringToType<bool>(value) && !llvm::StringRef(value).equals_insensitive("off")) {
    m_LLVMOptions.push_back("-sycl-enable-o0-vectorization");
    m_LLVMOptions.push_back("-enable-o0-vectorization");
  }
}

void GlobalCompilerConfig::ApplyRuntimeOptions(const ICLDevBackendOptions* options) {
  if (!options)
    return;

  const char* infoFile =
      options->GetStringValue(CL_DEV_BACKEND_OPTION_TIME_PASSES, m_infoOutputFile.c_str());
  m_infoOutputFile = infoFile ? infoFile : "";
  m_enableTiming = !m_infoOutputFile.empty();

  m_LLVMOptions.push_back("-enable-epilogue-vectorization=false");
  m_LLVMOptions.push_back("-enable-vec-clone=false");

  const int transposeSize =
      parseTransposeSize(options->GetIntValue(CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE, -1));
  if (transposeSize == 1)
    m_LLVMOptions.push_back("-vplan-driver=false");
  if (transposeSize != -1 && transposeSize != 0)
    m_LLVMOptions.push_back("-sycl-force-vf=" + std::to_string(transposeSize));

  m_LLVMOptions.push_back("-vplan-allow-scalar-stores");

  if (!options->GetBooleanValue(CL_DEV_BACKEND_OPTION_SUBGROUP_EMULATION, true))
    m_LLVMOptions.push_back("-sycl-enable-subgroup-emulation=false");

  m_LLVMOptions.push_back("-sycl-kernel-max-private-mem-size=" +
                          std::to_string(KernelMaxPrivateMemSize));

  m_LLVMOptions.push_back("-machine-sink-load-instrs-threshold=0");
  m_LLVMOptions.push_back("-machine-sink-load-blocks-threshold=0");
  m_LLVMOptions.push_back("-region-splitting-iterate-threshold=100000000");

  const char* extra = options->GetStringValue(CL_DEV_BACKEND_OPTION_LLVM_OPTIONS, "");
  if (extra && *extra)
    for (std::string& piece : SplitString(extra, ' '))
      m_LLVMOptions.push_back(std::move(piece));
}

} // namespace Zemyx::OpenCL::DeviceBackend
