/*
 * Measures configuration lookups on an already loaded file, and the cost of loading it. The
 * benchmarks share one generated cl.cfg, written when its path is first asked for. Lookup
 * benchmarks build their reader before the timed loop, which keeps parsing out of their figures.
 */
#include "BasicCLConfigWrapper.h"
#include "ConfigFile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace Zemyx::OpenCL::Utils;

namespace
{

constexpr int kKeyCount = 64;

// A cl.cfg of kKeyCount keys in a temporary directory, removed at exit.
class BenchConfigFile
{
public:
    BenchConfigFile()
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/zemyx-bench-cfg-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_dir = pattern;
        m_path = m_dir + "/cl.cfg";
        std::ofstream out(m_path);
        for (int i = 0; i < kKeyCount; ++i)
            out << "CL_CONFIG_BENCH_KEY_" << i << " = " << i << "  # value " << i << "\n";
        out << "CL_CONFIG_CPU_FORCE_MAX_WORK_GROUP_SIZE = 16384\n";
    }
    ~BenchConfigFile()
    {
        // The file goes first: rmdir removes only an empty directory.
        unlink(m_path.c_str());
        rmdir(m_dir.c_str());
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_dir;
    std::string m_path;
};

const BenchConfigFile& File()
{
    // Built on the first call and destroyed at normal exit, so one file serves every benchmark.
    static const BenchConfigFile file;
    return file;
}

// A lookup after start-up: the environment, then the in-memory map; no file
// is touched.
void BM_ConfigReadKeyFromFile(benchmark::State& state)
{
    ConfigFile config(File().Path());
    // 64 / 2 gives key 32, which the file sets to 32, so a hit differs from the default -1.
    const std::string key = "CL_CONFIG_BENCH_KEY_" + std::to_string(kKeyCount / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(config.Read<int>(key, -1));
}
BENCHMARK(BM_ConfigReadKeyFromFile);

void BM_ConfigReadMissingKey(benchmark::State& state)
{
    ConfigFile config(File().Path());
    // The generated file has no such key.
    const std::string key = "CL_CONFIG_BENCH_ABSENT";
    for (auto _ : state)
        benchmark::DoNotOptimize(config.Read<bool>(key, false));
}
BENCHMARK(BM_ConfigReadMissingKey);

void BM_WrapperGetDeviceMaxWGSize(benchmark::State& state)
{
    BasicCLConfigWrapper wrapper;
    wrapper.Initialize(File().Path());
    for (auto _ : state)
        benchmark::DoNotOptimize(wrapper.GetDeviceMaxWGSize());
}
BENCHMARK(BM_WrapperGetDeviceMaxWGSize);

// Start-up cost, for comparison: opening and parsing the file.
void BM_ConfigParseFile(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Constructed inside the loop, so each iteration also pays for destruction.
        ConfigFile config(File().Path());
        benchmark::DoNotOptimize(&config);
    }
}
BENCHMARK(BM_ConfigParseFile);

} // namespace
