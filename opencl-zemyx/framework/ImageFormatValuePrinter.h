#pragma once

#include <CL/cl.h>

#include <sstream>
#include <string>

namespace Zemyx::OpenCL::Framework
{

/// Prints an image format as "(0x<channel order>,0x<channel data type>)".
struct ImageFormatValuePrinter
{
    std::string operator()(const cl_image_format& format) const
    {
        std::ostringstream text;
        text << std::hex << "(0x" << format.image_channel_order << ",0x"
             << format.image_channel_data_type << ")";
        return text.str();
    }
};

} // namespace Zemyx::OpenCL::Framework
