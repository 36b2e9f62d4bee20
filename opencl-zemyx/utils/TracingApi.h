#pragma once

// The instrumentation-and-tracing entry points. Each pointer is null while no
// tracing collector is present; every caller tests it before the call. Tests
// set them to record what the runtime emits.

#include <cstddef>
#include <cstdint>

/// An identifier: made from an address and an extra value.
struct __tvq_id
{
    void* address;
    uint64_t extra0;
    uint64_t extra1;
};

/// A tracing domain; its first field is the enabled flag.
struct __tvq_domain
{
    volatile int flags;
    const char* nameA;
    void* reserved[4];
};

struct __tvq_string_handle
{
    const char* strA;
    void* reserved[3];
};

/// Value types of __tvq_metadata_add.
inline constexpr int TVQ_METADATA_U64 = 1;
inline constexpr int TVQ_METADATA_U32 = 3;

extern "C"
{
    extern __tvq_domain* (*__tvq_domain_create_ptr__3_0)(const char* name);
    extern __tvq_string_handle* (*__tvq_string_handle_create_ptr__3_0)(const char* text);
    extern void (*__tvq_id_create)(const __tvq_domain* domain, __tvq_id id);
    extern void (*__tvq_id_destroy)(const __tvq_domain* domain, __tvq_id id);
    extern void (*__tvq_task_begin)(const __tvq_domain* domain, __tvq_id id, __tvq_id parent,
                                    __tvq_string_handle* name);
    extern void (*__tvq_task_end)(const __tvq_domain* domain);
    extern void (*__tvq_metadata_add)(const __tvq_domain* domain, __tvq_id id,
                                      __tvq_string_handle* key, int type, size_t count,
                                      const void* data);
    extern void (*__tvq_marker)(const __tvq_domain* domain, __tvq_id id,
                                __tvq_string_handle* name, int scope);
}
