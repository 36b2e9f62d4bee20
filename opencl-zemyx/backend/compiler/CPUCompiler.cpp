/*
 * Chooses the processor a compiler builds for and keeps one set of parsed built-in modules per
 * thread. A selection fills the forced feature list and, for a named processor, retargets the
 * process-wide description, from which the built-in library is then picked. Selection therefore
 * comes before any library load, both in the constructor and in SetBuiltinModules. The selection
 * lock is released before the module lock is taken, so the two are not held together here.
 */
#include "compiler/CPUCompiler.h"

#include "ClUtils.h"
#include "compiler/BuiltinLibrary.h"
#include "compiler/Optimizer.h"
#include "exceptions/Exceptions.h"

#include <llvm/IR/Module.h>
#include <llvm/Support/TargetSelect.h>

namespace Zemyx::OpenCL::DeviceBackend {

using Exceptions::CompilerException;
using Exceptions::DeviceBackendExceptionBase;
using Utils::CPUDetect;
using Utils::ECPU;

namespace {

constexpr const char* kCPUArchAuto = "auto";

/// Serialises processor selection: it retargets the process-wide processor
/// description, which compilers made on several threads at once would
/// otherwise race on. Each build takes its vector instruction set from its
/// compiler's processor; no process-wide option is written for it.
std::mutex g_selectionMutex;

BuiltinModuleManager& manager() {
  BuiltinModuleManager* instance = BuiltinModuleManager::GetInstance();
  if (!instance)
    throw DeviceBackendExceptionBase("Built-in libraries are not available before the back "
                                     "end is initialised");
  return *instance;
}

} // namespace

ECPU CPUCompiler::GetOrDetectCpuId(const std::string& cpuName) {
  const ECPU cpu = cpuName == kCPUArchAuto ? CPUDetect::GetInstance()->GetCPU()
                                           : CPUDetect::GetCPUByName(cpuName.c_str());
  if (cpu == Utils::CPU_NONE)
    throw CompilerException("Unsupported CPU Architecture", CL_DEV_ERROR_FAIL);
  return cpu;
}

void CPUCompiler::SelectCpu(const std::string& cpuName, const std::string& cpuFeatures) {
  const ECPU cpu = GetOrDetectCpuId(cpuName);
  for (std::string& feature : SplitString(cpuFeatures, ','))
    m_forcedCpuFeatures.push_back(std::move(feature));
  m_pCPUDetect = CPUDetect::GetInstance();
  // "auto" takes the process-wide description as it stands, so it returns before ResetCPU and adds
  // none of the tier features below.
  if (cpuName == kCPUArchAuto) {
    m_pCPUDetect->GetDisabledCPUFeatures(m_forcedCpuFeatures);
    return;
  }

  const bool f16c = m_pCPUDetect->IsFeatureSupported(Utils::CFS_F16C);
  auto add = [this](std::initializer_list<const char*> features) {
    for (const char* feature : features)
      m_forcedCpuFeatures.push_back(feature);
  };
  // The ">=" tests rely on the enumerators being ordered by tier, while the "==" tests add
  // features that later tiers do not inherit from here. CPU_TARVO5, for example, gets the AVX-512
  // group of CPU_TARVO4 and "+avx512vnni", but not "+clwb"; CPU_TARVO7 lists "+clwb" itself.
  if (cpu == Utils::CPU_TARVO2)
    add({"+avx"});
  if (cpu == Utils::CPU_TARVO3)
    add({"+avx2"});
  if (cpu >= Utils::CPU_TARVO2 && f16c)
    add({"+f16c"});
  if (cpu >= Utils::CPU_TARVO4)
    add({"+avx512f", "+avx512cd", "+avx512bw", "+avx512dq", "+avx512vl", "+pku"});
  if (cpu == Utils::CPU_TARVO4)
    add({"+clwb"});
  if (cpu >= Utils::CPU_TARVO5)
    add({"+avx512vnni"});
  if (cpu >= Utils::CPU_TARVO6)
    add({"+avx512vbmi", "+avx512ifma", "+avx512vbmi2", "+avx512bitalg", "+avx512vpopcntdq"});
  if (cpu == Utils::CPU_TARVO7)
    add({"+wbnoinvd", "+clwb", "+pconfig"});
  if (cpu >= Utils::CPU_TARVO8)
    add({"+amx-tile", "+amx-int8", "+amx-bf16", "+avx512fp16", "+avx512bf16"});
  if (cpu >= Utils::CPU_TARVO9)
    add({"+amx-fp16", "+prefetchi"});
  m_pCPUDetect->ResetCPU(cpu, std::vector<std::string>(m_forcedCpuFeatures.begin(),
                                                       m_forcedCpuFeatures.end()));
}

CPUCompiler::CPUCompiler(const ICompilerConfig& config) : Compiler(config) {
  {
    std::lock_guard<std::mutex> lock(g_selectionMutex);
    SelectCpu(config.GetCpuArch(), config.GetCpuFeatures());
  }
  // Only the library is fetched here. Its modules are parsed on a thread's first call to
  // GetOrLoadBuiltinModules, which also fetches the library if this step was skipped.
  if (config.GetLoadBuiltins()) {
    std::lock_guard<std::recursive_mutex> lock(m_builtinModuleMutex);
    manager().GetOrLoadCPULibrary(m_pCPUDetect);
  }
  // The profiler's JIT listener is not part of this LLVM: none is made.
  LLVMInitializeX86AsmParser();
}

CPUCompiler::~CPUCompiler() {
  // The modules live in the base's contexts and go first.
  m_builtinModules.clear();
}

// The result stays owned by the map: it is valid until the same thread forces a reload or the
// compiler is destroyed.
BuiltinModules* CPUCompiler::GetOrLoadBuiltinModules(bool forceReload) {
  std::lock_guard<std::recursive_mutex> lock(m_builtinModuleMutex);
  const std::thread::id thread = std::this_thread::get_id();
  auto found = m_builtinModules.find(thread);
  if (found != m_builtinModules.end()) {
    if (!forceReload)
      return found->second.get();
    // The old entry goes before the new modules are loaded, so if loading throws, the thread has
    // no entry and its next call tries again.
    m_builtinModules.erase(found);
  }
  CPUBuiltinLibrary* library = manager().GetOrLoadCPULibrary(m_pCPUDetect);
  auto modules = std::make_unique<BuiltinModules>(LoadBuiltinModules(library));
  BuiltinModules* result = modules.get();
  m_builtinModules[thread] = std::move(modules);
  return result;
}

llvm::SmallVector<llvm::Module*, 2>& CPUCompiler::GetBuiltinModuleList() {
  return GetOrLoadBuiltinModules(false)->GetBuiltinModuleList();
}

// Only the calling thread's modules are replaced; those of other threads stay as they were loaded.
void CPUCompiler::SetBuiltinModules(const std::string& cpuName, const std::string& cpuFeatures) {
  {
    std::lock_guard<std::mutex> lock(g_selectionMutex);
    SelectCpu(cpuName, cpuFeatures);
  }
  GetOrLoadBuiltinModules(true);
}

} // namespace Zemyx::OpenCL::DeviceBackend
