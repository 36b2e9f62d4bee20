// Kernels whose lane loops the divergence analysis' goldens read on the
// kernel road, beside milestones.cl: the two-dimensional sgemm (the column
// along dimension 0), a kernel indexed by the 32-bit id, and one reading a
// sub-group mask.

kernel void sgemm2d(global const float *a, global const float *b, global float *c, int n) {
  int row = (int)get_global_id(1), col = (int)get_global_id(0);
  float acc = 0.0f;
  for (int k = 0; k < n; ++k)
    acc += a[row * n + k] * b[k * n + col];
  c[row * n + col] = acc;
}

kernel void int_gid(global const float *a, global float *out) {
  int i = (int)get_global_id(0);
  out[i] = a[i] * 2.0f;
}

kernel void eq_mask(global uint4 *out) {
  size_t i = get_global_id(0);
  out[i] = get_sub_group_eq_mask();
}
