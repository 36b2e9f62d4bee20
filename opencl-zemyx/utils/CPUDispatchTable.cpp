/*
 * Answers name-based questions about x86 processors from two constant tables, one giving features
 * their bit positions and one giving dispatch processors their tier. Questions about a dispatch
 * processor go through one lookup, and a name it does not find ends in zero, false or an empty
 * result. Feature sets are grown in a map from what LLVM lists for a processor, extended by
 * implied features, then either packed into two 64-bit words or returned as sorted names. The only
 * state is constant or built once on first use.
 */
#include "CPUDispatchTable.h"

#include "CPUDetect.h"

#include <llvm/ADT/StringMap.h>
#include <llvm/TargetParser/X86TargetParser.h>

#include <algorithm>
#include <iterator>

namespace llvm::X86
{

namespace
{

/// The baseline of every x86-64 processor, and system features, are never
/// tested: a clone is never chosen for having them.
constexpr CpuFeatureEntry kFeatures[] = {
    {"cmov", 0, false},
    {"mmx", 1, false},
    {"popcnt", 2, true},
    {"sse", 3, false},
    {"sse2", 4, false},
    {"sse3", 5, true},
    {"ssse3", 6, true},
    {"sse4.1", 7, true},
    {"sse4.2", 8, true},
    {"avx", 9, true},
    {"avx2", 10, true},
    {"sse4a", 11, true},
    {"fma4", 12, true},
    {"xop", 13, true},
    {"fma", 14, true},
    {"avx512f", 15, true},
    {"bmi", 16, true},
    {"bmi2", 17, true},
    {"aes", 18, true},
    {"pclmul", 19, true},
    {"avx512vl", 20, true},
    {"avx512bw", 21, true},
    {"avx512dq", 22, true},
    {"avx512cd", 23, true},
    {"avx512vbmi", 24, true},
    {"avx512ifma", 25, true},
    {"avx512vpopcntdq", 26, true},
    {"avx512vbmi2", 27, true},
    {"gfni", 28, true},
    {"vpclmulqdq", 29, true},
    {"avx512vnni", 30, true},
    {"avx512bitalg", 31, true},
    {"avx512bf16", 32, true},
    {"avx512vp2intersect", 33, true},
    {"cx8", 34, false},
    {"x87", 35, false},
    {"fxsr", 36, false},
    {"cx16", 37, true},
    {"sahf", 38, true},
    {"lzcnt", 39, true},
    {"movbe", 40, true},
    {"f16c", 41, true},
    {"xsave", 42, true},
    {"xsaveopt", 43, true},
    {"xsavec", 44, true},
    {"xsaves", 45, true},
    {"fsgsbase", 46, true},
    {"rdrnd", 47, true},
    {"rdseed", 48, true},
    {"adx", 49, true},
    {"prfchw", 50, true},
    {"clflushopt", 51, true},
    {"clwb", 52, true},
    {"sha", 53, true},
    {"pku", 54, true},
    {"rdpid", 55, true},
    {"movdiri", 56, true},
    {"movdir64b", 57, true},
    {"serialize", 58, true},
    {"waitpkg", 59, true},
    {"enqcmd", 60, true},
    {"avx512fp16", 61, true},
    {"avxvnni", 62, true},
    {"crc32", 63, true},
    {"amx-tile", 64, true},
    {"amx-int8", 65, true},
    {"amx-bf16", 66, true},
    {"amx-fp16", 67, true},
    {"amx-complex", 68, true},
    {"vaes", 69, true},
    {"wbnoinvd", 70, true},
    {"pconfig", 71, true},
    {"prefetchi", 72, true},
    {"cldemote", 73, true},
    {"ptwrite", 74, false},
    {"sgx", 75, false},
    {"rtm", 76, true},
    {"tsxldtrk", 77, true},
    {"uintr", 78, true},
    {"hreset", 79, true},
    {"kl", 80, true},
    {"widekl", 81, true},
    {"avxifma", 82, true},
    {"avxneconvert", 83, true},
    {"avxvnniint8", 84, true},
    {"avxvnniint16", 85, true},
    {"cmpccxadd", 86, true},
    {"raoint", 87, true},
    {"sha512", 88, true},
    {"sm3", 89, true},
    {"sm4", 90, true},
    {"usermsr", 91, true},
    {"64bit", 92, false},
    {"invpcid", 93, false},
};
// Guards the row count only: a new row also needs its own unused bit. The highest bit here, 93,
// lands in word 1 as bit 29.
static_assert(std::size(kFeatures) == 94);

/// A dispatch processor: "generic" is the x86-64 baseline, every other
/// entry a tier of the kernel compiler.
struct DispatchProcessor
{
    const char* Name;
    char Mangling;
    Zemyx::OpenCL::Utils::ECPU Tier; ///< CPU_NONE for "generic"
};

using namespace Zemyx::OpenCL::Utils;

// tarvo1 and tarvo1b share a tier, so they differ only in their letter; no letter is used twice,
// which keeps clone names apart.
constexpr DispatchProcessor kProcessors[] = {
    {"generic", 'A', CPU_NONE},    {"tarvo1", 'B', CPU_TARVO1},  {"tarvo1b", 'C', CPU_TARVO1},
    {"tarvo2", 'D', CPU_TARVO2},   {"tarvo3", 'E', CPU_TARVO3},  {"tarvo4", 'F', CPU_TARVO4},
    {"tarvo5", 'G', CPU_TARVO5},   {"tarvo6", 'H', CPU_TARVO6},  {"tarvo7", 'I', CPU_TARVO7},
    {"tarvo8", 'J', CPU_TARVO8},   {"tarvo9", 'K', CPU_TARVO9},  {"tarvo10", 'L', CPU_TARVO10},
};

// Exact, case-sensitive match. The result points into the constant table, so it stays valid; null
// means the name is unknown.
const DispatchProcessor* findProcessor(StringRef CPU)
{
    for (const DispatchProcessor& processor : kProcessors)
        if (CPU == processor.Name)
            return &processor;
    return nullptr;
}

} // namespace

ArrayRef<CpuFeatureEntry> getCpuFeatureTable()
{
    return kFeatures;
}

CpuFeatureBitmap getCpuFeatureBitmap(ArrayRef<StringRef> Features, bool OnlyDispatchable)
{
    CpuFeatureBitmap bitmap = {0, 0};
    // Bits are ORed in, so repeated names do no harm. For example, "vaes" has bit 69 and sets bit
    // 5 of word 1. The one being shifted must be 64 bits wide, as shifts reach 63.
    for (StringRef name : Features)
        for (const CpuFeatureEntry& entry : kFeatures)
            if (name == entry.Name && (entry.Dispatchable || !OnlyDispatchable))
                bitmap[entry.Bit / 64] |= uint64_t(1) << (entry.Bit % 64);
    return bitmap;
}

CpuFeatureBitmap getTargetFeatureIndicator(StringRef CPU, ArrayRef<std::string> SignedFeatures)
{
    StringMap<bool> features;
    // Switching a feature on also switches on what it implies; switching it off also clears what
    // depends on it. So "-avx2" takes "avx512f" away too.
    auto set = [&features](StringRef name, bool enabled)
    {
        features[name] = enabled;
        updateImpliedFeatures(name, enabled, features);
    };
    SmallVector<StringRef, 64> listed;
    getFeaturesForCPU(CPU, listed);
    for (StringRef name : listed)
        set(name, true);
    // Applied after the processor's own features, and in list order, so later entries win:
    // "+avx2", "-avx" leaves both off, while the reverse order "-avx", "+avx2" leaves both on.
    // Strings shorter than two characters carry no name and are skipped.
    for (const std::string& feature : SignedFeatures)
        if (feature.size() > 1)
            set(StringRef(feature).drop_front(), feature[0] == '+');
    SmallVector<StringRef, 64> enabled;
    // Disabled features remain in the map with the value false, so they have to be filtered out
    // here.
    for (const auto& entry : features)
        if (entry.getValue())
            enabled.push_back(entry.getKey());
    // Baseline features such as "sse2" are kept, because the words describe everything the code
    // was built for, not just what may be tested.
    return getCpuFeatureBitmap(enabled, /*OnlyDispatchable=*/false);
}

bool getCPUDispatchSupported(StringRef CPU)
{
    // Works because no processor in the table has 0 as its letter.
    return getCPUDispatchMangling(CPU) != 0;
}

char getCPUDispatchMangling(StringRef CPU)
{
    const DispatchProcessor* processor = findProcessor(CPU);
    return processor ? processor->Mangling : 0;
}

StringRef getCPUDispatchLLVMCPU(StringRef CPU)
{
    const DispatchProcessor* processor = findProcessor(CPU);
    if (!processor)
        return StringRef();
    // Indexed by tier, so the order must match the enum's values, beginning with CPU_NONE. Being
    // static, the strings outlive the call, which the returned StringRef depends on.
    static const std::string names[] = {
        CPUDetect::GetLLVMTargetCPU(CPU_NONE).cpu,   CPUDetect::GetLLVMTargetCPU(CPU_TARVO1).cpu,
        CPUDetect::GetLLVMTargetCPU(CPU_TARVO2).cpu, CPUDetect::GetLLVMTargetCPU(CPU_TARVO3).cpu,
        CPUDetect::GetLLVMTargetCPU(CPU_TARVO4).cpu, CPUDetect::GetLLVMTargetCPU(CPU_TARVO5).cpu,
        CPUDetect::GetLLVMTargetCPU(CPU_TARVO6).cpu, CPUDetect::GetLLVMTargetCPU(CPU_TARVO7).cpu,
        CPUDetect::GetLLVMTargetCPU(CPU_TARVO8).cpu, CPUDetect::GetLLVMTargetCPU(CPU_TARVO9).cpu,
        CPUDetect::GetLLVMTargetCPU(CPU_TARVO10).cpu,
    };
    return names[processor->Tier];
}

bool getCPUDispatchPrefers512(StringRef CPU)
{
    const DispatchProcessor* processor = findProcessor(CPU);
    // Compares enum values, so a tier's place in the enum decides the answer.
    return processor && processor->Tier >= CPU_TARVO4;
}

SmallVector<std::string, 64> getCPUDispatchFeatures(StringRef CPU)
{
    SmallVector<std::string, 64> result;
    const DispatchProcessor* processor = findProcessor(CPU);
    if (!processor)
        return result;
    const LLVMTargetCPU target = CPUDetect::GetLLVMTargetCPU(processor->Tier);
    StringMap<bool> features;
    auto enable = [&features](StringRef name)
    {
        features[name] = true;
        updateImpliedFeatures(name, true, features);
    };
    SmallVector<StringRef, 64> listed;
    getFeaturesForCPU(target.cpu, listed);
    for (StringRef name : listed)
        enable(name);
    // Only "+" entries count here; unlike in getTargetFeatureIndicator, a "-" entry removes
    // nothing.
    for (const std::string& feature : target.features)
        if (feature.size() > 1 && feature[0] == '+')
            enable(StringRef(feature).drop_front());
    for (const auto& entry : features)
        if (entry.getValue())
            result.push_back(entry.getKey().str());
    // StringMap iterates in no useful order, so sorting is what makes the result predictable.
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace llvm::X86
