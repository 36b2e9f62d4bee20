#include "BuildOptionString.h"

#include "ConfigFile.h"

namespace Zemyx::OpenCL::Framework
{

std::string BuildOptionString(const char* options)
{
    std::string extra;
    std::string combined = options != nullptr ? options : "";
    if (Utils::getEnvVar(extra, "OPENCL_PROGRAM_COMPILE_OPTIONS"))
    {
        combined += ' ';
        combined += extra;
    }
    return combined;
}

} // namespace Zemyx::OpenCL::Framework
