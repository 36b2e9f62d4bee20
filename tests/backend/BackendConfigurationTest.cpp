/*
 * Checks how environment variables and device options become the LLVM option list, the global
 * flags and the CPU compiler settings handed out by BackendConfiguration. The fixture clears the
 * relevant variables, starts the configuration singleton if none is running, and leaves each case
 * to set its own variables and fill a TestOptions object. A case then asks the singleton for a
 * fresh config and compares its getters with literal values. Variables are changed through
 * ScopedEnv, so one case or table row does not leak into the next.
 */
#include "BackendTestSupport.h"
#include "ICLDevBackendOptions.h"
#include "config/BackendConfiguration.h"
#include "config/CompilerConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace Zemyx::OpenCL::DeviceBackend;

namespace {

using BackendTest::TestOptions;

/// Sets environment variables for one scope and restores them afterwards.
class ScopedEnv {
public:
  // A null value unsets the variable. Setting one name twice is fine, because each call records
  // the value it replaces.
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // getenv returns a pointer into the environment that setenv may invalidate, so the old text is
    // copied before the change. nullopt records "was unset", which differs from an empty value.
    m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    // Newest first: for X unset, then "a", then "b", the saved values are nullopt and "a"; walking
    // back sets "a" and then unsets X. Forward order would leave X at "a".
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Cleared before each case, so values from the shell that launched the tests cannot change the
// expected results.
const char* const BackendKeys[] = {"CL_DISABLE_STACK_TRACE", "CL_CONFIG_CPU_REQD_SUB_GROUP_SIZE",
                                   "CL_CONFIG_CPU_O0_VECTORIZATION", "CL_CONFIG_CPU_TARGET_ARCH",
                                   "CL_CONFIG_DUMP_FILE_NAME_PREFIX"};

// The entries ApplyRuntimeOptions always appends around the variable ones.
const std::vector<std::string> FixedTail = {
    "-vplan-allow-scalar-stores", "-sycl-kernel-max-private-mem-size=262144",
    "-machine-sink-load-instrs-threshold=0", "-machine-sink-load-blocks-threshold=0",
    "-region-splitting-iterate-threshold=100000000"};

// Copies the options into a vector so that one EXPECT_EQ checks content, order and length
// together.
std::vector<std::string> options(const GlobalCompilerConfig& config) {
  return {config.LLVMOptions().begin(), config.LLVMOptions().end()};
}

class BackendConfigurationTest : public testing::Test {
protected:
  void SetUp() override {
    for (const char* key : BackendKeys)
      env.set(key, nullptr);
    // Has to be read before Init, since afterwards an instance exists in either case and TearDown
    // could not tell who started it.
    m_started = BackendConfiguration::GetInstance() != nullptr;
    BackendConfiguration::Init();
    config = BackendConfiguration::GetInstance();
  }
  // A back end started by an earlier case keeps its configuration.
  void TearDown() override {
    if (!m_started)
      BackendConfiguration::Terminate();
  }
  // Destroyed after TearDown has run, so the cleared variables come back only once the
  // configuration has been dealt with.
  ScopedEnv env;
  BackendConfiguration* config = nullptr;
  bool m_started = false;
};

} // namespace

// Table test of the complete option list. Rows with null options expect just the load-time
// entries, while rows with a device also expect the applyHead and FixedTail entries around
// whatever the device adds.
TEST_F(BackendConfigurationTest, GlobalOptionsFromEnvironmentAndDevice) {
  using List = std::vector<std::string>;
  // Joins three lists in order. The parameters are copies, so the shared constants stay unchanged
  // when head grows.
  auto with = [](List head, List middle, List tail) {
    head.insert(head.end(), middle.begin(), middle.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const List loadOnly = {"-vector-library=KVLM"};
  const List applyHead = {"-enable-epilogue-vectorization=false", "-enable-vec-clone=false"};
  const struct {
    const char* name;
    std::vector<std::pair<const char*, const char*>> environment;
    // An empty optional means the option is not stored in the device at all, which is a different
    // input from storing 0 or false.
    std::optional<int> transposeSize;
    std::optional<bool> subGroupEmulation;
    // Split at spaces without producing empty entries: "a  b ", with its double and trailing
    // space, is expected to add exactly "a" and "b" after the fixed tail.
    std::optional<std::string> extraOptions;
    bool nullOptions;
    List expected;
  } cases[] = {
      {"null options", {}, {}, {}, {}, true, loadOnly},
      {"defaults", {}, {}, {}, {}, false, with(loadOnly, applyHead, FixedTail)},
      {"transpose 1", {}, 1, {}, {}, false,
       with(loadOnly, applyHead,
            with({"-vplan-driver=false", "-sycl-force-vf=1"}, FixedTail, {}))},
      {"transpose 7 is invalid", {}, 7, {}, {}, false,
       with(loadOnly, applyHead, with({"-sycl-force-vf=-2"}, FixedTail, {}))},
      {"transpose 16", {}, 16, {}, {}, false,
       with(loadOnly, applyHead, with({"-sycl-force-vf=16"}, FixedTail, {}))},
      {"transpose 0", {}, 0, {}, {}, false, with(loadOnly, applyHead, FixedTail)},
      {"no sub-group emulation", {}, {}, false, {}, false,
       with(loadOnly, applyHead,
            {"-vplan-allow-scalar-stores", "-sycl-enable-subgroup-emulation=false",
             "-sycl-kernel-max-private-mem-size=262144", "-machine-sink-load-instrs-threshold=0",
             "-machine-sink-load-blocks-threshold=0",
             "-region-splitting-iterate-threshold=100000000"})},
      {"extra options", {}, {}, {}, std::string("a  b "), false,
       with(loadOnly, applyHead, with(FixedTail, {"a", "b"}, {}))},
      {"empty extra options", {}, {}, {}, std::string(""), false,
       with(loadOnly, applyHead, FixedTail)},
      {"O0 vectorization off", {{"CL_CONFIG_CPU_O0_VECTORIZATION", "off"}}, {}, {}, {}, true, loadOnly},
      {"O0 vectorization OFF", {{"CL_CONFIG_CPU_O0_VECTORIZATION", "OFF"}}, {}, {}, {}, true, loadOnly},
      {"O0 vectorization on", {{"CL_CONFIG_CPU_O0_VECTORIZATION", "on"}}, {}, {}, {}, true,
       {"-vector-library=KVLM", "-sycl-enable-o0-vectorization", "-enable-o0-vectorization"}},
      {"O0 vectorization n", {{"CL_CONFIG_CPU_O0_VECTORIZATION", "n"}}, {}, {}, {}, true, loadOnly},
      {"O0 vectorization No", {{"CL_CONFIG_CPU_O0_VECTORIZATION", "No"}}, {}, {}, {}, true,
       loadOnly},
      {"O0 vectorization empty", {{"CL_CONFIG_CPU_O0_VECTORIZATION", ""}}, {}, {}, {}, true,
       loadOnly},
      {"required sub-group sizes", {{"CL_CONFIG_CPU_REQD_SUB_GROUP_SIZE", "k(8),j(16)"}}, {}, {},
       {}, true, {"-vector-library=KVLM", "-sycl-reqd-sub-group-size=k(8),j(16)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives for one row only. Without it, the row that switches O0 vectorization on would affect
    // the rows after it.
    ScopedEnv local;
    for (const auto& [key, value] : c.environment)
      local.set(key, value);
    TestOptions device;
    if (c.transposeSize)
      device.ints[CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE] = *c.transposeSize;
    // Tests whether a value is present, not the value itself, so a stored false still reaches the
    // device.
    if (c.subGroupEmulation)
      device.bools[CL_DEV_BACKEND_OPTION_SUBGROUP_EMULATION] = *c.subGroupEmulation;
    if (c.extraOptions)
      device.strings[CL_DEV_BACKEND_OPTION_LLVM_OPTIONS] = *c.extraOptions;
    // Init ran in SetUp with these variables cleared, so rows with an environment can pass only if
    // the variables are read during this call.
    GlobalCompilerConfig global =
        config->GetGlobalCompilerConfig(c.nullOptions ? nullptr : &device);
    EXPECT_EQ(c.expected, options(global));
  }
}

TEST_F(BackendConfigurationTest, GlobalFlags) {
  GlobalCompilerConfig defaults = config->GetGlobalCompilerConfig(nullptr);
  EXPECT_TRUE(defaults.DisableStackDump());
  EXPECT_FALSE(defaults.EnableTiming());
  EXPECT_EQ("", defaults.InfoOutputFile());

  ScopedEnv local;
  // The mixed-case spelling is deliberate input: "False" must count as false.
  local.set("CL_DISABLE_STACK_TRACE", "False");
  TestOptions device;
  // One string drives two results: its presence turns timing on, and its text becomes the info
  // output file.
  device.strings[CL_DEV_BACKEND_OPTION_TIME_PASSES] = "timing.txt";
  GlobalCompilerConfig set = config->GetGlobalCompilerConfig(&device);
  EXPECT_FALSE(set.DisableStackDump());
  EXPECT_TRUE(set.EnableTiming());
  EXPECT_EQ("timing.txt", set.InfoOutputFile());
}

// Being a power of two is not enough: 2 is rejected although 1 and 4 pass, and 128 lies above the
// largest accepted size. -1 and 0 are kept as they are.
TEST_F(BackendConfigurationTest, TransposeSizes) {
  for (int size : {-1, 0, 1, 4, 8, 16, 32, 64})
    EXPECT_EQ(size, parseTransposeSize(size));
  for (int size : {2, 7, 128, -3, -2})
    EXPECT_EQ(TRANSPOSE_SIZE_INVALID, parseTransposeSize(size));
}

TEST_F(BackendConfigurationTest, CompilerConfigDefaultsWithoutOptions) {
  // The second argument works inversely on GetLoadBuiltins: true gives false here, and false gives
  // true in the last check.
  std::unique_ptr<ICompilerConfig> cpu = config->GetCPUCompilerConfig(nullptr, true);
  EXPECT_EQ("auto", cpu->GetCpuArch());
  EXPECT_EQ("", cpu->GetCpuFeatures());
  EXPECT_EQ(-1, cpu->GetTransposeSize());
  EXPECT_EQ(1, cpu->GetRTLoopUnrollFactor());
  EXPECT_EQ(8192u, cpu->GetDeviceMaxWGSize());
  EXPECT_FALSE(cpu->GetLoadBuiltins());
  EXPECT_TRUE(cpu->GetUseTesko());
  EXPECT_FALSE(cpu->GetSerializeWorkGroups());
  EXPECT_EQ("", cpu->GetDumpFilenamePrefix());
  EXPECT_EQ(0, cpu->GetPassManagerType());
  EXPECT_TRUE(config->GetCPUCompilerConfig(nullptr, false)->GetLoadBuiltins());
}

// Reads the settings from the environment alone first, then adds a device while the same variables
// are still set, which shows the precedence between the two sources.
TEST_F(BackendConfigurationTest, CompilerConfigFromEnvironmentThenDevice) {
  ScopedEnv local;
  local.set("CL_CONFIG_CPU_TARGET_ARCH", "tarvo3");
  local.set("CL_CONFIG_DUMP_FILE_NAME_PREFIX", "dump/prefix");
  auto fromEnv = config->GetCPUCompilerConfig(nullptr, false);
  EXPECT_EQ("tarvo3", fromEnv->GetCpuArch());
  EXPECT_EQ("dump/prefix", fromEnv->GetDumpFilenamePrefix());

  TestOptions device;
  device.strings[CL_DEV_BACKEND_OPTION_CPU_ARCH] = "tarvo7";
  device.strings[CL_DEV_BACKEND_OPTION_CPU_FEATURES] = "+avx2";
  // Not an accepted size, so the getter must report TRANSPOSE_SIZE_INVALID instead of 7.
  device.ints[CL_DEV_BACKEND_OPTION_TRANSPOSE_SIZE] = 7;
  device.ints[CL_DEV_BACKEND_OPTION_RT_LOOP_UNROLL_FACTOR] = 4;
  device.ints[CL_DEV_BACKEND_OPTION_DEVICE_MAX_WG_SIZE] = 1024;
  device.bools[CL_DEV_BACKEND_OPTION_USE_TESKO] = false;
  device.bools[CL_DEV_BACKEND_OPTION_SERIALIZE_WORK_GROUPS] = true;
  device.bools[CL_DEV_BACKEND_OPTION_DUMP_HEURISTIC_IR] = true;
  device.bools[CL_DEV_BACKEND_OPTION_STREAMING_ALWAYS] = true;
  // The TestOptions constructor may already have filled this option and the pass manager type from
  // the environment; assigning both fixes the values compared below.
  device.ints[CL_DEV_BACKEND_OPTION_EXPENSIVE_MEM_OPTS] = 2;
  device.ints[CL_DEV_BACKEND_OPTION_PASS_MANAGER_TYPE] = 1;
  device.ints[CL_DEV_BACKEND_OPTION_SUB_GROUP_CONSTRUCTION] = -1;
  auto cpu = config->GetCPUCompilerConfig(&device, false);
  EXPECT_EQ("tarvo7", cpu->GetCpuArch()); // the device overrides the environment
  EXPECT_EQ("+avx2", cpu->GetCpuFeatures());
  EXPECT_EQ(TRANSPOSE_SIZE_INVALID, cpu->GetTransposeSize());
  EXPECT_EQ(4, cpu->GetRTLoopUnrollFactor());
  EXPECT_EQ(1024u, cpu->GetDeviceMaxWGSize());
  EXPECT_FALSE(cpu->GetUseTesko());
  EXPECT_TRUE(cpu->GetSerializeWorkGroups());
  EXPECT_TRUE(cpu->GetDumpHeuristicIRFlag());
  EXPECT_TRUE(cpu->GetStreamingAlways());
  EXPECT_EQ(2, cpu->GetExpensiveMemOpts());
  EXPECT_EQ(1, cpu->GetPassManagerType());
  EXPECT_EQ(-1, cpu->GetSubGroupConstructionMode());
  // The device sets no prefix, so the one from the environment must survive.
  EXPECT_EQ("dump/prefix", cpu->GetDumpFilenamePrefix());
}
