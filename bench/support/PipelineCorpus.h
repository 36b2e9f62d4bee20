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

} // namespace BenchSupport
