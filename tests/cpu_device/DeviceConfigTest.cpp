/*
 * Checks how CPU device settings given as environment variables come out as numeric, boolean and
 * string program options, and what the device configuration answers directly. The option tests go
 * through one helper that sets variables, initializes a configuration, fills the options from it
 * and restores the environment before anything is queried. The environment is shared by the whole
 * process, so these cases must not run on parallel threads. Variables a case doesn't name keep
 * their outside values, and the checks of defaults therefore presume those are unset.
 */
#include "CPUDeviceConfig.h"
#include "ProgramConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <vector>
#include <string>

using namespace Zemyx::OpenCL::CPUDevice;

namespace
{

/// Sets environment variables for one scope and restores them after.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(const std::map<std::string, std::string>& values)
    {
        for (const auto& [name, value] : values)
        {
            const char* old = std::getenv(name.c_str());
            // The old value is copied before setenv runs, since the pointer from getenv may not
            // survive the change. An unset variable is saved as nullopt, which keeps it distinct
            // from one set to an empty string.
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnvironment()
    {
        // Map keys are unique, so each name was saved once and the order of restoring doesn't
        // matter.
        for (const auto& [name, old] : m_saved)
            if (old)
                setenv(name.c_str(), old->c_str(), 1);
            else
                unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

ProgramConfig OptionsFor(const std::map<std::string, std::string>& environment)
{
    // Must outlive the initialization and InitFromCpuConfig below; the old environment returns
    // only when the function exits.
    ScopedEnvironment scope(environment);
    CPUDeviceConfig config;
    config.Initialize("no-such-config-file.cfg");
    ProgramConfig options;
    options.InitFromCpuConfig(config);
    return options;
}

TEST(BackendOptions, AnswersByOptionId)
{
    struct Case
    {
        const char* what;
        std::map<std::string, std::string> environment;
        // Key passed to GetIntValue; several rows share one id to cover its clamping, mapping and
        // default.
        int id;
        int expected;
    } cases[] = {
        {"unroll 32 clamps to 16", {{"CL_CONFIG_CPU_RT_LOOP_UNROLL_FACTOR", "32"}}, 3, 16},
        {"unroll 0 gives 1", {{"CL_CONFIG_CPU_RT_LOOP_UNROLL_FACTOR", "0"}}, 3, 1},
        {"unroll -5 gives 1", {{"CL_CONFIG_CPU_RT_LOOP_UNROLL_FACTOR", "-5"}}, 3, 1},
        {"unroll 7 stays", {{"CL_CONFIG_CPU_RT_LOOP_UNROLL_FACTOR", "7"}}, 3, 7},
        {"unroll default 1", {}, 3, 1},
        {"vectoriser off", {{"CL_CONFIG_USE_VECTORIZER", "0"}, {"CL_CONFIG_CPU_VECTORIZER_MODE", "8"}}, 2, 1},
        {"vectoriser mode", {{"CL_CONFIG_CPU_VECTORIZER_MODE", "8"}}, 2, 8},
        {"vectoriser mode default", {}, 2, -1},
        {"pass manager NEW", {{"CL_CONFIG_LTO_PM", "NEW"}}, 22, 2},
        {"pass manager ocl", {{"CL_CONFIG_LTO_PM", "ocl"}}, 22, 1},
        {"pass manager other", {{"CL_CONFIG_LTO_PM", "legacy"}}, 22, 0},
        {"channel depth default", {{"CL_CONFIG_CHANNEL_DEPTH_EMULATION_MODE", "default"}}, 16, 1},
        {"channel depth ignore", {{"CL_CONFIG_CHANNEL_DEPTH_EMULATION_MODE", "ignore-depth"}}, 16, 2},
        {"channel depth other", {{"CL_CONFIG_CHANNEL_DEPTH_EMULATION_MODE", "strict"}}, 16, 0},
        {"channel depth absent", {}, 16, 0},
        {"expensive memory optimisations", {{"CL_CONFIG_CPU_EXPENSIVE_MEM_OPT", "3"}}, 21, 3},
        {"sub-group construction", {{"CL_CONFIG_CPU_SUB_GROUP_CONSTRUCTION", "2"}}, 23, 2},
        {"max work-group size", {}, 19, 8192},
        {"unknown id", {}, 5, -77},
        {"unknown id 24", {}, 24, -77},
    };
    for (const Case& c : cases)
    {
        ProgramConfig options = OptionsFor(c.environment);
        // The fallback -77 differs from every real answer in the table, so a row expecting -77
        // shows that the id is not recognized, while the vectoriser default of -1 is a genuine
        // answer.
        EXPECT_EQ(options.GetIntValue(c.id, -77), c.expected) << c.what;
    }
}

TEST(BackendOptions, BooleanStringAndRawQueries)
{
    ProgramConfig options = OptionsFor({{"CL_CONFIG_USE_TESKO", "1"},
                                        {"CL_CONFIG_CPU_STREAMING_ALWAYS", "yes"},
                                        {"CL_CONFIG_CPU_TARGET_ARCH", "tarvo4"},
                                        {"CL_CONFIG_CPU_TBB_NUM_WORKERS", "1"}});
    EXPECT_TRUE(options.GetBooleanValue(4, false));
    EXPECT_TRUE(options.GetBooleanValue(20, false));
    // Either variable, if set outside the test, could change the answer for id 18, so it is
    // checked only without them.
    if (!std::getenv("SYCL_CPU_NUM_CUS") && !std::getenv("MORVA_CPU_NUM_CUS"))
    {
        EXPECT_TRUE(options.GetBooleanValue(18, false));
    }
    EXPECT_TRUE(options.GetBooleanValue(3, true)) << "unknown boolean ids answer the default";
    EXPECT_STREQ(options.GetStringValue(0, "x"), "tarvo4");
    EXPECT_STREQ(options.GetStringValue(2, "dflt"), "dflt");
    // Sentinels: a failed raw query must leave value at 9.
    size_t size = 5;
    int value = 9;
    EXPECT_FALSE(options.GetValue(0, &value, &size));
    EXPECT_EQ(value, 9);

    ProgramConfig defaults = OptionsFor({});
    EXPECT_STREQ(defaults.GetStringValue(0, "x"), "auto");
    // Passing true and expecting false proves the option itself answers, not the fallback.
    EXPECT_FALSE(defaults.GetBooleanValue(4, true));
}

TEST(DeviceConfiguration, SizesAndPassManager)
{
    {
        // The block ends this scope before the second configuration is built. Both suffix forms
        // count in units of 2^20: "512MB" gives 536870912 bytes and "64M" gives 67108864.
        ScopedEnvironment scope({{"CL_CONFIG_CPU_FORCE_GLOBAL_MEM_SIZE", "512MB"},
                                 {"CL_CONFIG_CPU_FORCE_MAX_MEM_ALLOC_SIZE", "64M"}});
        CPUDeviceConfig config;
        EXPECT_EQ(config.GetForcedGlobalMemSize(), 512ull << 20);
        EXPECT_EQ(config.GetForcedMaxMemAllocSize(), 64ull << 20);
        EXPECT_EQ(config.GetNumDevices(), 1u);
        EXPECT_TRUE(config.IsHalfSupported());
    }
    CPUDeviceConfig config;
    // A value set outside the test is back in force here, so zero is expected only when there was
    // none.
    if (!std::getenv("CL_CONFIG_CPU_FORCE_GLOBAL_MEM_SIZE"))
    {
        EXPECT_EQ(config.GetForcedGlobalMemSize(), 0u);
    }
    EXPECT_EQ(config.GetVectorizerMode(), -1);
}

TEST(DeviceConfiguration, OpenCLCFeatures)
{
    // With double precision the expected total is 17 + 4 + 4 + 6 = 31; without it, one core
    // feature and the four double atomics drop out, leaving 26.
    const auto& features = CPUDeviceConfig::GetOpenCLCFeaturesWithVersion();
    // The core features, then the float atomics: add and min/max, global and
    // local, for single and double precision, and loads and stores besides
    // for half precision.
    ASSERT_EQ(features.size(), CPUDeviceConfig::IsDoubleSupported() ? 17u + 4u + 4u + 6u : 16u + 4u + 6u);
    EXPECT_STREQ(features.front().name, "__opencl_c_3d_image_writes");
    // OpenCL packs the major version above bit 22, so this is 3.0.0.
    EXPECT_EQ(features.front().version, 3u << 22);
    // Searching backwards from position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(CPUDeviceConfig::GetOpenCLCFeatures().rfind("__opencl_c_3d_image_writes __opencl_c_atomic", 0), 0u);
}

} // namespace
