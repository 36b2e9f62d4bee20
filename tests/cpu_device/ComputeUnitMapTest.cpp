/*
 * Checks how compute units are assigned to processors, mostly on machines described by hand, so
 * the results do not depend on the host. A described machine, with optional affinity and places
 * settings, goes into the calculation, which returns the map, its warnings and whether the master
 * thread may be pinned. Further tests gather the input from the running process and its
 * environment instead. Those environment tests change process-wide variables and clear them when
 * done.
 */
#include "ComputeUnitMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Zemyx::OpenCL::CPUDevice;

namespace
{

// These texts are compared for full equality, so a change of wording or punctuation in the library
// has to be repeated here.
const char* const kMaskAffinity = "SYCL_CPU_CU_AFFINITY: Value is ignored since CPU affinity mask is set.";
const char* const kMaskPlaces = "SYCL_CPU_PLACES: Value is ignored since CPU affinity mask is set.";
const char* const kOneCoreAffinity = "SYCL_CPU_CU_AFFINITY: Value is ignored since there is only one CPU core.";
const char* const kOneCorePlaces = "SYCL_CPU_PLACES: Value is ignored since there is only one CPU core.";
const char* const kNoAffinity = "SYCL_CPU_PLACES: Value is ignored since SYCL_CPU_CU_AFFINITY is not set.";
const char* const kBadAffinity =
    "SYCL_CPU_CU_AFFINITY: Value is invalid; ignored. Valid values are close, spread and master.";
const char* const kNoPlaces = "SYCL_CPU_CU_AFFINITY: Value is ignored since SYCL_CPU_PLACES is not set.";
const char* const kBadPlaces =
    "SYCL_CPU_PLACES: Value is invalid; ignored. Valid values are sockets, numa_domains, cores and threads.";
// The internal-error pair is expected when both settings are valid but the machine's layout cannot
// satisfy them.
const char* const kInternalAffinity = "SYCL_CPU_CU_AFFINITY: Value is ignored due to internal error.";
const char* const kInternalPlaces = "SYCL_CPU_PLACES: Value is ignored due to internal error.";

/// Eight processors, two sockets which are also the two NUMA nodes.
ComputeUnitMapInput Machine(bool ht, uint32_t threads)
{
    ComputeUnitMapInput in;
    in.numProcessors = 8;
    in.affinityMask = {0, 1, 2, 3, 4, 5, 6, 7};
    in.sockets = 2;
    in.numaNodes = 2;
    in.hyperThreading = ht;
    in.nodeProcessors = {{0, 1, 2, 3}, {4, 5, 6, 7}};
    // Integer division puts processors 0 to 3 in socket 0 and 4 to 7 in socket 1, matching the
    // node lists above.
    for (uint32_t p = 0; p < 8; ++p)
        in.processorToSocket[p] = p / 4;
    in.maxThreads = threads;
    return in;
}

// Takes the machine by value and returns the changed copy, so table rows can build on a temporary.
// A null setting leaves its flag false, which is different from a setting given with a bad value.
ComputeUnitMapInput With(ComputeUnitMapInput in, const char* affinity, const char* places)
{
    if (affinity)
    {
        in.affinityGiven = true;
        in.affinity = affinity;
    }
    if (places)
    {
        in.placesGiven = true;
        in.places = places;
    }
    return in;
}

// The index in each map is the compute unit and the value its processor. Spreading alternates
// between sockets, 0 4 1 5, while close with cores takes 0 2 4 6 and then 1 3 5 7. With two
// threads on a machine without hyper-threading only the first four entries are rearranged; the
// rest stay 4 5 6 7, so repeated processors there are expected.
TEST(ComputeUnitMap, PlacementTable)
{
    struct Case
    {
        const char* what;
        ComputeUnitMapInput input;
        std::vector<uint32_t> map;
    } cases[] = {
        {"master keeps order X (hyper-threads interleaved)", With(Machine(true, 8), "master", "cores"),
         {0, 2, 1, 3, 4, 6, 5, 7}},
        {"close, few threads: every other position", With(Machine(false, 2), "close", "cores"),
         {0, 2, 4, 6, 4, 5, 6, 7}},
        {"close, many threads, cores", With(Machine(false, 8), "close", "cores"),
         {0, 2, 4, 6, 1, 3, 5, 7}},
        {"close in capitals", With(Machine(false, 8), "CLOSE", "Cores"), {0, 2, 4, 6, 1, 3, 5, 7}},
        {"close, many threads, threads", With(Machine(false, 8), "close", "threads"),
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"spread, many threads, no hyper-threading", With(Machine(false, 8), "spread", "cores"),
         {0, 4, 1, 5, 2, 6, 3, 7}},
        {"spread, few threads", With(Machine(false, 2), "spread", "cores"), {0, 4, 2, 6, 4, 5, 6, 7}},
        {"spread, many threads, cores, hyper-threading", With(Machine(true, 8), "spread", "cores"),
         {0, 4, 1, 5, 2, 6, 3, 7}},
        {"spread, many threads, sockets, hyper-threading", With(Machine(true, 8), "spread", "sockets"),
         {0, 4, 2, 6, 1, 5, 3, 7}},
        {"spread, few threads, sockets, hyper-threading", With(Machine(true, 2), "spread", "sockets"),
         {0, 4, 1, 5, 3, 7, 3, 7}},
        {"spread, many threads, numa domains, hyper-threading",
         With(Machine(true, 8), "spread", "numa_domains"), {0, 4, 2, 6, 1, 5, 3, 7}},
    };
    for (const Case& c : cases)
    {
        ComputeUnitMapResult result = calculateComputeUnitMap(c.input);
        EXPECT_EQ(result.map, c.map) << c.what;
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(result.warnings.empty()) << c.what << ": " << result.warnings.front();
        EXPECT_TRUE(result.pinMasterAllowed) << c.what;
    }
}

// Each row ends in a fallback: apart from the masked and single-processor machines, the map is
// plain 0 to 7.
TEST(ComputeUnitMap, WarningsWordForWord)
{
    // Two processors whose ids are 2 and 3. The map must hold those ids, not 0 and 1, and both
    // settings are ignored.
    ComputeUnitMapInput masked = With(Machine(false, 2), "close", "cores");
    masked.numProcessors = 2;
    masked.affinityMask = {2, 3};
    ComputeUnitMapInput single = With(Machine(false, 1), "close", "cores");
    single.numProcessors = 1;
    single.affinityMask = {0};
    ComputeUnitMapInput skewed = With(Machine(true, 8), "spread", "sockets");
    // Moves processors 4 and 5 to socket 0, giving six and two instead of four and four. Spreading
    // then runs out of entries for socket 1 and must give up with the internal-error pair.
    for (auto& [processor, socket] : skewed.processorToSocket)
        socket = processor < 6 ? 0 : 1;

    struct Case
    {
        const char* what;
        ComputeUnitMapInput input;
        // The order counts too, since the whole list is compared.
        std::vector<std::string> warnings;
        // In these rows pinning is allowed once a valid affinity is accepted, even if places is
        // missing or invalid. A restricted mask, a single processor, or a missing or invalid
        // affinity rules it out.
        bool pinMaster;
        std::vector<uint32_t> map;
    } cases[] = {
        {"restricted mask", masked, {kMaskAffinity, kMaskPlaces}, false, {2, 3}},
        {"one processor", single, {kOneCoreAffinity, kOneCorePlaces}, false, {0}},
        {"places without affinity", With(Machine(false, 8), nullptr, "cores"), {kNoAffinity}, false,
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"numa domains without affinity", With(Machine(false, 8), nullptr, "numa_domains"), {}, false,
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"nothing given", Machine(false, 8), {}, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"invalid affinity", With(Machine(false, 8), "compact", "cores"), {kBadAffinity}, false,
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"affinity without places", With(Machine(false, 8), "spread", nullptr), {kNoPlaces}, true,
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"invalid places", With(Machine(false, 8), "spread", "tiles"), {kBadPlaces}, true,
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"socket lists too short", skewed, {kInternalAffinity, kInternalPlaces}, true,
         {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases)
    {
        ComputeUnitMapResult result = calculateComputeUnitMap(c.input);
        EXPECT_EQ(result.warnings, c.warnings) << c.what;
        EXPECT_EQ(result.pinMasterAllowed, c.pinMaster) << c.what;
        EXPECT_EQ(result.map, c.map) << c.what;
    }
}

TEST(ComputeUnitMap, ShortNodeListsNeverLeaveStaleEntries)
{
    ComputeUnitMapInput in = With(Machine(true, 8), "master", "cores");
    // The lists name six processors while the machine has eight, so two map entries have no
    // source. The test fixes no exact order; it only requires that those entries still hold a
    // valid processor id.
    in.nodeProcessors = {{0, 1, 2, 3}, {4, 5}};
    ComputeUnitMapResult result = calculateComputeUnitMap(in);
    ASSERT_EQ(result.map.size(), 8u);
    for (uint32_t processor : result.map)
        EXPECT_LT(processor, 8u);
}

TEST(ComputeUnitMap, GatheredInputDescribesThisProcess)
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    ASSERT_EQ(sched_getaffinity(0, sizeof(mask), &mask), 0);
    // Counted from the real mask, so the test also holds when the process is confined to some of
    // the processors.
    const uint32_t n = static_cast<uint32_t>(CPU_COUNT(&mask));
    ComputeUnitMapInput in = GatherComputeUnitMapInput(n, 2);
    ASSERT_EQ(in.affinityMask.size(), n);
    // With equal sizes already checked, each gathered id must also be one this thread may run on.
    for (uint32_t processor : in.affinityMask)
        EXPECT_TRUE(CPU_ISSET(processor, &mask));
    ComputeUnitMapResult result = calculateComputeUnitMap(in);
    EXPECT_EQ(result.map.size(), n);
}

} // namespace

namespace
{

// Each setting can come from either of two variables. The last row sets both and expects the SYCL
// one to win; the row before shows that the second name is used when the first is absent, with its
// capitals kept.
TEST(ComputeUnitMap, VariablesAndTheirAliases)
{
    struct Case
    {
        const char* syclAffinity;
        const char* aliasAffinity;
        const char* syclPlaces;
        const char* aliasPlaces;
        bool affinityGiven;
        std::string affinity;
        bool placesGiven;
        std::string places;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, false, "", false, ""},
        {nullptr, "Spread", nullptr, "Sockets", true, "Spread", true, "Sockets"},
        {"close", "spread", "threads", "cores", true, "close", true, "threads"},
    };
    for (const Case& c : cases)
    {
        // A null entry removes the variable, so neither the caller's environment nor the previous
        // row can leak into this one.
        c.syclAffinity ? setenv("SYCL_CPU_CU_AFFINITY", c.syclAffinity, 1) : unsetenv("SYCL_CPU_CU_AFFINITY");
        c.aliasAffinity ? setenv("MORVA_CPU_CU_AFFINITY", c.aliasAffinity, 1) : unsetenv("MORVA_CPU_CU_AFFINITY");
        c.syclPlaces ? setenv("SYCL_CPU_PLACES", c.syclPlaces, 1) : unsetenv("SYCL_CPU_PLACES");
        c.aliasPlaces ? setenv("MORVA_CPU_PLACES", c.aliasPlaces, 1) : unsetenv("MORVA_CPU_PLACES");
        ComputeUnitMapInput in = GatherComputeUnitMapInput(1, 1);
        EXPECT_EQ(in.affinityGiven, c.affinityGiven);
        EXPECT_EQ(in.affinity, c.affinity);
        EXPECT_EQ(in.placesGiven, c.placesGiven);
        EXPECT_EQ(in.places, c.places);
    }
    // Leaves all four unset, because later tests in this process would otherwise gather the last
    // row's values.
    for (const char* name : {"SYCL_CPU_CU_AFFINITY", "MORVA_CPU_CU_AFFINITY", "SYCL_CPU_PLACES", "MORVA_CPU_PLACES"})
        unsetenv(name);
}

} // namespace
