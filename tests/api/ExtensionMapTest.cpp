#include "ExtensionFunctionMap.h"
#include "ExtensionFunctionTable.h"
#include "TracingControl.h"

#include <gtest/gtest.h>

#include <CL/cl.h>
#include <CL/cl_ext_zemyx.h>

#include <algorithm>
#include <iterator>
#include <string>

using namespace Zemyx::OpenCL::Framework;


TEST(ExtensionMapTest, HoldsFortySixSortedNames)
{
    const ExtensionFunctionEntry* begin = ExtensionFunctionTableBegin();
    const ExtensionFunctionEntry* end = ExtensionFunctionTableEnd();
    EXPECT_EQ(46, std::distance(begin, end));
    EXPECT_TRUE(std::is_sorted(begin, end, [](const auto& a, const auto& b) { return a.name < b.name; }));
    EXPECT_TRUE(std::adjacent_find(begin, end, [](const auto& a, const auto& b) {
                    return a.name == b.name;
                }) == end);
}

TEST(ExtensionMapTest, AnswersByName)
{
    struct Case
    {
        const char* name;
        void* expected;
    };
    const Case cases[] = {
        {"clIcdGetPlatformIDsKHR", reinterpret_cast<void*>(&clGetPlatformIDs)},
        {"clCreateCommandBufferKHR", reinterpret_cast<void*>(&clCreateCommandBufferKHR)},
        {"clHostMemAllocZEMYX", reinterpret_cast<void*>(&clHostMemAllocZEMYX)},
        {"clEnableTracingZEMYX", reinterpret_cast<void*>(&clEnableTracingZEMYX)},
        // Core functions are not extension functions.
        {"clGetPlatformIDs", nullptr},
        {"clGetExtensionFunctionAddress", nullptr},
        {"", nullptr},
        {"clHostMemAllocZEMYXX", nullptr},
        {"clHostMemAlloc", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetExtensionFunctionAddress(c.name)) << (c.name ? c.name : "NULL");
}

TEST(ExtensionMapTest, ExportedLookupsHonourThePlatform)
{
    cl_platform_id platform = nullptr;
    ASSERT_EQ(CL_SUCCESS, clGetPlatformIDs(1, &platform, nullptr));
    EXPECT_NE(nullptr, clGetExtensionFunctionAddressForPlatform(platform, "clCreateCommandBufferKHR"));
    EXPECT_NE(nullptr, clGetExtensionFunctionAddressForPlatform(nullptr, "clCreateCommandBufferKHR"));
    int foreign = 0;
    EXPECT_EQ(nullptr, clGetExtensionFunctionAddressForPlatform(
                           reinterpret_cast<cl_platform_id>(&foreign), "clCreateCommandBufferKHR"));
    EXPECT_EQ(nullptr, clGetExtensionFunctionAddress(nullptr));
    EXPECT_EQ(reinterpret_cast<void*>(&clGetPlatformIDs),
              clGetExtensionFunctionAddress("clIcdGetPlatformIDsKHR"));
}

TEST(ExtensionMapTest, ImageRecordersAnswerThroughTheirModule)
{
    // An unknown command buffer: the module's code, where a placeholder
    // answered CL_INVALID_OPERATION.
    auto record = reinterpret_cast<clCommandFillImageKHRZEMYX_fn>(
        clGetExtensionFunctionAddress("clCommandFillImageKHR"));
    ASSERT_NE(nullptr, record);
    const size_t origin[3] = {0, 0, 0}, region[3] = {1, 1, 1};
    const float color[4] = {};
    EXPECT_EQ(CL_INVALID_COMMAND_BUFFER_KHR, record(nullptr, nullptr, nullptr, nullptr, color,
                                                    origin, region, 0, nullptr, nullptr, nullptr));
}

TEST(ExtensionMapTest, LiveFunctionsAnswerThroughTheirModule)
{
    auto allocate = reinterpret_cast<decltype(&clHostMemAllocZEMYX)>(
        clGetExtensionFunctionAddress("clHostMemAllocZEMYX"));
    ASSERT_EQ(&clHostMemAllocZEMYX, allocate);
    cl_int error = CL_SUCCESS;
    EXPECT_EQ(nullptr, allocate(nullptr, nullptr, 64, 0, &error));
    EXPECT_EQ(CL_INVALID_CONTEXT, error);
    EXPECT_EQ(nullptr, allocate(nullptr, nullptr, 64, 0, nullptr));
}
