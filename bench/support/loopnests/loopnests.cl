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

#if defined(KERNEL_convolution) || (defined(ALL) && !defined(SKIP_convolution))
// A 3x3 convolution over the interior of a rows x cols grid: the two
// window loops have constant counts. With every graph requested among the
// loop passes and lowering forced, its code is the same but some value
// names are not: the build comparing IR text leaves it out.
__kernel void convolution(__global const float* in, __constant float* weights,
                          __global float* out, int rows, int cols) {
  for (int r = 1; r < rows - 1; ++r)
    for (int q = 1; q < cols - 1; ++q) {
      float sum = 0.0f;
      for (int u = -1; u <= 1; ++u)
        for (int v = -1; v <= 1; ++v)
          sum += weights[(u + 1) * 3 + v + 1] * in[(r + u) * cols + q + v];
      out[r * cols + q] = sum;
    }
}
#endif

#if defined(KERNEL_prefix_sum) || defined(ALL)
// An inclusive scan: each element reads the one stored before it.
__kernel void prefix_sum(__global const int* in, __global int* out, int n) {
  out[0] = in[0];
  for (int i = 1; i < n; ++i)
    out[i] = out[i - 1] + in[i];
}
#endif

#if defined(KERNEL_histogram) || defined(ALL)
// Counts into bins chosen by the data: an indirect read-modify-write.
__kernel void histogram(__global const uint* in, __global uint* bins, int n) {
  for (int i = 0; i < n; ++i)
    bins[in[i] & 15]++;
}
#endif

#if defined(KERNEL_escape) || defined(ALL)
// A do-while escape loop in fixed point: runs until the point leaves the
// radius or the budget is spent, at least once.
__kernel void escape(__global const int* cx, __global const int* cy, __global int* count,
                     int budget) {
  const size_t g = get_global_id(0);
  int x = 0, y = 0, k = 0;
  do {
    const int xx = (x * x) >> 8, yy = (y * y) >> 8;
    y = ((2 * x * y) >> 8) + cy[g];
    x = xx - yy + cx[g];
    ++k;
  } while (((x * x + y * y) >> 8) < 4 * 256 && k < budget);
  count[g] = k;
}
#endif

#if defined(KERNEL_escape_budget_first)
// The escape loop with the budget tested first: the vectoriser takes the
// count the lanes leave with from the first active lane. Built with
// `escape` by the vectoriser differential of the back end's tests.
__kernel void escape_budget_first(__global const int* cx, __global const int* cy,
                                  __global int* count, int budget) {
  const size_t g = get_global_id(0);
  int x = 0, y = 0, k = 0;
  do {
    const int xx = (x * x) >> 8, yy = (y * y) >> 8;
    y = ((2 * x * y) >> 8) + cy[g];
    x = xx - yy + cx[g];
    ++k;
  } while (k < budget && ((x * x + y * y) >> 8) < 4 * 256);
  count[g] = k;
}
#endif

#if defined(KERNEL_reversed) || defined(ALL)
// A loop counting down, and one stepping by two.
__kernel void reversed(__global const int* in, __global int* out, __global int* pairs, int n) {
  for (int i = n - 1; i >= 0; --i)
    out[i] = in[n - 1 - i] * 3;
  for (int i = 0; i < n - 1; i += 2)
    pairs[i / 2] = in[i] - in[i + 1];
}
#endif

#if defined(KERNEL_float3_walk) || defined(ALL)
// Every third float3: a stride of three 16-byte elements.
__kernel void float3_walk(__global const float3* v, __global float* out, int n) {
  for (int i = 0; i < n; i += 3)
    out[i / 3] = v[i].x + v[i].y * v[i].z;
}
#endif

#if defined(KERNEL_wide_ivs) || defined(ALL)
// Unsigned and 64-bit induction variables, the inner one reversed.
__kernel void wide_ivs(__global const uint* in, __global uint* out, uint n, long m) {
  for (uint i = 0; i < n; ++i) {
    uint sum = 0;
    for (long j = m - 1; j >= 0; --j)
      sum += in[i * (uint)m + (uint)j] * (uint)(j + 1);
    out[i] = sum;
  }
}
#endif

#if defined(KERNEL_builtins) || defined(ALL)
// Math built-ins in the loop body; exact on small integers.
__kernel void builtins(__global const float* a, __global const int* b, __global float* f,
                       __global int* k, int n) {
  for (int i = 0; i < n; ++i) {
    f[i] = fmax(fabs(a[i]), floor(a[i] * 0.5f)) + fmin(a[i], 1.0f);
    k[i] = clamp((int)abs(b[i]), 2, 40) + min(b[i], 0);
  }
}
#endif
