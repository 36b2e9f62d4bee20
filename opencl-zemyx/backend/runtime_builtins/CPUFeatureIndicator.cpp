#include "cpu_builtin_functions.h"

#include "CPUDetect.h"
#include "CPUDispatchTable.h"

#include <cstdint>

// The feature indicators that processor-dispatch code tests, in the bit
// numbering of the dispatch feature table. Both pairs hold the same words:
// the features of what the kernel compiler targets, which never exceed the
// host's, so a forced lower tier also dispatches as that tier.
extern "C" {
uint64_t __zemyx_cpu_feature_indicator[2];
uint64_t __zemyx_cpu_feature_indicator_x[2];
void __zemyx_cpu_features_init();
void __zemyx_cpu_features_init_x();
void __zemyx_new_feature_proc_init(int32_t, int64_t);
}

namespace
{

void fillIndicator(uint64_t* words)
{
    using Zemyx::OpenCL::Utils::CPUDetect;
    const Zemyx::OpenCL::Utils::LLVMTargetCPU target = CPUDetect::GetInstance()->GetLLVMTargetCPU();
    const llvm::X86::CpuFeatureBitmap bitmap =
        llvm::X86::getTargetFeatureIndicator(target.cpu, target.features);
    // Constructors of programs finalised at the same time store the same
    // words.
    for (unsigned i = 0; i < 2; ++i)
        __atomic_store_n(&words[i], bitmap[i], __ATOMIC_RELAXED);
}

} // namespace

extern "C" void __zemyx_cpu_features_init()
{
    fillIndicator(__zemyx_cpu_feature_indicator);
}

extern "C" void __zemyx_cpu_features_init_x()
{
    fillIndicator(__zemyx_cpu_feature_indicator_x);
}

// The processor features this process may use are known without it:
// declared for link-time builds, it has nothing to set up.
extern "C" void __zemyx_new_feature_proc_init(int32_t, int64_t) {}

namespace Zemyx::OpenCL::DeviceBackend
{

std::vector<CPUBuiltinEntry> GetCPUDispatchEntries()
{
    return {
        {"__zemyx_cpu_features_init", reinterpret_cast<void*>(__zemyx_cpu_features_init)},
        {"__zemyx_cpu_features_init_x", reinterpret_cast<void*>(__zemyx_cpu_features_init_x)},
        {"__zemyx_cpu_feature_indicator", static_cast<void*>(__zemyx_cpu_feature_indicator)},
        {"__zemyx_cpu_feature_indicator_x", static_cast<void*>(__zemyx_cpu_feature_indicator_x)},
        {"__zemyx_new_feature_proc_init", reinterpret_cast<void*>(__zemyx_new_feature_proc_init)},
    };
}

} // namespace Zemyx::OpenCL::DeviceBackend
