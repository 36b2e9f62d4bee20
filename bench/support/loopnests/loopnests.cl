// Loop-nest kernels for the loop optimiser's tests and benchmarks: one
// kernel per shape, each selected by -DKERNEL_<name> so that a program holds
// one of them (the checked-in IR is their modules linked together).

typedef struct {
  float x, y, z;
  int tag;
} Particle;

typedef struct Node {
  int value;
  int next;
} Node;

#if defined(KERNEL_matmul) || defined(ALL)
// A whole matrix product per work-item: the i, j, k nest.
__kernel void matmul(__global const float* a, __global const float* b, __global float* c,
                     int n) {
  const int base = get_global_id(0) * n * n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < n; ++k)
        sum += a[base + i * n + k] * b[base + k * n + j];
      c[base + i * n + j] = sum;
    }
}
#endif

#if defined(KERNEL_stencil) || defined(ALL)
// A five-point stencil over the interior of a rows x cols grid.
__kernel void stencil(__global const float* in, __global float* out, int rows, int cols) {
  for (int r = 1; r < rows - 1; ++r)
    for (int q = 1; q < cols - 1; ++q)
      out[r * cols + q] = 0.2f * (in[r * cols + q] + in[(r - 1) * cols + q] +
                                  in[(r + 1) * cols + q] + in[r * cols + q - 1] +
                                  in[r * cols + q + 1]);
}
#endif

#if defined(KERNEL_reduction) || defined(ALL)
__kernel void reduction(__global const int* in, __global int* out, int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i)
    sum += in[i] * in[i];
  out[get_global_id(0)] = sum;
}
#endif

#if defined(KERNEL_triangular) || defined(ALL)
// The lower triangle: the inner count depends on the outer index.
__kernel void triangular(__global float* m, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      m[i * n + j] *= 0.5f;
}
#endif

#if defined(KERNEL_collatz) || defined(ALL)
// A while loop whose count no expression gives.
__kernel void collatz(__global const uint* in, __global uint* steps) {
  const size_t g = get_global_id(0);
  uint x = in[g], count = 0;
  while (x > 1) {
    x = (x & 1) ? 3 * x + 1 : x / 2;
    ++count;
  }
  steps[g] = count;
}
#endif

#if defined(KERNEL_search) || defined(ALL)
// A loop left early by a break.
__kernel void search(__global const int* in, __global int* found, int n, int key) {
  int at = -1;
  for (int i = 0; i < n; ++i) {
    if (in[i] == key) {
      at = i;
      break;
    }
  }
  found[get_global_id(0)] = at;
}
#endif

#if defined(KERNEL_classify) || defined(ALL)
// A switch in the loop body.
__kernel void classify(__global const int* in, __global int* out, int n) {
  for (int i = 0; i < n; ++i) {
    int v;
    switch (in[i] & 3) {
    case 0: v = in[i] * 2; break;
    case 1: v = in[i] + 7; break;
    case 2: v = -in[i]; break;
    default: v = 0; break;
    }
    out[i] = v;
  }
}
#endif

#if defined(KERNEL_particles) || defined(ALL)
// An array of structures.
__kernel void particles(__global Particle* p, int n, float dt) {
  for (int i = 0; i < n; ++i) {
    p[i].x += dt * p[i].y;
    p[i].y += dt * p[i].z;
    p[i].tag = p[i].x > 0.0f;
  }
}
#endif

#if defined(KERNEL_walk) || defined(ALL)
// A walk by pointer to the end of an array, and one along a list of links.
__kernel void walk(__global float* begin, __global float* end, __global const Node* nodes,
                   __global int* out) {
  for (__global float* p = begin; p != end; ++p)
    *p = *p * 2.0f;
  int sum = 0;
  for (int i = 0; i >= 0; i = nodes[i].next)
    sum += nodes[i].value;
  out[get_global_id(0)] = sum;
}
#endif

#if defined(KERNEL_unrolled) || defined(ALL)
__kernel void unrolled(__global float* a, int n) {
#pragma unroll 4
  for (int i = 0; i < n; ++i)
    a[i] = a[i] * a[i] + 1.0f;
}
#endif

#if defined(KERNEL_barrier_loop) || defined(ALL)
// A barrier in the loop: no region.
__kernel void barrier_loop(__global int* data, __local int* tile, int steps) {
  const size_t l = get_local_id(0), n = get_local_size(0);
  int acc = data[get_global_id(0)];
  for (int s = 0; s < steps; ++s) {
    tile[l] = acc;
    barrier(CLK_LOCAL_MEM_FENCE);
    acc += tile[(l + 1) % n];
    barrier(CLK_LOCAL_MEM_FENCE);
  }
  data[get_global_id(0)] = acc;
}
#endif
