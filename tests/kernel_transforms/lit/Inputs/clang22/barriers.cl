// Kernels with work-group barriers for the barrier passes: each keeps
// values, private variables or local memory across a barrier in another way.

kernel void reverse(global const int *a, global int *b, local int *l) {
  size_t lid = get_local_linear_id();
  size_t n = get_local_size(0) * get_local_size(1) * get_local_size(2);
  l[lid] = a[get_global_linear_id()];
  barrier(CLK_LOCAL_MEM_FENCE);
  b[get_global_linear_id()] = l[n - 1 - lid];
}

// Work-item 0 sums the group between two barriers; every work-item keeps
// its own value across both.
kernel void group_sum(global const int *a, global int *out, local int *l) {
  size_t lid = get_local_linear_id();
  size_t n = get_local_size(0) * get_local_size(1) * get_local_size(2);
  int mine = a[get_global_linear_id()];
  l[lid] = mine;
  barrier(CLK_LOCAL_MEM_FENCE);
  if (lid == 0) {
    int s = 0;
    for (size_t i = 0; i < n; ++i)
      s += l[i];
    l[0] = s;
  }
  barrier(CLK_LOCAL_MEM_FENCE);
  out[get_global_linear_id()] = l[0] - mine;
}

// A tree reduction: the barrier sits inside the loop.
kernel void tree_sum(global const int *a, global int *out, local int *l) {
  size_t lid = get_local_linear_id();
  size_t n = get_local_size(0) * get_local_size(1) * get_local_size(2);
  l[lid] = a[get_global_linear_id()];
  barrier(CLK_LOCAL_MEM_FENCE);
  for (size_t s = 1; s < n; s <<= 1) {
    if (lid % (2 * s) == 0 && lid + s < n)
      l[lid] += l[lid + s];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  out[get_global_linear_id()] = l[0] + (int)lid;
}

// A 1-bit value and a value of the whole group cross the barrier.
kernel void bool_and_uniform(global const int *a, global int *out, int k) {
  size_t gid = get_global_id(0);
  bool big = a[gid] > k;
  int u = k * 3 + (int)get_local_size(0);
  barrier(CLK_LOCAL_MEM_FENCE);
  out[gid] = big ? u : -u;
}

// A private array written before the barrier and read after it.
kernel void private_array(global const int *a, global int *out) {
  int p[8];
  size_t gid = get_global_id(0);
  for (int i = 0; i < 8; ++i)
    p[i] = a[gid] * i;
  barrier(CLK_LOCAL_MEM_FENCE);
  int s = 0;
  for (int i = 0; i < 8; ++i)
    s += p[(i + gid) % 8] * (i + 1);
  out[gid] = s;
}

global int scratch[256];

// A function with a barrier that is not inlined: every work-item reads its
// neighbour's element before the barrier and writes its own after it.
__attribute__((noinline)) void rotate(int k) {
  size_t lid = get_local_id(0);
  int v = scratch[(lid + 1) % get_local_size(0)] + k;
  barrier(CLK_GLOBAL_MEM_FENCE);
  scratch[lid] = v;
}

kernel void calls_sync(global const int *a, global int *out) {
  size_t lid = get_local_id(0);
  scratch[lid] = a[get_global_id(0)];
  rotate(1);
  rotate(10);
  out[get_global_id(0)] = scratch[lid];
}

// A function without barriers that asks for work-item ids.
__attribute__((noinline)) int local_code(void) {
  return (int)(get_local_id(0) + 100 * get_local_id(1) + 10000 * get_local_id(2));
}

kernel void helper_ids(global int *out, local int *l) {
  size_t lid = get_local_linear_id();
  size_t n = get_local_size(0) * get_local_size(1) * get_local_size(2);
  l[lid] = local_code();
  barrier(CLK_LOCAL_MEM_FENCE);
  out[get_global_linear_id()] = l[n - 1 - lid];
}

// A value of the whole group that may not be computed on every path: a
// division guarded by its divisor, a load guarded by its index.
kernel void guarded_div(global int *out, int n, int d) {
  if (d != 0) {
    int q = n / d;
    barrier(CLK_LOCAL_MEM_FENCE);
    out[get_global_id(0)] = q;
  } else {
    out[get_global_id(0)] = -1;
  }
}

kernel void guarded_load(global const int *p, global int *out, int n) {
  int x = 7;
  if (n > 0) {
    x = p[n - 1];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  out[get_global_id(0)] = x;
}
