// Kernels whose built-in calls, divisions and conversions the built-in call
// lowering redirects (the forms the API tests and benchmarks run).
kernel void relaxed(global const float4 *x, global const float4 *y, global float4 *out) {
  size_t i = get_global_id(0);
  float4 c;
  float4 s = sincos(x[i], &c);
  out[i] = s + c + sin(x[i]) + exp(x[i]) + log(y[i]) + pow(x[i], y[i]) + tan(x[i]) + x[i] / y[i];
}

kernel void sin_cos(global const float *x, global float *out) {
  size_t i = get_global_id(0);
  out[i] = sin(x[i]) * cos(x[i]);
}

kernel void divide(global const int16 *a, global const int16 *b, global int16 *q, global int16 *r) {
  size_t i = get_global_id(0);
  q[i] = a[i] / b[i];
  r[i] = a[i] % b[i];
}

kernel void convert(global const double *d, global const float *f, global const long *l,
                    global ulong *out) {
  size_t i = get_global_id(0);
  out[3 * i] = (ulong)d[i];
  out[3 * i + 1] = (ulong)f[i];
  out[3 * i + 2] = as_ulong((double)l[i]);
}

kernel void invariant(global float *out, float k, int n) {
  size_t i = get_global_id(0);
  float sum = 0.0f;
  for (int j = 0; j < n; ++j)
    if (out[i + j] > 0.0f)
      sum += exp(k) * out[i + j];
  out[i] = sum;
}

kernel void fill(global float4 *out, uint launch) {
  uint i = (uint)get_global_id(0);
  out[i] = (float4)((float)i, (float)launch, (float)(i ^ launch), -1.0f);
}
