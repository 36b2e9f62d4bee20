// The block sums and block prefix sums of the collectives benchmark in C++,
// its yardstick. Built without vectorisation (see CMakeLists.txt), like the
// kernels it is compared with.

#include <cstddef>
#include <cstdint>

__attribute__((noinline)) void referenceBlockSums(const int32_t* in, int32_t* out, size_t count,
                                                  size_t block) {
  for (size_t first = 0; first < count; first += block) {
    int32_t sum = 0;
    for (size_t i = first; i < first + block; ++i)
      sum += in[i];
    for (size_t i = first; i < first + block; ++i)
      out[i] = sum;
  }
}

__attribute__((noinline)) void referenceBlockPrefixSums(const int32_t* in, int32_t* out,
                                                        size_t count, size_t block) {
  for (size_t first = 0; first < count; first += block) {
    int32_t sum = 0;
    for (size_t i = first; i < first + block; ++i) {
      sum += in[i];
      out[i] = sum;
    }
  }
}
