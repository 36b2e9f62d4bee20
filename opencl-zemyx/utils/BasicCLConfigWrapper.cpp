/*
 * Reads CPU device settings from a configuration file and, for the worker count, from the
 * environment first. Depending on the getter, a missing or unusable value becomes a default, is
 * clamped into range or is reported as 0. Sizes with a unit go through ParseStringToSize, whose 0
 * stands for text it refuses.
 */
#include "BasicCLConfigWrapper.h"

#include "ClUtils.h"

#include <CL/cl.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace Zemyx::OpenCL::Utils
{

namespace
{

constexpr uint64_t kMinMaxWGSize = 8192;
constexpr uint64_t kMaxMaxWGSize = 67108864;
constexpr uint64_t kDefaultLocalMemSize = 262144;
// Means that no worker count was chosen. 0 cannot serve for this, since GetNumTBBWorkers turns a
// configured 0 into 1.
constexpr uint32_t kWorkersNotSet = std::numeric_limits<uint32_t>::max();

// The worker-count warning is printed once per process.
std::once_flag g_numCusWarningOnce;

// The worker count from the environment: positive, or throws with the text
// that follows the warning.
int ParseWorkerCount(const std::string& text)
{
    // Text without a leading number, or beyond the range of int, makes stoi throw, which the
    // caller catches. Parsing stops at the first non-digit, so "8x" gives 8.
    int count = std::stoi(text);
    if (count < 1)
        throw std::logic_error(std::to_string(count) + " is used.");
    return count;
}

} // namespace

BasicCLConfigWrapper::~BasicCLConfigWrapper()
{
    delete m_pConfigFile;
    m_pConfigFile = nullptr;
}

int BasicCLConfigWrapper::Initialize(const std::string& fileName)
{
    delete m_pConfigFile;
    m_pConfigFile = new ConfigFile(fileName, "=", "#", "EndConfigFile");
    return CL_SUCCESS;
}

const ConfigFile& BasicCLConfigWrapper::Config() const
{
    // Getters called before Initialize read this empty configuration and so fall back to their
    // defaults.
    static const ConfigFile empty;
    return m_pConfigFile != nullptr ? *m_pConfigFile : empty;
}

uint64_t BasicCLConfigWrapper::GetDeviceMaxWGSize() const
{
    uint64_t size =
        Config().Read<unsigned long long>("CL_CONFIG_CPU_FORCE_MAX_WORK_GROUP_SIZE", kMinMaxWGSize);
    return std::clamp(size, kMinMaxWGSize, kMaxMaxWGSize);
}

uint32_t BasicCLConfigWrapper::GetNumTBBWorkers() const
{
    std::string text;
    if (getEnvVar(text, "SYCL_CPU_NUM_CUS") || getEnvVar(text, "MORVA_CPU_NUM_CUS"))
    {
        try
        {
            return static_cast<uint32_t>(ParseWorkerCount(text));
        }
        catch (const std::exception& error)
        {
            std::call_once(g_numCusWarningOnce,
                           [&error] {
                               reportWarning(
                                   std::string("SYCL_CPU_NUM_CUS: Value is invalid; ignored. ") +
                                   error.what());
                           });
            // An invalid environment value ends the search: the configuration file is not
            // consulted.
            return kWorkersNotSet;
        }
    }
    uint32_t workers = Config().Read<unsigned int>("CL_CONFIG_CPU_TBB_NUM_WORKERS", kWorkersNotSet);
    return workers == 0 ? 1 : workers;
}

uint64_t BasicCLConfigWrapper::GetForcedLocalMemSize() const
{
    std::string text;
    // Only a missing key gives the default; a value that is present but refused by the parser
    // gives 0.
    if (!Config().ReadInto(text, "CL_CONFIG_CPU_FORCE_LOCAL_MEM_SIZE"))
        return kDefaultLocalMemSize;
    return ParseStringToSize(text);
}

std::string BasicCLConfigWrapper::GetForcedWGSize() const
{
    std::string text;
    Config().ReadInto(text, "CL_CONFIG_CPU_FORCE_WORK_GROUP_SIZE");
    return text;
}

// Needs digits directly followed by a unit: "64KB" gives count 64, unit "KB", shift 10 and so
// 65536, while "64" alone gives 0.
uint64_t BasicCLConfigWrapper::ParseStringToSize(const std::string& text) const
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos || text[first] == '-')
        return 0;

    std::istringstream stream(text);
    uint64_t count = 0;
    stream >> std::dec >> count;
    if (stream.fail() || count == 0)
        return 0;

    // The unit follows the digits as printed back, so blanks, a sign or
    // leading zeros leave a digit at the start of the unit, which refuses it.
    const size_t digits = std::to_string(count).size();
    std::string unit = text.size() > digits ? text.substr(digits) : std::string();
    std::transform(unit.begin(), unit.end(), unit.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });

    unsigned shift;
    if (unit == "B")
        shift = 0;
    else if (unit == "K" || unit == "KB")
        shift = 10;
    else if (unit == "M" || unit == "MB")
        shift = 20;
    else if (unit == "G" || unit == "GB")
        shift = 30;
    else
        return 0;

    // Checked before shifting, as the shift would silently drop high bits; with "G" the largest
    // accepted count is 17179869183.
    if (count > (std::numeric_limits<uint64_t>::max() >> shift))
        return 0;
    return count << shift;
}

// The limits come in by value and carry the keys to look up. A setting that is missing, zero or
// refused by the parser keeps the incoming limit.
IsolationLimits BasicCLConfigWrapper::ReadIsolationLimits(IsolationLimits limits) const
{
    if (uint64_t seconds = Config().Read<uint64_t>(limits.cpuKey, 0))
        limits.cpuSeconds = seconds;
    if (uint64_t seconds = Config().Read<uint64_t>(limits.timeoutKey, 0))
        limits.wallSeconds = seconds;
    if (uint64_t bytes = ParseStringToSize(Config().Read<std::string>(limits.memoryKey, "")))
        limits.addressSpaceBytes = bytes;
    return limits;
}

} // namespace Zemyx::OpenCL::Utils
