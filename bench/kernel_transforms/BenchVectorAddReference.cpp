// The guarded vector add of one work-group in C++, the yardstick of the
// compiled kernel. Built without vectorisation (see CMakeLists.txt), like the
// scalar work-group loop it is compared with.

#include <cstddef>
#include <cstdint>

__attribute__((noinline)) void referenceVectorAdd(const int32_t *a, const int32_t *b,
                                                  int32_t *c, uint32_t n, size_t begin,
                                                  size_t end) {
  for (size_t i = begin; i < end; ++i)
    if (i < n)
      c[i] = a[i] + b[i];
}
