// Shared virtual memory and unified shared memory: allocations, frees, the
// allocation query and the kernel calls that take raw pointers. The USM
// functions run no tracing callbacks.

#include "ApiCallFrame.h"
#include "ApiExport.h"
#include "ContextModule.h"
#include "execution_module.h"
#include "EntryPointLogging.h"

#include <CL/cl_ext_zemyx.h>

using namespace Zemyx::OpenCL::Framework;
using namespace Zemyx::OpenCL::Framework::EntryPoints;

// Exposes the shared memory calls, and further down the program global variable and function
// pointer calls, as C functions. Each body makes a single ApiCall that joins a function id, a
// callable that forwards to a module and a callable that logs the arguments. Allocations, frees,
// kernel arguments and queries go to the context module, while the commands that take a queue go
// to the execution module and also pass the logger on. Neither callable captures anything, so the
// argument list at the end feeds both, and its order has to match theirs.
extern "C"
{

// The signature has no error output, so a failed allocation can reach the caller only as a null
// return, as OpenCL defines it. The logging lambda has no output pointer to register either, and
// leaves its frame unnamed.
ZEMYX_API_EXPORT void* CL_API_CALL clSVMAlloc(cl_context context, cl_svm_mem_flags flags,
                                              size_t size, cl_uint alignment)
{
    return ApiCall<ApiFunction::clSVMAlloc>(
        [](FrameworkProxy& proxy, auto... args) {
            // Size and alignment are both integers that convert into each other, so a swap in the
            // argument list could still compile: a request for 4096 bytes aligned to 64 would turn
            // into 64 bytes aligned to 4096.
            return proxy.GetContextModule()->SVMAlloc(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_context context, cl_svm_mem_flags flags,
           size_t size, cl_uint alignment) {
            Pointer(log, "cl_context context", context);
            Code(log, "cl_svm_mem_flags flags", flags);
            Decimal(log, "size_t size", size);
            Unsigned(log, "unsigned int alignment", alignment);
        },
        context, flags, size, alignment);
}

// The C function returns void, so the ApiCall is a plain statement here and the forwarding lambda
// returns nothing. A caller gets no error code, unlike from clMemFreeZEMYX below, which returns a
// cl_int.
ZEMYX_API_EXPORT void CL_API_CALL clSVMFree(cl_context context, void* svm_pointer)
{
    ApiCall<ApiFunction::clSVMFree>(
        [](FrameworkProxy& proxy, auto... args) {
            proxy.GetContextModule()->SVMFree(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_context context, void* pointer) {
            Pointer(log, "cl_context context", context);
            Pointer(log, "void* svm_pointer", pointer);
        },
        context, svm_pointer);
}

// arg_value is the SVM pointer itself. clSetKernelArg differs in that it takes the address of a
// variable holding the value, so one more level of indirection here would hand the kernel the
// wrong address.
ZEMYX_API_EXPORT cl_int CL_API_CALL clSetKernelArgSVMPointer(cl_kernel kernel, cl_uint arg_index,
                                                            const void* arg_value)
{
    return ApiCall<ApiFunction::clSetKernelArgSVMPointer>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->SetKernelArgSVMPointer(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_kernel kernel, cl_uint index, const void* value) {
            Pointer(log, "cl_kernel kernel", kernel);
            Unsigned(log, "cl_uint arg_index", index);
            Pointer(log, "const void* arg_value", value);
        },
        kernel, arg_index, arg_value);
}

// param_value is untyped and its meaning depends on param_name, while param_value_size counts
// bytes and not elements. A list of three SVM pointers on a 64-bit build has the size 24, not 3.
ZEMYX_API_EXPORT cl_int CL_API_CALL clSetKernelExecInfo(cl_kernel kernel,
                                                       cl_kernel_exec_info param_name,
                                                       size_t param_value_size,
                                                       const void* param_value)
{
    return ApiCall<ApiFunction::clSetKernelExecInfo>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->SetKernelExecInfo(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_kernel kernel, cl_kernel_exec_info name,
           size_t size, const void* value) {
            Pointer(log, "cl_kernel kernel", kernel);
            Code(log, "cl_kernel_exec_info param_name", name);
            Decimal(log, "size_t param_value_size", size);
            // Just the address is logged, because what lies behind it depends on param_name and
            // nothing in this lambda decodes it.
            Pointer(log, "const void* param_value", value);
        },
        kernel, param_name, param_value_size, param_value);
}

// This is the one USM allocation without a device parameter. It therefore has its own logging
// lambda and cannot use LogDeviceAllocArguments, whose third parameter is the device.
ZEMYX_API_EXPORT void* CL_API_CALL clHostMemAllocZEMYX(cl_context context,
                                                       const cl_mem_properties_zemyx* properties,
                                                       size_t size, cl_uint alignment,
                                                       cl_int* errcode_ret)
{
    // The variant is a template argument, so it is fixed for each function at compile time.
    // Leaving it out still compiles and selects the default variant of ApiCall, the one the SVM
    // functions use.
    return ApiCall<ApiFunction::clHostMemAllocZEMYX, ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->USMHostAlloc(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_context context,
           const cl_mem_properties_zemyx* properties, size_t size, cl_uint alignment,
           cl_int* errcodeRet) {
            Pointer(log, "cl_context context", context);
            // The list comes without a count, so whoever reads it has to find its end from the
            // entries themselves.
            Properties(log, "const cl_mem_properties_zemyx* properties", properties);
            Decimal(log, "size_t size", size);
            Unsigned(log, "unsigned int alignment", alignment);
            Pointer(log, "cl_int* errcode_ret", errcodeRet);
        },
        context, properties, size, alignment, errcode_ret);
}

namespace
{

/// The argument lines of the two allocations that name a device.
void LogDeviceAllocArguments(ApiCallFrame&, ApiLogger& log, cl_context context,
                             cl_device_id device, const cl_mem_properties_zemyx* properties,
                             size_t size, cl_uint alignment, cl_int* errcodeRet)
{
    // The unnamed frame parameter of this function has to stay: the logging callables all receive
    // the frame first and the logger second, and without it the function could not take the place
    // of a lambda in the two calls below. The other parameters follow the order of the public
    // signatures. The unnamed namespace gives the function internal linkage, even though it stands
    // inside an extern "C" block.
    Pointer(log, "cl_context context", context);
    Pointer(log, "cl_device_id device", device);
    Properties(log, "const cl_mem_properties_zemyx* properties", properties);
    Decimal(log, "size_t size", size);
    Unsigned(log, "unsigned int alignment", alignment);
    Pointer(log, "cl_int* errcode_ret", errcodeRet);
}

} // namespace

// The parameter list is the same as that of clSharedMemAllocZEMYX. The types therefore give the
// compiler nothing to object to if the function id or the module method of one is left in the body
// of the other.
ZEMYX_API_EXPORT void* CL_API_CALL clDeviceMemAllocZEMYX(cl_context context, cl_device_id device,
                                                         const cl_mem_properties_zemyx* properties,
                                                         size_t size, cl_uint alignment,
                                                         cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clDeviceMemAllocZEMYX, ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->USMDeviceAlloc(args...);
        },
        LogDeviceAllocArguments,
        context, device, properties, size, alignment, errcode_ret);
}

ZEMYX_API_EXPORT void* CL_API_CALL clSharedMemAllocZEMYX(cl_context context, cl_device_id device,
                                                         const cl_mem_properties_zemyx* properties,
                                                         size_t size, cl_uint alignment,
                                                         cl_int* errcode_ret)
{
    return ApiCall<ApiFunction::clSharedMemAllocZEMYX, ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            // Apart from the function id, this method is all that sets the body apart from the
            // device allocation. A change to the parameters has to be made in both functions and
            // in LogDeviceAllocArguments.
            return proxy.GetContextModule()->USMSharedAlloc(args...);
        },
        LogDeviceAllocArguments,
        context, device, properties, size, alignment, errcode_ret);
}

// The result of USMFree goes back through ApiCall as a cl_int, so this free can report an error to
// the caller, which clSVMFree cannot.
ZEMYX_API_EXPORT cl_int CL_API_CALL clMemFreeZEMYX(cl_context context, void* ptr)
{
    return ApiCall<ApiFunction::clMemFreeZEMYX, ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->USMFree(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_context context, void* pointer) {
            Pointer(log, "cl_context context", context);
            Pointer(log, "ptr", pointer);
        },
        context, ptr);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clMemBlockingFreeZEMYX(cl_context context, void* ptr)
{
    return ApiCall<ApiFunction::clMemBlockingFreeZEMYX, ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            // The arguments and the log lines equal those of clMemFreeZEMYX. The choice between
            // the two kinds of free is made here, by the module method, and no flag is passed
            // along that could tell them apart later.
            return proxy.GetContextModule()->USMBlockingFree(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_context context, void* pointer) {
            Pointer(log, "cl_context context", context);
            Pointer(log, "ptr", pointer);
        },
        context, ptr);
}

// This follows the usual OpenCL query pattern: a first call with a null param_value asks for the
// byte count through param_value_size_ret, and a second one passes a buffer of that size. A
// pointer-sized answer, for instance, takes 8 bytes on a 64-bit build.
ZEMYX_API_EXPORT cl_int CL_API_CALL clGetMemAllocInfoZEMYX(cl_context context, const void* ptr,
                                                          cl_mem_info_zemyx param_name,
                                                          size_t param_value_size,
                                                          void* param_value,
                                                          size_t* param_value_size_ret)
{
    return ApiCall<ApiFunction::clGetMemAllocInfoZEMYX, ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetMemAllocInfoZEMYX(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_context context, const void* pointer,
           cl_mem_info_zemyx name, size_t valueSize, void* value, size_t* sizeRet) {
            Pointer(log, "cl_context context", context);
            Pointer(log, "void* ptr", pointer);
            // All four labels are spelt out, in the same order as the four arguments after them,
            // where clGetSamplerInfo gives just the first. The frame goes along because
            // param_value and param_value_size_ret are outputs of the query.
            InfoQuery(frame, log,
                      {"cl_mem_info_zemyx param_name", "size_t param_value_size",
                       "void* param_value", "size_t* param_value_size_ret"},
                      name, valueSize, value, sizeRet);
        },
        context, ptr, param_name, param_value_size, param_value, param_value_size_ret);
}

ZEMYX_API_EXPORT cl_int CL_API_CALL clSetKernelArgMemPointerZEMYX(cl_kernel kernel,
                                                                 cl_uint arg_index,
                                                                 const void* arg_value)
{
    return ApiCall<ApiFunction::clSetKernelArgMemPointerZEMYX, ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            // USM pointers have a module method of their own. SetKernelArgSVMPointer is called
            // with the same argument types, so using it here would compile but send the pointer
            // down the SVM path.
            return proxy.GetContextModule()->SetKernelArgUSMPointer(args...);
        },
        [](ApiCallFrame&, ApiLogger& log, cl_kernel kernel, cl_uint index, const void* value) {
            Pointer(log, "cl_kernel kernel", kernel);
            Unsigned(log, "cl_uint arg_index", index);
            Pointer(log, "const void* arg_value", value);
        },
        kernel, arg_index, arg_value);
}

} // extern "C"

// ---- commands ---------------------------------------------------------------

extern "C"
{

// An array parameter such as svm_pointers[] is a plain void** to the compiler, so num_svm_pointers
// is the only record of its length. By the OpenCL rules the callback may be null, in which case
// the runtime frees the pointers itself; otherwise the callback does the freeing and receives
// user_data unchanged. CL_CALLBACK fixes the calling convention and belongs to the pointer's type.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueSVMFree(
    cl_command_queue command_queue, cl_uint num_svm_pointers, void* svm_pointers[],
    void(CL_CALLBACK* pfn_free_func)(cl_command_queue queue, cl_uint num_svm_pointers,
                                     void* svm_pointers[], void* user_data),
    void* user_data, cl_uint num_events_in_wait_list, const cl_event* event_wait_list,
    cl_event* event)
{
    // WithApiLogger wraps a forwarding lambda that wants the logger as an extra argument; the
    // lambdas for the context module are passed bare and do not get one. In the argument list
    // below, the cast to SVMFreeCallback gives the callback the same type that the logging lambda
    // names for it.
    return ApiCall<ApiFunction::clEnqueueSVMFree>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            // The lambda takes the logger ahead of the pack because a parameter pack can be
            // deduced only at the end of a parameter list. The module method expects it last, so
            // it moves behind the arguments here. It is forwarded without a test, so a null logger
            // would reach the module as null.
            return proxy.GetExecutionModule()->EnqueueSVMFree(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_uint count,
           void** pointers, ExecutionModule::SVMFreeCallback callback, void* userData,
           cl_uint numEvents, const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Unsigned(log, "cl_uint num_svm_pointers", count);
            // This logs the address of the array and does not read the pointers in it, so the line
            // works the same for any count, 0 included.
            Pointer(log, "void* svm_pointers[]", pointers);
            // The label is one string: the compiler joins the two adjacent literals. The blank at
            // the end of the first piece has to stay, or the type and the parameter name after it
            // would run together.
            Callback(log,
                     "void (CL_CALLBACK* pfn_free_func)(cl_command_queue queue queue, cl_uint "
                     "num_svm_pointers, void* svm_pointers[], void* user_data)",
                     callback);
            Pointer(log, "void* user_data", userData);
            // The last three parameters of a command are handed over together. StarSpacing picks
            // where the star stands in their labels, here next to the type, as in the label for
            // user_data.
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheType);
        },
        command_queue, num_svm_pointers, svm_pointers,
        static_cast<ExecutionModule::SVMFreeCallback>(pfn_free_func), user_data,
        num_events_in_wait_list, event_wait_list, event);
}

// With blocking_copy set, OpenCL returns only after the copy is done. Otherwise the call may
// return earlier, and the caller has to keep both memory ranges valid until the command has
// completed, which the event can tell.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueSVMMemcpy(cl_command_queue command_queue,
                                                      cl_bool blocking_copy, void* dst_ptr,
                                                      const void* src_ptr, size_t size,
                                                      cl_uint num_events_in_wait_list,
                                                      const cl_event* event_wait_list,
                                                      cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueSVMMemcpy>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            // The destination comes before the source, as in memcpy. A swap in the argument list
            // does not compile, because a const void* does not convert to the void* that the
            // logging lambda takes as destination.
            return proxy.GetExecutionModule()->EnqueueSVMMemcpy(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_bool blocking,
           void* dst, const void* src, size_t size, cl_uint numEvents, const cl_event* waitList,
           cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            // cl_bool is an unsigned integer type in OpenCL and not a C++ bool, so the number the
            // caller passed goes into the log as it is, even if it is neither 0 nor 1.
            Unsigned(log, "cl_bool blocking_copy", blocking);
            Pointer(log, "void *dst_ptr", dst);
            Pointer(log, "const void *src_ptr", src);
            Decimal(log, "size_t size", size);
            // This command puts the star next to the name, unlike the others that use this helper,
            // so that the labels match "void *dst_ptr" and "const void *src_ptr" just before.
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheName);
        },
        command_queue, blocking_copy, dst_ptr, src_ptr, size, num_events_in_wait_list,
        event_wait_list, event);
}

// pattern_size and size are both byte counts of type size_t, so the compiler cannot notice a swap.
// With a pattern of 4 bytes and a size of 64 the pattern is repeated 16 times; swapped, the call
// would ask for a 64-byte pattern in 4 bytes. OpenCL requires size to be a multiple of
// pattern_size, and this body leaves that check to the code it calls.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueSVMMemFill(cl_command_queue command_queue,
                                                       void* svm_ptr, const void* pattern,
                                                       size_t pattern_size, size_t size,
                                                       cl_uint num_events_in_wait_list,
                                                       const cl_event* event_wait_list,
                                                       cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueSVMMemFill>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueSVMMemFill(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, void* pointer,
           const void* pattern, size_t patternSize, size_t size, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "void* svm_ptr", pointer);
            // The pattern appears as an address only. Its bytes are not logged, though the length
            // on the next line tells how many there are.
            Pointer(log, "const void* pattern", pattern);
            Decimal(log, "size_t pattern_size", patternSize);
            Decimal(log, "size_t size", size);
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheType);
        },
        command_queue, svm_ptr, pattern, pattern_size, size, num_events_in_wait_list,
        event_wait_list, event);
}

// Unlike clEnqueueMapBuffer, this returns a status and no pointer, since the caller already holds
// the address to be mapped. The host may use the range once the command has completed, at once
// after a blocking map and otherwise after the event.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueSVMMap(cl_command_queue command_queue,
                                                   cl_bool blocking_map, cl_map_flags map_flags,
                                                   void* svm_ptr, size_t size,
                                                   cl_uint num_events_in_wait_list,
                                                   const cl_event* event_wait_list,
                                                   cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueSVMMap>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueSVMMap(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_bool blocking,
           cl_map_flags flags, void* pointer, size_t size, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Unsigned(log, "cl_bool blocking_map", blocking);
            // The flags are a bit field and go into the log as one value: CL_MAP_READ together
            // with CL_MAP_WRITE is 1 | 2 = 3.
            Code(log, "cl_map_flags map_flags", flags);
            Pointer(log, "void* svm_ptr", pointer);
            Decimal(log, "size_t size", size);
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheType);
        },
        command_queue, blocking_map, map_flags, svm_ptr, size, num_events_in_wait_list,
        event_wait_list, event);
}

// No size is passed. The region is identified by svm_ptr alone, which has to be the pointer given
// to an earlier clEnqueueSVMMap.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueSVMUnmap(cl_command_queue command_queue,
                                                     void* svm_ptr,
                                                     cl_uint num_events_in_wait_list,
                                                     const cl_event* event_wait_list,
                                                     cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueSVMUnmap>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueSVMUnmap(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, void* pointer,
           cl_uint numEvents, const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "void* svm_ptr", pointer);
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheType);
        },
        command_queue, svm_ptr, num_events_in_wait_list, event_wait_list, event);
}

// svm_pointers and sizes run in parallel and share one count: with num_svm_pointers at 2, sizes[0]
// belongs to svm_pointers[0] and sizes[1] to svm_pointers[1]. OpenCL also allows sizes to be null,
// which stands for whole allocations, so code that reads the array has to test it first.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueSVMMigrateMem(cl_command_queue command_queue,
                                                          cl_uint num_svm_pointers,
                                                          const void** svm_pointers,
                                                          const size_t* sizes,
                                                          cl_mem_migration_flags flags,
                                                          cl_uint num_events_in_wait_list,
                                                          const cl_event* event_wait_list,
                                                          cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueSVMMigrateMem>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueSVMMigrateMem(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_uint count,
           const void** pointers, const size_t* sizes, cl_mem_migration_flags flags,
           cl_uint numEvents, const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Unsigned(log, "cl_uint num_svm_pointers", count);
            Pointer(log, "const void** svm_pointers", pointers);
            Pointer(log, "const size_t* sizes", sizes);
            // A value of 0 is valid and asks for migration to the device of the queue, so a 0 in
            // the log does not mean that the flags are missing.
            Code(log, "cl_mem_migration_flags flags", flags);
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheType);
        },
        command_queue, num_svm_pointers, svm_pointers, sizes, flags, num_events_in_wait_list,
        event_wait_list, event);
}

// value is passed as an int, as with memset, and not by address. The argument list mixes a cl_int
// and a size_t that convert into each other, so the order of value and size deserves care:
// swapped, they may still compile.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueMemsetZEMYX(cl_command_queue command_queue,
                                                        void* dst_ptr, cl_int value, size_t size,
                                                        cl_uint num_events_in_wait_list,
                                                        const cl_event* event_wait_list,
                                                        cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueMemsetZEMYX, ApiFrameVariant::NoTracing>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueUSMMemset(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, void* dst, cl_int value,
           size_t size, cl_uint numEvents, const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "void* dst_ptr", dst);
            // The value is signed, so it is widened to long and keeps its sign: -1 reaches the
            // stream as -1. Read as an unsigned 32-bit number, the same bits would show up as
            // 4294967295.
            log.PrintParamTypeAndName("cl_int value") << static_cast<long>(value);
            Decimal(log, "size_t size", size);
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheType);
        },
        command_queue, dst_ptr, value, size, num_events_in_wait_list, event_wait_list, event);
}

// The pattern comes by address and with its own length, where clEnqueueMemsetZEMYX takes a single
// integer. The parameters match those of clEnqueueSVMMemFill one by one, so the two bodies differ
// in the function id, the variant, the module method and the label of the destination.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueMemFillZEMYX(cl_command_queue command_queue,
                                                         void* dst_ptr, const void* pattern,
                                                         size_t pattern_size, size_t size,
                                                         cl_uint num_events_in_wait_list,
                                                         const cl_event* event_wait_list,
                                                         cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueMemFillZEMYX, ApiFrameVariant::NoTracing>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueUSMMemFill(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, void* dst,
           const void* pattern, size_t patternSize, size_t size, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "void* dst_ptr", dst);
            Pointer(log, "const void* pattern", pattern);
            Decimal(log, "size_t pattern_size", patternSize);
            Decimal(log, "size_t size", size);
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheType);
        },
        command_queue, dst_ptr, pattern, pattern_size, size, num_events_in_wait_list,
        event_wait_list, event);
}

// The logging lambda names its second argument blockingCopy, while the label keeps the public
// name. Labels are plain text that the compiler does not compare with the signature, so renaming a
// parameter means changing its label by hand.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueMemcpyZEMYX(cl_command_queue command_queue,
                                                        cl_bool blocking, void* dst_ptr,
                                                        const void* src_ptr, size_t size,
                                                        cl_uint num_events_in_wait_list,
                                                        const cl_event* event_wait_list,
                                                        cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueMemcpyZEMYX, ApiFrameVariant::NoTracing>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            // The cl_bool is forwarded as the caller passed it. The global variable commands
            // further down turn theirs into a bool before the module sees it.
            return proxy.GetExecutionModule()->EnqueueUSMMemcpy(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, cl_bool blockingCopy,
           void* dst, const void* src, size_t size, cl_uint numEvents, const cl_event* waitList,
           cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Unsigned(log, "cl_bool blocking", blockingCopy);
            Pointer(log, "void* dst_ptr", dst);
            Pointer(log, "const void* src_ptr", src);
            Decimal(log, "size_t size", size);
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheType);
        },
        command_queue, blocking, dst_ptr, src_ptr, size, num_events_in_wait_list,
        event_wait_list, event);
}

// One call covers one range, given by a pointer and a byte count. The SVM counterpart takes arrays
// of both, so moving two separate ranges takes two calls here and one call there.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueMigrateMemZEMYX(cl_command_queue command_queue,
                                                            const void* ptr, size_t size,
                                                            cl_mem_migration_flags flags,
                                                            cl_uint num_events_in_wait_list,
                                                            const cl_event* event_wait_list,
                                                            cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueMigrateMemZEMYX, ApiFrameVariant::NoTracing>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueUSMMigrateMem(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, const void* pointer,
           size_t size, cl_mem_migration_flags flags, cl_uint numEvents,
           const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "const void* ptr", pointer);
            Decimal(log, "size_t size", size);
            Code(log, "cl_mem_migration_flags flags", flags);
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheType);
        },
        command_queue, ptr, size, flags, num_events_in_wait_list, event_wait_list, event);
}

// The shape is that of clEnqueueMigrateMemZEMYX, with an advice value in the place of the
// migration flags. The value is forwarded and logged without being interpreted, so a new kind of
// advice needs no change in this function.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueMemAdviseZEMYX(cl_command_queue command_queue,
                                                           const void* ptr, size_t size,
                                                           cl_mem_advice_zemyx advice,
                                                           cl_uint num_events_in_wait_list,
                                                           const cl_event* event_wait_list,
                                                           cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueMemAdviseZEMYX, ApiFrameVariant::NoTracing>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, auto... args) {
            return proxy.GetExecutionModule()->EnqueueUSMMemAdvise(args..., logger);
        }},
        [](ApiCallFrame& frame, ApiLogger& log, cl_command_queue queue, const void* pointer,
           size_t size, cl_mem_advice_zemyx advice, cl_uint numEvents, const cl_event* waitList,
           cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "const void* ptr", pointer);
            Decimal(log, "size_t size", size);
            Code(log, "cl_mem_advice_zemyx advice", advice);
            WaitListAndEvent(frame, log, numEvents, waitList, event, StarSpacing::OnTheType);
        },
        command_queue, ptr, size, advice, num_events_in_wait_list, event_wait_list, event);
}

} // extern "C"

// ---- program global variables and functions -----------------------------------

extern "C"
{

// The functions from here on deal with programs and not with USM allocations, yet they choose the
// NoTracing variant as well. The address comes back as a cl_ulong, which has 64 bits on every
// host, so a 64-bit device address also fits when the host pointers have 32.
ZEMYX_API_EXPORT cl_int CL_API_CALL clGetDeviceFunctionPointerZEMYX(cl_device_id device,
                                                                   cl_program program,
                                                                   const char* func_name,
                                                                   cl_ulong* func_pointer_ret)
{
    return ApiCall<ApiFunction::clGetDeviceFunctionPointerZEMYX, ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            return proxy.GetContextModule()->GetDeviceFunctionPointer(args...);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_device_id device, cl_program program,
           const char* name, cl_ulong* pointerRet) {
            Pointer(log, "cl_device_id device", device);
            Pointer(log, "cl_program program", program);
            String(log, "const char* func_name", name);
            Pointer(log, "cl_ulong* func_pointer_ret", pointerRet);
            // The frame gets the address and the length of the output, 8 bytes for a cl_ulong, and
            // not the value, since this lambda knows only where the result goes. The length has to
            // follow the type if func_pointer_ret ever changes.
            frame.Outputs()->AddParamInfo("func_pointer_ret", 0, pointerRet, sizeof(cl_ulong),
                                          false, true);
        },
        device, program, func_name, func_pointer_ret);
}

// gv_pointer_ret returns a void*, so the width of the result follows the host build, unlike the
// fixed 64 bits of the function pointer query. The size and the address of the variable come back
// through separate pointers.
ZEMYX_API_EXPORT cl_int CL_API_CALL clGetDeviceGlobalVariablePointerZEMYX(
    cl_device_id device, cl_program program, const char* gv_name, size_t* gv_size_ret,
    void** gv_pointer_ret)
{
    return ApiCall<ApiFunction::clGetDeviceGlobalVariablePointerZEMYX,
                   ApiFrameVariant::NoTracing>(
        [](FrameworkProxy& proxy, auto... args) {
            // The module method takes one parameter more than the public function. The nullptr
            // after the pack fills it, so a caller of the C function has no way to set it, and a
            // parameter added to the C signature would land ahead of it.
            return proxy.GetContextModule()->GetDeviceGlobalVariablePointer(args..., nullptr);
        },
        [](ApiCallFrame& frame, ApiLogger& log, cl_device_id device, cl_program program,
           const char* name, size_t* sizeRet, void** pointerRet) {
            Pointer(log, "cl_device_id device", device);
            Pointer(log, "cl_program program", program);
            String(log, "const char* gv_name", name);
            Pointer(log, "size_t* gv_size_ret", sizeRet);
            Pointer(log, "void** gv_pointer_ret", pointerRet);
            // The length describes the pointer stored at gv_pointer_ret, 8 bytes on a 64-bit build
            // and 4 on a 32-bit one. It is not the size of the global variable, which goes to
            // gv_size_ret.
            frame.Outputs()->AddParamInfo("gv_pointer_ret", 0, pointerRet, sizeof(void*), false,
                                          true);
        },
        device, program, gv_name, gv_size_ret, gv_pointer_ret);
}

// size and offset are neighbours of the same type, so a swap goes unnoticed by the compiler: a
// read of 16 bytes at offset 32 would become one of 32 bytes at offset 16. The order here, size
// before offset, has to be kept in both lambdas and in the module call.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueReadGlobalVariableZEMYX(
    cl_command_queue command_queue, cl_program program, const char* name, cl_bool blocking_read,
    size_t size, size_t offset, void* ptr, cl_uint num_events_in_wait_list,
    const cl_event* event_wait_list, cl_event* event)
{
    // The forwarding lambda spells out its parameters, where the other commands use a pack,
    // because one of them has to be converted on the way and so needs a name.
    return ApiCall<ApiFunction::clEnqueueReadGlobalVariableZEMYX, ApiFrameVariant::NoTracing>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, cl_command_queue queue,
                         cl_program program, const char* name, cl_bool blocking, size_t size,
                         size_t offset, void* ptr, cl_uint numEvents, const cl_event* waitList,
                         cl_event* event) {
            // The comparison turns the cl_bool into a real bool: 0 gives false, 1 gives true, and
            // so does any other value such as 2. A comparison with CL_TRUE would make a 2
            // non-blocking instead.
            return proxy.GetExecutionModule()->EnqueueReadGlobalVariable(
                queue, program, name, blocking != CL_FALSE, size, offset, ptr, numEvents,
                waitList, event, logger);
        }},
        [](ApiCallFrame&, ApiLogger& log, cl_command_queue queue, cl_program program,
           const char* name, cl_bool blocking, size_t size, size_t offset, void* ptr,
           cl_uint numEvents, const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_program program", program);
            String(log, "const char *name", name);
            Unsigned(log, "cl_bool blocking_read", blocking);
            Decimal(log, "size_t size", size);
            Decimal(log, "size_t offset", offset);
            Pointer(log, "void *ptr", ptr);
            // The wait list and the event are logged by two separate calls with full labels, not
            // by WaitListAndEvent. Neither call needs the frame, which is why it is unnamed in
            // this lambda. The count comes right before the list because it is the only record of
            // the list's length.
            EventList(log, "cl_uint num_events_in_wait_list", numEvents,
                      "const cl_event *event_wait_list", waitList);
            Pointer(log, "cl_event *event", event);
        },
        command_queue, program, name, blocking_read, size, offset, ptr, num_events_in_wait_list,
        event_wait_list, event);
}

// This is the counterpart of the read above, with the data flowing from ptr into the variable, so
// ptr is const here. By OpenCL convention the memory behind it has to stay unchanged after a
// non-blocking write until the command has completed.
ZEMYX_API_EXPORT cl_int CL_API_CALL clEnqueueWriteGlobalVariableZEMYX(
    cl_command_queue command_queue, cl_program program, const char* name, cl_bool blocking_write,
    size_t size, size_t offset, const void* ptr, cl_uint num_events_in_wait_list,
    const cl_event* event_wait_list, cl_event* event)
{
    return ApiCall<ApiFunction::clEnqueueWriteGlobalVariableZEMYX, ApiFrameVariant::NoTracing>(
        WithApiLogger{[](FrameworkProxy& proxy, ApiLogger* logger, cl_command_queue queue,
                         cl_program program, const char* name, cl_bool blocking, size_t size,
                         size_t offset, const void* ptr, cl_uint numEvents,
                         const cl_event* waitList, cl_event* event) {
            // The same conversion as in the read applies, so both treat a blocking argument alike.
            // As the list is written out by hand, a new parameter has to be added to this call
            // too, besides the signature, both lambdas and the argument list at the end.
            return proxy.GetExecutionModule()->EnqueueWriteGlobalVariable(
                queue, program, name, blocking != CL_FALSE, size, offset, ptr, numEvents,
                waitList, event, logger);
        }},
        [](ApiCallFrame&, ApiLogger& log, cl_command_queue queue, cl_program program,
           const char* name, cl_bool blocking, size_t size, size_t offset, const void* ptr,
           cl_uint numEvents, const cl_event* waitList, cl_event* event) {
            Pointer(log, "cl_command_queue command_queue", queue);
            Pointer(log, "cl_program program", program);
            String(log, "const char *name", name);
            Unsigned(log, "cl_bool blocking_write", blocking);
            Decimal(log, "size_t size", size);
            Decimal(log, "size_t offset", offset);
            Pointer(log, "void *ptr", ptr);
            // OpenCL pairs a count of 0 with a null list, and a positive count with a list of that
            // many events. The two values are passed on as they came, without a check in this
            // lambda.
            EventList(log, "cl_uint num_events_in_wait_list", numEvents,
                      "const cl_event *event_wait_list", waitList);
            Pointer(log, "cl_event *event", event);
        },
        command_queue, program, name, blocking_write, size, offset, ptr, num_events_in_wait_list,
        event_wait_list, event);
}

} // extern "C"
