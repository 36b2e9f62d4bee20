//===- CoreFloatKernels.h - Four kernels the back-end tests share -*- C++ -*-===//
//
// Vector add, saxpy, sgemm and mandelbrot in OpenCL C; a test appends its
// own kernels.
//
//===----------------------------------------------------------------------===//

#pragma once

#include <string>

namespace BackendTest {

// An inline variable, so the tests that include it share one string. saxpy and sgemm update their
// output in place: y and C must hold data before the run, and C is read even when beta is 0. sgemm
// takes the column from dimension 0 and the row from dimension 1 of n by n row-major matrices. In
// mandelbrot a point that does not escape gets the value of limit.
inline const std::string kCoreFloatKernels = R"(
kernel void vector_add(global const float* a, global const float* b, global float* c) {
  size_t i = get_global_id(0);
  c[i] = a[i] + b[i];
}
kernel void saxpy(global const float* x, global float* y, float a) {
  size_t i = get_global_id(0);
  y[i] = a * x[i] + y[i];
}
kernel void sgemm(global const float* A, global const float* B, global float* C, int n,
                  float alpha, float beta) {
  int row = get_global_id(1), col = get_global_id(0);
  float acc = 0.0f;
  for (int k = 0; k < n; ++k)
    acc = fma(A[row * n + k], B[k * n + col], acc);
  C[row * n + col] = alpha * acc + beta * C[row * n + col];
}
kernel void mandelbrot(global int* out, int width, float x0, float y0, float step, int limit) {
  int px = get_global_id(0), py = get_global_id(1);
  float cr = x0 + px * step, ci = y0 + py * step, zr = 0.0f, zi = 0.0f;
  int n = 0;
  while (n < limit && zr * zr + zi * zi < 4.0f) {
    float t = zr * zr - zi * zi + cr;
    zi = 2.0f * zr * zi + ci;
    zr = t;
    ++n;
  }
  out[py * width + px] = n;
}
)";

} // namespace BackendTest
