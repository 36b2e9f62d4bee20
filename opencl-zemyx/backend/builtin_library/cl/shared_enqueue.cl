// Device-side enqueue and its events: the functions Clang calls for
// enqueue_kernel without local-memory arguments and for the block queries,
// and the queue, marker and event built-ins. Each passes its arguments on to
// the run-time built-in of the same purpose, with the running kernel's
// command manager, block-to-kernel mapper and work-group handle, which the
// accessors below stand for until the kernel passes replace them by the
// kernel's own values. The local-memory forms of enqueue_kernel are
// rewritten by the kernel passes straight into run-time calls.
//
// Queues and events are the run-time's handles as they are (the kernel
// passes lower queue_t and clk_event_t to plain pointers); a block is its
// invoke kernel and its literal, whose first word is the literal's size.
#include "bif.h"

typedef __private void *__bif_runtime_object;

// The accessors stand for values of the calling kernel only, so every
// adapter is inlined into its caller, at every optimisation level.
#define ADAPTER __attribute__((always_inline))

extern __bif_runtime_object __get_device_command_manager(void);
extern __bif_runtime_object __get_block_to_kernel_mapper(void);
extern __bif_runtime_object __get_runtime_handle(void);

typedef __private const ndrange_t *__bif_ndrange_ptr;
typedef __generic const void *__bif_block;

extern queue_t __ocl20_get_default_queue(__bif_runtime_object manager);
extern int __ocl20_enqueue_kernel_basic(queue_t queue, int flags, __bif_ndrange_ptr ndrange,
                                        __bif_block invoke, __bif_block literal,
                                        __bif_runtime_object manager,
                                        __bif_runtime_object mapper,
                                        __bif_runtime_object handle);
extern int __ocl20_enqueue_kernel_events(queue_t queue, int flags, __bif_ndrange_ptr ndrange,
                                         uint numEvents, __generic const clk_event_t *waitList,
                                         __generic clk_event_t *retEvent, __bif_block invoke,
                                         __bif_block literal, __bif_runtime_object manager,
                                         __bif_runtime_object mapper,
                                         __bif_runtime_object handle);
extern int __ocl20_enqueue_marker(queue_t queue, uint numEvents,
                                  __generic const clk_event_t *waitList,
                                  __generic clk_event_t *retEvent, __bif_runtime_object manager);
extern int __ocl20_retain_event(clk_event_t event, __bif_runtime_object manager);
extern int __ocl20_release_event(clk_event_t event, __bif_runtime_object manager);
extern bool __ocl20_is_valid_event(clk_event_t event, __bif_runtime_object manager);
extern clk_event_t __ocl20_create_user_event(__bif_runtime_object manager);
extern int __ocl20_set_user_event_status(clk_event_t event, int status,
                                         __bif_runtime_object manager);
extern void __ocl20_capture_event_profiling_info(clk_event_t event, clk_profiling_info name,
                                                 __global void *value,
                                                 __bif_runtime_object manager);
extern size_t __ocl20_get_kernel_wg_size(__bif_block invoke, __bif_block literal,
                                         __bif_runtime_object manager,
                                         __bif_runtime_object mapper);
extern size_t __ocl20_get_kernel_preferred_wg_size_multiple(__bif_block invoke,
                                                            __bif_block literal,
                                                            __bif_runtime_object manager,
                                                            __bif_runtime_object mapper);

ADAPTER OVL queue_t get_default_queue(void) {
    return __ocl20_get_default_queue(__get_device_command_manager()); }

ADAPTER int __enqueue_kernel_basic(queue_t queue, kernel_enqueue_flags_t flags, __bif_ndrange_ptr ndrange,
                           __bif_block invoke, __bif_block literal) {
    return __ocl20_enqueue_kernel_basic(queue, (int)flags, ndrange, invoke, literal,
                                        __get_device_command_manager(),
                                        __get_block_to_kernel_mapper(), __get_runtime_handle()); }

ADAPTER int __enqueue_kernel_basic_events(queue_t queue, kernel_enqueue_flags_t flags,
                                  __bif_ndrange_ptr ndrange, uint numEvents,
                                  __generic const clk_event_t *waitList,
                                  __generic clk_event_t *retEvent, __bif_block invoke,
                                  __bif_block literal) {
    return __ocl20_enqueue_kernel_events(queue, (int)flags, ndrange, numEvents, waitList, retEvent,
                                         invoke, literal, __get_device_command_manager(),
                                         __get_block_to_kernel_mapper(), __get_runtime_handle()); }

ADAPTER OVL int enqueue_marker(queue_t queue, uint numEvents, __generic const clk_event_t *waitList,
                       __generic clk_event_t *retEvent) {
    return __ocl20_enqueue_marker(queue, numEvents, waitList, retEvent,
                                  __get_device_command_manager()); }

ADAPTER OVL void retain_event(clk_event_t event) {
    __ocl20_retain_event(event, __get_device_command_manager()); }
ADAPTER OVL void release_event(clk_event_t event) {
    __ocl20_release_event(event, __get_device_command_manager()); }
ADAPTER OVL bool is_valid_event(clk_event_t event) {
    return __ocl20_is_valid_event(event, __get_device_command_manager()); }
ADAPTER OVL clk_event_t create_user_event(void) {
    return __ocl20_create_user_event(__get_device_command_manager()); }
ADAPTER OVL void set_user_event_status(clk_event_t event, int status) {
    __ocl20_set_user_event_status(event, status, __get_device_command_manager()); }
ADAPTER OVL void capture_event_profiling_info(clk_event_t event, clk_profiling_info name,
                                      __global void *value) {
    __ocl20_capture_event_profiling_info(event, name, value, __get_device_command_manager()); }

ADAPTER uint __get_kernel_work_group_size_impl(__bif_block invoke, __bif_block literal) {
    return (uint)__ocl20_get_kernel_wg_size(invoke, literal, __get_device_command_manager(),
                                            __get_block_to_kernel_mapper()); }
ADAPTER uint __get_kernel_preferred_work_group_size_multiple_impl(__bif_block invoke,
                                                          __bif_block literal) {
    return (uint)__ocl20_get_kernel_preferred_wg_size_multiple(
        invoke, literal, __get_device_command_manager(), __get_block_to_kernel_mapper()); }
