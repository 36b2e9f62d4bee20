/*
 * Defines the tracing pointers, with C linkage, that the emitting code calls through once they are
 * set.
 */
#include "TracingApi.h"

// Constant initialisation makes them null before the constructor of a static object can run, so a
// pointer set that early is not reset later.
extern "C"
{
    __tvq_domain* (*__tvq_domain_create_ptr__3_0)(const char*) = nullptr;
    __tvq_string_handle* (*__tvq_string_handle_create_ptr__3_0)(const char*) = nullptr;
    void (*__tvq_id_create)(const __tvq_domain*, __tvq_id) = nullptr;
    void (*__tvq_id_destroy)(const __tvq_domain*, __tvq_id) = nullptr;
    void (*__tvq_task_begin)(const __tvq_domain*, __tvq_id, __tvq_id, __tvq_string_handle*) = nullptr;
    void (*__tvq_task_end)(const __tvq_domain*) = nullptr;
    void (*__tvq_metadata_add)(const __tvq_domain*, __tvq_id, __tvq_string_handle*, int, size_t,
                               const void*) = nullptr;
    void (*__tvq_marker)(const __tvq_domain*, __tvq_id, __tvq_string_handle*, int) = nullptr;
}
