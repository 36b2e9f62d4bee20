// The per-item forms of the work-group collectives, written to the contract
// the collective rewrite calls: every work-item folds its value into the
// group's accumulator (the trailing private pointer) in linear local-id
// order; the finalize form returns the accumulated value. Only the types and
// operations the collective tests use.
#pragma OPENCL EXTENSION cl_khr_fp16 : enable
#define OVL __attribute__((overloadable))

#define ADD(a, x) ((a) + (x))
#define MIN(a, x) ((x) < (a) ? (x) : (a))
#define MAX(a, x) ((x) > (a) ? (x) : (a))

#define FOLDS(T, op, combine)                                                  \
  OVL T work_group_reduce_##op(T x, __private T *acc) { *acc = combine(*acc, x); return *acc; } \
  OVL T work_group_scan_inclusive_##op(T x, __private T *acc) { *acc = combine(*acc, x); return *acc; } \
  OVL T work_group_scan_exclusive_##op(T x, __private T *acc) { T old = *acc; *acc = combine(old, x); return old; }

#define TYPE(T)                                                                \
  FOLDS(T, add, ADD) FOLDS(T, min, MIN) FOLDS(T, max, MAX)                     \
  OVL T work_group_broadcast(T v, size_t source, size_t own, __private T *acc) {         \
    if (source == own) *acc = v;                                               \
    return *acc;                                                               \
  }                                                                            \
  OVL T __finalize_work_group_identity(T x) { return x; }

TYPE(int) TYPE(uint) TYPE(long) TYPE(ulong) TYPE(float) TYPE(double) TYPE(half)

OVL int work_group_all(int x, __private int *acc) { *acc = *acc != 0 && x != 0; return *acc; }
OVL int work_group_any(int x, __private int *acc) { *acc = *acc != 0 || x != 0; return *acc; }
