// Work-group collectives as the barrier passes call them: all work-items of
// a group run one after another on one thread, so each item folds its value
// into the group's accumulator (the trailing private pointer), and the part
// that runs once per group reads the result through __finalize_ forms.
//   reduce, inclusive scan: *acc = op(*acc, x), the new *acc is returned;
//   exclusive scan: the old *acc is returned, then *acc = op(*acc, x);
//   all, any: *acc = *acc && x != 0 / *acc || x != 0;
//   broadcast (value, source id, own id, acc): the source item stores value.
// The accumulator starts at the operation's identity; the passes set it.
#include "bif.h"

#define BIF_WG_ADD(a, x) ((a) + (x))
#define BIF_WG_MUL(a, x) ((a) * (x))
#define BIF_WG_MIN(a, x) __bif_wg_min(a, x)
#define BIF_WG_MAX(a, x) __bif_wg_max(a, x)
#define BIF_WG_AND(a, x) ((a) & (x))
#define BIF_WG_OR(a, x) ((a) | (x))
#define BIF_WG_XOR(a, x) ((a) ^ (x))
#define BIF_WG_LAND(a, x) ((a) != 0 && (x) != 0)
#define BIF_WG_LOR(a, x) ((a) != 0 || (x) != 0)
#define BIF_WG_LXOR(a, x) (((a) != 0) != ((x) != 0))

// min and max: integers compare; floating types keep the number against a
// NaN, as fmin and fmax do.
#define WG_MINMAX_INT(T)                                                       \
BIF_INLINE T __bif_wg_min(T a, T x) { return x < a ? x : a; }                  \
BIF_INLINE T __bif_wg_max(T a, T x) { return x > a ? x : a; }
#define WG_MINMAX_FP(T)                                                        \
BIF_INLINE T __bif_wg_min(T a, T x) { return fmin(a, x); }                     \
BIF_INLINE T __bif_wg_max(T a, T x) { return fmax(a, x); }
#define FOR_WG_INTEGER(M, ...) M(uchar, __VA_ARGS__) M(char, __VA_ARGS__) M(ushort, __VA_ARGS__) \
    M(short, __VA_ARGS__) M(uint, __VA_ARGS__) M(int, __VA_ARGS__) M(ulong, __VA_ARGS__) M(long, __VA_ARGS__)
#define FOR_WG_ALL(M, ...) FOR_WG_INTEGER(M, __VA_ARGS__) M(half, __VA_ARGS__) M(float, __VA_ARGS__) M(double, __VA_ARGS__)
#define FOR_WG_LOGICAL(M, ...) M(int, __VA_ARGS__)
#define WG_MINMAX_INT_(T, _) WG_MINMAX_INT(T)
FOR_WG_INTEGER(WG_MINMAX_INT_, _)
WG_MINMAX_FP(half) WG_MINMAX_FP(float) WG_MINMAX_FP(double)

#define WG_REDUCE(T, op, combine)                                              \
OVL T work_group_reduce_##op(T x, __private T *acc) { T a = (T)combine(*acc, x); *acc = a; return a; }
#define WG_SCANS(T, op, combine)                                               \
OVL T work_group_scan_inclusive_##op(T x, __private T *acc) { T a = (T)combine(*acc, x); *acc = a; return a; } \
OVL T work_group_scan_exclusive_##op(T x, __private T *acc) { T old = *acc; *acc = (T)combine(old, x); return old; }
#define WG_NO_SCANS(T, op, combine)
#define WG_FAMILY(T, op, combine, scans) WG_REDUCE(T, op, combine) WG_##scans(T, op, combine)
#define BIF_WG_OP(op, types, combine, scans) FOR_WG_##types(WG_FAMILY, op, combine, scans)
#include "BuiltinFamilies.def"

#define WG_BROADCAST(T, _)                                                     \
OVL T work_group_broadcast(T v, size_t source, size_t own, __private T *acc) { \
    if (source == own) *acc = v;                                               \
    return *acc; }                                                             \
OVL T __finalize_work_group_identity(T x) { return x; }
FOR_WG_ALL(WG_BROADCAST, _)

OVL int work_group_all(int x, __private int *acc) { int a = *acc != 0 && x != 0; *acc = a; return a; }
OVL int work_group_any(int x, __private int *acc) { int a = *acc != 0 || x != 0; *acc = a; return a; }
