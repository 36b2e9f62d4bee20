// Programs and kernels: creation, builds, separate compilation and links,
// queries, references, clones, arguments and the work-group and sub-group
// queries.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "BuildOptionString.h"
#include "ContextModule.h"
#include "EntryPointLogging.h"
#include "OutputListPrinter.h"

#include <CL/cl_ext_zemyx.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

namespace
{

/// Appends the program text to the log line: nothing without strings, else a
/// heading and the strings one after another, each up to its length or, for
/// length 0 or no lengths, up to its terminating NUL. A null string prints
/// "NULL" (the operation then refuses the call).
void SourceEcho(ApiLogger& log, cl_uint count, const char* const* strings, const size_t* lengths)
{
    // Leaves before the heading is printed. The null test also protects the loop: a call with
    // count 3 and a null array is an invalid call, but it would otherwise be indexed here merely
    // to log it.
    if (count == 0 || strings == nullptr)
        return;
    log.PrintRawText("\nOpenCL source:\n");
    // With strings {"ab", "cdef"} and lengths {0, 3} the output is "ab" followed by "cde". No
    // separator or line break is put between the strings, so the text reads as the one source they
    // form together.
    for (cl_uint i = 0; i < count; ++i)
    {
        const char* text = strings[i];
        // The null test has to come before strlen, which may not be given a null pointer. The
        // length, if there is one, is then passed in a string_view, so a string with an explicit
        // length needs no terminating NUL and is not read past that length.
        if (text == nullptr)
            log.PrintRawText("NULL");
        else if (lengths == nullptr || lengths[i] == 0)
            log.PrintRawText(std::string_view(text, std::strlen(text)));
        else
            log.PrintRawText(std::string_view(text, lengths[i]));
    }
}

/// The parameters the two work-group queries of the extensions share, with
/// their own texts (which carry their separators).
void WorkGroupQuery(ApiLogger& log, cl_command_queue queue, cl_kernel kernel, cl_uint workDim,
                    const size_t* offset, const char* sizesText, const size_t* sizes,
                    const char* resultText, const size_t* result)
{
    // The first text has no leading comma and the later ones do, so the pieces join into one list.
    // The two texts passed in have to follow the same form, with ", " in front and ": " at the
    // end.
    Pointer(log, "cl_command_queue command_queue: ", queue);
    Pointer(log, ", cl_kernel kernel: ", kernel);
    Unsigned(log, ", cl_uint work_dim: ", workDim);
    Pointer(log, ", const size_t *global_work_offset: ", offset);
    Pointer(log, sizesText, sizes);
    Pointer(log, resultText, result);
}

/// The sub-group queries, both forms.
void SubGroupQuery(ApiCallFrame& frame, ApiLogger& log, cl_kernel kernel, cl_device_id device,
                   cl_kernel_sub_group_info name, size_t inputSize, const void* input,
                   size_t valueSize, void* value, size_t* sizeRet)
{
    // Passed to ApiCall as the logging callable itself, so after the frame and the logger its
    // parameters must stand in the order of the API arguments. The two sizes share a type, as do
    // value and sizeRet with other pointers once converted, so a swapped pair may compile without
    // complaint.
    Pointer(log, "cl_kernel kernel", kernel);
    Pointer(log, "cl_device_id device", device);
    Code(log, "cl_kernel_sub_group_info param_name", name);
    Decimal(log, "size_t input_value_size", inputSize);
    Pointer(log, "const void* input_value", input);
    Decimal(log, "size_t param_value_size", valueSize);
    Pointer(log, "void* param_value", value);
    Pointer(log, "size_t* param_value_size_ret", sizeRet);
    OutputParamsValueProvider* outputs = frame.Outputs();
    // The value is registered with param_name and with the size of the caller's buffer, since its
    // type depends on the query. The returned size has a fixed type, so it gets 0 and
    // sizeof(size_t). The input buffer is not an output and is left out.
    outputs->AddParamInfo("param_value", name, value, valueSize, false, true);
    outputs->AddParamInfo("param_value_size_ret", 0, sizeRet, sizeof(size_t), false, true);
}

/// The callback of a compile or link, as its address.
constexpr const char* kProgramNotifyText =
    "void (CL_CALLBACK *pfn_notify)(cl_program program, void *user_data)";

} // namespace

// The block covers the exported functions and also one unnamed namespace further down; helpers in
// that namespace keep internal linkage in spite of the C linkage around them.
extern "C"
{

ZEMYX_API_EXPORT cl_program CL_API_CALL clCreateProgramWithSource(cl_context context,
                                                                  cl_uint count,
                                                                  const char** strings,
                                                                  const size_t* lengths,
                                                                  cl_int* errcode_ret)
{
    // The pack forwards the five arguments by position and unchanged, null strings and lengths
    // included. Judging them is left to the module, so the entry point has no checks of its own.
    return ApiCall<ApiFunction::clCreateProgramWithSource>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateProgramWithSource(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_uint count,
           const char** strings, const size_t* lengths, cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            Unsigned(log, "cl_uint count", count);
            Pointer(log, "const char ** strings", strings);
            Pointer(log, "const size_t * lengths", lengths);
            Pointer(log, "cl_int * errcode_ret", errcode_ret);
            // Comes after the last parameter, so the source text, which can run over many lines,
            // does not split the parameter list. It reads the caller's strings, while the two
            // Pointer lines above print only the addresses of the arrays.
            SourceEcho(log, count, strings, lengths);
            OutputErrcode(frame, errcode_ret);
        },
        context, count, strings, lengths, errcode_ret);
}

ZEMYX_API_EXPORT cl_program CL_API_CALL clCreateProgramWithBinary(
    cl_context context, cl_uint num_devices, const cl_device_id* device_list,
    const size_t* lengths, const unsigned char** binaries, cl_int* binary_status,
    cl_int* errcode_ret)
{
    // Three arrays run in parallel here: entry i of lengths, binaries and binary_status belongs to
    // device i of device_list. All are forwarded as pointers with num_devices as their common
    // length.
    return ApiCall<ApiFunction::clCreateProgramWithBinary>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateProgramWithBinary(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_uint num_devices,
           const cl_device_id* device_list, const size_t* lengths,
           const unsigned char** binaries, cl_int* binary_status, cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            Unsigned(log, "cl_uint num_devices", num_devices);
            Pointer(log, "const cl_device_id * device_list", device_list);
            Pointer(log, "const size_t * lengths", lengths);
            // Only the address of the array is printed. Unlike the source text of
            // clCreateProgramWithSource, the binaries are not echoed into the log.
            Pointer(log, "const unsigned char ** binaries", binaries);
            Pointer(log, "cl_int * binary_status", binary_status);
            Pointer(log, "cl_int * errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
            // The call returns no count, so the place of the count pointer is null and num_devices
            // alone gives the length: a call for 2 devices has 2 statuses. The element type is
            // cl_int because the entries are status codes and not handles.
            frame.Outputs()->SetOutputListPrinter(
                std::make_unique<OutputListPrinter<cl_int, cl_uint>>(
                    "binary_statuses", binary_status, nullptr, num_devices));
        },
        context, num_devices, device_list, lengths, binaries, binary_status, errcode_ret);
}

ZEMYX_API_EXPORT cl_program CL_API_CALL clCreateProgramWithBuiltInKernels(
    cl_context context, cl_uint num_devices, const cl_device_id* device_list,
    const char* kernel_names, cl_int* errcode_ret)
{
    // The names come as one string, which the API separates with semicolons. It is passed on
    // whole; nothing is split at this level.
    return ApiCall<ApiFunction::clCreateProgramWithBuiltInKernels>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateProgramWithBuiltInKernels(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_uint num_devices,
           const cl_device_id* device_list, const char* kernel_names, cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            Unsigned(log, "cl_uint num_devices", num_devices);
            Pointer(log, "const cl_device_id * device_list", device_list);
            // Uses String and not Pointer, so the log is given the text of the names and not
            // merely an address.
            String(log, "const char * kernel_names", kernel_names);
            Pointer(log, "cl_int * errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        context, num_devices, device_list, kernel_names, errcode_ret);
}

namespace
{

/// Both forms of the intermediate-language creation print the same line.
void ProgramWithILLine(ApiCallFrame& frame, ApiLogger& log, cl_context context, const void* il,
                       size_t length, cl_int* errcode_ret)
{
    // Serves as the logging callable of both entry points below, so its parameters after the
    // logger must keep the order context, il, length, errcode_ret. The intermediate language is
    // binary data, and only its address and its size are logged.
    Pointer(log, "cl_context context", context);
    Pointer(log, "const void* il", il);
    Decimal(log, "size_t lengths", length);
    Pointer(log, "cl_int * errcode_ret", errcode_ret);
    OutputErrcode(frame, errcode_ret);
}

} // namespace

ZEMYX_API_EXPORT cl_program CL_API_CALL clCreateProgramWithIL(cl_context context, const void* il,
                                                              size_t length, cl_int* errcode_ret)
{
    // Shares the module's CreateProgramWithIL with the KHR form. What differs between the two is
    // the ApiFunction value and the variant of the frame, so a change to the creation itself
    // reaches both.
    return ApiCall<ApiFunction::clCreateProgramWithIL>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateProgramWithIL(args...);
        },
        ProgramWithILLine, context, il, length, errcode_ret);
}

ZEMYX_API_EXPORT cl_program CL_API_CALL clCreateProgramWithILKHR(cl_context context,
                                                                 const void* il, size_t length,
                                                                 cl_int* errcode_ret)
{
    // Keeps an ApiFunction value of its own, so the call is identified by the name the application
    // used, and selects the NoTracing variant. The work and the log line are those of
    // clCreateProgramWithIL.
    return ApiCall<ApiFunction::clCreateProgramWithILKHR, ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateProgramWithIL(args...);
        },
        ProgramWithILLine, context, il, length, errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clRetainProgram(cl_program program)
{
    // Adds one reference, which the caller has to give back with clReleaseProgram. The status is
    // the only result, so the frame is unused.
    return ApiCall<ApiFunction::clRetainProgram>(
        [](FrameworkProxy& proxy, cl_program program) {
            return proxy.GetContextModule()->RetainProgram(program);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_program program) {
            Pointer(log, "cl_program program", program);
        },
        program);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clReleaseProgram(cl_program program)
{
    // Once the last reference has been given back the handle may no longer be used. The log line
    // takes only the handle's address and does not look into the program.
    return ApiCall<ApiFunction::clReleaseProgram>(
        [](FrameworkProxy& proxy, cl_program program) {
            return proxy.GetContextModule()->ReleaseProgram(program);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_program program) {
            Pointer(log, "cl_program program", program);
        },
        program);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clSetProgramSpecializationConstant(cl_program program,
                                                                       cl_uint spec_id,
                                                                       size_t spec_size,
                                                                       const void* spec_value)
{
    // Runs in the NoTracing variant, as the two KHR forms in this family do. The constants have to
    // be set before the program is built to have an effect on that build.
    return ApiCall<ApiFunction::clSetProgramSpecializationConstant, ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->clSetProgramSpecializationConstant(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_program program, cl_uint spec_id, size_t spec_size,
           const void* spec_value) {
            Pointer(log, "cl_program program", program);
            Unsigned(log, "cl_unit spec_id", spec_id);
            Decimal(log, "size_t spec_size", spec_size);
            // Logs the address of the value and, just above, its size. The bytes are not printed,
            // in contrast to clSetKernelArg, which also prints the value behind the pointer.
            Pointer(log, "const void* spec_value", spec_value);
        },
        program, spec_id, spec_size, spec_value);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clBuildProgram(
    cl_program program, cl_uint num_devices, const cl_device_id* device_list,
    const char* options, void(CL_CALLBACK* pfn_notify)(cl_program, void*), void* user_data)
{
    // The caller's options and the environment's: what the log shows, what
    // tracing callbacks see (and may replace) and what the build receives.
    // It lives until the call returns.
    std::string combined;
    // Combining the options can throw, for instance when memory runs out, and this happens before
    // ApiCall is entered. The handler turns the exception into a status, so that none crosses the
    // C interface. The string is declared before the block because its text is still needed after
    // it.
    try
    {
        // A null options pointer is handed over as it is; the null case is left to
        // BuildOptionString and not sorted out here.
        combined = BuildOptionString(options);
    }
    catch (...) {
        // The function returns cl_int, so the error code can be returned directly.
        // clCreateCommandQueueWithProperties returns a handle and therefore has to pass
        // errcode_ret along as well.
        return ApiCallFrame::CurrentExceptionCode();
    }
    // The module is given combined.c_str(), which is never null, even where the caller's options
    // were. The pointer is good only until this function returns, so a build that carries on
    // afterwards cannot rely on it and needs a copy.
    return ApiCall<ApiFunction::clBuildProgram>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->BuildProgram(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_program program, cl_uint num_devices,
           const cl_device_id* device_list, const char* options, auto pfn_notify,
           void* user_data) {
            Pointer(log, "cl_program program", program);
            Unsigned(log, "cl_uint num_devices", num_devices);
            Pointer(log, "const cl_device_id * device_list", device_list);
            // This options is the lambda's parameter and hides the outer one of the same name. It
            // therefore shows the combined string passed in the trailing list, not what the caller
            // wrote.
            String(log, "const char * options", options);
            // The notify parameter is declared auto, which spares the lambda from repeating the
            // function pointer type with its calling convention. The text is written out here
            // because its spacing differs from that of kProgramNotifyText.
            Callback(log,
                     "void (CL_CALLBACK *pfn_notify)(cl_program program, void * user_data)",
                     pfn_notify);
            Pointer(log, "void * user_data", user_data);
        },
        program, num_devices, device_list, combined.c_str(), pfn_notify, user_data);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clCompileProgram(
    cl_program program, cl_uint num_devices, const cl_device_id* device_list, const char* options,
    cl_uint num_input_headers, const cl_program* input_headers, const char** header_include_names,
    void(CL_CALLBACK* pfn_notify)(cl_program, void*), void* user_data)
{
    // As clBuildProgram's: the string the log shows, the tracing callbacks
    // see and the compile receives.
    std::string combined;
    // Stands outside ApiCall for the same reason as in clBuildProgram: the exception has to be
    // turned into a status before it can reach a C caller.
    try
    {
        combined = BuildOptionString(options);
    }
    catch (...)
    {
        // No compile has been started at this point, so pfn_notify is not called for this failure;
        // the caller learns of it from the return value alone.
        return ApiCallFrame::CurrentExceptionCode();
    }
    // The nine arguments go on by position with one change, the combined options in place of the
    // caller's. The headers and their include names are two parallel arrays, both of
    // num_input_headers entries.
    return ApiCall<ApiFunction::clCompileProgram>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CompileProgram(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_program program, cl_uint num_devices,
           const cl_device_id* device_list, const char* options, cl_uint num_input_headers,
           const cl_program* input_headers, const char** header_include_names, auto pfn_notify,
           void* user_data) {
            Pointer(log, "cl_program program", program);
            Unsigned(log, "cl_uint num_devices", num_devices);
            Pointer(log, "const cl_device_id *device_list", device_list);
            String(log, "const char *options", options);
            Unsigned(log, "cl_uint num_input_headers", num_input_headers);
            // The input headers and, on the next line, their include names are logged as array
            // addresses. With the count printed above, this shows whether a null array came with a
            // count above 0.
            Pointer(log, "const cl_program *input_headers", input_headers);
            Pointer(log, "const char **header_include_names", header_include_names);
            // Shares its text with clLinkProgram, so both log the callback under the same
            // spelling.
            Callback(log, kProgramNotifyText, pfn_notify);
            Pointer(log, "void *user_data", user_data);
        },
        program, num_devices, device_list, combined.c_str(), num_input_headers, input_headers,
        header_include_names, pfn_notify, user_data);
}

ZEMYX_API_EXPORT cl_program CL_API_CALL clLinkProgram(
    cl_context context, cl_uint num_devices, const cl_device_id* device_list, const char* options,
    cl_uint num_input_programs, const cl_program* input_programs,
    void(CL_CALLBACK* pfn_notify)(cl_program, void*), void* user_data, cl_int* errcode_ret)
{
    // The options are forwarded as the caller gave them, null included; BuildOptionString is
    // applied in clBuildProgram and clCompileProgram but not here. As nothing is prepared ahead of
    // ApiCall, there is no string to keep alive and no handler in front of it.
    return ApiCall<ApiFunction::clLinkProgram>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->LinkProgram(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, cl_uint num_devices,
           const cl_device_id* device_list, const char* options, cl_uint num_input_programs,
           const cl_program* input_programs, auto pfn_notify, void* user_data,
           cl_int* errcode_ret) {
            Pointer(log, "cl_context context", context);
            Unsigned(log, "cl_uint num_devices", num_devices);
            Pointer(log, "const cl_device_id *device_list", device_list);
            // Shows the caller's own string, whereas the same line in clCompileProgram shows the
            // combined one. The two logs are therefore not directly comparable.
            String(log, "const char *options", options);
            Unsigned(log, "cl_uint num_input_programs", num_input_programs);
            Pointer(log, "const cl_program *input_programs", input_programs);
            Callback(log, kProgramNotifyText, pfn_notify);
            Pointer(log, "void *user_data", user_data);
            Pointer(log, "cl_int *errcode_ret", errcode_ret);
            // A link returns a new program, so its status needs errcode_ret. A build or a compile
            // works on a program that already exists and returns the status itself.
            OutputErrcode(frame, errcode_ret);
        },
        context, num_devices, device_list, options, num_input_programs, input_programs,
        pfn_notify, user_data, errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetProgramInfo(cl_program program,
                                                     cl_program_info param_name,
                                                     size_t param_value_size, void* param_value,
                                                     size_t* param_value_size_ret)
{
    // The result depends on param_name: some queries give one number, others an array with an
    // entry for each device. The entry point makes no distinction and passes the buffer with its
    // size in bytes.
    return ApiCall<ApiFunction::clGetProgramInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetProgramInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_program program, cl_program_info param_name,
           size_t param_value_size, void* param_value, size_t* param_value_size_ret) {
            Pointer(log, "cl_program program", program);
            // Only the text for the name is given; the texts for the other three parameters are
            // left to QueryTexts. clGetPipeInfo gives all four because it spells them differently.
            InfoQuery(frame, log, {"cl_program_info param_name"}, param_name, param_value_size,
                      param_value, param_value_size_ret);
        },
        program, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL
clGetProgramBuildInfo(cl_program program, cl_device_id device, cl_program_build_info param_name,
                      size_t param_value_size, void* param_value, size_t* param_value_size_ret)
{
    // Takes a device besides the program, because the status, the options and the log of a build
    // are kept for each device. Program and device lead the pack, so they must also come first in
    // the module method.
    return ApiCall<ApiFunction::clGetProgramBuildInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetProgramBuildInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_program program, cl_device_id device,
           cl_program_build_info param_name, size_t param_value_size, void* param_value,
           size_t* param_value_size_ret) {
            Pointer(log, "cl_program program", program);
            // The handles are printed before InfoQuery, which adds the name, the size and the two
            // pointers. This keeps the log in the order of the API parameters.
            Pointer(log, "cl_device_id device", device);
            InfoQuery(frame, log, {"cl_program_build_info param_name"}, param_name,
                      param_value_size, param_value, param_value_size_ret);
        },
        program, device, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_kernel CL_API_CALL clCreateKernel(cl_program program,
                                                      const char* kernel_name,
                                                      cl_int* errcode_ret)
{
    // The name picks one kernel from a built program. An unknown name or an unbuilt program is for
    // the module to refuse; the entry point forwards both arguments unchecked.
    return ApiCall<ApiFunction::clCreateKernel>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateKernel(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_program program, const char* kernel_name,
           cl_int* errcode_ret) {
            Pointer(log, "cl_program program", program);
            // Prints the name as text, so a failed lookup can be traced to a misspelt kernel from
            // the log line alone.
            String(log, "const char * kernel_name", kernel_name);
            Pointer(log, "cl_int * errcode_ret", errcode_ret);
            OutputErrcode(frame, errcode_ret);
        },
        program, kernel_name, errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clCreateKernelsInProgram(cl_program program,
                                                             cl_uint num_kernels,
                                                             cl_kernel* kernels,
                                                             cl_uint* num_kernels_ret)
{
    // Can be used in two steps: first with null kernels to learn the count, then with an array of
    // that size. Every kernel obtained this way is a reference that the caller has to release.
    return ApiCall<ApiFunction::clCreateKernelsInProgram>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->CreateKernelsInProgram(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_program program, cl_uint num_kernels,
           cl_kernel* kernels, cl_uint* num_kernels_ret) {
            Pointer(log, "cl_program program", program);
            Unsigned(log, "cl_uint num_kernels", num_kernels);
            Pointer(log, "cl_kernel * kernels", kernels);
            Pointer(log, "cl_uint * num_kernels_ret", num_kernels_ret);
            // num_kernels is the room in the caller's array and num_kernels_ret the number
            // reported back. The list printer takes the reported count first and the room last,
            // the reverse of their order in the API.
            frame.Outputs()->SetOutputListPrinter(
                std::make_unique<OutputListPrinter<cl_kernel, cl_uint>>(
                    "kernels", kernels, num_kernels_ret, num_kernels));
        },
        program, num_kernels, kernels, num_kernels_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clRetainKernel(cl_kernel kernel)
{
    // Adds one reference to the kernel, to be matched by a clReleaseKernel. Clones made by
    // clCloneKernel are kernels of their own, so retaining the source does not extend the life of
    // a clone.
    return ApiCall<ApiFunction::clRetainKernel>(
        [](FrameworkProxy& proxy, cl_kernel kernel) {
            return proxy.GetContextModule()->RetainKernel(kernel);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_kernel kernel) {
            Pointer(log, "cl_kernel kernel", kernel);
        },
        kernel);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clReleaseKernel(cl_kernel kernel)
{
    // Gives back one reference, whether it came from a creation, a clone or a retain. As with
    // programs, the log line uses only the address.
    return ApiCall<ApiFunction::clReleaseKernel>(
        [](FrameworkProxy& proxy, cl_kernel kernel) {
            return proxy.GetContextModule()->ReleaseKernel(kernel);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_kernel kernel) {
            Pointer(log, "cl_kernel kernel", kernel);
        },
        kernel);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clSetKernelArg(cl_kernel kernel, cl_uint arg_index,
                                                   size_t arg_size, const void* arg_value)
{
    // The value is passed as a size and an untyped pointer, since its type is known only from the
    // kernel's signature. For a 4-byte int argument arg_size is 4 and arg_value points to the int;
    // for a memory object it points to the handle and is not the handle itself.
    return ApiCall<ApiFunction::clSetKernelArg>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->SetKernelArg(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_kernel kernel, cl_uint arg_index, size_t arg_size,
           const void* arg_value) {
            Pointer(log, "cl_kernel kernel", kernel);
            Unsigned(log, "cl_uint arg_indx", arg_index);
            Decimal(log, "size_t arg_size", arg_size);
            // Prints where the value is stored, and the step below prints the value. The size is
            // logged first and also bounds that second step, which reads the caller's memory, so
            // arg_size has to fit what arg_value points to.
            Pointer(log, "const void * arg_value", arg_value);
            // The value being set; nothing for a null pointer (local memory).
            log.PrintPtrValue(arg_size, arg_value);
        },
        kernel, arg_index, arg_size, arg_value);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetKernelInfo(cl_kernel kernel, cl_kernel_info param_name,
                                                    size_t param_value_size, void* param_value,
                                                    size_t* param_value_size_ret)
{
    // Asks about the kernel as a whole. Questions about one argument, or about the kernel on a
    // given device, have entry points of their own with an extra parameter ahead of param_name.
    return ApiCall<ApiFunction::clGetKernelInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetKernelInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_kernel kernel, cl_kernel_info param_name,
           size_t param_value_size, void* param_value, size_t* param_value_size_ret) {
            Pointer(log, "cl_kernel kernel", kernel);
            InfoQuery(frame, log, {"cl_kernel_info param_name"}, param_name, param_value_size,
                      param_value, param_value_size_ret);
        },
        kernel, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_kernel CL_API_CALL clCloneKernel(cl_kernel source_kernel, cl_int* errcode_ret)
{
    // The clone starts with the argument values set on the source, and later changes to one do not
    // affect the other. This lets a caller pass a prepared kernel to another thread without
    // sharing its arguments.
    return ApiCall<ApiFunction::clCloneKernel>(
        [](FrameworkProxy& proxy, cl_kernel source, cl_int* errcodeRet) {
            return proxy.GetContextModule()->CloneKernel(source, errcodeRet);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_kernel source, cl_int* errcodeRet) {
            Pointer(log, "const cl_kernel source_kernel", source);
            Pointer(log, "cl_int* errcode_ret", errcodeRet);
            // The new handle is the return value, so a failure is explained only through
            // errcode_ret, which may be null if the caller does not want it.
            OutputErrcode(frame, errcodeRet);
        },
        source_kernel, errcode_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetKernelArgInfo(cl_kernel kernel, cl_uint arg_indx,
                                                       cl_kernel_arg_info param_name,
                                                       size_t param_value_size, void* param_value,
                                                       size_t* param_value_size_ret)
{
    // Like clGetKernelInfo, but narrowed to one argument by arg_indx, which counts from 0. The
    // index precedes param_name in the pack and has to keep that place.
    return ApiCall<ApiFunction::clGetKernelArgInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetKernelArgInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_kernel kernel, cl_uint arg_indx,
           cl_kernel_arg_info param_name, size_t param_value_size, void* param_value,
           size_t* param_value_size_ret) {
            Pointer(log, "cl_kernel kernel", kernel);
            // The index is printed without a range check, so the log also shows one that lies
            // beyond the kernel's last argument.
            Unsigned(log, "cl_uint arg_indx", arg_indx);
            InfoQuery(frame, log, {"cl_kernel_arg_info param_name"}, param_name,
                      param_value_size, param_value, param_value_size_ret);
        },
        kernel, arg_indx, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetKernelSubGroupInfo(
    cl_kernel kernel, cl_device_id device, cl_kernel_sub_group_info param_name,
    size_t input_value_size, const void* input_value, size_t param_value_size, void* param_value,
    size_t* param_value_size_ret)
{
    // Passes SubGroupQuery itself in place of a lambda, which works because its parameters after
    // the logger match the trailing arguments. This query has an input as well as an output
    // buffer, so the four-parameter InfoQuery does not cover it.
    return ApiCall<ApiFunction::clGetKernelSubGroupInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetKernelSubGroupInfo(args...);
        },
        SubGroupQuery, kernel, device, param_name, input_value_size, input_value,
        param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetKernelSubGroupInfoKHR(
    cl_kernel kernel, cl_device_id device, cl_kernel_sub_group_info param_name,
    size_t input_value_size, const void* input_value, size_t param_value_size, void* param_value,
    size_t* param_value_size_ret)
{
    // The KHR form reaches the same module method and logs with the same function, so both forms
    // answer alike. It differs in its ApiFunction value and in the NoTracing variant.
    return ApiCall<ApiFunction::clGetKernelSubGroupInfoKHR, ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetKernelSubGroupInfo(args...);
        },
        SubGroupQuery, kernel, device, param_name, input_value_size, input_value,
        param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetKernelWorkGroupInfo(
    cl_kernel kernel, cl_device_id device, cl_kernel_work_group_info param_name,
    size_t param_value_size, void* param_value, size_t* param_value_size_ret)
{
    // The answer depends on both the kernel and the device, for example the largest work-group
    // size this kernel can use there. The device is forwarded even when null, which the API allows
    // if the kernel has just one device.
    return ApiCall<ApiFunction::clGetKernelWorkGroupInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetKernelWorkGroupInfo(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_kernel kernel, cl_device_id device,
           cl_kernel_work_group_info param_name, size_t param_value_size, void* param_value,
           size_t* param_value_size_ret) {
            Pointer(log, "cl_kernel kernel", kernel);
            Pointer(log, "cl_device_id device", device);
            InfoQuery(frame, log, {"cl_kernel_work_group_info param_name"}, param_name,
                      param_value_size, param_value, param_value_size_ret);
        },
        kernel, device, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clGetKernelMaxConcurrentWorkGroupCountZEMYX(
    cl_command_queue command_queue, cl_kernel kernel, cl_uint work_dim,
    const size_t* global_work_offset, const size_t* local_work_size,
    size_t* max_work_group_count)
{
    // Takes a queue and not a device, so the answer belongs to the device behind that queue. The
    // offset and local size are arrays with work_dim entries: for work_dim 2, two values each.
    return ApiCall<ApiFunction::clGetKernelMaxConcurrentWorkGroupCountZEMYX,
                   ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetKernelMaxConcurrentWorkGroupCount(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_queue queue, cl_kernel kernel,
           cl_uint workDim, const size_t* offset, const size_t* local, size_t* count) {
            // Supplies the two texts in which this query differs from the suggested-size query:
            // here the local size is the input and a count is the result. The result is logged as
            // an address and is not registered as an output, so the frame is unused.
            WorkGroupQuery(log, queue, kernel, workDim, offset,
                           ", const size_t *local_work_size: ", local,
                           ", size_t *max_work_group_count: ", count);
        },
        command_queue, kernel, work_dim, global_work_offset, local_work_size,
        max_work_group_count);
}

// Reached only through the extension-function map.
cl_int CL_API_CALL clGetKernelSuggestedLocalWorkSizeKHR(cl_command_queue command_queue,
                                                        cl_kernel kernel, cl_uint work_dim,
                                                        const size_t* global_work_offset,
                                                        const size_t* global_work_size,
                                                        size_t* suggested_local_work_size)
{
    // The reverse of the query above in its sizes: the global size goes in and a local size comes
    // out. The result is an array, so the caller needs room for work_dim values and not just for
    // one.
    return ApiCall<ApiFunction::clGetKernelSuggestedLocalWorkSizeKHR,
                   ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetKernelSuggestedLocalWorkSizeKHR(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_command_queue queue, cl_kernel kernel,
           cl_uint workDim, const size_t* offset, const size_t* global, size_t* local) {
            // The last two pointers have different constness, so the input sizes cannot end up in
            // the result's place, but two inputs such as the offset and the global size could be
            // exchanged unnoticed. Their order here follows the parameters of WorkGroupQuery.
            WorkGroupQuery(log, queue, kernel, workDim, offset,
                           ", const size_t *global_work_size: ", global,
                           ", size_t *suggested_local_work_size: ", local);
        },
        command_queue, kernel, work_dim, global_work_offset, global_work_size,
        suggested_local_work_size);
}

} // extern "C"
