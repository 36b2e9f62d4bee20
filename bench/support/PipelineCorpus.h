#pragma once

// Twenty OpenCL C kernels of a few hundred lines each, in four families
// (barriers, math, integer, branchy code), for measuring the kernel
// pipelines: their build time (bench/backend) and the code they make
// (bench/api). Every kernel is
//   __kernel void k<index>(__global const float* in, __global float* out,
//                          __global uint* words)
// and takes local sizes up to 512.

#include <string>

namespace BenchSupport
{

constexpr int kPipelineCorpusKernels = 20;

/// One block of a family, numbered `i` so that no two blocks fold together.
inline std::string PipelineCorpusBlock(int family, int i)
{
    const std::string n = std::to_string(i);
    switch (family)
    {
    case 0: // barriers: a local reduction step per block
        return "  tile[l] = acc + " + n + ";\n  barrier(CLK_LOCAL_MEM_FENCE);\n"
               "  if (l + " + std::to_string(1 + i % 7) + " < n) acc += tile[l + " +
               std::to_string(1 + i % 7) + "];\n  barrier(CLK_LOCAL_MEM_FENCE);\n";
    case 1: // math
        return "  f = fma(f, " + n + ".5f, sin(f) * cos(g)) + exp(-fabs(g) * 0.0" + n +
               "f);\n  g = sqrt(fabs(f) + " + n + ".0f) - log1p(fabs(g));\n";
    case 2: // integer
        return "  h ^= h >> " + std::to_string(1 + i % 13) + ";\n  h *= 0x9E3779B1u + " + n +
               "u;\n  k = rotate(k + h, (uint)" + std::to_string(i % 31) + ") ^ (k >> 3);\n";
    default: // branchy
        return "  if ((h & " + std::to_string(1 << (i % 8)) + ") != 0) { acc += " + n +
               "; h = h * 3u + 1u; } else if (h % " + std::to_string(3 + i % 5) +
               " == 0) { acc -= (int)h; h /= 2u; } else { switch (h & 3u) { case 0: acc ^= " + n +
               "; break; case 1: acc += acc >> 1; break; default: h += " + n + "u; } }\n";
    }
}

/// The family of kernel `index`.
inline int PipelineCorpusFamily(int index) { return index % 4; }

/// Kernel `index` (0 to 19): family index % 4, 40 to 120 blocks.
inline std::string PipelineCorpusKernel(int index)
{
    const int family = PipelineCorpusFamily(index);
    const int blocks = 40 + 20 * (index / 4);
    std::string body;
    for (int i = 0; i < blocks; ++i)
        body += PipelineCorpusBlock(family, i);
    return "__kernel void k" + std::to_string(index) +
           "(__global const float* in, __global float* out, __global uint* words) {\n"
           "  __local int tile[512];\n"
           "  size_t l = get_local_id(0), n = get_local_size(0), g0 = get_global_id(0);\n"
           "  int acc = (int)in[g0];\n  float f = in[g0], g = f * 0.5f;\n"
           "  uint h = words[g0], k = h + 7u;\n" +
           body + "  out[g0] = f + g + (float)acc;\n  words[g0] = h ^ k;\n}\n";
}

/// A kernel that divides behind an unpredictable branch (the speculation
/// of the default road's late run makes it straight code):
///   __kernel void divide(__global const int* a, __global const int* b,
///                        __global int* x)
/// gives x[i] = a[i] / b[i] where b[i] != 0, else a[i].
inline const char* UnpredictableDivisionKernel()
{
    return "__kernel void divide(__global const int* a, __global const int* b, __global int* x) {\n"
           "  size_t i = get_global_id(0);\n"
           "  int v = a[i];\n"
           "  if (__builtin_unpredictable(b[i] != 0))\n"
           "    v = a[i] / b[i];\n"
           "  x[i] = v;\n"
           "}\n";
}

/// Kernels whose loops the loop optimiser's clean-up passes rewrite, over
/// `TYPE` (int or float):
///   __kernel void window_sum_TYPE(__global const TYPE* in, __global TYPE* out, int n)
/// gives out[2g] the sum of the pairs in[g + i] + in[g + i + 1] for i < n,
/// each weighted by i + 1, and out[2g + 1] the last pair after them (the
/// next pair's sum is computed in the loop's latch);
///   __kernel void stencil_TYPE(__global const TYPE* in, __global TYPE* out, int width)
/// gives out[row * width + x] the 5-point stencil of the row `row` =
/// get_global_id(0) + 1 for 1 <= x < width - 1, four points a step (the
/// inputs hold width * (get_global_size(0) + 2) values; width - 2 a
/// multiple of 4);
///   __kernel void row_stencil_TYPE(__global const TYPE* in, __global TYPE* out, int width)
/// the 5-point window of the row with alternating signs, in[x - 2] -
/// in[x - 1] + in[x] - in[x + 1] + in[x + 2], for 2 <= x while x + 5 < width
/// (four points a step);
///   __kernel void box_stencil_TYPE(__global const TYPE* in, __global TYPE* out, int width)
/// the 9-point box (the row and its two neighbours, x - 1 to x + 1) of the
/// row get_global_id(0) + 1, for 1 <= x while x + 3 < width (four points a
/// step). Neighbours of the cross share two points, those of the row window
/// four, with opposite signs, those of the box six. LLVM's reassociation,
/// earlier in the pipeline, already computes a pair two outputs share once,
/// so only the box leaves add/sub reassociation something to share. The
/// stencils' buffers are restrict, so that a point is loaded once.
inline std::string CleanupPassKernels(const char* type)
{
    const std::string t = type;
    return "__kernel void window_sum_" + t + "(__global const " + t + "* in, __global " + t +
           "* out, int n) {\n"
           "  size_t g = get_global_id(0);\n"
           "  " + t + " a = in[g], b = in[g + 1], acc = 0;\n"
           "  for (int i = 0; i < n; ++i) {\n"
           "    " + t + " s = a + b;\n"
           "    acc += s * (" + t + ")(i + 1);\n"
           "    " + t + " a1 = in[g + i + 1], b1 = in[g + i + 2];\n"
           "    out[2 * g + 1] = a1 + b1;\n"
           "    a = a1; b = b1;\n"
           "  }\n"
           "  out[2 * g] = acc;\n"
           "}\n"
           "__kernel void stencil_" + t + "(__global const " + t + "* restrict in, __global " + t +
           "* restrict out, int width) {\n"
           "  size_t row = get_global_id(0) + 1;\n"
           "  const __global " + t + "* c = in + row * width;\n"
           "  const __global " + t + "* u = c - width;\n"
           "  const __global " + t + "* d = c + width;\n"
           "  for (int x = 1; x + 3 < width; x += 4) {\n"
           "    out[row * width + x] = c[x - 1] + c[x] + c[x + 1] + u[x] + d[x];\n"
           "    out[row * width + x + 1] = c[x] + c[x + 1] + c[x + 2] + u[x + 1] + d[x + 1];\n"
           "    out[row * width + x + 2] = c[x + 1] + c[x + 2] + c[x + 3] + u[x + 2] + d[x + 2];\n"
           "    out[row * width + x + 3] = c[x + 2] + c[x + 3] + c[x + 4] + u[x + 3] + d[x + 3];\n"
           "  }\n"
           "}\n"
           "__kernel void row_stencil_" + t + "(__global const " + t + "* restrict in, __global " + t +
           "* restrict out, int width) {\n"
           "  size_t row = get_global_id(0);\n"
           "  const __global " + t + "* c = in + row * width;\n"
           "  for (int x = 2; x + 5 < width; x += 4) {\n"
           "    out[row * width + x] = c[x - 2] - c[x - 1] + c[x] - c[x + 1] + c[x + 2];\n"
           "    out[row * width + x + 1] = c[x - 1] - c[x] + c[x + 1] - c[x + 2] + c[x + 3];\n"
           "    out[row * width + x + 2] = c[x] - c[x + 1] + c[x + 2] - c[x + 3] + c[x + 4];\n"
           "    out[row * width + x + 3] = c[x + 1] - c[x + 2] + c[x + 3] - c[x + 4] + c[x + 5];\n"
           "  }\n"
           "}\n"
           "__kernel void box_stencil_" + t + "(__global const " + t + "* restrict in, __global " + t +
           "* restrict out, int width) {\n"
           "  size_t row = get_global_id(0) + 1;\n"
           "  const __global " + t + "* c = in + row * width;\n"
           "  const __global " + t + "* u = c - width;\n"
           "  const __global " + t + "* d = c + width;\n"
           "  for (int x = 1; x + 3 < width; x += 4) {\n"
           "    out[row * width + x] =\n"
           "        u[x - 1] + u[x] + u[x + 1] + c[x - 1] + c[x] +\n"
           "        c[x + 1] + d[x - 1] + d[x] + d[x + 1];\n"
           "    out[row * width + x + 1] =\n"
           "        u[x] + u[x + 1] + u[x + 2] + c[x] + c[x + 1] +\n"
           "        c[x + 2] + d[x] + d[x + 1] + d[x + 2];\n"
           "    out[row * width + x + 2] =\n"
           "        u[x + 1] + u[x + 2] + u[x + 3] + c[x + 1] + c[x + 2] +\n"
           "        c[x + 3] + d[x + 1] + d[x + 2] + d[x + 3];\n"
           "    out[row * width + x + 3] =\n"
           "        u[x + 2] + u[x + 3] + u[x + 4] + c[x + 2] + c[x + 3] +\n"
           "        c[x + 4] + d[x + 2] + d[x + 3] + d[x + 4];\n"
           "  }\n"
           "}\n";
}

} // namespace BenchSupport
