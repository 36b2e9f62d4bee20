// Kernels for the kernel-pass tests: work-item ids in every form, a barrier,
// sub-groups, atomics and printf, and device-side enqueue of a block.

kernel void linear_ids(global ulong *out) {
  size_t i = get_global_linear_id();
  out[i] = get_local_linear_id();
}

kernel void variable_dim(global ulong *out, uint d) {
  out[get_global_id(0)] = get_local_id(d) + get_group_id(7);
}

kernel void one_dim(global float *a, global const float *b) {
  size_t i = get_global_id(0);
  a[i] += b[i];
}

kernel void with_barrier(global int *out, local int *scratch) {
  size_t l = get_local_id(0);
  scratch[l] = (int)l;
  barrier(CLK_LOCAL_MEM_FENCE);
  out[get_global_id(0)] = scratch[get_local_size(0) - 1 - l];
}

kernel void sub_groups(global int *out) {
  out[get_global_id(0)] = sub_group_reduce_add((int)get_sub_group_local_id());
}

kernel void global_atomic(global int *counter) {
  atomic_inc(counter);
}

kernel void prints(void) {
  printf("%d\n", (int)get_global_id(0));
}

kernel void enqueues(global int *out) {
  queue_t q = get_default_queue();
  ndrange_t range = ndrange_1D(1);
  enqueue_kernel(q, CLK_ENQUEUE_FLAGS_NO_WAIT, range, ^{ out[0] = 1; });
}
