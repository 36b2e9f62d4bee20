/*
 * Checks how two wrappers around the dynamic loader find, hold and release a shared library. Each
 * test loads a small library and calls a function in it, whose number tells which copy was mapped,
 * so the search order can be seen from outside. The tests share one process and hence one set of
 * mapped libraries, so a handle left open in one test would change what a later one sees.
 */
#include "BE_DynamicLib.h"
#include "OclDynamicLib.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <unistd.h>

using namespace Zemyx::OpenCL::Utils;
using Zemyx::OpenCL::DeviceBackend::Exceptions::DynamicLibException;
using Zemyx::OpenCL::DeviceBackend::Utils::BE_DynamicLib;

// The test libraries (tests/utils/CMakeLists.txt): "libzemyxdyn.so" sits beside
// the test executable (answering 1) and on the search path (answering 2);
// "libzemyxsys.so" only on the search path (answering 3).
namespace
{

// Gives -1 when the symbol is missing, which no test library answers, so a failed lookup cannot
// pass for a location.
int Location(const OclDynamicLib& lib)
{
    auto fn = reinterpret_cast<int (*)()>(lib.GetFunctionPtrByName("ZemyxTestLibLocation"));
    return fn ? fn() : -1;
}

std::string ExecutableDirectory()
{
    char path[4096] = {};
    // readlink adds no terminator, so the text is built from the returned length; a failure yields
    // an empty string.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string text(path, length > 0 ? length : 0);
    // Keeps the trailing slash so that a file name can be appended directly. Without any slash,
    // npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.rfind('/') + 1);
}

bool IsMapped(const std::string& path)
{
    // RTLD_NOLOAD maps nothing new, but a handle it returns still counts as a reference, so it
    // must be closed or the query itself would keep the library mapped.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

} // namespace

TEST(OclDynamicLib, FindsVersionedNameBesideTheLibraryFirst)
{
    OclDynamicLib lib;
    ASSERT_EQ(lib.Load("libzemyxdyn.so"), 0) << lib.GetError();
    EXPECT_EQ(Location(lib), 1);

    // The library's notification hook is called once, with the null pointer.
    auto calls = reinterpret_cast<int (*)()>(lib.GetFunctionPtrByName("ZemyxTestLibRegisterCalls"));
    auto registered = reinterpret_cast<void* (*)()>(
        lib.GetFunctionPtrByName("ZemyxTestLibRegisteredNotification"));
    ASSERT_TRUE(calls && registered);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(registered(), nullptr);
}

TEST(OclDynamicLib, FallsBackToTheSearchPath)
{
    OclDynamicLib lib;
    ASSERT_EQ(lib.Load("libzemyxsys.so"), 0) << lib.GetError();
    EXPECT_EQ(Location(lib), 3);
}

TEST(OclDynamicLib, NeverTriesTheUnversionedName)
{
    OclDynamicLib lib;
    // The plain name is one the loader can resolve, so the failure shows that only the suffixed
    // name was tried. A library not found gives 1, a refused second load -1.
    EXPECT_EQ(lib.Load("libc.so.6"), 1);
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_NE(lib.GetError().find("libc.so.6.2025.20.12.0"), std::string::npos)
        << lib.GetError();
    EXPECT_EQ(lib.GetFunctionPtrByName("malloc"), nullptr);
}

TEST(OclDynamicLib, SecondLoadIsRefusedAndKeepsTheFirst)
{
    OclDynamicLib lib;
    ASSERT_EQ(lib.Load("libzemyxdyn.so"), 0);
    EXPECT_EQ(lib.Load("libzemyxsys.so"), -1);
    EXPECT_EQ(lib.Load("libzemyxdyn.so"), -1);
    EXPECT_EQ(Location(lib), 1);

    lib.Close();
    EXPECT_EQ(lib.GetFunctionPtrByName("ZemyxTestLibLocation"), nullptr);
    ASSERT_EQ(lib.Load("libzemyxsys.so"), 0);
    EXPECT_EQ(Location(lib), 3);
}

TEST(OclDynamicLib, MissingSymbolIsNull)
{
    OclDynamicLib lib;
    EXPECT_EQ(lib.GetFunctionPtrByName("ZemyxTestLibLocation"), nullptr);
    ASSERT_EQ(lib.Load("libzemyxdyn.so"), 0);
    EXPECT_EQ(lib.GetFunctionPtrByName("NoSuchSymbol"), nullptr);
}

TEST(OclDynamicLib, CloseOnDestructionIsHonoured)
{
    const std::string path = ExecutableDirectory() + "libzemyxdyn.so.2025.20.12.0";
    ASSERT_FALSE(IsMapped(path));
    {
        OclDynamicLib lib(true);
        ASSERT_EQ(lib.Load("libzemyxdyn.so"), 0);
        EXPECT_TRUE(IsMapped(path));
    }
    EXPECT_FALSE(IsMapped(path));
    {
        OclDynamicLib lib(false);
        ASSERT_EQ(lib.Load("libzemyxdyn.so"), 0);
    }
    // Opened here rather than through IsMapped because the handle is needed: dlopen returns the
    // same one for a library already mapped, so closing it twice releases both references.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    // Drop the reference taken just now and the one the object left behind.
    dlclose(handle);
    dlclose(handle);
    EXPECT_FALSE(IsMapped(path));
}

TEST(BE_DynamicLib, FailureShowsAsMissingEntryPoint)
{
    BE_DynamicLib missing;
    // The result is not looked at here; the failure surfaces in the null pointer below.
    missing.Load("libzemyx-no-such-plugin.so");
    EXPECT_EQ(missing.GetFuncPtr("ZemyxTestLibLocation"), nullptr);

    BE_DynamicLib plugin;
    plugin.Load("libzemyxdyn.so");
    auto fn = reinterpret_cast<int (*)()>(plugin.GetFuncPtr("ZemyxTestLibLocation"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 1);

    DynamicLibException error("libplugin.so");
    EXPECT_STREQ(error.what(), "libplugin.so");
}
