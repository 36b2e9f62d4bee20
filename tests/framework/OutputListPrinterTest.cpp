/*
 * Feeds OutputListPrinter arrays with different count pointers and capacities and compares the
 * exact text it builds. The count pointer and the capacity together decide how many elements are
 * read, and an optional third template argument decides how each one is written.
 */
#include "ImageFormatValuePrinter.h"
#include "OutputListPrinter.h"

#include <gtest/gtest.h>

using namespace Zemyx::OpenCL::Framework;

namespace
{
// Makes a handle from a bare number, which will do because the tests only print handles and do not
// pass them to OpenCL.
cl_device_id Handle(uintptr_t value) { return reinterpret_cast<cl_device_id>(value); }
} // namespace

TEST(OutputListPrinterTest, PrintsHandlesUpToTheCountCappedByCapacity)
{
    const cl_device_id devices[3] = {Handle(0x10), Handle(0x20), Handle(0x30)};
    cl_uint returned = 2;
    OutputListPrinter<cl_device_id> twoOfThree("devices", devices, &returned, 3);
    EXPECT_EQ("devices: 0x10, 0x20", twoOfThree.GetStringToPrint());

    // A count the caller left unset must not make the printer read past the array.
    cl_uint garbage = 1000000;
    // The smaller of count and capacity wins: min(1000000, 3) prints three handles.
    OutputListPrinter<cl_device_id> capped("devices", devices, &garbage, 3);
    EXPECT_EQ("devices: 0x10, 0x20, 0x30", capped.GetStringToPrint());

    // Without a count pointer the capacity alone sets the length.
    OutputListPrinter<cl_device_id> noCountVariable("devices", devices, nullptr, 1);
    EXPECT_EQ("devices: 0x10", noCountVariable.GetStringToPrint());

    // A null array yields an empty string, without even the name, whereas a zero count below still
    // prints "devices:".
    OutputListPrinter<cl_device_id> noArray("devices", nullptr, &returned, 3);
    EXPECT_EQ("", noArray.GetStringToPrint());

    cl_uint none = 0;
    OutputListPrinter<cl_device_id> empty("devices", devices, &none, 3);
    EXPECT_EQ("devices:", empty.GetStringToPrint());
}

TEST(OutputListPrinterTest, PrintsIntegersInDecimalAndImageFormatsInHexadecimal)
{
    const int values[3] = {-1, 0, 42};
    OutputListPrinter<int> ints("binary_status", values, nullptr, 3);
    EXPECT_EQ("binary_status: -1, 0, 42", ints.GetStringToPrint());

    const cl_image_format formats[2] = {{CL_RGBA, CL_UNORM_INT8}, {CL_R, CL_FLOAT}};
    cl_uint count = 2;
    OutputListPrinter<cl_image_format, cl_uint, ImageFormatValuePrinter> images(
        "image_formats", formats, &count, 2);
    EXPECT_EQ("image_formats: (0x10b5,0x10d2), (0x10b0,0x10de)", images.GetStringToPrint());
}
