// Kernels whose work-group loops the boundaries function narrows: guards on
// an id, clamps of an id, a uniform exit, and clamps whose dropped
// work-items still do something of their own.

kernel void guard_i32(global const int *in, global int *out, int n) {
  int i = get_global_id(0);
  if (i >= n)
    return;
  out[i] = in[i] * 2 + 1;
}

kernel void guard_u64(global const int *in, global int *out, ulong n) {
  if (get_global_id(0) >= n)
    return;
  out[get_global_id(0)] = in[get_global_id(0)] - 7;
}

kernel void guard_2d(global int *out, int w, int h) {
  int x = get_global_id(0), y = get_global_id(1);
  if (x >= w || y >= h)
    return;
  out[y * 64 + x] = x * 100 + y;
}

kernel void guard_local(global int *out, uint m) {
  if (get_local_id(0) >= m)
    return;
  out[get_global_id(0)] = get_local_id(0) + 1;
}

kernel void guard_offset(global int *out) {
  // Ids 4 to 13 run.
  if (get_global_id(0) - 4 >= 10)
    return;
  out[get_global_id(0)] = 5;
}

kernel void uniform_exit(global int *out, int skip) {
  if (skip)
    return;
  out[get_global_id(0)] = 3;
}

kernel void clamp_min(global const int *in, global int *out, ulong n) {
  size_t i = min(get_global_id(0), (size_t)(n - 1));
  out[i] = in[i] + 1;
}

kernel void clamp_select(global const int *in, global int *out, ulong n) {
  size_t g = get_global_id(0);
  size_t i = g < n ? g : n;
  out[i] = in[i] * 3;
}

kernel void clamp_max_i32(global const int *in, global int *out, int first) {
  int i = max((int)get_global_id(0), first);
  out[i] = in[i] + 9;
}

kernel void clamp_atomic(global int *out, volatile global int *count, ulong n) {
  size_t i = min(get_global_id(0), (size_t)(n - 1));
  out[i] = 1;
  atomic_inc(count);
}

kernel void clamp_printf(ulong n) {
  size_t i = min(get_global_id(0), (size_t)(n - 1));
  printf("clamped %u\n", (uint)i);
}

kernel void clamp_group_cell(global int *out, ulong n) {
  size_t i = min(get_global_id(0), (size_t)(n - 1));
  out[get_group_id(0)] = (int)i + 1;
}

__attribute__((noinline)) void mark_own_cell(global int *out) {
  out[get_global_id(0)] += 1;
}

kernel void clamp_callee(global int *out, ulong n) {
  size_t i = min(get_global_id(0), (size_t)(n - 1));
  out[64 + i] = 2;
  mark_own_cell(out);
}

kernel void guard_below(global int *out, ulong last) {
  // Ids past `last` run; with the largest ulong, none does.
  if (get_global_id(0) <= last)
    return;
  out[get_global_id(0)] = 4;
}
