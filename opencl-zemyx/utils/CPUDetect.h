#pragma once

#include <llvm/ADT/SmallVector.h>
#include <llvm/ADT/StringMap.h>

#include <string>
#include <vector>

namespace Zemyx::OpenCL::Utils
{

/// Processor tiers the kernel compiler targets, lowest first. 0 is a host the
/// runtime does not support.
enum ECPU
{
    CPU_NONE = 0,
    CPU_TARVO1 = 1,
    CPU_TARVO2 = 2,
    CPU_TARVO3 = 3,
    CPU_TARVO4 = 4,
    CPU_TARVO5 = 5,
    CPU_TARVO6 = 6,
    CPU_TARVO7 = 7,
    CPU_TARVO8 = 8,
    CPU_TARVO9 = 9,
    CPU_TARVO10 = 10,
    CPU_LAST = CPU_TARVO10,
};

/// Instruction-set features; GetCPUFeatureName gives the LLVM feature name.
enum ECPUFeatureSupport
{
    CFS_NONE = 0,
    CFS_SSE2 = 1,
    CFS_SSE3 = 2,
    CFS_SSSE3 = 3,
    CFS_SSE41 = 4,
    CFS_SSE42 = 5,
    CFS_AVX = 6,
    CFS_AVX2 = 7,
    CFS_FMA = 8,
    CFS_BMI = 9,
    CFS_BMI2 = 10,
    CFS_AVX512F = 11,
    CFS_AVX512CD = 12,
    CFS_AVX512BW = 13,
    CFS_AVX512DQ = 14,
    CFS_AVX512VL = 15,
    CFS_PKU = 16,
    CFS_CLWB = 17,
    CFS_AVX512VNNI = 18,
    CFS_AVX512VBMI = 19,
    CFS_AVX512IFMA = 20,
    CFS_AVX512BITALG = 21,
    CFS_AVX512VBMI2 = 22,
    CFS_AVX512VPOPCNTDQ = 23,
    CFS_WBNOINVD = 24,
    CFS_PCONFIG = 25,
    CFS_AMXTILE = 26,
    CFS_AMXINT8 = 27,
    CFS_AMXBF16 = 28,
    CFS_AVX512FP16 = 29,
    CFS_AVX512BF16 = 30,
    CFS_AMXFP16 = 31,
    CFS_PREFETCHI = 32,
    CFS_F16C = 33,
    CFS_LAST = CFS_F16C,
};

/// LLVM feature name of a feature identifier; null for an unknown identifier.
const char* GetCPUFeatureName(ECPUFeatureSupport feature);

/// Architecture text the front end turns into a preprocessor definition for a
/// tier ("CPU_UNKNOWN", "CPU_TARVO1", ... "CPU_TARVO9"); null for tiers beyond
/// the table, which get no definition.
const char* GetCPUArchString(ECPU cpu);

/// What a tier means to LLVM: a generic x86-64 processor and the features to
/// add to it or take from it.
struct LLVMTargetCPU
{
    std::string cpu;
    std::vector<std::string> features; // each "+name" or "-name"

    /// The features joined by "," as LLVM's target machines take them.
    std::string FeatureString() const;
};

/// The value recorded with serialized kernel properties.
struct CPUId
{
    unsigned int m_CPU = CPU_NONE;
    unsigned int m_CPUFeatures = 0;
    bool m_is64BitOS = true;

    /// "CPU: <tier>, CPUFeatures: <features>, m_is64BitOS: <0|1>".
    std::string str() const;
};

/// Where CPUDetect learns about the host processor. The default source asks LLVM
/// and the CPUID instruction; tests inject others to classify processors the
/// machine does not have.
class ICPUInfoSource
{
public:
    virtual ~ICPUInfoSource() = default;
    /// LLVM's name of the host processor ("generic" when LLVM does not know it).
    virtual std::string GetHostCPUName() = 0;
    /// The host's features by LLVM feature name.
    virtual llvm::StringMap<bool> GetHostCPUFeatures() = 0;
    /// The processor brand string; empty when the processor has none.
    virtual std::string GetBrandString() = 0;
    /// The 12-character vendor text of CPUID leaf 0.
    virtual std::string GetVendorString() = 0;
};

/// The real host, through LLVM's host queries and CPUID.
class HostCPUInfoSource : public ICPUInfoSource
{
public:
    std::string GetHostCPUName() override;
    llvm::StringMap<bool> GetHostCPUFeatures() override;
    std::string GetBrandString() override;
    std::string GetVendorString() override;
};

/// Decides the processor tier the kernel compiler targets and the features it
/// may use. The host features never change; the target side changes only
/// through ResetCPU, which must not run concurrently with readers.
class CPUDetect
{
public:
    /// The process-wide instance, describing the real host.
    static CPUDetect* GetInstance();

    /// Classifies the processor `source` describes; the source is only read
    /// here.
    explicit CPUDetect(ICPUInfoSource& source);
    ~CPUDetect();
    CPUDetect(const CPUDetect&) = delete;
    CPUDetect& operator=(const CPUDetect&) = delete;

    bool IsFeatureSupported(ECPUFeatureSupport feature) const;
    bool IsFeatureSupportedOnHost(ECPUFeatureSupport feature) const;

    /// Tier predicates on the target features.
    bool HasAVX512Tarvo4() const;
    bool HasAVX512Tarvo6() const;
    bool HasTarvo8() const;
    bool HasTarvo9() const;

    /// The tier named exactly `name`; CPU_NONE for null or any other text.
    static ECPU GetCPUByName(const char* name);
    /// Name of a tier ("tarvo1" ...); "invalid" outside 1 to 10.
    static const char* GetCPUName(ECPU cpu);

    /// Re-targets to `cpu` with the implicit features of that tier, then the
    /// signed feature strings ("+name" enables, any other sign disables).
    void ResetCPU(ECPU cpu, const std::vector<std::string>& features);

    /// Appends "-name" for every target feature that is false.
    void GetDisabledCPUFeatures(llvm::SmallVectorImpl<std::string>& features) const;

    CPUId GetCPUIdForKernelPropertiesSerialize() const;

    /// Vendor code of the real host from the CPUID leaf-0 text: 0 for
    /// "GenuineZemyx", 2 for any other. Nothing derives double-precision
    /// support from it.
    static unsigned int GetVendor();
    /// The same classification of a given vendor text.
    static unsigned int ClassifyVendor(const std::string& vendor);

    /// The vectorizer's transpose size: only -2 is supported.
    static bool isTransposeSizeSupported(int transposeSize);

    /// The generic LLVM processor and explicit features for a tier: "x86-64"
    /// for 0, "x86-64-v2" for 1 and 2 (2 adding avx), "x86-64-v3" for 3,
    /// "x86-64-v4" for 4 and above with the features the tiers up to it add.
    /// This is what the tier means on a processor that has all of it.
    static LLVMTargetCPU GetLLVMTargetCPU(ECPU cpu);

    /// What the kernel compiler targets: the current tier's generic processor
    /// and features, never more than the host has. A "+name" the host lacks is
    /// left out; every feature the processor or the features imply that the
    /// host lacks follows as "-name" (the x86-64 baseline excepted), and then
    /// the entries of GetDisabledCPUFeatures. Code built for it runs on this
    /// host even where a virtual machine masks one feature of a tier.
    LLVMTargetCPU GetLLVMTargetCPU() const;

    ECPU GetCPU() const { return m_CPU; }
    const std::string& GetCPUName() const { return m_CPUName; }
    const std::string& GetHostCPUName() const { return m_HostCPUName; }
    const std::string& GetCPUBrandString() const { return m_CPUBrandString; }
    unsigned int GetCPUBrandFamily() const { return m_CPUBrandFamily; }
    unsigned int GetHostVendor() const { return m_HostVendor; }
    bool Is64BitOS() const { return m_is64BitOS; }
    const llvm::StringMap<bool>& GetCPUFeatures() const { return m_CPUFeatures; }
    const llvm::StringMap<bool>& GetHostCPUFeatures() const { return m_HostCPUFeatures; }

    /// False when the host is below the lowest tier; the runtime must then not
    /// come up, and GetUnsupportedCPUError says why ("<name>: Unsupported CPU!").
    bool IsCPUSupported() const { return m_UnsupportedCPUError.empty(); }
    const std::string& GetUnsupportedCPUError() const { return m_UnsupportedCPUError; }

private:
    void GetHostCPUBrandInfo(ICPUInfoSource& source);
    void SelectTier();
    static bool AllTrue(const llvm::StringMap<bool>& features,
                        std::initializer_list<const char*> names);

    bool m_is64BitOS = true;
    ECPU m_CPU = CPU_NONE;
    std::string m_CPUName;
    llvm::StringMap<bool> m_CPUFeatures;
    unsigned int m_CPUBrandFamily = 0;
    std::string m_HostCPUName;
    std::string m_CPUBrandString;
    llvm::StringMap<bool> m_HostCPUFeatures;
    unsigned int m_HostVendor = 2;
    std::string m_UnsupportedCPUError;
};

} // namespace Zemyx::OpenCL::Utils
