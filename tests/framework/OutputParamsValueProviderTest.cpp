/*
 * Runs one logged API call in a forked child and compares what the logger wrote after the call's
 * result. The child gives the logger its own environment and a stdout that the parent can read
 * back. Output values are registered before the status is known, and the status then decides
 * whether they are printed.
 */
#include "ForkedChild.h"
#include "ApiLogger.h"
#include "OutputParamsValueProvider.h"

#include <gtest/gtest.h>

using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::ApiLogger;
using ZemyxTest::ForkedChild;

namespace
{

/// Logs one clGetDeviceInfo-like call with the given status and returns the
/// text after its result.
std::string LogCallWithStatus(cl_int status)
{
    ForkedChild child;
    // Set before Run, so the variable is in place when the child's code first uses the logger.
    child.Env("CL_CONFIG_USER_LOGGER", "I,stdout");
    int code = child.Run([status] {
        const char name[64] = "CPU device";
        const size_t sizeRet = 11;
        const cl_device_id devices[2] = {reinterpret_cast<cl_device_id>(0x10),
                                         reinterpret_cast<cl_device_id>(0x20)};
        const cl_uint numDevices = 2;
        ApiLogger line("clGetDeviceInfo");
        // Declared after the line it points to, so it is destroyed first and its pointer stays
        // valid.
        OutputParamsValueProvider outputs(&line);
        outputs.AddParamInfo("param_value", CL_DEVICE_NAME, name, sizeof(name));
        outputs.AddParamInfo("param_value_size_ret", 0, &sizeRet, sizeof(sizeRet), false, true);
        outputs.SetOutputListPrinter(std::make_unique<OutputListPrinter<cl_device_id>>(
            "devices", devices, &numDevices, 2));
        // The status has to be recorded before the outputs are printed: it puts ") = CL_SUCCESS"
        // ahead of the values, and a failing status suppresses them.
        line.EndApiFuncInternal(status);
        outputs.Print2Logger();
        return 0;
    });
    EXPECT_EQ(0, code);
    const std::string out = child.Stdout();
    const size_t result = out.find(") = ");
    // Drops the text before the result, which the tests do not compare. If the marker is missing,
    // the whole output is returned so that the failed comparison shows it.
    return result == std::string::npos ? out : out.substr(result);
}

} // namespace

TEST(OutputParamsValueProviderTest, PrintsValuesAndListAfterSuccess)
{
    // The size 11 appears in hexadecimal as 0xb.
    EXPECT_EQ(") = CL_SUCCESS, *param_value = \"CPU device\", *param_value_size_ret = 0xb, "
              "devices: 0x10, 0x20\n",
              LogCallWithStatus(CL_SUCCESS));
}

TEST(OutputParamsValueProviderTest, PrintsNothingAfterFailure)
{
    EXPECT_EQ(") = CL_INVALID_VALUE\n", LogCallWithStatus(CL_INVALID_VALUE));
}
