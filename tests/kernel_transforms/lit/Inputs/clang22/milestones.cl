// The four milestone kernels (vector add, saxpy, a naive sgemm, mandelbrot)
// and a kernel calling math built-ins and sub-group collectives, for the
// rows that check how the vectoriser executes each call of their clones.

kernel void vadd(global const float *a, global const float *b, global float *c) {
  size_t i = get_global_id(0);
  c[i] = a[i] + b[i];
}

kernel void saxpy(global const float *x, global float *y, float k) {
  size_t i = get_global_id(0);
  y[i] = k * x[i] + y[i];
}

kernel void sgemm(global const float *a, global const float *b, global float *c, int n) {
  int i = (int)get_global_id(0);
  int row = i / n, col = i % n;
  float acc = 0.0f;
  for (int k = 0; k < n; ++k)
    acc += a[row * n + k] * b[k * n + col];
  c[i] = acc;
}

kernel void mandelbrot(global const float *a, global const float *b, global int *out) {
  size_t i = get_global_id(0);
  float cr = a[i], ci = b[i], zr = 0.0f, zi = 0.0f;
  int k = 0;
  while (k < 64 && zr * zr + zi * zi < 4.0f) {
    float t = zr * zr - zi * zi + cr;
    zi = 2.0f * zr * zi + ci;
    zr = t;
    ++k;
  }
  out[i] = k;
}

// Every call takes a lane-varying argument; the broadcast's lane index is
// the same for all.
kernel void math_sub_groups(global const float *a, global const int *b, global float *out,
                            uint lane) {
  size_t i = get_global_id(0);
  float x = a[i];
  int v = b[i];
  float m = sin(x) + exp(x * 0.5f) + sqrt(fabs(x));
  int s = sub_group_reduce_add(v) + sub_group_broadcast(v, lane);
  out[i] = m + (float)s;
}

// Sampler-less reads and writes of 2D images at each work-item's place.
kernel void copy_image(read_only image2d_t src, write_only image2d_t dst) {
  int2 p = (int2)((int)get_global_id(0), (int)get_global_id(1));
  write_imagef(dst, p, read_imagef(src, p) * 0.5f);
}
