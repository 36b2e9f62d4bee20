/*
 * Classifies a processor into one of ten tiers and turns that tier into the processor name and
 * feature list LLVM is given. An ICPUInfoSource supplies the name, features, brand and vendor; the
 * CPUDetect constructor stores them as host facts, copies name and features to the target side and
 * picks the tier from the copy. ResetCPU may later replace the target side, while the host side
 * stays as constructed. The two meet again in the member GetLLVMTargetCPU, which takes the static
 * tier description and cuts it down to what the host has.
 */
#include "CPUDetect.h"

#include "ClUtils.h"
#include "SystemInfo.h"

#include <llvm/ADT/StringSet.h>
#include <llvm/ADT/Twine.h>
#include <llvm/TargetParser/Host.h>
#include <llvm/TargetParser/X86TargetParser.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

namespace Zemyx::OpenCL::Utils
{

namespace
{

/// Indexed by ECPUFeatureSupport.
constexpr const char* kFeatureNames[] = {
    "none",       "sse2",       "sse3",       "ssse3",        "sse4.1",      "sse4.2",
    "avx",        "avx2",       "fma",        "bmi",          "bmi2",        "avx512f",
    "avx512cd",   "avx512bw",   "avx512dq",   "avx512vl",     "pku",         "clwb",
    "avx512vnni", "avx512vbmi", "avx512ifma", "avx512bitalg", "avx512vbmi2", "avx512vpopcntdq",
    "wbnoinvd",   "pconfig",    "amx-tile",   "amx-int8",     "amx-bf16",    "avx512fp16",
    "avx512bf16", "amx-fp16",   "prefetchi",  "f16c",
};
// GetCPUFeatureName indexes by the raw enum value, so an enumerator added without a name here must
// stop the build. Only the count is checked; the order has to be kept by hand.
static_assert(std::size(kFeatureNames) == CFS_LAST + 1);

/// Indexed by ECPU; entry 0 is the name of no tier.
constexpr const char* kCPUNames[] = {
    "invalid", "tarvo1", "tarvo2", "tarvo3", "tarvo4",  "tarvo5",
    "tarvo6",  "tarvo7", "tarvo8", "tarvo9", "tarvo10",
};
static_assert(std::size(kCPUNames) == CPU_LAST + 1);

/// Indexed by ECPU; tier 10 has no entry on purpose.
constexpr const char* kCPUArchStrings[] = {
    "CPU_UNKNOWN", "CPU_TARVO1", "CPU_TARVO2", "CPU_TARVO3", "CPU_TARVO4",
    "CPU_TARVO5",  "CPU_TARVO6", "CPU_TARVO7", "CPU_TARVO8", "CPU_TARVO9",
};

/// Brand families, tested in this order; the first contained text wins.
struct BrandFamily
{
    const char* text;
    unsigned int family;
};
constexpr BrandFamily kBrandFamilies[] = {
    {"Zemyx(R) Vask(TM)", 1},   {"Zemyx(R) Plen(TM)", 2}, {"Zemyx(R) Halbrin(R)", 3},
    {"Zemyx(R) Murasco(R)", 4}, {"Zemyx(R) Olvo(R)", 5},
};

/// The features that define each tier from 4 on; a tier's LLVM feature list
/// is its own and those of every tier below it. Indexed by ECPU - CPU_TARVO4.
const std::vector<const char*> kTierFeatures[] = {
    {"avx512bw", "avx512dq", "avx512vl"},               // tarvo4
    {"avx512vnni"},                                     // tarvo5
    {"avx512bitalg", "avx512vbmi2", "avx512vpopcntdq"}, // tarvo6
    {"wbnoinvd", "clwb", "pconfig"},                    // tarvo7
    {"amx-tile", "amx-int8", "amx-bf16"},               // tarvo8
    {"amx-fp16", "prefetchi"},                          // tarvo9
    {},                                                 // tarvo10
};

// A name that is missing counts as false, so callers need not tell "absent" from "disabled". find
// is used because it adds no entry; an added false entry would show up in GetDisabledCPUFeatures.
bool IsTrue(const llvm::StringMap<bool>& features, llvm::StringRef name)
{
    auto it = features.find(name);
    return it != features.end() && it->second;
}

bool LookUp(const llvm::StringMap<bool>& features, ECPUFeatureSupport feature)
{
    const char* name = GetCPUFeatureName(feature);
    return name != nullptr && IsTrue(features, name);
}

// The one array carries the leaf in and the four registers out, in the order EAX, EBX, ECX, EDX
// that both callers rely on.
void Cpuid(unsigned int leaf, unsigned int regs[4])
{
    unsigned long long wide[4] = {leaf, 0, 0, 0};
    cl_hw_cpuid(wide);
    for (int i = 0; i < 4; ++i)
        regs[i] = static_cast<unsigned int>(wide[i]);
}

} // namespace

const char* GetCPUFeatureName(ECPUFeatureSupport feature)
{
    if (feature < CFS_NONE || feature > CFS_LAST)
        return nullptr;
    return kFeatureNames[feature];
}

const char* GetCPUArchString(ECPU cpu)
{
    // The bound is the table's own size, not CPU_LAST: tier 10 is a valid ECPU but lies one past
    // the last entry, so it gives null.
    if (cpu < CPU_NONE || static_cast<size_t>(cpu) >= std::size(kCPUArchStrings))
        return nullptr;
    return kCPUArchStrings[cpu];
}

std::string LLVMTargetCPU::FeatureString() const
{
    std::string joined;
    for (const std::string& feature : features)
    {
        // {"+avx", "-fma"} becomes "+avx,-fma"; an empty list gives an empty string.
        if (!joined.empty())
            joined += ',';
        joined += feature;
    }
    return joined;
}

std::string CPUId::str() const
{
    return "CPU: " + std::to_string(m_CPU) + ", CPUFeatures: " + std::to_string(m_CPUFeatures) +
           ", m_is64BitOS: " + (m_is64BitOS ? "1" : "0");
}

// ---------------------------------------------------------------------------
// HostCPUInfoSource

std::string HostCPUInfoSource::GetHostCPUName()
{
    return llvm::sys::getHostCPUName().str();
}

llvm::StringMap<bool> HostCPUInfoSource::GetHostCPUFeatures()
{
    return llvm::sys::getHostCPUFeatures();
}

std::string HostCPUInfoSource::GetBrandString()
{
    unsigned int regs[4];
    Cpuid(0x80000000u, regs);
    // Leaf 0x80000000 reports the highest extended leaf. The brand text occupies leaves 0x80000002
    // to 0x80000004, so all three must exist before they are read.
    if (regs[0] < 0x80000004u)
        return std::string();
    // Three leaves of 16 bytes fill 48 of the 64; the zeroes left over end the string even when
    // the text uses all 48.
    char brand[64] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf)
    {
        Cpuid(0x80000002u + leaf, regs);
        memcpy(brand + 16 * leaf, regs, 16); // EAX, EBX, ECX, EDX
    }
    return std::string(brand);
}

std::string HostCPUInfoSource::GetVendorString()
{
    unsigned int regs[4];
    Cpuid(0, regs);
    char vendor[13] = {};
    // The vendor text runs through EBX, EDX, ECX, hence the register indices 1, 3, 2. The
    // thirteenth byte of the buffer stays zero as the terminator.
    memcpy(vendor, &regs[1], 4);     // EBX
    memcpy(vendor + 4, &regs[3], 4); // EDX
    memcpy(vendor + 8, &regs[2], 4); // ECX
    return std::string(vendor);
}

// ---------------------------------------------------------------------------
// CPUDetect

CPUDetect* CPUDetect::GetInstance()
{
    // Never destroyed: builds and launches other threads run while the
    // process exits read it after the exit destructors ran.
    static CPUDetect* const instance = []
    {
        // A local source is enough, since the constructor keeps no reference to it. Threads that
        // arrive during the first call wait until the static is initialized.
        HostCPUInfoSource host;
        return new CPUDetect(host);
    }();
    return instance;
}

CPUDetect::CPUDetect(ICPUInfoSource& source)
{
    m_HostCPUName = source.GetHostCPUName();
    if (m_HostCPUName == "generic")
        reportWarning("Unknown host CPU.");
    m_HostCPUFeatures = source.GetHostCPUFeatures();
    m_HostVendor = ClassifyVendor(source.GetVendorString());
    GetHostCPUBrandInfo(source);

    // SelectTier reads the target name and features, so both copies must be made before it runs.
    m_CPUFeatures = m_HostCPUFeatures;
    m_CPUName = m_HostCPUName;
    SelectTier();

    // Reported instead of stopping the process: the device refuses to come up
    // on such a host.
    if (m_CPU == CPU_NONE)
    {
        // IsCPUSupported tests this text for emptiness. ResetCPU does not clear it, so a re-target
        // never makes an unsupported host count as supported.
        m_UnsupportedCPUError = m_CPUName + ": Unsupported CPU!";
        reportWarning(m_UnsupportedCPUError);
    }
}

CPUDetect::~CPUDetect() = default;

// Apart from tarvo9, which also asks for the tarvo8 features, a test looks only at its own tier's
// features and not at those of lower tiers. A set that has the tarvo6 features but lacks pconfig
// stays at tarvo6.
void CPUDetect::SelectTier()
{
    // Each later test that holds overrides the earlier result.
    m_CPU = CPU_NONE;
    if (IsTrue(m_CPUFeatures, "sse4.2"))
        m_CPU = CPU_TARVO1;
    if (IsTrue(m_CPUFeatures, "avx"))
        m_CPU = CPU_TARVO2;
    if (IsTrue(m_CPUFeatures, "avx2"))
        m_CPU = CPU_TARVO3;
    if (HasAVX512Tarvo4())
        m_CPU = IsTrue(m_CPUFeatures, "avx512vnni") ? CPU_TARVO5 : CPU_TARVO4;
    if (HasAVX512Tarvo6())
        m_CPU = AllTrue(m_CPUFeatures, {"wbnoinvd", "clwb", "pconfig"}) ? CPU_TARVO7 : CPU_TARVO6;
    if (HasTarvo8())
        m_CPU = CPU_TARVO8;
    // Tiers 9 and 10 have the same features here, so only the processor name separates them.
    if (HasTarvo9())
        m_CPU = m_CPUName == "tarvo10" ? CPU_TARVO10 : CPU_TARVO9;
}

void CPUDetect::GetHostCPUBrandInfo(ICPUInfoSource& source)
{
    m_CPUBrandString = source.GetBrandString();
    m_CPUBrandFamily = 0;
    // The family stays 0 when no text of the table occurs in the brand string.
    for (const BrandFamily& family : kBrandFamilies)
        if (m_CPUBrandString.find(family.text) != std::string::npos)
        {
            m_CPUBrandFamily = family.family;
            break;
        }
}

bool CPUDetect::AllTrue(const llvm::StringMap<bool>& features,
                        std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!IsTrue(features, name))
            return false;
    return true;
}

// Answers for the target, which ResetCPU may have changed; IsFeatureSupportedOnHost keeps
// answering for the processor found at construction.
bool CPUDetect::IsFeatureSupported(ECPUFeatureSupport feature) const
{
    return LookUp(m_CPUFeatures, feature);
}

bool CPUDetect::IsFeatureSupportedOnHost(ECPUFeatureSupport feature) const
{
    return LookUp(m_HostCPUFeatures, feature);
}

bool CPUDetect::HasAVX512Tarvo4() const
{
    return AllTrue(m_CPUFeatures, {"avx512bw", "avx512dq", "avx512vl"});
}

bool CPUDetect::HasAVX512Tarvo6() const
{
    return AllTrue(m_CPUFeatures, {"avx512bitalg", "avx512vbmi2", "avx512vpopcntdq"});
}

bool CPUDetect::HasTarvo8() const
{
    return AllTrue(m_CPUFeatures, {"amx-tile", "amx-int8", "amx-bf16"});
}

bool CPUDetect::HasTarvo9() const
{
    return HasTarvo8() && AllTrue(m_CPUFeatures, {"amx-fp16", "prefetchi"});
}

// The search starts at tier 1, so the text "invalid" gives CPU_NONE by falling through like any
// unknown name. Case matters.
ECPU CPUDetect::GetCPUByName(const char* name)
{
    if (name == nullptr)
        return CPU_NONE;
    for (int cpu = CPU_TARVO1; cpu <= CPU_LAST; ++cpu)
        if (strcmp(name, kCPUNames[cpu]) == 0)
            return static_cast<ECPU>(cpu);
    return CPU_NONE;
}

const char* CPUDetect::GetCPUName(ECPU cpu)
{
    if (cpu < CPU_TARVO1 || cpu > CPU_LAST)
        return kCPUNames[CPU_NONE];
    return kCPUNames[cpu];
}

// The steps go from weak to strong: the tier's implicit features, the listed entries in order,
// then the consequences of a disable. The tier is taken as given, and SelectTier does not run
// again.
void CPUDetect::ResetCPU(ECPU cpu, const std::vector<std::string>& features)
{
    m_CPU = cpu;
    m_CPUName = GetCPUName(cpu);
    m_CPUFeatures.clear();

    for (const char* name : {"sse2", "sse3", "ssse3"})
        m_CPUFeatures[name] = true;
    if (cpu >= CPU_TARVO1)
        for (const char* name : {"sse4.1", "sse4.2"})
            m_CPUFeatures[name] = true;
    if (cpu >= CPU_TARVO2)
        m_CPUFeatures["avx"] = true;
    // The implicit features end with this tier. For higher ones the AVX-512 and AMX entries come
    // only from the list, so HasTarvo8 is false after ResetCPU(CPU_TARVO8, {}) although GetCPU
    // gives 8.
    if (cpu >= CPU_TARVO3)
        for (const char* name : {"avx", "avx2", "fma", "bmi", "bmi2"})
            m_CPUFeatures[name] = true;

    auto listed = [&features](const char* text)
    { return std::find(features.begin(), features.end(), text) != features.end(); };

    // Done before the entries are applied one by one, so {"+avx2", "-fma"} still ends with fma
    // off.
    if (listed("+avx2"))
        for (const char* name : {"avx", "avx2", "fma"})
            m_CPUFeatures[name] = true;

    // An entry without a feature name after its sign names nothing.
    for (const std::string& feature : features)
        if (feature.size() > 1)
            m_CPUFeatures[feature.substr(1)] = feature[0] == '+';

    // Disabling a feature disables the ones built on it.
    if (listed("-sse4.1"))
        for (const char* name : {"sse4.1", "sse4.2"})
            m_CPUFeatures[name] = false;
    // Coming after the list, a disable wins wherever it stands: {"-avx2", "+avx2"} leaves avx2 and
    // fma off.
    if (listed("-avx2"))
        for (const char* name : {"avx2", "fma"})
            m_CPUFeatures[name] = false;
    if (listed("-avx"))
        for (const char* name : {"avx", "avx2", "fma"})
            m_CPUFeatures[name] = false;
}

// Only entries present with the value false are reported, in the map's own order; a feature with
// no entry is not.
void CPUDetect::GetDisabledCPUFeatures(llvm::SmallVectorImpl<std::string>& features) const
{
    for (const auto& entry : m_CPUFeatures)
        if (!entry.second)
            features.push_back(("-" + entry.first()).str());
}

CPUId CPUDetect::GetCPUIdForKernelPropertiesSerialize() const
{
    CPUId id;
    id.m_CPU = m_CPU;
    // avx2 is tested first because a target with it normally has avx too and would otherwise
    // record 6. With neither, the field keeps its default of 0.
    if (IsTrue(m_CPUFeatures, "avx2"))
        id.m_CPUFeatures = 7;
    else if (IsTrue(m_CPUFeatures, "avx"))
        id.m_CPUFeatures = 6;
    id.m_is64BitOS = true;
    return id;
}

// Only the platform's own vendor string is recognised; every other vendor is
// code 2. Nothing may key a capability off the vendor code: double precision
// and the instruction set follow the processor's features.
unsigned int CPUDetect::ClassifyVendor(const std::string& vendor)
{
    if (vendor == "GenuineZemyx")
        return 0;
    return 2;
}

// Asks the real processor on each call, so it can differ from GetHostVendor of an instance built
// from another source.
unsigned int CPUDetect::GetVendor()
{
    HostCPUInfoSource host;
    return ClassifyVendor(host.GetVendorString());
}

bool CPUDetect::isTransposeSizeSupported(int transposeSize)
{
    return transposeSize == -2;
}

LLVMTargetCPU CPUDetect::GetLLVMTargetCPU(ECPU cpu)
{
    LLVMTargetCPU target;
    if (cpu < CPU_TARVO1 || cpu > CPU_LAST)
    {
        target.cpu = "x86-64";
        return target;
    }
    if (cpu <= CPU_TARVO2)
    {
        target.cpu = "x86-64-v2";
        // The v2 processor does not include avx, the one thing that sets tier 2 apart from tier 1
        // here.
        if (cpu == CPU_TARVO2)
            target.features.push_back("+avx");
        return target;
    }
    if (cpu == CPU_TARVO3)
    {
        target.cpu = "x86-64-v3";
        return target;
    }
    target.cpu = "x86-64-v4";
    // Tier 5 collects rows 0 and 1: +avx512bw, +avx512dq, +avx512vl, +avx512vnni. A tier added to
    // ECPU needs a row in kTierFeatures as well, or this index runs past its end.
    for (int tier = CPU_TARVO4; tier <= cpu; ++tier)
        for (const char* name : kTierFeatures[tier - CPU_TARVO4])
            target.features.push_back(std::string("+") + name);
    return target;
}

// Take tier 4 on a host that lacks avx512dq: "+avx512dq" is dropped, yet the feature was recorded
// as implied, so "-avx512dq" is emitted and LLVM does not use it through x86-64-v4. Of the target
// features only the disabled ones are read; those ResetCPU enabled beyond the tier are not added.
LLVMTargetCPU CPUDetect::GetLLVMTargetCPU() const
{
    const LLVMTargetCPU tier = GetLLVMTargetCPU(m_CPU);

    // Every x86-64 processor has the baseline; the host query does not list
    // all of it (x87, for one).
    llvm::SmallVector<llvm::StringRef, 16> baselineList;
    llvm::X86::getFeaturesForCPU("x86-64", baselineList);
    llvm::StringSet<> baseline;
    baseline.insert(baselineList.begin(), baselineList.end());
    auto hostHas = [&](llvm::StringRef name)
    { return baseline.contains(name) || IsTrue(m_HostCPUFeatures, name); };

    // What the processor and the listed features enable, with what each of
    // them implies.
    llvm::StringMap<bool> implied;
    auto enable = [&implied](llvm::StringRef name)
    {
        // The feature is entered here because the call below adds only what it implies.
        implied[name] = true;
        llvm::X86::updateImpliedFeatures(name, true, implied);
    };
    llvm::SmallVector<llvm::StringRef, 32> processorFeatures;
    llvm::X86::getFeaturesForCPU(tier.cpu, processorFeatures);
    for (llvm::StringRef name : processorFeatures)
        enable(name);

    LLVMTargetCPU target;
    target.cpu = tier.cpu;
    for (const std::string& feature : tier.features)
    {
        // Recorded before the host is asked, so a feature the host lacks still reaches the lacking
        // set. drop_front removes the sign.
        enable(llvm::StringRef(feature).drop_front());
        if (hostHas(llvm::StringRef(feature).drop_front()))
            target.features.push_back(feature);
    }

    // Sorted, so the string is the same in every process.
    std::set<std::string> lacking;
    for (const auto& entry : implied)
        if (entry.second && !hostHas(entry.first()))
            lacking.insert(("-" + entry.first()).str());
    // LLVM applies the list from left to right, so the "-name" entries must follow the "+name"
    // ones to take effect.
    target.features.insert(target.features.end(), lacking.begin(), lacking.end());

    llvm::SmallVector<std::string, 8> disabled;
    GetDisabledCPUFeatures(disabled);
    // Skips what the lacking set already emitted. After ResetCPU(CPU_TARVO4, {"-avx512vl"}) on a
    // host that has it, the list holds "+avx512vl" and later "-avx512vl", and the later one wins.
    for (std::string& feature : disabled)
        if (!lacking.count(feature))
            target.features.push_back(std::move(feature));
    return target;
}

} // namespace Zemyx::OpenCL::Utils
