// Sub-group built-ins of a sub-group of one work-item: what a kernel runs
// when it is neither vectorised nor emulated at a larger size. The only lane
// is lane 0 of a sub-group of size 1:
//   reductions and inclusive scans give x, exclusive scans the identity;
//   broadcasts and shuffles read lane 0, so they give x; an index beyond the
//   sub-group also gives x (a defined value, no read elsewhere);
//   ballots hold bit 0 alone; the lane is always elected.
// The extension header ends with half disabled; bif.h enables it again.
#include "opencl_cth_pre_release.h"
#include "bif.h"

#define FOR_SG_INTEGER(M, ...) M(char, __VA_ARGS__) M(uchar, __VA_ARGS__) M(short, __VA_ARGS__) \
    M(ushort, __VA_ARGS__) M(int, __VA_ARGS__) M(uint, __VA_ARGS__) M(long, __VA_ARGS__) M(ulong, __VA_ARGS__)
#define FOR_SG_ALL(M, ...) FOR_SG_INTEGER(M, __VA_ARGS__) M(float, __VA_ARGS__) M(double, __VA_ARGS__) M(half, __VA_ARGS__)
// Every type at every width (broadcasts and shuffles).
#define SG_WIDTHS(T, M) M(T) M(T##2) M(T##3) M(T##4) M(T##8) M(T##16)

// Identities of the exclusive scans.
#define SG_ID_add(T) ((T)0)
#define SG_ID_mul(T) ((T)1)
#define SG_ID_and(T) ((T)~(T)0)
#define SG_ID_or(T) ((T)0)
#define SG_ID_xor(T) ((T)0)
#define SG_ID_logical_and(T) 1
#define SG_ID_logical_or(T) 0
#define SG_ID_logical_xor(T) 0

// Uniform collectives: add, min and max over every type.
#define SG_MINMAX_ID(T, UT, MIN, MAX) \
BIF_INLINE T __bif_sg_min_id(T x) { return MAX; } BIF_INLINE T __bif_sg_max_id(T x) { return MIN; }
SG_MINMAX_ID(char, uchar, CHAR_MIN, CHAR_MAX) SG_MINMAX_ID(uchar, uchar, 0, UCHAR_MAX)
SG_MINMAX_ID(short, ushort, SHRT_MIN, SHRT_MAX) SG_MINMAX_ID(ushort, ushort, 0, USHRT_MAX)
SG_MINMAX_ID(int, uint, INT_MIN, INT_MAX) SG_MINMAX_ID(uint, uint, 0, UINT_MAX)
SG_MINMAX_ID(long, ulong, LONG_MIN, LONG_MAX) SG_MINMAX_ID(ulong, ulong, 0, ULONG_MAX)
SG_MINMAX_ID(float, float, -INFINITY, INFINITY) SG_MINMAX_ID(double, double, -INFINITY, INFINITY)
SG_MINMAX_ID(half, half, -INFINITY, INFINITY)
#define SG_ID_min(T) __bif_sg_min_id((T)0)
#define SG_ID_max(T) __bif_sg_max_id((T)0)

#define SG_COLLECTIVE(T, prefix, op)                                           \
OVL T sub_group_##prefix##reduce_##op(T x) { return x; }                       \
OVL T sub_group_##prefix##scan_inclusive_##op(T x) { return x; }              \
OVL T sub_group_##prefix##scan_exclusive_##op(T x) { return SG_ID_##op(T); }
// mul has no uniform spelling in OpenCL C; the alias table makes the
// non-uniform mul this name.
#define SG_UNIFORM(T, _) SG_COLLECTIVE(T, , add) SG_COLLECTIVE(T, , min) SG_COLLECTIVE(T, , max) \
    SG_COLLECTIVE(T, , mul)
FOR_SG_ALL(SG_UNIFORM, _)

// Non-uniform and clustered arithmetic.
#define SG_NU_ARITH(T, _)                                                      \
SG_COLLECTIVE(T, non_uniform_, add) SG_COLLECTIVE(T, non_uniform_, min)        \
SG_COLLECTIVE(T, non_uniform_, max) SG_COLLECTIVE(T, non_uniform_, mul)        \
OVL T sub_group_clustered_reduce_add(T x, uint n) { return x; }                \
OVL T sub_group_clustered_reduce_min(T x, uint n) { return x; }                \
OVL T sub_group_clustered_reduce_max(T x, uint n) { return x; }                \
OVL T sub_group_clustered_reduce_mul(T x, uint n) { return x; }                \
OVL int sub_group_non_uniform_all_equal(T x) { return 1; }                     \
OVL T sub_group_broadcast_first(T x) { return x; }
FOR_SG_ALL(SG_NU_ARITH, _)
#define SG_NU_BITS(T, _)                                                       \
SG_COLLECTIVE(T, non_uniform_, and) SG_COLLECTIVE(T, non_uniform_, or)         \
SG_COLLECTIVE(T, non_uniform_, xor)                                            \
OVL T sub_group_clustered_reduce_and(T x, uint n) { return x; }                \
OVL T sub_group_clustered_reduce_or(T x, uint n) { return x; }                 \
OVL T sub_group_clustered_reduce_xor(T x, uint n) { return x; }
FOR_SG_INTEGER(SG_NU_BITS, _)
// Logical forms take and give predicates: 1 for a non-zero value.
#define SG_LOGICAL(op)                                                         \
OVL int sub_group_non_uniform_reduce_logical_##op(int x) { return x != 0; }   \
OVL int sub_group_non_uniform_scan_inclusive_logical_##op(int x) { return x != 0; } \
OVL int sub_group_non_uniform_scan_exclusive_logical_##op(int x) { return SG_ID_logical_##op(int); } \
OVL int sub_group_clustered_reduce_logical_##op(int x, uint n) { return x != 0; }
SG_LOGICAL(and) SG_LOGICAL(or) SG_LOGICAL(xor)

// Broadcasts and shuffles: lane 0 is the only lane. Up and down shuffles
// take scalars; the others every width (our shuffles alias to the standard
// ones).
#define SG_SHUFFLES(T)                                                         \
OVL T sub_group_broadcast(T x, uint id) { return x; }                          \
OVL T sub_group_non_uniform_broadcast(T x, uint id) { return x; }              \
OVL T sub_group_shuffle(T x, uint id) { return x; }                            \
OVL T sub_group_shuffle_xor(T x, uint mask) { return x; }                      \
OVL T zemyx_sub_group_shuffle(T x, uint id) { return x; }                      \
OVL T zemyx_sub_group_shuffle_xor(T x, uint mask) { return x; }                \
/* Lane c of (cur, next) and lane -c of (prev, cur); beyond both: cur. */      \
OVL T zemyx_sub_group_shuffle_down(T cur, T next, uint c) { return c == 1 ? next : cur; } \
OVL T zemyx_sub_group_shuffle_up(T prev, T cur, uint c) { return c == 1 ? prev : cur; }
#define SG_SHUFFLES_T(T, _)                                                    \
SG_WIDTHS(T, SG_SHUFFLES)                                                      \
OVL T sub_group_shuffle_up(T x, uint delta) { return x; }                      \
OVL T sub_group_shuffle_down(T x, uint delta) { return x; }
FOR_SG_ALL(SG_SHUFFLES_T, _)

OVL int sub_group_all(int p) { return p != 0; }
OVL int sub_group_any(int p) { return p != 0; }
OVL int sub_group_non_uniform_all(int p) { return p != 0; }
OVL int sub_group_non_uniform_any(int p) { return p != 0; }
OVL int sub_group_elect(void) { return 1; }

// Ballots: bit i is lane i; only bit 0 is in the sub-group. An empty ballot
// has no lowest or highest set bit: both finds give ~0.
OVL uint4 sub_group_ballot(int p) { return (uint4)(p != 0, 0, 0, 0); }
OVL int sub_group_inverse_ballot(uint4 v) { return (int)(v.x & 1); }
OVL int sub_group_ballot_bit_extract(uint4 v, uint i) {
    return i < 128 ? (int)((v[i >> 5] >> (i & 31)) & 1) : 0; }
OVL uint sub_group_ballot_bit_count(uint4 v) { return v.x & 1; }
OVL uint sub_group_ballot_inclusive_scan(uint4 v) { return v.x & 1; }
OVL uint sub_group_ballot_exclusive_scan(uint4 v) { return 0; }
OVL uint sub_group_ballot_find_lsb(uint4 v) { return (v.x & 1) ? 0 : ~0u; }
OVL uint sub_group_ballot_find_msb(uint4 v) { return (v.x & 1) ? 0 : ~0u; }
OVL uint4 get_sub_group_eq_mask(void) { return (uint4)(1, 0, 0, 0); }
OVL uint4 get_sub_group_ge_mask(void) { return (uint4)(1, 0, 0, 0); }
OVL uint4 get_sub_group_gt_mask(void) { return (uint4)(0, 0, 0, 0); }
OVL uint4 get_sub_group_le_mask(void) { return (uint4)(1, 0, 0, 0); }
OVL uint4 get_sub_group_lt_mask(void) { return (uint4)(0, 0, 0, 0); }

// Block reads and writes: lane 0 moves elements 0, 1, ... (element k of the
// result is lane 0's element k * size).
#define SG_BLOCK_IO(T, S, AS)                                                  \
OVL T zemyx_sub_group_block_read##S(const AS T *p) { return p[0]; }            \
OVL T##2 zemyx_sub_group_block_read##S##2(const AS T *p) { return vload2(0, p); } \
OVL T##4 zemyx_sub_group_block_read##S##4(const AS T *p) { return vload4(0, p); } \
OVL T##8 zemyx_sub_group_block_read##S##8(const AS T *p) { return vload8(0, p); } \
OVL void zemyx_sub_group_block_write##S(AS T *p, T v) { p[0] = v; }             \
OVL void zemyx_sub_group_block_write##S##2(AS T *p, T##2 v) { vstore2(v, 0, p); } \
OVL void zemyx_sub_group_block_write##S##4(AS T *p, T##4 v) { vstore4(v, 0, p); } \
OVL void zemyx_sub_group_block_write##S##8(AS T *p, T##8 v) { vstore8(v, 0, p); }
#define SG_BLOCK_IO_AS(AS)                                                     \
SG_BLOCK_IO(uint, , AS) SG_BLOCK_IO(uint, _ui, AS) SG_BLOCK_IO(uchar, _uc, AS)  \
SG_BLOCK_IO(ushort, _us, AS) SG_BLOCK_IO(ulong, _ul, AS)
SG_BLOCK_IO_AS(__global)
SG_BLOCK_IO_AS(__local)

// One lane waits for nobody; the fence orders its memory as a barrier does.
OVL void sub_group_barrier(cl_mem_fence_flags f) { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
OVL void sub_group_barrier(cl_mem_fence_flags f, memory_scope s) { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
