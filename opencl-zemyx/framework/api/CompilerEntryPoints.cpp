// Compiler unloading.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "platform_module.h"

using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::ApiLogger;

extern "C"
{

ZEMYX_API_EXPORT cl_int CL_API_CALL clUnloadPlatformCompiler(cl_platform_id platform)
{
    return ApiCall<ApiFunction::clUnloadPlatformCompiler>(
        [](FrameworkProxy& proxy, cl_platform_id platform) {
            return proxy.GetPlatformModule()->UnloadPlatformCompiler(platform);
        },
        // The platform is not printed.
        [](ApiCallFrame&, ApiLogger&, cl_platform_id) {}, platform);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clUnloadCompiler(void)
{
    return ApiCall<ApiFunction::clUnloadCompiler>(
        [](FrameworkProxy& proxy) { return proxy.GetPlatformModule()->UnloadCompiler(); },
        [](ApiCallFrame&, ApiLogger&) {});
}

} // extern "C"
