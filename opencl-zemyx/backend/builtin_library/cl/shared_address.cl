// Generic-address casts and get_fence, and the ndrange_t constructors.
#include "bif.h"

// Where a generic pointer lies is read from the ranges the kernel runner
// publishes for the calling worker before each work-group: the group's local
// memory, the work-items' private memory and the worker's stack (the frames
// of the kernel's code, private too), each [begin, end). The runner binds
// this function next to the run-time built-ins; a null answer (no ranges
// published) makes every pointer global.
typedef struct
{
    ulong localBegin, localEnd;
    ulong privateBegin, privateEnd;
    ulong stackBegin, stackEnd;
} __bif_address_ranges;
extern const __global __bif_address_ranges *__zemyx_address_space_ranges(void);

BIF_INLINE int __bif_in_local(ulong a, const __global __bif_address_ranges *r) {
    return r && a >= r->localBegin && a < r->localEnd; }
BIF_INLINE int __bif_in_private(ulong a, const __global __bif_address_ranges *r) {
    return r && ((a >= r->privateBegin && a < r->privateEnd) ||
                 (a >= r->stackBegin && a < r->stackEnd)); }

// Clang calls these for to_global, to_local and to_private; a pointer into
// another space, and NULL, give NULL.
__global void *__to_global(__generic void *p) {
    ulong a = (ulong)p;
    const __global __bif_address_ranges *r = __zemyx_address_space_ranges();
    return (a == 0 || __bif_in_local(a, r) || __bif_in_private(a, r)) ? (__global void *)0 : (__global void *)p; }
__local void *__to_local(__generic void *p) {
    ulong a = (ulong)p;
    return a != 0 && __bif_in_local(a, __zemyx_address_space_ranges()) ? (__local void *)p : (__local void *)0; }
__private void *__to_private(__generic void *p) {
    ulong a = (ulong)p;
    return a != 0 && __bif_in_private(a, __zemyx_address_space_ranges()) ? (__private void *)p : (__private void *)0; }

// Private memory needs no fence: 0.
BIF_INLINE cl_mem_fence_flags __bif_fence(ulong a) {
    const __global __bif_address_ranges *r = __zemyx_address_space_ranges();
    if (__bif_in_local(a, r)) return CLK_LOCAL_MEM_FENCE;
    if (__bif_in_private(a, r)) return 0;
    return CLK_GLOBAL_MEM_FENCE; }
OVL cl_mem_fence_flags get_fence(__generic void *p) { return __bif_fence((ulong)p); }
OVL cl_mem_fence_flags get_fence(const __generic void *p) { return __bif_fence((ulong)p); }

// ndrange_t: sizes not given are 0 (offsets) or 0 (local size: the
// implementation chooses).
BIF_INLINE ndrange_t __bif_ndrange(uint dims, const size_t *o, const size_t *g, const size_t *l) {
    ndrange_t r;
    r.workDimension = dims;
    for (uint i = 0; i < 3; ++i) {
        r.globalWorkOffset[i] = o && i < dims ? o[i] : 0;
        r.globalWorkSize[i] = i < dims ? g[i] : 1;
        r.localWorkSize[i] = l && i < dims ? l[i] : (l ? 1 : 0);
    }
    return r; }
OVL ndrange_t ndrange_1D(size_t g) { return __bif_ndrange(1, 0, &g, 0); }
OVL ndrange_t ndrange_1D(size_t g, size_t l) { return __bif_ndrange(1, 0, &g, &l); }
OVL ndrange_t ndrange_1D(size_t o, size_t g, size_t l) { return __bif_ndrange(1, &o, &g, &l); }
#define NDRANGE(n)                                                             \
OVL ndrange_t ndrange_##n##D(const size_t g[n]) { return __bif_ndrange(n, 0, g, 0); } \
OVL ndrange_t ndrange_##n##D(const size_t g[n], const size_t l[n]) { return __bif_ndrange(n, 0, g, l); } \
OVL ndrange_t ndrange_##n##D(const size_t o[n], const size_t g[n], const size_t l[n]) { return __bif_ndrange(n, o, g, l); }
NDRANGE(2)
NDRANGE(3)
