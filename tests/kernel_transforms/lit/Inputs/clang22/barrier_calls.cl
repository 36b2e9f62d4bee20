// Functions with work-group barriers that are not inlined, called with
// values of each work-item and returning them.

// Every work-item passes its value and gets its neighbour's plus its own.
__attribute__((noinline)) int neighbour_sum(int v, local int *l) {
  size_t lid = get_local_linear_id();
  size_t n = get_local_size(0) * get_local_size(1) * get_local_size(2);
  l[lid] = v;
  barrier(CLK_LOCAL_MEM_FENCE);
  int r = l[(lid + 1) % n] + v;
  barrier(CLK_LOCAL_MEM_FENCE);
  return r;
}

kernel void call_values(global const int *a, global int *out, local int *l) {
  size_t gid = get_global_linear_id();
  int x = neighbour_sum(a[gid], l);
  out[gid] = neighbour_sum(x * 2, l);
}

// The same result for every work-item.
__attribute__((noinline)) int sync_constant(local int *l) {
  l[get_local_linear_id()] = 1;
  barrier(CLK_LOCAL_MEM_FENCE);
  return 42;
}

// An argument returned as it came.
__attribute__((noinline)) int sync_identity(int v) {
  barrier(CLK_LOCAL_MEM_FENCE);
  return v;
}

// One call's result crosses another barrier of the caller, another's is not
// used.
kernel void call_results(global const int *a, global int *out, local int *l) {
  size_t gid = get_global_linear_id();
  int r = neighbour_sum(a[gid], l);
  barrier(CLK_LOCAL_MEM_FENCE);
  neighbour_sum(5, l);
  int c = sync_constant(l);
  int i = sync_identity((int)gid);
  out[gid] = r + c * 1000 + i * 7;
}
