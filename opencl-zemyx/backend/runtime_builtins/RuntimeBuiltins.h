#pragma once

// The functions that JIT-compiled kernels call at run time. None is exported
// from the library: kernels reach them only through the names bound by
// RegisterCPUBIFunctions (cpu_builtin_functions.h), which may differ from the
// functions' own names.

#include "cl_dev_backend_api.h"
#include "cl_device_api.h"
#include "program/CPUBlockToKernelMapper.h"

#include <cstddef>
#include <cstdint>

// Formatted output (opencl_printf_ext.cpp, opencl_cpu_printf_ext.cpp).
/// Formats to standard output; one call's text is never interleaved with another's.
int __opencl_printf(const char* format, char* args);
/// Formats into dst of capacity bytes; returns the full length, or -1.
int __opencl_snprintf(char* dst, uint64_t capacity, const char* format, char* args);

// Assertions, exit and debugger hooks (opencl_cpu_assert_ext.cpp, ocl_debug_builtins.cpp).
extern "C"
{
    [[noreturn]] void __devicelib_assert_fail_opencl(const char* expr, const char* file, int line,
                                                     const char* func, uint64_t gx, uint64_t gy,
                                                     uint64_t gz, uint64_t lx, uint64_t ly,
                                                     uint64_t lz);
    void __devicelib_assert_read_opencl(void* flag);
    [[noreturn]] void __opencl_unreachable(const char* text);
    [[noreturn]] void __devicelib_exit();
    /// Ends the running work-group as failed, so that its command fails;
    /// returns only outside a group run.
    void __opencl_fail_work_group();
    int __opencl_atexit(void (*handler)());
    void __opencl_dbg_declare_local(void* address, uint64_t a, uint64_t b, uint64_t x, uint64_t y,
                                    uint64_t z);
    void __opencl_dbg_declare_global(void* address, uint64_t a, uint64_t x, uint64_t y, uint64_t z);
    void __opencl_dbg_enter_function(uint64_t a, uint64_t x, uint64_t y, uint64_t z);
    void __opencl_dbg_exit_function(uint64_t a, uint64_t x, uint64_t y, uint64_t z);
    void __opencl_dbg_stoppoint(uint64_t a, uint64_t x, uint64_t y, uint64_t z);
}
void __cpu_dbg_print(const char* format, ...);

// Processor, timing and device barrier (cpu_builtin_functions.cpp, device_barrier_impl.cpp).
void __cpu_lprefetch(const char* start, uint64_t count, uint64_t size);
uint64_t __cpu_get_time_counter();
extern "C"
{
    uint32_t __opencl_get_cpu_node_id();
    uint32_t __opencl_get_hw_thread_id();
}
void zemyx_device_barrier(unsigned int groupCount);
bool zemyx_is_device_barrier_valid();

// Buffered streaming stores (NontemporalStore.cpp): `record` is the control
// record in front of a loop's store buffer, `bytes` the bytes filled since the
// last call; the destination is complete and fenced when `final` is 1.
extern "C"
{
    void __libvhq_nontemporal_store(void* record, int64_t bytes, int32_t final);
    void __libvhq_nontemporal_store_256(void* record, int64_t bytes, int32_t final);
}

// Device-side enqueue and events (opencl20_ext_execution.cpp).
extern "C"
{
    using Zemyx::OpenCL::DeviceBackend::CPUBlockToKernelMapper;

    void* __ocl20_get_default_queue(IDeviceCommandManager* manager);
    int __ocl20_enqueue_kernel_basic(void* queue, int flags, const _ndrange_t* ndrange,
                                     const void* blockInvoke, const void* blockLiteral,
                                     IDeviceCommandManager* manager,
                                     const CPUBlockToKernelMapper* mapper,
                                     const void* runtimeHandle);
    int __ocl20_enqueue_kernel_localmem(void* queue, int flags, const _ndrange_t* ndrange,
                                        const void* blockInvoke, const void* blockLiteral,
                                        uint32_t localSizeCount, const size_t* localSizes,
                                        IDeviceCommandManager* manager,
                                        const CPUBlockToKernelMapper* mapper,
                                        const void* runtimeHandle);
    int __ocl20_enqueue_kernel_events(void* queue, int flags, const _ndrange_t* ndrange,
                                      uint32_t numEvents, void* const* waitList, void** retEvent,
                                      const void* blockInvoke, const void* blockLiteral,
                                      IDeviceCommandManager* manager,
                                      const CPUBlockToKernelMapper* mapper,
                                      const void* runtimeHandle);
    int __ocl20_enqueue_kernel_events_localmem(
        void* queue, int flags, const _ndrange_t* ndrange, uint32_t numEvents,
        void* const* waitList, void** retEvent, const void* blockInvoke, const void* blockLiteral,
        uint32_t localSizeCount, const size_t* localSizes, IDeviceCommandManager* manager,
        const CPUBlockToKernelMapper* mapper, const void* runtimeHandle);
    int __ocl20_enqueue_marker(void* queue, uint32_t numEvents, void* const* waitList,
                               void** retEvent, IDeviceCommandManager* manager);
    int __ocl20_retain_event(void* event, IDeviceCommandManager* manager);
    int __ocl20_release_event(void* event, IDeviceCommandManager* manager);
    bool __ocl20_is_valid_event(void* event, IDeviceCommandManager* manager);
    void* __ocl20_create_user_event(IDeviceCommandManager* manager);
    int __ocl20_set_user_event_status(void* event, int status, IDeviceCommandManager* manager);
    void __ocl20_capture_event_profiling_info(void* event, clk_profiling_info name, void* value,
                                              IDeviceCommandManager* manager);
    size_t __ocl20_get_kernel_wg_size(const void* blockInvoke, const void* blockLiteral,
                                      IDeviceCommandManager* manager,
                                      const CPUBlockToKernelMapper* mapper);
    size_t __ocl20_get_kernel_preferred_wg_size_multiple(const void* blockInvoke,
                                                         const void* blockLiteral,
                                                         IDeviceCommandManager* manager,
                                                         const CPUBlockToKernelMapper* mapper);
}

// Emulated thread-local storage of the compiler run time, under the library's
// private name.
extern "C" void* __opencl_emutls_get_address(void* control);

// The compiler run time's half and quad conversions (linked in, kept local).
extern "C"
{
    _Float16 __gnu_f2h_ieee(float);
    float __gnu_h2f_ieee(_Float16);
    _Float16 __truncdfhf2(double);
    _Float16 __truncsfhf2(float);
    float __extendhfsf2(_Float16);
    _Float16 __trunctfhf2(__float128);
    float __trunctfsf2(__float128);
    double __trunctfdf2(__float128);
    __float128 __extendsftf2(float);
    __float128 __extenddftf2(double);
    __float128 __extendhftf2(_Float16);
}

namespace Zemyx::OpenCL::Utils
{
/// Asks the kernel for permission to use AMX tile data; true when granted.
bool requestPermXtileData();
} // namespace Zemyx::OpenCL::Utils
