#pragma once

// The five kernels the vectoriser is first judged on: vector add and saxpy
// (streaming), a naive sgemm (one C element per work-item of an n x n range,
// columns along dimension 0, an inner loop), a mandelbrot (a divergent loop
// with an escape test) and a chain of 256 dependent scalar-float mads. bench/api runs them; bench/backend times their
// builds with the vectoriser on and off.

#include <string>

namespace BenchSupport
{

struct MilestoneKernel
{
    const char* name;
    const char* source;
};

inline constexpr MilestoneKernel kMilestoneKernels[] = {
    {"vector_add",
     "kernel void vector_add(global const float* a, global const float* b, global float* c) {\n"
     "  size_t i = get_global_id(0);\n"
     "  c[i] = a[i] + b[i];\n"
     "}\n"},
    {"saxpy",
     "kernel void saxpy(global const float* x, global const float* y, global float* out, int s) {\n"
     "  size_t i = get_global_id(0);\n"
     "  out[i] = (float)s * 0.25f * x[i] + y[i];\n"
     "}\n"},
    {"sgemm",
     "kernel void sgemm(global const float* a, global const float* b, global float* c, int n) {\n"
     "  int row = (int)get_global_id(1), col = (int)get_global_id(0);\n"
     "  float acc = 0.0f;\n"
     "  for (int k = 0; k < n; ++k) acc += a[row * n + k] * b[k * n + col];\n"
     "  c[row * n + col] = acc;\n"
     "}\n"},
    {"mandelbrot",
     "kernel void mandelbrot(global const float* a, global const float* b, global int* out) {\n"
     "  size_t i = get_global_id(0);\n"
     "  float cr = a[i] * 0.75f - 0.5f, ci = b[i] * 0.75f, zr = 0.0f, zi = 0.0f;\n"
     "  int k = 0;\n"
     "  while (k < 64 && zr * zr + zi * zi < 4.0f) {\n"
     "    float t = zr * zr - zi * zi + cr;\n"
     "    zi = 2.0f * zr * zi + ci;\n"
     "    zr = t;\n"
     "    ++k;\n"
     "  }\n"
     "  out[i] = k;\n"
     "}\n"},
    {"mad_chain",
     "kernel void mad_chain(global const float* a, global float* out, int s) {\n"
     "  size_t i = get_global_id(0);\n"
     "  float x = a[i], y = 0.5f;\n"
     "  for (int k = 0; k < 256; ++k) x = mad(x, 0.999f, y);\n"
     "  out[i] = x;\n"
     "}\n"},
};

inline constexpr int kMilestoneKernelCount =
    static_cast<int>(sizeof(kMilestoneKernels) / sizeof(kMilestoneKernels[0]));

/// All five kernels in one program.
inline std::string MilestoneProgramSource()
{
    std::string source;
    for (const MilestoneKernel& kernel : kMilestoneKernels)
        source += kernel.source;
    return source;
}

} // namespace BenchSupport
