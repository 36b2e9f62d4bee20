// Kernels whose vector clones the vectoriser lowers into each of its code
// forms: plain wide accesses, a guard on the global size, invariants of the
// work-group, loads and stores under lane conditions, a reversed and a
// strided access, private memory of the work-item and loops of the
// work-item carrying user loop properties.

kernel void vector_add(global const float *a, global const float *b, global float *c) {
  size_t i = get_global_id(0);
  c[i] = a[i] + b[i];
}

// Invariants of the whole group (k, m) and a guard on the size.
kernel void guarded_saxpy(global const float *x, global float *y, float k, float m, uint n) {
  size_t i = get_global_id(0);
  if (i < n)
    y[i] = k * x[i] + y[i] + m;
}

// A load only some lanes may make, merged with the other side's value.
kernel void conditional_load(global const int *a, global const int *b, global int *out) {
  size_t i = get_global_id(0);
  int v;
  if (a[i] > 0)
    v = b[i];
  else
    v = a[i] - 1;
  out[i] = v;
}

// An indexed load under a lane condition.
kernel void conditional_gather(global const int *a, global const int *idx,
                               global const int *b, global int *out) {
  size_t i = get_global_id(0);
  if (a[i] > 0)
    out[i] = b[idx[i]];
}

kernel void reversed(global const float *a, global float *out, ulong n) {
  size_t i = get_global_id(0);
  out[n - 1 - i] = a[n - 1 - i] * 2.0f;
}

// Every other int: 8 bytes between lanes, alone and as a pair.
kernel void strided(global const int *a, global int *out) {
  size_t i = get_global_id(0);
  out[i] = a[2 * i];
}

kernel void strided_pair(global const int *a, global int *out) {
  size_t i = get_global_id(0);
  out[i] = a[2 * i] + a[2 * i + 1];
}

typedef struct {
  int x, y, z;
} triple;

// A 12-byte private aligned 16, read at an index only known at run time.
kernel void private_struct(global const int *a, global int *out) {
  size_t i = get_global_id(0);
  triple t __attribute__((aligned(16)));
  t.x = a[i];
  t.y = a[i] + 1;
  t.z = a[i] + 2;
  out[i] = ((int *)&t)[a[i] & 1];
}

typedef struct {
  int x, y, z, w;
} quad;

// A 16-byte private aligned 16.
kernel void private_quad(global const int *a, global int *out) {
  size_t i = get_global_id(0);
  quad q __attribute__((aligned(16)));
  q.x = a[i];
  q.y = a[i] + 1;
  q.z = a[i] + 2;
  q.w = a[i] + 3;
  out[i] = ((int *)&q)[a[i] & 3];
}

kernel void private_array(global const int *a, global int *out) {
  size_t i = get_global_id(0);
  int t[4];
  t[0] = a[i];
  t[1] = a[i] * 2;
  t[2] = a[i] * 3;
  t[3] = a[i] * 4;
  out[i] = t[a[i] & 3];
}

// Volatile accesses run lane by lane, here only on the lanes whose a > 0.
kernel void conditional_volatile(global const int *a, volatile global int *v,
                                 global int *out) {
  size_t i = get_global_id(0);
  int r = 0;
  if (a[i] > 0) {
    r = v[i];
    v[i] = r + 1;
  }
  out[i] = r;
}

// Loops of the work-item asking for vectorisation and unrolling: the first
// also forbids unrolling, the second asks for a count.
kernel void loop_properties(global const int *a, global int *out, int n) {
  size_t i = get_global_id(0);
  int s = 0;
#pragma clang loop vectorize(enable) unroll(disable)
  for (int j = 0; j < n; ++j)
    s += a[i + j];
#pragma unroll 2
  for (int j = 0; j < n; ++j)
    s ^= a[i + 2 * j];
  out[i] = s;
}
