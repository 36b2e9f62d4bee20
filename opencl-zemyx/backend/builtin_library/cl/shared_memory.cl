// Loads and stores of vectors and halves, asynchronous copies, prefetch,
// barriers, fences and atomics.
#include "bif.h"

// vloadn / vstoren: element-aligned addresses, element by element.
#define VLOAD(n, T, AS) OVL V(T, n) vload##n(size_t o, const AS T *p) { V(T, n) r; p += o * n; for (int i = 0; i < n; ++i) ((T *)&r)[i] = p[i]; return r; }
#define VSTORE(n, T, AS) OVL void vstore##n(V(T, n) d, size_t o, AS T *p) { p += o * n; for (int i = 0; i < n; ++i) p[i] = ((T *)&d)[i]; }
#define VLS_AS(AS, T) FOR_VWIDTHS(VLOAD, T, AS) FOR_VWIDTHS(VSTORE, T, AS)
#define VLS_T(T) VLS_AS(__generic, T) VLS_AS(__global, T) VLS_AS(__local, T) VLS_AS(__private, T) FOR_VWIDTHS(VLOAD, T, __constant)
VLS_T(char) VLS_T(uchar) VLS_T(short) VLS_T(ushort) VLS_T(int) VLS_T(uint)
VLS_T(long) VLS_T(ulong) VLS_T(half) VLS_T(float) VLS_T(double)

// vload_half / vloada_half: halves widened to float (exact).
#define VLH_N(n, AS, STEP)                                                     \
OVL V(float, n) vload_half##n(size_t o, const AS half *p) { V(float, n) r; p += o * n; for (int i = 0; i < n; ++i) ((float *)&r)[i] = (float)p[i]; return r; } \
OVL V(float, n) vloada_half##n(size_t o, const AS half *p) { V(float, n) r; p += o * STEP; for (int i = 0; i < n; ++i) ((float *)&r)[i] = (float)p[i]; return r; }
#define VLH(AS, _)                                                             \
OVL float vload_half(size_t o, const AS half *p) { return (float)p[o]; }      \
VLH_N(2, AS, 2) VLH_N(3, AS, 4) VLH_N(4, AS, 4) VLH_N(8, AS, 8) VLH_N(16, AS, 16)
VLH(__generic, _) VLH(__global, _) VLH(__local, _) VLH(__private, _) VLH(__constant, _)
// One element: the aligned forms (no OpenCL C overload) read as vload_half.
#define VLHA(AS, _) OVL float vloada_half(size_t o, const AS half *p) { return (float)p[o]; }
VLHA(__generic, _) VLHA(__global, _) VLHA(__local, _) VLHA(__private, _) VLHA(__constant, _)

// vstore_half / vstorea_half with each rounding mode; the default rounds to
// nearest even. The vector conversions carry the directed modes.
#define VSH_N(n, AS, STEP, T, R, CV)                                           \
OVL void vstore_half##n##R(V(T, n) d, size_t o, AS half *p) { vstore##n(convert_half##n##R(d), 0, p + o * n); } \
OVL void vstorea_half##n##R(V(T, n) d, size_t o, AS half *p) { vstore##n(convert_half##n##R(d), 0, p + o * STEP); }
#define VSH_R(AS, T, R, CV)                                                    \
OVL void vstore_half##R(T d, size_t o, AS half *p) { p[o] = CV(d); }          \
VSH_N(2, AS, 2, T, R, CV) VSH_N(3, AS, 4, T, R, CV) VSH_N(4, AS, 4, T, R, CV) VSH_N(8, AS, 8, T, R, CV) VSH_N(16, AS, 16, T, R, CV)
#define VSH_T(AS, T) VSH_R(AS, T, , convert_half) VSH_R(AS, T, _rte, convert_half_rte) VSH_R(AS, T, _rtz, convert_half_rtz) \
    VSH_R(AS, T, _rtp, convert_half_rtp) VSH_R(AS, T, _rtn, convert_half_rtn)
#define VSH(AS, _) VSH_T(AS, float) VSH_T(AS, double)
FOR_AS(VSH, _)
// One element: the aligned forms (no OpenCL C overload) store as vstore_half.
#define VSHA_R(AS, T, R, CV) OVL void vstorea_half##R(T d, size_t o, AS half *p) { p[o] = CV(d); }
#define VSHA(AS, R, CV) VSHA_R(AS, float, R, CV) VSHA_R(AS, double, R, CV)
#define VSHA_ALL(AS, _) VSHA(AS, , convert_half)
FOR_AS(VSHA_ALL, _)
#define VSHA_MODES(AS) VSHA(AS, _rte, convert_half_rte) VSHA(AS, _rtz, convert_half_rtz) \
    VSHA(AS, _rtp, convert_half_rtp) VSHA(AS, _rtn, convert_half_rtn)
VSHA_MODES(__private) VSHA_MODES(__global)

// Asynchronous copies: each call does the whole copy; the kernel passes see
// to the group's synchronisation. The event is handed back unchanged.
#define ASYNC(n, T)                                                            \
OVL event_t async_work_group_copy(__local V(T, n) *d, const __global V(T, n) *s, size_t k, event_t e) { for (size_t i = 0; i < k; ++i) d[i] = s[i]; return e; } \
OVL event_t async_work_group_copy(__global V(T, n) *d, const __local V(T, n) *s, size_t k, event_t e) { for (size_t i = 0; i < k; ++i) d[i] = s[i]; return e; } \
OVL event_t async_work_group_strided_copy(__local V(T, n) *d, const __global V(T, n) *s, size_t k, size_t st, event_t e) { for (size_t i = 0; i < k; ++i) d[i] = s[i * st]; return e; } \
OVL event_t async_work_group_strided_copy(__global V(T, n) *d, const __local V(T, n) *s, size_t k, size_t st, event_t e) { for (size_t i = 0; i < k; ++i) d[i * st] = s[i]; return e; } \
OVL void prefetch(const __global V(T, n) *p, size_t k) {}
#define ASYNC_T(T) FOR_WIDTHS(ASYNC, T)
ASYNC_T(char) ASYNC_T(uchar) ASYNC_T(short) ASYNC_T(ushort) ASYNC_T(int) ASYNC_T(uint)
ASYNC_T(long) ASYNC_T(ulong) ASYNC_T(half) ASYNC_T(float) ASYNC_T(double)
OVL void wait_group_events(int k, __generic event_t *l) {}
OVL void wait_group_events(int k, __private event_t *l) {}
// Event lists in global and local memory: no OpenCL C overload, the same wait.
OVL void wait_group_events(int k, __global event_t *l) {}
OVL void wait_group_events(int k, __local event_t *l) {}

// Barriers and fences: a full fence here; the kernel passes give barriers
// their group semantics.
#define FENCE() __c11_atomic_thread_fence(__ATOMIC_SEQ_CST)
OVL void barrier(cl_mem_fence_flags f) { FENCE(); }
OVL void work_group_barrier(cl_mem_fence_flags f) { FENCE(); }
OVL void work_group_barrier(cl_mem_fence_flags f, memory_scope s) { FENCE(); }
// A fence costs what it orders: on x86 only sequential consistency needs an
// instruction, acquire and release order the compiler alone, relaxed nothing.
OVL void mem_fence(cl_mem_fence_flags f) { __c11_atomic_thread_fence(__ATOMIC_ACQ_REL); }
OVL void read_mem_fence(cl_mem_fence_flags f) { __c11_atomic_thread_fence(__ATOMIC_ACQUIRE); }
OVL void write_mem_fence(cl_mem_fence_flags f) { __c11_atomic_thread_fence(__ATOMIC_RELEASE); }

// Orders and scopes may be run-time values; one outside its enumeration
// counts as seq_cst and device scope.
BIF_INLINE memory_order __bif_order(memory_order o) {
    return (o == memory_order_relaxed || o == memory_order_acquire || o == memory_order_release ||
            o == memory_order_acq_rel) ? o : memory_order_seq_cst; }
BIF_INLINE memory_scope __bif_scope(memory_scope s) {
    return (s == memory_scope_work_item || s == memory_scope_work_group || s == memory_scope_sub_group ||
            s == memory_scope_all_svm_devices) ? s : memory_scope_device; }
OVL void atomic_work_item_fence(cl_mem_fence_flags f, memory_order o, memory_scope s) {
    switch (__bif_order(o)) {
    case memory_order_relaxed: break;
    case memory_order_acquire: __c11_atomic_thread_fence(__ATOMIC_ACQUIRE); break;
    case memory_order_release: __c11_atomic_thread_fence(__ATOMIC_RELEASE); break;
    case memory_order_acq_rel: __c11_atomic_thread_fence(__ATOMIC_ACQ_REL); break;
    default: FENCE(); break;
    } }

// OpenCL 1.x atomics on plain volatile pointers, sequentially consistent.
#define ATOM1(P, AS, T)                                                        \
OVL T P##_add(volatile AS T *p, T v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); } \
OVL T P##_sub(volatile AS T *p, T v) { return __atomic_fetch_sub(p, v, __ATOMIC_SEQ_CST); } \
OVL T P##_and(volatile AS T *p, T v) { return __atomic_fetch_and(p, v, __ATOMIC_SEQ_CST); } \
OVL T P##_or(volatile AS T *p, T v) { return __atomic_fetch_or(p, v, __ATOMIC_SEQ_CST); } \
OVL T P##_xor(volatile AS T *p, T v) { return __atomic_fetch_xor(p, v, __ATOMIC_SEQ_CST); } \
OVL T P##_min(volatile AS T *p, T v) { return __atomic_fetch_min(p, v, __ATOMIC_SEQ_CST); } \
OVL T P##_max(volatile AS T *p, T v) { return __atomic_fetch_max(p, v, __ATOMIC_SEQ_CST); } \
OVL T P##_xchg(volatile AS T *p, T v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); } \
OVL T P##_inc(volatile AS T *p) { return __atomic_fetch_add(p, (T)1, __ATOMIC_SEQ_CST); } \
OVL T P##_dec(volatile AS T *p) { return __atomic_fetch_sub(p, (T)1, __ATOMIC_SEQ_CST); } \
OVL T P##_cmpxchg(volatile AS T *p, T c, T v) { __atomic_compare_exchange_n(p, &c, v, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST); return c; }
ATOM1(atom, __global, int) ATOM1(atom, __global, uint) ATOM1(atom, __local, int) ATOM1(atom, __local, uint)
ATOM1(atom, __global, long) ATOM1(atom, __global, ulong) ATOM1(atom, __local, long) ATOM1(atom, __local, ulong)
ATOM1(atomic, __global, int) ATOM1(atomic, __global, uint) ATOM1(atomic, __local, int) ATOM1(atomic, __local, uint)
OVL float atomic_xchg(volatile __global float *p, float v) { return as_float(__atomic_exchange_n((volatile __global uint *)p, as_uint(v), __ATOMIC_SEQ_CST)); }
OVL float atomic_xchg(volatile __local float *p, float v) { return as_float(__atomic_exchange_n((volatile __local uint *)p, as_uint(v), __ATOMIC_SEQ_CST)); }
// Signatures of the same functions that OpenCL C declares no overload for
// (objects that are not volatile or lie in generic memory, float for
// atomic_cmpxchg); they act as the declared ones.
#define ATOM_OP(P, OP, AS, T, B) OVL T P##_##OP(AS T *p, T v) { return B(p, v, __ATOMIC_SEQ_CST); }
#define ATOM_PLAIN(P, AS, T)                                                   \
ATOM_OP(P, add, AS, T, __atomic_fetch_add) ATOM_OP(P, sub, AS, T, __atomic_fetch_sub) \
ATOM_OP(P, and, AS, T, __atomic_fetch_and) ATOM_OP(P, or, AS, T, __atomic_fetch_or) \
ATOM_OP(P, xor, AS, T, __atomic_fetch_xor) ATOM_OP(P, min, AS, T, __atomic_fetch_min) \
ATOM_OP(P, max, AS, T, __atomic_fetch_max) ATOM_OP(P, xchg, AS, T, __atomic_exchange_n) \
OVL T P##_inc(AS T *p) { return __atomic_fetch_add(p, (T)1, __ATOMIC_SEQ_CST); } \
OVL T P##_dec(AS T *p) { return __atomic_fetch_sub(p, (T)1, __ATOMIC_SEQ_CST); } \
OVL T P##_cmpxchg(AS T *p, T c, T v) { __atomic_compare_exchange_n(p, &c, v, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST); return c; }
ATOM_PLAIN(atom, __global, int) ATOM_PLAIN(atom, __global, uint) ATOM_PLAIN(atom, __global, long) ATOM_PLAIN(atom, __global, ulong)
ATOM_PLAIN(atom, __local, int) ATOM_PLAIN(atom, __local, uint) ATOM_PLAIN(atom, __local, long) ATOM_PLAIN(atom, __local, ulong)
#define ATOM_GENERIC(T)                                                        \
ATOM_OP(atom, add, __generic, T, __atomic_fetch_add) ATOM_OP(atom, xchg, __generic, T, __atomic_exchange_n) \
ATOM_OP(atom, add, volatile __generic, T, __atomic_fetch_add) ATOM_OP(atom, xchg, volatile __generic, T, __atomic_exchange_n) \
ATOM_OP(atomic, min, volatile __generic, T, __atomic_fetch_min) ATOM_OP(atomic, max, volatile __generic, T, __atomic_fetch_max)
ATOM_GENERIC(int) ATOM_GENERIC(uint)
#define ATOM_SOME(AS, T)                                                       \
ATOM_OP(atomic, add, AS, T, __atomic_fetch_add) ATOM_OP(atomic, sub, AS, T, __atomic_fetch_sub) \
ATOM_OP(atomic, min, AS, T, __atomic_fetch_min) ATOM_OP(atomic, max, AS, T, __atomic_fetch_max)
ATOM_SOME(__global, int) ATOM_SOME(__global, uint) ATOM_SOME(__local, int) ATOM_SOME(__local, uint)
#define ATOM_FLOAT_CMPXCHG(AS)                                                 \
OVL float atomic_cmpxchg(volatile AS float *p, float c, float v) {            \
    return as_float(atomic_cmpxchg((volatile AS uint *)p, as_uint(c), as_uint(v))); }
ATOM_FLOAT_CMPXCHG(__global) ATOM_FLOAT_CMPXCHG(__local)

// C11 atomics. Orders and scopes may be run-time values (checked above);
// the builtins dispatch on them.
#define SEQ memory_order_seq_cst
#define DEV memory_scope_device
#define C11_LS(AS, A, T)                                                       \
OVL void atomic_init(volatile AS A *p, T v) { __opencl_atomic_init(p, v); }    \
OVL void atomic_store(volatile AS A *p, T v) { __opencl_atomic_store(p, v, SEQ, DEV); } \
OVL void atomic_store_explicit(volatile AS A *p, T v, memory_order o) { __opencl_atomic_store(p, v, __bif_order(o), DEV); } \
OVL void atomic_store_explicit(volatile AS A *p, T v, memory_order o, memory_scope s) { __opencl_atomic_store(p, v, __bif_order(o), __bif_scope(s)); } \
OVL T atomic_load(volatile AS A *p) { return __opencl_atomic_load(p, SEQ, DEV); } \
OVL T atomic_load_explicit(volatile AS A *p, memory_order o) { return __opencl_atomic_load(p, __bif_order(o), DEV); } \
OVL T atomic_load_explicit(volatile AS A *p, memory_order o, memory_scope s) { return __opencl_atomic_load(p, __bif_order(o), __bif_scope(s)); } \
OVL T atomic_exchange(volatile AS A *p, T v) { return __opencl_atomic_exchange(p, v, SEQ, DEV); } \
OVL T atomic_exchange_explicit(volatile AS A *p, T v, memory_order o) { return __opencl_atomic_exchange(p, v, __bif_order(o), DEV); } \
OVL T atomic_exchange_explicit(volatile AS A *p, T v, memory_order o, memory_scope s) { return __opencl_atomic_exchange(p, v, __bif_order(o), __bif_scope(s)); }
#define C11_OP(AS, A, T, U, OP)                                                \
OVL T atomic_fetch_##OP(volatile AS A *p, U v) { return __opencl_atomic_fetch_##OP(p, v, SEQ, DEV); } \
OVL T atomic_fetch_##OP##_explicit(volatile AS A *p, U v, memory_order o) { return __opencl_atomic_fetch_##OP(p, v, __bif_order(o), DEV); } \
OVL T atomic_fetch_##OP##_explicit(volatile AS A *p, U v, memory_order o, memory_scope s) { return __opencl_atomic_fetch_##OP(p, v, __bif_order(o), __bif_scope(s)); }
#define C11_CX(AS, A, T, EAS, KIND)                                            \
OVL bool atomic_compare_exchange_##KIND(volatile AS A *p, EAS T *e, T d) { T c = *e; bool ok = __opencl_atomic_compare_exchange_##KIND(p, &c, d, SEQ, SEQ, DEV); *e = c; return ok; } \
OVL bool atomic_compare_exchange_##KIND##_explicit(volatile AS A *p, EAS T *e, T d, memory_order so, memory_order fo) { T c = *e; bool ok = __opencl_atomic_compare_exchange_##KIND(p, &c, d, __bif_order(so), __bif_order(fo), DEV); *e = c; return ok; } \
OVL bool atomic_compare_exchange_##KIND##_explicit(volatile AS A *p, EAS T *e, T d, memory_order so, memory_order fo, memory_scope s) { T c = *e; bool ok = __opencl_atomic_compare_exchange_##KIND(p, &c, d, __bif_order(so), __bif_order(fo), __bif_scope(s)); *e = c; return ok; }
#define C11_CXS(AS, A, T, EAS) C11_CX(AS, A, T, EAS, strong) C11_CX(AS, A, T, EAS, weak)
#define C11_ARITH(AS, A, T) C11_OP(AS, A, T, T, add) C11_OP(AS, A, T, T, sub) C11_OP(AS, A, T, T, min) C11_OP(AS, A, T, T, max)
#define C11_BITS(AS, A, T) C11_OP(AS, A, T, T, and) C11_OP(AS, A, T, T, or) C11_OP(AS, A, T, T, xor)
#define C11_INT(AS, A, T) C11_LS(AS, A, T) C11_ARITH(AS, A, T) C11_BITS(AS, A, T)
#define C11_FLT(AS, A, T) C11_LS(AS, A, T) C11_ARITH(AS, A, T)
#define C11_FLAG(AS)                                                           \
OVL bool atomic_flag_test_and_set(volatile AS atomic_flag *f) { return __opencl_atomic_exchange((volatile AS atomic_int *)f, 1, SEQ, DEV) != 0; } \
OVL bool atomic_flag_test_and_set_explicit(volatile AS atomic_flag *f, memory_order o) { return __opencl_atomic_exchange((volatile AS atomic_int *)f, 1, __bif_order(o), DEV) != 0; } \
OVL bool atomic_flag_test_and_set_explicit(volatile AS atomic_flag *f, memory_order o, memory_scope s) { return __opencl_atomic_exchange((volatile AS atomic_int *)f, 1, __bif_order(o), __bif_scope(s)) != 0; } \
OVL void atomic_flag_clear(volatile AS atomic_flag *f) { __opencl_atomic_store((volatile AS atomic_int *)f, 0, SEQ, DEV); } \
OVL void atomic_flag_clear_explicit(volatile AS atomic_flag *f, memory_order o) { __opencl_atomic_store((volatile AS atomic_int *)f, 0, __bif_order(o), DEV); } \
OVL void atomic_flag_clear_explicit(volatile AS atomic_flag *f, memory_order o, memory_scope s) { __opencl_atomic_store((volatile AS atomic_int *)f, 0, __bif_order(o), __bif_scope(s)); }
// Pointer-sized forms: add and sub in every address space, the bit and min
// forms only in the named ones (as the header declares them).
#define C11_PTRADD(AS)                                                         \
C11_OP(AS, atomic_uintptr_t, uintptr_t, ptrdiff_t, add) C11_OP(AS, atomic_uintptr_t, uintptr_t, ptrdiff_t, sub)
#define C11_PTR(AS)                                                            \
C11_OP(AS, atomic_intptr_t, intptr_t, uintptr_t, and) C11_OP(AS, atomic_intptr_t, intptr_t, uintptr_t, or) \
C11_OP(AS, atomic_intptr_t, intptr_t, uintptr_t, xor) C11_OP(AS, atomic_intptr_t, intptr_t, uintptr_t, min) \
C11_OP(AS, atomic_uintptr_t, uintptr_t, intptr_t, and) C11_OP(AS, atomic_uintptr_t, uintptr_t, intptr_t, or) \
C11_OP(AS, atomic_uintptr_t, uintptr_t, intptr_t, xor) C11_OP(AS, atomic_uintptr_t, uintptr_t, intptr_t, min)
#define C11_ALL(AS)                                                            \
C11_INT(AS, atomic_int, int) C11_INT(AS, atomic_uint, uint) C11_INT(AS, atomic_long, long) C11_INT(AS, atomic_ulong, ulong) \
C11_FLT(AS, atomic_float, float) C11_FLT(AS, atomic_double, double) C11_FLAG(AS) C11_PTRADD(AS)
C11_ALL(__generic) C11_ALL(__global) C11_ALL(__local)
C11_PTR(__global) C11_PTR(__local)
#define C11_HALF(AS)                                                           \
OVL void atomic_store(volatile AS atomic_half *p, half v) { __opencl_atomic_store(p, v, SEQ, DEV); } \
OVL void atomic_store_explicit(volatile AS atomic_half *p, half v, memory_order o) { __opencl_atomic_store(p, v, __bif_order(o), DEV); } \
OVL void atomic_store_explicit(volatile AS atomic_half *p, half v, memory_order o, memory_scope s) { __opencl_atomic_store(p, v, __bif_order(o), __bif_scope(s)); } \
OVL half atomic_load(volatile AS atomic_half *p) { return __opencl_atomic_load(p, SEQ, DEV); } \
OVL half atomic_load_explicit(volatile AS atomic_half *p, memory_order o) { return __opencl_atomic_load(p, __bif_order(o), DEV); } \
OVL half atomic_load_explicit(volatile AS atomic_half *p, memory_order o, memory_scope s) { return __opencl_atomic_load(p, __bif_order(o), __bif_scope(s)); } \
OVL half atomic_exchange(volatile AS atomic_half *p, half v) { return __opencl_atomic_exchange(p, v, SEQ, DEV); } \
OVL half atomic_exchange_explicit(volatile AS atomic_half *p, half v, memory_order o) { return __opencl_atomic_exchange(p, v, __bif_order(o), DEV); } \
OVL half atomic_exchange_explicit(volatile AS atomic_half *p, half v, memory_order o, memory_scope s) { return __opencl_atomic_exchange(p, v, __bif_order(o), __bif_scope(s)); } \
C11_ARITH(AS, atomic_half, half)
C11_HALF(__generic) C11_HALF(__global) C11_HALF(__local)
// Clang's builtin tables declare the half stores with an atomic_half value,
// which mangles apart from the header's half: the same stores.
#define C11_HALF_TABLE_STORE(AS)                                               \
OVL void atomic_store(volatile AS atomic_half *p, atomic_half v) { __opencl_atomic_store(p, (half)v, SEQ, DEV); } \
OVL void atomic_store_explicit(volatile AS atomic_half *p, atomic_half v, memory_order o) { __opencl_atomic_store(p, (half)v, __bif_order(o), DEV); } \
OVL void atomic_store_explicit(volatile AS atomic_half *p, atomic_half v, memory_order o, memory_scope s) { __opencl_atomic_store(p, (half)v, __bif_order(o), __bif_scope(s)); }
C11_HALF_TABLE_STORE(__generic) C11_HALF_TABLE_STORE(__global) C11_HALF_TABLE_STORE(__local)
// compare_exchange: the expected value's pointer may be in any address
// space the header allows for the object's.
#define C11_CX_T(AS, EAS) C11_CXS(AS, atomic_int, int, EAS) C11_CXS(AS, atomic_uint, uint, EAS) C11_CXS(AS, atomic_long, long, EAS) \
    C11_CXS(AS, atomic_ulong, ulong, EAS) C11_CXS(AS, atomic_float, float, EAS) C11_CXS(AS, atomic_double, double, EAS)
C11_CX_T(__generic, __generic)
C11_CX_T(__global, __global) C11_CX_T(__global, __local) C11_CX_T(__global, __private)
C11_CX_T(__local, __global) C11_CX_T(__local, __local) C11_CX_T(__local, __private)
// Forms OpenCL C declares no overload for, acting as the declared ones: an
// expected value in generic memory for named objects and in private memory
// for generic ones, the pointer-sized bit and min forms in generic memory,
// and the pointer-sized max forms everywhere.
C11_CX_T(__global, __generic) C11_CX_T(__local, __generic) C11_CX_T(__generic, __private)
C11_PTR(__generic)
#define C11_PTRMAX(AS) C11_OP(AS, atomic_intptr_t, intptr_t, uintptr_t, max) C11_OP(AS, atomic_uintptr_t, uintptr_t, intptr_t, max)
C11_PTRMAX(__generic) C11_PTRMAX(__global) C11_PTRMAX(__local)
