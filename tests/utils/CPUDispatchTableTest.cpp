// The dispatch tables: every feature has its own bit, the tiers' masks grow
// with the tier, and the baseline is never tested.

#include "CPUDispatchTable.h"

#include <llvm/ADT/StringMap.h>
#include <llvm/TargetParser/X86TargetParser.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace llvm;

namespace {

X86::CpuFeatureBitmap maskOf(StringRef cpu) {
    const SmallVector<std::string, 64> features = X86::getCPUDispatchFeatures(cpu);
    SmallVector<StringRef, 64> names(features.begin(), features.end());
    return X86::getCpuFeatureBitmap(names, /*OnlyDispatchable=*/true);
}

bool contains(const X86::CpuFeatureBitmap& outer, const X86::CpuFeatureBitmap& inner) {
    return (outer[0] & inner[0]) == inner[0] && (outer[1] & inner[1]) == inner[1];
}

} // namespace

TEST(CPUDispatchTable, EveryFeatureHasItsOwnBitBelow128)
{
    std::set<unsigned> bits;
    std::set<std::string> names;
    for (const X86::CpuFeatureEntry& entry : X86::getCpuFeatureTable())
    {
        EXPECT_LT(entry.Bit, 128u) << entry.Name;
        EXPECT_TRUE(bits.insert(entry.Bit).second) << entry.Name;
        EXPECT_TRUE(names.insert(entry.Name).second) << entry.Name;
    }
    EXPECT_EQ(names.size(), X86::getCpuFeatureTable().size());
}

TEST(CPUDispatchTable, BitmapsSetTheBitsOfKnownNames)
{
    struct Row
    {
        std::vector<StringRef> names;
        bool onlyDispatchable;
        X86::CpuFeatureBitmap expected;
    } rows[] = {
        {{}, true, {0, 0}},
        {{"avx2", "no-such-feature"}, true, {uint64_t(1) << 10, 0}},
        {{"amx-tile"}, true, {0, 1}},
        {{"sse2", "x87"}, true, {0, 0}},
        {{"sse2", "x87"}, false, {(uint64_t(1) << 4) | (uint64_t(1) << 35), 0}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(X86::getCpuFeatureBitmap(row.names, row.onlyDispatchable), row.expected)
            << (row.names.empty() ? "" : row.names.front().str());
}

TEST(CPUDispatchTable, TierMasksGrowAndTheBaselineIsNeverTested)
{
    EXPECT_TRUE(X86::getCPUDispatchSupported("generic"));
    EXPECT_FALSE(X86::getCPUDispatchSupported("x86-64-v3"));
    EXPECT_FALSE(X86::getCPUDispatchSupported(""));
    EXPECT_EQ(X86::getCPUDispatchMangling("nothing"), 0);
    EXPECT_EQ(maskOf("generic"), (X86::CpuFeatureBitmap{0, 0}));
    // The same processor under two names shares one mask.
    EXPECT_EQ(maskOf("tarvo1"), maskOf("tarvo1b"));
    std::set<char> letters;
    const char* tiers[] = {"tarvo1", "tarvo2", "tarvo3", "tarvo4", "tarvo5",
                           "tarvo6", "tarvo7", "tarvo8", "tarvo9", "tarvo10"};
    X86::CpuFeatureBitmap previous = maskOf("generic");
    for (const char* tier : tiers)
    {
        const X86::CpuFeatureBitmap mask = maskOf(tier);
        EXPECT_TRUE(contains(mask, previous)) << tier;
        EXPECT_NE(mask, (X86::CpuFeatureBitmap{0, 0})) << tier;
        EXPECT_TRUE(letters.insert(X86::getCPUDispatchMangling(tier)).second) << tier;
        EXPECT_EQ(X86::getCPUDispatchPrefers512(tier), X86::getCPUDispatchLLVMCPU(tier) == "x86-64-v4")
            << tier;
        previous = mask;
    }
    // What code built for a tier may use passes that tier's test.
    for (const char* tier : tiers)
    {
        std::vector<std::string> signedFeatures;
        for (const std::string& name : X86::getCPUDispatchFeatures(tier))
            signedFeatures.push_back("+" + name);
        const X86::CpuFeatureBitmap indicator =
            X86::getTargetFeatureIndicator(X86::getCPUDispatchLLVMCPU(tier), signedFeatures);
        EXPECT_TRUE(contains(indicator, maskOf(tier))) << tier;
        // The next tier's test fails on it.
        if (std::string(tier) == "tarvo3")
        {
            EXPECT_FALSE(contains(indicator, maskOf("tarvo4")));
        }
    }
    // A disabled feature drops what depends on it.
    const X86::CpuFeatureBitmap noAVX = X86::getTargetFeatureIndicator("x86-64-v3", {"-avx"});
    EXPECT_FALSE(contains(noAVX, maskOf("tarvo2")));
    EXPECT_TRUE(contains(noAVX, maskOf("tarvo1")));
}

// A tier's test is the only thing between its clone and a processor: every
// feature the clone is compiled with (its processor's, the tier's, and what
// they imply) is either in every x86-64 processor or among those tested.
TEST(CPUDispatchTable, EveryFeatureATierCloneMayUseIsTestedOrBaseline)
{
    StringMap<bool> baseline;
    SmallVector<StringRef, 32> baselineList;
    X86::getFeaturesForCPU("x86-64", baselineList);
    // LLVM's list for the processor leaves out what the 64-bit mode itself
    // guarantees.
    baselineList.push_back("sse2");
    baselineList.push_back("64bit");
    for (StringRef name : baselineList)
    {
        baseline[name] = true;
        X86::updateImpliedFeatures(name, true, baseline);
    }
    std::set<std::string> tested;
    for (const X86::CpuFeatureEntry& entry : X86::getCpuFeatureTable())
        if (entry.Dispatchable)
            tested.insert(entry.Name);
    for (const char* tier : {"tarvo1", "tarvo1b", "tarvo2", "tarvo3", "tarvo4", "tarvo5",
                             "tarvo6", "tarvo7", "tarvo8", "tarvo9", "tarvo10"})
    {
        StringMap<bool> used;
        auto enable = [&used](StringRef name)
        {
            used[name] = true;
            X86::updateImpliedFeatures(name, true, used);
        };
        SmallVector<StringRef, 64> cpuFeatures;
        X86::getFeaturesForCPU(X86::getCPUDispatchLLVMCPU(tier), cpuFeatures);
        for (StringRef name : cpuFeatures)
            enable(name);
        for (const std::string& name : X86::getCPUDispatchFeatures(tier))
            enable(name);
        for (const auto& entry : used)
        {
            if (!entry.getValue())
                continue;
            const std::string name = entry.getKey().str();
            EXPECT_TRUE(tested.count(name) != 0 || baseline.lookup(name)) << tier << ": " << name;
        }
    }
}
