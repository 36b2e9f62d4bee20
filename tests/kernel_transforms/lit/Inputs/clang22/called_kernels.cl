// Kernels calling kernels. B holds a __local array; A calls B twice; C calls
// A, so B's body is reached from three kernels.
kernel void B(global const int *in, global int *out) {
  local int l[64];
  size_t i = get_local_id(0), n = get_local_size(0);
  l[i] = in[get_global_id(0)];
  barrier(CLK_LOCAL_MEM_FENCE);
  out[get_global_id(0)] = l[n - 1 - i];
}

kernel void A(global const int *in, global int *tmp, global int *out) {
  B(in, tmp);
  barrier(CLK_GLOBAL_MEM_FENCE);
  B(tmp, out);
}

kernel void C(global const int *in, global int *tmp, global int *out) {
  A(in, tmp, out);
}
