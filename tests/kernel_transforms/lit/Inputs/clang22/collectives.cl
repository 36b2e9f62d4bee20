// Work-group collectives: reductions, scans, broadcasts, all and any, in
// straight code, in both arms of a branch, inside a loop and in a helper that
// is not inlined.
#pragma OPENCL EXTENSION cl_khr_fp16 : enable

// Every collective of one element type; each work-item writes 10 results.
// The broadcast source is the group's last work-item, named in as many
// dimensions as the range has.
#define COLLECTIVES(T)                                                         \
  kernel void collectives_##T(global const T *in, global T *out) {             \
    size_t g = get_global_linear_id();                                         \
    T x = in[g];                                                               \
    global T *o = out + g * 10;                                                \
    o[0] = work_group_reduce_add(x);                                           \
    o[1] = work_group_reduce_min(x);                                           \
    o[2] = work_group_reduce_max(x);                                           \
    o[3] = work_group_scan_inclusive_add(x);                                   \
    o[4] = work_group_scan_inclusive_min(x);                                   \
    o[5] = work_group_scan_inclusive_max(x);                                   \
    o[6] = work_group_scan_exclusive_add(x);                                   \
    o[7] = work_group_scan_exclusive_min(x);                                   \
    o[8] = work_group_scan_exclusive_max(x);                                   \
    size_t l0 = get_local_size(0) - 1, l1 = get_local_size(1) - 1;             \
    if (get_work_dim() == 1)                                                   \
      o[9] = work_group_broadcast(x, l0);                                      \
    else if (get_work_dim() == 2)                                              \
      o[9] = work_group_broadcast(x, l0, l1);                                  \
    else                                                                       \
      o[9] = work_group_broadcast(x, l0, l1, get_local_size(2) - 1);           \
  }

COLLECTIVES(int)
COLLECTIVES(uint)
COLLECTIVES(long)
COLLECTIVES(ulong)
COLLECTIVES(float)
COLLECTIVES(double)
COLLECTIVES(half)

// all and any of a comparison against a threshold, and a broadcast whose
// source lies outside the group (the identity comes back).
kernel void votes(global const int *in, global int *out, int threshold) {
  size_t g = get_global_linear_id();
  int x = in[g];
  out[g * 3] = work_group_all(x > threshold);
  out[g * 3 + 1] = work_group_any(x > threshold);
  out[g * 3 + 2] = work_group_broadcast(x, get_local_size(0) + 5);
}

// Three passes of a reduction in a loop: the accumulator starts afresh each
// pass. The loop exits early for an odd group when `stop` is set.
kernel void reduce_in_loop(global const int *in, global int *out, int stop) {
  size_t g = get_global_linear_id();
  int acc = 0;
  for (int i = 0; i < 3; ++i) {
    acc += work_group_reduce_add(in[g] * (i + 1));
    if (stop && (get_group_id(0) & 1))
      break;
  }
  out[g] = acc;
}

// A collective in a function that is not inlined, and one in the caller.
__attribute__((noinline)) int group_sum(int x) { return work_group_reduce_add(x); }

kernel void reduce_in_helper(global const int *in, global int *out) {
  size_t g = get_global_linear_id();
  int s = group_sum(in[g]);
  out[g] = s * 1000 + work_group_scan_exclusive_add(in[g] & 7) + group_sum(1);
}

// Against the rules: only work-items whose local linear id is below k reach
// a barrier and a collective (k past the group: all of them). The results of
// those that do are undefined, but every group must run to its end, and the
// others store their own value.
kernel void divergent(global const int *in, global int *out, local int *l, uint k) {
  size_t lid = get_local_linear_id();
  size_t g = get_global_linear_id();
  int v = in[g];
  if (lid < k) {
    l[lid] = v;
    barrier(CLK_LOCAL_MEM_FENCE);
    v += l[0] + work_group_reduce_add(v);
  }
  out[g] = v + 1;
}
