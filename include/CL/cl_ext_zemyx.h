/*
 * Gives the platform and its applications one set of constants, types and signatures for the
 * extensions, with no executable code. The types of cl.h are needed from the first typedef on, and
 * cl_ext.h has to come before the command-buffer part, which fills in only the macros that header
 * leaves undefined. The command-buffer functions are written once, in a macro list that is
 * expanded into function-pointer types and, under CL_NO_PROTOTYPES, into prototypes as well. The
 * memory, pipe and kernel functions are declared directly, next to the constants passed to them.
 */
#pragma once

// The platform's own extension names and values. Declarations whose revision
// differs from the system's Khronos headers live here as well.

#include <CL/cl.h>

/* cl_zemyx_required_subgroup_size */
#define CL_DEVICE_SUB_GROUP_SIZES_ZEMYX 0x4108

/* cl_zemyx_device_partition_by_names */
#define CL_DEVICE_PARTITION_BY_NAMES_ZEMYX 0x4052
// Closes the list of names and is separate from the zero that ends an OpenCL property list. It is
// a plain negative int, so it stays -1 when widened to the signed cl_device_partition_property.
#define CL_PARTITION_BY_NAMES_LIST_END_ZEMYX -1

/* cl_zemyx_unified_shared_memory */
#define CL_DEVICE_HOST_MEM_CAPABILITIES_ZEMYX 0x4190
// These continue the run that starts at 0x4190 for host memory and ends at 0x4194, with one query
// for each kind of memory. The allocation constants further down go on from 0x4195, so the run has
// no room to grow.
#define CL_DEVICE_DEVICE_MEM_CAPABILITIES_ZEMYX 0x4191
#define CL_DEVICE_SINGLE_DEVICE_SHARED_MEM_CAPABILITIES_ZEMYX 0x4192
#define CL_DEVICE_CROSS_DEVICE_SHARED_MEM_CAPABILITIES_ZEMYX 0x4193
#define CL_DEVICE_SHARED_SYSTEM_MEM_CAPABILITIES_ZEMYX 0x4194

// Separate bits, to be combined with | and tested with &: plain and atomic access together are
// 0x3, and all four bits are 0xF. Comparing a whole answer with one bit fails as soon as a second
// bit is set.
#define CL_UNIFIED_SHARED_MEMORY_ACCESS_ZEMYX (1 << 0)
#define CL_UNIFIED_SHARED_MEMORY_ATOMIC_ACCESS_ZEMYX (1 << 1)
#define CL_UNIFIED_SHARED_MEMORY_CONCURRENT_ACCESS_ZEMYX (1 << 2)
#define CL_UNIFIED_SHARED_MEMORY_CONCURRENT_ATOMIC_ACCESS_ZEMYX (1 << 3)

/* cl_ext_float_atomics as the device answers it */
#define CL_DEVICE_SINGLE_FP_ATOMIC_CAPABILITIES_ZEMYX 0x4231
// The run goes single, double, half, not by width, so a query cannot be worked out from the size
// of the type.
#define CL_DEVICE_DOUBLE_FP_ATOMIC_CAPABILITIES_ZEMYX 0x4232
#define CL_DEVICE_HALF_FP_ATOMIC_CAPABILITIES_ZEMYX 0x4233

/* cl_zemyx_device_attribute_query */
/* The processor tier (1 to 10) the kernel compiler targets. */
#define CL_DEVICE_IP_VERSION_ZEMYX 0x4250
#define CL_DEVICE_ID_ZEMYX 0x4251
#define CL_DEVICE_NUM_SLICES_ZEMYX 0x4252
#define CL_DEVICE_NUM_SUB_SLICES_PER_SLICE_ZEMYX 0x4253
#define CL_DEVICE_NUM_EUS_PER_SUB_SLICE_ZEMYX 0x4254
#define CL_DEVICE_NUM_THREADS_PER_EU_ZEMYX 0x4255
// Last of a run from 0x4250. The next number, 0x4257, is used below for the kernel dispatch type,
// so a further device query needs a value from elsewhere to stay distinct.
#define CL_DEVICE_FEATURE_CAPABILITIES_ZEMYX 0x4256

/* cl_khr_command_buffer, in the revision this platform implements (0.9.5).
   The system's cl_ext.h may carry an older revision: its types and values are
   shared; the recording functions take a properties argument there only for
   ND-range kernels. The function-pointer types below have names of their own
   (ZEMYX_fn); the prototypes are declared when CL_NO_PROTOTYPES keeps the
   older ones out. The functions are not exported: take their addresses from
   clGetExtensionFunctionAddressForPlatform. */
#include <CL/cl_ext.h>

#ifndef CL_DEVICE_COMMAND_BUFFER_CAPABILITIES_KHR
// This guard and the three after it let the system's definition win and add one only where it is
// absent. They work because cl_ext.h is already included at this point; tested earlier, they would
// define the names first and the system header would define them again.
#define CL_DEVICE_COMMAND_BUFFER_CAPABILITIES_KHR 0x12A9
#endif
#ifndef CL_DEVICE_COMMAND_BUFFER_REQUIRED_QUEUE_PROPERTIES_KHR
#define CL_DEVICE_COMMAND_BUFFER_REQUIRED_QUEUE_PROPERTIES_KHR 0x12AA
#endif
#ifndef CL_COMMAND_BUFFER_CONTEXT_KHR
#define CL_COMMAND_BUFFER_CONTEXT_KHR 0x1299
#endif
#ifndef CL_COMMAND_COMMAND_BUFFER_KHR
#define CL_COMMAND_COMMAND_BUFFER_KHR 0x12A8
#endif
// A typedef cannot be tested with #ifndef, so this one is unconditional. Where the system header
// also declares the name, the two must be the same type: repeating an identical typedef is
// accepted in C++ and C11, a different one is an error.
typedef cl_properties cl_command_properties_khr;

// Each entry is X(result, name, (parameters)). The parentheses round the parameters keep their
// commas from splitting the macro argument. Every recording function, clCommand..., begins with
// command buffer, queue and properties and ends with the sync-point wait list, the new sync point
// and the mutable handle; clEnqueueCommandBufferKHR takes events instead. An entry added here gets
// its pointer type and its prototype together. Each line but the last needs its backslash, and a
// // comment inside would swallow the lines joined after it.
#define ZEMYX_COMMAND_BUFFER_FUNCTIONS(X)                                                         \
    X(cl_command_buffer_khr, clCreateCommandBufferKHR,                                             \
      (cl_uint num_queues, const cl_command_queue* queues,                                         \
       const cl_command_buffer_properties_khr* properties, cl_int* errcode_ret))                   \
    X(cl_int, clRetainCommandBufferKHR, (cl_command_buffer_khr command_buffer))                    \
    X(cl_int, clReleaseCommandBufferKHR, (cl_command_buffer_khr command_buffer))                   \
    X(cl_int, clFinalizeCommandBufferKHR, (cl_command_buffer_khr command_buffer))                  \
    X(cl_int, clEnqueueCommandBufferKHR,                                                           \
      (cl_uint num_queues, cl_command_queue* queues, cl_command_buffer_khr command_buffer,         \
       cl_uint num_events_in_wait_list, const cl_event* event_wait_list, cl_event* event))         \
    X(cl_int, clCommandBarrierWithWaitListKHR,                                                     \
      (cl_command_buffer_khr command_buffer, cl_command_queue command_queue,                       \
       const cl_command_properties_khr* properties, cl_uint num_sync_points_in_wait_list,          \
       const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,               \
       cl_mutable_command_khr* mutable_handle))                                                    \
    X(cl_int, clCommandCopyBufferKHR,                                                              \
      (cl_command_buffer_khr command_buffer, cl_command_queue command_queue,                       \
       const cl_command_properties_khr* properties, cl_mem src_buffer, cl_mem dst_buffer,          \
       size_t src_offset, size_t dst_offset, size_t size, cl_uint num_sync_points_in_wait_list,    \
       const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,               \
       cl_mutable_command_khr* mutable_handle))                                                    \
    X(cl_int, clCommandCopyBufferRectKHR,                                                          \
      (cl_command_buffer_khr command_buffer, cl_command_queue command_queue,                       \
       const cl_command_properties_khr* properties, cl_mem src_buffer, cl_mem dst_buffer,          \
       const size_t* src_origin, const size_t* dst_origin, const size_t* region,                   \
       size_t src_row_pitch, size_t src_slice_pitch, size_t dst_row_pitch,                         \
       size_t dst_slice_pitch, cl_uint num_sync_points_in_wait_list,                               \
       const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,               \
       cl_mutable_command_khr* mutable_handle))                                                    \
    X(cl_int, clCommandCopyBufferToImageKHR,                                                       \
      (cl_command_buffer_khr command_buffer, cl_command_queue command_queue,                       \
       const cl_command_properties_khr* properties, cl_mem src_buffer, cl_mem dst_image,           \
       size_t src_offset, const size_t* dst_origin, const size_t* region,                          \
       cl_uint num_sync_points_in_wait_list, const cl_sync_point_khr* sync_point_wait_list,        \
       cl_sync_point_khr* sync_point, cl_mutable_command_khr* mutable_handle))                     \
    X(cl_int, clCommandCopyImageKHR,                                                               \
      (cl_command_buffer_khr command_buffer, cl_command_queue command_queue,                       \
       const cl_command_properties_khr* properties, cl_mem src_image, cl_mem dst_image,            \
       const size_t* src_origin, const size_t* dst_origin, const size_t* region,                   \
       cl_uint num_sync_points_in_wait_list, const cl_sync_point_khr* sync_point_wait_list,        \
       cl_sync_point_khr* sync_point, cl_mutable_command_khr* mutable_handle))                     \
    X(cl_int, clCommandCopyImageToBufferKHR,                                                       \
      (cl_command_buffer_khr command_buffer, cl_command_queue command_queue,                       \
       const cl_command_properties_khr* properties, cl_mem src_image, cl_mem dst_buffer,           \
       const size_t* src_origin, const size_t* region, size_t dst_offset,                          \
       cl_uint num_sync_points_in_wait_list, const cl_sync_point_khr* sync_point_wait_list,        \
       cl_sync_point_khr* sync_point, cl_mutable_command_khr* mutable_handle))                     \
    X(cl_int, clCommandFillBufferKHR,                                                              \
      (cl_command_buffer_khr command_buffer, cl_command_queue command_queue,                       \
       const cl_command_properties_khr* properties, cl_mem buffer, const void* pattern,            \
       size_t pattern_size, size_t offset, size_t size, cl_uint num_sync_points_in_wait_list,      \
       const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,               \
       cl_mutable_command_khr* mutable_handle))                                                    \
    X(cl_int, clCommandFillImageKHR,                                                               \
      (cl_command_buffer_khr command_buffer, cl_command_queue command_queue,                       \
       const cl_command_properties_khr* properties, cl_mem image, const void* fill_color,          \
       const size_t* origin, const size_t* region, cl_uint num_sync_points_in_wait_list,           \
       const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,               \
       cl_mutable_command_khr* mutable_handle))                                                    \
    X(cl_int, clCommandNDRangeKernelKHR,                                                           \
      (cl_command_buffer_khr command_buffer, cl_command_queue command_queue,                       \
       const cl_command_properties_khr* properties, cl_kernel kernel, cl_uint work_dim,            \
       const size_t* global_work_offset, const size_t* global_work_size,                           \
       const size_t* local_work_size, cl_uint num_sync_points_in_wait_list,                        \
       const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,               \
       cl_mutable_command_khr* mutable_handle))                                                    \
    X(cl_int, clGetCommandBufferInfoKHR,                                                           \
      (cl_command_buffer_khr command_buffer, cl_command_buffer_info_khr param_name,                \
       size_t param_value_size, void* param_value, size_t* param_value_size_ret))                  \
    X(cl_int, clCommandSVMMemcpyKHR,                                                               \
      (cl_command_buffer_khr command_buffer, cl_command_queue command_queue,                       \
       const cl_command_properties_khr* properties, void* dst_ptr, const void* src_ptr,            \
       size_t size, cl_uint num_sync_points_in_wait_list,                                          \
       const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,               \
       cl_mutable_command_khr* mutable_handle))                                                    \
    X(cl_int, clCommandSVMMemFillKHR,                                                              \
      (cl_command_buffer_khr command_buffer, cl_command_queue command_queue,                       \
       const cl_command_properties_khr* properties, void* svm_ptr, const void* pattern,            \
       size_t pattern_size, size_t size, cl_uint num_sync_points_in_wait_list,                     \
       const cl_sync_point_khr* sync_point_wait_list, cl_sync_point_khr* sync_point,               \
       cl_mutable_command_khr* mutable_handle))

// Pastes the suffix straight onto the function name, so clRetainCommandBufferKHR yields the type
// clRetainCommandBufferKHRZEMYX_fn, which cannot clash with a clRetainCommandBufferKHR_fn from the
// system header. The semicolon is part of this macro because the list puts nothing between its
// entries.
#define ZEMYX_COMMAND_BUFFER_FN_TYPE(result, name, parameters)                                     \
    typedef result(CL_API_CALL* name##ZEMYX_fn) parameters;
// Expanded whether or not CL_NO_PROTOTYPES is set, since the pointer types carry names of their
// own. Only the helper macro is undefined afterwards; the list stays defined, so an includer can
// expand it with an X of its own, for instance to build a table of the functions.
ZEMYX_COMMAND_BUFFER_FUNCTIONS(ZEMYX_COMMAND_BUFFER_FN_TYPE)
#undef ZEMYX_COMMAND_BUFFER_FN_TYPE

#ifdef CL_NO_PROTOTYPES
#ifdef __cplusplus
extern "C" {
#endif
// The parameters bring their own parentheses, so none are added here. These declarations reuse the
// standard function names: next to an older prototype with other parameters they would be
// conflicting C declarations, which is why they depend on CL_NO_PROTOTYPES. That macro has to be
// defined before cl_ext.h is first included, or the older prototypes are already in place.
#define ZEMYX_COMMAND_BUFFER_PROTOTYPE(result, name, parameters)                                   \
    extern CL_API_ENTRY result CL_API_CALL name parameters;
ZEMYX_COMMAND_BUFFER_FUNCTIONS(ZEMYX_COMMAND_BUFFER_PROTOTYPE)
#undef ZEMYX_COMMAND_BUFFER_PROTOTYPE
#ifdef __cplusplus
}
#endif
#endif

/* cl_zemyx_create_pipe: a pipe over application memory. With size_ret and no
   host_ptr only the required size is reported. */
typedef cl_mem(CL_API_CALL* clCreatePipeZEMYX_fn)(cl_context context, cl_mem_flags flags,
                                                  cl_uint pipe_packet_size,
                                                  cl_uint pipe_max_packets,
                                                  const cl_pipe_properties* properties,
                                                  void* host_ptr, size_t* size_ret,
                                                  cl_int* errcode_ret);
#ifdef __cplusplus
extern "C" {
#endif
// Has the same parameters as clCreatePipeZEMYX_fn above, and the two must change together, because
// a call through a pointer of an outdated type is not caught by the compiler. A caller can ask for
// the size first, allocate that much, then call again with host_ptr; the memory stays the
// application's and has to last as long as the pipe uses it.
extern CL_API_ENTRY cl_mem CL_API_CALL clCreatePipeZEMYX(cl_context context, cl_mem_flags flags,
                                                         cl_uint pipe_packet_size,
                                                         cl_uint pipe_max_packets,
                                                         const cl_pipe_properties* properties,
                                                         void* host_ptr, size_t* size_ret,
                                                         cl_int* errcode_ret);
#ifdef __cplusplus
}
#endif

/* cl_zemyx_unified_shared_memory: allocations, their queries, kernel
   execution information and commands. */
typedef cl_ulong cl_mem_properties_zemyx;
// A cl_bitfield has 64 bits, the same width as a cl_mem_properties_zemyx element, so a set of
// flags fits one slot of a property list.
typedef cl_bitfield cl_mem_alloc_flags_zemyx;
// This and the next two are all cl_uint, so the compiler does not notice when a query name, a
// memory type and an advice value are mixed up.
typedef cl_uint cl_mem_info_zemyx;
typedef cl_uint cl_unified_shared_memory_type_zemyx;
typedef cl_uint cl_mem_advice_zemyx;

// A property name, not a bit: in a cl_mem_properties_zemyx list it stands before its value, and
// the flag below is such a value. With OpenCL's usual layout that is CL_MEM_ALLOC_FLAGS_ZEMYX,
// CL_MEM_ALLOC_WRITE_COMBINED_ZEMYX, 0.
#define CL_MEM_ALLOC_FLAGS_ZEMYX 0x4195
#define CL_MEM_ALLOC_WRITE_COMBINED_ZEMYX (1 << 0)

// The memory types start at 0x4196, unknown included, so a result variable left at zero matches
// none of them.
#define CL_MEM_TYPE_UNKNOWN_ZEMYX 0x4196
#define CL_MEM_TYPE_HOST_ZEMYX 0x4197
#define CL_MEM_TYPE_DEVICE_ZEMYX 0x4198
#define CL_MEM_TYPE_SHARED_ZEMYX 0x4199

// From here to 0x419D the values are queries for clGetMemAllocInfoZEMYX, while the four just
// before are memory types. The two runs touch, 0x4199 being a type and 0x419A a query, so a range
// test has to stop at the right one.
#define CL_MEM_ALLOC_TYPE_ZEMYX 0x419A
/* Also a memory-object query: the address of the object's data
   (clGetMemObjectInfo). */
#define CL_MEM_ALLOC_BASE_PTR_ZEMYX 0x419B
#define CL_MEM_ALLOC_SIZE_ZEMYX 0x419C
#define CL_MEM_ALLOC_DEVICE_ZEMYX 0x419D

#define CL_KERNEL_EXEC_INFO_INDIRECT_HOST_ACCESS_ZEMYX 0x4200
#define CL_KERNEL_EXEC_INFO_INDIRECT_DEVICE_ACCESS_ZEMYX 0x4201
#define CL_KERNEL_EXEC_INFO_INDIRECT_SHARED_ACCESS_ZEMYX 0x4202
// Ends the run from 0x4200; the next number, 0x4204, is already a command type below.
#define CL_KERNEL_EXEC_INFO_USM_PTRS_ZEMYX 0x4203
#define CL_KERNEL_EXEC_INFO_DISPATCH_TYPE_ZEMYX 0x4257
// This and the next are values given for the dispatch type, not names of further execution
// information. The default is zero, so a zero-initialised setting means default dispatch.
#define CL_KERNEL_EXEC_INFO_DISPATCH_TYPE_DEFAULT_ZEMYX 0
#define CL_KERNEL_EXEC_INFO_DISPATCH_TYPE_CONCURRENT_ZEMYX 1

// The same bits as CL_MIGRATE_MEM_OBJECT_HOST and CL_MIGRATE_MEM_OBJECT_CONTENT_UNDEFINED in cl.h.
// They travel in the same cl_mem_migration_flags type, so either spelling gives an equal mask;
// both bits together are 0x3.
#define CL_MIGRATE_MEM_OBJECT_HOST_ZEMYX (1 << 0)
#define CL_MIGRATE_MEM_OBJECT_CONTENT_UNDEFINED_ZEMYX (1 << 1)

#ifdef __cplusplus
extern "C" {
#endif
// The only one of the three allocation functions without a device parameter. All three return the
// address itself, so the reason for a failure can only come back through errcode_ret.
extern CL_API_ENTRY void* CL_API_CALL clHostMemAllocZEMYX(
    cl_context context, const cl_mem_properties_zemyx* properties, size_t size,
    cl_uint alignment, cl_int* errcode_ret);
extern CL_API_ENTRY void* CL_API_CALL clDeviceMemAllocZEMYX(
    cl_context context, cl_device_id device, const cl_mem_properties_zemyx* properties,
    size_t size, cl_uint alignment, cl_int* errcode_ret);
// Its parameters match those of clDeviceMemAllocZEMYX exactly, so calling one in place of the
// other compiles without a warning.
extern CL_API_ENTRY void* CL_API_CALL clSharedMemAllocZEMYX(
    cl_context context, cl_device_id device, const cl_mem_properties_zemyx* properties,
    size_t size, cl_uint alignment, cl_int* errcode_ret);
// Takes the context as well because a bare pointer, unlike a cl_mem, is no object that could name
// its context. The blocking form below has the same signature.
extern CL_API_ENTRY cl_int CL_API_CALL clMemFreeZEMYX(cl_context context, void* ptr);
extern CL_API_ENTRY cl_int CL_API_CALL clMemBlockingFreeZEMYX(cl_context context, void* ptr);
// Follows the shape of the clGet...Info functions: param_value_size is the room at param_value,
// and param_value_size_ret receives the size of the answer.
extern CL_API_ENTRY cl_int CL_API_CALL clGetMemAllocInfoZEMYX(
    cl_context context, const void* ptr, cl_mem_info_zemyx param_name, size_t param_value_size,
    void* param_value, size_t* param_value_size_ret);
// Has no size parameter, unlike clSetKernelArg, so the two cannot share one function-pointer type.
extern CL_API_ENTRY cl_int CL_API_CALL clSetKernelArgMemPointerZEMYX(cl_kernel kernel,
                                                                    cl_uint arg_index,
                                                                    const void* arg_value);
// The value is passed directly as a cl_int, whereas the fill below takes the address and size of a
// pattern.
extern CL_API_ENTRY cl_int CL_API_CALL clEnqueueMemsetZEMYX(
    cl_command_queue command_queue, void* dst_ptr, cl_int value, size_t size,
    cl_uint num_events_in_wait_list, const cl_event* event_wait_list, cl_event* event);
// pattern_size comes before size, in the same order as in clCommandSVMMemFillKHR. Both are size_t,
// so exchanging them compiles.
extern CL_API_ENTRY cl_int CL_API_CALL clEnqueueMemFillZEMYX(
    cl_command_queue command_queue, void* dst_ptr, const void* pattern, size_t pattern_size,
    size_t size, cl_uint num_events_in_wait_list, const cl_event* event_wait_list,
    cl_event* event);
// The blocking flag comes second, before the pointers, and the destination precedes the source as
// in memcpy.
extern CL_API_ENTRY cl_int CL_API_CALL clEnqueueMemcpyZEMYX(
    cl_command_queue command_queue, cl_bool blocking, void* dst_ptr, const void* src_ptr,
    size_t size, cl_uint num_events_in_wait_list, const cl_event* event_wait_list,
    cl_event* event);
extern CL_API_ENTRY cl_int CL_API_CALL clEnqueueMigrateMemZEMYX(
    cl_command_queue command_queue, const void* ptr, size_t size, cl_mem_migration_flags flags,
    cl_uint num_events_in_wait_list, const cl_event* event_wait_list, cl_event* event);
// The address comes back as a cl_ulong, which has 64 bits whatever the width of a host pointer;
// the variable query below returns a void* instead.
extern CL_API_ENTRY cl_int CL_API_CALL clGetDeviceFunctionPointerZEMYX(
    cl_device_id device, cl_program program, const char* func_name, cl_ulong* func_pointer_ret);
extern CL_API_ENTRY cl_int CL_API_CALL clGetDeviceGlobalVariablePointerZEMYX(
    cl_device_id device, cl_program program, const char* gv_name, size_t* gv_size_ret,
    void** gv_pointer_ret);
// Size comes before offset here and in the write below, the reverse of clEnqueueReadBuffer and
// clEnqueueWriteBuffer. Both are size_t, so arguments copied from a buffer call compile in the
// wrong order.
extern CL_API_ENTRY cl_int CL_API_CALL clEnqueueReadGlobalVariableZEMYX(
    cl_command_queue command_queue, cl_program program, const char* name, cl_bool blocking_read,
    size_t size, size_t offset, void* ptr, cl_uint num_events_in_wait_list,
    const cl_event* event_wait_list, cl_event* event);
extern CL_API_ENTRY cl_int CL_API_CALL clEnqueueWriteGlobalVariableZEMYX(
    cl_command_queue command_queue, cl_program program, const char* name, cl_bool blocking_write,
    size_t size, size_t offset, const void* ptr, cl_uint num_events_in_wait_list,
    const cl_event* event_wait_list, cl_event* event);
extern CL_API_ENTRY cl_int CL_API_CALL clEnqueueMemAdviseZEMYX(
    cl_command_queue command_queue, const void* ptr, size_t size, cl_mem_advice_zemyx advice,
    cl_uint num_events_in_wait_list, const cl_event* event_wait_list, cl_event* event);
#ifdef __cplusplus
}
#endif
/* Memory-object flag bit 50: the buffer wraps a unified-shared-memory
   allocation and always uses that memory as its storage. */
#define CL_MEM_USM_ALLOCATION_ZEMYX ((cl_mem_flags)1 << 50)

/* Command types of the extension commands (clGetEventInfo CL_EVENT_COMMAND_TYPE). */
#define CL_COMMAND_MEMFILL_ZEMYX 0x4204
#define CL_COMMAND_MEMCPY_ZEMYX 0x4205
#define CL_COMMAND_MIGRATEMEM_ZEMYX 0x4206
#define CL_COMMAND_MEMADVISE_ZEMYX 0x4207
// The two global-variable commands lie apart from the run 0x4204 to 0x4207, just below the
// capability queries at 0x4190, so a range test over that run misses them.
#define CL_COMMAND_READ_GLOBAL_VARIABLE_ZEMYX 0x418E
#define CL_COMMAND_WRITE_GLOBAL_VARIABLE_ZEMYX 0x418F

/* The platform's own command types: the stored types of the read, write and
   fill bases before a leaf command replaces them, and of runtime and
   wait-for-events commands. They never reach an application. */
#define CL_COMMAND_READ_MEM_OBJECT 1500
// These private values run from 1500 to 1504, 0x5DC to 0x5E0, below the standard command types,
// which begin at 0x11F0, and below the extension types above. One switch can therefore handle all
// of them without duplicate cases.
#define CL_COMMAND_WRITE_MEM_OBJECT 1501
#define CL_COMMAND_FILL_MEM_OBJECT 1502
#define CL_COMMAND_RUNTIME 1503
#define CL_COMMAND_WAIT_FOR_EVENTS 1504

/* Kernel queries of the platform (clGetKernelWorkGroupInfo and
   clGetKernelSubGroupInfo). */
#define CL_KERNEL_SPILL_MEM_SIZE_ZEMYX 0x4109
// Follows 0x4109 directly, and 0x4108 is the device's sub-group size query at the top, so the
// three numbers are neighbours although they belong to different query functions.
#define CL_KERNEL_COMPILE_SUB_GROUP_SIZE_ZEMYX 0x410A

#ifdef __cplusplus
extern "C" {
#endif

/* cl_zemyx_max_concurrent_work_group_count: the number of work-groups of the
   kernel that can run at once on the queue's device. */
extern CL_API_ENTRY cl_int CL_API_CALL clGetKernelMaxConcurrentWorkGroupCountZEMYX(
    cl_command_queue command_queue, cl_kernel kernel, cl_uint work_dim,
    const size_t* global_work_offset, const size_t* local_work_size,
    size_t* max_work_group_count);
// Must stay identical to the prototype above, CL_API_CALL included, since a pointer with another
// calling convention breaks the call on platforms where that macro is not empty. The count is
// written through the last parameter and the return value is the status. There is no global size
// here, unlike in the suggested local size query that follows.
typedef cl_int(CL_API_CALL* clGetKernelMaxConcurrentWorkGroupCountZEMYX_fn)(
    cl_command_queue command_queue, cl_kernel kernel, cl_uint work_dim,
    const size_t* global_work_offset, const size_t* local_work_size,
    size_t* max_work_group_count);

/* cl_khr_suggested_local_work_size. The platform does not export it: take its
   address from clGetExtensionFunctionAddressForPlatform. */
extern CL_API_ENTRY cl_int CL_API_CALL clGetKernelSuggestedLocalWorkSizeKHR(
    cl_command_queue command_queue, cl_kernel kernel, cl_uint work_dim,
    const size_t* global_work_offset, const size_t* global_work_size,
    size_t* suggested_local_work_size);

#ifdef __cplusplus
}
#endif
