/*
 * Feeds CPUDetect made-up processors and checks the tier it picks, the feature map after a reset,
 * its name tables and the LLVM target it derives. A made-up host is a name and a feature list
 * behind ICPUInfoSource, usually built by Detect; other tests query the real machine through
 * HostCPUInfoSource and GetInstance. Targets meant for the compiler go through Subtarget, so
 * LLVM's own rules on which feature implies which decide what counts as enabled, not a comparison
 * of strings. The test of the real machine takes its second opinion from /proc/cpuinfo and skips
 * that part where no flags are found.
 */
#include "CPUDetect.h"

#include <gtest/gtest.h>
#include <llvm/ADT/Twine.h>
#include <llvm/MC/MCSubtargetInfo.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Support/TargetSelect.h>
#include <llvm/TargetParser/Triple.h>
#include <llvm/TargetParser/X86TargetParser.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

using namespace Zemyx::OpenCL::Utils;

namespace
{

// A processor described by plain values. A feature can be true, false or missing from the list
// altogether, and the tier tests use all three, because a real query reports false entries too.
class DescribedCPU : public ICPUInfoSource
{
public:
    // The default vendor is the one ClassifyVendor maps to 0, so only a test about vendors has to
    // pass another.
    DescribedCPU(std::string name, std::vector<std::pair<std::string, bool>> features,
                 std::string brand = "", std::string vendor = "GenuineZemyx")
        : m_name(std::move(name)), m_features(std::move(features)), m_brand(std::move(brand)),
          m_vendor(std::move(vendor))
    {
    }
    std::string GetHostCPUName() override { return m_name; }
    llvm::StringMap<bool> GetHostCPUFeatures() override
    {
        // Built afresh on each call. Assignment through the key means that a name listed twice
        // keeps its last value.
        llvm::StringMap<bool> map;
        for (const auto& [name, value] : m_features)
            map[name] = value;
        return map;
    }
    std::string GetBrandString() override { return m_brand; }
    std::string GetVendorString() override { return m_vendor; }

private:
    std::string m_name;
    std::vector<std::pair<std::string, bool>> m_features;
    std::string m_brand;
    std::string m_vendor;
};

// Names that are not given stay out of the list; they are not added as false.
std::vector<std::pair<std::string, bool>> AllTrue(std::initializer_list<const char*> names)
{
    std::vector<std::pair<std::string, bool>> list;
    for (const char* name : names)
        list.emplace_back(name, true);
    return list;
}

std::unique_ptr<CPUDetect> Detect(const std::string& name,
                                  std::vector<std::pair<std::string, bool>> features,
                                  const std::string& brand = "")
{
    // The source is a local that ends with this call, so the tests rely on the CPUDetect
    // constructor having read everything it needs from it.
    DescribedCPU source(name, std::move(features), brand);
    return std::make_unique<CPUDetect>(source);
}

/// A tier-6 host: what the tier selection of a typical 512-bit machine sees.
std::unique_ptr<CPUDetect> Tier6Host()
{
    // The bitalg, vbmi2 and vpopcntdq group makes this tier 6; vnni alone would give 5. With
    // wbnoinvd, clwb and pconfig absent it does not reach 7.
    return Detect("somecpu",
                  AllTrue({"sse2", "sse3", "ssse3", "sse4.1", "sse4.2", "avx", "avx2", "fma", "bmi",
                           "bmi2", "avx512f", "avx512bw", "avx512dq", "avx512vl", "avx512vnni",
                           "avx512bitalg", "avx512vbmi2", "avx512vpopcntdq"}));
}

// Returns the disabled features with their leading minus, as in "-avx2". The set drops order and
// duplicates, so callers compare contents only.
std::set<std::string> Disabled(const CPUDetect& detect)
{
    llvm::SmallVector<std::string, 8> disabled;
    detect.GetDisabledCPUFeatures(disabled);
    return std::set<std::string>(disabled.begin(), disabled.end());
}

// Reads the first line that starts with "flags", which belongs to the first processor listed. The
// result is empty when the file cannot be opened or has no such line, and the caller then skips
// its checks.
std::set<std::string> CpuinfoFlags()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("flags", 0) == 0)
        {
            // The text after the colon is split at white space. Without a colon, npos + 1 wraps to
            // 0 and the whole line is split instead.
            std::istringstream words(line.substr(line.find(':') + 1));
            return std::set<std::string>(std::istream_iterator<std::string>(words),
                                         std::istream_iterator<std::string>());
        }
    return {};
}

/// LLVM's own reading of a processor and feature list: what its x86 back end
/// would generate code for.
std::unique_ptr<llvm::MCSubtargetInfo> Subtarget(const LLVMTargetCPU& target)
{
    // A static initialised by a lambda, so registration and lookup run once, on the first call.
    // Only the native target is registered: on a machine that is not x86 the lookup finds nothing
    // and Subtarget returns null.
    static const llvm::Target* x86 = []
    {
        llvm::InitializeNativeTarget();
        std::string error;
        return llvm::TargetRegistry::lookupTarget(llvm::Triple("x86_64-unknown-linux-gnu"), error);
    }();
    if (x86 == nullptr)
        return nullptr;
    // LLVM starts from the features of the named processor and then applies the string to them, so
    // "-f16c" takes away something that x86-64-v3 brought in.
    return std::unique_ptr<llvm::MCSubtargetInfo>(x86->createMCSubtargetInfo(
        llvm::Triple("x86_64-unknown-linux-gnu"), target.cpu, target.FeatureString()));
}

bool Enables(const llvm::MCSubtargetInfo& subtarget, llvm::StringRef feature)
{
    // checkFeatures expects a sign before the name, and the plus asks whether the feature is on.
    // Implied features count: a subtarget given only "+avx2" also answers true for "avx".
    return subtarget.checkFeatures(("+" + feature).str());
}

// Tells whether LLVM's table for this subtarget has the name at all, enabled or not. The keys
// carry no sign, so callers strip it first.
bool IsKnownFeature(const llvm::MCSubtargetInfo& subtarget, llvm::StringRef feature)
{
    for (const llvm::SubtargetFeatureKV& entry : subtarget.getAllProcessorFeatures())
        if (feature == entry.Key)
            return true;
    return false;
}

// Returns the value of the first line that starts with the field name, or an empty string if there
// is none.
std::string CpuinfoField(const std::string& field)
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind(field, 0) == 0)
        {
            // The value starts two places after the colon, past the blank that follows it. For a
            // line such as "x:" the colon is at 1 and 1 + 2 exceeds the size 2, so the guard
            // returns an empty string where substr would throw.
            size_t colon = line.find(':');
            return colon == std::string::npos || colon + 2 > line.size() ? ""
                                                                         : line.substr(colon + 2);
        }
    return "";
}

} // namespace

TEST(CPUDetect, SelectsTheTierFromTheFeatures)
{
    struct Case
    {
        const char* what;
        const char* hostName;
        std::vector<std::pair<std::string, bool>> features;
        ECPU expected;
    };
    // Many rows come in pairs that differ by one feature, to pin down each tier's condition. A
    // tier does not ask for the features of those below it: the amx rows reach 8 and 9 without
    // avx512bw. A group with one member missing falls back to the best tier that is complete, so
    // amx without bf16 but with avx2 gives 3. Tier 10 needs both the host name and the tier-9
    // features.
    const std::vector<Case> cases = {
        {"nothing", "oldcpu", {}, CPU_NONE},
        {"sse4.1 only", "oldcpu", AllTrue({"sse2", "sse4.1"}), CPU_NONE},
        {"sse4.2", "cpu", AllTrue({"sse4.2"}), CPU_TARVO1},
        {"sse4.2 reported false", "cpu", {{"sse4.2", false}, {"avx", false}}, CPU_NONE},
        {"avx", "cpu", AllTrue({"sse4.2", "avx"}), CPU_TARVO2},
        {"avx2", "cpu", AllTrue({"sse4.2", "avx", "avx2"}), CPU_TARVO3},
        {"avx2 reported false",
         "cpu",
         {{"sse4.2", true}, {"avx", true}, {"avx2", false}},
         CPU_TARVO2},
        {"512-bit base", "cpu", AllTrue({"avx2", "avx512bw", "avx512dq", "avx512vl"}), CPU_TARVO4},
        {"512-bit base without vl", "cpu", AllTrue({"avx2", "avx512bw", "avx512dq"}), CPU_TARVO3},
        {"vnni", "cpu", AllTrue({"avx512bw", "avx512dq", "avx512vl", "avx512vnni"}), CPU_TARVO5},
        {"vnni without bitalg", "cpu",
         AllTrue(
             {"avx512bw", "avx512dq", "avx512vl", "avx512vnni", "avx512vbmi2", "avx512vpopcntdq"}),
         CPU_TARVO5},
        {"bitalg group", "cpu",
         AllTrue({"avx512bw", "avx512dq", "avx512vl", "avx512bitalg", "avx512vbmi2",
                  "avx512vpopcntdq"}),
         CPU_TARVO6},
        {"bitalg group with all of wbnoinvd clwb pconfig", "cpu",
         AllTrue({"avx512bitalg", "avx512vbmi2", "avx512vpopcntdq", "wbnoinvd", "clwb", "pconfig"}),
         CPU_TARVO7},
        {"bitalg group without pconfig", "cpu",
         AllTrue({"avx512bitalg", "avx512vbmi2", "avx512vpopcntdq", "wbnoinvd", "clwb"}),
         CPU_TARVO6},
        {"amx", "cpu", AllTrue({"avx512bitalg", "amx-tile", "amx-int8", "amx-bf16"}), CPU_TARVO8},
        {"amx without bf16", "cpu", AllTrue({"avx2", "amx-tile", "amx-int8"}), CPU_TARVO3},
        {"amx with fp16 and prefetchi", "cpu",
         AllTrue({"amx-tile", "amx-int8", "amx-bf16", "amx-fp16", "prefetchi"}), CPU_TARVO9},
        {"fp16 and prefetchi without the amx base", "cpu",
         AllTrue({"avx2", "amx-fp16", "prefetchi"}), CPU_TARVO3},
        {"tier-9 features on a host named tarvo10", "tarvo10",
         AllTrue({"amx-tile", "amx-int8", "amx-bf16", "amx-fp16", "prefetchi"}), CPU_TARVO10},
        {"a host named tarvo10 without the tier-9 features", "tarvo10",
         AllTrue({"amx-tile", "amx-int8", "amx-bf16"}), CPU_TARVO8},
    };
    for (const Case& c : cases)
    {
        // A new object for each row, so no row sees the features of another.
        auto detect = Detect(c.hostName, c.features);
        EXPECT_EQ(detect->GetCPU(), c.expected) << c.what;
        // Construction keeps the host's name; only ResetCPU names the tier.
        EXPECT_EQ(detect->GetCPUName(), c.hostName) << c.what;
        EXPECT_EQ(detect->IsCPUSupported(), c.expected != CPU_NONE) << c.what;
    }
}

TEST(CPUDetect, UnsupportedHostIsReportedNotFatal)
{
    // The list stops at ssse3, short of the sse4.2 that tier 1 needs. Construction must still
    // succeed, leaving it to the caller to ask for the error text.
    auto detect = Detect("oldcpu", AllTrue({"sse2", "sse3", "ssse3"}));
    EXPECT_EQ(detect->GetCPU(), CPU_NONE);
    EXPECT_FALSE(detect->IsCPUSupported());
    EXPECT_EQ(detect->GetUnsupportedCPUError(), "oldcpu: Unsupported CPU!");

    auto supported = Tier6Host();
    EXPECT_TRUE(supported->IsCPUSupported());
    // An empty text means that there is no error, in step with IsCPUSupported.
    EXPECT_EQ(supported->GetUnsupportedCPUError(), "");
}

TEST(CPUDetect, ReadsFeaturesThroughTheIdentifierTable)
{
    auto detect = Tier6Host();
    EXPECT_TRUE(detect->IsFeatureSupported(CFS_AVX512VNNI));
    EXPECT_TRUE(detect->IsFeatureSupported(CFS_SSE42));
    EXPECT_FALSE(detect->IsFeatureSupported(CFS_AMXTILE)); // not in the map
    // CFS_NONE names no feature, and 99 and -1 are no valid identifiers on either side of the
    // range. Each must read as unsupported rather than index past the table.
    EXPECT_FALSE(detect->IsFeatureSupported(CFS_NONE));
    EXPECT_FALSE(detect->IsFeatureSupported(static_cast<ECPUFeatureSupport>(99)));
    EXPECT_FALSE(detect->IsFeatureSupported(static_cast<ECPUFeatureSupport>(-1)));
    EXPECT_TRUE(detect->HasAVX512Tarvo4());
    EXPECT_TRUE(detect->HasAVX512Tarvo6());
    EXPECT_FALSE(detect->HasTarvo8());
    EXPECT_FALSE(detect->HasTarvo9());

    // The names are in LLVM's spelling, with dots and hyphens, because they serve as keys into the
    // feature map. The kernel writes the same features as sse4_1 and amx_tile.
    EXPECT_STREQ(GetCPUFeatureName(CFS_NONE), "none");
    EXPECT_STREQ(GetCPUFeatureName(CFS_SSE41), "sse4.1");
    EXPECT_STREQ(GetCPUFeatureName(CFS_AVX512VPOPCNTDQ), "avx512vpopcntdq");
    EXPECT_STREQ(GetCPUFeatureName(CFS_AMXTILE), "amx-tile");
    EXPECT_STREQ(GetCPUFeatureName(CFS_F16C), "f16c");
    // An identifier without an entry gives a null pointer, which differs from CFS_NONE, whose name
    // is "none".
    EXPECT_EQ(GetCPUFeatureName(static_cast<ECPUFeatureSupport>(34)), nullptr);
}

// LLVM reports every feature it knows for the host, true or false, so each
// name of the table must appear as a key.
TEST(CPUDetect, EveryFeatureNameIsKnownToLLVM)
{
    llvm::StringMap<bool> host = HostCPUInfoSource().GetHostCPUFeatures();
    // Stops here on an empty map, which would otherwise report every name as unknown.
    ASSERT_FALSE(host.empty());
    // Starts after CFS_NONE, since "none" is no LLVM feature. Only the presence of the key is
    // tested, so the host need not have the feature.
    for (int id = CFS_SSE2; id <= CFS_LAST; ++id)
    {
        const char* name = GetCPUFeatureName(static_cast<ECPUFeatureSupport>(id));
        EXPECT_TRUE(host.count(name)) << name;
    }
}

TEST(CPUDetect, ResetCPUSetsTheTierFeaturesThenTheList)
{
    struct Case
    {
        ECPU cpu;
        std::vector<std::string> list;
        std::vector<const char*> enabled;
        std::set<std::string> disabled;
    };
    // Enabling pulls in what a feature needs, and disabling takes along what depends on it.
    // "+avx2" on tier 1 also turns on avx and fma, while "-avx" on tier 3 also disables avx2 and
    // fma. "-sse4.1" takes sse4.2 with it but leaves avx2 on. A sign other than plus disables, as
    // "?pku" shows by coming out as "-pku".
    const std::vector<Case> cases = {
        {CPU_TARVO3, {"-avx2"}, {"sse2", "sse4.2", "avx", "bmi", "bmi2"}, {"-avx2", "-fma"}},
        {CPU_TARVO1, {"+avx2"}, {"sse4.1", "sse4.2", "avx", "avx2", "fma"}, {}},
        {CPU_TARVO2, {}, {"sse2", "sse3", "ssse3", "sse4.1", "sse4.2", "avx"}, {}},
        {CPU_TARVO3, {"-avx"}, {"sse4.2", "bmi"}, {"-avx", "-avx2", "-fma"}},
        {CPU_TARVO3, {"-sse4.1"}, {"sse3", "avx2"}, {"-sse4.1", "-sse4.2"}},
        {CPU_TARVO4,
         {"+avx512f", "+avx512bw", "-bmi2", "?pku"},
         {"avx2", "avx512f", "avx512bw"},
         {"-bmi2", "-pku"}},
        // Later entries override earlier ones, and the implied disables come last.
        {CPU_TARVO3, {"+fma", "-avx2", "+avx2"}, {"avx"}, {"-avx2", "-fma"}},
        // An entry without a name after its sign is ignored.
        {CPU_TARVO1, {"", "+", "+avx"}, {"sse4.2", "avx"}, {}},
    };
    for (const Case& c : cases)
    {
        // Every row starts from a tier-6 host, which has more than the tiers it is reset to. That
        // gives the vnni check below its point: the host has the feature, yet the reset must drop
        // it.
        auto detect = Tier6Host();
        detect->ResetCPU(c.cpu, c.list);
        std::string what = std::string(CPUDetect::GetCPUName(c.cpu)) + " " +
                           std::to_string(c.list.size()) + " entries";
        EXPECT_EQ(detect->GetCPU(), c.cpu) << what;
        EXPECT_EQ(detect->GetCPUName(), CPUDetect::GetCPUName(c.cpu)) << what;
        // lookup gives false for a missing key as well as for one stored as false, so either would
        // fail here.
        for (const char* name : c.enabled)
            EXPECT_TRUE(detect->GetCPUFeatures().lookup(name)) << what << ": " << name;
        EXPECT_EQ(Disabled(*detect), c.disabled) << what;
        // Nothing beyond the tier and the list is enabled.
        EXPECT_FALSE(detect->IsFeatureSupported(CFS_AVX512VNNI)) << what;
        // The host side stays as detected.
        EXPECT_TRUE(detect->IsFeatureSupportedOnHost(CFS_AVX512VNNI)) << what;
        EXPECT_TRUE(detect->IsFeatureSupportedOnHost(CFS_AVX2)) << what;
    }
}

TEST(CPUDetect, ResetCPUToAnUnknownTierIsInvalid)
{
    auto detect = Tier6Host();
    // 42 lies outside the enumeration. The call must return normally and show the problem through
    // the name alone.
    detect->ResetCPU(static_cast<ECPU>(42), {});
    EXPECT_EQ(detect->GetCPUName(), "invalid");
    detect->ResetCPU(CPU_NONE, {});
    EXPECT_EQ(detect->GetCPUName(), "invalid");
    // With no tier to add features, ssse3 is still set but sse4.1 is not, although this host has
    // both. The map therefore comes from the reset and not from the host.
    EXPECT_TRUE(detect->GetCPUFeatures().lookup("ssse3"));
    EXPECT_FALSE(detect->GetCPUFeatures().lookup("sse4.1"));
}

TEST(CPUDetect, KernelPropertiesCPUId)
{
    auto detect = Tier6Host();
    detect->ResetCPU(CPU_TARVO3, {});
    // The identifier follows the tier that was set, not the host: the same tier-6 host yields
    // feature values 7, 6 and 0 for tiers 3, 2 and 1.
    CPUId id = detect->GetCPUIdForKernelPropertiesSerialize();
    EXPECT_EQ(id.m_CPU, 3u);
    EXPECT_EQ(id.m_CPUFeatures, 7u);
    EXPECT_TRUE(id.m_is64BitOS);
    EXPECT_EQ(id.str(), "CPU: 3, CPUFeatures: 7, m_is64BitOS: 1");

    detect->ResetCPU(CPU_TARVO2, {});
    EXPECT_EQ(detect->GetCPUIdForKernelPropertiesSerialize().m_CPUFeatures, 6u);
    detect->ResetCPU(CPU_TARVO1, {});
    EXPECT_EQ(detect->GetCPUIdForKernelPropertiesSerialize().str(),
              "CPU: 1, CPUFeatures: 0, m_is64BitOS: 1");
}

TEST(CPUDetect, NameAndArchitectureTables)
{
    // Names must match exactly. Another case, a trailing blank, a number out of range and even the
    // "invalid" that GetCPUName can return all give CPU_NONE.
    const std::pair<const char*, ECPU> names[] = {
        {"tarvo1", CPU_TARVO1}, {"tarvo4", CPU_TARVO4}, {"tarvo10", CPU_TARVO10},
        {"tarvo0", CPU_NONE},   {"", CPU_NONE},         {"TARVO4", CPU_NONE},
        {"tarvo4 ", CPU_NONE},  {"tarvo11", CPU_NONE},  {"invalid", CPU_NONE},
    };
    for (const auto& [name, cpu] : names)
        EXPECT_EQ(CPUDetect::GetCPUByName(name), cpu) << '"' << name << '"';
    EXPECT_EQ(CPUDetect::GetCPUByName(nullptr), CPU_NONE);

    // Goes through every tier up to CPU_LAST, so a new tier whose name is missing from either
    // direction of the mapping fails here.
    for (int cpu = CPU_TARVO1; cpu <= CPU_LAST; ++cpu)
        EXPECT_EQ(CPUDetect::GetCPUByName(CPUDetect::GetCPUName(static_cast<ECPU>(cpu))), cpu);

    EXPECT_STREQ(GetCPUArchString(CPU_NONE), "CPU_UNKNOWN");
    EXPECT_STREQ(GetCPUArchString(CPU_TARVO1), "CPU_TARVO1");
    EXPECT_STREQ(GetCPUArchString(CPU_TARVO9), "CPU_TARVO9");
    // The architecture strings stop at tier 9. Tier 10 gives a null pointer, although it does have
    // a processor name.
    EXPECT_EQ(GetCPUArchString(CPU_TARVO10), nullptr);

    EXPECT_TRUE(CPUDetect::isTransposeSizeSupported(-2));
    EXPECT_FALSE(CPUDetect::isTransposeSizeSupported(-1));
    EXPECT_FALSE(CPUDetect::isTransposeSizeSupported(4));
}

TEST(CPUDetect, BrandFamilyAndVendor)
{
    // The family is found by searching for a text anywhere in the brand, so leading blanks do no
    // harm. The marks are part of that text: "Vask" without "(TM)" gives 0. In the last row Olvo
    // stands first in the brand, yet Plen wins with 2.
    const std::pair<const char*, unsigned int> brands[] = {
        {"", 0},
        {"Zemyx(R) Vask(TM) i7 CPU @ 2.40GHz", 1},
        {"Zemyx(R) Plen(TM) CPU", 2},
        {"Zemyx(R) Halbrin(R) Gold", 3},
        {"Zemyx(R) Murasco(R) CPU", 4},
        {"  Zemyx(R) Olvo(R) CPU", 5},
        {"Zemyx(R) Vask CPU", 0},
        {"Some Other CPU", 0},
        // The first text of the table that occurs wins.
        {"Zemyx(R) Olvo(R) Zemyx(R) Plen(TM)", 2},
    };
    for (const auto& [brand, family] : brands)
    {
        DescribedCPU source("cpu", AllTrue({"sse4.2"}), brand);
        CPUDetect detect(source);
        EXPECT_EQ(detect.GetCPUBrandString(), brand);
        EXPECT_EQ(detect.GetCPUBrandFamily(), family) << '"' << brand << '"';
    }

    EXPECT_EQ(CPUDetect::ClassifyVendor("GenuineZemyx"), 0u);
    // Any vendor that is not recognised gives 2, and so does an empty string.
    EXPECT_EQ(CPUDetect::ClassifyVendor("SomeVendorXY"), 2u);
    EXPECT_EQ(CPUDetect::ClassifyVendor(""), 2u);

    // An unknown vendor does not change what the processor is classified as.
    DescribedCPU unknownVendor("cpu", AllTrue({"sse4.2", "avx", "avx2"}), "", "SomeVendorXY");
    CPUDetect detect(unknownVendor);
    EXPECT_EQ(detect.GetHostVendor(), 2u);
    EXPECT_EQ(detect.GetCPU(), CPU_TARVO3);
    EXPECT_TRUE(detect.IsCPUSupported());
}

TEST(CPUDetect, MapsTiersToGenericLLVMProcessors)
{
    struct Case
    {
        ECPU cpu;
        const char* llvmCPU;
        std::vector<std::string> features;
    };
    // Each tier is a generic LLVM level plus the features that level lacks or that the tier names
    // itself. Tier 2 sits between two levels, hence x86-64-v2 with avx added. An unknown tier
    // falls back to plain x86-64 with no additions, like CPU_NONE.
    const std::vector<Case> cases = {
        {CPU_NONE, "x86-64", {}},
        {CPU_TARVO1, "x86-64-v2", {}},
        {CPU_TARVO2, "x86-64-v2", {"+avx"}},
        {CPU_TARVO3, "x86-64-v3", {}},
        {CPU_TARVO4, "x86-64-v4", {"+avx512bw", "+avx512dq", "+avx512vl"}},
        {CPU_TARVO5, "x86-64-v4", {"+avx512bw", "+avx512dq", "+avx512vl", "+avx512vnni"}},
        {CPU_TARVO6,
         "x86-64-v4",
         {"+avx512bw", "+avx512dq", "+avx512vl", "+avx512vnni", "+avx512bitalg", "+avx512vbmi2",
          "+avx512vpopcntdq"}},
        {CPU_TARVO9,
         "x86-64-v4",
         {"+avx512bw", "+avx512dq", "+avx512vl", "+avx512vnni", "+avx512bitalg", "+avx512vbmi2",
          "+avx512vpopcntdq", "+wbnoinvd", "+clwb", "+pconfig", "+amx-tile", "+amx-int8",
          "+amx-bf16", "+amx-fp16", "+prefetchi"}},
        {static_cast<ECPU>(11), "x86-64", {}},
    };
    for (const Case& c : cases)
    {
        // This static form looks at the tier alone. The member of the same name, used further
        // down, also takes the host and the disabled features into account.
        LLVMTargetCPU target = CPUDetect::GetLLVMTargetCPU(c.cpu);
        EXPECT_EQ(target.cpu, c.llvmCPU) << c.cpu;
        EXPECT_EQ(target.features, c.features) << c.cpu;
        // parseArchX86 gives CK_None for a name LLVM does not have, which catches a misspelt
        // processor.
        EXPECT_NE(llvm::X86::parseArchX86(target.cpu), llvm::X86::CK_None) << target.cpu;
    }
    // Tier 10 is told from tier 9 by the host name only, so both hand the compiler the same
    // features.
    EXPECT_EQ(CPUDetect::GetLLVMTargetCPU(CPU_TARVO10).features,
              CPUDetect::GetLLVMTargetCPU(CPU_TARVO9).features);

    // Every feature a tier adds is one LLVM knows.
    llvm::StringMap<bool> host = HostCPUInfoSource().GetHostCPUFeatures();
    for (const std::string& feature : CPUDetect::GetLLVMTargetCPU(CPU_TARVO10).features)
        EXPECT_TRUE(host.count(feature.substr(1))) << feature;
}

// The real host: the tier must be the one its own features allow, checked
// against the kernel's view of the processor rather than against LLVM's.
TEST(CPUDetect, DetectsThisMachine)
{
    // Repeated calls must give the same object, which the comparison of pointers below checks.
    CPUDetect* detect = CPUDetect::GetInstance();
    ASSERT_NE(detect, nullptr);
    EXPECT_EQ(detect, CPUDetect::GetInstance());
    EXPECT_TRUE(detect->Is64BitOS());

    // Re-classifying LLVM's own answers gives the same tier.
    HostCPUInfoSource host;
    llvm::StringMap<bool> features = host.GetHostCPUFeatures();
    std::vector<std::pair<std::string, bool>> list;
    // False entries are copied too, so the second classification gets exactly what LLVM reported.
    for (const auto& entry : features)
        list.emplace_back(entry.first().str(), entry.second);
    // The host name is passed along because the choice of tier 10 depends on it.
    EXPECT_EQ(Detect(host.GetHostCPUName(), list)->GetCPU(), detect->GetCPU());

    std::set<std::string> flags = CpuinfoFlags();
    if (flags.empty())
        GTEST_SKIP() << "no flags in /proc/cpuinfo";
    // True only if the kernel lists every one of the names, which are in its own spelling with
    // underscores.
    auto has = [&flags](std::initializer_list<const char*> names) {
        return std::all_of(names.begin(), names.end(),
                           [&](const char* n) { return flags.count(n); });
    };

    // A lower bound on the tier. The tests run upwards and later ones overwrite earlier ones, so a
    // processor with avx2, the 512-bit base and avx512_vnni passes through 3 and ends at 5. Tiers
    // 7, 9 and 10 are not worked out here, which is why the detected tier is compared with "at
    // least".
    int lowest = 0;
    if (has({"sse4_2"}))
        lowest = 1;
    if (has({"avx"}))
        lowest = 2;
    if (has({"avx2"}))
        lowest = 3;
    if (has({"avx512bw", "avx512dq", "avx512vl"}))
        lowest = has({"avx512_vnni"}) ? 5 : 4;
    if (has({"avx512_bitalg", "avx512_vbmi2", "avx512_vpopcntdq"}))
        lowest = 6;
    if (has({"amx_tile", "amx_int8", "amx_bf16"}))
        lowest = 8;
    EXPECT_GE(detect->GetCPU(), lowest);
    // The upper bound: every tier from 8 up needs the amx base, so without amx_tile nothing above
    // 7 is possible.
    EXPECT_LE(detect->GetCPU(), has({"amx_tile"}) ? CPU_TARVO10 : CPU_TARVO7);
    EXPECT_EQ(detect->IsFeatureSupportedOnHost(CFS_AVX2), flags.count("avx2") == 1);
    EXPECT_EQ(detect->IsFeatureSupportedOnHost(CFS_SSE42), flags.count("sse4_2") == 1);

    std::string vendor = CpuinfoField("vendor_id");
    if (!vendor.empty())
    {
        // Compares the vendor obtained by the static query with the one the kernel reports, after
        // both went through the same classification.
        EXPECT_EQ(CPUDetect::GetVendor(), CPUDetect::ClassifyVendor(vendor));
        EXPECT_EQ(detect->GetHostVendor(), CPUDetect::GetVendor());
    }
    // The brand string is at most the 48 bytes of the three CPUID leaves.
    EXPECT_LE(detect->GetCPUBrandString().size(), 48u);
}

// A virtual machine may mask any one feature of a tier. Whatever the tier
// selection makes of such a host, the processor and features handed to LLVM
// must not let it emit an instruction the host lacks: checked by LLVM's own
// subtarget over every feature its host query knows.
TEST(CPUDetect, CompilerTargetNeverExceedsTheHost)
{
    // LLVM's host query names each feature it knows, true or false. Only the keys are used here,
    // so the machine running the test does not affect the made-up hosts.
    const llvm::StringMap<bool> known = HostCPUInfoSource().GetHostCPUFeatures();
    ASSERT_FALSE(known.empty());
    llvm::SmallVector<llvm::StringRef, 16> baselineList;
    llvm::X86::getFeaturesForCPU("x86-64", baselineList);
    // Features of plain x86-64 are never masked below: it is the lowest processor a tier maps to,
    // so every target assumes them. 64bit is added by hand to be left alone as well.
    std::set<std::string> baseline(baselineList.begin(), baselineList.end());
    baseline.insert("64bit");

    // Stops at 9 because tier 10 has the same features and would need a host of that name.
    for (int tier = CPU_TARVO1; tier <= CPU_TARVO9; ++tier)
    {
        // A host that has exactly what the tier means.
        auto full = Subtarget(CPUDetect::GetLLVMTargetCPU(static_cast<ECPU>(tier)));
        ASSERT_NE(full, nullptr);
        std::vector<std::pair<std::string, bool>> tierHost;
        // Every known feature is listed with what LLVM enables for the tier, including those that
        // are only implied, as a real host would report them.
        for (const auto& entry : known)
            tierHost.emplace_back(entry.first().str(), Enables(*full, entry.first()));

        auto exact = Detect("cpu", tierHost);
        // Closes the circle: the features that a tier expands to must be classified as that same
        // tier.
        EXPECT_EQ(exact->GetCPU(), tier);
        auto exactTarget = Subtarget(exact->GetLLVMTargetCPU());
        // With nothing masked the match must be exact, so a feature lost is as much a failure as
        // one gained.
        for (const auto& [name, has] : tierHost)
            EXPECT_EQ(Enables(*exactTarget, name), has) << "tier " << tier << ": " << name;

        // One new host per feature of the tier. Features the tier lacks are passed over, since
        // masking them would change nothing.
        for (const auto& [masked, has] : tierHost)
        {
            if (!has || baseline.count(masked))
                continue;
            std::vector<std::pair<std::string, bool>> host = tierHost;
            // Only the masked feature is cleared. Those that depend on it stay true, so the host
            // may claim avx2 without avx, and the target has to cope with that.
            for (auto& entry : host)
                if (entry.first == masked)
                    entry.second = false;
            auto detect = Detect("cpu", host);
            const LLVMTargetCPU target = detect->GetLLVMTargetCPU();
            auto subtarget = Subtarget(target);
            const std::string what = "tier " + std::to_string(tier) + " without " + masked + " (" +
                                     target.cpu + " " + target.FeatureString() + ")";
            // Only features the host lacks are checked, both the masked one and those beyond the
            // tier. Losing others along with the masked one is allowed.
            for (const auto& [name, hostHas] : host)
                if (!hostHas)
                {
                    EXPECT_FALSE(Enables(*subtarget, name)) << what << ": " << name;
                }
            // Every entry is a feature LLVM knows: an unknown one would be
            // warned about on every compilation.
            for (const std::string& feature : target.features)
                EXPECT_TRUE(IsKnownFeature(*subtarget, feature.substr(1)))
                    << what << ": " << feature;
        }
    }

    // The reproductions: a tier-6 host masking avx512vnni stays tier 6; a
    // tier-3 host without f16c and a tier-1 host without popcnt keep their
    // tier; none gets the masked feature.
    struct Case
    {
        ECPU tier;
        const char* masked;
    };
    for (const Case& c :
         {Case{CPU_TARVO6, "avx512vnni"}, Case{CPU_TARVO3, "f16c"}, Case{CPU_TARVO3, "movbe"},
          Case{CPU_TARVO1, "popcnt"}, Case{CPU_TARVO1, "cx16"}})
    {
        auto full = Subtarget(CPUDetect::GetLLVMTargetCPU(c.tier));
        std::vector<std::pair<std::string, bool>> host;
        // Takes the tier's full feature set and turns off just the masked one.
        for (const auto& entry : known)
            host.emplace_back(entry.first().str(),
                              entry.first() != c.masked && Enables(*full, entry.first()));
        auto detect = Detect("cpu", host);
        EXPECT_EQ(detect->GetCPU(), c.tier) << c.masked;
        const std::string features = detect->GetLLVMTargetCPU().FeatureString();
        // Leaving the feature out is not enough: x86-64-v3 already contains f16c and movbe, and
        // x86-64-v2 contains popcnt and cx16. The string has to take it away with an explicit
        // minus.
        EXPECT_NE(features.find(std::string("-") + c.masked), std::string::npos) << features;
        EXPECT_EQ(features.find(std::string("+") + c.masked), std::string::npos) << features;
    }
}

// A re-targeted tier keeps its list's disables and is still bounded by the
// host: a tier above the host gets none of what the host lacks.
TEST(CPUDetect, RetargetedCompilerTargetKeepsDisablesAndTheHostBound)
{
    // A 512-bit host without amx, wbnoinvd, pconfig, clwb, popcnt or lzcnt
    // (LLVM takes f16c as part of avx512f, so it has that).
    auto detect = Detect(
        "somecpu", AllTrue({"sse2", "sse3", "ssse3", "sse4.1", "sse4.2", "avx", "avx2", "fma",
                            "f16c", "bmi", "bmi2", "avx512f", "avx512bw", "avx512dq", "avx512vl",
                            "avx512vnni", "avx512bitalg", "avx512vbmi2", "avx512vpopcntdq"}));
    detect->ResetCPU(CPU_TARVO3, {"-avx2"});
    auto subtarget = Subtarget(detect->GetLLVMTargetCPU());
    // The disabled feature does not lower the processor level; it is taken out through the feature
    // string instead. fma goes with avx2, while avx and bmi2 stay.
    EXPECT_EQ(detect->GetLLVMTargetCPU().cpu, "x86-64-v3");
    EXPECT_FALSE(Enables(*subtarget, "avx2"));
    EXPECT_FALSE(Enables(*subtarget, "fma"));
    EXPECT_TRUE(Enables(*subtarget, "avx"));
    EXPECT_TRUE(Enables(*subtarget, "bmi2"));

    // A second reset starts over: the "-avx2" of the first no longer applies, as the check for
    // avx2 below shows.
    detect->ResetCPU(CPU_TARVO8, {});
    subtarget = Subtarget(detect->GetLLVMTargetCPU());
    // The amx group, wbnoinvd, pconfig and clwb would come from the tier, while avx512cd, popcnt
    // and lzcnt come with x86-64-v4. Both sources must be cut down to what the host has.
    for (const char* lacking : {"amx-tile", "amx-int8", "amx-bf16", "wbnoinvd", "pconfig", "clwb",
                                "avx512cd", "popcnt", "lzcnt"})
        EXPECT_FALSE(Enables(*subtarget, lacking)) << lacking;
    for (const char* present : {"avx512bw", "avx512vnni", "avx512bitalg", "avx2", "sse4.2"})
        EXPECT_TRUE(Enables(*subtarget, present)) << present;

    // Entries are joined with commas and no blanks, the form LLVM parses. An empty list gives an
    // empty string.
    LLVMTargetCPU joined{"x86-64", {"+a", "-b"}};
    EXPECT_EQ(joined.FeatureString(), "+a,-b");
    EXPECT_EQ(LLVMTargetCPU{}.FeatureString(), "");
}
