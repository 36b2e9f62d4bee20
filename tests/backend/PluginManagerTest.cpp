#include "plugin_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

using namespace Zemyx::OpenCL;

namespace
{
std::optional<std::string> g_pluginList;

bool ReadPluginList(std::string& value, const char*)
{
    if (!g_pluginList)
        return false;
    value = *g_pluginList;
    return true;
}

/// Feeds the managers a plug-in list through their environment reader and collects
/// what the test plug-ins record.
class PluginManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = std::filesystem::temp_directory_path() /
                ("zemyx-plugins-" + std::to_string(getpid()) + ".log");
        std::filesystem::remove(m_log);
        setenv("ZEMYX_TEST_PLUGIN_LOG", m_log.c_str(), 1);
    }
    void TearDown() override
    {
        g_pluginList.reset();
        unsetenv("ZEMYX_TEST_PLUGIN_LOG");
        std::filesystem::remove(m_log);
    }

    std::string Recorded() const
    {
        std::ifstream in(m_log);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string Library(const char* name)
    {
        return std::string(ZEMYX_TEST_PLUGIN_DIR) + "/lib" + name + ".so";
    }

    std::filesystem::path m_log;
};

std::string Pointer(const void* pointer)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", pointer);
    return text;
}
} // namespace

TEST_F(PluginManagerTest, UnsetOrEmptyListLoadsNothing)
{
    for (std::optional<std::string> list : {std::optional<std::string>(), std::optional<std::string>("")})
    {
        g_pluginList = list;
        PluginManager manager(&ReadPluginList);
        manager.OnReleaseProgram(nullptr);
        manager.OnCreateProgram(nullptr, 0, nullptr);
        EXPECT_EQ(0u, manager.GetPluginCount());
        EXPECT_FALSE(manager.IsDisabled());
    }
    EXPECT_EQ("", Recorded());
}

TEST_F(PluginManagerTest, DeliversTheFourEventsToEveryPluginInListedOrder)
{
    g_pluginList = Library("zemyx_test_plugin_a") + ",," + Library("zemyx_test_plugin_b");
    int kernel = 0, buffer = 0, program = 0, binary = 0, function = 0;
    const _cl_work_description_type work{2, {1, 2, 3}, {64, 32, 1}, {16, 8, 1}, 4};
    auto* kernelPtr = reinterpret_cast<const ICLDevBackendKernel_*>(&kernel);
    auto* programPtr = reinterpret_cast<const ICLDevBackendProgram_*>(&program);
    {
        PluginManager manager(&ReadPluginList);
        manager.OnCreateProgram(&binary, 40, programPtr);
        ASSERT_EQ(2u, manager.GetPluginCount());
        manager.OnCreateKernel(programPtr, kernelPtr, &function);
        manager.OnCreateBinary(kernelPtr, &work, 64, &buffer);
        manager.OnReleaseProgram(programPtr);
    }
    const std::string k = Pointer(&kernel), w = Pointer(&work), b = Pointer(&buffer),
                      p = Pointer(&program), bin = Pointer(&binary), f = Pointer(&function),
                      nil = Pointer(nullptr);
    std::string expected;
    expected += "A created " + nil + " " + nil + " " + nil + " 0\n";
    expected += "B created " + nil + " " + nil + " " + nil + " 0\n";
    for (const char* name : {"A", "B"})
        expected += std::string(name) + " program " + bin + " " + p + " " + nil + " 40\n";
    for (const char* name : {"A", "B"})
        expected += std::string(name) + " kernel " + p + " " + k + " " + f + " 0\n";
    for (const char* name : {"A", "B"})
        expected += std::string(name) + " binary " + k + " " + w + " " + b + " 64\n" + name +
                    " work 2 offset 1 2 3 global 64 32 1 local 16 8 1 threads 4\n";
    for (const char* name : {"A", "B"})
        expected += std::string(name) + " release " + p + " " + nil + " " + nil + " 0\n";
    expected += "A released " + nil + " " + nil + " " + nil + " 0\n";
    expected += "B released " + nil + " " + nil + " " + nil + " 0\n";
    EXPECT_EQ(expected, Recorded());
}

TEST_F(PluginManagerTest, ABadListIsReportedOnceAndDisablesThePlugins)
{
    struct Case
    {
        const char* what;
        std::string list;
    };
    const Case cases[] = {
        {"missing file", Library("zemyx_test_plugin_a") + "," + ZEMYX_TEST_PLUGIN_DIR + "/nothing.so"},
        {"relative path", "libzemyx_test_plugin_a.so"},
        {"not a library", std::string(ZEMYX_TEST_PLUGIN_DIR) + "/../CMakeCache.txt"},
        {"no CreatePlugin", Library("zemyx_test_not_a_plugin")},
        {"null plug-in", Library("zemyx_test_plugin_a") + "," + Library("zemyx_test_plugin_no_plugin")},
        {"plug-in without listener", Library("zemyx_test_plugin_no_listener")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(m_log);
        g_pluginList = c.list;
        PluginManager manager(&ReadPluginList);
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(manager.OnCreateProgram(nullptr, 0, nullptr));
        EXPECT_NO_THROW(manager.OnReleaseProgram(nullptr));
        EXPECT_NO_THROW(manager.OnCreateKernel(nullptr, nullptr, nullptr));
        std::string warnings = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(manager.IsDisabled());
        EXPECT_EQ(0u, manager.GetPluginCount());
        // One warning for the three events.
        EXPECT_EQ(warnings.find("plug-ins disabled"), warnings.rfind("plug-ins disabled")) << warnings;
        EXPECT_NE(std::string::npos, warnings.find("plug-ins disabled")) << warnings;
        // A plug-in loaded before the failing entry was released again and saw no event.
        EXPECT_EQ(std::string::npos, Recorded().find(" program ")) << Recorded();

        // Every manager of the back end meets the same list: the warning is
        // not repeated.
        PluginManager another(&ReadPluginList);
        testing::internal::CaptureStderr();
        another.OnCreateProgram(nullptr, 0, nullptr);
        EXPECT_TRUE(another.IsDisabled());
        EXPECT_EQ("", testing::internal::GetCapturedStderr());
    }
}

TEST_F(PluginManagerTest, DefaultReaderTakesTheListFromTheEnvironment)
{
    setenv("OCLBACKEND_PLUGINS", Library("zemyx_test_plugin_b").c_str(), 1);
    {
        PluginManager manager;
        manager.OnReleaseProgram(nullptr);
        EXPECT_EQ(1u, manager.GetPluginCount());
    }
    unsetenv("OCLBACKEND_PLUGINS");
    EXPECT_NE(std::string::npos, Recorded().find("B release"));
}
