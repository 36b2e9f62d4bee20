#include "SystemInfo.h"
#include "TopologyProvider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace Zemyx::OpenCL::Utils;

namespace
{

void FunctionInTestExecutable() {}

std::string ExecutablePath()
{
    char path[4096];
    GetProcessName(path, sizeof(path));
    return path;
}

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

/// A copy of a small system library loaded from a directory whose name holds
/// blanks, so the module-path functions see a path they must not cut.
class LibraryInBlankDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zemyx sysinfo XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = std::string(pattern) + "/lib dir";
        std::filesystem::create_directories(m_directory);
        m_library = m_directory + "/libcopy of z.so";
        std::filesystem::copy_file("/lib/x86_64-linux-gnu/libz.so.1", m_library);
        m_handle = dlopen(m_library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        m_symbol = dlsym(m_handle, "zlibVersion");
        ASSERT_NE(m_symbol, nullptr);
    }
    void TearDown() override
    {
        if (m_handle != nullptr)
            dlclose(m_handle);
        std::filesystem::remove_all(std::filesystem::path(m_directory).parent_path());
    }

    std::string m_directory;
    std::string m_library;
    void* m_handle = nullptr;
    void* m_symbol = nullptr;
};

} // namespace

TEST(ModulePath, FindsTheExecutableForAnAddressInIt)
{
    std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    char buffer[4096];
    int length = GetModulePathName(reinterpret_cast<const void*>(&FunctionInTestExecutable), buffer,
                                   sizeof(buffer));
    EXPECT_EQ(std::string(buffer), exe);
    EXPECT_EQ(length, static_cast<int>(exe.size()));

    GetModuleDirectoryImp(reinterpret_cast<const void*>(&FunctionInTestExecutable), buffer,
                          sizeof(buffer));
    EXPECT_EQ(std::string(buffer), DirectoryOf(exe));
}

TEST(ModulePath, FindsTheLibraryHoldingAnAddress)
{
    char buffer[4096];
    ASSERT_GT(GetModulePathName(reinterpret_cast<const void*>(&strlen), buffer, sizeof(buffer)), 0);
    EXPECT_NE(std::string(buffer).find("/libc.so"), std::string::npos) << buffer;
}

TEST_F(LibraryInBlankDirectory, KeepsBlanksInThePath)
{
    std::string expected = std::filesystem::canonical(m_library).string();
    char buffer[4096];
    int length = GetModulePathName(m_symbol, buffer, sizeof(buffer));
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(length, static_cast<int>(expected.size()));

    GetModuleDirectoryImp(m_symbol, buffer, sizeof(buffer));
    EXPECT_EQ(std::string(buffer), DirectoryOf(expected));
    EXPECT_EQ(buffer[strlen(buffer) - 1], '/');
}

TEST_F(LibraryInBlankDirectory, CutsALongPathToTheBuffer)
{
    char buffer[8];
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(GetModulePathName(m_symbol, buffer, sizeof(buffer)), 7);
    EXPECT_EQ(std::string(buffer), std::filesystem::canonical(m_library).string().substr(0, 7));
}

TEST(ModulePath, RefusesUnusableBuffersAndUnmappedAddresses)
{
    char buffer[64];
    const void* address = reinterpret_cast<const void*>(&FunctionInTestExecutable);
    EXPECT_EQ(GetModulePathName(address, nullptr, 64), 0);

    buffer[0] = 'x';
    EXPECT_EQ(GetModulePathName(address, buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'x');
    GetModuleDirectoryImp(address, buffer, 0);
    EXPECT_EQ(buffer[0], 'x');
    GetModuleDirectoryImp(address, nullptr, 64);

    // Size 1 leaves room only for the terminator.
    GetModuleDirectoryImp(address, buffer, 1);
    EXPECT_EQ(buffer[0], '\0');

    // Page 0 is never mapped.
    buffer[0] = 'x';
    EXPECT_EQ(GetModulePathName(reinterpret_cast<const void*>(16), buffer, sizeof(buffer)), 0);
    EXPECT_EQ(buffer[0], '\0');
    buffer[0] = 'x';
    GetModuleDirectoryImp(reinterpret_cast<const void*>(16), buffer, sizeof(buffer));
    EXPECT_EQ(buffer[0], '\0');
}

TEST(ModulePath, ClangRuntimePathUsesTheBuildsLlvmMajor)
{
    std::string path = GetClangRuntimePath();
    // The test executable links the utilities statically, so the "library
    // directory" is the executable's.
    std::string exeDirectory = DirectoryOf(ExecutablePath());
    EXPECT_EQ(path.rfind(exeDirectory.substr(0, exeDirectory.size() - 1) + "/clang/22/lib/", 0), 0u)
        << path;
    EXPECT_NE(path.find("x86_64"), std::string::npos) << path;
}
