// The platform and device queries, device references and partitions, and the
// extension-function lookups.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "ApiFunctionTable.h"
#include "EntryPointLogging.h"
#include "ExtensionFunctionMap.h"
#include "OutputListPrinter.h"
#include "platform_module.h"

#include <memory>

using namespace Zemyx::OpenCL::Framework;
using Zemyx::OpenCL::Utils::ApiLogger;

namespace
{

using EntryPoints::InfoQuery;
using EntryPoints::QueryTexts;

/// The texts of this family's queries.
QueryTexts PlatformQuery(const char* nameText)
{
    // Only the first text differs between the queries of platforms and devices; the other three
    // are spelled the same in both. The callers pass string literals, so the texts stay valid
    // however long the result is kept.
    return QueryTexts{nameText, "size_t param_value_size", "void* param_value",
                      "size_t* param_value_size_ret"};
}

} // namespace

// The helper above stays outside this block and has internal linkage, so only the API functions
// get unmangled, exported names.
extern "C"
{

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetPlatformIDs(cl_uint num_entries, cl_platform_id* platforms,
                                                     cl_uint* num_platforms)
{
    // The operation takes its arguments as a pack and passes them on by position, so the order of
    // the trailing list has to be the order of the module method's parameters. The logging lambda
    // spells the types out because it treats each argument differently.
    return ApiCall<ApiFunction::clGetPlatformIDs>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetPlatformModule()->GetPlatformIDs(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_uint num_entries, cl_platform_id* platforms,
           cl_uint* num_platforms) {
            log.PrintParamTypeAndName("cl_uint num_entries") << num_entries;
            // The cast to const void* makes the log show the address of the array itself. Nothing
            // is read through it, so a caller that passes null to ask only for the count is logged
            // the same way.
            log.PrintParamTypeAndName("cl_platform_id * platforms")
                << static_cast<const void*>(platforms);
            log.PrintParamTypeAndName("cl_uint * num_platforms")
                << static_cast<const void*>(num_platforms);
            // The printer takes the list, the pointer to the returned count and then the capacity,
            // while the API takes the capacity first. A caller with room for 4 platforms passes
            // num_entries 4, and the number that exist comes back through num_platforms, so both
            // numbers are needed to know how many entries were filled.
            frame.Outputs()->SetOutputListPrinter(
                std::make_unique<OutputListPrinter<cl_platform_id, cl_uint>>(
                    "platforms", platforms, num_platforms, num_entries));
        },
        num_entries, platforms, num_platforms);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetPlatformInfo(cl_platform_id platform,
                                                      cl_platform_info param_name,
                                                      size_t param_value_size, void* param_value,
                                                      size_t* param_value_size_ret)
{
    // The query follows the usual two-step use: a first call with a null param_value learns the
    // size through param_value_size_ret, and a second one fetches the value. Both steps take this
    // same path with no special case here.
    return ApiCall<ApiFunction::clGetPlatformInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetPlatformModule()->GetPlatformInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_platform_id platform,
           cl_platform_info param_name, size_t param_value_size, void* param_value,
           size_t* param_value_size_ret) {
            log.PrintParamTypeAndName("cl_platform_id platform")
                << static_cast<const void*>(platform);
            // InfoQuery gets the frame as well as the logger, so this lambda prints only the
            // handle itself and registers no outputs of its own.
            InfoQuery(frame, log, PlatformQuery("cl_platform_info param_name"), param_name,
                      param_value_size, param_value, param_value_size_ret);
        },
        platform, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetDeviceIDs(cl_platform_id platform,
                                                   cl_device_type device_type, cl_uint num_entries,
                                                   cl_device_id* devices, cl_uint* num_devices)
{
    // The status tells whether the query worked, while the results come back through devices and
    // num_devices. Either pointer may be null under the OpenCL rules, and both are forwarded and
    // logged without being read here.
    return ApiCall<ApiFunction::clGetDeviceIDs>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetPlatformModule()->GetDeviceIDs(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_platform_id platform, cl_device_type device_type,
           cl_uint num_entries, cl_device_id* devices, cl_uint* num_devices) {
            log.PrintParamTypeAndName("cl_platform_id platform")
                << static_cast<const void*>(platform);
            // The device type is a bit field, so it goes through the printer for macro codes and
            // not out as a bare number like num_entries.
            log.PrintParamTypeAndName("cl_device_type device_type")
                .PrintMacroCode(device_type);
            log.PrintParamTypeAndName("cl_uint num_entries") << num_entries;
            log.PrintParamTypeAndName("cl_device_id* devices")
                << static_cast<const void*>(devices);
            log.PrintParamTypeAndName("cl_uint* num_devices")
                << static_cast<const void*>(num_devices);
            // The element type is the handle and the second type is that of the count. num_devices
            // is given as a pointer because the number is a result of the call, whereas
            // num_entries is already known and is given by value.
            frame.Outputs()->SetOutputListPrinter(
                std::make_unique<OutputListPrinter<cl_device_id, cl_uint>>(
                    "devices", devices, num_devices, num_entries));
        },
        platform, device_type, num_entries, devices, num_devices);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetDeviceInfo(cl_device_id device, cl_device_info param_name,
                                                    size_t param_value_size, void* param_value,
                                                    size_t* param_value_size_ret)
{
    // Takes the same route as clGetPlatformInfo, with a device as the handle. The type and size of
    // the answer depend on param_name, so the value travels as an untyped pointer with its size
    // beside it.
    return ApiCall<ApiFunction::clGetDeviceInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetPlatformModule()->GetDeviceInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_device_id device, cl_device_info param_name,
           size_t param_value_size, void* param_value, size_t* param_value_size_ret) {
            log.PrintParamTypeAndName("cl_device_id device")
                << static_cast<const void*>(device);
            InfoQuery(frame, log, PlatformQuery("cl_device_info param_name"), param_name,
                      param_value_size, param_value, param_value_size_ret);
        },
        device, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetHostTimer(cl_device_id device, cl_ulong* host_timestamp)
{
    return ApiCall<ApiFunction::clGetHostTimer>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetPlatformModule()->GetHostTimer(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_device_id device, cl_ulong* host_timestamp) {
            log.PrintParamTypeAndName("cl_device_id device")
                << static_cast<const void*>(device);
            log.PrintParamTypeAndName("cl_ulong* host_timestamp")
                << static_cast<const void*>(host_timestamp);
            // The result has a fixed type, so its size is given as sizeof(cl_ulong) and not taken
            // from an argument. The pointer is passed on unread and can be null here.
            frame.Outputs()->AddParamInfo("host_timestamp", 0, host_timestamp, sizeof(cl_ulong),
                                          false, true);
        },
        device, host_timestamp);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetDeviceAndHostTimer(cl_device_id device,
                                                            cl_ulong* device_timestamp,
                                                            cl_ulong* host_timestamp)
{
    // Two results come from one call, so that the pair can relate the device's clock to the
    // host's. Two separate queries would leave a gap between the readings.
    return ApiCall<ApiFunction::clGetDeviceAndHostTimer>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetPlatformModule()->GetDeviceAndHostTimer(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_device_id device, cl_ulong* device_timestamp,
           cl_ulong* host_timestamp) {
            log.PrintParamTypeAndName("cl_device_id device")
                << static_cast<const void*>(device);
            log.PrintParamTypeAndName("cl_ulong* device_timestamp")
                << static_cast<const void*>(device_timestamp);
            log.PrintParamTypeAndName("cl_ulong* host_timestamp")
                << static_cast<const void*>(host_timestamp);
            // The host value is registered ahead of the device value, the reverse of the parameter
            // order. Each entry carries its own name, and that name has to stay with its pointer
            // if the two are reordered.
            frame.Outputs()->AddParamInfo("host_timestamp", 0, host_timestamp, sizeof(cl_ulong),
                                          false, true);
            frame.Outputs()->AddParamInfo("device_timestamp", 0, device_timestamp,
                                          sizeof(cl_ulong), false, true);
        },
        device, device_timestamp, host_timestamp);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clRetainDevice(cl_device_id device)
{
    // The parameter is spelled out in place of a pack, which fixes the type the module method
    // receives. A retain that succeeds has to be matched by one clReleaseDevice.
    return ApiCall<ApiFunction::clRetainDevice>(
        [](FrameworkProxy& proxy, cl_device_id device) {
            return proxy.GetPlatformModule()->clRetainDevice(device);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_device_id device) {
            log.PrintParamTypeAndName("cl_device_id devId") << static_cast<const void*>(device);
        },
        device);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clReleaseDevice(cl_device_id device)
{
    // Gives back one reference. The log shows only the handle's address, so logging does not
    // depend on the device still being alive.
    return ApiCall<ApiFunction::clReleaseDevice>(
        [](FrameworkProxy& proxy, cl_device_id device) {
            return proxy.GetPlatformModule()->clReleaseDevice(device);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_device_id device) {
            log.PrintParamTypeAndName("cl_device_id device") << static_cast<const void*>(device);
        },
        device);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clCreateSubDevices(
    cl_device_id in_device, const cl_device_partition_property* properties, cl_uint num_devices,
    cl_device_id* out_devices, cl_uint* num_devices_ret)
{
    // The logging lambda renames two arguments: the outer num_devices, the capacity of
    // out_devices, is num_entries inside it, and the outer num_devices_ret is num_devices there.
    // The same name therefore means a number outside and a pointer inside.
    return ApiCall<ApiFunction::clCreateSubDevices>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetPlatformModule()->clCreateSubDevices(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_device_id device,
           const cl_device_partition_property* properties, cl_uint num_entries,
           cl_device_id* out_devices, cl_uint* num_devices) {
            log.PrintParamTypeAndName("cl_device_id device") << static_cast<const void*>(device);
            // The partition list is printed by its contents and not as an address, so it has to be
            // terminated as the API asks for the printer to know where to stop.
            log.PrintParamTypeAndName("const cl_device_partition_property* properties")
                .PrintProperties(properties);
            log.PrintParamTypeAndName("cl_uint num_entries") << num_entries;
            log.PrintParamTypeAndName("cl_device_id* out_devices")
                << static_cast<const void*>(out_devices);
            log.PrintParamTypeAndName("cl_uint* num_devices")
                << static_cast<const void*>(num_devices);
            // Here num_devices is the pointer to the returned count and num_entries the capacity,
            // after the renaming in this lambda. Swapping them would not compile, as one is a
            // pointer and the other an integer.
            frame.Outputs()->SetOutputListPrinter(
                std::make_unique<OutputListPrinter<cl_device_id, cl_uint>>(
                    "out_devices", out_devices, num_devices, num_entries));
        },
        in_device, properties, num_devices, out_devices, num_devices_ret);
}

ZEMYX_API_EXPORT void* CL_API_CALL clGetExtensionFunctionAddress(const char* funcname)
{
    // Uses the Lookup variant of the frame, as does the platform form below. The proxy goes
    // unused: the address comes from the free function GetExtensionFunctionAddress, so no module
    // takes part in the search.
    return ApiCall<ApiFunction::clGetExtensionFunctionAddress, ApiFrameVariant::Lookup>(
        [](FrameworkProxy&, const char* name) { return GetExtensionFunctionAddress(name); },
        [](ApiCallFrame&, ApiLogger& log, const char* funcname) {
            log.PrintParamTypeAndName("const char *funcname").PrintCStringValInternal(funcname);
        },
        funcname);
}

ZEMYX_API_EXPORT void* CL_API_CALL clGetExtensionFunctionAddressForPlatform(cl_platform_id platform,
                                                                            const char* funcname)
{
    // The lambda states its return type because its two returns differ: a bare nullptr has the
    // type std::nullptr_t, and without void* written out the compiler could not settle on one type
    // for both.
    return ApiCall<ApiFunction::clGetExtensionFunctionAddressForPlatform, ApiFrameVariant::Lookup>(
        [](FrameworkProxy& proxy, cl_platform_id platform, const char* funcname) -> void* {
            // A null platform is accepted and skips the comparison, so the handle is fetched only
            // when there is something to compare. A platform other than this one gives null, the
            // same answer a caller gets for an unavailable function.
            if (platform != nullptr && platform != proxy.GetPlatformModule()->GetPlatformHandle())
                return nullptr;
            // From here on the result is the same as that of clGetExtensionFunctionAddress for the
            // same name; the platform only decides whether the lookup takes place.
            return GetExtensionFunctionAddress(funcname);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_platform_id platform, const char* funcname) {
            log.PrintParamTypeAndName("cl_platform_id platform")
                << static_cast<const void*>(platform);
            log.PrintParamTypeAndName("const char* funcname").PrintCStringValInternal(funcname);
        },
        platform, funcname);
}

} // extern "C"
